#include "datastorage/DirtyRegions.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Vorla::DataStorage;
using Vorla::IRect;
using Vorla::ISize;
using Vorla::CMM::cProfile;
using Vorla::Detail::RectList;

namespace {

constexpr int Colour = DirtyRegions::ColourGranularity;

std::vector<IRect> rectsOf(const RectList& l) { return l.rects(); }

// Which cells of a grid of cell x cell squares a region covers (all of a
// cell or none: every test region here is aligned to the cells).
std::vector<bool> cover(const RectList& l, int cell, int cols, int rows)
{
    std::vector<bool> c(size_t(cols * rows), false);
    for (const IRect& r : l)
        for (int y = r.y0 / cell; y < (r.y1 + cell - 1) / cell && y < rows; ++y)
            for (int x = r.x0 / cell; x < (r.x1 + cell - 1) / cell && x < cols; ++x)
                c[size_t(y * cols + x)] = true;
    return c;
}

} // namespace

TEST(DirtyRegions, ResizeBuildsOneRecordPerLevel)
{
    struct Case {
        ISize size;
        int tile;
        std::vector<ISize> sizes;
    };
    const Case cases[] = {
        {ISize(1000, 600), -1, {{1000, 600}, {500, 300}, {250, 150}, {125, 75}, {63, 38}}},
        {ISize(1000, 600), 256, {{1000, 600}, {500, 300}, {250, 150}}},
        {ISize(1000, 600), 64, {{1000, 600}, {500, 300}, {250, 150}, {125, 75}, {63, 38}}},
        {ISize(0, 0), -1, {{64, 64}}},
        {ISize(100, 100), 4096, {{100, 100}}},
    };
    for (const Case& c : cases) {
        DirtyRegions d;
        d.resize(c.size, PixelFormat::bgra8(), cProfile::ptr_t(), c.tile);
        EXPECT_EQ(d.tileSize, c.tile);
        ASSERT_EQ(d.levels.size(), c.sizes.size()) << c.size.width << " tile " << c.tile;
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            const DirtyRegions::Level& l = d.levels[i];
            const IRect whole(0, 0, c.sizes[i].width, c.sizes[i].height);
            EXPECT_EQ(l.owner, &d);
            EXPECT_EQ(l.index, int(i));
            EXPECT_EQ(l.plane.planeSize(), c.sizes[i]);
            EXPECT_EQ(l.plane.channelMask(), 0x201Cu);
            EXPECT_EQ(l.dirtyMask, 0x201Cu);
            EXPECT_EQ(rectsOf(l.colourRegion), std::vector<IRect>{whole});
            EXPECT_EQ(rectsOf(l.extraRegions[0]), std::vector<IRect>{whole});
            EXPECT_TRUE(l.extraRegions[1].isEmpty());
            for (int g : l.granularity)
                EXPECT_EQ(g, 64);
        }
    }
}

// A record made again for another size or format keeps no rectangle of
// the earlier one.
TEST(DirtyRegions, ResizeStartsEveryRecordAfresh)
{
    DirtyRegions d;
    d.resize(ISize(1000, 600), PixelFormat::bgra8(), cProfile::ptr_t(), -1);
    d.resize(ISize(100, 80), PixelFormat(0x1Cu, ChannelType_UInt8), cProfile::ptr_t(), -1);
    ASSERT_EQ(d.levels.size(), 2u);
    EXPECT_TRUE(d.levels[0].extraRegions[0].isEmpty());
    EXPECT_EQ(rectsOf(d.levels[0].colourRegion), std::vector<IRect>{IRect(0, 0, 100, 80)});
    d.clear();
    EXPECT_TRUE(d.levels.empty());
}

TEST(DirtyRegions, AddRegionWidensScalesAndIgnoresEmptyRequests)
{
    DirtyRegions d;
    d.resize(ISize(1000, 600), PixelFormat::bgra8(), cProfile::ptr_t(), -1);
    for (DirtyRegions::Level& l : d.levels)
        l.clearDirty(0xFFFFFFFFu);

    d.addRegion(RectList(IRect(10, 10, 20, 20)), 0);
    d.addRegion(RectList(IRect(2000, 2000, 2100, 2100)), 0x2000);
    d.addRegion(RectList(), 0x2000);
    for (const DirtyRegions::Level& l : d.levels) {
        EXPECT_EQ(l.dirtyMask, 0u);
        EXPECT_TRUE(l.extraRegions[0].isEmpty());
    }

    d.addRegion(RectList(IRect(10, 10, 20, 20)), 0x2000);
    const IRect expected[]
        = {IRect(0, 0, 64, 64), IRect(0, 0, 32, 32), IRect(0, 0, 16, 16), IRect(0, 0, 8, 8), IRect(0, 0, 4, 4)};
    for (size_t i = 0; i < d.levels.size(); ++i) {
        const DirtyRegions::Level& l = d.levels[i];
        EXPECT_EQ(rectsOf(l.extraRegions[0]), std::vector<IRect>{expected[i]}) << i;
        EXPECT_TRUE(l.colourRegion.isEmpty());
        EXPECT_EQ(l.dirtyMask, 0x2000u);
    }

    // Widened to 64 before it is clipped to level 0, then scaled per level.
    d.addRegion(RectList(IRect(990, 590, 1001, 601)), 0x4u);
    EXPECT_EQ(rectsOf(d.levels[0].colourRegion), std::vector<IRect>{IRect(960, 576, 1000, 600)});
    EXPECT_EQ(rectsOf(d.levels[2].colourRegion), std::vector<IRect>{IRect(240, 144, 250, 150)});
    EXPECT_TRUE(d.levels[0].extraRegions[1].isEmpty());
}

// 100 separate squares merge into their 128-pixel cover, clipped to the
// list's bounds.
TEST(DirtyRegions, ListOfHundredRectanglesMergesAtTheNextStep)
{
    DirtyRegions d;
    d.resize(ISize(2560, 2560), PixelFormat(0x1Cu, ChannelType_UInt8), cProfile::ptr_t(), -1);
    DirtyRegions::Level& l0 = d.levels[0];
    l0.clearDirty(0x1Cu);
    RectList squares;
    std::vector<IRect> added;
    for (int k = 0; k < 100; ++k) {
        // Every other cell of a 64-pixel grid, so that no two touch.
        const int cx = 2 * (k % 20) + 1, cy = 2 * (k / 20) + (k % 2);
        const IRect r(cx * 64, cy * 64, cx * 64 + 64, cy * 64 + 64);
        added.push_back(r);
        if (k < 99) {
            d.addRegion(RectList(r), 0x4u);
            ASSERT_EQ(l0.granularity[Colour], 64);
        }
    }
    EXPECT_EQ(l0.colourRegion.size(), 99);
    d.addRegion(RectList(added.back()), 0x4u);
    EXPECT_EQ(l0.granularity[Colour], 128);
    EXPECT_LT(l0.colourRegion.size(), 100);

    RectList all;
    for (const IRect& r : added)
        all.add(r);
    const IRect bounds = all.bounds();
    RectList wanted;
    for (const IRect& r : added)
        wanted.add(IRect(r.x0 & ~127, r.y0 & ~127, (r.x1 + 127) & ~127, (r.y1 + 127) & ~127).intersected(bounds));
    EXPECT_EQ(cover(l0.colourRegion, 64, 40, 40), cover(wanted, 64, 40, 40));
    EXPECT_EQ(l0.granularity[4], 64); // other lists keep theirs
}

TEST(DirtyRegions, StepsGrowToSixtyFourHundredAndRelaxByHalves)
{
    DirtyRegions::Level l;
    std::vector<int> grown;
    for (int round = 0; round < 8; ++round) {
        // 100 points far enough apart never to merge.
        for (int k = 0; k < 100; ++k)
            l.addRect(0x2u, IRect(k * 20000 + 7, 9, k * 20000 + 8, 10));
        l.compact();
        grown.push_back(l.granularity[Colour]);
        l.clearDirty(0x2u);
    }
    EXPECT_EQ(grown, (std::vector<int>{128, 256, 512, 1024, 2048, 4096, 6400, 6400}));

    std::vector<int> relaxed;
    l.addRect(0x2u, IRect(0, 0, 1, 1));
    for (int round = 0; round < 8; ++round) {
        l.compact();
        relaxed.push_back(l.granularity[Colour]);
    }
    EXPECT_EQ(relaxed, (std::vector<int>{3200, 1600, 800, 400, 200, 100, 64, 64}));

    // A zero step (never set by the records themselves) starts at 64.
    l.granularity[0] = 0;
    for (int k = 0; k < 100; ++k)
        l.addRect(0x2000u, IRect(k * 200, 0, k * 200 + 1, 1));
    l.compact();
    EXPECT_EQ(l.granularity[0], 64);
}

TEST(DirtyRegions, CoarsenMasksEdgesWithMinusG)
{
    RectList l(IRect(6500, 0, 6501, 1));
    DirtyRegions::coarsen(l, 6400, false);
    // AND -6400 clears the bits of 6399 (0-7, 11 and 12).
    EXPECT_EQ(rectsOf(l), std::vector<IRect>{IRect(256, 0, 8704, 256)});

    RectList two(IRect(70, 70, 80, 80));
    two.add(IRect(300, 10, 310, 20));
    DirtyRegions::coarsen(two, 128, true);
    EXPECT_EQ(two.bounds(), IRect(70, 10, 310, 80));
    // Each widened rectangle is cut to the former bounds.
    RectList wanted(IRect(70, 10, 128, 80));
    wanted.add(IRect(256, 10, 310, 80));
    EXPECT_EQ(cover(two, 1, 400, 200), cover(wanted, 1, 400, 200));
}

TEST(DirtyRegions, InvalidateResetAndClearDirty)
{
    DirtyRegions d;
    d.resize(ISize(300, 200), PixelFormat::bgra8(), cProfile::ptr_t(), -1);
    for (DirtyRegions::Level& l : d.levels)
        l.clearDirty(0xFFFFFFFFu);
    d.addRegion(RectList(IRect(0, 0, 10, 10)), 0x4u);
    for (DirtyRegions::Level& l : d.levels) {
        l.granularity[0] = 512;
        l.granularity[Colour] = 256;
    }
    d.invalidate(0x2000u);
    for (const DirtyRegions::Level& l : d.levels) {
        EXPECT_EQ(l.dirtyMask, 0x2000u);
        EXPECT_EQ(rectsOf(l.extraRegions[0]), std::vector<IRect>{l.plane.size.rect()});
        EXPECT_EQ(l.granularity[0], 64);
        EXPECT_EQ(l.granularity[Colour], 256);
        EXPECT_FALSE(l.colourRegion.isEmpty()); // a list the mask does not name keeps its content
    }
    d.invalidate(0);
    EXPECT_EQ(d.levels[0].dirtyMask, 0x2000u);

    // clearDirty only touches lists whose bit is set.
    DirtyRegions::Level& l0 = d.levels[0];
    l0.clearDirty(0x201Cu);
    EXPECT_EQ(l0.dirtyMask, 0u);
    EXPECT_TRUE(l0.extraRegions[0].isEmpty());
    EXPECT_FALSE(l0.colourRegion.isEmpty());

    // reset with an empty rectangle is clearDirty.
    l0.reset(0x2010u, IRect(5, 5, 9, 9));
    EXPECT_EQ(l0.dirtyMask, 0x2010u);
    EXPECT_EQ(rectsOf(l0.colourRegion), std::vector<IRect>{IRect(5, 5, 9, 9)});
    l0.reset(0x10u, IRect());
    EXPECT_EQ(l0.dirtyMask, 0x2000u);
    EXPECT_TRUE(l0.colourRegion.isEmpty());
    EXPECT_EQ(rectsOf(l0.extraRegions[0]), std::vector<IRect>{IRect(5, 5, 9, 9)});
}

TEST(DirtyRegions, SubtractRectTouchesOnlyDirtyGroups)
{
    DirtyRegions::Level l;
    l.colourRegion = RectList(IRect(0, 0, 128, 64));
    l.extraRegions[0] = RectList(IRect(0, 0, 64, 64)); // 13
    l.extraRegions[2] = RectList(IRect(0, 0, 64, 64)); // 15
    l.extraRegions[4] = RectList(IRect(0, 0, 64, 64)); // 17, not dirty
    l.dirtyMask = 0x1FFEu | 0x2000u | 0x8000u;

    // A group outside dirtyMask keeps its list, even when asked for.
    EXPECT_FALSE(l.subtractRect(0x20000u, IRect(0, 0, 64, 64)));
    EXPECT_EQ(rectsOf(l.extraRegions[4]), std::vector<IRect>{IRect(0, 0, 64, 64)});
    // Nothing overlapped: no change.
    EXPECT_FALSE(l.subtractRect(0x3FFFEu, IRect(200, 0, 264, 64)));
    EXPECT_EQ(l.dirtyMask, 0x1FFEu | 0x2000u | 0x8000u);

    // Half of the colour list goes; its bits stay. 13 and 15 empty and
    // lose their bits; 14 (empty, not dirty) is not touched.
    EXPECT_TRUE(l.subtractRect(0x2u | 0xE000u, IRect(0, 0, 64, 64)));
    EXPECT_EQ(rectsOf(l.colourRegion), std::vector<IRect>{IRect(64, 0, 128, 64)});
    EXPECT_TRUE(l.extraRegions[0].isEmpty());
    EXPECT_TRUE(l.extraRegions[2].isEmpty());
    EXPECT_EQ(l.dirtyMask, 0x1FFEu);

    // The rest of the colour list clears all colour bits at once.
    EXPECT_TRUE(l.subtractRect(0x10u, IRect(0, 0, 200, 200)));
    EXPECT_TRUE(l.colourRegion.isEmpty());
    EXPECT_EQ(l.dirtyMask, 0u);
    EXPECT_FALSE(l.subtractRect(0x3FFFEu, IRect(0, 0, 200, 200)));
}
