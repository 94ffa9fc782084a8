// The shadow styles' complex controls: spin boxes and their inner shadow,
// combo boxes and their arrow, scroll bars, sliders, and plain and shaped
// tool buttons with the hover glow and the focus rings.
#include "ShadowTestSupport.h"

#include "styles/ModernStyle.h"
#include "styles/Palette.h"
#include "styles/Style.h"
#include "styles/StyleDrawing.h"
#include "styles/StyleOptions.h"

#include <QPainter>
#include <QStyleOption>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using namespace Vorla::Style;

namespace {

using StyleTest::at;
using StyleTest::near;
using StyleTest::render;
using R = ExtendedColorRole;

using ShadowTest::install;
using ShadowTest::kShadowStyles;
using ShadowTest::role;

// c drawn over under at the opacity.
QColor blend(const QColor& under, const QColor& c, double opacity)
{
    // Each channel is a rounded weighted mean, so black at opacity 0.2 over a channel of 100 gives
    // 80. The alpha of both colours is ignored and the result is opaque, which is why the opacity
    // is a separate argument.
    const auto mix = [&](int a, int b) { return int(std::lround(a * (1 - opacity) + b * opacity)); };
    return QColor(mix(under.red(), c.red()), mix(under.green(), c.green()), mix(under.blue(), c.blue()));
}

// A shadow style that records the slider states, texts and palettes it is
// asked to draw.
struct Recording : public ModernDarkShadow {
    // The overrides note their data first and then call the base with the same arguments, so the
    // picture stays that of ModernDarkShadow and the tests can check pixels and records from one
    // render.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override
    {
        // Only the scroll bar slider is noted. The rect and state are copied, because the option
        // need not outlive the draw call.
        if (element == CE_ScrollBarSlider)
            sliders.append({option->rect, option->state});
        ModernDarkShadow::drawControl(element, option, painter, widget);
    }
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override
    {
        // The arrow is recorded by its palette entry, so a test can tell which colour was chosen
        // without searching for arrow pixels.
        if (element == PE_IndicatorArrowDown)
            arrows.append(option->palette.color(QPalette::Dark));
        ModernDarkShadow::drawPrimitive(element, option, painter, widget);
    }
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole textRole = QPalette::NoRole) const override
    {
        // ButtonText is stored whatever textRole says. Tests therefore see the colour the caller
        // put in the palette, not the one that ends up painted.
        texts.append({text, rect, flags, palette.color(QPalette::ButtonText)});
        ModernDarkShadow::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
    }
    struct Slider {
        QRect rect;
        State state;
    };
    struct Text {
        QString text;
        QRect rect;
        int flags;
        QColor buttonText;
    };
    // The lists are mutable because the draw methods are const. They grow with each matching call,
    // so a test has to clear them before a render whose entries it counts.
    mutable QVector<Slider> sliders;
    mutable QVector<Text> texts;
    mutable QVector<QColor> arrows; // the palette's Dark of each down arrow
};

// The palette is the application's at the time of the call, so the style under test should be
// installed first. The sub-controls keep Qt's defaults: all are present and none is active.
QStyleOptionSpinBox spinOption(QStyle::State state, const QSize& size = QSize(80, 23))
{
    QStyleOptionSpinBox spin;
    spin.rect = QRect(QPoint(0, 0), size);
    spin.palette = QApplication::palette();
    spin.state = state;
    spin.frame = true;
    return spin;
}


// The state is left for the caller to set, and the icon stays null, so even the styles that place
// text next to an icon are tested with text alone.
QStyleOptionToolButton toolButtonOption(const QSize& size, Qt::ToolButtonStyle style, const QString& text)
{
    QStyleOptionToolButton button;
    button.rect = QRect(QPoint(0, 0), size);
    button.palette = QApplication::palette();
    button.toolButtonStyle = style;
    button.text = text;
    button.font = QApplication::font();
    return button;
}

} // namespace

// Samples single pixels of an 80 x 23 spin box at rest and hovered in each shadow style, then
// draws with one style while another is installed, to tell the source of the shadow's strength
// from the source of the colours.
TEST(ShadowComplex, SpinBoxInnerShadowFollowsTheApplicationStyle)
{
    struct Case {
        const char* style;
        double strength;
    };
    for (const Case& c : {Case{"ModernDarkShadow", 0.2}, Case{"ModernMidShadow", 0.1}, Case{"ModernLightShadow", 0.05}}) {
        SCOPED_TRACE(c.style);
        ModernDarkShadow* style = install(c.style);
        const QStyleOptionSpinBox spin = spinOption(QStyle::State_Enabled);
        // No widget is passed, so no dynamic property such as "boxBorder" can switch the box to
        // another look.
        const QImage rest = render(QSize(80, 23), [&](QPainter* p) { style->drawComplexControl(QStyle::CC_SpinBox, &spin, p); });
        const QColor normal = role(style, R::ComboboxNormalColor);
        // Near the top-right corner (within half the box's height of it)
        // the two-pixel band is the box colour darkened by the full
        // strength; further along the top it fades.
        for (const QPoint& p : {QPoint(70, 1), QPoint(70, 2), QPoint(77, 8), QPoint(78, 8)})
            EXPECT_TRUE(near(at(rest, p.x(), p.y()), blend(normal, Qt::black, c.strength), 2))
                << p.x() << "," << p.y() << " " << at(rest, p.x(), p.y()).name().toStdString();
        // Half the box's height is 11.5 pixels. Column 70 is 10 from the right edge and gets the
        // full shadow, while column 20 is 60 away. There the band has to be brighter than at
        // column 70, yet no brighter than the unshaded box colour.
        const int bandFar = at(rest, 20, 1).value();
        EXPECT_GT(bandFar, at(rest, 70, 1).value());
        EXPECT_LE(bandFar, normal.value());
        // The field covers the rest; the left and bottom have no band.
        EXPECT_EQ(at(rest, 40, 12), role(style, R::SpinBoxBackgroundColor));
        // These points lie right against the border or the band: column 1 follows the left border,
        // row 21 precedes the bottom one, row 3 is the first below the band's rows 1 and 2, and
        // column 76 is the last before its columns 77 and 78. A band one pixel too wide would fail
        // here.
        EXPECT_EQ(at(rest, 1, 12), role(style, R::SpinBoxBackgroundColor));
        EXPECT_EQ(at(rest, 40, 21), role(style, R::SpinBoxBackgroundColor));
        EXPECT_EQ(at(rest, 40, 3), role(style, R::SpinBoxBackgroundColor));
        EXPECT_EQ(at(rest, 76, 12), role(style, R::SpinBoxBackgroundColor));
        EXPECT_EQ(at(rest, 0, 12), role(style, R::ComboBoxFrameColor));

        // Hovered: no shadow, no field, the focus-coloured border.
        const QStyleOptionSpinBox hovered = spinOption(QStyle::State_Enabled | QStyle::State_MouseOver);
        const QImage hover = render(QSize(80, 23), [&](QPainter* p) { style->drawComplexControl(QStyle::CC_SpinBox, &hovered, p); });
        EXPECT_EQ(at(hover, 70, 1), role(style, R::ComboboxHoveredColor));
        EXPECT_EQ(at(hover, 40, 12), role(style, R::ComboboxHoveredColor));
        EXPECT_EQ(at(hover, 0, 12), role(style, R::OnKeyBoardFocusColor));
        EXPECT_EQ(at(hover, 40, 0), role(style, R::OnKeyBoardFocusColor));
    }
    // The strength is the application style's, whichever style draws.
    install("ModernMidShadow");
    // This instance draws without being installed. The box colour is looked up in it, but the
    // expected 0.1 is the strength listed above for ModernMidShadow, not the 0.2 of the dark
    // style.
    ModernDarkShadow dark;
    const QStyleOptionSpinBox spin = spinOption(QStyle::State_Enabled);
    const QImage image = render(QSize(80, 23), [&](QPainter* p) { dark.drawComplexControl(QStyle::CC_SpinBox, &spin, p); });
    EXPECT_TRUE(near(at(image, 70, 1), blend(role(&dark, R::ComboboxNormalColor), Qt::black, 0.1), 2));
}

// Covers two dynamic properties that change how a spin box is drawn. The widgets are never shown:
// they are passed along only so that the style can read the property, and the painting goes to an
// image.
TEST(ShadowComplex, BoxBorderSpinBoxAndDownArrow)
{
    ModernDarkShadow* style = install("ModernDarkShadow");
    QWidget boxed;
    boxed.setProperty("boxBorder", true);
    const QColor fill = role(style, R::ComboboxNormalColor);
    for (const bool focus : {false, true}) {
        SCOPED_TRACE(focus);
        const QStyleOptionSpinBox spin =
            spinOption(QStyle::State_Enabled | (focus ? QStyle::State_HasFocus : QStyle::State_None));
        const QImage image = render(QSize(80, 23), [&](QPainter* p) { style->drawComplexControl(QStyle::CC_SpinBox, &spin, p, &boxed); });
        const QColor border = role(style, focus ? R::OnKeyBoardFocusColor : R::ComboBoxFrameColor);
        // The sample points move with the border width. With focus w is 2, so column 1 must be
        // border, column 2 fill and column 77 the last fill column; without focus these are
        // columns 0, 1 and 78.
        const int w = focus ? 2 : 1;
        // Square corners, a border of w pixels, a flat fill, no shadow.
        for (const QPoint& p : {QPoint(0, 0), QPoint(79, 0), QPoint(0, 22), QPoint(79, 22)})
            EXPECT_TRUE(near(at(image, p.x(), p.y()), border, 4)) << p.x() << "," << p.y();
        EXPECT_EQ(at(image, w - 1, 12), border);
        EXPECT_EQ(at(image, w, 12), fill);
        EXPECT_EQ(at(image, 79 - w, 12), fill);
        // This point is in the top-right corner, where the ordinary spin box has its full shadow.
        // For w = 1 it is (76, 1), for w = 2 it is (75, 2), and both must show the flat fill.
        EXPECT_EQ(at(image, 77 - w, w), fill);
        EXPECT_EQ(at(image, 40, w), fill);
    }

    // "SpinBoxDownArrow": the arrow image centred left of the down button's
    // centre, the disabled image when disabled.
    QWidget arrowed;
    arrowed.setProperty("SpinBoxDownArrow", true);
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        const QStyleOptionSpinBox spin = spinOption(enabled ? QStyle::State_Enabled : QStyle::State_None);
        // A widget without the property gives the baseline, so the two renders differ in nothing
        // but "SpinBoxDownArrow".
        QWidget plain;
        const QImage without = render(QSize(80, 23), [&](QPainter* p) { style->drawComplexControl(QStyle::CC_SpinBox, &spin, p, &plain); });
        const QImage with = render(QSize(80, 23), [&](QPainter* p) { style->drawComplexControl(QStyle::CC_SpinBox, &spin, p, &arrowed); });
        const QRectF down = style->subControlRect(QStyle::CC_SpinBox, &spin, QStyle::SC_SpinBoxDown, &arrowed);
        const QPointF centre = down.center() + QPointF(-6, 1);
        // The expected picture is the arrowless render with the arrow painted on top. Comparing
        // whole images then also proves that the property changes nothing else in the box.
        QImage expected = without;
        {
            // The inner scope ends the painter before the image is compared; an image should not
            // be read while a painter is still active on it.
            QPainter p(&expected);
            drawLightenedPixmap(&p,
                                QStringLiteral(":/Styles/ModernDarkShadow/components/arrow_down-%1.svg")
                                    .arg(enabled ? "normal" : "disabled"),
                                100, centre.x(), centre.y());
        }
        // If the arrow image failed to load, both the style and the expected picture might lack it
        // and the next check would still pass. Requiring a difference from the arrowless render
        // rules that out.
        EXPECT_NE(with, without);
        EXPECT_EQ(with, expected);
    }
}

// Checks fill, border and arrow image for four combinations of state and editability. The arrow is
// compared with a reference drawn through the same drawLightenedPixmap helper, not with fixed
// colours.
TEST(ShadowComplex, ComboBoxFrameAndArrow)
{
    for (const char* name : kShadowStyles) {
        SCOPED_TRACE(name);
        ModernDarkShadow* style = install(name);
        const bool dark = QLatin1String(name) == QLatin1String("ModernDarkShadow");
        QStyleOptionComboBox combo;
        combo.rect = QRect(0, 0, 100, 23);
        combo.palette = QApplication::palette();
        // The arrow's place is worked out once, before state and editable are set, so all cases
        // are held to the same position: 4 pixels left of the sub-control's centre and 1 below it.
        const QRectF box = style->subControlRect(QStyle::CC_ComboBox, &combo, QStyle::SC_ComboBoxArrow);
        const QPointF centre = box.center() + QPointF(-4, 1);
        struct Case {
            QStyle::State state;
            bool editable;
            const char* image;
            R fill, border;
        };
        const QStyle::State on = QStyle::State_Enabled;
        // Hovering an editable box changes its fill and border but keeps the "normal" arrow; only
        // a box that is not editable gets the "checked" one. The last case lacks State_Enabled: it
        // takes the disabled arrow and the resting border, although State_Sunken still selects the
        // clicked fill.
        const Case cases[] = {
            {on, false, "normal", R::ComboboxNormalColor, R::ComboBoxFrameColor},
            {on | QStyle::State_MouseOver, false, "checked", R::ComboboxHoveredColor, R::OnKeyBoardFocusColor},
            {on | QStyle::State_MouseOver, true, "normal", R::ComboboxHoveredColor, R::OnKeyBoardFocusColor},
            {QStyle::State_Sunken, false, "disabled", R::ComboboxClickedColor, R::ComboBoxFrameColor},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.image);
            combo.state = c.state;
            combo.editable = c.editable;
            const QImage image = render(QSize(100, 23), [&](QPainter* p) { style->drawComplexControl(QStyle::CC_ComboBox, &combo, p); });
            const QColor fill = role(style, c.fill);
            EXPECT_EQ(at(image, 40, 12), fill);
            EXPECT_EQ(at(image, 40, 0), role(style, c.border));
            // The arrow over the plain fill, lightened by 150 only in the
            // dark style.
            const auto arrowOver = [&](int factor) {
                // The reference has neither border nor rounded corners. That does no harm, as only
                // the area cut out below is compared.
                return render(QSize(100, 23), [&](QPainter* p) {
                    p->fillRect(QRect(0, 0, 100, 23), fill);
                    drawLightenedPixmap(p, QStringLiteral(":/Styles/%1/components/arrow_down-%2.svg").arg(name, c.image),
                                        factor, centre.x(), centre.y());
                });
            };
            // Columns 70 to 95 and rows 4 to 19 lie inside the 100 x 23 frame, so nothing but fill
            // and arrow enters the comparison.
            const QRect area(70, 4, 26, 16);
            const QImage lighter = arrowOver(150).copy(area);
            const QImage plain = arrowOver(100).copy(area);
            // Both references must differ for this image, or the final check could not tell a
            // lightened arrow from a plain one. For the other images no such difference is
            // claimed.
            if (QLatin1String(c.image) == QLatin1String("normal")) {
                EXPECT_NE(lighter, plain); // the factor shows on this image
            }
            EXPECT_EQ(image.copy(area), dark ? lighter : plain);
        }
    }
}

// Uses a Recording to learn what the scroll bar hands to its slider, and pixels to check the lines
// and the empty groove. The option is changed step by step, so the later parts rely on the values
// set earlier.
TEST(ShadowComplex, ScrollBarLinesAndSlider)
{
    StyleTest::app();
    auto* recording = new Recording;
    applyStyle(recording, 1.0);
    const QColor midlight = QApplication::palette().color(QPalette::Active, QPalette::Midlight);
    const QColor base = QApplication::palette().color(QPalette::Base);
    QStyleOptionSlider bar;
    bar.rect = QRect(0, 0, 200, 12);
    bar.palette = QApplication::palette();
    bar.orientation = Qt::Horizontal;
    // The bar as a whole is hovered, but activeSubControls keeps its default of none. The style
    // therefore has to work out for itself that the slider is not the part under the mouse.
    bar.state = QStyle::State_Enabled | QStyle::State_Horizontal | QStyle::State_MouseOver;
    // All sub-controls are requested, so if page areas and arrows are absent from the picture, it
    // is the style that leaves them out.
    bar.subControls = QStyle::SC_All;
    bar.minimum = 0;
    bar.maximum = 100;
    bar.pageStep = 10;
    // Position 0 puts the slider at the left end, which leaves column 150 free for sampling the
    // bar itself.
    bar.sliderPosition = bar.sliderValue = 0;
    QWidget plain, noDown;
    noDown.setProperty("noDownBorder", true);
    for (QWidget* w : {&plain, &noDown}) {
        const bool lineBelow = w == &plain;
        SCOPED_TRACE(lineBelow);
        // Entries from the previous pass would otherwise break the count of one below.
        recording->sliders.clear();
        const QImage image = render(QSize(200, 12), [&](QPainter* p) { recording->drawComplexControl(QStyle::CC_ScrollBar, &bar, p, w); });
        EXPECT_EQ(at(image, 150, 0), midlight);
        EXPECT_EQ(at(image, 150, 11), lineBelow ? midlight : base);
        EXPECT_EQ(at(image, 150, 5), base); // no page areas, no arrows
        ASSERT_EQ(recording->sliders.size(), 1);
        EXPECT_EQ(recording->sliders[0].rect,
                  recording->subControlRect(QStyle::CC_ScrollBar, &bar, QStyle::SC_ScrollBarSlider, w));
        // Not the active part: hover is dropped.
        EXPECT_TRUE(recording->sliders[0].state & QStyle::State_Enabled);
        // The state passed in has State_MouseOver set, so its absence here shows that it was
        // removed on the way to the slider. The check before it makes sure that the rest of the
        // state was not lost as well.
        EXPECT_FALSE(recording->sliders[0].state & QStyle::State_MouseOver);
    }
    // The slider under the mouse keeps its hover.
    bar.activeSubControls = QStyle::SC_ScrollBarSlider;
    recording->sliders.clear();
    render(QSize(200, 12), [&](QPainter* p) { recording->drawComplexControl(QStyle::CC_ScrollBar, &bar, p); });
    ASSERT_EQ(recording->sliders.size(), 1);
    EXPECT_TRUE(recording->sliders[0].state & QStyle::State_MouseOver);
    // Nothing to scroll: a disabled slider over the whole bar.
    bar.maximum = 0;
    // With maximum equal to minimum there is no range to scroll. The bar's option is still enabled
    // and its slider still the active part, so the disabled state recorded below comes from the
    // empty range alone.
    recording->sliders.clear();
    render(QSize(200, 12), [&](QPainter* p) { recording->drawComplexControl(QStyle::CC_ScrollBar, &bar, p); });
    ASSERT_EQ(recording->sliders.size(), 1);
    EXPECT_FALSE(recording->sliders[0].state & QStyle::State_Enabled);
    EXPECT_EQ(recording->sliders[0].rect.width(), 200);
}

// Checks a slider in three parts: band and handle in each shadow style, the groove brush option,
// and the vertical layout. The handle's place is asked from the style, so the test does not depend
// on its size.
TEST(ShadowComplex, SliderBandAndHandle)
{
    for (const char* name : kShadowStyles) {
        SCOPED_TRACE(name);
        ModernDarkShadow* style = install(name);
        const QColor midlight = QApplication::palette().color(QPalette::Active, QPalette::Midlight);
        QStyleOptionSlider slider;
        slider.rect = QRect(0, 0, 200, 15);
        slider.palette = QApplication::palette();
        slider.orientation = Qt::Horizontal;
        slider.state = QStyle::State_Enabled | QStyle::State_Horizontal;
        slider.subControls = QStyle::SC_All;
        slider.minimum = 0;
        slider.maximum = 100;
        slider.sliderPosition = slider.sliderValue = 50;
        const QRect handle = style->subControlRect(QStyle::CC_Slider, &slider, QStyle::SC_SliderHandle);
        // The centre column, used to sample the handle where neither its outline nor the band can
        // show.
        const int c = handle.left() + handle.width() / 2;
        const QImage image = render(QSize(200, 15), [&](QPainter* p) { style->drawComplexControl(QStyle::CC_Slider, &slider, p); });
        // The band: rows 5 to 9, outlined in Midlight, split at the handle.
        for (const int x : {30, 170}) {
            // Rows 4 and 10 must keep the background that render() starts from, which fixes the
            // band at exactly five rows. Columns 30 and 170 are well away from the handle, which
            // sits near the middle at position 50.
            EXPECT_EQ(at(image, x, 4), StyleTest::probeBackground());
            EXPECT_EQ(at(image, x, 5), midlight);
            EXPECT_EQ(at(image, x, 9), midlight);
            EXPECT_EQ(at(image, x, 10), StyleTest::probeBackground());
        }
        EXPECT_EQ(at(image, 30, 7), role(style, R::SliderLeftColor));
        EXPECT_EQ(at(image, 170, 7), role(style, R::SliderRightColor));
        EXPECT_EQ(at(image, c, handle.center().y()), role(style, R::SliderHandleColor));
        // Above the band the handle is its ellipse alone: filled and
        // outlined in the handle colours.
        const QRect above(handle.left(), handle.top(), handle.width(), 5 - handle.top());
        // The reference uses the same antialiasing as the style, so the images can be compared
        // exactly. The inset of half a pixel puts the one-pixel outline on pixel centres and
        // inside the handle's rectangle. Only the rows above the band are kept, because the band
        // would show around the ellipse in the others.
        const auto ellipse = [&](R fill, R frame) {
            return render(QSize(200, 15), [&](QPainter* p) {
                p->setRenderHint(QPainter::Antialiasing, true);
                p->setBrush(role(style, fill));
                p->setPen(role(style, frame));
                p->drawEllipse(QRectF(handle).adjusted(0.5, 0.5, -0.5, -0.5));
            }).copy(above);
        };
        EXPECT_EQ(image.copy(above), ellipse(R::SliderHandleColor, R::SliderHandleFrameColor));

        // The split sits at the handle's centre: seen with the handle at the end.
        slider.sliderPosition = 100;
        // Only sliderPosition was moved while sliderValue is still 50, so both the rectangle and
        // the drawing have to follow the position.
        const QRect last = style->subControlRect(QStyle::CC_Slider, &slider, QStyle::SC_SliderHandle);
        const QImage full = render(QSize(200, 15), [&](QPainter* p) { style->drawComplexControl(QStyle::CC_Slider, &slider, p); });
        // Three pixels before the handle the band must still have its left colour; a split lying
        // too far to the left would show the right colour here.
        EXPECT_EQ(at(full, last.left() - 3, 7), role(style, R::SliderLeftColor));
        // The handle's rectangle, its centre column and the area above the band were all measured
        // at 50, so the position has to be put back before they are used again.
        slider.sliderPosition = 50;

        slider.state = QStyle::State_Horizontal;
        const QImage disabled = render(QSize(200, 15), [&](QPainter* p) { style->drawComplexControl(QStyle::CC_Slider, &slider, p); });
        EXPECT_EQ(at(disabled, c, handle.center().y()), role(style, R::SliderDisableHandleColor));
        EXPECT_EQ(disabled.copy(above), ellipse(R::SliderDisableHandleColor, R::SliderDisableHandleFrameColor));
    }
    // A groove brush replaces both colours, unless it is solid transparent.
    ModernDarkShadow* style = install("ModernDarkShadow");
    GrooveSliderStyleOption grooved;
    grooved.rect = QRect(0, 0, 200, 15);
    grooved.palette = QApplication::palette();
    grooved.state = QStyle::State_Enabled | QStyle::State_Horizontal;
    grooved.subControls = QStyle::SC_All;
    grooved.maximum = 100;
    grooved.sliderPosition = 50;
    // The brush has not been touched yet, so this render shows that the extended option alone
    // leaves the usual colours in place.
    const QImage untouched = render(QSize(200, 15), [&](QPainter* p) { style->drawComplexControl(QStyle::CC_Slider, &grooved, p); });
    EXPECT_EQ(at(untouched, 30, 7), role(style, R::SliderLeftColor));
    grooved.grooveBrush = QBrush(QColor(200, 10, 20));
    const QImage brushed = render(QSize(200, 15), [&](QPainter* p) { style->drawComplexControl(QStyle::CC_Slider, &grooved, p); });
    // The same colour is expected on both sides of the handle, so with a brush set the split no
    // longer shows.
    EXPECT_EQ(at(brushed, 30, 7), QColor(200, 10, 20));
    EXPECT_EQ(at(brushed, 170, 7), QColor(200, 10, 20));
    // A vertical slider: the band runs down columns 5 to 9.
    QStyleOptionSlider vertical;
    // The size is the horizontal one turned round, and the state omits State_Horizontal to agree
    // with the orientation. The left colour belongs above the handle and the right colour below
    // it.
    vertical.rect = QRect(0, 0, 15, 200);
    vertical.palette = QApplication::palette();
    vertical.orientation = Qt::Vertical;
    vertical.state = QStyle::State_Enabled;
    vertical.subControls = QStyle::SC_All;
    vertical.maximum = 100;
    vertical.sliderPosition = 50;
    const QImage down = render(QSize(15, 200), [&](QPainter* p) { style->drawComplexControl(QStyle::CC_Slider, &vertical, p); });
    EXPECT_EQ(at(down, 4, 30), StyleTest::probeBackground());
    EXPECT_EQ(at(down, 7, 30), role(style, R::SliderLeftColor));
    EXPECT_EQ(at(down, 7, 170), role(style, R::SliderRightColor));
    EXPECT_EQ(at(down, 10, 170), StyleTest::probeBackground());
}

// Tests textGlowImage on its own with hand-placed pixels, so that the falloff can be worked out
// exactly. The hover test further down applies the same formula to real text.
TEST(ShadowComplex, GlowFormula)
{
    // One ink pixel in the middle of a 21 x 21 image, radius 5.
    QImage text(21, 21, QImage::Format_ARGB32);
    text.fill(Qt::transparent);
    text.setPixel(10, 10, qRgba(255, 255, 255, 255));
    // 0x14FFFFFF is the largest pixel value with alpha 20 and 0x15000000 the smallest with alpha
    // 21. They are neighbours, so the pair pins the ink threshold exactly.
    text.setPixel(0, 0, 0x14FFFFFF);  // alpha 20: not ink
    text.setPixel(20, 20, 0x15000000); // alpha 21: ink
    const QColor colour(10, 200, 30);
    const QImage glow = textGlowImage(text, 5, colour);
    // d is the squared distance to the nearest ink, and 36 is (5 + 1) squared. For d = 9 the root
    // is 0.5, k is 1 and the alpha 128. For d = 1 the root is 1/6, k is 1/3 and the alpha 128 / 9,
    // rounded to 14; d = 25 gives 14 again, as the curve is symmetric.
    const auto expected = [](int d) {
        if (d < 1 || d >= 36)
            return 0;
        const double k = 1 - 2 * std::fabs(0.5 - std::sqrt(d / 36.0));
        return int(std::lround(k * k * 128));
    };
    // Ink pixels themselves stay clear: the result holds only the halo.
    EXPECT_EQ(qAlpha(glow.pixel(10, 10)), 0);
    EXPECT_EQ(qAlpha(glow.pixel(20, 20)), 0);
    // Distances 1 .. 5 along a row and a diagonal; halfway (d = 9) is brightest.
    for (const QPoint& p : {QPoint(11, 10), QPoint(12, 10), QPoint(13, 10), QPoint(14, 10), QPoint(15, 10),
                            QPoint(13, 13), QPoint(14, 14), QPoint(15, 15), QPoint(7, 8)}) {
        // The distance is taken to the middle pixel only, which works because the ink in the far
        // corner is no nearer to any of these points. (15, 15) has d = 50: it is inside the square
        // around the ink but beyond the circle, so 0 is expected.
        const int d = (p.x() - 10) * (p.x() - 10) + (p.y() - 10) * (p.y() - 10);
        SCOPED_TRACE(d);
        EXPECT_EQ(qAlpha(glow.pixel(p)), expected(d));
        // QColor drops the alpha of a QRgb, so this compares the colour alone. It must be right
        // even at (15, 15), where the alpha is 0.
        EXPECT_EQ(QColor(glow.pixel(p)).rgb(), colour.rgb());
    }
    // A plain number checks the peak independently of the formula above.
    EXPECT_EQ(qAlpha(glow.pixel(13, 10)), 128);
    EXPECT_EQ(qAlpha(glow.pixel(16, 10)), 0); // outside the square
    // Near the ink of alpha 21 in the corner (d = 2): glows.
    EXPECT_EQ(qAlpha(glow.pixel(19, 19)), expected(2));
    // The faint pixel is neither ink nor near any, so it receives no glow itself, and its
    // neighbour shows that it casts none.
    EXPECT_EQ(qAlpha(glow.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(glow.pixel(1, 0)), 0); // nothing glows round alpha 20
}

// Recomputes the glow for every clear pixel by searching for the nearest ink, then compares the
// hovered button with the result. It needs a render of the button on a transparent image to know
// where the ink is.
TEST(ShadowComplex, TextOnlyButtonGlowsWhenHoveredAndEnabled)
{
    ModernDarkShadow* style = install("ModernDarkShadow");
    QWidget none;
    none.setProperty("vorlaShape", "None");
    // A fixed vertical policy selects the centred, unwrapped label of shape "None", as the table
    // in ShapedButtonLabels shows.
    none.setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QStyleOptionToolButton button = toolButtonOption(QSize(90, 30), Qt::ToolButtonTextOnly, QStringLiteral("Glow"));
    QFont font = QApplication::font();
    font.setPixelSize(16);
    font.setBold(true);
    button.font = font;
    const QStyle::State on = QStyle::State_Enabled;
    // The lambda writes the state into the shared option, which keeps it afterwards. Code that
    // uses the option directly has to set the state again first.
    const auto draw = [&](QStyle::State state) {
        button.state = state;
        return render(QSize(90, 30), [&](QPainter* p) { style->drawComplexControl(QStyle::CC_ToolButton, &button, p, &none); });
    };
    const QImage plain = draw(on);
    const QImage hovered = draw(on | QStyle::State_MouseOver);
    EXPECT_NE(hovered, plain);
    EXPECT_EQ(draw(QStyle::State_MouseOver), draw(QStyle::State_None)); // disabled: no glow

    // The text alone, as the glow sees it: the plain button on a clear image.
    QImage clear(90, 30, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    {
        // The last call to draw() left the option without State_Enabled, and disabled text need
        // not look like the enabled text that the glow is built from.
        button.state = on;
        QPainter p(&clear);
        style->drawComplexControl(QStyle::CC_ToolButton, &button, &p, &none);
    }
    // The threshold below is applied to unpremultiplied values, while the painting was done in the
    // premultiplied format.
    const QImage ink = clear.convertToFormat(QImage::Format_ARGB32);
    const QColor glowColour = role(style, R::ProductModeHoveredColor);
    // These counters guard against an empty pass: had no text been drawn, the loops would find no
    // ink and the glow would go unchecked.
    int sampled = 0, inked = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 90; ++x) {
            const QRgb value = ink.pixel(x, y);
            // Comparing the whole ARGB value works because alpha is the top byte: anything above
            // 0x14FFFFFF has an alpha of at least 21.
            if (value > 0x14FFFFFFu) {
                // Ink is never tinted.
                ++inked;
                EXPECT_EQ(at(hovered, x, y), at(plain, x, y)) << x << "," << y;
                continue;
            }
            // Pixels with alpha 1 to 20 are neither ink nor clear. The text adds to their colour
            // too, so a simple blend of glow over background would not predict them.
            if (qAlpha(value) != 0)
                continue;
            // If the window holds no ink, d stays at INT_MAX, alpha stays 0 and the expected
            // colour is the bare background. This also proves that the glow reaches no further
            // than it should.
            int d = INT_MAX;
            // The window spans 5 pixels each way and is cut off at the edges of the 90 x 30 image.
            for (int yy = std::max(0, y - 5); yy <= std::min(29, y + 5); ++yy)
                for (int xx = std::max(0, x - 5); xx <= std::min(89, x + 5); ++xx)
                    if (ink.pixel(xx, yy) > 0x14FFFFFFu)
                        d = std::min(d, (xx - x) * (xx - x) + (yy - y) * (yy - y));
            int alpha = 0;
            if (d >= 1 && d < 36) {
                const double k = 1 - 2 * std::fabs(0.5 - std::sqrt(d / 36.0));
                alpha = int(std::lround(k * k * 128));
            }
            ++sampled;
            // The alpha becomes an opacity by division by 255, so the brightest glow, 128, covers
            // about half of the background. One step of tolerance allows for rounding.
            EXPECT_TRUE(near(at(hovered, x, y), blend(StyleTest::probeBackground(), glowColour, alpha / 255.0), 1))
                << x << "," << y << " d " << d;
        }
    EXPECT_GT(inked, 20);
    EXPECT_GT(sampled, 500);
}

// Uses a Recording to read the rectangle, flags and colour handed to drawItemText, so the label
// layout is checked without depending on how a font renders.
TEST(ShadowComplex, ShapedButtonLabels)
{
    StyleTest::app();
    auto* recording = new Recording;
    applyStyle(recording, 1.0);
    QStyleOptionToolButton button = toolButtonOption(QSize(90, 40), Qt::ToolButtonTextOnly, QStringLiteral("Label"));
    button.state = QStyle::State_Enabled;
    struct Case {
        const char* shape;
        Qt::ToolButtonStyle style;
        QSizePolicy::Policy vertical;
        QRect rect;
        int flags;
        bool white;
    };
    const int centred = Qt::AlignCenter;
    // The button is 90 x 40. Shape "None" gives up 3 rows at the bottom, and with a policy that is
    // not fixed its text also starts 5 pixels in and wraps. "AboutButton" ends 10 rows early and
    // is the one case in white. The null rectangle in the last case means that no text may be
    // drawn.
    const Case cases[] = {
        {"ToolButton", Qt::ToolButtonTextBesideIcon, QSizePolicy::Preferred, QRect(0, 0, 90, 40), centred, false},
        {"ToolType", Qt::ToolButtonTextUnderIcon, QSizePolicy::Preferred, QRect(0, 0, 90, 40),
         int(Qt::AlignBottom | Qt::AlignHCenter), false},
        {"None", Qt::ToolButtonTextOnly, QSizePolicy::Fixed, QRect(0, 0, 90, 37), centred, false},
        {"None", Qt::ToolButtonTextOnly, QSizePolicy::Preferred, QRect(5, 0, 85, 37),
         int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextWordWrap, false},
        {"AboutButton", Qt::ToolButtonTextBesideIcon, QSizePolicy::Preferred, QRect(0, 0, 90, 30),
         int(Qt::AlignHCenter | Qt::AlignBottom), true},
        {"ToolButton", Qt::ToolButtonIconOnly, QSizePolicy::Preferred, QRect(), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shape) + " " + std::to_string(int(c.style)));
        QWidget widget;
        widget.setProperty("vorlaShape", c.shape);
        // Only the vertical policy varies, and it is what separates the two "None" cases.
        widget.setSizePolicy(QSizePolicy::Preferred, c.vertical);
        button.toolButtonStyle = c.style;
        recording->texts.clear();
        render(QSize(90, 40), [&](QPainter* p) { recording->drawComplexControl(QStyle::CC_ToolButton, &button, p, &widget); });
        if (c.rect.isNull()) {
            EXPECT_TRUE(recording->texts.isEmpty());
            continue;
        }
        ASSERT_EQ(recording->texts.size(), 1);
        EXPECT_EQ(recording->texts[0].rect, c.rect);
        // The mnemonic flags are masked out, since they only say how an ampersand is shown and
        // have no bearing on the layout.
        EXPECT_EQ(recording->texts[0].flags & ~int(Qt::TextShowMnemonic | Qt::TextHideMnemonic), c.flags);
        // Two truth values are compared, so the check also fails if a label that should not be
        // white turns out white.
        EXPECT_EQ(recording->texts[0].buttonText == QColor(Qt::white), c.white);
    }
}

// Compares a shaped and a plain tool button with keyboard focus. They differ in the ring's corners
// and in its opacity.
TEST(ShadowComplex, FocusRings)
{
    ModernDarkShadow* style = install("ModernDarkShadow");
    const QColor focus = role(style, R::OnKeyBoardFocusColor);
    // The text is empty at first, so the shaped button shows only its panel and ring and no glyph
    // can fall on a sample point.
    QStyleOptionToolButton button = toolButtonOption(QSize(60, 30), Qt::ToolButtonTextOnly, QString());
    const auto draw = [&](QStyle::State state, const QWidget* widget) {
        button.state = state;
        return render(QSize(60, 30), [&](QPainter* p) { style->drawComplexControl(QStyle::CC_ToolButton, &button, p, widget); });
    };
    // A shaped button: a rounded 2-pixel ring at 70 % over its panel.
    QWidget shaped;
    shaped.setProperty("vorlaShape", "ToolButton");
    // The ring is translucent, so the expected colour depends on the panel beneath it. This render
    // supplies that colour for each point: a channel of 100 under a focus channel of 200 becomes
    // 170.
    const QImage plainShaped = draw(QStyle::State_Enabled, &shaped);
    const QImage focusedShaped = draw(QStyle::State_Enabled | QStyle::State_HasFocus, &shaped);
    // The 2-pixel pen runs along a line one pixel in: it covers the outer
    // two pixels.
    for (const QPoint& p : {QPoint(0, 15), QPoint(1, 15), QPoint(30, 0), QPoint(30, 1), QPoint(58, 15), QPoint(59, 15)})
        EXPECT_TRUE(near(at(focusedShaped, p.x(), p.y()), blend(at(plainShaped, p.x(), p.y()), focus, 0.7), 2))
            << p.x() << "," << p.y() << " " << at(focusedShaped, p.x(), p.y()).name().toStdString();
    EXPECT_EQ(at(focusedShaped, 0, 0), at(plainShaped, 0, 0)); // rounded corner
    EXPECT_EQ(at(focusedShaped, 3, 15), at(plainShaped, 3, 15));
    // The middle must be unchanged as well, so the ring is drawn without a fill.
    EXPECT_EQ(at(focusedShaped, 30, 15), at(plainShaped, 30, 15));

    // A plain button: a square ring at full opacity.
    button.text = QStringLiteral("Go");
    QWidget plain;
    const QImage focusedPlain = draw(QStyle::State_Enabled | QStyle::State_HasFocus, &plain);
    for (const QPoint& p : {QPoint(0, 15), QPoint(1, 15), QPoint(0, 0), QPoint(1, 1), QPoint(59, 29), QPoint(30, 0)})
        EXPECT_EQ(at(focusedPlain, p.x(), p.y()), focus) << p.x() << "," << p.y();
    // Column 2 is the first inside the ring, which limits it to two pixels here too.
    EXPECT_NE(at(focusedPlain, 2, 15), focus);
}

// Follows the highlight colour through the recorded palettes: first into the button's text, then
// into the arrow of a menu button.
TEST(ShadowComplex, PlainToolButtonHoverColours)
{
    StyleTest::app();
    auto* recording = new Recording;
    applyStyle(recording, 1.0);
    QStyleOptionToolButton button = toolButtonOption(QSize(60, 24), Qt::ToolButtonTextOnly, QStringLiteral("Tool"));
    // An unusual colour is set in the option's palette only. Finding it again under another role
    // shows that the style copied it there from HighlightedText.
    button.palette.setColor(QPalette::HighlightedText, QColor(250, 1, 2));
    for (const QStyle::State state : {QStyle::State(QStyle::State_Enabled | QStyle::State_MouseOver),
                                      QStyle::State(QStyle::State_Enabled), QStyle::State(QStyle::State_MouseOver)}) {
        button.state = state;
        recording->texts.clear();
        render(QSize(60, 24), [&](QPainter* p) { recording->drawComplexControl(QStyle::CC_ToolButton, &button, p); });
        ASSERT_EQ(recording->texts.size(), 1);
        // Hover alone is not enough: the third state is hovered but disabled and must keep the
        // ordinary text colour.
        const bool highlighted = (state & QStyle::State_Enabled) && (state & QStyle::State_MouseOver);
        EXPECT_EQ(recording->texts[0].buttonText == QColor(250, 1, 2), highlighted) << int(state);
    }

    // A menu button's arrow (drawn in Dark) takes the highlight in a top
    // bar, and in a tool bar while hovered.
    button.features = QStyleOptionToolButton::HasMenu;
    struct Case {
        const char* parentShape;
        QStyle::State state;
        bool highlighted;
    };
    const QStyle::State on = QStyle::State_Enabled;
    // A top bar highlights the arrow even without hover, but not when disabled. A tool bar needs
    // the hover, and with an empty shape on the parent even hover has no effect.
    for (const Case& c : {Case{"TopBar", on, true}, Case{"ToolBar", on | QStyle::State_MouseOver, true},
                          Case{"ToolBar", on, false}, Case{"", on | QStyle::State_MouseOver, false},
                          Case{"TopBar", QStyle::State_None, false}}) {
        SCOPED_TRACE(std::string(c.parentShape) + " " + std::to_string(int(c.state)));
        QWidget parent;
        parent.setProperty("vorlaShape", c.parentShape);
        // The shape is set on the parent and not on the button's own widget, so the style has to
        // look one level up. The child is declared last and so destroyed first, which detaches it
        // before the parent would delete its children.
        QWidget child(&parent);
        button.state = c.state;
        recording->arrows.clear();
        render(QSize(60, 24), [&](QPainter* p) { recording->drawComplexControl(QStyle::CC_ToolButton, &button, p, &child); });
        ASSERT_EQ(recording->arrows.size(), 1);
        EXPECT_EQ(recording->arrows[0] == QColor(250, 1, 2), c.highlighted);
    }
}

// Passes a bare QStyleOptionComplex to controls that need their own option type, and checks that
// neither the image nor the painter's pen changes.
TEST(ShadowComplex, WrongOptionsDrawNothingAndOthersPassOn)
{
    ModernDarkShadow* style = install("ModernDarkShadow");
    QStyleOptionComplex plain;
    plain.rect = QRect(0, 0, 40, 20);
    plain.palette = QApplication::palette();
    // The focus state is set on purpose: a focus ring drawn without regard to the option's type
    // would show up in the image.
    plain.state = QStyle::State_Enabled | QStyle::State_HasFocus;
    // The last entry lies in the range that Qt reserves for custom controls, so it covers a
    // control that is not one of Qt's own.
    for (const QStyle::ComplexControl control :
         {QStyle::CC_SpinBox, QStyle::CC_ComboBox, QStyle::CC_ScrollBar, QStyle::CC_Slider, QStyle::CC_ToolButton,
          QStyle::ComplexControl(QStyle::CC_CustomBase + 10)}) {
        SCOPED_TRACE(int(control));
        EXPECT_TRUE(StyleTest::untouched(render(QSize(40, 20), [&](QPainter* p) {
            const QPen pen(QColor(9, 8, 7));
            p->setPen(pen);
            style->drawComplexControl(control, &plain, p);
            EXPECT_EQ(p->pen(), pen);
        })));
    }
    // The news button still gets the flat style's focus frame.
    Vorla::GUI::NewsButtonStyleOption news;
    news.rect = QRect(0, 0, 40, 20);
    news.palette = QApplication::palette();
    news.state = QStyle::State_Enabled | QStyle::State_HasFocus;
    const QImage image = render(QSize(40, 20), [&](QPainter* p) {
        style->drawComplexControl(QStyle::ComplexControl(QStyle::CC_CustomBase + 2), &news, p);
    });
    // Only the presence of some drawing is required here, not its colours or shape.
    EXPECT_FALSE(StyleTest::untouched(image));
}
