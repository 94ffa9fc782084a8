// The blend kernels called directly: the vector core's shortcuts and
// conversions against plain arithmetic, exhaustively where the domain
// allows, and every member of the three families (by one weight, by the
// mask, by opacity x mask) against the shared reference under the kernels'
// rounding (ties to even, saturating), over block shapes, row tails,
// misaligned planes and a block blended in place.

#include "datastorage/BlendKernelCore.h"
#include "datastorage/BlendKernels.h"

#include "BlendTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

using namespace Vorla::DataStorage;
using namespace Vorla::DataStorage::BlendSimd;

namespace {

using namespace BlendTest;

constexpr FloatRounding kKernel = FloatRounding::TiesToEven;

// Runs part(begin, end) over [0, n) split among a few threads; every part
// returns false on its first mismatch, and the first failing part's message
// is kept.
template <class Part>
std::string inParallel(uint64_t n, Part part)
{
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::string> failures(threads);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&, t] { part(n * t / threads, n * (t + 1) / threads, failures[t]); });
    for (std::thread& th : pool)
        th.join();
    for (const std::string& f : failures)
        if (!f.empty())
            return f;
    return {};
}

template <class T>
std::vector<T> lanes(__m128i v)
{
    std::vector<T> out(16 / sizeof(T));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out.data()), v);
    return out;
}

Floats16 floatsOf(const float* f)
{
    return {{_mm_loadu_ps(f), _mm_loadu_ps(f + 4), _mm_loadu_ps(f + 8), _mm_loadu_ps(f + 12)}};
}

// The vector conversions of one float each (lane 0 of a step).
uint32_t vectorTo8(float x)
{
    float f[16] = {x};
    return lanes<uint8_t>(floatsTo8(floatsOf(f)).v)[0];
}
uint32_t vectorTo16(float x)
{
    float f[16] = {x};
    return lanes<uint16_t>(floatsTo16(floatsOf(f)).lo)[0];
}

// Float to integer as the kernels define it, written plainly: NaN and
// everything at or below zero give 0, everything at or above full gives
// full, the rest x x full rounded to nearest with ties to even (adding and
// taking away 2^23 rounds a float of 0..2^22 to an integer that way).
inline uint32_t modelQuantise(float x, float full)
{
    if (std::isnan(x))
        return 0;
    const float p = x * full;
    if (!(p > 0.0f))
        return 0;
    if (p >= full)
        return uint32_t(full);
    const float rounded = (p + 8388608.0f) - 8388608.0f;
    return uint32_t(rounded);
}

} // namespace

// ---- Shortcuts and conversions ----

TEST(BlendKernelCore, ConstantsAreTheNearestFloats)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &BlendMath::kInv255, 4);
    EXPECT_EQ(bits, 0x3B808081u);
    EXPECT_EQ(BlendMath::kInv65535, std::ldexp(1.0f, -16) + std::ldexp(1.0f, -32));
    EXPECT_EQ(255.0f * BlendMath::kInv255, 1.0f);
    EXPECT_EQ(65535.0f * BlendMath::kInv65535, 1.0f);
}

TEST(BlendKernelCore, SixteenBitShortcutsEqualPlainDivisionForEveryValue)
{
    for (uint32_t x = 0; x < 65536; x += 8) {
        const __m128i v = _mm_add_epi16(_mm_set1_epi16(int16_t(x)), _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
        const std::vector<uint16_t> by255 = lanes<uint16_t>(div255Floor(v));
        const std::vector<uint16_t> by257 = lanes<uint16_t>(div257Rounded(v));
        for (uint32_t i = 0; i < 8; ++i) {
            ASSERT_EQ(by255[i], (x + i) / 255) << "x " << x + i;
            ASSERT_EQ(by257[i], (x + i + 127) / 257) << "x " << x + i;
            ASSERT_EQ(weight16To8(uint16_t(x + i)), (x + i + 127) / 257) << "w " << x + i;
        }
    }
}

TEST(BlendKernelCore, SixteenBitRoundedProductEqualsPlainDivisionForEveryPair)
{
    // floor((x w + 32767) / 65535) for all 2^32 pairs of 16-bit values.
    const std::string failure = inParallel(65536, [](uint64_t w0, uint64_t w1, std::string& fail) {
        const __m128i step = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
        for (uint64_t w = w0; w < w1; ++w) {
            const __m128i wv = _mm_set1_epi16(int16_t(w));
            __m128i bad = _mm_setzero_si128();
            // The wanted quotients of x .. x + 7, stepped along x.
            uint64_t q = 0, rest = 32767; // x w + 32767 = 65535 q + rest
            alignas(16) uint16_t want[8];
            for (uint32_t x = 0; x < 65536; x += 8) {
                for (int i = 0; i < 8; ++i) {
                    want[i] = uint16_t(q);
                    rest += w;
                    while (rest >= 65535) {
                        rest -= 65535;
                        ++q;
                    }
                }
                const __m128i xv = _mm_add_epi16(_mm_set1_epi16(int16_t(x)), step);
                bad = _mm_or_si128(bad, _mm_xor_si128(mulDiv65535Rounded(xv, wv),
                                                      _mm_load_si128(reinterpret_cast<const __m128i*>(want))));
            }
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(bad, _mm_setzero_si128())) != 0xFFFF) {
                fail = "wrong quotient at w " + std::to_string(w);
                return;
            }
        }
    });
    EXPECT_EQ(failure, "");
}

TEST(BlendKernelCore, SixteenBitBlendEqualsPlainDivision)
{
    // The blend as a + the rounded product of |b - a| and w with b - a's
    // sign, against the plain formula: every weight with pairs at the ends
    // and equal, neighbouring and random pairs, rising and falling.
    std::mt19937 rng(16);
    std::vector<std::pair<uint16_t, uint16_t>> pairs = {{0, 0},         {0, 65535},     {65535, 0},
                                                        {65535, 65535}, {1, 0},         {0, 1},
                                                        {32767, 32768}, {32768, 32767}, {65534, 65535},
                                                        {65535, 65534}, {12345, 12345}, {1, 65534}};
    while (pairs.size() < 64)
        pairs.emplace_back(uint16_t(rng()), uint16_t(rng()));
    const std::string failure = inParallel(65536, [&](uint64_t w0, uint64_t w1, std::string& fail) {
        for (uint64_t w = w0; w < w1; ++w) {
            for (size_t p = 0; p < pairs.size(); p += 8) {
                alignas(16) uint16_t a[8], b[8], want[8], got[8];
                for (int i = 0; i < 8; ++i) {
                    a[i] = pairs[p + i].first;
                    b[i] = pairs[p + i].second;
                    want[i] = uint16_t((uint64_t(a[i]) * (65535 - w) + uint64_t(b[i]) * w + 32767) / 65535);
                }
                _mm_store_si128(reinterpret_cast<__m128i*>(got),
                                blend16Lanes(_mm_load_si128(reinterpret_cast<const __m128i*>(a)),
                                             _mm_load_si128(reinterpret_cast<const __m128i*>(b)),
                                             _mm_set1_epi16(int16_t(w))));
                for (int i = 0; i < 8; ++i)
                    if (got[i] != want[i]) {
                        fail = "a " + std::to_string(a[i]) + " b " + std::to_string(b[i]) + " w " + std::to_string(w) +
                               ": " + std::to_string(got[i]) + ", not " + std::to_string(want[i]);
                        return;
                    }
            }
        }
    });
    EXPECT_EQ(failure, "");
}

namespace {

// modelQuantise over four lanes, for the sweep below: the same cases by
// explicit masks (NaN, at or below zero, at or above full) and the same
// rounding by adding and taking away 2^23, then an exact truncation.
inline __m128i modelQuantise4(__m128 x, float full)
{
    const __m128 f = _mm_set1_ps(full), magic = _mm_set1_ps(8388608.0f);
    const __m128 p = _mm_mul_ps(x, f);
    const __m128 zero = _mm_or_ps(_mm_cmpunord_ps(x, x), _mm_cmple_ps(p, _mm_setzero_ps()));
    const __m128 top = _mm_cmpge_ps(p, f);
    const __m128i rounded = _mm_cvttps_epi32(_mm_sub_ps(_mm_add_ps(p, magic), magic));
    const __m128i v = _mm_or_si128(_mm_andnot_si128(_mm_castps_si128(top), rounded),
                                   _mm_and_si128(_mm_castps_si128(top), _mm_set1_epi32(int32_t(full))));
    return _mm_andnot_si128(_mm_castps_si128(zero), v);
}

bool sameLanes(__m128i a, __m128i b)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi32(a, b)) == 0xFFFF;
}

} // namespace

TEST(BlendKernelCore, FloatConversionsEqualTheModelForEveryFloat)
{
    // All 2^32 bit patterns, 16 per step. The four-lane model is checked
    // against the plain one on one step in 4096.
    const std::string failure = inParallel(uint64_t(1) << 28, [](uint64_t g0, uint64_t g1, std::string& fail) {
        const __m128i lane = _mm_setr_epi32(0, 1, 2, 3);
        for (uint64_t g = g0; g < g1; ++g) {
            Floats16 f;
            for (int k = 0; k < 4; ++k)
                f.v[k] = _mm_castsi128_ps(_mm_add_epi32(_mm_set1_epi32(int32_t(uint32_t(g * 16 + 4 * k))), lane));
            const __m128i zero = _mm_setzero_si128();
            const __m128i to8 = floatsTo8(f).v;
            const Words16 to16 = floatsTo16(f);
            // The results widened to 32-bit lanes, four at a time.
            const __m128i bytes[2] = {_mm_unpacklo_epi8(to8, zero), _mm_unpackhi_epi8(to8, zero)};
            const __m128i got8[4] = {_mm_unpacklo_epi16(bytes[0], zero), _mm_unpackhi_epi16(bytes[0], zero),
                                     _mm_unpacklo_epi16(bytes[1], zero), _mm_unpackhi_epi16(bytes[1], zero)};
            const __m128i got16[4] = {_mm_unpacklo_epi16(to16.lo, zero), _mm_unpackhi_epi16(to16.lo, zero),
                                      _mm_unpacklo_epi16(to16.hi, zero), _mm_unpackhi_epi16(to16.hi, zero)};
            bool same = true;
            for (int k = 0; k < 4; ++k)
                same = same && sameLanes(got8[k], modelQuantise4(f.v[k], 255.0f)) &&
                       sameLanes(got16[k], modelQuantise4(f.v[k], 65535.0f));
            if (same && g % 4096 != 0)
                continue;
            // Lane by lane against the plain model: on a mismatch, and now
            // and then to hold the four-lane model to it.
            alignas(16) float x[16];
            alignas(16) uint32_t m8[16], m16[16];
            alignas(16) uint8_t v8[16];
            alignas(16) uint16_t v16[16];
            for (int k = 0; k < 4; ++k) {
                _mm_store_ps(x + 4 * k, f.v[k]);
                _mm_store_si128(reinterpret_cast<__m128i*>(m8 + 4 * k), modelQuantise4(f.v[k], 255.0f));
                _mm_store_si128(reinterpret_cast<__m128i*>(m16 + 4 * k), modelQuantise4(f.v[k], 65535.0f));
            }
            _mm_store_si128(reinterpret_cast<__m128i*>(v8), to8);
            _mm_store_si128(reinterpret_cast<__m128i*>(v16), to16.lo);
            _mm_store_si128(reinterpret_cast<__m128i*>(v16 + 8), to16.hi);
            for (int i = 0; i < 16; ++i) {
                const uint32_t want8 = modelQuantise(x[i], 255.0f), want16 = modelQuantise(x[i], 65535.0f);
                if (v8[i] != want8 || v16[i] != want16 || m8[i] != want8 || m16[i] != want16) {
                    uint32_t bits;
                    std::memcpy(&bits, &x[i], 4);
                    std::ostringstream s;
                    s.precision(9);
                    s << "float " << x[i] << " (bits " << std::hex << bits << std::dec << "): 8-bit " << +v8[i]
                      << " want " << want8 << ", 16-bit " << v16[i] << " want " << want16 << " (four-lane model "
                      << m8[i] << ", " << m16[i] << ")";
                    fail = s.str();
                    return;
                }
            }
        }
    });
    EXPECT_EQ(failure, "");
}

TEST(BlendKernelCore, IntegerSamplesComeBackThroughFloat)
{
    for (int x = 0; x < 256; x += 16) {
        uint8_t b[16];
        for (int i = 0; i < 16; ++i)
            b[i] = uint8_t(x + i);
        const Floats16 f = bytesToFloat({_mm_loadu_si128(reinterpret_cast<const __m128i*>(b))});
        const std::vector<uint8_t> back = lanes<uint8_t>(floatsTo8(f).v);
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ(back[size_t(i)], x + i);
        if (x == 240) {
            EXPECT_EQ(_mm_cvtss_f32(_mm_shuffle_ps(f.v[3], f.v[3], 3)), 1.0f) << "255 is exactly 1.0";
        }
    }
    for (int x = 0; x < 65536; x += 16) {
        uint16_t s[16];
        for (int i = 0; i < 16; ++i)
            s[i] = uint16_t(x + i);
        const Words16 w = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8))};
        const Floats16 f = wordsToFloat(w);
        const Words16 back = floatsTo16(f);
        const std::vector<uint16_t> lo = lanes<uint16_t>(back.lo), hi = lanes<uint16_t>(back.hi);
        for (int i = 0; i < 8; ++i) {
            ASSERT_EQ(lo[size_t(i)], x + i);
            ASSERT_EQ(hi[size_t(i)], x + 8 + i);
        }
        if (x == 65520) {
            EXPECT_EQ(_mm_cvtss_f32(_mm_shuffle_ps(f.v[3], f.v[3], 3)), 1.0f) << "65535 is exactly 1.0";
        }
    }
}

TEST(BlendKernelCore, ConversionEdges)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x;
        uint32_t to8, to16;
    } cases[] = {
        {0.5f, 128, 32768},     {1.0f, 255, 65535}, {0.999f, 255, 65469}, {2.0f, 255, 65535},
        {129.0f, 255, 65535},   {1e10f, 255, 65535}, {inf, 255, 65535},    {1.01f, 255, 65535},
        {-0.01f, 0, 0},         {-129.0f, 0, 0},     {-inf, 0, 0},         {nan, 0, 0},
        {-1.0f / 65535, 0, 0},  {-0.0f, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vectorTo8(c.x), c.to8) << c.x;
        EXPECT_EQ(vectorTo16(c.x), c.to16) << c.x;
    }
    struct Narrow {
        uint16_t x;
        uint8_t to8;
    } narrows[] = {{128, 0}, {129, 0}, {130, 1}, {386, 1}, {387, 2}, {32768, 127}, {65408, 255}, {65535, 255}};
    for (const Narrow& n : narrows) {
        uint16_t s[16] = {n.x};
        const Words16 w = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8))};
        EXPECT_EQ(lanes<uint8_t>(wordsTo8(w).v)[0], n.to8) << n.x;
    }
}

// ---- Blocks through the members ----

namespace {

template <ChannelType O, ChannelType A, ChannelType B, ChannelType Last>
struct Member {
    // Last is W in the uniform-weight family, the mask type in the mask one.
    static constexpr ChannelType Out = O, S1 = A, S2 = B, W = Last, M = Last;
};

// The 42 uniform-weight members: for each Out, W = D for the nine source
// pairs, a 16-bit weight over the three pairs of 8-bit D, an 8-bit and a
// 16-bit weight over the float pair.
constexpr bool isWeightMember(ChannelType s1, ChannelType s2, ChannelType w)
{
    const ChannelType d = refPrecision(s1, s2);
    return w == d || (d == -1 && w == -2) || (d == -3 && w != -3);
}

// Calls f(Member<Out, Src1, Src2, W>()) for each of the 42.
template <class F>
void forEachWeightMember(F&& f)
{
    forEachTypeCombination<4>([&](auto o, auto a, auto b, auto w) {
        if constexpr (isWeightMember(decltype(a)::value, decltype(b)::value, decltype(w)::value))
            f(Member<decltype(o)::value, decltype(a)::value, decltype(b)::value, decltype(w)::value>());
    });
}

// Calls f(Member<Out, Src1, Src2, Mask>()) for each of the 81 mask members.
template <class F>
void forEachMaskMember(F&& f)
{
    forEachTypeCombination<4>([&](auto o, auto a, auto b, auto m) {
        f(Member<decltype(o)::value, decltype(a)::value, decltype(b)::value, decltype(m)::value>());
    });
}

template <ChannelType Out, ChannelType S1, ChannelType S2, ChannelType Last>
std::string memberName()
{
    return "<" + std::to_string(Out) + "," + std::to_string(S1) + "," + std::to_string(S2) + "," +
           std::to_string(Last) + ">";
}

// The uniform-weight member's result for one sample pair, from the shared
// reference under the kernels' rounding: the weight brought to D (16 to 8
// bits (w + 127) / 257, to float by the reciprocal product), the sources
// taken at D, blended, and the result stored as Out.
template <ChannelType Out, ChannelType S1, ChannelType S2, ChannelType W>
SampleT<Out> model(SampleT<S1> a, SampleT<S2> b, SampleT<W> w)
{
    constexpr ChannelType D = refPrecision(S1, S2);
    if constexpr (D == -3) {
        return refStoreFloat<Out>(refLerp(a, b, refAsFloat(w)), kKernel);
    } else {
        const uint32_t full = fullOf(D);
        const uint32_t k = refAt(w, full, kKernel);
        return refStoreInteger<Out>(refBlend(refAt(a, full, kKernel), refAt(b, full, kKernel), k, full), D);
    }
}

// The mask member's result: the masked blend's reference at full opacity
// (its mode 1) under the kernels' rounding.
template <ChannelType Out, ChannelType S1, ChannelType S2, ChannelType M>
SampleT<Out> maskModel(SampleT<S1> a, SampleT<S2> b, SampleT<M> m)
{
    return maskedBlendReference<Out, S1, S2, M>(1, a, b, m, {}, kKernel);
}

template <ChannelType W>
std::vector<SampleT<W>> weightsFor()
{
    if constexpr (W == -1)
        return {0, 1, 127, 128, 200, 254, 255};
    else if constexpr (W == -2)
        return {0, 1, 129, 130, 387, 32768, 40000, 65407, 65408, 65535};
    else
        return {0.0f, 0.3f, 0.5f, 0.999f, 1.0f, -0.25f, 1.5f, std::numeric_limits<float>::quiet_NaN()};
}

// One plane of a 64 x 64 tile with guard samples on both sides, 16-byte
// aligned at the tile's first sample; the block starts `shift` samples in.
struct alignas(16) Chunk {
    unsigned char bytes[16];
};

template <class T>
struct Plane {
    static constexpr size_t kGuard = 64;
    std::vector<Chunk> storage;
    T* tile;
    explicit Plane(unsigned char fill = 0xA5) : storage((kGuard * 2 + 4096 + 16) * sizeof(T) / 16 + 1)
    {
        std::memset(storage.data(), fill, storage.size() * 16);
        tile = reinterpret_cast<T*>(storage.data()) + kGuard;
    }
    T* begin() { return reinterpret_cast<T*>(storage.data()); }
    size_t size() const { return storage.size() * 16 / sizeof(T); }
};

// Sample pools: the edges first, then the table's random values.
template <ChannelType T>
struct Pool {
    std::vector<SampleT<T>> edges, all;
    explicit Pool(std::mt19937& rng) : edges(edgeValues<T>()), all(sampleValues<T>(true, rng)) {}
    SampleT<T> any(std::mt19937& rng) const { return all[rng() % all.size()]; }
};

struct Shape {
    BlockExtent extent;
    int shiftOut, shift1, shift2; // samples each block start lies past the tile's start
    bool inPlace;                 // out is the src1 block itself
    int shiftMask = 0;
};

std::string shapeText(const Shape& s)
{
    std::ostringstream t;
    t << s.extent.width << "x" << s.extent.height << " shifts " << s.shiftOut << "," << s.shift1 << "," << s.shift2
      << "," << s.shiftMask << (s.inPlace ? " in place" : "");
    return t.str();
}

// The geometry table: nothing to do (negative or zero height or width), one
// row, a narrow and a wide block of full height, the whole tile, and the
// tile flattened into one row; every plane aligned.
const Shape kBlockShapes[] = {
    {{16, -1}, 0, 0, 0, false}, {{16, 0}, 0, 0, 0, false},  {{0, 4}, 0, 0, 0, false},
    {{-16, 4}, 0, 0, 0, false}, {{16, 1}, 0, 0, 0, false},  {{16, 64}, 0, 0, 0, false},
    {{48, 64}, 0, 0, 0, false}, {{64, 64}, 0, 0, 0, false}, {{4096, 1}, 0, 0, 0, false},
};

// Each plane moved by one sample on its own (which takes the unaligned
// loop), all of them at once, and the output block being the src1 block
// (only where both have one type).
std::vector<Shape> misalignedShapes(bool outIsSrc1)
{
    std::vector<Shape> shapes = {
        {{64, 64}, 1, 0, 0, false}, {{64, 64}, 0, 1, 0, false},    {{48, 8}, 0, 0, 1, false},
        {{48, 8}, 0, 0, 0, false, 1}, {{4096, 1}, 1, 1, 1, false, 1},
    };
    if (outIsSrc1) {
        shapes.push_back({{64, 64}, 0, 0, 0, true});
        shapes.push_back({{48, 8}, 0, 1, 0, true});
    }
    return shapes;
}

// Widths that leave a row tail (alone or after whole steps), with the
// output or the inputs one sample off, and blended in place.
std::vector<Shape> tailShapes(bool outIsSrc1)
{
    std::vector<Shape> shapes;
    for (int32_t width : {1, 2, 15, 17, 31, 63})
        for (int shift : {0, 1}) {
            shapes.push_back({{width, 3}, shift, 0, 0, false});
            shapes.push_back({{width, 1}, 0, shift, shift, false, shift});
            if (outIsSrc1)
                shapes.push_back({{width, 2}, 0, shift, 0, true});
        }
    return shapes;
}

// Runs one member on a block and checks every sample of the output plane:
// the block equals want(s1, s2, mask), everything else (guards, columns
// right of the width, rows below) keeps its fill, and the inputs stay as
// they were (unless blended in place). run(out, s1, s2, mask) calls the
// member; a member without a mask (hasMask false) leaves that plane alone.
// The planes hold every combination of edge values first, from the tile's
// start (src1 edge i with src2 edge j, and with each mask edge when there is
// a mask), then random picks, over the whole plane including the guards.
template <ChannelType Out, ChannelType S1, ChannelType S2, ChannelType M, class Run, class Want>
void checkBlock(const Shape& shape, bool hasMask, std::mt19937& rng, const std::string& what, Run run, Want want)
{
    using TO = SampleT<Out>;
    using T1 = SampleT<S1>;
    using T2 = SampleT<S2>;
    using TM = SampleT<M>;
    const Pool<S1> pool1(rng);
    const Pool<S2> pool2(rng);
    const Pool<M> poolM(rng);
    Plane<T1> p1;
    Plane<T2> p2;
    Plane<TM> pm;
    Plane<TO> po;
    const size_t n2 = pool2.edges.size(), nm = hasMask ? poolM.edges.size() : 1;
    const size_t combinations = pool1.edges.size() * n2 * nm;
    auto combinationAt = [&](size_t k) { return k >= Plane<T1>::kGuard ? k - Plane<T1>::kGuard : combinations; };
    for (size_t k = 0; k < p1.size(); ++k) {
        const size_t c = combinationAt(k);
        p1.begin()[k] = c < combinations ? pool1.edges[c / (n2 * nm)] : pool1.any(rng);
    }
    for (size_t k = 0; k < p2.size(); ++k) {
        const size_t c = combinationAt(k);
        p2.begin()[k] = c < combinations ? pool2.edges[c / nm % n2] : pool2.any(rng);
    }
    if (hasMask)
        for (size_t k = 0; k < pm.size(); ++k) {
            const size_t c = combinationAt(k);
            pm.begin()[k] = c < combinations ? poolM.edges[c % nm] : poolM.any(rng);
        }
    const std::vector<Chunk> in1 = p1.storage, in2 = p2.storage, inM = pm.storage;
    const std::vector<Chunk> fill = po.storage;
    T1* a = p1.tile + shape.shift1;
    T2* b = p2.tile + shape.shift2;
    TM* m = pm.tile + shape.shiftMask;
    TO* d = po.tile + shape.shiftOut;
    if constexpr (Out == S1) {
        if (shape.inPlace)
            d = a;
    }
    run(d, a, b, m);

    const T1* a0 = reinterpret_cast<const T1*>(in1.data()) + Plane<T1>::kGuard + shape.shift1;
    const T2* b0 = reinterpret_cast<const T2*>(in2.data()) + Plane<T2>::kGuard + shape.shift2;
    const TM* m0 = reinterpret_cast<const TM*>(inM.data()) + Plane<TM>::kGuard + shape.shiftMask;
    const TO* outBase = shape.inPlace ? reinterpret_cast<const TO*>(p1.begin()) : po.begin();
    const TO* fillBase = shape.inPlace ? reinterpret_cast<const TO*>(in1.data()) : reinterpret_cast<const TO*>(fill.data());
    const TO* block = shape.inPlace ? reinterpret_cast<const TO*>(a) : d;
    const ptrdiff_t first = block - outBase;
    const size_t n = shape.inPlace ? p1.size() : po.size();
    const int32_t width = shape.extent.width, height = shape.extent.height;
    for (size_t k = 0; k < n; ++k) {
        const ptrdiff_t off = ptrdiff_t(k) - first;
        const ptrdiff_t y = off >= 0 ? off / 64 : -1, x = off >= 0 ? off % 64 : -1;
        const bool inside = height > 0 && width > 0 && off >= 0 &&
                            (height == 1 ? off < width : (y < height && x < width));
        if (inside) {
            const TO expected = want(a0[off], b0[off], m0[off]);
            ASSERT_TRUE(sameSample(outBase[k], expected))
                << what << " " << shapeText(shape) << " at " << off << ": s1 " << +a0[off] << " s2 " << +b0[off]
                << (hasMask ? " m " : "") << (hasMask ? std::to_string(+m0[off]) : std::string()) << " got "
                << +outBase[k] << " want " << +expected;
        } else {
            ASSERT_EQ(std::memcmp(&outBase[k], &fillBase[k], sizeof(TO)), 0)
                << what << " " << shapeText(shape) << " wrote outside the block at " << off;
        }
    }
    if (!shape.inPlace) {
        ASSERT_EQ(std::memcmp(p1.storage.data(), in1.data(), in1.size() * 16), 0) << "src1 changed";
    }
    ASSERT_EQ(std::memcmp(p2.storage.data(), in2.data(), in2.size() * 16), 0) << "src2 changed";
    ASSERT_EQ(std::memcmp(pm.storage.data(), inM.data(), inM.size() * 16), 0) << "mask changed";
}

template <ChannelType Out, ChannelType S1, ChannelType S2, ChannelType W>
void checkWeightBlock(const Shape& shape, SampleT<W> w, std::mt19937& rng)
{
    std::ostringstream what;
    what << memberName<Out, S1, S2, W>() << " w " << +w;
    checkBlock<Out, S1, S2, -1>(
        shape, false, rng, what.str(),
        [&](SampleT<Out>* d, const SampleT<S1>* a, const SampleT<S2>* b, const uint8_t*) {
            sseBlendByWeight<Out, S1, S2, W>(&shape.extent, w, d, a, b);
        },
        [&](SampleT<S1> a, SampleT<S2> b, uint8_t) { return model<Out, S1, S2, W>(a, b, w); });
}

template <ChannelType Out, ChannelType S1, ChannelType S2, ChannelType M>
void checkMaskBlock(const Shape& shape, std::mt19937& rng)
{
    checkBlock<Out, S1, S2, M>(
        shape, true, rng, memberName<Out, S1, S2, M>(),
        [&](SampleT<Out>* d, const SampleT<S1>* a, const SampleT<S2>* b, const SampleT<M>* m) {
            sseBlendByMask<Out, S1, S2, M>(&shape.extent, d, a, b, m);
        },
        maskModel<Out, S1, S2, M>);
}

} // namespace

TEST(BlendByWeight, EveryMemberEqualsTheModelOverBlockShapes)
{
    std::mt19937 rng(108);
    int members = 0;
    forEachWeightMember([&](auto m) {
        constexpr ChannelType Out = decltype(m)::Out, S1 = decltype(m)::S1, S2 = decltype(m)::S2, W = decltype(m)::W;
        ++members;
        for (SampleT<W> weight : weightsFor<W>())
            for (const Shape& s : kBlockShapes) {
                checkWeightBlock<Out, S1, S2, W>(s, weight, rng);
                if (::testing::Test::HasFatalFailure())
                    return;
            }
    });
    EXPECT_EQ(members, 42);
}

TEST(BlendByWeight, MisalignedPlanesAndBlendingInPlaceGiveTheSameResults)
{
    // One plane moved by one sample takes the unaligned loop; the model is
    // the same, so both loops are held to it.
    std::mt19937 rng(9);
    forEachWeightMember([&](auto m) {
        constexpr ChannelType Out = decltype(m)::Out, S1 = decltype(m)::S1, S2 = decltype(m)::S2, W = decltype(m)::W;
        const SampleT<W> weight = weightsFor<W>()[2];
        for (const Shape& s : misalignedShapes(Out == S1)) {
            checkWeightBlock<Out, S1, S2, W>(s, weight, rng);
            if (::testing::Test::HasFatalFailure())
                return;
        }
    });
}

TEST(BlendByWeight, RowTailsWriteExactlyTheWidth)
{
    std::mt19937 rng(77);
    forEachWeightMember([&](auto m) {
        constexpr ChannelType Out = decltype(m)::Out, S1 = decltype(m)::S1, S2 = decltype(m)::S2, W = decltype(m)::W;
        const SampleT<W> weight = weightsFor<W>()[3];
        for (const Shape& s : tailShapes(Out == S1)) {
            checkWeightBlock<Out, S1, S2, W>(s, weight, rng);
            if (::testing::Test::HasFatalFailure())
                return;
        }
    });
}

namespace {

template <class T>
struct alignas(16) Sixteen {
    T v[16];
};

// One pixel through a member over a 16-wide block: kernel(extent, out,
// inputs...) with every lane of each input holding its value; every lane
// must agree.
template <class TO, class Kernel, class... T>
TO oneOf(Kernel kernel, T... in)
{
    std::tuple<Sixteen<T>...> planes;
    std::apply([&](auto&... p) { (std::fill(p.v, p.v + 16, in), ...); }, planes);
    Sixteen<TO> out;
    const BlockExtent e{16, 1};
    std::apply([&](auto&... p) { kernel(&e, out.v, p.v...); }, planes);
    for (int i = 1; i < 16; ++i)
        EXPECT_TRUE(sameSample(out.v[i], out.v[0])) << "lane " << i;
    return out.v[0];
}

template <ChannelType Out, ChannelType S1, ChannelType S2, ChannelType W>
SampleT<Out> one(SampleT<S1> a, SampleT<S2> b, SampleT<W> w)
{
    return oneOf<SampleT<Out>>(
        [w](const BlockExtent* e, SampleT<Out>* d, const SampleT<S1>* x, const SampleT<S2>* y) {
            sseBlendByWeight<Out, S1, S2, W>(e, w, d, x, y);
        },
        a, b);
}

template <ChannelType Out, ChannelType S1, ChannelType S2, ChannelType M>
SampleT<Out> byMask(SampleT<S1> a, SampleT<S2> b, SampleT<M> m)
{
    return oneOf<SampleT<Out>>(sseBlendByMask<Out, S1, S2, M>, a, b, m);
}

// Over the sample tables of S1 and S2: atZero(a, b) must give a alone and
// atFull(a, b) b alone, each taken at D and stored as Out with the kernels'
// rounding. In float D a source that the other cancels must be finite
// (0 x inf is NaN), and a zero's sign may go.
// D is the precision the member blends in: the sources' for the weight and
// mask members, the weight precision for the opacity ones.
template <ChannelType Out, ChannelType S1, ChannelType S2, ChannelType D = refPrecision(S1, S2), class AtZero,
          class AtFull>
void expectEndsGiveSources(std::mt19937& rng, const std::string& what, AtZero atZero, AtFull atFull)
{
    auto alone = [](auto s) {
        if constexpr (D == -3) {
            return refStoreFloat<Out>(s, kKernel);
        } else {
            return refStoreInteger<Out>(refAt(s, fullOf(D), kKernel), D);
        }
    };
    const auto va = sampleValues<S1>(false, rng);
    const auto vb = sampleValues<S2>(false, rng);
    for (size_t i = 0; i < std::max(va.size(), vb.size()); ++i) {
        const SampleT<S1> a = va[i % va.size()];
        const SampleT<S2> b = vb[i % vb.size()];
        if constexpr (D == -3) {
            if (std::isfinite(b)) {
                EXPECT_TRUE(sameSample(atZero(a, b), alone(a), true)) << what << " " << a << " " << b;
            }
            if (std::isfinite(a)) {
                EXPECT_TRUE(sameSample(atFull(a, b), alone(b), true)) << what << " " << a << " " << b;
            }
        } else {
            EXPECT_EQ(atZero(a, b), alone(a)) << what << " " << +a << " " << +b;
            EXPECT_EQ(atFull(a, b), alone(b)) << what << " " << +a << " " << +b;
        }
    }
}

} // namespace

TEST(BlendByWeight, WorkedExamples)
{
    // 8-bit blend: 0 and 255 give the weight itself.
    for (int w = 0; w < 256; ++w)
        ASSERT_EQ((one<-1, -1, -1, -1>(0, 255, uint8_t(w))), w);
    EXPECT_EQ((one<-1, -1, -1, -1>(10, 20, 128)), 15);
    // 16-bit blend.
    EXPECT_EQ((one<-2, -2, -2, -2>(0, 65535, 32768)), 32768);
    EXPECT_EQ((one<-2, -2, -2, -2>(100, 201, 32768)), 151);
    // A 16-bit weight over 8-bit sources: floor((w + 127) / 257).
    for (auto [w16, w8] : std::vector<std::pair<uint16_t, int>>{
             {129, 0}, {130, 1}, {386, 1}, {387, 2}, {65407, 254}, {65408, 255}, {65535, 255}})
        EXPECT_EQ((one<-1, -1, -1, -2>(0, 255, w16)), w8) << w16;
    // Integer weights over float sources, and a float weight.
    EXPECT_EQ((one<-3, -3, -3, -1>(0.0f, 1.0f, 128)), 0.501960814f);
    EXPECT_EQ((one<-3, -3, -3, -2>(0.0f, 1.0f, 32768)), 0.500007629f);
    EXPECT_EQ((one<-3, -3, -3, -3>(0.25f, 0.75f, 0.5f)), 0.5f);
    EXPECT_EQ((one<-3, -3, -3, -3>(0.25f, 1.5f, 1.5f)), 2.125f) << "neither the weight nor the result is clamped";
}

TEST(BlendByWeight, WeightZeroAndFullGiveTheSources)
{
    std::mt19937 rng(5);
    forEachWeightMember([&](auto m) {
        constexpr ChannelType Out = decltype(m)::Out, S1 = decltype(m)::S1, S2 = decltype(m)::S2, W = decltype(m)::W;
        const SampleT<W> zero = 0, full = W == -1 ? SampleT<W>(255) : W == -2 ? SampleT<W>(65535) : SampleT<W>(1);
        expectEndsGiveSources<Out, S1, S2>(
            rng, memberName<Out, S1, S2, W>(), [&](auto a, auto b) { return one<Out, S1, S2, W>(a, b, zero); },
            [&](auto a, auto b) { return one<Out, S1, S2, W>(a, b, full); });
    });
    // An infinite or NaN first source still spoils the full weight.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(std::isnan(one<-3, -3, -3, -3>(inf, 0.5f, 1.0f)));
    EXPECT_TRUE(std::isnan(one<-3, -3, -3, -3>(nan, 0.5f, 1.0f)));
    EXPECT_TRUE(std::isnan(one<-3, -3, -3, -1>(inf, 0.5f, 255)));
}

TEST(BlendByWeight, FloatSourcesAndResultsAtIntegerPrecision)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // A float source of an 8-bit blend (weight 0: the result is that source
    // at 8 bits).
    struct ToEight {
        float x;
        int v;
    } sources[] = {
        {0.5f, 128}, {200.0f, 255}, {-200.0f, 0}, {1.2f, 255}, {1.002f, 255}, {-0.1f, 0}, {-0.002f, 0},
        {inf, 255},  {-inf, 0},     {nan, 0},     {float(0.5 / 255), 0},     {float(1.5 / 255), 2},
        {float(254.5 / 255), 254},
    };
    for (const ToEight& c : sources) {
        EXPECT_EQ((one<-1, -3, -1, -1>(c.x, 7, 0)), c.v) << c.x;
        EXPECT_EQ((one<-1, -1, -3, -1>(7, c.x, 255)), c.v) << c.x;
    }
    // A float result stored at 8 or 16 bits: r = s x 0.5 + s x 0.5 = s.
    struct Result {
        float r;
        int to8, to16;
    } results[] = {{128.6f, 255, 65535}, {1.5f, 255, 65535}, {1.2f, 255, 65535}, {-0.1f, 0, 0}, {0.5f, 128, 32768}};
    for (const Result& c : results) {
        EXPECT_EQ((one<-1, -3, -3, -3>(c.r, c.r, 0.5f)), c.to8) << c.r;
        EXPECT_EQ((one<-2, -3, -3, -3>(c.r, c.r, 0.5f)), c.to16) << c.r;
    }
    // A 16-bit result stored at 8 bits, an 8-bit one as float.
    for (auto [r, v] : std::vector<std::pair<uint16_t, int>>{{128, 0}, {129, 0}, {130, 1}, {65535, 255}})
        EXPECT_EQ((one<-1, -2, -2, -2>(r, 0, 0)), v) << r;
    EXPECT_EQ((one<-3, -1, -1, -1>(255, 0, 0)), 1.0f);
    EXPECT_EQ((one<-3, -1, -1, -1>(128, 0, 0)), 0.501960814f);
}

TEST(BlendByWeight, DisjointBlocksOnSeveralThreadsAtOnce)
{
    // As the mixing stage runs it: one 64 x 64 tile per thread in shared
    // planes, all at once, half of them misaligned by one sample; each
    // joined thread's tile equals a lone call's.
    constexpr int kTiles = 8;
    constexpr size_t kTile = 4096 + 16;
    std::mt19937 rng(31);
    std::vector<Chunk> a(kTiles * kTile * 2 / 16), b(kTiles * kTile * 2 / 16), d(kTiles * kTile * 2 / 16);
    auto* pa = reinterpret_cast<uint16_t*>(a.data());
    auto* pb = reinterpret_cast<uint16_t*>(b.data());
    auto* pd = reinterpret_cast<uint16_t*>(d.data());
    for (size_t i = 0; i < kTiles * kTile; ++i) {
        pa[i] = uint16_t(rng());
        pb[i] = uint16_t(rng());
    }
    const BlockExtent e{64, 64};
    std::vector<std::thread> pool;
    for (int t = 0; t < kTiles; ++t)
        pool.emplace_back([&, t] {
            const size_t at = size_t(t) * kTile + size_t(t % 2);
            sseBlendByWeight<-2, -2, -2, -2>(&e, uint16_t(1000 * t + 7), pd + at, pa + at, pb + at);
        });
    for (std::thread& th : pool)
        th.join();
    std::vector<uint16_t> lone(4096);
    for (int t = 0; t < kTiles; ++t) {
        const size_t at = size_t(t) * kTile + size_t(t % 2);
        sseBlendByWeight<-2, -2, -2, -2>(&e, uint16_t(1000 * t + 7), lone.data(), pa + at, pb + at);
        ASSERT_EQ(std::memcmp(lone.data(), pd + at, 4096 * sizeof(uint16_t)), 0) << "tile " << t;
    }
}

// ---- The mask members ----

TEST(BlendByMask, EveryMemberEqualsTheModelOverEveryGeometry)
{
    std::mt19937 rng(109);
    int members = 0;
    forEachMaskMember([&](auto m) {
        constexpr ChannelType Out = decltype(m)::Out, S1 = decltype(m)::S1, S2 = decltype(m)::S2, M = decltype(m)::M;
        ++members;
        std::vector<Shape> shapes(std::begin(kBlockShapes), std::end(kBlockShapes));
        for (const std::vector<Shape>& more : {misalignedShapes(Out == S1), tailShapes(Out == S1)})
            shapes.insert(shapes.end(), more.begin(), more.end());
        for (const Shape& s : shapes) {
            checkMaskBlock<Out, S1, S2, M>(s, rng);
            if (::testing::Test::HasFatalFailure())
                return;
        }
    });
    EXPECT_EQ(members, 81);
}

namespace {

// Member <Out, S1, S2, M> over one row of masks with the same two sources
// throughout, 4096 samples a call.
template <ChannelType Out, ChannelType S1, ChannelType S2, ChannelType M>
std::vector<SampleT<Out>> overMasks(SampleT<S1> a, SampleT<S2> b, const std::vector<SampleT<M>>& masks)
{
    constexpr size_t kRow = 4096;
    const size_t n = (masks.size() + kRow - 1) / kRow * kRow;
    std::vector<SampleT<S1>> va(n, a);
    std::vector<SampleT<S2>> vb(n, b);
    std::vector<SampleT<M>> vm(masks);
    vm.resize(n);
    std::vector<SampleT<Out>> out(n);
    const BlockExtent e{int32_t(kRow), 1};
    for (size_t at = 0; at < n; at += kRow)
        sseBlendByMask<Out, S1, S2, M>(&e, out.data() + at, va.data() + at, vb.data() + at, vm.data() + at);
    out.resize(masks.size());
    return out;
}

template <ChannelType M>
std::vector<SampleT<M>> everyIntegerValue()
{
    std::vector<SampleT<M>> v(M == -1 ? 256 : 65536);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = SampleT<M>(i);
    return v;
}

} // namespace

TEST(BlendByMask, WorkedMemberAndEdgesWithIntegerOutput)
{
    // Float src1, 16-bit src2, 8-bit mask: a 16-bit blend.
    EXPECT_EQ((byMask<-1, -3, -2, -1>(0.25f, 1000, 64)), 49);
    EXPECT_EQ((byMask<-2, -3, -2, -1>(0.25f, 1000, 64)), 12523);
    // An 8-bit output of a 16-bit blend rounds by 257.
    const uint16_t wides[] = {128, 129, 130, 65535};
    const uint8_t narrow[] = {0, 0, 1, 255};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ((byMask<-1, -2, -1, -1>(wides[i], 77, 0)), narrow[i]) << wides[i];
    EXPECT_EQ((byMask<-1, -1, -1, -1>(10, 20, 128)), 15);
    EXPECT_EQ((byMask<-1, -1, -2, -2>(255, 0, 32768)), 127);
    EXPECT_EQ((byMask<-2, -1, -2, -2>(255, 0, 32768)), 32767);
    // 8-bit sources blend at 8 bits whatever the mask and output: a 16-bit
    // mask is floor((m + 127) / 257), and every output a multiple of 257.
    EXPECT_EQ((byMask<-2, -1, -1, -2>(10, 200, 0)), 2570);
    EXPECT_EQ((byMask<-2, -1, -1, -2>(10, 200, 65535)), 51400);
    EXPECT_EQ((byMask<-2, -1, -1, -2>(10, 200, 129)), 2570) << "129 acts as 0";
    EXPECT_EQ((byMask<-2, -1, -1, -2>(10, 200, 130)), 11 * 257) << "130 acts as 1";
    const std::vector<uint16_t> every16 = everyIntegerValue<-2>();
    const std::vector<uint16_t> out16 = overMasks<-2, -1, -1, -2>(10, 200, every16);
    for (size_t m = 0; m < every16.size(); ++m) {
        ASSERT_EQ(out16[m] % 257, 0) << m;
        ASSERT_EQ(out16[m], (byMask<-2, -1, -1, -1>(10, 200, uint8_t((m + 127) / 257)))) << m;
    }
    // A float mask over 8-bit sources, saturated rather than wrapped.
    EXPECT_EQ((byMask<-1, -1, -1, -3>(0, 255, 0.5f)), 128);
    EXPECT_EQ((byMask<-1, -1, -1, -3>(0, 255, 1.01f)), 255);
    EXPECT_EQ((byMask<-1, -1, -1, -3>(0, 255, -0.01f)), 0);
    // Float sources blend in float by an integer mask.
    EXPECT_EQ((byMask<-1, -3, -3, -1>(0.0f, 1.0f, 128)), 128);
    EXPECT_EQ((byMask<-1, -3, -3, -1>(0.2f, 0.6f, 51)), 71);
    EXPECT_EQ((byMask<-2, -3, -3, -3>(0.0f, 1.0f, 0.5f)), 32768);
    std::vector<float> unitMasks;
    for (int k = 0; k <= 4096; ++k)
        unitMasks.push_back(float(k) / 4096.0f);
    unitMasks.push_back(std::nextafter(1.0f, 0.0f));
    unitMasks.push_back(1e-30f);
    const std::vector<uint16_t> ones = overMasks<-2, -3, -3, -3>(1.0f, 1.0f, unitMasks);
    for (size_t i = 0; i < unitMasks.size(); ++i)
        ASSERT_EQ(ones[i], 65535) << unitMasks[i];
    // A float source of a 16-bit blend saturates too.
    EXPECT_EQ((byMask<-2, -2, -3, -3>(0, 1.5f, 1.0f)), 65535);
    EXPECT_EQ((byMask<-2, -3, -2, -1>(-0.5f, 0, 0)), 0);
}

TEST(BlendByMask, EdgesWithFloatOutput)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // 8-bit blends: results k x c255.
    EXPECT_EQ((byMask<-3, -1, -1, -1>(7, 200, 0)), 7.0f * c255());
    EXPECT_EQ((byMask<-3, -1, -1, -1>(7, 200, 0)), 0.0274509825f);
    EXPECT_EQ((byMask<-3, -1, -1, -1>(0, 255, 128)), 0.501960814f);
    EXPECT_EQ((byMask<-3, -1, -1, -1>(0, 255, 255)), 1.0f);
    // A 16-bit mask over 8-bit sources is reduced to 8 bits first.
    EXPECT_EQ((byMask<-3, -1, -1, -2>(7, 200, 129)), 7.0f * c255()) << "129 acts as 0";
    EXPECT_EQ((byMask<-3, -1, -1, -2>(0, 255, 130)), 0.00392156886f) << "130 acts as 1";
    // A float mask over 8-bit sources: to 8 bits, saturated.
    EXPECT_EQ((byMask<-3, -1, -1, -3>(0, 255, 0.5f)), 0.501960814f);
    EXPECT_EQ((byMask<-3, -1, -1, -3>(0, 255, 1.2f)), 1.0f);
    EXPECT_EQ((byMask<-3, -1, -1, -3>(0, 255, -0.1f)), 0.0f);
    // 16-bit blends: results k x c65535; an 8-bit mask is widened by 257.
    EXPECT_EQ((byMask<-3, -2, -2, -2>(0, 65535, 32768)), 0.500007629f);
    EXPECT_EQ((byMask<-3, -2, -2, -2>(0, 65535, 65535)), 1.0f);
    EXPECT_EQ((byMask<-3, -1, -2, -1>(0, 65535, 1)), 0.00392156839f);
    EXPECT_EQ((byMask<-3, -1, -2, -1>(0, 65535, 1)), 257.0f * c65535());
    EXPECT_EQ((byMask<-3, -1, -2, -1>(0, 65535, 255)), 1.0f);
    EXPECT_EQ((byMask<-3, -2, -3, -3>(0, 1.5f, 1.0f)), 1.0f) << "a float source of 1.5 counts as 65535";
    // Float blends: neither the weight nor the result is clamped or
    // quantised.
    EXPECT_EQ((byMask<-3, -3, -3, -3>(0.25f, 0.75f, 0.5f)), 0.5f);
    EXPECT_EQ((byMask<-3, -3, -3, -3>(0.0f, 1.0f, 1.5f)), 1.5f);
    EXPECT_EQ((byMask<-3, -3, -3, -3>(0.0f, 1.0f, -0.5f)), -0.5f);
    EXPECT_TRUE(std::isnan(byMask<-3, -3, -3, -3>(0.25f, 0.75f, nan)));
    EXPECT_TRUE(std::isnan(byMask<-3, -3, -3, -3>(inf, 0.75f, 1.0f))) << "0 x inf";
    EXPECT_EQ((byMask<-3, -3, -3, -1>(0.3f, 0.7f, 255)), 0.7f);
    EXPECT_EQ((byMask<-3, -3, -3, -2>(0.3f, 0.7f, 65535)), 0.7f);
    EXPECT_EQ((byMask<-3, -3, -3, -1>(0.0f, 1.0f, 128)), 0.501960814f);
    EXPECT_EQ((byMask<-3, -3, -3, -2>(0.0f, 1.0f, 32768)), 0.500007629f);
    EXPECT_EQ((byMask<-3, -3, -3, -1>(0.25f, 1.5f, 255)), 1.5f);
    // Stored as computed: a negative zero stays.
    EXPECT_TRUE(std::signbit(byMask<-3, -3, -3, -3>(-0.0f, -0.0f, 0.5f)));
}

TEST(BlendByMask, MaskZeroAndFullGiveTheSources)
{
    std::mt19937 rng(6);
    forEachMaskMember([&](auto member) {
        constexpr ChannelType Out = decltype(member)::Out, S1 = decltype(member)::S1, S2 = decltype(member)::S2,
                              M = decltype(member)::M;
        constexpr ChannelType D = refPrecision(S1, S2);
        using TM = SampleT<M>;
        // Masks that count as 0 and as full once in D.
        std::vector<std::pair<TM, TM>> ends;
        if constexpr (M == -1) {
            ends = {{0, 255}};
        } else if constexpr (M == -2) {
            ends = {{0, 65535}};
            if (D == -1)
                ends.push_back({129, 65408});
        } else {
            ends = {{0.0f, 1.0f}, {-0.0f, 1.0f}};
            if (D != -3) {
                // Saturated on the way into D.
                ends.push_back({-0.5f, 2.0f});
                ends.push_back({std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()});
            }
        }
        for (const auto& [zero, full] : ends) {
            std::ostringstream what;
            what << memberName<Out, S1, S2, M>() << " masks " << +zero << ", " << +full;
            expectEndsGiveSources<Out, S1, S2>(
                rng, what.str(), [&](auto a, auto b) { return byMask<Out, S1, S2, M>(a, b, zero); },
                [&](auto a, auto b) { return byMask<Out, S1, S2, M>(a, b, full); });
        }
    });
}

TEST(BlendByMask, EveryEightBitTriple)
{
    // All (s1, s2, mask) bytes through the three members of 8-bit samples
    // and mask: one flattened tile per (s1, high four bits of s2).
    const float c = c255();
    alignas(16) uint8_t a[4096], b[4096], m[4096], d8[4096];
    alignas(16) uint16_t d16[4096];
    alignas(16) float df[4096];
    const BlockExtent e{4096, 1};
    for (int s1 = 0; s1 < 256; ++s1)
        for (int high = 0; high < 16; ++high) {
            for (int i = 0; i < 4096; ++i) {
                a[i] = uint8_t(s1);
                b[i] = uint8_t(high * 16 + (i >> 8));
                m[i] = uint8_t(i);
            }
            sseBlendByMask<-1, -1, -1, -1>(&e, d8, a, b, m);
            sseBlendByMask<-2, -1, -1, -1>(&e, d16, a, b, m);
            sseBlendByMask<-3, -1, -1, -1>(&e, df, a, b, m);
            for (int i = 0; i < 4096; ++i) {
                const uint32_t r = (uint32_t(s1) * (255u - m[i]) + uint32_t(b[i]) * m[i] + 127u) / 255u;
                if (d8[i] != r || d16[i] != r * 257u || df[i] != float(r) * c) {
                    FAIL() << "s1 " << s1 << " s2 " << +b[i] << " m " << +m[i] << ": " << +d8[i] << ", " << d16[i]
                           << ", " << df[i] << " want " << r;
                }
            }
        }
}

namespace {

// Every 8-bit and 16-bit mask, and float masks on every 16-bit step with
// their neighbours and on the halves of every 8-bit step, over random
// sources from the tables: run(e, out, s1, s2, mask) calls the member on
// flattened rows, want(s1, s2, mask) is the model.
template <ChannelType Out, ChannelType S1, ChannelType S2, ChannelType M, class Run, class Want>
void checkEveryMaskValue(std::mt19937& rng, const std::string& what, Run run, Want want)
{
    std::vector<SampleT<M>> masks;
    if constexpr (M == -3) {
        for (int k = 0; k < 65536; ++k) {
            const float x = float(k) / 65535.0f;
            masks.insert(masks.end(), {x, std::nextafter(x, -1.0f), std::nextafter(x, 2.0f)});
        }
        for (int k = 0; k < 512; ++k)
            masks.push_back(float(k) / 510.0f);
    } else {
        masks = everyIntegerValue<M>();
    }
    const Pool<S1> pool1(rng);
    const Pool<S2> pool2(rng);
    constexpr size_t kRow = 4096;
    const size_t n = (masks.size() + kRow - 1) / kRow * kRow;
    std::vector<SampleT<S1>> a(n);
    std::vector<SampleT<S2>> b(n);
    masks.resize(n);
    std::vector<SampleT<Out>> out(n);
    for (size_t i = 0; i < n; ++i) {
        a[i] = pool1.any(rng);
        b[i] = pool2.any(rng);
    }
    const BlockExtent e{int32_t(kRow), 1};
    for (size_t at = 0; at < n; at += kRow)
        run(&e, out.data() + at, a.data() + at, b.data() + at, masks.data() + at);
    for (size_t i = 0; i < n; ++i) {
        const SampleT<Out> expected = want(a[i], b[i], masks[i]);
        ASSERT_TRUE(sameSample(out[i], expected)) << what << " s1 " << +a[i] << " s2 " << +b[i] << " m "
                                                  << +masks[i] << " got " << +out[i] << " want " << +expected;
    }
}

} // namespace

TEST(BlendByMask, EveryMaskValueOfEveryMember)
{
    std::mt19937 rng(110);
    forEachMaskMember([&](auto member) {
        constexpr ChannelType Out = decltype(member)::Out, S1 = decltype(member)::S1, S2 = decltype(member)::S2,
                              M = decltype(member)::M;
        checkEveryMaskValue<Out, S1, S2, M>(rng, memberName<Out, S1, S2, M>(), sseBlendByMask<Out, S1, S2, M>,
                                            maskModel<Out, S1, S2, M>);
    });
}

// ---- The mask-and-opacity members ----

namespace {

template <ChannelType Out, ChannelType S1, ChannelType S2, ChannelType M>
using OpacityT = SampleT<refPrecision(S1, S2, M)>;

// The member's result: the masked blend's reference of opacity x mask (its
// mode 0) under the kernels' rounding.
template <ChannelType Out, ChannelType S1, ChannelType S2, ChannelType M>
SampleT<Out> opacityModel(SampleT<S1> a, SampleT<S2> b, SampleT<M> m, OpacityT<Out, S1, S2, M> o)
{
    return maskedBlendReference<Out, S1, S2, M>(0, a, b, m, o, kKernel);
}

// Opacities as the masked blend stores them: in the weight precision, a
// float one within [0, 1].
template <ChannelType W>
std::vector<SampleT<W>> opacitiesFor()
{
    if constexpr (W == -1)
        return {1, 128, 200, 255};
    else if constexpr (W == -2)
        return {1, 257, 32768, 40000, 65534, 65535};
    else
        return {0.001f, 0.5f, 0.999f, 1.0f};
}

template <ChannelType Out, ChannelType S1, ChannelType S2, ChannelType M>
void checkOpacityBlock(const Shape& shape, OpacityT<Out, S1, S2, M> o, std::mt19937& rng)
{
    std::ostringstream what;
    what << memberName<Out, S1, S2, M>() << " opacity " << +o;
    checkBlock<Out, S1, S2, M>(
        shape, true, rng, what.str(),
        [&](SampleT<Out>* d, const SampleT<S1>* a, const SampleT<S2>* b, const SampleT<M>* m) {
            sseBlendByMaskOpacity<Out, S1, S2, M>(&shape.extent, o, d, a, b, m);
        },
        [&](SampleT<S1> a, SampleT<S2> b, SampleT<M> m) { return opacityModel<Out, S1, S2, M>(a, b, m, o); });
}

template <ChannelType Out, ChannelType S1, ChannelType S2, ChannelType M>
SampleT<Out> byOpacity(SampleT<S1> a, SampleT<S2> b, SampleT<M> m, OpacityT<Out, S1, S2, M> o)
{
    return oneOf<SampleT<Out>>(
        [o](const BlockExtent* e, SampleT<Out>* d, const SampleT<S1>* x, const SampleT<S2>* y, const SampleT<M>* z) {
            sseBlendByMaskOpacity<Out, S1, S2, M>(e, o, d, x, y, z);
        },
        a, b, m);
}

} // namespace

TEST(BlendByMaskOpacity, EveryMemberEqualsTheModelOverEveryGeometry)
{
    std::mt19937 rng(111);
    int members = 0;
    forEachMaskMember([&](auto member) {
        constexpr ChannelType Out = decltype(member)::Out, S1 = decltype(member)::S1, S2 = decltype(member)::S2,
                              M = decltype(member)::M;
        ++members;
        const auto opacities = opacitiesFor<refPrecision(S1, S2, M)>();
        for (const auto o : opacities)
            for (const Shape& s : kBlockShapes) {
                checkOpacityBlock<Out, S1, S2, M>(s, o, rng);
                if (::testing::Test::HasFatalFailure())
                    return;
            }
        for (const std::vector<Shape>& more : {misalignedShapes(Out == S1), tailShapes(Out == S1)})
            for (const Shape& s : more) {
                checkOpacityBlock<Out, S1, S2, M>(s, opacities[2], rng);
                if (::testing::Test::HasFatalFailure())
                    return;
            }
    });
    EXPECT_EQ(members, 81);
}

TEST(BlendByMaskOpacity, EveryMaskValueOfEveryMember)
{
    std::mt19937 rng(112);
    forEachMaskMember([&](auto member) {
        constexpr ChannelType Out = decltype(member)::Out, S1 = decltype(member)::S1, S2 = decltype(member)::S2,
                              M = decltype(member)::M;
        for (const auto o : opacitiesFor<refPrecision(S1, S2, M)>()) {
            std::ostringstream what;
            what << memberName<Out, S1, S2, M>() << " opacity " << +o;
            checkEveryMaskValue<Out, S1, S2, M>(
                rng, what.str(),
                [o](const BlockExtent* e, SampleT<Out>* d, const SampleT<S1>* a, const SampleT<S2>* b,
                    const SampleT<M>* m) { sseBlendByMaskOpacity<Out, S1, S2, M>(e, o, d, a, b, m); },
                [o](SampleT<S1> a, SampleT<S2> b, SampleT<M> m) { return opacityModel<Out, S1, S2, M>(a, b, m, o); });
            if (::testing::Test::HasFatalFailure())
                return;
        }
    });
}

TEST(BlendByMaskOpacity, EveryWeightOfTheIntegerPrecisions)
{
    // Sources 0 and full give r = w: every (opacity, mask) byte pair, and
    // every 16-bit mask at a spread of opacities, against plain division.
    alignas(16) uint8_t zero8[4096] = {}, full8[4096], m8[4096], d8[4096];
    std::fill(std::begin(full8), std::end(full8), uint8_t(255));
    for (int i = 0; i < 4096; ++i)
        m8[i] = uint8_t(i);
    const BlockExtent e{4096, 1};
    for (uint32_t o = 0; o < 256; ++o) {
        sseBlendByMaskOpacity<-1, -1, -1, -1>(&e, uint8_t(o), d8, zero8, full8, m8);
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ(d8[i], (o * m8[i] + 127) / 255) << "opacity " << o << " mask " << +m8[i];
    }
    std::vector<uint16_t> zero16(65536, 0), full16(65536, 65535), m16(65536), d16(65536);
    for (size_t i = 0; i < m16.size(); ++i)
        m16[i] = uint16_t(i);
    for (uint32_t o : {1u, 2u, 255u, 256u, 257u, 32767u, 32768u, 40000u, 65279u, 65534u, 65535u}) {
        for (size_t at = 0; at < 65536; at += 4096)
            sseBlendByMaskOpacity<-2, -2, -2, -2>(&e, uint16_t(o), d16.data() + at, zero16.data() + at,
                                                  full16.data() + at, m16.data() + at);
        for (size_t i = 0; i < 65536; ++i)
            ASSERT_EQ(d16[i], (uint64_t(o) * m16[i] + 32767) / 65535) << "opacity " << o << " mask " << m16[i];
    }
}

TEST(BlendByMaskOpacity, OpacityZeroAndFullOverMaskZeroAndFull)
{
    // Opacity 0 keeps src1 whatever the mask; at full opacity mask 0 keeps
    // src1 and a full mask gives src2; each source taken at the weight
    // precision, then stored as Out.
    std::mt19937 rng(7);
    forEachMaskMember([&](auto member) {
        constexpr ChannelType Out = decltype(member)::Out, S1 = decltype(member)::S1, S2 = decltype(member)::S2,
                              M = decltype(member)::M;
        constexpr ChannelType W = refPrecision(S1, S2, M);
        using TM = SampleT<M>;
        using TW = SampleT<W>;
        const TW none = 0, full = W == -1 ? TW(255) : W == -2 ? TW(65535) : TW(1);
        const TM maskFull = M == -1 ? TM(255) : M == -2 ? TM(65535) : TM(1);
        // Masks that opacity 0 must ignore (finite ones in float, where
        // 0 x inf would be NaN).
        std::vector<TM> anyMasks = {TM(0), maskFull, M == -3 ? TM(0.37f) : TM(77)};
        if constexpr (M == -3) {
            if (W != -3)
                anyMasks.push_back(std::numeric_limits<float>::quiet_NaN()); // 0 in W already
        }
        const std::string name = memberName<Out, S1, S2, M>();
        auto fullBoth = [&](auto a, auto b) { return byOpacity<Out, S1, S2, M>(a, b, maskFull, full); };
        for (const TM m : anyMasks)
            expectEndsGiveSources<Out, S1, S2, W>(
                rng, name + " opacity 0 mask " + std::to_string(+m),
                [&](auto a, auto b) { return byOpacity<Out, S1, S2, M>(a, b, m, none); }, fullBoth);
        expectEndsGiveSources<Out, S1, S2, W>(
            rng, name + " full opacity mask 0",
            [&](auto a, auto b) { return byOpacity<Out, S1, S2, M>(a, b, TM(0), full); }, fullBoth);
    });
}

TEST(BlendByMaskOpacity, WorkedExamplesOfTheEightBitWeight)
{
    // w = floor((o x m + 127) / 255), seen as r with sources 0 and 255.
    struct Weight {
        uint8_t o, m, w;
    } weights[] = {{1, 127, 0}, {1, 128, 1}, {128, 128, 64}, {128, 255, 128}, {255, 0, 0}, {255, 255, 255}};
    for (const Weight& c : weights)
        EXPECT_EQ((byOpacity<-1, -1, -1, -1>(0, 255, c.m, c.o)), c.w) << +c.o << " x " << +c.m;
    EXPECT_EQ((byOpacity<-1, -1, -1, -1>(10, 20, 128, 255)), 15);
    EXPECT_EQ((byOpacity<-2, -1, -1, -1>(10, 20, 128, 255)), 15 * 257);
    EXPECT_EQ((byOpacity<-3, -1, -1, -1>(10, 20, 128, 255)), 15 * c255());
    // Float sources over an 8-bit mask work at 8 bits: two sources of 0.5
    // are 128 there, so a float output is 128 x c255 at every weight.
    for (int m = 0; m < 256; m += 5)
        for (uint8_t o : {uint8_t(1), uint8_t(128), uint8_t(255)})
            ASSERT_EQ((byOpacity<-3, -3, -3, -1>(0.5f, 0.5f, uint8_t(m), o)), 0.50196081f) << m << " " << +o;
    // A float mask is brought to 8 bits saturated: beyond 1 it is full,
    // below 0 it is 0.
    EXPECT_EQ((byOpacity<-1, -1, -1, -3>(10, 200, 1.002f, 255)), 200);
    EXPECT_EQ((byOpacity<-1, -1, -1, -3>(10, 200, -0.002f, 255)), 10);
    EXPECT_EQ((byOpacity<-1, -1, -1, -3>(0, 255, 0.5f, 255)), 128);
    EXPECT_EQ((byOpacity<-1, -1, -1, -3>(0, 255, 0.5f, 128)), 64);
    // A float source of an 8-bit weight: 0.5 / 255 ties to even (0).
    EXPECT_EQ((byOpacity<-1, -3, -1, -1>(float(0.5 / 255), 9, 0, 255)), 0);
    EXPECT_EQ((byOpacity<-1, -3, -1, -1>(float(1.5 / 255), 9, 0, 255)), 2);
}

TEST(BlendByMaskOpacity, WorkedExamplesOfTheSixteenBitWeight)
{
    EXPECT_EQ((byOpacity<-2, -2, -2, -2>(0, 65535, 65535, 32768)), 32768);
    EXPECT_EQ((byOpacity<-2, -2, -2, -2>(0, 65535, 65534, 65535)), 65534);
    EXPECT_EQ((byOpacity<-2, -2, -2, -2>(1234, 4321, 65535, 65535)), 4321);
    // An 8-bit mask or source enters as x x 257.
    EXPECT_EQ((byOpacity<-2, -2, -2, -1>(1234, 4321, 255, 65535)), 4321);
    EXPECT_EQ((byOpacity<-2, -2, -1, -1>(1234, 200, 255, 65535)), 200 * 257);
    EXPECT_EQ((byOpacity<-2, -2, -2, -1>(0, 65535, 1, 65535)), 257);
    // 16-bit mask over 8-bit sources: the weight is 16-bit.
    EXPECT_EQ((byOpacity<-2, -1, -1, -2>(0, 255, 129, 65535)), 129);
    EXPECT_EQ((byOpacity<-1, -1, -1, -2>(0, 255, 129, 65535)), 0) << "(129 + 127) / 257";
    EXPECT_EQ((byOpacity<-1, -1, -1, -2>(0, 255, 130, 65535)), 1);
    EXPECT_EQ((byOpacity<-1, -2, -2, -2>(0, 65535, 65407, 65535)), 254);
    EXPECT_EQ((byOpacity<-1, -2, -2, -2>(0, 65535, 65408, 65535)), 255);
    // Float values at 16 bits (opacity 0: the result is src1 itself).
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct ToSixteen {
        float x;
        uint16_t v;
    } floats[] = {{1.0f, 65535}, {0.5f, 32768},         {0.25f, 16384},         {0.75f, 49151},
                  {nan, 0},      {-inf, 0},             {inf, 65535},           {1.5f, 65535},
                  {1e10f, 65535}, {-1.0f / 65535, 0},   {-1.5f / 65535, 0},     {-0.0f, 0}};
    for (const ToSixteen& c : floats) {
        EXPECT_EQ((byOpacity<-2, -3, -2, -2>(c.x, 77, 65535, 0)), c.v) << c.x;
        EXPECT_EQ((byOpacity<-2, -2, -2, -3>(0, 65535, c.x, 65535)), c.v) << "mask " << c.x;
    }
    // A float mask just outside [0, 1] saturates.
    EXPECT_EQ((byOpacity<-1, -1, -2, -3>(10, 65535, -0.00001f, 65535)), 10);
    EXPECT_EQ((byOpacity<-1, -1, -2, -3>(10, 65535, 1.00002f, 65535)), 255);
    // Float output of a 16-bit weight: r x c65535.
    EXPECT_EQ((byOpacity<-3, -2, -2, -2>(32768, 0, 0, 0)), 0.500007629f);
    EXPECT_EQ((byOpacity<-3, -2, -2, -2>(65535, 0, 0, 0)), 1.0f);
    EXPECT_EQ((byOpacity<-3, -2, -2, -2>(0, 0, 0, 0)), 0.0f);
    EXPECT_EQ((byOpacity<-3, -3, -3, -2>(0.0f, 1.0f, 32768, 65535)), 0.500007629f);
}

TEST(BlendByMaskOpacity, WorkedExamplesOfTheFloatWeight)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // w = m x o, r = (1 - w) a + w b, nothing clamped.
    EXPECT_EQ((byOpacity<-3, -3, -3, -3>(0.25f, 0.75f, 1.0f, 0.5f)), 0.5f);
    EXPECT_EQ((byOpacity<-3, -3, -3, -3>(0.0f, 1.0f, 1.5f, 1.0f)), 1.5f);
    EXPECT_EQ((byOpacity<-3, -3, -3, -3>(0.0f, 1.0f, -0.5f, 1.0f)), -0.5f);
    EXPECT_EQ((byOpacity<-3, -3, -3, -3>(0.2f, 0.6f, 0.3f, 0.7f)), refLerp(0.2f, 0.6f, 0.3f * 0.7f));
    EXPECT_TRUE(std::isnan(byOpacity<-3, -3, -3, -3>(0.25f, 0.75f, nan, 0.5f)));
    EXPECT_TRUE(std::isnan(byOpacity<-3, -3, -3, -3>(0.25f, 0.75f, inf, 0.0f))) << "inf x 0";
    // Integer outputs (opacity 0 over a finite src2: the result is src1).
    struct Result {
        float r;
        int to8, to16;
    } results[] = {
        {1.2f, 255, 65535},    {-0.1f, 0, 0},           {1.5f, 255, 65535},   {nan, 0, 0},
        {128.5f, 255, 65535},  {1e10f, 255, 65535},     {inf, 255, 65535},
        {-1e10f, 0, 0},        {0.5f, 128, 32768},      {1.0f, 255, 65535},   {0.25f, 64, 16384},
    };
    for (const Result& c : results) {
        EXPECT_EQ((byOpacity<-1, -3, -3, -3>(c.r, 0.5f, 0.5f, 0.0f)), c.to8) << c.r;
        EXPECT_EQ((byOpacity<-2, -3, -3, -3>(c.r, 0.5f, 0.5f, 0.0f)), c.to16) << c.r;
    }
    // Stored as computed: a negative zero stays.
    EXPECT_TRUE(std::signbit(byOpacity<-3, -3, -3, -3>(-0.0f, -0.0f, 0.5f, 0.5f)));
}
