/*
 * Carries one colour through a table's stages in 16-bit integers, and picks the routine for it
 * from the stage mask and channel counts. evalChain is the full path: Lab re-encoding, matrices
 * and curves work in place on an input array, the grid kernel carries that to an output array, and
 * later curves, a matrix and the closing re-encoding finish it there. Common stage sets get
 * shorter routines, and common channel counts get copies with fixed loop bounds. Nothing is kept
 * between calls. A routine chosen before the stages or counts change may no longer fit the table.
 */
#include "cmm/LutEvaluators.h"

#include "cmm/FixedPoint.h"

#include <algorithm>

namespace Vorla {
namespace CMM {
namespace Detail {
namespace {

// Each form is a template over the channel counts; 0 means "read the count
// from the table". The specialised forms are the same code with the counts
// fixed, so they compute exactly what the general form computes.
template <int NI>
inline int inCount(const cLUT& t) { return NI ? NI : t.inputs; }
template <int NO>
inline int outCount(const cLUT& t) { return NO ? NO : t.outputs; }

// 0 … 65535 onto 0 … 65536.
inline int32_t toFixed(uint16_t v) { return int32_t(v) + (v >> 15); }

// A matrix result back to a 16-bit sample, saturated.
inline uint16_t fromFixed(int64_t x) {
  // Takes toFixed back with rounding: 65536 becomes 65535 and 32769 becomes 32768. Sums outside
  // the sample range are left to the clamp below.
  const int64_t r = x - ((x + 32767) >> 16);
  return uint16_t(std::clamp<int64_t>(r, 0, 65535));
}

inline void matrixStage(uint16_t* ch, const int32_t m[9], const int32_t* offset, uint8_t labMode) {
  int32_t v[3];
  // Mode 1 measures the second and third channels from the neutral 32768, so a neutral Lab colour
  // enters the matrix as 0 there. Values below neutral enter as 0 too.
  if (labMode == 1) {
    v[0] = toFixed(ch[0]);
    v[1] = std::max(int32_t(ch[1]) - 32768, 0);
    v[2] = std::max(int32_t(ch[2]) - 32768, 0);
  } else {
    v[0] = toFixed(ch[0]);
    v[1] = toFixed(ch[1]);
    v[2] = toFixed(ch[2]);
  }
  int32_t r[3];
  fixedMatrixMul(r, m, v);
  // The offset is added in 64 bits because two large 32-bit values could overflow before fromFixed
  // saturates them.
  for (int i = 0; i < 3; ++i) ch[i] = fromFixed(int64_t(r[i]) + (offset ? offset[i] : 0));
}

inline void curveStage(uint16_t* ch, int n, const sCurveSet& set) {
  for (int i = 0; i < n; ++i) ch[i] = curveEval16(set.domain, ch[i], set.curves[i].table.data());
}

inline uint16_t legacyToFull(uint16_t v) {
  // Stretches 0 … 0xFF00 onto 0 … 0xFFFF: 0x8000 becomes 0x8080 and 0xFF00 becomes 0xFFFF. Without
  // the cap, an input of 0xFFFF would give 65790 and wrap round to a small number.
  return uint16_t((uint32_t(std::min<uint16_t>(v, 0xFF00)) * 257 + 128) >> 8);
}
inline uint16_t fullToLegacy(uint16_t v) {
  // The inverse scaling, with a multiplication in place of a division: 0xFFFF gives 0xFF00 and
  // 0x8080 gives 0x8000. The product needs far more than 32 bits.
  return uint16_t(((uint64_t(v) * 256 + 128) * 0xFF0100ull) >> 32);
}

template <int NI, int NO>
void evalPassThrough(const cLUT& t, const uint16_t* in, uint16_t* out) {
  const int ni = inCount<NI>(t), no = outCount<NO>(t);
  const int n = std::min(ni, no);
  for (int i = 0; i < n; ++i) out[i] = in[i];
  for (int i = n; i < no; ++i) out[i] = 0;
}

template <int NI, int NO>
void evalCurvesThenGrid(const cLUT& t, const uint16_t* in, uint16_t* out) {
  const int ni = inCount<NI>(t);
  uint16_t w[MaxLutChannels];
  for (int i = 0; i < ni; ++i) w[i] = curveEval16(t.inputCurves.domain, in[i], t.inputCurves.curves[i].table.data());
  uint16_t o[MaxLutChannels];
  t.kernel(t.grid, w, o, t.gridTable.data());
  const int no = outCount<NO>(t);
  for (int i = 0; i < no; ++i) out[i] = o[i];
}

void evalGridOnly(const cLUT& t, const uint16_t* in, uint16_t* out) {
  // The kernel takes its counts from the grid, so no form per channel count is needed. Unlike
  // evalChain, it works directly on the caller's arrays.
  t.kernel(t.grid, in, out, t.gridTable.data());
}

template <int NI, int NO>
void evalChain(const cLUT& t, const uint16_t* in, uint16_t* out) {
  const int ni = inCount<NI>(t), no = outCount<NO>(t);
  const uint32_t s = t.stages;
  uint16_t w[MaxLutChannels];
  for (int i = 0; i < ni; ++i) w[i] = in[i];
  if (s & LabLegacyIn)
    for (int i = 0; i < std::min(ni, 3); ++i) w[i] = legacyToFull(w[i]);
  // The 3 x 3 stages need three channels; tables with fewer have none.
  const bool three = ni >= 3;
  // The stage order is fixed here, whatever order the stages were installed in. The Lab
  // re-encoding above comes first, so the matrices and curves see full-range values.
  if ((s & StageInputMatrix) && three) matrixStage(w, t.inputMatrix, nullptr, t.labMatrixMode);
  if (s & StageInputCurves) curveStage(w, ni, t.inputCurves);
  if ((s & StagePreMatrix) && three) matrixStage(w, t.preMatrix, t.preOffset, 0);
  if (s & StagePreCurves) curveStage(w, ni, t.preCurves);

  uint16_t o[MaxLutChannels];
  if (s & StageGrid) {
    t.kernel(t.grid, w, o, t.gridTable.data());
  } else {
    // Without a grid nothing else changes the channel count, so surplus inputs are dropped and
    // missing outputs are zero before the post stages run.
    const int n = std::min(ni, no);
    for (int i = 0; i < n; ++i) o[i] = w[i];
    for (int i = n; i < no; ++i) o[i] = 0;
  }
  if (s & StagePostCurves) curveStage(o, no, t.postCurves);
  if ((s & StagePostMatrix) && no >= 3) matrixStage(o, t.postMatrix, t.postOffset, 0);
  if (s & StageOutputCurves) curveStage(o, no, t.outputCurves);

  if (s & LabLegacyOut) {
    const int n3 = std::min(no, 3);
    for (int i = 0; i < n3; ++i) out[i] = fullToLegacy(o[i]);
    for (int i = n3; i < no; ++i) out[i] = o[i];
  } else {
    for (int i = 0; i < no; ++i) out[i] = o[i];
  }
}


// Picks the form fixed for (inputs, outputs) in {1, 3, 4}², else the general.
#define CALMORA_LUT_FORMS_134(FORM)                                                                  \
  [](int ni, int no) -> cLUT::Evaluator {                                                            \
    switch (ni * 32 + no) {                                                                           \
    case 1 * 32 + 1: return &FORM<1, 1>;                                                              \
    case 1 * 32 + 3: return &FORM<1, 3>;                                                              \
    case 1 * 32 + 4: return &FORM<1, 4>;                                                              \
    case 3 * 32 + 1: return &FORM<3, 1>;                                                              \
    case 3 * 32 + 3: return &FORM<3, 3>;                                                              \
    case 3 * 32 + 4: return &FORM<3, 4>;                                                              \
    case 4 * 32 + 1: return &FORM<4, 1>;                                                              \
    case 4 * 32 + 3: return &FORM<4, 3>;                                                              \
    case 4 * 32 + 4: return &FORM<4, 4>;                                                              \
    default: return &FORM<0, 0>;                                                                     \
    }                                                                                                \
  }

} // namespace

void evalLutGeneral(const cLUT& t, const uint16_t* in, uint16_t* out) { evalChain<0, 0>(t, in, out); }

cLUT::Evaluator chooseLutEvaluator(uint32_t stages, int ni, int no) {
  const uint32_t structural = stages & ~uint32_t(LabLegacyIn | LabLegacyOut);
  if (structural == 0) return CALMORA_LUT_FORMS_134(evalPassThrough)(ni, no);
  // The whole mask is compared, so a Lab re-encoding flag sends the table on to evalChain; these
  // two short forms do no re-encoding.
  if (stages == (StageInputCurves | StageGrid)) return CALMORA_LUT_FORMS_134(evalCurvesThenGrid)(ni, no);
  if (stages == StageGrid) return &evalGridOnly;
  // Counts stay at 16 or below, so inputs · 32 + outputs is unique for each pair: 3 and 4 give
  // 100, 4 and 3 give 131.
  switch (ni * 32 + no) {
  case 3 * 32 + 3: return &evalChain<3, 3>;
  case 3 * 32 + 4: return &evalChain<3, 4>;
  case 4 * 32 + 3: return &evalChain<4, 3>;
  case 4 * 32 + 4: return &evalChain<4, 4>;
  default: return &evalChain<0, 0>;
  }
}

} // namespace Detail
} // namespace CMM
} // namespace Vorla
