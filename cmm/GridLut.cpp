/*
 * Builds, copies and reconfigures a transform table, and after each change of its stages decides
 * whether and how the table can run. The setters store their data, set or clear the matching bit
 * in stages and end in SelectEvaluator, which checks the whole table and picks the function that
 * Eval16 calls. Channel counts come from SetGrid, also for a table without a grid (points 0), and
 * SetCurves reads them, so SetGrid has to come first. A failed check raises no error: it leaves
 * evaluator null, so callers test isValid before Eval16, which calls the pointer unchecked.
 */
#include "cmm/GridLut.h"

#include "cmm/FixedPoint.h"
#include "cmm/LutEvaluators.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Vorla {
namespace CMM {

// Two inputs are refused although one and three to eight pass. The cheap range tests come first,
// so sampleCount sees only plausible counts and has the last word on the size.
bool lutGridAcceptable(int32_t points, int32_t inputs, int32_t outputs) {
  if (points < 2 || outputs < 1 || outputs > MaxLutChannels) return false;
  if (inputs < 1 || inputs == 2 || inputs > 8) return false;
  size_t count = 0;
  return sGridParams::sampleCount(points, inputs, outputs, count);
}

// The matrices have no initialisers in the class, unlike the offsets, so they would hold
// indeterminate values without these copies.
cLUT::cLUT() {
  std::memcpy(inputMatrix, FixedIdentity, sizeof inputMatrix);
  std::memcpy(preMatrix, FixedIdentity, sizeof preMatrix);
  std::memcpy(postMatrix, FixedIdentity, sizeof postMatrix);
}

cLUT::cLUT(int32_t points, int32_t in, int32_t out, bool tetrahedral) : cLUT() {
  SetGrid(points, in, out, tetrahedral);
}

namespace {
void copyCurveSet(sCurveSet& dst, const sCurveSet& src, int count) {
  dst.entries = src.entries;
  dst.domain = src.domain;
  // SetGrid stores channel counts even when it refuses the grid, so a count can be negative or
  // above 16 here; the clamp keeps the loop inside the curves array.
  count = std::clamp(count, 0, MaxLutChannels);
  for (int i = 0; i < count; ++i) dst.curves[i] = src.curves[i];
}
} // namespace

// Copies only the curves that the channel counts use.
cLUT::cLUT(const cLUT& o)
    : stages(o.stages), labMatrixMode(o.labMatrixMode), inputs(o.inputs), grid(o.grid), gridTable(o.gridTable),
      kernel(o.kernel), outputs(o.outputs), tagType(o.tagType), gridPrecision(o.gridPrecision),
      evaluator(o.evaluator) {
  std::memcpy(inputMatrix, o.inputMatrix, sizeof inputMatrix);
  std::memcpy(preMatrix, o.preMatrix, sizeof preMatrix);
  std::memcpy(postMatrix, o.postMatrix, sizeof postMatrix);
  std::memcpy(preOffset, o.preOffset, sizeof preOffset);
  std::memcpy(postOffset, o.postOffset, sizeof postOffset);
  copyCurveSet(inputCurves, o.inputCurves, inputs);
  copyCurveSet(preCurves, o.preCurves, inputs);
  copyCurveSet(outputCurves, o.outputCurves, outputs);
  copyCurveSet(postCurves, o.postCurves, outputs);
}

cLUT& cLUT::operator=(const cLUT& o) {
  if (this != &o) {
    // The copy is made before anything changes, so an allocation failure leaves this table as it
    // was. The old contents leave with the temporary.
    cLUT copy(o);
    Swap(copy);
  }
  return *this;
}

namespace {
void swapCurveSet(sCurveSet& a, sCurveSet& b) noexcept {
  std::swap(a.entries, b.entries);
  std::swap(a.domain, b.domain);
  // All 16 curves are exchanged whatever the channel counts, because the two tables may use
  // different numbers of them.
  for (int i = 0; i < MaxLutChannels; ++i) a.curves[i].swap(b.curves[i]);
}
} // namespace

// A member added to the class must be added here and in the copy constructor, or assignment loses
// it. Kernel and evaluator can move between tables because the evaluator receives its table as an
// argument.
void cLUT::Swap(cLUT& o) noexcept {
  std::swap(stages, o.stages);
  std::swap(labMatrixMode, o.labMatrixMode);
  std::swap(inputMatrix, o.inputMatrix);
  std::swap(inputs, o.inputs);
  swapCurveSet(inputCurves, o.inputCurves);
  grid.swap(o.grid);
  gridTable.swap(o.gridTable);
  std::swap(kernel, o.kernel);
  std::swap(outputs, o.outputs);
  swapCurveSet(outputCurves, o.outputCurves);
  std::swap(preMatrix, o.preMatrix);
  std::swap(preOffset, o.preOffset);
  swapCurveSet(preCurves, o.preCurves);
  std::swap(postMatrix, o.postMatrix);
  std::swap(postOffset, o.postOffset);
  swapCurveSet(postCurves, o.postCurves);
  std::swap(tagType, o.tagType);
  std::swap(gridPrecision, o.gridPrecision);
  std::swap(evaluator, o.evaluator);
}

// A grid the table cannot hold (too many samples, one point per axis, an
// input count without a kernel, too many outputs) allocates nothing; the
// evaluator selection then leaves the table invalid.
void cLUT::SetGrid(int32_t points, int32_t in, int32_t out, bool tetrahedral) {
  inputs = in;
  outputs = out;
  if (points != 0) {
    stages |= StageGrid;
    size_t count = 0;
    if (lutGridAcceptable(points, in, out) && sGridParams::sampleCount(points, in, out, count)) {
      // Only added samples become 0; those of an earlier grid stay at the front until they are
      // overwritten.
      gridTable.resize(count, 0);
    } else {
      // Swapping with an empty vector releases the memory, which clear() would keep.
      std::vector<uint16_t>().swap(gridTable);
    }
  } else {
    stages &= ~uint32_t(StageGrid);
    std::vector<uint16_t>().swap(gridTable);
  }
  grid.set(points, in, out, tetrahedral);
  SelectEvaluator();
}

// Curves of unequal length are resampled to the first one's length, so the
// set's one domain never indexes past a shorter table.
void cLUT::SetCurves(int kind, const sToneCurve* curves) {
  sCurveSet* set = nullptr;
  uint32_t flag = 0;
  int count = 0;
  switch (kind) {
  case 1: set = &inputCurves, flag = StageInputCurves, count = inputs; break;
  case 2: set = &outputCurves, flag = StageOutputCurves, count = outputs; break;
  case 3: set = &preCurves, flag = StagePreCurves, count = inputs; break;
  case 4: set = &postCurves, flag = StagePostCurves, count = outputs; break;
  default: return;
  }
  count = std::clamp(count, 0, MaxLutChannels);
  // The first curve is read even when count is 0, so curves must point to at least one. With 256
  // entries the domain is 255, and a second curve of 1024 entries is resampled to 256.
  set->entries = curves[0].entries();
  set->domain = set->entries > 0 ? set->entries - 1 : 0;
  for (int i = 0; i < count; ++i) {
    set->curves[i] = curves[i];
    if (set->curves[i].entries() != set->entries && set->entries > 0) ResampleCurve(set->curves[i], set->entries);
  }
  stages |= flag;
  SelectEvaluator();
}

// A matrix within 1e-4 of identity switches its stage off instead of being stored. For the pre and
// post matrices this also needs an offset of exactly zero, since identity with an offset still
// shifts values. The input matrix takes no offset. kind must be a single flag; other values change
// nothing.
void cLUT::SetMatrix(uint32_t kind, const int32_t m[9], const int32_t offset[3]) {
  const bool identity = matrixNearlyEqual(m, FixedIdentity, 1e-4f);
  if (kind == StageInputMatrix) {
    if (!identity) {
      stages |= StageInputMatrix;
      std::memcpy(inputMatrix, m, sizeof inputMatrix);
    } else if (stages & StageInputMatrix) {
      stages &= ~uint32_t(StageInputMatrix);
      std::memcpy(inputMatrix, FixedIdentity, sizeof inputMatrix);
    }
  } else if (kind == StagePreMatrix || kind == StagePostMatrix) {
    int32_t* mat = kind == StagePreMatrix ? preMatrix : postMatrix;
    int32_t* off = kind == StagePreMatrix ? preOffset : postOffset;
    const bool zeroOffset = !offset || (offset[0] == 0 && offset[1] == 0 && offset[2] == 0);
    if (identity && zeroOffset) {
      if (stages & kind) {
        stages &= ~kind;
        // The size is spelled out because mat is a pointer, and sizeof mat would give the
        // pointer's size.
        std::memcpy(mat, FixedIdentity, 9 * sizeof(int32_t));
        off[0] = off[1] = off[2] = 0;
      }
    } else {
      stages |= kind;
      std::memcpy(mat, m, 9 * sizeof(int32_t));
      for (int i = 0; i < 3; ++i) off[i] = offset ? offset[i] : 0;
    }
  } else {
    return;
  }
  SelectEvaluator();
}

void cLUT::SetTetrahedral(bool on) {
  if (grid.tetrahedral == on) return;
  grid.tetrahedral = on;
  // The kernel was picked for the previous interpolation, so a table with a grid has to choose
  // again.
  if (stages & StageGrid) SelectEvaluator();
}

namespace {
bool curveSetUsable(const sCurveSet& set, int count) {
  if (set.entries < 1 || set.domain != set.entries - 1) return false;
  for (int i = 0; i < count; ++i)
    if (set.curves[i].entries() != set.entries) return false;
  return true;
}
} // namespace

// Both pointers are cleared first, so every early return leaves the table invalid. Code that
// writes the public fields directly must call this again before evaluating.
void cLUT::SelectEvaluator() {
  kernel = nullptr;
  evaluator = nullptr;
  if (stages & StageGrid) {
    kernel = sGridParams::SelectKernel(grid); // reports unsupported input counts
    size_t count = 0;
    if (!kernel || grid.inputs != inputs || grid.outputs != outputs ||
        !lutGridAcceptable(grid.points, inputs, outputs) ||
        !sGridParams::sampleCount(grid.points, inputs, outputs, count) || gridTable.size() != count) {
      kernel = nullptr;
      return;
    }
  }
  // This also covers tables without a grid, and it must precede the curve checks, which index up
  // to the channel count without a limit of their own.
  if (inputs < 1 || outputs < 1 || inputs > MaxLutChannels || outputs > MaxLutChannels) return;
  if ((stages & (StageInputCurves | StagePreCurves)) &&
      ((stages & StageInputCurves && !curveSetUsable(inputCurves, inputs)) ||
       (stages & StagePreCurves && !curveSetUsable(preCurves, inputs))))
    return;
  if ((stages & StageOutputCurves && !curveSetUsable(outputCurves, outputs)) ||
      (stages & StagePostCurves && !curveSetUsable(postCurves, outputs)))
    return;
  evaluator = Detail::chooseLutEvaluator(stages, inputs, outputs);
}

} // namespace CMM
} // namespace Vorla
