/*
 * Converts rows of 16-bit RGB through input tables, a single-precision matrix and output tables.
 * build copies the chain's curves into tables of its own and scales the matrix so that its results
 * are positions in the output tables. run converts groups of four pixels with SSE2 when asked and
 * hands the remainder to runScalar. Both loops must keep the same operations in the same order, or
 * a pixel's result would depend on its place in the row. Layout strides and channel indexes count
 * 16-bit samples, not bytes.
 */
#include "cmm/ShaperKernel16.h"

#include "cmm/ShaperChain.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Vorla {
namespace CMM {

namespace {

// A side's curve table in codes as pairs of entry and step to the next; the
// last entry is repeated (a step of 0). An absent side is the identity, a
// two-entry table.
std::vector<float> curveTable(const sShaperMatrix::CurveSet* set, int c) {
  std::vector<float> t;
  if (set && set->domains[c] > 0) {
    const std::vector<uint16_t>& source = set->tables[c];
    // A domain of D means D + 1 entries, which the source table must hold.
    t.assign(source.begin(), source.begin() + set->domains[c] + 1);
  } else if (set) {
    // A domain of 0 is a constant curve: two equal entries give the same value at every position,
    // and an empty table gives 0.
    t.assign(2, set->tables[c].empty() ? 0.0f : float(set->tables[c][0]));
  } else {
    t = {0.0f, 65535.0f};
  }
  // Leaves D + 2 pairs for a domain of D, which build relies on when it takes size / 2 - 2 as the
  // domain. The identity becomes (0, 65535), (65535, 0), (65535, 0), so its domain is 1.
  t.push_back(t.back());
  std::vector<float> pairs(2 * t.size());
  for (size_t i = 0; i < t.size(); ++i) {
    pairs[2 * i] = t[i];
    pairs[2 * i + 1] = i + 1 < t.size() ? t[i + 1] - t[i] : 0.0f;
  }
  return pairs;
}

// The table at position x in 0 … its domain, linearly interpolated.
inline float lookup(const float* t, float x) {
  // Truncation is the floor because x is never negative here. Nothing checks the range, so callers
  // have to keep x inside the table. On the identity, x = 0.25 gives 0 + 65535 · 0.25 = 16383.75.
  const int32_t i = int32_t(x);
  return t[2 * i] + t[2 * i + 1] * (x - float(i));
}

// Copying the bytes lets a row start at any address; samples are in the machine's byte order.
inline uint16_t load16(const uint8_t* p, int index) {
  uint16_t v;
  std::memcpy(&v, p + 2 * index, 2);
  return v;
}

inline void store16(uint8_t* p, int index, uint16_t v) { std::memcpy(p + 2 * index, &v, 2); }

} // namespace

// Returns null when the transform cannot be joined into one chain. The kernel keeps no pointer
// into d, since the curves are copied.
std::unique_ptr<cShaperKernel16> cShaperKernel16::build(const cXFormData& d) {
  sShaperChain chain;
  if (!sShaperChain::of(d, chain)) return nullptr;
  std::unique_ptr<cShaperKernel16> k(new cShaperKernel16);
  for (int c = 0; c < 3; ++c) {
    k->input_[c] = curveTable(chain.input, c);
    k->output_[c] = curveTable(chain.output, c);
    // Maps code 65535 to the last entry: with a domain of 1023, code 32768 lands at about 511.5.
    k->inputScale_[c] = float(double(k->input_[c].size() / 2 - 2) / 65535.0);
    k->outputTop_[c] = float(k->output_[c].size() / 2 - 2);
  }
  // Linear 0 … 1 is input-curve codes / 65535 on one side and output-table
  // positions / domain on the other.
  for (int i = 0; i < 3; ++i) {
    const double top = k->outputTop_[i];
    // Input tables deliver codes up to 65535, hence the division; the offset below is already in
    // linear units and needs only the factor top. With a coefficient of 1 and an output domain of
    // 1023, code 65535 arrives at position 1023.
    for (int j = 0; j < 3; ++j) k->matrix_[3 * i + j] = float(chain.matrix[3 * i + j] * top / 65535.0);
    k->offset_[i] = float(chain.offset[i] * top);
  }
  return k;
}

void cShaperKernel16::run(const uint8_t* src, const sRowLayout& in, uint8_t* dst, const sRowLayout& out,
                          int32_t count, bool vector) const {
  int32_t done = 0;
#if defined(__SSE2__)
  if (vector) {
    // Four pixels at a time: the same single-precision operations in the
    // same order as the scalar loop, the tables read lane by lane.
    const int inPixel = in.stride * 2, outPixel = out.stride * 2;
    const __m128 zero = _mm_setzero_ps(), half = _mm_set1_ps(0.5f);
    const auto lookup4 = [](const float* t, __m128 x) {
      alignas(16) int32_t i[4];
      const __m128i cell = _mm_cvttps_epi32(x);
      _mm_store_si128(reinterpret_cast<__m128i*>(i), cell);
      // Each 8-byte load fetches one pair of entry and step without needing alignment, so p01
      // holds entry, step, entry, step for lanes 0 and 1.
      const __m128 p01 = _mm_loadh_pi(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(t + 2 * i[0]))),
                                      reinterpret_cast<const __m64*>(t + 2 * i[1]));
      const __m128 p23 = _mm_loadh_pi(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(t + 2 * i[2]))),
                                      reinterpret_cast<const __m64*>(t + 2 * i[3]));
      // The even elements are the four entries, the odd ones the four steps.
      const __m128 base = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0));
      const __m128 step = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1));
      return _mm_add_ps(base, _mm_mul_ps(step, _mm_sub_ps(x, _mm_cvtepi32_ps(cell))));
    };
    const auto samples = [&](const uint8_t* p, int index) {
      // Samples go into every second 16-bit slot of a register whose other bits are zero, which
      // widens them to 32-bit integers without a sign.
      __m128i v = _mm_cvtsi32_si128(load16(p, index));
      v = _mm_insert_epi16(v, load16(p + inPixel, index), 2);
      v = _mm_insert_epi16(v, load16(p + 2 * inPixel, index), 4);
      v = _mm_insert_epi16(v, load16(p + 3 * inPixel, index), 6);
      return _mm_cvtepi32_ps(v);
    };
    __m128 m[9], offset[3], top[3], scale[3];
    for (int i = 0; i < 9; ++i) m[i] = _mm_set1_ps(matrix_[i]);
    for (int i = 0; i < 3; ++i) {
      offset[i] = _mm_set1_ps(offset_[i]);
      top[i] = _mm_set1_ps(outputTop_[i]);
      scale[i] = _mm_set1_ps(inputScale_[i]);
    }
    const int c0 = in.colour[0], c1 = in.colour[1], c2 = in.colour[2], inAlpha = in.alpha;
    const int d0 = out.colour[0], d1 = out.colour[1], d2 = out.colour[2], outAlpha = out.alpha;
    // Takes whole groups only: a count of 10 converts 8 pixels here and leaves 2 to runScalar.
    for (; done + 4 <= count; done += 4) {
      const uint8_t* s = src + size_t(done) * size_t(inPixel);
      const __m128 r = lookup4(input_[0].data(), _mm_mul_ps(samples(s, c0), scale[0]));
      const __m128 g = lookup4(input_[1].data(), _mm_mul_ps(samples(s, c1), scale[1]));
      const __m128 b = lookup4(input_[2].data(), _mm_mul_ps(samples(s, c2), scale[2]));
      // Without a source alpha the pixels count as opaque.
      uint16_t alpha[4] = {65535, 65535, 65535, 65535};
      if (inAlpha >= 0)
        for (int k = 0; k < 4; ++k) alpha[k] = load16(s + k * inPixel, inAlpha);
      alignas(16) int32_t o[3][4];
      for (int i = 0; i < 3; ++i) {
        __m128 v = _mm_mul_ps(m[3 * i], r);
        v = _mm_add_ps(v, _mm_mul_ps(m[3 * i + 1], g));
        v = _mm_add_ps(v, _mm_mul_ps(m[3 * i + 2], b));
        v = _mm_add_ps(v, offset[i]);
        // The clamp must precede the lookup, which would otherwise read outside the output table.
        v = _mm_min_ps(_mm_max_ps(v, zero), top[i]);
        _mm_store_si128(reinterpret_cast<__m128i*>(o[i]),
                        _mm_cvttps_epi32(_mm_add_ps(lookup4(output_[i].data(), v), half)));
      }
      // All four pixels, alpha included, have been read by now, so source and destination may be
      // the same row when their strides are equal.
      uint8_t* d = dst + size_t(done) * size_t(outPixel);
      for (int k = 0; k < 4; ++k, d += outPixel) {
        store16(d, d0, uint16_t(o[0][k]));
        store16(d, d1, uint16_t(o[1][k]));
        store16(d, d2, uint16_t(o[2][k]));
        if (outAlpha >= 0) store16(d, outAlpha, alpha[k]);
      }
    }
  }
#else
  (void)vector;
#endif
  // Converts what is left, which is the whole row without SSE2 or when vector is false.
  runScalar(src + size_t(done) * size_t(in.stride) * 2, in, dst + size_t(done) * size_t(out.stride) * 2, out,
            count - done);
}

void cShaperKernel16::runScalar(const uint8_t* src, const sRowLayout& in, uint8_t* dst, const sRowLayout& out,
                                int32_t count) const {
  const int inPixel = in.stride * 2, outPixel = out.stride * 2;
  const float *inR = input_[0].data(), *inG = input_[1].data(), *inB = input_[2].data();
  const float* outT[3] = {output_[0].data(), output_[1].data(), output_[2].data()};
  for (int32_t p = 0; p < count; ++p, src += inPixel, dst += outPixel) {
    const float r = lookup(inR, float(load16(src, in.colour[0])) * inputScale_[0]);
    const float g = lookup(inG, float(load16(src, in.colour[1])) * inputScale_[1]);
    const float b = lookup(inB, float(load16(src, in.colour[2])) * inputScale_[2]);
    const uint16_t alpha = in.alpha >= 0 ? load16(src, in.alpha) : uint16_t(65535);
    uint16_t o[3];
    for (int i = 0; i < 3; ++i) {
      // affineRow fixes the order of the additions that the four-pixel loop repeats; regrouping
      // either one could change the rounding.
      const float s = affineRow(matrix_ + 3 * i, offset_[i], r, g, b);
      // Values between the tables' codes, so half up is a truncation.
      o[i] = uint16_t(lookup(outT[i], std::min(std::max(s, 0.0f), outputTop_[i])) + 0.5f);
    }
    for (int i = 0; i < 3; ++i) store16(dst, out.colour[i], o[i]);
    if (out.alpha >= 0) store16(dst, out.alpha, alpha);
  }
}

} // namespace CMM
} // namespace Vorla
