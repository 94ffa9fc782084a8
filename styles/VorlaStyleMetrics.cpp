// Geometry answers of the skinned base style: pixel metrics, contents sizes,
// sub-rectangles, the hit test and item text.
#include "styles/StyleDrawing.h"
#include "styles/VorlaStyle.h"

#include <QAbstractButton>
#include <QMenu>
#include <QPainter>
#include <QStyleOption>
#include <QToolButton>
#include <QWidget>

#include <cmath>

namespace Vorla::Style {

namespace {

// The option decides alone when there is one, even if a widget is passed too. The widget is asked
// only without an option, and with neither the answer is false.
bool isWindowFor(const QStyleOption* option, const QWidget* widget)
{
    if (option)
        return option->state & QStyle::State_Window;
    return widget && widget->isWindow();
}

} // namespace

// Sizes given for scale 1 go through scaledInt, while a few small ones are returned as they stand.
// A metric without a case here, or whose image can't be loaded, leaves the switch and gets
// QCommonStyle's answer.
int VorlaStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    // The switch runs on the plain number because PM_CustomBase + 16 further down is no enumerator
    // of PixelMetric.
    switch (quint32(metric)) {
    case PM_ButtonMargin:
        return scaledInt(6);
    case PM_ButtonDefaultIndicator:
    case PM_ButtonShiftHorizontal:
    case PM_ButtonShiftVertical:
    case PM_MenuHMargin:
    case PM_MenuVMargin:
    case PM_MenuBarHMargin:
        return 0;
    case PM_MenuButtonIndicator:
        return scaledInt(12);
    // qobject_cast gives null for a null widget, so a call without a widget gets the frame width
    // of 2, not the menu's 1.
    case PM_DefaultFrameWidth:
        return scaledInt(qobject_cast<const QMenu*>(widget) ? 1 : 2);
    case PM_MenuBarPanelWidth:
        return scaledInt(1);
    // For the drag distance, -1 means no limit: Qt then doesn't snap a slider back when the mouse
    // strays from it during a drag.
    case PM_MaximumDragDistance:
    case PM_LayoutHorizontalSpacing:
    case PM_LayoutVerticalSpacing:
        return -1; // the style's layout spacing decides
    case PM_DockWidgetTitleMargin:
        return 2;
    case PM_ProgressBarChunkWidth:
    case PM_MenuPanelWidth:
    case PM_MenuBarVMargin:
        return scaledInt(2);
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight: {
        // The indicator is as large as its normal-state image, so replacing that image also
        // changes the layout of check boxes and radio buttons.
        const bool radio = metric == PM_ExclusiveIndicatorWidth || metric == PM_ExclusiveIndicatorHeight;
        QPixmap image;
        if (loadSkinPixmap(radio ? "skin/radiobutton-normal.svg" : "skin/checkbox-normal.svg", image)) {
            const bool width = metric == PM_IndicatorWidth || metric == PM_ExclusiveIndicatorWidth;
            return width ? image.width() : image.height();
        }
        break;
    }
    case PM_MdiSubWindowFrameWidth:
        return scaledInt(4);
    case PM_TabBarScrollButtonWidth:
        return scaledInt(16);
    case PM_SmallIconSize: {
        if (!widget)
            return scaledInt(16);
        // A widget can set its own icon size through this property, and it wins over the shape.
        // Only the height counts: 20 by 24 gives scaledInt(24). An unset property yields a QSize
        // of -1 by -1, which fails the test below.
        const QSize size = widget->property("vorlaIconSize").toSize();
        if (size.width() >= 1 && size.height() >= 1)
            return scaledInt(size.height());
        // Without the property the shape decides: 29 for the two tool shapes, 16 for a widget with
        // no shape, 21 for every other shape.
        const QString shape = widgetShape(widget);
        if (shape == QLatin1String("ToolType") || shape == QLatin1String("ToolButton"))
            return scaledInt(29);
        return scaledInt(shape.isEmpty() ? 16 : 21);
    }
    case PM_MessageBoxIconSize:
        return scaledInt(32);
    case PM_LayoutLeftMargin:
    case PM_LayoutTopMargin:
    case PM_LayoutRightMargin:
    case PM_LayoutBottomMargin:
        // A window gets 11 on each side and anything inside it 9, neither of them scaled.
        return isWindowFor(option, widget) ? 11 : 9;
    case PM_CustomBase + 16: // widest zoom slider of the navigator
        return scaledInt(133);
    default:
        break;
    }
    return QCommonStyle::pixelMetric(metric, option, widget);
}

QSize VorlaStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                                   const QWidget* widget) const
{
    // The common size is worked out first because nearly every case falls back on it, and the
    // progress bar keeps one of its two dimensions.
    const QSize common = QCommonStyle::sizeFromContents(type, option, contentsSize, widget);
    switch (type) {
    case CT_ToolButton: {
        const QString shape = widgetShape(widget);
        // The icon rule needs a button widget, a tool button option and one of the four shapes.
        // "None" is a shape of its own here, unlike an empty name, which keeps the common size.
        const auto* button = qobject_cast<const QAbstractButton*>(widget);
        if (!button || !qstyleoption_cast<const QStyleOptionToolButton*>(option) ||
            !(shape == QLatin1String("None") || shape == QLatin1String("ToolType") ||
              shape == QLatin1String("ToolButton") || shape == QLatin1String("AboutButton")))
            return common;
        // A shaped tool button is exactly as large as its icon.
        QSize size;
        // Without an icon, a button with text keeps the common size so that the text fits, and one
        // without text takes its nominal icon size.
        if (button->icon().isNull()) {
            size = button->text().isEmpty() ? button->iconSize() : common;
        } else {
            // actualSize never answers more than it is asked for, so 512 by 512 is a ceiling: an
            // icon holding one 24 by 24 pixmap answers 24 by 24.
            size = button->icon().actualSize(QSize(512, 512), QIcon::Normal, QIcon::Off);
            if (size.width() < 0 || size.height() < 0)
                size = button->iconSize();
        }
        const auto* tool = qobject_cast<const QToolButton*>(widget);
        // The icon's size leaves no room for the arrow part of a button with a separate menu half,
        // so that width is added here.
        if (tool && tool->popupMode() == QToolButton::MenuButtonPopup)
            size.rwidth() += pixelMetric(PM_MenuButtonIndicator, option, widget);
        return size;
    }
    case CT_Splitter: {
        const int width = pixelMetric(PM_SplitterWidth, option, widget);
        // A width below 4 becomes 3 and anything else stays: 1 gives 3 by 3, 7 gives 7 by 7. Both
        // sides are equal, so the answer suits either orientation.
        const int side = width < 4 ? 3 : width;
        return QSize(side, side);
    }
    case CT_ProgressBar:
        if (const auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(option)) {
            // The orientation read below belongs to version 2 of the option, so an older one must
            // not get that far.
            if (bar->version < 2)
                return common;
            // The fraction is cut off after the 1 is added: scale 1 gives 19, scale 1.5 gives 28.
            // Only the thickness is fixed; the length stays the common one.
            const int thickness = int(18 * scale() + 1);
            return bar->orientation == Qt::Horizontal ? QSize(common.width(), thickness)
                                                      : QSize(thickness, common.height());
        }
        return common;
    case CT_SizeGrip: {
        QPixmap grip;
        if (loadSkinPixmap("skin/statusbar-resizeico.png", grip))
            return QSize(grip.width(), grip.height() - 5);
        return common;
    }
    default:
        return common;
    }
}

QRect VorlaStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    switch (element) {
    case SE_RadioButtonIndicator:
        return QCommonStyle::subElementRect(element, option, widget).adjusted(0, 0, 1, 1);
    // Groove, contents and label share the whole rectangle, so the text lies over the bar and
    // takes no space beside it.
    case SE_ProgressBarGroove:
    case SE_ProgressBarContents:
    case SE_ProgressBarLabel:
        return option->rect;
    case SE_GroupBoxLayoutItem:
        if (const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option)) {
            // setTop moves only the upper edge, so a box with a title or check box offers the
            // layout a rectangle two pixels lower in height, with the other three edges unchanged.
            QRect r = box->rect;
            if (box->subControls & (SC_GroupBoxCheckBox | SC_GroupBoxLabel))
                r.setTop(r.top() + 2);
            return r;
        }
        return QRect();
    case SE_TabBarTabLeftButton:
    case SE_TabBarTabRightButton: {
        // leftButtonSize and rightButtonSize exist from version 3 of the option on; an older one
        // gets an empty rectangle.
        const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
        if (!tab || tab->version < 3)
            return QRect();
        // Qt's placement of a side button, with a padding of S(4) from the
        // tab's end.
        const bool left = element == SE_TabBarTabLeftButton;
        int vShift = proxy()->pixelMetric(PM_TabBarTabShiftVertical, tab, widget);
        int hShift = proxy()->pixelMetric(PM_TabBarTabShiftHorizontal, tab, widget);
        const int padding = scaledInt(4);
        const bool vertical = isVerticalTabShape(tab->shape);
        // The shifts are turned to the side the tabs sit on. With 2 down and 0 across, (hShift,
        // vShift) ends as (0, 2) for north, (0, -2) for south, (-2, 0) for east and (2, 0) for
        // west.
        if (tab->shape == QTabBar::RoundedSouth || tab->shape == QTabBar::TriangularSouth)
            vShift = -vShift;
        if (vertical) {
            std::swap(hShift, vShift);
            hShift = -hShift;
            vShift = -vShift;
        }
        if (tab->shape == QTabBar::RoundedWest || tab->shape == QTabBar::TriangularWest)
            hShift = -hShift;
        QRect tr = tab->rect.adjusted(0, 0, hShift, vShift);
        // For the selected tab this takes the shift back, so tr equals the tab's own rectangle.
        // With a vShift of 2, a tab 30 high and a button 16 high, midHeight is 7 when selected and
        // 8 when not.
        if (tab->state & State_Selected) {
            tr.setBottom(tr.bottom() - vShift);
            tr.setRight(tr.right() - hShift);
        }
        const QSize size = left ? tab->leftButtonSize : tab->rightButtonSize;
        const int w = size.width(), h = size.height();
        // An odd remainder is rounded up here but down for midWidth: 13 spare pixels give 7 in
        // height and 6 in width.
        const int midHeight = int(std::ceil((tr.height() - h) / 2.0));
        const int midWidth = (tr.width() - w) / 2;
        if (!vertical) {
            const QRect r = left ? QRect(tab->rect.x() + padding, midHeight, w, h)
                                 : QRect(tab->rect.right() - w - padding, midHeight, w, h);
            // The rectangle is built for left-to-right text; visualRect mirrors it within the tab
            // for right-to-left layouts.
            return visualRect(tab->direction, tab->rect, r);
        }
        const bool west = tab->shape == QTabBar::RoundedWest || tab->shape == QTabBar::TriangularWest;
        // When this is true the button goes to the tab's lower end. Text on west tabs runs
        // upwards, so their left button belongs at the bottom; on east tabs it runs downwards and
        // the right button does.
        const bool atTheTop = west ? left : !left;
        return atTheTop ? QRect(midWidth, tr.y() + tab->rect.height() - padding - h, w, h)
                        : QRect(midWidth, tr.y() + padding, w, h);
    }
    default:
        return QCommonStyle::subElementRect(element, option, widget);
    }
}

// The hit test below calls this for scroll bars and sliders, so a change to these rectangles also
// moves what the mouse hits.
QRect VorlaStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                                 const QWidget* widget) const
{
    return QCommonStyle::subControlRect(control, option, subControl, widget);
}

// The more specific part is tested first. Scroll bar and slider points that miss go on to
// QCommonStyle, whereas a spin box is settled here completely.
QStyle::SubControl VorlaStyle::hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                                     const QPoint& point, const QWidget* widget) const
{
    if (control == CC_ScrollBar && qstyleoption_cast<const QStyleOptionSlider*>(option)) {
        if (subControlRect(control, option, SC_ScrollBarSlider, widget).contains(point))
            return SC_ScrollBarSlider;
    } else if (control == CC_Slider && qstyleoption_cast<const QStyleOptionSlider*>(option)) {
        // The handle lies over the groove: it wins.
        const QRect handle = subControlRect(control, option, SC_SliderHandle, widget);
        if (!handle.isEmpty() && handle.contains(point))
            return SC_SliderHandle;
        const QRect groove = subControlRect(control, option, SC_SliderGroove, widget);
        if (!groove.isEmpty() && groove.contains(point))
            return SC_SliderGroove;
    } else if (control == CC_SpinBox && qstyleoption_cast<const QStyleOptionSpinBox*>(option)) {
        // A step "button" as large as the whole box is no button: the modern
        // styles draw none there, and a click on the frame around the text
        // must not step the value.
        for (SubControl sc : {SC_SpinBoxUp, SC_SpinBoxDown}) {
            // Asking through the proxy lets a style wrapped around this one move the buttons, with
            // the hit test following.
            const QRect r = proxy()->subControlRect(control, option, sc, widget);
            if (r.isValid() && r != option->rect && r.contains(point))
                return sc;
        }
        if (proxy()->subControlRect(control, option, SC_SpinBoxEditField, widget).contains(point))
            return SC_SpinBoxEditField;
        // What is left inside the box counts as frame; a point outside it is no part at all.
        return option->rect.contains(point) ? SC_SpinBoxFrame : SC_None;
    }
    return QCommonStyle::hitTestComplexControl(control, option, point, widget);
}

void VorlaStyle::drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                              const QString& text, QPalette::ColorRole textRole) const
{
    if (text.isEmpty())
        return;
    // The saved pen also supplies the width for the role's pen. With NoRole the caller's pen is
    // used as it is.
    const QPen savedPen = painter->pen();
    if (textRole != QPalette::NoRole)
        painter->setPen(QPen(palette.brush(textRole), savedPen.widthF()));
    QRect textRect = rect;
    // Only the top edge moves: top-aligned text rises by one pixel and bottom-aligned text stays
    // where it was.
    textRect.setTop(textRect.top() - 1);
    if (!enabled) {
        if (proxy()->styleHint(SH_DitherDisabledText)) {
            // drawText reports the area the text took, so the pattern covers the text and not the
            // whole rectangle.
            QRect bounds;
            painter->drawText(textRect, flags, text, &bounds);
            painter->fillRect(bounds, QBrush(painter->background().color(), Qt::Dense5Pattern));
            return;
        }
        if (styleHint(SH_EtchDisabledText)) {
            const QPalette::ColorRole role = textRole == QPalette::NoRole ? QPalette::WindowText : textRole;
            const QColor inactive = palette.color(QPalette::Inactive, role);
            // The weights add up to 32, so the limit is a mean brightness of 141 (4512 / 32). Grey
            // 120 gives 3840 and is dark; grey 160 gives 5120 and is not.
            const bool dark = 11 * inactive.red() + 16 * inactive.green() + 5 * inactive.blue() < 4512;
            const QPen textPen = painter->pen();
            painter->setPen(dark ? palette.color(QPalette::Light) : QColor(180, 180, 180));
            // The etched copy is drawn first and the real text over it. Its offset grows half as
            // fast as the scale: 1 at scale 1, 1.25 at 1.5 and 1.5 at 2, hence the QRectF.
            const double offset = 1 + (scale() - 1) / 2;
            painter->drawText(QRectF(textRect).translated(offset, offset), flags, text);
            painter->setPen(textPen);
        }
    }
    painter->drawText(textRect, flags, text);
    if (textRole != QPalette::NoRole)
        painter->setPen(savedPen);
}

} // namespace Vorla::Style
