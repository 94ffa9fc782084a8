// SSE2 row converters, 16 samples a step. When source and destination are
// both 16-byte aligned they use aligned loads and streaming stores that
// bypass the caches (tile-sized conversions are written once and not read
// back soon).

#include "datastorage/Conversion.h"

#include <emmintrin.h>

#include <cstdint>
#include <type_traits>

namespace Vorla {
namespace DataStorage {

namespace {

inline bool aligned16(const void* a, const void* b)
{
    return ((reinterpret_cast<uintptr_t>(a) | reinterpret_cast<uintptr_t>(b)) & 15) == 0;
}

template <bool Aligned>
inline __m128i load(const void* p)
{
    return Aligned ? _mm_load_si128(static_cast<const __m128i*>(p)) : _mm_loadu_si128(static_cast<const __m128i*>(p));
}

template <bool Aligned>
inline __m128 loadps(const float* p)
{
    return Aligned ? _mm_load_ps(p) : _mm_loadu_ps(p);
}

template <bool Aligned>
inline void store(void* p, __m128i v)
{
    if (Aligned)
        _mm_stream_si128(static_cast<__m128i*>(p), v);
    else
        _mm_storeu_si128(static_cast<__m128i*>(p), v);
}

template <bool Aligned>
inline void storeps(float* p, __m128 v)
{
    if (Aligned)
        _mm_stream_ps(p, v);
    else
        _mm_storeu_ps(p, v);
}

// Runs body over blocks of 16 samples with aligned or unaligned memory
// access, then fences the streaming stores.
template <typename Body>
inline int runBlocks(int count, const void* dst, const void* src, Body body)
{
    const int n = count > 0 ? count & ~15 : 0;
    if (n == 0)
        return 0;
    if (aligned16(dst, src)) {
        for (int i = 0; i < n; i += 16)
            body(i, std::true_type());
        _mm_sfence();
    } else {
        for (int i = 0; i < n; i += 16)
            body(i, std::false_type());
    }
    return n;
}

// Multiplies, limits to [0, max] (NaN becomes 0 through max's operand
// order) and rounds to 32-bit integers with the current mode (ties to even).
inline __m128i scaleRound(__m128 x, __m128 scale, __m128 max)
{
    const __m128 v = _mm_mul_ps(x, scale);
    return _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), max));
}

} // namespace

template <>
int convertRowSSE<-1, -2>(int count, uint16_t* dst, const uint8_t* src)
{
    return runBlocks(count, dst, src, [&](int i, auto a) {
        constexpr bool A = decltype(a)::value;
        const __m128i x = load<A>(src + i);
        store<A>(dst + i, _mm_unpacklo_epi8(x, x));
        store<A>(dst + i + 8, _mm_unpackhi_epi8(x, x));
    });
}

template <>
int convertRowSSE<-1, -3>(int count, float* dst, const uint8_t* src)
{
    const __m128 k = _mm_set1_ps(1.0f / 255.0f);
    const __m128i zero = _mm_setzero_si128();
    return runBlocks(count, dst, src, [&](int i, auto a) {
        constexpr bool A = decltype(a)::value;
        const __m128i x = load<A>(src + i);
        const __m128i lo = _mm_unpacklo_epi8(x, zero);
        const __m128i hi = _mm_unpackhi_epi8(x, zero);
        storeps<A>(dst + i, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero)), k));
        storeps<A>(dst + i + 4, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero)), k));
        storeps<A>(dst + i + 8, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero)), k));
        storeps<A>(dst + i + 12, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero)), k));
    });
}

// (x + 127) / 257 for every 16-bit x: saturating add, high half of the
// product with 65281, shift by 8.
template <>
int convertRowSSE<-2, -1>(int count, uint8_t* dst, const uint16_t* src)
{
    const __m128i bias = _mm_set1_epi16(127);
    const __m128i mul = _mm_set1_epi16(short(65281));
    return runBlocks(count, dst, src, [&](int i, auto a) {
        constexpr bool A = decltype(a)::value;
        const __m128i lo = _mm_srli_epi16(_mm_mulhi_epu16(_mm_adds_epu16(load<A>(src + i), bias), mul), 8);
        const __m128i hi = _mm_srli_epi16(_mm_mulhi_epu16(_mm_adds_epu16(load<A>(src + i + 8), bias), mul), 8);
        store<A>(dst + i, _mm_packus_epi16(lo, hi));
    });
}

template <>
int convertRowSSE<-2, -3>(int count, float* dst, const uint16_t* src)
{
    const __m128 k = _mm_set1_ps(1.0f / 65535.0f);
    const __m128i zero = _mm_setzero_si128();
    return runBlocks(count, dst, src, [&](int i, auto a) {
        constexpr bool A = decltype(a)::value;
        const __m128i lo = load<A>(src + i);
        const __m128i hi = load<A>(src + i + 8);
        storeps<A>(dst + i, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero)), k));
        storeps<A>(dst + i + 4, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero)), k));
        storeps<A>(dst + i + 8, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero)), k));
        storeps<A>(dst + i + 12, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero)), k));
    });
}

template <>
int convertRowSSE<-3, -1>(int count, uint8_t* dst, const float* src)
{
    const __m128 scale = _mm_set1_ps(255.0f);
    return runBlocks(count, dst, src, [&](int i, auto a) {
        constexpr bool A = decltype(a)::value;
        const __m128i r0 = scaleRound(loadps<A>(src + i), scale, scale);
        const __m128i r1 = scaleRound(loadps<A>(src + i + 4), scale, scale);
        const __m128i r2 = scaleRound(loadps<A>(src + i + 8), scale, scale);
        const __m128i r3 = scaleRound(loadps<A>(src + i + 12), scale, scale);
        store<A>(dst + i, _mm_packus_epi16(_mm_packs_epi32(r0, r1), _mm_packs_epi32(r2, r3)));
    });
}

// SSE2 has no unsigned 32-to-16 pack: shift 0..65535 down by 32768, pack
// with signed saturation (exact in range), and flip the top bit back.
template <>
int convertRowSSE<-3, -2>(int count, uint16_t* dst, const float* src)
{
    const __m128 scale = _mm_set1_ps(65535.0f);
    const __m128i shift32 = _mm_set1_epi32(32768);
    const __m128i flip16 = _mm_set1_epi16(short(0x8000));
    return runBlocks(count, dst, src, [&](int i, auto a) {
        constexpr bool A = decltype(a)::value;
        __m128i r[4];
        for (int k = 0; k < 4; ++k)
            r[k] = _mm_sub_epi32(scaleRound(loadps<A>(src + i + 4 * k), scale, scale), shift32);
        store<A>(dst + i, _mm_xor_si128(_mm_packs_epi32(r[0], r[1]), flip16));
        store<A>(dst + i + 8, _mm_xor_si128(_mm_packs_epi32(r[2], r[3]), flip16));
    });
}

} // namespace DataStorage
} // namespace Vorla
