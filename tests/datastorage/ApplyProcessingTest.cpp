/*
 * Runs applyProcessing, which walks a target region tile by tile and hands pieces to a processing
 * object, and checks the defaults of BaseDataProcessing. The tests build channels with known
 * content, send them through a recording stub, then compare the blocks it was given and the pixels
 * or tile pointers left in the destination. Channel types appear as raw numbers: -1 is 8-bit, -2
 * is 16-bit. Tiles are 64 x 64 samples, so the expected counts and widths come from cutting sizes
 * and offsets at multiples of 64. The stub has to be configured before the run, because the driver
 * consults it during the walk.
 */
#include "datastorage/ApplyProcessing.h"
#include "datastorage/ChannelTransfer.h"
#include "datastorage/Conversion.h"
#include "datastorage/UniformTilePool.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <thread>
#include <vector>

using namespace Vorla::DataStorage;
using Vorla::IRect;
using Vorla::ISize;
using Vorla::Detail::RectList;

namespace {

// A probe over 8-bit channels: records what the driver asks, answers a
// chosen classification and copies input 1 (or writes the sum of the
// inputs for a 1 x 1 block).
class Probe : public BaseDataProcessing {
public:
    using BaseDataProcessing::classifyTile;
    using BaseDataProcessing::processBlock;

    explicit Probe(std::vector<ChannelType> types) : m_types(std::move(types)) {}

    // Index 0 is the destination and the inputs follow from 1, so {-1, -1, -2} means an 8-bit
    // result from an 8-bit and a 16-bit input. An index past the list gives 0, which is no sample
    // type.
    ChannelType argumentType(uint32_t index) const override
    {
        return index < m_types.size() ? m_types[index] : 0;
    }
    bool isTrivial() const override { return trivial; }
    // A set answer overrides the base class for each piece asked about; otherwise the base decides
    // from which pointers are null. The counter rises either way, so a test can tell whether the
    // driver asked at all.
    TileShortcut classifyTile(const void* u1, const void* u2) override
    {
        ++classifications;
        return answer ? *answer : BaseDataProcessing::classifyTile(u1, u2);
    }
    TileShortcut classifyTile(const void* u1, const void* u2, const void* u3) override
    {
        ++classifications;
        return answer ? *answer : BaseDataProcessing::classifyTile(u1, u2, u3);
    }
    void processBlock(void* dst, const void* s1, const void* s2, const BlockExtent* e, int tile) override
    {
        record(dst, {s1, s2}, e, tile);
    }
    void processBlock(void* dst, const void* s1, const void* s2, const void* s3, const BlockExtent* e,
                      int tile) override
    {
        record(dst, {s1, s2, s3}, e, tile);
    }

    struct Call {
        // Copied by value, because the driver's extent is only passed by pointer for the length of
        // the call.
        BlockExtent extent;
        int tile;
    };
    // In the order the driver issued them; the tests rely on that order. There is no lock, so
    // blocks must arrive one at a time.
    std::vector<Call> calls;
    int classifications = 0;
    bool trivial = false;
    // Borrowed: the value pointed to must outlive the applyProcessing call. Null leaves the
    // decision to the base class.
    const TileShortcut* answer = nullptr;
    // Runs after the block is logged and written, so calls.size() already counts the current block
    // when the hook looks at it.
    std::function<void()> onBlock;

private:
    void record(void* dst, std::vector<const void*> in, const BlockExtent* e, int tile)
    {
        calls.push_back({*e, tile});
        auto* d = static_cast<uint8_t*>(dst);
        // A 1 x 1 extent is how the driver asks for one sample to stand for a whole uniform piece.
        // Summing the inputs makes that path distinguishable from the plain copy below: 3 and 4
        // give 7, not 3. A real one-sample piece would land here too.
        if (e->width == 1 && e->height == 1) {
            int sum = 0;
            for (const void* p : in)
                sum += *static_cast<const uint8_t*>(p);
            d[0] = uint8_t(sum);
        } else {
            const auto* s = static_cast<const uint8_t*>(in[0]);
            // Rows lie 64 samples apart whatever the block's width. A flattened block such as 4096
            // x 1 has a single row, so x simply runs on through the tile's contiguous memory.
            for (int y = 0; y < e->height; ++y)
                for (int x = 0; x < e->width; ++x)
                    d[y * 64 + x] = s[y * 64 + x];
        }
        if (onBlock)
            onBlock();
    }
    std::vector<ChannelType> m_types;
};

DataChannel randomChannel(ISize size, unsigned seed)
{
    DataChannel c(size, -1);
    std::mt19937 rng(seed);
    std::vector<uint8_t> buf(size_t(size.width) * size_t(size.height));
    for (auto& b : buf)
        b = uint8_t(rng() | 1); // never 0, so untouched zeros show
    // The last argument is the row step in bytes, equal to the width here because a sample takes
    // one byte.
    setData(c, size.rect(), buf.data(), unsigned(size.width));
    return c;
}

// Reads the whole channel into packed rows, so pixel (x, y) is at y * width + x, with no tile
// layout left for the tests to handle.
std::vector<uint8_t> pixels(const DataChannel& c)
{
    std::vector<uint8_t> v(size_t(c.size.width) * size_t(c.size.height));
    getData(c, c.size.rect(), v.data(), unsigned(c.size.width));
    return v;
}

// Gives the pool's shared tile for a value, for comparing pointers. uniformTile makes the local
// slot an owner; dropping that owner again keeps later ownerCount checks exact. The returned
// pointer is borrowed and stays valid through the pool's own reference.
Tile* poolTileOf(int elementSize, const void* value)
{
    Tile* slot = nullptr;
    UniformTilePool::instance()->uniformTile(&slot, elementSize, value);
    Tile* t = slot;
    t->dropOwner();
    return t;
}

// The target keeps a pointer to the channel, so the channel must outlive it. The region starts as
// this single rectangle, given as left, top, right, bottom.
ProcessingTarget targetOf(DataChannel& c, IRect r, uint8_t fill = 0, uint8_t value = 0)
{
    ProcessingTarget t;
    t.channel = &c;
    t.region = RectList(r);
    t.fillOutside = fill;
    t.fillValue = value;
    return t;
}

} // namespace

TEST(ApplyProcessing, BlocksPerTileAtOffsetZero)
{
    const DataChannel a = randomChannel(ISize(4096, 4096), 1), b = randomChannel(ISize(4096, 4096), 2);
    DataChannel d(ISize(4096, 4096), -1);
    Probe probe({-1, -1, -1});
    ProcessingTarget target = targetOf(d, IRect(0, 0, 4096, 4096));
    const ProcessingSource s1{&a, 0, 0}, s2{&b, 0, 0};
    applyProcessing(&probe, &target, &s1, &s2, nullptr);
    // 4096 / 64 = 64 tiles each way, hence 4096 tiles, each passed as one flattened row of 4096
    // samples and in index order.
    ASSERT_EQ(probe.calls.size(), 4096u);
    for (size_t i = 0; i < probe.calls.size(); ++i) {
        EXPECT_EQ(probe.calls[i].extent.width, 4096);
        EXPECT_EQ(probe.calls[i].extent.height, 1);
        EXPECT_EQ(probe.calls[i].tile, int(i));
    }
    // With no uniform input tile and a probe that is not trivial, the driver is expected to skip
    // classification altogether.
    EXPECT_EQ(probe.classifications, 0);
    EXPECT_NE(d.tileAt(77), a.tileAt(77)) << "not shared: computed (the probe copies)";

    const DataChannel e = randomChannel(ISize(100, 70), 3), f = randomChannel(ISize(100, 70), 4);
    DataChannel g(ISize(100, 70), -1);
    Probe edge({-1, -1, -1});
    ProcessingTarget t2 = targetOf(g, IRect(0, 0, 100, 70));
    const ProcessingSource e1{&e, 0, 0}, e2{&f, 0, 0};
    applyProcessing(&edge, &t2, &e1, &e2, nullptr);
    ASSERT_EQ(edge.calls.size(), 4u);
    // 100 x 70 makes 2 x 2 tiles. A piece as wide as the tile has no gaps between rows and is
    // flattened: 64 x 64 becomes 4096 x 1, and the bottom left 64 x 6 becomes 384 x 1. The 36-wide
    // pieces on the right have gaps, so they keep their rows.
    const int expected[4][2] = {{4096, 1}, {36, 64}, {384, 1}, {36, 6}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(edge.calls[size_t(i)].extent.width, expected[i][0]) << i;
        EXPECT_EQ(edge.calls[size_t(i)].extent.height, expected[i][1]) << i;
    }
    EXPECT_EQ(pixels(g), pixels(e)) << "rows 64 elements apart";
}

TEST(ApplyProcessing, MisalignedInputsSplitAtTheirSeams)
{
    const DataChannel a = randomChannel(ISize(300, 200), 5), b = randomChannel(ISize(300, 200), 6);
    // An offset places the input inside the destination: pixel x reads input pixel x - dx. Input
    // tile edges therefore fall at dx + 64k. For offsets 10 and 20, destination tile 64..127 is
    // cut at 74 and 84, giving widths 10, 10 and 44. Offsets that are multiples of 64 add no cut.
    // An empty list means only the pixels are checked.
    struct Case {
        int dx1, dy1, dx2, dy2;
        std::vector<int> interiorWidths; // pieces per interior destination tile
    } cases[] = {
        {10, 0, 0, 0, {10, 54}},
        {10, 0, 20, 0, {10, 10, 44}},
        {64, -128, 0, 0, {64}},
        {-5, 7, 13, -3, {}},
    };
    for (const Case& c : cases) {
        DataChannel d(ISize(320, 256), -1);
        Probe probe({-1, -1, -1});
        ProcessingTarget target = targetOf(d, IRect(0, 0, 320, 256));
        const ProcessingSource s1{&a, c.dx1, c.dy1}, s2{&b, c.dx2, c.dy2};
        applyProcessing(&probe, &target, &s1, &s2, nullptr);
        // Every computed pixel is input 1's pixel (the probe copies it); a
        // piece crossing an input tile edge would read the wrong memory.
        const std::vector<uint8_t> got = pixels(d), src = pixels(a);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 320; ++x) {
                const bool inA = x - c.dx1 >= 0 && x - c.dx1 < 300 && y - c.dy1 >= 0 && y - c.dy1 < 200;
                const bool inB = x - c.dx2 >= 0 && x - c.dx2 < 300 && y - c.dy2 >= 0 && y - c.dy2 < 200;
                // Only pixels covered by both inputs are computed; the rest keep the new channel's
                // 0. Source bytes are odd, so a pixel left out by mistake cannot pass for a
                // computed one.
                const uint8_t expected = inA && inB ? src[size_t((y - c.dy1) * 300 + x - c.dx1)] : 0;
                ASSERT_EQ(got[size_t(y * 320 + x)], expected) << x << "," << y << " case " << c.dx1;
            }
        if (c.interiorWidths.empty())
            continue;
        // Destination tile (1, 1) is interior for every input.
        std::vector<int> widths;
        // Full-width pieces come flattened, so their extent width is not their width in the tile.
        // In the third case input 1 ends at y = 72, leaving 64 x 8 samples in this tile, passed as
        // 512 x 1 and counted as 64.
        for (const Probe::Call& call : probe.calls)
            if (call.tile == 1 * d.tilesX + 1)
                widths.push_back(call.extent.height == 1 && call.extent.width >= 64 ? 64 : call.extent.width);
        EXPECT_EQ(widths, c.interiorWidths) << c.dx1 << "," << c.dx2;
    }

    // Three inputs: a third grid cuts once more.
    DataChannel d(ISize(256, 128), -1);
    Probe probe({-1, -1, -1, -1});
    ProcessingTarget target = targetOf(d, IRect(0, 0, 256, 128));
    const ProcessingSource s1{&a, 10, 0}, s2{&b, 20, 0}, s3{&b, 30, 5};
    applyProcessing(&probe, &target, &s1, &s2, &s3, nullptr);
    int inTile = 0;
    for (const Probe::Call& call : probe.calls)
        inTile += call.tile == 1 * d.tilesX + 1;
    // Offsets 10, 20 and 30 cut x at 74, 84 and 94; the vertical offset 5 of the third input cuts
    // y at 69.
    EXPECT_EQ(inTile, 8) << "4 columns x 2 rows of cells";
}

TEST(ApplyProcessing, UniformShortcuts)
{
    // All inputs uniform, default classification: one 1 x 1 block per piece
    // and a pooled uniform result where the piece is a full tile.
    DataChannel a(ISize(100, 64), -1), b(ISize(100, 64), -1);
    const uint8_t va = 3, vb = 4;
    a.fillRect(a.size.rect(), &va);
    b.fillRect(b.size.rect(), &vb);
    DataChannel d(ISize(100, 64), -1);
    Probe probe({-1, -1, -1});
    ProcessingTarget target = targetOf(d, IRect(0, 0, 100, 64));
    const ProcessingSource s1{&a, 0, 0}, s2{&b, 0, 0};
    applyProcessing(&probe, &target, &s1, &s2, nullptr);
    // One piece is the full first tile, the other the 36 x 64 rest; each needs only a single
    // computed sample.
    ASSERT_EQ(probe.calls.size(), 2u);
    for (const Probe::Call& c : probe.calls) {
        EXPECT_EQ(c.extent.width, 1);
        EXPECT_EQ(c.extent.height, 1);
    }
    const uint8_t seven = 7;
    // Pointer equality shows that the slot refers to the pool's tile for 7 and not to a private
    // tile filled with 7.
    EXPECT_EQ(d.tileAt(0), poolTileOf(1, &seven));
    uint8_t v = 0;
    EXPECT_TRUE(d.isUniform(&v));
    EXPECT_EQ(v, 7);

    // Answer k with equal types on a full tile: the destination shares the
    // input's tile object.
    const DataChannel data = randomChannel(ISize(128, 64), 9);
    DataChannel d2(ISize(128, 64), -1);
    Probe share({-1, -1, -1});
    share.trivial = true;
    // A positive answer is the number of the input whose data becomes the result, counted from 1.
    const TileShortcut two = 2;
    share.answer = &two;
    ProcessingTarget t2 = targetOf(d2, IRect(0, 0, 128, 64));
    DataChannel wide(ISize(128, 64), -1);
    const ProcessingSource u1{&wide, 0, 0}, u2{&data, 0, 0};
    applyProcessing(&share, &t2, &u1, &u2, nullptr);
    EXPECT_EQ(d2.tileAt(0), data.tileAt(0));
    EXPECT_EQ(d2.tileAt(1), data.tileAt(1));
    EXPECT_TRUE(share.calls.empty());

    // Different types: the piece holds the storage conversion's values.
    DataChannel w(ISize(128, 64), -2);
    std::vector<uint16_t> ramp(128 * 64);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = uint16_t(i * 11);
    // 256 is the row step in bytes: 128 samples of two bytes.
    setData(w, w.size.rect(), ramp.data(), 256);
    DataChannel d3(ISize(128, 64), -1);
    Probe conv({-1, -1, -2});
    conv.trivial = true;
    conv.answer = &two;
    // 100 x 50 covers neither tile completely, so sharing is impossible and the samples outside
    // the rectangle must stay 0, as the loop below checks.
    ProcessingTarget t3 = targetOf(d3, IRect(0, 0, 100, 50));
    const ProcessingSource c1{&a, 0, 0}, c2{&w, 0, 0};
    applyProcessing(&conv, &t3, &c1, &c2, nullptr);
    const std::vector<uint8_t> got = pixels(d3);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) {
            uint8_t expected = 0;
            if (x < 100 && y < 50)
                convertMemory(&expected, &ramp[size_t(y * 128 + x)], -1, -2, 1);
            ASSERT_EQ(got[size_t(y * 128 + x)], expected) << x << "," << y;
        }

    // The destination itself as input k at offset (0, 0): no data moves.
    DataChannel self = randomChannel(ISize(64, 64), 11);
    const std::vector<uint8_t> before = pixels(self);
    // Kept to show afterwards that the slot still holds the same tile object, not merely equal
    // pixels.
    Tile* tile = self.tileAt(0);
    Probe same({-1, -1, -1});
    same.trivial = true;
    const TileShortcut one = 1;
    same.answer = &one;
    ProcessingTarget t4 = targetOf(self, IRect(0, 0, 64, 64));
    const ProcessingSource m1{&self, 0, 0}, m2{&a, 0, 0};
    applyProcessing(&same, &t4, &m1, &m2, nullptr);
    EXPECT_EQ(self.tileAt(0), tile);
    EXPECT_EQ(pixels(self), before);
}

// Runs of uniform input tiles get the result of the last whole tile with
// the same input tiles: each tile still ends as the uncached walk leaves it,
// with balanced owner counts, and a cancel keeps what was done before it.
TEST(ApplyProcessing, RepeatedUniformTilesTakeTheLastResult)
{
    // 7 x 5 tiles, the last column and row partial. Input 1's tiles are
    // uniform in runs of changing values with one data tile; input 2 is
    // uniform but for one data tile.
    const ISize size(420, 300);
    DataChannel a(size, -1), b(size, -1);
    const uint8_t five = 5;
    b.fillRect(b.size.rect(), &five);
    for (int ty = 0; ty < a.tilesY; ++ty)
        for (int tx = 0; tx < a.tilesX; ++tx) {
            // Gives runs of three equal tiles that shift from row to row: row 0 is 10, 10, 10, 11,
            // 11, 11, 12 and row 1 starts at 11. A reused result thus has to be dropped both
            // within a row and at a row change.
            const uint8_t v = uint8_t(10 + (tx / 3 + ty) % 3);
            a.fillRect(Tile::square(tx, ty), &v);
        }
    const DataChannel noise = randomChannel(ISize(64, 64), 21);
    // Puts a data tile inside a run of uniform ones, at index 11 of input 1 and index 22 of input
    // 2, so reuse is interrupted and has to resume correctly.
    a.shareTile(1 * a.tilesX + 4, &noise, 0);
    b.shareTile(3 * b.tilesX + 1, &noise, 0);
    const std::vector<uint8_t> pa = pixels(a);
    auto tileOfPixel = [&](int x, int y) { return (y / 64) * a.tilesX + x / 64; };
    auto bothUniform = [&](int t) { return t != 1 * a.tilesX + 4 && t != 3 * a.tilesX + 1; };

    {
        // Default classification: uniform tiles give the sum, others input 1.
        DataChannel d(size, -1);
        Probe probe({-1, -1, -1});
        ProcessingTarget target = targetOf(d, size.rect());
        const ProcessingSource s1{&a, 0, 0}, s2{&b, 0, 0};
        applyProcessing(&probe, &target, &s1, &s2, nullptr);
        const std::vector<uint8_t> got = pixels(d);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
                const size_t i = size_t(y * size.width + x);
                const uint8_t expected = bothUniform(tileOfPixel(x, y)) ? uint8_t(pa[i] + five) : pa[i];
                ASSERT_EQ(got[i], expected) << x << "," << y;
            }
        // Inputs of 10 to 12 plus 5 give 15 to 17. Each slot that takes a reused tile must add one
        // owner: too few would free the tile early, too many would leak it. The count is compared
        // with the slots actually found.
        for (int v = 15; v <= 17; ++v) {
            const uint8_t value = uint8_t(v);
            Tile* pooled = poolTileOf(1, &value);
            int slots = 0;
            for (int t = 0; t < d.tileCount(); ++t)
                slots += (d.tileAt(t) == pooled) + (a.tileAt(t) == pooled) + (b.tileAt(t) == pooled);
            EXPECT_GT(slots, 0) << v;
            EXPECT_EQ(pooled->ownerCount(), slots + 1) << "the slots and the pool, value " << v;
        }
    }
    {
        // Skipped tiles stay as they were; input 2 converted fills them all.
        DataChannel wide(size, -2);
        const uint16_t w = 0x4321;
        wide.fillRect(wide.size.rect(), &w);
        uint8_t converted = 0;
        convertMemory(&converted, &w, -1, -2, 1);
        const TileShortcut answers[] = {TileShortcut_Skip, 2};
        for (const TileShortcut answer : answers) {
            // Random content and a fresh channel per answer, so a skipped tile that was written
            // anyway would show.
            DataChannel d = randomChannel(size, 22);
            const std::vector<uint8_t> before = pixels(d);
            Probe probe({-1, -1, -2});
            probe.answer = &answer;
            ProcessingTarget target = targetOf(d, size.rect());
            const ProcessingSource s1{&a, 0, 0}, s2{&wide, 0, 0};
            applyProcessing(&probe, &target, &s1, &s2, nullptr);
            const std::vector<uint8_t> got = pixels(d);
            for (size_t i = 0; i < got.size(); ++i)
                ASSERT_EQ(got[i], answer == TileShortcut_Skip ? before[i] : converted) << i << " answer " << answer;
            EXPECT_TRUE(probe.calls.empty());
        }
    }
    {
        // A cancel during the ninth tile: eight filled before it, and it.
        struct CancelAt : BaseProgressData {
            void increment() override
            {
                // The base call comes first so that done already includes the current tile; the
                // cancel is thus raised within the ninth report.
                BaseProgressData::increment();
                if (done.load() == 9)
                    setCancel();
            }
        } progress;
        const uint8_t one = 1;
        DataChannel u(size, -1);
        u.fillRect(u.size.rect(), &one);
        DataChannel d(size, -1);
        Probe probe({-1, -1, -1});
        ProcessingTarget target = targetOf(d, size.rect());
        const ProcessingSource s1{&u, 0, 0}, s2{&b, 0, 0};
        applyProcessing(&probe, &target, &s1, &s2, &progress);
        EXPECT_EQ(progress.done.load(), 9);
        for (int t = 0; t < d.tileCount(); ++t) {
            // Starts at a value that neither outcome uses, so a result that was not written cannot
            // pass. Finished tiles hold 1 + 5 = 6.
            uint8_t v = 99;
            ASSERT_TRUE(d.isUniform(d.tileRect(t), &v)) << t;
            EXPECT_EQ(v, t < 9 ? 6 : 0) << t;
        }
    }
}

TEST(ApplyProcessing, FillOutsideTheInputs)
{
    const DataChannel a = randomChannel(ISize(100, 100), 12), b = randomChannel(ISize(100, 100), 13);
    for (uint8_t fill : {uint8_t(0), uint8_t(1)}) {
        DataChannel d(ISize(200, 100), -2);
        Probe probe({-2, -1, -1});
        // Both inputs hold data, where a probe that is not trivial is not asked for a
        // classification; without this the skip answer would go unused.
        probe.trivial = true;
        const TileShortcut skip = -2;
        probe.answer = &skip; // computes nothing: only the fill writes
        // The rectangle runs past the channel's right edge at 200 and the inputs end at 100, so
        // the fill is due only at x 100 to 199, y 10 to 89. The 8-bit fill value is widened to the
        // destination's type: 128 becomes 128 * 257 = 32896.
        ProcessingTarget target = targetOf(d, IRect(50, 10, 300, 90), fill, 128);
        const ProcessingSource s1{&a, 0, 0}, s2{&b, 0, 0};
        applyProcessing(&probe, &target, &s1, &s2, nullptr);
        std::vector<uint16_t> out(200 * 100);
        getData(d, d.size.rect(), out.data(), 400);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) {
                const bool filled = fill && x >= 100 && y >= 10 && y < 90;
                ASSERT_EQ(out[size_t(y * 200 + x)], filled ? 128 * 257 : 0) << x << "," << y;
            }
    }
    // Wholly outside an input: nothing, not even the fill.
    DataChannel d(ISize(200, 100), -1);
    Probe probe({-1, -1, -1});
    // The region starts at x = 120, beyond the inputs' last column 99, so no part of it overlaps
    // them.
    ProcessingTarget target = targetOf(d, IRect(120, 0, 200, 100), 1, 200);
    const ProcessingSource s1{&a, 0, 0}, s2{&b, 0, 0};
    applyProcessing(&probe, &target, &s1, &s2, nullptr);
    uint8_t v = 1;
    EXPECT_TRUE(d.isUniform(&v));
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(probe.calls.empty());
}

TEST(ApplyProcessing, ProgressAndCancel)
{
    const DataChannel a = randomChannel(ISize(300, 300), 14), b = randomChannel(ISize(300, 300), 15);
    const ProcessingSource s1{&a, 0, 0}, s2{&b, 0, 0};
    DataChannel d(ISize(300, 300), -1);
    // Progress counts pieces per rectangle, not distinct tiles: a 65 x 1 strip touches two tiles
    // and gives 2, and two small rectangles inside one tile also give 2.
    struct Case {
        std::vector<IRect> rects;
        int total;
    } cases[] = {{{IRect(0, 0, 65, 1)}, 2}, {{IRect(0, 0, 10, 10), IRect(20, 20, 30, 30)}, 2}};
    for (const Case& c : cases) {
        ProgressData p;
        Probe probe({-1, -1, -1});
        ProcessingTarget target;
        target.channel = &d;
        for (const IRect& r : c.rects)
            target.region.add(r);
        applyProcessing(&probe, &target, &s1, &s2, &p);
        EXPECT_EQ(p.total.load(), c.total);
        EXPECT_EQ(p.done.load(), c.total);
    }

    // A cancel set from another thread during the third tile stops the walk
    // after it, and the fill is skipped.
    ProgressData p;
    Probe probe({-1, -1, -1});
    // Joining the thread before returning ensures the flag is set when the third block ends, so
    // the stopping point does not depend on scheduling.
    probe.onBlock = [&] {
        if (probe.calls.size() == 3)
            std::thread([&p] { p.setCancel(); }).join();
    };
    DataChannel e(ISize(400, 300), -1);
    ProcessingTarget target = targetOf(e, IRect(0, 0, 400, 300), 1, 99);
    applyProcessing(&probe, &target, &s1, &s2, &p);
    EXPECT_EQ(p.done.load(), 3);
    EXPECT_EQ(probe.calls.size(), 3u);
    uint8_t v = 0;
    // The inputs end at x = 300, so this strip could only have been written by the fill value 99.
    EXPECT_TRUE(e.isUniform(IRect(300, 0, 400, 300), &v));
    EXPECT_EQ(v, 0) << "no fill after a cancel";

    // Cancel already set: nothing at all.
    Probe idle({-1, -1, -1});
    // Reuses p, whose cancel flag is still set from the run above.
    ProcessingTarget t2 = targetOf(e, IRect(0, 0, 64, 64));
    applyProcessing(&idle, &t2, &s1, &s2, &p);
    EXPECT_TRUE(idle.calls.empty());
}

TEST(ApplyProcessingDeathTest, TypeMismatchEndsTheProcess)
{
    const DataChannel a = randomChannel(ISize(64, 64), 16);
    DataChannel d(ISize(64, 64), -1);
    const ProcessingSource s1{&a, 0, 0}, s2{&a, 0, 0};
    EXPECT_DEATH(
        {
            Probe probe({-1, -1, -2});
            ProcessingTarget target = targetOf(d, IRect(0, 0, 64, 64));
            applyProcessing(&probe, &target, &s1, &s2, nullptr);
        },
        "Different type of argument2 \\( DataChannel: -1, Function: -2 \\)");
    // Argument 2 is mismatched here as well, yet the expected message names argument 0. That fixes
    // the order of the checks, and the empty region shows that they come before any tile work.
    EXPECT_DEATH(
        {
            Probe probe({-3, -1, -2});
            ProcessingTarget target;
            target.channel = &d; // empty region: the destination is checked first
            applyProcessing(&probe, &target, &s1, &s2, nullptr);
        },
        "Different type of argument0 \\( DataChannel: -1, Function: -3 \\)");
}

TEST(BaseDataProcessing, Defaults)
{
    // Types for indices 0 to 5 cover the destination and the five inputs of the widest overload.
    struct Plain : BaseDataProcessing {
        ChannelType argumentType(uint32_t i) const override { return i < 6 ? -1 : 0; }
    } plain;
    // Only the address matters: the defaults look at whether a pointer is null. All set gives -1,
    // the one-sample calculation; a single null, in whatever position, gives 0, the ordinary
    // block.
    const int x = 1;
    const void* set = &x;
    const void* none = nullptr;
    EXPECT_EQ(plain.classifyTile(set), -1);
    EXPECT_EQ(plain.classifyTile(none), 0);
    EXPECT_EQ(plain.classifyTile(set, set), -1);
    EXPECT_EQ(plain.classifyTile(set, none), 0);
    EXPECT_EQ(plain.classifyTile(none, set), 0);
    EXPECT_EQ(plain.classifyTile(set, set, set), -1);
    EXPECT_EQ(plain.classifyTile(set, none, set), 0);
    EXPECT_EQ(plain.classifyTile(set, set, set, set), -1);
    EXPECT_EQ(plain.classifyTile(set, set, set, none), 0);
    EXPECT_EQ(plain.classifyTile(set, set, set, set, set), -1);
    EXPECT_EQ(plain.classifyTile(none, set, set, set, set), 0);
    EXPECT_FALSE(plain.isTrivial());
    plain.setParameter(7.5f);
    EXPECT_EQ(plain.parameter, 7.5f);
    plain.setParameter(-2.0f);
    EXPECT_EQ(plain.parameter, -2.0f);
    // The sources are all zero, so a default that copied or computed anything from them would
    // replace the 9.
    uint8_t dst[64] = {9};
    const uint8_t src[64] = {};
    const BlockExtent e{1, 1};
    plain.processBlock(dst, src, &e, 0);
    plain.processBlock(dst, src, src, &e, 0);
    plain.processBlock(dst, src, src, src, &e, 0);
    plain.processBlock(dst, src, src, src, src, &e, 0);
    plain.processBlock(dst, src, src, src, src, src, &e, 0);
    EXPECT_EQ(dst[0], 9);
    Probe probe({-1, -2, -3});
    EXPECT_EQ(probe.argumentType(3), 0);
    EXPECT_EQ(probe.argumentType(100), 0);
}
