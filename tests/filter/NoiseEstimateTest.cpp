// Automatic noise levels: the analysis window, the level formulas, the
// measurement on clean, flat and noisy images, cancellation, and how a run
// takes the estimate into its settings.

#include "filter/NoiseEstimate.h"

#include "datastorage/ChannelTransfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

using namespace Vorla::DataStorage;
using Vorla::IRect;
using Vorla::ISize;
using namespace Vorla::CalmoraFilter;

namespace {

constexpr uint32_t kRgb = (1u << 2) | (1u << 3) | (1u << 4);
constexpr uint32_t kGray = 1u << 1;

// A smooth 8-bit picture with a few edges, plus Gaussian noise of sigma
// (in 8-bit steps, fixed seed), quantised to 8 bits.
PixelPlane picture(uint32_t mask, ISize size, double sigma, unsigned seed = 3)
{
    PixelPlane p(mask, ChannelType_UInt8, size, Vorla::CMM::cProfile::ptr_t());
    std::mt19937 rng(seed);
    // The standard leaves the method of normal_distribution to the library, so the samples may
    // differ between platforms even with a fixed seed. The tests on noisy pictures therefore use
    // bounds and comparisons, not exact levels.
    std::normal_distribution<double> noise(0.0, sigma);
    // Ids 1 to 4 cover grey and RGB; channels the mask does not name are skipped, so one function
    // serves both.
    for (int id = 1; id <= 4; ++id) {
        if (!p.hasChannel(ChannelId(id)))
            continue;
        std::vector<uint8_t> v(size_t(size.width) * size.height);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
                double s = 60 + 30 * id + 50 * std::sin(x / 37.0) * std::cos(y / 29.0) + ((x / 80 + y / 60) % 2) * 40;
                if (sigma > 0)
                    s += noise(rng);
                // Clamped before the cast, because a value past the byte range would wrap around.
                // This is needed even without noise: channel 4 can reach 60 + 120 + 50 + 40 = 270.
                v[size_t(y) * size.width + x] = uint8_t(std::lround(std::clamp(s, 0.0, 255.0)));
            }
        setData(*p.channelForWrite(ChannelId(id)), size.rect(), v.data(), unsigned(size.width));
    }
    return p;
}

// The three channels are flat at 100, 150 and 200.
PixelPlane uniform(ISize size)
{
    PixelPlane p(kRgb, ChannelType_UInt8, size, Vorla::CMM::cProfile::ptr_t());
    for (int id = 2; id <= 4; ++id) {
        const std::vector<uint8_t> v(size_t(size.width) * size.height, uint8_t(50 * id));
        setData(*p.channelForWrite(ChannelId(id)), size.rect(), v.data(), unsigned(size.width));
    }
    return p;
}

// Fills the fields the estimator sets with values the tests do not expect from it. A field that
// still holds its mark was not written.
s_denoiseFilter sentinel()
{
    s_denoiseFilter f;
    f.LmNoise = f.LmSmooth = f.CrNoise = f.CrSmooth = -7;
    f.BlurLerp = f.htBlurRadius = f.patchRadius = f.halfSizeBox = -7;
    f.htBoxRestore = 9;
    return f;
}

// Adds up the 256 bins, which gives the number of samples counted.
int64_t total(const int32_t* histogram) { return std::accumulate(histogram, histogram + 256, int64_t(0)); }

} // namespace

TEST(NoiseEstimate, AnalysisWindowIsCentredAndAtMostTheSize)
{
    struct Case {
        ISize size;
        IRect expected;
    } cases[] = {
        {{1000, 800}, IRect(244, 144, 756, 656)},
        {{300, 200}, IRect(0, 0, 300, 200)},
        {{301, 200}, IRect(0, 0, 301, 200)}, // x0 -105 before clipping
        {{512, 512}, IRect(0, 0, 512, 512)},
        {{513, 515}, IRect(0, 1, 512, 513)},
        {{4001, 600}, IRect(1744, 44, 2256, 556)},
    };
    for (const Case& c : cases) {
        // The start is (extent - 512) / 2, cut towards zero, and the result is clipped to the
        // image. For 4001 that is 3489 / 2 = 1744; for 515 it is 1, so the odd pixel stays on the
        // far side.
        const auto r = centredAnalysisRect(c.size, 512);
        EXPECT_EQ(IRect(r.x0, r.y0, r.x1, r.y1), c.expected) << c.size.width << "x" << c.size.height;
    }
}

TEST(NoiseEstimate, LevelFormulas)
{
    struct Case {
        float m;
        int32_t lmNoise, lmSmooth, crNoise, crSmooth, guide;
    } cases[] = {
        {0.0f, 27, 47, 0, 29, 95},
        {5000.0f, 28, 51, 0, 43, 91},
        {24000.0f, 33, 68, 0, 97, 78}, // the guide has moved to the medians
        {50000.0f, 39, 91, 0, 171, 59}, // strong noise goes beyond 100
    };
    for (const Case& c : cases) {
        int32_t n = 0, s = 0;
        luminanceLevels(c.m, n, s);
        EXPECT_EQ(n, c.lmNoise) << c.m;
        EXPECT_EQ(s, c.lmSmooth) << c.m;
        // Overwrites n and s, so the luminance values have to be checked before this call. The
        // functions themselves set no limit at 100, as the 171 shows; that happens when a run
        // takes the estimate.
        chromaLevels(c.m, n, s);
        EXPECT_EQ(n, c.crNoise) << c.m;
        EXPECT_EQ(s, c.crSmooth) << c.m;
        EXPECT_EQ(guideBlend(c.m), c.guide) << c.m;
    }
}

TEST(NoiseEstimate, FlatImageMeasuresNothingAndGreyHasNoChroma)
{
    const ISize size(90, 70);
    int32_t hist[2][256];
    // Filled with a wrong count, so bins that are not cleared would spoil the totals below.
    std::fill(&hist[0][0], &hist[0][0] + 512, 99);
    s_denoiseFilter e = sentinel();
    ASSERT_TRUE(estimateNoiseLevels(size.rect(), uniform(size), hist, e, nullptr));
    // A flat image does not get the values of the level formulas for 0, which would be 27 and 47
    // with a guide of 95. It gets zero levels and a blend of 80.
    EXPECT_EQ(e.LmNoise, 0);
    EXPECT_EQ(e.LmSmooth, 0);
    EXPECT_EQ(e.CrNoise, 0);
    EXPECT_EQ(e.CrSmooth, 0);
    EXPECT_EQ(e.BlurLerp, 80);
    EXPECT_EQ(e.htBoxRestore, 0);
    EXPECT_EQ(e.htBlurRadius, 10);
    EXPECT_EQ(e.patchRadius, 2);
    EXPECT_EQ(e.halfSizeBox, 6);
    // Without any noise all samples fall into bin 0. The two chroma channels share the second
    // histogram, hence twice the pixel count.
    EXPECT_EQ(hist[0][0], 90 * 70);
    EXPECT_EQ(hist[1][0], 2 * 90 * 70);
    EXPECT_EQ(total(hist[0]) + total(hist[1]), 3 * 90 * 70);

    // Grey: one Lcc channel, so the chroma values and histogram stay 0.
    e = sentinel();
    // The histograms still hold the counts of the colour run, so the chroma total of 0 shows that
    // they are cleared even when there is no chroma to measure.
    ASSERT_TRUE(estimateNoiseLevels(size.rect(), picture(kGray, size, 8.0), hist, e, nullptr));
    EXPECT_GT(e.LmNoise, 16);
    EXPECT_EQ(e.CrNoise, 0);
    EXPECT_EQ(e.CrSmooth, 0);
    EXPECT_EQ(total(hist[0]), 90 * 70);
    EXPECT_EQ(total(hist[1]), 0);
}

// The smoothing levels follow the noise up to heavy noise and the spatial
// falloffs never fall; the guide blend falls, from the image itself (above
// 80) under light noise to the medians (80 and below) under heavy noise.
TEST(NoiseEstimate, LevelsRiseWithTheNoise)
{
    const ISize size(256, 192);
    int32_t previous[4] = {0, 0, 0, 0};
    // One above the full blend of 100, so the first estimate passes the falling test whatever it
    // is within the range.
    int32_t previousGuide = 101;
    for (double sigma : {2.0, 10.0, 20.0, 35.0, 50.0}) {
        s_denoiseFilter e;
        // The histograms are optional: null is passed for them here.
        ASSERT_TRUE(estimateNoiseLevels(size.rect(), picture(kRgb, size, sigma), nullptr, e, nullptr));
        const int32_t now[4] = {e.LmNoise, e.LmSmooth, e.CrNoise, e.CrSmooth};
        for (int i = 0; i < 4; ++i) {
            // Odd entries are the smoothing levels, which have to rise at each step. The falloffs
            // at the even entries may stay the same, as the chroma one does at 0 in the formula
            // cases.
            if (i % 2 == 1)
                EXPECT_GT(now[i], previous[i]) << "sigma " << sigma << " value " << i;
            else
                EXPECT_GE(now[i], previous[i]) << "sigma " << sigma << " value " << i;
            previous[i] = now[i];
        }
        EXPECT_LT(e.BlurLerp, previousGuide) << "sigma " << sigma;
        previousGuide = e.BlurLerp;
        if (sigma <= 10.0) {
            EXPECT_GT(e.BlurLerp, 80) << "sigma " << sigma;
        }
        if (sigma >= 35.0) {
            EXPECT_LE(e.BlurLerp, 80) << "sigma " << sigma;
        }
    }
}

TEST(NoiseEstimate, PartOfAnImageIsMeasuredLikeThatPartAlone)
{
    // Noise only in the centre; the flat rest is not measured.
    const ISize size(700, 600);
    PixelPlane big = uniform(size);
    const IRect window(94, 44, 606, 556);
    const PixelPlane part = picture(kRgb, ISize(512, 512), 6.0);
    // Places the noisy part exactly in the centred window: (700 - 512) / 2 = 94 and (600 - 512) /
    // 2 = 44.
    big.copyChannels(part, kRgb, ISize(512, 512).rect(), Vorla::IPoint(window.x0, window.y0));
    const auto r = centredAnalysisRect(size, 512);
    ASSERT_EQ(IRect(r.x0, r.y0, r.x1, r.y1), window);

    int32_t a[2][256], b[2][256];
    s_denoiseFilter inBig, alone;
    ASSERT_TRUE(estimateNoiseLevels(r, big, a, inBig, nullptr));
    ASSERT_TRUE(estimateNoiseLevels(ISize(512, 512).rect(), part, b, alone, nullptr));
    EXPECT_EQ(inBig.LmNoise, alone.LmNoise);
    EXPECT_EQ(inBig.CrSmooth, alone.CrSmooth);
    EXPECT_GT(alone.LmNoise, 16);
    // Equal histograms are a stricter test than equal levels: a single flat pixel read from
    // outside the window could move a count without changing a rounded level.
    EXPECT_TRUE(std::equal(&a[0][0], &a[0][0] + 512, &b[0][0]));
}

TEST(NoiseEstimate, CancelInTheColumnPassLeavesTheRecord)
{
    // Cancels once progress is past the row pass (0.1 + 0.45 of the run).
    struct CancelInColumns : ProgressData {
        void increment() override
        {
            // The base class counts the step first, so the fraction tested next already includes
            // it.
            ProgressData::increment();
            if (currentFraction() > 0.56)
                setCancel();
        }
    };
    CancelInColumns progress;
    s_denoiseFilter e = sentinel();
    const ISize size(80, 64);
    EXPECT_FALSE(estimateNoiseLevels(size.rect(), picture(kRgb, size, 10.0), nullptr, e, &progress));
    EXPECT_TRUE(progress.isCancelled());
    EXPECT_GT(progress.currentFraction(), 0.56);
    // The fraction stays close to the 0.56 at which the cancel was set, so the column pass stopped
    // soon after it and did not run to its end.
    EXPECT_LT(progress.currentFraction(), 0.6);
    // The marks are still in place: a cancelled estimate leaves the caller's settings as they
    // were.
    EXPECT_EQ(e.LmNoise, -7);
    EXPECT_EQ(e.BlurLerp, -7);
    EXPECT_EQ(e.htBoxRestore, 9);
}

TEST(NoiseEstimate, RunSettingsTakeTheEstimateWithinRange)
{
    s_denoiseFilter e;
    // Values on both sides of the range from 0 to 100, with CrSmooth inside it to show that a
    // valid level passes unchanged.
    e.LmNoise = 256;
    e.LmSmooth = 184;
    e.CrNoise = -3; // not produced by the formulas, limited all the same
    e.CrSmooth = 42;
    e.BlurLerp = 130;
    e.htBlurRadius = 10;
    e.halfSizeBox = 6;
    for (uint8_t old : {0, 1}) {
        FltOption settings;
        settings.chkUseOldAlg = old;
        // Earlier settings that the estimate has to replace, by 6 and 0.
        settings.s_denoiseFilter.halfSizeBox = 15;
        settings.s_denoiseFilter.htBoxRestore = 1;
        applyNoiseEstimate(settings, e);
        const s_denoiseFilter& f = settings.s_denoiseFilter;
        EXPECT_EQ(f.LmNoise, 100);
        EXPECT_EQ(f.LmSmooth, 100);
        EXPECT_EQ(f.CrNoise, 0);
        EXPECT_EQ(f.CrSmooth, 42);
        EXPECT_EQ(f.halfSizeBox, 6);
        EXPECT_EQ(f.htBoxRestore, 0);
        EXPECT_EQ(settings.LmAmount, old ? 75 : 100);
        // The estimate of 130 is limited to 100 for the newer generation. The older one ignores it
        // and uses 50, along with its own amount of 75 and edge refinement of 20.
        EXPECT_EQ(f.BlurLerp, old ? 50 : 100); // the older generation keeps its own blend
        EXPECT_EQ(settings.s_denoiseSharp.refineEdges, old ? 20 : 0);
    }
    // The estimator's own values are not limited.
    EXPECT_EQ(e.LmNoise, 256);
}
