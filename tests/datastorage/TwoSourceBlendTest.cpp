/*
 * Tests the blending of two sample sources into a destination, over the 27 combinations of three
 * sample codes: -1 for 8-bit, -2 for 16-bit and -3 for float. Blocks and whole channels go through
 * the blend, and the samples are compared with reference(), a plain restatement of the formula
 * that also models how the path in use rounds. Two code paths produce blocks, a row kernel and a
 * scalar loop, and shared counters read before and after a call show which one ran. The channel
 * tests cover the layer above, where applyProcessing() shares, converts or computes whole tiles
 * depending on the weight and on uniform inputs.
 */
#include "datastorage/DataProcessingIpol.h"

#include "BlendTestSupport.h"

#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <type_traits>
#include <vector>

using namespace Vorla::DataStorage;
using Vorla::IRect;
using Vorla::ISize;
using Vorla::Detail::RectList;

namespace {

using namespace BlendTest;

// Calls f(Code<Out>, Code<Src1>, Code<Src2>) for all 27 members.
template <class F>
void forEachMember(F&& f)
{
    // Three type slots with three codes each give 3 * 3 * 3 = 27 calls, the number the factory
    // test counts.
    forEachTypeCombination<3>(f);
}

// The blend of one sample pair; r is how the path that blends rounds a
// float to an integer sample (the loop half up, the row kernel ties to even).
template <ChannelType Out, ChannelType S1, ChannelType S2>
SampleT<Out> reference(SampleT<S1> a, SampleT<S2> b, SampleT<refPrecision(S1, S2)> w,
                       FloatRounding r = FloatRounding::HalfUp)
{
    // The sources alone choose the precision: two floats blend in float, a 16-bit source forces 16
    // bits, and the remaining pairs blend at 8 bits. The weight has the type of that precision, so
    // full weight is 1.0, 65535 or 255.
    constexpr ChannelType P = refPrecision(S1, S2);
    if constexpr (P == -3) {
        // The float blend is not clamped here, so a float destination keeps values outside 0..1;
        // only the integer destinations are quantised.
        const float v = a * (1.0f - w) + b * w;
        if constexpr (Out == -1)
            return SampleT<Out>(refQuantise(v, 255.0f, r));
        else if constexpr (Out == -2)
            return SampleT<Out>(refQuantise(v, 65535.0f, r));
        else
            return v;
    } else {
        // Both samples are brought to the integer scale of full, then mixed with two weights that
        // add up to full. Adding full / 2 before the division rounds to nearest: 0 and 255 at
        // weight 128 give (32640 + 127) / 255 = 128. At 16 bits the sum can reach 65535 * 65535 +
        // 32767, which is beyond a signed 32-bit int.
        const uint64_t full = P == -1 ? 255 : 65535;
        const uint64_t v = (refAt(a, uint32_t(full), r) * (full - w) + refAt(b, uint32_t(full), r) * uint64_t(w) +
                            full / 2) / full;
        // v is at the precision of the blend and has to be rescaled for another destination. From
        // 8 to 16 bits it is multiplied by 257, so 255 becomes exactly 65535. From 16 to 8 bits
        // 127 is added before dividing, so 65535 gives 65662 / 257 = 255 and still fits the byte.
        if constexpr (Out == -3)
            return float(v) * (P == -1 ? 0.003921569f : 0.000015259022f);
        else if constexpr (Out == P)
            return SampleT<Out>(v);
        else if constexpr (Out == -2)
            return SampleT<Out>(v * 257);
        else
            return SampleT<Out>((v + 127) / 257);
    }
}

} // namespace

// Asks the factory for each combination and confirms the concrete type by dynamic_cast, then
// passes codes outside -1 to -3 and expects a null pointer and one log line per refusal.
TEST(TwoSourceBlend, FactoryMakesEveryMemberAndRefusesOtherCodes)
{
    int made = 0;
    forEachMember([&](auto o, auto a, auto b) {
        constexpr ChannelType Out = decltype(o)::value, S1 = decltype(a)::value, S2 = decltype(b)::value;
        BaseDataProcessing::ptr_t p = createIpol(Out, S1, S2);
        ASSERT_NE(p.get(), nullptr);
        EXPECT_NE((dynamic_cast<DataProcessing_ipol<Out, S1, S2>*>(p.get())), nullptr);
        EXPECT_EQ(p->useCount(), 1) << "the caller's reference is the only one";
        // Index 0 is the destination and 1 and 2 are the sources; indices past them answer 0,
        // which is not a sample code.
        const ChannelType expected[] = {Out, S1, S2, 0, 0};
        for (uint32_t i = 0; i < 5; ++i)
            EXPECT_EQ(p->argumentType(i), expected[i]) << Out << S1 << S2 << " index " << i;
        EXPECT_EQ(p->argumentType(1000), 0);
        EXPECT_FLOAT_EQ(p->parameter, 0.5f);
        ++made;
    });
    EXPECT_EQ(made, 27);

    // Capturing starts after the successful calls, so the four messages counted below belong to
    // the refusals.
    TestSupport::LogCapture capture;
    // The unsupported code sits in the destination, the first source, the second source and the
    // destination again, so a check that skipped one position would show up as a non-null result.
    const ChannelType bad[][3] = {{-4, -1, -1}, {-1, 0, -1}, {-1, -1, -4}, {1, -2, -3}};
    for (const auto& c : bad)
        EXPECT_EQ(createIpol(c[0], c[1], c[2]).get(), nullptr);
    const auto logged = capture.messages();
    ASSERT_EQ(logged.size(), 4u);
    EXPECT_EQ(logged[0].category, "lib.ds");
    EXPECT_EQ(logged[0].text, "( -4, -1, -1 ) unsupported parameters type\n");
    EXPECT_EQ(logged[1].text, "( -1, 0, -1 ) unsupported parameters type\n");
    EXPECT_EQ(logged[3].text, "( 1, -2, -3 ) unsupported parameters type\n");
}

// Follows setParameter() into the stored weight: clamp to 0..1 with NaN taken as 0, scale to the
// precision, round to nearest. It also fixes which weights count as trivial and which shortcut
// classifyTile() picks.
TEST(TwoSourceBlend, WeightFromParameter)
{
    // Precision by source types, whatever the destination.
    static_assert(DataProcessing_ipol<-3, -1, -1>::Precision == -1);
    static_assert(DataProcessing_ipol<-1, -1, -3>::Precision == -1);
    static_assert(DataProcessing_ipol<-3, -3, -1>::Precision == -1);
    static_assert(DataProcessing_ipol<-1, -3, -2>::Precision == -2);
    static_assert(DataProcessing_ipol<-3, -1, -2>::Precision == -2);
    static_assert(DataProcessing_ipol<-1, -3, -3>::Precision == -3);
    int count[3] = {};
    // Precisions -1, -2 and -3 land in slots 0, 1 and 2. The destination is pinned to -1 here, yet
    // the loop still visits each source pair once per destination, which is where the factor 3 in
    // the expected counts comes from.
    forEachMember([&](auto, auto a, auto b) { ++count[-1 - DataProcessing_ipol<-1, decltype(a)::value,
                                                                             decltype(b)::value>::Precision]; });
    EXPECT_EQ(count[0], 3 * 3);
    EXPECT_EQ(count[1], 5 * 3);
    EXPECT_EQ(count[2], 1 * 3);

    DataProcessing_ipol<-1, -1, -1> p8;
    DataProcessing_ipol<-2, -1, -2> p16;
    DataProcessing_ipol<-1, -3, -3> pf;
    // The default parameter 0.5 lies on a tie in both integer precisions and rounds up: 127.5 to
    // 128 and 32767.5 to 32768.
    EXPECT_EQ(p8.weight(), 128);
    EXPECT_EQ(p16.weight(), 32768);
    EXPECT_EQ(pf.weight(), 0.5f);
    EXPECT_FALSE(p8.isTrivial());

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The columns separate the precisions: 0.001 scales to 0.255 at 8 bits, weight 0, but to
    // 65.535 at 16 bits, weight 66. In the same way 0.999 reaches the full 255 at 8 bits and stays
    // below full, at 65469, with 16. The trivial column describes the float weight, so the 16-bit
    // check also looks at w16.
    struct Case {
        float x;
        int w8, w16;
        float wf;
        bool trivial;
    } cases[] = {
        {0.5f, 128, 32768, 0.5f, false},  {-0.2f, 0, 0, 0.0f, true},      {1.7f, 255, 65535, 1.0f, true},
        {0.001f, 0, 66, 0.001f, false},   {nan, 0, 0, 0.0f, true},        {0.0f, 0, 0, 0.0f, true},
        {-0.0f, 0, 0, 0.0f, true},        {1.0f, 255, 65535, 1.0f, true}, {0.999f, 255, 65469, 0.999f, false},
        {std::numeric_limits<float>::infinity(), 255, 65535, 1.0f, true},
    };
    for (const Case& c : cases) {
        p8.setParameter(c.x);
        p16.setParameter(c.x);
        pf.setParameter(c.x);
        EXPECT_EQ(p8.weight(), c.w8) << c.x;
        EXPECT_EQ(p16.weight(), c.w16) << c.x;
        EXPECT_EQ(pf.weight(), c.wf) << c.x;
        // -0.0 compares equal to 0.0, so the weight check above would not notice a negative zero.
        EXPECT_FALSE(std::signbit(pf.weight())) << c.x;
        // Bytes are compared because NaN is not equal to itself and -0.0 is equal to 0.0 under ==.
        EXPECT_TRUE(std::memcmp(&p8.parameter, &c.x, 4) == 0) << "parameter kept as given: " << c.x;
        EXPECT_EQ(p16.isTrivial(), c.trivial || c.w16 == 0 || c.w16 == 65535) << c.x;
        EXPECT_EQ(pf.isTrivial(), c.trivial) << c.x;
    }
    // 0.001 is trivial at 8 bits only.
    p8.setParameter(0.001f);
    EXPECT_TRUE(p8.isTrivial());

    // classifyTile: by weight alone, then by which inputs are uniform.
    const uint8_t u = 7;
    // The answers mean: 1 or 2 takes that source's tile, -1 computes a single value for the whole
    // tile, 0 computes sample by sample. A null pointer says that the source's tile is not
    // uniform. The end weights win even when both tiles are uniform.
    struct Cls {
        float x;
        const void *u1, *u2;
        TileShortcut expected;
    } cls[] = {
        {0.0f, nullptr, nullptr, 1}, {0.0f, &u, &u, 1},       {1.0f, nullptr, &u, 2},     {1.0f, &u, &u, 2},
        {0.5f, &u, &u, -1},          {0.5f, &u, nullptr, 0},   {0.5f, nullptr, &u, 0},     {0.5f, nullptr, nullptr, 0},
    };
    for (const Cls& c : cls) {
        p8.setParameter(c.x);
        EXPECT_EQ(p8.classifyTile(c.u1, c.u2), c.expected) << c.x;
    }
}

// Hand-computed single samples. They call processBlock() directly, so the zero weights are really
// computed here, where applyProcessing() would take a shortcut.
TEST(TwoSourceBlend, WorkedExamples)
{
    // One sample is too narrow for the row kernel, so these values come from the scalar loop and
    // its half-up rounding.
    const BlockExtent one{1, 1};
    {
        DataProcessing_ipol<-1, -1, -1> p; // weight 128
        const uint8_t a = 0, b = 255;
        uint8_t d = 0;
        p.processBlock(&d, &a, &b, &one, 0);
        EXPECT_EQ(d, 128);
    }
    {
        DataProcessing_ipol<-1, -1, -2> p; // weight 32768: v = 32768, then (32768 + 127) / 257
        const uint8_t a = 0;
        const uint16_t b = 65535;
        uint8_t d = 0;
        p.processBlock(&d, &a, &b, &one, 0);
        EXPECT_EQ(d, 127);
    }
    {
        // With two float sources only the result is quantised: the blend gives 0.25, and 0.25 *
        // 255 = 63.75 is stored as 64.
        DataProcessing_ipol<-1, -3, -3> p;
        p.setParameter(0.25f);
        const float a = 0.0f, b = 1.0f;
        uint8_t d = 0;
        p.processBlock(&d, &a, &b, &one, 0);
        EXPECT_EQ(d, 64);
    }
    // Out-of-range floats saturate instead of keeping low bits (1.002 at
    // 8 bits was 0, -0.1 at 16 bits was 58983).
    {
        // 1.002 * 255 = 255.51 rounds to 256, one past what a byte can hold.
        DataProcessing_ipol<-1, -3, -1> p;
        p.setParameter(0.0001f); // weight 0 at 8 bits: the block is source 1 at 8 bits
        const float a = 1.002f;
        const uint8_t b = 0;
        uint8_t d = 0;
        p.processBlock(&d, &a, &b, &one, 0);
        EXPECT_EQ(d, 255);
    }
    {
        DataProcessing_ipol<-2, -3, -2> p;
        p.setParameter(0.0f);
        const float a = -0.1f;
        const uint16_t b = 65535;
        // Starts at 1 so that an untouched destination cannot pass for the expected 0.
        uint16_t d = 1;
        p.processBlock(&d, &a, &b, &one, 0);
        EXPECT_EQ(d, 0);
        const float n = std::numeric_limits<float>::quiet_NaN(), big = 3.0f;
        p.processBlock(&d, &n, &b, &one, 0);
        EXPECT_EQ(d, 0);
        p.processBlock(&d, &big, &b, &one, 0);
        EXPECT_EQ(d, 65535);
    }
    {
        // Here the range is enforced after the blend: 0.5 * 1.5 + 0.5 * 1.5 = 1.5, or 382.5 on the
        // byte scale, is stored as 255. NaN survives the arithmetic and becomes 0 in the final
        // step.
        DataProcessing_ipol<-1, -3, -3> p; // float precision, integer destination
        p.setParameter(0.5f);
        const float a = 1.5f, b = 1.5f, n = std::numeric_limits<float>::quiet_NaN();
        uint8_t d = 0;
        p.processBlock(&d, &a, &b, &one, 0);
        EXPECT_EQ(d, 255);
        p.processBlock(&d, &n, &b, &one, 0);
        EXPECT_EQ(d, 0);
    }
}

// Runs the members over pairs of sample values at eight parameters, once through normal dispatch
// and once forced to the scalar loop, and compares both results with reference(). The fixed seed
// makes a failure repeatable.
TEST(TwoSourceBlend, EveryMemberEqualsTheReferenceOnBothPaths)
{
    ASSERT_GT(Vorla::hasSSE2(), 0) << "the dispatched path needs SSE2 here";
    std::mt19937 rng(1234);
    // Both ends are included because a direct processBlock() call has to be right at zero and full
    // weight too, although applied channels skip it there.
    const float params[] = {0.0f, 0.001f, 0.25f, 0.3f, 0.5f, 0.7f, 0.999f, 1.0f};
    forEachMember([&](auto o, auto sa, auto sb) {
        constexpr ChannelType Out = decltype(o)::value, S1 = decltype(sa)::value, S2 = decltype(sb)::value;
        using Member = DataProcessing_ipol<Out, S1, S2>;
        constexpr bool exhaustive8 = Member::Precision == -1;
        const std::vector<SampleT<S1>> va = sampleValues<S1>(exhaustive8, rng);
        const std::vector<SampleT<S2>> vb = sampleValues<S2>(exhaustive8, rng);
        // Every pair, padded to a multiple of 16 so one flat row takes the
        // dispatch point.
        const size_t n = (va.size() * vb.size() + 15) / 16 * 16;
        // Rounding up turns 100 pairs into 112 samples, for example. The padding keeps the zeros
        // the vectors start with, and those pairs are checked like the others.
        std::vector<SampleT<S1>> a(n);
        std::vector<SampleT<S2>> b(n);
        for (size_t i = 0; i < va.size(); ++i)
            for (size_t j = 0; j < vb.size(); ++j) {
                a[i * vb.size() + j] = va[i];
                b[i * vb.size() + j] = vb[j];
            }
        Member p;
        const BlockExtent flat{int32_t(n), 1};
        for (float x : params) {
            p.setParameter(x);
            std::vector<SampleT<Out>> fast(n), scalar(n);
            const BlendPathCounts before = blendPathCounts();
            p.processBlock(fast.data(), a.data(), b.data(), &flat, 0);
            {
                // The guard forces the scalar loop until this scope closes, so the dispatched call
                // has to come before it.
                ScalarOnly forced;
                p.processBlock(scalar.data(), a.data(), b.data(), &flat, 0);
            }
            const BlendPathCounts after = blendPathCounts();
            // Without these two checks both calls could have taken the same path, and the
            // comparisons below would say nothing about the other one.
            ASSERT_EQ(after.rowKernel - before.rowKernel, 1u);
            ASSERT_EQ(after.scalarLoop - before.scalarLoop, 1u);
            // Each path equals the reference under its own rounding; without
            // float samples the two are the same block.
            constexpr bool anyFloat = Out == -3 || S1 == -3 || S2 == -3;
            for (size_t i = 0; i < n; ++i) {
                // Leaving out the rounding argument means half up, the rule of the scalar loop.
                // The unary plus in the messages prints 8-bit samples as numbers instead of
                // characters.
                const SampleT<Out> expected = reference<Out, S1, S2>(a[i], b[i], p.weight());
                ASSERT_TRUE(sameSample(scalar[i], expected))
                    << "<" << Out << "," << S1 << "," << S2 << "> x " << x << " s1 " << +a[i] << " s2 " << +b[i]
                    << " got " << +scalar[i] << " expected " << +expected;
                const SampleT<Out> kernel = reference<Out, S1, S2>(a[i], b[i], p.weight(), FloatRounding::TiesToEven);
                ASSERT_TRUE(sameSample(fast[i], kernel))
                    << "<" << Out << "," << S1 << "," << S2 << "> x " << x << " kernel: s1 " << +a[i] << " s2 "
                    << +b[i] << " got " << +fast[i] << " expected " << +kernel;
                if (!anyFloat) {
                    ASSERT_EQ(fast[i], scalar[i]) << "the paths differ at " << i;
                }
            }
        }
    });
}

// Pins the rule that picks the path: a width that is a multiple of 16 goes to the row kernel,
// another width sends the whole block to the scalar loop, and the forced flag overrides both. A
// 17-wide block is not split into 16 plus 1.
TEST(TwoSourceBlend, DispatchByBlockShape)
{
    ASSERT_GT(Vorla::hasSSE2(), 0);
    DataProcessing_ipol<-1, -1, -1> p;
    // 0.25 * 255 = 63.75 gives weight 64, the value handed to reference() below. As all three
    // types are 8-bit, one reference serves both paths.
    p.setParameter(0.25f);
    std::vector<uint8_t> a(64 * 4), b(64 * 4);
    for (size_t i = 0; i < a.size(); ++i) {
        a[i] = uint8_t(i * 7);
        b[i] = uint8_t(255 - i * 3);
    }
    struct Case {
        BlockExtent extent;
        bool forced;
        bool kernel;
    } cases[] = {
        {{16, 4}, false, true}, {{64, 4}, false, true},  {{256, 1}, false, true}, {{15, 4}, false, false},
        {{1, 1}, false, false}, {{17, 2}, false, false}, {{16, 4}, true, false},  {{256, 1}, true, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> d(64 * 4, 0xEE);
        const BlendPathCounts before = blendPathCounts();
        {
            // The flag outlasts the call, so it is cleared before the assertions below, where a
            // failure leaves the test early.
            Vorla::forceScalarPathsForTesting(c.forced);
            p.processBlock(d.data(), a.data(), b.data(), &c.extent, 0);
            Vorla::forceScalarPathsForTesting(false);
        }
        const BlendPathCounts after = blendPathCounts();
        EXPECT_EQ(after.rowKernel - before.rowKernel, c.kernel ? 1u : 0u) << c.extent.width << "x" << c.extent.height;
        EXPECT_EQ(after.scalarLoop - before.scalarLoop, c.kernel ? 0u : 1u) << c.extent.width;
        // Rows 64 elements apart; nothing written beyond the block's width.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 64; ++x) {
                const size_t i = size_t(y * 64 + x);
                // A block of height 1 is one continuous run, so 256 x 1 fills all four rows of 64.
                // Taller blocks begin a new row every 64 elements.
                const bool inside = c.extent.height == 1 ? int(i) < c.extent.width
                                                         : x < c.extent.width && y < c.extent.height;
                ASSERT_EQ(d[i], (inside ? reference<-1, -1, -1>(a[i], b[i], 64) : 0xEE))
                    << c.extent.width << "x" << c.extent.height << " at " << x << "," << y;
            }
    }
}

// Applies a member at parameters that clamp to zero or full weight and checks that no block is
// blended: tiles are taken from source 1 or come from the storage conversion of source 2. The
// unchanged path counters are the proof.
TEST(TwoSourceBlend, TrivialWeightsNeverCompute)
{
    // 8-bit source 1 with a uniform tile 1, float source 2 with values out
    // of range and on halves; tiles 0 and 1 are full 64 x 64 tiles.
    const ISize size(150, 70);
    // 150 x 70 makes three columns and two rows of tiles; the last column is 22 samples wide and
    // the last row 6 high.
    std::mt19937 rng(5);
    std::vector<uint8_t> v1(size_t(size.width * size.height));
    std::vector<float> v2(v1.size());
    for (size_t i = 0; i < v1.size(); ++i) {
        v1[i] = uint8_t(rng());
        // 0.5 / 255 and 2.5 / 255 lie on ties at 8 bits, where half up and ties to even differ: 1
        // against 0 and 3 against 2. The random values k / 999 scale to k * 85 / 333, and the odd
        // divisor keeps them off ties.
        const float specials[] = {1.002f, -0.1f, 0.5f / 255, 2.5f / 255, 0.25f};
        v2[i] = i % 3 == 0 ? specials[i / 3 % 5] : float(rng() % 1000) / 999.0f;
    }
    DataChannel a = channelOf(size, -1, v1);
    const uint8_t nine = 9;
    a.setTileUniform(1, &nine);
    const DataChannel b = channelOf(size, -3, v2);

    DataProcessing_ipol<-1, -1, -3> p;
    const ProcessingSource s1{&a, 0, 0}, s2{&b, 0, 0};
    for (float x : {0.0f, -3.0f, 1.0f, 7.0f}) {
        p.setParameter(x);
        // A new destination per parameter, so that a shared tile cannot be left over from the
        // previous round.
        DataChannel d(size, -1);
        ProcessingTarget t = wholeOf(d);
        const BlendPathCounts before = blendPathCounts();
        applyProcessing(&p, &t, &s1, &s2, nullptr);
        const BlendPathCounts after = blendPathCounts();
        EXPECT_EQ(after.rowKernel, before.rowKernel) << x;
        EXPECT_EQ(after.scalarLoop, before.scalarLoop) << x;
        if (x <= 0.0f) {
            EXPECT_EQ(d.tileAt(0), a.tileAt(0)) << "full data tile of source 1 is shared";
            EXPECT_EQ(d.tileAt(1), poolTileOf(1, &nine)) << "uniform tile becomes the pooled tile";
            EXPECT_EQ(pixelsOf<uint8_t>(d), pixelsOf<uint8_t>(a));
        } else {
            // The storage conversion's values, not the blend formula's.
            const DataChannel converted(b, -1);
            // Full tiles convert as whole runs (ties to even: 2.5 / 255
            // gives 2 where the formula gives 3); the narrow edge tile may
            // take the conversion's per-element rounding (half up).
            const std::vector<uint8_t> got = pixelsOf<uint8_t>(d), want = pixelsOf<uint8_t>(converted);
            for (size_t i = 0; i < got.size(); ++i) {
                // Converting one element by itself yields the per-element rounding. The remainder
                // by the width is the column: columns 0 to 127 lie in full-width tiles and must
                // match the whole conversion, while columns 128 to 149 may match either.
                uint8_t single = 0;
                convertMemory(&single, &v2[i], -1, -3, 1);
                if (int(i) % size.width < 128)
                    ASSERT_EQ(got[i], want[i]) << i << " value " << v2[i] << " x " << x;
                else
                    ASSERT_TRUE(got[i] == want[i] || got[i] == single) << i << " value " << v2[i];
            }
        }
    }
}

TEST(TwoSourceBlend, AppliedOverChannelsWithUniformTiles)
{
    // <16-bit, 8-bit, float> at 0.3 over tiles where both, one or neither
    // source is uniform; every pixel equals the reference.
    const ISize size(140, 100);
    std::mt19937 rng(9);
    std::vector<uint8_t> v1(size_t(size.width * size.height));
    std::vector<float> v2(v1.size());
    for (size_t i = 0; i < v1.size(); ++i) {
        v1[i] = uint8_t(rng());
        // At 8 bits k / 4095 scales to k * 17 / 273. The odd divisor keeps these values off ties,
        // so the half-up reference holds whichever path a tile takes.
        v2[i] = float(rng() % 4096) / 4095.0f;
    }
    DataChannel a = channelOf(size, -1, v1);
    DataChannel b = channelOf(size, -3, v2);
    const uint8_t ua = 200;
    const float ub = 0.125f;
    a.setTileUniform(0, &ua); // tile 0: both uniform
    b.setTileUniform(0, &ub);
    a.setTileUniform(1, &ua); // tile 1: source 1 only

    DataProcessing_ipol<-2, -1, -3> p;
    p.setParameter(0.3f);
    DataChannel d(size, -2);
    ProcessingTarget t = wholeOf(d);
    const ProcessingSource s1{&a, 0, 0}, s2{&b, 0, 0};
    applyProcessing(&p, &t, &s1, &s2, nullptr);

    // The sources set 8-bit precision, so 0.125 first becomes 32 (31.875 rounded), and the blended
    // byte is then multiplied by 257 for the 16-bit destination.
    const uint16_t once = reference<-2, -1, -3>(ua, ub, p.weight());
    EXPECT_TRUE(d.isTileUniform(0));
    EXPECT_EQ(d.tileAt(0), poolTileOf(2, &once)) << "computed once, pooled";
    // The inputs are read back from the channels because setTileUniform() made tiles 0 and 1
    // differ from v1 and v2.
    const std::vector<uint8_t> ga = pixelsOf<uint8_t>(a);
    const std::vector<float> gb = pixelsOf<float>(b);
    const std::vector<uint16_t> got = pixelsOf<uint16_t>(d);
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], (reference<-2, -1, -3>(ga[i], gb[i], p.weight()))) << i;
}
