#include "cmm/GridKernel.h"

#include "cmm/FixedPoint.h"
#include "cmm/GridLut.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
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

// All bits set when the condition holds, else none.
inline int32_t mask(bool condition) { return -int32_t(condition); }
inline int32_t pick(int32_t m, int32_t yes, int32_t no) { return (yes & m) | (no & ~m); }

// Without branches (noisy pixels make them unpredictable, and compilers turn
// min, max and ?: into jumps here): the axis of the largest fraction is
// stepped along first, that of the smallest last. Ties go to a, then b for
// the largest and to c, then b for the smallest, so the two differ unless
// all three fractions are equal; where fractions tie, the corners between
// them get weight 0, so either choice gives the same sum.
inline Tetrahedron tetrahedron(int32_t base, const Axis& a, const Axis& b, const Axis& c) {
  const int32_t ab = mask(a.f >= b.f), ac = mask(a.f >= c.f), bc = mask(b.f >= c.f);
  const int32_t aHi = ab & ac, bHi = ~aHi & bc;
  const int32_t cLo = ac & bc, bLo = ~cLo & ab;
  const int32_t hi = pick(aHi, a.f, pick(bHi, b.f, c.f));
  const int32_t lo = pick(cLo, c.f, pick(bLo, b.f, a.f));
  const int32_t mid = a.f + b.f + c.f - hi - lo;
  const int32_t firstStep = pick(aHi, a.step, pick(bHi, b.step, c.step));
  const int32_t lastStep = pick(cLo, c.step, pick(bLo, b.step, a.step));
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

// Four samples at two nodes, weighted by (wa ×4, wb ×4), as 32-bit sums.
inline __m128i weightedBy(const uint16_t* T, int32_t a, int32_t b, __m128i w) {
  const __m128i v = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(T + a)),
                                       _mm_loadl_epi64(reinterpret_cast<const __m128i*>(T + b)));
  const __m128i lo = _mm_mullo_epi16(v, w), hi = _mm_mulhi_epu16(v, w);
  return _mm_add_epi32(_mm_unpacklo_epi16(lo, hi), _mm_unpackhi_epi16(lo, hi));
}

// A weighted sum of 65535 · 65535 at most, divided by 65535 to the nearest.
inline __m128i roundSum(__m128i s) {
  s = _mm_add_epi32(s, _mm_set1_epi32(32767));
  return _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(s, _mm_srli_epi32(s, 16)), _mm_set1_epi32(1)), 16);
}

// The weighted sum of four corners, rounded as interpolateScalar rounds it.
inline __m128i interpolateBy(const uint16_t* T, const int32_t* v, __m128i w01, __m128i w23) {
  return roundSum(_mm_add_epi32(weightedBy(T, v[0], v[1], w01), weightedBy(T, v[2], v[3], w23)));
}

// Eight samples at one node weighted by w (eight lanes), added to the sums of
// samples 0-3 and 4-7.
inline void accumulate(const uint16_t* T, int32_t a, __m128i w, __m128i& low, __m128i& high) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(T + a));
  const __m128i lo = _mm_mullo_epi16(v, w), hi = _mm_mulhi_epu16(v, w);
  low = _mm_add_epi32(low, _mm_unpacklo_epi16(lo, hi));
  high = _mm_add_epi32(high, _mm_unpackhi_epi16(lo, hi));
}

// Both slices of a four-input grid whose slices are interleaved, each as
// interpolateBy gives it: lower and upper, output channels in the low lanes.
inline void interpolateSlices(const uint16_t* T, const int32_t* v, __m128i w01, __m128i w23, int outputs,
                              __m128i& lower, __m128i& upper) {
  __m128i low = _mm_setzero_si128(), high = _mm_setzero_si128();
  accumulate(T, v[0], _mm_shufflehi_epi16(_mm_shufflelo_epi16(w01, 0x00), 0x00), low, high);
  accumulate(T, v[1], _mm_shufflehi_epi16(_mm_shufflelo_epi16(w01, 0x55), 0x55), low, high);
  accumulate(T, v[2], _mm_shufflehi_epi16(_mm_shufflelo_epi16(w23, 0x00), 0x00), low, high);
  accumulate(T, v[3], _mm_shufflehi_epi16(_mm_shufflelo_epi16(w23, 0x55), 0x55), low, high);
  low = roundSum(low);
  high = roundSum(high);
  lower = low;
  switch (outputs) {
  case 1: upper = _mm_srli_si128(low, 4); break;
  case 2: upper = _mm_srli_si128(low, 8); break;
  case 3: upper = _mm_or_si128(_mm_srli_si128(low, 12), _mm_slli_si128(high, 4)); break;
  default: upper = high; break;
  }
}

// The 32-bit pair wa | wb << 16 in every lane.
inline __m128i pairLanes(uint32_t pair) { return _mm_shuffle_epi32(_mm_cvtsi32_si128(int32_t(pair)), 0); }

// (wa ×4, wb ×4) from pairLanes.
inline __m128i weightPair(__m128i pairs) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(pairs, 0x00), 0x55); }

inline __m128i pickVector(__m128i m, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(m, yes), _mm_andnot_si128(m, no));
}

// The low 32 bits of the products of unsigned 32-bit lanes.
inline __m128i mul32(__m128i a, __m128i b) {
  const __m128i even = _mm_mul_epu32(a, b);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                            _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// One axis of four pixels, lane by lane as cGridKernel::axis computes it.
struct AxisVector {
  __m128i lo, step, f;
};

inline AxisVector axisVector(__m128i value, __m128i domain, __m128i stride) {
  const __m128i a = mul32(value, domain);
  const __m128i y = _mm_add_epi32(a, _mm_set1_epi32(32767));
  const __m128i p =
      _mm_add_epi32(a, _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(y, _mm_srli_epi32(y, 16)), _mm_set1_epi32(1)), 16));
  AxisVector r;
  r.lo = mul32(_mm_srli_epi32(p, 16), stride);
  r.step = _mm_andnot_si128(_mm_cmpeq_epi32(value, _mm_set1_epi32(0xFFFF)), stride);
  r.f = _mm_and_si128(p, _mm_set1_epi32(0xFFFF));
  return r;
}

// Four 16-bit values in the low halves of 32-bit lanes.
inline __m128i lanes(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3) {
  __m128i x = _mm_cvtsi32_si128(int32_t(v0));
  x = _mm_insert_epi16(x, int(v1), 2);
  x = _mm_insert_epi16(x, int(v2), 4);
  return _mm_insert_epi16(x, int(v3), 6);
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
  if (k->inputs_ == 4) {
    // The slice axis (the first input) goes innermost: a node's samples are
    // followed by those of the next slice, so one load holds a corner of
    // both slices.
    const size_t points = size_t(g.domain) + 1, outputs = size_t(k->outputs_);
    const size_t rest = points * points * points;
    if (table.gridTable.size() < points * rest * outputs) return nullptr;
    k->nodes_.resize(points * rest * outputs);
    for (size_t c = 0; c < points; ++c)
      for (size_t j = 0; j < rest; ++j)
        for (size_t o = 0; o < outputs; ++o)
          k->nodes_[(j * points + c) * outputs + o] = table.gridTable[(c * rest + j) * outputs + o];
    k->strides_[0] = int32_t(outputs);
    for (int i = 1; i < 4; ++i) k->strides_[i] *= int32_t(points);
  } else {
    k->nodes_.assign(table.gridTable.begin(), table.gridTable.end());
  }
  k->nodes_.resize(k->nodes_.size() + 8, 0);
  if (table.stages & StageInputCurves) {
    k->curveDomain_ = table.inputCurves.domain;
    for (int i = 0; i < k->inputs_; ++i) {
      k->curves_[i] = table.inputCurves.curves[i].table;
      if (k->curves_[i].empty()) return nullptr;
    }
  }
  for (int i = 0; i < k->inputs_; ++i)
    for (int v = 0; v < 256; ++v) {
      const uint16_t value = uint16_t(v * 257);
      k->axes8_[i][v] = k->axis(i, value);
      k->values8_[i][v] = k->curves_[i].empty() ? value : curveEval16(k->curveDomain_, value, k->curves_[i].data());
    }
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
#if !defined(__SSE2__)
  vector = false;
#endif
  // The loops are instantiated by sample size and input count, so the
  // per-pixel work has no tests of them left.
  using Loop = void (cGridKernel::*)(const uint8_t*, const sRowLayout&, uint8_t*, const sRowLayout&, int32_t) const;
  static const Loop loops[2][2][2][2] = {
      {{{&cGridKernel::runWith<false, 1, 1, 3>, &cGridKernel::runWith<false, 1, 1, 4>},
        {&cGridKernel::runWith<false, 1, 2, 3>, &cGridKernel::runWith<false, 1, 2, 4>}},
       {{&cGridKernel::runWith<false, 2, 1, 3>, &cGridKernel::runWith<false, 2, 1, 4>},
        {&cGridKernel::runWith<false, 2, 2, 3>, &cGridKernel::runWith<false, 2, 2, 4>}}},
      {{{&cGridKernel::runWith<true, 1, 1, 3>, &cGridKernel::runWith<true, 1, 1, 4>},
        {&cGridKernel::runWith<true, 1, 2, 3>, &cGridKernel::runWith<true, 1, 2, 4>}},
       {{&cGridKernel::runWith<true, 2, 1, 3>, &cGridKernel::runWith<true, 2, 1, 4>},
        {&cGridKernel::runWith<true, 2, 2, 3>, &cGridKernel::runWith<true, 2, 2, 4>}}}};
  (this->*loops[vector][in.bytes - 1][out.bytes - 1][inputs_ - 3])(src, in, dst, out, count);
}

// Where one pixel falls: the slice axis (four inputs), the tetrahedron and
// the pixel's extra channel.
struct cGridKernel::Cell {
  Axis slice;
  Tetrahedron t;
  uint32_t alpha;
};

template <int InBytes, int Inputs>
inline void cGridKernel::locate(const uint8_t* src, const sRowLayout& in, Cell& cell) const {
  // The tetrahedron's three axes are the last three inputs.
  constexpr int first = Inputs - 3;
  Axis a, b, c;
  cell.slice = Axis{0, 0, 0};
  if (InBytes == 1) {
    if (Inputs == 4) cell.slice = axes8_[0][src[in.colour[0]]];
    a = axes8_[first][src[in.colour[first]]];
    b = axes8_[first + 1][src[in.colour[first + 1]]];
    c = axes8_[first + 2][src[in.colour[first + 2]]];
  } else {
    if (Inputs == 4) cell.slice = axis(0, readSample(src, in.colour[0], 2));
    a = axis(first, readSample(src, in.colour[first], 2));
    b = axis(first + 1, readSample(src, in.colour[first + 1], 2));
    c = axis(first + 2, readSample(src, in.colour[first + 2], 2));
  }
  cell.alpha = in.alpha >= 0 ? readSample(src, in.alpha, InBytes) : 65535u;
  cell.t = tetrahedron(a.lo + b.lo + c.lo, a, b, c);
}

// Where four pixels fall: by corner, each pixel's node offset (the slice's
// included); each pixel's slice fraction, its weights in pairs
// (w0 | w1 << 16, w2 | w3 << 16) and its extra channel.
struct cGridKernel::Block {
  alignas(16) int32_t corner[4][4];
  alignas(16) int32_t sliceF[4];
  alignas(16) uint32_t w01[4];
  alignas(16) uint32_t w23[4];
  uint32_t alpha[4];
};

#if defined(__SSE2__)
template <int InBytes, int Inputs>
__attribute__((always_inline)) inline void cGridKernel::locate4(const uint8_t* src, const sRowLayout& in, Block& block) const {
  const int pixel = in.stride * InBytes;
  const uint8_t* s1 = src + pixel;
  const uint8_t* s2 = s1 + pixel;
  const uint8_t* s3 = s2 + pixel;
  const __m128i domain = _mm_set1_epi32(domain_);
  AxisVector axes[4];
  for (int i = 0; i < Inputs; ++i) {
    const int at = in.colour[i];
    __m128i value;
    if (InBytes == 1) {
      const uint16_t* map = values8_[i];
      value = lanes(map[src[at]], map[s1[at]], map[s2[at]], map[s3[at]]);
    } else {
      uint32_t v[4] = {readSample(src, at, 2), readSample(s1, at, 2), readSample(s2, at, 2), readSample(s3, at, 2)};
      if (!curves_[i].empty())
        for (uint32_t& x : v) x = curveEval16(curveDomain_, uint16_t(x), curves_[i].data());
      value = lanes(v[0], v[1], v[2], v[3]);
    }
    axes[i] = axisVector(value, domain, _mm_set1_epi32(strides_[i]));
  }
  // The tetrahedron's three axes are the last three inputs; the same choice
  // as tetrahedron(), lane by lane.
  constexpr int first = Inputs - 3;
  const AxisVector &a = axes[first], &b = axes[first + 1], &c = axes[first + 2];
  const __m128i all = _mm_set1_epi32(-1);
  const __m128i ab = _mm_xor_si128(_mm_cmpgt_epi32(b.f, a.f), all);
  const __m128i ac = _mm_xor_si128(_mm_cmpgt_epi32(c.f, a.f), all);
  const __m128i bc = _mm_xor_si128(_mm_cmpgt_epi32(c.f, b.f), all);
  const __m128i aHi = _mm_and_si128(ab, ac), bHi = _mm_andnot_si128(aHi, bc);
  const __m128i cLo = _mm_and_si128(ac, bc), bLo = _mm_andnot_si128(cLo, ab);
  const __m128i hi = pickVector(aHi, a.f, pickVector(bHi, b.f, c.f));
  const __m128i lo = pickVector(cLo, c.f, pickVector(bLo, b.f, a.f));
  const __m128i mid = _mm_sub_epi32(_mm_sub_epi32(_mm_add_epi32(_mm_add_epi32(a.f, b.f), c.f), hi), lo);
  const __m128i firstStep = pickVector(aHi, a.step, pickVector(bHi, b.step, c.step));
  const __m128i lastStep = pickVector(cLo, c.step, pickVector(bLo, b.step, a.step));
  __m128i base = _mm_add_epi32(_mm_add_epi32(a.lo, b.lo), c.lo);
  if (Inputs == 4) {
    base = _mm_add_epi32(base, axes[0].lo);
    _mm_store_si128(reinterpret_cast<__m128i*>(block.sliceF), axes[0].f);
  }
  const __m128i v3 = _mm_add_epi32(base, _mm_add_epi32(_mm_add_epi32(a.step, b.step), c.step));
  _mm_store_si128(reinterpret_cast<__m128i*>(block.corner[0]), base);
  _mm_store_si128(reinterpret_cast<__m128i*>(block.corner[1]), _mm_add_epi32(base, firstStep));
  _mm_store_si128(reinterpret_cast<__m128i*>(block.corner[2]), _mm_sub_epi32(v3, lastStep));
  _mm_store_si128(reinterpret_cast<__m128i*>(block.corner[3]), v3);
  const __m128i w0 = _mm_sub_epi32(_mm_set1_epi32(65535), hi), w1 = _mm_sub_epi32(hi, mid);
  const __m128i w2 = _mm_sub_epi32(mid, lo);
  _mm_store_si128(reinterpret_cast<__m128i*>(block.w01), _mm_or_si128(w0, _mm_slli_epi32(w1, 16)));
  _mm_store_si128(reinterpret_cast<__m128i*>(block.w23), _mm_or_si128(w2, _mm_slli_epi32(lo, 16)));
  if (in.alpha >= 0) {
    block.alpha[0] = readSample(src, in.alpha, InBytes);
    block.alpha[1] = readSample(s1, in.alpha, InBytes);
    block.alpha[2] = readSample(s2, in.alpha, InBytes);
    block.alpha[3] = readSample(s3, in.alpha, InBytes);
  } else {
    block.alpha[0] = block.alpha[1] = block.alpha[2] = block.alpha[3] = 65535u;
  }
}
#endif

template <bool Vector, int InBytes, int OutBytes, int Inputs>
void cGridKernel::runWith(const uint8_t* src, const sRowLayout& in, uint8_t* dst, const sRowLayout& out,
                          int32_t count) const {
  const uint16_t* T = nodes_.data();
  const int outputs = outputs_;
  const int inPixel = in.stride * InBytes, outPixel = out.stride * OutBytes;
  const int o0 = out.colour[0], o1 = out.colour[1], o2 = out.colour[2], o3 = out.colour[3];
  const int alphaOut = out.alpha;
#if defined(__SSE2__)
  if (Vector) {
    // Four pixels are located, then interpolated one by one; all four are
    // read before any of them is written. The next four are located (and
    // their corners' table lines asked for) before the current ones are
    // interpolated, so that random pixels' table loads overlap the work.
    const int32_t whole = count & ~3;
    Block blocks[2];
    if (whole > 0) locate4<InBytes, Inputs>(src, in, blocks[0]);
    for (int32_t done = 0; done < whole; done += 4, src += 4 * inPixel) {
      const Block& block = blocks[(done >> 2) & 1];
      if (done + 4 < whole) {
        Block& next = blocks[((done >> 2) + 1) & 1];
        locate4<InBytes, Inputs>(src + 4 * inPixel, in, next);
        for (int i = 0; i < 4; ++i)
          for (int k = 0; k < 4; ++k)
            _mm_prefetch(reinterpret_cast<const char*>(T + next.corner[i][k]), _MM_HINT_T0);
      }
      for (int k = 0; k < 4; ++k, dst += outPixel) {
        const int32_t v[4] = {block.corner[0][k], block.corner[1][k], block.corner[2][k], block.corner[3][k]};
        const __m128i w01 = pairLanes(block.w01[k]), w23 = pairLanes(block.w23[k]);
        __m128i r;
        if (Inputs == 4) {
          // At the top of the slice axis its fraction is 0 and the lerp
          // gives the lower slice exactly, whatever follows it.
          __m128i upper;
          interpolateSlices(T, v, w01, w23, outputs, r, upper);
          r = lerpVector(r, upper, uint32_t(block.sliceF[k]));
        } else {
          r = interpolateBy(T, v, weightPair(w01), weightPair(w23));
        }
        const __m128i v16 = _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(r, _mm_set1_epi32(32768)), r),
                                          _mm_set1_epi16(short(0x8000)));
        if (OutBytes == 1) {
          // (v + 127) / 257 as floor(min(v + 127, 65535) · 65281 / 2^24),
          // exact for every 16-bit v.
          const __m128i q = _mm_srli_epi16(
              _mm_mulhi_epu16(_mm_adds_epu16(v16, _mm_set1_epi16(127)), _mm_set1_epi16(short(65281))), 8);
          const uint32_t bytes = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(q, q)));
          dst[o0] = uint8_t(bytes);
          if (outputs > 1) dst[o1] = uint8_t(bytes >> 8);
          if (outputs > 2) dst[o2] = uint8_t(bytes >> 16);
          if (outputs > 3) dst[o3] = uint8_t(bytes >> 24);
        } else {
          const uint64_t words = uint64_t(_mm_cvtsi128_si64(v16));
          writeSample(dst, o0, 2, uint32_t(words & 0xFFFF));
          if (outputs > 1) writeSample(dst, o1, 2, uint32_t(words >> 16 & 0xFFFF));
          if (outputs > 2) writeSample(dst, o2, 2, uint32_t(words >> 32 & 0xFFFF));
          if (outputs > 3) writeSample(dst, o3, 2, uint32_t(words >> 48));
        }
        if (alphaOut >= 0) writeSample(dst, alphaOut, OutBytes, block.alpha[k]);
      }
    }
    runWith<false, InBytes, OutBytes, Inputs>(src, in, dst, out, count - whole);
    return;
  }
#endif
  const int at[4] = {o0, o1, o2, o3};
  for (int32_t p = 0; p < count; ++p, src += inPixel, dst += outPixel) {
    Cell cell;
    locate<InBytes, Inputs>(src, in, cell);
    uint32_t result[4];
    interpolateScalar(T + cell.slice.lo, cell.t, outputs, result);
    if (Inputs == 4 && cell.slice.f != 0) {
      uint32_t hi[4];
      interpolateScalar(T + cell.slice.lo + cell.slice.step, cell.t, outputs, hi);
      for (int k = 0; k < outputs; ++k) result[k] = lerpU(result[k], hi[k], uint32_t(cell.slice.f));
    }
    for (int k = 0; k < outputs; ++k) writeSample(dst, at[k], OutBytes, result[k]);
    if (alphaOut >= 0) writeSample(dst, alphaOut, OutBytes, cell.alpha);
  }
}

} // namespace CMM
} // namespace Vorla
