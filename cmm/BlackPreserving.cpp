#include "cmm/BlackPreserving.h"

#include "cmm/ColorMath.h"
#include "cmm/FixedPoint.h"
#include "cmm/GridLut.h"
#include "cmm/Profile.h"
#include "cmm/Rounding.h"
#include "cmm/ToneCurve.h"
#include "cmm/Transform.h"

#include <algorithm>
#include <cmath>

namespace Vorla {
namespace CMM {

namespace {

// Colour difference (ΔE 1976) up to which a recomputed C, M and Y under a
// preserved K count as the same colour.
constexpr double MatchTolerance = 1.0;

struct BlackContext {
  const sAuxiliaryTransform* plain;       // input CMYK → output CMYK
  const sAuxiliaryTransform* inputToLab;  // input CMYK → Lab 16-bit
  const sAuxiliaryTransform* outputToOutput;
  const sAuxiliaryTransform* outputToLab; // output CMYK → Lab float
  sToneCurve curve;
  cLUT outputTable; // the output profile's device-to-PCS table
  bool xyzTable = false; // that table gives XYZ, not Lab
  int32_t maxInk = 0;
  int32_t curveStep = 0; // input spacing of the curve's entries

  uint16_t blackFor(uint16_t k) const { return curveEval16(curve.domain(), k, curve.table.data()); }

  // The colour the output table gives a CMYK value, as Lab (its connection
  // space may be XYZ).
  sCIELab tableColour(const uint16_t cmyk[4]) const {
    uint16_t in[MaxLutChannels] = {0}, pcs[MaxLutChannels] = {0};
    std::copy(cmyk, cmyk + 4, in);
    outputTable.Eval16(in, pcs);
    return xyzTable ? XYZToLab(XYZEncodedToFloat(pcs)) : LabEncodedToFloat(pcs);
  }
};

// C, M and Y that the output table maps nearest to goal under a fixed K:
// Newton steps with a numerical Jacobian, each shortened until it lowers
// the colour difference; cmyk holds the start and receives the result.
// Returns the colour difference left (ΔE 1976).
double solveUnderBlack(const BlackContext& c, const sCIELab& goal, uint16_t k, uint16_t cmyk[4]) {
  auto at = [&](const double x[3]) {
    uint16_t v[4] = {0, 0, 0, k};
    for (int i = 0; i < 3; ++i) v[i] = uint16_t(std::lround(std::clamp(x[i], 0.0, 1.0) * 65535.0));
    return c.tableColour(v);
  };
  auto distance = [&](const sCIELab& l) { return double(DeltaE(l, goal)); };
  double x[3] = {cmyk[0] / 65535.0, cmyk[1] / 65535.0, cmyk[2] / 65535.0};
  sCIELab fx = at(x);
  double error = distance(fx);
  for (int iteration = 0; iteration < 30 && error > 0.05; ++iteration) {
    sMatrix3 J;
    constexpr double h = 1.0 / 256.0;
    for (int j = 0; j < 3; ++j) {
      double xd[3] = {x[0], x[1], x[2]};
      const double step = xd[j] + h <= 1.0 ? h : -h;
      xd[j] += step;
      const sCIELab f = at(xd);
      J.m[0][j] = float((f.L - fx.L) / step);
      J.m[1][j] = float((f.a - fx.a) / step);
      J.m[2][j] = float((f.b - fx.b) / step);
    }
    sMatrix3 Ji;
    if (!InvertMatrix3(J, Ji)) break;
    sVector3 d;
    d[0] = fx.L - goal.L, d[1] = fx.a - goal.a, d[2] = fx.b - goal.b;
    const sVector3 full = Ji * d;
    bool moved = false;
    for (double lambda = 1.0; lambda >= 1.0 / 64 && !moved; lambda /= 2) {
      double cand[3];
      for (int i = 0; i < 3; ++i) cand[i] = std::clamp(x[i] - lambda * double(full[i]), 0.0, 1.0);
      const sCIELab f = at(cand);
      const double e = distance(f);
      if (e < error) {
        std::copy(cand, cand + 3, x);
        fx = f;
        error = e;
        moved = true;
      }
    }
    if (!moved) break;
  }
  for (int i = 0; i < 3; ++i) cmyk[i] = uint16_t(std::lround(std::clamp(x[i], 0.0, 1.0) * 65535.0));
  cmyk[3] = k;
  return error;
}

} // namespace

void blackToLightnessCurve(sToneCurve& result, const cProfile& p, int count, uint32_t intent, uint32_t flags,
                           const cProfile& lab) {
  result = sToneCurve();
  if (count < 2) return;
  const sAuxiliaryTransform toLab(&p, CMMFormatCode::CMYK16, &lab, CMMFormatCode::Lab16, intent,
                                  flags | cXForm::NoPrecalc);
  if (!toLab.isValid()) return;
  result.table.resize(size_t(count));
  for (int i = 0; i < count; ++i) {
    const uint16_t in[4] = {0, 0, 0, uint16_t(std::trunc(double(i) * 65535.0 / double(count - 1) + 0.5))};
    uint16_t out[3] = {0, 0, 0};
    toLab.run(in, out);
    result.table[size_t(i)] = uint16_t(65535 - out[0]);
  }
}

void joinBlackCurves(const cXFormData& t, sToneCurve& result, const cProfile& input, const cProfile& output,
                     const cProfile& lab, int count) {
  result = sToneCurve();
  if (input.colorSpace != iccSig("CMYK") || output.colorSpace != iccSig("CMYK")) return;
  sToneCurve in, out;
  blackToLightnessCurve(in, input, count, t.intent, t.flags, lab);
  blackToLightnessCurve(out, output, count, t.intent, t.flags, lab);
  if (in.table.empty() || out.table.empty()) return;
  // Paper is paper: each curve starts at 0, stretched to keep its end, so
  // that a table whose paper is not exactly L* 100 does not give K to every
  // colour without black.
  for (sToneCurve* c : {&in, &out}) {
    const double first = c->table.front(), last = c->table.back();
    if (!(last > first)) return;
    for (auto& v : c->table) v = uint16_t(std::lround(std::max(0.0, double(v) - first) * last / (last - first)));
  }
  result = JoinCurves(in, out);
  if (result.entries() != count) ResampleCurve(result, count);
  if (!IsMonotonic(result)) result = sToneCurve();
}

int32_t sampleMaxInk(const uint16_t* in, uint16_t* /*out*/, void* cargo) {
  auto* c = static_cast<BlackContext*>(cargo);
  uint16_t cmyk[4] = {0, 0, 0, 0};
  c->outputToOutput->run(in, cmyk);
  c->maxInk = std::max(c->maxInk, int32_t(cmyk[0]) + cmyk[1] + cmyk[2] + cmyk[3]);
  return 1;
}

int32_t sampleBlackKOnly(const uint16_t* in, uint16_t* out, void* cargo) {
  const auto* c = static_cast<const BlackContext*>(cargo);
  if (in[0] == 0 && in[1] == 0 && in[2] == 0) {
    out[0] = out[1] = out[2] = 0;
    out[3] = c->blackFor(in[3]);
    return 1;
  }
  c->plain->run(in, out);
  return 1;
}

int32_t sampleBlackPlane(const uint16_t* in, uint16_t* out, void* cargo) {
  const auto* c = static_cast<const BlackContext*>(cargo);
  const uint16_t k = c->blackFor(in[3]);
  if (in[0] == 0 && in[1] == 0 && in[2] == 0) {
    out[0] = out[1] = out[2] = 0;
    out[3] = k;
    return 1;
  }
  c->plain->run(in, out);
  // A K within one step of the black curve's is its K already.
  if (std::abs(int(out[3]) - int(k)) <= c->curveStep) return 1;

  // The target is the plain result's colour as the output table itself
  // gives it; C, M and Y are found for it under K', from the plain result.
  const sCIELab goal = c->tableColour(out);
  uint16_t solved[4] = {out[0], out[1], out[2], k};
  if (solveUnderBlack(*c, goal, k, solved) > MatchTolerance) {
    // The colour lies beyond what K' allows (K' alone too dark, or too
    // light for it): the K nearest K' that still matches, by bisection
    // towards the plain result's K, which matches by construction.
    int32_t far = k, near = out[3];
    uint16_t best[4] = {out[0], out[1], out[2], out[3]};
    for (int step = 0; step < 8 && std::abs(far - near) > c->curveStep; ++step) {
      const uint16_t mid = uint16_t((far + near) / 2);
      uint16_t trial[4] = {best[0], best[1], best[2], mid};
      if (solveUnderBlack(*c, goal, mid, trial) <= MatchTolerance) {
        near = mid;
        std::copy(trial, trial + 4, best);
      } else {
        far = mid;
      }
    }
    std::copy(best, best + 4, solved);
  }
  std::copy(solved, solved + 4, out);

  // Ink limit: scale C, M and Y so that the total stays at the output's
  // largest; K is kept. Nothing to scale when there is no C, M or Y.
  const float sum = float(out[0]) + float(out[1]) + float(out[2]);
  const float total = float(out[3]) + sum;
  if (total > float(c->maxInk) && sum > 0.0f) {
    const float ratio = std::max(1.0f - (total - float(c->maxInk)) / sum, 0.0f);
    for (int i = 0; i < 3; ++i) out[i] = saturateU16(float(out[i]) * ratio);
  }
  return 1;
}

void buildBlackPreservingTable(const cXFormData& t, cLUT& result, const cProfile& input, const cProfile& output,
                               const cProfile& lab, uint32_t flags) {
  result = cLUT();
  const cLUT* table = usableTable(output, deviceToPcsTag(t.intent), 4, 3);
  if (!table) return;

  BlackContext context;
  context.outputTable = *table;
  context.xyzTable = output.pcs == iccSig("XYZ ");
  joinBlackCurves(t, context.curve, input, output, lab, 256);
  if (context.curve.table.empty()) return;
  context.curveStep = 65535 / std::max(1, context.curve.domain());

  const uint32_t bbc = flags & cXForm::UseBBC;
  const sAuxiliaryTransform plain(&input, CMMFormatCode::CMYK16, &output, CMMFormatCode::CMYK16, t.intent,
                                  bbc | cXForm::NoPrecalc);
  const sAuxiliaryTransform inputToLab(&input, CMMFormatCode::CMYK16, &lab, CMMFormatCode::Lab16, t.intent,
                                       bbc | cXForm::NoPrecalc);
  const sAuxiliaryTransform outputToOutput(&output, CMMFormatCode::CMYK16, &output, CMMFormatCode::CMYK16, t.intent,
                                           cXForm::NoPrecalc);
  const sAuxiliaryTransform outputToLab(&output, CMMFormatCode::CMYK16, &lab, CMMFormatCode::LabFloat, t.intent,
                                        bbc | cXForm::NoPrecalc);
  if (!plain.isValid() || !inputToLab.isValid() || !outputToOutput.isValid() || !outputToLab.isValid()) return;
  context.plain = &plain;
  context.inputToLab = &inputToLab;
  context.outputToOutput = &outputToOutput;
  context.outputToLab = &outputToLab;

  cLUT grid(precalcGridPoints(4, flags), 4, 4, false);
  const bool ok = grid.Sample(&sampleMaxInk, &context, 0) &&
                  grid.Sample((flags & cXForm::PreserveBlackK) ? &sampleBlackKOnly : &sampleBlackPlane, &context, 0);
  if (ok) result.Swap(grid);
}

} // namespace CMM
} // namespace Vorla
