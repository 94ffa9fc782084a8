#pragma once
// The vector core shared by the blend row kernels (SSE2 only): 16 samples
// per step in 128-bit registers, the conversions between 8-bit, 16-bit and
// float samples, the exact fixed-point blends, and the walk over a block.
//
// Every result equals the plain formula bit for bit:
//   - 8-bit to 16-bit x x 257; 8-bit to float x x c255; 16-bit to 8-bit
//     floor((x + 127) / 257); 16-bit to float x x c65535, where c255 and
//     c65535 are the single floats nearest 1/255 and 1/65535 (a product,
//     never a quotient: the two differ in the last bit for some values);
//   - float to 8 or 16 bits: x x 255 (or 65535), limited to [0, full] in
//     float (NaN gives 0, +inf the full value), then rounded to nearest
//     with ties to even;
//   - 8-bit blend floor((a (255 - w) + b w + 127) / 255), 16-bit blend
//     floor((a (65535 - w) + b w + 32767) / 65535), float blend
//     b' = (1 - w) a, c = w b, c + b', rounded after every operation and
//     never clamped.
// The float steps are written out vector by vector (no loops over the four
// vectors of a step): a loop over an array of vectors is not unrolled at
// -O2, and the step's values then go through the stack.
// Nothing here touches the floating-point control word: the conversions
// rely on its default rounding (to nearest, ties to even) and on denormals
// being kept.

#include "datastorage/BaseDataProcessing.h"
#include "datastorage/BlendFormula.h"
#include "datastorage/Conversion.h"

#include <emmintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>

namespace Vorla {
namespace DataStorage {
namespace BlendSimd {

// Samples per vector step, and the distance between rows of a block in
// every plane (a block is a piece of one 64 x 64 tile).
constexpr int kStep = 16;
constexpr ptrdiff_t kRowPitch = 64;

// ---- 16 samples in registers ----

struct Bytes16 {
    __m128i v;
};
struct Words16 {
    __m128i lo, hi; // samples 0-7 and 8-15
};
struct Floats16 {
    __m128 v[4]; // samples 0-3, 4-7, 8-11, 12-15
};

// f(0), f(1), f(2), f(3): the four vectors of a float step, each with a
// constant index once inlined, so they stay in registers.
template <class F>
inline void forEachQuarter(F&& f)
{
    f(0);
    f(1);
    f(2);
    f(3);
}

// Weights spread over the lanes, with their complements, ready for the
// blend of their precision. The 8-bit blend runs on the even and the odd
// bytes apart in 16-bit lanes, so an 8-bit weight is kept split that way.
struct Weight8 {
    __m128i even, evenRest, odd, oddRest;
};
struct Weight16 {
    __m128i lo, hi; // the weights of samples 0-7 and 8-15
};
struct WeightF {
    __m128 w, rest;
};

// The register forms of a sample type: its 16 samples and, as a blend
// precision, its weight and an opacity spread over the lanes (eight 16-bit
// lanes for 8 and 16 bits, four floats for float).
template <ChannelType T>
struct Lanes;
template <>
struct Lanes<ChannelType_UInt8> {
    using Samples = Bytes16;
    using Weight = Weight8;
    using Opacity = __m128i;
};
template <>
struct Lanes<ChannelType_UInt16> {
    using Samples = Words16;
    using Weight = Weight16;
    using Opacity = __m128i;
};
template <>
struct Lanes<ChannelType_Float> {
    using Samples = Floats16;
    using Weight = WeightF;
    using Opacity = __m128;
};
template <ChannelType T>
using VecT = typename Lanes<T>::Samples;
template <ChannelType D>
using WeightVecT = typename Lanes<D>::Weight;

// ---- Loads and stores ----

// How a loop stores its results: ordinary unaligned stores, ordinary
// aligned stores, or streaming stores, which bypass the caches (whoever
// streams must fence before handing the memory to another thread).
enum class StoreKind { Unaligned, Aligned, Streaming };

// The loads and stores of one loop of a walk, as a type: its steps are
// instantiated for it.
template <bool AlignedLoads, StoreKind Stores>
struct Access {
    static constexpr bool kAlignedLoads = AlignedLoads;
    static constexpr StoreKind kStores = Stores;
};

template <bool Aligned>
inline __m128i loadInt(const void* p)
{
    if constexpr (Aligned)
        return _mm_load_si128(static_cast<const __m128i*>(p));
    else
        return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

template <bool Aligned>
inline __m128 loadFloat(const float* p)
{
    if constexpr (Aligned)
        return _mm_load_ps(p);
    else
        return _mm_loadu_ps(p);
}

template <StoreKind S>
inline void storeInt(void* p, __m128i v)
{
    if constexpr (S == StoreKind::Streaming)
        _mm_stream_si128(static_cast<__m128i*>(p), v);
    else if constexpr (S == StoreKind::Aligned)
        _mm_store_si128(static_cast<__m128i*>(p), v);
    else
        _mm_storeu_si128(static_cast<__m128i*>(p), v);
}

template <StoreKind S>
inline void storeFloat(float* p, __m128 v)
{
    if constexpr (S == StoreKind::Streaming)
        _mm_stream_ps(p, v);
    else if constexpr (S == StoreKind::Aligned)
        _mm_store_ps(p, v);
    else
        _mm_storeu_ps(p, v);
}

template <ChannelType T, bool Aligned>
inline VecT<T> load16(const SampleT<T>* p)
{
    if constexpr (T == ChannelType_UInt8) {
        return {loadInt<Aligned>(p)};
    } else if constexpr (T == ChannelType_UInt16) {
        return {loadInt<Aligned>(p), loadInt<Aligned>(p + 8)};
    } else {
        return {{loadFloat<Aligned>(p), loadFloat<Aligned>(p + 4), loadFloat<Aligned>(p + 8),
                 loadFloat<Aligned>(p + 12)}};
    }
}

template <ChannelType T, StoreKind S>
inline void store16(SampleT<T>* p, const VecT<T>& v)
{
    if constexpr (T == ChannelType_UInt8) {
        storeInt<S>(p, v.v);
    } else if constexpr (T == ChannelType_UInt16) {
        storeInt<S>(p, v.lo);
        storeInt<S>(p + 8, v.hi);
    } else {
        forEachQuarter([&](int i) { storeFloat<S>(p + 4 * i, v.v[i]); });
    }
}

// A step's 16 input samples of type T, loaded as its loop loads.
template <ChannelType T, class Acc>
inline VecT<T> loadStep(const SampleT<T>* p)
{
    return load16<T, Acc::kAlignedLoads>(p);
}

// A step's 16 results, stored as its loop stores.
template <ChannelType T, class Acc>
inline void storeStep(SampleT<T>* p, const VecT<T>& v)
{
    store16<T, Acc::kStores>(p, v);
}

// ---- Fixed-point shortcuts ----

// floor(x / 255) for every unsigned 16-bit lane x: (x x 32897) >> 23.
inline __m128i div255Floor(__m128i x)
{
    return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(int16_t(32897))), 7);
}

// floor((x w + 32767) / 65535) for every pair of unsigned 16-bit lanes x
// and w, without leaving 16-bit lanes. With t = x w + 32767 = 65536 h + l,
// the quotient is (t + 1 + h) >> 16 = h + ((l + h + 1) >> 16) (exact for
// every t up to 65535 x 65535 + 32767), and (l + h + 1) >> 16 is the top
// bit of the rounded average of l and h. t's halves come from the product's:
// l wraps from low + 32767, and h = high + 1 when low > 32768 (the
// product's high half is at most 65534, so h never wraps).
inline __m128i mulDiv65535Rounded(__m128i x, __m128i w)
{
    const __m128i low = _mm_mullo_epi16(x, w), high = _mm_mulhi_epu16(x, w);
    const __m128i l = _mm_add_epi16(low, _mm_set1_epi16(32767));
    const __m128i h = _mm_add_epi16(high, _mm_srli_epi16(_mm_subs_epu16(low, _mm_set1_epi16(1)), 15));
    return _mm_add_epi16(h, _mm_srli_epi16(_mm_avg_epu16(l, h), 15));
}

// Eight unsigned 32-bit values of 0..65535 in two vectors packed into
// eight 16-bit lanes (the signed pack after a bias of 32768, the top bit
// flipped back).
inline __m128i packU32ToU16(__m128i a, __m128i b)
{
    const __m128i bias = _mm_set1_epi32(32768);
    const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(a, bias), _mm_sub_epi32(b, bias));
    return _mm_xor_si128(packed, _mm_set1_epi16(int16_t(0x8000)));
}

// floor((x + 127) / 257) for every unsigned 16-bit lane x, as
// ((x + 127, saturating) x 65281) >> 24: saturating changes nothing, since
// every x from 65408 up gives 255 either way.
inline __m128i div257Rounded(__m128i x)
{
    const __m128i y = _mm_adds_epu16(x, _mm_set1_epi16(127));
    return _mm_srli_epi16(_mm_mulhi_epu16(y, _mm_set1_epi16(int16_t(65281))), 8);
}

// The same for one 16-bit weight, once per call.
constexpr uint8_t weight16To8(uint16_t w)
{
    const uint32_t y = uint32_t(w) + 127u > 65535u ? 65535u : uint32_t(w) + 127u;
    return uint8_t((y * 65281u) >> 24);
}

// ---- Conversions ----

// x x scale limited to [0, max] in float and rounded to 32-bit integers,
// ties to even. _mm_max_ps gives its second operand when either is NaN, so
// a NaN product becomes 0 before the limit.
inline __m128i scaleSaturate(__m128 x, __m128 scale, __m128 max)
{
    const __m128 p = _mm_mul_ps(x, scale);
    return _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(p, _mm_setzero_ps()), max));
}

inline Bytes16 floatsTo8(const Floats16& f)
{
    const __m128 full = _mm_set1_ps(255.0f);
    const __m128i a = _mm_packs_epi32(scaleSaturate(f.v[0], full, full), scaleSaturate(f.v[1], full, full));
    const __m128i b = _mm_packs_epi32(scaleSaturate(f.v[2], full, full), scaleSaturate(f.v[3], full, full));
    return {_mm_packus_epi16(a, b)};
}

inline Words16 floatsTo16(const Floats16& f)
{
    const __m128 full = _mm_set1_ps(65535.0f);
    return {packU32ToU16(scaleSaturate(f.v[0], full, full), scaleSaturate(f.v[1], full, full)),
            packU32ToU16(scaleSaturate(f.v[2], full, full), scaleSaturate(f.v[3], full, full))};
}

// x x 257: the byte repeated in both halves of its lane.
inline Words16 bytesTo16(Bytes16 b)
{
    return {_mm_unpacklo_epi8(b.v, b.v), _mm_unpackhi_epi8(b.v, b.v)};
}

inline Bytes16 wordsTo8(const Words16& w)
{
    return {_mm_packus_epi16(div257Rounded(w.lo), div257Rounded(w.hi))};
}

// Four unsigned 32-bit lanes times a float constant.
inline __m128 scaledFloat(__m128i x, __m128 scale)
{
    return _mm_mul_ps(_mm_cvtepi32_ps(x), scale);
}

inline Floats16 bytesToFloat(Bytes16 b)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128 c = _mm_set1_ps(BlendMath::kInv255);
    const __m128i lo = _mm_unpacklo_epi8(b.v, zero), hi = _mm_unpackhi_epi8(b.v, zero);
    return {{scaledFloat(_mm_unpacklo_epi16(lo, zero), c), scaledFloat(_mm_unpackhi_epi16(lo, zero), c),
             scaledFloat(_mm_unpacklo_epi16(hi, zero), c), scaledFloat(_mm_unpackhi_epi16(hi, zero), c)}};
}

inline Floats16 wordsToFloat(const Words16& w)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128 c = _mm_set1_ps(BlendMath::kInv65535);
    return {{scaledFloat(_mm_unpacklo_epi16(w.lo, zero), c), scaledFloat(_mm_unpackhi_epi16(w.lo, zero), c),
             scaledFloat(_mm_unpacklo_epi16(w.hi, zero), c), scaledFloat(_mm_unpackhi_epi16(w.hi, zero), c)}};
}

// 16 samples of type From brought to type To (8-bit, 16-bit or float).
template <ChannelType To, ChannelType From>
inline VecT<To> convert(const VecT<From>& v)
{
    if constexpr (To == From) {
        return v;
    } else if constexpr (To == ChannelType_UInt8) {
        if constexpr (From == ChannelType_UInt16)
            return wordsTo8(v);
        else
            return floatsTo8(v);
    } else if constexpr (To == ChannelType_UInt16) {
        if constexpr (From == ChannelType_UInt8)
            return bytesTo16(v);
        else
            return floatsTo16(v);
    } else {
        if constexpr (From == ChannelType_UInt8)
            return bytesToFloat(v);
        else
            return wordsToFloat(v);
    }
}

// ---- Weights and blends ----

// One weight spread over all lanes, its complement formed once: 255 - w,
// 65535 - w, or 1 - w rounded to single precision.
template <ChannelType D>
inline WeightVecT<D> uniformWeight(SampleT<D> w)
{
    if constexpr (D == ChannelType_UInt8) {
        const __m128i v = _mm_set1_epi16(int16_t(w)), rest = _mm_set1_epi16(int16_t(255 - w));
        return {v, rest, v, rest};
    } else if constexpr (D == ChannelType_UInt16) {
        const __m128i v = _mm_set1_epi16(int16_t(w));
        return {v, v};
    } else {
        const float rest = 1.0f - w;
        return {_mm_set1_ps(w), _mm_set1_ps(rest)};
    }
}

// Sixteen weights of their own, one per sample, already in precision D,
// with their complements where the blend takes them: the 8-bit weight split
// into even and odd bytes, 255 - w as w ^ 255 in each 16-bit lane; the
// 16-bit weight as it is (its blend needs no complement); 1 - w rounded to
// single precision, one vector per group of four.
struct WeightsF16 {
    Floats16 w, rest;
};

inline Weight8 sampleWeights(Bytes16 w)
{
    const __m128i lowByte = _mm_set1_epi16(0x00FF);
    const __m128i even = _mm_and_si128(w.v, lowByte), odd = _mm_srli_epi16(w.v, 8);
    return {even, _mm_xor_si128(even, lowByte), odd, _mm_xor_si128(odd, lowByte)};
}

inline Weight16 sampleWeights(const Words16& w)
{
    return {w.lo, w.hi};
}

inline WeightsF16 sampleWeights(const Floats16& w)
{
    const __m128 one = _mm_set1_ps(1.0f);
    WeightsF16 r{w, {}};
    forEachQuarter([&](int i) { r.rest.v[i] = _mm_sub_ps(one, w.v[i]); });
    return r;
}

// floor((a (255 - w) + b w + 127) / 255) in 16-bit lanes holding 0..255;
// the sum stays below 65536.
inline __m128i blend8Lanes(__m128i a, __m128i b, __m128i w, __m128i rest)
{
    const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(a, rest), _mm_mullo_epi16(b, w));
    return div255Floor(_mm_add_epi16(sum, _mm_set1_epi16(127)));
}

inline Bytes16 blend8(Bytes16 a, Bytes16 b, const Weight8& w)
{
    const __m128i lowByte = _mm_set1_epi16(0x00FF);
    const __m128i even = blend8Lanes(_mm_and_si128(a.v, lowByte), _mm_and_si128(b.v, lowByte), w.even, w.evenRest);
    const __m128i odd = blend8Lanes(_mm_srli_epi16(a.v, 8), _mm_srli_epi16(b.v, 8), w.odd, w.oddRest);
    return {_mm_or_si128(even, _mm_slli_epi16(odd, 8))};
}

// floor((a (65535 - w) + b w + 32767) / 65535) over eight 16-bit lanes, as
// a + floor(((b - a) w + 32767) / 65535). No quotient of the difference is
// ever exactly halfway (65535 is odd), so that rounding is symmetric:
// -floor((|b - a| w + 32767) / 65535) when b < a. Hence the rounded product
// of |b - a| and w, negated where b < a, added to a; the result lies
// between a and b, so nothing wraps.
inline __m128i blend16Lanes(__m128i a, __m128i b, __m128i w)
{
    const __m128i up = _mm_subs_epu16(b, a), down = _mm_subs_epu16(a, b);
    const __m128i step = mulDiv65535Rounded(_mm_or_si128(up, down), w);
    const __m128i falling = _mm_cmpeq_epi16(up, _mm_setzero_si128()); // all ones where b <= a
    return _mm_add_epi16(a, _mm_sub_epi16(_mm_xor_si128(step, falling), falling));
}

inline Words16 blend16(const Words16& a, const Words16& b, const Weight16& w)
{
    return {blend16Lanes(a.lo, b.lo, w.lo), blend16Lanes(a.hi, b.hi, w.hi)};
}

inline Floats16 blendF(const Floats16& a, const Floats16& b, const WeightF& w)
{
    Floats16 r;
    forEachQuarter([&](int i) { r.v[i] = _mm_add_ps(_mm_mul_ps(b.v[i], w.w), _mm_mul_ps(a.v[i], w.rest)); });
    return r;
}

inline Floats16 blendF(const Floats16& a, const Floats16& b, const WeightsF16& w)
{
    Floats16 r;
    forEachQuarter(
        [&](int i) { r.v[i] = _mm_add_ps(_mm_mul_ps(b.v[i], w.w.v[i]), _mm_mul_ps(a.v[i], w.rest.v[i])); });
    return r;
}

// The blend of precision D by one weight for all lanes (uniformWeight) or
// one per sample (sampleWeights).
template <ChannelType D, class Weights>
inline VecT<D> blendAt(const VecT<D>& a, const VecT<D>& b, const Weights& w)
{
    if constexpr (D == ChannelType_UInt8)
        return blend8(a, b, w);
    else if constexpr (D == ChannelType_UInt16)
        return blend16(a, b, w);
    else
        return blendF(a, b, w);
}

// A weight of precision W brought to the blend precision D once per call:
// 16-bit to 8-bit floor((w + 127) / 257); 8-bit or 16-bit to float w x c255
// or w x c65535 (255 and 65535 give exactly 1.0).
template <ChannelType D, ChannelType W>
inline SampleT<D> weightInto(SampleT<W> w)
{
    if constexpr (D == W) {
        return w;
    } else if constexpr (D == ChannelType_UInt8 && W == ChannelType_UInt16) {
        return weight16To8(w);
    } else if constexpr (D == ChannelType_Float && W == ChannelType_UInt8) {
        return float(w) * BlendMath::kInv255;
    } else {
        static_assert(D == ChannelType_Float && W == ChannelType_UInt16, "no blend takes this weight");
        return float(w) * BlendMath::kInv65535;
    }
}

// ---- Opacity times mask ----

// The opacity spread over the lanes once per call, in the weight
// precision.
template <ChannelType W>
using OpacityVecT = typename Lanes<W>::Opacity;

template <ChannelType W>
inline OpacityVecT<W> spreadOpacity(SampleT<W> opacity)
{
    if constexpr (W == ChannelType_Float)
        return _mm_set1_ps(opacity);
    else
        return _mm_set1_epi16(int16_t(opacity));
}

// The 16 weights floor((o x m + 127) / 255) of 8-bit masks, formed on the
// even and the odd bytes apart in 16-bit lanes (the product plus 127 is at
// most 65152, so the saturating add never saturates) and kept split that
// way for the 8-bit blend, with their complements 255 - w.
inline Weight8 opacityTimesMask(__m128i o, Bytes16 m)
{
    const __m128i lowByte = _mm_set1_epi16(0x00FF), half = _mm_set1_epi16(127);
    const __m128i even = div255Floor(_mm_adds_epu16(_mm_mullo_epi16(_mm_and_si128(m.v, lowByte), o), half));
    const __m128i odd = div255Floor(_mm_adds_epu16(_mm_mullo_epi16(_mm_srli_epi16(m.v, 8), o), half));
    return {even, _mm_xor_si128(even, lowByte), odd, _mm_xor_si128(odd, lowByte)};
}

// floor((o x m + 32767) / 65535) over the 16 weights, in 16-bit lanes.
inline Weight16 opacityTimesMask(__m128i o, const Words16& m)
{
    return {mulDiv65535Rounded(m.lo, o), mulDiv65535Rounded(m.hi, o)};
}

// m x o in single precision, nothing clamped, and 1 - w.
inline WeightsF16 opacityTimesMask(__m128 o, const Floats16& m)
{
    Floats16 w;
    forEachQuarter([&](int i) { w.v[i] = _mm_mul_ps(m.v[i], o); });
    return sampleWeights(w);
}

// ---- The walk over a block ----

// The loops a walk may run. The kernels choose the aligned loop when every
// pointer is 16-byte aligned and the unaligned one otherwise; the aligned
// loop's stores are ordinary (AlignedPlain) or streaming
// (AlignedStreaming). UnalignedOnly always runs the unaligned loop. The
// benchmarks instantiate all three to weigh them; the kernels use
// kKernelWalk. The results are the same in every case.
enum class WalkKind { AlignedPlain, AlignedStreaming, UnalignedOnly };

// The kernels store ordinarily in both loops, which then differ only in
// their loads. Streaming stores would have had to be at least as fast over
// cold tiles for every member of the kernel benchmarks and at most 10%
// slower on a cached tile; they were up to 16% slower on a cached tile and,
// over cold tiles, up to 6% slower for some members (up to 37% faster for
// others). They also push out of the caches a block the next stage reads.
constexpr WalkKind kKernelWalk = WalkKind::AlignedPlain;

namespace Walk {

template <class Acc, class Step, class TOut, class... TIn>
inline void walkRows(int32_t height, ptrdiff_t fullSteps, int tail, Step& step, TOut* out, const TIn*... in)
{
    for (int32_t y = 0; y < height; ++y) {
        const ptrdiff_t row = ptrdiff_t(y) * kRowPitch;
        for (ptrdiff_t c = row; c < row + fullSteps; c += kStep)
            step(Acc(), out + c, in + c...);
        if (tail > 0) {
            // The last width mod 16 samples: one step over copies of the
            // inputs, written back only up to the width.
            const ptrdiff_t c = row + fullSteps;
            std::tuple<std::array<TIn, kStep>...> copies{};
            std::apply([&](auto&... copy) { (std::memcpy(copy.data(), in + c, size_t(tail) * sizeof(TIn)), ...); },
                       copies);
            std::array<TOut, kStep> result{};
            std::apply([&](auto&... copy) { step(Access<false, StoreKind::Unaligned>(), result.data(), copy.data()...); },
                       copies);
            std::memcpy(out + c, result.data(), size_t(tail) * sizeof(TOut));
        }
    }
}

} // namespace Walk

// Runs step(access, out, in...) over the block, 16 samples at a time: the
// height rows, 64 samples apart in every plane, columns 0, 16, 32, ... while
// 16 samples of the row remain; the last width mod 16 samples of a row go
// through the same step on copies, so nothing beyond the width is read or
// written. Nothing is written for a width or height of 0 or less.
// access is an Access type: when out and every input are 16-byte aligned
// (tested once: rows and steps keep it) the step may load aligned, and it
// stores as Kind says; otherwise it loads and stores unaligned. A walk that
// streams ends with one store fence, so a plain store that hands the block
// to another thread afterwards also publishes it.
// Each step must read all its inputs before it writes, so out may be an
// input block of its own type.
template <WalkKind Kind, class Step, class TOut, class... TIn>
inline void walkBlock(const BlockExtent* extent, Step&& step, TOut* out, const TIn*... in)
{
    const int32_t width = extent->width, height = extent->height;
    if (width <= 0 || height <= 0)
        return;
    const ptrdiff_t fullSteps = ptrdiff_t(width) & ~ptrdiff_t(kStep - 1);
    const int tail = int(width & (kStep - 1));
    if constexpr (Kind != WalkKind::UnalignedOnly) {
        const uintptr_t addressBits = (reinterpret_cast<uintptr_t>(out) | ... | reinterpret_cast<uintptr_t>(in));
        if ((addressBits & 15) == 0) {
            if constexpr (Kind == WalkKind::AlignedStreaming) {
                Walk::walkRows<Access<true, StoreKind::Streaming>>(height, fullSteps, tail, step, out, in...);
                _mm_sfence();
            } else {
                Walk::walkRows<Access<true, StoreKind::Aligned>>(height, fullSteps, tail, step, out, in...);
            }
            return;
        }
    }
    Walk::walkRows<Access<false, StoreKind::Unaligned>>(height, fullSteps, tail, step, out, in...);
}

} // namespace BlendSimd

// ---- Row walks of the kernel families ----
//
// step is the samples per vector step, always kStep. Kind picks the loops
// (kKernelWalk unless a benchmark weighs another).

// The uniform-weight blend: the weight, given in precision W, brought once
// to the sources' precision D; both sources taken at D and blended there by
// that one weight; the result brought to Out.
template <ChannelType Out, ChannelType Src1, ChannelType Src2, ChannelType W,
          BlendSimd::WalkKind Kind = BlendSimd::kKernelWalk>
inline void sseBlendByWeightImpl(const BlockExtent* extent, int step, SampleT<W> weight, SampleT<Out>* dst,
                                 const SampleT<Src1>* src1, const SampleT<Src2>* src2)
{
    using namespace BlendSimd;
    constexpr ChannelType D = BlendMath::blendPrecision(Src1, Src2);
    static_assert(D != ChannelType_UInt16 || W == ChannelType_UInt16, "a 16-bit blend takes a 16-bit weight");
    static_assert(D != ChannelType_UInt8 || W != ChannelType_Float, "an 8-bit blend takes an integer weight");
    (void)step;
    const WeightVecT<D> w = uniformWeight<D>(weightInto<D, W>(weight));
    walkBlock<Kind>(
        extent,
        [w](auto access, SampleT<Out>* d, const SampleT<Src1>* a, const SampleT<Src2>* b) {
            using Acc = decltype(access);
            const VecT<D> x = convert<D, Src1>(loadStep<Src1, Acc>(a));
            const VecT<D> y = convert<D, Src2>(loadStep<Src2, Acc>(b));
            storeStep<Out, Acc>(d, convert<Out, D>(blendAt<D>(x, y, w)));
        },
        dst, src1, src2);
}

// The blend by the mask alone: each pixel's mask sample brought to the
// sources' precision D as a source would be (so 16 to 8 bits
// floor((m + 127) / 257), 8 to 16 bits m x 257, to float m x c255 or
// m x c65535, a float mask by the saturating conversion) and taken as that
// pixel's weight; both sources taken at D and blended there; the result
// brought to Out.
template <ChannelType Out, ChannelType Src1, ChannelType Src2, ChannelType Mask,
          BlendSimd::WalkKind Kind = BlendSimd::kKernelWalk>
inline void sseBlendByMaskImpl(const BlockExtent* extent, int step, SampleT<Out>* dst, const SampleT<Src1>* src1,
                               const SampleT<Src2>* src2, const SampleT<Mask>* mask)
{
    using namespace BlendSimd;
    constexpr ChannelType D = BlendMath::blendPrecision(Src1, Src2);
    (void)step;
    walkBlock<Kind>(
        extent,
        [](auto access, SampleT<Out>* d, const SampleT<Src1>* a, const SampleT<Src2>* b, const SampleT<Mask>* m) {
            using Acc = decltype(access);
            const VecT<D> x = convert<D, Src1>(loadStep<Src1, Acc>(a));
            const VecT<D> y = convert<D, Src2>(loadStep<Src2, Acc>(b));
            const auto w = sampleWeights(convert<D, Mask>(loadStep<Mask, Acc>(m)));
            storeStep<Out, Acc>(d, convert<Out, D>(blendAt<D>(x, y, w)));
        },
        dst, src1, src2, mask);
}

// The blend by opacity x mask, all at the masked blend's weight precision W
// (16-bit when any input is 16-bit, float when all three are float, else
// 8-bit): both sources and the mask brought to W first (8 to 16 bits
// x x 257, to float x x c255, a float to 8 or 16 bits by the saturating
// conversion), then w = floor((o x m + 127) / 255),
// floor((o x m + 32767) / 65535) or m x o, the blend in W, and the result
// brought to Out. W follows the inputs, not the output: float sources over
// an integer mask are quantised to W's steps, and a float output of an
// integer W takes only the values k x c255 or k x c65535.
template <ChannelType Out, ChannelType Src1, ChannelType Src2, ChannelType Mask,
          BlendSimd::WalkKind Kind = BlendSimd::kKernelWalk>
inline void sseBlendByMaskOpacityImpl(const BlockExtent* extent, int step,
                                      SampleT<BlendMath::maskWeightPrecision(Src1, Src2, Mask)> opacity,
                                      SampleT<Out>* dst, const SampleT<Src1>* src1, const SampleT<Src2>* src2,
                                      const SampleT<Mask>* mask)
{
    using namespace BlendSimd;
    constexpr ChannelType W = BlendMath::maskWeightPrecision(Src1, Src2, Mask);
    (void)step;
    const OpacityVecT<W> o = spreadOpacity<W>(opacity);
    walkBlock<Kind>(
        extent,
        [o](auto access, SampleT<Out>* d, const SampleT<Src1>* a, const SampleT<Src2>* b,
             const SampleT<Mask>* m) {
            using Acc = decltype(access);
            const VecT<W> x = convert<W, Src1>(loadStep<Src1, Acc>(a));
            const VecT<W> y = convert<W, Src2>(loadStep<Src2, Acc>(b));
            const auto w = opacityTimesMask(o, convert<W, Mask>(loadStep<Mask, Acc>(m)));
            storeStep<Out, Acc>(d, convert<Out, W>(blendAt<W>(x, y, w)));
        },
        dst, src1, src2, mask);
}

} // namespace DataStorage
} // namespace Vorla
