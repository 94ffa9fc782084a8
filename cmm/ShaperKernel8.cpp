/*
 * Joins a matrix-shaper transform into lookup tables and converts rows of 8-bit RGB through them.
 * build evaluates the chain for each input byte and each output-table entry, so that run only adds
 * table rows, clamps the sums and looks the results up. outputIndex and outputValue are two halves
 * of one mapping: build fills entry x from outputValue(x), and both loops find it by outputIndex's
 * arithmetic. A change to one therefore needs a matching change in the other and in the SSE2 loop.
 */
#include "cmm/ShaperKernel8.h"

#include "cmm/GridKernel.h"
#include "cmm/ShaperChain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Vorla {
namespace CMM {

bool sRowLayout8::of(CMMFormat f, sRowLayout8& l) {
  sRowLayout general;
  // The layout is written only after all three tests pass, so a refused format leaves l as it was.
  if (CMMFormatCode::bytes(f) != 1 || CMMFormatCode::channels(f) != 3 || !sRowLayout::of(f, general)) return false;
  std::copy(general.colour, general.colour + 3, l.colour);
  l.alpha = general.alpha;
  l.stride = general.stride;
  return true;
}

namespace {

constexpr int Shift = 23 - cShaperKernel8::OutputStepBits;
// The bits of 2^-OutputOctaves, the lowest value with an entry of its own.
constexpr uint32_t FloorBits = uint32_t(127 - cShaperKernel8::OutputOctaves) << 23;
// Takes off the floor's bits and adds half an entry in one addition. The unsigned constant wraps
// and the addition wraps back: for 1.0 the sum is (20 << 23) + 4096, which shifted right by 13
// gives 20480, the last entry.
constexpr uint32_t Rounding = (1u << (Shift - 1)) - FloorBits;

inline float floorValue() {
  float f;
  std::memcpy(&f, &FloorBits, 4);
  return f;
}

} // namespace

// The nearest entry in bit order (within one halving, in value order).
// Comparisons as the SSE2 minimum and maximum make them.
int32_t cShaperKernel8::outputIndex(float v) {
  const float lo = floorValue();
  // A NaN fails this comparison and becomes lo, so it lands on entry 0 and not outside the table.
  // _mm_max_ps(v, lo) also returns its second operand then, so the operand order there matters.
  v = v > lo ? v : lo;
  v = v < 1.0f ? v : 1.0f;
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return int32_t((bits + Rounding) >> Shift);
}

double cShaperKernel8::outputValue(int32_t index) {
  // Entry 0 stands for 0 itself and not for 2^-20, so black enters the output curve at exactly 0.
  if (index <= 0) return 0.0;
  const uint32_t bits = FloorBits + (uint32_t(index) << Shift);
  float f;
  std::memcpy(&f, &bits, 4);
  return double(f);
}

std::unique_ptr<cShaperKernel8> cShaperKernel8::build(const cXFormData& d) {
  sShaperChain chain;
  if (!sShaperChain::of(d, chain)) return nullptr;
  std::unique_ptr<cShaperKernel8> k(new cShaperKernel8);
  for (int i = 0; i < 3; ++i) k->offset_[i] = float(chain.offset[i]);
  for (int c = 0; c < 3; ++c) {
    for (int v = 0; v < 256; ++v) {
      const float linear = float(sShaperChain::at(chain.input, c, v / 255.0) / 65535.0);
      for (int i = 0; i < 3; ++i) k->columns_[c][v][i] = float(chain.matrix[3 * i + c]) * linear;
    }
    k->output_[c].resize(OutputEntries);
    for (int32_t x = 0; x < OutputEntries; ++x) {
      const uint16_t w = shaperRound16(sShaperChain::at(chain.output, c, outputValue(x)));
      // 255 · 257 = 65535, so full scale gives (65535 + 127) / 257 = 255 and 0 gives 0.
      k->output_[c][size_t(x)] = uint8_t((w + 127) / 257);
    }
  }
  return k;
}

// Both loops add the same single-precision values in the same order, so they
// give the same entries.
void cShaperKernel8::runScalar(const uint8_t* src, const sRowLayout8& in, uint8_t* dst, const sRowLayout8& out,
                               int32_t count) const {
  for (int32_t p = 0; p < count; ++p, src += in.stride, dst += out.stride) {
    const float* r = columns_[0][src[in.colour[0]]];
    const float* g = columns_[1][src[in.colour[1]]];
    const float* b = columns_[2][src[in.colour[2]]];
    const uint8_t a = in.alpha >= 0 ? src[in.alpha] : 255;
    uint8_t o[3];
    for (int i = 0; i < 3; ++i) o[i] = output_[i][size_t(outputIndex(((r[i] + g[i]) + b[i]) + offset_[i]))];
    for (int i = 0; i < 3; ++i) dst[out.colour[i]] = o[i];
    if (out.alpha >= 0) dst[out.alpha] = a;
  }
}

void cShaperKernel8::run(const uint8_t* src, const sRowLayout8& in, uint8_t* dst, const sRowLayout8& out,
                         int32_t count, bool vector) const {
  if (count <= 0) return;
#if defined(__SSE2__)
  if (vector) {
    // _mm_load_ps needs 16-byte alignment, which the alignas on offset_ and columns_ provides.
    const __m128 lo = _mm_set1_ps(floorValue()), one = _mm_set1_ps(1.0f), offset = _mm_load_ps(offset_);
    const __m128i rounding = _mm_set1_epi32(int32_t(Rounding));
    const uint8_t *outR = output_[0].data(), *outG = output_[1].data(), *outB = output_[2].data();
    const int c0 = in.colour[0], c1 = in.colour[1], c2 = in.colour[2], inAlpha = in.alpha;
    const int d0 = out.colour[0], d1 = out.colour[1], d2 = out.colour[2], outAlpha = out.alpha;
    const size_t inStride = size_t(in.stride), outStride = size_t(out.stride);
    alignas(16) int32_t index[4];
    // Each pixel is read whole before it is written.
    for (int32_t p = 0; p < count; ++p, src += inStride, dst += outStride) {
      const uint8_t a = inAlpha >= 0 ? src[inAlpha] : 255;
      __m128 v = _mm_add_ps(_mm_load_ps(columns_[0][src[c0]]), _mm_load_ps(columns_[1][src[c1]]));
      v = _mm_add_ps(_mm_add_ps(v, _mm_load_ps(columns_[2][src[c2]])), offset);
      v = _mm_min_ps(_mm_max_ps(v, lo), one);
      // The fourth lane is 0 in the columns and the offset, so it is clamped to lo and gives index
      // 0, which is not looked up.
      _mm_store_si128(reinterpret_cast<__m128i*>(index),
                      _mm_srli_epi32(_mm_add_epi32(_mm_castps_si128(v), rounding), Shift));
      const uint8_t vr = outR[index[0]], vg = outG[index[1]], vb = outB[index[2]];
      dst[d0] = vr;
      dst[d1] = vg;
      dst[d2] = vb;
      if (outAlpha >= 0) dst[outAlpha] = a;
    }
    return;
  }
#endif
  runScalar(src, in, dst, out, count);
}

} // namespace CMM
} // namespace Vorla
