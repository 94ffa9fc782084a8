// The flat style's own control elements: shaped frames, header sections and
// labels, menu-bar items and item-view items.
#include "styles/ModernStyle.h"

#include "styles/Palette.h"
#include "styles/StyleDrawing.h"

#include <QPainter>
#include <QStyleOption>
#include <qdrawutil.h>

namespace Vorla::Style {

namespace {

QColor roleColor(const VorlaStyle& style, ExtendedColorRole role)
{
    return ExtendedPalette::color(style.extendedPalette(), int(role), QColor());
}

bool boolProperty(const QWidget* widget, const char* name) { return widget && widget->property(name).toBool(); }

// "noDownBorder" on the header view's parent.
bool headerWithoutDownBorder(const QWidget* widget)
{
    return widget && boolProperty(widget->parentWidget(), "noDownBorder");
}

} // namespace

// Frames drawn by QFrame: flat lines and rectangles in Midlight, the rounded
// shapes through the styled panel. Widths follow the interface scale unless
// the frame asks to be left alone ("IgnoreScale").
void ModernStyle::drawShapedFrame(const QStyleOptionFrame* frame, QPainter* painter, const QWidget* widget) const
{
    const bool ignoreScale = boolProperty(widget, "IgnoreScale");
    const int lw = ignoreScale ? frame->lineWidth : scaledRound(frame->lineWidth);
    const int mlw = ignoreScale ? frame->midLineWidth : scaledRound(frame->midLineWidth);
    const bool sunken = frame->state & State_Sunken;
    const bool plain = !(frame->state & (State_Sunken | State_Raised));
    const QRect r = frame->rect;
    const QColor midlight = frame->palette.color(QPalette::Active, QPalette::Midlight);
    switch (frame->frameShape) {
    case QFrame::Box:
        if (plain)
            qDrawPlainRect(painter, r, midlight, lw);
        else
            qDrawShadeRect(painter, r, frame->palette, sunken, lw, mlw);
        return;
    case QFrame::Panel: {
        const QString shape = widgetShape(widget);
        if (shape == QLatin1String("RoundedBox") || shape == QLatin1String("RoundedFill") ||
            shape == QLatin1String("RoundedFillBack")) {
            const QBrush midlightBrush = frame->palette.brush(QPalette::Midlight);
            const QBrush window = frame->palette.brush(QPalette::Window);
            const QBrush* fill = shape == QLatin1String("RoundedFill")       ? &midlightBrush
                                 : shape == QLatin1String("RoundedFillBack") ? &window
                                                                             : nullptr;
            qDrawStylePanel(painter, r, frame->palette,
                            sunken ? QFrame::Sunken : plain ? QFrame::Plain : QFrame::Raised, lw, fill, scaledRound(6));
        } else if (plain) {
            qDrawPlainRect(painter, r, midlight, lw);
        } else {
            qDrawShadePanel(painter, r, frame->palette, sunken, lw);
        }
        return;
    }
    case QFrame::WinPanel:
        if (plain)
            qDrawPlainRect(painter, r, midlight, lw);
        else
            qDrawWinPanel(painter, r, frame->palette, sunken);
        return;
    case QFrame::StyledPanel:
        (widget ? widget->style() : static_cast<const QStyle*>(this))->drawPrimitive(PE_Frame, frame, painter, widget);
        return;
    case QFrame::HLine:
    case QFrame::VLine: {
        const bool horizontal = frame->frameShape == QFrame::HLine;
        if (boolProperty(widget, "Crutch")) {
            // One line just inside the top or left edge, at the unscaled width.
            PainterStateSaver saver(painter);
            painter->setPen(QPen(midlight, frame->lineWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            if (horizontal)
                painter->drawLine(r.left(), r.top() + 1, r.right() + 1, r.top() + 1);
            else
                painter->drawLine(r.left() + 1, r.top(), r.left() + 1, r.bottom() + 1);
            return;
        }
        const QPoint p1 = horizontal ? QPoint(r.left(), r.top() + r.height() / 2)
                                     : QPoint(r.left() + r.width() / 2, r.top());
        const QPoint p2 = horizontal ? QPoint(r.right() + 1, p1.y()) : QPoint(p1.x(), r.bottom() + 1);
        if (plain) {
            if (boolProperty(widget, "needToHide"))
                return;
            PainterStateSaver saver(painter);
            painter->setPen(QPen(midlight, lw));
            painter->drawLine(p1, p2);
        } else {
            qDrawShadeLine(painter, p1, p2, frame->palette, sunken, lw, mlw);
        }
        return;
    }
    default: // NoFrame
        return;
    }
}

// Header sections in the window-base colour with border lines; under a
// parent marked "noDownBorder" a single line below and one at the right.
void ModernStyle::drawHeaderSection(const QStyleOptionHeader* header, QPainter* painter, const QWidget* widget) const
{
    const QRect o = header->rect;
    const bool horizontal = header->orientation == Qt::Horizontal;
    const bool pulledLeft = horizontal && header->position != QStyleOptionHeader::OnlyOneSection;
    const QRect section(QPoint(pulledLeft ? o.left() - 1 : o.left(), horizontal ? o.top() : o.top() - 1),
                        QPoint(o.right() - 1, o.bottom() - 1));
    const QColor base = roleColor(*this, ExtendedColorRole::WindowBase);
    const QColor border = roleColor(*this, ExtendedColorRole::WindowBorder);
    PainterStateSaver saver(painter);
    painter->setBrush(base);
    if (headerWithoutDownBorder(widget)) {
        painter->setPen(base);
        painter->drawRect(section);
        painter->setPen(border);
        painter->drawLine(section.left(), section.bottom() + 1, section.right() + 1, section.bottom() + 1);
        painter->drawLine(o.right(), o.top(), o.right(), o.bottom());
    } else {
        painter->setPen(border);
        painter->drawRect(section);
        painter->drawRect(QRect(QPoint(section.left() + 1, section.top() + 1), QPoint(o.right() - 2, o.bottom() - 2)));
    }
}

// A menu-bar item: the selected one as a rounded Highlight patch.
void ModernStyle::drawMenuBarItem(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const State state = option->state;
    const bool selected = (state & State_Selected) && (state & State_Enabled);
    const QRect r = option->rect;
    if (!selected) {
        painter->fillRect(r, option->palette.brush(QPalette::Window));
    } else {
        PainterStateSaver saver(painter, true);
        const QColor highlight = option->palette.color(QPalette::Highlight);
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(highlight);
        painter->setBrush(highlight);
        const qreal radius = scaled(4);
        painter->drawRoundedRect(QRectF(r.left(), r.top(), r.width() - 1, r.height() - 1), radius, radius);
    }
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (!item)
        return;
    PainterStateSaver saver(painter);
    const bool bright = selected || (state & (State_MouseOver | State_On | State_Sunken));
    painter->setPen(bright ? roleColor(*this, ExtendedColorRole::TabSelectedTextColor)
                           : option->palette.color(QPalette::Text));
    int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic;
    if (!proxy()->styleHint(SH_UnderlineShortcut, option, widget))
        flags |= Qt::TextHideMnemonic;
    const int inset = int(5 * scale());
    drawItemText(painter, r.adjusted(inset, 0, -inset, 0), flags, option->palette, state & State_Enabled, item->text,
                 QPalette::NoRole);
}

// Returns true when the element is one the flat style draws itself.
bool ModernStyle::drawOwnControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget, bool fakeEnabled) const
{
    switch (element) {
    case CE_ShapedFrame:
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option))
            drawShapedFrame(frame, painter, widget);
        return true;
    case CE_HeaderSection:
        if (const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option))
            drawHeaderSection(header, painter, widget);
        return true;
    case CE_HeaderLabel:
        if (const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option)) {
            const int align = headerWithoutDownBorder(widget) ? int(Qt::AlignLeft | Qt::AlignVCenter)
                                                              : int(Qt::AlignCenter);
            drawItemText(painter, header->rect, align, header->palette, header->state & State_Enabled, header->text,
                         QPalette::NoRole);
        }
        return true;
    case CE_MenuBarItem:
        drawMenuBarItem(option, painter, widget);
        return true;
    case CE_ItemViewItem:
        if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option)) {
            // Selected items keep their icons untinted: the normal pixmaps
            // serve the selected mode too.
            QStyleOptionViewItem copy = *item;
            if (!item->icon.isNull()) {
                QIcon icon = item->icon;
                for (const QSize& size : item->icon.availableSizes(QIcon::Normal, QIcon::Off))
                    icon.addPixmap(item->icon.pixmap(size, QIcon::Normal, QIcon::Off), QIcon::Selected, QIcon::Off);
                copy.icon = icon;
            }
            QCommonStyle::drawControl(element, &copy, painter, fakeEnabled ? nullptr : widget);
        }
        return true;
    default:
        return false;
    }
}

} // namespace Vorla::Style
