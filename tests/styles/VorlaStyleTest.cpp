/*
 * Exercises the Vorla widget styles and their drawing and image helpers through observable results
 * such as sizes, single pixels, cache entries, timer ids and fonts. A style is either used on its
 * own or handed to QApplication::setStyle, which takes ownership and deletes the style it
 * replaces, so such styles are plain heap pointers here. Skin lookup, fonts and the global scale
 * factor depend on the installed style, so a test must install it before it calls them. The pixmap
 * cache and the application's properties are shared by whatever runs in the process, so tests that
 * depend on the cache clear it first.
 */
#include "StyleTestSupport.h"

#include "styles/Style.h"
#include "styles/StyleDrawing.h"
#include "styles/StyleImages.h"
#include "styles/VorlaOldStyle.h"
#include "styles/VorlaStyle.h"

#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QPainter>
#include <QPixmapCache>
#include <QProgressBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QThread>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Vorla::Style;

namespace {

// A style named like another one, reading from its own folder.
VorlaStyle* namedStyle(const QString& name)
{
    // Created without a parent, so the caller has to pass it to QApplication::setStyle or delete
    // it.
    auto* style = new VorlaStyle;
    style->setObjectName(name);
    // The trailing slash matters because file names are appended directly: "MidStyle" gives
    // ":/Styles/MidStyle/", and a skin becomes ":/Styles/MidStyle/test/only-dark.svg".
    style->setProperty("ResourcePath", QStringLiteral(":/Styles/%1/").arg(name));
    return style;
}

// Delivers pending events so that paint counts are stable before a test records them. Several
// passes are made because handling one event, such as a show, can post further ones; the calls do
// not wait for future events.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Counts delivered paint events, not update() requests, which Qt may merge into one paint.
class CountingBar : public QProgressBar {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        QProgressBar::paintEvent(event);
    }
};

} // namespace

// An empty or unknown name falls back to VorlaStyle with its own object name and path.
// VorlaOldStyle is the one listed class outside the VorlaStyle family.
TEST(VorlaStyle, ClassesNamesAndFactory)
{
    StyleTest::app();
    struct Case {
        const char* name;
        const char* className;
        const char* objectName;
        const char* path;
    };
    const Case cases[] = {
        {"VorlaStyle", "Vorla::Style::VorlaStyle", "VorlaStyle", ":/Styles/VorlaStyle/"},
        {"DarkStyle", "Vorla::Style::DarkStyle", "DarkStyle", ":/Styles/DarkStyle/"},
        {"MidStyle", "Vorla::Style::MidStyle", "MidStyle", ":/Styles/MidStyle/"},
        {"VorlaOldStyle", "Vorla::Style::VorlaOldStyle", "VorlaOldStyle", ":/OldStyle/"},
        {"", "Vorla::Style::VorlaStyle", "VorlaStyle", ":/Styles/VorlaStyle/"},
        {"something", "Vorla::Style::VorlaStyle", "VorlaStyle", ":/Styles/VorlaStyle/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This style is not installed on the application, so the test owns it and frees it on each
        // pass.
        std::unique_ptr<QStyle> style(createStyle(c.name));
        ASSERT_TRUE(style);
        // The meta-object name pins the exact class; the qobject_cast below would also accept a
        // subclass, as it does for DarkStyle and MidStyle.
        EXPECT_STREQ(style->metaObject()->className(), c.className);
        EXPECT_EQ(style->objectName(), c.objectName);
        EXPECT_EQ(style->property("ResourcePath").toString(), c.path);
        const bool family = qobject_cast<VorlaStyle*>(style.get()) != nullptr;
        // Wrapping the name in QByteArray compares the text rather than two char pointers.
        EXPECT_EQ(family, QByteArray(c.name) != "VorlaOldStyle");
        if (family) {
            EXPECT_FALSE(dynamic_cast<BaseStyle*>(style.get())->isModern());
            EXPECT_EQ(qobject_cast<VorlaStyle*>(style.get())->resourcePath(), c.path);
        }
    }
    VorlaStyle noPath;
    noPath.setProperty("ResourcePath", QVariant());
    // With no valid path property the result is an empty string, and QString() compares equal to
    // both a null and an empty one.
    EXPECT_EQ(noPath.resourcePath(), QString());
}

// Which fallback folders are searched depends on the application's style, not on the object
// asking. Both askers must therefore give the same answer in a pass.
TEST(VorlaStyle, SkinPixmapFallbackFolders)
{
    StyleTest::app();
    struct Case {
        const char* appStyle;
        bool darkFound;
    };
    const Case cases[] = {{"ModernDarkShadow", true}, {"ModernGray", true},         {"MidStyle", true},
                          {"ModernLightShadow", false}, {"ModernMidShadow", false}, {"VorlaStyle", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appStyle);
        // Without this, a dark skin found for the ModernLightShadow asker in the first pass would
        // still be cached under that asker's path, and later passes that expect a miss would get a
        // hit.
        QPixmapCache::clear();
        VorlaStyle* app = namedStyle(c.appStyle);
        // The application now owns app and deletes it when the next style is set, so the loop
        // deletes just the second asker.
        QApplication::setStyle(app);
        // The style object asking may be another one than the application's.
        VorlaStyle* askers[] = {app, namedStyle("ModernLightShadow")};
        for (VorlaStyle* style : askers) {
            QPixmap classic;
            EXPECT_TRUE(style->loadSkinPixmap("test/only-classic.svg", classic));
            EXPECT_EQ(classic.size(), QSize(10, 6));
            QPixmap dark;
            EXPECT_EQ(style->loadSkinPixmap("test/only-dark.svg", dark), c.darkFound);
            EXPECT_EQ(dark.isNull(), !c.darkFound);
        }
        delete askers[1];
    }

    // A hit is cached under the asking style's path + name and served from
    // there; a name in no folder gives false and a null pixmap.
    QPixmapCache::clear();
    VorlaStyle* style = namedStyle("ModernDarkShadow");
    QApplication::setStyle(style);
    QPixmap first;
    ASSERT_TRUE(style->loadSkinPixmap("test/only-dark.svg", first));
    QPixmap cached;
    ASSERT_TRUE(QPixmapCache::find(":/Styles/ModernDarkShadow/test/only-dark.svg", &cached));
    // Equal cache keys mean both pixmaps share the same data; a second rendering of the file would
    // have a different key.
    EXPECT_EQ(cached.cacheKey(), first.cacheKey());
    // A 3 x 3 green pixmap replaces the real entry under the same key. Getting it back shows that
    // the cache is consulted before the folders.
    QPixmap marker(3, 3);
    marker.fill(Qt::green);
    QPixmapCache::insert(":/Styles/ModernDarkShadow/test/only-dark.svg", marker);
    QPixmap second;
    ASSERT_TRUE(style->loadSkinPixmap("test/only-dark.svg", second));
    EXPECT_EQ(second.cacheKey(), marker.cacheKey());

    // Starts non-null so that the check below proves a failed lookup resets the output instead of
    // leaving it untouched.
    QPixmap missing(4, 4);
    EXPECT_FALSE(style->loadSkinPixmap("test/nowhere.svg", missing));
    EXPECT_TRUE(missing.isNull());

    // SVG skins render at their size times the style's scale; raster skins
    // scale to the height.
    QPixmapCache::clear();
    // The key seen above carries no scale, so renderings at scale 1 and scale 2 would share one
    // entry. Keep the cache empty when the scale changes.
    style->setScale(2.0);
    QPixmap svg2;
    ASSERT_TRUE(style->loadSkinPixmap("test/only-classic.svg", svg2));
    EXPECT_EQ(svg2.size(), QSize(20, 12));
    QPixmap png2;
    ASSERT_TRUE(style->loadSkinPixmap("skin/statusbar-resizeico.png", png2));
    // The source is 12 x 12, so its height becomes 12 * 2 = 24 and the width follows.
    EXPECT_EQ(png2.size(), QSize(24, 24));
}

TEST(VorlaStyle, LayoutSpacingTable)
{
    VorlaStyle style;
    using P = QSizePolicy;
    struct Case {
        P::ControlType c1, c2;
        Qt::Orientation o;
        int spacing;
    };
    // Orientation and control types both count: two radio buttons are 1 apart vertically but 8
    // horizontally. A frame, group box, tab widget or button box gives 11 vertically in these
    // rows, whichever side it is on.
    const Case cases[] = {
        {P::Label, P::LineEdit, Qt::Horizontal, 6},     {P::CheckBox, P::RadioButton, Qt::Vertical, 2},
        {P::RadioButton, P::RadioButton, Qt::Vertical, 1}, {P::RadioButton, P::RadioButton, Qt::Horizontal, 8},
        {P::PushButton, P::Label, Qt::Vertical, 9},     {P::Label, P::PushButton, Qt::Horizontal, 10},
        {P::Frame, P::Label, Qt::Vertical, 11},         {P::Slider, P::CheckBox, Qt::Horizontal, 8},
        {P::Slider, P::CheckBox, Qt::Vertical, 6},      {P::Label, P::ButtonBox, Qt::Vertical, 11},
        {P::ButtonBox, P::Label, Qt::Horizontal, 10},   {P::Label, P::Frame, Qt::Vertical, 11},
        {P::LineEdit, P::ComboBox, Qt::Vertical, 6},    {P::CheckBox, P::CheckBox, Qt::Horizontal, 8},
        {P::Label, P::GroupBox, Qt::Vertical, 11},      {P::TabWidget, P::Slider, Qt::Vertical, 11},
    };
    for (const Case& c : cases) {
        // Prints the enum values as numbers, since the rows have no name to identify a failing
        // one.
        SCOPED_TRACE(testing::Message() << int(c.c1) << "," << int(c.c2) << "," << int(c.o));
        EXPECT_EQ(style.layoutSpacing(c.c1, c.c2, c.o), c.spacing);
    }
    // Not multiplied by the scale.
    style.setScale(2.0);
    EXPECT_EQ(style.layoutSpacing(P::Label, P::LineEdit, Qt::Horizontal), 6);
}

// Showing a bar through the event filter registers it and starts the timer if none runs; hiding or
// destroying it unregisters it, and the timer stops once the list is empty.
TEST(VorlaStyle, BusyBarsShareOneTimer)
{
    StyleTest::app();
    auto* style = new VorlaStyle;
    QApplication::setStyle(style);
    CountingBar busy, ranged;
    // A 0 to 0 range is Qt's busy indicator. The other bar has a real range, so it is listed but
    // must not be repainted by ticks.
    busy.setRange(0, 0);
    ranged.setRange(0, 100);
    // The filter must be in place before show(), because showing is what registers the bar. Qt
    // keeps a filter object once per target, so installing it again does not double its calls.
    busy.installEventFilter(style);
    ranged.installEventFilter(style);

    // The style's own clock starts inside busy.show(). This timer starts before that and the next
    // one after it, so they give an upper and a lower bound for the step.
    QElapsedTimer before;
    before.start();
    busy.show();
    QElapsedTimer after;
    after.start();
    const int timer = style->animationTimerId();
    EXPECT_NE(timer, 0);
    ranged.show();
    EXPECT_EQ(style->animationTimerId(), timer);
    EXPECT_EQ(style->busyBars().size(), 2);
    settle();

    // A tick of another timer neither advances the step nor repaints.
    QThread::msleep(90);
    // The sleep runs no event loop, so the real timer cannot change the step between this reading
    // and the check after the foreign event.
    const int stepBefore = style->animationStep();
    QTimerEvent other(timer + 1000);
    QCoreApplication::sendEvent(style, &other);
    EXPECT_FALSE(other.isAccepted());
    EXPECT_EQ(style->animationStep(), stepBefore);

    // The animation tick: step = elapsed / 40; only the busy bar repaints.
    QTimerEvent tick(timer);
    const qint64 lower = after.elapsed();
    QCoreApplication::sendEvent(style, &tick);
    const qint64 upper = before.elapsed();
    // Recorded after the tick but before events are processed, so the repaint has to arrive
    // through the event loop. A direct repaint inside the tick would already be included here and
    // fail the check below.
    const int busyPaints = busy.paints, rangedPaints = ranged.paints;
    EXPECT_FALSE(tick.isAccepted());
    EXPECT_GE(style->animationStep(), lower / 40);
    EXPECT_LE(style->animationStep(), upper / 40);
    // At least 90 ms have passed and 90 / 40 truncates to 2, which keeps the bounds above from
    // being met by a step stuck at 0.
    EXPECT_GE(style->animationStep(), 2);
    settle();
    EXPECT_GT(busy.paints, busyPaints);
    EXPECT_EQ(ranged.paints, rangedPaints);

    busy.hide();
    // The remaining bar is not busy, yet the timer keeps its id, because its life depends on the
    // list and not on the ranges.
    EXPECT_EQ(style->animationTimerId(), timer);
    EXPECT_EQ(style->busyBars(), QList<QProgressBar*>{&ranged});
    ranged.hide();
    EXPECT_EQ(style->animationTimerId(), 0);
    EXPECT_TRUE(style->busyBars().isEmpty());

    // A bar destroyed while shown leaves the list too.
    auto* doomed = new QProgressBar;
    doomed->installEventFilter(style);
    doomed->show();
    EXPECT_NE(style->animationTimerId(), 0);
    // QWidget's destructor runs after the QProgressBar part is gone, so a qobject_cast to
    // QProgressBar fails on events sent from there. Removal must not depend on that cast.
    delete doomed;
    EXPECT_EQ(style->animationTimerId(), 0);
    EXPECT_TRUE(style->busyBars().isEmpty());
}

// Complements the hand-sent ticks by letting the style's own timer fire.
TEST(VorlaStyle, RealTimerRepaintsBusyBars)
{
    StyleTest::app();
    auto* style = new VorlaStyle;
    QApplication::setStyle(style);
    CountingBar busy;
    busy.setRange(0, 0);
    busy.installEventFilter(style);
    busy.show();
    settle();
    // Taken after settling so that the first paint from show() is not counted.
    const int paints = busy.paints;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // 300 ms would allow a step of 300 / 40 = 7; asking for 3, and for two further paints, leaves
    // room for a slow machine.
    EXPECT_GE(style->animationStep(), 3);
    EXPECT_GT(busy.paints, paints + 1);
}

// A widget disabled through an ancestor with the FakeDisabled property is drawn with enabled
// colours, although it stays disabled for input. One disabled by its own setEnabled(false) is
// drawn disabled.
TEST(VorlaStyle, FakeDisabledWidgetsDrawEnabled)
{
    StyleTest::app();
    auto* style = new VorlaStyle;
    QApplication::setStyle(style);
    QWidget window;
    auto* box = new QGroupBox(&window);
    auto* edit = new QLineEdit(box);
    // The same structure without the property, as the control case.
    auto* plainBox = new QGroupBox(&window);
    auto* plainEdit = new QLineEdit(plainBox);
    box->setProperty("FakeDisabled", true);
    box->setEnabled(false);
    plainBox->setEnabled(false);

    EXPECT_FALSE(edit->isEnabled());
    EXPECT_TRUE(isFakeDisabled(edit));
    EXPECT_TRUE(isFakeDisabled(box));
    EXPECT_FALSE(isFakeDisabled(plainEdit));
    EXPECT_FALSE(isFakeDisabled(&window));
    EXPECT_FALSE(isFakeDisabled(nullptr));

    // Green for the enabled groups and red for the disabled one make a single centre pixel show
    // which colour group was used.
    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::Base, Qt::green);
    palette.setColor(QPalette::Inactive, QPalette::Base, Qt::green);
    palette.setColor(QPalette::Disabled, QPalette::Base, Qt::red);
    edit->setPalette(palette);

    auto drawnCentre = [&](QStyleOptionFrame& option) {
        QImage image(20, 20, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        style->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, edit);
        painter.end();
        return QColor(image.pixel(10, 10));
    };
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = QRect(0, 0, 20, 20);
    option.lineWidth = 0;
    // Makes sure the option really starts out disabled; otherwise the green result would prove
    // nothing.
    ASSERT_FALSE(option.state & QStyle::State_Enabled);
    ASSERT_EQ(option.palette.currentColorGroup(), QPalette::Disabled);
    const QStyle::State state = option.state;
    EXPECT_EQ(drawnCentre(option), QColor(Qt::green));
    // The caller's option must come back as it was, so the style may not leave its enabled state
    // or colour group in it.
    EXPECT_EQ(option.state, state);
    EXPECT_EQ(option.palette.currentColorGroup(), QPalette::Disabled);

    // Disabled on its own: drawn disabled.
    edit->setEnabled(false);
    EXPECT_FALSE(isFakeDisabled(edit));
    QStyleOptionFrame own;
    own.initFrom(edit);
    own.rect = QRect(0, 0, 20, 20);
    own.lineWidth = 0;
    EXPECT_EQ(drawnCentre(own), QColor(Qt::red));

    // No widget: no rule.
    QImage image(20, 20, QImage::Format_ARGB32);
    QPainter painter(&image);
    // The same option that gave green now gives red, because the property can be found only
    // through the widget.
    style->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, nullptr);
    EXPECT_EQ(QColor(image.pixel(10, 10)), QColor(Qt::red));
}

// The percentage is the weight of the first colour: 200 * 50 / 100 = 100. Alpha is taken from the
// first colour unmixed, and 255 * 33 / 100 = 84.15 is cut to 84.
TEST(StyleDrawing, MixColorsAndDerivedColours)
{
    EXPECT_EQ(mixColors(QColor(200, 100, 50, 128), QColor(0, 0, 0), 50), QColor(100, 50, 25, 128));
    EXPECT_EQ(mixColors(QColor(255, 255, 255), QColor(0, 0, 0), 33), QColor(84, 84, 84));
    EXPECT_EQ(mixColors(QColor(1, 1, 1), QColor(2, 2, 2), 50), QColor(1, 1, 1)); // 150 / 100 truncates
    EXPECT_EQ(mixColors(QColor(10, 20, 30, 40), QColor(200, 200, 200, 255), 100), QColor(10, 20, 30, 40));

    QPalette p;
    p.setColor(QPalette::Window, QColor(120, 120, 120));
    p.setColor(QPalette::Text, QColor(0, 0, 0));
    p.setColor(QPalette::Base, QColor(200, 200, 200));
    p.setColor(QPalette::Button, QColor(100, 100, 100));
    const DerivedColors c = derivedColors(p, nullptr);
    EXPECT_EQ(c.border, QColor(120, 120, 120).darker(178));
    EXPECT_EQ(c.corner, mixColors(QColor(120, 120, 120), c.border, 50));
    // Halfway between text 0 and window 120.
    EXPECT_EQ(c.textMix, QColor(60, 60, 60));
    EXPECT_EQ(c.baseLight, QColor(200, 200, 200).darker(101));
    EXPECT_EQ(c.baseDark, QColor(200, 200, 200).darker(106));
    EXPECT_EQ(c.buttonLight, QColor(100, 100, 100).lighter(104));
    EXPECT_EQ(c.buttonDark, QColor(100, 100, 100).darker(105));
}

TEST(StyleDrawing, EmptyPatternIsACachedCheckerboard)
{
    StyleTest::app();
    QPixmapCache::clear();
    VorlaStyle style;
    const QImage image = style.emptyPattern(4).toImage();
    ASSERT_EQ(image.size(), QSize(8, 8));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // A cell of 4 gives an 8 x 8 tile of two by two cells: (0,0) and (4,4) are white,
            // (4,0) and (0,4) grey.
            const bool white = (x < 4) == (y < 4);
            ASSERT_EQ(QColor(image.pixel(x, y)), white ? QColor(Qt::white) : QColor(0xCC, 0xCC, 0xCC))
                << x << "," << y;
        }
    QPixmap cached;
    // The key joins the style's path and the cell size, so different sizes do not overwrite one
    // another.
    EXPECT_TRUE(QPixmapCache::find(":/Styles/VorlaStyle/emptyPattern_4", &cached));
    // Below 1 the cell is R(3).
    style.setScale(1.5);
    // 3 * 1.5 = 4.5 is rounded up to a 5 pixel cell, and two cells make 10. scaled() itself
    // returns the unrounded 4.5.
    EXPECT_EQ(style.emptyPattern(0).size(), QSize(10, 10));
    EXPECT_EQ(style.scaled(3), 4.5);
}

TEST(StyleDrawing, TriangleArrowRows)
{
    auto draw = [](int lineCount, int direction) {
        QImage image(21, 21, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(Qt::black);
        drawTriangleArrow(&painter, QPoint(10, 10), lineCount, 2, direction);
        painter.end();
        return image;
    };
    // Counts black pixels along row index when rows is true, otherwise along column index.
    auto blackIn = [](const QImage& image, bool rows, int index) {
        int n = 0;
        for (int i = 0; i < 21; ++i)
            n += QColor(rows ? image.pixel(i, index) : image.pixel(index, i)) == Qt::black;
        return n;
    };
    // Down: tip at y 12, then 3 and 5 pixels on the rows above.
    const QImage down = draw(3, ArrowDown);
    // The empty rows 9 and 13 checked below confine the arrow to exactly three lines. Its widest
    // line passes through the given point, y 10, and the tip points away from it.
    EXPECT_EQ(blackIn(down, true, 12), 1);
    EXPECT_EQ(QColor(down.pixel(10, 12)), QColor(Qt::black));
    EXPECT_EQ(blackIn(down, true, 11), 3);
    EXPECT_EQ(blackIn(down, true, 10), 5);
    EXPECT_EQ(blackIn(down, true, 9), 0);
    EXPECT_EQ(blackIn(down, true, 13), 0);
    // Left: tip at x 8, widening toward the right.
    const QImage left = draw(3, ArrowLeft);
    EXPECT_EQ(blackIn(left, false, 8), 1);
    EXPECT_EQ(blackIn(left, false, 9), 3);
    EXPECT_EQ(blackIn(left, false, 10), 5);
    // Up and right mirror them.
    EXPECT_EQ(QColor(draw(3, ArrowUp).pixel(10, 8)), QColor(Qt::black));
    EXPECT_EQ(blackIn(draw(3, ArrowUp), true, 10), 5);
    EXPECT_EQ(blackIn(draw(3, ArrowRight), false, 12), 1);
    // Nothing for 0 lines.
    const QImage none = draw(0, ArrowDown);
    for (int y = 0; y < 21; ++y)
        EXPECT_EQ(blackIn(none, true, y), 0);
}

// The saver restores the painter when its scope closes, so it must be destroyed while the painter
// is still active.
TEST(StyleDrawing, PainterStateSaverRestores)
{
    QImage image(10, 10, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.setPen(Qt::red);
    painter.setBrush(Qt::blue);
    {
        PainterStateSaver saver(&painter);
        painter.setPen(Qt::green);
        painter.setBrush(Qt::yellow);
        painter.setClipRect(0, 0, 5, 5);
    }
    EXPECT_EQ(painter.pen().color(), QColor(Qt::red));
    EXPECT_EQ(painter.brush().color(), QColor(Qt::blue));
    // Clipping was off before the scope, so the flag has to be switched off again, not just given
    // a larger region.
    EXPECT_FALSE(painter.hasClipping());

    painter.setClipRect(1, 1, 4, 4);
    {
        PainterStateSaver saver(&painter);
        painter.setClipRect(0, 0, 2, 2);
    }
    EXPECT_EQ(painter.clipRegion(), QRegion(1, 1, 4, 4));
    {
        // Passing true also brings back the transform, which the scopes above do not test.
        PainterStateSaver full(&painter, true);
        painter.translate(3, 3);
    }
    EXPECT_TRUE(painter.transform().isIdentity());
}

// NoShape is written as "None". Lookup is case-sensitive, and an unknown or empty name gives
// NoShape instead of an error.
TEST(StyleDrawing, ButtonShapeNames)
{
    EXPECT_EQ(buttonShapeName(ButtonShape::NoShape), "None");
    EXPECT_EQ(buttonShapeName(ButtonShape::RectangularPushButton), "RectangularPushButton");
    EXPECT_EQ(buttonShapeFromName("ScrollBig"), ButtonShape::ScrollBig);
    EXPECT_EQ(buttonShapeFromName("scrollbig"), ButtonShape::NoShape);
    EXPECT_EQ(buttonShapeFromName(""), ButtonShape::NoShape);
}

TEST(VorlaStyle, GeneratedIconPixmapKeepsIconsOfEqualColours)
{
    StyleTest::app();
    VorlaStyle style;
    QPixmap pixmap(8, 8);
    pixmap.fill(QColor(200, 30, 30));
    QStyleOption option;
    // Equal active and disabled text colours mean that disabled items are not meant to look
    // different, so the icon comes back unchanged.
    option.palette.setColor(QPalette::Active, QPalette::WindowText, Qt::white);
    option.palette.setColor(QPalette::Disabled, QPalette::WindowText, Qt::white);
    EXPECT_EQ(style.generatedIconPixmap(QIcon::Disabled, pixmap, &option).toImage(), pixmap.toImage());
    option.palette.setColor(QPalette::Disabled, QPalette::WindowText, Qt::gray);
    QCommonStyle common;
    const QImage greyed = style.generatedIconPixmap(QIcon::Disabled, pixmap, &option).toImage();
    EXPECT_EQ(greyed, common.generatedIconPixmap(QIcon::Disabled, pixmap, &option).toImage());
    // Confirms that greying alters this pixmap, so the equality with QCommonStyle above is not met
    // by an untouched icon.
    EXPECT_NE(greyed, pixmap.toImage());
    // Without an option (Qt's own style would crash): greyed with the
    // application palette.
    const QStyleOption plain;
    EXPECT_EQ(style.generatedIconPixmap(QIcon::Disabled, pixmap, nullptr).toImage(),
              common.generatedIconPixmap(QIcon::Disabled, pixmap, &plain).toImage());
}

TEST(VorlaStyle, ApplicationPolishSetsTheScaledFont)
{
    StyleTest::app();
    ASSERT_FALSE(qApp->property("FontSizeScaled").isValid());
    auto* style = new VorlaStyle;
    // The scale has to be set before setStyle, which polishes the application and sets the font at
    // that moment.
    style->setScale(1.5);
    QApplication::setStyle(style);
    EXPECT_EQ(QApplication::font().pixelSize(), 18);
    // The unscaled size is stored so that the next style does not scale an already scaled font: 12
    // * 2 = 24 below, not 18 * 2 = 36.
    EXPECT_EQ(qApp->property("FontSizeScaled").toInt(), 12);

    auto* second = new VorlaStyle;
    second->setScale(2.0);
    QApplication::setStyle(second);
    EXPECT_EQ(QApplication::font().pixelSize(), 24);
    EXPECT_EQ(scaleFactor(), 2.0);

    // A stored design size other than 12 is the base.
    qApp->setProperty("FontSizeScaled", 11);
    auto* third = new VorlaStyle;
    third->setScale(1.5);
    QApplication::setStyle(third);
    // 11 * 1.5 = 16.5 ends as 16, not 17.
    EXPECT_EQ(QApplication::font().pixelSize(), 16);

    QApplication::setStyle(QStyleFactory::create("Fusion"));
    // Fusion carries no Vorla scale, so the global factor falls back to 1.
    EXPECT_EQ(scaleFactor(), 1.0);
}

TEST(StyleImages, LoadersScaleByFactorAndSize)
{
    StyleTest::app();
    const QString svg = ":/Styles/VorlaStyle/test/only-classic.svg"; // 10 x 6
    const QString png = ":/Styles/VorlaStyle/skin/statusbar-resizeico.png"; // 12 x 12
    // At factor 1 the requested size is ignored and the file's own size is kept.
    EXPECT_EQ(loadRasterPixmap(png, QSize(30, 40), 1.0).size(), QSize(12, 12));
    // Width and height are scaled separately, 30 * 1.5 and 40 * 1.5, so the square source is
    // stretched.
    EXPECT_EQ(loadRasterPixmap(png, QSize(30, 40), 1.5).size(), QSize(45, 60));
    EXPECT_EQ(loadRasterPixmap(png, QSize(), 1.5).size(), QSize(18, 18));
    // One zero dimension makes the whole size count as empty, so the file's size is used: 12 * 1.5
    // = 18.
    EXPECT_EQ(loadRasterPixmap(png, QSize(0, 5), 1.5).size(), QSize(18, 18));
    EXPECT_TRUE(loadRasterPixmap(":/nothing.png", QSize(), 2.0).isNull());

    auto* style = new VorlaStyle;
    style->setScale(1.5);
    // loadScaledPixmap takes no factor; it uses the installed style's scale.
    QApplication::setStyle(style);
    QPixmap p;
    EXPECT_TRUE(loadScaledPixmap(p, svg));
    EXPECT_EQ(p.size(), QSize(15, 9));
    EXPECT_TRUE(loadScaledPixmap(p, svg, QSize(16, 16)));
    // A size given for an SVG is final: 16 stays 16 and does not become 24, unlike the size passed
    // to loadRasterPixmap.
    EXPECT_EQ(p.size(), QSize(16, 16));
    EXPECT_TRUE(loadScaledPixmap(p, png));
    EXPECT_EQ(p.size(), QSize(18, 18));
    // An SVG that does not load leaves the pixmap alone.
    QPixmap kept(5, 5);
    // The upper-case suffix still takes the SVG path, as the untouched pixmap shows; a raster file
    // that fails to load leaves a null pixmap instead.
    EXPECT_FALSE(loadScaledPixmap(kept, ":/nothing.SVG"));
    EXPECT_EQ(kept.size(), QSize(5, 5));
    QPixmap raster(5, 5);
    EXPECT_FALSE(loadScaledPixmap(raster, ":/nothing.png"));
    EXPECT_TRUE(raster.isNull());
}
