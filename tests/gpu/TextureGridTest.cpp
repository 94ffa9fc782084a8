// Texture grids driven directly with a GPU widget's context current, on
// Mesa under Xvfb: tile layout and padding, the conversion budget on a
// replaced clock, scrolling, invalidation, and the pattern textures.
#include "GpuTestSupport.h"
#include "datastorage/DataPyramid.h"
#include "gpu/DisplayConversion.h"
#include "gpu/GLTexture.h"
#include "gpu/OGL.h"
#include "gpu/TextureGrid.h"
#include "gpu/TextureHeap.h"

#include <gtest/gtest.h>

#include <QtGui/qopengl.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <vector>

using namespace Vorla;
using namespace Vorla::GPU;
using Vorla::DataStorage::ChannelType_UInt8;
using Vorla::DataStorage::DataPyramid;
using Node = cTextureGrid::sNodeInfo;

namespace {

using GpuTest::fillChannel;

// The budget's clock: every reading moves it on by g_step, so one pass
// (two readings) takes exactly g_step microseconds.
int64_t g_time = 0;
// Stays 0 unless a test sets it. A pass then takes no time, is not measured and leaves the budget
// at -1, which sets no limit, so later passes convert whatever is waiting too.
int64_t g_step = 0;
int64_t fakeClock()
{
    // The reading is handed out before the clock moves on: with a step of 66666, the two readings
    // of the first pass are 0 and 66666.
    const int64_t v = g_time;
    g_time += g_step;
    return v;
}

// The three patterns wrap modulo 256 and differ from one another, so a swapped channel or a
// shifted texel shows up in the comparison. For example, redAt(100, 0) is 300 - 256 = 44, while
// greenAt(100, 0) is 17 and blueAt(100, 0) is 100.
uint8_t redAt(int x, int y) { return uint8_t(x * 3 + y); }
uint8_t greenAt(int x, int y) { return uint8_t(y * 5 + 17); }
uint8_t blueAt(int x, int y) { return uint8_t(x ^ y); }

// An 8-bit RGB image, each channel a pattern of its own.
std::unique_ptr<DataPyramid> rgbImage(ISize size)
{
    auto p = std::make_unique<DataPyramid>(0x1Cu, ChannelType_UInt8, size, CMM::cProfile::ptr_t());
    fillChannel(*p, DataStorage::ChannelId_Red, size.rect(), redAt);
    fillChannel(*p, DataStorage::ChannelId_Green, size.rect(), greenAt);
    fillChannel(*p, DataStorage::ChannelId_Blue, size.rect(), blueAt);
    // Sent while no test has connected a slot yet. A later emitUpdated then reports just the later
    // fills, which the invalidation tests count on when they name the tiles that must wait.
    p->emitUpdated();
    return p;
}

std::unique_ptr<DataPyramid> greyImage(ISize size, uint8_t value = 90)
{
    auto p = std::make_unique<DataPyramid>(0x2u, ChannelType_UInt8, size, CMM::cProfile::ptr_t());
    fillChannel(*p, DataStorage::ChannelId_Gray, size.rect(), [value](int, int) { return value; });
    p->emitUpdated();
    return p;
}

const DAffineTransform kIdentity;

// Leaves the bytes in the upload buffers a tile lock gets, so that texels
// the upload does not write show.
void staleUploadBuffers(uint8_t value)
{
    TextureHeap& heap = TextureHeap::Instance();
    std::vector<uint8_t*> held;
    // All three blocks are taken before the first is given back, so they are three different
    // blocks. Freeing inside the loop could fill the same one three times. Each has the size of a
    // full tile at 4 bytes per texel, 65536 bytes.
    for (int i = 0; i < 3; ++i) {
        held.push_back(heap.Alloc(128 * 128 * 4));
        std::memset(held.back(), value, 128 * 128 * 4);
    }
    for (uint8_t* b : held)
        heap.Free(b);
}

// Owns the window and the grids, and keeps the widget's context current through the test body,
// because the grids create, read and delete GL textures there.
class TextureGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<GpuTest::GpuWindow>(QSize(480, 240));
        ASSERT_TRUE(window->show());
        // A failed assertion ends SetUp early and skips the test body, but TearDown still runs.
        // That is why TearDown tests the window before using it.
        ASSERT_TRUE(window->gpu()->MakeCurrent());
        g_time = 0;
        g_step = 0;
        cTextureGrid::setClockForTesting(&fakeClock);
    }
    void TearDown() override
    {
        // Comes before the context check, so the fake clock is taken out even when the context
        // cannot be made current.
        cTextureGrid::setClockForTesting(nullptr);
        if (window && window->gpu()->MakeCurrent()) {
            // Grids own GL textures and the context's cache holds more, so both are emptied here
            // while the context is current. Left to the members' destructors, the grids would go
            // after DoneCurrent.
            grids.clear();
            window->gpu()->Context()->monotoneCache.Clear();
            window->gpu()->DoneCurrent();
        }
    }

    cTextureGrid& bound(DataPyramid& p, uint32_t channels = 0x1C)
    {
        // Each grid is held through a pointer, so the references returned earlier stay valid when
        // the vector grows. That lets a test work with several grids at once.
        grids.push_back(std::make_unique<cTextureGrid>());
        EXPECT_TRUE(grids.back()->bindSource(&p, channels, CMM::cProfile::ptr_t()));
        return *grids.back();
    }

    // One paint's worth of work: lay the window out at zoom 1 and convert.
    static int32_t show(cTextureGrid& grid, const IRect& tiles, int level = 0, double zoom = 1.0,
                        bool uniformTest = false)
    {
        // The result is the number of tiles of the window still waiting for conversion: 112 after
        // a pass that converts 16 of 128. Both filter modes are 0 here, so tests of other modes
        // call update directly.
        return grid.update(tiles, level, DPoint(zoom, zoom), DAffineTransform::scaling(zoom, zoom), 0, 0,
                           uniformTest);
    }

    // Tiles uploaded by f.
    static int64_t uploadsOf(cTextureGrid& grid, const std::function<void()>& f)
    {
        // uploadCount keeps running over the grid's life, so the difference isolates the work of
        // one call.
        const int64_t before = grid.uploadCount();
        f();
        return grid.uploadCount() - before;
    }

    std::unique_ptr<GpuTest::GpuWindow> window;
    std::vector<std::unique_ptr<cTextureGrid>> grids;
};

int convertedCount(const cTextureGrid& grid)
{
    // The masked flag itself is summed, so this is a count only as long as NodeConverted has the
    // value 1.
    int n = 0;
    for (const Node& node : grid.nodes())
        n += node.flags & cTextureGrid::NodeConverted;
    return n;
}

} // namespace

// ---------------------------------------------------------------------------
// Layout and upload

TEST_F(TextureGridTest, EdgeTilesCarryTheirValidTexelsAndRepeatTheLastColumnAndRow)
{
    // Has to come before the first upload. Otherwise padding that was left unwritten could happen
    // to hold plausible values and go unnoticed.
    staleUploadBuffers(0xA5);

    auto image = rgbImage(ISize(300, 130));
    cTextureGrid& grid = bound(*image);
    EXPECT_EQ(grid.kind(), cTextureGrid::sCacheEntry::KindBGR);
    // Binding alone creates no textures; the first update does.
    EXPECT_FALSE(grid.usesVRAM());
    EXPECT_EQ(show(grid, IRect(0, 0, 3, 2)), 0);
    EXPECT_TRUE(grid.usesVRAM());
    EXPECT_EQ(grid.uploadCount(), 6);
    EXPECT_EQ(grid.invalidCount(), 0);
    ASSERT_EQ(grid.nodes().columns(), 3);
    ASSERT_EQ(grid.nodes().rows(), 2);
    EXPECT_EQ(grid.levelRect(), IRect(0, 0, 300, 130));
    EXPECT_EQ(grid.screenBounds(), IRect(0, 0, 300, 130));

    // Tiles are 128 x 128. The last column has 300 - 256 = 44 valid texels and the last row 130 -
    // 128 = 2.
    const ISize sizes[2][3] = {{ISize(128, 128), ISize(128, 128), ISize(44, 128)},
                               {ISize(128, 2), ISize(128, 2), ISize(44, 2)}};
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column) {
            SCOPED_TRACE("tile " + std::to_string(column) + ", " + std::to_string(row));
            const Node& node = grid.nodes()(column, row);
            const ISize size = sizes[row][column];
            EXPECT_EQ(node.size, size);
            // Exact equality also shows that update leaves NodeDrawn clear; setting it is up to
            // whoever paints the tile.
            EXPECT_EQ(node.flags, cTextureGrid::NodeConverted);
            const int x0 = column * 128, y0 = row * 128;
            EXPECT_EQ(node.screenRect, IRect(x0, y0, x0 + size.width, y0 + size.height));
            // Corners run from the top left (0) over the top right (1) to the bottom right (2),
            // and corner 3 lies on the bottom edge again.
            EXPECT_EQ(node.corners[2].x, float(x0 + size.width));
            EXPECT_EQ(node.corners[3].y, float(y0 + size.height));
            ASSERT_TRUE(node.texture && node.texture->IsCreated());
            int w = 0, h = 0;
            const std::vector<uint8_t> texels = GpuTest::readTextureBGRA(node.texture->Name(), 0, &w, &h);
            ASSERT_EQ(w, 128);
            ASSERT_EQ(h, 128);
            int wrong = 0;
            for (int y = 0; y < 128 && wrong < 5; ++y)
                for (int x = 0; x < 128 && wrong < 5; ++x) {
                    // Beyond the valid part, the last valid column and row repeat.
                    const int sx = x0 + std::min(x, size.width - 1);
                    // In tile (2, 1), texel (100, 50) must equal image pixel (256 + 43, 128 + 1) =
                    // (299, 129).
                    const int sy = y0 + std::min(y, size.height - 1);
                    const uint8_t* t = &texels[size_t(y * 128 + x) * 4];
                    if (t[0] != blueAt(sx, sy) || t[1] != greenAt(sx, sy) || t[2] != redAt(sx, sy)) {
                        ++wrong;
                        ADD_FAILURE() << "texel (" << x << ", " << y << ") is " << int(t[2]) << ", " << int(t[1])
                                      << ", " << int(t[0]) << "; want image pixel (" << sx << ", " << sy << ")";
                    }
                }
        }

    // With the uniform test, tiles of one colour, edge tiles included,
    // share one texture of the context's single-colour cache.
    auto flat = greyImage(ISize(300, 130), 77);
    cTextureGrid& shared = bound(*flat, 0x2);
    EXPECT_EQ(show(shared, IRect(0, 0, 3, 2), 0, 1.0, true), 0);
    const GLuint name = shared.nodes()[0].texture->Name();
    ASSERT_NE(name, 0u);
    // The edge tiles qualify as well: their padding repeats the same 77, so all 128 x 128 texels
    // are one colour.
    for (const Node& node : shared.nodes()) {
        EXPECT_EQ(node.texture->Name(), name);
        EXPECT_EQ(node.texture->state, 1);
    }
}

TEST_F(TextureGridTest, QuadsFollowTheTransform)
{
    auto image = greyImage(ISize(300, 130));
    cTextureGrid& grid = bound(*image, 0x2);
    // Corners round half away from zero; tiles outside the level have no quad.
    const DAffineTransform t = DAffineTransform::scaling(0.5, 0.25, 10.25, -3.5);
    // The window is one column and one row larger than the 3 x 2 tiles the level has; the extra
    // tiles must cost no upload.
    grid.update(IRect(0, 0, 4, 3), 0, DPoint(0.5, 0.25), t, 0, 0, false);
    EXPECT_EQ(grid.uploadCount(), 6);
    // The bounds are rounded outwards, unlike the corners: the exact edges 10.25, -3.5, 160.25 and
    // 29 become 10, -4, 161 and 29. Rounded like a corner, the right edge would be 160.
    EXPECT_EQ(grid.screenBounds(), IRect(10, -4, 161, 29));
    const Node& first = grid.nodes()(0, 0);
    EXPECT_EQ(first.corners[0].x, 10.0f);  // 10.25
    EXPECT_EQ(first.corners[0].y, -4.0f);  // -3.5
    EXPECT_EQ(first.corners[1].x, 74.0f);  // 74.25
    EXPECT_EQ(first.corners[2].y, 29.0f);  // 28.5
    EXPECT_EQ(first.screenRect, IRect(10, -4, 74, 29));
    // 2 level rows at a quarter: the quad has no height and is widened.
    const Node& bottom = grid.nodes()(0, 1);
    EXPECT_EQ(bottom.corners[0].y, 29.0f);
    EXPECT_EQ(bottom.corners[2].y, 29.0f);
    // Level rows 128 and 130 map to 28.5 and 29, which both round to 29. Only screenRect grows to
    // one pixel row; the corners keep their zero height.
    EXPECT_EQ(bottom.screenRect, IRect(10, 29, 74, 30));
    // Column 3 starts at level x 384, beyond 300, and row 2 at y 256, beyond 130.
    for (const Node* outside : {&grid.nodes()(3, 0), &grid.nodes()(3, 2), &grid.nodes()(0, 2)}) {
        EXPECT_TRUE(outside->screenRect.isEmpty());
        EXPECT_EQ(outside->flags, 0);
    }

    // A projective transform divides by w.
    DAffineTransform p = kIdentity;
    // Makes w = 1 + 0.001 * x, so w is 1.3 at the image's right edge, x = 300. There 300 / 1.3 =
    // 230.8 rounds to 231 and 128 / 1.3 = 98.5 (98.46) rounds to 98.
    p.m13 = 0.001;
    grid.update(IRect(0, 0, 4, 3), 0, DPoint(1, 1), p, 0, 0, false);
    const Node& far = grid.nodes()(2, 0);
    EXPECT_EQ(far.corners[1].x, 231.0f); // 300 / 1.3
    EXPECT_EQ(far.corners[2].y, 98.0f);  // 128 / 1.3
}

TEST_F(TextureGridTest, RelayoutsThatConvertNothing)
{
    auto image = greyImage(ISize(300, 130));
    cTextureGrid& grid = bound(*image, 0x2);
    show(grid, IRect(0, 0, 3, 2));
    Detail::RectList region;
    // The region gathers the tiles not yet drawn, clipped to the given rectangle: the clip ends it
    // at x = 200, the image at y = 130.
    grid.addUpdateRegion(region, IRect(0, 0, 200, 200));
    EXPECT_EQ(region.bounds(), IRect(0, 0, 200, 130));

    // Does what a painter does after drawing a tile, so that the next region shows only what a
    // relayout has made undrawn again.
    const auto markDrawn = [&] {
        for (Node& node : grid.nodes())
            node.flags |= cTextureGrid::NodeDrawn;
    };
    // The clip is wider than the image at any zoom used below (600 x 260 at zoom 2), so the result
    // is the whole undrawn area.
    const auto undrawn = [&] {
        Detail::RectList r;
        grid.addUpdateRegion(r, IRect(-1000, -1000, 1000, 1000));
        return r.bounds();
    };
    markDrawn();
    EXPECT_TRUE(undrawn().isEmpty());

    // Same window, level, scale and modes: nothing changes.
    EXPECT_EQ(uploadsOf(grid, [&] { show(grid, IRect(0, 0, 3, 2)); }), 0);
    EXPECT_TRUE(undrawn().isEmpty());
    // A new scale moves the quads: every tile is to be drawn again, none
    // converted again.
    EXPECT_EQ(uploadsOf(grid, [&] { show(grid, IRect(0, 0, 3, 2), 0, 2.0); }), 0);
    // Tile (1, 1) starts at level (128, 128) and has 128 x 2 valid texels; doubled, that is 256 to
    // 512 across and 256 to 260 down.
    EXPECT_EQ(grid.nodes()(1, 1).screenRect, IRect(256, 256, 512, 260));
    EXPECT_EQ(undrawn(), IRect(0, 0, 600, 260));
    Detail::RectList clipped;
    grid.addUpdateRegion(clipped, IRect(0, 0, 100, 100));
    EXPECT_EQ(clipped.bounds(), IRect(0, 0, 100, 100));

    // New filter modes go to every texture without an upload.
    EXPECT_EQ(uploadsOf(grid,
                        [&] {
                            // The scale is the same as in the previous call, so that the filter
                            // modes are all that changes.
                            grid.update(IRect(0, 0, 3, 2), 0, DPoint(2, 2), DAffineTransform::scaling(2, 2), 1, 1,
                                        false);
                        }),
              0);
    EXPECT_EQ(grid.minFilterMode(), 1);
    for (const Node& node : grid.nodes()) {
        EXPECT_EQ(node.texture->minFilterMode, 1);
        EXPECT_EQ(node.texture->magFilterMode, 1);
        EXPECT_EQ(node.flags & cTextureGrid::NodeConverted, cTextureGrid::NodeConverted);
    }

    // reload keeps the texture objects and converts every tile again.
    std::vector<GLTexture*> objects;
    for (const Node& node : grid.nodes())
        objects.push_back(node.texture.get());
    // All 6 tiles lose their converted mark at once, but their textures stay allocated until the
    // next update fills them again.
    grid.reload(42);
    EXPECT_EQ(grid.invalidCount(), 6);
    EXPECT_EQ(convertedCount(grid), 0);
    EXPECT_TRUE(grid.usesVRAM());
    // reload only records the number in the grid. The shared entry takes it over with the next
    // bind, which therefore has to come before the transaction is checked.
    EXPECT_TRUE(grid.bindSource(image.get(), 0x2, CMM::cProfile::ptr_t()));
    EXPECT_EQ(grid.entry()->transaction, 42);
    EXPECT_EQ(uploadsOf(grid,
                        [&] {
                            grid.update(IRect(0, 0, 3, 2), 0, DPoint(2, 2), DAffineTransform::scaling(2, 2), 1, 1,
                                        false);
                        }),
              6);
    for (size_t i = 0; i < objects.size(); ++i)
        EXPECT_EQ(grid.nodes()[i].texture.get(), objects[i]);

    // releaseTextures deletes the GL textures and keeps the objects.
    const GLuint name = grid.nodes()[0].texture->Name();
    // The name is read before the release because it is needed afterwards to ask GL whether the
    // texture still exists.
    ASSERT_TRUE(glIsTexture(name));
    grid.releaseTextures();
    EXPECT_FALSE(grid.usesVRAM());
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_EQ(grid.invalidCount(), 6);
    EXPECT_EQ(grid.nodes()[0].texture.get(), objects[0]);
    EXPECT_EQ(uploadsOf(grid,
                        [&] {
                            grid.update(IRect(0, 0, 3, 2), 0, DPoint(2, 2), DAffineTransform::scaling(2, 2), 1, 1,
                                        false);
                        }),
              6);
    EXPECT_TRUE(grid.usesVRAM());
}

// ---------------------------------------------------------------------------
// The conversion budget

TEST_F(TextureGridTest, FirstPassConvertsEverythingAndMeasuresTheBudget)
{
    auto image = greyImage(ISize(2048, 1024));
    struct Case {
        int64_t passTime;
        // The number of tiles that fit in a thirtieth of a second at the measured speed, rounded
        // down and at least 5. 32 tiles in 66666 us give 16, in 33334 us just under 32, so 31. A
        // value of -1 means not measured, hence no limit.
        int32_t budget;
    };
    // 32 tiles of level 1; a pass of exactly a thirtieth of a second is
    // not measured.
    const Case cases[] = {{0, -1}, {1, -1}, {33333, -1}, {33334, 31}, {66666, 16}, {1000000000, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.passTime);
        // Every case needs a grid of its own: the budget belongs to the grid, and only a grid
        // without one converts everything in a single pass.
        cTextureGrid& grid = bound(*image, 0x2);
        g_step = c.passTime;
        // Level 1 of the image is 1024 x 512, which makes 8 x 4 tiles.
        EXPECT_EQ(uploadsOf(grid, [&] { EXPECT_EQ(show(grid, IRect(0, 0, 8, 4), 1), 0); }), 32);
        EXPECT_EQ(grid.budget(), c.budget);
        EXPECT_EQ(convertedCount(grid), 32);
    }
}

TEST_F(TextureGridTest, LaterPassesConvertWithinTheBudgetAndAdaptIt)
{
    auto image = greyImage(ISize(2048, 1024));
    cTextureGrid& grid = bound(*image, 0x2);
    // Sets the starting budget: 32 tiles in two thirtieths of a second are 16 in one.
    g_step = 66666;
    show(grid, IRect(0, 0, 8, 4), 1);
    ASSERT_EQ(grid.budget(), 16);

    // Another level: 128 tiles waiting, the window's centre first. 16
    // tiles in 66666 us is a rate of 8, at least half the budget and below
    // it: the budget becomes (8 + 16) / 2.
    const IRect window(0, 0, 16, 8);
    EXPECT_EQ(uploadsOf(grid, [&] { EXPECT_EQ(show(grid, window), 112); }), 16);
    EXPECT_EQ(grid.budget(), 12);
    EXPECT_TRUE(grid.nodes()(8, 4).flags & cTextureGrid::NodeConverted);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 16; ++c)
            if (grid.nodes()(c, r).flags & cTextureGrid::NodeConverted) {
                // Distances are squared tile steps from (8, 4). 13 tiles lie within 4 and 8 more
                // at exactly 5, so a budget of 16 takes the 13 and three of the 8. The other five
                // head the waiting list, which is why its first distance is 5.
                EXPECT_LE((c - 8) * (c - 8) + (r - 4) * (r - 4), 5) << c << ", " << r;
            }
    ASSERT_EQ(grid.pending().size(), 112u);
    EXPECT_EQ(grid.pending().front().distance, 5);
    for (size_t i = 1; i < grid.pending().size(); ++i)
        EXPECT_LE(grid.pending()[i - 1].distance, grid.pending()[i].distance);

    // The passes build on one another, so their order matters. The uploads of a pass are limited
    // by the budget the row before left behind; the budget column holds the value after the pass.
    struct Pass {
        const char* name;
        int64_t passTime;
        int32_t uploads;
        int32_t waiting;
        int32_t budget;
    };
    const Pass passes[] = {
        {"rate 5, below half the budget: kept", 1000000000, 12, 100, 12},
        {"rate 8: (8 + 12) / 2", 44444, 12, 88, 10},
        {"rate above the budget, capped", 1, 10, 78, 500},
        {"fewer tiles than the budget: not measured", 1000000000, 78, 0, 500},
        {"nothing waiting", 1000000000, 0, 0, 500},
    };
    // In the first pass, 12 tiles in 1000 seconds give the minimum rate of 5, which is under half
    // of 12, so the slow pass is ignored. In the third, 10 tiles in 1 us would give over 300000,
    // which is cut to 500.
    for (const Pass& pass : passes) {
        SCOPED_TRACE(pass.name);
        g_step = pass.passTime;
        EXPECT_EQ(uploadsOf(grid, [&] { EXPECT_EQ(show(grid, window), pass.waiting); }), pass.uploads);
        EXPECT_EQ(grid.budget(), pass.budget);
    }
    EXPECT_EQ(convertedCount(grid), 128);
}

// When the waiting list runs short of tiles that an invalidation marked,
// it is rebuilt so that the budget still holds.
TEST_F(TextureGridTest, ShortListIsRebuiltForInvalidatedTiles)
{
    auto image = greyImage(ISize(1024, 1024));
    cTextureGrid& grid = bound(*image, 0x2);
    // The slot refers to the grid, which the fixture keeps until TearDown. The image is the sender
    // and is destroyed at the end of the test body, so the connection is gone before the grid is.
    QObject::connect(image.get(), &DataPyramid::Updated, [&](int t) { grid.invalidate(t); });
    g_step = 1000000000;
    // The first pass goes to the right half of the top rows, so that it sets the budget to 5
    // without converting a tile of the window used below.
    show(grid, IRect(4, 0, 8, 4));
    ASSERT_EQ(grid.budget(), 5);
    const IRect window(0, 0, 4, 4);
    // 16 tiles at 5 per pass leave 11, 6 and then 1. At that point 15 tiles are converted and one
    // is listed.
    EXPECT_EQ(show(grid, window), 11);
    EXPECT_EQ(show(grid, window), 6);
    EXPECT_EQ(show(grid, window), 1);
    ASSERT_EQ(grid.pending().size(), 1u);
    // Every converted tile of the window waits again: 16 waiting, 1 listed.
    fillChannel(*image, DataStorage::ChannelId_Gray, IRect(0, 0, 512, 512), [](int, int) { return 30; });
    image->emitUpdated();
    // The fill covers the window's 4 x 4 tiles: the 15 converted ones wait again and join the one
    // that never stopped waiting.
    EXPECT_EQ(grid.invalidCount(), 16);
    // This pass works off the one listed tile and leaves a rebuilt list of the other 15. The next
    // pass is the first to use the full budget of 5 again.
    EXPECT_EQ(uploadsOf(grid, [&] { EXPECT_EQ(show(grid, window), 15); }), 1);
    EXPECT_EQ(grid.pending().size(), 15u);
    EXPECT_EQ(uploadsOf(grid, [&] { EXPECT_EQ(show(grid, window), 10); }), 5);
}

// ---------------------------------------------------------------------------
// Scrolling

TEST_F(TextureGridTest, ScrollKeepsConvertedTilesAndRecyclesTextures)
{
    auto image = greyImage(ISize(2048, 1024));
    cTextureGrid& grid = bound(*image, 0x2);
    g_step = 1000000000;
    show(grid, IRect(0, 0, 8, 8));
    ASSERT_EQ(grid.budget(), 5);
    std::set<GLTexture*> leaving;
    for (int r = 0; r < 8; ++r)
        leaving.insert(grid.nodes()(0, r).texture.get());

    // One tile to the right: the new right column waits, its middle first.
    const IRect window(1, 0, 9, 8);
    // Only the 8 tiles of the new column need work; the other 56 keep their contents. The budget
    // of 5 covers rows 2 to 6, those nearest the middle row 4, and rows 0, 1 and 7 wait.
    EXPECT_EQ(uploadsOf(grid, [&] { EXPECT_EQ(show(grid, window), 3); }), 5);
    for (int r = 0; r < 8; ++r)
        EXPECT_EQ(bool(grid.nodes()(7, r).flags & cTextureGrid::NodeConverted), r >= 2 && r <= 6) << r;
    EXPECT_EQ(uploadsOf(grid, [&] { EXPECT_EQ(show(grid, window), 0); }), 3);
    // The new column holds the texture objects of the column that left.
    std::set<GLTexture*> arrived;
    for (int r = 0; r < 8; ++r)
        arrived.insert(grid.nodes()(7, r).texture.get());
    // A scroll hands the textures of the tiles that left to those that arrive. Compared as sets,
    // since which row gets which object does not matter.
    EXPECT_EQ(arrived, leaving);

    // Back to the left: the new left column comes first.
    EXPECT_EQ(uploadsOf(grid, [&] { EXPECT_EQ(show(grid, IRect(0, 0, 8, 8)), 3); }), 5);
    // Nothing is remembered of a column that was scrolled out: all 8 tiles are converted anew, row
    // 4 in the first pass and row 0, the farthest from the centre, later.
    EXPECT_TRUE(grid.nodes()(0, 4).flags & cTextureGrid::NodeConverted);
    EXPECT_FALSE(grid.nodes()(0, 0).flags & cTextureGrid::NodeConverted);
}

TEST_F(TextureGridTest, ScrollKeepsAtMost256TextureObjects)
{
    auto image = greyImage(ISize(33 * 128, 17 * 128));
    cTextureGrid& grid = bound(*image, 0x2);
    show(grid, IRect(0, 0, 17, 17));
    // Without a budget the scroll below converts all its new tiles in one pass, so every node has
    // its texture when they are counted.
    ASSERT_EQ(grid.budget(), -1);
    std::set<GLTexture*> before;
    for (const Node& node : grid.nodes())
        before.insert(node.texture.get());
    // 17 tiles stay; 239 of the 272 that leave are kept for the new ones.
    EXPECT_EQ(uploadsOf(grid, [&] { show(grid, IRect(16, 0, 33, 17)); }), 272);
    int kept = 0;
    for (const Node& node : grid.nodes()) {
        ASSERT_TRUE(node.texture);
        kept += int(before.count(node.texture.get()));
    }
    // Both windows are 17 x 17 and share column 16. Its 17 tiles plus the 239 recycled objects
    // make 256; the remaining 33 nodes get new ones.
    EXPECT_EQ(kept, 256);
}

// ---------------------------------------------------------------------------
// Invalidation

TEST_F(TextureGridTest, InvalidateMarksTheTilesOfTheLastUpdate)
{
    auto image = greyImage(ISize(1024, 512), 10);
    cTextureGrid& full = bound(*image, 0x2);
    cTextureGrid& half = bound(*image, 0x2);
    cTextureGrid& reloading = bound(*image, 0x2);
    for (cTextureGrid* g : {&full, &half, &reloading})
        QObject::connect(image.get(), &DataPyramid::Updated, [g](int t) { g->invalidate(t); });
    show(full, IRect(0, 0, 8, 4));
    show(half, IRect(0, 0, 4, 2), 1);
    // Converted while its reload is still to be bound.
    reloading.reload(5);
    // reload was called without a bind afterwards, so the grid holds converted tiles while its
    // reload is pending. An invalidation has to mark the tiles in this state too.
    show(reloading, IRect(0, 0, 8, 4));
    ASSERT_TRUE(reloading.reloadPending());

    fillChannel(*image, DataStorage::ChannelId_Gray, IRect(100, 0, 300, 10), [](int, int) { return 200; });
    const auto waiting = [](const cTextureGrid& g) {
        std::vector<std::pair<int, int>> out;
        for (int r = 0; r < g.nodes().rows(); ++r)
            for (int c = 0; c < g.nodes().columns(); ++c)
                if (!(g.nodes()(c, r).flags & cTextureGrid::NodeConverted))
                    out.push_back({c, r});
        return out;
    };
    int transaction = 0;
    QObject::connect(image.get(), &DataPyramid::Updated, [&](int t) { transaction = t; });
    image->emitUpdated();
    const std::vector<std::pair<int, int>> levelZero{{0, 0}, {1, 0}, {2, 0}};
    // The fill spans x 100 to 299, which touches columns 0, 1 and 2, and its 10 rows stay within
    // row 0.
    EXPECT_EQ(waiting(full), levelZero);
    EXPECT_EQ(full.invalidCount(), 3);
    // A grid without a pending reload passes the new number on to the shared entry at once; no
    // bind is needed.
    EXPECT_EQ(full.entry()->transaction, transaction);
    // At level 1 the filled area shrinks to x 50 to 150, which touches only columns 0 and 1.
    EXPECT_EQ(waiting(half), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}}));
    EXPECT_EQ(waiting(reloading), levelZero);
    // The number of the update replaces the 5 given to reload.
    EXPECT_EQ(reloading.transaction(), transaction);

    // Tiles already waiting are not counted twice.
    fillChannel(*image, DataStorage::ChannelId_Gray, IRect(0, 0, 10, 10), [](int, int) { return 200; });
    image->emitUpdated();
    EXPECT_EQ(full.invalidCount(), 3);

    EXPECT_EQ(uploadsOf(full, [&] { EXPECT_EQ(show(full, IRect(0, 0, 8, 4)), 0); }), 3);
    EXPECT_EQ(uploadsOf(half, [&] { show(half, IRect(0, 0, 4, 2), 1); }), 2);
    // A grey texel reads back as (grey, 0, 0): red is byte 2.
    const std::vector<uint8_t> texels = GpuTest::readTextureBGRA(full.nodes()(1, 0).texture->Name(), 0);
    ASSERT_EQ(texels.size(), 128u * 128u * 4u);
    // Image x 200 is texel 200 - 128 = 72 of tile 1. The two rows checked lie in the same tile,
    // one inside the filled area and one below it, so the conversion must bring in the new value
    // and keep the old one.
    EXPECT_EQ(texels[(5 * 128 + 72) * 4 + 2], 200);  // image (200, 5)
    EXPECT_EQ(texels[(20 * 128 + 72) * 4 + 2], 10); // image (200, 20)
}

// ---------------------------------------------------------------------------
// Pattern textures

TEST_F(TextureGridTest, PatternTextures)
{
    const QColor a(10, 20, 30);
    // The partly transparent alpha shows whether the fill carries alpha through instead of making
    // everything opaque.
    const QColor b(200, 150, 100, 128);
    const auto texelIs = [](const std::vector<uint8_t>& t, int x, int y, const QColor& c) {
        const uint8_t* p = &t[size_t(y * 256 + x) * 4];
        return p[0] == c.blue() && p[1] == c.green() && p[2] == c.red() && p[3] == c.alpha();
    };
    struct Case {
        bool checker;
        int size;
        // The size rounded down to a power of two, from 1 up to 128: 3 gives 2, 200 gives 128 and
        // 0 gives 1. Being a single bit, it can be tested with a mask, and twice the cell divides
        // 256, so the pattern repeats without a seam.
        int cell;
    };
    const Case cases[] = {{true, 0, 1}, {true, 1, 1}, {true, 3, 2}, {true, 8, 8}, {true, 200, 128},
                          {false, 0, 1}, {false, 4, 4}, {false, 100, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.checker ? "checker " : "hatch ") + std::to_string(c.size));
        GLTexture t;
        if (c.checker)
            fillCheckerTexture(t, c.size, a, b);
        else
            fillHatchTexture(t, c.size, a, b);
        EXPECT_EQ(t.width, 256);
        EXPECT_EQ(t.height, 256);
        EXPECT_EQ(t.format, 7);
        EXPECT_EQ(t.clampToEdge, 0);
        const std::vector<uint8_t> texels = GpuTest::readTextureBGRA(t.Name(), 0);
        ASSERT_EQ(texels.size(), 256u * 256u * 4u);
        EXPECT_TRUE(texelIs(texels, 0, 0, b));
        int wrong = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                // The checker shows the first colour where just one of x and y has the cell bit:
                // with cell 2, (2, 0) does and (2, 2) does not. The hatch follows y - x, giving
                // diagonal bands: with cell 4, (0, 0) has 255 & 4 = 4, the second colour, and (4,
                // 0) has 251 & 4 = 0, the first.
                const bool first = c.checker ? (((y & c.cell) != 0) != ((x & c.cell) != 0))
                                             : ((y + 255 - x) & c.cell) == 0;
                wrong += !texelIs(texels, x, y, first ? a : b);
            }
        EXPECT_EQ(wrong, 0);
    }
}

// ---------------------------------------------------------------------------
// On screen

// A zoomed image with linear magnification: the last column and row keep
// their colour up to the image's edge.
TEST_F(TextureGridTest, ZoomedImageKeepsItsEdgeColours)
{
    auto image = std::make_unique<DataPyramid>(0x1Cu, ChannelType_UInt8, ISize(300, 130), CMM::cProfile::ptr_t());
    // The ramp reaches exactly 255 in the last column, as green does in the last row, so a loss of
    // brightness at the edge can be measured.
    fillChannel(*image, DataStorage::ChannelId_Red, image->size().rect(), [](int x, int) { return x * 255 / 299; });
    fillChannel(*image, DataStorage::ChannelId_Green, image->size().rect(), [](int, int y) { return y * 255 / 129; });
    fillChannel(*image, DataStorage::ChannelId_Blue, image->size().rect(), [](int, int) { return 128; });
    image->emitUpdated();
    // With leftover texels of 0, padding that was not written would darken the edge under linear
    // filtering.
    staleUploadBuffers(0);

    cTextureGrid& grid = bound(*image);
    GLTexture checker;
    fillCheckerTexture(checker, 8, QColor(214, 214, 214), QColor(255, 255, 255));
    GPUWidget* gpu = window->gpu();
    QObject::connect(gpu, &GPUWidget::TestPaintGPU, [](bool, int* paints, int* present) {
        ++*paints;
        ++*present;
    });
    QObject::connect(gpu, &GPUWidget::PaintGPU, [&] {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // One unit per pixel with y pointing down, which matches the grid's screen coordinates and
        // the pixel positions read back below.
        glOrtho(0, gpu->width(), gpu->height(), 0, 0, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0.25f, 0.25f, 0.25f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        grid.update(IRect(0, 0, 3, 2), 0, DPoint(1.5, 1.5), DAffineTransform::scaling(1.5, 1.5, 5, 5), 0, 1, false);
        // Returns before nodes()[0] is used, which needs at least one tile.
        if (grid.nodes().isEmpty() || !gpu->BeginCheckerUnderlay(&checker))
            return;
        const FPoint origin = grid.nodes()[0].corners[0];
        for (Node& node : grid.nodes())
            if ((node.flags & cTextureGrid::NodeConverted) && node.texture->IsCreated()) {
                node.flags |= cTextureGrid::NodeDrawn;
                gpu->DrawCheckerUnderlayTile(node.corners, origin, node.size, node.texture.get());
            }
        gpu->EndCheckerUnderlay();
    });
    ASSERT_TRUE(GpuTest::pumpFrames(gpu, 1));
    const QImage shot = GpuTest::readBack(gpu);
    EXPECT_FALSE(GpuTest::writeScreenshot(shot, QStringLiteral("texture_grid_zoomed_edges")).isEmpty());
    // The paint slot refers to the checker texture, a local that is destroyed before the window. A
    // later paint must not reach it.
    QObject::disconnect(gpu, &GPUWidget::PaintGPU, nullptr, nullptr);

    // The image covers (5, 5) to (455, 200).
    const QColor rightEdge(shot.pixel(454, 100));
    // The centre of pixel 454 lies at image x (454.5 - 5) / 1.5 = 299.67, so the filter mixes
    // about a sixth of the first padding texel into column 299. Padding of 0 would pull 255 down
    // to about 212, well under the limit.
    EXPECT_GE(rightEdge.red(), 250);
    EXPECT_NEAR(rightEdge.blue(), 128, 3);
    const QColor bottomEdge(shot.pixel(200, 199));
    EXPECT_GE(bottomEdge.green(), 250);
    EXPECT_NEAR(bottomEdge.blue(), 128, 3);
    const QColor corner(shot.pixel(454, 199));
    EXPECT_GE(corner.red(), 250);
    EXPECT_GE(corner.green(), 250);
    // Both points lie just outside the image and show the clear colour: 0.25 * 255 = 63.75,
    // rounded to 64.
    EXPECT_EQ(QColor(shot.pixel(460, 100)), QColor(64, 64, 64));
    EXPECT_EQ(QColor(shot.pixel(100, 205)), QColor(64, 64, 64));
}
