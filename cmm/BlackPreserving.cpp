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

struct BlackContext {
  const sAuxiliaryTransform* plain;       // input CMYK → output CMYK
  const sAuxiliaryTransform* inputToLab;  // input CMYK → Lab 16-bit
  const sAuxiliaryTransform* outputToOutput;
  const sAuxiliaryTransform* outputToLab; // output CMYK → Lab float
  sToneCurve curve;
  cLUT outputTable; // the output profile's device-to-PCS table
  int32_t maxInk = 0;

  uint16_t blackFor(uint16_t k) const { return curveEval16(curve.domain(), k, curve.table.data()); }
};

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
  if (out[3] == k) return 1;

  uint16_t target[4] = {0, 0, 0, k};
  c->inputToLab->run(in, target);
  target[3] = k;
  const uint16_t hint[4] = {out[0], out[1], out[2], out[3]};
  uint16_t result[4] = {out[0], out[1], out[2], out[3]};
  c->outputTable.EvalReverse(target, result, hint);
  std::copy(result, result + 4, out);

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
  joinBlackCurves(t, context.curve, input, output, lab, 256);
  if (context.curve.table.empty()) return;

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
