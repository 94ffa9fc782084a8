// The viewport's caption on Mesa under Xvfb: when it renders, where it goes,
// how its picture is composed and that it outlives DisconnectAll. Glyphs
// differ between font set-ups, so the cases compare geometry and the
// composition rules, never glyph pixels.

#include "ViewportTestSupport.h"
#include "datastorage/PixelFormat.h"
#include "gpu/Decoration.h"
#include "gpu/FastViewport.h"
#include "gpu/ShapeImage.h"
#include "styles/Palette.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Vorla;
using namespace Vorla::GPU;
using Vorla::DataStorage::PixelFormat;

namespace {

class ViewportCaptionTest : public GpuTest::ViewportFixture {
protected:
    Decoration& caption() { return vp->CaptionDecoration(); }
    cShapeImage* shape() { return static_cast<cShapeImage*>(caption().shapeAt(0)); }
    bool shown() { return (caption().flags() & Decoration::Shown) != 0; }
    // Grows with every rendering of the picture.
    int32_t renders() { return shape()->grid().transaction(); }
    DPoint position() { return DPoint(caption().transform().m31, caption().transform().m32); }

    // The caption's picture as B, G, R, A bytes, rows packed.
    std::vector<uint8_t> pixels(ISize* size)
    {
        *size = shape()->pyramid().size();
        std::vector<uint8_t> out(size_t(size->width) * size_t(size->height) * 4);
        shape()->pyramid().levels()[0].getPixels(size->rect(), out.data(), size->width * 4, PixelFormat::bgra8());
        return out;
    }
};

} // namespace

TEST_F(ViewportCaptionTest, AFreshViewportHasAHiddenCaption)
{
    EXPECT_EQ(Style::extendedColor(Style::ExtendedColorRole::ViewportTilteScheme, QColor(255, 255, 255, 160)),
              QColor(255, 255, 255, 160));
    const CaptionStyle style = vp->GetCaptionStyle();
    EXPECT_EQ(style.align, 0x24);
    EXPECT_EQ(style.dx, 10);
    EXPECT_EQ(style.dy, 2);
    EXPECT_EQ(style.color, QColor(255, 255, 255, 160));
    EXPECT_EQ(style.font.family(), QStringLiteral("Verdana"));
    EXPECT_EQ(style.font.pixelSize(), 30);
    EXPECT_EQ(style.font.pointSize(), -1);
    EXPECT_EQ(style.font.weight(), 75);
    EXPECT_FALSE(style.font.italic());
    EXPECT_EQ(int(style.font.styleStrategy()), 192);

    EXPECT_EQ(caption().layer(), 1);
    EXPECT_EQ(caption().shapeCount(), 1);
    EXPECT_EQ(caption().shapeAt(0)->id(), 1);
    EXPECT_EQ(caption().shapeAt(0)->kind(), ShapeImage);
    EXPECT_FALSE(shown());
    EXPECT_TRUE(vp->GetCaptionText().isNull());

    // An empty text equals the null one: nothing happens.
    const int32_t before = renders();
    vp->SetCaptionText(QStringLiteral(""));
    EXPECT_FALSE(shown());
    EXPECT_TRUE(vp->Decorations().empty());
    EXPECT_EQ(renders(), before);
}

TEST_F(ViewportCaptionTest, ATextShowsItAndANullTextHidesIt)
{
    vp->SetCaptionText(QStringLiteral("After"));
    EXPECT_TRUE(shown());
    ASSERT_EQ(vp->Decorations().size(), 1u);
    EXPECT_EQ(vp->Decorations()[0], &caption());
    EXPECT_TRUE(caption().isAttached());
    // The picture is the text's extent with two pixels around it.
    const QSize s = QFontMetrics(vp->GetCaptionStyle().font).size(0, QStringLiteral("After"));
    EXPECT_EQ(shape()->imageRect(), DRect(0, 0, s.width() + 4, s.height() + 4));
    EXPECT_EQ(caption().shapeBounds(), DRect(0, 0, s.width() + 4, s.height() + 4));

    vp->SetCaptionText(QString());
    EXPECT_FALSE(shown());
    EXPECT_TRUE(caption().isAttached());
    EXPECT_EQ(vp->Decorations().size(), 1u);
}

TEST_F(ViewportCaptionTest, DisconnectAllKeepsTheCaption)
{
    Decoration other;
    other.Reset(2, true, 0, 1.0f);
    other.AddLine(true, 1, 0, 0, 10, 10);
    other.EndUpdate();
    vp->ConnectDecoration(&other);
    vp->SetCaptionText(QStringLiteral("Before"));
    ASSERT_EQ(vp->Decorations().size(), 2u);
    vp->DisconnectAll();
    ASSERT_EQ(vp->Decorations().size(), 1u);
    EXPECT_EQ(vp->Decorations()[0], &caption());
    EXPECT_TRUE(caption().isAttached());
    EXPECT_TRUE(shown());
    EXPECT_FALSE(other.isAttached());
    // And it is drawn in the next frame.
    EXPECT_TRUE(GpuTest::pumpFrames(gpu, 1));
    EXPECT_EQ(vp->DecorationDrawList().size(), 1u);
}

TEST_F(ViewportCaptionTest, AViewportGoesWithItsShownCaption)
{
    auto second = std::make_unique<FastViewport>();
    second->SetGPUWidget(gpu);
    second->SetViewportRect(IRect(0, 0, 320, 240));
    second->show();
    second->SetCaptionText(QStringLiteral("Split"));
    ASSERT_TRUE(GpuTest::pumpFrames(gpu, 2));
    EXPECT_TRUE(second->CaptionDecoration().usesVRAM());
    second.reset();
    EXPECT_TRUE(GpuTest::pumpFrames(gpu, 1));
}

TEST_F(ViewportCaptionTest, StyleChangesRenderOnlyWhenThePictureMayChange)
{
    // Without a text a new style is only stored.
    CaptionStyle style = vp->GetCaptionStyle();
    style.dx = 30;
    int32_t before = renders();
    vp->SetCaptionStyle(style);
    EXPECT_EQ(vp->GetCaptionStyle(), style);
    EXPECT_EQ(renders(), before);
    EXPECT_FALSE(shown());

    vp->SetCaptionText(QStringLiteral("After"));
    // The same style again: nothing.
    before = renders();
    const DPoint top = position();
    vp->SetCaptionStyle(style);
    EXPECT_EQ(renders(), before);

    // The alignment alone moves the picture.
    style.align = 0x42;
    vp->SetCaptionStyle(style);
    EXPECT_EQ(renders(), before);
    EXPECT_NE(position().y, top.y);

    // A distance renders again although the picture stays the same.
    style.dx = 12;
    vp->SetCaptionStyle(style);
    EXPECT_NE(renders(), before);
    before = renders();
    style.color = QColor(255, 255, 0, 200);
    vp->SetCaptionStyle(style);
    EXPECT_NE(renders(), before);
}

TEST_F(ViewportCaptionTest, PositionByAlignment)
{
    CaptionStyle style;
    struct Case {
        int align;
        ISize view;
        double bw, bh;
        DPoint want;
    };
    const Case cases[] = {
        {0x24, ISize(400, 300), 101, 40, DPoint(149.5, 2)},
        {0x42, ISize(400, 300), 100, 40, DPoint(290, 258)},
        {0x21, ISize(400, 300), 100, 40, DPoint(10, 2)},
        // Centred both ways, with the view's half size in whole pixels.
        {0x84, ISize(401, 301), 100, 41, DPoint(150, 129.5)},
        // Left wins over right, top over bottom.
        {0x63, ISize(400, 300), 100, 40, DPoint(10, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align);
        style.align = c.align;
        const DPoint p = FastViewport::CaptionPosition(style, c.view, c.bw, c.bh);
        EXPECT_DOUBLE_EQ(p.x, c.want.x);
        EXPECT_DOUBLE_EQ(p.y, c.want.y);
    }

    // The shown caption follows the viewport rectangle; a hidden one stays.
    style = vp->GetCaptionStyle();
    style.align = 0x42;
    vp->SetCaptionStyle(style);
    vp->SetCaptionText(QStringLiteral("After"));
    const DRect b = caption().shapeBounds();
    vp->SetViewportRect(IRect(0, 0, 300, 200));
    EXPECT_DOUBLE_EQ(position().x, 300 - 10 - b.width());
    EXPECT_DOUBLE_EQ(position().y, 200 - 2 - b.height());
    vp->SetCaptionText(QString());
    vp->SetViewportRect(IRect(0, 0, 320, 240));
    EXPECT_DOUBLE_EQ(position().x, 300 - 10 - b.width());
}

TEST_F(ViewportCaptionTest, TextOverItsHalo)
{
    CaptionStyle style = vp->GetCaptionStyle();
    style.color = QColor(200, 100, 50, 160);
    vp->SetCaptionStyle(style);
    vp->SetCaptionText(QStringLiteral("After"));
    EXPECT_FLOAT_EQ(shape()->opacity(), 160.0f / 255.0f);

    ISize size;
    const std::vector<uint8_t> p = pixels(&size);
    ASSERT_GT(size.width, 4);
    auto at = [&](int x, int y) { return &p[(size_t(y) * size_t(size.width) + size_t(x)) * 4]; };
    // The corner lies far from the text: fully transparent.
    EXPECT_EQ(at(0, 0)[3], 0);
    int exact = 0;
    int halo = 0;
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const uint8_t* q = at(x, y);
            if (q[3] == 255) {
                // Opaque: the text colour, whatever the caption's alpha.
                EXPECT_NEAR(q[2], 200, 2);
                EXPECT_NEAR(q[1], 100, 1);
                EXPECT_NEAR(q[0], 50, 1);
                exact += q[2] == 200 && q[1] == 100 && q[0] == 50 ? 1 : 0;
            } else if (q[3] > 0 && q[2] < 40) {
                // Mostly shadow: dark.
                ++halo;
            }
            // Never brighter than the text.
            EXPECT_LE(q[2], 200);
        }
    EXPECT_GT(exact, 0);
    EXPECT_GT(halo, 0);
}

TEST_F(ViewportCaptionTest, DrawnOverTheImage)
{
    CaptionStyle style = vp->GetCaptionStyle();
    style.align = 0x42;
    style.color = QColor(255, 255, 255, 255);
    vp->SetCaptionStyle(style);
    vp->SetCaptionText(QStringLiteral("After"));
    ASSERT_TRUE(GpuTest::pumpUntil([&] {
        gpu->update();
        QCoreApplication::processEvents();
        return vp->RepaintTimerId() == 0;
    }));
    ASSERT_TRUE(GpuTest::pumpFrames(gpu, 1));
    const QImage picture = GpuTest::readBack(gpu);
    GpuTest::writeScreenshot(picture, QStringLiteral("viewport_caption"));
    // White text with a dark halo over the grey background, in the caption's
    // box only.
    const DRect b = caption().shapeBounds();
    const DPoint at = position();
    int white = 0;
    int dark = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c(picture.pixel(x, y));
            const bool inside = x >= at.x && x < at.x + b.width() && y >= at.y && y < at.y + b.height();
            if (!inside) {
                ASSERT_EQ(c, QColor(136, 136, 136)) << x << ", " << y;
                continue;
            }
            white += c.lightness() > 250 ? 1 : 0;
            dark += c.lightness() < 100 ? 1 : 0;
        }
    EXPECT_GT(white, 20);
    EXPECT_GT(dark, 20);
}
