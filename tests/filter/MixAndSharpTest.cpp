// The last stage: mixing, back conversion, sharpening, and the sharpening
// alone.

#include "filter/LccConversion.h"
#include "filter/MixAndSharp.h"

#include "datastorage/ChannelTransfer.h"
#include "PlaneSamples.h"
#include "filter/GaussianBlur.h"
#include "filter/SharpenProcessing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using namespace Vorla::DataStorage;
using Vorla::IRect;
using Vorla::ISize;
using namespace Vorla::CalmoraFilter;
using namespace PlaneSamples;

namespace {

// A channel mask has the bit 1 << id set for each channel, here ids 2 to 4. The loops over ids in
// these tests rely on it.
constexpr uint32_t kRgb = (1u << 2) | (1u << 3) | (1u << 4);

// Three planes with values from 0 to 250. The term id x seed shifts the pattern, so the planes
// differ from each other and from those of another seed; with seed 3 the first pixels are 6, 9 and
// 12.
PixelPlane rgb8(ISize size, int seed)
{
    PixelPlane p(kRgb, ChannelType_UInt8, size, Vorla::CMM::cProfile::ptr_t());
    for (int id = 2; id <= 4; ++id) {
        std::vector<uint8_t> v(size_t(size.width) * size.height);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = uint8_t((i * 37 + size_t(id * seed)) % 251);
        setData(*p.channelForWrite(ChannelId(id)), size.rect(), v.data(), unsigned(size.width));
    }
    return p;
}

} // namespace

// An amount of 0 has to give the first input and 100 the second. The comparison is exact, so the
// way to Lcc and back may not change a single 8-bit value.
TEST(MixAndSharp, WithoutMixingOrSharpeningConvertsOneInputBack)
{
    const ISize size(70, 50);
    const PixelPlane a = rgb8(size, 3), b = rgb8(size, 11);
    PixelPlane lccA, lccB;
    ASSERT_TRUE(convertToLcc(size.rect(), a, lccA, nullptr));
    ASSERT_TRUE(convertToLcc(size.rect(), b, lccB, nullptr));
    s_denoiseSharp noSharp;
    // Both steps are set to zero here, so the result does not depend on the default settings.
    noSharp.unsharpAmount = 0;
    noSharp.refineEdges = 0;

    for (int amount : {0, 100}) {
        PixelPlane out(kRgb, ChannelType_UInt8, size, Vorla::CMM::cProfile::ptr_t());
        ASSERT_TRUE(MixAndSharp(amount, noSharp, size.rect(), lccA, lccB, out, nullptr));
        for (int id = 2; id <= 4; ++id)
            EXPECT_EQ(bytes(out, id), bytes(amount == 0 ? a : b, id)) << amount;
    }

    PixelPlane untouched(kRgb, ChannelType_UInt8, size, Vorla::CMM::cProfile::ptr_t());
    s_denoiseSharp sharp = noSharp;
    sharp.unsharpAmount = 40;
    // Sharpening switched off: OnlySharp copies the rectangle.
    sharp.sharpenEnabled = 0;
    ASSERT_TRUE(OnlySharp(sharp, IRect(0, 0, 10, 10), a, untouched, nullptr));
    // The rectangle is half open. Pixel (9, 9) is its last one and has to be copied; the first
    // pixel of row 10 is just below it and keeps its initial 0.
    EXPECT_EQ(bytes(untouched, 3)[size_t(9 * size.width + 9)], bytes(a, 3)[size_t(9 * size.width + 9)]);
    EXPECT_EQ(bytes(untouched, 3)[size_t(10 * size.width)], 0);
}

namespace {

constexpr uint32_t kGray = 1u << 1;
constexpr uint32_t kLum = 1u << 18;

// Each channel in the mask gets the same samples. The row step is in bytes, four for each float.
PixelPlane floatPlane(uint32_t mask, ISize size, const std::vector<float>& v)
{
    PixelPlane p(mask, ChannelType_Float, size, Vorla::CMM::cProfile::ptr_t());
    for (int id = 1; id < 31; ++id)
        if (mask & (1u << id))
            setData(*p.channelForWrite(ChannelId(id)), size.rect(), v.data(), unsigned(size.width * 4));
    return p;
}

// Smooth gradient with a few steps, in [0.1, 0.9].
std::vector<float> scene(ISize size, int seed)
{
    // Cells of 9 x 7 pixels take the levels 0.1, 0.3, 0.5, 0.7 and 0.9 in turn. Another seed moves
    // each cell along that cycle: seed 2 turns 0.1 into 0.5 and 0.7 into 0.1, so scenes 0 and 2
    // differ at every pixel.
    std::vector<float> v(size_t(size.width) * size.height);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            v[size_t(y) * size.width + x] = 0.1f + 0.8f * float(((x / 9 + y / 7 + seed) % 5)) / 4.0f;
    return v;
}

// The radius is in tenths of a pixel: 20 stands for the sigma of 2 used in SharpeningSteps.
s_denoiseSharp sharpening(int8_t enabled, int amount, int radius, int refine)
{
    s_denoiseSharp s;
    s.sharpenEnabled = enabled;
    s.unsharpAmount = amount;
    s.unsharpRadius = radius;
    s.refineEdges = refine;
    return s;
}

// The order of the members matters, since each initialiser uses those above it: the scenes need
// the size, and the planes need the scenes.
struct Grey {
    ISize size{100, 80};
    std::vector<float> a = scene(size, 0), b = scene(size, 2);
    PixelPlane src = floatPlane(kLum, size, a), den = floatPlane(kLum, size, b);
    // 0.25 is none of the five scene levels. A pixel that still holds it after a run is taken as
    // not written.
    PixelPlane output() const { return floatPlane(kGray, size, std::vector<float>(a.size(), 0.25f)); }
};

} // namespace

TEST(MixAndSharp, MixesByAmountWithAboveHundredLikeHundred)
{
    const Grey g;
    // Amount and radius are set all the same, so only the switch can keep the sharpening out.
    const s_denoiseSharp off = sharpening(0, 100, 20, 20); // switched off: no sharpening
    PixelPlane half = g.output(), over = g.output();
    ASSERT_TRUE(MixAndSharp(50, off, g.size.rect(), g.src, g.den, half, nullptr));
    ASSERT_TRUE(MixAndSharp(150, off, g.size.rect(), g.src, g.den, over, nullptr));
    const std::vector<float> h = floats(half, 1), o = floats(over, 1);
    for (size_t i = 0; i < h.size(); ++i) {
        // At the first pixel the scenes are 0.1 and 0.5, so half of each gives 0.3. Carried on
        // past 100, an amount of 150 would give 0.7 there instead of 0.5.
        ASSERT_NEAR(h[i], 0.5f * (g.a[i] + g.b[i]), 1e-6f) << i;
        ASSERT_FLOAT_EQ(o[i], g.b[i]) << i;
    }
    // The source planes are not written by the blend.
    EXPECT_EQ(floats(g.src, 18), g.a);
}

TEST(MixAndSharp, ElementFormulas)
{
    // b is the image value, s the blurred one. With strength 0.5 the cases follow c = 0.5 + 0.5 (b
    // - s); above 0.5 the result is 1 - 2 (1 - b)(1 - c). In the last case c = 0.55, which gives 1
    // - 2 x 0.5 x 0.45 = 0.55, and the unsharp value is 0.5 + 0.1 = 0.6.
    struct Case {
        float b, s, highPass, unsharp;
    } cases[] = {
        {0.4f, 0.4f, 0.4f, 0.4f},        // flat: c = 0.5 gives b
        {0.6f, 0.2f, 1 - 0.3f * 0.8f, 1.0f}, // c = 0.7; unsharp clamps at 1
        {0.3f, 0.7f, 0.18f, 0.0f},       // c = 0.3: 2bc; unsharp clamps at 0
        {0.5f, 0.4f, 0.55f, 0.6f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Vorla::HighPass_DP<-3>::apply(c.b, c.s, 0.5f), c.highPass, 1e-6f) << c.b << " " << c.s;
        EXPECT_NEAR(Vorla::UnsharpMask_DP<-3>::apply(c.b, c.s, 1.0f), c.unsharp, 1e-6f) << c.b << " " << c.s;
    }
    Vorla::HighPass_DP<-3> hp(50);
    // Two inputs and one output are float; the index after them returns 0.
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(hp.argumentType(i), i < 3 ? ChannelType_Float : 0);
    // Two uniform inputs: the default classification computes one element.
    const float u1 = 0.2f, u2 = 0.2f;
    EXPECT_EQ(hp.classifyTile(&u1, &u2), TileShortcut_Uniform);
}

TEST(MixAndSharp, SharpeningSteps)
{
    const Grey g;
    // Edge refinement leaves a flat image as it is.
    {
        const std::vector<float> flat(g.a.size(), 0.37f);
        const PixelPlane lum = floatPlane(kLum, g.size, flat);
        PixelPlane out = g.output();
        // With an amount of 0 only the refinement runs. On a flat image the blur equals the image,
        // so c is 0.5 and the formula returns the value itself.
        ASSERT_TRUE(MixAndSharp(100, sharpening(1, 0, 20, 20), g.size.rect(), lum, lum, out, nullptr));
        for (float v : floats(out, 1))
            ASSERT_NEAR(v, 0.37f, 1e-6f);
    }
    // Unsharp 100 at radius 20: 2 x image - blur(sigma 2), clamped.
    PixelPlane out = g.output();
    // A mix of 100 makes the second scene the image to be sharpened, and refinement is off, so the
    // expected value can be built from g.b and its blur alone.
    ASSERT_TRUE(MixAndSharp(100, sharpening(1, 100, 20, 0), g.size.rect(), g.src, g.den, out, nullptr));
    const PixelPlane img = floatPlane(kGray, g.size, g.b);
    PixelPlane blurred = img;
    Vorla::GaussianBlur::blurPlane(img, blurred, {2.0f, 2.0f}, g.size.rect(), kGray, g.size.rect(), nullptr, true,
                                   false);
    const std::vector<float> o = floats(out, 1), bl = floats(blurred, 1);
    double changed = 0;
    for (size_t i = 0; i < o.size(); ++i) {
        ASSERT_NEAR(o[i], std::min(1.0f, std::max(0.0f, 2 * g.b[i] - bl[i])), 1e-5f) << i;
        changed += std::fabs(o[i] - g.b[i]);
    }
    // Makes sure the sharpening had an effect: a plain copy of the mix would give a mean change of
    // 0.
    EXPECT_GT(changed / o.size(), 1e-3);
}

TEST(MixAndSharp, MarginRectangleAndOutputPlacement)
{
    // The margins fit 0.3 x radius + 0.15 x refinement, rounded up after adding. For 5 and 10 that
    // is 1.5 + 1.5 = 3, where rounding each part first would give 4. A refinement of 30 alone
    // gives 4.5, hence 5.
    struct Case {
        int radius, refine, margin;
    } cases[] = {{20, 20, 9}, {20, 0, 6}, {5, 10, 3}, {0, 30, 5}, {0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(sharpeningMargin(sharpening(1, 50, c.radius, c.refine)), c.margin) << c.radius << " " << c.refine;

    const Grey g;
    const s_denoiseSharp s = sharpening(1, 80, 15, 20);
    const IRect r(0, 0, 30, 20); // a corner: the margin is clipped at the border
    PixelPlane full = g.output();
    ASSERT_TRUE(MixAndSharp(60, s, r, g.src, g.den, full, nullptr));
    // An output just as large as the rectangle, 30 x 20 = 600 pixels. It has to receive the same
    // values as the full-size output, though its rows are shorter.
    PixelPlane small = floatPlane(kGray, ISize(30, 20), std::vector<float>(600, 0.25f));
    ASSERT_TRUE(MixAndSharp(60, s, r, g.src, g.den, small, nullptr));
    const std::vector<float> f = floats(full, 1), sm = floats(small, 1);
    double changed = 0;
    for (int y = 0; y < g.size.height; ++y)
        for (int x = 0; x < g.size.width; ++x) {
            const float v = f[size_t(y) * g.size.width + x];
            if (r.contains(IRect(x, y, x + 1, y + 1))) {
                ASSERT_EQ(v, sm[size_t(y) * 30 + x]) << x << "," << y;
                const size_t i = size_t(y) * g.size.width + x;
                // At amount 60 the plain mix is 0.4 a + 0.6 b. What is left after taking it away
                // comes from the sharpening.
                changed += std::fabs(v - 0.4f * g.a[i] - 0.6f * g.b[i]); // sharpened beyond the mix
            } else {
                ASSERT_EQ(v, 0.25f) << "outside " << x << "," << y;
            }
        }
    EXPECT_GT(changed, 0);
}

TEST(MixAndSharp, CancelDuringSecondBlurWritesNothing)
{
    const Grey g;
    CancelAtFirstStep mix;
    PixelPlane out = g.output();
    // The output has to keep its 0.25 everywhere, so no part of the result may be stored before
    // the cancelled work is complete.
    EXPECT_FALSE(MixAndSharp(100, sharpening(1, 100, 20, 0), g.size.rect(), g.src, g.den, out, &mix));
    EXPECT_TRUE(mix.isCancelled());
    for (float v : floats(out, 1))
        ASSERT_EQ(v, 0.25f);

    // Source and target are the same plane here, so a partial write would damage the source. The
    // same seed gives an identical plane to compare with.
    PixelPlane one = rgb8(ISize(100, 80), 5);
    const PixelPlane before = rgb8(ISize(100, 80), 5);
    CancelAtFirstStep only;
    EXPECT_FALSE(OnlySharp(sharpening(1, 100, 20, 0), ISize(100, 80).rect(), one, one, &only));
    EXPECT_TRUE(only.isCancelled());
    for (int id = 2; id <= 4; ++id)
        EXPECT_EQ(bytes(one, id), bytes(before, id));
}

TEST(OnlySharp, OnOnePlaneChangesColourInsideTheRectangleOnly)
{
    const ISize size(90, 70);
    PixelPlane p = rgb8(size, 7);
    p.addChannel(ChannelId_Alpha, ChannelType_UInt8);
    std::vector<uint8_t> alpha(size_t(size.width) * size.height);
    // Values from 20 to 219 that vary from pixel to pixel, so a touched alpha channel would show.
    for (size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = uint8_t(i % 200 + 20);
    setData(*p.channelForWrite(ChannelId_Alpha), size.rect(), alpha.data(), unsigned(size.width));
    const PixelPlane before = p; // shares channels until written
    const IRect r(20, 10, 60, 50);
    // Reads and writes the same plane. Pixels next to the rectangle feed the blur but have to keep
    // their values.
    ASSERT_TRUE(OnlySharp(sharpening(1, 100, 20, 20), r, p, p, nullptr));
    EXPECT_EQ(bytes(p, ChannelId_Alpha), alpha);
    int insideChanged = 0;
    for (int id = 2; id <= 4; ++id) {
        const std::vector<uint8_t> now = bytes(p, id), old = bytes(before, id);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
                const size_t i = size_t(y) * size.width + x;
                if (r.contains(IRect(x, y, x + 1, y + 1)))
                    insideChanged += now[i] != old[i];
                else
                    ASSERT_EQ(now[i], old[i]) << id << " " << x << "," << y;
            }
    }
    // Asks for some change only, because single pixels may round back to their old 8-bit value.
    EXPECT_GT(insideChanged, 0);
}
