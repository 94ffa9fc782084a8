// The modern styles' classes, polish and geometry answers at scales 1 and 1.5.
#include "StyleTestSupport.h"

#include "styles/ModernStyle.h"
#include "styles/Style.h"
#include "styles/StyleOptions.h"
#include "styles/VorlaOldStyle.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Vorla::Style;

namespace {

// Turns a plain number into one of the styles' own pixel metrics, which lie past PM_CustomBase
// where Qt's numbers end. The number has to match the one the style answers to: custom(27) asked
// with a progress bar option, for example, gives a quarter of the bar's width.
constexpr QStyle::PixelMetric custom(int n) { return QStyle::PixelMetric(QStyle::PM_CustomBase + n); }

// Makes a style that is never installed in the application. The scale is set on the object itself,
// so 1.5 works here although applyStyle is capped, and two styles at different scales can live
// side by side. The application object comes first, because styles need one. The caller owns the
// result.
template <typename T = ModernDarkShadow>
std::unique_ptr<T> styleAt(double scale)
{
    StyleTest::app();
    auto style = std::make_unique<T>();
    style->setScale(scale);
    return style;
}

// Installs a new style of the name at scale 1 (the offscreen screen caps
// every scale at 1).
QStyle* install(const char* name)
{
    // Unlike styleAt, this goes through applyStyle, so QApplication::style() and the free
    // functions such as extendedColor speak for the new style, and live widgets are polished by
    // it.
    StyleTest::app();
    QStyle* style = createStyle(name);
    applyStyle(style, 1.0);
    return style;
}

} // namespace

// Builds each style by name, checks what the object says of itself, then applies it, because
// isModernStyle and isDarkShadowTheme take no argument and answer for the style in use.
TEST(ModernStyle, FactoryBuildsEveryClassByName)
{
    StyleTest::app();
    struct Case {
        const char* name;
        const char* folder;
        bool modern;
        bool darkShadow;
    };
    // The two flags are separate: ModernStyle and ModernGray are modern without being dark shadow
    // themes, while ModernLightShadow counts as one in spite of its name. VorlaOldStyle has its
    // resources outside the :/Styles/ folder. The paths end in a slash, so a file name can be
    // appended directly.
    for (const Case& c : {Case{"VorlaStyle", ":/Styles/VorlaStyle/", false, false},
                          Case{"MidStyle", ":/Styles/MidStyle/", false, false},
                          Case{"DarkStyle", ":/Styles/DarkStyle/", false, false},
                          Case{"VorlaOldStyle", ":/OldStyle/", false, false},
                          Case{"ModernStyle", ":/Styles/ModernStyle/", true, false},
                          Case{"ModernGray", ":/Styles/ModernGray/", true, false},
                          Case{"ModernDarkShadow", ":/Styles/ModernDarkShadow/", true, true},
                          Case{"ModernLightShadow", ":/Styles/ModernLightShadow/", true, true},
                          Case{"ModernMidShadow", ":/Styles/ModernMidShadow/", true, true}}) {
        SCOPED_TRACE(c.name);
        QStyle* style = createStyle(c.name);
        EXPECT_EQ(style->objectName(), c.name);
        EXPECT_EQ(style->property("ResourcePath").toString(), c.folder);
        // The meta-object gives the full name with its namespaces. A style class without its own
        // Q_OBJECT would report its base class here.
        EXPECT_EQ(QString(style->metaObject()->className()), QString("Vorla::Style::") + c.name);
        applyStyle(style, 1.0);
        EXPECT_EQ(isModernStyle(), c.modern);
        EXPECT_EQ(isDarkShadowTheme(), c.darkShadow);
    }
    // The last case left both flags true, so this shows that they follow the current style and do
    // not stick once a style from Qt replaces ours.
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    EXPECT_FALSE(isModernStyle());
    EXPECT_FALSE(isDarkShadowTheme());
}

// Asks the same metrics at both scales. Where the two columns are equal the value does not scale;
// where a scaled value has a fraction it is cut off, as with the slider minimum, 25 * 1.5 = 37.5,
// giving 37.
TEST(ModernStyle, PixelMetricTable)
{
    StyleTest::app();
    QWidget plain;
    QWidget big, mini;
    // The width of a scroll bar depends on this property of the widget, so the same metric has
    // three answers in the table.
    big.setProperty("vorlaShape", "ScrollBig");
    mini.setProperty("vorlaShape", "ScrollMini");
    QMenu menu;
    // Layout margins differ between a top-level widget (11) and a child (9), and neither grows
    // with the scale.
    QWidget window; // a top-level widget
    QWidget inner(&window);
    struct Case {
        QStyle::PixelMetric metric;
        const QWidget* widget;
        int atOne;
        int atOneAndHalf;
    };
    // The scroll bar extents grow by less than the scale itself: 12 becomes 16 at 1.5, not 18.
    const Case cases[] = {
        {QStyle::PM_ScrollBarExtent, &plain, 12, 16},
        {QStyle::PM_ScrollBarExtent, &big, 14, 19},
        {QStyle::PM_ScrollBarExtent, &mini, 10, 13},
        {QStyle::PM_ScrollBarSliderMin, &plain, 25, 37},
        {QStyle::PM_SliderThickness, &plain, 15, 22},
        {QStyle::PM_SliderLength, &plain, 13, 19},
        {custom(16), &plain, 233, 233},
        {custom(19), &plain, 40, 60},
        {custom(24), &plain, 80, 80},
        {custom(27), &plain, 82, 82},
        {QStyle::PM_DefaultFrameWidth, &menu, 1, 1},
        {QStyle::PM_DefaultFrameWidth, &plain, 2, 3},
        {QStyle::PM_TabBarTabVSpace, &plain, -1, -1},
        {QStyle::PM_SplitterWidth, &plain, 0, 0},
        {QStyle::PM_LayoutLeftMargin, &window, 11, 11},
        {QStyle::PM_LayoutLeftMargin, &inner, 9, 9},
        {QStyle::PM_CheckBoxLabelSpacing, &plain, 7, 7},
        {QStyle::PM_ButtonMargin, &plain, 6, 9},
        {QStyle::PM_MenuButtonIndicator, &plain, 12, 18},
    };
    for (double s : {1.0, 1.5}) {
        auto style = styleAt(s);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "metric " << int(c.metric) << " at " << s);
            EXPECT_EQ(style->pixelMetric(c.metric, nullptr, c.widget), s == 1.0 ? c.atOne : c.atOneAndHalf);
        }
        // A quarter of a busy bar's width.
        QStyleOptionProgressBar bar;
        // With a progress bar option the answer comes from the bar and replaces the fixed 82 of
        // the table. It is the same at both scales.
        bar.rect = QRect(0, 0, 100, 10);
        EXPECT_EQ(style->pixelMetric(custom(27), &bar), 25);
        bar.rect = QRect(0, 0, 102, 10);
        EXPECT_EQ(style->pixelMetric(custom(27), &bar), 26); // 25.5 rounds up
        // The title bar height follows the font but never drops below 30.
        EXPECT_GE(style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &plain), 30);
        // Without a widget there is no font to follow, so the floor itself comes back, and it
        // stays 30 at scale 1.5 too.
        EXPECT_EQ(style->pixelMetric(QStyle::PM_TitleBarHeight), 30);
        QWidget tall;
        QFont font = tall.font();
        // A font of 60 pixels has a line spacing well above 30, so here the font decides and not
        // the floor.
        font.setPixelSize(60);
        tall.setFont(font);
        EXPECT_EQ(style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &tall), tall.fontMetrics().lineSpacing());
        // With a tab option the vertical space of the tab's shape.
        QStyleOptionTab tab;
        // The table above gets -1 for this metric because it passes no option. With one, a rounded
        // tab gives 12 and a triangular tab 6, or 18 and 9 at scale 1.5.
        tab.shape = QTabBar::RoundedNorth;
        EXPECT_EQ(style->pixelMetric(QStyle::PM_TabBarTabVSpace, &tab), int(12 * s));
        tab.shape = QTabBar::TriangularNorth;
        EXPECT_EQ(style->pixelMetric(QStyle::PM_TabBarTabVSpace, &tab), int(6 * s));
        // The check box and radio images give the indicators.
        EXPECT_GT(style->pixelMetric(QStyle::PM_IndicatorWidth), 0);
        EXPECT_GT(style->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight), 0);
    }
    // The flat style's own values where the dark one differs.
    auto flat = styleAt<ModernStyle>(1.5);
    // The same custom number has a value for each style: 62 here against 80 in the dark one.
    EXPECT_EQ(flat->pixelMetric(custom(24)), 62);
    EXPECT_EQ(flat->pixelMetric(QStyle::PM_SplitterWidth), 1);
    EXPECT_EQ(flat->pixelMetric(QStyle::PM_CheckBoxLabelSpacing), 8);
    // The classic style's navigator width, scaled.
    auto classic = styleAt<VorlaStyle>(1.5);
    // This is the metric that stays at 233 for the dark style at both scales.
    EXPECT_EQ(classic->pixelMetric(custom(16)), 199);
}

// Pins the order in which the icon size is chosen: a usable vorlaIconSize first, then the size for
// the vorlaShape, then 16. The result is scaled and cut off, so 29 gives 43 and 21 gives 31 at
// scale 1.5.
TEST(ModernStyle, SmallIconSize)
{
    StyleTest::app();
    QWidget sized, shaped, other, none;
    // Width and height differ to show which one counts: the metric is a single number and takes
    // the height, 18.
    sized.setProperty("vorlaIconSize", QSize(20, 18));
    // A size with no width is passed over although its height is set, so the shape decides and the
    // answer is 29 and not 18.
    shaped.setProperty("vorlaIconSize", QSize(0, 18));
    shaped.setProperty("vorlaShape", "ToolButton");
    other.setProperty("vorlaShape", "PushLeft");
    for (double s : {1.0, 1.5}) {
        auto style = styleAt(s);
        const auto metric = [&](const QWidget* w) { return style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, w); };
        EXPECT_EQ(metric(&sized), int(18 * s));
        EXPECT_EQ(metric(&shaped), int(29 * s));
        EXPECT_EQ(metric(&other), int(21 * s));
        EXPECT_EQ(metric(&none), int(16 * s));
        EXPECT_EQ(metric(nullptr), int(16 * s));
    }
}

// Checks how each kind of widget turns the size of its contents into its own size. Some add
// padding, some raise the contents to a minimum, and some ignore them. Parts of a sum are scaled
// and cut off one by one, so the expected values must be added up in the same way.
TEST(ModernStyle, ContentsSizes)
{
    for (double s : {1.0, 1.5}) {
        SCOPED_TRACE(s);
        auto style = styleAt(s);
        const int sixteen = int(16 * s);

        QPushButton push;
        QStyleOptionButton button;
        button.initFrom(&push);
        // Contents this small fall below the minimum, which is 76 by 22, or 114 by 32 at scale
        // 1.5. The wider contents below get 12 scaled pixels on each side instead: 124 and 136.
        EXPECT_EQ(style->sizeFromContents(QStyle::CT_PushButton, &button, QSize(10, 5), &push),
                  QSize(int(76 * s), s == 1.0 ? 22 : 32));
        EXPECT_EQ(style->sizeFromContents(QStyle::CT_PushButton, &button, QSize(100, 5), &push).width(),
                  100 + 2 * int(12 * s));
        // Only the widget gets the text, not the option, so the style must read it from the
        // widget. A text adds 10 scaled pixels: 100 + 10 + 24 = 134, or 115 + 36 = 151 at scale
        // 1.5.
        push.setText("Run");
        EXPECT_EQ(style->sizeFromContents(QStyle::CT_PushButton, &button, QSize(100, 5), &push).width(),
                  int(100 + 10 * s) + 2 * int(12 * s));
        // This shape keeps the wide padding on one side and has 1 scaled pixel on the other. At
        // 1.5 that is 115 + 1 + 18 = 134, with the 1.5 cut off to 1.
        push.setProperty("vorlaShape", "PushLeft");
        EXPECT_EQ(style->sizeFromContents(QStyle::CT_PushButton, &button, QSize(100, 5), &push).width(),
                  int(100 + 10 * s) + int(1 * s) + int(12 * s));

        QSpinBox spinWidget;
        QStyleOptionSpinBox spin;
        spin.initFrom(&spinWidget);
        // A spin box has a fixed size. The contents of 300 by 40 are larger than the answer on
        // purpose, to show that they are ignored.
        EXPECT_EQ(style->sizeFromContents(QStyle::CT_SpinBox, &spin, QSize(300, 40), &spinWidget),
                  s == 1.0 ? QSize(80, 23) : QSize(120, 33));

        QProgressBar barWidget;
        QStyleOptionProgressBar bar;
        bar.initFrom(&barWidget);
        // initFrom does not fill in the orientation, so it is set by hand. The fixed thickness is
        // the height of a horizontal bar and the width of a vertical one.
        bar.orientation = Qt::Horizontal;
        EXPECT_EQ(style->sizeFromContents(QStyle::CT_ProgressBar, &bar, QSize(50, 5), &barWidget).height(),
                  s == 1.0 ? 19 : 28);
        bar.orientation = Qt::Vertical;
        EXPECT_EQ(style->sizeFromContents(QStyle::CT_ProgressBar, &bar, QSize(5, 50), &barWidget).width(),
                  s == 1.0 ? 19 : 28);

        QComboBox comboWidget;
        QStyleOptionComboBox combo;
        combo.initFrom(&comboWidget);
        const QSize comboSize = style->sizeFromContents(QStyle::CT_ComboBox, &combo, QSize(60, 10), &comboWidget);
        // 23 * 1.5 = 34.5 goes up to 35 here, while the progress bar above has 28.5 cut off to 28.
        EXPECT_EQ(comboSize.height(), s == 1.0 ? 23 : 35);
        // Above scale 1 the text keeps room beside the arrow strip, which
        // grows with the scale.
        if (s > 1.0) {
            // At scale 1.5 this is 60 for the text, 24 for the strip and 9 on each side, 102 in
            // all.
            EXPECT_GE(comboSize.width(), 60 + int(std::lround(16 * s)) + 2 * int(std::lround(6 * s)));
        }
        // The property adds 20 scaled pixels to the width found before, so 30 at scale 1.5.
        comboWidget.setProperty("fixedWidthTwinCombo", true);
        EXPECT_EQ(style->sizeFromContents(QStyle::CT_ComboBox, &combo, QSize(60, 10), &comboWidget).width(),
                  comboSize.width() + int(20 * s));

        QStyleOptionSlider slider;
        slider.orientation = Qt::Vertical;
        EXPECT_EQ(style->sizeFromContents(QStyle::CT_Slider, &slider, QSize(4, 100)).width(), int(15 * s));
        slider.orientation = Qt::Horizontal;
        QScrollBar scroll(Qt::Horizontal);
        // The property takes one pixel off the height: 8 + 4 - 1 = 11, or 12 + 4 - 1 = 15 at scale
        // 1.5. The length is the slider minimum made odd by setting its lowest bit, 25 or 37.
        scroll.setProperty("noDownBorder", true);
        EXPECT_EQ(style->sizeFromContents(QStyle::CT_ScrollBar, &slider, QSize(4, 4), &scroll),
                  QSize(int(25 * s) | 1, int(8 * s) + 4 - 1));

        QStyleOptionHeader header;
        // The height does not depend on the contents: 40 comes in, and 16 or 24 goes out.
        EXPECT_EQ(style->sizeFromContents(QStyle::CT_HeaderSection, &header, QSize(40, 40)).height(), sixteen);

        // A splitter handle of the dark style is narrower than 4: 3 pixels.
        EXPECT_EQ(style->sizeFromContents(QStyle::CT_Splitter, &button, QSize(9, 9)), QSize(3, 3));
    }

    // A shaped tool button is exactly as large as its icon.
    auto style = styleAt(1.0);
    QToolButton tool;
    tool.setProperty("vorlaShape", "ToolButton");
    // The image, at 24, differs from the contents size of 40 passed below, so the answer shows
    // which of the two was used.
    QPixmap image(24, 24);
    image.fill(Qt::red);
    tool.setIcon(QIcon(image));
    QStyleOptionToolButton option;
    option.initFrom(&tool);
    EXPECT_EQ(style->sizeFromContents(QStyle::CT_ToolButton, &option, QSize(40, 40), &tool), QSize(24, 24));
    // The option is not filled again after this call, so the popup mode has to come from the
    // widget. The menu arrow widens the button and leaves its height alone.
    tool.setPopupMode(QToolButton::MenuButtonPopup);
    EXPECT_EQ(style->sizeFromContents(QStyle::CT_ToolButton, &option, QSize(40, 40), &tool),
              QSize(24 + style->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, &tool), 24));
    QToolButton empty;
    // The word None still counts as a shape. This button has no icon, so its icon size is used in
    // place of an image's.
    empty.setProperty("vorlaShape", "None");
    empty.setIconSize(QSize(13, 11));
    EXPECT_EQ(style->sizeFromContents(QStyle::CT_ToolButton, &option, QSize(40, 40), &empty), QSize(13, 11));
    // Without the property the style leaves the size to Qt's common style.
    QToolButton unshaped;
    unshaped.setIcon(QIcon(image));
    EXPECT_EQ(style->sizeFromContents(QStyle::CT_ToolButton, &option, QSize(40, 40), &unshaped),
              QCommonStyle().sizeFromContents(QStyle::CT_ToolButton, &option, QSize(40, 40), &unshaped));
}

// Hints come back as plain integers whatever they stand for, so flags and enum values are compared
// as numbers. The second half covers the window mask, which is returned through an extra object
// and not through the result.
TEST(ModernStyle, StyleHints)
{
    auto style = styleAt(1.0);
    EXPECT_EQ(style->styleHint(QStyle::SH_DialogButtonLayout), 2);
    EXPECT_EQ(style->styleHint(QStyle::SH_MessageBox_TextInteractionFlags), 5);
    EXPECT_EQ(style->styleHint(QStyle::SH_FormLayoutFormAlignment), 33);
    EXPECT_EQ(style->styleHint(QStyle::SH_FormLayoutLabelAlignment), 2);
    EXPECT_EQ(style->styleHint(QStyle::SH_ToolButton_PopupDelay), 400);
    EXPECT_EQ(style->styleHint(QStyle::SH_Slider_AbsoluteSetButtons), int(Qt::LeftButton));
    QStyleOptionComboBox combo;
    // The answer depends on the option: 1 for a fixed list, 0 for an editable box. With no option
    // the style cannot tell, and answers 0.
    combo.editable = false;
    EXPECT_EQ(style->styleHint(QStyle::SH_ComboBox_Popup, &combo), 1);
    combo.editable = true;
    EXPECT_EQ(style->styleHint(QStyle::SH_ComboBox_Popup, &combo), 0);
    EXPECT_EQ(style->styleHint(QStyle::SH_ComboBox_Popup), 0);
    // Hints outside the table are Qt's common answers.
    QCommonStyle common;
    EXPECT_EQ(style->styleHint(QStyle::SH_LineEdit_PasswordCharacter),
              common.styleHint(QStyle::SH_LineEdit_PasswordCharacter));
    EXPECT_EQ(style->styleHint(QStyle::SH_EtchDisabledText), common.styleHint(QStyle::SH_EtchDisabledText));

    // Window masks: square windows under the dark style, rounded under the flat one.
    QStyleOptionTitleBar title;
    title.rect = QRect(0, 0, 100, 60);
    QStyleHintReturnMask mask;
    // The region is filled beforehand, so an empty one afterwards proves that the style cleared
    // it. The flat style then writes to the same object.
    mask.region = QRegion(0, 0, 5, 5);
    EXPECT_EQ(style->styleHint(QStyle::SH_WindowFrame_Mask, &title, nullptr, &mask), 1);
    EXPECT_TRUE(mask.region.isEmpty());
    auto flat = styleAt<ModernStyle>(1.0);
    EXPECT_EQ(flat->styleHint(QStyle::SH_WindowFrame_Mask, &title, nullptr, &mask), 1);
    EXPECT_TRUE(mask.region.contains(QPoint(50, 30)));
    // The middle of the top edge belongs to the window while the corner pixels do not, so the
    // corners alone are cut away. The point (99, 59) is the last pixel of the 100 by 60 window.
    EXPECT_TRUE(mask.region.contains(QPoint(50, 0)));
    EXPECT_FALSE(mask.region.contains(QPoint(0, 0)));
    EXPECT_FALSE(mask.region.contains(QPoint(99, 59)));
    EXPECT_TRUE(mask.region.contains(QPoint(3, 3))); // the curve, not a cut square
    // Without a complex option nothing is set.
    QStyleOption plain;
    QStyleHintReturnMask untouched;
    untouched.region = QRegion(0, 0, 5, 5);
    EXPECT_EQ(flat->styleHint(QStyle::SH_WindowFrame_Mask, &plain, nullptr, &untouched), 1);
    EXPECT_EQ(untouched.region, QRegion(0, 0, 5, 5));
}

// Fills the options by hand and checks where the parts of each control lie and which part a point
// hits. Options are changed and used again along the way, so each check depends on the values set
// before it.
TEST(ModernStyle, SubControlsAndHitTests)
{
    auto style = styleAt(1.0);
    // A spin box with only a down arrow.
    QSpinBox spinWidget;
    spinWidget.setProperty("SpinBoxDownArrow", true);
    QStyleOptionSpinBox spin;
    spin.initFrom(&spinWidget);
    spin.rect = QRect(0, 0, 80, 23);
    spin.frame = true;
    spin.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame |
                       QStyle::SC_SpinBoxEditField;
    EXPECT_TRUE(style->subControlRect(QStyle::CC_SpinBox, &spin, QStyle::SC_SpinBoxUp, &spinWidget).isEmpty());
    EXPECT_EQ(style->subControlRect(QStyle::CC_SpinBox, &spin, QStyle::SC_SpinBoxDown, &spinWidget),
              QRect(80 - 16 - 2 + 1, 0, 23, 23));
    // Samples points all over the box: an up arrow that is not drawn must not react to a click
    // either.
    for (int x = 0; x < 80; x += 3)
        for (int y = 0; y < 23; y += 2)
            EXPECT_NE(style->hitTestComplexControl(QStyle::CC_SpinBox, &spin, QPoint(x, y), &spinWidget),
                      QStyle::SC_SpinBoxUp);
    EXPECT_EQ(style->hitTestComplexControl(QStyle::CC_SpinBox, &spin, QPoint(75, 10), &spinWidget),
              QStyle::SC_SpinBoxDown);

    // The combo box's arrow strip.
    QStyleOptionComboBox combo;
    // The arrow strip is 16 wide and leaves a border of one pixel: it covers 83 to 98 of 0 to 99,
    // and 21 of the 23 rows.
    combo.rect = QRect(0, 0, 100, 23);
    EXPECT_EQ(style->subControlRect(QStyle::CC_ComboBox, &combo, QStyle::SC_ComboBoxArrow), QRect(83, 1, 16, 21));
    EXPECT_EQ(style->subControlRect(QStyle::CC_ComboBox, &combo, QStyle::SC_ComboBoxEditField),
              QRect(2, 2, 82, 19));

    // Scroll bars.
    QStyleOptionSlider bar;
    bar.state = QStyle::State_Enabled | QStyle::State_Horizontal;
    bar.orientation = Qt::Horizontal;
    bar.rect = QRect(0, 0, 200, 12);
    bar.minimum = 0;
    bar.maximum = 100;
    // The slider's share of the bar is the page step over range plus page step: 200 * 100 / (100 +
    // 100) = 100 pixels.
    bar.pageStep = 100;
    bar.sliderPosition = 0;
    EXPECT_EQ(style->subControlRect(QStyle::CC_ScrollBar, &bar, QStyle::SC_ScrollBarSlider), QRect(0, 1, 100, 10));
    // Now the share would be 200 * 1 / 101, about 2 pixels, so the minimum of 25 applies. At the
    // last position the slider ends with the bar: 200 - 25 = 175.
    bar.pageStep = 1;
    bar.sliderPosition = 100;
    EXPECT_EQ(style->subControlRect(QStyle::CC_ScrollBar, &bar, QStyle::SC_ScrollBarSlider), QRect(175, 1, 25, 10));
    EXPECT_EQ(style->hitTestComplexControl(QStyle::CC_ScrollBar, &bar, QPoint(180, 5)), QStyle::SC_ScrollBarSlider);
    // There are no arrow buttons at the ends, which is why the slider can start at 0 and use the
    // full length.
    EXPECT_TRUE(style->subControlRect(QStyle::CC_ScrollBar, &bar, QStyle::SC_ScrollBarAddLine).isEmpty());
    EXPECT_TRUE(style->subControlRect(QStyle::CC_ScrollBar, &bar, QStyle::SC_ScrollBarSubLine).isEmpty());
    bar.maximum = 0; // an empty range: the slider fills the bar
    bar.sliderPosition = 0;
    EXPECT_EQ(style->subControlRect(QStyle::CC_ScrollBar, &bar, QStyle::SC_ScrollBarSlider), QRect(0, 1, 200, 10));
    // A range this large, just above half the largest int, must not upset the arithmetic; the
    // slider stays at its minimum.
    bar.maximum = 1 << 30;
    EXPECT_EQ(style->subControlRect(QStyle::CC_ScrollBar, &bar, QStyle::SC_ScrollBarSlider).width(), 25);
    // The slider is there for an enabled bar alone, so an option made by hand needs State_Enabled,
    // as set above.
    bar.state = QStyle::State_Horizontal; // disabled
    EXPECT_TRUE(style->subControlRect(QStyle::CC_ScrollBar, &bar, QStyle::SC_ScrollBarSlider).isEmpty());

    // Sliders: the handle lies over the groove and wins the hit test.
    QStyleOptionSlider slider;
    slider.orientation = Qt::Horizontal;
    // The handle is 13 wide, which leaves 113 - 13 = 100 pixels of travel, one for each step of
    // the range. Position 100 therefore puts it at x = 100.
    slider.rect = QRect(0, 0, 113, 15);
    slider.minimum = 0;
    slider.maximum = 100;
    slider.sliderPosition = 0;
    EXPECT_EQ(style->subControlRect(QStyle::CC_Slider, &slider, QStyle::SC_SliderGroove), QRect(0, 0, 113, 15));
    EXPECT_EQ(style->subControlRect(QStyle::CC_Slider, &slider, QStyle::SC_SliderHandle), QRect(0, 1, 13, 13));
    EXPECT_EQ(style->hitTestComplexControl(QStyle::CC_Slider, &slider, QPoint(5, 5)), QStyle::SC_SliderHandle);
    EXPECT_EQ(style->hitTestComplexControl(QStyle::CC_Slider, &slider, QPoint(50, 5)), QStyle::SC_SliderGroove);
    slider.sliderPosition = 100;
    EXPECT_EQ(style->subControlRect(QStyle::CC_Slider, &slider, QStyle::SC_SliderHandle), QRect(100, 1, 13, 13));

    // A checkable group box: the check box 7 pixels in from the left.
    QGroupBox groupWidget("Title");
    QStyleOptionGroupBox group;
    group.initFrom(&groupWidget);
    group.rect = QRect(0, 0, 200, 100);
    group.text = "Title";
    group.textAlignment = Qt::AlignLeft;
    group.subControls = QStyle::SC_GroupBoxCheckBox | QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    const QRect check = style->subControlRect(QStyle::CC_GroupBox, &group, QStyle::SC_GroupBoxCheckBox, &groupWidget);
    EXPECT_EQ(check.left(), 7);
    EXPECT_EQ(check.width(), style->pixelMetric(QStyle::PM_IndicatorWidth));
    const QRect label = style->subControlRect(QStyle::CC_GroupBox, &group, QStyle::SC_GroupBoxLabel, &groupWidget);
    // This comes to 4 pixels past the right side of the check box, whatever width its image has.
    EXPECT_EQ(label.left(), 7 + check.width() + 7 - 1 - 2);
    auto atOneAndHalf = styleAt(1.5);
    // 7 * 1.5 = 10.5, cut off to 10.
    EXPECT_EQ(atOneAndHalf->subControlRect(QStyle::CC_GroupBox, &group, QStyle::SC_GroupBoxCheckBox, &groupWidget)
                  .left(),
              10);
}

// Checks first where text and icon go inside a tab, then how far the page is set in from the tab
// widget's frame.
TEST(ModernStyle, TabLayoutAndTabContents)
{
    auto style = styleAt(1.0);
    // The bar needs a parent because leftTabHeaderIcon is set there and not on the bar.
    QWidget parent;
    QTabBar bar(&parent);
    QStyleOptionTab tab;
    tab.shape = QTabBar::RoundedNorth;
    tab.rect = QRect(0, 0, 100, 24);
    tab.state = QStyle::State_Enabled;
    QPixmap image(16, 16);
    image.fill(Qt::blue);
    tab.icon = QIcon(image);
    tab.iconSize = QSize(16, 16);
    QRect text, icon;
    style->tabLayout(&tab, &bar, &text, &icon);
    // The text starts after a margin of 4, the icon's 16 and another 4, and ends 4 before the
    // right edge. It reaches 6 pixels above and below the tab, half of the vertical space of 12
    // each way.
    EXPECT_EQ(text.left(), 24);
    EXPECT_EQ(text.right(), 99 - 4);
    EXPECT_EQ(text.top(), -6);
    EXPECT_EQ(text.bottom(), 23 + 6);
    // By default the icon is centred in the whole tab, (100 - 16) / 2 = 42, and not in front of
    // the text.
    EXPECT_EQ(icon.left(), 42);
    EXPECT_EQ(icon.size(), QSize(16, 16));
    EXPECT_EQ(style->subElementRect(QStyle::SE_TabBarTabText, &tab, &bar), text);
    parent.setProperty("leftTabHeaderIcon", true);
    style->tabLayout(&tab, &bar, &text, &icon);
    EXPECT_EQ(icon.left(), 4);
    EXPECT_EQ(text.left(), 24);
    // A side button widens the margin on its side.
    tab.rightButtonSize = QSize(10, 10);
    style->tabLayout(&tab, &bar, &text, &icon);
    // The margin grows from 4 to 18, that is the button's 10 and 4 on either side of it.
    EXPECT_EQ(text.right(), 99 - 18);

    // The page area of a framed tab widget.
    QTabWidget tabs;
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(&tabs);
    frame.rect = QRect(0, 0, 300, 200);
    frame.lineWidth = 1;
    frame.tabBarSize = QSize(100, 24);
    // The qualified call skips the style's own override and gives Qt's plain pane, against which
    // the insets are measured.
    const QRect pane = style->QCommonStyle::subElementRect(QStyle::SE_TabWidgetTabPane, &frame, &tabs);
    const auto contents = [&] { return style->subElementRect(QStyle::SE_TabWidgetTabContents, &frame, &tabs); };
    EXPECT_EQ(contents(), pane.adjusted(2, 2, -2, -2));
    // The properties pile up from here on and none is cleared, so the checks also fix which one
    // wins: rawDialogTabs over PrefTab, and ScrollOver over both.
    tabs.setProperty("PrefTab", true);
    EXPECT_EQ(contents(), pane.adjusted(1, 0, 0, 0));
    tabs.setProperty("rawDialogTabs", true);
    EXPECT_EQ(contents(), pane.adjusted(0, 2, 0, -2));
    tabs.setProperty("vorlaShape", "ScrollOver");
    EXPECT_EQ(contents(), pane.adjusted(0, 1, 0, 0));
    // With no frame line there is no inset at all, although the properties are still set.
    frame.lineWidth = 0;
    EXPECT_EQ(contents(), style->QCommonStyle::subElementRect(QStyle::SE_TabWidgetTabPane, &frame, &tabs));
}

// Follows a window full of widgets through the life of a style: polished when shown, unpolished by
// hand, and polished again by the next style. The properties are set before show(), because
// polishing reads them.
TEST(ModernStyle, PolishAndUnpolish)
{
    install("ModernDarkShadow");
    QWidget window;
    auto* combo = new QComboBox(&window);
    auto* spin = new QSpinBox(&window);
    auto* push = new QPushButton("Go", &window);
    auto* bar = new QTabBar(&window);
    auto* unbold = new QPushButton("Thin", &window);
    unbold->setProperty("unBoldFont", true);
    auto* tabs = new QTabWidget(&window);
    auto* context = new QWidget(&window);
    context->setProperty("ContextUI", true);
    auto* top = new QFrame(&window);
    top->setProperty("vorlaShape", "TopBar");
    // Frame and margins are given values on purpose, so that the checks below can see them being
    // removed.
    top->setFrameStyle(QFrame::Box | QFrame::Raised);
    top->setContentsMargins(3, 3, 3, 3);
    auto* edit = new QTextEdit(&window);
    auto* progress = new QProgressBar(&window);
    auto* opener = new QPushButton(&window);
    opener->setProperty("vorlaIcon", "topbar/open");
    opener->setProperty("vorlaShape", "ToolButton");
    auto* group = new QGroupBox("G", &window);
    // Widgets are polished when they are shown or ask for their style's help.
    window.show();
    QApplication::processEvents();
    for (QWidget* w : std::initializer_list<QWidget*>{combo, spin, push, bar})
        EXPECT_EQ(w->font().weight(), QFont::Bold) << w->metaObject()->className();
    EXPECT_TRUE(push->testAttribute(Qt::WA_Hover));
    EXPECT_EQ(unbold->font().weight(), QFont::Normal);
    EXPECT_EQ(spin->font().family(), "Roboto Medium");
    EXPECT_EQ(spin->alignment(), Qt::AlignCenter);
    EXPECT_TRUE(group->isFlat());
    EXPECT_EQ(tabs->palette().color(QPalette::Active, QPalette::Window), tabs->palette().color(QPalette::Base));
    // The disabled colour is compared with the active base, so one colour is used for the window
    // in all groups.
    EXPECT_EQ(tabs->palette().color(QPalette::Disabled, QPalette::Window),
              tabs->palette().color(QPalette::Active, QPalette::Base));
    EXPECT_EQ(context->palette().color(QPalette::Inactive, QPalette::Window), context->palette().color(QPalette::Base));
    EXPECT_EQ(top->frameStyle(), QFrame::NoFrame | QFrame::Plain);
    EXPECT_EQ(top->contentsMargins(), QMargins());
    EXPECT_TRUE(top->autoFillBackground());
    // Magenta is the answer for a colour the style does not have. The check two lines down makes
    // sure that both sides did not just agree on it.
    EXPECT_EQ(top->palette().color(QPalette::Window),
              extendedColor(ExtendedColorRole::TopBarBackground, QColor(Qt::magenta)));
    EXPECT_NE(top->palette().color(QPalette::Window), QColor(Qt::magenta));
    EXPECT_EQ(edit->frameShape(), QFrame::NoFrame);
    EXPECT_FALSE(opener->icon().isNull());
    EXPECT_EQ(opener->iconSize(), opener->icon().actualSize(QSize(512, 512)));

    // A busy bar animates: the style watches it.
    progress->setRange(0, 0);
    auto* style = dynamic_cast<VorlaStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    // The bar was already visible when its range changed. Showing it again lets the style notice
    // it as busy; hiding it takes it off the list.
    progress->hide();
    progress->show();
    EXPECT_TRUE(style->busyBars().contains(progress));
    EXPECT_NE(style->animationTimerId(), 0);
    progress->hide();
    EXPECT_FALSE(style->busyBars().contains(progress));

    // Unpolish by hand: fonts and filters go back, the palette stays.
    style->unpolish(spin);
    style->unpolish(push);
    style->unpolish(tabs);
    style->unpolish(progress);
    style->unpolish(edit);
    // Comparing the whole font as text covers family, size and weight at once.
    EXPECT_EQ(spin->font().toString(), QApplication::font().toString());
    EXPECT_EQ(push->font().weight(), QFont::Normal);
    EXPECT_FALSE(push->testAttribute(Qt::WA_Hover));
    EXPECT_EQ(tabs->palette().color(QPalette::Window), tabs->palette().color(QPalette::Base));
    EXPECT_EQ(edit->frameShape(), QFrame::Panel);
    // After unpolish the style no longer watches the bar, so showing it does not put it back on
    // the list.
    progress->show();
    EXPECT_FALSE(style->busyBars().contains(progress));

    // A new style polishes again.
    install("ModernLightShadow");
    QApplication::processEvents();
    EXPECT_EQ(spin->font().family(), "Roboto Medium");
    EXPECT_EQ(spin->font().weight(), QFont::Bold);
}

// Installing a style also polishes the application, and that puts the arrow images into Qt's
// global pixmap cache. The cache has a size limit and may drop entries, so the lookups come right
// after the installation.
TEST(ModernStyle, ApplicationPolishCachesTheArrows)
{
    for (const char* name : {"ModernDarkShadow", "ModernLightShadow", "ModernMidShadow"}) {
        SCOPED_TRACE(name);
        install(name);
        for (const char* state : {"checked", "normal", "disabled"}) {
            QPixmap arrow;
            // The key is the full resource path of the image, so it has to be spelled exactly as
            // the style spells it.
            EXPECT_TRUE(QPixmapCache::find(QString(":/Styles/%1/components/arrow_down-%2.svg").arg(name, state),
                                           &arrow))
                << state;
            EXPECT_FALSE(arrow.isNull());
        }
    }
}

namespace {

// A paint device that records where and in which colour text is drawn.
class TextRecorder : public QPaintDevice {
public:
    struct Text {
        QPointF at;
        QColor colour;
    };
    class Engine : public QPaintEngine {
    public:
        // Claiming all features makes QPainter hand its calls on as they are, without emulating
        // anything itself.
        explicit Engine(TextRecorder* owner) : QPaintEngine(AllFeatures), m_owner(owner) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        // QPainter reports changed state before it draws. The pen is valid in the state only when
        // its flag is set, so it is kept for the texts that follow.
        void updateState(const QPaintEngineState& state) override
        {
            if (state.state() & DirtyPen)
                m_pen = state.pen();
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        // Entries are added in the order of drawing, which the tests rely on to tell a copy from
        // the text itself. The other drawing calls do nothing.
        void drawTextItem(const QPointF& p, const QTextItem&) override { m_owner->texts.push_back({p, m_pen.color()}); }
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawRects(const QRectF*, int) override {}
        Type type() const override { return User; }

    private:
        TextRecorder* m_owner;
        QPen m_pen;
    };

    TextRecorder() : m_engine(this) {}
    // QPaintDevice declares this method const but wants an engine that can be changed, hence the
    // cast.
    QPaintEngine* paintEngine() const override { return const_cast<Engine*>(&m_engine); }
    std::vector<Text> texts;

protected:
    // Fixed answers keep the text positions independent of the screen. The scaled pixel ratio has
    // to be given in Qt's own fixed scale, so that it also works out to 1.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return 200;
        case PdmHeight: return 100;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 72;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 1000;
        }
    }

private:
    Engine m_engine;
};

// The dark style with etched disabled text.
class EtchingStyle : public ModernDarkShadow {
public:
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* data = nullptr) const override
    {
        // Forces the hint on, so that drawItemText takes its etching path; the others go to the
        // dark style.
        if (hint == SH_EtchDisabledText)
            return 1;
        return ModernDarkShadow::styleHint(hint, option, widget, data);
    }
};

} // namespace

// Etched text is drawn twice, first a lighter copy and then the text over it, so the recorder's
// first entry is the copy. The test checks its distance and colour, and when there is no copy.
TEST(ModernStyle, EtchedDisabledText)
{
    StyleTest::app();
    QPalette palette;
    // An unlikely colour, so that finding it in the recording can be no accident.
    palette.setColor(QPalette::Light, QColor(1, 2, 3));
    // The choice of the copy's colour follows the Inactive text colour: black here, white further
    // down.
    palette.setColor(QPalette::Inactive, QPalette::WindowText, Qt::black);
    for (double s : {1.0, 1.5}) {
        SCOPED_TRACE(s);
        EtchingStyle style;
        style.setScale(s);
        TextRecorder device;
        {
            // The inner block ends the painter before the recorded texts are read and the device
            // goes away.
            QPainter painter(&device);
            style.drawItemText(&painter, QRect(10, 10, 100, 30), Qt::AlignLeft | Qt::AlignTop, palette, false, "Etch",
                               QPalette::WindowText);
        }
        ASSERT_EQ(device.texts.size(), 2u);
        const QPointF offset = device.texts[0].at - device.texts[1].at;
        // The distance grows more slowly than the scale: 1.25 at 1.5.
        EXPECT_DOUBLE_EQ(offset.x(), s == 1.0 ? 1.0 : 1.25);
        EXPECT_DOUBLE_EQ(offset.y(), s == 1.0 ? 1.0 : 1.25);
        EXPECT_EQ(device.texts[0].colour, QColor(1, 2, 3)); // the Light colour under dark text
    }
    // Light text: a fixed grey copy; enabled text and empty text: no copy.
    EtchingStyle style;
    palette.setColor(QPalette::Inactive, QPalette::WindowText, Qt::white);
    TextRecorder device;
    {
        // Three calls leave three entries: the copy, Etch itself, and Plain. The empty text adds
        // none, so Plain is at index 2.
        QPainter painter(&device);
        style.drawItemText(&painter, QRect(10, 10, 100, 30), 0, palette, false, "Etch", QPalette::WindowText);
        style.drawItemText(&painter, QRect(10, 10, 100, 30), 0, palette, true, "Plain", QPalette::WindowText);
        style.drawItemText(&painter, QRect(10, 10, 100, 30), 0, palette, false, "", QPalette::WindowText);
    }
    ASSERT_EQ(device.texts.size(), 3u);
    EXPECT_EQ(device.texts[0].colour, QColor(180, 180, 180));
    // One pixel higher than the rectangle asks: the text's top is at 9.
    TextRecorder common;
    {
        QPainter painter(&common);
        // Qt's own style draws the same text in the same rectangle, which gives the position to
        // compare with.
        QCommonStyle().drawItemText(&painter, QRect(10, 10, 100, 30), 0, palette, true, "Plain");
    }
    ASSERT_EQ(common.texts.size(), 1u);
    EXPECT_DOUBLE_EQ(device.texts[2].at.y(), common.texts[0].at.y() - 1);
}

// Draws the style's own control elements, numbered past CE_CustomBase, on a transparent image and
// looks at one pixel in the middle of the top edge.
TEST(ModernStyle, CustomControlsDrawSomething)
{
    auto style = styleAt(1.0);
    QImage image(60, 30, QImage::Format_ARGB32);
    for (int element : {2, 4}) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        StyledPushTabOption tab;
        tab.rect = image.rect();
        tab.text = "After";
        tab.checked = true;
        tab.enabled = true;
        style->drawControl(QStyle::ControlElement(QStyle::CE_CustomBase + element), &tab, &painter);
        // The painter must have finished before the image is read, and before it is cleared for
        // the next element.
        painter.end();
        EXPECT_NE(image.pixel(30, 0), qRgba(0, 0, 0, 0)) << element;
    }
    // A plain tool-button option is not read as the tab button's.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The option has the wrong type for this element. The style must check the type before reading
    // the tab button's fields, and leave the pixel transparent.
    QStyleOptionToolButton plain;
    plain.rect = image.rect();
    style->drawControl(QStyle::ControlElement(QStyle::CE_CustomBase + 4), &plain, &painter);
    painter.end();
    EXPECT_EQ(image.pixel(30, 0), qRgba(0, 0, 0, 0));
}
