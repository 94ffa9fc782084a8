#include "cmm/GridKernel.h"

#include "cmm/FixedPoint.h"
#include "cmm/GridLut.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Vorla {
namespace CMM {

bool sRowLayout::of(CMMFormat f, sRowLayout& l) {
  const int bytes = int(CMMFormatCode::bytes(f)), colours = int(CMMFormatCode::channels(f));
  const int extra = int(CMMFormatCode::extra(f));
  if ((bytes != 1 && bytes != 2) || colours < 3 || colours > 4 || extra > 1) return false;
  const int samples = colours + extra;
  const bool reverse = f & CMMFormatCode::ReverseOrder, lastFirst = f & CMMFormatCode::LastFirst;
  l.bytes = bytes;
  l.colours = colours;
  l.alpha = -1;
  l.stride = samples;
  // Memory position i holds logical sample logical(i), as the unpack and
  // pack routines read it.
  for (int i = 0; i < samples; ++i) {
    const int k = reverse ? samples - 1 - i : i;
    const int logical = lastFirst ? (k == 0 ? samples - 1 : k - 1) : k;
    if (logical < colours)
      l.colour[logical] = i;
    else
      l.alpha = i;
  }
  return true;
}

namespace {

using Axis = cGridKernel::Axis;

// floor(y / 65535) for every y below 65535 · 65536.
inline uint32_t div65535(uint32_t y) { return (y + (y >> 16) + 1) >> 16; }

// lo + floor(((hi − lo) · f + 32768) / 65536), in unsigned 32-bit arithmetic
// whose intermediate wrap cancels out (the result lies in 0 … 65535).
inline uint32_t lerpU(uint32_t lo, uint32_t hi, uint32_t f) {
  return ((lo << 16) + hi * f - lo * f + 32768u) >> 16;
}

// The four corners of the tetrahedron that holds a point of a cell and their
// weights: the axes ordered by falling fraction, each corner one step further
// along them.
struct Tetrahedron {
  int32_t v0, v1, v2, v3;
  uint32_t w0, w1, w2, w3;
};

// Without branches (noisy pixels would make them unpredictable): the axis of
// the largest fraction is stepped along first, that of the smallest last.
// Where fractions tie, the corners between them get weight 0, so either
// choice gives the same sum.
inline Tetrahedron tetrahedron(int32_t base, const Axis& a, const Axis& b, const Axis& c) {
  const int32_t hi = std::max(a.f, std::max(b.f, c.f)), lo = std::min(a.f, std::min(b.f, c.f));
  const int32_t mid = a.f + b.f + c.f - hi - lo;
  const int32_t firstStep = a.f == hi ? a.step : b.f == hi ? b.step : c.step;
  const int32_t lastStep = c.f == lo ? c.step : b.f == lo ? b.step : a.step;
  Tetrahedron t;
  t.v0 = base;
  t.v1 = base + firstStep;
  t.v3 = base + a.step + b.step + c.step;
  t.v2 = t.v3 - lastStep;
  t.w0 = uint32_t(65535 - hi);
  t.w1 = uint32_t(hi - mid);
  t.w2 = uint32_t(mid - lo);
  t.w3 = uint32_t(lo);
  return t;
}

inline void interpolateScalar(const uint16_t* T, const Tetrahedron& t, int outputs, uint32_t* out) {
  for (int c = 0; c < outputs; ++c)
    out[c] = div65535(t.w0 * T[t.v0 + c] + t.w1 * T[t.v1 + c] + t.w2 * T[t.v2 + c] + t.w3 * T[t.v3 + c] + 32767u);
}

#if defined(__SSE2__)
// Four samples at two nodes, weighted, as 32-bit sums.
inline __m128i weighted(const uint16_t* T, int32_t a, int32_t b, uint32_t wa, uint32_t wb) {
  const __m128i v = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(T + a)),
                                       _mm_loadl_epi64(reinterpret_cast<const __m128i*>(T + b)));
  const __m128i w = _mm_unpacklo_epi64(_mm_set1_epi16(short(wa)), _mm_set1_epi16(short(wb)));
  const __m128i lo = _mm_mullo_epi16(v, w), hi = _mm_mulhi_epu16(v, w);
  return _mm_add_epi32(_mm_unpacklo_epi16(lo, hi), _mm_unpackhi_epi16(lo, hi));
}

inline __m128i interpolateVector(const uint16_t* T, const Tetrahedron& t) {
  __m128i s = _mm_add_epi32(weighted(T, t.v0, t.v1, t.w0, t.w1), weighted(T, t.v2, t.v3, t.w2, t.w3));
  s = _mm_add_epi32(s, _mm_set1_epi32(32767));
  return _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(s, _mm_srli_epi32(s, 16)), _mm_set1_epi32(1)), 16);
}

// Products of 32-bit lanes below 65536 with a fraction below 65536.
inline __m128i times(__m128i v, uint32_t f) {
  const __m128i v16 = _mm_packs_epi32(_mm_sub_epi32(v, _mm_set1_epi32(32768)), _mm_setzero_si128());
  const __m128i u = _mm_xor_si128(v16, _mm_set1_epi16(short(0x8000)));
  const __m128i w = _mm_set1_epi16(short(f));
  return _mm_unpacklo_epi16(_mm_mullo_epi16(u, w), _mm_mulhi_epu16(u, w));
}

inline __m128i lerpVector(__m128i lo, __m128i hi, uint32_t f) {
  const __m128i s = _mm_sub_epi32(_mm_add_epi32(_mm_slli_epi32(lo, 16), times(hi, f)), times(lo, f));
  return _mm_srli_epi32(_mm_add_epi32(s, _mm_set1_epi32(32768)), 16);
}
#endif

inline uint16_t readSample(const uint8_t* p, int index, int bytes) {
  if (bytes == 1) return uint16_t(p[index] * 257);
  uint16_t v;
  std::memcpy(&v, p + 2 * index, 2);
  return v;
}

inline void writeSample(uint8_t* p, int index, int bytes, uint32_t v) {
  if (bytes == 1) {
    p[index] = uint8_t((v + 127) / 257);
  } else {
    const uint16_t s = uint16_t(v);
    std::memcpy(p + 2 * index, &s, 2);
  }
}

} // namespace

std::unique_ptr<cGridKernel> cGridKernel::build(const cLUT& table) {
  if (!table.isValid() || !(table.stages & StageGrid)) return nullptr;
  if (table.stages != StageGrid && table.stages != (StageGrid | StageInputCurves)) return nullptr;
  const bool three = table.inputs == 3 && table.kernel == &sGridParams::Interp3Tetrahedral;
  const bool four = table.inputs == 4 && table.kernel == &sGridParams::Interp4;
  if ((!three && !four) || table.outputs < 1 || table.outputs > 4) return nullptr;
  const sGridParams& g = table.grid;
  if (g.domain < 1 || g.domain > 255 || table.gridTable.empty()) return nullptr;

  std::unique_ptr<cGridKernel> k(new cGridKernel);
  k->inputs_ = table.inputs;
  k->outputs_ = table.outputs;
  k->domain_ = g.domain;
  // Input i (the first varies slowest) steps by strides[inputs − 1 − i].
  for (int i = 0; i < k->inputs_; ++i) k->strides_[i] = g.strides[k->inputs_ - 1 - i];
  k->nodes_.assign(table.gridTable.begin(), table.gridTable.end());
  k->nodes_.resize(k->nodes_.size() + 4, 0);
  if (table.stages & StageInputCurves) {
    k->curveDomain_ = table.inputCurves.domain;
    for (int i = 0; i < k->inputs_; ++i) {
      k->curves_[i] = table.inputCurves.curves[i].table;
      if (k->curves_[i].empty()) return nullptr;
    }
  }
  for (int i = 0; i < k->inputs_; ++i)
    for (int v = 0; v < 256; ++v) k->axes8_[i][v] = k->axis(i, uint16_t(v * 257));
  return k;
}

// The cell position of one input, as the per-pixel grid finds it. The
// domain is below 256, so every step fits 32 bits.
inline cGridKernel::Axis cGridKernel::axis(int channel, uint16_t value) const {
  if (!curves_[channel].empty()) value = curveEval16(curveDomain_, value, curves_[channel].data());
  const uint32_t a = uint32_t(value) * uint32_t(domain_);
  const uint32_t p = a + div65535(a + 32767);
  const int32_t stride = strides_[channel];
  return Axis{int32_t(p >> 16) * stride, value == 0xFFFF ? 0 : stride, int32_t(p & 0xFFFF)};
}

void cGridKernel::run(const uint8_t* src, const sRowLayout& in, uint8_t* dst, const sRowLayout& out,
                      int32_t count, bool vector) const {
#if defined(__SSE2__)
  if (vector) {
    runWith<true>(src, in, dst, out, count);
    return;
  }
#else
  (void)vector;
#endif
  runWith<false>(src, in, dst, out, count);
}

template <bool Vector>
void cGridKernel::runWith(const uint8_t* src, const sRowLayout& in, uint8_t* dst, const sRowLayout& out,
                          int32_t count) const {
  const uint16_t* T = nodes_.data();
  const int inBytes = in.bytes, outBytes = out.bytes, n = inputs_;
  const int inPixel = in.stride * inBytes, outPixel = out.stride * outBytes;
  for (int32_t p = 0; p < count; ++p, src += inPixel, dst += outPixel) {
    Axis ax[4];
    if (inBytes == 1)
      for (int i = 0; i < n; ++i) ax[i] = axes8_[i][src[in.colour[i]]];
    else
      for (int i = 0; i < n; ++i) ax[i] = axis(i, readSample(src, in.colour[i], 2));
    const uint32_t alpha = in.alpha >= 0 ? readSample(src, in.alpha, inBytes) : 65535u;

    alignas(16) uint32_t result[4];
#if defined(__SSE2__)
    if (Vector) {
      __m128i r;
      if (n == 3) {
        r = interpolateVector(T, tetrahedron(ax[0].lo + ax[1].lo + ax[2].lo, ax[0], ax[1], ax[2]));
      } else {
        const Tetrahedron t = tetrahedron(ax[1].lo + ax[2].lo + ax[3].lo, ax[1], ax[2], ax[3]);
        const __m128i lo = interpolateVector(T + ax[0].lo, t);
        r = ax[0].f == 0 ? lo : lerpVector(lo, interpolateVector(T + ax[0].lo + ax[0].step, t), uint32_t(ax[0].f));
      }
      _mm_store_si128(reinterpret_cast<__m128i*>(result), r);
    } else
#endif
    {
      if (n == 3) {
        interpolateScalar(T, tetrahedron(ax[0].lo + ax[1].lo + ax[2].lo, ax[0], ax[1], ax[2]), outputs_, result);
      } else {
        const Tetrahedron t = tetrahedron(ax[1].lo + ax[2].lo + ax[3].lo, ax[1], ax[2], ax[3]);
        interpolateScalar(T + ax[0].lo, t, outputs_, result);
        if (ax[0].f != 0) {
          uint32_t hi[4];
          interpolateScalar(T + ax[0].lo + ax[0].step, t, outputs_, hi);
          for (int c = 0; c < outputs_; ++c) result[c] = lerpU(result[c], hi[c], uint32_t(ax[0].f));
        }
      }
    }
    for (int c = 0; c < outputs_; ++c) writeSample(dst, out.colour[c], outBytes, result[c]);
    if (out.alpha >= 0) writeSample(dst, out.alpha, outBytes, alpha);
  }
}

} // namespace CMM
} // namespace Vorla
