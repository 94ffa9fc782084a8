// The grid of a cLUT as data: sampling node by node, patching one node, and
// searching the input that gives a Lab colour.
#include "cmm/GridLut.h"

#include "cmm/CmmLog.h"
#include "cmm/ColorMath.h"
#include "cmm/FixedPoint.h"
#include "cmm/Rounding.h"

#include <algorithm>
#include <cmath>

namespace Vorla {
namespace CMM {

namespace {
// A set counts as present when it has entries and each of the first count curves has the set's
// length, since one domain serves them all in curveEval16.
bool curvesPresent(const sCurveSet& set, int count) {
  if (set.entries < 1) return false;
  for (int i = 0; i < count; ++i)
    if (set.curves[i].entries() != set.entries) return false;
  return true;
}
} // namespace

// Visits the nodes in storage order and calls the sampler with the node's input and its present
// output. A table without a grid succeeds at once. A sampler result of 0 stops the walk with
// false, and nodes stored before that keep their new values.
bool cLUT::Sample(Sampler sampler, void* cargo, uint32_t flags) {
  const int32_t points = grid.points;
  if (points == 0) return true;
  size_t count = 0;
  // The exact size match keeps the node pointer below inside gridTable for the whole walk.
  if (!(stages & StageGrid) || !lutGridAcceptable(points, inputs, outputs) ||
      !sGridParams::sampleCount(points, inputs, outputs, count) || gridTable.size() != count)
    return false;

  const bool reverseIn = (flags & StageInputCurves) && curvesPresent(inputCurves, inputs);
  const bool throughOut = (flags & StageOutputCurves) && curvesPresent(outputCurves, outputs);
  const bool store = !(flags & SampleInspectOnly);
  const size_t nodes = count / size_t(outputs);

  uint16_t in[MaxLutChannels], out[MaxLutChannels];
  for (size_t n = 0; n < nodes; ++n) {
    // The node number is read as a number in base points, with the last input as its lowest digit.
    // With 33 points and 3 inputs, node 1090 gives the indices 1, 0, 1.
    size_t rest = n;
    for (int k = inputs - 1; k >= 0; --k) {
      const int index = int(rest % size_t(points));
      rest /= size_t(points);
      // Product first, then the division, in single precision.
      in[k] = saturateU16(float(index) * 65535.0f / float(points - 1));
      // The sampler then gets the input that the table's own curve would carry to this node, not
      // the node position itself.
      if (reverseIn)
        in[k] = curveEvalReverse16(inputCurves.domain, in[k], inputCurves.curves[k].table.data());
    }
    uint16_t* node = gridTable.data() + n * size_t(outputs);
    for (int c = 0; c < outputs; ++c)
      out[c] = throughOut ? curveEval16(outputCurves.domain, node[c], outputCurves.curves[c].table.data()) : node[c];
    if (sampler(in, out, cargo) == 0) return false;
    if (store)
      for (int c = 0; c < outputs; ++c)
        node[c] = throughOut ? curveEvalReverse16(outputCurves.domain, out[c], outputCurves.curves[c].table.data())
                             : out[c];
  }
  return true;
}

// Does nothing when the table has input curves, when count is below 1 or when colour is not
// exactly on a node. Values go into the grid as they are; unlike Sample, no output curve is
// reversed.
void cLUT::PatchLUT(const uint16_t* colour, const uint16_t* values, int count, int channels) {
  if ((stages & StageInputCurves) || count < 1) return;
  const int32_t index = sGridParams::NodeIndex(grid, colour, channels);
  if (index < 0) return;
  count = std::min(count, outputs);
  if (size_t(index) + size_t(count) > gridTable.size()) return;
  std::copy(values, values + count, gridTable.begin() + index);
}

// Newton iteration with a numerical Jacobian on the first three inputs; a
// fourth input (K of a CMYK table) stays fixed at the target's fourth value.
float cLUT::EvalReverse(const uint16_t target[4], uint16_t result[4], const uint16_t hint[4]) const {
  // On this path result is left unwritten.
  if (!isValid()) {
    qCCritical(cmmLogCategory, "cLUT::EvalReverse, LUT is not valid\n");
    return 0.0f;
  }
  const sCIELab goal = LabEncodedToFloat(target);
  const uint16_t K = inputs == 4 ? target[3] : 0;

  float x[3];
  // A nonzero fourth hint value marks the hint as given; otherwise the search starts at 0.3 on
  // each axis.
  for (int i = 0; i < 3; ++i) x[i] = hint[3] != 0 ? float(hint[i]) / 65535.0f : 0.3f;
  float lastError = 1e20f;
  uint16_t best[3] = {0, 0, 0};

  auto evaluate = [&](const float* at, uint16_t* q) {
    uint16_t in[MaxLutChannels] = {0};
    uint16_t out[MaxLutChannels] = {0};
    for (int i = 0; i < 3; ++i) in[i] = saturateU16(at[i] * 65535.0f);
    in[3] = K;
    // The caller gets the rounded samples that were really evaluated, so the best input and its
    // error belong together.
    if (q) std::copy(in, in + 3, q);
    Eval16(in, out);
    return LabEncodedToFloat(out);
  };

  for (int iteration = 0; iteration < 30; ++iteration) {
    uint16_t q[3];
    const sCIELab fx = evaluate(x, q);
    const float error = DeltaE(fx, goal);
    // Stops at the first step that does not improve. The negated test also stops on a NaN error.
    if (!(error < lastError)) break;
    lastError = error;
    std::copy(q, q + 3, best);

    sMatrix3 J;
    // One input moves at a time. The move of 0.001 is about 65 sample steps, enough to survive the
    // rounding in evaluate.
    for (int j = 0; j < 3; ++j) {
      float xd[3] = {x[0], x[1], x[2]};
      xd[j] += xd[j] < 0.999f ? 0.001f : -0.001f;
      const sCIELab fxd = evaluate(xd, nullptr);
      J.m[0][j] = (fxd.L - fx.L) / 0.001f;
      J.m[1][j] = (fxd.a - fx.a) / 0.001f;
      J.m[2][j] = (fxd.b - fx.b) / 0.001f;
    }
    sMatrix3 Ji;
    // A singular Jacobian gives no direction, so the best point so far stands.
    if (!InvertMatrix3(J, Ji)) break;
    sVector3 d;
    d[0] = fx.L - goal.L, d[1] = fx.a - goal.a, d[2] = fx.b - goal.b;
    const sVector3 step = Ji * d;
    for (int i = 0; i < 3; ++i) {
      const float v = x[i] - step[i];
      x[i] = v > 0.0f ? std::min(v, 1.0f) : 0.0f; // also NaN
    }
  }
  // By now x may have moved past the best point, so the saved samples are returned instead.
  std::copy(best, best + 3, result);
  result[3] = K;
  return lastError;
}

} // namespace CMM
} // namespace Vorla
