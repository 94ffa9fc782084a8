// Screenshots of the demo viewer under Xvfb: the test pattern, with its
// transparent areas, smaller than the view at 100 %, 400 % and 150 %, a
// large image fitted into the window, and a caption over a bright image.

#include "DemoViewer.h"
#include "GpuTestSupport.h"
#include "gpu/VirtualImage.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace Vorla;
using namespace Vorla::GPU;

namespace {

bool near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

struct Shown {
    std::unique_ptr<GpuDemo::DemoViewer> viewer;
    bool show(QSize windowSize, const QImage& picture)
    {
        GpuTest::ensureApp();
        viewer = std::make_unique<GpuDemo::DemoViewer>(windowSize);
        viewer->setImage(GpuDemo::fromImage(picture));
        viewer->show();
        const bool exposed = GpuTest::pumpUntil([&] { return viewer->gpu()->HasContext(); });
        QApplication::setActiveWindow(viewer.get());
        return exposed;
    }
    ~Shown()
    {
        if (viewer && viewer->gpu()->MakeCurrent()) {
            viewer->setImage(nullptr);
            viewer->gpu()->DoneCurrent();
        }
    }
};

} // namespace

TEST(DemoViewer, PatternSmallerThanTheView)
{
    Shown s;
    ASSERT_TRUE(s.show(QSize(1000, 700), GpuDemo::testPattern(QSize(400, 300))));
    FastViewport* v = s.viewer->viewport();
    v->ResetImagePivotZoom();
    QImage picture = s.viewer->shot();
    ASSERT_FALSE(picture.isNull());
    GpuTest::writeScreenshot(picture, QStringLiteral("demo_pattern_100"));
    // Centred at (300, 200): grey around it, the black frame, the checker
    // in the transparent lower right quarter.
    EXPECT_TRUE(near(QColor(picture.pixel(10, 10)), QColor(136, 136, 136), 1));
    EXPECT_TRUE(near(QColor(picture.pixel(299, 250)), QColor(0, 0, 0), 1));
    const QColor checker(picture.pixel(300 + 300, 200 + 250));
    EXPECT_TRUE(near(checker, QColor(214, 214, 214), 1) || near(checker, QColor(255, 255, 255), 1));

    v->ApplyImagePivotZoom(DPoint(200, 150), DPoint(4, 4), false);
    picture = s.viewer->shot();
    ASSERT_FALSE(picture.isNull());
    GpuTest::writeScreenshot(picture, QStringLiteral("demo_pattern_400"));
    // The tile grid's line at image x 127 is four pixels wide.
    const int x = int(127 * 4 - v->Geometry().GetViewOffset().x);
    for (int dx = 0; dx < 4; ++dx)
        EXPECT_TRUE(near(QColor(picture.pixel(x + dx, 100)), QColor(0, 0, 0), 1)) << dx;

    v->ApplyImagePivotZoom(DPoint(200, 150), DPoint(1.5, 1.5), false);
    picture = s.viewer->shot();
    ASSERT_FALSE(picture.isNull());
    GpuTest::writeScreenshot(picture, QStringLiteral("demo_pattern_150"));
    // 600 x 450 zoomed pixels centred: the image ends at x 799 and y 574,
    // the frame follows; the edge tiles bring nothing from beyond the image.
    EXPECT_TRUE(near(QColor(picture.pixel(799, 150)), QColor(0, 0, 255), 12));
    EXPECT_TRUE(near(QColor(picture.pixel(800, 150)), QColor(0, 0, 0), 1));
    EXPECT_TRUE(near(QColor(picture.pixel(250, 575)), QColor(0, 0, 0), 1));
    EXPECT_TRUE(near(QColor(picture.pixel(250, 576)), QColor(136, 136, 136), 1));
}

TEST(DemoViewer, LargeImageFitted)
{
    Shown s;
    ASSERT_TRUE(s.show(QSize(1400, 900), GpuDemo::testPattern(QSize(6000, 4000))));
    FastViewport* v = s.viewer->viewport();
    v->FitImage2Viewport(true);
    const QImage picture = s.viewer->shot(60000);
    ASSERT_FALSE(picture.isNull());
    GpuTest::writeScreenshot(picture, QStringLiteral("demo_large_fitted"));
    EXPECT_NEAR(v->GetImageZoom(), 0.225, 1e-9);
    auto* item = dynamic_cast<VirtualImage*>(v->Items().at(0));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->grid().level(), 2);
    // The whole image lies inside the view.
    EXPECT_EQ(v->ImageArea(), IRect(25, 0, 1375, 900));
}

TEST(DemoViewer, CaptionOverABrightImage)
{
    // A bright gradient filling the window.
    QImage bright(1000, 700, QImage::Format_RGB32);
    for (int y = 0; y < bright.height(); ++y)
        for (int x = 0; x < bright.width(); ++x)
            bright.setPixel(x, y, qRgb(200 + x * 55 / 1000, 230 + y * 25 / 700, 180 + (x + y) * 75 / 1700));
    Shown s;
    ASSERT_TRUE(s.show(QSize(1000, 700), bright));
    FastViewport* v = s.viewer->viewport();
    v->ResetImagePivotZoom();
    s.viewer->setCaption(QStringLiteral("After"), 0x42);
    const QImage picture = s.viewer->shot();
    ASSERT_FALSE(picture.isNull());
    GpuTest::writeScreenshot(picture, QStringLiteral("demo_caption_after"));

    // The caption sits 10 pixels from the right and 2 from the bottom.
    const DRect b = v->CaptionDecoration().shapeBounds();
    const int x0 = int(1000 - 10 - b.width());
    const int y0 = int(700 - 2 - b.height());
    EXPECT_DOUBLE_EQ(v->CaptionDecoration().transform().m31, 1000 - 10 - b.width());
    EXPECT_DOUBLE_EQ(v->CaptionDecoration().transform().m32, 700 - 2 - b.height());
    // Light text and its dark halo inside the box, the image untouched
    // outside it.
    int light = 0;
    int dark = 0;
    for (int y = y0; y < y0 + int(b.height()); ++y)
        for (int x = x0; x < x0 + int(b.width()); ++x) {
            const QColor c(picture.pixel(x, y));
            const QColor under(bright.pixel(x, y));
            light += c.lightness() >= under.lightness() + 2 ? 1 : 0;
            dark += c.lightness() < under.lightness() - 60 ? 1 : 0;
        }
    EXPECT_GT(light, 20);
    EXPECT_GT(dark, 20);
    EXPECT_EQ(QColor(picture.pixel(x0 - 3, y0 - 3)), QColor(bright.pixel(x0 - 3, y0 - 3)));
}
