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
#include <QStyleOption>
#include <qdrawutil.h>

#include <gtest/gtest.h>

#include <functional>

using namespace Vorla::Style;

namespace {

const QColor kBackground = StyleTest::probeBackground();
using StyleTest::near;
using StyleTest::paintedBox;
using StyleTest::render;
using StyleTest::untouched;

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

QColor at(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

QColor role(const VorlaStyle& style, ExtendedColorRole r)
{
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
        EXPECT_EQ(render(QSize(40, 30), [&](QPainter* p) { qDrawStylePanel(p, rect, palette, QFrame::Plain, 2, brush, 0); }),
                  render(QSize(40, 30), [&](QPainter* p) { qDrawPlainRect(p, rect, palette.color(QPalette::Midlight), 2, brush); }));
        EXPECT_EQ(render(QSize(40, 30), [&](QPainter* p) { qDrawStylePanel(p, rect, palette, QFrame::Sunken, 2, brush, 0); }),
                  render(QSize(40, 30), [&](QPainter* p) { qDrawShadePanel(p, rect, palette, true, 2, brush); }));
    }

    // Nothing for an empty rectangle.
    EXPECT_TRUE(untouched(render(QSize(40, 30), [&](QPainter* p) {
        qDrawStylePanel(p, QRect(2, 2, 0, 20), palette, QFrame::Sunken, 2, &fill, 6);
    })));

    // Rounded: sunken is Dark at the top and left, Light at the bottom and
    // right; raised the other way round; the fill inside; the corner outside
    // the rounding stays clear.
    struct Case {
        QFrame::Shadow shadow;
        QColor topLeft, bottomRight;
    };
    for (const Case& c : {Case{QFrame::Sunken, palette.color(QPalette::Dark), palette.color(QPalette::Light)},
                          Case{QFrame::Raised, palette.color(QPalette::Light), palette.color(QPalette::Dark)},
                          Case{QFrame::Plain, palette.color(QPalette::Midlight), palette.color(QPalette::Midlight)}}) {
        SCOPED_TRACE(c.shadow);
        const QImage shot = render(QSize(40, 30), [&](QPainter* p) {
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
        EXPECT_TRUE(near(at(shot, 2, 15), c.topLeft));
        EXPECT_TRUE(near(at(shot, 20, 27), c.bottomRight));
        EXPECT_TRUE(near(at(shot, 37, 15), c.bottomRight));
        EXPECT_EQ(at(shot, 20, 15), fill.color());
        EXPECT_EQ(at(shot, 2, 2), kBackground);
    }

    // Negative sizes are reported and drawn anyway.
    TestSupport::LogCapture capture;
    render(QSize(40, 30), [&](QPainter* p) { qDrawStylePanel(p, QRect(30, 20, -10, -10), palette, QFrame::Plain, 1, nullptr, 4); });
    EXPECT_TRUE(capture.contains(QStringLiteral("qDrawStylePanel: Invalid parameters")));

    // A device of pixel ratio 2 gets whole device pixels: the logical panel covers the same place.
    QImage dense(80, 60, QImage::Format_ARGB32);
    dense.setDevicePixelRatio(2.0);
    dense.fill(kBackground);
    {
        QPainter p(&dense);
        qDrawStylePanel(&p, rect, palette, QFrame::Sunken, 2, &fill, 6);
        EXPECT_DOUBLE_EQ(p.transform().m11(), 1.0);
    }
    EXPECT_EQ(at(dense, 40, 30), fill.color());
    EXPECT_TRUE(near(at(dense, 40, 5), palette.color(QPalette::Dark)));
    EXPECT_EQ(at(dense, 40, 2), kBackground);
}

TEST(ModernDrawing, FramesAndNewsItem)
{
    StyleTest::app();
    FlatStyle style;
    const QPalette palette = testPalette();
    QWidget box, fill, fillBack, plain;
    box.setProperty("vorlaShape", "RoundedBox");
    fill.setProperty("vorlaShape", "RoundedFill");
    fillBack.setProperty("vorlaShape", "RoundedFillBack");
    const auto frame = [&](const QWidget* widget, int lineWidth, QStyle::State state = QStyle::State_None) {
        QStyleOptionFrame option;
        option.rect = QRect(0, 0, 40, 30);
        option.palette = palette;
        option.lineWidth = lineWidth;
        option.state = state | QStyle::State_Enabled;
        return render(QSize(40, 30), [&](QPainter* p) { style.drawPrimitive(QStyle::PE_Frame, &option, p, widget); });
    };
    EXPECT_TRUE(untouched(frame(&fill, 0)));
    const QImage filled = frame(&fill, 1, QStyle::State_Sunken);
    EXPECT_EQ(at(filled, 20, 15), palette.color(QPalette::Midlight));
    EXPECT_EQ(at(filled, 0, 0), kBackground); // rounded corner
    EXPECT_TRUE(near(at(filled, 20, 0), palette.color(QPalette::Dark), 60)); // the sunken top edge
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
    const QImage menu =
        render(QSize(40, 30), [&](QPainter* p) { style.drawPrimitive(QStyle::PE_FrameMenu, &bare, p); });
    EXPECT_EQ(at(menu, 0, 0), palette.color(QPalette::Midlight));
    EXPECT_EQ(at(menu, 39, 29), palette.color(QPalette::Midlight));
    EXPECT_EQ(at(menu, 1, 1), kBackground);

    // The news item's background: a rounded rectangle of radius 12.
    QStyleOptionFrame item;
    item.rect = QRect(0, 0, 60, 40);
    const QImage news = render(QSize(60, 40), [&](QPainter* p) {
        style.drawPrimitive(QStyle::PrimitiveElement(QStyle::PE_CustomBase + 2), &item, p);
    });
    const QColor background = role(style, ExtendedColorRole::NotificationsNewsItemBackgroundColor);
    ASSERT_TRUE(background.isValid());
    EXPECT_EQ(at(news, 30, 20), background);
    EXPECT_EQ(at(news, 30, 0), background);
    EXPECT_EQ(at(news, 0, 0), kBackground);
    EXPECT_EQ(at(news, 2, 2), kBackground);
    EXPECT_EQ(at(news, 12, 12), background);
}

TEST(ModernDrawing, CheckBoxIndicator)
{
    StyleTest::app();
    FlatStyle style;
    using S = QStyle;
    struct Case {
        const char* name;
        QStyle::State state;
        const char* image;
    };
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
        EXPECT_EQ(render(QSize(30, 30), [&](QPainter* p) { style.drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, p); }),
                  render(QSize(30, 30), [&](QPainter* p) { p->drawPixmap(3, 4, expected); }));
    }

    // A check box disabled only through a "FakeDisabled" panel looks enabled,
    // and its option is handed back unchanged.
    QWidget panel;
    auto* check = new QWidget(&panel);
    panel.setProperty("FakeDisabled", true);
    panel.setEnabled(false);
    QStyleOptionButton option;
    option.initFrom(check);
    option.rect = QRect(3, 4, 20, 20);
    option.state |= QStyle::State_MouseOver;
    const QStyle::State state = option.state;
    ASSERT_FALSE(state & QStyle::State_Enabled);
    ASSERT_EQ(option.palette.currentColorGroup(), QPalette::Disabled);
    QPixmap hovered;
    ASSERT_TRUE(style.loadSkinPixmap("skin/checkbox-normal-hovered.svg", hovered));
    EXPECT_EQ(render(QSize(30, 30), [&](QPainter* p) { style.drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, p, check); }),
              render(QSize(30, 30), [&](QPainter* p) { p->drawPixmap(3, 4, hovered); }));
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
    QPixmapCache::insert(name, QPixmap::fromImage(source));
    QPixmap cached;
    ASSERT_TRUE(QPixmapCache::find(name, &cached));
    const QImage stored = cached.toImage();

    for (int factor : {150, 100}) {
        SCOPED_TRACE(factor);
        QImage canvas(20, 20, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        drawLightenedPixmap(&painter, name, factor, 10.5, 10.0); // top-left (7, 8) after rounding
        painter.end();
        QImage expected = stored.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                expected.setPixelColor(x, y, expected.pixelColor(x, y).lighter(factor));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                ASSERT_EQ(canvas.pixelColor(7 + x, 8 + y), expected.pixelColor(x, y)) << x << "," << y;
        EXPECT_EQ(canvas.pixelColor(6, 10).alpha(), 0);
        EXPECT_EQ(canvas.pixelColor(14, 10).alpha(), 0);
        if (factor == 150)
            EXPECT_GT(canvas.pixelColor(10, 10).value(), 128);
        else
            EXPECT_EQ(canvas.pixelColor(10, 10), QColor(128, 128, 128));
    }

    // An image from the resources is loaded, cached under its name and drawn.
    const QString arrow = QStringLiteral(":/Styles/ModernDarkShadow/components/arrow_down-normal.svg");
    QPixmapCache::remove(arrow);
    QImage canvas(40, 40, QImage::Format_ARGB32);
    canvas.fill(kBackground);
    {
        QPainter painter(&canvas);
        drawLightenedPixmap(&painter, arrow, 100, 20, 20);
    }
    EXPECT_FALSE(untouched(canvas));
    EXPECT_TRUE(QPixmapCache::find(arrow, &cached));

    // A missing image draws nothing.
    canvas.fill(kBackground);
    {
        QPainter painter(&canvas);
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
    translucent.setAlphaF(0.7);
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
            p->setOpacity(0.9);
            style.drawComplexControl(QStyle::ComplexControl(QStyle::CC_CustomBase + 2), &news, p);
            EXPECT_DOUBLE_EQ(p->opacity(), 0.9);
            EXPECT_FALSE(p->testRenderHint(QPainter::Antialiasing));
        });
        EXPECT_NE(at(shot, 15, 15), kBackground); // the icon
        if (hasFocus) {
            // The frame's own opacity, whatever the painter had.
            EXPECT_TRUE(near(at(shot, 1, 15), framed, 3)) << at(shot, 1, 15).name().toStdString();
            EXPECT_FALSE(near(at(shot, 1, 15), focus, 3));
        } else {
            EXPECT_EQ(at(shot, 1, 15), kBackground);
        }
    }
}

TEST(ModernDrawing, ShapedFrames)
{
    StyleTest::app();
    FlatStyle style;
    const QPalette palette = testPalette();
    const QColor midlight = palette.color(QPalette::Active, QPalette::Midlight);
    QWidget crutch, hidden, plain;
    crutch.setProperty("Crutch", true);
    hidden.setProperty("needToHide", true);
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
    QWidget inParent(&parent), inMarked(&marked);
    for (QWidget* header : {&inParent, &inMarked}) {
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
        item.palette.setColor(QPalette::Highlight, QColor(0, 120, 0));
        item.palette.setColor(QPalette::Text, QColor(255, 0, 0));
        item.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
        const QImage shot =
            render(QSize(50, 20), [&](QPainter* p) { style.drawControl(QStyle::CE_MenuBarItem, &item, p); });
        EXPECT_EQ(at(shot, 25, 2), selected ? QColor(0, 120, 0) : palette.color(QPalette::Window));
        EXPECT_EQ(at(shot, 0, 0), selected ? kBackground : palette.color(QPalette::Window));
    }
}

TEST(ModernDrawing, SelectedItemIconsStayUntinted)
{
    StyleTest::app();
    FlatStyle style;
    QPixmap red(16, 16);
    red.fill(Qt::red);
    QStyleOptionViewItem item;
    item.rect = QRect(0, 0, 100, 20);
    item.icon = QIcon(red);
    item.decorationSize = QSize(16, 16);
    item.features = QStyleOptionViewItem::HasDecoration;
    item.state = QStyle::State_Enabled | QStyle::State_Selected | QStyle::State_Active;
    item.showDecorationSelected = true;
    const QImage shot = render(QSize(100, 20), [&](QPainter* p) { style.drawControl(QStyle::CE_ItemViewItem, &item, p); });
    const QRect icon = style.subElementRect(QStyle::SE_ItemViewItemDecoration, &item);
    ASSERT_FALSE(icon.isEmpty());
    EXPECT_EQ(at(shot, icon.center().x(), icon.center().y()), QColor(Qt::red));
}
