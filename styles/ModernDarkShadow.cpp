// The dark modern style and its light and mid variants: polish, metrics and
// sizes that differ from the flat modern style, and the drawing of the
// product's buttons, line edits, radio buttons, menus, scroll-bar sliders,
// combo-box labels and pop-up panels.
#include "styles/ModernStyle.h"

#include "styles/Palette.h"
#include "styles/ShadowStub.h"
#include "styles/StyleDrawing.h"
#include "styles/StyleOptions.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>

#include <algorithm>
#include <optional>

namespace Vorla::Style {

namespace {

// Name of the dynamic property in which the constructors below store the variant's resource
// folder, with its closing slash.
const char* const kResourcePath = "ResourcePath";

// Window takes the Base colour in the active, inactive and disabled groups.
void showBaseAsWindow(QWidget* widget, QPalette& palette)
{
    // color() without a group reads the palette's current group, so this one colour goes into all
    // three groups, whatever Base they hold themselves.
    const QColor base = palette.color(QPalette::Base);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setBrush(group, QPalette::Window, QBrush(base));
    widget->setPalette(palette);
    widget->update();
}

} // namespace

ModernDarkShadow::ModernDarkShadow()
{
    setObjectName(QStringLiteral("ModernDarkShadow"));
    setProperty(kResourcePath, QStringLiteral(":/Styles/ModernDarkShadow/"));
}

ModernLightShadow::ModernLightShadow()
{
    setObjectName(QStringLiteral("ModernLightShadow"));
    setProperty(kResourcePath, QStringLiteral(":/Styles/ModernLightShadow/"));
}

ModernMidShadow::ModernMidShadow()
{
    setObjectName(QStringLiteral("ModernMidShadow"));
    setProperty(kResourcePath, QStringLiteral(":/Styles/ModernMidShadow/"));
}

// Sets palette, frame and font by widget class before the flat style's own polish. A tab widget
// that also carries "ContextUI" passes through showBaseAsWindow twice; the second pass finds Base
// unchanged and gives the same palette.
void ModernDarkShadow::polish(QWidget* widget)
{
    if (!widget)
        return;
    QPalette palette = widget->palette();
    if (qobject_cast<QTabWidget*>(widget))
        showBaseAsWindow(widget, palette);
    if (widget->property("ContextUI").toBool())
        showBaseAsWindow(widget, palette);
    if (auto* edit = qobject_cast<QTextEdit*>(widget))
        edit->setFrameShape(QFrame::NoFrame);
    if (qobject_cast<QAbstractSpinBox*>(widget))
        widget->setFont(QFont(QStringLiteral("Roboto Medium")));
    // Last, so that its bold step applies to the spin box's font too.
    ModernStyle::polish(widget);
}

// Puts back fixed values, the Panel frame and the application font, and not what the widget had
// before polish. A text edit that had another frame shape ends up with Panel.
void ModernDarkShadow::unpolish(QWidget* widget)
{
    if (!widget)
        return;
    if (auto* edit = qobject_cast<QTextEdit*>(widget))
        edit->setFrameShape(QFrame::Panel);
    if (qobject_cast<QAbstractSpinBox*>(widget))
        widget->setFont(QApplication::font());
    ModernStyle::unpolish(widget);
}

int ModernDarkShadow::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    // The PM_CustomBase values lie outside the named enumerators; the cast lets the switch compare
    // them as plain unsigned numbers.
    switch (quint32(metric)) {
    case PM_SliderThickness:
        // Scaled here, while the other metrics of this switch are returned as fixed numbers. A
        // caller that wants one of those to follow the scale has to apply it itself, as
        // sizeFromContents does with PM_CustomBase + 24.
        return scaledInt(15);
    case PM_SplitterWidth:
    case PM_TabBarTabShiftVertical:
    case PM_ToolBarSeparatorExtent:
        return 0;
    case PM_MenuBarItemSpacing:
        return 8;
    case PM_TabBarTabShiftHorizontal:
        return 11;
    case PM_ToolBarItemSpacing:
        return 1;
    case PM_CheckBoxLabelSpacing:
        return 7;
    case PM_CustomBase + 1:
        return 22;
    case PM_CustomBase + 2:
    case PM_CustomBase + 3:
    case PM_CustomBase + 7:
    case PM_CustomBase + 11:
        return 0;
    case PM_CustomBase + 8:
    case PM_CustomBase + 9:
    case PM_CustomBase + 10:
        return 1;
    case PM_CustomBase + 24: // least width of a parameter row's spin box
        return 80;
    case PM_CustomBase + 26:
        return 20;
    default:
        return ModernStyle::pixelMetric(metric, option, widget);
    }
}

int ModernDarkShadow::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                QStyleHintReturn* returnData) const
{
    if (hint == SH_WindowFrame_Mask) {
        // Square windows: the mask is empty.
        if (qstyleoption_cast<const QStyleOptionComplex*>(option))
            if (auto* mask = qstyleoption_cast<QStyleHintReturnMask*>(returnData))
                mask->region = QRegion();
        // The answer is 1 even when one of the casts fails, for instance without return data; a
        // region that was passed in then stays as it was.
        return 1;
    }
    return ModernStyle::styleHint(hint, option, widget, returnData);
}

QSize ModernDarkShadow::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                                         const QWidget* widget) const
{
    const QString shape = widgetShape(widget);
    switch (type) {
    case CT_PushButton: {
        // The height of the contents is not used, and the width has a floor. At scale 1 a button
        // with text and contents 40 wide gives 40 + 10 + 12 + 12 = 74, which is raised to 76;
        // contents 60 wide give 94, or 83 with the shape "PushLeft", whose left padding is 1.
        int w = contentsSize.width();
        const auto* button = qobject_cast<const QPushButton*>(widget);
        if (button && !button->text().isEmpty())
            w = int(w + 10 * scale());
        const int left = scaledInt(shape == QLatin1String("PushLeft") ? 1 : 12);
        const int right = scaledInt(shape == QLatin1String("PushRight") ? 1 : 12);
        // Clearing the lowest bit makes the height even: 33 becomes 32. The spin box below sets
        // that bit and is odd, 23 at scale 1.
        return QSize(std::max(scaledInt(76), w + left + right), scaledInt(22) & ~1);
    }
    case CT_SpinBox:
        // The width comes from the style's own metric, which is unscaled, so scaledRound is
        // applied here: 80 becomes 120 at scale 1.5. The contents size is ignored.
        if (qstyleoption_cast<const QStyleOptionSpinBox*>(option))
            return QSize(scaledRound(pixelMetric(PixelMetric(PM_CustomBase + 24), option, widget)),
                         scaledInt(22) | 1);
        return QCommonStyle::sizeFromContents(type, option, contentsSize, widget);
    default:
        return ModernStyle::sizeFromContents(type, option, contentsSize, widget);
    }
}

// Lays out group boxes itself and leaves other controls to the flat style. Title, check box, frame
// and contents are computed from the same rectangle, so a change to the title's height or insets
// has to be checked against the frame and the contents as well.
QRect ModernDarkShadow::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                       SubControl subControl, const QWidget* widget) const
{
    if (control != CC_GroupBox)
        return ModernStyle::subControlRect(control, option, subControl, widget);
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (!box)
        return QCommonStyle::subControlRect(control, option, subControl, widget);

    const QRect o = box->rect;
    // A check box makes a title strip even when the text is empty.
    const bool checkable = box->subControls & SC_GroupBoxCheckBox;
    const bool titled = !box->text.isEmpty() || checkable;
    const int optionFontHeight = box->fontMetrics.height();
    switch (subControl) {
    case SC_GroupBoxCheckBox:
    case SC_GroupBoxLabel: {
        // The title is measured in the bold version of the widget's font.
        QFont font = widget ? widget->font() : QApplication::font();
        // Bold is wider than the widget's own weight; measured in the normal weight, a title drawn
        // in bold would not fit its rectangle.
        font.setWeight(QFont::Bold);
        const QFontMetrics fm(font);
        const int h = fm.height();
        const int inset = scaledInt(7);
        const QRect strip(o.left() + inset, o.top(), o.width() - 2 * inset, h);
        // Room for the check box and its gap ahead of the text. With an indicator 13 wide and a
        // spacing of 7 the column is 19; without a check box it is 0 and the whole content is the
        // label.
        const int column = checkable ? proxy()->pixelMetric(PM_IndicatorWidth, option, widget) +
                                           proxy()->pixelMetric(PM_CheckBoxLabelSpacing, option, widget) - 1
                                     : 0;
        // The added space leaves a little room after the title. TextShowMnemonic keeps the
        // ampersand of a shortcut letter out of the measured width.
        const int textWidth = fm.size(Qt::TextShowMnemonic, box->text + QLatin1Char(' ')).width();
        // Check box and text are aligned as one block, so a centred title stays centred together
        // with its box. alignedRect also mirrors the alignment for right-to-left layouts.
        const QRect content = alignedRect(box->direction, box->textAlignment, QSize(textWidth + column, h), strip);
        if (!checkable)
            return content;
        const bool rtl = box->direction == Qt::RightToLeft;
        if (subControl == SC_GroupBoxCheckBox) {
            const int iw = proxy()->pixelMetric(PM_IndicatorWidth, option, widget);
            const int ih = proxy()->pixelMetric(PM_IndicatorHeight, option, widget);
            // QRect::right() is left + width - 1, hence the + 1. A content from 10 to 109 with an
            // indicator 13 wide puts the right-to-left box at 97, covering 97 to 109.
            return QRect(rtl ? content.right() - iw + 1 : content.left(), content.top() + (h - ih) / 2, iw, ih);
        }
        // Both directions leave the label the content's width less the column. With a content from
        // 10 to 109 and a column of 19, left-to-right gives 27 to 107, drawn 2 closer to the box,
        // and right-to-left gives 10 to 90: 81 wide in both cases.
        QRect label = content;
        if (rtl) {
            label.setRight(content.right() - column);
        } else {
            label.setLeft(content.left() + column - 2);
            label.setRight(content.right() - 2);
        }
        return label;
    }
    case SC_GroupBoxFrame: {
        // The frame starts lower to make room for the title: by half the font height when the
        // title is centred on the line, by the full height when it stands above it, and not at all
        // for other alignments or without a title. This uses the option's font, not the bold one.
        int top = 0;
        if (titled) {
            const int align = proxy()->styleHint(SH_GroupBox_TextLabelVerticalAlignment, option, widget);
            if (align & Qt::AlignVCenter)
                top = optionFontHeight / 2;
            else if (align & Qt::AlignTop)
                top = optionFontHeight;
        }
        QRect r = o;
        // setTop moves the upper edge and leaves the bottom where it is, so the frame becomes
        // shorter and does not slide down.
        r.setTop(o.top() + top);
        return r;
    }
    case SC_GroupBoxContents: {
        const int f = (box->features & QStyleOptionFrame::Flat)
                          ? 0
                          : proxy()->pixelMetric(PM_DefaultFrameWidth, option, widget);
        QRect r = o.adjusted(f, 0, -f, -f);
        // Contents begin below the full title height whatever the title's alignment. For a box 100
        // high at top 0, with font height 16 and frame width 1, they run from 17 to 98. A flat box
        // has f = 0.
        r.setTop(o.top() + (titled ? optionFontHeight : 0) + f);
        return r;
    }
    default:
        return QCommonStyle::subControlRect(control, option, subControl, widget);
    }
}


// ---- Drawing -----------------------------------------------------------------------

namespace {

// The widget's shape, or its parent's when it has none.
QString ownOrParentShape(const QWidget* widget)
{
    const QString own = widgetShape(widget);
    // A null widget has to leave here, because the next line calls a method on it.
    if (!own.isEmpty() || !widget)
        return own;
    return widgetShape(widget->parentWidget());
}

// A QRectF inset by d on every side.
QRectF inset(const QRectF& r, qreal d) { return r.adjusted(d, d, -d, -d); }

// The radio-button skin image for a state: disabled before pressed before
// hovered, each for the checked and the unchecked button.
const char* radioSkinName(QStyle::State state)
{
    const bool on = state & QStyle::State_On;
    if (!(state & QStyle::State_Enabled))
        return on ? "skin/radiobutton-checked-disabled.svg" : "skin/radiobutton-normal-disabled.svg";
    if (state & QStyle::State_Sunken)
        return on ? "skin/radiobutton-checked-clicked.svg" : "skin/radiobutton-normal-clicked.svg";
    if (state & QStyle::State_MouseOver)
        return on ? "skin/radiobutton-checked-hovered.svg" : "skin/radiobutton-normal-hovered.svg";
    return on ? "skin/radiobutton-checked.svg" : "skin/radiobutton-normal.svg";
}

} // namespace

void ModernDarkShadow::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const
{
    if (!option || !painter)
        return;
    // Lives until the function returns, so the helpers and the flat style's drawPrimitive run
    // while it is in force. drawControl ends its scope earlier, before it passes an element on.
    FakeEnabledScope fakeEnabled(option, widget);
    switch (quint32(element)) {
    case PE_FrameLineEdit:
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option); frame && frame->version >= 3)
            drawLineEditFrame(frame, painter, widget);
        return;
    case PE_PanelButtonCommand:
        if (qstyleoption_cast<const QStyleOptionButton*>(option))
            drawButtonPanel(option, painter, widget);
        return;
    case PE_PanelButtonTool:
        drawToolButtonPanel(option, painter, widget);
        return;
    case PE_IndicatorRadioButton:
        drawRadioIndicator(option, painter);
        return;
    case PE_PanelStatusBar: {
        // The top pixel row stays unpainted and the line lies on the second row. The fill uses the
        // application's palette and not the option's, so a palette set on the status bar itself
        // does not change its background.
        const QRect area = option->rect.adjusted(0, 1, 0, 0);
        PainterStateSaver saver(painter);
        painter->fillRect(area, QGuiApplication::palette().brush(QPalette::Window));
        painter->setPen(option->palette.color(QPalette::Active, QPalette::Midlight));
        painter->drawLine(area.left(), area.top(), area.right(), area.top());
        return;
    }
    case PE_CustomBase + 1:
        if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option); item && item->version >= 4)
            painter->fillRect(option->rect, option->palette.brush(QPalette::Base));
        return;
    case PE_CustomBase + 4:
        if (qstyleoption_cast<const QStyleOptionToolButton*>(option)) {
            PainterStateSaver saver(painter, true);
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->setPen(Qt::NoPen);
            painter->setBrush(option->palette.brush(QPalette::Base));
            painter->drawRoundedRect(option->rect.adjusted(1, 1, -1, -1), scaled(4), scaled(4));
        }
        return;
    // Deliberately empty: without this case the element would reach the flat style through the
    // default branch.
    case PE_CustomBase + 6:
        return;
    default:
        ModernStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
}

// A line edit's frame: square in Midlight (the focus colour, 2 wide, with
// focus), or rounded for edits marked "qlineEditModernStyle".
void ModernDarkShadow::drawLineEditFrame(const QStyleOptionFrame* frame, QPainter* painter,
                                         const QWidget* widget) const
{
    const bool focus = frame->state & State_HasFocus;
    const QColor focusColour = roleColor(ExtendedColorRole::OnKeyBoardFocusColor);
    // An edit marked "About" gets this fixed grey in place of the theme's button colour, so it
    // looks the same in the dark, light and mid variants.
    const QBrush fill = widgetFlag(widget, "About") ? QBrush(QColor(85, 85, 85))
                                                      : QBrush(roleColor(ExtendedColorRole::ButtonNormalColor));
    PainterStateSaver saver(painter, true);
    painter->setBrush(fill);
    if (!widgetFlag(widget, "qlineEditModernStyle")) {
        const int width = focus ? 2 : 1;
        painter->setPen(QPen(focus ? focusColour : frame->palette.color(QPalette::Active, QPalette::Midlight), width,
                             Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        // A stroke lies half on either side of its path, so the path is moved in by half the pen
        // width: 0.5 for the plain frame and 1 for the focused one. The whole stroke then stays
        // inside the widget, where it would otherwise be cut off.
        painter->drawRect(inset(frame->rect, width / 2.0));
        return;
    }
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(focus ? QPen(focusColour, 2) : QPen(roleColor(ExtendedColorRole::ComboBoxFrameColor), 1));
    // The 1-wide stroke touches the edge of the rectangle; the 2-wide focus stroke, moved in by
    // 1.5, keeps half a pixel free outside, which gives the smoothed corners some room.
    painter->drawRoundedRect(inset(frame->rect, focus ? 1.5 : 0.5), 4, 4);
}

// A push button's panel: frame and fill by state, the focus colour round a
// focused button whatever its state.
void ModernDarkShadow::drawButtonPanel(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const State state = option->state;
    // The first matching state decides: hover comes before checked and checked before pressed. A
    // checked button under the mouse thus shows the hover colours, and the pressed colours appear
    // when the button is neither hovered nor checked.
    ExtendedColorRole border = ExtendedColorRole::ComboBoxFrameColor;
    ExtendedColorRole fill = ExtendedColorRole::ButtonNormalColor;
    if (!(state & State_Enabled)) {
        // the normal colours
    } else if (state & State_MouseOver) {
        border = ExtendedColorRole::ButtonHoveredFrame;
        fill = ExtendedColorRole::ButtonHoveredColor;
    } else if (state & State_On) {
        // Frame and fill share one colour, so a checked button shows no separate outline unless it
        // has the focus.
        border = fill = ExtendedColorRole::ButtonCheckedColor;
    } else if (state & State_Sunken) {
        border = ExtendedColorRole::ButtonClickedFrame;
        fill = ExtendedColorRole::ButtonClickedColor;
    }
    const bool focus = state & State_HasFocus;
    // The focus frame is 2 wide at any scale; the normal frame follows the scale. The path is then
    // inset by half of whichever width applies.
    const qreal width = focus ? 2 : scaledRound(1);
    PainterStateSaver saver(painter, true);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(roleColor(focus ? ExtendedColorRole::OnKeyBoardFocusColor : border), width, Qt::SolidLine,
                         Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(roleColor(fill));
    const QRectF shape = inset(option->rect, width / 2);
    if (widgetFlag(widget, "RectangularPushButton"))
        painter->drawRect(shape);
    else
        painter->drawRoundedRect(shape, scaled(4), scaled(4));
}

// A tool button's panel: flat tool buttons get a shaded fill with a border,
// others their background and a rounded highlight when hovered or checked,
// framed in Midlight unless checked or auto-raised.
void ModernDarkShadow::drawToolButtonPanel(const QStyleOption* option, QPainter* painter,
                                           const QWidget* widget) const
{
    const State state = option->state;
    const QRect r = option->rect;
    // The parent's shape counts for a button that has none, so a container can choose the look of
    // the tool buttons placed directly in it. Grandparents are not asked.
    const QString shape = ownOrParentShape(widget);
    const bool on = state & State_On;
    const QColor dark = option->palette.color(QPalette::Dark);
    PainterStateSaver saver(painter, true);
    if (shape == QLatin1String("ToolButton") || shape == QLatin1String("None")) {
        // The share handed to mixColors drops with each state: 100 at rest, 90 hovered, 75 hovered
        // and pressed, 55 when checked as well.
        int percent = on ? 80 : 100;
        if (state & State_MouseOver)
            percent -= 10;
        if (state & State_Sunken)
            percent -= 15;
        painter->setPen(extendedColor(ExtendedColorRole::TooLButtonBorder, QColor()));
        painter->setBrush(mixColors(roleColor(ExtendedColorRole::ButtonNormalColor),
                                    roleColor(ExtendedColorRole::ToolButtonHighlight, dark), percent));
        // drawRect strokes one pixel past the width of a QRect. At scale 1 a button over columns 0
        // to 99 passes 0 to 98, and the outline covers exactly 0 to 99.
        painter->drawRect(QRect(r.topLeft(), QPoint(r.right() - scaledInt(1), r.bottom() - scaledInt(1))));
        return;
    }

    const bool rectangular = widgetFlag(widget, "RectangularPushButton");
    // Plain background for a button that is neither checked nor hovered while enabled. A disabled
    // button under the mouse falls here too, so it does not light up; a disabled but checked one
    // still takes the highlight branch.
    if (!((state & State_MouseOver) && (state & State_Enabled)) && !on) {
        if (!widgetFlag(widget, "NoBG"))
            painter->fillRect(r, roleColor(ExtendedColorRole::ToolButtonBG));
    } else {
        const QColor highlight = roleColor(ExtendedColorRole::ToolButtonHighlight);
        const QColor border = roleColor(ExtendedColorRole::TooLButtonBorder, dark);
        const int f = scaledInt(1);
        // One pixel less at the right and bottom than at the left and top, to allow for the
        // outline. With f = 1 and columns 0 to 99 this is 1 to 97, and its stroke ends at 98,
        // which leaves the outermost ring free for the border colour.
        const QRect inner(QPoint(r.left() + f, r.top() + f), QPoint(r.right() - f - 1, r.bottom() - f - 1));
        painter->setRenderHint(QPainter::Antialiasing, true);
        if (on) {
            // A ring in the border colour round the highlight.
            painter->setPen(border);
            painter->setBrush(highlight);
            QPainterPath outer;
            if (rectangular)
                outer.addRect(r);
            else
                outer.addRoundedRect(r, 4, 4);
            painter->fillPath(outer, border);
            // drawPath uses the pen and the brush: it fills with the highlight and leaves the
            // border colour at the rim.
            painter->drawPath(outer);
            if (rectangular) {
                painter->setBrush(Qt::NoBrush);
                painter->drawRect(inner);
            } else {
                painter->drawRoundedRect(inner, 4, 4);
            }
        }
        // Reached by hovered and checked buttons alike. The rounded patch has the same size as
        // inner: for a button 100 wide and f = 1 both are 97 wide.
        painter->setPen(highlight);
        QPainterPath patch;
        if (rectangular)
            patch.addRect(inner);
        else
            patch.addRoundedRect(QRectF(r.left() + f, r.top() + f, r.width() - 1 - 2 * f, r.height() - 1 - 2 * f), 4, 4);
        painter->fillPath(patch, highlight);
        painter->drawPath(patch);
    }

    // A second step on top of the background or the hover highlight. Checked buttons already have
    // their ring, and auto-raised ones stay without a frame even while hovered.
    if (shape != QLatin1String("ToolType") && shape != QLatin1String("TopBar") && !on && !(state & State_AutoRaise)) {
        const int fw = proxy()->pixelMetric(PM_DefaultFrameWidth, option, widget);
        const QPalette::ColorGroup group = (state & State_Enabled) ? QPalette::Active : QPalette::Disabled;
        // Smoothing may still be on from the highlight; without it the straight frame lines stay
        // sharp.
        painter->setRenderHint(QPainter::Antialiasing, false);
        QPen pen(option->palette.color(group, QPalette::Midlight));
        if (fw > 1) {
            pen.setWidth(fw / 2);
            pen.setJoinStyle(Qt::MiterJoin);
        }
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        // Keeps the wider pen inside the button. With fw = 4 the pen is 2 wide and the rectangle
        // begins 1 in from the left and ends 1 before r.right(); for columns 0 to 99 the strokes
        // then span exactly the button's width.
        const int far = (fw / 2 + 1) / 2;
        painter->drawRect(QRect(QPoint(r.left() + fw / 4, r.top() + fw / 4), QPoint(r.right() - far, r.bottom() - far)));
    }
}

// The radio-button image for the state, and a two-stroke ring with focus.
void ModernDarkShadow::drawRadioIndicator(const QStyleOption* option, QPainter* painter) const
{
    const QRect r = option->rect;
    QPixmap image;
    // When no image can be loaded the indicator stays blank, but the focus ring below is still
    // drawn. The image is placed at the top left corner and not stretched to the rectangle.
    if (loadSkinPixmap(radioSkinName(option->state), image))
        painter->drawPixmap(r.topLeft(), image);
    if (!(option->state & State_HasFocus))
        return;
    PainterStateSaver saver(painter, true);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(Qt::NoBrush);
    const QRectF ring(r.left() + 1, r.top() + 1, r.width() - 3, r.height() - 3);
    // The wide stroke in the Window colour goes first and separates the ring from the image. The
    // 1.75-wide focus stroke on the same ellipse leaves about 0.6 of it showing on either side.
    painter->setPen(QPen(option->palette.color(QPalette::Window), 3));
    painter->drawEllipse(ring);
    painter->setPen(QPen(roleColor(ExtendedColorRole::OnKeyBoardFocusColor), 1.75));
    painter->drawEllipse(ring);
}

void ModernDarkShadow::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const
{
    if (!option || !painter)
        return;
    // Held in an optional so that the default branch can end it early; for the other elements it
    // lasts until the function returns. An element whose option has the wrong type draws nothing
    // and is not passed on.
    std::optional<FakeEnabledScope> fakeEnabled(std::in_place, option, widget);
    switch (quint32(element)) {
    case CE_MenuItem:
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option))
            drawMenuItem(item, painter, widget);
        return;
    case CE_ScrollBarAddLine:
    case CE_ScrollBarSubLine:
        return; // the bars have no arrow buttons
    case CE_ScrollBarSlider:
        if (const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option))
            drawScrollBarSlider(slider, painter, widget);
        return;
    case CE_ComboBoxLabel:
        if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option))
            drawComboBoxLabel(combo, painter, widget);
        return;
    case CE_TabBarTabShape:
        if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option))
            drawTabShape(tab, painter, widget);
        return;
    case CE_CustomBase + 1:
        drawToolBarPanel(option, painter, widget);
        return;
    case CE_CustomBase + 2:
        drawPopupPanel(option, painter, widget);
        return;
    case CE_CustomBase + 4:
        if (const auto* tab = qstyleoption_cast<const StyledPushTabOption*>(option))
            drawPushTab(tab, painter, widget);
        return;
    default:
        // The flat style applies the rule itself: its item views need to
        // know whether it changed the option.
        fakeEnabled.reset();
        ModernStyle::drawControl(element, option, painter, widget);
        return;
    }
}

// A menu separator: a line across the middle, after the text if it has one.
void ModernDarkShadow::drawMenuSeparator(const QStyleOptionMenuItem* item, QPainter* painter) const
{
    const QRect r = item->rect;
    const int m = scaledInt(5);
    PainterStateSaver saver(painter, true);
    // Same shade as an unselected item in drawMenuItem, so a separator does not stand out as a
    // band. lighter(103) raises the brightness by 3 percent, which leaves pure black black.
    painter->fillRect(r, item->palette.color(QPalette::Window).lighter(103));
    int t = 0;
    if (!item->text.isEmpty()) {
        painter->setFont(item->font);
        proxy()->drawItemText(painter, r.adjusted(m, 0, -m, 0),
                              int(QStyle::visualAlignment(item->direction, Qt::AlignLeft | Qt::AlignVCenter)),
                              item->palette, item->state & State_Enabled, item->text, QPalette::Text);
        // The line starts after the text and one more margin. With a row from 0 to 199, a text 60
        // wide and m = 5, t is 65 and the line runs from 70 to 196, or from 5 to 131 in a
        // right-to-left menu. Without text t stays 0.
        t = QFontMetrics(item->font).horizontalAdvance(item->text) + m;
    }
    const int y = r.top() + r.height() / 2;
    painter->setPen(roleColor(ExtendedColorRole::MenuAndComboboxSplittersColor));
    if (item->direction == Qt::RightToLeft)
        painter->drawLine(r.left() + m, y, r.right() - t - m + 2, y);
    else
        painter->drawLine(r.left() + m + t, y, r.right() - m + 2, y);
}

// A menu item: highlight, icon column with the check mark or the checked
// icon's square, the text and its shortcut, and the submenu arrow.
void ModernDarkShadow::drawMenuItem(const QStyleOptionMenuItem* item, QPainter* painter, const QWidget* widget) const
{
    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        drawMenuSeparator(item, painter);
        return;
    }
    const QRect r = item->rect;
    const State state = item->state;
    const bool enabled = state & State_Enabled;
    // A disabled item can be the current one when the user moves through the menu with the keys.
    // It then keeps the plain background and the normal text colour.
    const bool selected = (state & State_Selected) && enabled;
    const QPalette& palette = item->palette;
    PainterStateSaver saver(painter, true);
    painter->fillRect(r, selected ? roleColor(ExtendedColorRole::MenuItemHighlight, palette.color(QPalette::Dark))
                                  : palette.color(QPalette::Window).lighter(103));

    const QString shape = widgetShape(widget);
    const bool iconMenu = shape == QLatin1String("IconMenu");
    const int smallIcon = proxy()->pixelMetric(PM_SmallIconSize, item, widget);
    // maxIconWidth covers the widest icon of the menu, so the items line up. A value of 24 with
    // small icons of 16 gives a square of 20 at scale 1; a menu without icons has 0 and falls back
    // to 16.
    const int iconSquare = std::max(item->maxIconWidth - scaledInt(4), smallIcon);
    const int c = (iconMenu || shape == QLatin1String("ToolType") || shape == QLatin1String("ToolButton"))
                      ? iconSquare
                      : std::max(scaledInt(14), item->maxIconWidth);
    // Positions are worked out as for left-to-right and mirrored inside the row by visualRect; the
    // same pattern serves the mark, the text, the shortcut and the arrow.
    const QRect column = visualRect(item->direction, r, QRect(r.left(), r.top(), c, r.height()));
    const bool checkable = item->checkType != QStyleOptionMenuItem::NotCheckable;
    const bool checked = checkable && item->checked;

    // The mark has to be drawn before the icon, because the square lies underneath it. Outside an
    // "IconMenu" a checked item with an icon gets neither square nor check mark; its state shows
    // through the icon's On image.
    if (checkable) {
        if (!item->icon.isNull()) {
            if (iconMenu && checked) {
                const QColor k = roleColor(ExtendedColorRole::ToolButtonHighlight, palette.color(QPalette::Dark));
                QColor fill = mixColors(palette.color(QPalette::Window), k, 85);
                // Half transparent on the current item, so that the highlight behind it still
                // shows.
                fill.setAlphaF((state & State_Selected) ? 0.5 : 1.0);
                const QRect square = visualRect(
                    item->direction, r, QRect(r.left(), r.top() + (r.height() - iconSquare) / 2, iconSquare, iconSquare));
                PainterStateSaver clip(painter);
                // The square can be taller than the row: 20 in a row of 18 starts 1 above it. The
                // clip keeps it from painting over the neighbouring items, and the inner saver
                // removes the clip again before icon and text are drawn.
                painter->setClipRect(r);
                painter->setPen(mixColors(palette.color(QPalette::Window), k, 40));
                painter->setBrush(fill);
                const int f = scaledInt(1);
                painter->drawRect(square.adjusted(f, f, -f, -f));
            }
        } else {
            const int side = int(12 * scale() + 1);
            // A copy, because the item is const and the primitive needs its own rectangle and
            // state. At scale 1 the mark is 13 by 13 and begins 2 from the row's edge.
            QStyleOptionMenuItem mark = *item;
            mark.rect = visualRect(item->direction, r,
                                   QRect(r.left() + int(2 * scale()), r.top() + (r.height() - side) / 2, side, side));
            // The check mark primitive is told of the current item through the hover state.
            if (state & State_Selected)
                mark.state |= State_MouseOver;
            proxy()->drawPrimitive(PE_IndicatorMenuCheckMark, &mark, painter, widget);
        }
    }

    if (!item->icon.isNull()) {
        const QIcon::Mode mode = !enabled ? QIcon::Disabled : (state & State_Selected) ? QIcon::Active : QIcon::Normal;
        const QPixmap pixmap = item->icon.pixmap(windowHandleOf(widget), QSize(smallIcon, smallIcon), mode,
                                                 checked ? QIcon::On : QIcon::Off);
        // A pixmap's width counts device pixels while the painter works in logical ones: 32 pixels
        // at ratio 2 take up 16. The test for a ratio above 0 keeps the division valid.
        const qreal ratio = pixmap.devicePixelRatio() > 0 ? pixmap.devicePixelRatio() : 1.0;
        QRect place(0, 0, int(pixmap.width() / ratio), int(pixmap.height() / ratio));
        place.moveCenter(column.center());
        painter->drawPixmap(place.topLeft(), pixmap);
    }

    painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::ButtonText));
    // With a row from 0 to 199, c = 16 and a tab width of 40 at scale 1, the text gets 19 to 145
    // and the shortcut 149 to 199. The 15 kept free on the right leaves room for the submenu
    // arrow.
    const QRect logical(QPoint(r.left() + int(c + 3 * scale()), r.top() + scaledInt(2)),
                        QPoint(r.right() - item->tabWidth - scaledInt(15) + 1, r.bottom() - scaledInt(2)));
    const QRect textRect = visualRect(item->direction, r, logical);
    // TextDontClip lets a long text run past its rectangle instead of being cut at the shortcut's
    // column.
    const int flags = int(visualAlignment(item->direction, Qt::AlignLeft | Qt::AlignVCenter)) | Qt::TextSingleLine |
                      Qt::TextDontClip | mnemonicFlags(proxy(), item, widget);
    QFont font = item->font;
    if (item->menuItemType == QStyleOptionMenuItem::DefaultItem)
        font.setWeight(QFont::Bold);
    painter->setFont(font);
    QString text = item->text;
    // Qt hands over the label and its shortcut as one string with a tab between them. Both parts
    // are drawn with NoRole, which makes drawItemText keep the pen set above, so they share the
    // highlighted or normal colour.
    const int tab = text.indexOf(QLatin1Char('\t'));
    if (tab >= 0) {
        // The shortcut after the tab, from just past the text's rectangle.
        const QRect shortcut(QPoint(logical.right() + 4, logical.top()), QPoint(r.right(), logical.bottom()));
        proxy()->drawItemText(painter, visualRect(item->direction, r, shortcut), flags, palette, enabled,
                              text.mid(tab + 1), QPalette::NoRole);
        text = text.left(tab);
    }
    proxy()->drawItemText(painter, textRect, flags, palette, enabled, text, QPalette::NoRole);

    if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
        // In a row 22 high that ends at 199 the arrow is 9 by 9 at 187, with its top 7 below the
        // row's.
        const int d = (r.height() - 4) / 2;
        QStyleOptionMenuItem arrow = *item;
        arrow.rect = visualRect(item->direction, r,
                                QRect(r.right() - d - 3, r.top() + r.height() / 2 - (r.height() - 4) / 4, d, d));
        // Mirroring the rectangle moves the arrow to the other side but does not turn it, so the
        // direction is chosen here.
        proxy()->drawPrimitive(item->direction == Qt::RightToLeft ? PE_IndicatorArrowLeft : PE_IndicatorArrowRight,
                               &arrow, painter, widget);
    }
}

// A scroll-bar slider: a pill in the slider colour, lighter under the mouse.
void ModernDarkShadow::drawScrollBarSlider(const QStyleOptionSlider* slider, QPainter* painter,
                                           const QWidget* widget) const
{
    const State state = slider->state;
    QColor fill = roleColor(ExtendedColorRole::ScrollSliderColor);
    // Pressed and hovered gives 120, hovered alone 110. While the button is held but the pointer
    // has left the slider, the base colour returns.
    if ((state & State_MouseOver) && (state & (State_Sunken | State_On)))
        fill = fill.lighter(120);
    else if (state & State_MouseOver)
        fill = fill.lighter(110);
    QRect r = slider->rect;
    if (slider->orientation == Qt::Horizontal) {
        if (widgetFlag(widget, "noDownBorder"))
            r.adjust(0, 2, 0, 1);
    } else {
        // A vertical slider is 2 narrower than its rectangle on the right; the two widget flags
        // each give back one pixel on their own side. For a horizontal one "noDownBorder" moves
        // the top down by 2 and the bottom by 1.
        r.setRight(r.right() - 2);
        if (widgetFlag(widget, "noScrollLeftBorder"))
            r.setLeft(r.left() - 1);
        if (widgetFlag(widget, "noScrollRightBorder"))
            r.setRight(r.right() + 1);
    }
    const QRectF pill(r.left() + 1.5, r.top() - 0.5, r.width() - 1, r.height() - 1);
    // Half the shorter side turns the short ends into half circles in either orientation, also
    // when the slider shrinks to its least length.
    const qreal radius = std::min(pill.width(), pill.height()) / 2;
    PainterStateSaver saver(painter, true);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(roleColor(ExtendedColorRole::SliderFrame, slider->palette.color(QPalette::Active, QPalette::Mid)));
    painter->setBrush(fill);
    painter->drawRoundedRect(pill, radius, radius);
}

// A combo box's current icon and text in its edit field; an empty
// non-editable box shows its "PlaceholderText" greyed.
void ModernDarkShadow::drawComboBoxLabel(const QStyleOptionComboBox* combo, QPainter* painter,
                                         const QWidget* widget) const
{
    QRect edit = proxy()->subControlRect(CC_ComboBox, combo, SC_ComboBoxEditField, widget);
    const State state = combo->state;
    const bool enabled = state & State_Enabled;
    PainterStateSaver saver(painter, true);
    // Nothing may spill over the arrow or the frame: an icon larger than the field is cut off
    // here.
    painter->setClipRect(edit);
    if (!combo->currentIcon.isNull()) {
        const QPixmap pixmap = combo->currentIcon.pixmap(windowHandleOf(widget), combo->iconSize,
                                                         enabled ? QIcon::Normal : QIcon::Disabled, QIcon::Off);
        const qreal ratio = pixmap.devicePixelRatio() > 0 ? pixmap.devicePixelRatio() : 1.0;
        const QSize size(int(pixmap.width() / ratio), int(pixmap.height() / ratio));
        // The space reserved comes from the requested icon size plus 4, not from the pixmap, so
        // the text starts at the same place even if the icon supplies a smaller image.
        const int boxWidth = combo->iconSize.width() + 4;
        const QRect box = visualRect(combo->direction, edit, QRect(edit.left(), edit.top(), boxWidth, edit.height()));
        if (combo->editable)
            painter->fillRect(box, combo->palette.brush(QPalette::Window));
        // The box is already mirrored, so the pixmap is centred in it with a fixed left-to-right
        // direction.
        painter->drawPixmap(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, box), pixmap);
        // Takes the icon's space off the side where the icon stands. The clamp keeps the rectangle
        // from turning inside out: a field from 0 to 9 with a box of 20 shrinks to a width of 1,
        // and the next test then skips the text.
        if (combo->direction == Qt::RightToLeft)
            edit.setRight(std::max(edit.left(), edit.right() - boxWidth));
        else
            edit.setLeft(std::min(edit.right(), edit.left() + boxWidth));
    }
    // The text of an editable box is shown by its line edit; drawing it here too would double it.
    if (combo->editable || edit.width() <= 8)
        return;
    if (combo->currentText.isEmpty()) {
        const QString placeholder = widget ? widget->property("PlaceholderText").toString() : QString();
        if (placeholder.isEmpty())
            return;
        // The grey comes from the pen, taken from the Disabled group. The call passes enabled as
        // true, and NoRole leaves this pen in place.
        painter->setPen(combo->palette.color(QPalette::Disabled, QPalette::WindowText));
        proxy()->drawItemText(painter, edit.translated(1, 0), Qt::AlignCenter, combo->palette, true, placeholder,
                              QPalette::NoRole);
        return;
    }
    // For other states no pen is set here, and since the text is drawn with NoRole it takes
    // whatever colour the painter holds.
    if (enabled && (state & (State_MouseOver | State_On | State_Sunken)))
        painter->setPen(roleColor(ExtendedColorRole::TabSelectedTextColor));
    const QFontMetrics metrics = widget ? widget->fontMetrics() : combo->fontMetrics;
    // Text too wide for the field ends in an ellipsis. The width is measured after the icon's
    // space has been taken off, so a box with an icon shortens its text sooner.
    const QString text = metrics.elidedText(combo->currentText, Qt::ElideRight, edit.width());
    const bool leftAligned = widgetFlag(widget, "leftTextAlign");
    proxy()->drawItemText(painter, edit.translated(leftAligned ? 5 : 1, 0),
                          leftAligned ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter), combo->palette,
                          enabled, text, QPalette::NoRole);
}

// The background of the pop-up panels: a rounded Base panel (Window in a
// news container) with a Midlight border.
void ModernDarkShadow::drawPopupPanel(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    // The panel covers the whole widget from its own origin; the option's rectangle is used when
    // there is no widget to ask.
    const QSize size = widget ? widget->size() : option->rect.size();
    drawShadowStub(painter, QRect(QPoint(0, 0), size), 4, 6, 0.3);
    PainterStateSaver saver(painter, true);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(option->palette.color(QPalette::Midlight));
    painter->setBrush(option->palette.brush(widgetFlag(widget, "NewsWidgetsContainer") ? QPalette::Window
                                                                                           : QPalette::Base));
    // The panel stops short of the right and bottom edges to leave a strip there. For a width of
    // 200 the path runs from 0.5 to 195.5 and its stroke ends at 196, which leaves 4 pixels.
    painter->drawRoundedRect(QRectF(0.5, 0.5, size.width() - 5, size.height() - 5), 6, 6);
}

// A tool-bar-like panel with its handle when it has one.
void ModernDarkShadow::drawToolBarPanel(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const QRectF area = widget ? QRectF(widget->contentsRect()) : QRectF(option->rect);
    const QColor colour = roleColor(ExtendedColorRole::ToolBarBackground, option->palette.color(QPalette::Window));
    {
        // An inner block, so that pen and brush are restored before the handle is drawn through
        // the proxy.
        PainterStateSaver saver(painter);
        painter->setPen(colour);
        painter->setBrush(colour);
        painter->drawRect(area.adjusted(0, 0, 0, -scale()));
    }
    const auto* bar = qstyleoption_cast<const QStyleOptionToolBar*>(option);
    if (bar && (bar->features & QStyleOptionToolBar::Movable)) {
        // The copy keeps the plain QStyleOption part, which is enough for the handle, and lets its
        // rectangle be changed without touching the caller's option.
        QStyleOption handle = *option;
        handle.rect = proxy()->subElementRect(SE_ToolBarHandle, option, widget);
        proxy()->drawPrimitive(PE_IndicatorToolBarHandle, &handle, painter, widget);
    }
}

// A tab's outline, rounded on the side away from the page and open towards
// it; the selected tab in the tab bar's "ActiveTabColor" or the real tab
// background, the others in the tab header colour.
void ModernDarkShadow::drawTabShape(const QStyleOptionTab* tab, QPainter* painter, const QWidget* widget) const
{
    const QRect r = tab->rect;
    const bool selected = tab->state & State_Selected;
    QColor fill = roleColor(ExtendedColorRole::ActiveTabHeaderColor, tab->palette.color(QPalette::Button));
    if (selected) {
        // The property wins when it yields a usable colour. Both tests are needed: an unset
        // property cannot convert, while a string can and still gives an invalid colour if it
        // names none. In either case the theme's tab background is used.
        const QVariant active = widget ? widget->property("ActiveTabColor") : QVariant();
        fill = active.canConvert<QColor>() && active.value<QColor>().isValid()
                   ? active.value<QColor>()
                   : roleColor(ExtendedColorRole::TabRealBackgroundColor, tab->palette.color(QPalette::Window));
    }
    // Unselected tabs stand back a little from the page's far side.
    const int back = selected ? 0 : scaledInt(2);
    const qreal radius = scaled(6);
    // Half a pixel in on all sides puts the 1-wide outline on the tab's outermost pixels instead
    // of halfway across its edge.
    QRectF shape = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
    // The rounded rectangle reaches past the page side, where the clip
    // cuts it off and leaves that side open.
    switch (tab->shape) {
    // South tabs hang below the page, so the top is the open side and the step back is taken at
    // the bottom. West tabs open to the right, east tabs to the left, and the default, tabs above
    // the page, to the bottom.
    case QTabBar::RoundedSouth:
    case QTabBar::TriangularSouth:
        shape.adjust(0, -radius - 1, 0, -back);
        break;
    case QTabBar::RoundedWest:
    case QTabBar::TriangularWest:
        shape.adjust(back, 0, radius + 1, 0);
        break;
    case QTabBar::RoundedEast:
    case QTabBar::TriangularEast:
        shape.adjust(-radius - 1, 0, -back, 0);
        break;
    default:
        // With a tab 30 high, radius 6 and back 2, an unselected shape runs from 2.5 to 36.5. Its
        // lower corners begin to curve at 30.5, just past the clip at 30, so the sides meet the
        // page straight; without the extra 1 the curve would start inside the tab.
        shape.adjust(0, back, 0, radius + 1);
        break;
    }
    PainterStateSaver saver(painter, true);
    // Has to be set before the shape is drawn, since the shape is larger than the tab and would
    // otherwise paint over the page.
    painter->setClipRect(r);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(tab->palette.color(QPalette::Active, QPalette::Midlight));
    painter->setBrush(fill);
    painter->drawRoundedRect(shape, radius, radius);
}

} // namespace Vorla::Style
