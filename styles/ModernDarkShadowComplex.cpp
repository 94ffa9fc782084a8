// The shadow styles' complex controls: spin boxes with their soft inner
// shadow, combo boxes, scroll bars without arrow buttons, sliders with a
// split band and a round handle, and plain and shaped tool buttons with the
// hover glow of text-only buttons.
#include "styles/ModernStyle.h"

#include "styles/Palette.h"
#include "styles/StyleDrawing.h"
#include "styles/StyleOptions.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QStyleOption>
#include <QTabBar>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>
#include <vector>

namespace Vorla::Style {

namespace {

// The application style's object name: two details of the drawing follow
// the style in use rather than the one drawing.
QString applicationStyleName()
{
    // The cast fails for a missing application object as well as for a plain core application
    // without widgets. In both cases there is no widget style to ask, so callers get an empty name
    // and their name comparisons take the last branch.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return QString();
    return QApplication::style()->objectName();
}

// The drop-down arrow image of the application style in a state
// ("normal", "checked" or "disabled").
QString arrowImage(const char* state)
{
    // The style name and the state are both path parts: style "ModernGray" in state "checked"
    // gives ":/Styles/ModernGray/components/arrow_down-checked.svg". Renaming a style object
    // therefore also changes where its arrow is looked up.
    return QLatin1String(":/Styles/") + applicationStyleName() + QLatin1String("/components/arrow_down-") +
           QLatin1String(state) + QLatin1String(".svg");
}

// A spin box or combo box is active when enabled and hovered, on or pressed.
bool isActive(QStyle::State state)
{
    return (state & QStyle::State_Enabled) &&
           (state & (QStyle::State_MouseOver | QStyle::State_On | QStyle::State_Sunken));
}

// Used mostly with half the pen width, because a stroke is centred on its outline. A 2 wide pen on
// an edge at 0 would cover -1 to 1; moved in by 1 it covers 0 to 2 and stays inside the control.
QRectF inset(const QRectF& r, qreal d) { return r.adjusted(d, d, -d, -d); }

QColor black(qreal alpha) { return QColor::fromRgbF(0, 0, 0, alpha); }

} // namespace

// Builds a halo around the opaque pixels of the text image, in an image of the same size. The
// brute-force search looks at up to (2 * radius + 1) squared neighbours for each clear pixel, 121
// at radius 5, so it suits button-sized images. Only the red, green and blue of the colour are
// used; its alpha is ignored.
QImage textGlowImage(const QImage& text, int radius, const QColor& colour)
{
    // The loops below read each scan line as QRgb values with plain alpha, so the format has to be
    // fixed first, whatever the caller passes.
    const QImage source = text.convertToFormat(QImage::Format_ARGB32);
    const int w = source.width();
    const int h = source.height();
    QImage glow(w, h, QImage::Format_ARGB32);
    const QRgb rgb = colour.rgb();
    // A new QImage has undefined contents. Every pixel the loops skip keeps this value: the glow
    // colour at zero alpha.
    glow.fill(qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), 0));
    // An empty text image gives back an empty image, and a negative radius a fully transparent
    // one. Past this point the ink array has at least one element, which the row pointers below
    // rely on.
    if (w <= 0 || h <= 0 || radius < 0)
        return glow;

    // One byte per pixel, indexed y * w + x. The products are formed in size_t so that they cannot
    // overflow int.
    std::vector<unsigned char> ink(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        // Alpha is the top byte of a QRgb, so one unsigned comparison tests it whatever the
        // colour: white at alpha 20 (0x14FFFFFF) is not ink, black at alpha 21 (0x15000000) is.
        // Fainter antialiasing fringes thus count as background and can receive glow.
        for (int x = 0; x < w; ++x)
            ink[size_t(y) * size_t(w) + size_t(x)] = line[x] > 0x14FFFFFFu;
    }
    // Distances stay squared until the final formula, so the limit is squared too. Radius 5 gives
    // 36, which is where the glow would reach zero.
    const int reach = (radius + 1) * (radius + 1);
    for (int y = 0; y < h; ++y) {
        auto* out = reinterpret_cast<QRgb*>(glow.scanLine(y));
        const int top = std::max(0, y - radius);
        const int bottom = std::min(h - 1, y + radius);
        for (int x = 0; x < w; ++x) {
            // Ink pixels stay transparent, so the glow forms a ring around the letters and does
            // not tint the text drawn over it.
            if (ink[size_t(y) * size_t(w) + size_t(x)])
                continue;
            const int left = std::max(0, x - radius);
            const int right = std::min(w - 1, x + radius);
            // INT_MAX stands for no ink in the window and is rejected by the range test below.
            // That test also rounds off the square window: at radius 5 an ink pixel 5 across and 5
            // down has d = 50, beyond 36.
            int d = INT_MAX;
            for (int yy = top; yy <= bottom; ++yy) {
                const unsigned char* row = &ink[size_t(yy) * size_t(w)];
                for (int xx = left; xx <= right; ++xx)
                    if (row[xx])
                        d = std::min(d, (xx - x) * (xx - x) + (yy - y) * (yy - y));
            }
            if (d < 1 || d >= reach)
                continue;
            // k rises from 0 at the text to 1 at half the reach and falls back to 0 at the full
            // reach; squaring it softens both ends. At radius 5, d = 9 gives sqrt(9/36) = 0.5, k =
            // 1 and alpha 128, the maximum. d = 1 and d = 25 both give k = 1/3 and alpha 14.
            const double k = 1.0 - 2.0 * std::fabs(0.5 - std::sqrt(double(d) / reach));
            out[x] = qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), int(std::lround(k * k * 128)));
        }
    }
    return glow;
}

// Picks a drawing helper by control. The controls handled here return without calling the base
// class, so an option of the wrong type draws nothing instead of falling back to ModernStyle.
void ModernDarkShadow::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                          QPainter* painter, const QWidget* widget) const
{
    if (!option || !painter)
        return;
    // A named local, so that it lives until the helper chosen below has returned; an unnamed
    // temporary would be destroyed at the end of this statement.
    FakeEnabledScope fakeEnabled(option, widget);
    // The CC_CustomBase + n values are not enumerators of ComplexControl. Switching on the integer
    // lets them stand as case labels beside Qt's own controls.
    switch (quint32(control)) {
    case CC_SpinBox:
        if (const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option))
            drawSpinBox(spin, painter, widget);
        return;
    case CC_ComboBox:
        if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option))
            drawComboBox(combo, painter, widget);
        return;
    case CC_ScrollBar:
        if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option))
            drawScrollBar(bar, painter, widget);
        return;
    case CC_Slider:
        if (const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option))
            drawSlider(slider, painter, widget);
        return;
    case CC_ToolButton:
        if (const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option)) {
            // Both the feature flag and a real direction are needed to count as an arrow button.
            // Such a button directly inside a tab bar is taken for a scroll button before its
            // shape is looked at, so the order of the tests below matters.
            const bool arrow = (button->features & QStyleOptionToolButton::Arrow) && button->arrowType != Qt::NoArrow;
            const QString shape = widgetShape(widget);
            if (arrow && widget && qobject_cast<const QTabBar*>(widget->parentWidget()))
                drawTabBarScrollButton(button, painter);
            else if (shape == QLatin1String("None") || shape == QLatin1String("ToolType") ||
                     shape == QLatin1String("ToolButton") || shape == QLatin1String("AboutButton"))
                drawShapedToolButton(button, shape, painter, widget);
            else
                drawPlainToolButton(button, painter, widget);
        }
        return;
    case CC_CustomBase + 3:
    case CC_CustomBase + 4: {
        // Separator lines between docked panels: one line across the
        // middle, along the longer side.
        const QRect r = option->rect;
        PainterStateSaver saver(painter, true);
        // With antialiasing on, a one pixel line at whole coordinates would spread over two pixel
        // rows and look pale.
        painter->setRenderHint(QPainter::Antialiasing, false);
        // Naming the Active group keeps the line's colour the same in inactive and disabled
        // windows, where the palette's current group would change it.
        painter->setPen(option->palette.color(QPalette::Active, QPalette::Midlight));
        if (r.width() >= r.height())
            painter->drawLine(r.left(), r.center().y(), r.right(), r.center().y());
        else
            painter->drawLine(r.center().x(), r.top(), r.center().x(), r.bottom());
        return;
    }
    case CC_CustomBase + 5:
    case CC_CustomBase + 6: {
        // Frames of docked panels: a Midlight rectangle, the second kind
        // filled with Window.
        const QRect r = option->rect;
        if (r.isEmpty())
            return;
        PainterStateSaver saver(painter, true);
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(option->palette.color(QPalette::Active, QPalette::Midlight));
        // The fill follows the palette's current colour group, while the outline above is fixed to
        // Active.
        if (control == CC_CustomBase + 6)
            painter->setBrush(option->palette.brush(QPalette::Window));
        else
            painter->setBrush(Qt::NoBrush);
        // QPainter's outline reaches one pixel beyond the given width and height. For a 10 pixel
        // wide frame starting at 0, a width of 9 makes the outline cover pixels 0 to 9.
        painter->drawRect(r.adjusted(0, 0, -1, -1));
        return;
    }
    case CC_CustomBase + 10:
        if (const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option))
            drawRangeSlider(slider, painter, widget);
        return;
    default:
        ModernStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
}

// A spin box: a rounded field with a soft shadow along its top and right
// edges at rest, a plain rectangle for "boxBorder" boxes, and the drop-down
// arrow of "SpinBoxDownArrow" boxes.
void ModernDarkShadow::drawSpinBox(const QStyleOptionSpinBox* spin, QPainter* painter, const QWidget* widget) const
{
    const State state = spin->state;
    const bool active = isActive(state);
    const bool focus = state & State_HasFocus;
    const QString appStyle = applicationStyleName();
    // Opacity of the inner shadow at its darkest. It stays 0 for an active box, which skips the
    // shadow further down; at rest it depends on the application style, from 0.05 up to 0.2.
    qreal strength = 0;
    if (!active)
        strength = appStyle == QLatin1String("ModernLightShadow") ? 0.05
                   : appStyle == QLatin1String("ModernMidShadow") ? 0.1
                                                                  : 0.2;
    const bool boxBorder = widgetFlag(widget, "boxBorder");
    // Focus wins over "boxBorder". The widths 2 and 1 are not scaled, only the ordinary frame
    // width is.
    const qreal w = focus ? 2 : boxBorder ? 1 : scaledRound(1);

    PainterStateSaver saver(painter, true);
    painter->setRenderHint(QPainter::Antialiasing, true);
    // Focus alone changes the frame but not the fill; hovering or pressing changes both.
    painter->setBrush(roleColor(active ? ExtendedColorRole::ComboboxHoveredColor
                                       : ExtendedColorRole::ComboboxNormalColor));
    painter->setPen(QPen(roleColor(focus || active ? ExtendedColorRole::OnKeyBoardFocusColor
                                                   : ExtendedColorRole::ComboBoxFrameColor),
                         w, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    const QRectF r = inset(spin->rect, w / 2);
    // These boxes are finished here: they get no shadow, and no drop-down arrow even if
    // "SpinBoxDownArrow" is set as well.
    if (boxBorder) {
        painter->drawRect(r);
        return;
    }
    const qreal radius = scaled(4);
    painter->drawRoundedRect(r, radius, radius);
    // The width test also protects the division by r.width() in the next statement. A very narrow
    // box can end up with no width once the pen has been inset.
    if (strength != 0 && r.width() > 0 && r.height() > 0) {
        // A radial gradient from the top-right corner darkens the box; the
        // field then covers all of it but a band along the top and right.
        const qreal f = std::max<qreal>(0, std::min(r.width(), r.height()) / 2) / r.width();
        QRadialGradient shadow(QPointF(r.right() + 1, r.top() + 1), r.width());
        // f is half the shorter side as a fraction of the width, so it is at most 0.5 and the
        // stops stay in rising order. For a field of 100 by 24, f is 0.12: full strength up to
        // 0.12, 90 percent at 0.296, 10 percent at 0.824 and nothing at 1.
        shadow.setColorAt(0, black(strength));
        shadow.setColorAt(f, black(strength));
        shadow.setColorAt(f + 0.2 * (1 - f), black(0.9 * strength));
        shadow.setColorAt(f + 0.8 * (1 - f), black(0.1 * strength));
        shadow.setColorAt(1, black(0));
        // The frame is already drawn. A pen left on here would stroke it again around both the
        // shadow and the covering field.
        painter->setPen(Qt::NoPen);
        painter->setBrush(shadow);
        painter->drawRoundedRect(r, radius, radius);
        painter->setBrush(roleColor(ExtendedColorRole::SpinBoxBackgroundColor));
        // Each side moves in by w / 2, which leaves the inner half of the frame visible. The top
        // and right sides move in by 2 more, and that is the band where the shadow shows. With w =
        // 1 and r from 0.5 to 99.5, the cover runs from 1 to 97.
        painter->drawRoundedRect(QRectF(r.left() + w / 2, r.top() + w / 2 + 2, r.width() - w - 2, r.height() - w - 2),
                                 radius, radius);
    }
    if (widgetFlag(widget, "SpinBoxDownArrow")) {
        const QRectF down = proxy()->subControlRect(CC_SpinBox, spin, SC_SpinBoxDown, widget);
        // Only the enabled state picks the image here; unlike a combo box, a spin box does not
        // change to the "checked" arrow when active.
        drawLightenedPixmap(painter, arrowImage((state & State_Enabled) ? "normal" : "disabled"),
                            appStyle == QLatin1String("ModernGray") ? 150 : 100, down.center().x() - 6 * scale(),
                            down.center().y() + scale());
    }
}

// A combo box: a rounded frame filled by state and the drop-down arrow; the
// combo box draws its label itself.
void ModernDarkShadow::drawComboBox(const QStyleOptionComboBox* combo, QPainter* painter,
                                    const QWidget* widget) const
{
    const State state = combo->state;
    const bool active = isActive(state);
    ExtendedColorRole fill = ExtendedColorRole::ComboboxNormalColor;
    if (active)
        fill = ExtendedColorRole::ComboboxHoveredColor;
    else if (state & State_Sunken)
        fill = ExtendedColorRole::ComboboxClickedColor;
    // Focus only thickens the frame of a combo box. Its colour goes by the active state alone,
    // unlike the spin box, where focus also recolours the frame.
    const qreal w = (state & State_HasFocus) ? 2 : scaledRound(1);

    PainterStateSaver saver(painter, true);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(roleColor(fill));
    painter->setPen(QPen(roleColor(active ? ExtendedColorRole::OnKeyBoardFocusColor
                                          : ExtendedColorRole::ComboBoxFrameColor),
                         w, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const qreal radius = scaled(4);
    // The geometry is asked of proxy() rather than of this object, so that a proxy style wrapped
    // around this one can move the parts. The other helpers do the same.
    painter->drawRoundedRect(inset(proxy()->subControlRect(CC_ComboBox, combo, SC_ComboBoxFrame, widget), w / 2),
                             radius, radius);

    // An editable box keeps the normal arrow while active. The disabled test comes first, although
    // active already implies enabled, so that the last case means enabled and at rest, or
    // editable.
    const char* arrow = !(state & State_Enabled)       ? "disabled"
                        : active && !combo->editable ? "checked"
                                                       : "normal";
    const QRectF box = proxy()->subControlRect(CC_ComboBox, combo, SC_ComboBoxArrow, widget);
    drawLightenedPixmap(painter, arrowImage(arrow), applicationStyleName() == QLatin1String("ModernDarkShadow") ? 150 : 100,
                        box.center().x() - 4 * scale(), box.center().y() + scale());
}

// A scroll bar: Base with Midlight lines along its edges and the slider;
// no arrow buttons and no page areas.
void ModernDarkShadow::drawScrollBar(const QStyleOptionSlider* bar, QPainter* painter, const QWidget* widget) const
{
    const QRect r = bar->rect;
    {
        // The saver's scope ends before the slider is drawn, which keeps the pen and the hint set
        // here to the groove.
        PainterStateSaver saver(painter, true);
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->fillRect(r, bar->palette.brush(QPalette::Base));
        painter->setPen(bar->palette.color(QPalette::Active, QPalette::Midlight));
        const bool endLines = widgetFlag(widget, "drawScrollEndLines");
        // The corners of a QRect are its last pixels, left + width - 1 and top + height - 1, so
        // these lines fall inside the bar and need no inset.
        const auto left = [&] { painter->drawLine(r.topLeft(), r.bottomLeft()); };
        const auto right = [&] { painter->drawLine(r.topRight(), r.bottomRight()); };
        const auto top = [&] { painter->drawLine(r.topLeft(), r.topRight()); };
        const auto bottom = [&] { painter->drawLine(r.bottomLeft(), r.bottomRight()); };
        if (bar->orientation == Qt::Horizontal) {
            top();
            // Each direction reads its own border flags: a horizontal bar can lose only its bottom
            // line, a vertical one its left and right lines. "OnlyEndBorder" counts for vertical
            // bars only, and drawing the bottom line twice does no harm because it has the same
            // colour.
            if (!widgetFlag(widget, "noDownBorder"))
                bottom();
            if (endLines) {
                left();
                right();
            }
        } else {
            if (!widgetFlag(widget, "noScrollLeftBorder"))
                left();
            if (!widgetFlag(widget, "noScrollRightBorder"))
                right();
            if (endLines) {
                top();
                bottom();
            }
            if (widgetFlag(widget, "OnlyEndBorder"))
                bottom();
        }
    }

    // The slider gets its own option, since its rectangle and state differ from those of the bar.
    QStyleOptionSlider slider = *bar;
    // An empty range leaves nothing to scroll, so the slider is shown disabled even in an enabled
    // bar.
    if (bar->minimum == bar->maximum)
        slider.state &= ~State_Enabled;
    if (!(bar->subControls & SC_ScrollBarSlider))
        return;
    // Computed from the untouched option: the slider's place depends on the rectangle of the whole
    // bar, which the copy is just about to lose.
    slider.rect = proxy()->subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
    if (slider.rect.isEmpty())
        return;
    // The hover and pressed flags describe the whole bar. Without this the slider would light up
    // while the mouse is over the empty part of the bar.
    if (!(bar->activeSubControls & SC_ScrollBarSlider))
        slider.state &= ~(State_MouseOver | State_Sunken);
    proxy()->drawControl(CE_ScrollBarSlider, &slider, painter, widget);
}

// A slider: a thin band split at the handle's centre into the colours
// before and after it, and a round handle; no tick marks.
void ModernDarkShadow::drawSlider(const QStyleOptionSlider* slider, QPainter* painter, const QWidget* widget) const
{
    const QPalette& palette = slider->palette;
    QBrush before(roleColor(ExtendedColorRole::SliderLeftColor));
    QBrush after(roleColor(ExtendedColorRole::SliderRightColor));
    // A solid, fully transparent brush means that no groove brush was chosen and keeps the two
    // role colours. Any other brush, including one without a pattern, replaces both, and the split
    // at the handle no longer shows in the fill.
    if (const auto* grooved = qstyleoption_cast<const GrooveSliderStyleOption*>(slider)) {
        const QBrush& groove = grooved->grooveBrush;
        if (!(groove.style() == Qt::SolidPattern && groove.color() == QColor(Qt::transparent)))
            before = after = groove;
    }
    const QRect groove = proxy()->subControlRect(CC_Slider, slider, SC_SliderGroove, widget);
    const QRect handle = proxy()->subControlRect(CC_Slider, slider, SC_SliderHandle, widget);
    const int t = scaledInt(proxy()->pixelMetric(PixelMetric(PM_CustomBase + 28), slider, widget));
    // Centres the band across the slider: a thickness of 20 and a band of 4 give an offset of 8.
    const int offset = (proxy()->pixelMetric(PM_SliderThickness, slider, widget) - t) / 2;
    QRectF first, second;
    if (slider->orientation == Qt::Horizontal) {
        // Both parts end at this coordinate, so they meet without a gap. A handle starting at 40
        // and 13 wide gives c = 46.
        const int c = handle.left() + handle.width() / 2;
        const qreal top = groove.top() + offset;
        first = QRectF(QPointF(groove.left(), top), QPointF(c, top + t));
        // Uses left + width because QRect::right() is one less and would cut off the last pixel of
        // the groove.
        second = QRectF(QPointF(c, top), QPointF(groove.left() + groove.width(), top + t));
    } else {
        const int c = handle.top() + handle.height() / 2;
        const qreal left = groove.left() + offset;
        first = QRectF(QPointF(left, groove.top()), QPointF(left + t, c));
        second = QRectF(QPointF(left, c), QPointF(left + t, groove.top() + groove.height()));
    }

    PainterStateSaver saver(painter, true);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(palette.color(QPalette::Active, QPalette::Midlight));
    const qreal radius = scaledRound(3);
    for (const auto& part : {std::make_pair(first, before), std::make_pair(second, after)}) {
        // With the handle at an end of the groove, one part shrinks to nothing or turns inside
        // out; it is skipped so that no stray outline appears.
        if (part.first.width() <= 0 || part.first.height() <= 0)
            continue;
        painter->setBrush(part.second);
        painter->drawRoundedRect(inset(part.first, 0.5), radius, radius);
    }
    const bool enabled = slider->state & State_Enabled;
    // The handle is painted after both parts because it has to cover their rounded ends where they
    // meet.
    painter->setBrush(roleColor(enabled ? ExtendedColorRole::SliderHandleColor
                                        : ExtendedColorRole::SliderDisableHandleColor));
    painter->setPen(roleColor(enabled ? ExtendedColorRole::SliderHandleFrameColor
                                      : ExtendedColorRole::SliderDisableHandleFrameColor));
    painter->drawEllipse(inset(handle, 0.5));
}

// A tool button without one of the shaped looks: Qt's common drawing with
// the hover text colour, and a square focus ring.
void ModernDarkShadow::drawPlainToolButton(const QStyleOptionToolButton* button, QPainter* painter,
                                           const QWidget* widget) const
{
    const State state = button->state;
    // The colour changes go into a copy, as the caller's option is const. A disabled button keeps
    // its palette unchanged.
    QStyleOptionToolButton copy = *button;
    if (state & State_Enabled) {
        const QColor highlighted = button->palette.color(QPalette::HighlightedText);
        if (state & State_MouseOver)
            copy.palette.setColor(QPalette::ButtonText, highlighted);
        // Recolours the Dark role of menu buttons as well: inside a "ToolBar" parent only while
        // hovered, inside a "TopBar" parent whenever the button is enabled.
        if (button->features & QStyleOptionToolButton::HasMenu) {
            const QString parent = widget ? widgetShape(widget->parentWidget()) : QString();
            if ((parent == QLatin1String("ToolBar") && (state & State_MouseOver)) || parent == QLatin1String("TopBar"))
                copy.palette.setColor(QPalette::Dark, highlighted);
        }
    }
    // Naming QCommonStyle skips the ModernStyle version of this method. The panel and label it
    // asks for still come back through proxy(), so this style's own drawing of those parts
    // applies.
    QCommonStyle::drawComplexControl(CC_ToolButton, &copy, painter, widget);
    if (!(state & State_HasFocus))
        return;
    PainterStateSaver saver(painter, true);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(roleColor(ExtendedColorRole::OnKeyBoardFocusColor), 2, Qt::SolidLine, Qt::SquareCap,
                         Qt::MiterJoin));
    // The ring is 2 wide, so moving it in by 1 puts its outer edge exactly on the button's edge.
    painter->drawRect(QRectF(button->rect).adjusted(1, 1, -1, -1));
}

namespace {

// Where a shaped button's text goes: the rectangle and alignment flags
// (before mnemonics) of every shape but "AboutButton". A text-only "None"
// button keeps its text clear of the glow below it and, in a row that lets
// it grow (vertical policy Preferred), starts it a glow's width in and
// wraps it.
void shapedLabelPlace(const QStyleOptionToolButton* button, const QString& shape, const QWidget* widget, int glow,
                      QRect* rect, int* flags)
{
    *flags = button->toolButtonStyle == Qt::ToolButtonTextUnderIcon ? int(Qt::AlignBottom | Qt::AlignHCenter)
                                                                    : int(Qt::AlignCenter);
    if (button->toolButtonStyle == Qt::ToolButtonTextOnly && shape == QLatin1String("None")) {
        // Raises the bottom by half the glow, rounded up: a glow of 5 gives 3 pixels. Vertically
        // centred text moves up by half of that.
        rect->setBottom(rect->bottom() - (glow + 1) / 2);
        if (widget && widget->sizePolicy().verticalPolicy() == QSizePolicy::Preferred) {
            // Left-aligned text would otherwise start at the edge of the glow image, and the part
            // of the halo to the left of the first letter would be cut off.
            rect->setLeft(rect->left() + glow);
            *flags = int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextWordWrap;
        }
    }
}

} // namespace

// A tool button of shape "None", "ToolType", "ToolButton" or "AboutButton":
// its panel, the icon centred or the glow of a hovered text-only button,
// the label, the menu indicator and the rounded focus ring.
void ModernDarkShadow::drawShapedToolButton(const QStyleOptionToolButton* button, const QString& shape,
                                            QPainter* painter, const QWidget* widget) const
{
    const State state = button->state;
    const bool enabled = state & State_Enabled;
    const bool hovered = state & State_MouseOver;
    const QRect r = button->rect;
    const bool hasText = !button->text.isEmpty();

    const bool framedShape = shape == QLatin1String("ToolType") || shape == QLatin1String("ToolButton");
    // The framed shapes always get a panel. The other two get one only when they have neither a
    // valid icon size nor text, so that an empty button still shows something.
    if (framedShape || (!button->icon.actualSize(QSize(512, 512)).isValid() && !hasText))
        proxy()->drawPrimitive(PE_PanelButtonTool, button, painter, widget);

    // Used both as the blur radius and as the spacing in the label's placement, so the two stay in
    // step when the scale changes.
    const int glow = scaledRound(5);
    const int mnemonic = mnemonicFlags(proxy(), button, widget);
    // A text-only button ignores its icon even if one is set. The halo needs a real rectangle as
    // well, since QPainter cannot draw on an image of empty size.
    if (button->toolButtonStyle == Qt::ToolButtonTextOnly) {
        if (shape == QLatin1String("None") && hovered && enabled && hasText && !r.isEmpty()) {
            QImage text(r.size(), QImage::Format_ARGB32);
            // A new image holds undefined pixels, and leftover alpha would be taken for letters by
            // the glow.
            text.fill(Qt::transparent);
            {
                // The block ends this painter before the image is read. The painter also starts
                // with the device's default font, so the button's font must be set for the letters
                // to match the label.
                QPainter ink(&text);
                ink.setFont(button->font);
                QRect place(QPoint(0, 0), r.size());
                int flags = 0;
                shapedLabelPlace(button, shape, widget, glow, &place, &flags);
                // The text is drawn as enabled because only enabled buttons reach this point. Its
                // colour has no effect on the halo, which looks only at alpha.
                proxy()->drawItemText(&ink, place, flags | mnemonic, button->palette, true, button->text,
                                      QPalette::ButtonText);
            }
            painter->drawImage(r.topLeft(),
                               textGlowImage(text, glow, roleColor(ExtendedColorRole::ProductModeHoveredColor)));
        }
    } else if (!button->icon.isNull()) {
        // The order decides between overlapping states: disabled comes first, and pressed counts
        // only while the mouse is over the button. A button held down with the mouse moved away
        // shows the normal icon.
        const QIcon::Mode mode = !enabled                          ? QIcon::Disabled
                                 : hovered && (state & State_Sunken) ? QIcon::Selected
                                 : hovered                           ? QIcon::Active
                                                                     : QIcon::Normal;
        const QPixmap pixmap = button->icon.pixmap(windowHandleOf(widget), button->iconSize, mode,
                                                   (state & State_On) ? QIcon::On : QIcon::Off);
        // Pixmap sizes are in device pixels. At a ratio of 2, a pixmap 64 wide covers 32 units,
        // and that is the size to centre; the fallback to 1 avoids a division by zero.
        const qreal ratio = pixmap.devicePixelRatio() > 0 ? pixmap.devicePixelRatio() : 1.0;
        QRect place(0, 0, int(pixmap.width() / ratio), int(pixmap.height() / ratio));
        place.moveCenter(r.center());
        painter->drawPixmap(place.topLeft(), pixmap);
    }

    if (button->toolButtonStyle != Qt::ToolButtonIconOnly && hasText) {
        PainterStateSaver saver(painter, true);
        painter->setFont(button->font);
        if (shape == QLatin1String("AboutButton")) {
            QPalette palette = button->palette;
            // White whatever the palette says. The change is made in a copy, so the menu indicator
            // below still sees the button's own palette.
            palette.setColor(QPalette::ButtonText, Qt::white);
            proxy()->drawItemText(painter, r.adjusted(0, 0, 0, -scaledInt(10)),
                                  int(Qt::AlignHCenter | Qt::AlignBottom) | mnemonic, palette, enabled, button->text,
                                  QPalette::ButtonText);
        } else {
            QRect place = r;
            int flags = 0;
            // The same placement, glow and mnemonic flags as for the halo image, which starts at
            // the button's top left corner. The letters therefore land in the gap the halo leaves
            // for them; a change to one of the two calls must be made in the other.
            shapedLabelPlace(button, shape, widget, glow, &place, &flags);
            proxy()->drawItemText(painter, place, flags | mnemonic, button->palette, enabled, button->text,
                                  QPalette::ButtonText);
        }
    }

    // Drawn after the icon and label so that the arrow and the ring lie on top of them.
    drawToolButtonMenuIndicator(button, shape, painter, widget);
    drawFocusRing(button, painter);
}

// The menu part of a shaped tool button: a separate menu area, or a small
// arrow in the bottom-right corner.
void ModernDarkShadow::drawToolButtonMenuIndicator(const QStyleOptionToolButton* button, const QString& shape,
                                                   QPainter* painter, const QWidget* widget) const
{
    if (!(button->features & QStyleOptionToolButton::HasMenu))
        return;
    const State state = button->state;
    QStyleOptionToolButton menu = *button;
    // A separate menu area is drawn for every shape, "None" included; only the corner arrow below
    // is left out for that shape.
    if (button->subControls & SC_ToolButtonMenu) {
        menu.rect = proxy()->subControlRect(CC_ToolButton, button, SC_ToolButtonMenu, widget);
        // An auto-raise button at rest loses its raised look. Unless it is pressed or checked, the
        // test below then finds no flag left and draws the arrow without a panel.
        if ((state & State_AutoRaise) && !(state & State_MouseOver))
            menu.state &= ~State_Raised;
        if (button->activeSubControls & SC_ToolButtonMenu)
            menu.state |= State_Sunken;
        if (menu.state & (State_Raised | State_Sunken | State_On))
            proxy()->drawPrimitive(PE_PanelButtonTool, &menu, painter, widget);
        // Keeps the arrow one pixel clear of the panel's left, top and bottom edges.
        menu.rect.adjust(1, 1, 0, -1);
        proxy()->drawPrimitive(PE_IndicatorArrowDown, &menu, painter, widget);
        return;
    }
    if (shape == QLatin1String("None"))
        return;
    const QRect r = button->rect;
    const int indicator = proxy()->pixelMetric(PM_MenuButtonIndicator, button, widget);
    // Gives a square in the corner with sides of indicator - scaledInt(6). For a 40 by 30 button
    // at the origin, an indicator of 12 and a scaled 6 of 6, it spans 34 to 39 across and 24 to 29
    // down, 6 pixels each way.
    menu.rect = QRect(QPoint(r.right() - indicator + scaledInt(6) + 1, r.top() + r.height() - indicator + scaledInt(6)),
                      QPoint(r.right(), r.top() + r.height() - 1));
    proxy()->drawPrimitive(PE_IndicatorArrowDown, &menu, painter, widget);
}

// Accepts null arguments and does not test for focus itself; that is left to drawFocusFrame, so
// callers may call it in any state.
void ModernDarkShadow::drawFocusRing(const QStyleOptionToolButton* option, QPainter* painter) const
{
    if (option && painter)
        drawFocusFrame(option, painter);
}

// Draws one half of the ellipse in rect, cut along its vertical diameter. The range slider calls
// it once for each end.
void ModernDarkShadow::drawHalfDisc(QPainter* painter, const QRectF& rect, bool left) const
{
    if (!painter)
        return;
    PainterStateSaver saver(painter, true);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(extendedColor(ExtendedColorRole::SliderHandleFrameColor, QColor()));
    painter->setBrush(extendedColor(ExtendedColorRole::SliderHandleColor, QColor()));
    QPainterPath path(rect.center());
    // The path starts at the centre and the arc at the top, 90 degrees. Qt counts positive angles
    // counterclockwise, so +180 sweeps over the left side and -180 over the right; closing the
    // path completes the straight edge.
    path.arcTo(rect, 90, left ? 180 : -180);
    path.closeSubpath();
    painter->drawPath(path);
}

// A tab bar's scroll button: a flat square with a small triangle.
void ModernDarkShadow::drawTabBarScrollButton(const QStyleOptionToolButton* button, QPainter* painter) const
{
    PainterStateSaver saver(painter, true);
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillRect(button->rect, roleColor(ExtendedColorRole::ButtonNormalColor));
    painter->setPen(roleColor(ExtendedColorRole::SliderArrow, button->palette.color(QPalette::ButtonText)));
    // Also serves Qt::DownArrow, which has no case of its own below.
    int direction = ArrowDown;
    switch (button->arrowType) {
    case Qt::LeftArrow: direction = ArrowLeft; break;
    case Qt::RightArrow: direction = ArrowRight; break;
    case Qt::UpArrow: direction = ArrowUp; break;
    default: break;
    }
    // At least 2, so that the halved value passed along with it does not drop to 0 at small
    // scales.
    const int lines = std::max(2, scaledInt(4));
    drawTriangleArrow(painter, button->rect.center(), lines, lines / 2, direction);
}

// A two-handle range slider: the band between the handles in the slider's
// left colour, outside them in its right colour, the handles facing halves
// of a disc. The low end is the option's slider position, the high end its
// value.
void ModernDarkShadow::drawRangeSlider(const QStyleOptionSlider* slider, QPainter* painter,
                                       const QWidget* widget) const
{
    const QRect r = slider->rect;
    const bool horizontal = slider->orientation == Qt::Horizontal;
    // From here on, positions are measured along and across the band, and the lambda below turns
    // them into rectangles, so one calculation serves both orientations.
    const int across = horizontal ? r.height() : r.width();
    const int length = horizontal ? r.width() : r.height();
    const int t = scaledInt(proxy()->pixelMetric(PixelMetric(PM_CustomBase + 28), slider, widget));
    const int d = std::min(across, scaledInt(13)) / 2; // a handle's radius
    // The length must hold two whole handles side by side. This also keeps the span below at 2 * d
    // or more.
    if (d <= 0 || length < 4 * d)
        return;
    // The centres run from d to length - d, so that no handle sticks out at the ends. With length
    // 112 and d = 6 the span is 100; in a range of 0 to 100, ends at 20 and 70 give centres at 26
    // and 76.
    const int span = length - 2 * d;
    // The position and the value may come in either order; sorting them here lets the two ends
    // cross.
    const int low = std::min(slider->sliderPosition, slider->sliderValue);
    const int high = std::max(slider->sliderPosition, slider->sliderValue);
    // The handles' centres along the band.
    const int a = d + sliderPositionFromValue(slider->minimum, slider->maximum, low, span, slider->upsideDown);
    // An upside-down slider mirrors the positions, so a can be greater than b: the ends 20 and 70
    // from the example above then lie at 86 and 36. This is why the drawing below sorts a and b
    // again.
    const int b = d + sliderPositionFromValue(slider->minimum, slider->maximum, high, span, slider->upsideDown);
    const auto along = [&](qreal from, qreal to, qreal thickness) {
        const qreal start = (across - thickness) / 2.0;
        return horizontal ? QRectF(r.left() + from, r.top() + start, to - from, thickness)
                          : QRectF(r.left() + start, r.top() + from, thickness, to - from);
    };
    {
        PainterStateSaver saver(painter, true);
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(slider->palette.color(QPalette::Active, QPalette::Midlight));
        const qreal radius = scaledRound(3);
        // The whole band is painted first and the range laid over it, so the outer parts need no
        // rectangles of their own.
        painter->setBrush(roleColor(ExtendedColorRole::SliderRightColor));
        painter->drawRoundedRect(inset(along(0, length, t), 0.5), radius, radius);
        painter->setBrush(roleColor(ExtendedColorRole::SliderLeftColor));
        painter->drawRoundedRect(inset(along(std::min(a, b), std::max(a, b), t), 0.5), radius, radius);
    }
    // Each handle is half a disc whose flat side faces the range.
    drawHalfDisc(painter, inset(along(std::min(a, b) - d, std::min(a, b) + d, 2 * d), 0.5), true);
    // When both ends are equal, the two halves share one rectangle and join into a whole disc.
    drawHalfDisc(painter, inset(along(std::max(a, b) - d, std::max(a, b) + d, 2 * d), 0.5), false);
}

} // namespace Vorla::Style
