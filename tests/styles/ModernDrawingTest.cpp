// The flat style's own drawing: frames, the styled panel, the check box, the
// news item and news button, and the lightened images.
#include "StyleTestSupport.h"

#include "styles/ModernStyle.h"
#include "styles/Palette.h"
#include "styles/StyleDrawing.h"
#include "styles/StyleOptions.h"
#include "support/LogCapture.h"

#include <QPainter>
#include <QPixmapCache>
#include <QTabBar>
#include <QStyleOption>
#include <qdrawutil.h>

#include <gtest/gtest.h>

#include <functional>

using namespace Vorla::Style;

namespace {

// The colour of pixels that nothing has painted; a pixel that still has it after a render was left
// alone by the style.
const QColor kBackground = StyleTest::probeBackground();
using StyleTest::at;
using StyleTest::countColour;
using StyleTest::near;
using StyleTest::paintedBox;
using StyleTest::render;
using StyleTest::untouched;

// Gives the roles used below clearly different colours, so that the colour of one pixel tells
// which role was drawn there.
QPalette testPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(200, 200, 200));
    p.setColor(QPalette::Midlight, QColor(180, 170, 160));
    p.setColor(QPalette::Dark, QColor(40, 40, 40));
    p.setColor(QPalette::Light, QColor(240, 240, 240));
    p.setColor(QPalette::Base, QColor(255, 255, 255));
    return p;
}

// The flat style reading the dark style's extended colours, so that the
// focus and news-item roles have values.
struct FlatStyle : public ModernStyle {
    FlatStyle() { setProperty("ResourcePath", QStringLiteral(":/Styles/ModernDarkShadow/")); }
};

QColor role(const VorlaStyle& style, ExtendedColorRole r)
{
    // The invalid colour is the fallback for a role without a value. Tests assert isValid on the
    // result first, as a comparison with an invalid colour would say nothing about the drawing.
    return ExtendedPalette::color(style.extendedPalette(), int(r), QColor());
}

} // namespace

TEST(ModernDrawing, StylePanel)
{
    StyleTest::app();
    const QPalette palette = testPalette();
    const QBrush fill(QColor(10, 200, 30));
    const QRect rect(2, 2, 36, 26);

    // Radius 0: Qt's panels; Plain in Midlight.
    for (const QBrush* brush : {static_cast<const QBrush*>(nullptr), &fill}) {
        // With and without a fill brush, the whole image must equal that of the Qt function, pixel
        // for pixel.
        EXPECT_EQ(render(QSize(40, 30), [&](QPainter* p) { qDrawStylePanel(p, rect, palette, QFrame::Plain, 2, brush, 0); }),
                  render(QSize(40, 30), [&](QPainter* p) { qDrawPlainRect(p, rect, palette.color(QPalette::Midlight), 2, brush); }));
        EXPECT_EQ(render(QSize(40, 30), [&](QPainter* p) { qDrawStylePanel(p, rect, palette, QFrame::Sunken, 2, brush, 0); }),
                  render(QSize(40, 30), [&](QPainter* p) { qDrawShadePanel(p, rect, palette, true, 2, brush); }));
    }

    // Nothing for an empty rectangle.
    EXPECT_TRUE(untouched(render(QSize(40, 30), [&](QPainter* p) {
        // The width is 0 while brush, line width and radius are all set, so any drawing here would
        // leave a mark.
        qDrawStylePanel(p, QRect(2, 2, 0, 20), palette, QFrame::Sunken, 2, &fill, 6);
    })));

    // Rounded: sunken is Dark at the top and left, Light at the bottom and
    // right; raised the other way round; the fill inside; the corner outside
    // the rounding stays clear.
    struct Case {
        QFrame::Shadow shadow;
        QColor topLeft, bottomRight;
    };
    // The two colours swap between Sunken and Raised; Plain has Midlight on all four sides.
    for (const Case& c : {Case{QFrame::Sunken, palette.color(QPalette::Dark), palette.color(QPalette::Light)},
                          Case{QFrame::Raised, palette.color(QPalette::Light), palette.color(QPalette::Dark)},
                          Case{QFrame::Plain, palette.color(QPalette::Midlight), palette.color(QPalette::Midlight)}}) {
        SCOPED_TRACE(c.shadow);
        const QImage shot = render(QSize(40, 30), [&](QPainter* p) {
            // A conspicuous pen and brush, neither of which the panel uses. Finding them again
            // after the call shows that the painter's state is restored, smoothing included.
            const QPen pen(Qt::red, 5);
            p->setPen(pen);
            p->setBrush(Qt::blue);
            qDrawStylePanel(p, rect, palette, c.shadow, 2, &fill, 6);
            EXPECT_EQ(p->pen(), pen);
            EXPECT_EQ(p->brush(), QBrush(Qt::blue));
            EXPECT_FALSE(p->testRenderHint(QPainter::Antialiasing));
        });
        // A 2-pixel line inset by 1: rows 2 and 3 at the top, 26 and 27 at the bottom.
        EXPECT_TRUE(near(at(shot, 20, 2), c.topLeft)) << at(shot, 20, 2).name().toStdString();
        // The rectangle covers x from 2 to 37 and y from 2 to 27, so these probes sit on its
        // outermost columns and rows, at the middle of each side and away from the rounding.
        EXPECT_TRUE(near(at(shot, 2, 15), c.topLeft));
        EXPECT_TRUE(near(at(shot, 20, 27), c.bottomRight));
        EXPECT_TRUE(near(at(shot, 37, 15), c.bottomRight));
        EXPECT_EQ(at(shot, 20, 15), fill.color());
        // The rectangle's own corner pixel, which a radius of 6 leaves outside the curve.
        EXPECT_EQ(at(shot, 2, 2), kBackground);
    }

    // Negative sizes are reported and drawn anyway.
    TestSupport::LogCapture capture;
    render(QSize(40, 30), [&](QPainter* p) { qDrawStylePanel(p, QRect(30, 20, -10, -10), palette, QFrame::Plain, 1, nullptr, 4); });
    EXPECT_TRUE(capture.contains(QStringLiteral("qDrawStylePanel: Invalid parameters")));

    // A device of pixel ratio 2 gets whole device pixels: the logical panel covers the same place.
    QImage dense(80, 60, QImage::Format_ARGB32);
    // 80 x 60 device pixels now stand for 40 x 30 logical ones, so the same rectangle can be used
    // as above.
    dense.setDevicePixelRatio(2.0);
    dense.fill(kBackground);
    {
        QPainter p(&dense);
        qDrawStylePanel(&p, rect, palette, QFrame::Sunken, 2, &fill, 6);
        // Working in device pixels means scaling the painter for a while; the caller must get its
        // transform back at 1.
        EXPECT_DOUBLE_EQ(p.transform().m11(), 1.0);
    }
    // The probes are in device pixels: (40, 30) is the logical point (20, 15), the middle of the
    // panel.
    EXPECT_EQ(at(dense, 40, 30), fill.color());
    // Row 5 is logical 2.5, inside the top line, which covers device rows 4 to 7. Row 2 below is
    // logical 1, above the panel.
    EXPECT_TRUE(near(at(dense, 40, 5), palette.color(QPalette::Dark)));
    EXPECT_EQ(at(dense, 40, 2), kBackground);
}

TEST(ModernDrawing, FramesAndNewsItem)
{
    StyleTest::app();
    FlatStyle style;
    const QPalette palette = testPalette();
    QWidget box, fill, fillBack, plain;
    // The dynamic property selects the kind of frame; the fourth widget has none and gets the
    // default.
    box.setProperty("vorlaShape", "RoundedBox");
    fill.setProperty("vorlaShape", "RoundedFill");
    fillBack.setProperty("vorlaShape", "RoundedFillBack");
    // Draws PE_Frame for a widget into a fresh image. The option is always enabled; line width and
    // further state flags are what the cases vary.
    const auto frame = [&](const QWidget* widget, int lineWidth, QStyle::State state = QStyle::State_None) {
        QStyleOptionFrame option;
        option.rect = QRect(0, 0, 40, 30);
        option.palette = palette;
        option.lineWidth = lineWidth;
        option.state = state | QStyle::State_Enabled;
        return render(QSize(40, 30), [&](QPainter* p) { style.drawPrimitive(QStyle::PE_Frame, &option, p, widget); });
    };
    // With a line width of 0 the filled shape is left out entirely, fill included.
    EXPECT_TRUE(untouched(frame(&fill, 0)));
    const QImage filled = frame(&fill, 1, QStyle::State_Sunken);
    EXPECT_EQ(at(filled, 20, 15), palette.color(QPalette::Midlight));
    EXPECT_EQ(at(filled, 0, 0), kBackground); // rounded corner
    // A wide tolerance, because the smoothed line mixes with what lies under it and doesn't reach
    // the pure Dark colour.
    EXPECT_TRUE(near(at(filled, 20, 0), palette.color(QPalette::Dark), 60)); // the sunken top edge
    // The two filled shapes differ in their role: Midlight for RoundedFill, Window for
    // RoundedFillBack. RoundedBox, next, has no fill at all.
    EXPECT_EQ(at(frame(&fillBack, 1), 20, 15), palette.color(QPalette::Window));
    EXPECT_EQ(at(frame(&box, 1), 20, 15), kBackground);
    // Other shapes: a plain Midlight rectangle, square corners.
    const QImage square = frame(&plain, 1);
    EXPECT_EQ(at(square, 0, 0), palette.color(QPalette::Midlight));
    EXPECT_EQ(at(square, 39, 29), palette.color(QPalette::Midlight));
    EXPECT_EQ(at(square, 20, 15), kBackground);
    // Another option class: nothing.
    QStyleOption bare;
    bare.rect = QRect(0, 0, 40, 30);
    EXPECT_TRUE(untouched(render(QSize(40, 30), [&](QPainter* p) { style.drawPrimitive(QStyle::PE_Frame, &bare, p, &plain); })));

    // The menu frame: one Midlight pixel round the rectangle.
    bare.palette = palette;
    // Unlike PE_Frame, the menu frame is content with the plain option used just before, and it
    // needs no widget.
    const QImage menu =
        render(QSize(40, 30), [&](QPainter* p) { style.drawPrimitive(QStyle::PE_FrameMenu, &bare, p); });
    EXPECT_EQ(at(menu, 0, 0), palette.color(QPalette::Midlight));
    EXPECT_EQ(at(menu, 39, 29), palette.color(QPalette::Midlight));
    EXPECT_EQ(at(menu, 1, 1), kBackground);

    // The news item's background: a rounded rectangle of radius 12.
    QStyleOptionFrame item;
    item.rect = QRect(0, 0, 60, 40);
    const QImage news = render(QSize(60, 40), [&](QPainter* p) {
        // The news item is a custom primitive, addressed by its number above Qt's own range.
        style.drawPrimitive(QStyle::PrimitiveElement(QStyle::PE_CustomBase + 2), &item, p);
    });
    const QColor background = role(style, ExtendedColorRole::NotificationsNewsItemBackgroundColor);
    ASSERT_TRUE(background.isValid());
    EXPECT_EQ(at(news, 30, 20), background);
    EXPECT_EQ(at(news, 30, 0), background);
    EXPECT_EQ(at(news, 0, 0), kBackground);
    // The corner circle is centred at (12, 12). The middle of pixel (2, 2) is about 13.4 away from
    // it, more than 12, so it stays clear; pixel (12, 12) is well inside.
    EXPECT_EQ(at(news, 2, 2), kBackground);
    EXPECT_EQ(at(news, 12, 12), background);
}

TEST(ModernDrawing, CheckBoxIndicator)
{
    StyleTest::app();
    FlatStyle style;
    using S = QStyle;
    // A state and the skin image it must lead to.
    struct Case {
        const char* name;
        QStyle::State state;
        const char* image;
    };
    // The cases also fix the precedence: pressed wins over hovered, and disabled wins over
    // hovered.
    const Case cases[] = {
        {"unchecked", S::State_Enabled | S::State_Off, "skin/checkbox-normal.svg"},
        {"checked pressed and hovered", S::State_Enabled | S::State_On | S::State_Sunken | S::State_MouseOver,
         "skin/checkbox-checked-clicked.svg"},
        {"partly checked hovered", S::State_Enabled | S::State_NoChange | S::State_MouseOver,
         "skin/checkbox-partial-hovered.svg"},
        {"disabled", S::State_On | S::State_MouseOver, "skin/checkbox-checked-disabled.svg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStyleOptionButton option;
        option.rect = QRect(3, 4, 20, 20);
        option.state = c.state;
        QPixmap expected;
        ASSERT_TRUE(style.loadSkinPixmap(c.image, expected));
        // The reference draws the same image unscaled at the rectangle's top-left corner. Equal
        // pictures mean that the indicator is that image and nothing more.
        EXPECT_EQ(render(QSize(30, 30), [&](QPainter* p) { style.drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, p); }),
                  render(QSize(30, 30), [&](QPainter* p) { p->drawPixmap(3, 4, expected); }));
    }

    // A check box disabled only through a "FakeDisabled" panel looks enabled,
    // and its option is handed back unchanged.
    QWidget panel;
    // Owned by the panel, so that disabling the panel disables it as well and the style can find
    // the panel's property through the parent.
    auto* check = new QWidget(&panel);
    panel.setProperty("FakeDisabled", true);
    panel.setEnabled(false);
    QStyleOptionButton option;
    option.initFrom(check);
    option.rect = QRect(3, 4, 20, 20);
    // Added by hand, since no mouse is involved; the hovered image is how an enabled look becomes
    // visible below.
    option.state |= QStyle::State_MouseOver;
    const QStyle::State state = option.state;
    // Preconditions: initFrom must really have seen a disabled widget, or the test would pass
    // without exercising the special case.
    ASSERT_FALSE(state & QStyle::State_Enabled);
    ASSERT_EQ(option.palette.currentColorGroup(), QPalette::Disabled);
    QPixmap hovered;
    ASSERT_TRUE(style.loadSkinPixmap("skin/checkbox-normal-hovered.svg", hovered));
    EXPECT_EQ(render(QSize(30, 30), [&](QPainter* p) { style.drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, p, check); }),
              render(QSize(30, 30), [&](QPainter* p) { p->drawPixmap(3, 4, hovered); }));
    // The style has to adjust state and palette group to draw the enabled look. The option belongs
    // to the caller, so neither change may remain in it.
    EXPECT_EQ(option.state, state);
    EXPECT_EQ(option.palette.currentColorGroup(), QPalette::Disabled);

    // With focus: a 2-pixel frame in the focus colour over the image.
    QStyleOptionButton focused;
    focused.rect = QRect(3, 4, 20, 20);
    focused.state = QStyle::State_Enabled | QStyle::State_HasFocus;
    const QImage shot =
        render(QSize(30, 30), [&](QPainter* p) { style.drawPrimitive(QStyle::PE_IndicatorCheckBox, &focused, p); });
    const QColor focus = role(style, ExtendedColorRole::OnKeyBoardFocusColor);
    ASSERT_TRUE(focus.isValid());
    // The frame runs along x = 4 (left + 1), 2 pixels wide: columns 3 and 4.
    EXPECT_EQ(at(shot, 3, 14), focus);
    EXPECT_EQ(at(shot, 4, 14), focus);
    EXPECT_EQ(at(shot, 21, 14), focus);
    // The upper line likewise runs along y = 5 (top + 1) and covers rows 4 and 5.
    EXPECT_EQ(at(shot, 13, 5), focus);
}

TEST(ModernDrawing, LightenedPixmap)
{
    StyleTest::app();
    // A mid-grey image with a transparent and a half-transparent pixel.
    QImage source(7, 5, QImage::Format_ARGB32);
    source.fill(QColor(128, 128, 128));
    source.setPixelColor(0, 0, QColor(0, 0, 0, 0));
    source.setPixelColor(1, 0, QColor(60, 90, 200, 128));
    const QString name = QStringLiteral("test/lightened-grey");
    // The name is no file. The function can find this image in the cache alone, which shows that
    // the cache is asked by name.
    QPixmapCache::insert(name, QPixmap::fromImage(source));
    QPixmap cached;
    ASSERT_TRUE(QPixmapCache::find(name, &cached));
    // Read back from the cache, because turning an image into a pixmap may change its format; the
    // expected values start from what is really stored.
    const QImage stored = cached.toImage();

    // 150 lightens, 100 leaves the colours as they are.
    for (int factor : {150, 100}) {
        SCOPED_TRACE(factor);
        QImage canvas(20, 20, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        // Source mode writes the pixels instead of blending them, so translucent ones can be
        // compared directly with the image.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // The point is the centre of the image: 10.5 - 7 / 2 = 7, and 10 - 5 / 2 = 7.5, which
        // rounds to 8.
        drawLightenedPixmap(&painter, name, factor, 10.5, 10.0); // top-left (7, 8) after rounding
        painter.end();
        // The same premultiplied format as the canvas. Its rounding changes the colour of
        // translucent pixels slightly, and it must do so equally on both sides.
        QImage expected = stored.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                expected.setPixelColor(x, y, expected.pixelColor(x, y).lighter(factor));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                ASSERT_EQ(canvas.pixelColor(7 + x, 8 + y), expected.pixelColor(x, y)) << x << "," << y;
        // The image fills columns 7 to 13, so the columns next to it, 6 and 14, must still be
        // transparent.
        EXPECT_EQ(canvas.pixelColor(6, 10).alpha(), 0);
        EXPECT_EQ(canvas.pixelColor(14, 10).alpha(), 0);
        if (factor == 150)
            EXPECT_GT(canvas.pixelColor(10, 10).value(), 128);
        else
            EXPECT_EQ(canvas.pixelColor(10, 10), QColor(128, 128, 128));
    }

    // An image from the resources is loaded, cached under its name and drawn.
    const QString arrow = QStringLiteral(":/Styles/ModernDarkShadow/components/arrow_down-normal.svg");
    // Removed first, so that finding it in the cache afterwards can be credited to the call.
    QPixmapCache::remove(arrow);
    QImage canvas(40, 40, QImage::Format_ARGB32);
    canvas.fill(kBackground);
    {
        // The block ends the painter before the canvas is read.
        QPainter painter(&canvas);
        drawLightenedPixmap(&painter, arrow, 100, 20, 20);
    }
    EXPECT_FALSE(untouched(canvas));
    EXPECT_TRUE(QPixmapCache::find(arrow, &cached));

    // A missing image draws nothing.
    canvas.fill(kBackground);
    {
        QPainter painter(&canvas);
        // The factor is one that would lighten, and still an image that can't be loaded leaves the
        // canvas as it was.
        drawLightenedPixmap(&painter, QStringLiteral(":/no/such/image.svg"), 150, 20, 20);
    }
    EXPECT_TRUE(untouched(canvas));
}

TEST(ModernDrawing, NewsButtonFocusFrame)
{
    StyleTest::app();
    FlatStyle style;
    QPixmap square(10, 10);
    square.fill(Qt::red);
    const QColor focus = role(style, ExtendedColorRole::OnKeyBoardFocusColor);
    ASSERT_TRUE(focus.isValid());
    QColor translucent = focus;
    // The frame is expected at 70 percent opacity, whatever opacity the caller has set.
    translucent.setAlphaF(0.7);
    // One pixel blended by Qt itself gives the expected colour with the same rounding as the real
    // frame, which arithmetic by hand might miss.
    QImage reference(1, 1, QImage::Format_ARGB32);
    reference.fill(kBackground);
    {
        QPainter p(&reference);
        p.fillRect(0, 0, 1, 1, translucent);
    }
    const QColor framed = reference.pixelColor(0, 0);
    for (bool hasFocus : {false, true}) {
        SCOPED_TRACE(hasFocus);
        Vorla::GUI::NewsButtonStyleOption news;
        news.rect = QRect(0, 0, 30, 30);
        news.state = QStyle::State_Enabled | (hasFocus ? QStyle::State_HasFocus : QStyle::State_None);
        news.icon = QIcon(square);
        const QImage shot = render(QSize(30, 30), [&](QPainter* p) {
            // An opacity other than 1 tells the two ways apart: multiplied with the frame's own it
            // would give 0.9 * 0.7 = 0.63. The same value must be back after the call.
            p->setOpacity(0.9);
            style.drawComplexControl(QStyle::ComplexControl(QStyle::CC_CustomBase + 2), &news, p);
            EXPECT_DOUBLE_EQ(p->opacity(), 0.9);
            EXPECT_FALSE(p->testRenderHint(QPainter::Antialiasing));
        });
        EXPECT_NE(at(shot, 15, 15), kBackground); // the icon
        if (hasFocus) {
            // The frame's own opacity, whatever the painter had.
            EXPECT_TRUE(near(at(shot, 1, 15), framed, 3)) << at(shot, 1, 15).name().toStdString();
            // Rules out a fully opaque frame, which the check above might let through if the two
            // colours were close.
            EXPECT_FALSE(near(at(shot, 1, 15), focus, 3));
        } else {
            // Without focus the frame's column stays empty, so the colour found there in the other
            // round comes from the frame and not from the icon.
            EXPECT_EQ(at(shot, 1, 15), kBackground);
        }
    }
}

TEST(ModernDrawing, ShapedFrames)
{
    StyleTest::app();
    FlatStyle style;
    const QPalette palette = testPalette();
    // Taken from the Active group by name, as the option's palette could have another current
    // group.
    const QColor midlight = palette.color(QPalette::Active, QPalette::Midlight);
    QWidget crutch, hidden, plain;
    crutch.setProperty("Crutch", true);
    hidden.setProperty("needToHide", true);
    // Renders CE_ShapedFrame in a flat 40 x 10 strip, low enough for the exact row of a line to be
    // checked.
    const auto draw = [&](QFrame::Shape shape, const QWidget* widget, QStyle::State state = QStyle::State_None) {
        QStyleOptionFrame frame;
        frame.rect = QRect(0, 0, 40, 10);
        frame.palette = palette;
        frame.lineWidth = 1;
        frame.frameShape = shape;
        frame.state = state | QStyle::State_Enabled;
        return render(QSize(40, 10), [&](QPainter* p) { style.drawControl(QStyle::CE_ShapedFrame, &frame, p, widget); });
    };
    EXPECT_TRUE(untouched(draw(QFrame::NoFrame, &plain)));
    // "needToHide" suppresses the plain line; the sunken one on the same widget is drawn all the
    // same.
    EXPECT_TRUE(untouched(draw(QFrame::HLine, &hidden)));
    EXPECT_FALSE(untouched(draw(QFrame::HLine, &hidden, QStyle::State_Sunken))); // shaded lines show anyway
    // "Crutch": one line one pixel below the top.
    EXPECT_EQ(paintedBox(draw(QFrame::HLine, &crutch)), QRect(0, 1, 40, 1));
    EXPECT_EQ(at(draw(QFrame::HLine, &crutch), 20, 1), midlight);
    // A plain line through the middle.
    EXPECT_EQ(paintedBox(draw(QFrame::HLine, &plain)), QRect(0, 5, 40, 1));
    // Plain boxes and panels: a Midlight rectangle.
    for (QFrame::Shape shape : {QFrame::Box, QFrame::Panel, QFrame::WinPanel}) {
        const QImage shot = draw(shape, &plain);
        // Opposite corners in Midlight and an untouched middle: a square outline without a fill.
        EXPECT_EQ(at(shot, 0, 0), midlight) << shape;
        EXPECT_EQ(at(shot, 39, 9), midlight) << shape;
        EXPECT_EQ(at(shot, 20, 5), kBackground) << shape;
    }
}

TEST(ModernDrawing, HeadersAndMenuBarItems)
{
    StyleTest::app();
    FlatStyle style;
    const QPalette palette = testPalette();
    const QColor base = role(style, ExtendedColorRole::WindowBase);
    const QColor border = role(style, ExtendedColorRole::WindowBorder);
    ASSERT_TRUE(base.isValid() && border.isValid());
    QWidget parent, marked;
    marked.setProperty("noDownBorder", true);
    // Declared after their parents, so they are destroyed first. The other way round, a parent
    // would delete a child that lives on the stack.
    QWidget inParent(&parent), inMarked(&marked);
    for (QWidget* header : {&inParent, &inMarked}) {
        // The property is set on the parent and not on the header itself, so the style has to look
        // one level up.
        const bool noDown = header == &inMarked;
        SCOPED_TRACE(noDown);
        QStyleOptionHeader section;
        section.rect = QRect(0, 0, 40, 16);
        section.palette = palette;
        section.orientation = Qt::Horizontal;
        section.position = QStyleOptionHeader::Middle;
        const QImage shot =
            render(QSize(40, 16), [&](QPainter* p) { style.drawControl(QStyle::CE_HeaderSection, &section, p, header); });
        EXPECT_EQ(at(shot, 20, 8), base);
        // This line is there in both cases, in spite of the property's name; what "noDownBorder"
        // takes away is the inner rectangle and the top edge.
        EXPECT_EQ(at(shot, 20, 15), border); // the line under the section
        EXPECT_EQ(at(shot, 38, 8), noDown ? base : border); // the inner rectangle's right side
        EXPECT_EQ(at(shot, 39, 8), border);
        EXPECT_EQ(at(shot, 20, 0), noDown ? base : border);
        EXPECT_EQ(at(shot, 20, 1), noDown ? base : border); // the inner rectangle
    }

    // Menu-bar items: Window, or a rounded Highlight patch when selected.
    for (bool selected : {false, true}) {
        QStyleOptionMenuItem item;
        item.rect = QRect(0, 0, 50, 20);
        item.palette = palette;
        // Highlight and Text aren't set by testPalette, so they are given here, in colours that
        // differ from Window.
        item.palette.setColor(QPalette::Highlight, QColor(0, 120, 0));
        item.palette.setColor(QPalette::Text, QColor(255, 0, 0));
        item.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
        const QImage shot =
            render(QSize(50, 20), [&](QPainter* p) { style.drawControl(QStyle::CE_MenuBarItem, &item, p); });
        EXPECT_EQ(at(shot, 25, 2), selected ? QColor(0, 120, 0) : palette.color(QPalette::Window));
        // The rounded patch leaves its corner clear, so no Window fill lies under a selected item.
        EXPECT_EQ(at(shot, 0, 0), selected ? kBackground : palette.color(QPalette::Window));
    }
}

TEST(ModernDrawing, SelectedItemIconsStayUntinted)
{
    StyleTest::app();
    FlatStyle style;
    QPixmap red(16, 16);
    // Pure red, so that even a light tint, such as icons often get in selected mode, would change
    // the colour.
    red.fill(Qt::red);
    QStyleOptionViewItem item;
    item.rect = QRect(0, 0, 100, 20);
    item.icon = QIcon(red);
    item.decorationSize = QSize(16, 16);
    item.features = QStyleOptionViewItem::HasDecoration;
    item.state = QStyle::State_Enabled | QStyle::State_Selected | QStyle::State_Active;
    // Lets the selection extend under the icon, the case in which it is most likely to be coloured
    // along with the row.
    item.showDecorationSelected = true;
    const QImage shot = render(QSize(100, 20), [&](QPainter* p) { style.drawControl(QStyle::CE_ItemViewItem, &item, p); });
    // The position comes from the style's own layout, so the probe follows the icon if margins
    // change. An empty rectangle has no usable centre, hence the assertion.
    const QRect icon = style.subElementRect(QStyle::SE_ItemViewItemDecoration, &item);
    ASSERT_FALSE(icon.isEmpty());
    EXPECT_EQ(at(shot, icon.center().x(), icon.center().y()), QColor(Qt::red));
}

namespace {

// The bounding box of the pixels that are mostly red (text drawn in red on
// a background without red).
QRect redBox(const QImage& image)
{
    // Starts as a null rectangle, which uniting ignores, and is returned null if there is no red.
    // Callers test isNull before they compare sizes.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Loose limits also take in the softer edge pixels of smoothed letters.
            if (c.red() > 100 && c.green() < 60 && c != kBackground)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// Normal text in red and highlighted text in blue: redBox measures the one and passes over the
// other.
QPalette textPalette()
{
    QPalette p = testPalette();
    p.setColor(QPalette::ButtonText, QColor(255, 0, 0));
    p.setColor(QPalette::WindowText, QColor(255, 0, 0));
    p.setColor(QPalette::HighlightedText, QColor(0, 0, 255));
    return p;
}

} // namespace

TEST(ModernDrawing, PushButtonLabel)
{
    StyleTest::app();
    FlatStyle style;
    QWidget wrapping, plain;
    wrapping.setProperty("vorlaShape", "PushWrapText");
    const QString longText = QStringLiteral("Alpha beta gamma delta");
    // Renders just the label, without the button's background, in a box of 70 x 60: too narrow for
    // the long text on one line, high enough for several.
    const auto label = [&](const QWidget* widget, const QString& text, QStyle::State state, const QIcon& icon = QIcon(),
                           QStyleOptionButton::ButtonFeatures features = QStyleOptionButton::None) {
        QStyleOptionButton button;
        button.rect = QRect(0, 0, 70, 60);
        button.palette = textPalette();
        button.state = state;
        button.text = text;
        button.icon = icon;
        button.iconSize = QSize(16, 16);
        button.features = features;
        // The option isn't filled from a widget, so it has to be given the application font's
        // metrics for measuring the text.
        button.fontMetrics = QFontMetrics(QApplication::font());
        return render(QSize(70, 60), [&](QPainter* p) { style.drawControl(QStyle::CE_PushButtonLabel, &button, p, widget); });
    };
    const int line = QFontMetrics(QApplication::font()).height();

    // Only "PushWrapText" wraps; the others run on one line.
    const QRect wrapped = redBox(label(&wrapping, longText, QStyle::State_Enabled));
    const QRect single = redBox(label(&plain, longText, QStyle::State_Enabled));
    ASSERT_FALSE(wrapped.isNull());
    ASSERT_FALSE(single.isNull());
    // More than one line high means the text was wrapped; the plain button's text is cut off at
    // the sides instead and stays within one line.
    EXPECT_GT(wrapped.height(), line);
    EXPECT_LE(single.height(), line);

    // Text colour: HighlightedText when enabled and hovered, checked or
    // pressed; ButtonText otherwise.
    struct Case {
        const char* name;
        QStyle::State state;
        bool highlighted;
    };
    for (const Case& c : {Case{"plain", QStyle::State_Enabled, false},
                          Case{"hovered", QStyle::State_Enabled | QStyle::State_MouseOver, true},
                          Case{"checked", QStyle::State_Enabled | QStyle::State_On, true},
                          Case{"pressed", QStyle::State_Enabled | QStyle::State_Sunken, true}}) {
        SCOPED_TRACE(c.name);
        const QImage shot = label(&plain, QStringLiteral("HHH"), c.state);
        // Both colours are counted, so a label that mixed the two or drew nothing would fail. The
        // straight stems of "HHH" give pixels of the full colour.
        EXPECT_EQ(countColour(shot, QColor(0, 0, 255)) > 0, c.highlighted);
        EXPECT_EQ(countColour(shot, QColor(255, 0, 0)) > 0, !c.highlighted);
    }

    // Icon and text centred as a group: the icon starts at
    // (width - icon - text - 4) / 2, the text 5 after the icon's last column.
    QPixmap green(16, 16);
    green.fill(QColor(0, 255, 0));
    const QString text = QStringLiteral("Go");
    const int flags = Qt::AlignVCenter | Qt::TextShowMnemonic;
    // Measured with the rectangle and flags that the expected position assumes: one pixel higher
    // than the button, starting at y = -1.
    const int t = QFontMetrics(QApplication::font()).boundingRect(QRect(0, -1, 70, 61), flags, text).width();
    const QImage both = label(&plain, text, QStyle::State_Enabled, QIcon(green));
    QRect icon;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 70; ++x)
            if (both.pixelColor(x, y) == QColor(0, 255, 0))
                icon |= QRect(x, y, 1, 1);
    // Vertically (61 - 16) / 2 = 22 in whole numbers, minus 1 for the rectangle's start: the icon
    // covers rows 21 to 36.
    EXPECT_EQ(icon, QRect((70 - 16 - t - 4) / 2, (61 - 16) / 2 - 1, 16, 16));
    const QRect words = redBox(both);
    EXPECT_GE(words.left(), icon.right() + 5);
    // Three pixels of play, because the first letter's ink may begin a little to the right of its
    // origin.
    EXPECT_LE(words.left(), icon.right() + 8);
    // Without text the icon alone is centred.
    const QImage alone = label(&plain, QString(), QStyle::State_Enabled, QIcon(green));
    // (70 - 16) / 2 = 27, so the icon covers columns 27 to 42; the columns on either side, 26 and
    // 43, stay empty.
    EXPECT_EQ(alone.pixelColor(27, 30), QColor(0, 255, 0));
    EXPECT_EQ(alone.pixelColor(42, 30), QColor(0, 255, 0));
    EXPECT_EQ(alone.pixelColor(26, 30), kBackground);
    EXPECT_EQ(alone.pixelColor(43, 30), kBackground);

    // A menu button's text is centred in what the indicator leaves.
    const QRect withMenu = redBox(label(&plain, QStringLiteral("HHH"), QStyle::State_Enabled, QIcon(),
                                        QStyleOptionButton::HasMenu));
    const QRect withoutMenu = redBox(label(&plain, QStringLiteral("HHH"), QStyle::State_Enabled));
    // Taking the indicator's width from the right moves the centre, and with it the text, left by
    // half of that width.
    EXPECT_EQ(withoutMenu.left() - withMenu.left(), style.pixelMetric(QStyle::PM_MenuButtonIndicator) / 2);
}

namespace {

// Records the tab labels it is asked to draw and the painter's font weight.
struct RecordingFlatStyle : public FlatStyle {
    // Notes the label before passing the call on, so drawing isn't changed. The base style reaches
    // this override because it draws a tab's label through the virtual function.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override
    {
        if (element == CE_TabBarTabLabel)
            if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option))
                labels.append({tab->text, painter->font().weight()});
        FlatStyle::drawControl(element, option, painter, widget);
    }
    // Mutable, as drawControl is const.
    mutable QVector<QPair<QString, int>> labels;
};

} // namespace

TEST(ModernDrawing, TabsAndTabLabels)
{
    StyleTest::app();
    RecordingFlatStyle style;
    QTabBar bar;
    // setStyle doesn't take ownership. The style is declared before the bar and so outlives it.
    bar.setStyle(&style);
    bar.setElideMode(Qt::ElideRight);
    bar.addTab(QStringLiteral("A rather long title for a tab"));
    bar.addTab(QStringLiteral("Short"));
    bar.setCurrentIndex(0);

    for (bool selected : {true, false}) {
        SCOPED_TRACE(selected);
        style.labels.clear();
        QStyleOptionTab tab;
        tab.rect = QRect(0, 0, 90, 24);
        // Different from both titles in the bar, so the recorded label shows whether the text came
        // from the option or from the bar.
        tab.text = QStringLiteral("Caller's text");
        tab.palette = textPalette();
        tab.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
        // The picture is never looked at; what counts are the recorded label and the painter's
        // font.
        QImage image(90, 24, QImage::Format_ARGB32);
        QPainter painter(&image);
        QFont font = painter.font();
        // A known starting weight, so that bold in the record must have been set by the style and
        // the check after the call can prove it was undone.
        font.setWeight(QFont::Normal);
        painter.setFont(font);
        style.drawControl(QStyle::CE_TabBarTab, &tab, &painter, &bar);
        EXPECT_EQ(painter.font().weight(), QFont::Normal);
        painter.end();
        ASSERT_EQ(style.labels.size(), 1);
        if (selected) {
            QFont bold = font;
            bold.setWeight(QFont::Bold);
            // The space for the text is asked of the style itself, as the elided text has to fit
            // exactly that width in the bold font.
            const int width = style.subElementRect(QStyle::SE_TabBarTabText, &tab, &bar).width();
            const QString expected = QFontMetrics(bold).elidedText(bar.tabText(0), Qt::ElideRight, width,
                                                                   Qt::TextShowMnemonic);
            // Without this the test could pass with a title that fits and needs no shortening.
            EXPECT_NE(expected, bar.tabText(0)); // it is cut
            EXPECT_EQ(style.labels[0].first, expected);
            EXPECT_EQ(style.labels[0].second, QFont::Bold);
        } else {
            // An unselected tab keeps the option's text and the normal weight; nothing is fetched
            // from the bar.
            EXPECT_EQ(style.labels[0].first, tab.text);
            EXPECT_EQ(style.labels[0].second, QFont::Normal);
        }
    }

    // The label: HighlightedText when selected, WindowText otherwise; turned
    // upright for tabs on the left and right.
    const auto label = [&](QTabBar::Shape shape, QStyle::State state, const QRect& rect) {
        QStyleOptionTab tab;
        tab.rect = rect;
        tab.shape = shape;
        tab.text = QStringLiteral("HHHH");
        tab.palette = textPalette();
        tab.state = QStyle::State_Enabled | state;
        return render(QSize(100, 100), [&](QPainter* p) { style.drawControl(QStyle::CE_TabBarTabLabel, &tab, p); });
    };
    const QImage selectedLabel = label(QTabBar::RoundedNorth, QStyle::State_Selected, QRect(0, 0, 90, 24));
    EXPECT_GT(countColour(selectedLabel, QColor(0, 0, 255)), 0);
    EXPECT_EQ(countColour(selectedLabel, QColor(255, 0, 0)), 0);
    const QRect across = redBox(label(QTabBar::RoundedNorth, QStyle::State_None, QRect(0, 0, 90, 24)));
    // The same four letters are wider than high on a top tab and must be higher than wide on the
    // side tabs, whose rectangle is 24 wide and 90 high.
    EXPECT_GT(across.width(), across.height());
    for (QTabBar::Shape shape : {QTabBar::RoundedWest, QTabBar::RoundedEast}) {
        const QRect upright = redBox(label(shape, QStyle::State_None, QRect(10, 5, 24, 90)));
        EXPECT_GT(upright.height(), upright.width()) << shape;
        EXPECT_TRUE(QRect(10, 5, 24, 90).contains(upright)) << shape;
    }

    // Under a parent with "rawDialogTabs" the icon is 32 x 24.
    QPixmap green(64, 48);
    green.fill(QColor(0, 255, 0));
    QWidget raw, other;
    raw.setProperty("rawDialogTabs", true);
    // On the stack after their parents, so that they are destroyed before them.
    QWidget inRaw(&raw), inOther(&other);
    for (QWidget* widget : {&inRaw, &inOther}) {
        QStyleOptionTab tab;
        tab.rect = QRect(0, 0, 100, 40);
        tab.icon = QIcon(green);
        tab.iconSize = QSize(16, 16);
        tab.state = QStyle::State_Enabled;
        const QImage shot =
            render(QSize(100, 40), [&](QPainter* p) { style.drawControl(QStyle::CE_TabBarTabLabel, &tab, p, widget); });
        QRect icon;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 100; ++x)
                if (shot.pixelColor(x, y) == QColor(0, 255, 0))
                    icon |= QRect(x, y, 1, 1);
        // The pixmap is 4:3 and keeps its proportions. In the requested 16 x 16 it is 16 wide and
        // 16 * 48 / 64 = 12 high, while under the marked parent 32 x 24 is used instead of the
        // requested size.
        EXPECT_EQ(icon.size(), widget == &inRaw ? QSize(32, 24) : QSize(16, 12));
    }
}

TEST(ModernDrawing, PushTabOutline)
{
    StyleTest::app();
    FlatStyle style;
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0, 40, 0));
    palette.setColor(QPalette::Midlight, QColor(0, 200, 200));
    palette.setColor(QPalette::Base, QColor(0, 0, 90));
    palette.setColor(QPalette::ButtonText, QColor(255, 0, 0));
    QWidget widget;
    // The palette is set on the widget, as the option gets none here. None of the three background
    // colours contains red, which the text measurement at the end relies on.
    widget.setPalette(palette);
    const QColor window(0, 40, 0), midlight(0, 200, 200), base(0, 0, 90);
    // Checked, marker and text are the variables; the control is a custom element known by its
    // number and its own option class.
    const auto draw = [&](bool checked, bool marker, const QString& text = QString()) {
        StyledPushTabOption tab;
        tab.rect = QRect(0, 0, 80, 20);
        tab.checked = checked;
        tab.marker = marker;
        tab.enabled = true;
        tab.text = text;
        return render(QSize(80, 20), [&](QPainter* p) {
            style.drawControl(QStyle::ControlElement(QStyle::CE_CustomBase + 4), &tab, p, &widget);
        });
    };
    // Checked: a solid tab outline open at the bottom, filled with Base.
    const QImage checked = draw(true, false);
    EXPECT_EQ(at(checked, 1, 10), midlight);  // left side at x = 1.5
    EXPECT_EQ(at(checked, 78, 10), midlight); // right side at W - 1.5
    // Starts and stops 10 pixels from the sides to keep clear of the rounded corners.
    for (int x = 10; x < 70; ++x)
        ASSERT_EQ(at(checked, x, 0), midlight) << x; // the top, unbroken
    EXPECT_EQ(at(checked, 0, 19), midlight);  // the feet
    EXPECT_EQ(at(checked, 79, 19), midlight);
    EXPECT_EQ(at(checked, 40, 10), base);
    // Window and not the probe background: the control fills its whole rectangle before it draws
    // the outline.
    EXPECT_EQ(at(checked, 0, 0), window); // outside the rounded corner
    EXPECT_NE(at(checked, 40, 19), midlight); // no bottom line

    // Unchecked with a marker: the same outline dashed, and the bottom line.
    const QImage dashed = draw(false, true);
    // Counts the pixels of the top edge that are not line colour, out of 60. The limits demand a
    // broken line without fixing the dash pattern, which may differ slightly.
    int gaps = 0;
    for (int x = 10; x < 70; ++x)
        gaps += at(dashed, x, 0) != midlight;
    EXPECT_GT(gaps, 5);
    EXPECT_LT(gaps, 50);
    EXPECT_EQ(at(dashed, 40, 10), base);
    // The bottom line is what sets this tab apart from a checked one, whose bottom is open.
    EXPECT_EQ(at(dashed, 40, 19), midlight);

    // Unchecked without a marker: only the bottom line on the Window fill.
    const QImage flat = draw(false, false);
    EXPECT_EQ(at(flat, 40, 0), window);
    EXPECT_EQ(at(flat, 1, 10), window);
    EXPECT_EQ(at(flat, 40, 10), window);
    // The line runs from edge to edge, corners included.
    for (int x = 0; x < 80; ++x)
        ASSERT_EQ(at(flat, x, 19), midlight) << x;

    // The text is bold when checked: more ink for the same word.
    const auto ink = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y).red();
        return n;
    };
    const int boldInk = ink(draw(true, false, QStringLiteral("After")));
    const int plainInk = ink(draw(false, false, QStringLiteral("After")));
    EXPECT_GT(plainInk, 0);
    // At least about a tenth more, in whole numbers, so that a small difference in smoothing isn't
    // taken for bold.
    EXPECT_GT(boldInk, plainInk * 11 / 10);
}
