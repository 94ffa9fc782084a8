/*
 * Runs two small kernels through the megatile frames and checks what reaches them and what comes
 * back. A run clips the requested rectangle to the channel, cuts it into tiles, hands the kernel
 * each tile with its clipped border, and stores only the tile part of the result. The kernels
 * write their whole extended buffer on purpose, so that a border copied back by mistake shows up
 * in the output channel. Later tests follow progress, cancellation and refusals through the same
 * path. The last one watches the store of run buffers, which outlives a single run, so it empties
 * that store before counting.
 */
#include "filter/MegatileProcessing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

using namespace Vorla::DataStorage;
using Vorla::IRect;
using Vorla::ISize;

namespace {

// Copies its input into the first result and its complement into the second,
// over the whole extended rectangle; records what it was given.
class CopyKernel : public Vorla::MegatileProcessing<unsigned char, 1024> {
public:
    // Both results are laid out like the input, row after row over the extended rectangle, so one
    // running index serves all three buffers. The tile itself is only recorded: cutting it out of
    // the result is left to the run.
    bool processTile(IRect extended, const unsigned char* in, IRect tile, unsigned char* out1, unsigned char* out2,
                     ProgressData* progress) override
    {
        extendeds.push_back(extended);
        tiles.push_back(tile);
        if (progress) {
            // Read before setTotal and increment, so the recorded weight is the one the run set up
            // for this megatile and not something the kernel changed.
            weights.push_back(progress->stageWeight.load());
            progress->setTotal(1);
            progress->increment();
            // Taken after the only step of this kernel, so it is the fraction at the end of the
            // megatile.
            fractions.push_back(progress->currentFraction());
        }
        const size_t n = size_t(extended.width()) * size_t(extended.height());
        for (size_t i = 0; i < n; ++i) {
            out1[i] = in[i];
            // The complement is computed as an int and has to be cut back to a byte: for 5 it is
            // -6, stored as 250.
            out2[i] = static_cast<unsigned char>(~in[i]);
        }
        // Needs a progress record: progress is used here without a null test, so a test that sets
        // cancelInKernel has to pass one to run(). The buffers are already filled at this point,
        // which lets a test tell a discarded result from one never computed.
        if (cancelInKernel) {
            progress->setCancel();
            return !kernelStopsOnCancel; // a real kernel notices and stops
        }
        return !failInKernel;
    }
    // One entry for each kernel call in calling order, so the same index in both vectors describes
    // the same megatile.
    std::vector<IRect> extendeds, tiles;
    // Stay empty when the run has no progress record.
    std::vector<double> weights, fractions;
    bool cancelInKernel = false;
    // Matters only together with cancelInKernel: false makes the kernel report success although
    // the cancel flag is set.
    bool kernelStopsOnCancel = true;
    bool failInKernel = false;
};

// out = source + 2 guide1 + 4 guide2, to show each input reached its buffer.
class SumKernel : public MegatileProcessing<float, 1024> {
public:
    // The tile and the progress record are left unnamed because the sum needs neither. The flag
    // and the parameters are noted so that a test can see they passed through the frame unchanged.
    bool processTile(bool lum, const s_denoiseFilter& p, IRect extended, const float* source, float* guide1,
                     float* guide2, IRect, float* out, ProgressData*) override
    {
        seenLuminance = lum;
        seenHalfSizeBox = p.halfSizeBox;
        const size_t n = size_t(extended.width()) * size_t(extended.height());
        for (size_t i = 0; i < n; ++i)
            out[i] = source[i] + 2.0f * guide1[i] + 4.0f * guide2[i];
        return true;
    }
    bool seenLuminance = false;
    int seenHalfSizeBox = 0;
};

// Values run from 0 to levels - 1. The output of mt19937 is fixed by the standard, so a seed gives
// the same samples on every platform.
template <typename T>
std::vector<T> noise(ISize size, unsigned seed, int levels)
{
    std::mt19937 rng(seed);
    std::vector<T> v(size_t(size.width) * size_t(size.height));
    for (T& s : v)
        s = T(rng() % unsigned(levels));
    return v;
}

// T has to be the element type that belongs to the channel type, because the rows are handed over
// as packed bytes: the row step is width x sizeof(T), 6400 bytes for 1600 floats.
template <typename T>
DataChannel::ptr_t channelOf(ISize size, ChannelType type, const std::vector<T>& data)
{
    DataChannel::ptr_t c(new DataChannel(size, type));
    setData(*c, size.rect(), data.data(), unsigned(size.width * sizeof(T)));
    return c;
}

// Reads the whole channel into packed rows, so pixel (x, y) is found at y x width + x. T has to
// match the element type here too.
template <typename T>
std::vector<T> contents(const DataChannel& c)
{
    std::vector<T> v(size_t(c.size.width) * size_t(c.size.height));
    getData(c, c.size.rect(), v.data(), unsigned(c.size.width * sizeof(T)));
    return v;
}

} // namespace

// The cases sit on both sides of the points where the count changes. With a target of 1024, an
// extent of 1535 is 1.499 targets and stays whole, while 1536 is 1.5 and is split. The size is
// rounded up so that the pieces cover the extent: 2560 in 3 pieces is 853.3, hence 854.
TEST(Megatiles, Layout)
{
    struct Case {
        int extent, pieces, size;
    };
    for (const Case& c : {Case{1, 1, 1}, Case{1535, 1, 1535}, Case{1536, 2, 768}, Case{2559, 2, 1280},
                          Case{2560, 3, 854}, Case{3000, 3, 1000}}) {
        const Vorla::Megatiles::Layout l = Vorla::Megatiles::layout(c.extent, 10, 1024);
        EXPECT_EQ(l.columns, c.pieces) << c.extent;
        EXPECT_EQ(l.tileWidth, c.size) << c.extent;
        // The height of 10 is far below the target and stays one row of its full height.
        EXPECT_EQ(l.rows, 1);
        EXPECT_EQ(l.tileHeight, 10);
    }
}

TEST(Megatiles, ExtendedRectanglesAreClippedNotMirrored)
{
    // The whole of a small channel: the border is clipped away on every side.
    DataChannel small(ISize(100, 100), ChannelType_UInt8), a(ISize(100, 100), ChannelType_UInt8),
        b(ISize(100, 100), ChannelType_UInt8), b2(ISize(100, 100), ChannelType_UInt8);
    CopyKernel k;
    k.input = &small, k.output1 = &a, k.output2 = &b, k.border = 10;
    // The request becomes (0, 0, 100, 100), and the border of 10 then finds no pixels outside it.
    // Tile and extended rectangle are therefore equal.
    ASSERT_TRUE(k.run(IRect(-5, -5, 300, 300), nullptr)) << "clipped to the channel first";
    ASSERT_EQ(k.tiles.size(), 1u);
    EXPECT_EQ(k.tiles[0], IRect(0, 0, 100, 100));
    EXPECT_EQ(k.extendeds[0], IRect(0, 0, 100, 100));

    // No border at all for a negative one; an enormous one is the channel.
    for (int border : {-5, 1 << 30}) {
        // This kernel hides the channel b declared above, which is why its second output is b2.
        CopyKernel b;
        b.input = &small, b.output1 = &a, b.output2 = &b2, b.border = border;
        ASSERT_TRUE(b.run(IRect(10, 20, 60, 70), nullptr)) << border;
        // A border of 2^30 around coordinates below 100 still fits an int, so the extended
        // rectangle can be formed first and clipped afterwards.
        EXPECT_EQ(b.extendeds[0], border < 0 ? IRect(10, 20, 60, 70) : IRect(0, 0, 100, 100)) << border;
    }

    // A middle megatile of a large channel gets the whole border; only the
    // tile is written.
    const ISize size(3000, 3000);
    const DataChannel::ptr_t in = channelOf(size, ChannelType_UInt8, noise<uint8_t>(size, 1, 256));
    DataChannel o1(size, ChannelType_UInt8), o2(size, ChannelType_UInt8);
    const uint8_t sentinel = 77;
    o1.fillRect(size.rect(), &sentinel);
    CopyKernel m;
    m.input = in.get(), m.output1 = &o1, m.output2 = &o2, m.border = 7;
    ASSERT_TRUE(m.run(IRect(0, 0, 3000, 3000), nullptr));
    // 3000 is cut into 3 pieces of 1000 in each direction. The tiles come row by row, so index 4
    // is the middle one and index 8 the lower right corner.
    ASSERT_EQ(m.tiles.size(), 9u);
    EXPECT_EQ(m.tiles[4], IRect(1000, 1000, 2000, 2000));
    EXPECT_EQ(m.extendeds[4], IRect(993, 993, 2007, 2007));
    // The corner tile grows by 7 only to the right and downwards, where the channel continues.
    EXPECT_EQ(m.extendeds[0], IRect(0, 0, 1007, 1007));
    EXPECT_EQ(m.tiles[8], IRect(2000, 2000, 3000, 3000));

    CopyKernel inner;
    DataChannel p1(size, ChannelType_UInt8), p2(size, ChannelType_UInt8);
    // The sentinel marks pixels the run has not written. The scan below expects it everywhere
    // outside the requested rectangle.
    p1.fillRect(size.rect(), &sentinel);
    inner.input = in.get(), inner.output1 = &p1, inner.output2 = &p2, inner.border = 7;
    const IRect rect(1200, 1300, 1700, 1500);
    ASSERT_TRUE(inner.run(rect, nullptr));
    // Here the border extends past the request itself: 1200 - 7 = 1193 and 1700 + 7 = 1707. The
    // kernel may read those pixels although they are not to be written.
    EXPECT_EQ(inner.extendeds[0], IRect(1193, 1293, 1707, 1507));
    const std::vector<uint8_t> src = contents<uint8_t>(*in), got = contents<uint8_t>(p1);
    size_t wrong = 0;
    // The scanned area is a few pixels wider than the extended rectangle, so a border stored by
    // mistake is counted on all four sides.
    for (int y = 1290; y < 1510; ++y)
        for (int x = 1190; x < 1710; ++x) {
            const size_t i = size_t(y) * 3000 + size_t(x);
            const bool inside = x >= rect.x0 && x < rect.x1 && y >= rect.y0 && y < rect.y1;
            wrong += got[i] != (inside ? src[i] : sentinel);
        }
    EXPECT_EQ(wrong, 0u);
}

TEST(Megatiles, IdentityKernelCopiesAcrossSeams)
{
    const ISize size(3100, 2300);
    // The request is 3053 x 2288, which is 2.98 x 2.23 targets. The odd offsets keep the seams
    // away from multiples of the tile size.
    const IRect rect(37, 11, 3090, 2299); // 3 x 2 megatiles
    const std::vector<uint8_t> src = noise<uint8_t>(size, 2, 256);
    const DataChannel::ptr_t in = channelOf(size, ChannelType_UInt8, src);
    DataChannel o1(size, ChannelType_UInt8), o2(size, ChannelType_UInt8);
    CopyKernel k;
    k.input = in.get(), k.output1 = &o1, k.output2 = &o2, k.border = 5;
    ASSERT_TRUE(k.run(rect, nullptr));
    EXPECT_EQ(k.tiles.size(), 6u);
    const std::vector<uint8_t> r1 = contents<uint8_t>(o1), r2 = contents<uint8_t>(o2);
    size_t wrong = 0;
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const size_t i = size_t(y) * size_t(size.width) + size_t(x);
            const bool inside = x >= rect.x0 && x < rect.x1 && y >= rect.y0 && y < rect.y1;
            // Pixels outside the request are expected to be 0, the value a new channel holds.
            wrong += r1[i] != (inside ? src[i] : 0);
            wrong += r2[i] != (inside ? uint8_t(~src[i]) : 0);
        }
    EXPECT_EQ(wrong, 0u);

    // The float frame: three inputs in argument order, one output.
    const ISize fs(1600, 700);
    // With two levels the samples are 0 or 1, so the weighted sum is a whole number from 0 to 7
    // that names one combination of inputs. Two swapped buffers would change it, and the float
    // comparison can be exact.
    const std::vector<float> s0 = noise<float>(fs, 3, 2), s1 = noise<float>(fs, 4, 2), s2 = noise<float>(fs, 5, 2);
    const DataChannel::ptr_t c0 = channelOf(fs, ChannelType_Float, s0), c1 = channelOf(fs, ChannelType_Float, s1),
                             c2 = channelOf(fs, ChannelType_Float, s2);
    DataChannel out(fs, ChannelType_Float);
    SumKernel sum;
    sum.inputs[0] = c0.get(), sum.inputs[1] = c1.get(), sum.inputs[2] = c2.get();
    sum.output = &out, sum.border = 8, sum.luminance = true;
    sum.params.halfSizeBox = 13;
    // 1600 columns make two megatiles, so this run crosses a seam as well.
    ASSERT_TRUE(sum.run(fs.rect(), nullptr));
    EXPECT_TRUE(sum.seenLuminance);
    EXPECT_EQ(sum.seenHalfSizeBox, 13);
    const std::vector<float> o = contents<float>(out);
    wrong = 0;
    for (size_t i = 0; i < o.size(); ++i)
        wrong += o[i] != s0[i] + 2.0f * s1[i] + 4.0f * s2[i];
    EXPECT_EQ(wrong, 0u);
}

TEST(Megatiles, ProgressCancellationAndRefusals)
{
    const ISize size(2048, 1000); // two equal megatiles
    const DataChannel::ptr_t in = channelOf(size, ChannelType_UInt8, noise<uint8_t>(size, 6, 256));
    {
        // Within an enclosing stage of half the record.
        DataChannel o1(size, ChannelType_UInt8), o2(size, ChannelType_UInt8);
        ProgressData progress;
        progress.setStageWeight(0.5);
        CopyKernel k;
        k.input = in.get(), k.output1 = &o1, k.output2 = &o2, k.border = 2;
        ASSERT_TRUE(k.run(size.rect(), &progress));
        EXPECT_EQ(k.weights, (std::vector<double>{0.5, 0.5}));
        // Each megatile is half of a stage that weighs 0.5 and so adds 0.25 to the whole record.
        EXPECT_EQ(k.fractions, (std::vector<double>{0.25, 0.5}));
        EXPECT_TRUE(progress.stages.empty());
        EXPECT_DOUBLE_EQ(progress.stageDone.load(), 0.5) << "the scope closes at the end of the enclosing stage";
    }
    DataChannel o1(size, ChannelType_UInt8), o2(size, ChannelType_UInt8);
    {
        // Cancelled inside the first kernel: nothing of it is written.
        ProgressData progress;
        CopyKernel k;
        // The kernel has filled its buffers before it returns false, so the zeros checked below
        // show that the run discarded them.
        k.input = in.get(), k.output1 = &o1, k.output2 = &o2, k.border = 2, k.cancelInKernel = true;
        EXPECT_FALSE(k.run(size.rect(), &progress));
        EXPECT_EQ(k.tiles.size(), 1u);
        EXPECT_EQ(contents<uint8_t>(o1), std::vector<uint8_t>(o1.size.width * o1.size.height, 0));
        EXPECT_EQ(contents<uint8_t>(o2), std::vector<uint8_t>(o2.size.width * o2.size.height, 0));
    }
    {
        // Cancelled during a kernel that finishes: its megatile is written,
        // the next one never runs.
        DataChannel p1(size, ChannelType_UInt8), p2(size, ChannelType_UInt8);
        ProgressData progress;
        CopyKernel k;
        k.input = in.get(), k.output1 = &p1, k.output2 = &p2, k.cancelInKernel = true, k.kernelStopsOnCancel = false;
        EXPECT_FALSE(k.run(size.rect(), &progress));
        EXPECT_EQ(k.tiles.size(), 1u);
        const std::vector<uint8_t> src = contents<uint8_t>(*in), got = contents<uint8_t>(p1);
        // The seam lies at 1024: column 1023 is the last one of the first megatile and column 1024
        // belongs to the one that never ran.
        EXPECT_EQ(got[1023], src[1023]);
        EXPECT_EQ(got[1024], 0);
    }
    {
        // A kernel that stops ends the run the same way.
        CopyKernel k;
        // No progress record this time, so the return value alone has to end the run. The outputs
        // are still zero from the cancelled run above.
        k.input = in.get(), k.output1 = &o1, k.output2 = &o2, k.failInKernel = true;
        EXPECT_FALSE(k.run(size.rect(), nullptr));
        EXPECT_EQ(k.tiles.size(), 1u);
        EXPECT_EQ(contents<uint8_t>(o1), std::vector<uint8_t>(o1.size.width * o1.size.height, 0));
    }
    {
        // An empty rectangle touches nothing, not even the progress record.
        ProgressData progress;
        CopyKernel k;
        k.input = in.get(), k.output1 = &o1, k.output2 = &o2;
        // The first rectangle has no width, the second lies wholly to the right of the channel and
        // is empty after clipping. Having nothing to do counts as success.
        EXPECT_TRUE(k.run(IRect(10, 10, 10, 500), &progress));
        EXPECT_TRUE(k.run(IRect(5000, 0, 6000, 10), &progress));
        EXPECT_TRUE(k.tiles.empty());
        EXPECT_EQ(progress.stageWeight.load(), 1.0);
        EXPECT_EQ(progress.currentFraction(), 0.0);
    }
    {
        // Channels the buffers cannot take are refused before anything runs.
        DataChannel wrongType(size, ChannelType_UInt16), smaller(ISize(100, 100), ChannelType_UInt8);
        // Wrong element type, wrong size and no channel at all. Only the second output is bad, and
        // that is enough to refuse the run. The cast gives the list one common element type, which
        // a bare nullptr would prevent.
        for (DataChannel* out : {&wrongType, &smaller, static_cast<DataChannel*>(nullptr)}) {
            CopyKernel k;
            k.input = in.get(), k.output1 = &o1, k.output2 = out;
            EXPECT_FALSE(k.run(size.rect(), nullptr));
            EXPECT_TRUE(k.tiles.empty());
        }
    }
}

TEST(Megatiles, StoredBuffersAreFreedOnRequest)
{
    using Vorla::Megatiles::RunBuffer;
    using Vorla::Megatiles::releaseStoredBuffers;
    using Vorla::Megatiles::storedBufferBytes;
    // The store is shared by the whole process and may hold buffers from the tests before this
    // one.
    releaseStoredBuffers();
    ASSERT_EQ(storedBufferBytes(), 0u);
    // Buffers of megabytes are whole small pages: sizes here are multiples.
    {
        RunBuffer a(size_t(2) << 20), b(size_t(6) << 20);
    }
    EXPECT_EQ(storedBufferBytes(), size_t(8) << 20) << "buffers given back are kept for the next run";
    {
        // One in use while the store is emptied: it is kept again when it goes.
        RunBuffer inUse(size_t(2) << 20);
        // The request was met from the store: the 2 MiB buffer was taken out of the 8 MiB and the
        // other 6 MiB stayed.
        EXPECT_EQ(storedBufferBytes(), size_t(6) << 20);
        releaseStoredBuffers();
        EXPECT_EQ(storedBufferBytes(), 0u);
        // Writes the last byte to show that emptying the store did not free memory still in use.
        static_cast<unsigned char*>(inUse.data())[(size_t(2) << 20) - 1] = 1;
    }
    EXPECT_EQ(storedBufferBytes(), size_t(2) << 20);
    // Beyond the store's limit nothing is kept.
    {
        RunBuffer big(size_t(65) << 20);
    }
    // The 65 MiB buffer was not kept, and it did not push out the 2 MiB already stored.
    EXPECT_EQ(storedBufferBytes(), size_t(2) << 20);
    releaseStoredBuffers();
    EXPECT_EQ(storedBufferBytes(), 0u);
}
