/*
 * Checks the median kernels and both generations of the median stage against references that sort
 * every window. The kernel tests work on raw buffers; the stage tests fill a plane with
 * writeChannel, run makeMedian_v7 or makeMedian_v10 into two result planes and read those back.
 * Float and 16-bit samples pass through levels 0 to 16383, so their references are computed on
 * truncated levels and scaled back before an exact comparison. Random input comes from fixed
 * seeds, so a failure repeats. The last test uses a progress object that cancels the run from
 * inside its own callback.
 */
#include "filter/Median.h"
#include "filter/MedianKernels.h"

#include "MedianTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace MedianTest;
using Vorla::IRect;
using Vorla::ISize;
using Vorla::CalmoraFilter::makeMedian_v10;
using Vorla::CalmoraFilter::makeMedian_v7;

namespace {

// Stops the run at its n-th step.
class CancelAtStep : public ProgressData {
public:
    // n counts calls, not the amounts they report: with n = 1 the first call cancels, however many
    // steps it announces.
    explicit CancelAtStep(int n) : m_left(n) {}
    void increment() override { step(1); }
    void increment(int n) override { step(n); }
    std::atomic<int> steps{0};

private:
    // Both increment overloads end here. The counters are atomic because the stage's workers may
    // report from several threads at once.
    void step(int n)
    {
        ProgressData::increment(n);
        steps += n;
        // fetch_sub returns the value before the subtraction. From 3, the calls see 3, 2 and 1, so
        // the third one cancels; later calls see 0 or less and set the flag again.
        if (m_left.fetch_sub(1) <= 1)
            setCancel();
    }
    std::atomic<int> m_left;
};

const uint32_t grey = channelBit(1);

} // namespace

// Works the weighted means around the median out by hand, on inputs where they differ from the
// plain median, so that a kernel returning the bare median fails.
TEST(MedianKernels, SmoothedMedianWindows)
{
    using Vorla::MedianKernels::smoothedMedians;
    // One 3 x 3 image: every window of the centre sees all nine.
    const std::vector<uint8_t> nine = {0, 10, 0, 10, 10, 0, 10, 0, 10};
    // s receives the 3 x 3 result and l the 5 x 5 one; a single call fills both.
    std::vector<uint8_t> s(9), l(9);
    ASSERT_TRUE(smoothedMedians<uint8_t>(nine.data(), 3, 3, s.data(), l.data(), nullptr));
    // Sorted, the nine samples are four zeros and five tens, so positions 3, 4 and 5 hold 0, 10
    // and 10, weighted 1, 2 and 1.
    EXPECT_EQ(s[4], 8) << "(0 + 20 + 10 + 2) div 4, where the median is 10";

    // mixed gets 12 samples of 100 at the odd indices and keeps 13 zeros. Sorted, position 12 is
    // the last zero, so only positions 13 and 14 add to the sum.
    std::vector<uint16_t> mixed(25, 0), ramp(25), s5(25), l5(25);
    for (int i = 0; i < 12; ++i)
        mixed[size_t(i) * 2 + 1] = 100;
    // 7 and 25 share no factor, so this is a shuffle of 0 to 24 and a sorted position equals its
    // value: (10 + 22 + 48 + 26 + 14 + 5) div 10 = 12.
    for (int i = 0; i < 25; ++i)
        ramp[size_t(i)] = uint16_t((i * 7) % 25);
    ASSERT_TRUE(smoothedMedians<uint16_t>(mixed.data(), 5, 5, s5.data(), l5.data(), nullptr));
    EXPECT_EQ(l5[12], 30) << "(0 + 0 + 0 + 200 + 100 + 5) div 10, where the median is 0";
    ASSERT_TRUE(smoothedMedians<uint16_t>(ramp.data(), 5, 5, s5.data(), l5.data(), nullptr));
    EXPECT_EQ(l5[12], 12);
}

// Compares whole images, so clamped border windows count as much as inner ones. In the 1 x 1 image
// a window is the same sample repeated.
TEST(MedianKernels, PlainMediansEqualTheSortedWindows)
{
    using Vorla::MedianKernels::median;
    struct Size {
        int W, H;
    };
    // Widths below, between and past the kernels' vector widths (8, 16 and
    // 32 samples), with a last vector that overlaps the one before it.
    for (Size sz : {Size{1, 1}, Size{2, 7}, Size{5, 3}, Size{12, 6}, Size{17, 9}, Size{70, 131}}) {
        for (int r = 1; r <= 5; ++r) {
            const std::vector<uint8_t> in8 = noisy8(sz.W, sz.H, unsigned(r));
            std::vector<uint8_t> out8(in8.size());
            // 256 is the number of levels, and samples have to lie below it; the 16-bit calls pass
            // 16384 for samples drawn modulo 16384.
            ASSERT_TRUE(median<uint8_t>(in8.data(), sz.W, sz.H, r, 256, out8.data(), nullptr));
            EXPECT_EQ(out8, referenceMedian(in8, sz.W, sz.H, r)) << sz.W << " x " << sz.H << " r " << r;

            std::mt19937 rng(unsigned(r) * 31u);
            std::vector<uint16_t> in16(in8.size()), out16(in8.size());
            for (uint16_t& v : in16)
                v = uint16_t(rng() % 16384);
            ASSERT_TRUE(median<uint16_t>(in16.data(), sz.W, sz.H, r, 16384, out16.data(), nullptr));
            EXPECT_EQ(out16, referenceMedian(in16, sz.W, sz.H, r)) << sz.W << " x " << sz.H << " r " << r;
        }
    }
    // 8-bit beyond the column-histogram radii, and many rows split over the pool.
    const std::vector<uint8_t> big = noisy8(300, 400, 9);
    // Radius 130 makes a window of 261 x 261 = 68121 samples, too many to sort for 120000 pixels,
    // so it is checked at four points further down.
    for (int r : {1, 2, 7, 130}) {
        std::vector<uint8_t> out(big.size());
        ASSERT_TRUE(median<uint8_t>(big.data(), 300, 400, r, 256, out.data(), nullptr));
        if (r < 100) {
            EXPECT_EQ(out, referenceMedian(big, 300, 400, r)) << r;
        } else {
            // These are the two ends of the first row, the pixel (150, 200) and the last pixel.
            // Index 261 * 261 / 2 = 34060 is the middle of the sorted window.
            for (int at : {0, 299, 300 * 200 + 150, 300 * 400 - 1})
                EXPECT_EQ(out[size_t(at)], sortedWindow(big, 300, 400, at % 300, at / 300, r)[261 * 261 / 2]) << at;
        }
    }
}

TEST(MedianKernels, TieredSixteenBitMediansEqualTheSortedWindows)
{
    using Vorla::MedianKernels::median;
    // Radii of the tiered histogram (from 4), several of its tiles
    // each way, smooth with noise (the median's segments move a step at a
    // time) and random over all levels (segments summed afresh). One thread:
    // each call starts from the column counts the call before it left.
    const int W = 270, H = 140;
    std::mt19937 rng(7);
    const std::vector<uint8_t> base = noisy8(W, H, 3);
    // Three levels and a rare outlier: single bins of every tier hold more
    // than 255 samples of a window. Flat bands with random ones between: along
    // a row the flat level's bins go from more than 255 samples of the window
    // to fewer and back.
    std::vector<uint16_t> smooth(base.size()), random(base.size()), narrow(base.size()), few(base.size()),
        bands(base.size());
    // smooth reaches at most 244 * 64 + 63 = 15679, below the 16384 levels passed to the kernel.
    for (size_t i = 0; i < base.size(); ++i) {
        smooth[i] = uint16_t(base[i] * 64 + rng() % 64);
        random[i] = uint16_t(rng() % 16384);
        narrow[i] = uint16_t(rng() % 5000);
        few[i] = uint16_t(rng() % 50 == 0 ? rng() % 16384 : 1000 + rng() % 3);
        // With W = 270 a row has nine strips of 30 columns. Strips 1, 4 and 7 (columns 30 to 59,
        // 120 to 149 and 210 to 239) are random, the others hold the level 3000.
        bands[i] = uint16_t(i % W / 30 % 3 == 1 ? rng() % 16384 : 3000);
    }
    for (int r : {4, 9, 12}) {
        for (const std::vector<uint16_t>* in : {&smooth, &random, &few, &bands}) {
            std::vector<uint16_t> out(in->size());
            ASSERT_TRUE(median<uint16_t>(in->data(), W, H, r, 16384, out.data(), nullptr, 1));
            EXPECT_EQ(out, referenceMedian(*in, W, H, r))
                << "r " << r
                << (in == &smooth ? " smooth" : in == &random ? " random" : in == &few ? " few" : " bands");
        }
    }
    // Fewer levels, and the tiles spread over the pool.
    std::vector<uint16_t> out(narrow.size());
    // The level count is a bound, not a maximum: narrow was drawn modulo 5000, so its largest
    // sample can be 4999.
    ASSERT_TRUE(median<uint16_t>(narrow.data(), W, H, 9, 5000, out.data(), nullptr));
    EXPECT_EQ(out, referenceMedian(narrow, W, H, 9));
}

// A constant plane has a constant median at any radius, so whatever changes here comes from the
// way into the levels and back.
TEST(Median, ConstantPlanesStayConstant)
{
    const ISize size(40, 30);
    const float f = 0.3f;
    // 0.3 * 16383 is about 4914.9 and truncates to 4914, so the plane comes back as about 0.29995
    // and not as 0.3.
    const float fBack = std::trunc(f * 16383.0f) / 16383.0f;
    // 40000 becomes level 16383 * 40000 / 65535 = 9999, which scales back to 39997. The
    // expectation therefore goes through level16 and back16.
    const uint16_t s16 = 40000;
    for (bool v7 : {true, false}) {
        PixelPlane p8 = planeOf(grey, ChannelType_UInt8, size), p16 = planeOf(grey, ChannelType_UInt16, size),
                   pf = planeOf(grey, ChannelType_Float, size);
        writeChannel(p8, 1, std::vector<uint8_t>(1200, 77));
        writeChannel(p16, 1, std::vector<uint16_t>(1200, s16));
        writeChannel(pf, 1, std::vector<float>(1200, f));
        for (PixelPlane* p : {&p8, &p16, &pf}) {
            PixelPlane a = planeOf(grey, p->channelType(1), size), b = planeOf(grey, p->channelType(1), size);
            ASSERT_TRUE(v7 ? makeMedian_v7(size.rect(), *p, a, b, nullptr)
                           : makeMedian_v10(size.rect(), *p, 1, a, 3, b, nullptr));
            for (PixelPlane* out : {&a, &b}) {
                // The input's address picks the sample type to read. 8-bit samples are their own
                // levels and must return unchanged.
                if (p == &p8)
                    EXPECT_EQ(readChannel<uint8_t>(*out, 1), std::vector<uint8_t>(1200, 77));
                else if (p == &p16)
                    EXPECT_EQ(readChannel<uint16_t>(*out, 1), std::vector<uint16_t>(1200, back16(level16(s16))));
                else
                    EXPECT_EQ(readChannel<float>(*out, 1), std::vector<float>(1200, fBack));
            }
        }
    }
    // The ends of the ranges survive the levels.
    EXPECT_EQ(Vorla::MedianLevels::toLevel(1.0f), 16383);
    EXPECT_EQ(Vorla::MedianLevels::fromLevel<float>(16383), 1.0f);
    EXPECT_EQ(Vorla::MedianLevels::toLevel(uint16_t(65535)), 16383);
    EXPECT_EQ(Vorla::MedianLevels::fromLevel<uint16_t>(16383), 65535);
}

// Runs one noise image through the stage as 8-bit, 16-bit and float samples. The references smooth
// whole levels and scale back afterwards; the other order would round differently.
TEST(Median, OlderGenerationEqualsTheReferenceForEveryType)
{
    struct Size {
        int W, H;
    };
    // In images under five samples wide or high, the 5 x 5 window is clamped on both sides at
    // once.
    for (Size sz : {Size{1, 1}, Size{4, 9}, Size{9, 4}, Size{5, 5}, Size{23, 17}, Size{1600, 12}}) {
        const ISize size(sz.W, sz.H);
        const std::vector<uint8_t> in8 = noisy8(sz.W, sz.H, 3);
        std::vector<uint16_t> in16(in8.size());
        std::vector<float> inf(in8.size());
        for (size_t i = 0; i < in8.size(); ++i) {
            // The small offset gives samples that are not plain multiples of 257. Where in8 is 0
            // the subtraction wraps, 0 - 13 becoming 65523, so near-white outliers sit in the dark
            // parts.
            in16[i] = uint16_t(in8[i] * 257 - (i % 7) * 13);
            inf[i] = float(in16[i]) / 65535.0f;
        }
        // 8-bit, with an alpha channel that the stage leaves alone.
        PixelPlane p8 = planeOf(channelBit(2) | channelBit(13), ChannelType_UInt8, size);
        writeChannel(p8, 2, in8);
        writeChannel(p8, 13, in8);
        // The copy is only a starting value for b8; the next line gives it a plane of its own.
        PixelPlane a8 = planeOf(channelBit(2) | channelBit(13), ChannelType_UInt8, size), b8 = a8;
        b8 = planeOf(channelBit(2) | channelBit(13), ChannelType_UInt8, size);
        ASSERT_TRUE(makeMedian_v7(size.rect(), p8, a8, b8, nullptr));
        std::vector<uint8_t> s8, l8;
        referenceSmoothed(in8, sz.W, sz.H, s8, l8);
        EXPECT_EQ(readChannel<uint8_t>(a8, 2), s8) << sz.W << " x " << sz.H;
        EXPECT_EQ(readChannel<uint8_t>(b8, 2), l8) << sz.W << " x " << sz.H;
        EXPECT_EQ(readChannel<uint8_t>(a8, 13), std::vector<uint8_t>(in8.size(), 0)) << "alpha untouched";

        std::vector<uint16_t> q(in16.size()), qf(in16.size()), s, l;
        for (size_t i = 0; i < q.size(); ++i) {
            q[i] = level16(in16[i]);
            // The cast truncates, as the stage does. inf ends at 1.0, so the product stays within
            // 16383 and needs no clamp here.
            qf[i] = uint16_t(inf[i] * 16383.0f);
        }
        PixelPlane p16 = planeOf(grey, ChannelType_UInt16, size), a16 = p16, b16 = p16;
        a16 = planeOf(grey, ChannelType_UInt16, size);
        b16 = planeOf(grey, ChannelType_UInt16, size);
        writeChannel(p16, 1, in16);
        ASSERT_TRUE(makeMedian_v7(size.rect(), p16, a16, b16, nullptr));
        referenceSmoothed(q, sz.W, sz.H, s, l);
        // The 16-bit run is checked through its 5 x 5 result, and the float run below through its
        // 3 x 3 result.
        const std::vector<uint16_t> r16 = readChannel<uint16_t>(b16, 1);
        size_t wrong = 0;
        for (size_t i = 0; i < r16.size(); ++i)
            wrong += r16[i] != back16(l[i]);
        EXPECT_EQ(wrong, 0u) << sz.W << " x " << sz.H;

        PixelPlane pf = planeOf(grey, ChannelType_Float, size), af = planeOf(grey, ChannelType_Float, size),
                   bf = planeOf(grey, ChannelType_Float, size);
        writeChannel(pf, 1, inf);
        ASSERT_TRUE(makeMedian_v7(size.rect(), pf, af, bf, nullptr));
        referenceSmoothed(qf, sz.W, sz.H, s, l);
        const std::vector<float> rs = readChannel<float>(af, 1);
        wrong = 0;
        for (size_t i = 0; i < rs.size(); ++i)
            wrong += rs[i] != float(s[i]) / 16383.0f;
        EXPECT_EQ(wrong, 0u) << sz.W << " x " << sz.H;
    }

    // A 64-bit float channel stops the older generation at once.
    PixelPlane d = planeOf(grey, ChannelType_Double, ISize(8, 8)), a = d, b = d;
    EXPECT_FALSE(makeMedian_v7(IRect(0, 0, 8, 8), d, a, b, nullptr));
}

// Covers what the radii of makeMedian_v10 add: unequal pairs, radius 0 as a copy, and a window
// wider than the image.
TEST(Median, NewerGenerationPairsAndRadii)
{
    const ISize size(1700, 90); // two megatile columns
    std::mt19937 rng(5);
    std::vector<float> in(size_t(size.width) * size_t(size.height));
    for (float& v : in)
        v = float(rng() % 100000) / 99999.0f;
    // Out of range and NaN samples are clamped into the levels.
    in[5] = -0.5f, in[6] = 7.0f, in[7] = std::numeric_limits<float>::quiet_NaN();
    in[8] = std::numeric_limits<float>::infinity();
    std::vector<uint16_t> q(in.size());
    // The clamp comes before the cast, since casting NaN or an out-of-range float to an integer is
    // undefined. -0.5 and NaN become level 0, 7.0 and infinity become 16383.
    for (size_t i = 0; i < q.size(); ++i)
        q[i] = uint16_t(std::isnan(in[i]) ? 0 : std::min(16383.0f, std::max(0.0f, in[i] * 16383.0f)));

    PixelPlane pf = planeOf(grey, ChannelType_Float, size), a = planeOf(grey, ChannelType_Float, size),
               b = planeOf(grey, ChannelType_Float, size);
    writeChannel(pf, 1, in);
    ASSERT_TRUE(makeMedian_v10(size.rect(), pf, 2, a, 3, b, nullptr));
    for (auto [plane, r] : {std::pair<PixelPlane*, int>{&a, 2}, {&b, 3}}) {
        const std::vector<uint16_t> ref = referenceMedian(q, size.width, size.height, r);
        const std::vector<float> got = readChannel<float>(*plane, 1);
        size_t wrong = 0;
        for (size_t i = 0; i < got.size(); ++i)
            wrong += got[i] != float(ref[i]) / 16383.0f;
        EXPECT_EQ(wrong, 0u) << "radius " << r;
    }

    // Radius 0: the first result is the input itself, not its levels.
    ProgressData progress;
    ASSERT_TRUE(makeMedian_v10(size.rect(), pf, 0, a, 1, b, &progress));
    const std::vector<float> copy = readChannel<float>(a, 1);
    // Bytes are compared because NaN is unequal to itself. The copy must also keep -0.5, 7.0 and
    // infinity, which the levels would have clamped.
    EXPECT_EQ(std::memcmp(copy.data(), in.data(), in.size() * sizeof(float)), 0);

    // 16-bit, with a radius whose window is wider than the image.
    const ISize thin(6, 40);
    std::vector<uint16_t> in16(size_t(thin.width) * size_t(thin.height)), q16(in16.size());
    for (size_t i = 0; i < in16.size(); ++i)
        in16[i] = uint16_t(rng()), q16[i] = level16(in16[i]);
    PixelPlane p16 = planeOf(grey, ChannelType_UInt16, thin), a16 = planeOf(grey, ChannelType_UInt16, thin),
               b16 = planeOf(grey, ChannelType_UInt16, thin);
    writeChannel(p16, 1, in16);
    ASSERT_TRUE(makeMedian_v10(thin.rect(), p16, 1, a16, 4, b16, nullptr));
    const std::vector<uint16_t> ref = referenceMedian(q16, thin.width, thin.height, 4);
    const std::vector<uint16_t> got = readChannel<uint16_t>(b16, 1);
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], back16(ref[i])) << i;

    // Another sample type is left alone.
    PixelPlane d = planeOf(grey, ChannelType_Double, ISize(8, 8)), da = d, db = d;
    da = planeOf(grey, ChannelType_Double, ISize(8, 8));
    db = planeOf(grey, ChannelType_Double, ISize(8, 8));
    // An unsupported type counts as success here, whereas makeMedian_v7 returns false for the same
    // kind of plane.
    EXPECT_TRUE(makeMedian_v10(IRect(0, 0, 8, 8), d, 1, da, 2, db, nullptr));
}

// Small megatiles, several channels and bands of rows: the stage's workers
// read, compute and write back megatiles of every channel at once, each in
// bands of rows whose context comes from the rows around them. Every
// result inside the rectangle must be the median of the whole image.
TEST(Median, SmallMegatilesInBandsGiveTheWholeImagesMedians)
{
    const ISize size(200, 140);
    const uint32_t three = channelBit(18) | channelBit(19) | channelBit(20);
    std::mt19937 rng(11);
    struct Case {
        int megatile, r1, r2;
        IRect rect;
    };
    // Rectangles are x0, y0, x1, y1 with the far edges excluded. The second case stays inside the
    // image on every side; the third touches only the right edge and has radius 0 as its first
    // result.
    for (const Case& c : {Case{100, 1, 2, size.rect()}, Case{37, 2, 5, IRect(20, 15, 190, 130)},
                          Case{100, 0, 4, IRect(3, 40, 200, 139)}}) {
        // Float (the pipeline's type) and 16-bit channels.
        PixelPlane pf = planeOf(three, ChannelType_Float, size), af = planeOf(three, ChannelType_Float, size),
                   bf = planeOf(three, ChannelType_Float, size);
        PixelPlane p16 = planeOf(three, ChannelType_UInt16, size), a16 = planeOf(three, ChannelType_UInt16, size),
                   b16 = planeOf(three, ChannelType_UInt16, size);
        std::vector<uint16_t> qf[3], q16[3];
        std::vector<float> inf[3];
        for (int k = 0; k < 3; ++k) {
            std::vector<uint16_t> in16(size_t(size.width) * size_t(size.height));
            inf[k].resize(in16.size());
            qf[k].resize(in16.size());
            q16[k].resize(in16.size());
            for (size_t i = 0; i < in16.size(); ++i) {
                // Smooth bands with noise, so that medians differ from the samples.
                in16[i] = uint16_t((i / 7 % 50) * 1000 + rng() % 9000);
                q16[k][i] = level16(in16[i]);
                inf[k][i] = float(rng() % 16384) / 16383.0f;
                // The level is derived from the stored float, since the product can round just
                // below the integer that was drawn.
                qf[k][i] = uint16_t(std::min(16383.0f, inf[k][i] * 16383.0f));
            }
            writeChannel(pf, 18 + k, inf[k]);
            writeChannel(p16, 18 + k, in16);
        }
        ASSERT_TRUE(makeMedian_v10(c.rect, pf, c.r1, af, c.r2, bf, nullptr, c.megatile));
        ASSERT_TRUE(makeMedian_v10(c.rect, p16, c.r1, a16, c.r2, b16, nullptr, c.megatile));
        for (int k = 0; k < 3; ++k) {
            // The first radius belongs to af and a16, the second to bf and b16.
            for (auto [r, of, o16] : {std::tuple<int, PixelPlane*, PixelPlane*>{c.r1, &af, &a16}, {c.r2, &bf, &b16}}) {
                // The reference uses the whole image, not the rectangle: a window at the
                // rectangle's edge must read the real samples beyond it, and clamping happens only
                // at the image border.
                const std::vector<uint16_t> reff = r > 0 ? referenceMedian(qf[k], size.width, size.height, r) : qf[k];
                const std::vector<uint16_t> ref16 = r > 0 ? referenceMedian(q16[k], size.width, size.height, r) : q16[k];
                const std::vector<float> gotf = readChannel<float>(*of, 18 + k);
                const std::vector<uint16_t> got16 = readChannel<uint16_t>(*o16, 18 + k);
                size_t wrong = 0;
                // Only samples inside the rectangle are compared.
                for (int y = c.rect.y0; y < c.rect.y1; ++y)
                    for (int x = c.rect.x0; x < c.rect.x1; ++x) {
                        const size_t i = size_t(y) * size_t(size.width) + size_t(x);
                        // Positive radii are compared after scaling back from levels. Radius 0 is
                        // a copy, so the float result is held against the raw input.
                        if (r > 0)
                            wrong += (gotf[i] != float(reff[i]) / 16383.0f) + (got16[i] != back16(ref16[i]));
                        else
                            wrong += gotf[i] != inf[k][i];
                    }
                EXPECT_EQ(wrong, 0u) << "megatile " << c.megatile << " radius " << r << " channel " << 18 + k;
            }
        }
    }
}

// Cancelling must make both stages return false and also stop them early, which the step counts
// show.
TEST(Median, CancellingStopsTheStage)
{
    const ISize size(700, 600);
    PixelPlane p = planeOf(channelBit(18) | channelBit(19) | channelBit(20), ChannelType_Float, size);
    for (int id = 18; id <= 20; ++id)
        writeChannel(p, id, std::vector<float>(size_t(700 * 600), 0.25f));
    PixelPlane a = planeOf(channelBit(18) | channelBit(19) | channelBit(20), ChannelType_Float, size), b = a;
    b = planeOf(channelBit(18) | channelBit(19) | channelBit(20), ChannelType_Float, size);

    CancelAtStep v10(1);
    EXPECT_FALSE(makeMedian_v10(size.rect(), p, 1, a, 2, b, &v10));
    // The bound is 3 channels * 2 results * 700 columns = 4200 steps. It is an inequality because
    // workers already running may still report after the flag is set.
    EXPECT_LT(v10.steps.load(), 3 * 2 * 700) << "the workers stopped early";

    CancelAtStep v7(3);
    EXPECT_FALSE(makeMedian_v7(size.rect(), p, a, b, &v7));
    // The count is exact: three calls of one step each, and no report after the third has
    // cancelled. Larger amounts per call would push the sum past 3.
    EXPECT_EQ(v7.steps.load(), 3) << "one column at a time";
}
