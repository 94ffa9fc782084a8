// The flat style's own control elements: push-button labels, tabs and tab
// labels, shaped frames, header sections and labels, menu-bar items,
// item-view items and the outline of the before/after tab button.
#include "styles/ModernStyle.h"

#include "styles/Palette.h"
#include "styles/StyleDrawing.h"
#include "styles/StyleOptions.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>
#include <QTabBar>
#include <qdrawutil.h>

#include <optional>

namespace Vorla::Style {

namespace {

// "noDownBorder" on the header view's parent.
bool headerWithoutDownBorder(const QWidget* widget)
{
    // The flag is looked up on the parent, so a header view cannot set it for itself; without a
    // widget the answer is false and the bordered look applies.
    return widget && widgetFlag(widget->parentWidget(), "noDownBorder");
}

} // namespace

// The label of a push button: text alone centred; icon and text centred
// as a group, the text left-aligned after the icon. Checked and pressed
// buttons shift their contents.
void ModernStyle::drawPushButtonLabel(const QStyleOptionButton* button, QPainter* painter,
                                      const QWidget* widget) const
{
    const State state = button->state;
    QRect textRect = button->rect;
    // Raising only the top makes the rectangle one pixel taller, which moves the vertically
    // centred text and icon up by about half a pixel.
    textRect.setTop(textRect.top() - 1);
    int flags = Qt::AlignVCenter | mnemonicFlags(proxy(), button, widget);
    if (widgetShape(widget) == QLatin1String("PushWrapText"))
        flags |= Qt::TextWordWrap;
    // One pair of offsets serves both icon and text, so the two move together. They are applied at
    // the end, after the layout, and so do not affect the centring.
    const bool shifted = state & (State_On | State_Sunken);
    const int shiftX = shifted ? proxy()->pixelMetric(PM_ButtonShiftHorizontal, button, widget) : 0;
    const int shiftY = shifted ? proxy()->pixelMetric(PM_ButtonShiftVertical, button, widget) : 0;

    if (button->icon.isNull()) {
        flags |= Qt::AlignHCenter;
    } else {
        // Disabled is tested first, so a disabled button that still has the focus flag does not
        // get the Active pixmap.
        const QIcon::Mode mode = !(state & State_Enabled)  ? QIcon::Disabled
                                 : (state & State_HasFocus) ? QIcon::Active
                                                            : QIcon::Normal;
        const QPixmap pixmap = button->icon.pixmap(windowHandleOf(widget), button->iconSize, mode,
                                                   (state & State_On) ? QIcon::On : QIcon::Off);
        // The pixmap's size is in device pixels while the layout is in logical ones: a pixmap 32
        // wide at ratio 2 takes 16 units. A ratio of zero or less counts as 1, which keeps the
        // division valid.
        const qreal ratio = pixmap.devicePixelRatio() > 0 ? pixmap.devicePixelRatio() : 1.0;
        const int iconWidth = int(pixmap.width() / ratio);
        const int iconHeight = int(pixmap.height() / ratio);
        int groupWidth = iconWidth;
        // The text is measured with the same flags that draw it, so mnemonic marks and word wrap
        // count as they will appear. The 4 is the gap between icon and text, added only when there
        // is text.
        if (!button->text.isEmpty())
            groupWidth += button->fontMetrics.boundingRect(textRect, flags, button->text).width() + 4;
        // With a rectangle from 0, 100 wide, an icon of 16 and text of 40, the group is 60 wide
        // and the icon starts at 20.
        QRect iconRect(textRect.left() + (textRect.width() - groupWidth) / 2,
                       textRect.top() + (textRect.height() - iconHeight) / 2, iconWidth, iconHeight);
        // Mirroring for right-to-left needs the full rectangle, so it has to come before textRect
        // is narrowed below.
        iconRect = visualRect(button->direction, textRect, iconRect);
        // The text gets what is left beside the icon. Since right() is the last pixel inside a
        // rectangle, an icon at 20 to 35 puts the text at 40, which leaves the 4 pixels counted in
        // groupWidth.
        if (button->direction == Qt::RightToLeft)
            textRect.setRight(iconRect.left() - 4);
        else
            textRect.setLeft(iconRect.right() + 5);
        flags |= Qt::AlignLeft;
        painter->drawPixmap(iconRect.translated(shiftX, shiftY), pixmap);
    }

    textRect.translate(shiftX, shiftY);
    // Room for the menu arrow is taken from the text's trailing side only now, so the icon group
    // stays centred on the whole button and just the text gives way.
    if (button->features & QStyleOptionButton::HasMenu) {
        const int indicator = proxy()->pixelMetric(PM_MenuButtonIndicator, button, widget);
        if (button->direction == Qt::RightToLeft)
            textRect.setLeft(textRect.left() + indicator);
        else
            textRect.setRight(textRect.right() - indicator);
    }
    const bool enabled = state & State_Enabled;
    // A disabled button never takes the bright text colour, even when it is checked or under the
    // mouse.
    const bool bright = enabled && (state & (State_MouseOver | State_On | State_Sunken));
    proxy()->drawItemText(painter, textRect, flags, button->palette, enabled, button->text,
                          bright ? QPalette::HighlightedText : QPalette::ButtonText);
}

// A tab: the selected one in bold, its text re-elided for the bold font
// when it sits on a tab bar.
void ModernStyle::drawTabBarTab(const QStyleOptionTab* tab, QPainter* painter, const QWidget* widget) const
{
    // Tabs that are not selected need no change of font or text, so the option goes on as it came.
    // Shape comes before label, or the shape would paint over the text.
    if (!(tab->state & State_Selected)) {
        proxy()->drawControl(CE_TabBarTabShape, tab, painter, widget);
        proxy()->drawControl(CE_TabBarTabLabel, tab, painter, widget);
        return;
    }
    const QFont oldFont = painter->font();
    QFont bold = oldFont;
    bold.setWeight(QFont::Bold);
    // The font is set on the painter because the label code sets none of its own and draws with
    // whatever font it finds there.
    painter->setFont(bold);
    QStyleOptionTab copy = *tab;
    // The full text is fetched from the bar, since the option's text may already be shortened to
    // suit the normal weight. This relies on the selected tab being the bar's current one. Without
    // a tab bar the option's own text stays.
    if (const auto* bar = qobject_cast<const QTabBar*>(widget)) {
        const int width = proxy()->subElementRect(SE_TabBarTabText, tab, widget).width();
        copy.text = QFontMetrics(bold).elidedText(bar->tabText(bar->currentIndex()), bar->elideMode(), width,
                                                  Qt::TextShowMnemonic);
    }
    proxy()->drawControl(CE_TabBarTabShape, &copy, painter, widget);
    proxy()->drawControl(CE_TabBarTabLabel, &copy, painter, widget);
    // Only the font was changed here, so putting it back is enough and no full save of the painter
    // is needed.
    painter->setFont(oldFont);
}

// A tab's icon and text, turned for tabs along the left or right side.
void ModernStyle::drawTabBarTabLabel(const QStyleOptionTab* tab, QPainter* painter, const QWidget* widget) const
{
    const QRect r = tab->rect;
    const bool west = tab->shape == QTabBar::RoundedWest || tab->shape == QTabBar::TriangularWest;
    const bool east = tab->shape == QTabBar::RoundedEast || tab->shape == QTabBar::TriangularEast;
    // The saver exists only for side tabs, but lives until the method returns, so that everything
    // below is drawn in the turned coordinates.
    std::optional<PainterStateSaver> turned;
    if (west || east) {
        turned.emplace(painter, true);
        // On the left side x runs up the tab and y to the right. A tab at the origin, 30 wide and
        // 100 high, gets its new origin at (0, 100), and the turned area of 100 by 30 covers it
        // exactly. The right side is the mirror case: x runs down and y to the left.
        if (west) {
            painter->translate(r.left(), r.bottom() + 1);
            painter->rotate(-90);
        } else {
            painter->translate(r.right() + 1, r.top());
            painter->rotate(90);
        }
    }
    // The icon size is changed on a copy because the option is const, and it has to be set before
    // tabLayout, which works out both rectangles from it.
    QStyleOptionTab copy = *tab;
    if (widget && widgetFlag(widget->parentWidget(), "rawDialogTabs"))
        copy.iconSize = QSize(scaledInt(32), scaledInt(24));
    QRect textRect, iconRect;
    tabLayout(&copy, widget, &textRect, &iconRect);
    const bool selected = tab->state & State_Selected;
    const bool enabled = tab->state & State_Enabled;
    if (!copy.icon.isNull()) {
        QSize size = copy.iconSize;
        // A default-constructed QSize is invalid, which here means that no icon size was asked
        // for; a square of the small-icon metric stands in.
        if (!size.isValid()) {
            const int side = proxy()->pixelMetric(PM_SmallIconSize, tab, widget);
            size = QSize(side, side);
        }
        const QPixmap pixmap = copy.icon.pixmap(windowHandleOf(widget), size, enabled ? QIcon::Normal : QIcon::Disabled,
                                                selected ? QIcon::On : QIcon::Off);
        painter->drawPixmap(iconRect.topLeft(), pixmap);
    }
    // Three more pixels at the top lift the centred text by about one and a half.
    textRect.setTop(textRect.top() - 3);
    proxy()->drawItemText(painter, textRect, Qt::AlignCenter | mnemonicFlags(proxy(), tab, widget), tab->palette,
                          enabled, tab->text, selected ? QPalette::HighlightedText : QPalette::WindowText);
}

// Three looks come from two flags. A checked tab is a filled outline with a solid pen and no line
// beneath. A marked but unchecked one has the same outline dashed, plus a solid base line. With
// neither flag only the base line is drawn. The text follows in all three cases, bold when
// checked.
void ModernStyle::drawPushTabOutline(const StyledPushTabOption* tab, QPainter* painter, const QColor& line,
                                     const QBrush& fill, const QPalette& palette) const
{
    const QRect r = tab->rect;
    const qreal w = r.width(), h = r.height();
    const qreal d = scaledRound(1);
    const qreal k = scaled(5); // corner radius
    // The pen is centred on the path, so half its width is kept inside the edge: with a height of
    // 30 and d of 2 the line lies at 29 and covers 28 to 30.
    const qreal bottom = h - d / 2;
    {
        PainterStateSaver saver(painter, true);
        painter->translate(r.topLeft());
        painter->setRenderHint(QPainter::Antialiasing, true);
        QPen pen(line, d, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
        if (tab->checked || tab->marker) {
            // A tab open at the bottom, its feet turned outwards.
            QPainterPath outline;
            outline.setFillRule(Qt::WindingFill);
            // With d 1, k 5, width 80 and height 30, the path goes from (0.5, 29.5) to (1.5,
            // 29.5), up to (1.5, 5.5), round to (6.5, 0.5), across to (73.5, 0.5), round to (78.5,
            // 5.5), down to 29.5 and out to 79.5. It is never closed, so no stroke runs along the
            // bottom, though the fill still reaches it.
            outline.moveTo(d / 2, bottom);
            outline.lineTo(1.5 * d, bottom);
            outline.lineTo(1.5 * d, k + d / 2);
            // Qt counts angles anticlockwise, so the negative sweep turns the corner clockwise,
            // from the left side at 180 degrees to the top at 90.
            outline.arcTo(QRectF(1.5 * d, d / 2, 2 * k, 2 * k), 180, -90);
            outline.lineTo(w - 1.5 * d - k, d / 2);
            outline.arcTo(QRectF(w - 1.5 * d - 2 * k, d / 2, 2 * k, 2 * k), 90, -90);
            outline.lineTo(w - 1.5 * d, bottom);
            outline.lineTo(w - d / 2, bottom);
            if (!tab->checked)
                pen.setStyle(Qt::DashLine);
            painter->setPen(pen);
            painter->setBrush(fill);
            painter->drawPath(outline);
        }
        if (!tab->checked) {
            // The pen may have been made dashed for the marker outline; the base line has to be
            // solid either way.
            pen.setStyle(Qt::SolidLine);
            painter->setPen(pen);
            painter->drawLine(QPointF(d / 2, bottom), QPointF(w - d / 2, bottom));
        }
    }
    // The block above has ended and with it the shift to the tab's corner, so the text can use r
    // in the painter's own coordinates.
    PainterStateSaver saver(painter, true);
    QFont font = tab->font;
    font.setWeight(tab->checked ? QFont::Bold : QFont::Normal);
    painter->setFont(font);
    QApplication::style()->drawItemText(painter, r, Qt::AlignCenter, palette, tab->enabled, tab->text,
                                        QPalette::ButtonText);
}

void ModernStyle::drawPushTab(const StyledPushTabOption* tab, QPainter* painter, const QWidget* widget) const
{
    const QPalette& palette = widget ? widget->palette() : tab->palette;
    // The background is laid first because a tab that is neither checked nor marked has no filled
    // shape, and would otherwise show what was there before.
    painter->fillRect(tab->rect, palette.brush(QPalette::Window));
    drawPushTabOutline(tab, painter, palette.color(QPalette::Midlight), palette.brush(QPalette::Base), palette);
}

// Frames drawn by QFrame: flat lines and rectangles in Midlight, the rounded
// shapes through the styled panel. Widths follow the interface scale unless
// the frame asks to be left alone ("IgnoreScale").
void ModernStyle::drawShapedFrame(const QStyleOptionFrame* frame, QPainter* painter, const QWidget* widget) const
{
    const bool ignoreScale = widgetFlag(widget, "IgnoreScale");
    // The flag governs line widths only; the corner radius of the rounded shapes below is scaled
    // in any case.
    const int lw = ignoreScale ? frame->lineWidth : scaledRound(frame->lineWidth);
    const int mlw = ignoreScale ? frame->midLineWidth : scaledRound(frame->midLineWidth);
    const bool sunken = frame->state & State_Sunken;
    // Plain means that neither shadow flag is set; the cases below choose between a one-colour
    // frame and Qt's shaded routines by it.
    const bool plain = !(frame->state & (State_Sunken | State_Raised));
    const QRect r = frame->rect;
    // The Active group is named outright, so these lines keep their colour when the window is
    // inactive or the frame disabled.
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
            // The brushes are named locals because fill points at one of them and must stay valid
            // through the call. A null fill, the RoundedBox case, draws the outline alone.
            // PE_Frame in drawPrimitive tests the same three names, so a new shape has to be added
            // in both places.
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
    // The shaded form takes no line width, as Qt's Windows panel has a fixed edge; lw matters only
    // for the plain form.
    case QFrame::WinPanel:
        if (plain)
            qDrawPlainRect(painter, r, midlight, lw);
        else
            qDrawWinPanel(painter, r, frame->palette, sunken);
        return;
    // The option is passed on with its unscaled line width because PE_Frame scales it itself;
    // handing over lw would scale it twice. The widget's own style is asked first, so one set on
    // that widget decides the look.
    case QFrame::StyledPanel:
        (widget ? widget->style() : static_cast<const QStyle*>(this))->drawPrimitive(PE_Frame, frame, painter, widget);
        return;
    case QFrame::HLine:
    case QFrame::VLine: {
        const bool horizontal = frame->frameShape == QFrame::HLine;
        // This test comes before the plain one, so such a line is drawn whatever its shadow, and
        // "needToHide" has no effect on it.
        if (widgetFlag(widget, "Crutch")) {
            // One line just inside the top or left edge, at the unscaled width.
            PainterStateSaver saver(painter);
            painter->setPen(QPen(midlight, frame->lineWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            if (horizontal)
                painter->drawLine(r.left(), r.top() + 1, r.right() + 1, r.top() + 1);
            else
                painter->drawLine(r.left() + 1, r.top(), r.left() + 1, r.bottom() + 1);
            return;
        }
        // The line runs through the middle: a horizontal one in a frame 5 high lies 2 below the
        // top. Both ends share one coordinate, as qDrawShadeLine handles only horizontal and
        // vertical lines.
        const QPoint p1 = horizontal ? QPoint(r.left(), r.top() + r.height() / 2)
                                     : QPoint(r.left() + r.width() / 2, r.top());
        const QPoint p2 = horizontal ? QPoint(r.right() + 1, p1.y()) : QPoint(p1.x(), r.bottom() + 1);
        if (plain) {
            if (widgetFlag(widget, "needToHide"))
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
    // Neighbours share a border line. drawRect strokes one pixel beyond right() and bottom(), so a
    // section at 100, 80 wide, is outlined from 99 to 179, and 99 is where the section before it
    // ended. Vertical headers overlap in the same way at the top.
    const QRect section(QPoint(pulledLeft ? o.left() - 1 : o.left(), horizontal ? o.top() : o.top() - 1),
                        QPoint(o.right() - 1, o.bottom() - 1));
    const QColor base = roleColor(ExtendedColorRole::WindowBase);
    const QColor border = roleColor(ExtendedColorRole::WindowBorder);
    PainterStateSaver saver(painter);
    painter->setBrush(base);
    if (headerWithoutDownBorder(widget)) {
        // Outlining in the fill colour hides the border. The rectangle also covers the last column
        // and row, so the two border lines have to be drawn after it.
        painter->setPen(base);
        painter->drawRect(section);
        painter->setPen(border);
        painter->drawLine(section.left(), section.bottom() + 1, section.right() + 1, section.bottom() + 1);
        painter->drawLine(o.right(), o.top(), o.right(), o.bottom());
    } else {
        painter->setPen(border);
        painter->drawRect(section);
        // A second outline one pixel further in doubles the border: for the section outlined from
        // 99 to 179 this one runs from 100 to 178.
        painter->drawRect(QRect(QPoint(section.left() + 1, section.top() + 1), QPoint(o.right() - 2, o.bottom() - 2)));
    }
}

// A menu-bar item: the selected one as a rounded Highlight patch.
void ModernStyle::drawMenuBarItem(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const State state = option->state;
    // A selected but disabled item gets the plain background, as if it were not selected.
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
        // One pixel less each way leaves room for the outline, which is as wide as the pen.
        painter->drawRoundedRect(QRectF(r.left(), r.top(), r.width() - 1, r.height() - 1), radius, radius);
    }
    // The background is painted for any option type; only a real menu item has text to add.
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (!item)
        return;
    PainterStateSaver saver(painter);
    const bool bright = selected || (state & (State_MouseOver | State_On | State_Sunken));
    // The colour is set on the pen, and drawItemText is given NoRole below so that it keeps that
    // pen instead of taking a palette colour.
    painter->setPen(bright ? roleColor(ExtendedColorRole::TabSelectedTextColor)
                           : option->palette.color(QPalette::Text));
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | mnemonicFlags(proxy(), option, widget);
    // The conversion cuts off the fraction: at a scale of 1.5 the inset is 7, not 8.
    const int inset = int(5 * scale());
    drawItemText(painter, r.adjusted(inset, 0, -inset, 0), flags, option->palette, state & State_Enabled, item->text,
                 QPalette::NoRole);
}

// Returns true when the element is one the flat style draws itself.
bool ModernStyle::drawOwnControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget, bool fakeEnabled) const
{
    // The custom elements are not enumerators of ControlElement, and their base is too large for a
    // signed int, hence the unsigned switch. True means that the element is claimed, even if its
    // option has the wrong type and nothing is painted.
    switch (quint32(element)) {
    case CE_PushButtonLabel:
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option))
            drawPushButtonLabel(button, painter, widget);
        return true;
    case CE_TabBarTab:
        // An option older than version 3 is claimed too but draws nothing, since the tab code
        // copies the whole structure and reads its later fields.
        if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option); tab && tab->version >= 3)
            drawTabBarTab(tab, painter, widget);
        return true;
    case CE_TabBarTabLabel:
        if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option); tab && tab->version >= 3)
            drawTabBarTabLabel(tab, painter, widget);
        return true;
    case CE_CustomBase + 4: // the before/after tab button
        if (const auto* tab = qstyleoption_cast<const StyledPushTabOption*>(option))
            drawPushTab(tab, painter, widget);
        return true;
    case CE_ShapedFrame:
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option))
            drawShapedFrame(frame, painter, widget);
        return true;
    case CE_HeaderSection:
        if (const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option))
            drawHeaderSection(header, painter, widget);
        return true;
    case CE_HeaderLabel:
        // Only the text is painted, with the pen and font already on the painter. The alignment
        // follows the same parent flag that picks the section's border.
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
                // The pixmaps are added to a copy, which detaches from the original, so the view's
                // own icon is unchanged. Only the Off state is filled in, and an icon that lists
                // no sizes stays as it is.
                QIcon icon = item->icon;
                for (const QSize& size : item->icon.availableSizes(QIcon::Normal, QIcon::Off))
                    icon.addPixmap(item->icon.pixmap(size, QIcon::Normal, QIcon::Off), QIcon::Selected, QIcon::Off);
                copy.icon = icon;
            }
            // The call names QCommonStyle to go past the classes between. Under fakeEnabled the
            // widget is withheld, so the drawing can rest only on the state in the option.
            QCommonStyle::drawControl(element, &copy, painter, fakeEnabled ? nullptr : widget);
        }
        return true;
    default:
        return false;
    }
}

} // namespace Vorla::Style
