#include "cmm/ShaperKernel8.h"

#include "cmm/GridKernel.h"
#include "cmm/ShaperChain.h"

#include <algorithm>
#include <cmath>
#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Vorla {
namespace CMM {

bool sRowLayout8::of(CMMFormat f, sRowLayout8& l) {
  sRowLayout general;
  if (CMMFormatCode::bytes(f) != 1 || CMMFormatCode::channels(f) != 3 || !sRowLayout::of(f, general)) return false;
  std::copy(general.colour, general.colour + 3, l.colour);
  l.alpha = general.alpha;
  l.stride = general.stride;
  return true;
}

std::unique_ptr<cShaperKernel8> cShaperKernel8::build(const cXFormData& d) {
  sShaperChain chain;
  if (!sShaperChain::of(d, chain)) return nullptr;
  std::unique_ptr<cShaperKernel8> k(new cShaperKernel8);
  // The matrix gives output-table positions directly.
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) k->matrix_[3 * i + j] = float(chain.matrix[3 * i + j] * 65536.0);
    k->offset_[i] = float(chain.offset[i] * 65536.0);
  }
  for (int c = 0; c < 3; ++c) {
    for (int v = 0; v < 256; ++v)
      k->lin_[c][v] = float(sShaperChain::at(chain.input, c, v / 255.0) / 65535.0);
    k->output_[c].resize(65537);
    for (int x = 0; x <= 65536; ++x) {
      const uint16_t w = shaperRound16(sShaperChain::at(chain.output, c, x / 65536.0));
      k->output_[c][size_t(x)] = uint8_t((w + 127) / 257);
    }
  }
  return k;
}

namespace {
// The output-table position of a sum: clamped to the table, half up.
inline int32_t position(float v) { return int32_t(std::min(std::max(v, 0.0f), 65536.0f) + 0.5f); }
} // namespace

// Both loops evaluate m0·r + m1·g + m2·b + offset in single precision in the
// same order, so they give the same positions.
void cShaperKernel8::runScalar(const uint8_t* src, const sRowLayout8& in, uint8_t* dst, const sRowLayout8& out,
                               int32_t count) const {
  for (int32_t p = 0; p < count; ++p, src += in.stride, dst += out.stride) {
    const float r = lin_[0][src[in.colour[0]]], g = lin_[1][src[in.colour[1]]], b = lin_[2][src[in.colour[2]]];
    const uint8_t a = in.alpha >= 0 ? src[in.alpha] : 255;
    uint8_t o[3];
    for (int i = 0; i < 3; ++i) {
      o[i] = output_[i][size_t(position(affineRow(matrix_ + 3 * i, offset_[i], r, g, b)))];
    }
    for (int i = 0; i < 3; ++i) dst[out.colour[i]] = o[i];
    if (out.alpha >= 0) dst[out.alpha] = a;
  }
}

void cShaperKernel8::run(const uint8_t* src, const sRowLayout8& in, uint8_t* dst, const sRowLayout8& out,
                         int32_t count, bool vector) const {
  if (count <= 0) return;
#if defined(__SSE2__)
  if (vector) {
    const __m128 zero = _mm_setzero_ps(), top = _mm_set1_ps(65536.0f), half = _mm_set1_ps(0.5f);
    const int32_t whole = count & ~3;
    alignas(16) int32_t index[3][4];
    for (int32_t p = 0; p < whole; p += 4) {
      const uint8_t* s0 = src + size_t(p) * size_t(in.stride);
      const uint8_t* s1 = s0 + in.stride;
      const uint8_t* s2 = s1 + in.stride;
      const uint8_t* s3 = s2 + in.stride;
      const int c0 = in.colour[0], c1 = in.colour[1], c2 = in.colour[2];
      const __m128 r = _mm_setr_ps(lin_[0][s0[c0]], lin_[0][s1[c0]], lin_[0][s2[c0]], lin_[0][s3[c0]]);
      const __m128 g = _mm_setr_ps(lin_[1][s0[c1]], lin_[1][s1[c1]], lin_[1][s2[c1]], lin_[1][s3[c1]]);
      const __m128 b = _mm_setr_ps(lin_[2][s0[c2]], lin_[2][s1[c2]], lin_[2][s2[c2]], lin_[2][s3[c2]]);
      uint8_t alpha[4] = {255, 255, 255, 255};
      if (in.alpha >= 0) alpha[0] = s0[in.alpha], alpha[1] = s1[in.alpha], alpha[2] = s2[in.alpha], alpha[3] = s3[in.alpha];
      for (int i = 0; i < 3; ++i) {
        __m128 v = _mm_mul_ps(_mm_set1_ps(matrix_[3 * i]), r);
        v = _mm_add_ps(v, _mm_mul_ps(_mm_set1_ps(matrix_[3 * i + 1]), g));
        v = _mm_add_ps(v, _mm_mul_ps(_mm_set1_ps(matrix_[3 * i + 2]), b));
        v = _mm_add_ps(v, _mm_set1_ps(offset_[i]));
        v = _mm_add_ps(_mm_min_ps(_mm_max_ps(v, zero), top), half);
        _mm_store_si128(reinterpret_cast<__m128i*>(index[i]), _mm_cvttps_epi32(v));
      }
      uint8_t* d = dst + size_t(p) * size_t(out.stride);
      for (int k = 0; k < 4; ++k, d += out.stride) {
        for (int i = 0; i < 3; ++i) d[out.colour[i]] = output_[i][size_t(index[i][k])];
        if (out.alpha >= 0) d[out.alpha] = alpha[k];
      }
    }
    runScalar(src + size_t(whole) * size_t(in.stride), in, dst + size_t(whole) * size_t(out.stride), out,
              count - whole);
    return;
  }
#endif
  runScalar(src, in, dst, out, count);
}

} // namespace CMM
} // namespace Vorla
