/*
 * Runs three 16-bit channels through optional curves, an optional matrix and optional curves
 * again, and builds such stages from profiles. setup drops curves and matrices that change
 * nothing, records what is left in flags and lets selectEvaluator pick the eval instance made for
 * just those steps. evaluate calls through that pointer, so a stage must have been set up first.
 * The builders fill a fresh stage and swap it in at the end, so a profile that lacks a tag leaves
 * the caller with an invalid stage and not a half-changed one.
 */
#include "cmm/ShaperMatrix.h"

#include "cmm/CmmLog.h"
#include "cmm/ColorMath.h"
#include "cmm/FixedPoint.h"
#include "cmm/Profile.h"
#include "cmm/ToneCurve.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Vorla {
namespace CMM {

// domain is the index of the last entry. With the table {0, 100, 400}, domain 2 and x = 0.75 the
// position is 1.5, so the result is 100 + 300 · 0.5 = 250. A table of one entry gives that entry
// for every x, an empty one 0.
double shaperCurveAt(const std::vector<uint16_t>& t, int32_t domain, double x) {
  if (domain <= 0) return t.empty() ? 0.0 : t[0];
  const double pos = std::clamp(x, 0.0, 1.0) * double(domain);
  // Capped at domain − 1 so that entry i + 1 exists: x = 1 falls in the last segment with a
  // fraction of 1 and gives the last entry.
  const int32_t i = std::min(int32_t(pos), domain - 1);
  return double(t[size_t(i)]) + (double(t[size_t(i) + 1]) - double(t[size_t(i)])) * (pos - double(i));
}

uint16_t shaperRound16(double v) { return uint16_t(std::clamp(std::floor(v + 0.5), 0.0, 65535.0)); }

void sShaperMatrix::CurveSet::clear() {
  count = domain = 0;
  for (int i = 0; i < 3; ++i) {
    // Swapping with a temporary releases the storage, which the vector's own clear would keep.
    std::vector<uint16_t>().swap(tables[i]);
    domains[i] = 0;
  }
}

void sShaperMatrix::swap(sShaperMatrix& o) noexcept {
  std::swap(flags, o.flags);
  std::swap(matrix, o.matrix);
  std::swap(fineMatrix, o.fineMatrix);
  std::swap(setA, o.setA);
  std::swap(setB, o.setB);
  // A member pointer is not bound to an object, so it stays valid in the stage it moves to.
  std::swap(evaluator, o.evaluator);
}

namespace {

bool isIdentityTable(const std::vector<uint16_t>& t) {
  const size_t n = t.size();
  if (n == 0) return true;
  if (n == 1) return t[0] <= 3;
  // An entry may lie up to 3 codes off the straight ramp: in a table of 256 entries, entry 128 is
  // expected at 32896 and passes from 32893 to 32899.
  for (size_t i = 0; i < n; ++i)
    if (std::labs(long(t[i]) - std::lround(double(i) * 65535.0 / double(n - 1))) > 3) return false;
  return true;
}

// Fills a set unless all three tables are identities; true when kept.
bool fillSet(sShaperMatrix::CurveSet& set, const sToneCurve* curves) {
  set.clear();
  if (!curves) return false;
  bool identity = true;
  // The three channels are kept or dropped together: one curve that is not an identity keeps the
  // whole set, since a single flag stands for all three tables.
  for (int i = 0; i < 3 && identity; ++i) identity = isIdentityTable(curves[i].table);
  if (identity) return false;
  for (int i = 0; i < 3; ++i) {
    set.tables[i] = curves[i].table;
    if (set.tables[i].empty()) set.tables[i] = {0, 0xFFFF}; // an empty table passes values through
    set.domains[i] = int32_t(set.tables[i].size()) - 1;
  }
  set.count = int32_t(set.tables[0].size());
  set.domain = set.count > 0 ? set.count - 1 : 0;
  return true;
}

// A matrix within 0.00001 of the identity, less than one s15.16 step, is stored as the exact
// identity and leaves HasMatrix unset, so the evaluator skips the multiplication. Other values are
// scaled by 65536 and saturated: 32768.0 would be 2^31 and becomes 2147483647.
void storeMatrix(int32_t dst[9], uint32_t& flags, const float m[9]) {
  bool identity = true;
  for (int i = 0; i < 9; ++i) {
    const float expect = i % 4 == 0 ? 1.0f : 0.0f;
    if (!(std::fabs(m[i] - expect) <= 0.00001f)) identity = false;
  }
  if (identity) {
    std::copy(FixedIdentity, FixedIdentity + 9, dst);
    return;
  }
  for (int i = 0; i < 9; ++i) {
    const double v = std::round(double(m[i]) * 65536.0);
    dst[i] = int32_t(std::clamp(v, -2147483648.0, 2147483647.0));
  }
  flags |= sShaperMatrix::HasMatrix;
}

inline double fineCurve(const std::vector<uint16_t>& t, int32_t domain, double x) {
  return shaperCurveAt(t, domain, x);
}

inline uint16_t round16(double v) { return shaperRound16(v); }

// Widens 0 … 65535 to 0 … 65536, so that full scale is exactly 1.0 in s15.16: 0x7FFF stays, 0x8000
// becomes 0x8001 and 0xFFFF becomes 0x10000.
inline int32_t S(uint16_t v) { return int32_t(v) + (v >> 15); }
// The inverse of S, with values out of range clamped: 65536 gives 65535 and 32769 gives 32768,
// while 32767 stays.
inline uint16_t R(int64_t x) { return uint16_t(std::clamp<int64_t>(x - ((x + 0x7FFF) >> 16), 0, 0xFFFF)); }
inline uint16_t clamp16(int64_t x) { return uint16_t(std::clamp<int64_t>(x, 0, 0xFFFF)); }

} // namespace

void sShaperMatrix::setup(const float m[9], const sToneCurve* curves, uint32_t direction) {
  setup(m, curves, nullptr, direction);
}

void sShaperMatrix::setup(const float m[9], const sToneCurve* outputCurves, const sToneCurve* inputCurves,
                          uint32_t direction) {
  // Starting from the direction bits alone clears the content bits of an earlier setup.
  // storeMatrix and fillSet then add theirs, and selectEvaluator must come last because it reads
  // the result.
  flags = direction & 0x18;
  setA.clear();
  setB.clear();
  evaluator = nullptr;
  storeMatrix(matrix, flags, m);
  // Follows the decision storeMatrix has just made, so both matrices are the exact identity or
  // neither is.
  for (int i = 0; i < 9; ++i) fineMatrix[i] = (flags & HasMatrix) ? double(m[i]) : (i % 4 == 0 ? 1.0 : 0.0);
  if (fillSet(setA, outputCurves)) flags |= HasSetA;
  if (fillSet(setB, inputCurves)) flags |= HasSetB;
  selectEvaluator();
}

template <uint32_t Dir, uint32_t Content>
void sShaperMatrix::eval(const uint16_t* in, uint16_t* out) const {
  // These are compile-time constants, so each instance holds only its own steps. In all of them a
  // channel is read before it can be overwritten, so in and out may be the same array.
  constexpr bool M = Content & HasMatrix, A = Content & HasSetA, B = Content & HasSetB;
  auto curveA = [&](int i, uint16_t v) { return curveEval16(setA.domains[i], v, setA.tables[i].data()); };
  int32_t x[3], y[3];
  if constexpr (Dir == DeviceToDevice && Content == 0) {
    for (int i = 0; i < 3; ++i) out[i] = in[i];
  } else if constexpr (Dir == DeviceToDevice) {
    // Linear values in double from the input curves through the matrix to
    // the output curves, rounded once at the end.
    double lin[3], v[3];
    for (int i = 0; i < 3; ++i)
      lin[i] = B ? fineCurve(setB.tables[i], setB.domains[i], in[i] / 65535.0) / 65535.0 : in[i] / 65535.0;
    // The sums are not clamped here. Values outside 0 … 1 are limited only by the output curve's
    // domain or by the final rounding.
    for (int i = 0; i < 3; ++i)
      v[i] = M ? fineMatrix[3 * i] * lin[0] + fineMatrix[3 * i + 1] * lin[1] + fineMatrix[3 * i + 2] * lin[2] : lin[i];
    for (int i = 0; i < 3; ++i) out[i] = A ? round16(fineCurve(setA.tables[i], setA.domains[i], v[i])) : round16(v[i] * 65535.0);
  } else if constexpr (Dir == DeviceToPCS) {
    if constexpr (A) {
      for (int i = 0; i < 3; ++i) x[i] = curveA(i, in[i]);
      if constexpr (M) {
        fixedMatrixMul(y, matrix, x);
        // The halving goes from 65536 as 1.0 to the 16-bit PCS XYZ encoding, where 1.0 is 0x8000.
        for (int i = 0; i < 3; ++i) out[i] = clamp16(int64_t(y[i]) >> 1);
      } else {
        for (int i = 0; i < 3; ++i) out[i] = uint16_t(x[i] >> 1);
      }
    } else if constexpr (M) {
      for (int i = 0; i < 3; ++i) x[i] = S(in[i]);
      fixedMatrixMul(y, matrix, x);
      for (int i = 0; i < 3; ++i) out[i] = clamp16(int64_t(y[i]) >> 1);
    } else {
      for (int i = 0; i < 3; ++i) out[i] = uint16_t(S(in[i]) >> 1);
    }
  } else { // PCS to device
    // Doubling undoes the PCS encoding: 0x8000 becomes 65536, which is 1.0 in s15.16.
    for (int i = 0; i < 3; ++i) x[i] = 2 * int32_t(in[i]);
    if constexpr (M) {
      fixedMatrixMul(y, matrix, x);
      for (int i = 0; i < 3; ++i) out[i] = R(y[i]);
    } else {
      for (int i = 0; i < 3; ++i) out[i] = R(x[i]);
    }
    if constexpr (A)
      for (int i = 0; i < 3; ++i) out[i] = curveA(i, out[i]);
  }
}

void sShaperMatrix::selectEvaluator() {
  const uint32_t dir = flags & 0x18;
  const uint32_t content = flags & 7;
  if (dir == DeviceToDevice) {
    // Indexed by the content bits, so the second template argument of each entry must equal its
    // position: 5, for example, is HasMatrix with HasSetB.
    static const Evaluator table[8] = {
        &sShaperMatrix::eval<24, 0>, &sShaperMatrix::eval<24, 1>, &sShaperMatrix::eval<24, 2>,
        &sShaperMatrix::eval<24, 3>, &sShaperMatrix::eval<24, 4>, &sShaperMatrix::eval<24, 5>,
        &sShaperMatrix::eval<24, 6>, &sShaperMatrix::eval<24, 7>};
    evaluator = table[content];
    return;
  }
  // Set B exists only in device-to-device stages, and its bit would index past the four-entry
  // tables below.
  if (content & HasSetB) CMM_FATAL("Unexpected flag combination: %x\n", flags);
  if (dir == DeviceToPCS) {
    static const Evaluator table[4] = {&sShaperMatrix::eval<8, 0>, &sShaperMatrix::eval<8, 1>,
                                       &sShaperMatrix::eval<8, 2>, &sShaperMatrix::eval<8, 3>};
    evaluator = table[content];
  } else {
    static const Evaluator table[4] = {&sShaperMatrix::eval<16, 0>, &sShaperMatrix::eval<16, 1>,
                                       &sShaperMatrix::eval<16, 2>, &sShaperMatrix::eval<16, 3>};
    evaluator = table[content];
  }
}

// ---------------------------------------------------------------------------
// Builders

namespace {

bool colorantMatrix(const cProfile& p, sMatrix3& m) {
  const sCIEXYZ* r = p.xyz(iccSig("rXYZ"));
  const sCIEXYZ* g = p.xyz(iccSig("gXYZ"));
  const sCIEXYZ* b = p.xyz(iccSig("bXYZ"));
  if (!r || !g || !b) return false;
  // The colorants form the columns, so the matrix times linear (r, g, b) gives XYZ.
  const float rows[3][3] = {{r->X, g->X, b->X}, {r->Y, g->Y, b->Y}, {r->Z, g->Z, b->Z}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m.m[i][j] = rows[i][j];
  return true;
}

bool trcs(const cProfile& p, sToneCurve out[3]) {
  const uint32_t sigs[3] = {iccSig("rTRC"), iccSig("gTRC"), iccSig("bTRC")};
  for (int i = 0; i < 3; ++i) {
    const sToneCurve* c = p.curve(sigs[i]);
    if (!c) return false;
    // Copied, so the builders can reverse the curves without touching the profile.
    out[i] = *c;
  }
  return true;
}

const float* flat(const sMatrix3& m) { return &m.m[0][0]; }

} // namespace

sShaperMatrix& inputShaperMatrix(const cProfile& p, sShaperMatrix& stage) {
  sShaperMatrix fresh;
  if (p.colorSpace == iccSig("GRAY")) {
    const sToneCurve* k = p.curve(iccSig("kTRC"));
    if (!k) {
      stage.swap(fresh);
      return stage;
    }
    sToneCurve curves[3];
    if (p.pcs == iccSig("Lab ")) {
      const auto xyz = LstarCurveToXYZCurves(*k);
      std::copy(xyz.begin(), xyz.end(), curves);
    } else {
      curves[0] = curves[1] = curves[2] = *k;
    }
    sMatrix3 m;
    const float w[3] = {p.illuminant.X, p.illuminant.Y, p.illuminant.Z};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m.m[i][j] = w[i] / 3.0f;
    fresh.setup(flat(m), curves, sShaperMatrix::DeviceToPCS);
    stage.swap(fresh);
    return stage;
  }
  sMatrix3 m;
  sToneCurve curves[3];
  if (colorantMatrix(p, m) && trcs(p, curves)) fresh.setup(flat(m), curves, sShaperMatrix::DeviceToPCS);
  stage.swap(fresh);
  return stage;
}

sShaperMatrix& outputShaperMatrix(const cProfile& p, sShaperMatrix& stage) {
  sShaperMatrix fresh;
  if (p.colorSpace == iccSig("GRAY")) {
    const sToneCurve* k = p.curve(iccSig("kTRC"));
    // The matrix below divides by the illuminant's Y, so a zero there leaves the stage invalid.
    if (!k || p.illuminant.Y == 0.0f) {
      stage.swap(fresh);
      return stage;
    }
    sToneCurve curves[3];
    if (p.pcs == iccSig("Lab ")) {
      const auto xyz = LstarCurveToXYZCurves(*k);
      for (int i = 0; i < 3; ++i) curves[i] = ReverseCurve(xyz[size_t(i)]);
    } else {
      curves[0] = ReverseCurve(*k);
      curves[1] = curves[2] = curves[0];
    }
    sMatrix3 m;
    // Only the Y column is written: each device channel gets Y relative to the white's Y, and the
    // reversed curve then turns that into a device value.
    for (int i = 0; i < 3; ++i) m.m[i][1] = 1.0f / p.illuminant.Y;
    fresh.setup(flat(m), curves, sShaperMatrix::PCSToDevice);
    stage.swap(fresh);
    return stage;
  }
  sMatrix3 m, inv;
  sToneCurve curves[3];
  // A colorant matrix that cannot be inverted ends here too, before the curves are reversed, and
  // gives an invalid stage.
  if (colorantMatrix(p, m) && trcs(p, curves) && InvertMatrix3(m, inv)) {
    for (auto& c : curves) c = ReverseCurve(c);
    fresh.setup(flat(inv), curves, sShaperMatrix::PCSToDevice);
  }
  stage.swap(fresh);
  return stage;
}

sShaperMatrix& smeltShaperMatrix(const cProfile& in, const cProfile& out, sShaperMatrix& stage) {
  sShaperMatrix fresh;
  sMatrix3 mi, mo, inv;
  sToneCurve inCurves[3], outCurves[3];
  if (colorantMatrix(in, mi) && colorantMatrix(out, mo) && InvertMatrix3(mo, inv) && trcs(in, inCurves) &&
      trcs(out, outCurves)) {
    // Applied right to left: the source's linear RGB to XYZ, then XYZ to the destination's linear
    // RGB. One product takes the place of two stages, so nothing is rounded to 16-bit PCS values
    // in between.
    const sMatrix3 P = inv * mi;
    for (auto& c : outCurves) c = ReverseCurve(c);
    fresh.setup(flat(P), outCurves, inCurves, sShaperMatrix::DeviceToDevice);
  }
  stage.swap(fresh);
  return stage;
}

} // namespace CMM
} // namespace Vorla
