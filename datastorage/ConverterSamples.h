#pragma once
// Sample rules of the colour converters: one stored sample to a 16-bit
// working value (unpack) and back (pack). The compiled converters and the
// run-time converter share them, so both give the same bytes.
//
// Lab colour channels use the engine's 16-bit Lab encoding, whose top is
// 0xFF00 (L 100, a and b +127); the 8- and 16-bit Lab formats map their
// largest sample onto it. Alpha and the other extra channels always follow
// the generic rules, also in Lab formats.
//
// Float samples run 0..1 (Lab normalised too: 1.0 is 0xFF00). Float to
// integer saturates, NaN giving 0. The SSE2 forms give exactly the scalar
// results; -ffp-contract=off keeps every multiply and add rounded apart.

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace Vorla {
namespace DataStorage {
namespace Detail {

// The single-precision numbers nearest 1/65535 and 1/65280 (bit patterns
// 0x37800080 and 0x37808081). Packing multiplies by them; 65535 · c65535 and
// 65280 · c65280 are exactly 1.0.
constexpr float c65535 = 0x1.0001p-16f;
constexpr float c65280 = 0x1.010102p-16f;

// ---------------------------------------------------------------------------
// Integer samples

inline uint16_t unpack8(uint8_t x) { return uint16_t(x * 257u); }
inline uint16_t unpack8Lab(uint8_t x) { return uint16_t(x << 8); }

// (256x + 128) / 257: the whole 16-bit range onto 0..0xFF00, rounded to
// nearest. The multiply-shift form is exact for all 65,536 inputs.
inline uint16_t unpack16Lab(uint16_t x)
{
  return uint16_t(((uint64_t(x) * 256u + 128u) * 0xFF0100u) >> 32);
}

// (w + 127) / 257, truncating; exact for all inputs.
inline uint8_t pack8(uint16_t w) { return uint8_t(((uint64_t(w) + 127u) * 0xFF0100u) >> 32); }

// (w + 127) / 256, at most 255: every w from 0xFF81 up gives 255.
inline uint8_t pack8Lab(uint16_t w)
{
  const uint32_t v = (uint32_t(w) + 127u) >> 8;
  return uint8_t(v > 255u ? 255u : v);
}

// (min(w, 0xFF00) · 257 + 128) / 256: stretches 0..0xFF00 onto 0..0xFFFF.
inline uint16_t pack16Lab(uint16_t w)
{
  const uint32_t m = w < 0xFF00u ? w : 0xFF00u;
  return uint16_t((m * 257u + 128u) >> 8);
}

// ---------------------------------------------------------------------------
// Float samples

// Scale (65535, or 65280 for Lab colour), round half away from zero, limit
// to 0..65535 with NaN giving 0.
inline uint16_t unpackFloat(float x, float scale)
{
  const float p = x * scale;
  const float t = p >= 0.0f ? p + 0.5f : p - 0.5f;
  if (!(t > 0.0f))
    return 0;
  if (t >= 65535.0f)
    return 65535;
  return uint16_t(int32_t(t));
}

inline float packFloat(uint16_t w) { return float(w) * c65535; }
// Above 0xFF00 the result is exactly 1.0.
inline float packFloatLab(uint16_t w) { return w > 0xFF00u ? 1.0f : float(w) * c65280; }

// Four lanes of unpackFloat, each with its own scale. The limit is applied
// in the float domain before the truncating conversion, which would give
// INT_MIN for +inf; max with 0 as its second operand turns NaN into 0.
inline __m128i unpackFloat4(__m128 x, __m128 scale)
{
  const __m128 p = _mm_mul_ps(x, scale);
  const __m128 half = _mm_or_ps(_mm_and_ps(p, _mm_set1_ps(-0.0f)), _mm_set1_ps(0.5f));
  __m128 t = _mm_add_ps(p, half);
  t = _mm_max_ps(t, _mm_setzero_ps());
  t = _mm_min_ps(t, _mm_set1_ps(65535.0f));
  return _mm_cvttps_epi32(t);
}

// Four working values (32-bit lanes) to floats; cap is 65280 in Lab colour
// lanes (which then multiply by c65280) and 65535 elsewhere.
inline __m128 packFloat4(__m128i w, __m128 cap, __m128 scale)
{
  return _mm_mul_ps(_mm_min_ps(_mm_cvtepi32_ps(w), cap), scale);
}

// Unaligned element access: source buffers carry no alignment promise.
template <class T>
inline T loadSample(const uint8_t* p)
{
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
inline void storeSample(uint8_t* p, T v)
{
  std::memcpy(p, &v, sizeof v);
}

} // namespace Detail
} // namespace DataStorage
} // namespace Vorla
