/*
 * Exercises a channel stored as a grid of 64 x 64 tiles, where tiles of one value are shared
 * through a pool and others are shared between copies until written. Most tests prove sharing by
 * comparing tile pointers, not samples. setData, fillRect and write cursors change tiles;
 * releasing a write cursor or the next query may then merge a constant tile into the pool, so the
 * order of checks matters. Further tests cover cursors beyond the grid, type conversion, swapping,
 * and use from several threads, including two channels locked in opposite orders.
 */
#include "datastorage/ChannelTransfer.h"
#include "datastorage/DataChannel.h"
#include "datastorage/UniformTilePool.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace Vorla::DataStorage;
using Vorla::IRect;
using Vorla::ISize;
using Vorla::Detail::RectList;

namespace {

// The pool's tile of a value, without keeping a slot on it.
Tile* poolTileOf(int elementSize, const void* value)
{
    Tile* slot = nullptr;
    // The call puts an owner on the tile for the slot, which is dropped again below; the pointer
    // is meant for comparison only. A null value asks for the zero tile.
    UniformTilePool::instance()->uniformTile(&slot, elementSize, value);
    Tile* t = slot;
    t->dropOwner();
    return t;
}

uint8_t sampleAt(const DataChannel& c, int x, int y)
{
    uint8_t v = 0;
    // Rectangles exclude their right and bottom edges, so this one covers a single sample.
    getData(c, IRect(x, y, x + 1, y + 1), &v, 1);
    return v;
}

} // namespace

TEST(DataChannel, NewChannelSharesThePoolZeroTile)
{
    // 100 samples need two tiles of 64 in each direction, the second one partly outside the
    // channel.
    const DataChannel c(ISize(100, 100), -1);
    EXPECT_EQ(c.tilesX, 2);
    EXPECT_EQ(c.tilesY, 2);
    ASSERT_EQ(c.tileCount(), 4);
    Tile* zero = poolTileOf(1, nullptr);
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(c.tileAt(n), zero);
    // Starts at 9 so that the 0 checked below must have been written by the call.
    uint8_t value = 9;
    EXPECT_TRUE(c.isUniform(&value));
    EXPECT_EQ(value, 0);

    const DataChannel empty;
    EXPECT_EQ(empty.type, -1);
    EXPECT_EQ(empty.tileCount(), 0);
    // A channel without tiles has no value to report and answers no.
    EXPECT_FALSE(empty.isUniform(nullptr));

    try {
        DataChannel bad(ISize(10, 10), 0);
        // Reached only if the constructor did not throw.
        FAIL() << "type 0 must throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "DataChannel with element size = 0");
    }
}

TEST(DataChannel, EdgeTilesAndSetDataMergeIntoThePool)
{
    DataChannel c(ISize(130, 64), -1);
    EXPECT_EQ(c.tilesX, 3);
    EXPECT_EQ(c.tilesY, 1);
    // The last tile is cut to the channel, leaving 2 of its 64 columns.
    EXPECT_EQ(c.tileRect(2), IRect(128, 0, 130, 64));

    std::vector<uint8_t> buf(64 * 64, 77);
    setData(c, IRect(64, 0, 128, 64), buf.data(), 64);
    EXPECT_EQ(c.tileAt(1), poolTileOf(1, &buf[0]));
    // Writing the 2 valid columns covers the edge tile whole, so it becomes a pool tile as the
    // full tile before it did.
    setData(c, IRect(128, 0, 130, 64), buf.data(), 2);
    EXPECT_EQ(c.tileAt(2), poolTileOf(1, &buf[0]));
    EXPECT_EQ(c.tileAt(0), poolTileOf(1, nullptr));

    // Data written over part of an interior tile stays a private tile.
    buf[5] = 1;
    setData(c, IRect(0, 0, 64, 64), buf.data(), 64);
    EXPECT_EQ(c.tileAt(0)->ownerCount(), 1);
    EXPECT_FALSE(c.isTileUniform(0));
    EXPECT_EQ(sampleAt(c, 5, 0), 1);
}

TEST(DataChannel, CopyOnWriteDetachesOneTile)
{
    DataChannel a(ISize(200, 130), -1);
    std::vector<uint8_t> ramp(200 * 130);
    // A ramp keeps the tiles from being constant; constant ones would be shared through the pool
    // whether or not the copy shares them.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = uint8_t(i * 31);
    setData(a, IRect(0, 0, 200, 130), ramp.data(), 200);
    // Copying shares the tiles, and the new channel gets a tag of its own.
    DataChannel b(a);
    EXPECT_NE(b.tag, a.tag);
    for (int n = 0; n < a.tileCount(); ++n)
        ASSERT_EQ(a.tileAt(n), b.tileAt(n));
    const uint8_t before = sampleAt(a, 70, 70);
    {
        // Opening the cursor gives b a private copy of tile 5 (row 1, column 1 of 4 columns); a
        // keeps the old one.
        DataChannel::TileReadWrite w(&b, 1 * b.tilesX + 1, 0);
        ASSERT_NE(w.data(), nullptr);
        // Sample (70, 70) lies at (6, 6) inside its tile, so at index 6 * 64 + 6 = 390.
        w.data()[(70 % 64) * 64 + 70 % 64] = uint8_t(before + 1);
        DataChannel::TileReadWrite copy(w);
        EXPECT_EQ(copy.data(), w.data()) << "a copied write cursor does not detach again";
    }
    for (int n = 0; n < a.tileCount(); ++n)
        EXPECT_EQ(a.tileAt(n) == b.tileAt(n), n != 1 * a.tilesX + 1) << n;
    EXPECT_EQ(sampleAt(a, 70, 70), before);
    EXPECT_EQ(sampleAt(b, 70, 70), uint8_t(before + 1));

    RectList region;
    // Differences are found by tile: one changed sample reports the tile's whole rectangle.
    b.diffRegion(a, region);
    ASSERT_EQ(region.size(), 1);
    EXPECT_EQ(region[0], IRect(64, 64, 128, 128));

    RectList whole;
    DataChannel other(ISize(10, 10), -1);
    // Channels of different size are not compared by tile; the whole of b is reported.
    b.diffRegion(other, whole);
    EXPECT_EQ(whole.rects(), std::vector<IRect>{IRect(0, 0, 200, 130)});
}

TEST(DataChannel, WriteCursorReleaseRules)
{
    DataChannel c(ISize(128, 128), -2);
    // Check mode 0: a constant tile passes the probe and is settled (and
    // merged into the pool) on its next use.
    const uint16_t v = 0x4242;
    {
        // The third argument is the check mode applied when the cursor lets the tile go.
        DataChannel::TileReadWrite w(&c, 3, 0);
        for (int i = 0; i < Tile::Elements; ++i)
            std::memcpy(w.data() + 2 * i, &v, 2);
    }
    // This must come before isTileUniform, which runs the pending full test and so changes both
    // the state and the tile pointer.
    EXPECT_EQ(c.tileAt(3)->stateNow(), Tile::StateUnchecked);
    EXPECT_TRUE(c.isTileUniform(3));
    EXPECT_EQ(c.tileAt(3), poolTileOf(2, &v));

    // A difference in the middle passes the probe, fails the full test.
    {
        DataChannel::TileReadWrite w(&c, 0, 0);
        for (int i = 0; i < Tile::Elements; ++i)
            std::memcpy(w.data() + 2 * i, &v, 2);
        // Element 2000 is far from the bytes the probe looks at, so the tile is still a candidate
        // until the full test finds the difference.
        w.data()[2 * 2000] = 1;
    }
    EXPECT_FALSE(c.isTileUniform(0));
    EXPECT_EQ(c.tileAt(0)->stateNow(), Tile::StateData);

    // A difference in the last 64 bytes fails the probe at once.
    {
        DataChannel::TileReadWrite w(&c, 1, 1);
        // The cursor was opened with check mode 1; reset puts it back to 0, so the release below
        // only probes.
        w.reset(&c);
        EXPECT_EQ(w.checkMode(), 0) << "a reset write cursor probes";
        w.switchTo(1);
        for (int i = 0; i < Tile::Elements; ++i)
            std::memcpy(w.data() + 2 * i, &v, 2);
        // Element 4095 is the last of the tile and falls within the probed bytes.
        w.data()[2 * 4095] = 1;
    }
    EXPECT_EQ(c.tileAt(1)->stateNow(), Tile::StateData);

    // Check mode 1 tests in full and merges at once.
    {
        DataChannel::TileReadWrite w(&c, 2, 1);
        for (int i = 0; i < Tile::Elements; ++i)
            std::memcpy(w.data() + 2 * i, &v, 2);
    }
    // No query is needed in between: the pool tile is in place as soon as the cursor is gone.
    EXPECT_EQ(c.tileAt(2), poolTileOf(2, &v));
}

TEST(DataChannel, FillRect)
{
    DataChannel c(ISize(128, 64), -1);
    std::vector<uint8_t> ramp(128 * 64);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = uint8_t(i % 251);
    setData(c, IRect(0, 0, 128, 64), ramp.data(), 128);
    const uint8_t v = 200;
    // Covers tile 0 whole, which is replaced by the pool tile, and the left 32 columns of tile 1,
    // whose other samples must survive.
    c.fillRect(IRect(0, 0, 96, 64), &v);
    EXPECT_EQ(c.tileAt(0), poolTileOf(1, &v));
    std::vector<uint8_t> out(128 * 64);
    getData(c, IRect(0, 0, 128, 64), out.data(), 128);
    for (int y = 0; y < 64; ++y)
        for (int x = 64; x < 128; ++x)
            ASSERT_EQ(out[size_t(y * 128 + x)], x < 96 ? v : ramp[size_t(y * 128 + x)]) << x << "," << y;

    Tile* same = c.tileAt(0);
    // Filling a tile with the value it already has must leave its pointer alone.
    c.fillRect(IRect(0, 0, 64, 64), &v);
    EXPECT_EQ(c.tileAt(0), same);
    // A rectangle reaching the channel's edge covers an edge tile whole.
    DataChannel e(ISize(100, 100), -1);
    // Tile 3 has 36 x 36 valid samples, all inside the rectangle; the other three tiles are filled
    // only in part.
    e.fillRect(IRect(50, 50, 1000, 1000), &v);
    EXPECT_EQ(e.tileAt(3), poolTileOf(1, &v));
    uint8_t got = 0;
    EXPECT_TRUE(e.isUniform(IRect(64, 64, 100, 100), &got));
    EXPECT_EQ(got, v);
    EXPECT_FALSE(e.isUniform(IRect(0, 0, 100, 100), nullptr));
    EXPECT_TRUE(e.isUniform(IRect(50, 50, 64, 64), &got));
    Tile* before = e.tileAt(0);
    // Neither an empty rectangle nor one wholly outside the channel may touch a tile, and the
    // second needs no value either.
    e.fillRect(IRect(), &v);
    e.fillRect(IRect(-20, -20, -1, -1), nullptr);
    EXPECT_EQ(e.tileAt(0), before);
    EXPECT_EQ(sampleAt(e, 49, 49), 0);
}

TEST(DataChannel, IsUniformOverDataTiles)
{
    DataChannel c(ISize(128, 64), -3);
    std::vector<float> buf(128 * 64, 0.25f);
    buf[10] = 0.5f;
    setData(c, IRect(0, 0, 128, 64), buf.data(), 128 * 4);
    float out = 0;
    // The odd value sits at x = 10 in row 0, so a rectangle starting at x = 11 misses it, while 5
    // to 20 below includes it.
    EXPECT_TRUE(c.isUniform(IRect(11, 0, 128, 64), &out));
    EXPECT_EQ(out, 0.25f);
    EXPECT_FALSE(c.isUniform(IRect(0, 0, 64, 64), &out)) << "whole data tile answers no";
    EXPECT_FALSE(c.isUniform(IRect(5, 0, 20, 1), &out));
}

TEST(DataChannel, ResizeKeepsWholeTiles)
{
    DataChannel c(ISize(100, 64), -1);
    std::vector<uint8_t> full(128 * 64, 33);
    // Fill the edge tile beyond its valid part through a cursor.
    {
        DataChannel::TileReadWrite w(&c, 1, 0);
        // Sets the tile's 4096 bytes, so also the columns past x = 100 that the channel does not
        // show yet.
        std::memset(w.data(), 33, 4096);
        // One different sample keeps the tile from being constant, so it stays private and is not
        // swapped for a pool tile.
        w.data()[5] = 1;
    }
    Tile* t0 = c.tileAt(0);
    Tile* t1 = c.tileAt(1);
    // The grid grows from 2 x 1 to 4 x 2; the old tiles move over as they are and the new ones are
    // zero.
    c.resize(ISize(200, 100), true);
    EXPECT_EQ(c.tilesX, 4);
    EXPECT_EQ(c.tilesY, 2);
    EXPECT_EQ(c.tileAt(0), t0);
    EXPECT_EQ(c.tileAt(1), t1);
    EXPECT_EQ(sampleAt(c, 110, 10), 33) << "the kept edge tile shows its old samples";
    EXPECT_EQ(sampleAt(c, 150, 10), 0);
    EXPECT_EQ(sampleAt(c, 10, 80), 0);
    // Without keeping, even a resize to the same size drops the contents and leaves zeros.
    c.resize(ISize(200, 100), false);
    uint8_t v = 1;
    EXPECT_TRUE(c.isUniform(&v));
    EXPECT_EQ(v, 0);
}

TEST(DataChannel, CursorsBeyondTheGrid)
{
    DataChannel c(ISize(64, 64), -1);
    TestSupport::LogCapture log("lib.ds");
    // Debug output must be enabled for the category, or the messages expected below would not be
    // written.
    QLoggingCategory::setFilterRules("lib.ds.debug=true");
    DataChannel::TileReadOnly r(&c, 0);
    ASSERT_NE(r.data(), nullptr);
    // The grid has one tile, so moving to tile 5 leaves the cursor empty instead of failing; its
    // number becomes -1.
    r.switchTo(5);
    EXPECT_EQ(r.data(), nullptr);
    EXPECT_EQ(r.tile(), nullptr);
    EXPECT_EQ(r.tileNumber(), -1);
    DataChannel::TileReadWrite w(&c, 0, 0);
    w.switchTo(7);
    EXPECT_EQ(w.data(), nullptr);
    QLoggingCategory::setFilterRules("lib.ds.debug=false");
    const QStringList debugLines = log.texts(QtDebugMsg);
    ASSERT_EQ(debugLines.size(), 2);
    EXPECT_EQ(debugLines[0], "DataChannel::TileReadOnly::switchTo() -- tNum_ = 0, tileNum = 5, size = 1\n");
    EXPECT_EQ(debugLines[1], "DataChannel::TileReadWrite::switchTo() -- tNum_ = 0, tileNum = 7, size = 1\n");
    r.switchTo(9);
    EXPECT_EQ(log.texts(QtDebugMsg).size(), 2) << "nothing when lib.ds debug is off";

    // Assigning pins the new tile before the old one goes; moved cursors
    // hand their pin over.
    DataChannel::TileReadOnly a(&c, 0);
    Tile* t = a.tile();
    // Counted while a holds its pin. Moving to b keeps the number, the copy back into a adds one,
    // and emptying b takes it away again.
    const int readers = t->readerCount.load();
    DataChannel::TileReadOnly b(std::move(a));
    EXPECT_EQ(t->readerCount.load(), readers);
    a = b;
    EXPECT_EQ(t->readerCount.load(), readers + 1);
    b = DataChannel::TileReadOnly();
    EXPECT_EQ(t->readerCount.load(), readers);
}

TEST(DataChannel, ConvertingCopy)
{
    DataChannel f(ISize(100, 70), -3);
    const float half = 0.5f;
    // Filling the whole channel makes its tiles uniform, so the 8-bit copy should consist of pool
    // tiles: 0.5 * 255 + 0.5 = 128.
    f.fillRect(IRect(0, 0, 100, 70), &half);
    const DataChannel b(f, -1);
    const uint8_t v128 = 128;
    for (int n = 0; n < b.tileCount(); ++n)
        EXPECT_EQ(b.tileAt(n), poolTileOf(1, &v128)) << n;

    // A data tile converts all 4096 elements, the edge part included.
    {
        DataChannel::TileReadWrite w(&f, 1, 0);
        auto* p = reinterpret_cast<float*>(w.data());
        // Values k / 255 with k from 0 to 255 convert to k * 257 in 16 bits, which the loop below
        // expects.
        for (int i = 0; i < Tile::Elements; ++i)
            p[i] = float(i % 256) / 255.0f;
    }
    const DataChannel c(f, -2);
    DataChannel::TileReadOnly r(&c, 1);
    const auto* q = reinterpret_cast<const uint16_t*>(r.data());
    for (int i = 0; i < Tile::Elements; ++i)
        ASSERT_EQ(q[i], (i % 256) * 257) << i;
    EXPECT_EQ(DataChannel(f, -3).tileAt(1), f.tileAt(1)) << "same type shares";
}

TEST(DataChannel, SwapAndMoveKeepCountsAndTags)
{
    DataChannel::ptr_t a(new DataChannel(ISize(10, 10), -1));
    DataChannel::ptr_t b(new DataChannel(ISize(70, 5), -3));
    // A second reference on a, to show that swapping exchanges contents but not reference counts.
    DataChannel::ptr_t extra = a;
    const int tagA = a->tag, tagB = b->tag;
    a->swap(*b);
    EXPECT_EQ(a->size, ISize(70, 5));
    EXPECT_EQ(a->type, -3);
    EXPECT_EQ(b->type, -1);
    EXPECT_EQ(a->tag, tagA);
    EXPECT_EQ(b->tag, tagB);
    EXPECT_EQ(a->useCount(), 2);
    // Swapping a channel with itself must neither lose its contents nor hang.
    a->swap(*a);
    EXPECT_EQ(a->size, ISize(70, 5));
    *a = std::move(*b);
    EXPECT_EQ(a->type, -1);
    EXPECT_EQ(b->type, -3) << "the other holds this channel's former contents";
    EXPECT_EQ(a->tag, tagA);
    // Unlike move assignment, which exchanges contents, move construction leaves the source
    // without tiles. The new channel has its own tag.
    DataChannel moved(std::move(*b));
    EXPECT_EQ(moved.type, -3);
    EXPECT_EQ(b->tileCount(), 0);
    EXPECT_NE(moved.tag, tagB);
}

TEST(DataChannel, ConcurrentCursorsCopiesAndTransfers)
{
    DataChannel c(ISize(512, 256), -2);
    std::vector<std::thread> threads;
    // Disjoint tiles written from several threads at once.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&c, t] {
            std::vector<uint16_t> buf(128 * 256);
            for (size_t i = 0; i < buf.size(); ++i)
                buf[i] = uint16_t(i * (t + 1));
            // Each thread owns a strip 128 wide, two tile columns, so no tile is written by two
            // threads.
            for (int round = 0; round < 20; ++round)
                setData(c, IRect(t * 128, 0, t * 128 + 128, 256), buf.data(), 128 * 2);
        });
    for (auto& t : threads)
        t.join();
    threads.clear();
    // Copies and copy-on-write from two threads, readers and writers on
    // different tiles of one channel.
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&c, t] {
            for (int round = 0; round < 50; ++round) {
                DataChannel copy(c);
                // The write goes to the copy's tile 0 or 5 and must detach it, leaving c unchanged
                // while the other thread copies c as well.
                DataChannel::TileReadWrite w(&copy, t * 5, 0);
                w.data()[0] = uint8_t(round);
                DataChannel::TileReadOnly r(&c, t * 5 + 1);
                volatile unsigned char x = r.data()[100];
                (void)x;
                // Writes to c itself stay on tiles 20 and 21, one per thread, away from tiles 1
                // and 6 that are read.
                DataChannel::TileReadWrite own(&c, 20 + t, 0);
                own.data()[3] = uint8_t(round);
            }
        });
    for (auto& t : threads)
        t.join();
    std::vector<uint16_t> row(128);
    getData(c, IRect(128, 10, 256, 11), row.data(), 256);
    // Row 10 of the strip that thread 1 wrote with factor 2. The second phase wrote no tile of c
    // in this row, so the values must be intact.
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(row[size_t(i)], uint16_t((10 * 128 + i) * 2));
}

// Two threads meet the same two channels in opposite roles: each operation
// on two channels takes both locks, so locking in call order could leave
// each thread holding one lock and waiting for the other.
TEST(DataChannel, TwoChannelOperationsInBothOrdersOnTwoThreadsFinish)
{
    DataChannel a(ISize(300, 200), ChannelType_UInt8), b(ISize(300, 200), ChannelType_UInt8);
    const uint8_t one = 1;
    a.fillRect(IRect(0, 0, 64, 64), &one);
    std::atomic<bool> go{false};
    auto work = [&](DataChannel& self, DataChannel& other) {
        // Both threads spin until the flag is set, so their loops overlap as much as possible.
        while (!go.load()) {
        }
        for (int round = 0; round < 20000; ++round) {
            RectList region;
            self.diffRegion(other, region);
            // Every 64th round also runs an operation that changes one channel using the other,
            // with the same pair of locks.
            if (round % 64 == 0)
                self.shareTile(3, &other, 4);
        }
    };
    std::thread first(work, std::ref(a), std::ref(b));
    std::thread second(work, std::ref(b), std::ref(a));
    go = true;
    // A deadlock would hang both threads; the test then fails instead of
    // waiting for the test driver's time limit.
    std::promise<void> finished;
    std::future<void> joined = finished.get_future();
    // std::thread::join has no time limit, so a third thread joins the two and reports through the
    // promise, which can be waited on with one.
    std::thread joiner([&] {
        first.join();
        second.join();
        finished.set_value();
    });
    if (joined.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
        ADD_FAILURE() << "the two threads still run after 120 s: deadlocked";
        // Ends the process without destructors; unwinding would destroy threads that are still
        // joinable, which calls std::terminate.
        std::_Exit(1);
    }
    joiner.join();
    RectList region;
    a.diffRegion(b, region);
    EXPECT_EQ(region.bounds(), IRect(0, 0, 64, 64)) << "tile 0 differs, the shared tiles do not";
}
