#pragma once
// What a colour transform's set-up builds: the stages between input and
// output profile (LUT tags or matrix-shapers, the PCS conversions, proof and
// gamut tables) and, normally, one precalculated grid of the whole chain,
// with the per-pixel functions that evaluate them. Built once by the main
// constructor of cXForm, then only read.

#include "cmm/ColorProcessing.h"
#include "cmm/GridKernel.h"
#include "cmm/GridLut.h"
#include "cmm/PCSConversion.h"
#include "cmm/ShaperKernel16.h"
#include "cmm/ShaperKernel8.h"
#include "cmm/ShaperMatrix.h"
#include "cmm/XForm.h"

#include <cstdint>
#include <memory>

namespace Vorla {
namespace CMM {

class cProfile;

// Most colour channels a pixel function reads or writes.
constexpr int MaxWorkingChannels = 16;

class cXFormData : public cXFormContent {
public:
  using StageFunction = void (cXFormData::*)(const uint16_t* in, uint16_t* out) const;

  cXFormData(CMMFormat input, CMMFormat output) : cXFormContent(input, output) {}

  uint32_t flags = 0;
  uint32_t intent = 0;
  uint32_t proofIntent = 0;
  bool inputIsV4 = false;
  bool outputIsV4 = false;
  // White of the output space; zeros for spaces without one.
  uint16_t outputWhite[MaxWorkingChannels] = {0};
  uint32_t inputSpace = 0xFFFFFFFFu;
  uint32_t outputSpace = 0xFFFFFFFFu;
  // Colour channels the pixel functions write (those of the output space).
  int outputChannels = 0;
  StageFunction inputStage = nullptr;
  sPCSConversion pcsConversion1;
  sPCSConversion pcsConversion2;
  StageFunction outputStage = nullptr;
  cLUT inputTable;
  cLUT outputTable;
  cLUT gamutTable;
  cLUT previewTable;
  cLUT precalcTable;
  cLUT precalcGamutTable;
  sShaperMatrix inputShaper;
  sShaperMatrix outputShaper;
  sShaperMatrix mergedShaper;
  int32_t inputPcs = PcsNone;
  int32_t proofPcs = PcsNone;
  int32_t outputPcs = PcsNone;
  float adaptationState = 0.0f;
  // The 8-bit row kernel of matrix-shaper chains; null for other chains.
  std::unique_ptr<const cShaperKernel8> shaperKernel8;
  // The 16-bit row kernel of the same chains.
  std::unique_ptr<const cShaperKernel16> shaperKernel16;
  // The row kernel of the precalculated table; null when there is none or
  // the table needs the general evaluation.
  std::unique_ptr<const cGridKernel> gridKernel;

  bool convertRow8(const uint8_t* src, const sRowLayout8& in, uint8_t* dst, const sRowLayout8& out,
                   int32_t count) const override;
  bool convertRow(const uint8_t* src, const sRowLayout& in, uint8_t* dst, const sRowLayout& out,
                  int32_t count) const override;

  // Pixel functions.
  void evalPipeline(const uint16_t* in, uint16_t* out) const;
  void evalMergedShaper(const uint16_t* in, uint16_t* out) const;
  void evalPrecalcGamut(const uint16_t* in, uint16_t* out) const;
  void evalPrecalcTrilinear(const uint16_t* in, uint16_t* out) const;
  void evalPrecalcTetrahedral(const uint16_t* in, uint16_t* out) const;
  void evalPrecalc(const uint16_t* in, uint16_t* out) const;
  // Stage adaptors of the pipeline.
  void evalInputTable(const uint16_t* in, uint16_t* out) const;
  void evalInputShaper(const uint16_t* in, uint16_t* out) const;
  void evalOutputTable(const uint16_t* in, uint16_t* out) const;
  void evalOutputShaper(const uint16_t* in, uint16_t* out) const;

  bool uses(PixelFunction f) const { return pixelFunction == f; }
  template <class F>
  static PixelFunction function(F f) {
    return static_cast<PixelFunction>(f);
  }
};

// The set-up of a transform, for tests and the engine's own table builders;
// null for an empty transform.
std::shared_ptr<const cXFormData> transformData(const cXForm& xform);

// A stage-by-stage (NoPrecalc) transform with a processing of its own, for
// the one-pixel conversions that build other tables.
struct sAuxiliaryTransform {
  sAuxiliaryTransform(const cProfile* input, CMMFormat inputFormat, const cProfile* output, CMMFormat outputFormat,
                      uint32_t intent, uint32_t flags);
  bool isValid() const { return xform && xform->isValid(); }
  // Converts count pixels; false when the transform is invalid.
  bool run(const void* in, void* out, int32_t count = 1) const;

  cXForm::ptr_t xform;
  std::unique_ptr<cInternalProcessing> processing;
};

// Direction: 0 input (device to PCS), 1 output (PCS to device), 2 preview.
bool isIntentSupported(const cProfile& profile, uint32_t intent, uint32_t direction);
// 0 for an XYZ connection space, 1 for Lab; anything else is reported and
// treated as XYZ.
int32_t profilePcs(const cProfile& profile);

// LUT tag signatures by intent (absolute colorimetric uses the relative one).
uint32_t deviceToPcsTag(uint32_t intent);
uint32_t pcsToDeviceTag(uint32_t intent);
uint32_t previewTag(uint32_t intent);
// The profile's LUT under sig when it is present, valid and connects the
// given channel counts; null otherwise.
const cLUT* usableTable(const cProfile& profile, uint32_t sig, int inputs, int outputs);
// Grid points per axis of a precalculated table over that many inputs.
int precalcGridPoints(int inputs, uint32_t flags);

} // namespace CMM
} // namespace Vorla
