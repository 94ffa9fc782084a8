// Frames of the fast viewport on Mesa under Xvfb: the decision of what to
// redraw, the drawing with its background, frame and partial redraw, read
// back from the widget, and the decorations' shapes in their styles.

#include "ViewportTestSupport.h"
#include "datastorage/DataPyramid.h"
#include "gpu/Decoration.h"
#include "gpu/FastViewport.h"
#include "gpu/OGL.h"
#include "gpu/VirtualImage.h"

#include <QtGui/qopengl.h>

#include <QApplication>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

using namespace Vorla;
using namespace Vorla::GPU;
using GpuTest::fillChannel;
using Vorla::DataStorage::ChannelType_UInt8;
using Vorla::DataStorage::DataPyramid;

namespace {

using PixelFn = std::function<QColor(int, int)>;

// An 8-bit RGBA image with the pixels f gives.
std::unique_ptr<DataPyramid> image(ISize size, const PixelFn& f)
{
    auto p = std::make_unique<DataPyramid>(0x201Cu, ChannelType_UInt8, size, CMM::cProfile::ptr_t());
    fillChannel(*p, DataStorage::ChannelId_Red, size.rect(), [&](int x, int y) { return uint8_t(f(x, y).red()); });
    fillChannel(*p, DataStorage::ChannelId_Green, size.rect(), [&](int x, int y) { return uint8_t(f(x, y).green()); });
    fillChannel(*p, DataStorage::ChannelId_Blue, size.rect(), [&](int x, int y) { return uint8_t(f(x, y).blue()); });
    fillChannel(*p, DataStorage::ChannelId_Alpha, size.rect(), [&](int x, int y) { return uint8_t(f(x, y).alpha()); });
    p->emitUpdated();
    return p;
}

// A different colour for every pixel of a 256-pixel square.
QColor ramp(int x, int y)
{
    return QColor((x * 7) & 255, (y * 5) & 255, ((x + y) * 3) & 255);
}

bool near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

std::string text(const QColor& c)
{
    return "(" + std::to_string(c.red()) + ", " + std::to_string(c.green()) + ", " + std::to_string(c.blue()) + ")";
}

#define EXPECT_PIXEL(image, x, y, want, tolerance)                                                                 \
    do {                                                                                                           \
        const QColor got_ = QColor((image).pixel((x), (y)));                                                       \
        EXPECT_TRUE(near(got_, (want), (tolerance)))                                                               \
            << "at (" << (x) << ", " << (y) << ") got " << text(got_) << ", want " << text(want);                 \
    } while (0)

const QColor kBackground(136, 136, 136);

// What one frame decision left, taken right after it.
struct Decision {
    bool clear = false;
    bool full = false;
    bool hasBase = false;
    bool smaller = false;
    IRect area;
    Detail::RectList region;
    int paints = 0;
    int present = 0;
};

class ViewportFrameTest : public GpuTest::ViewportFixture {
protected:
    void SetUp() override
    {
        ViewportFixture::SetUp();
        // Taken after the viewport's own slots ran.
        QObject::connect(gpu, &GPUWidget::TestPaintGPU, [this](bool, int* paints, int* present) {
            last = Decision{vp->ClearsBackground(), vp->RedrawsFully(), vp->HasBaseImage(), vp->ImageSmaller(),
                            vp->ImageArea(), vp->UpdateRegion(), *paints, *present};
            ++decisions;
            seen.unite(vp->UpdateRegion());
        });
    }

    // Runs frames until every tile is converted and nothing is pending,
    // then one frame more whose decision is kept.
    void settle()
    {
        ASSERT_TRUE(GpuTest::pumpUntil([&] {
            gpu->update();
            QCoreApplication::processEvents();
            return vp->RepaintTimerId() == 0 && decisions > 0;
        }));
    }
    // One frame forced by the widget (a full repaint) and read back.
    QImage frame()
    {
        EXPECT_TRUE(GpuTest::pumpFrames(gpu, 1));
        return GpuTest::readBack(gpu);
    }

    Decision last;
    int decisions = 0;
    // The regions of the decisions since it was last emptied.
    Detail::RectList seen;
};

class LargeViewportFrameTest : public ViewportFrameTest {
protected:
    QSize windowSize() const override { return QSize(1000, 800); }
};

} // namespace

// ---------------------------------------------------------------------------
// The frame decision and the drawing

TEST_F(LargeViewportFrameTest, SmallImageInALargeViewport)
{
    DataPyramid* p = keep(image(ISize(200, 100), [](int x, int y) { return ramp(x, y); }));
    vp->ConnectDataSource(p, DPoint(), 0);
    ASSERT_TRUE(GpuTest::pumpFrames(gpu, 1));
    // The first frame of a shown viewport repaints in full: the whole view is
    // in the region, yet 9 x 20 000 is below 800 000, so only the border is
    // cleared and the image is drawn through the masks.
    EXPECT_TRUE(last.clear);
    EXPECT_FALSE(last.full);
    EXPECT_TRUE(last.hasBase);
    EXPECT_TRUE(last.smaller);
    EXPECT_EQ(last.area, IRect(400, 350, 600, 450));
    EXPECT_EQ(last.region.bounds(), IRect(0, 0, 1000, 800));
    EXPECT_EQ(last.paints, 1);
    EXPECT_EQ(last.present, 1);

    settle();
    const QImage picture = frame();
    GpuTest::writeScreenshot(picture, QStringLiteral("viewport_small_image_in_large_view"));
    for (const QPoint& p : {QPoint(5, 5), QPoint(990, 790), QPoint(500, 300), QPoint(300, 400), QPoint(700, 400)})
        EXPECT_PIXEL(picture, p.x(), p.y(), kBackground, 1);
    // The one-pixel black frame around (400, 350)-(600, 450).
    for (const QPoint& p : {QPoint(399, 349), QPoint(600, 349), QPoint(600, 450), QPoint(399, 450), QPoint(500, 349),
                            QPoint(500, 450), QPoint(399, 400), QPoint(600, 400)})
        EXPECT_PIXEL(picture, p.x(), p.y(), QColor(Qt::black), 1);
    for (const QPoint& p : {QPoint(0, 0), QPoint(199, 99), QPoint(57, 31)})
        EXPECT_PIXEL(picture, 400 + p.x(), 350 + p.y(), ramp(p.x(), p.y()), 1);
    EXPECT_PIXEL(picture, 398, 348, kBackground, 1);
    EXPECT_PIXEL(picture, 601, 451, kBackground, 1);
}

TEST_F(ViewportFrameTest, FrameAroundAnImageAreaOffTheCorner)
{
    // A 100 x 200 image centred in a 120 x 240 viewport covers (10, 20)-(110,
    // 220); its frame runs through (9, 19), (110, 19), (110, 220), (9, 220).
    vp->SetViewportRect(IRect(0, 0, 120, 240));
    DataPyramid* p = keep(image(ISize(100, 200), [](int, int) { return QColor(255, 255, 255); }));
    vp->ConnectDataSource(p, DPoint(), 0);
    settle();
    const QImage picture = frame();
    ASSERT_EQ(last.area, IRect(10, 20, 110, 220));
    for (const QPoint& q : {QPoint(9, 19), QPoint(110, 19), QPoint(110, 220), QPoint(9, 220), QPoint(60, 19),
                            QPoint(60, 220), QPoint(9, 120), QPoint(110, 120)})
        EXPECT_PIXEL(picture, q.x(), q.y(), QColor(Qt::black), 1);
    for (const QPoint& q : {QPoint(10, 20), QPoint(109, 219)})
        EXPECT_PIXEL(picture, q.x(), q.y(), QColor(255, 255, 255), 1);
    for (const QPoint& q : {QPoint(8, 18), QPoint(111, 221)})
        EXPECT_PIXEL(picture, q.x(), q.y(), kBackground, 1);
}

TEST_F(ViewportFrameTest, WithoutABaseImageEveryFrameRedrawsFully)
{
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(GpuTest::pumpFrames(gpu, 1));
        EXPECT_TRUE(last.clear);
        EXPECT_TRUE(last.full);
        EXPECT_FALSE(last.hasBase);
        EXPECT_EQ(last.region.bounds(), IRect(0, 0, 320, 240));
        EXPECT_EQ(last.paints, 1);
    }
    const QImage picture = frame();
    EXPECT_PIXEL(picture, 160, 120, kBackground, 1);
}

TEST_F(ViewportFrameTest, AnUnchangedFrameOnlyCountsPresent)
{
    DataPyramid* p = keep(image(ISize(400, 300), [](int x, int y) { return ramp(x, y); }));
    vp->ConnectDataSource(p, DPoint(), 0);
    settle();
    // The widget's own frames come without force once it has painted.
    ASSERT_TRUE(GpuTest::pumpFrames(gpu, 1));
    ASSERT_TRUE(GpuTest::pumpFrames(gpu, 1));
    EXPECT_TRUE(last.region.isEmpty());
    EXPECT_EQ(last.paints, 0);
    EXPECT_EQ(last.present, 1);
    EXPECT_FALSE(last.clear);
    EXPECT_EQ(vp->RepaintTimerId(), 0);
}

TEST_F(ViewportFrameTest, NavigatorCoveredByItsImageRedrawsFully)
{
    vp->setObjectName(QStringLiteral("NavigatorViewport"));
    DataPyramid* p = keep(image(ISize(400, 300), [](int x, int y) { return ramp(x, y); }));
    vp->ConnectDataSource(p, DPoint(), 0);
    settle();
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(GpuTest::pumpFrames(gpu, 1));
        EXPECT_TRUE(last.clear);
        EXPECT_TRUE(last.full);
        EXPECT_EQ(last.region.bounds(), IRect(0, 0, 320, 240));
    }
}

TEST_F(ViewportFrameTest, ImagePixelsAtZoomAndCheckerWhereTransparent)
{
    // Opaque ramp left of x 150, transparent from there.
    DataPyramid* p = keep(image(ISize(400, 300), [](int x, int y) {
        QColor c = ramp(x, y);
        c.setAlpha(x < 150 ? 255 : 0);
        return c;
    }));
    vp->ConnectDataSource(p, DPoint(), 0);
    vp->ApplyImagePivot(DPoint(0, 0), false);
    settle();
    QImage picture = frame();
    GpuTest::writeScreenshot(picture, QStringLiteral("viewport_zoom_100"));
    for (const QPoint& q : {QPoint(0, 0), QPoint(17, 33), QPoint(127, 127), QPoint(128, 128), QPoint(149, 200)})
        EXPECT_PIXEL(picture, q.x(), q.y(), ramp(q.x(), q.y()), 1);
    // The checker of 8-pixel cells, anchored at the image's corner.
    EXPECT_PIXEL(picture, 152, 3, QColor(214, 214, 214), 1);
    EXPECT_PIXEL(picture, 160, 3, QColor(255, 255, 255), 1);
    EXPECT_PIXEL(picture, 160, 11, QColor(214, 214, 214), 1);

    // At 400 % every image pixel is a crisp 4 x 4 block.
    vp->ApplyImagePivotZoom(DPoint(0, 0), DPoint(4, 4), false);
    settle();
    picture = frame();
    GpuTest::writeScreenshot(picture, QStringLiteral("viewport_zoom_400"));
    for (const QPoint& q : {QPoint(0, 0), QPoint(5, 7), QPoint(31, 20)})
        for (int dy = 0; dy < 4; ++dy)
            for (int dx = 0; dx < 4; ++dx)
                EXPECT_PIXEL(picture, q.x() * 4 + dx, q.y() * 4 + dy, ramp(q.x(), q.y()), 1);
}

TEST_F(ViewportFrameTest, AChangedAreaRepaintsOnlyItsTiles)
{
    DataPyramid* p = keep(image(ISize(600, 500), [](int x, int y) { return ramp(x, y); }));
    vp->ConnectDataSource(p, DPoint(), 0);
    vp->ApplyImagePivot(DPoint(0, 0), false);
    settle();
    const QImage before = frame();
    settle();

    // A 10 x 10 red square at (200, 140): tile (1, 1) of level 0.
    for (int id : {DataStorage::ChannelId_Red, DataStorage::ChannelId_Green, DataStorage::ChannelId_Blue})
        fillChannel(*p, id, IRect(200, 140, 210, 150), [id](int, int) { return uint8_t(id == 2 ? 255 : 0); });
    p->emitUpdated();
    decisions = 0;
    seen.clear();
    ASSERT_TRUE(GpuTest::pumpUntil([&] { return decisions > 0 && vp->RepaintTimerId() == 0; }));
    EXPECT_EQ(seen.bounds(), IRect(128, 128, 256, 240));
    EXPECT_FALSE(last.full);
    const QImage after = GpuTest::readBack(gpu);
    EXPECT_PIXEL(after, 205, 145, QColor(255, 0, 0), 1);
    EXPECT_PIXEL(after, 100, 100, ramp(100, 100), 1);
}

TEST_F(ViewportFrameTest, CleanupRebuildsThePatternsOnTheNextFrame)
{
    settle();
    ASSERT_TRUE(vp->PatternTexturesValid());
    ASSERT_TRUE(gpu->MakeCurrent());
    gpu->ReleaseGPUObjects(false);
    gpu->DoneCurrent();
    EXPECT_FALSE(vp->PatternTexturesValid());
    ASSERT_TRUE(GpuTest::pumpFrames(gpu, 1));
    EXPECT_TRUE(vp->PatternTexturesValid());
    EXPECT_TRUE(vp->CheckerTextureA()->IsCreated());
}

TEST_F(ViewportFrameTest, HideAndShowRepaintTheWholeView)
{
    DataPyramid* p = keep(image(ISize(400, 300), [](int x, int y) { return ramp(x, y); }));
    vp->ConnectDataSource(p, DPoint(), 0);
    settle();
    seen.clear();
    window->hide();
    ASSERT_TRUE(window->show());
    ASSERT_TRUE(GpuTest::pumpFrames(gpu, 1));
    EXPECT_EQ(seen.bounds(), IRect(0, 0, 320, 240));
}

TEST_F(ViewportFrameTest, BlendModesOverTheBase)
{
    // A white base with a grey, half-transparent layer over it.
    DataPyramid* base = keep(image(ISize(64, 64), [](int, int) { return QColor(255, 255, 255); }));
    DataPyramid* layer = keep(image(ISize(64, 64), [](int, int) { return QColor(100, 100, 100, 128); }));
    vp->ConnectDataSource(base, DPoint(), 0);
    vp->ApplyImagePivotZoom(DPoint(32, 32), DPoint(2, 2), false);
    struct Case {
        int mode;
        std::vector<QColor> want; // any of these
    };
    const Case cases[] = {
        // Checker B at half alpha over white, in either cell.
        {1, {QColor(248, 248, 228), QColor(135, 135, 135)}},
        {2, {QColor(177, 177, 177)}}, // the layer at half alpha over white
        {3, {QColor(128, 128, 128)}}, // alpha as grey
        {4, {QColor(128, 128, 128)}}, // partial alpha as dark grey
        {7, {QColor(177, 177, 177)}}, // as 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        vp->ConnectDataSource(layer, DPoint(), c.mode);
        settle();
        const QImage picture = frame();
        const QColor got(picture.pixel(160, 120));
        bool found = false;
        for (const QColor& w : c.want)
            found = found || near(got, w, 3);
        EXPECT_TRUE(found) << text(got);
        vp->DisconnectDataSource(layer);
    }
}

TEST_F(ViewportFrameTest, MaskModesOverTheBase)
{
    DataPyramid* base = keep(image(ISize(64, 64), [](int, int) { return QColor(255, 255, 255); }));
    vp->ConnectDataSource(base, DPoint(), 0);
    vp->ApplyImagePivotZoom(DPoint(32, 32), DPoint(2, 2), false);
    auto mask = [&](uint8_t value) {
        auto m = std::make_unique<DataPyramid>(ChannelType_UInt8, ISize(64, 64));
        fillChannel(*m, DataStorage::ChannelId_Alpha, IRect(0, 0, 64, 64), [value](int, int) { return value; });
        m->emitUpdated();
        return keep(std::move(m));
    };
    DataPyramid* high = mask(255);
    DataPyramid* low = mask(0);
    const QColor white(255, 255, 255);
    const QColor tint(255, 127, 127); // the effect colour (255, 0, 0, 128) over white
    struct Case {
        const char* name;
        int mode;
        DataPyramid* layer;
        bool transparentEffect;
        std::vector<QColor> want; // any of these
    };
    const Case cases[] = {
        {"5, mask high: nothing", 5, high, false, {white}},
        {"5, mask low: tinted", 5, low, false, {tint}},
        {"6, mask high: tinted", 6, high, false, {tint}},
        {"6, mask low: nothing", 6, low, false, {white}},
        {"5, transparent effect, mask low: checker A", 5, low, true, {QColor(214, 214, 214), white}},
        {"6, transparent effect, mask high: checker A", 6, high, true, {QColor(214, 214, 214), white}},
        {"9, mask high: in contrast to white", 9, high, false, {QColor(0, 0, 0)}},
        {"9, mask low: nothing", 9, low, false, {white}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vp->SetEffectColor(c.transparentEffect ? QColor(255, 0, 0, 0) : QColor(255, 0, 0, 128));
        vp->ConnectDataSource(c.layer, DPoint(), c.mode);
        settle();
        const QImage picture = frame();
        vp->DisconnectDataSource(c.layer);
        bool found = false;
        for (const QColor& w : c.want)
            found = found || near(QColor(picture.pixel(160, 120)), w, 3);
        EXPECT_TRUE(found) << text(QColor(picture.pixel(160, 120)));
        if (c.transparentEffect) {
            // Both checker colours show across one cell's width.
            EXPECT_NE(picture.pixel(130, 100), picture.pixel(138, 100));
        }
    }
}

// The viewport shows a mode-8 source as an outline; the image item itself
// tints in that mode as in mode 6.
TEST_F(ViewportFrameTest, ImageItemInModeEightTintsWhereTheMaskIsHigh)
{
    DataPyramid* base = keep(image(ISize(64, 64), [](int, int) { return QColor(255, 255, 255); }));
    vp->ConnectDataSource(base, DPoint(), 0);
    vp->ApplyImagePivotZoom(DPoint(32, 32), DPoint(2, 2), false);
    auto m = std::make_unique<DataPyramid>(ChannelType_UInt8, ISize(64, 64));
    fillChannel(*m, DataStorage::ChannelId_Alpha, IRect(0, 0, 64, 64),
                [](int x, int) { return uint8_t(x < 32 ? 255 : 0); });
    m->emitUpdated();
    DataPyramid* mask = keep(std::move(m));

    VirtualImage item(*vp, mask, DPoint(), 8, 1.0f);
    // Prepared and drawn after the viewport's own slots, over its picture.
    const QMetaObject::Connection prepared = QObject::connect(gpu, &GPUWidget::TestPaintGPU, [&](bool, int*, int*) {
        Detail::RectList dirty;
        item.prepare(*vp, dirty, vp->ImageArea(), false, nullptr);
    });
    const QMetaObject::Connection drawn = QObject::connect(
        gpu, &GPUWidget::PaintGPU, [&] { item.draw(*vp, Detail::RectList(vp->LocalRect())); });
    settle();
    ASSERT_TRUE(GpuTest::pumpUntil([&] {
        gpu->update();
        QCoreApplication::processEvents();
        return item.grid().nodes().size() > 0 && item.grid().pending().empty();
    }));
    const QImage picture = frame();
    QObject::disconnect(prepared);
    QObject::disconnect(drawn);
    if (gpu->MakeCurrent()) {
        item.releaseGPUObjects();
        gpu->DoneCurrent();
    }
    // The base covers (96, 56)-(224, 184); the mask is high on its left half.
    EXPECT_PIXEL(picture, 130, 120, QColor(255, 127, 127), 3);
    EXPECT_PIXEL(picture, 190, 120, QColor(255, 255, 255), 1);
}

TEST_F(ViewportFrameTest, SelectionOutlineIsHatched)
{
    DataPyramid* base = keep(image(ISize(100, 100), [](int, int) { return QColor(255, 0, 0); }));
    auto m = std::make_unique<DataPyramid>(ChannelType_UInt8, ISize(100, 100));
    fillChannel(*m, DataStorage::ChannelId_Alpha, IRect(0, 0, 100, 100),
                [](int x, int y) { return uint8_t(x >= 20 && x < 80 && y >= 20 && y < 80 ? 255 : 0); });
    m->emitUpdated();
    DataPyramid* selection = keep(std::move(m));
    vp->ConnectDataSource(base, DPoint(), 0);
    vp->ConnectDataSource(selection, DPoint(), 8);
    ASSERT_TRUE(GpuTest::pumpFrames(gpu, 2));
    const QImage picture = GpuTest::readBack(gpu);
    GpuTest::writeScreenshot(picture, QStringLiteral("viewport_selection_outline"));
    // The base lies at (110, 70); the outline runs along the mask's edge.
    int black = 0;
    int white = 0;
    for (int x = 140; x < 180; ++x)
        for (int y = 88; y <= 91; ++y) {
            const QColor c(picture.pixel(x, y));
            black += near(c, QColor(0, 0, 0), 8) ? 1 : 0;
            white += near(c, QColor(255, 255, 255), 8) ? 1 : 0;
        }
    EXPECT_GT(black, 0);
    EXPECT_GT(white, 0);
    EXPECT_PIXEL(picture, 160, 120, QColor(255, 0, 0), 1);
    // The outline keeps the frames coming, and its hatch moves on.
    EXPECT_GT(vp->PendingRequests(), 0);
    const uint64_t stamp = gpu->AnimationStamp();
    // The hatch moves slowly (one pattern width in 10 s) and its stripes
    // repeat: wait for later frames until one has moved it by a pixel.
    const auto moved = [&] {
        const QImage now = GpuTest::readBack(gpu);
        for (int x = 140; x < 180; ++x)
            for (int y = 88; y <= 91; ++y)
                if (picture.pixel(x, y) != now.pixel(x, y))
                    return true;
        return false;
    };
    ASSERT_TRUE(GpuTest::pumpUntil([&] { return gpu->AnimationStamp() >= stamp + 64 && moved(); }));
    const QImage later = GpuTest::readBack(gpu);
    int differ = 0;
    for (int x = 140; x < 180; ++x)
        for (int y = 88; y <= 91; ++y)
            differ += picture.pixel(x, y) != later.pixel(x, y) ? 1 : 0;
    EXPECT_GT(differ, 0);
}

TEST_F(ViewportFrameTest, NoSeamsAtOneAndAHalf)
{
    DataPyramid* p = keep(image(ISize(300, 300), [](int, int) { return QColor(40, 160, 90); }));
    vp->ConnectDataSource(p, DPoint(), 0);
    vp->ApplyImagePivotZoom(DPoint(150, 150), DPoint(1.5, 1.5), false);
    settle();
    const QImage picture = frame();
    GpuTest::writeScreenshot(picture, QStringLiteral("viewport_zoom_150"));
    // The image spans 450 x 450 zoomed pixels, offset (65, 105): the tile
    // border at 128 lies at x 127, and the image ends at x 385 (outside).
    for (int y = 0; y < 240; y += 7)
        for (int x = 120; x < 136; ++x)
            EXPECT_PIXEL(picture, x, y, QColor(40, 160, 90), 2);
}

// ---------------------------------------------------------------------------
// Decorations

TEST_F(ViewportFrameTest, DecorationShapesInTheirStyles)
{
    // A black base on the left half, white on the right.
    DataPyramid* base =
        keep(image(ISize(320, 240), [](int x, int) { return x < 160 ? QColor(0, 0, 0) : QColor(255, 255, 255); }));
    vp->ConnectDataSource(base, DPoint(), 0);

    Decoration d;
    d.Reset(2, true, 1, 1.0f);
    d.SetDefaultColor(QColor(0, 255, 0));
    d.AddLine(true, 1, 20, 20, 100, 20);  // style 2, solid
    d.AddArea(false, true, 2, 0, 0, 9, 9); // outline through pixels 0 and 9
    d.SetDefaultStyle(7);
    d.SetDefaultOpacity(0.5f);
    d.SetDefaultColor(QColor(255, 0, 0));
    d.AddArea(true, true, 3, 180, 40, 219, 79); // half-transparent red over white
    d.SetDefaultStyle(9);
    d.SetDefaultOpacity(1.0f);
    d.AddLine(true, 4, 100, 120, 220, 120); // contrast across both halves
    d.SetDefaultStyle(2);
    d.SetDefaultColor(QColor(0, 0, 255));
    d.SetDefaultStipple(0x10000);
    d.AddLine(true, 5, 180, 150, 300, 150); // pattern 0: nothing
    d.SetDefaultStipple(0x3FFFF);
    d.AddLine(true, 6, 180, 160, 300, 160); // solid
    d.EndUpdate();
    vp->ConnectDecoration(&d);
    settle();
    const QImage picture = frame();
    GpuTest::writeScreenshot(picture, QStringLiteral("viewport_decoration_styles"));
    vp->DisconnectDecoration(&d);

    EXPECT_PIXEL(picture, 60, 20, QColor(0, 255, 0), 1);
    for (const QPoint& q : {QPoint(0, 0), QPoint(9, 9), QPoint(0, 5), QPoint(9, 5), QPoint(5, 0), QPoint(5, 9)})
        EXPECT_PIXEL(picture, q.x(), q.y(), QColor(0, 255, 0), 1);
    for (const QPoint& q : {QPoint(5, 5), QPoint(1, 1), QPoint(8, 8), QPoint(10, 5), QPoint(5, 10)})
        EXPECT_PIXEL(picture, q.x(), q.y(), QColor(0, 0, 0), 1);
    EXPECT_PIXEL(picture, 200, 60, QColor(255, 128, 128), 2);
    EXPECT_PIXEL(picture, 120, 120, QColor(255, 255, 255), 1);
    EXPECT_PIXEL(picture, 200, 120, QColor(0, 0, 0), 1);
    EXPECT_PIXEL(picture, 240, 150, QColor(255, 255, 255), 1);
    EXPECT_PIXEL(picture, 240, 160, QColor(0, 0, 255), 1);
}

TEST_F(ViewportFrameTest, HatchedLinesMoveWithTheAnimation)
{
    Decoration d;
    d.Reset(8, true, 1, 1.0f);
    d.AddLine(true, 1, 10, 100, 310, 100);
    d.EndUpdate();
    vp->ConnectDecoration(&d);
    ASSERT_TRUE(GpuTest::pumpFrames(gpu, 1));
    const QImage first = GpuTest::readBack(gpu);
    // The shape asks for frames while it is shown; 32 ms later the pattern
    // has moved on.
    EXPECT_GT(vp->PendingRequests(), 0);
    // A later paint with a later animation stamp.
    const uint64_t stamp = gpu->AnimationStamp();
    // The hatch moves slowly (one pattern width in 10 s) and its stripes
    // repeat: wait for later frames until one has moved it by a pixel.
    const auto moved = [&] {
        const QImage now = GpuTest::readBack(gpu);
        for (int x = 10; x < 310; ++x)
            if (first.pixel(x, 100) != now.pixel(x, 100))
                return true;
        return false;
    };
    ASSERT_TRUE(GpuTest::pumpUntil([&] { return gpu->AnimationStamp() >= stamp + 64 && moved(); }));
    const QImage second = GpuTest::readBack(gpu);
    vp->DisconnectDecoration(&d);
    int differ = 0;
    for (int x = 10; x < 310; ++x)
        differ += first.pixel(x, 100) != second.pixel(x, 100) ? 1 : 0;
    EXPECT_GT(differ, 0);
}

// ---------------------------------------------------------------------------
// Device pixels

TEST(ViewportDeviceFrame, DevicePixelRatioTwo)
{
    if (QApplication::instance())
        GTEST_SKIP() << "needs a process of its own: the scale is read when the application starts";
    qputenv("QT_SCALE_FACTOR", "2");
    GpuTest::GpuWindow window(QSize(400, 300));
    ASSERT_TRUE(window.show());
    ASSERT_EQ(window.gpu()->window()->devicePixelRatio(), 2);
    FastViewport vp;
    vp.SetGPUWidget(window.gpu());
    vp.SetViewportRect(IRect(0, 0, 400, 300));
    vp.show();
    std::array<GLint, 4> viewport{};
    std::array<GLdouble, 16> projection{};
    QObject::connect(window.gpu(), &GPUWidget::PaintGPU, [&] {
        glGetIntegerv(GL_VIEWPORT, viewport.data());
        glGetDoublev(GL_PROJECTION_MATRIX, projection.data());
    });
    ASSERT_TRUE(GpuTest::pumpFrames(window.gpu(), 1));
    EXPECT_EQ(viewport, (std::array<GLint, 4>{0, 0, 800, 600}));
    // glOrtho(0, 400, 300, 0, 0, 1): x scale 2 / 400, y scale -2 / 300.
    // GL keeps the matrix in single precision.
    EXPECT_NEAR(projection[0], 2.0 / 400.0, 1e-8);
    EXPECT_NEAR(projection[5], -2.0 / 300.0, 1e-8);
    EXPECT_NEAR(projection[12], -1.0, 1e-7);
    EXPECT_NEAR(projection[13], 1.0, 1e-7);
    QObject::disconnect(window.gpu(), nullptr, nullptr, nullptr);
    vp.SetGPUWidget(nullptr);
}
