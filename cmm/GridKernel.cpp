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

// Samples per node of a four-input grid: its outputs padded to four, so that
// a node and the same node of the next slice fill one 16-byte load.
constexpr int kSliceLanes = 4;

// 8-bit results come from a second copy of the table on the scale
// 0 … 255 · 128 · 32768 / 32767 and weights summing to 32767: a weighted sum
// S is then the result times 2^22, rounded once as (S + 2^21) >> 22.
constexpr uint32_t kWeight8 = 32767;
constexpr int kShift8 = 22;

inline uint16_t scaledFor8(uint16_t v) {
  constexpr uint64_t num = uint64_t(255 * 128) * 32768u, den = uint64_t(65535) * kWeight8;
  return uint16_t((uint64_t(v) * num * 2 + den) / (2 * den));
}

// The four corners of the tetrahedron that holds a point of a cell and their
// fractions in falling order: the axes ordered by falling fraction, each
// corner one step further along them.
struct Tetrahedron {
  int32_t v0, v1, v2, v3;
  uint32_t hi, mid, lo;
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
  t.hi = uint32_t(hi);
  t.mid = uint32_t(mid);
  t.lo = uint32_t(lo);
  return t;
}

// The corners' weights: summing to 65535 for 16-bit results, to kWeight8
// (from the fractions' upper 15 bits) for 8-bit ones.
template <int OutBytes>
inline void cornerWeights(const Tetrahedron& t, uint32_t* w) {
  const uint32_t top = OutBytes == 1 ? kWeight8 : 65535u, shift = OutBytes == 1 ? 1 : 0;
  const uint32_t hi = t.hi >> shift, mid = t.mid >> shift, lo = t.lo >> shift;
  w[0] = top - hi;
  w[1] = hi - mid;
  w[2] = mid - lo;
  w[3] = lo;
}

// The upper slice's share of a weight w at slice fraction f, to the nearest;
// the lower slice keeps w minus it, so the eight weights keep w's total.
inline uint32_t upperShare(uint32_t w, uint32_t f) { return (w * f + 32768u) >> 16; }

#if defined(__SSE2__)
// Eight samples at one node weighted by w (eight lanes), added to four 32-bit
// sums: samples 0-3 and 4-7 go to the same sums.
inline __m128i accumulate(const uint16_t* T, int32_t a, __m128i w, __m128i sum) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(T + a));
  const __m128i lo = _mm_mullo_epi16(v, w), hi = _mm_mulhi_epu16(v, w);
  return _mm_add_epi32(sum, _mm_add_epi32(_mm_unpacklo_epi16(lo, hi), _mm_unpackhi_epi16(lo, hi)));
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

// (wa ×4, wb ×4) from a lane holding wa | wb << 16, broadcast.
inline __m128i weightPair(__m128i pairs) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(pairs, 0x00), 0x55); }

// Samples of two nodes a and b (or their lower halves) side by side, a's
// first, times a lane of wa | wb << 16 broadcast: four 32-bit sums.
inline __m128i pairSums(__m128i a, __m128i b, __m128i pairs, bool upper) {
  const __m128i v = upper ? _mm_unpackhi_epi16(a, b) : _mm_unpacklo_epi16(a, b);
  return _mm_madd_epi16(v, pairs);
}

inline __m128i load8(const uint16_t* T, int32_t a) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(T + a));
}
inline __m128i load4(const uint16_t* T, int32_t a) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(T + a));
}

inline __m128i pickVector(__m128i m, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(m, yes), _mm_andnot_si128(m, no));
}

// Products of 32-bit lanes holding values below 65536 with a constant below
// 65536 in every lane: x · c, exact.
inline __m128i mulSmall(__m128i x, __m128i c) {
  return _mm_or_si128(_mm_mullo_epi16(x, c), _mm_slli_epi32(_mm_mulhi_epu16(x, c), 16));
}

// The same with any 32-bit constant, given as its lower (cLo) and upper (cHi)
// 16 bits in the lower half of every lane: the low 32 bits of x · c.
inline __m128i mulConst(__m128i x, __m128i cLo, __m128i cHi) {
  const __m128i upper = _mm_add_epi16(_mm_mulhi_epu16(x, cLo), _mm_mullo_epi16(x, cHi));
  return _mm_add_epi32(_mm_mullo_epi16(x, cLo), _mm_slli_epi32(upper, 16));
}

// upperShare lane by lane (32-bit lanes holding 16-bit values).
inline __m128i upperShareVector(__m128i w, __m128i f) {
  return _mm_add_epi32(_mm_mulhi_epu16(w, f), _mm_srli_epi16(_mm_mullo_epi16(w, f), 15));
}

// One axis of four pixels, lane by lane as cGridKernel::axis computes it:
// the lower node's offset and the fraction.
struct AxisVector {
  __m128i lo, f;
};

inline AxisVector axisVector(__m128i value, __m128i domain, int32_t stride) {
  const __m128i a = mulSmall(value, domain);
  const __m128i y = _mm_add_epi32(a, _mm_set1_epi32(32767));
  const __m128i p =
      _mm_add_epi32(a, _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(y, _mm_srli_epi32(y, 16)), _mm_set1_epi32(1)), 16));
  const __m128i cell = _mm_srli_epi32(p, 16);
  AxisVector r;
  r.lo = stride < 65536 ? mulSmall(cell, _mm_set1_epi32(stride))
                        : mulConst(cell, _mm_set1_epi32(stride & 0xFFFF), _mm_set1_epi32(int32_t(uint32_t(stride) >> 16)));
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
    // The slice axis (the first input) goes innermost and every node takes
    // kSliceLanes samples: a node's samples are followed by those of the
    // next slice, so one 16-byte load holds a corner of both slices.
    const size_t points = size_t(g.domain) + 1, outputs = size_t(k->outputs_);
    const size_t rest = points * points * points;
    if (table.gridTable.size() < points * rest * outputs) return nullptr;
    k->nodes_.assign(points * rest * kSliceLanes, 0);
    for (size_t c = 0; c < points; ++c)
      for (size_t j = 0; j < rest; ++j)
        for (size_t o = 0; o < outputs; ++o)
          k->nodes_[(j * points + c) * kSliceLanes + o] = table.gridTable[(c * rest + j) * outputs + o];
    k->strides_[0] = kSliceLanes;
    for (int i = 1; i < 4; ++i) k->strides_[i] = k->strides_[i] / int32_t(outputs) * int32_t(points) * kSliceLanes;
  } else {
    k->nodes_.assign(table.gridTable.begin(), table.gridTable.end());
  }
  // Every axis steps to the next node also from its top node (where the
  // fraction is 0, so the corners beyond get weight 0): room for one more
  // step along every axis and for an eight-sample load there.
  size_t room = 8;
  for (int i = 0; i < k->inputs_; ++i) room += size_t(k->strides_[i]);
  k->nodes_.resize(k->nodes_.size() + room, 0);
  k->nodes8_.resize(k->nodes_.size());
  std::transform(k->nodes_.begin(), k->nodes_.end(), k->nodes8_.begin(), scaledFor8);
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
      const Axis a = k->axis(i, value);
      k->positions8_[i][v] = Position{a.lo, a.f};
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
  return Axis{int32_t(p >> 16) * stride, stride, int32_t(p & 0xFFFF)};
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
    const auto at = [&](int i) {
      const Position& x = positions8_[i][src[in.colour[i]]];
      return Axis{x.lo, strides_[i], x.f};
    };
    if (Inputs == 4) cell.slice = at(0);
    a = at(first);
    b = at(first + 1);
    c = at(first + 2);
  } else {
    if (Inputs == 4) cell.slice = axis(0, readSample(src, in.colour[0], 2));
    a = axis(first, readSample(src, in.colour[first], 2));
    b = axis(first + 1, readSample(src, in.colour[first + 1], 2));
    c = axis(first + 2, readSample(src, in.colour[first + 2], 2));
  }
  cell.alpha = in.alpha >= 0 ? readSample(src, in.alpha, InBytes) : 65535u;
  cell.t = tetrahedron(cell.slice.lo + a.lo + b.lo + c.lo, a, b, c);
}

// Where four pixels fall: by corner, each pixel's node offset (the slice's
// included); by pixel, its weights in pairs of 16-bit lanes, lower lane
// first: three inputs (w0, w1), (w2, w3); four inputs with 8-bit results
// the lower slice's (w0, w1), the upper slice's (w0, w1), then the same for
// w2 and w3; four inputs with 16-bit results (lower, upper) for each corner.
// And each pixel's extra channel.
struct cGridKernel::Block {
  alignas(16) int32_t corner[4][4];
  alignas(16) uint32_t weights[4][4];
  uint32_t alpha[4];
};

#if defined(__SSE2__)
template <int InBytes, int OutBytes, int Inputs>
__attribute__((always_inline)) inline void cGridKernel::locate4(const uint8_t* src, const sRowLayout& in,
                                                                Block& block) const {
  const int pixel = in.stride * InBytes;
  const uint8_t* const s[4] = {src, src + pixel, src + 2 * pixel, src + 3 * pixel};
  __m128i f[4], base;
  if (InBytes == 1) {
    // Cells and fractions straight from the 8-bit value tables.
    int32_t lo[4] = {0, 0, 0, 0};
#pragma GCC unroll 4
    for (int i = 0; i < Inputs; ++i) {
      const int at = in.colour[i];
      const Position* t = positions8_[i];
      const Position &x0 = t[s[0][at]], &x1 = t[s[1][at]], &x2 = t[s[2][at]], &x3 = t[s[3][at]];
      lo[0] += x0.lo;
      lo[1] += x1.lo;
      lo[2] += x2.lo;
      lo[3] += x3.lo;
      f[i] = lanes(uint32_t(x0.f), uint32_t(x1.f), uint32_t(x2.f), uint32_t(x3.f));
    }
    base = _mm_setr_epi32(lo[0], lo[1], lo[2], lo[3]);
  } else {
    const __m128i domain = _mm_set1_epi32(domain_);
    // Four samples a pixel and no curves: the four pixels' samples sorted by
    // their place in the pixel with two loads and six unpacks.
    __m128i byPlace[4];
    const bool plain = Inputs == 4 && in.stride == 4 && curves_[0].empty();
    if (plain) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
      const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
      const __m128i t0 = _mm_unpacklo_epi16(x, y), t1 = _mm_unpackhi_epi16(x, y);
      const __m128i u0 = _mm_unpacklo_epi16(t0, t1), u1 = _mm_unpackhi_epi16(t0, t1);
      const __m128i zero = _mm_setzero_si128();
      byPlace[0] = _mm_unpacklo_epi16(u0, zero);
      byPlace[1] = _mm_unpackhi_epi16(u0, zero);
      byPlace[2] = _mm_unpacklo_epi16(u1, zero);
      byPlace[3] = _mm_unpackhi_epi16(u1, zero);
    }
    base = _mm_setzero_si128();
#pragma GCC unroll 4
    for (int i = 0; i < Inputs; ++i) {
      const int at = in.colour[i];
      __m128i value;
      if (plain) {
        value = byPlace[at];
      } else {
        uint32_t v[4] = {readSample(s[0], at, 2), readSample(s[1], at, 2), readSample(s[2], at, 2),
                         readSample(s[3], at, 2)};
        if (!curves_[i].empty())
          for (uint32_t& x : v) x = curveEval16(curveDomain_, uint16_t(x), curves_[i].data());
        value = lanes(v[0], v[1], v[2], v[3]);
      }
      const AxisVector axis = axisVector(value, domain, strides_[i]);
      base = _mm_add_epi32(base, axis.lo);
      f[i] = axis.f;
    }
  }
  // The tetrahedron's three axes are the last three inputs; the same choice
  // as tetrahedron(), lane by lane.
  constexpr int first = Inputs - 3;
  const __m128i &a = f[first], &b = f[first + 1], &c = f[first + 2];
  const __m128i sa = _mm_set1_epi32(strides_[first]), sb = _mm_set1_epi32(strides_[first + 1]);
  const __m128i sc = _mm_set1_epi32(strides_[first + 2]);
  const __m128i all = _mm_set1_epi32(-1);
  const __m128i ab = _mm_xor_si128(_mm_cmpgt_epi32(b, a), all);
  const __m128i ac = _mm_xor_si128(_mm_cmpgt_epi32(c, a), all);
  const __m128i bc = _mm_xor_si128(_mm_cmpgt_epi32(c, b), all);
  const __m128i aHi = _mm_and_si128(ab, ac), bHi = _mm_andnot_si128(aHi, bc);
  const __m128i cLo = _mm_and_si128(ac, bc), bLo = _mm_andnot_si128(cLo, ab);
  __m128i hi = pickVector(aHi, a, pickVector(bHi, b, c));
  __m128i lo = pickVector(cLo, c, pickVector(bLo, b, a));
  __m128i mid = _mm_sub_epi32(_mm_sub_epi32(_mm_add_epi32(_mm_add_epi32(a, b), c), hi), lo);
  const __m128i firstStep = pickVector(aHi, sa, pickVector(bHi, sb, sc));
  const __m128i lastStep = pickVector(cLo, sc, pickVector(bLo, sb, sa));
  const __m128i v3 = _mm_add_epi32(base, _mm_set1_epi32(strides_[first] + strides_[first + 1] + strides_[first + 2]));
  _mm_store_si128(reinterpret_cast<__m128i*>(block.corner[0]), base);
  _mm_store_si128(reinterpret_cast<__m128i*>(block.corner[1]), _mm_add_epi32(base, firstStep));
  _mm_store_si128(reinterpret_cast<__m128i*>(block.corner[2]), _mm_sub_epi32(v3, lastStep));
  _mm_store_si128(reinterpret_cast<__m128i*>(block.corner[3]), v3);
  // The weights as cornerWeights and upperShare give them.
  if (OutBytes == 1) {
    hi = _mm_srli_epi32(hi, 1);
    mid = _mm_srli_epi32(mid, 1);
    lo = _mm_srli_epi32(lo, 1);
  }
  const __m128i w[4] = {_mm_sub_epi32(_mm_set1_epi32(OutBytes == 1 ? int32_t(kWeight8) : 65535), hi),
                        _mm_sub_epi32(hi, mid), _mm_sub_epi32(mid, lo), lo};
  __m128i q[4];
  if (Inputs == 3) {
    q[0] = _mm_or_si128(w[0], _mm_slli_epi32(w[1], 16));
    q[1] = _mm_or_si128(w[2], _mm_slli_epi32(w[3], 16));
    q[2] = q[3] = _mm_setzero_si128();
  } else {
    __m128i u[4], l[4];
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
      u[i] = upperShareVector(w[i], f[0]);
      l[i] = _mm_sub_epi32(w[i], u[i]);
    }
    if (OutBytes == 1) {
      q[0] = _mm_or_si128(l[0], _mm_slli_epi32(l[1], 16));
      q[1] = _mm_or_si128(u[0], _mm_slli_epi32(u[1], 16));
      q[2] = _mm_or_si128(l[2], _mm_slli_epi32(l[3], 16));
      q[3] = _mm_or_si128(u[2], _mm_slli_epi32(u[3], 16));
    } else {
#pragma GCC unroll 4
      for (int i = 0; i < 4; ++i) q[i] = _mm_or_si128(l[i], _mm_slli_epi32(u[i], 16));
    }
  }
  // By pixel.
  const __m128i t0 = _mm_unpacklo_epi32(q[0], q[1]), t1 = _mm_unpacklo_epi32(q[2], q[3]);
  const __m128i t2 = _mm_unpackhi_epi32(q[0], q[1]), t3 = _mm_unpackhi_epi32(q[2], q[3]);
  _mm_store_si128(reinterpret_cast<__m128i*>(block.weights[0]), _mm_unpacklo_epi64(t0, t1));
  _mm_store_si128(reinterpret_cast<__m128i*>(block.weights[1]), _mm_unpackhi_epi64(t0, t1));
  _mm_store_si128(reinterpret_cast<__m128i*>(block.weights[2]), _mm_unpacklo_epi64(t2, t3));
  _mm_store_si128(reinterpret_cast<__m128i*>(block.weights[3]), _mm_unpackhi_epi64(t2, t3));
  if (in.alpha >= 0) {
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) block.alpha[k] = readSample(s[k], in.alpha, InBytes);
  } else {
    block.alpha[0] = block.alpha[1] = block.alpha[2] = block.alpha[3] = 65535u;
  }
}
#endif

template <bool Vector, int InBytes, int OutBytes, int Inputs>
void cGridKernel::runWith(const uint8_t* src, const sRowLayout& in, uint8_t* dst, const sRowLayout& out,
                          int32_t count) const {
  const uint16_t* T = OutBytes == 1 ? nodes8_.data() : nodes_.data();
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
    // Outputs in memory order and nothing else: four are written with one
    // store (32-bit for 8-bit samples, 64-bit for 16-bit ones); three too,
    // the store's last sample being overwritten by the next pixel. That not
    // for the last pixel of the vector loop: the pixels after it may not
    // have been read yet (in place).
    const bool inOrder = o0 == 0 && o1 == 1 && o2 == 2 && (outputs < 4 || o3 == 3);
    const bool packed = inOrder && outputs == 4 && out.stride == 4;
    const bool packed3 = inOrder && outputs == 3 && out.stride == 3;
    Block blocks[2];
    if (whole > 0) locate4<InBytes, OutBytes, Inputs>(src, in, blocks[0]);
    for (int32_t done = 0; done < whole; done += 4, src += 4 * inPixel) {
      const Block& block = blocks[(done >> 2) & 1];
      if (done + 4 < whole) {
        Block& next = blocks[((done >> 2) + 1) & 1];
        locate4<InBytes, OutBytes, Inputs>(src + 4 * inPixel, in, next);
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i)
#pragma GCC unroll 4
          for (int k = 0; k < 4; ++k)
            _mm_prefetch(reinterpret_cast<const char*>(T + next.corner[i][k]), _MM_HINT_T0);
      }
#pragma GCC unroll 4
      for (int k = 0; k < 4; ++k, dst += outPixel) {
        const int32_t v0 = block.corner[0][k], v1 = block.corner[1][k], v2 = block.corner[2][k],
                      v3 = block.corner[3][k];
        const __m128i W = _mm_load_si128(reinterpret_cast<const __m128i*>(block.weights[k]));
        if (OutBytes == 1) {
          __m128i sum;
          if (Inputs == 4) {
            const __m128i A = load8(T, v0), B = load8(T, v1), C = load8(T, v2), D = load8(T, v3);
            sum = _mm_add_epi32(_mm_add_epi32(pairSums(A, B, _mm_shuffle_epi32(W, 0x00), false),
                                              pairSums(A, B, _mm_shuffle_epi32(W, 0x55), true)),
                                _mm_add_epi32(pairSums(C, D, _mm_shuffle_epi32(W, 0xAA), false),
                                              pairSums(C, D, _mm_shuffle_epi32(W, 0xFF), true)));
          } else {
            sum = _mm_add_epi32(pairSums(load4(T, v0), load4(T, v1), _mm_shuffle_epi32(W, 0x00), false),
                                pairSums(load4(T, v2), load4(T, v3), _mm_shuffle_epi32(W, 0x55), false));
          }
          sum = _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(1 << (kShift8 - 1))), kShift8);
          sum = _mm_packs_epi32(sum, sum);
          const uint32_t bytes = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(sum, sum)));
          if (packed || (packed3 && (k < 3 || done + 4 < whole))) {
            std::memcpy(dst, &bytes, 4);
          } else {
            dst[o0] = uint8_t(bytes);
            if (outputs > 1) dst[o1] = uint8_t(bytes >> 8);
            if (outputs > 2) dst[o2] = uint8_t(bytes >> 16);
            if (outputs > 3) dst[o3] = uint8_t(bytes >> 24);
          }
        } else {
          __m128i r;
          if (Inputs == 4) {
            __m128i sum = accumulate(T, v0, weightPair(_mm_shuffle_epi32(W, 0x00)), _mm_setzero_si128());
            sum = accumulate(T, v1, weightPair(_mm_shuffle_epi32(W, 0x55)), sum);
            sum = accumulate(T, v2, weightPair(_mm_shuffle_epi32(W, 0xAA)), sum);
            sum = accumulate(T, v3, weightPair(_mm_shuffle_epi32(W, 0xFF)), sum);
            r = roundSum(sum);
          } else {
            r = roundSum(_mm_add_epi32(weightedBy(T, v0, v1, weightPair(_mm_shuffle_epi32(W, 0x00))),
                                       weightedBy(T, v2, v3, weightPair(_mm_shuffle_epi32(W, 0x55)))));
          }
          const __m128i v16 = _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(r, _mm_set1_epi32(32768)), r),
                                            _mm_set1_epi16(short(0x8000)));
          if (packed || (packed3 && (k < 3 || done + 4 < whole))) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), v16);
          } else {
            const uint64_t words = uint64_t(_mm_cvtsi128_si64(v16));
            writeSample(dst, o0, 2, uint32_t(words & 0xFFFF));
            if (outputs > 1) writeSample(dst, o1, 2, uint32_t(words >> 16 & 0xFFFF));
            if (outputs > 2) writeSample(dst, o2, 2, uint32_t(words >> 32 & 0xFFFF));
            if (outputs > 3) writeSample(dst, o3, 2, uint32_t(words >> 48));
          }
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
    const Tetrahedron& t = cell.t;
    const int32_t v[4] = {t.v0, t.v1, t.v2, t.v3};
    uint32_t w[4];
    cornerWeights<OutBytes>(t, w);
    uint32_t result[4];
    for (int k = 0; k < outputs; ++k) {
      uint32_t sum = 0;
      for (int i = 0; i < 4; ++i) {
        if (Inputs == 4) {
          const uint32_t upper = upperShare(w[i], uint32_t(cell.slice.f));
          sum += (w[i] - upper) * T[v[i] + k] + upper * T[v[i] + kSliceLanes + k];
        } else {
          sum += w[i] * T[v[i] + k];
        }
      }
      result[k] = OutBytes == 1 ? std::min<uint32_t>((sum + (1u << (kShift8 - 1))) >> kShift8, 255) : div65535(sum + 32767u);
    }
    for (int k = 0; k < outputs; ++k) {
      if (OutBytes == 1)
        dst[at[k]] = uint8_t(result[k]);
      else
        writeSample(dst, at[k], 2, result[k]);
    }
    if (alphaOut >= 0) writeSample(dst, alphaOut, OutBytes, cell.alpha);
  }
}

} // namespace CMM
} // namespace Vorla
