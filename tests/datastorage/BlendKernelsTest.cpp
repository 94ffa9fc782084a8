// The blend kernels called directly: the vector core's shortcuts and
// conversions against plain arithmetic, exhaustively where the domain
// allows, and every uniform-weight member against the shared reference
// under the kernels' rounding (ties to even, saturating), over block shapes,
// row tails, misaligned planes and a block blended in place.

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

TEST(BlendKernelCore, ThirtyTwoBitDivisionEqualsPlainDivisionOverEveryBlendSum)
{
    // floor(x / 65535) is q exactly on [65535 q, 65535 q + 65534]; the
    // largest sum a 16-bit blend forms is 65535 x 65535 + 32767.
    const uint64_t largest = 65535ull * 65535ull + 32767ull;
    const std::string failure = inParallel(65536, [&](uint64_t q0, uint64_t q1, std::string& fail) {
        const __m128i step = _mm_setr_epi32(0, 1, 2, 3);
        for (uint64_t q = q0; q < q1; ++q) {
            const uint64_t first = q * 65535, last = std::min(first + 65534, largest);
            const __m128i want = _mm_set1_epi32(int32_t(q));
            __m128i bad = _mm_setzero_si128();
            uint64_t x = first;
            for (; x + 3 <= last; x += 4) {
                const __m128i v = _mm_add_epi32(_mm_set1_epi32(int32_t(uint32_t(x))), step);
                bad = _mm_or_si128(bad, _mm_xor_si128(div65535Floor(v), want));
            }
            for (; x <= last; ++x)
                bad = _mm_or_si128(bad, _mm_xor_si128(div65535Floor(_mm_set1_epi32(int32_t(uint32_t(x)))), want));
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(bad, _mm_setzero_si128())) != 0xFFFF) {
                fail = "wrong quotient in [" + std::to_string(first) + ", " + std::to_string(last) + "]";
                return;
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

// ---- The uniform-weight members ----

namespace {

// The 42 members: for each Out, W = D for the nine source pairs, a 16-bit
// weight over the three pairs of 8-bit D, an 8-bit and a 16-bit weight over
// the float pair.
constexpr bool isWeightMember(ChannelType s1, ChannelType s2, ChannelType w)
{
    const ChannelType d = refPrecision(s1, s2);
    return w == d || (d == -1 && w == -2) || (d == -3 && w != -3);
}

template <ChannelType O, ChannelType A, ChannelType B, ChannelType Wt>
struct Member {
    static constexpr ChannelType Out = O, S1 = A, S2 = B, W = Wt;
};

// Calls f(Member<Out, Src1, Src2, W>()) for each of the 42.
template <class F>
void forEachWeightMember(F&& f)
{
    forEachTypeCombination<4>([&](auto o, auto a, auto b, auto w) {
        if constexpr (isWeightMember(decltype(a)::value, decltype(b)::value, decltype(w)::value))
            f(Member<decltype(o)::value, decltype(a)::value, decltype(b)::value, decltype(w)::value>());
    });
}

// The member's result for one sample pair, from the shared reference under
// the kernels' rounding: the weight brought to D (16 to 8 bits
// (w + 127) / 257, to float by the reciprocal product), the sources taken at
// D, blended, and the result stored as Out.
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
};

std::string shapeText(const Shape& s)
{
    std::ostringstream t;
    t << s.extent.width << "x" << s.extent.height << " shifts " << s.shiftOut << "," << s.shift1 << "," << s.shift2
      << (s.inPlace ? " in place" : "");
    return t.str();
}

// Runs member <Out, S1, S2, W> on one block and checks every sample of the
// output plane: the block equals the model, everything else (guards,
// columns right of the width, rows below) keeps its fill, and the inputs
// stay as they were (unless blended in place).
template <ChannelType Out, ChannelType S1, ChannelType S2, ChannelType W>
void checkBlock(const Shape& shape, SampleT<W> w, std::mt19937& rng)
{
    using TO = SampleT<Out>;
    using T1 = SampleT<S1>;
    using T2 = SampleT<S2>;
    const Pool<S1> pool1(rng);
    const Pool<S2> pool2(rng);
    Plane<T1> p1;
    Plane<T2> p2;
    Plane<TO> po;
    // Every pair of edge values first from the tile's start (src1 edge i
    // with src2 edge j), then random picks, over the whole plane including
    // the guards.
    const size_t pairs = pool1.edges.size() * pool2.edges.size();
    auto pairAt = [&](size_t k) { return k >= Plane<T1>::kGuard ? k - Plane<T1>::kGuard : pairs; };
    for (size_t k = 0; k < p1.size(); ++k) {
        const size_t pair = pairAt(k);
        p1.begin()[k] = pair < pairs ? pool1.edges[pair / pool2.edges.size()] : pool1.any(rng);
    }
    for (size_t k = 0; k < p2.size(); ++k) {
        const size_t pair = pairAt(k);
        p2.begin()[k] = pair < pairs ? pool2.edges[pair % pool2.edges.size()] : pool2.any(rng);
    }
    const std::vector<Chunk> in1 = p1.storage, in2 = p2.storage;
    const std::vector<Chunk> fill = po.storage;
    T1* a = p1.tile + shape.shift1;
    T2* b = p2.tile + shape.shift2;
    TO* d = po.tile + shape.shiftOut;
    if constexpr (Out == S1) {
        if (shape.inPlace)
            d = a;
    }
    sseBlendByWeight<Out, S1, S2, W>(&shape.extent, w, d, a, b);

    const T1* a0 = reinterpret_cast<const T1*>(in1.data()) + Plane<T1>::kGuard + shape.shift1;
    const T2* b0 = reinterpret_cast<const T2*>(in2.data()) + Plane<T2>::kGuard + shape.shift2;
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
            const TO want = model<Out, S1, S2, W>(a0[off], b0[off], w);
            ASSERT_TRUE(sameSample(outBase[k], want))
                << "<" << Out << "," << S1 << "," << S2 << "," << W << "> w " << +w << " " << shapeText(shape)
                << " at " << off << ": s1 " << +a0[off] << " s2 " << +b0[off] << " got " << +outBase[k] << " want "
                << +want;
        } else {
            ASSERT_EQ(std::memcmp(&outBase[k], &fillBase[k], sizeof(TO)), 0)
                << "<" << Out << "," << S1 << "," << S2 << "," << W << "> " << shapeText(shape)
                << " wrote outside the block at " << off;
        }
    }
    if (!shape.inPlace) {
        ASSERT_EQ(std::memcmp(p1.storage.data(), in1.data(), in1.size() * 16), 0) << "src1 changed";
    }
    ASSERT_EQ(std::memcmp(p2.storage.data(), in2.data(), in2.size() * 16), 0) << "src2 changed";
}

} // namespace

TEST(BlendByWeight, EveryMemberEqualsTheModelOverBlockShapes)
{
    std::mt19937 rng(108);
    int members = 0;
    forEachWeightMember([&](auto m) {
        constexpr ChannelType Out = decltype(m)::Out, S1 = decltype(m)::S1, S2 = decltype(m)::S2, W = decltype(m)::W;
        ++members;
        const Shape shapes[] = {
            {{16, -1}, 0, 0, 0, false}, {{16, 0}, 0, 0, 0, false},  {{0, 4}, 0, 0, 0, false},
            {{-16, 4}, 0, 0, 0, false}, {{16, 1}, 0, 0, 0, false},  {{16, 64}, 0, 0, 0, false},
            {{48, 64}, 0, 0, 0, false}, {{64, 64}, 0, 0, 0, false}, {{4096, 1}, 0, 0, 0, false},
        };
        for (SampleT<W> weight : weightsFor<W>())
            for (const Shape& s : shapes) {
                checkBlock<Out, S1, S2, W>(s, weight, rng);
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
        std::vector<Shape> shapes = {
            {{64, 64}, 1, 0, 0, false}, {{64, 64}, 0, 1, 0, false}, {{48, 8}, 0, 0, 1, false},
            {{4096, 1}, 1, 1, 1, false}, {{64, 64}, 0, 0, 0, Out == S1},
        };
        if (Out == S1)
            shapes.push_back({{48, 8}, 0, 1, 0, true});
        for (const Shape& s : shapes) {
            checkBlock<Out, S1, S2, W>(s, weight, rng);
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
        for (int32_t width : {1, 2, 15, 17, 31, 63})
            for (int shift : {0, 1}) {
                checkBlock<Out, S1, S2, W>({{width, 3}, shift, 0, 0, false}, weight, rng);
                checkBlock<Out, S1, S2, W>({{width, 1}, 0, shift, shift, false}, weight, rng);
                if constexpr (Out == S1)
                    checkBlock<Out, S1, S2, W>({{width, 2}, 0, shift, 0, true}, weight, rng);
                if (::testing::Test::HasFatalFailure())
                    return;
            }
    });
}

namespace {

// One sample pair through a member over a 16-wide block (all lanes the
// same); every lane must agree.
template <ChannelType Out, ChannelType S1, ChannelType S2, ChannelType W>
SampleT<Out> one(SampleT<S1> a, SampleT<S2> b, SampleT<W> w)
{
    alignas(16) SampleT<S1> va[16];
    alignas(16) SampleT<S2> vb[16];
    alignas(16) SampleT<Out> vd[16];
    std::fill(va, va + 16, a);
    std::fill(vb, vb + 16, b);
    const BlockExtent e{16, 1};
    sseBlendByWeight<Out, S1, S2, W>(&e, w, vd, va, vb);
    for (int i = 1; i < 16; ++i)
        EXPECT_TRUE(sameSample(vd[i], vd[0])) << "lane " << i;
    return vd[0];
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
        constexpr ChannelType D = refPrecision(S1, S2);
        const SampleT<W> zero = 0, full = W == -1 ? SampleT<W>(255) : W == -2 ? SampleT<W>(65535) : SampleT<W>(1);
        // A source on its own: taken at D and stored as Out, with the
        // kernels' rounding.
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
                // 0 x inf is NaN, so a source the other cancels must be finite
                // for the blend to be the other exactly; a zero's sign may go.
                if (std::isfinite(b)) {
                    EXPECT_TRUE(sameSample((one<Out, S1, S2, W>(a, b, zero)), alone(a), true)) << a << " " << b;
                }
                if (std::isfinite(a)) {
                    EXPECT_TRUE(sameSample((one<Out, S1, S2, W>(a, b, full)), alone(b), true)) << a << " " << b;
                }
            } else {
                EXPECT_EQ((one<Out, S1, S2, W>(a, b, zero)), alone(a)) << +a << " " << +b;
                EXPECT_EQ((one<Out, S1, S2, W>(a, b, full)), alone(b)) << +a << " " << +b;
            }
        }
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
