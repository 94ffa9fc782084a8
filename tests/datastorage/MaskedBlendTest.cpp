/*
 * Checks the blend of two sources under a mask in its three weight modes: opacity x mask per pixel
 * (0), the mask alone (1) and one weight for the whole block (2). classifyTile picks the mode from
 * the opacity and the uniform tiles, the next processBlock uses it and puts it back to 0, so every
 * block needs its own classification. Results are compared with maskedBlendReference on two paths,
 * a scalar loop and a row kernel, whose use is counted with blendPathCounts. The last tests run
 * the same decisions through the driver over whole tiles.
 */
#include "datastorage/DataProcessingIpol3.h"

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

// Puts p into blend mode `mode` the way the driver does: mode 1 needs full
// weight and a varying mask, mode 2 a uniform mask tile, mode 0 is where
// every block leaves it.
template <class P>
void enterMode(P& p, int mode)
{
    if (mode == 1) {
        // Three nulls mean that nothing is uniform. This leads to mode 1 only at full weight; at a
        // lower one the mode stays 0 and the check at the end fails.
        p.classifyTile(nullptr, nullptr, nullptr);
    } else if (mode == 2) {
        // Any uniform value that is neither 0 nor full selects mode 2; the
        // block's own first mask element gives the weight.
        const float half = 0.5f;
        const uint16_t mid16 = 100;
        const uint8_t mid8 = 100;
        // The value has to be in the mask's own type, because classifyTile reads the pointer as
        // that type. Argument 3 is the mask.
        const void* value = p.argumentType(3) == -3   ? static_cast<const void*>(&half)
                            : p.argumentType(3) == -2 ? static_cast<const void*>(&mid16)
                                                      : static_cast<const void*>(&mid8);
        p.classifyTile(nullptr, nullptr, value);
    }
    // Nothing is done above for mode 0, so this also catches a mode left behind by an earlier
    // call.
    ASSERT_EQ(p.blendMode(), mode);
}

// One pixel through member <Out, S1, S2, M> at the opacity, in the mode: as
// a 1 x 1 block (the scalar loop) and repeated over a 16-wide block (the
// row kernel when present); both must agree. Returns the 1 x 1 result.
template <ChannelType Out, ChannelType S1, ChannelType S2, ChannelType M>
SampleT<Out> blendOne(int mode, float opacity, SampleT<S1> a, SampleT<S2> b, SampleT<M> m)
{
    DataProcessing_ipol3<Out, S1, S2, M> p;
    p.setParameter(opacity);
    SampleT<Out> one{};
    const BlockExtent single{1, 1}, wide{16, 1};
    // Comes after setParameter, because the classification looks at the weight.
    enterMode(p, mode);
    p.processBlock(&one, &a, &b, &m, &single, 0);
    EXPECT_EQ(p.blendMode(), 0);
    std::vector<SampleT<S1>> va(16, a);
    std::vector<SampleT<S2>> vb(16, b);
    std::vector<SampleT<M>> vm(16, m);
    std::vector<SampleT<Out>> vd(16);
    // The first block has put the mode back to 0, so without entering it again the wide block
    // would run in mode 0.
    enterMode(p, mode);
    p.processBlock(vd.data(), va.data(), vb.data(), vm.data(), &wide, 0);
    EXPECT_EQ(p.blendMode(), 0);
    // All 16 pixels are compared, since a kernel could go wrong in some positions only. The true
    // argument accepts either sign of a float zero.
    for (const SampleT<Out>& v : vd)
        EXPECT_TRUE(sameSample(v, one, true)) << "block path differs: " << +v << " vs " << +one;
    return one;
}

} // namespace

TEST(MaskedBlend, FactoryMakesEveryMemberAndRefusesOtherCodes)
{
    int made = 0;
    forEachTypeCombination<4>([&](auto o, auto a, auto b, auto m) {
        constexpr ChannelType Out = decltype(o)::value, S1 = decltype(a)::value, S2 = decltype(b)::value,
                              M = decltype(m)::value;
        using Member = DataProcessing_ipol3<Out, S1, S2, M>;
        BaseDataProcessing::ptr_t p = createIpol3(Out, S1, S2, M);
        ASSERT_NE(p.get(), nullptr);
        auto* member = dynamic_cast<Member*>(p.get());
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(p->useCount(), 1) << "the caller's reference is the only one";
        const ChannelType expected[] = {Out, S1, S2, M, 0};
        for (uint32_t i = 0; i < 5; ++i)
            EXPECT_EQ(p->argumentType(i), expected[i]) << Out << S1 << S2 << M << " index " << i;
        EXPECT_EQ(p->argumentType(uint32_t(-1)), 0);
        EXPECT_EQ(p->parameter, 1.0f);
        // The default opacity of 1.0 must already have been turned into a full weight at the
        // member's own precision, before any setParameter call.
        EXPECT_EQ(member->weight(), BlendMath::fullWeight<Member::WeightPrecision>());
        EXPECT_EQ(member->blendMode(), 0);
        ++made;
    });
    EXPECT_EQ(made, 81);

    TestSupport::LogCapture capture;
    // The first and the last row are bad only in the mask code, which the message leaves out.
    // Entry 0 therefore shows three codes that are valid by themselves.
    const ChannelType bad[][4] = {{-1, -1, -1, -4}, {-4, -1, -1, -1}, {-1, 0, -1, -1}, {-1, -2, 1, -3}, {-2, -1, -1, 0}};
    for (const auto& c : bad)
        EXPECT_EQ(createIpol3(c[0], c[1], c[2], c[3]).get(), nullptr);
    const auto logged = capture.messages();
    ASSERT_EQ(logged.size(), 5u);
    EXPECT_EQ(logged[0].category, "lib.ds");
    EXPECT_EQ(logged[0].text, "( -1, -1, -1 ) unsupported parameters type\n") << "three codes only";
    EXPECT_EQ(logged[1].text, "( -4, -1, -1 ) unsupported parameters type\n");
    EXPECT_EQ(logged[3].text, "( -1, -2, 1 ) unsupported parameters type\n");
    EXPECT_EQ(logged[4].text, "( -2, -1, -1 ) unsupported parameters type\n");
}

TEST(MaskedBlend, PrecisionsAndWeightFromParameter)
{
    // Per destination type: 7 members at 8 bits, 19 at 16 bits, 1 in float.
    int count[3] = {};
    forEachTypeCombination<3>([&](auto a, auto b, auto m) {
        // Codes -1, -2 and -3 become indexes 0, 1 and 2. The totals fit a simple rule: any 16-bit
        // input gives 16 bits, otherwise any 8-bit input gives 8 bits, and only three floats stay
        // in float. Without a 16-bit type there are 2 x 2 x 2 = 8 triples, one of them all float,
        // which leaves 7, and 27 - 8 = 19.
        ++count[-1 - DataProcessing_ipol3<-1, decltype(a)::value, decltype(b)::value, decltype(m)::value>::WeightPrecision];
    });
    EXPECT_EQ(count[0], 7);
    EXPECT_EQ(count[1], 19);
    EXPECT_EQ(count[2], 1);
    static_assert(DataProcessing_ipol3<-1, -1, -1, -2>::WeightPrecision == -2);
    static_assert(DataProcessing_ipol3<-1, -1, -1, -2>::SourcePrecision == -1);
    static_assert(DataProcessing_ipol3<-3, -3, -3, -1>::WeightPrecision == -1);
    static_assert(DataProcessing_ipol3<-3, -3, -3, -1>::SourcePrecision == -3);

    DataProcessing_ipol3<-1, -1, -1, -1> p8;
    DataProcessing_ipol3<-1, -1, -1, -2> p16;
    DataProcessing_ipol3<-1, -3, -3, -3> pf;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The same opacity can be trivial at one precision and not at another: 0.001 x 255 rounds to
    // 0, so the 8-bit member has nothing to blend, while 0.001 x 65535 rounds to 66.
    struct Case {
        float x;
        int w8, w16;
        float wf;
        bool trivial8, trivial16, trivialF;
    } cases[] = {
        {-0.3f, 0, 0, 0.0f, true, true, true},        {1.7f, 255, 65535, 1.0f, true, true, true},
        {0.5f, 128, 32768, 0.5f, false, false, false}, {nan, 0, 0, 0.0f, true, true, true},
        {1.0f, 255, 65535, 1.0f, true, true, true},    {0.001f, 0, 66, 0.001f, true, false, false},
        {0.0f, 0, 0, 0.0f, true, true, true},
    };
    for (const Case& c : cases) {
        p8.setParameter(c.x);
        p16.setParameter(c.x);
        pf.setParameter(c.x);
        EXPECT_EQ(p8.weight(), c.w8) << c.x;
        EXPECT_EQ(p16.weight(), c.w16) << c.x;
        EXPECT_EQ(pf.weight(), c.wf) << c.x;
        // Compared byte by byte because NaN would fail an ordinary comparison with itself.
        EXPECT_TRUE(std::memcmp(&pf.parameter, &c.x, 4) == 0) << "parameter kept as given: " << c.x;
        EXPECT_EQ(p8.isTrivial(), c.trivial8) << c.x;
        EXPECT_EQ(p16.isTrivial(), c.trivial16) << c.x;
        EXPECT_EQ(pf.isTrivial(), c.trivialF) << c.x;
    }
}

// A null pointer stands for an input that varies over the tile. Results 1 and 2 name the source to
// take over, -1 asks for one computation for the tile and 0 for all its pixels. The mode is set
// only where something is left to compute.
TEST(MaskedBlend, ClassifiesTilesByWeightAndMask)
{
    const uint8_t z8 = 0, f8 = 255, h8 = 128, any = 7;
    struct Case {
        float opacity;
        const void *u1, *u2, *mask;
        TileShortcut expected;
        int mode; // after the call; the mode starts at 0 (-1: not looked at)
    } cases[] = {
        {0.0f, nullptr, nullptr, nullptr, 1, 0}, // weight 0: source 1 whatever the mask
        {0.0f, &any, &any, &h8, 1, 0},
        {0.0f, nullptr, nullptr, &f8, 1, 0},
        {1.0f, nullptr, nullptr, nullptr, 0, 1}, // varying mask, full weight: the mask alone
        {1.0f, &any, &any, nullptr, 0, 1},
        {200.0f / 255, &any, &any, nullptr, 0, 0}, // weight 200: opacity x mask
        {1.0f, nullptr, nullptr, &z8, 1, 0},       // uniform mask 0
        {0.5f, &any, &any, &z8, 1, 0},
        {1.0f, nullptr, nullptr, &f8, 2, 0}, // full mask, full weight
        {0.5f, &any, &any, &f8, -1, 2},      // full mask, half weight: one block weight
        {1.0f, &any, &any, &h8, -1, 2},
        {1.0f, &any, nullptr, &h8, 0, 2},
        {1.0f, nullptr, &any, &h8, 0, 2},
    };
    for (const Case& c : cases) {
        // A new member for each row, because a mode set by one classification stays until a block
        // is processed.
        DataProcessing_ipol3<-2, -1, -1, -1> p;
        p.setParameter(c.opacity);
        EXPECT_EQ(p.classifyTile(c.u1, c.u2, c.mask), c.expected) << c.opacity;
        EXPECT_EQ(p.blendMode(), c.mode) << c.opacity;
    }

    // The uniform 128 tile with full weight and both sources uniform: the
    // driver computes a 1 x 1 block, which takes its weight from that mask
    // element (s1 0, s2 255: 128, written as 32896).
    {
        DataProcessing_ipol3<-2, -1, -1, -1> p;
        const uint8_t s1 = 0, s2 = 255;
        ASSERT_EQ(p.classifyTile(&s1, &s2, &h8), -1);
        uint16_t d = 0;
        const BlockExtent one{1, 1};
        p.processBlock(&d, &s1, &s2, &h8, &one, 0);
        EXPECT_EQ(d, 32896);
        EXPECT_EQ(p.blendMode(), 0);
    }

    // Zero and full in the mask's own type: floats exactly, -0.0 is zero,
    // NaN neither; 16-bit full is 65535.
    {
        DataProcessing_ipol3<-3, -3, -3, -3> p;
        // The last value is the largest float below 1.0. It shows that full is an exact
        // comparison, without tolerance.
        const float nz = -0.0f, one = 1.0f, nan = std::numeric_limits<float>::quiet_NaN(), near1 = 0.99999994f;
        EXPECT_EQ(p.classifyTile(nullptr, nullptr, &nz), 1);
        EXPECT_EQ(p.classifyTile(nullptr, nullptr, &one), 2);
        EXPECT_EQ(p.classifyTile(nullptr, nullptr, &nan), 0);
        // The NaN tile is uniform without being zero or full, so it still selects the block weight
        // although both sources vary.
        EXPECT_EQ(p.blendMode(), 2);
        p.setParameter(0.999f);
        EXPECT_EQ(p.classifyTile(&one, &one, &one), -1) << "full mask but weight below full";
        EXPECT_EQ(p.classifyTile(nullptr, nullptr, &near1), 0);
        DataProcessing_ipol3<-1, -1, -1, -2> q;
        const uint16_t f16 = 65535, f16m = 65534;
        EXPECT_EQ(q.classifyTile(nullptr, nullptr, &f16), 2);
        // One step below full is no longer source 2, although 65534 would become 255 at the 8 bits
        // of the sources.
        EXPECT_EQ(q.classifyTile(nullptr, nullptr, &f16m), 0);
    }
}

TEST(MaskedBlend, WorkedExamples)
{
    const float half = 0.5f; // weight 128, 32768 or 0.5
    // 8-bit destination.
    EXPECT_EQ((blendOne<-1, -1, -1, -1>(1, 1.0f, 0, 255, 128)), 128);
    EXPECT_EQ((blendOne<-1, -1, -1, -2>(1, 1.0f, 0, 255, 65535)), 255);
    // The weight is 32768 at 16 bits and so is the blended value; narrowing gives (32768 + 127) /
    // 257 = 127, not 128.
    EXPECT_EQ((blendOne<-1, -1, -1, -2>(0, half, 0, 255, 65535)), 127);
    // The same 127 by another route: the block weight 32768 is first brought to the sources' 8
    // bits, which gives 127, and 0 and 255 are blended by that.
    EXPECT_EQ((blendOne<-1, -1, -1, -2>(2, half, 0, 255, 65535)), 127);

    // 16-bit destination.
    EXPECT_EQ((blendOne<-2, -1, -1, -1>(1, 1.0f, 0, 255, 128)), 32896);
    EXPECT_EQ((blendOne<-2, -1, -1, -1>(0, half, 0, 255, 255)), 32896);
    // In mode 1 the mask is reduced to the 8 bits of the sources: 1000 becomes 4, and 4 x 257 =
    // 1028. Mode 0 on the next line works at the 16 bits of the mask and keeps 1000. The modes are
    // therefore not interchangeable, even at full weight.
    EXPECT_EQ((blendOne<-2, -1, -1, -2>(1, 1.0f, 0, 255, 1000)), 1028);
    EXPECT_EQ((blendOne<-2, -1, -1, -2>(0, 1.0f, 0, 255, 1000)), 1000);
    EXPECT_EQ((blendOne<-2, -1, -1, -2>(0, half, 0, 255, 65535)), 32768);
    // Again the 8-bit block weight, widened at the end: 127 x 257 = 32639, against 32768 in mode
    // 0.
    EXPECT_EQ((blendOne<-2, -1, -1, -2>(2, half, 0, 255, 65535)), 32639);
    EXPECT_EQ((blendOne<-2, -2, -2, -1>(1, 1.0f, 1000, 60000, 128)), 30616);
    // The product of the weights is 32768 x 32896 / 65535, rounded to 16448, and blending 1000 and
    // 60000 by it gives 15808.
    EXPECT_EQ((blendOne<-2, -2, -2, -1>(0, half, 1000, 60000, 128)), 15808);
    EXPECT_EQ((blendOne<-2, -2, -2, -3>(1, 1.0f, 0, 65535, 0.5f)), 32768);
    EXPECT_EQ((blendOne<-2, -3, -3, -1>(1, 1.0f, 0.25f, 1.0f, 100)), 35659);
    EXPECT_EQ((blendOne<-2, -3, -3, -1>(2, 1.0f, 0.25f, 1.0f, 100)), 35659);
    // Mode 0 takes the float sources at the 8-bit weight precision: 0.25 becomes 64, the blend of
    // 64 and 255 by 100 is 139, and 139 x 257 = 35723. Mode 1 stays in float: 0.25 + 0.75 x 100 /
    // 255 = 0.54412, which is 35659.
    EXPECT_EQ((blendOne<-2, -3, -3, -1>(0, 1.0f, 0.25f, 1.0f, 100)), 35723);
    EXPECT_EQ((blendOne<-2, -3, -3, -3>(1, 1.0f, 0.25f, 0.75f, 0.5f)), 32768);

    // Float destination: integer results times the 1/255 or 1/65535 float.
    EXPECT_EQ((blendOne<-3, -1, -1, -1>(1, 1.0f, 0, 255, 128)), 0.501960814f);
    EXPECT_EQ((blendOne<-3, -1, -1, -1>(0, half, 0, 255, 255)), 0.501960814f);
    EXPECT_EQ((blendOne<-3, -1, -1, -1>(2, half, 0, 255, 255)), 0.501960814f);
    EXPECT_EQ((blendOne<-3, -1, -1, -1>(1, 1.0f, 0, 255, 3)), 0.0117647070f);
    EXPECT_NE(0.0117647070f, 3.0f / 255.0f) << "a product, not the correctly rounded quotient";
    EXPECT_EQ((blendOne<-3, -1, -1, -1>(1, 1.0f, 0, 255, 255)), 1.0f);
    EXPECT_EQ((blendOne<-3, -1, -1, -2>(1, 1.0f, 0, 255, 1000)), 0.0156862754f);
    EXPECT_EQ((blendOne<-3, -1, -1, -2>(0, 1.0f, 0, 255, 1000)), 0.0152590219f);
    EXPECT_EQ((blendOne<-3, -1, -1, -2>(0, half, 0, 255, 65535)), 0.500007629f);
    EXPECT_EQ((blendOne<-3, -1, -1, -2>(2, half, 0, 255, 65535)), 0.498039246f);
    EXPECT_EQ((blendOne<-3, -2, -2, -1>(1, 1.0f, 1000, 60000, 128)), 0.467170209f);
    EXPECT_EQ((blendOne<-3, -2, -2, -1>(0, half, 1000, 60000, 128)), 0.241214618f);
    EXPECT_EQ((blendOne<-3, -2, -2, -3>(1, 1.0f, 0, 65535, 0.5f)), 0.500007629f);
    EXPECT_EQ((blendOne<-3, -2, -2, -2>(1, 1.0f, 0, 65535, 65535)), 1.0f);
    EXPECT_EQ((blendOne<-3, -3, -3, -1>(1, 1.0f, 0.25f, 1.0f, 100)), 0.544117689f);
    EXPECT_EQ((blendOne<-3, -3, -3, -1>(2, 1.0f, 0.25f, 1.0f, 100)), 0.544117689f);
    EXPECT_EQ((blendOne<-3, -3, -3, -1>(0, 1.0f, 0.25f, 1.0f, 100)), 0.545098066f);
    EXPECT_EQ((blendOne<-3, -3, -3, -1>(1, 1.0f, 0.25f, 1.5f, 255)), 1.5f) << "float lerp is not clamped";
    EXPECT_EQ((blendOne<-3, -3, -3, -1>(0, 1.0f, 0.25f, 1.5f, 255)), 1.0f) << "1.5 saturates at 8 bits";
    EXPECT_EQ((blendOne<-3, -3, -3, -2>(1, 1.0f, 0.25f, 1.0f, 32768)), 0.625005722f);
    // 0.25 is taken as 16384 and the blend gives 40960, so the result is 40960 / 65535. The float
    // path above differs in the sixth decimal.
    EXPECT_EQ((blendOne<-3, -3, -3, -2>(0, 1.0f, 0.25f, 1.0f, 32768)), 0.625009537f);
    EXPECT_EQ((blendOne<-3, -3, -3, -3>(1, 1.0f, 0.25f, 0.75f, 0.5f)), 0.5f);
    // 0.25 + 0.5 x 1.5 = 1.0. A weight above 1 runs past source 2 instead of stopping at 0.75.
    EXPECT_EQ((blendOne<-3, -3, -3, -3>(1, 1.0f, 0.25f, 0.75f, 1.5f)), 1.0f) << "the weight is not clamped";
    EXPECT_EQ((blendOne<-3, -3, -3, -3>(0, half, 0.25f, 0.75f, 0.5f)), 0.375f);
    EXPECT_EQ((blendOne<-3, -3, -3, -3>(2, half, 0.25f, 0.75f, 0.5f)), 0.375f);
    for (int mode : {0, 1, 2}) {
        const float z = blendOne<-3, -3, -3, -3>(mode, 1.0f, -0.0f, -0.0f, 0.5f);
        EXPECT_EQ(z, 0.0f);
        // The comparison above treats both zeros as equal, so the sign bit needs a check of its
        // own. blendOne returns the 1 x 1 result, so this holds for the scalar loop.
        EXPECT_FALSE(std::signbit(z)) << "the loop stores +0.0, mode " << mode;
    }

    // Saturation of float samples taken at 8 or 16 bits (mask 0: source 1).
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 1.002 x 255 rounds to 256, one more than a byte can hold; without saturation it would wrap
    // to 0.
    EXPECT_EQ((blendOne<-1, -3, -1, -1>(1, 1.0f, 1.002f, 0, 0)), 255);
    EXPECT_EQ((blendOne<-2, -3, -2, -1>(1, 1.0f, -0.1f, 0, 0)), 0);
    EXPECT_EQ((blendOne<-2, -3, -2, -1>(1, 1.0f, nan, 0, 0)), 0);
    EXPECT_EQ((blendOne<-2, -3, -2, -1>(1, 1.0f, 1.5f, 0, 0)), 65535);
    EXPECT_EQ((blendOne<-2, -1, -1, -3>(1, 1.0f, 0, 255, nan)), 0) << "a NaN mask weighs 0";
    EXPECT_EQ((blendOne<-2, -1, -1, -3>(0, 1.0f, 0, 255, 2.0f)), 65535) << "mask 2.0 saturates to full";
}

namespace {

// Every mode at each opacity over the given (s1, s2, mask) triples: each
// path equals the reference under its own rounding (the loop rounds floats
// half up, the vector kernels tie to even), the sign of a float zero left
// free on the dispatched path; without float samples both paths give the
// same block. Mode 2 takes one mask value per block, so it runs one block
// per value of `blockMasks`.
template <ChannelType Out, ChannelType S1, ChannelType S2, ChannelType M>
void checkAgainstReference(const std::vector<SampleT<S1>>& a, const std::vector<SampleT<S2>>& b,
                           const std::vector<SampleT<M>>& m, const std::vector<SampleT<M>>& blockMasks,
                           const std::vector<float>& opacities)
{
    using Member = DataProcessing_ipol3<Out, S1, S2, M>;
    // The two paths may differ only in how they round floats, so a member with no float type
    // anywhere has to match bit for bit.
    constexpr bool anyFloat = Out == -3 || S1 == -3 || S2 == -3 || M == -3;
    const size_t n = a.size();
    // The flat block has to suit the row kernel, which is not used for widths such as 17 or 63;
    // otherwise the path counts below would be wrong.
    ASSERT_EQ(n % 16, 0u);
    const BlockExtent flat{int32_t(n), 1};
    Member p;
    std::vector<SampleT<Out>> fast(n), scalar(n);
    std::vector<SampleT<M>> uniform(n);
    for (float x : opacities) {
        p.setParameter(x);
        for (int mode : {0, 1, 2}) {
            // Mode 1 needs full weight. At weight 0 classifyTile answers source 1 before looking
            // at the mask, so mode 2 could not be entered and enterMode would fail.
            if ((mode == 1 && !(x >= 1.0f)) || (mode == 2 && p.weight() == 0))
                continue; // the classification never gives these
            // With an empty blockMasks this is 0 for mode 2, which lets a caller leave that mode
            // out.
            const size_t blocks = mode == 2 ? blockMasks.size() : 1;
            for (size_t k = 0; k < blocks; ++k) {
                const SampleT<M>* mask = m.data();
                if (mode == 2) {
                    // The whole block is filled although only the first element gives the weight,
                    // because the reference below reads mask[i] for each pixel.
                    std::fill(uniform.begin(), uniform.end(), blockMasks[k]);
                    mask = uniform.data();
                }
                const BlendPathCounts before = blendPathCounts();
                enterMode(p, mode);
                p.processBlock(fast.data(), a.data(), b.data(), mask, &flat, 0);
                {
                    // The inner braces limit how long the scalar path is forced, so the next round
                    // can use the row kernel again. The mode is entered anew because the block
                    // before has reset it.
                    ScalarOnly forced;
                    enterMode(p, mode);
                    p.processBlock(scalar.data(), a.data(), b.data(), mask, &flat, 0);
                }
                const BlendPathCounts after = blendPathCounts();
                // Shows that each call took the path it was meant to take. Without the counts,
                // both runs could use the same loop and still agree.
                ASSERT_EQ(after.rowKernel - before.rowKernel, 1u);
                ASSERT_EQ(after.scalarLoop - before.scalarLoop, 1u);
                ASSERT_EQ(p.blendMode(), 0);
                for (size_t i = 0; i < n; ++i) {
                    // The member's own weight goes in, not the opacity, so this checks the blend
                    // alone; turning an opacity into a weight is tested separately.
                    const SampleT<Out> expected =
                        maskedBlendReference<Out, S1, S2, M>(mode, a[i], b[i], mask[i], p.weight());
                    ASSERT_TRUE(sameSample(scalar[i], expected))
                        << "<" << Out << "," << S1 << "," << S2 << "," << M << "> mode " << mode << " opacity " << x
                        << " s1 " << +a[i] << " s2 " << +b[i] << " m " << +mask[i] << " got " << +scalar[i]
                        << " expected " << +expected;
                    // A second expected value for the kernel, because a float that lands exactly
                    // halfway rounds up in the loop and to the even neighbour here: 0.5 x 255 =
                    // 127.5 gives 128 in both, 126.5 would give 127 and 126.
                    const SampleT<Out> kernel = maskedBlendReference<Out, S1, S2, M>(
                        mode, a[i], b[i], mask[i], p.weight(), FloatRounding::TiesToEven);
                    ASSERT_TRUE(sameSample(fast[i], kernel, true))
                        << "<" << Out << "," << S1 << "," << S2 << "," << M << "> mode " << mode << " opacity " << x
                        << " dispatched: s1 " << +a[i] << " s2 " << +b[i] << " m " << +mask[i] << " got " << +fast[i]
                        << " expected " << +kernel;
                    if (!anyFloat) {
                        ASSERT_EQ(fast[i], scalar[i]) << "mode " << mode << ": the paths differ at " << i;
                    }
                }
            }
        }
    }
}

} // namespace

// The same samples run through all 81 type combinations, both paths and each mode that an opacity
// allows. Opacity 0.001 is there because it weighs 0 at 8 bits and 66 at 16 bits.
TEST(MaskedBlend, EveryMemberEqualsTheReferenceOnBothPaths)
{
    ASSERT_GT(Vorla::hasSSE2(), 0) << "the dispatched path needs SSE2 here";
    std::mt19937 rng(83);
    const std::vector<float> opacities = {0.0f, 0.001f, 0.3f, 0.5f, 0.999f, 1.0f};
    forEachTypeCombination<4>([&](auto o, auto sa, auto sb, auto sm) {
        constexpr ChannelType Out = decltype(o)::value, S1 = decltype(sa)::value, S2 = decltype(sb)::value,
                              M = decltype(sm)::value;
        // Every combination of the edge values, then random picks from the
        // full sample tables.
        const auto ea = edgeValues<S1>();
        const auto eb = edgeValues<S2>();
        const auto em = edgeValues<M>();
        const auto ta = sampleValues<S1>(true, rng);
        const auto tb = sampleValues<S2>(true, rng);
        const auto tm = sampleValues<M>(true, rng);
        std::vector<SampleT<S1>> a;
        std::vector<SampleT<S2>> b;
        std::vector<SampleT<M>> m;
        for (auto x : ea)
            for (auto y : eb)
                for (auto z : em) {
                    a.push_back(x);
                    b.push_back(y);
                    m.push_back(z);
                }
        // Fills up to at least 4096 pixels and then to a multiple of 16, which
        // checkAgainstReference insists on. If the edge combinations already exceed 4096, only the
        // rounding up remains.
        while (a.size() < 4096 || a.size() % 16 != 0) {
            a.push_back(ta[rng() % ta.size()]);
            b.push_back(tb[rng() % tb.size()]);
            m.push_back(tm[rng() % tm.size()]);
        }
        // Mode 2 runs a block for each value, so it gets the edges and eight random picks instead
        // of the full table.
        std::vector<SampleT<M>> blockMasks = em;
        for (int i = 0; i < 8; ++i)
            blockMasks.push_back(tm[rng() % tm.size()]);
        checkAgainstReference<Out, S1, S2, M>(a, b, m, blockMasks, opacities);
    });
}

TEST(MaskedBlend, EveryEightBitTripleOfTheEightBitMember)
{
    // All (s1, s2, mask) triples: one flat block per s1 value.
    std::vector<uint8_t> a(65536), b(65536), m(65536);
    std::vector<uint8_t> blockMasks;
    // Steps of 15 from 0 to 255 give 18 values and include both ends; 128 and 254 are added for
    // the middle and for one below full.
    for (int i = 0; i < 256; i += 15)
        blockMasks.push_back(uint8_t(i));
    blockMasks.push_back(128);
    blockMasks.push_back(254);
    for (int s1 = 0; s1 < 256; ++s1) {
        for (int i = 0; i < 65536; ++i) {
            a[size_t(i)] = uint8_t(s1);
            b[size_t(i)] = uint8_t(i >> 8);
            m[size_t(i)] = uint8_t(i);
        }
        // Mode 2 costs 20 blocks per opacity, so it runs for 16 of the 256 values of s1 only; the
        // others pass an empty list and check modes 0 and 1. Mode 1 itself takes part only at
        // opacity 1.0.
        checkAgainstReference<-1, -1, -1, -1>(a, b, m, s1 % 17 == 0 ? blockMasks : std::vector<uint8_t>{},
                                              {0.2f, 0.5f, 0.8f, 1.0f});
        // An assertion in the helper ends the helper only, so without this the loop would go on
        // and report further mismatches.
        if (::testing::Test::HasFatalFailure())
            return;
    }
    // Mode 2 over every (s1, s2) pair for every block mask value at two
    // opacities.
    for (int s = 0; s < 65536; ++s) {
        // The index now holds s1 in the high byte and s2 in the low one. The mask keeps its
        // contents from the loop above; modes 0 and 1 read it, while mode 2 fills its own.
        a[size_t(s)] = uint8_t(s >> 8);
        b[size_t(s)] = uint8_t(s);
    }
    std::vector<uint8_t> every(256);
    for (int i = 0; i < 256; ++i)
        every[size_t(i)] = uint8_t(i);
    checkAgainstReference<-1, -1, -1, -1>(a, b, m, every, {0.37f, 1.0f});
}

// The row kernel is expected for 16 x 4, 32 x 2, 64 x 4 and 256 x 1, and the scalar loop for
// widths 1, 8, 17 and 63 or when forced. Both must write the same pixels and nothing outside the
// block.
TEST(MaskedBlend, DispatchByBlockShape)
{
    ASSERT_GT(Vorla::hasSSE2(), 0);
    // <-1,-1,-1,-2> in mode 2 blends at 8 bits by a 16-bit block weight:
    // the case the row kernel must bring to the sources' precision.
    DataProcessing_ipol3<-1, -1, -1, -2> p;
    // Gives the 16-bit weight 32768 that the reference below is called with. Being under full, it
    // also rules out mode 1, so the loop covers modes 0 and 2 only.
    p.setParameter(0.5f);
    std::vector<uint8_t> a(64 * 4), b(64 * 4);
    std::vector<uint16_t> m(64 * 4, 65535);
    for (size_t i = 0; i < a.size(); ++i) {
        a[i] = uint8_t(i * 7);
        b[i] = uint8_t(255 - i * 3);
    }
    struct Case {
        BlockExtent extent;
        bool forced;
        bool kernel;
    } cases[] = {
        {{16, 4}, false, true},  {{32, 2}, false, true},  {{64, 4}, false, true},  {{256, 1}, false, true},
        {{1, 1}, false, false},  {{8, 4}, false, false},  {{17, 2}, false, false}, {{63, 3}, false, false},
        {{16, 4}, true, false},  {{256, 1}, true, false},
    };
    for (int mode : {0, 2}) {
        for (const Case& c : cases) {
            std::vector<uint8_t> d(64 * 4, 0xEE);
            const BlendPathCounts before = blendPathCounts();
            enterMode(p, mode);
            Vorla::forceScalarPathsForTesting(c.forced);
            p.processBlock(d.data(), a.data(), b.data(), m.data(), &c.extent, 0);
            // The switch is global, so it is turned off before any check; a failing assertion
            // would otherwise leave it on for later tests.
            Vorla::forceScalarPathsForTesting(false);
            const BlendPathCounts after = blendPathCounts();
            EXPECT_EQ(after.rowKernel - before.rowKernel, c.kernel ? 1u : 0u) << c.extent.width << "x" << c.extent.height;
            EXPECT_EQ(after.scalarLoop - before.scalarLoop, c.kernel ? 0u : 1u) << c.extent.width;
            EXPECT_EQ(p.blendMode(), 0);
            // Rows 64 elements apart; nothing written beyond the block.
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 64; ++x) {
                    const size_t i = size_t(y * 64 + x);
                    // A block of height 1 is one flat run that may be longer than a row of 64: 256
                    // x 1 fills the whole buffer. Higher blocks start each row 64 elements further
                    // on.
                    const bool inside = c.extent.height == 1 ? int(i) < c.extent.width
                                                             : x < c.extent.width && y < c.extent.height;
                    const uint8_t want = inside ? maskedBlendReference<-1, -1, -1, -2>(mode, a[i], b[i], m[i], 32768)
                                                : uint8_t(0xEE);
                    ASSERT_EQ(d[i], want) << "mode " << mode << " " << c.extent.width << "x" << c.extent.height
                                          << " at " << x << "," << y;
                }
        }
    }
    // Mode 2 with W != D: a uniform full mask at half opacity gives the
    // 8-bit weight 127 on both paths (0 and 255: 127).
    EXPECT_EQ((blendOne<-1, -1, -1, -2>(2, 0.5f, 0, 255, 65535)), 127);
    // Float sources do not reduce the block weight to 8 bits: 32768 / 65535 is used as it is,
    // where the 8-bit sources above ended at 127.
    EXPECT_EQ((blendOne<-3, -3, -3, -2>(2, 0.5f, 0.0f, 1.0f, 65535)), 0.500007629f);
    EXPECT_EQ((blendOne<-3, -3, -3, -1>(2, 0.5f, 0.0f, 1.0f, 255)), 128 * c255());

    // Empty blocks write nothing and still leave mode 0.
    for (BlockExtent e : {BlockExtent{16, 0}, BlockExtent{0, 3}, BlockExtent{-16, 2}, BlockExtent{16, -1}}) {
        std::vector<uint8_t> d(64 * 4, 0xEE);
        // Starts from mode 2 so that the reset can be seen; from mode 0 the check after an empty
        // block would prove nothing.
        enterMode(p, 2);
        p.processBlock(d.data(), a.data(), b.data(), m.data(), &e, 0);
        EXPECT_EQ(p.blendMode(), 0);
        EXPECT_EQ(d, std::vector<uint8_t>(64 * 4, 0xEE));
    }
}

// ---- Through the three-input driver ----

TEST(MaskedBlend, DriverShortcutsAtTrivialWeights)
{
    // Full data tiles everywhere (no uniform input), 128 x 64: two tiles.
    const ISize size(128, 64);
    std::mt19937 rng(7);
    std::vector<uint8_t> v1(size_t(size.width * size.height)), v2(v1.size()), vm(v1.size());
    for (size_t i = 0; i < v1.size(); ++i) {
        v1[i] = uint8_t(rng());
        v2[i] = uint8_t(rng());
        // Mask samples stay between 1 and 254, so neither a mask of 0 nor a full one can cause the
        // shortcuts below; they must come from the weight or from the tiles set to 255.
        vm[i] = uint8_t(1 + rng() % 254);
    }
    const DataChannel a = channelOf(size, -1, v1), b = channelOf(size, -1, v2), mask = channelOf(size, -1, vm);
    const ProcessingSource s1{&a, 0, 0}, s2{&b, 0, 0}, sm{&mask, 0, 0};

    // Weight 0: source 1 in the destination type by the storage
    // conversion, never computed.
    {
        DataProcessing_ipol3<-1, -1, -1, -1> same;
        DataProcessing_ipol3<-2, -1, -1, -1> wider;
        same.setParameter(0.0f);
        wider.setParameter(0.0f);
        DataChannel d8(size, -1), d16(size, -2);
        ProcessingTarget t8 = wholeOf(d8), t16 = wholeOf(d16);
        const BlendPathCounts before = blendPathCounts();
        applyProcessing(&same, &t8, &s1, &s2, &sm, nullptr);
        applyProcessing(&wider, &t16, &s1, &s2, &sm, nullptr);
        const BlendPathCounts after = blendPathCounts();
        // The sum of both counters is unchanged, so neither path ran for either member.
        EXPECT_EQ(after.rowKernel + after.scalarLoop, before.rowKernel + before.scalarLoop);
        EXPECT_EQ(d8.tileAt(0), a.tileAt(0)) << "shared, not copied";
        EXPECT_EQ(d8.tileAt(1), a.tileAt(1));
        // The tile cannot be shared when the types differ, so the result is compared with a direct
        // conversion of the whole channel.
        EXPECT_EQ(pixelsOf<uint16_t>(d16), pixelsOf<uint16_t>(DataChannel(a, -2)));
    }

    // Full weight over a uniform full mask: source 2's tiles, shared.
    {
        DataChannel full = mask;
        const uint8_t v255 = 255;
        full.setTileUniform(0, &v255);
        full.setTileUniform(1, &v255);
        const ProcessingSource sf{&full, 0, 0};
        DataProcessing_ipol3<-1, -1, -1, -1> p;
        DataChannel d(size, -1);
        ProcessingTarget t = wholeOf(d);
        applyProcessing(&p, &t, &s1, &s2, &sf, nullptr);
        EXPECT_EQ(d.tileAt(0), b.tileAt(0));
        EXPECT_EQ(d.tileAt(1), b.tileAt(1));
    }

    // Full weight over a varying mask with varying sources: the mask alone
    // weighs each pixel (group B, 16-bit destination: m 1000 gives 1028,
    // where opacity x mask would give 1000).
    {
        std::vector<uint8_t> zeros(v1.size(), 0), ones(v1.size(), 255);
        std::vector<uint16_t> m16(v1.size());
        // Every odd pixel gets the worked value 1000 and the even ones random values, which keeps
        // the mask varying and so leads to mode 1.
        for (size_t i = 0; i < m16.size(); ++i)
            m16[i] = i % 2 ? 1000 : uint16_t(rng());
        zeros[1] = 1; // keep the tiles from being uniform
        ones[1] = 254;
        const DataChannel z = channelOf(size, -1, zeros), o = channelOf(size, -1, ones), mk = channelOf(size, -2, m16);
        const ProcessingSource sz{&z, 0, 0}, so{&o, 0, 0}, smk{&mk, 0, 0};
        DataProcessing_ipol3<-2, -1, -1, -2> p;
        DataChannel d(size, -2);
        ProcessingTarget t = wholeOf(d);
        applyProcessing(&p, &t, &sz, &so, &smk, nullptr);
        const std::vector<uint16_t> got = pixelsOf<uint16_t>(d);
        // Pixel 3 is the first odd one with sources still at 0 and 255, since pixel 1 was changed
        // above. 1000 narrows to 4, and 4 x 257 = 1028.
        EXPECT_EQ(got[3], 1028);
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], (maskedBlendReference<-2, -1, -1, -2>(1, zeros[i], ones[i], m16[i], 65535))) << i;
    }
}

// Each tile takes a different way through the classification, and the path counters together with
// the pixels show which. The mode must not leak from one tile to the next: tile 1 needs mode 2 and
// tile 2 needs mode 0.
TEST(MaskedBlend, DriverOverUniformAndVaryingTiles)
{
    // <16-bit, 8-bit, float, 8-bit mask> at opacity 0.6 over four tiles:
    // 0 all uniform (mask 128), 1 uniform mask over varying sources,
    // 2 varying mask, 3 uniform mask 0.
    const ISize size(256, 64);
    std::mt19937 rng(11);
    std::vector<uint8_t> v1(size_t(size.width * size.height)), vm(v1.size());
    std::vector<float> v2(v1.size());
    for (size_t i = 0; i < v1.size(); ++i) {
        v1[i] = uint8_t(rng());
        // Values k / 4095 cover 0 to 1 with both ends. None of them lies exactly halfway between
        // two steps at 8 or 16 bits, since 2 x k x 255 is even and 4095 times an odd number is
        // not. The kernel's rounding and the reference's then agree.
        v2[i] = float(rng() % 4096) / 4095.0f;
        vm[i] = uint8_t(rng());
    }
    DataChannel a = channelOf(size, -1, v1), b = channelOf(size, -3, v2), mask = channelOf(size, -1, vm);
    const uint8_t ua = 200, m128 = 128, m0 = 0;
    const float ub = 0.125f;
    // Only the mask is uniform in tiles 1 and 3. Tile 1 still has to be computed for each pixel
    // because its sources vary, while tile 3 needs no computation, as a mask of 0 settles it.
    a.setTileUniform(0, &ua);
    b.setTileUniform(0, &ub);
    mask.setTileUniform(0, &m128);
    mask.setTileUniform(1, &m128);
    mask.setTileUniform(3, &m0);

    DataProcessing_ipol3<-2, -1, -3, -1> p;
    p.setParameter(0.6f);
    DataChannel d(size, -2);
    ProcessingTarget t = wholeOf(d);
    const ProcessingSource s1{&a, 0, 0}, s2{&b, 0, 0}, sm{&mask, 0, 0};
    const BlendPathCounts before = blendPathCounts();
    applyProcessing(&p, &t, &s1, &s2, &sm, nullptr);
    const BlendPathCounts after = blendPathCounts();
    // Tile 0 as one 1 x 1 block, tiles 1 and 2 as one flat block each.
    EXPECT_EQ(after.scalarLoop - before.scalarLoop, 1u);
    EXPECT_EQ(after.rowKernel - before.rowKernel, 2u);
    EXPECT_EQ(p.blendMode(), 0);

    // Mode 2, because the uniform 128 is neither zero nor full. The weight for opacity 0.6 is 153,
    // and 153 x 128 / 255 rounds to a block weight of 77.
    const uint16_t once = maskedBlendReference<-2, -1, -3, -1>(2, ua, ub, m128, p.weight());
    EXPECT_EQ(d.tileAt(0), poolTileOf(2, &once)) << "computed once, pooled";
    // Read back from the channels, since the uniform tiles have replaced part of v1, v2 and vm.
    const std::vector<uint8_t> ga = pixelsOf<uint8_t>(a), gm = pixelsOf<uint8_t>(mask);
    const std::vector<float> gb = pixelsOf<float>(b);
    const std::vector<uint16_t> got = pixelsOf<uint16_t>(d), converted = pixelsOf<uint16_t>(DataChannel(a, -2));
    for (size_t i = 0; i < got.size(); ++i) {
        const int tile = int(i) % size.width / 64;
        if (tile == 3) {
            ASSERT_EQ(got[i], converted[i]) << "mask 0: source 1 " << i;
            continue;
        }
        // The varying mask of tile 2 stays in mode 0 because 0.6 is below full weight. Tiles 0 and
        // 1 have a uniform 128 and use the block weight.
        const int mode = tile == 2 ? 0 : 2;
        ASSERT_EQ(got[i], (maskedBlendReference<-2, -1, -3, -1>(mode, ga[i], gb[i], gm[i], p.weight()))) << i;
    }
}
