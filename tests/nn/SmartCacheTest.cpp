// The tile grid and the pass of the tile cache, with a subclass that records
// which tiles it is asked to compute instead of running a model.
#include "nn/SmartCache.h"

#include "datastorage/PixelPlane.h"
#include "datastorage/ProgressData.h"
#include "support/LogCapture.h"

#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using Vorla::SmartCache;
using Vorla::DataStorage::BaseProgressData;
using Vorla::DataStorage::PixelPlane;
using Rect = Vorla::Detail::RectT<int>;

namespace {

// Records the tiles it computes; can fail chosen tiles, cancel a record after
// a number of computed tiles, or hold inside a tile until released.
class Recorder : public SmartCache {
public:
    using SmartCache::SmartCache;
    ~Recorder() override { stopAndWait(); }

    bool RunNN(const PixelPlane&, TileInfo&, int32_t column, int32_t row, QString*) override
    {
        computed.push_back({column, row});
        if (hold) {
            entered = true;
            while (hold)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (cancelAfter > 0 && static_cast<int>(computed.size()) == cancelAfter && progress)
            progress->setCancel();
        return failing.count({column, row}) == 0;
    }

    std::vector<std::pair<int, int>> computed;
    std::set<std::pair<int, int>> failing;
    int cancelAfter = 0;
    BaseProgressData* progress = nullptr;
    std::atomic<bool> hold{false};
    std::atomic<bool> entered{false};
};

const PixelPlane& noSource()
{
    static const PixelPlane plane;
    return plane;
}

} // namespace

TEST(SmartCacheGrid, Layout)
{
    // 2000 x 1500, T 1024, overlap 32: step 992, 2 x 2 tiles, the last column
    // and row moved flush to the edge, their set rectangles on the grid.
    Recorder c(2000, 1500, 1024, 32, 0);
    EXPECT_EQ(c.step(), 992);
    ASSERT_EQ(c.columns(), 2);
    ASSERT_EQ(c.rows(), 2);
    const auto& t = c.tiles();
    EXPECT_EQ(t[0].tile, Rect(0, 0, 1024, 1024));
    EXPECT_EQ(t[0].set, Rect(0, 0, 1024, 1024));
    EXPECT_EQ(t[1].tile, Rect(976, 0, 2000, 1024));
    EXPECT_EQ(t[1].set, Rect(992, 0, 2000, 1024));
    EXPECT_EQ(t[2].tile, Rect(0, 476, 1024, 1500));
    EXPECT_EQ(t[2].set, Rect(0, 992, 1024, 1500));
    EXPECT_EQ(t[3].tile, Rect(976, 476, 2000, 1500));
    EXPECT_EQ(t[3].set, Rect(992, 992, 2000, 1500));
    for (const auto& tile : t)
        EXPECT_EQ(tile.done, 0);

    // Narrower than a tile: one column, starting left of the image.
    Recorder narrow(1000, 1500, 1024, 32, 0);
    ASSERT_EQ(narrow.columns(), 1);
    EXPECT_EQ(narrow.tiles()[0].tile, Rect(-24, 0, 1000, 1024));
    EXPECT_EQ(narrow.tiles()[0].set, Rect(0, 0, 1000, 1024));

    // T + k x step wide: k + 1 columns, none shifted.
    Recorder exact(2016, 1024, 1024, 32, 0);
    ASSERT_EQ(exact.columns(), 2);
    EXPECT_EQ(exact.tiles()[1].tile, Rect(992, 0, 2016, 1024));

    // Another grid flag leaves the last tiles on the grid.
    Recorder onGrid(2000, 1500, 1024, 32, 1);
    EXPECT_EQ(onGrid.tiles()[3].tile, Rect(992, 992, 2016, 2016));
    EXPECT_EQ(onGrid.tiles()[3].set, Rect(992, 992, 2000, 1500));
}

TEST(SmartCacheGrid, Counts)
{
    struct Case {
        int extent, tileSize, overlap, count;
    };
    // step 32 with T 64 and overlap 32
    for (const Case& k : {Case{1, 64, 32, 1}, Case{64, 64, 32, 1}, Case{96, 64, 32, 2}, Case{97, 64, 32, 3},
                          Case{300, 64, 32, 9}, Case{1024, 1024, 32, 1}, Case{1025, 1024, 32, 2}, Case{1056, 1024, 32, 2},
                          Case{1057, 1024, 32, 2}, Case{5, 64, 0, 1}, Case{128, 64, 0, 2}, Case{129, 64, 0, 3}}) {
        Recorder c(k.extent, k.extent, k.tileSize, k.overlap, 0);
        EXPECT_EQ(c.columns(), k.count) << k.extent << " " << k.tileSize << " " << k.overlap;
        EXPECT_EQ(c.rows(), k.count);
        // The set rectangles cover the image.
        int covered = 0;
        for (int col = 0; col < c.columns(); ++col)
            covered = std::max(covered, c.tiles()[col].set.x1);
        EXPECT_EQ(covered, k.extent);
    }
}

TEST(SmartCachePass, VisitsNeighboursWhoseOverlapReachesTheRectangle)
{
    TestSupport::LogCapture log;
    Recorder c(2000, 1500, 1024, 32, 0);
    // x0 = 992 + 32 lies within the overlap of column 0 (inclusive): both
    // columns; x0 = 992 + 33 only column 1.
    EXPECT_TRUE(c.StartTileProcess(noSource(), Rect(1024, 1100, 1100, 1200), nullptr, nullptr));
    EXPECT_EQ(c.computed, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}}));
    EXPECT_EQ(log.count("StartTileProcess [1024,1100, 1100,1200] - tiles [0,1, 2,2] from 2x2, tile_step 992\n"), 1);
    EXPECT_EQ(log.count("tile 0:1 - got result\n"), 1);

    c.computed.clear();
    EXPECT_TRUE(c.StartTileProcess(noSource(), Rect(1025, 1100, 1100, 1200), nullptr, nullptr));
    EXPECT_TRUE(c.computed.empty()); // (1, 1) is done already
    EXPECT_EQ(log.count("tile 1:1 - cached\n"), 1);

    // A second pass over the same rectangle runs nothing and says so per tile.
    log.clear();
    c.computed.clear();
    EXPECT_TRUE(c.StartTileProcess(noSource(), Rect(1024, 1100, 1100, 1200), nullptr, nullptr));
    EXPECT_TRUE(c.computed.empty());
    EXPECT_EQ(log.count("tile 0:1 - cached\n"), 1);
    EXPECT_EQ(log.count("tile 1:1 - cached\n"), 1);
}

TEST(SmartCachePass, EmptyOrOutsideRectanglesVisitNothing)
{
    TestSupport::LogCapture log;
    Recorder c(2000, 1500, 1024, 32, 0);
    BaseProgressData progress;
    for (const Rect& r : {Rect(), Rect(10, 10, 10, 50), Rect(-100, 0, -50, 100), Rect(2100, 0, 2200, 100),
                          Rect(0, 1600, 100, 1700)}) {
        EXPECT_TRUE(c.StartTileProcess(noSource(), r, &progress, nullptr));
        EXPECT_EQ(progress.total.load(), 0);
    }
    EXPECT_TRUE(c.computed.empty());
    EXPECT_FALSE(c.isBusy());
}

TEST(SmartCachePass, ProgressFollowsTheVisitedTiles)
{
    Recorder c(300, 200, 64, 16, 0); // 6 x 4 tiles, step 48
    BaseProgressData progress;
    ASSERT_TRUE(c.StartTileProcess(noSource(), Rect(70, 70, 100, 100), &progress, nullptr));
    // columns and rows 1..2: 70 lies 22 pixels into tile 1, past the overlap
    EXPECT_EQ(progress.total.load(), 2 * 2);
    EXPECT_EQ(progress.done.load(), 4);
    EXPECT_EQ(c.computed.size(), 4u);

    // Cached tiles count too; the done count restarts at 0.
    ASSERT_TRUE(c.StartTileProcess(noSource(), Rect(0, 0, 100, 100), &progress, nullptr));
    EXPECT_EQ(progress.total.load(), 3 * 3);
    EXPECT_EQ(progress.done.load(), 9);
    EXPECT_EQ(c.computed.size(), 4u + 5u);
}

TEST(SmartCachePass, FailedTiles)
{
    TestSupport::LogCapture log;
    // Without a progress record the pass goes on but reports the failure.
    Recorder c(300, 200, 64, 32, 0);
    c.failing = {{1, 0}};
    EXPECT_FALSE(c.StartTileProcess(noSource(), Rect(0, 0, 100, 10), nullptr, nullptr));
    EXPECT_EQ(c.computed.size(), 4u);
    EXPECT_EQ(log.count("tile 1:0 - ERROR\n"), 1);
    EXPECT_EQ(c.tiles()[1].done, 0);
    EXPECT_EQ(c.tiles()[2].done, 1);

    // With one, the failure cancels it and the pass stops there.
    Recorder d(300, 200, 64, 32, 0);
    d.failing = {{1, 0}};
    BaseProgressData progress;
    EXPECT_FALSE(d.StartTileProcess(noSource(), Rect(0, 0, 100, 10), &progress, nullptr));
    EXPECT_EQ(d.computed.size(), 2u);
    EXPECT_TRUE(progress.isCancelled());
    EXPECT_EQ(d.tiles()[0].done, 1);
    EXPECT_EQ(d.tiles()[1].done, 0);
    // The next pass tries the failed tile again.
    d.failing.clear();
    BaseProgressData fresh;
    EXPECT_TRUE(d.StartTileProcess(noSource(), Rect(0, 0, 100, 10), &fresh, nullptr));
    EXPECT_EQ(d.tiles()[1].done, 1);
}

TEST(SmartCachePass, CancelStopsAfterTheTileBeingComputed)
{
    Recorder c(300, 200, 64, 32, 0);
    BaseProgressData progress;
    c.progress = &progress;
    c.cancelAfter = 3; // the user cancels while the third tile computes
    EXPECT_FALSE(c.StartTileProcess(noSource(), Rect(0, 0, 300, 200), &progress, nullptr));
    EXPECT_EQ(c.computed.size(), 3u);
    int done = 0;
    for (const auto& t : c.tiles())
        done += t.done;
    EXPECT_EQ(done, 3); // finished tiles stay done
    EXPECT_FALSE(c.isBusy());

    // From another thread: at most one more tile after the cancel lands.
    Recorder d(300, 200, 64, 32, 0);
    BaseProgressData record;
    d.hold = true;
    std::thread pass([&] { EXPECT_FALSE(d.StartTileProcess(noSource(), Rect(0, 0, 300, 200), &record, nullptr)); });
    while (!d.entered)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    record.setCancel();
    d.hold = false;
    pass.join();
    EXPECT_EQ(d.computed.size(), 1u);
}

TEST(SmartCacheLifetime, DestructionWaitsForARunningPass)
{
    auto* c = new Recorder(300, 200, 64, 32, 0);
    c->hold = true;
    std::atomic<bool> result{true};
    std::thread pass([&] { result = c->StartTileProcess(noSource(), Rect(0, 0, 300, 200), nullptr, nullptr); });
    while (!c->entered)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        c->hold = false;
    });
    const auto start = std::chrono::steady_clock::now();
    delete c; // clears alive, waits for the pass to notice it before the next tile
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(40));
    pass.join();
    release.join();
    EXPECT_FALSE(result.load());
}
