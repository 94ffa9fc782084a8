// The base style's drawing of the elements the modern styles pass on: each
// element is drawn into a small image with an option built by hand, and the
// pixels (and the arrow cache) are probed.
#include "StyleTestSupport.h"

#include "styles/Palette.h"
#include "styles/Style.h"
#include "styles/StyleDrawing.h"
#include "styles/StyleOptions.h"
#include "styles/VorlaStyle.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPixmapCache>
#include <QSpinBox>
#include <QStyleOption>

#include <gtest/gtest.h>

#include <functional>

using namespace Vorla::Style;

namespace {

// Each test fills a style option by hand, has a DrawingStyle paint one element of it through
// drawPrimitive, drawControl or drawComplexControl into the image that StyleTest::render prepares,
// and compares the pixels with expected colours. Those colours come from testPalette(), from the
// extended palette, or from a reference image painted beside the first. kBackground stands for
// "nothing was drawn here". An application object has to exist before widgets and pixmaps are
// made, so the tests begin with StyleTest::app() or useDarkApplicationStyle(). The application
// style and the pixmap cache are shared by the whole process, and the last test looks at painter
// and option state instead of pixels.
const QColor kBackground = StyleTest::probeBackground();
using StyleTest::at;
using StyleTest::near;
using StyleTest::paintedBox;
using StyleTest::render;
using StyleTest::untouched;

// Every role the drawing reads has a colour of its own; the Disabled group
// differs where a test tells the groups apart.
QPalette testPalette()
{
    // The colours have to stay distinct from each other and from kBackground (1, 2, 3), since a
    // pixel's colour is the only evidence of which role was used. Shadow at (10, 10, 10) and
    // WindowText at (0, 0, 0) are close to the background but still differ under an exact
    // comparison.
    QPalette p;
    const struct {
        QPalette::ColorRole role;
        QColor colour;
    } roles[] = {{QPalette::Window, QColor(200, 200, 200)},   {QPalette::WindowText, QColor(0, 0, 0)},
                 {QPalette::Base, QColor(255, 255, 255)},     {QPalette::AlternateBase, QColor(230, 230, 250)},
                 {QPalette::Text, QColor(255, 0, 0)},         {QPalette::BrightText, QColor(0, 0, 255)},
                 {QPalette::Button, QColor(100, 150, 200)},   {QPalette::ButtonText, QColor(20, 20, 20)},
                 {QPalette::Highlight, QColor(0, 120, 0)},    {QPalette::HighlightedText, QColor(250, 250, 0)},
                 {QPalette::Light, QColor(240, 240, 240)},    {QPalette::Midlight, QColor(180, 170, 160)},
                 {QPalette::Dark, QColor(60, 60, 60)},        {QPalette::Mid, QColor(120, 120, 120)},
                 {QPalette::Shadow, QColor(10, 10, 10)}};
    for (const auto& r : roles)
        p.setColor(r.role, r.colour);
    // The overrides by group have to follow the loop: setColor without a group writes the Active,
    // Inactive and Disabled entries alike, so the loop would wipe them out if it ran afterwards.
    p.setColor(QPalette::Disabled, QPalette::Window, QColor(150, 150, 150));
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(90, 90, 140));
    p.setColor(QPalette::Disabled, QPalette::AlternateBase, QColor(210, 200, 190));
    p.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0, 60, 0));
    // A lookup without a group reads the current group. With Active set here,
    // palette.color(QPalette::Highlight) in the tests gives (0, 120, 0) and not the Inactive (0,
    // 60, 0).
    p.setCurrentColorGroup(QPalette::Active);
    return p;
}

// A base style reading the dark style's extended colours, so that every
// extended role below has its own value.
struct DrawingStyle : public VorlaStyle {
    DrawingStyle() { setProperty("ResourcePath", QStringLiteral(":/Styles/ModernDarkShadow/")); }
    // The answer the override below gives to SH_ItemView_ShowDecorationSelected. It is read at
    // every call, so a test can change it between two draws on the same style; 0 means a selected
    // row gets no highlight.
    int decorationSelected = 0;
    // Fixes a single hint so that the row tests do not depend on what VorlaStyle would answer;
    // every other hint goes through to the base class.
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* data = nullptr) const override
    {
        if (hint == SH_ItemView_ShowDecorationSelected)
            return decorationSelected;
        return VorlaStyle::styleHint(hint, option, widget, data);
    }
};

// The application style is the dark one: its extended colours and its
// busy-block length are the ones the progress bar reads.
void useDarkApplicationStyle()
{
    // QApplication::style() is asked for next, so the application object has to come first.
    StyleTest::app();
    // Setting a style makes Qt delete the old one and polish the widgets again, so nothing is done
    // when the current style already carries the name. The application takes ownership of the new
    // style. It stays installed for the tests that run afterwards in the same process.
    if (QApplication::style()->objectName() != QLatin1String("ModernDarkShadow"))
        QApplication::setStyle(createStyle("ModernDarkShadow"));
}

// A computed colour as a pixel holds it: 8 bits a channel.
QColor rgb8(const QColor& c) { return QColor::fromRgba(c.rgba()); }

// Looks the role up in the given style's own extended palette, whereas extendedColor(), used by
// the progress bar tests, takes no style. The tests pass an invalid QColor as fallback, and an
// invalid colour equals no pixel read from an image, so it cannot match by accident.
QColor extended(const VorlaStyle& style, ExtendedColorRole role, const QColor& fallback)
{
    return ExtendedPalette::color(style.extendedPalette(), int(role), fallback);
}

// colour drawn with its alpha over the background.
QColor over(const QColor& colour, const QColor& under = kBackground)
{
    // QPainter does the blending in the same image format as render() uses, so that the expected
    // value is rounded in the same way as the pixel under test. Working the blend out by hand
    // could end up one step off in a channel.
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(under);
    QPainter painter(&image);
    painter.fillRect(0, 0, 1, 1, colour);
    painter.end();
    return image.pixelColor(0, 0);
}

} // namespace

// ---- Primitives --------------------------------------------------------------------

TEST(BaseDrawing, IndicatorArrows)
{
    StyleTest::app();
    DrawingStyle style;
    // The lookups below prove that a draw stored its arrow. Entries left by earlier drawing in
    // this process could satisfy them without that, so the cache starts empty.
    QPixmapCache::clear();
    const QPalette palette = testPalette();
    // Builds the cache key that the arrow drawing is expected to use, character for character:
    // state, element, m, palette cache key and corner flag, the last two with no dash between
    // them. A change to the key format in the style has to be repeated here, or the lookups fail
    // although the drawing is right.
    const auto key = [&](QStyle::State state, QStyle::PrimitiveElement element, int m, const QPalette& pal,
                         bool corner) {
        return QString::asprintf("%s-%s-%d-%d-%d-%lld%d", "$vorla_ia", "Vorla::Style::VorlaStyle", int(state),
                                 int(element), m, static_cast<long long>(pal.cacheKey()), corner ? 1 : 0);
    };
    // The default argument is evaluated at each call, so a draw without an explicit palette gets a
    // fresh one with a cache key of its own. Draws whose cache entry is looked up afterwards
    // therefore pass their palette in, because a copy shares the cache key of its source.
    const auto draw = [&](QStyle::PrimitiveElement element, const QRect& rect, QStyle::State state,
                          const QWidget* widget = nullptr, const QPalette& pal = testPalette()) {
        QStyleOption option;
        option.rect = rect;
        option.state = state;
        option.palette = pal;
        return render(QSize(40, 40), [&](QPainter* p) { style.drawPrimitive(element, &option, p, widget); });
    };
    const QStyle::State enabled = QStyle::State_Enabled;

    // Too thin: nothing.
    EXPECT_TRUE(untouched(draw(QStyle::PE_IndicatorArrowDown, QRect(3, 3, 1, 20), enabled, nullptr, palette)));

    // 15 x 11: m = 11, a 10 x 10 image keyed with 11, drawn at (x1 + 2, y1).
    const QImage image = draw(QStyle::PE_IndicatorArrowDown, QRect(3, 4, 15, 11), enabled, nullptr, palette);
    QPixmap cached;
    ASSERT_TRUE(QPixmapCache::find(key(enabled, QStyle::PE_IndicatorArrowDown, 11, palette, false), &cached));
    EXPECT_EQ(cached.size(), QSize(10, 10));
    const QRect box = paintedBox(image);
    EXPECT_FALSE(box.isNull());
    // With x1 = 3 and y1 = 4 the 10 x 10 image starts at (5, 4). The triangle need not fill that
    // image, so its box only has to lie inside it.
    EXPECT_TRUE(QRect(5, 4, 10, 10).contains(box)) << box.x() << "," << box.y() << " " << box.width();
    const QColor base = extended(style, ExtendedColorRole::IndicatorArrowBase, QColor());
    // The middle of the painted box lies inside the triangle, away from the edges and any shadow
    // along them, so it shows the plain fill colour.
    EXPECT_EQ(at(image, box.center().x(), box.center().y()), base);

    // The same arrow with another palette: a second entry.
    QPalette other = testPalette();
    other.setColor(QPalette::Dark, Qt::magenta);
    draw(QStyle::PE_IndicatorArrowDown, QRect(3, 4, 15, 11), enabled, nullptr, other);
    EXPECT_TRUE(QPixmapCache::find(key(enabled, QStyle::PE_IndicatorArrowDown, 11, other, false), &cached));
    // The first palette's entry has to be there still, which shows that the second draw added an
    // image and did not replace the earlier one.
    EXPECT_TRUE(QPixmapCache::find(key(enabled, QStyle::PE_IndicatorArrowDown, 11, palette, false), &cached));

    // Fill colour by state.
    struct ColourCase {
        const char* name;
        QStyle::State state;
        QColor colour;
    };
    // Being selected counts like being under the mouse. The last case has no State_Enabled, and
    // its State_MouseOver must not matter: disabled is decided before hover.
    const ColourCase colours[] = {
        {"plain", enabled, base},
        {"hovered", enabled | QStyle::State_MouseOver,
         extended(style, ExtendedColorRole::IndicatorArrowHidhlight, QColor())},
        {"selected", enabled | QStyle::State_Selected,
         extended(style, ExtendedColorRole::IndicatorArrowHidhlight, QColor())},
        {"disabled", QStyle::State_MouseOver, extended(style, ExtendedColorRole::IndicatorArrowDisabled, QColor())},
    };
    for (const ColourCase& c : colours) {
        SCOPED_TRACE(c.name);
        const QImage shot = draw(QStyle::PE_IndicatorArrowUp, QRect(0, 0, 20, 20), c.state);
        const QRect painted = paintedBox(shot);
        ASSERT_FALSE(painted.isNull());
        EXPECT_EQ(at(shot, painted.center().x(), painted.center().y()), c.colour);
    }

    // Down arrows: the tool-button shape fills the lower right corner with a
    // shadow along its slope; another shape gets a centred triangle.
    QWidget toolButton, pushLeft;
    // The shape is a dynamic property on the widget handed to the draw call. The two widgets are
    // never shown; they only carry the property.
    toolButton.setProperty("vorlaShape", "ToolButton");
    pushLeft.setProperty("vorlaShape", "PushLeft");
    const QImage cornerShot = draw(QStyle::PE_IndicatorArrowDown, QRect(0, 0, 20, 20), enabled, &toolButton);
    const QImage centred = draw(QStyle::PE_IndicatorArrowDown, QRect(0, 0, 20, 20), enabled, &pushLeft);
    const QRect cornerBox = paintedBox(cornerShot), centredBox = paintedBox(centred);
    ASSERT_FALSE(cornerBox.isNull());
    ASSERT_FALSE(centredBox.isNull());
    // A right triangle: its bottom row is full, its top row one pixel wide
    // at the right; the centred one is widest at the top.
    const auto rowWidth = [](const QImage& img, int y) {
        // Counts the painted pixels of one row. Comparing a row near the top with one near the
        // bottom tells which way a triangle points without fixing its exact size.
        int n = 0;
        for (int x = 0; x < img.width(); ++x)
            n += img.pixelColor(x, y) != kBackground;
        return n;
    };
    // The very top row is one pixel wide, so the row below it is taken. If that one were 2 pixels
    // wide, the bottom row would have to be wider than 4, which a rectangle or a centred triangle
    // pointing down could not satisfy.
    EXPECT_GT(rowWidth(cornerShot, cornerBox.bottom()), 2 * rowWidth(cornerShot, cornerBox.top() + 1));
    EXPECT_EQ(at(cornerShot, cornerBox.right(), cornerBox.bottom()), base);
    // The slope meets the bottom row at its left end, so the shadow colour shows there while the
    // right end, checked before, has the fill colour.
    EXPECT_EQ(at(cornerShot, cornerBox.left(), cornerBox.bottom()),
              extended(style, ExtendedColorRole::IndicatorArrowShadow, QColor()));
    EXPECT_GT(rowWidth(centred, centredBox.top()), 2 * rowWidth(centred, centredBox.bottom()));
    // A width of 20 has no middle pixel, and QRect::center() rounds down, so the centre may come
    // out one pixel away from 10.
    EXPECT_NEAR(centredBox.center().x(), 10, 1);
}

// The whole image is compared with one in which the expected skin picture was painted at the
// option's top left corner (3, 5). That checks the choice of picture and its position together,
// and that nothing else is drawn around it.
TEST(BaseDrawing, ItemViewCheckImages)
{
    StyleTest::app();
    DrawingStyle style;
    using S = QStyle;
    struct Case {
        const char* name;
        QStyle::State state;
        const char* image;
    };
    // Two choices are made independently. NoChange beats On, and a state with neither gives the
    // normal picture, as in the hovered case. For the variant, a missing State_Enabled beats
    // Sunken, which beats MouseOver. So Sunken, MouseOver and NoChange without Enabled give the
    // partial, disabled picture.
    const Case cases[] = {
        {"off", S::State_Enabled | S::State_Off, "skin/checkbox-normal.svg"},
        {"on", S::State_Enabled | S::State_On, "skin/checkbox-checked.svg"},
        {"partial wins over on", S::State_Enabled | S::State_On | S::State_NoChange, "skin/checkbox-partial.svg"},
        {"sunken before hovered", S::State_Enabled | S::State_On | S::State_Sunken | S::State_MouseOver,
         "skin/checkbox-checked-clicked.svg"},
        {"hovered", S::State_Enabled | S::State_MouseOver, "skin/checkbox-normal-hovered.svg"},
        {"disabled wins", S::State_Sunken | S::State_MouseOver | S::State_NoChange,
         "skin/checkbox-partial-disabled.svg"},
        {"disabled on", S::State_On, "skin/checkbox-checked-disabled.svg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStyleOptionViewItem option;
        option.rect = QRect(3, 5, 30, 30);
        option.state = c.state;
        const QImage drawn =
            render(QSize(40, 40), [&](QPainter* p) { style.drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &option, p); });
        QPixmap expected;
        // The load has to succeed before the comparison means anything: with a null pixmap the
        // reference would stay blank, and a style that drew nothing would match it.
        ASSERT_TRUE(style.loadSkinPixmap(c.image, expected));
        const QImage reference = render(QSize(40, 40), [&](QPainter* p) { p->drawPixmap(3, 5, expected); });
        EXPECT_EQ(drawn, reference);
    }
}

TEST(BaseDrawing, TreeBranches)
{
    StyleTest::app();
    DrawingStyle style;
    const QPalette palette = testPalette();
    // Half Window (200, 200, 200) and half Text (255, 0, 0). The expected colour goes through
    // mixColors itself, so its rounding needs no second version here.
    const QColor mix = mixColors(palette.color(QPalette::Window), palette.color(QPalette::Text), 50);
    const auto draw = [&](QStyle::State state) {
        QStyleOption option;
        option.rect = QRect(0, 0, 21, 21);
        option.state = state | QStyle::State_Enabled;
        option.palette = palette;
        return render(QSize(21, 21), [&](QPainter* p) { style.drawPrimitive(QStyle::PE_IndicatorBranch, &option, p); });
    };
    // Without children: dotted lines only, every painted pixel in the mix
    // colour and every other pixel of a line left out.
    const QImage lines = draw(QStyle::State_Item | QStyle::State_Sibling);
    // Gaps are counted in column 10 only, where the vertical line runs through the full height.
    // Leaving out every other pixel of 21 gives 10 or 11 gaps, so more than 8 passes with some
    // slack, while an unbroken line would give none.
    int painted = 0, gaps = 0;
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x) {
            const QColor c = at(lines, x, y);
            if (c != kBackground) {
                EXPECT_EQ(c, mix) << x << "," << y;
                EXPECT_TRUE(x == 10 || y == 10) << x << "," << y;
                ++painted;
            } else if (x == 10) {
                ++gaps;
            }
        }
    EXPECT_GT(painted, 10);
    EXPECT_GT(gaps, 8);

    // With children: a box on Base holding a minus when open, a plus when
    // closed. z = 3: the box spans 9 pixels around the centre (11, 11).
    const QImage open = draw(QStyle::State_Children | QStyle::State_Open);
    const QImage closed = draw(QStyle::State_Children);
    // Nine pixels centred on 11 run from 7 to 15 in both directions, so these two points are the
    // outermost corners of the border.
    EXPECT_EQ(at(open, 7, 7), mix);   // box corner
    EXPECT_EQ(at(open, 15, 15), mix); // opposite corner
    // The minus reaches k = 2 pixels to each side of column 11, from x = 9 to x = 13. That leaves
    // x = 8 as Base between the sign and the border at 7.
    EXPECT_EQ(at(open, 9, 11), mix);  // the minus
    EXPECT_EQ(at(open, 13, 11), mix);
    // Two pixels above the centre is where the upright of a plus would pass. The same point is
    // read again for the closed branch below, where it has to be painted.
    EXPECT_EQ(at(open, 11, 9), palette.color(QPalette::Base));
    EXPECT_EQ(at(open, 8, 11), palette.color(QPalette::Base)); // the minus is 2k + 1 = 5 long
    EXPECT_EQ(at(closed, 11, 9), mix); // the plus's upright
    EXPECT_EQ(at(closed, 11, 13), mix);
    // A point diagonal to the centre lies on neither stroke of the plus, so the Base fill of the
    // box shows through.
    EXPECT_EQ(at(closed, 9, 9), palette.color(QPalette::Base));
}

TEST(BaseDrawing, MenuCheckMarks)
{
    StyleTest::app();
    DrawingStyle style;
    const QPalette palette = testPalette();
    const auto draw = [&](QStyleOptionMenuItem::CheckType type, bool checked, QStyle::State state,
                          const QWidget* widget = nullptr) {
        QStyleOptionMenuItem item;
        item.rect = QRect(5, 5, 30, 20);
        item.checkType = type;
        item.checked = checked;
        item.state = state | QStyle::State_Enabled;
        item.palette = palette;
        return render(QSize(40, 30), [&](QPainter* p) { style.drawPrimitive(QStyle::PE_IndicatorMenuCheckMark, &item, p, widget); });
    };
    // An item that is not checked gets no mark, even though its state carries State_On: the
    // checked field decides whether to draw, and the state only affects the colour.
    EXPECT_TRUE(untouched(draw(QStyleOptionMenuItem::NonExclusive, false, QStyle::State_On)));

    // Exclusive: a dot of diameter 2 x S(2) round ((x1 + x2) / 2 + 1, ...).
    const QRect dot = paintedBox(draw(QStyleOptionMenuItem::Exclusive, true, QStyle::State_None));
    // The rectangle spans x 5 to 34 and y 5 to 24, so in whole numbers the centre is (5 + 34) / 2
    // + 1 = 20 and (5 + 24) / 2 + 1 = 15. A diameter of 4 around it covers 18 to 21 and 13 to 16.
    EXPECT_EQ(dot, QRect(18, 13, 4, 4));
    // Inside a combo box the dot is drawn for any check type; HighlightedText under the mouse.
    QComboBox combo;
    // The check type is NonExclusive, which would give a tick elsewhere. The combo box passed as
    // the widget is what turns it into a dot.
    const QImage hovered = draw(QStyleOptionMenuItem::NonExclusive, true, QStyle::State_MouseOver, &combo);
    EXPECT_EQ(paintedBox(hovered), QRect(18, 13, 4, 4));
    EXPECT_EQ(at(hovered, 20, 15), palette.color(QPalette::HighlightedText));

    // Non-exclusive: a tick of 7 one-pixel columns, each S(2) + 1 pixels
    // high, in Text, or HighlightedText when on.
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        const QImage tick = draw(QStyleOptionMenuItem::NonExclusive, true, on ? QStyle::State_On : QStyle::State_None);
        const QRect box = paintedBox(tick);
        // 5 + 11 + 1 = 17: the 7 columns are centred in the width of 30, with the half pixel
        // dropped, and then moved one to the right.
        EXPECT_EQ(box.left(), 5 + (30 - 7) / 2 + 1);
        EXPECT_EQ(box.width(), 7);
        // Each column is counted on its own, so a hole or an overlap between two segments shows up
        // even when the bounding box is right.
        for (int x = box.left(); x <= box.right(); ++x) {
            int column = 0;
            for (int y = 0; y < tick.height(); ++y)
                if (at(tick, x, y) != kBackground) {
                    EXPECT_EQ(at(tick, x, y), palette.color(on ? QPalette::HighlightedText : QPalette::Text));
                    ++column;
                }
            EXPECT_EQ(column, 3) << x;
        }
        // The first segment starts at trunc(y1 + (h - n) / 2 + 3s); the
        // third column reaches lowest.
        const int y = 5 + (20 - 7) / 2 + 3;
        // In whole numbers y is 5 + 6 + 3 = 14. The first column covers 14 to 16 and each of the
        // next two starts one pixel lower, so the third covers 16 to 18, and 18 is y + 4, the
        // lowest row of the tick. Further right the tick climbs again.
        EXPECT_NE(at(tick, box.left(), y), kBackground);
        EXPECT_EQ(at(tick, box.left(), y - 1), kBackground);
        EXPECT_EQ(box.bottom(), y + 4);
        EXPECT_NE(at(tick, box.left() + 2, box.bottom()), kBackground);
    }
}

TEST(BaseDrawing, FramesPanelsAndRows)
{
    StyleTest::app();
    DrawingStyle style;
    const QPalette palette = testPalette();

    // Line edits: nothing inside a spin box; a free edit of line width 0 is
    // Base all over, without a frame; line width 1 leaves the border to the frame.
    QSpinBox spin;
    // Two editors are needed because the parent matters: this one stands alone, while the other is
    // the editor that QSpinBox creates as its own child, found by its type below.
    QLineEdit free;
    const auto edit = [&](const QWidget* widget, int lineWidth) {
        QStyleOptionFrame option;
        option.rect = QRect(0, 0, 20, 12);
        option.state = QStyle::State_Enabled;
        option.palette = palette;
        option.lineWidth = lineWidth;
        return render(QSize(20, 12), [&](QPainter* p) { style.drawPrimitive(QStyle::PE_PanelLineEdit, &option, p, widget); });
    };
    EXPECT_TRUE(untouched(edit(spin.findChild<QLineEdit*>(), 1)));
    const QImage bare = edit(&free, 0);
    EXPECT_EQ(paintedBox(bare), QRect(0, 0, 20, 12));
    EXPECT_EQ(at(bare, 0, 0), palette.color(QPalette::Base));
    EXPECT_EQ(at(bare, 19, 11), palette.color(QPalette::Base));
    const QImage framed = edit(&free, 1);
    EXPECT_EQ(at(framed, 10, 6), palette.color(QPalette::Base));
    // Only inequality is asked for at the edge. The colours of the border belong to the frame
    // drawing and are not the subject here.
    EXPECT_NE(at(framed, 0, 6), palette.color(QPalette::Base));

    // The drop indicator, with the painter's pen.
    struct Drop {
        const char* name;
        QRect rect;
        QRect painted; // null: nothing
    };
    // A rectangle with one side of zero becomes a line one pixel thick along the other side. A
    // zero size in both directions or a negative width paints nothing. For the box, the outline
    // has to stay within the 8 x 6 pixels of the option, although QPainter::drawRect with a
    // one-pixel pen covers one pixel more than the size it is given.
    const Drop drops[] = {
        {"zero height", QRect(2, 5, 10, 0), QRect(2, 5, 10, 1)},
        {"zero width", QRect(4, 1, 0, 8), QRect(4, 1, 1, 8)},
        {"both zero", QRect(4, 4, 0, 0), QRect()},
        {"negative width", QRect(10, 2, -4, 6), QRect()},
        {"box", QRect(2, 2, 8, 6), QRect(2, 2, 8, 6)},
    };
    for (const Drop& d : drops) {
        SCOPED_TRACE(d.name);
        QStyleOption option;
        option.rect = d.rect;
        const QImage shot = render(QSize(20, 12), [&](QPainter* p) {
            p->setPen(Qt::red);
            style.drawPrimitive(QStyle::PE_IndicatorItemViewItemDrop, &option, p);
        });
        EXPECT_EQ(paintedBox(shot), d.painted);
    }
    {
        QStyleOption option;
        option.rect = QRect(2, 2, 8, 6);
        const QImage box = render(QSize(20, 12), [&](QPainter* p) {
            p->setPen(Qt::red);
            style.drawPrimitive(QStyle::PE_IndicatorItemViewItemDrop, &option, p);
        });
        EXPECT_EQ(at(box, 5, 5), kBackground); // an outline, not a fill
    }

    // Item-view rows: colour group by state; Highlight only with the hint.
    struct Row {
        const char* name;
        QStyle::State state;
        bool alternate;
        int hint;
        QColor colour; // invalid: nothing
    };
    // The colour group is chosen first: without State_Enabled it is Disabled, even when
    // State_Active is set; otherwise State_Active separates Active from Inactive. Then the
    // selection counts only when the hint is 1. So a selected alternate row with hint 0 shows the
    // Inactive AlternateBase, and a selected plain row with hint 0 shows nothing.
    const Row rows[] = {
        {"selected with the hint", QStyle::State_Enabled | QStyle::State_Active | QStyle::State_Selected, false, 1,
         palette.color(QPalette::Active, QPalette::Highlight)},
        {"inactive selected", QStyle::State_Enabled | QStyle::State_Selected, false, 1,
         palette.color(QPalette::Inactive, QPalette::Highlight)},
        {"disabled selected", QStyle::State_Selected | QStyle::State_Active, false, 1,
         palette.color(QPalette::Disabled, QPalette::Highlight)},
        {"selected without the hint", QStyle::State_Enabled | QStyle::State_Selected, true, 0,
         palette.color(QPalette::Inactive, QPalette::AlternateBase)},
        {"disabled alternate", QStyle::State_None, true, 0, palette.color(QPalette::Disabled, QPalette::AlternateBase)},
        {"plain", QStyle::State_Enabled | QStyle::State_Selected, false, 0, QColor()},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The hint has to be set before the draw, because the style asks for it while painting the
        // row.
        style.decorationSelected = r.hint;
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 20, 12);
        option.state = r.state;
        option.palette = palette;
        if (r.alternate)
            option.features |= QStyleOptionViewItem::Alternate;
        const QImage shot =
            render(QSize(20, 12), [&](QPainter* p) { style.drawPrimitive(QStyle::PE_PanelItemViewRow, &option, p); });
        EXPECT_EQ(at(shot, 10, 6), r.colour.isValid() ? r.colour : kBackground);
    }
    // The style object is used for the rest of the test, so the hint goes back to its default.
    style.decorationSelected = 0;

    // Status-bar frame: a border-colour outline over the whole rectangle.
    {
        QStyleOption option;
        option.rect = QRect(1, 1, 18, 10);
        option.palette = palette;
        const QImage shot =
            render(QSize(20, 12), [&](QPainter* p) { style.drawPrimitive(QStyle::PE_FrameStatusBarItem, &option, p); });
        EXPECT_EQ(paintedBox(shot), QRect(1, 1, 18, 10));
        // (18, 10) is the last pixel of the rectangle, 1 + 18 - 1 by 1 + 10 - 1. darker(178) takes
        // a grey of 200 down to about 112. QColor keeps more than 8 bits a channel, so the result
        // goes through rgb8 before it can equal a pixel.
        EXPECT_EQ(at(shot, 18, 10), rgb8(palette.color(QPalette::Window).darker(178)));
        EXPECT_EQ(at(shot, 10, 5), kBackground);
    }

    // Flat group-box frame: one Midlight line of width R(line width) along
    // the top; other options draw nothing.
    for (double s : {1.0, 1.5}) {
        // The option holds the unscaled width 2, which gives 2 pixels at scale 1.0 and 3 at 1.5.
        // The rectangle is not scaled, so the line starts at row 4 in both rounds.
        style.setScale(s);
        QStyleOptionFrame frame;
        frame.rect = QRect(0, 4, 20, 8);
        frame.palette = palette;
        frame.lineWidth = 2;
        frame.features = QStyleOptionFrame::Flat;
        const QImage shot =
            render(QSize(20, 12), [&](QPainter* p) { style.drawPrimitive(QStyle::PE_FrameGroupBox, &frame, p); });
        const QRect box = paintedBox(shot);
        EXPECT_EQ(box.height(), s == 1.0 ? 2 : 3) << s;
        EXPECT_EQ(at(shot, 10, 4), palette.color(QPalette::Midlight));
    }
    // The checks that follow use the same style and expect it at its normal size again.
    style.setScale(1.0);
    QStyleOption plain;
    plain.rect = QRect(0, 0, 20, 12);
    EXPECT_TRUE(untouched(
        render(QSize(20, 12), [&](QPainter* p) { style.drawPrimitive(QStyle::PE_FrameGroupBox, &plain, p); })));

    // Elements that draw nothing at all.
    for (QStyle::PrimitiveElement element : {QStyle::PE_FrameDefaultButton, QStyle::PE_FrameFocusRect,
                                             QStyle::PE_FrameTabBarBase, QStyle::PE_PanelMenuBar}) {
        // A line width and the focus flag are set so that an element that draws a frame or a focus
        // mark would have reason to; a blank image is then a result of the element and not of an
        // empty option.
        QStyleOptionFrame option;
        option.rect = QRect(0, 0, 20, 12);
        option.lineWidth = 1;
        option.state = QStyle::State_Enabled | QStyle::State_HasFocus;
        EXPECT_TRUE(untouched(render(QSize(20, 12), [&](QPainter* p) { style.drawPrimitive(element, &option, p); })))
            << element;
    }
}

TEST(BaseDrawing, WindowFrame)
{
    StyleTest::app();
    DrawingStyle style;
    const QPalette palette = testPalette();
    // The frame begins below the title bar, so the test takes the height from the style instead of
    // fixing a number. The rectangle leaves 20 pixels under it for the sides and the bottom.
    const int titleHeight = style.pixelMetric(QStyle::PM_TitleBarHeight);
    for (bool active : {true, false}) {
        SCOPED_TRACE(active);
        QStyleOption option;
        option.rect = QRect(0, 0, 40, titleHeight + 20);
        option.palette = palette;
        option.state = QStyle::State_Enabled | (active ? QStyle::State_Active : QStyle::State_None);
        const QImage shot =
            render(option.rect.size(), [&](QPainter* p) { style.drawPrimitive(QStyle::PE_FrameWindow, &option, p); });
        // A window that is not active uses the Disabled group, not Inactive. With testPalette()
        // that means Highlight (90, 90, 140) and Window (150, 150, 150).
        const QPalette::ColorGroup g = active ? QPalette::Active : QPalette::Disabled;
        const QColor highlight = palette.color(g, QPalette::Highlight), window = palette.color(g, QPalette::Window);
        const int t = titleHeight, y2 = option.rect.bottom(), x2 = option.rect.right();
        EXPECT_EQ(paintedBox(shot).top(), t); // nothing beside the title bar
        // The outermost pixel on the left and at the bottom is half Highlight and half black,
        // whether the window is active or not; only the palette group changes.
        EXPECT_EQ(at(shot, 0, t + 5), mixColors(highlight, Qt::black, 50));
        EXPECT_EQ(at(shot, 20, y2), mixColors(highlight, Qt::black, 50));
        // One pixel further in, the left side differs from the right and the bottom. Active
        // windows mix Highlight and Window there, at 50 on the left and 57 on the others. Inactive
        // ones darken Window: a grey of 150 becomes 125 with 120 on the left and about 115 with
        // 130 on the others.
        EXPECT_EQ(at(shot, 1, t + 5), rgb8(active ? mixColors(highlight, window, 50) : window.darker(120)));
        EXPECT_EQ(at(shot, x2 - 1, t + 5), rgb8(active ? mixColors(highlight, window, 57) : window.darker(130)));
        EXPECT_EQ(at(shot, 20, y2 - 1), rgb8(active ? mixColors(highlight, window, 57) : window.darker(130)));
    }
}

// ---- Controls ----------------------------------------------------------------------

TEST(BaseDrawing, FlatPushButtonHover)
{
    StyleTest::app();
    DrawingStyle style;
    const QPalette palette = testPalette();
    QColor fill = palette.color(QPalette::Button);
    // Button at 40 percent over the background: for (100, 150, 200) over (1, 2, 3) the red channel
    // is 0.4 x 100 + 0.6 x 1, about 41, and the whole colour about (41, 61, 82).
    fill.setAlphaF(0.4);
    const QColor hoverFill = over(fill);
    struct Case {
        const char* name;
        QStyle::State state;
        bool flat;
        bool filled;
    };
    const QStyle::State hover = QStyle::State_Enabled | QStyle::State_MouseOver;
    // The fill needs all the conditions at once: flat, enabled, under the mouse, and neither
    // pressed nor on. Each case after the first breaks just one of them.
    const Case cases[] = {
        {"flat under the mouse", hover, true, true},
        {"pressed", hover | QStyle::State_Sunken, true, false},
        {"on", hover | QStyle::State_On, true, false},
        {"not under the mouse", QStyle::State_Enabled, true, false},
        {"disabled", QStyle::State_MouseOver, true, false},
        {"not flat", hover, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStyleOptionButton button;
        button.rect = QRect(0, 0, 30, 16);
        button.state = c.state;
        button.palette = palette;
        button.features = c.flat ? QStyleOptionButton::Flat : QStyleOptionButton::None;
        const QImage shot =
            render(QSize(30, 16), [&](QPainter* p) { style.drawControl(QStyle::CE_PushButtonBevel, &button, p); });
        // Two truth values are compared, so an unfilled case only has to differ from the hover
        // colour. What else the bevel paints there, as for the button that is not flat, is left
        // open.
        EXPECT_EQ(at(shot, 15, 8) == hoverFill, c.filled);
        if (c.filled) {
            // The fill ends one pixel before the far corner of the 30 x 16 rectangle: (28, 14) is
            // covered and the last pixel (29, 15) is not.
            EXPECT_EQ(at(shot, 28, 14), hoverFill);
            EXPECT_EQ(at(shot, 29, 15), kBackground);
        }
    }
}

TEST(BaseDrawing, ProgressBarContents)
{
    useDarkApplicationStyle();
    DrawingStyle style;
    // This lookup names no style: the colour comes from the application's style, so the dark style
    // has to be installed before this point.
    const QColor item = extendedColor(ExtendedColorRole::ProgressBarItem, QColor());
    // An invalid colour would make every comparison below fail with a message about pixels, so the
    // cause is reported here.
    ASSERT_TRUE(item.isValid());
    struct Case {
        const char* name;
        int minimum, maximum, progress;
        Qt::Orientation orientation;
        bool inverted;
        Qt::LayoutDirection direction;
        int step;
        std::vector<int> painted, clear; // positions along the bar (x, or y for vertical)
    };
    // At full length the blocks cover 2 to 17, 19 to 34 and so on up to 97, with 18 and 35 as
    // gaps. Half of 96 is 48, so 50 percent ends at 49; counted from the other end it covers 50 to
    // 97 with the first gap at 81. A range of 0 to 0 means busy, while 5 to 5 draws nothing. At
    // step 40 the block starts at 2 - 25 + 40 = 17 and ends at 41, with its gap at 33. At step 10
    // it starts at -13, and only 2 to 11 may show.
    const Case cases[] = {
        // Inner length 96 from x1 + 2; blocks of 16 with 1-pixel gaps.
        {"full", 0, 100, 100, Qt::Horizontal, false, Qt::LeftToRight, 0, {2, 17, 19, 97}, {1, 18, 35, 98}},
        {"half", 0, 100, 50, Qt::Horizontal, false, Qt::LeftToRight, 0, {2, 49}, {18, 50, 60}},
        {"beyond the maximum", 0, 100, 400, Qt::Horizontal, false, Qt::LeftToRight, 0, {97}, {98, 99}},
        {"minimum equals maximum", 5, 5, 5, Qt::Horizontal, false, Qt::LeftToRight, 0, {}, {2, 50, 97}},
        {"no progress", 0, 100, -1, Qt::Horizontal, false, Qt::LeftToRight, 0, {}, {2, 50, 97}},
        {"inverted", 0, 100, 50, Qt::Horizontal, true, Qt::LeftToRight, 0, {50, 97}, {49, 81}},
        {"right to left", 0, 100, 50, Qt::Horizontal, false, Qt::RightToLeft, 0, {50, 97}, {49, 81}},
        {"right to left inverted", 0, 100, 50, Qt::Horizontal, true, Qt::RightToLeft, 0, {2, 49}, {50}},
        // Busy: a block of 25 (a quarter of 100) from 2 - 25 + step mod 121.
        {"busy at 40", 0, 0, 0, Qt::Horizontal, false, Qt::LeftToRight, 40, {17, 32, 34, 41}, {16, 33, 42}},
        {"busy at 60", 0, 0, 0, Qt::Horizontal, false, Qt::LeftToRight, 60, {37, 52, 54, 61}, {36, 53, 62}},
        {"busy entering", 0, 0, 0, Qt::Horizontal, false, Qt::LeftToRight, 10, {2, 11}, {0, 1, 12}},
        // Vertical bars fill from the bottom unless inverted.
        {"vertical", 0, 100, 50, Qt::Vertical, false, Qt::LeftToRight, 0, {97, 50}, {49, 98}},
        {"vertical inverted", 0, 100, 50, Qt::Vertical, true, Qt::LeftToRight, 0, {2, 49}, {50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool vertical = c.orientation == Qt::Vertical;
        // Only the busy cases depend on the step, but it is set for each one so that no case
        // inherits the position of the one before.
        style.setAnimationStep(c.step);
        QStyleOptionProgressBar bar;
        bar.rect = vertical ? QRect(0, 0, 20, 100) : QRect(0, 0, 100, 20);
        bar.minimum = c.minimum;
        bar.maximum = c.maximum;
        bar.progress = c.progress;
        bar.orientation = c.orientation;
        bar.invertedAppearance = c.inverted;
        bar.direction = c.direction;
        bar.state = QStyle::State_Enabled | (vertical ? QStyle::State_None : QStyle::State_Horizontal);
        const QImage shot =
            render(bar.rect.size(), [&](QPainter* p) { style.drawControl(QStyle::CE_ProgressBarContents, &bar, p); });
        // Swaps the coordinates for vertical bars, so that the table can give positions along the
        // bar in the same way for both orientations.
        const auto probe = [&](int along, int across) { return vertical ? at(shot, across, along) : at(shot, along, across); };
        for (int pos : c.painted) {
            EXPECT_EQ(probe(pos, 10), item) << pos;
            EXPECT_EQ(probe(pos, 2), item) << pos;  // blocks span 2 .. 17 across
            EXPECT_EQ(probe(pos, 17), item) << pos;
            EXPECT_EQ(probe(pos, 1), kBackground) << pos;
            EXPECT_EQ(probe(pos, 18), kBackground) << pos;
        }
        for (int pos : c.clear)
            EXPECT_EQ(probe(pos, 10), kBackground) << pos;
        if (c.painted.empty()) {
            // For the bars that should be empty the whole image is checked, not just the three
            // positions in the table.
            EXPECT_TRUE(untouched(shot));
        }
    }
    style.setAnimationStep(0);

    // A bar away from the origin stays inside its rectangle, however it is turned.
    for (auto orientation : {Qt::Horizontal, Qt::Vertical}) {
        QStyleOptionProgressBar bar;
        // The bars above begin at (0, 0), where an offset missing from the turned or mirrored
        // geometry makes no difference. Starting at (50, 30) with a right-to-left direction would
        // push such a bar outside its rectangle.
        bar.rect = orientation == Qt::Horizontal ? QRect(50, 30, 100, 20) : QRect(50, 30, 20, 100);
        bar.maximum = 100;
        bar.progress = 50;
        bar.orientation = orientation;
        bar.direction = Qt::RightToLeft;
        const QImage shot =
            render(QSize(200, 160), [&](QPainter* p) { style.drawControl(QStyle::CE_ProgressBarContents, &bar, p); });
        const QRect box = paintedBox(shot);
        EXPECT_FALSE(box.isNull()) << orientation;
        EXPECT_TRUE(bar.rect.contains(box)) << orientation;
    }

    // A bar too thin for a block draws nothing and ends.
    QStyleOptionProgressBar thin;
    // With 2 pixels kept free on each side, as in the cases above, a height of 3 leaves nothing
    // for a block. The size is no longer positive, and the block loop still has to come to an end.
    thin.rect = QRect(0, 0, 100, 3);
    thin.maximum = 100;
    thin.progress = 50;
    EXPECT_TRUE(untouched(
        render(QSize(100, 3), [&](QPainter* p) { style.drawControl(QStyle::CE_ProgressBarContents, &thin, p); })));
}

TEST(BaseDrawing, ProgressBarLabelAndGroove)
{
    useDarkApplicationStyle();
    DrawingStyle style;
    const QPalette palette = testPalette();
    // Text is the palette's Text colour, pure red, and Bright is BrightText, pure blue. None means
    // that a region holds neither or both; no case expects it, so a mixed half fails as well as an
    // empty one.
    enum Half { None, Text, Bright };
    // Which of the two text colours a region holds (antialiased edges aside).
    const auto inRegion = [](const QImage& image, const QRect& region) {
        bool red = false, blue = false;
        for (int y = region.top(); y <= region.bottom(); ++y)
            for (int x = region.left(); x <= region.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Glyph edges are blended with the nearly black background and come out darker.
                // The limits of 200 and 60 let only pixels close to the full colour decide.
                red = red || (c.red() > 200 && c.blue() < 60);
                blue = blue || (c.blue() > 200 && c.red() < 60);
            }
        return red && !blue ? Text : blue && !red ? Bright : None;
    };
    struct Case {
        const char* name;
        Qt::Orientation orientation;
        bool inverted, bottomToTop;
        Qt::LayoutDirection direction;
        int progress;
        Half first, second; // left/top half, right/bottom half
    };
    // Text over the filled part of the bar is Bright, and the rest is Text. At 50 the halves
    // differ, and inversion and right-to-left each swap them, so that both together cancel out.
    // Progress below the minimum counts as empty and beyond the maximum as full. Vertical bars
    // fill from the bottom, so the lower half is Bright; bottomToTop does not change which half
    // that is.
    const Case cases[] = {
        {"half", Qt::Horizontal, false, false, Qt::LeftToRight, 50, Bright, Text},
        {"half inverted", Qt::Horizontal, true, false, Qt::LeftToRight, 50, Text, Bright},
        {"half right to left", Qt::Horizontal, false, false, Qt::RightToLeft, 50, Text, Bright},
        {"half right to left inverted", Qt::Horizontal, true, false, Qt::RightToLeft, 50, Bright, Text},
        {"below the minimum", Qt::Horizontal, false, false, Qt::LeftToRight, -20, Text, Text},
        {"beyond the maximum", Qt::Horizontal, false, false, Qt::LeftToRight, 150, Bright, Bright},
        {"vertical", Qt::Vertical, false, false, Qt::LeftToRight, 50, Text, Bright},
        {"vertical bottom to top", Qt::Vertical, false, true, Qt::LeftToRight, 50, Text, Bright},
        {"vertical inverted", Qt::Vertical, true, false, Qt::LeftToRight, 50, Bright, Text},
        {"vertical inverted bottom to top", Qt::Vertical, true, true, Qt::LeftToRight, 50, Bright, Text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool vertical = c.orientation == Qt::Vertical;
        QStyleOptionProgressBar bar;
        bar.rect = vertical ? QRect(0, 0, 30, 240) : QRect(0, 0, 240, 30);
        bar.palette = palette;
        bar.maximum = 100;
        bar.progress = c.progress;
        // The text has to be long enough to reach well into both halves of the 240 pixels,
        // otherwise a half could hold no glyph at all.
        bar.text = QStringLiteral("MMMMMMMMMMMMMM");
        bar.orientation = c.orientation;
        bar.invertedAppearance = c.inverted;
        bar.bottomToTop = c.bottomToTop;
        bar.direction = c.direction;
        const QImage shot =
            render(bar.rect.size(), [&](QPainter* p) { style.drawControl(QStyle::CE_ProgressBarLabel, &bar, p); });
        // The two regions leave out pixels 118 to 121 around the middle at 120, where one letter
        // may be split between both colours.
        const QRect first = vertical ? QRect(0, 0, 30, 118) : QRect(0, 0, 118, 30);
        const QRect second = vertical ? QRect(0, 122, 30, 118) : QRect(122, 0, 118, 30);
        EXPECT_EQ(inRegion(shot, first), c.first);
        EXPECT_EQ(inRegion(shot, second), c.second);
    }
    // A busy bar shows no text.
    QStyleOptionProgressBar busy;
    // Minimum and maximum keep their default of 0, and that is what makes this bar busy.
    busy.rect = QRect(0, 0, 240, 30);
    busy.palette = palette;
    busy.text = QStringLiteral("MMMM");
    EXPECT_TRUE(untouched(
        render(QSize(240, 30), [&](QPainter* p) { style.drawControl(QStyle::CE_ProgressBarLabel, &busy, p); })));

    // The label is bold.
    QStyleOptionProgressBar bar;
    bar.rect = QRect(0, 0, 240, 30);
    bar.palette = palette;
    bar.maximum = 100;
    bar.progress = 0;
    bar.text = QStringLiteral("MMMM");
    const QRect label = paintedBox(
        render(QSize(240, 30), [&](QPainter* p) { style.drawControl(QStyle::CE_ProgressBarLabel, &bar, p); }));
    const QRect plain = paintedBox(render(QSize(240, 30), [&](QPainter* p) {
        // The same text in the default application font serves as a measure. Bold glyphs are
        // wider, so a label that was not bold would come out no wider than this one.
        p->setFont(QFont());
        p->drawText(bar.rect, Qt::AlignCenter, bar.text);
    }));
    EXPECT_GT(label.width(), plain.width());

    // Groove: outline in the Midlight/Window mix over the application's
    // progress background.
    bar.rect = QRect(0, 0, 40, 10);
    const QImage groove =
        render(QSize(40, 10), [&](QPainter* p) { style.drawControl(QStyle::CE_ProgressBarGroove, &bar, p); });
    // The option is the one from the label check with a smaller rectangle. It has no state flags
    // set, and the colours expected are still the Active ones.
    EXPECT_EQ(at(groove, 0, 0), mixColors(palette.color(QPalette::Active, QPalette::Midlight),
                                          palette.color(QPalette::Active, QPalette::Window), 75));
    EXPECT_EQ(at(groove, 39, 9), at(groove, 0, 0));
    EXPECT_EQ(at(groove, 20, 5), extendedColor(ExtendedColorRole::ProgressBarBackground, QColor()));
}

TEST(BaseDrawing, SizeGripSplitterAndMenuBar)
{
    StyleTest::app();
    DrawingStyle style;
    const QPalette palette = testPalette();

    // Size grip images by state, 5 pixels above the rectangle.
    struct Grip {
        QStyle::State state;
        const char* image;
    };
    // Sunken is decided before hover, and without State_Enabled the disabled picture is used even
    // while sunken.
    const Grip grips[] = {
        {QStyle::State_Enabled | QStyle::State_Sunken | QStyle::State_MouseOver, "skin/statusbar-resizeico-clicked.png"},
        {QStyle::State_Enabled | QStyle::State_MouseOver, "skin/statusbar-resizeico-hover.png"},
        {QStyle::State_Enabled, "skin/statusbar-resizeico.png"},
        {QStyle::State_Sunken, "skin/statusbar-resizeico-disabled.png"},
    };
    for (const Grip& g : grips) {
        SCOPED_TRACE(g.image);
        QStyleOption option;
        option.rect = QRect(4, 8, 12, 12);
        option.state = g.state;
        QPixmap expected;
        ASSERT_TRUE(style.loadSkinPixmap(g.image, expected));
        // The picture is expected at y = 8 - 5 = 3 with x unchanged. Comparing whole images also
        // shows that the part above the option's rectangle is not cut off.
        EXPECT_EQ(render(QSize(24, 24), [&](QPainter* p) { style.drawControl(QStyle::CE_SizeGrip, &option, p); }),
                  render(QSize(24, 24), [&](QPainter* p) { p->drawPixmap(4, 3, expected); }));
    }

    // Splitter: the grip image's entries 1-3 recoloured (corner colour at
    // alpha 170, its mix with Light, Light), a column in a vertical handle.
    const QColor corner = derivedColors(palette, nullptr).corner;
    // The two translucent colours are prepared here and blended with over() at each check, because
    // the grip is drawn on the probe background.
    QColor dark = corner;
    dark.setAlpha(170);
    const QColor mid = mixColors(dark, palette.color(QPalette::Light), 50);
    QStyleOption handle;
    handle.rect = QRect(0, 0, 9, 60);
    handle.palette = palette;
    handle.state = QStyle::State_Enabled | QStyle::State_Horizontal;
    const QImage column = render(QSize(9, 60), [&](QPainter* p) { style.drawControl(QStyle::CE_Splitter, &handle, p); });
    // Grip rectangle (3, 19), 3 x 20: one 6 x 12 copy; the image's column 1
    // holds entries 1, 2, 3, 0 going down.
    EXPECT_EQ(paintedBox(column), QRect(4, 19, 4, 11));
    // The copy begins at x = 3, so x = 4 is column 1 of the picture. The first two colours come
    // out of blending and may differ by 1 a channel; Light is compared exactly, and entry 0 leaves
    // the background visible.
    EXPECT_TRUE(near(at(column, 4, 19), over(dark)));
    EXPECT_TRUE(near(at(column, 4, 20), over(mid)));
    EXPECT_EQ(at(column, 4, 21), palette.color(QPalette::Light));
    EXPECT_EQ(at(column, 4, 22), kBackground);
    // Under the mouse, first the hover fill.
    handle.state |= QStyle::State_MouseOver;
    const QImage hovered = render(QSize(9, 60), [&](QPainter* p) { style.drawControl(QStyle::CE_Splitter, &handle, p); });
    // The corner (0, 0) lies outside the grip, so only the hover fill can have coloured it.
    EXPECT_EQ(at(hovered, 0, 0), over(extended(style, ExtendedColorRole::Splitter1, QColor())));
    // A horizontal handle holds a row: w / 3 wide, copies 8 pixels apart.
    handle.rect = QRect(0, 0, 60, 9);
    // State_Horizontal describes the splitter and not the handle: with it the handle stands
    // upright, and without it, as here, the handle lies flat.
    handle.state = QStyle::State_Enabled;
    const QImage row = render(QSize(60, 9), [&](QPainter* p) { style.drawControl(QStyle::CE_Splitter, &handle, p); });
    // Rectangle (19, 3), 20 x 3: two copies at x 19 and 27.
    EXPECT_TRUE(near(at(row, 20, 3), over(dark)));
    // Column 1 of the second copy is 27 + 1 = 28. A third copy would begin at 35 and show at 36,
    // which has to stay clear because the grip is only 20 pixels wide.
    EXPECT_TRUE(near(at(row, 28, 3), over(dark)));
    EXPECT_EQ(at(row, 36, 3), kBackground);

    // Menu-bar empty area: only in a main window.
    QMainWindow window;
    QWidget loose;
    // menuBar() creates the bar on first call as a child of the window, which is what marks it as
    // belonging to a main window. The cast gives both entries of the list the same type.
    for (QWidget* bar : {static_cast<QWidget*>(window.menuBar()), &loose}) {
        QStyleOption option;
        option.rect = QRect(0, 0, 30, 10);
        option.palette = palette;
        const QImage shot =
            render(QSize(30, 10), [&](QPainter* p) { style.drawControl(QStyle::CE_MenuBarEmptyArea, &option, p, bar); });
        if (bar == &loose) {
            EXPECT_TRUE(untouched(shot));
        } else {
            // The area is filled with Window, and the last of its 10 rows is a Dark line.
            EXPECT_EQ(at(shot, 15, 3), palette.color(QPalette::Window));
            EXPECT_EQ(at(shot, 15, 9), palette.color(QPalette::Dark));
        }
    }
}

TEST(BaseDrawing, ToolBars)
{
    StyleTest::app();
    DrawingStyle style;
    const QPalette palette = testPalette();
    // P and L are the two colours the toolbar lines are made of: P is the corner colour derived
    // from the palette, and L is Window made slightly lighter, so that a grey of 200 becomes 208.
    const QColor P = derivedColors(palette, nullptr).corner;
    const QColor L = palette.color(QPalette::Window).lighter(104);
    QWidget topBar, toolBar, plain;
    topBar.setProperty("vorlaShape", "TopBar");
    toolBar.setProperty("vorlaShape", "ToolBar");
    const auto draw = [&](const QWidget* widget, Qt::ToolBarArea area, QStyleOptionToolBar::ToolBarPosition pos,
                          int lineWidth = 1) {
        QStyleOptionToolBar bar;
        bar.rect = QRect(0, 0, 20, 12);
        bar.palette = palette;
        bar.toolBarArea = area;
        bar.positionOfLine = pos;
        bar.lineWidth = lineWidth;
        return render(QSize(20, 12), [&](QPainter* p) { style.drawControl(QStyle::CE_ToolBar, &bar, p, widget); });
    };
    // The "TopBar" shape suppresses the drawing even with a line width of 1, and a line width of 0
    // does the same for a widget without a shape.
    EXPECT_TRUE(untouched(draw(&topBar, Qt::TopToolBarArea, QStyleOptionToolBar::OnlyOne)));
    EXPECT_TRUE(untouched(draw(&plain, Qt::TopToolBarArea, QStyleOptionToolBar::OnlyOne, 0)));

    // "ToolBar" at the top: two nested outlines without the top dark line.
    const QImage nested = draw(&toolBar, Qt::TopToolBarArea, QStyleOptionToolBar::OnlyOne);
    const QColor dark = palette.color(QPalette::Dark), light = palette.color(QPalette::Light);
    // The outer outline is Dark on the left, right and bottom edges, and the inner one is Light
    // one pixel further in. At the top the Dark line is missing, so Light is found in row 0
    // itself, not in row 1.
    EXPECT_EQ(at(nested, 0, 6), dark);
    EXPECT_EQ(at(nested, 19, 6), dark);
    EXPECT_EQ(at(nested, 10, 11), dark);
    EXPECT_EQ(at(nested, 10, 0), light);
    EXPECT_EQ(at(nested, 1, 6), light);
    EXPECT_EQ(at(nested, 18, 6), light);
    EXPECT_EQ(at(nested, 10, 10), light);
    EXPECT_EQ(at(nested, 10, 5), kBackground);

    // Other shapes: lines by area and position. Each line is probed at its middle.
    enum Line { Top, Bottom, Left, Right, RowBelowTop, RowAboveBottom, ColumnRightOfLeft, ColumnLeftOfRight };
    // Reads the middle of an edge of the 20 x 12 image, column 10 or row 6, where the lines of the
    // neighbouring edges cannot interfere. The default branch stands for ColumnLeftOfRight.
    const auto probe = [](const QImage& image, Line line) {
        switch (line) {
        case Top: return image.pixelColor(10, 0);
        case Bottom: return image.pixelColor(10, 11);
        case Left: return image.pixelColor(0, 6);
        case Right: return image.pixelColor(19, 6);
        case RowBelowTop: return image.pixelColor(10, 1);
        case RowAboveBottom: return image.pixelColor(10, 10);
        case ColumnRightOfLeft: return image.pixelColor(1, 6);
        default: return image.pixelColor(18, 6);
        }
    };
    using T = QStyleOptionToolBar;
    struct Case {
        Qt::ToolBarArea area;
        T::ToolBarPosition pos;
        std::vector<std::pair<Line, QColor>> lines;
    };
    // The position moves the lines. In the top area, Beginning and Middle have P in the last row,
    // while End and OnlyOne put L there and P one row further in. The left area does the same with
    // columns for Middle and End. At the bottom it is Beginning and OnlyOne that end with L
    // outside P, while End adds P in the first row with L under it.
    const std::vector<Case> cases = {
        {Qt::TopToolBarArea, T::Beginning, {{Bottom, P}, {Top, L}}},
        {Qt::TopToolBarArea, T::Middle, {{Bottom, P}, {Top, L}}},
        {Qt::TopToolBarArea, T::End, {{Bottom, L}, {RowAboveBottom, P}, {Top, L}}},
        {Qt::TopToolBarArea, T::OnlyOne, {{Bottom, L}, {RowAboveBottom, P}, {Top, L}}},
        {Qt::BottomToolBarArea, T::Middle, {{Bottom, P}, {Top, L}}},
        {Qt::BottomToolBarArea, T::End, {{Bottom, P}, {Top, P}, {RowBelowTop, L}}},
        {Qt::BottomToolBarArea, T::Beginning, {{RowAboveBottom, P}, {Bottom, L}, {Top, L}}},
        {Qt::BottomToolBarArea, T::OnlyOne, {{RowAboveBottom, P}, {Bottom, L}, {Top, L}}},
        {Qt::RightToolBarArea, T::Beginning, {{Left, L}}},
        {Qt::RightToolBarArea, T::Middle, {{Right, P}, {Left, L}}},
        {Qt::RightToolBarArea, T::End, {{Right, P}, {Left, P}, {ColumnRightOfLeft, L}}},
        {Qt::RightToolBarArea, T::OnlyOne, {{Left, P}, {ColumnRightOfLeft, L}}},
        {Qt::LeftToolBarArea, T::Middle, {{Left, L}, {Right, P}}},
        {Qt::LeftToolBarArea, T::End, {{Left, L}, {ColumnLeftOfRight, P}, {Right, L}}},
        {Qt::LeftToolBarArea, T::Beginning, {{Right, P}}},
        {Qt::LeftToolBarArea, T::OnlyOne, {{Right, P}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "area " << c.area << " position " << c.pos);
        const QImage shot = draw(&plain, c.area, c.pos);
        // Counting the lines guards the table: a case with an empty list would otherwise pass
        // without having probed an edge.
        int lines = 0;
        for (const auto& [line, colour] : c.lines) {
            EXPECT_EQ(probe(shot, line), colour) << line;
            ++lines;
        }
        // Nothing else: the middle stays clear.
        EXPECT_EQ(at(shot, 10, 6), kBackground);
        EXPECT_GT(lines, 0);
    }
}

TEST(BaseDrawing, ToolBoxTabShape)
{
    StyleTest::app();
    DrawingStyle style;
    const QPalette palette = testPalette();
    const QColor border = rgb8(palette.color(QPalette::Window).darker(178)), base = palette.color(QPalette::Base);
    for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction);
        QStyleOptionToolBox tab;
        tab.rect = QRect(0, 0, 100, 20);
        tab.palette = palette;
        tab.direction = direction;
        const QImage shot =
            render(QSize(100, 20), [&](QPainter* p) { style.drawControl(QStyle::CE_ToolBoxTabShape, &tab, p); });
        // Left to right: near edge 99, slant from 89 down to 71 at the top.
        const auto x = [&](int ltr) { return direction == Qt::LeftToRight ? ltr : 99 - ltr; };
        // On the near side the border runs along row 17 with a Base line under it. Past the slant
        // it continues along row 0 with Base in row 1. Right to left mirrors all of it, so x(95)
        // becomes 4 and x(71) becomes 28. The last two points lie between the lines and show that
        // the shape is not filled.
        EXPECT_EQ(at(shot, x(95), 17), border);
        EXPECT_EQ(at(shot, x(95), 18), base);
        EXPECT_EQ(at(shot, x(88), 17), border);
        EXPECT_EQ(at(shot, x(71), 0), border);
        EXPECT_EQ(at(shot, x(30), 0), border);
        EXPECT_EQ(at(shot, x(30), 1), base);
        EXPECT_EQ(at(shot, x(95), 10), kBackground);
        EXPECT_EQ(at(shot, x(30), 10), kBackground);
    }
}

// ---- Complex controls --------------------------------------------------------------

TEST(BaseDrawing, GroupBox)
{
    StyleTest::app();
    DrawingStyle style;
    const QPalette palette = testPalette();
    QWidget widget;
    // initFrom comes first because it overwrites rectangle, palette and state with the widget's
    // own; the values set afterwards are the ones that count. A flat frame of width 1 reduces the
    // box to a single line, so a gap in it can be read from one row of pixels.
    const auto option = [&](const QString& text, QStyle::SubControls controls) {
        QStyleOptionGroupBox box;
        box.initFrom(&widget);
        box.rect = QRect(0, 0, 200, 60);
        box.palette = palette;
        box.state = QStyle::State_Enabled;
        box.text = text;
        box.subControls = controls;
        box.textAlignment = Qt::AlignHCenter;
        box.features = QStyleOptionFrame::Flat;
        box.lineWidth = 1;
        return box;
    };
    const QColor midlight = palette.color(QPalette::Midlight);
    // The height of the line is asked from the style instead of being written down as a number, so
    // the checks follow the layout the style computes.
    const auto frameRow = [&](const QStyleOptionGroupBox& box) {
        return style.subControlRect(QStyle::CC_GroupBox, &box, QStyle::SC_GroupBoxFrame).top();
    };

    // Checkable with a title: check box, title and 4 pixels before them are
    // cut out of the frame line.
    const QStyleOptionGroupBox checkable =
        option("Title", QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxCheckBox | QStyle::SC_GroupBoxLabel);
    const QRect check = style.subControlRect(QStyle::CC_GroupBox, &checkable, QStyle::SC_GroupBoxCheckBox);
    const QRect label = style.subControlRect(QStyle::CC_GroupBox, &checkable, QStyle::SC_GroupBoxLabel);
    const QRect cut = check.united(label).adjusted(-4, 0, 0, 0);
    const QImage shot = render(QSize(200, 60), [&](QPainter* p) { style.drawComplexControl(QStyle::CC_GroupBox, &checkable, p, &widget); });
    const int y = frameRow(checkable);
    // The checks on the gap only mean something if the frame line really crosses the height of the
    // check box and title, so this has to hold first.
    ASSERT_TRUE(cut.contains(cut.left(), y));
    EXPECT_EQ(at(shot, cut.left() - 1, y), midlight);
    EXPECT_EQ(at(shot, cut.right() + 1, y), midlight);
    // Only the 4 pixels before the check box are read. Further right the box and the title are
    // painted into the gap, so the background need not show there.
    for (int x = cut.left(); x < check.left(); ++x)
        EXPECT_EQ(at(shot, x, y), kBackground) << x;

    // Frame only, with the title's place cut out but nothing else drawn.
    const QStyleOptionGroupBox titled = option("Title", QStyle::SC_GroupBoxFrame);
    const QRect titleRect = style.subControlRect(QStyle::CC_GroupBox, &titled, QStyle::SC_GroupBoxLabel);
    const QImage frameOnly = render(QSize(200, 60), [&](QPainter* p) { style.drawComplexControl(QStyle::CC_GroupBox, &titled, p, &widget); });
    // Without SC_GroupBoxLabel no text is painted, so the gap can be read over its full width.
    // Without a check box there is no margin of 4 pixels either: the line reaches up to the pixel
    // just before the title.
    for (int x = titleRect.left(); x <= titleRect.right(); ++x)
        EXPECT_EQ(at(frameOnly, x, frameRow(titled)), kBackground) << x;
    EXPECT_EQ(at(frameOnly, titleRect.left() - 1, frameRow(titled)), midlight);

    // No title: the whole line.
    const QStyleOptionGroupBox untitled = option(QString(), QStyle::SC_GroupBoxFrame);
    const QImage full = render(QSize(200, 60), [&](QPainter* p) {
        style.drawComplexControl(QStyle::CC_GroupBox, &untitled, p, &widget);
    });
    // An empty title must not leave a gap, not even a single pixel, so all 200 columns are
    // checked.
    for (int x = 0; x < 200; ++x)
        EXPECT_EQ(at(full, x, frameRow(untitled)), midlight) << x;

    // The title: bold, in the option's text colour when it has one.
    QStyleOptionGroupBox title = option("HHHHHH", QStyle::SC_GroupBoxLabel);
    title.textColor = QColor(0, 200, 0);
    const QImage coloured = render(QSize(200, 60), [&](QPainter* p) { style.drawComplexControl(QStyle::CC_GroupBox, &title, p, &widget); });
    const QRect titleBox = paintedBox(coloured);
    ASSERT_FALSE(titleBox.isNull());
    // Most pixels of a glyph may be blended at its edges, so the test searches for a single one in
    // the full colour instead of relying on a fixed position.
    bool green = false;
    for (int x = titleBox.left(); x <= titleBox.right(); ++x)
        for (int yy = titleBox.top(); yy <= titleBox.bottom(); ++yy)
            green = green || at(coloured, x, yy) == QColor(0, 200, 0);
    EXPECT_TRUE(green);
    // The same text in the widget's normal font, centred in the same rectangle, is the measure:
    // the title has to be wider than this to count as bold.
    const QRect plainBox = paintedBox(render(QSize(200, 60), [&](QPainter* p) {
        p->setFont(widget.font());
        p->setPen(QColor(0, 200, 0));
        p->drawText(style.subControlRect(QStyle::CC_GroupBox, &title, QStyle::SC_GroupBoxLabel, &widget),
                    Qt::AlignCenter, title.text);
    }));
    EXPECT_GT(titleBox.width(), plainBox.width());
    // Without a colour: WindowText.
    title.textColor = QColor();
    // An invalid text colour means the option has none of its own. WindowText is (0, 0, 0) and so
    // still differs from the background (1, 2, 3) under an exact comparison.
    const QImage windowText = render(QSize(200, 60), [&](QPainter* p) { style.drawComplexControl(QStyle::CC_GroupBox, &title, p, &widget); });
    const QRect windowTextBox = paintedBox(windowText);
    bool black = false;
    for (int x = windowTextBox.left(); x <= windowTextBox.right(); ++x)
        for (int yy = windowTextBox.top(); yy <= windowTextBox.bottom(); ++yy)
            black = black || at(windowText, x, yy) == palette.color(QPalette::WindowText);
    EXPECT_TRUE(black);
}

TEST(BaseDrawing, NewsButton)
{
    StyleTest::app();
    DrawingStyle style;
    // One colour per icon mode and state.
    const auto square = [](const QColor& colour) {
        QPixmap pixmap(10, 10);
        pixmap.fill(colour);
        return pixmap;
    };
    QIcon icon;
    // The colour drawn names the mode and state that the style asked the icon for. No pixmap is
    // given for Active with On, and no case asks for that pair.
    icon.addPixmap(square(Qt::red), QIcon::Normal, QIcon::Off);
    icon.addPixmap(square(Qt::green), QIcon::Selected, QIcon::Off);
    icon.addPixmap(square(Qt::blue), QIcon::Active, QIcon::Off);
    icon.addPixmap(square(Qt::yellow), QIcon::Disabled, QIcon::Off);
    icon.addPixmap(square(Qt::cyan), QIcon::Normal, QIcon::On);
    icon.addPixmap(square(Qt::magenta), QIcon::Selected, QIcon::On);
    icon.addPixmap(square(Qt::darkYellow), QIcon::Disabled, QIcon::On);
    struct Case {
        const char* name;
        QStyle::State state;
        bool down, highlighted;
        QColor colour;
    };
    const QStyle::State enabled = QStyle::State_Enabled;
    // The mode is decided in the order disabled, down, under the mouse: down gives Selected and
    // hover gives Active. The highlighted flag alone turns the state from Off to On, whatever the
    // mode is, as "disabled and highlighted" shows.
    const Case cases[] = {
        {"normal", enabled, false, false, Qt::red},
        {"down away from the mouse", enabled, true, false, Qt::green},
        {"under the mouse", enabled | QStyle::State_MouseOver, false, false, Qt::blue},
        {"down under the mouse", enabled | QStyle::State_MouseOver, true, false, Qt::green},
        {"disabled whatever else", QStyle::State_MouseOver, true, false, Qt::yellow},
        {"disabled and highlighted", QStyle::State_MouseOver, true, true, Qt::darkYellow},
        {"highlighted", enabled, false, true, Qt::cyan},
        {"highlighted and down", enabled, true, true, Qt::magenta},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vorla::GUI::NewsButtonStyleOption news;
        news.rect = QRect(0, 0, 30, 30);
        news.state = c.state;
        news.icon = icon;
        news.down = c.down;
        news.highlighted = c.highlighted;
        const QImage shot = render(QSize(30, 30), [&](QPainter* p) {
            style.drawComplexControl(QStyle::ComplexControl(QStyle::CC_CustomBase + 2), &news, p);
        });
        // The 10 x 10 icon is centred in the 30 x 30 rectangle, so it starts at (30 - 10) / 2 = 10
        // in both directions, and nothing is painted around it.
        EXPECT_EQ(paintedBox(shot), QRect(10, 10, 10, 10));
        EXPECT_EQ(at(shot, 15, 15), c.colour);
    }
    // A null icon, or another option, draws nothing.
    Vorla::GUI::NewsButtonStyleOption empty;
    empty.rect = QRect(0, 0, 30, 30);
    empty.state = enabled;
    QStyleOptionComplex other;
    other.rect = QRect(0, 0, 30, 30);
    // The first option has the right type but a null icon. The second is a plain complex option
    // passed under the same control number, so its fields must not be read as those of a news
    // button.
    const QStyleOptionComplex* nothingToDraw[] = {&empty, &other};
    for (const QStyleOptionComplex* option : nothingToDraw)
        EXPECT_TRUE(untouched(render(QSize(30, 30), [&](QPainter* p) {
            style.drawComplexControl(QStyle::ComplexControl(QStyle::CC_CustomBase + 2), option, p);
        })));
    // qstyleoption_cast compares type and version, so these two values are what lets the style
    // recognise the option. Changing them breaks that link without a compile error.
    EXPECT_EQ(empty.type, QStyleOption::SO_ComplexCustomBase + 1);
    EXPECT_EQ(empty.version, 1);
}

// ---- Painter and option state ------------------------------------------------------

// Every element leaves the painter's pen, brush and clip as they were, and
// hands a fake-disabled widget's option back with its state and colour group.
TEST(BaseDrawing, StateIsPutBack)
{
    useDarkApplicationStyle();
    DrawingStyle style;
    // Gives the busy progress bars below a block that is part of the way along, so that they have
    // something to paint.
    style.setAnimationStep(30);
    QWidget window;
    auto* container = new QWidget(&window);
    auto* widget = new QLineEdit(container);
    widget->setProperty("vorlaShape", "ToolButton");
    // The property sits on the container, and the line edit is disabled only through its parent.
    // The assertion shows that the search for the property goes up from the widget; without it the
    // rest of the test would run on an ordinary disabled widget.
    container->setProperty("FakeDisabled", true);
    container->setEnabled(false);
    ASSERT_TRUE(isFakeDisabled(widget));

    // Makes an option that says "disabled" in both its state and its palette group; check()
    // expects to find both again after the draw. The added flags for hover, children and
    // orientation lead the elements into more of their drawing. The overrides have to follow
    // initFrom, which fills in the same fields.
    const auto prepare = [&](QStyleOption& option) {
        option.initFrom(widget);
        option.rect = QRect(2, 3, 60, 24);
        option.state &= ~QStyle::State_Enabled;
        option.state |= QStyle::State_MouseOver | QStyle::State_Children | QStyle::State_Horizontal;
        option.palette.setCurrentColorGroup(QPalette::Disabled);
    };
    // Draws once with a painter in a distinctive state and compares everything afterwards. The
    // option is taken by reference and has to be the same object the draw function uses, otherwise
    // a change made during drawing would go unnoticed. The pixels are never read, so the image is
    // not filled first.
    const auto check = [&](const char* name, QStyleOption& option, const std::function<void(QPainter*)>& draw) {
        SCOPED_TRACE(name);
        const QStyle::State state = option.state;
        QImage image(80, 40, QImage::Format_ARGB32);
        QPainter painter(&image);
        // Pen, brush and clip all differ from a new painter's defaults, so code that sets them
        // back to the defaults instead of the former values is caught.
        const QPen pen(QColor(1, 2, 3), 3);
        const QBrush brush(QColor(4, 5, 6), Qt::Dense2Pattern);
        const QRegion clip(QRect(1, 1, 50, 30));
        painter.setPen(pen);
        painter.setBrush(brush);
        painter.setClipRegion(clip);
        // Elements that turn or mirror the painter, as a vertical or right-to-left bar may, have
        // to undo that too.
        const QTransform transform = painter.transform();
        draw(&painter);
        EXPECT_EQ(painter.pen(), pen);
        EXPECT_EQ(painter.brush(), brush);
        EXPECT_TRUE(painter.hasClipping());
        EXPECT_EQ(painter.clipRegion(), clip);
        EXPECT_EQ(painter.transform(), transform);
        EXPECT_EQ(option.state, state);
        EXPECT_EQ(option.palette.currentColorGroup(), QPalette::Disabled);
    };

    for (QStyle::PrimitiveElement element :
         {QStyle::PE_FrameGroupBox, QStyle::PE_FrameStatusBarItem, QStyle::PE_FrameWindow, QStyle::PE_PanelLineEdit,
          QStyle::PE_IndicatorArrowDown, QStyle::PE_IndicatorArrowLeft, QStyle::PE_IndicatorBranch,
          QStyle::PE_IndicatorItemViewItemCheck, QStyle::PE_IndicatorHeaderArrow, QStyle::PE_IndicatorItemViewItemDrop}) {
        // One frame option serves all the elements in the list, each time newly prepared. Flat and
        // a line width of 1 are there for the group-box frame, which paints nothing without them.
        QStyleOptionFrame frame;
        prepare(frame);
        frame.lineWidth = 1;
        frame.features = QStyleOptionFrame::Flat;
        // The temporary string lives until the whole call has ended, so the pointer stays valid
        // inside check().
        check(std::to_string(element).c_str(), frame,
              [&](QPainter* p) { style.drawPrimitive(element, &frame, p, widget); });
    }
    for (auto type : {QStyleOptionMenuItem::Exclusive, QStyleOptionMenuItem::NonExclusive}) {
        QStyleOptionMenuItem item;
        prepare(item);
        item.checkType = type;
        item.checked = true;
        check("menu check mark", item,
              [&](QPainter* p) { style.drawPrimitive(QStyle::PE_IndicatorMenuCheckMark, &item, p, widget); });
    }
    QStyleOptionViewItem row;
    prepare(row);
    row.features = QStyleOptionViewItem::Alternate;
    check("item-view row", row, [&](QPainter* p) { style.drawPrimitive(QStyle::PE_PanelItemViewRow, &row, p, widget); });

    QStyleOptionButton button;
    prepare(button);
    button.features = QStyleOptionButton::Flat;
    check("bevel", button, [&](QPainter* p) { style.drawControl(QStyle::CE_PushButtonBevel, &button, p, widget); });
    // A maximum of 0 equals the default minimum and makes the bar busy; 100 gives a normal bar at
    // 40. Both ways of drawing are run in both orientations.
    for (int range : {0, 100}) {
        for (auto orientation : {Qt::Horizontal, Qt::Vertical}) {
            QStyleOptionProgressBar bar;
            prepare(bar);
            bar.maximum = range;
            bar.progress = 40;
            bar.text = QStringLiteral("40%");
            bar.orientation = orientation;
            bar.invertedAppearance = true;
            for (QStyle::ControlElement element :
                 {QStyle::CE_ProgressBarGroove, QStyle::CE_ProgressBarContents, QStyle::CE_ProgressBarLabel})
                check("progress bar", bar, [&](QPainter* p) { style.drawControl(element, &bar, p, widget); });
        }
    }
    QStyleOption plain;
    prepare(plain);
    for (QStyle::ControlElement element : {QStyle::CE_MenuBarEmptyArea, QStyle::CE_SizeGrip, QStyle::CE_Splitter})
        check("plain control", plain, [&](QPainter* p) { style.drawControl(element, &plain, p, widget); });
    QStyleOptionToolBar toolBar;
    prepare(toolBar);
    toolBar.lineWidth = 1;
    for (auto area : {Qt::TopToolBarArea, Qt::BottomToolBarArea, Qt::LeftToolBarArea, Qt::RightToolBarArea}) {
        // The option is used again for each area. check() notes the state anew at every call, and
        // the final group comparison would reveal a change left behind by an earlier area.
        toolBar.toolBarArea = area;
        check("tool bar", toolBar, [&](QPainter* p) { style.drawControl(QStyle::CE_ToolBar, &toolBar, p, widget); });
    }
    // Switches the widget from the "ToolButton" shape to the one with nested outlines, so that the
    // other way of drawing a toolbar is covered. The new shape stays in place for the checks
    // below.
    widget->setProperty("vorlaShape", "ToolBar");
    check("tool bar outlines", toolBar, [&](QPainter* p) { style.drawControl(QStyle::CE_ToolBar, &toolBar, p, widget); });
    QStyleOptionToolBox toolBox;
    prepare(toolBox);
    check("tool-box tab", toolBox,
          [&](QPainter* p) { style.drawControl(QStyle::CE_ToolBoxTabShape, &toolBox, p, widget); });

    QStyleOptionGroupBox group;
    prepare(group);
    group.text = QStringLiteral("Group");
    // All three parts and the focus flag are asked for, so that frame, check box, title and any
    // focus mark run in one draw and changes made by one part are visible at the end.
    group.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxCheckBox | QStyle::SC_GroupBoxLabel;
    group.textColor = Qt::green;
    group.state |= QStyle::State_HasFocus;
    check("group box", group, [&](QPainter* p) { style.drawComplexControl(QStyle::CC_GroupBox, &group, p, widget); });
    Vorla::GUI::NewsButtonStyleOption news;
    prepare(news);
    // A null icon makes the news button draw nothing, and its state would then be unchanged for a
    // trivial reason, so a real pixmap is supplied.
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::red);
    news.icon = QIcon(pixmap);
    check("news button", news, [&](QPainter* p) {
        style.drawComplexControl(QStyle::ComplexControl(QStyle::CC_CustomBase + 2), &news, p, widget);
    });
}
