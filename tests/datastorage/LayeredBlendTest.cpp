/*
 * Checks the mix of two colour-and-alpha layers under a mask against a reference written out in
 * plain integer and float arithmetic. layeredReference works one pixel and fixes the order in
 * which the special cases are tested; mixOne feeds hand-worked values and checkAgainstReference
 * whole tables through processBlock. The tile tests sit above that: classifyTile decides from
 * uniform tiles whether a layer can be taken over as it is, and the driver test counts computed
 * blocks and compares tiles to show that the decision is followed. The opacity has to be set
 * before classifying or computing, since both depend on it.
 */
#include "datastorage/DataProcessingIpol5.h"

#include "BlendTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace Vorla::DataStorage;
using namespace BlendTest;
using Vorla::ISize;

namespace {

// ---- Reference, from the formulas ----

template <class T>
bool refIsZero(T v)
{
    // Exact comparison in the sample's own type: -0.0 counts as zero, while 1e-6 and NaN do not,
    // even though both become 0 once taken at 16 bits.
    return v == T(0);
}

// A colour as a shortcut step writes it.
template <ChannelType Out, class T>
SampleT<Out> refColour(T c)
{
    // A float destination keeps values outside 0..1, so a colour of -0.37 comes out as -0.37.
    // Integer destinations saturate instead: 1.2 becomes 255 or 65535.
    if constexpr (Out == -3)
        return refAsFloat(c);
    else
        return SampleT<Out>(refAt(c, fullOf(Out), FloatRounding::HalfUp));
}

// A colour premultiplied in its own type, at 16 bits.
inline uint32_t refPremultiplied(uint8_t c, uint8_t a) { return (uint32_t(c) * a + 127) / 255 * 257; }
// The 8-bit overload rounds to 0..255 before widening by 257, so 200 with alpha 30 gives 24 and
// then 6168. This one rounds once at 16 bits: with alpha 1, a colour of 30000 gives 0 and one of
// 60000 gives 1.
inline uint32_t refPremultiplied(uint16_t c, uint16_t a) { return uint32_t((uint64_t(c) * a + 32767) / 65535); }
// The product is formed in float and saturated only when quantised, so a negative or NaN product
// counts as 0.
inline uint32_t refPremultiplied(float c, float a) { return refQuantise(c * a, 65535.0f); }

// The order of the tests is part of the result: mask 0, full weight, alpha 2 zero, alpha 1 zero,
// and only then the mix. With both alphas 0, a full weight still gives colour 2 and a lower one
// gives colour 1.
template <ChannelType Out, ChannelType L1, ChannelType L2, ChannelType M>
SampleT<Out> layeredReference(float opacity, SampleT<L1> c1, SampleT<L1> a1, SampleT<L2> c2, SampleT<L2> a2,
                              SampleT<M> m)
{
    const FloatRounding r = FloatRounding::HalfUp;
    // Tested on the mask itself and not on the weight. An opacity of 0 therefore does not end
    // here; it goes on to mix with W = 0.
    if (refIsZero(m))
        return refColour<Out>(c1);
    const uint32_t o16 = refQuantise(opacity, 65535.0f);
    // The weight is opacity x mask, rounded at 16 bits. It reaches 65535 only when both factors
    // are 65535: with one of them at 65534 the result is 65534 and the pixel is mixed.
    const uint32_t w = uint32_t((uint64_t(o16) * refAt(m, 65535, r) + 32767) / 65535);
    if (w == 65535)
        return refColour<Out>(c2);
    if (refIsZero(a2))
        return refColour<Out>(c1);
    if (refIsZero(a1))
        return refColour<Out>(c2);
    // Colours are mixed premultiplied and always at 16 bits, whatever the layer types. For colours
    // 0 and 255 with alphas 255 and 51 under mask 128, W is 32896, the second product is 51 x 257
    // = 13107 and p is 6579.
    const uint32_t p = refBlend(refPremultiplied(c1, a1), refPremultiplied(c2, a2), w, 65535);
    uint32_t alpha;
    constexpr ChannelType L = refPrecision(L1, L2);
    // The divisor is mixed at the precision of the layers, not of the destination. In the 8-bit
    // case the weight is first brought down to 8 bits and the result widened again: W 32896
    // becomes 128, alphas 255 and 51 give 153, and 153 x 257 = 39321.
    if constexpr (L == -1)
        alpha = refBlend(refAt(a1, 255, r), refAt(a2, 255, r), (w + 127) / 257, 255) * 257;
    else if constexpr (L == -2)
        alpha = refBlend(refAt(a1, 65535, r), refAt(a2, 65535, r), w, 65535);
    else
        alpha = refQuantise(refLerp(a1, a2, float(w) * c65535()), 65535.0f);
    // This test also protects the division below, since alphas that are not zero themselves can
    // still mix to 0.
    if (alpha == 0)
        return refColour<Out>(c1); // a fully transparent mix keeps colour 1
    // The division truncates: 6579 x 65535 / 39321 gives 10965. The clamp is needed because p and
    // alpha are rounded separately and p can be the larger. Two colours of 255 with alphas 255 and
    // 128 under mask 128 give p 49152 over alpha 49087, which would be 65621.
    const uint32_t q = std::min<uint32_t>(uint32_t(uint64_t(p) * 65535 / alpha), 65535);
    // The quotient is at 16 bits and is narrowed only here: 10965 becomes 43 at 8 bits, because
    // (10965 + 127) / 257 truncates to 43.
    if constexpr (Out == -1)
        return uint8_t((q + 127) / 257);
    else if constexpr (Out == -2)
        return uint16_t(q);
    else
        return float(q) * c65535();
}

// One pixel through member <Out, L1, L2, M> at the opacity.
template <ChannelType Out, ChannelType L1, ChannelType L2, ChannelType M>
SampleT<Out> mixOne(float opacity, SampleT<L1> c1, SampleT<L1> a1, SampleT<L2> c2, SampleT<L2> a2, SampleT<M> m)
{
    // A fresh member for each pixel, so nothing carries over from an earlier call. The 1 x 1
    // extent calls the computation directly, without classifyTile or the driver.
    DataProcessing_ipol5<Out, L1, L2, M> p;
    p.setParameter(opacity);
    SampleT<Out> d{};
    const BlockExtent one{1, 1};
    p.processBlock(&d, &c1, &a1, &c2, &a2, &m, &one, 0);
    return d;
}

} // namespace

TEST(LayeredBlend, FactoryMakesEveryMemberAndRefusesOtherCodes)
{
    // Counts the combinations so that an enumeration that skipped some would show: three types in
    // four places make 3 x 3 x 3 x 3 = 81.
    int made = 0;
    forEachTypeCombination<4>([&](auto o, auto l1, auto l2, auto m) {
        constexpr ChannelType Out = decltype(o)::value, L1 = decltype(l1)::value, L2 = decltype(l2)::value,
                              M = decltype(m)::value;
        BaseDataProcessing::ptr_t p = createIpol5(Out, L1, L2, M);
        ASSERT_NE(p.get(), nullptr);
        EXPECT_NE((dynamic_cast<DataProcessing_ipol5<Out, L1, L2, M>*>(p.get())), nullptr);
        EXPECT_EQ(p->useCount(), 1) << "the caller's reference is the only one";
        // Each layer's type appears twice because its colour and its alpha share it. The seventh
        // entry checks that the first index past the mask answers 0.
        const ChannelType expected[] = {Out, L1, L1, L2, L2, M, 0};
        for (uint32_t i = 0; i < 7; ++i)
            EXPECT_EQ(p->argumentType(i), expected[i]) << Out << L1 << L2 << M << " index " << i;
        EXPECT_EQ(p->argumentType(uint32_t(-1)), 0);
        EXPECT_EQ(p->parameter, 1.0f);
        // Not trivial even at the default opacity of 1.0, because a full opacity still leaves the
        // result to the mask and the alphas.
        EXPECT_FALSE(p->isTrivial());
        // The setter keeps a value above 1 as given. Saturation happens when the opacity is used,
        // which OpacityIsTakenAt16BitsSaturated checks with 1.5.
        p->setParameter(1.7f);
        EXPECT_EQ(p->parameter, 1.7f) << "stored unchanged";
        ++made;
    });
    EXPECT_EQ(made, 81);

    // The capture must exist before the refused calls, or their messages would not be collected.
    TestSupport::LogCapture capture;
    // Each row has one bad code, each in a different place. The first is bad only in the mask, so
    // its message shows three codes that are fine by themselves.
    const ChannelType bad[][4] = {{-1, -1, -1, -4}, {-4, -2, -3, -1}, {-1, 0, -1, -1}, {-3, -3, 2, -3}};
    for (const auto& c : bad)
        EXPECT_EQ(createIpol5(c[0], c[1], c[2], c[3]).get(), nullptr);
    const auto logged = capture.messages();
    // Has to stop the test on a mismatch, since the lines below index into the list up to entry 3.
    ASSERT_EQ(logged.size(), 4u);
    EXPECT_EQ(logged[0].category, "lib.ds");
    EXPECT_EQ(logged[0].text, "( -1, -1, -1 ) unsupported parameters type\n") << "three codes only";
    EXPECT_EQ(logged[1].text, "( -4, -2, -3 ) unsupported parameters type\n");
    EXPECT_EQ(logged[3].text, "( -3, -3, 2 ) unsupported parameters type\n");
}

// A null pointer stands for an input that varies over the tile, a non-null one for its uniform
// value. The results 1 and 3 are the argument indexes of colour 1 and colour 2, -1 asks for one
// computation for the whole tile, and 0 means every pixel is computed.
TEST(LayeredBlend, ClassifiesTilesByMaskAlphasAndColours)
{
    const uint8_t z = 0, full = 255, some = 100, c128 = 128;
    struct Case {
        float opacity;
        const void *c1, *a1, *c2, *a2, *mask;
        TileShortcut expected;
    } cases[] = {
        {1.0f, nullptr, nullptr, nullptr, nullptr, &z, 1},     // mask 0: colour 1
        {1.0f, &some, &some, &some, &some, &z, 1},
        {1.0f, nullptr, nullptr, nullptr, nullptr, &full, 3},  // full mask at exactly 1.0: colour 2
        {0.9f, nullptr, nullptr, nullptr, nullptr, &full, 0},  // ... not at 0.9
        {0.9f, &some, &some, &c128, &some, &full, -1},
        {1.0f, nullptr, &z, nullptr, &z, nullptr, 1},          // alpha 2 zero first, even with alpha 1 zero
        {1.0f, nullptr, &z, nullptr, &z, &full, 3},            // the full mask comes before the alphas
        {0.5f, nullptr, &z, nullptr, nullptr, &some, 3},       // alpha 1 zero: colour 2
        {0.5f, &c128, nullptr, &c128, nullptr, nullptr, 1},    // equal colours
        {0.5f, &c128, &some, &some, &some, &some, -1},
        {0.5f, &c128, &some, &some, &some, nullptr, 0},
    };
    for (const Case& c : cases) {
        DataProcessing_ipol5<-1, -1, -1, -1> p;
        p.setParameter(c.opacity);
        EXPECT_EQ(p.classifyTile(c.c1, c.a1, c.c2, c.a2, c.mask), c.expected) << c.opacity;
    }

    // Colours compared as the shortcut would write them.
    const uint16_t c32896 = 32896;
    // The values pair up across types: 128 widens to 128 x 257 = 32896, and 0.5 taken at 8 bits is
    // 127.5, which rounds up to 128. Equality therefore depends on the destination type as well as
    // on the inputs.
    const float half = 0.5f, f128 = 128.0f / 255.0f, f3 = 3.0f / 255.0f, nz = -0.0f, pz = 0.0f,
                nan = std::numeric_limits<float>::quiet_NaN();
    const uint8_t c3 = 3;
    DataProcessing_ipol5<-2, -1, -2, -1> q1;
    EXPECT_EQ(q1.classifyTile(&c128, nullptr, &c32896, nullptr, nullptr), 1);
    DataProcessing_ipol5<-1, -2, -3, -3> q2;
    EXPECT_EQ(q2.classifyTile(&c32896, nullptr, &half, nullptr, nullptr), 1);
    DataProcessing_ipol5<-3, -1, -3, -1> q3;
    EXPECT_EQ(q3.classifyTile(&c128, nullptr, &f128, nullptr, nullptr), 1);
    EXPECT_EQ(q3.classifyTile(&c3, nullptr, &f3, nullptr, nullptr), 0) << "3 x c255 is not the float nearest 3/255";
    // The same unequal colours as above, now with every input uniform: still no shortcut, but one
    // computation serves the whole tile.
    EXPECT_EQ(q3.classifyTile(&c3, &some, &f3, &half, &some), -1);
    DataProcessing_ipol5<-3, -3, -3, -2> q4;
    EXPECT_EQ(q4.classifyTile(&pz, nullptr, &nz, nullptr, nullptr), 1);
    // NaN does not equal itself, so two NaN colours never count as equal, even with the same bits.
    EXPECT_EQ(q4.classifyTile(&nan, nullptr, &nan, nullptr, nullptr), 0);
    const float one = 1.0f;
    EXPECT_EQ(q4.classifyTile(nullptr, &half, nullptr, &nz, nullptr), 1) << "-0.0 alpha is zero";
    DataProcessing_ipol5<-3, -3, -3, -3> q5;
    EXPECT_EQ(q5.classifyTile(nullptr, nullptr, nullptr, nullptr, &nz), 1);
    EXPECT_EQ(q5.classifyTile(nullptr, nullptr, nullptr, nullptr, &one), 3);
    EXPECT_EQ(q5.classifyTile(nullptr, nullptr, nullptr, nullptr, &nan), 0);
}

TEST(LayeredBlend, WorkedExamples)
{
    // 8-bit destination.
    EXPECT_EQ((mixOne<-1, -1, -1, -1>(1.0f, 10, 90, 200, 30, 255)), 200) << "W = 65535: colour 2";
    EXPECT_EQ((mixOne<-1, -1, -1, -1>(1.0f, 0, 255, 255, 255, 128)), 128);
    EXPECT_EQ((mixOne<-1, -1, -1, -1>(1.0f, 0, 255, 255, 51, 128)), 43) << "q 10965";
    EXPECT_EQ((mixOne<-1, -1, -1, -1>(1.0f, 0, 255, 255, 0, 128)), 0) << "alpha 2 zero: colour 1";
    EXPECT_EQ((mixOne<-1, -1, -1, -1>(1.0f, 7, 0, 255, 9, 128)), 255) << "alpha 1 zero: colour 2";

    // 16-bit destination.
    EXPECT_EQ((mixOne<-2, -2, -2, -1>(1.0f, 1000, 65535, 50000, 65535, 128)), 25596);
    EXPECT_EQ((mixOne<-2, -1, -1, -1>(1.0f, 0, 255, 255, 51, 128)), 10965);
    EXPECT_EQ((mixOne<-2, -1, -1, -1>(1.0f, 0, 255, 255, 255, 128)), 32896);
    EXPECT_EQ((mixOne<-2, -1, -1, -1>(1.0f, 0, 255, 255, 128, 128)), 22046);
    // The mask is not 0, so the pixel goes through premultiply and divide and loses accuracy: 100
    // x 200 gives 78, then 20046 x 65535 / 51400 = 25558, where writing colour 1 directly would
    // give 25700.
    EXPECT_EQ((mixOne<-2, -1, -1, -1>(0.0f, 100, 200, 50, 255, 255)), 25558) << "W 0 still mixes";
    // Colour 1's product rounds to 0 and colour 2's to 1. The mix is 1 over an alpha of 1, so the
    // quotient is 65535.
    EXPECT_EQ((mixOne<-2, -2, -2, -2>(1.0f, 30000, 1, 60000, 1, 32768)), 65535) << "q clamped";

    // Float destination.
    EXPECT_EQ((mixOne<-3, -1, -1, -1>(1.0f, 0, 255, 255, 51, 128)), 10965 * c65535());
    EXPECT_FLOAT_EQ((mixOne<-3, -1, -1, -1>(1.0f, 0, 255, 255, 51, 128)), 0.16731517f);
    EXPECT_FLOAT_EQ((mixOne<-3, -1, -1, -1>(1.0f, 0, 255, 255, 255, 128)), 0.50196075f);
    EXPECT_EQ((mixOne<-3, -3, -3, -3>(0.5f, 0.25f, 1.0f, 0.75f, 0.5f, 1.0f)), 27306 * c65535());
    EXPECT_FLOAT_EQ((mixOne<-3, -3, -3, -3>(0.5f, 0.25f, 1.0f, 0.75f, 0.5f, 1.0f)), 0.41666284f);
    // Opacity and mask have changed places compared with the lines above. Both orders give W =
    // 32768, so the result is the same.
    EXPECT_EQ((mixOne<-3, -3, -3, -3>(1.0f, 0.25f, 1.0f, 0.75f, 0.5f, 0.5f)), 27306 * c65535());
    EXPECT_EQ((mixOne<-3, -1, -1, -1>(1.0f, 255, 9, 0, 9, 0)), 1.0f) << "mask 0: colour 1";
    EXPECT_EQ((mixOne<-3, -1, -1, -1>(1.0f, 3, 9, 0, 9, 0)), 0.0117647070f);
    EXPECT_NE(0.0117647070f, 3.0f / 255.0f);
    // Float layers under a mask that is not 0: exact alphas decide.
    const float odd = 0.123456789f, weird = -0.37f;
    EXPECT_EQ((mixOne<-3, -3, -3, -3>(1.0f, odd, 0.5f, 0.9f, 0.0f, 0.5f)), odd) << "alpha 2 0.0: colour 1";
    EXPECT_EQ((mixOne<-3, -3, -3, -3>(1.0f, odd, 0.5f, weird, 0.0f, 1.0f)), weird) << "W full first: colour 2";
    EXPECT_EQ((mixOne<-3, -3, -3, -3>(1.0f, odd, -0.0f, weird, 0.5f, 0.5f)), weird) << "alpha 1 -0.0: colour 2";
}

TEST(LayeredBlend, OpacityIsTakenAt16BitsSaturated)
{
    // c1 0 fully opaque, c2 65535 with alpha 1, full mask.
    auto mix = [](float opacity) { return mixOne<-2, -2, -2, -2>(opacity, 0, 65535, 65535, 1, 65535); };
    EXPECT_EQ(mix(1.0f), 65535) << "W full: colour 2";
    EXPECT_EQ(mix(0.99999f), 32767) << "opacity16 65534: a full mask still mixes";
    EXPECT_EQ(mix(1.5f), 65535) << "1.5 acts as 1.0";
    EXPECT_EQ(mix(0.0f), 0);
    EXPECT_EQ(mix(-0.2f), 0) << "-0.2 acts as 0";
    EXPECT_EQ(mix(std::numeric_limits<float>::quiet_NaN()), 0) << "NaN acts as 0";
    EXPECT_NE(mix(0.5f), 0);

    // A float colour written by a shortcut saturates.
    EXPECT_EQ((mixOne<-2, -3, -1, -1>(1.0f, 1.2f, 0.5f, 9, 9, 0)), 65535);
    EXPECT_EQ((mixOne<-1, -3, -1, -1>(1.0f, 1.2f, 0.5f, 9, 9, 0)), 255);
    EXPECT_EQ((mixOne<-2, -3, -1, -1>(1.0f, -0.1f, 0.5f, 9, 9, 0)), 0);
    EXPECT_EQ((mixOne<-1, -3, -1, -1>(1.0f, -0.1f, 0.5f, 9, 9, 0)), 0);
}

TEST(LayeredBlend, ZeroMixedAlphaKeepsColourOne)
{
    // Both alphas 1e-6: neither is zero, but the mixed alpha at 16 bits
    // is. Nothing is divided; colour 1 is written (f16 of 0.3).
    EXPECT_EQ((mixOne<-2, -3, -3, -1>(1.0f, 0.3f, 1e-6f, 0.8f, 1e-6f, 128)), 19661);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ((mixOne<-2, -3, -3, -1>(1.0f, 0.3f, nan, 0.8f, nan, 128)), 19661);
    EXPECT_EQ((mixOne<-2, -3, -3, -1>(1.0f, 0.3f, -0.5f, 0.8f, -0.5f, 128)), 19661);
    // The layers mix at 8 bits here. Alpha 2 is 0 at that precision and alpha 1 of 1 is weighted
    // by 1/255, so the sum rounds to 0; at 16 bits the divisor would have been 1.
    EXPECT_EQ((mixOne<-1, -1, -3, -1>(1.0f, 77, 1, 0.8f, 1e-6f, 255 - 1)), 77) << "8-bit divisor of 0";
}

TEST(LayeredBlend, EmptyBlocksWriteNothing)
{
    DataProcessing_ipol5<-1, -1, -1, -1> p;
    std::vector<uint8_t> c(64 * 2, 100), a(64 * 2, 200), m(64 * 2, 128);
    for (BlockExtent e : {BlockExtent{16, 0}, BlockExtent{16, -2}, BlockExtent{0, 2}, BlockExtent{-5, 2}}) {
        std::vector<uint8_t> d(64 * 2, 0xEE);
        p.processBlock(d.data(), c.data(), a.data(), c.data(), a.data(), m.data(), &e, 0);
        EXPECT_EQ(d, std::vector<uint8_t>(64 * 2, 0xEE)) << e.width << "x" << e.height;
    }
    // Rows 64 elements apart, nothing beyond the width.
    std::vector<uint8_t> d(64 * 2, 0xEE);
    const BlockExtent e{3, 2};
    p.processBlock(d.data(), c.data(), a.data(), c.data(), a.data(), m.data(), &e, 0);
    // This is 99, not 100: equal colours are a shortcut of classifyTile only, and processBlock
    // still premultiplies and divides, losing one step.
    const uint8_t mixed = layeredReference<-1, -1, -1, -1>(1.0f, 100, 200, 100, 200, 128);
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(d[size_t(i)], i % 64 < 3 ? mixed : 0xEE) << i;
}

namespace {

template <ChannelType Out, ChannelType L1, ChannelType L2, ChannelType M>
void checkAgainstReference(const std::vector<SampleT<L1>>& c1, const std::vector<SampleT<L1>>& a1,
                           const std::vector<SampleT<L2>>& c2, const std::vector<SampleT<L2>>& a2,
                           const std::vector<SampleT<M>>& m, const std::vector<float>& opacities)
{
    // One member serves all the opacities, so a value left over from the previous setParameter
    // would show as a mismatch.
    DataProcessing_ipol5<Out, L1, L2, M> p;
    const size_t n = c1.size();
    std::vector<SampleT<Out>> d(n);
    const BlockExtent flat{int32_t(n), 1};
    for (float x : opacities) {
        p.setParameter(x);
        p.processBlock(d.data(), c1.data(), a1.data(), c2.data(), a2.data(), m.data(), &flat, 0);
        for (size_t i = 0; i < n; ++i) {
            const SampleT<Out> expected = layeredReference<Out, L1, L2, M>(x, c1[i], a1[i], c2[i], a2[i], m[i]);
            // Stops at the first mismatch, but returns from this function only; a caller that
            // wants to stop must look for the failure itself. The plus signs print 8-bit samples
            // as numbers instead of characters.
            ASSERT_TRUE(sameSample(d[i], expected))
                << "<" << Out << "," << L1 << "," << L2 << "," << M << "> opacity " << x << " c1 " << +c1[i]
                << " a1 " << +a1[i] << " c2 " << +c2[i] << " a2 " << +a2[i] << " m " << +m[i] << " got " << +d[i]
                << " expected " << +expected;
        }
    }
}

} // namespace

TEST(LayeredBlend, EveryMemberEqualsTheReference)
{
    // A fixed seed makes the random picks the same on each run, so a reported mismatch can be
    // reproduced.
    std::mt19937 rng(84);
    const std::vector<float> opacities = {1.0f, 0.6f, 0.0f, 0.99999f, 1.5f, -0.2f,
                                          std::numeric_limits<float>::quiet_NaN()};
    forEachTypeCombination<4>([&](auto o, auto l1, auto l2, auto sm) {
        constexpr ChannelType Out = decltype(o)::value, L1 = decltype(l1)::value, L2 = decltype(l2)::value,
                              M = decltype(sm)::value;
        const auto e1 = edgeValues<L1>();
        const auto e2 = edgeValues<L2>();
        const auto em = edgeValues<M>();
        const auto t1 = sampleValues<L1>(true, rng);
        const auto t2 = sampleValues<L2>(true, rng);
        const auto tm = sampleValues<M>(true, rng);
        std::vector<SampleT<L1>> c1, a1;
        std::vector<SampleT<L2>> c2, a2;
        std::vector<SampleT<M>> m;
        // The edges of the alphas and the mask against each other, then
        // random picks of everything.
        for (auto x : e1)
            for (auto y : e2)
                for (auto z : em) {
                    // Colours are random even in the edge part, because the alphas and the mask
                    // choose the branch. The five vectors must grow together, as one index
                    // describes one pixel.
                    c1.push_back(t1[rng() % t1.size()]);
                    a1.push_back(x);
                    c2.push_back(t2[rng() % t2.size()]);
                    a2.push_back(y);
                    m.push_back(z);
                }
        for (int i = 0; i < 4096; ++i) {
            c1.push_back(t1[rng() % t1.size()]);
            a1.push_back(t1[rng() % t1.size()]);
            c2.push_back(t2[rng() % t2.size()]);
            a2.push_back(t2[rng() % t2.size()]);
            m.push_back(tm[rng() % tm.size()]);
        }
        checkAgainstReference<Out, L1, L2, M>(c1, a1, c2, a2, m, opacities);
    });
}

TEST(LayeredBlend, EveryAlphaAndMaskOfTheEightBitMember)
{
    const int pairs[][2] = {{0, 255}, {200, 13}, {77, 77}, {255, 254}};
    std::vector<uint8_t> c1(65536), a1(65536), c2(65536), a2(65536), m(65536);
    for (const auto& pair : pairs)
        for (int alpha1 = 0; alpha1 < 256; ++alpha1) {
            for (int i = 0; i < 65536; ++i) {
                c1[size_t(i)] = uint8_t(pair[0]);
                c2[size_t(i)] = uint8_t(pair[1]);
                a1[size_t(i)] = uint8_t(alpha1);
                // The index holds both remaining inputs, alpha 2 in the high byte and the mask in
                // the low one: i = 13184 is alpha 2 51 with mask 128. One block thus covers all
                // 65536 pairs for a given alpha 1.
                a2[size_t(i)] = uint8_t(i >> 8);
                m[size_t(i)] = uint8_t(i);
            }
            checkAgainstReference<-1, -1, -1, -1>(c1, a1, c2, a2, m, {1.0f, 0.6f});
            if (::testing::Test::HasFatalFailure())
                return;
        }
}

// ---- Through the five-input driver ----

namespace {

// Counts the blocks it computes.
template <ChannelType Out, ChannelType L1, ChannelType L2, ChannelType M>
struct Counting : DataProcessing_ipol5<Out, L1, L2, M> {
    using DataProcessing_ipol5<Out, L1, L2, M>::processBlock;
    int blocks = 0;
    void processBlock(void* dst, const void* c1, const void* a1, const void* c2, const void* a2, const void* mask,
                      const BlockExtent* extent, int tile) override
    {
        ++blocks;
        DataProcessing_ipol5<Out, L1, L2, M>::processBlock(dst, c1, a1, c2, a2, mask, extent, tile);
    }
};

} // namespace

TEST(LayeredBlend, DriverTakesWholeTilesFromTheShortcuts)
{
    // Three tiles: 0 a uniform mask of 0, 1 a uniform alpha 2 of 0, 2 all
    // five inputs uniform; the rest varying.
    const ISize size(192, 64);
    std::mt19937 rng(3);
    const size_t n = size_t(size.width * size.height);
    std::vector<uint8_t> vc1(n), va1(n), vc2(n), va2(n), vm(n);
    for (size_t i = 0; i < n; ++i) {
        vc1[i] = uint8_t(rng());
        // Alphas run from 1 to 255 and the mask from 1 to 254, so no pixel of the varying data
        // takes a zero or full shortcut. The uniform tiles set below are the only source of those.
        va1[i] = uint8_t(1 + rng() % 255);
        vc2[i] = uint8_t(rng());
        va2[i] = uint8_t(1 + rng() % 255);
        vm[i] = uint8_t(1 + rng() % 254);
    }
    DataChannel c1 = channelOf(size, -1, vc1), a1 = channelOf(size, -1, va1), c2 = channelOf(size, -1, vc2),
                a2 = channelOf(size, -1, va2), mask = channelOf(size, -1, vm);
    const uint8_t zero = 0, u1 = 40, ua1 = 255, u2 = 250, ua2 = 100, um = 128;
    mask.setTileUniform(0, &zero);
    a2.setTileUniform(1, &zero);
    c1.setTileUniform(2, &u1);
    a1.setTileUniform(2, &ua1);
    c2.setTileUniform(2, &u2);
    a2.setTileUniform(2, &ua2);
    mask.setTileUniform(2, &um);
    // The driver receives the inputs in the order of processBlock: colour 1, alpha 1, colour 2,
    // alpha 2, mask.
    const ProcessingSource s[5] = {{&c1, 0, 0}, {&a1, 0, 0}, {&c2, 0, 0}, {&a2, 0, 0}, {&mask, 0, 0}};

    {
        Counting<-1, -1, -1, -1> p;
        DataChannel d(size, -1);
        ProcessingTarget t = wholeOf(d);
        applyProcessing(&p, &t, &s[0], &s[1], &s[2], &s[3], &s[4], nullptr);
        EXPECT_EQ(p.blocks, 1) << "one 1 x 1 computation for tile 2";
        EXPECT_EQ(d.tileAt(0), c1.tileAt(0)) << "mask 0: colour 1's tile, shared";
        EXPECT_EQ(d.tileAt(1), c1.tileAt(1)) << "alpha 2 zero: colour 1's tile, shared";
        // Works out to 100: p is 17762, the mixed alpha 177 x 257 = 45489, and the quotient 25589
        // narrows to 100.
        const uint8_t once = layeredReference<-1, -1, -1, -1>(1.0f, u1, ua1, u2, ua2, um);
        EXPECT_EQ(d.tileAt(2), poolTileOf(1, &once)) << "computed once, pooled";
    }
    {
        // Another destination type: converted by the storage conversion.
        Counting<-2, -1, -1, -1> p;
        DataChannel d(size, -2);
        ProcessingTarget t = wholeOf(d);
        applyProcessing(&p, &t, &s[0], &s[1], &s[2], &s[3], &s[4], nullptr);
        EXPECT_EQ(p.blocks, 1);
        const std::vector<uint16_t> got = pixelsOf<uint16_t>(d), converted = pixelsOf<uint16_t>(DataChannel(c1, -2));
        for (size_t i = 0; i < n; ++i)
            ASSERT_TRUE(int(i) % size.width >= 128 || got[i] == converted[i]) << i; // tiles 0 and 1
    }
    {
        // Every pixel of a varying tile mixes as the reference says.
        std::vector<uint8_t> mixed = vm;
        // Built from the original mask samples, so it has no uniform 0 or 128 tile. Tile 0 must
        // now be mixed, and in tile 2 one varying input is enough to rule out a single
        // computation.
        DataChannel m2 = channelOf(size, -1, mixed);
        const ProcessingSource sm{&m2, 0, 0};
        Counting<-1, -1, -1, -1> p;
        p.setParameter(0.7f);
        DataChannel d(size, -1);
        ProcessingTarget t = wholeOf(d);
        const ProcessingSource sa2{&a2, 0, 0};
        applyProcessing(&p, &t, &s[0], &s[1], &s[2], &sa2, &sm, nullptr);
        // The inputs are read back from the channels because the uniform tiles have replaced part
        // of the data they were built from; vc1 no longer describes tile 2.
        const std::vector<uint8_t> got = pixelsOf<uint8_t>(d), gc1 = pixelsOf<uint8_t>(c1),
                                   ga1 = pixelsOf<uint8_t>(a1), gc2 = pixelsOf<uint8_t>(c2),
                                   ga2 = pixelsOf<uint8_t>(a2);
        for (size_t i = 0; i < n; ++i) {
            if (int(i) % size.width / 64 == 1)
                continue; // alpha 2 zero: colour 1 by the shortcut
            ASSERT_EQ(got[i], (layeredReference<-1, -1, -1, -1>(0.7f, gc1[i], ga1[i], gc2[i], ga2[i], mixed[i])))
                << i;
        }
    }
}
