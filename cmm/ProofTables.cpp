// Soft-proof and gamut-check tables, sampled through round trips of
// stage-by-stage auxiliary transforms.
#include "cmm/ProofTables.h"

#include "cmm/ColorMath.h"
#include "cmm/Profile.h"
#include "cmm/Rounding.h"
#include "cmm/ToneCurve.h"
#include "cmm/Transform.h"

#include <cmath>
#include <memory>

namespace Vorla {
namespace CMM {

namespace {

// Borrows both transforms, which live on the builder's stack until the sampling is over.
struct SoftProofCargo {
  const sAuxiliaryTransform* forward;
  const sAuxiliaryTransform* reverse;
};

struct GamutCheckCargo {
  const sAuxiliaryTransform* input; // null without an input profile
  int inputs;
  const sAuxiliaryTransform* forward;
  const sAuxiliaryTransform* reverse;
  // Colour difference below which the first round trip counts as in gamut; the builder sets 5 or
  // 1.
  float threshold;
};

void installLabCurves(cLUT& t) {
  const auto curves = LabPrelinearizationCurves();
  t.SetCurves(1, curves.data());
}

} // namespace

// Lab → proof device → Lab.
int32_t SoftProofSampler(const uint16_t* in, uint16_t* out, void* cargo) {
  const auto* c = static_cast<const SoftProofCargo*>(cargo);
  // Sized for the largest channel count and zeroed, so channels that the forward leg leaves alone
  // read as 0.
  uint16_t device[MaxWorkingSamples] = {0};
  c->forward->run(in, device);
  c->reverse->run(device, out);
  return 1;
}

// How far beyond the check profile's gamut the node's colour lies, from two
// round trips through the check profile.
int32_t GamutCheckSampler(const uint16_t* in, uint16_t* out, void* cargo) {
  const auto* c = static_cast<const GamutCheckCargo*>(cargo);
  uint16_t q[3] = {0, 0, 0};
  // Without an input transform the node is already Lab and is copied. With one, this copy is
  // overwritten by the Lab result, so a fourth channel of a CMYK node is lost only from the copy.
  for (int i = 0; i < 3 && i < c->inputs; ++i) q[i] = in[i];
  if (c->input) c->input->run(in, q);
  uint16_t proof[MaxWorkingSamples] = {0}, proof2[MaxWorkingSamples] = {0};
  uint16_t check[3] = {0, 0, 0}, check2[3] = {0, 0, 0};
  c->forward->run(q, proof);
  c->reverse->run(proof, check);
  // The second trip starts from the first one's result, so its loss shows the check profile's own
  // round-trip error rather than the distance to the gamut.
  c->forward->run(check, proof2);
  c->reverse->run(proof2, check2);
  if (check[0] == 65535 && check[1] == 65535 && check[2] == 65535) {
    out[0] = 65280;
    return 1;
  }
  const float dE1 = DeltaE(LabEncodedToFloat(q), LabEncodedToFloat(check));
  const float dE2 = DeltaE(LabEncodedToFloat(check), LabEncodedToFloat(check2));
  const float T = c->threshold;
  if (dE1 < T && dE2 != T) {
    out[0] = 0;
  } else if (dE1 > T && dE2 < T) {
    // With T = 5, dE1 = 12 and dE2 = 1 the profile reproduces its own colours well, so the excess
    // 12 - 5 = 7 is stored.
    out[0] = saturateU16(dE1 - T);
  } else {
    // Here the profile's own error is large too, so dE1 is judged relative to it: with T = 5, dE1
    // = 48 and dE2 = 6 give r = 8 and a result of 3. The guard avoids a division by nearly zero.
    const float r = std::fabs(dE2) > 1e-6f ? dE1 / dE2 : dE1;
    out[0] = r > T ? saturateU16(r - T) : 0;
  }
  return 1;
}

void BuildSoftProofTable(cLUT& target, const cProfile& proof, uint32_t intent, const cProfile& lab) {
  // The return leg is relative colorimetric, so an absolute request is lowered to relative to keep
  // both legs on the same white.
  if (intent == cXForm::icAbsoluteColorimetric) intent = cXForm::icRelativeColorimetric;
  const sAuxiliaryTransform forward(&lab, CMMFormatCode::Lab16, &proof, CMMFormatCode::Any4x16, intent,
                                    cXForm::NoPrecalc);
  const sAuxiliaryTransform reverse(&proof, CMMFormatCode::Any4x16, &lab, CMMFormatCode::Lab16,
                                    cXForm::icRelativeColorimetric, cXForm::NoPrecalc);
  cLUT table;
  if (forward.isValid() && reverse.isValid()) {
    // 33 points on three axes make 35937 nodes with three outputs each.
    table.SetGrid(33, 3, 3, false);
    installLabCurves(table);
    SoftProofCargo cargo{&forward, &reverse};
    // A failed sampling drops the partly filled table, so target never receives one.
    if (!table.Sample(&SoftProofSampler, &cargo, table.stages)) table = cLUT();
  }
  // Reached on success and failure alike: target gets the finished or the empty table, and its
  // former contents are released with the local.
  target.Swap(table);
}

// With an input profile the table runs over that profile's device values:
// its channel count sets the inputs, the grid and the input transform.
void BuildGamutCheckTable(cLUT& target, const cProfile* input, const cProfile& check, uint32_t intent,
                          const cProfile& lab) {
  const uint32_t n = uint32_t(ChannelsOf(check.colorSpace));
  // The defaults serve a table over Lab; an input profile replaces both numbers.
  int inputs = 3, points = 53;
  std::unique_ptr<sAuxiliaryTransform> toLab;
  if (input) {
    inputs = ChannelsOf(input->colorSpace);
    toLab.reset(new sAuxiliaryTransform(input, CMMFormatCode::anyChannels16(uint32_t(inputs)), &lab,
                                        CMMFormatCode::Lab16, intent, cXForm::NoPrecalc));
    points = precalcGridPoints(inputs, cXForm::PrecalcHigh);
  }
  const sAuxiliaryTransform forward(&lab, CMMFormatCode::Lab16, &check, CMMFormatCode::anyChannels16(n),
                                    cXForm::icRelativeColorimetric, cXForm::NoPrecalc);
  const sAuxiliaryTransform reverse(&check, CMMFormatCode::anyChannels16(n), &lab, CMMFormatCode::Lab16,
                                    cXForm::icRelativeColorimetric, cXForm::NoPrecalc);
  cLUT table;
  if (forward.isValid() && reverse.isValid()) {
    table.SetGrid(points, inputs, 1, false);
    // These curves suit Lab axes, so a table over device values goes without them.
    if (!input) installLabCurves(table);
    // Support under either value of the last argument is enough for the wider threshold of 5;
    // otherwise differences from 1 upwards already count.
    const bool supported = isIntentSupported(check, intent, 0) || isIntentSupported(check, intent, 1);
    GamutCheckCargo cargo{toLab && toLab->isValid() ? toLab.get() : nullptr, inputs, &forward, &reverse,
                          supported ? 5.0f : 1.0f};
    if (!table.Sample(&GamutCheckSampler, &cargo, table.stages)) table = cLUT();
  }
  target.Swap(table);
}

} // namespace CMM
} // namespace Vorla
