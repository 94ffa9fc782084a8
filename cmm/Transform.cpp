// Construction of a colour transform (CreateTransform) and its pixel functions.
#include "cmm/Transform.h"

#include "cmm/BlackPreserving.h"
#include "cmm/CmmLog.h"
#include "cmm/ColorMath.h"
#include "cmm/Profile.h"
#include "cmm/ProofTables.h"
#include "cmm/TransformPaths.h"

#include <QtGlobal>

#include <algorithm>

namespace Vorla {
namespace CMM {

namespace {

constexpr uint32_t sigLink = iccSig("link");
constexpr uint32_t sigNamed = iccSig("nmcl");
constexpr uint32_t sigAbstract = iccSig("abst");
constexpr uint32_t sigRGB = iccSig("RGB ");
constexpr uint32_t sigCMY = iccSig("CMY ");
constexpr uint32_t sigCMYK = iccSig("CMYK");
constexpr uint32_t sigLab = iccSig("Lab ");
constexpr uint32_t sigA2B0 = iccSig("A2B0");
constexpr uint32_t sigB2A0 = iccSig("B2A0");

// The output of a pixel that fails the gamut check, whatever the output space.
const uint16_t GamutAlarm[MaxWorkingChannels] = {36863, 36863, 36863, 0};

void writeChannels(uint16_t* out, const uint16_t* values, int n) {
  for (int i = 0; i < n; ++i) out[i] = values[i];
}

bool allWhite(const uint16_t v[3]) { return v[0] == 0xFFFF && v[1] == 0xFFFF && v[2] == 0xFFFF; }

// The D50 Lab identity profile of one construction, made when first needed.
class LabProfile {
public:
  // Each Builder owns one, so the black point, proofing and gamut steps of one construction share
  // the profile; the reference lives as long as the Builder.
  const cProfile& get() {
    if (!profile_) {
      const sCIExyY white = XYZToxyY(D50White);
      profile_ = cProfile::createLab(&white);
    }
    return *profile_;
  }

private:
  cProfile::ptr_t profile_;
};

bool differ(const sCIEXYZ& a, const sCIEXYZ& b) { return a.X != b.X || a.Y != b.Y || a.Z != b.Z; }

// cargo is the cProcessing that runs the unfinished transform; each grid node is converted as a
// single pixel.
int32_t samplePrecalc(const uint16_t* in, uint16_t* out, void* cargo) {
  static_cast<const cProcessing*>(cargo)->process(in, out, 1);
  return 1;
}

// Fills one cXFormData in place. The steps depend on each other's results: tags are chosen first,
// then the input and output stages, which may change the PCS on either side, then the PCS
// conversions, and only then is the complete chain sampled into a grid. When a stage or the grid
// cannot be built, the pixel function is cleared.
class Builder {
public:
  Builder(cXFormData& d, const cProfile* input, const cProfile* output, const cProfile* proof)
      : d(d), input(input), output(output), proof(proof) {}

  void run();

private:
  void deviceLink();
  void proofSetup();
  bool stageSetup();
  void pcsSetup();
  void precalculate(cLUT& candidate);
  void whiteFix();
  void choosePixelFunction();
  sCIEXYZ blackPoint(const cProfile& p) {
    sCIEXYZ bp{0, 0, 0};
    DetectBlackPoint(bp, p, d.intent, false, lab.get());
    return bp;
  }
  sCIEXYZ destinationBlackPoint(const cProfile& p) {
    sCIEXYZ bp{0, 0, 0};
    DetectDestinationBlackPoint(bp, p, d.intent, false, lab.get());
    return bp;
  }

  cXFormData& d;
  const cProfile* input;
  const cProfile* output;
  // Cleared by proofSetup when soft proofing turns out to be impossible; the later steps then
  // build an ordinary transform.
  const cProfile* proof;
  LabProfile lab;
  // Tag signatures, with 0 for no usable table, in which case stageSetup falls back to the matrix
  // shaper of that side.
  uint32_t inputTag = 0;
  uint32_t outputCandidate = 0;
  uint32_t outputTag = 0;
};

void Builder::run() {
  d.adaptationState = 0.0f;
  // The OR is 4 or more exactly when either intent is, so one test holds both to 0 … 3: 1 | 2 is 3
  // and passes, 1 | 4 is 5 and ends the process.
  if ((d.intent | d.proofIntent) >= 4) qFatal("CreateTransform: intent mismatch\n");
  if (!input) qFatal("Input profile cannot be nullptr!\n");
  // Handled before the output profile is looked at, because a device link already leads to the
  // final space and is used without one.
  if (input->deviceClass == sigLink) {
    deviceLink();
    return;
  }
  if (input->deviceClass == sigNamed) {
    qCCritical(cmmLogCategory, "Named color not supported\n");
    return;
  }
  // Zero colour space bits in a format accept any space; otherwise they must name the profile's
  // own space, or channels would be read with the wrong meaning.
  const uint32_t inBits = CMMFormatCode::colorSpace(d.inputFormat);
  if (inBits != 0 && inBits != ColorSpaceCode(input->colorSpace)) {
    qCCritical(cmmLogCategory, "Input profile is operating on wrong colorspace\n");
    return;
  }
  d.inputSpace = input->colorSpace;
  if (!output) qFatal("Output profile cannot be null!\n");
  if (output->deviceClass == sigNamed) {
    qCCritical(cmmLogCategory, "Named color profiles are not supported as output\n");
    return;
  }
  const uint32_t outBits = CMMFormatCode::colorSpace(d.outputFormat);
  if (outBits != 0 && outBits != ColorSpaceCode(output->colorSpace)) {
    qCCritical(cmmLogCategory, "Output profile is operating on wrong colorspace\n");
    return;
  }
  d.outputSpace = output->colorSpace;
  std::fill(std::begin(d.outputWhite), std::end(d.outputWhite), uint16_t(0));
  EndPointsBySpace(d.outputSpace, d.outputWhite);
  // Capped because writeChannels copies this many values from GamutAlarm, which holds
  // MaxWorkingChannels.
  d.outputChannels = std::min(ChannelsOf(d.outputSpace), MaxWorkingChannels);
  d.inputIsV4 = input->isVersion4();
  d.outputIsV4 = output->isVersion4();
  d.inputPcs = profilePcs(*input);
  d.outputPcs = profilePcs(*output);

  const int nIn = ChannelsOf(d.inputSpace), nOut = ChannelsOf(d.outputSpace);
  // The table of the requested intent is preferred, then A2B0. For intent 0 the two are the same
  // tag, so it is not tried twice. With neither, inputTag stays 0.
  if (usableTable(*input, deviceToPcsTag(d.intent), nIn, 3))
    inputTag = deviceToPcsTag(d.intent);
  else if (d.intent != 0 && usableTable(*input, sigA2B0, nIn, 3))
    inputTag = sigA2B0;

  // Set before proofSetup, which replaces it with the tag of the proof intent when soft proofing.
  outputCandidate = pcsToDeviceTag(d.intent);
  if (proof) proofSetup();

  if (d.flags & cXForm::IgnoreInputTables) inputTag = 0;
  if (!(d.flags & cXForm::IgnoreOutputTables)) {
    if (usableTable(*output, outputCandidate, 3, nOut))
      outputTag = outputCandidate;
    else if (usableTable(*output, sigB2A0, 3, nOut))
      outputTag = sigB2A0;
    else if (output->deviceClass == sigAbstract && usableTable(*output, sigA2B0, 3, nOut))
      outputTag = sigA2B0;
  }

  // The default, in place before stageSetup can replace it with the merged shaper: precalculate
  // samples whichever of the two is current.
  d.pixelFunction = cXFormData::function(&cXFormData::evalPipeline);
  if (!stageSetup()) {
    d.pixelFunction = nullptr;
    return;
  }
  // Must follow stageSetup, since a shaper stage works in XYZ whatever PCS its profile declares.
  pcsSetup();
  // The chain then runs as it stands for each pixel, with the gamut table that proofSetup built
  // for this case.
  if (d.flags & cXForm::NoPrecalc) return;
  // Matrix-shaper chains (merged, or two shapers around the PCS stage) are
  // exact fixed-point stages: a grid would only blur the clipping at the
  // edge of the output gamut (by up to a tenth of the range between wide and
  // small RGB spaces), so they stay as they are, with row kernels for 8 and 16 bits.
  if (d.pixelFunction == cXFormData::function(&cXFormData::evalMergedShaper) ||
      (d.inputStage == &cXFormData::evalInputShaper && d.outputStage == &cXFormData::evalOutputShaper && !proof)) {
    // Each kernel needs the same sample size on both sides; other format pairs leave the kernels
    // unbuilt and use the pixel function.
    if (CMMFormatCode::bytes(d.inputFormat) == 1 && CMMFormatCode::bytes(d.outputFormat) == 1)
      d.shaperKernel8 = cShaperKernel8::build(d);
    if (CMMFormatCode::bytes(d.inputFormat) == 2 && CMMFormatCode::bytes(d.outputFormat) == 2)
      d.shaperKernel16 = cShaperKernel16::build(d);
    return;
  }

  cLUT candidate;
  // If this leaves no valid table, the ordinary sampling below takes over.
  if (d.inputSpace == sigCMYK && d.outputSpace == sigCMYK &&
      (d.flags & (cXForm::PreserveBlackK | cXForm::PreserveBlackPlane)))
    buildBlackPreservingTable(d, candidate, *input, *output, lab.get(), d.flags);
  if (!candidate.isValid()) precalculate(candidate);
  // This table is indexed by device values of the input, unlike gamutTable, which takes PCS values
  // in the middle of the pipeline.
  if (proof && (d.flags & cXForm::GamutCheck))
    BuildGamutCheckTable(d.precalcGamutTable, input, *proof, d.intent, lab.get());

  if (!candidate.isValid()) {
    d.pixelFunction = nullptr;
    qCCritical(cmmLogCategory, "Cannot precalculate %d->%d channels transform!\n",
               int(CMMFormatCode::channels(d.inputFormat)), int(CMMFormatCode::channels(d.outputFormat)));
    return;
  }
  // Must precede choosePixelFunction, which picks its function by the table's kernel.
  if (d.inputSpace == sigRGB || d.inputSpace == sigCMY) candidate.SetTetrahedral(true);
  d.precalcTable.Swap(candidate);
  // Absolute colorimetric output keeps the tint of the medium white, so its white is not forced to
  // the pure output white.
  if (d.intent != cXForm::icAbsoluteColorimetric && !(d.flags & cXForm::NoWhiteFix)) whiteFix();
  choosePixelFunction();
}

void Builder::deviceLink() {
  const cProfile& link = *input;
  const uint32_t inBits = CMMFormatCode::colorSpace(d.inputFormat);
  if (inBits != 0 && inBits != ColorSpaceCode(link.colorSpace)) {
    qCCritical(cmmLogCategory, "Device link is operating on wrong colorspace on input\n");
    return;
  }
  const uint32_t outBits = CMMFormatCode::colorSpace(d.outputFormat);
  if (outBits != 0 && outBits != ColorSpaceCode(link.pcs)) {
    qCCritical(cmmLogCategory, "Device link is operating on wrong colorspace on output\n");
    return;
  }
  // A proof or output profile is only reported here: the link is still built without it.
  if (proof) qCCritical(cmmLogCategory, "Proofing not supported on device link transforms\n");
  if (output)
    qCCritical(cmmLogCategory, "Output Profile profile should be nullptr, since this is a device-link transform\n");
  // A link's pcs field holds its output space, so the table must run from colorSpace to pcs.
  const cLUT* table = usableTable(link, sigA2B0, ChannelsOf(link.colorSpace), ChannelsOf(link.pcs));
  if (!table) {
    qCCritical(cmmLogCategory, "Noncompliant device-link profile\n");
    return;
  }
  d.precalcTable = *table;
  d.inputPcs = d.proofPcs = d.outputPcs = PcsNone;
  d.inputSpace = link.colorSpace;
  d.outputSpace = link.pcs;
  d.outputChannels = std::min(ChannelsOf(d.outputSpace), MaxWorkingChannels);
  if (d.inputSpace == sigRGB || d.inputSpace == sigCMY) d.precalcTable.SetTetrahedral(true);
  choosePixelFunction();
}

void Builder::proofSetup() {
  if (d.flags & cXForm::SoftProof) {
    // In a soft proof the output side shows the proof result, so its table follows proofIntent,
    // while d.intent governs the way into the proof space.
    outputCandidate = pcsToDeviceTag(d.proofIntent);
    d.proofPcs = PcsLab;
    BuildSoftProofTable(d.previewTable, *proof, d.intent, lab.get());
    if (!d.previewTable.isValid()) {
      // When no table could be built, the profile's own preview tag serves, for the requested
      // intent and then pre0; its values are in the profile's PCS, hence the change of proofPcs.
      const cLUT* tag = usableTable(*proof, previewTag(d.intent), 3, 3);
      if (!tag && d.intent != 0) tag = usableTable(*proof, iccSig("pre0"), 3, 3);
      if (tag) {
        d.previewTable = *tag;
        d.proofPcs = profilePcs(*proof);
      } else {
        d.previewTable = cLUT();
        // Switches off all later proofing, the gamut check included.
        proof = nullptr;
        qCCritical(cmmLogCategory, "Sorry, the proof profile has not previewing capabilities\n");
      }
    }
  }
  // Only for the unsampled pipeline; with precalculation, run() builds a table over the input
  // device space instead.
  if (proof && (d.flags & cXForm::GamutCheck) && (d.flags & cXForm::NoPrecalc)) {
    d.proofPcs = PcsLab;
    BuildGamutCheckTable(d.gamutTable, nullptr, *proof, d.intent, lab.get());
    if (!d.gamutTable.isValid()) {
      if (const cLUT* gamt = usableTable(*proof, iccSig("gamt"), 3, 1)) {
        d.gamutTable = *gamt;
      } else {
        d.gamutTable = cLUT();
        qCCritical(cmmLogCategory, "Sorry, the proof profile has not gamut checking capabilities\n");
      }
    }
  }
}

bool Builder::stageSetup() {
  // Two matrix shapers between RGB spaces can be merged into one matrix between two sets of
  // curves, but only if nothing has to happen in the PCS: no proof, no absolute intent, no
  // explicitly requested black point compensation.
  if (!inputTag && !outputTag && !proof && d.intent != cXForm::icAbsoluteColorimetric && d.inputSpace == sigRGB &&
      d.outputSpace == sigRGB && !(d.flags & cXForm::UseBBC)) {
    d.pixelFunction = cXFormData::function(&cXFormData::evalMergedShaper);
    smeltShaperMatrix(*input, *output, d.mergedShaper);
    if (!d.mergedShaper.isValid()) {
      qCCritical(cmmLogCategory, "Unable to smelt shaper-matrix, required tags missing");
      return false;
    }
    d.inputPcs = d.outputPcs = PcsXYZ;
    return true;
  }
  const int nIn = ChannelsOf(d.inputSpace), nOut = ChannelsOf(d.outputSpace);
  if (inputTag) {
    d.inputStage = &cXFormData::evalInputTable;
    const cLUT* t = usableTable(*input, inputTag, nIn, 3);
    if (t) d.inputTable = *t;
    if (!t) {
      qCCritical(cmmLogCategory, "Profile is unsuitable for input");
      return false;
    }
  } else {
    d.inputStage = &cXFormData::evalInputShaper;
    inputShaperMatrix(*input, d.inputShaper);
    if (!d.inputShaper.isValid()) {
      qCCritical(cmmLogCategory, "Profile is unsuitable for input");
      return false;
    }
    // The shaper's matrix yields XYZ, even if the PCS declared by the profile is Lab.
    d.inputPcs = PcsXYZ;
  }
  if (outputTag) {
    d.outputStage = &cXFormData::evalOutputTable;
    const cLUT* t = usableTable(*output, outputTag, 3, nOut);
    if (t) d.outputTable = *t;
    if (!t) {
      qCCritical(cmmLogCategory, "Profile is unsuitable for output");
      return false;
    }
  } else {
    d.outputStage = &cXFormData::evalOutputShaper;
    outputShaperMatrix(*output, d.outputShaper);
    if (!d.outputShaper.isValid()) {
      qCCritical(cmmLogCategory, "Profile is unsuitable for output");
      return false;
    }
    d.outputPcs = PcsXYZ;
  }
  return true;
}

void Builder::pcsSetup() {
  const bool absolute = d.intent == cXForm::icAbsoluteColorimetric;
  const sCIEXYZ none{0, 0, 0};
  // With a table in the middle there are two conversions, input to proof space and proof to output
  // space. A precalculated gamut check without soft proof has neither table and takes the direct
  // path below.
  if (proof && (d.previewTable.isValid() || d.gamutTable.isValid())) {
    sCIEXYZ bi = none, bp = none;
    bool compensate = false;
    // Black point compensation is spent on the way into the proof space; the second conversion
    // passes the proof's own black on without scaling.
    if (d.flags & cXForm::UseBBC) {
      bi = blackPoint(*input);
      bp = destinationBlackPoint(*proof);
      compensate = differ(bi, bp);
    }
    d.pcsConversion1.ChooseConversion(absolute, d.inputPcs, bi, input->mediaWhite, input->illuminant,
                                      d.adaptationState, input->adaptationMatrix(), d.proofPcs, bp,
                                      proof->mediaWhite, proof->illuminant, proof->adaptationMatrix(), compensate);
    d.pcsConversion2.ChooseConversion(d.proofIntent == cXForm::icAbsoluteColorimetric, d.proofPcs, none,
                                      proof->mediaWhite, proof->illuminant, 0.0f, proof->adaptationMatrix(),
                                      d.outputPcs, none, output->mediaWhite, output->illuminant,
                                      output->adaptationMatrix(), false);
    return;
  }
  // Compensation is also applied unasked for perceptual and saturation intents when either profile
  // is version 4.
  bool requested = (d.flags & cXForm::UseBBC) ||
                   ((d.intent == cXForm::icPerceptual || d.intent == cXForm::icSaturation) &&
                    (d.inputIsV4 || d.outputIsV4));
  // Absolute colorimetric must keep the measured black, so it overrides even an explicit flag.
  if (absolute) requested = false;
  sCIEXYZ bi = none, bo = none;
  bool compensate = false;
  if (requested && input->deviceClass != sigLink && output->deviceClass != sigLink) {
    bi = blackPoint(*input);
    bo = destinationBlackPoint(*output);
    compensate = differ(bi, bo);
  }
  d.pcsConversion1.ChooseConversion(absolute, d.inputPcs, bi, input->mediaWhite, input->illuminant,
                                    d.adaptationState, input->adaptationMatrix(), d.outputPcs, bo,
                                    output->mediaWhite, output->illuminant, output->adaptationMatrix(), compensate);
}

// Samples the chain as it stands (the pipeline or the merged shaper) into a
// new grid. The gamut table stays out of the way, so no node becomes the alarm.
void Builder::precalculate(cLUT& candidate) {
  cLUT gamut;
  gamut.Swap(d.gamutTable);
  const int nIn = ChannelsOf(d.inputSpace), nOut = ChannelsOf(d.outputSpace);
  cLUT table(precalcGridPoints(nIn, d.flags), nIn, nOut, false);

  // A non-owning view of the content under construction, converting plain
  // 16-bit pixels.
  cXForm self(cXForm::Content(cXForm::Content(), &d));
  cInternalProcessing processing(&self, CMMFormatCode::anyChannels16(uint32_t(nIn)),
                                 CMMFormatCode::anyChannels16(uint32_t(nOut)));
  // The curves are set before sampling, because they decide which input value each node stands
  // for.
  if (!(d.flags & cXForm::NoPrelinearization)) {
    const cProcessing* chain[1] = {&processing};
    ComputePrelinearization(table, chain, 1);
  }
  // Only the curve stages the table really has are passed on. A failed run leaves an invalid
  // table, which run() reports.
  if (!table.Sample(&samplePrecalc, &processing, table.stages & (StageInputCurves | StageOutputCurves)))
    table = cLUT();
  candidate.Swap(table);
  d.gamutTable.Swap(gamut);
}

void Builder::whiteFix() {
  if (!d.precalcTable.isValid()) return;
  // An absolute proof intent shows the white of the proof medium, which the patch would erase.
  if (proof && d.proofIntent == cXForm::icAbsoluteColorimetric) return;
  uint16_t white[MaxWorkingChannels] = {0}, target[MaxWorkingChannels] = {0};
  const int nIn = EndPointsBySpace(d.inputSpace, white);
  const int nOut = EndPointsBySpace(d.outputSpace, target);
  if (nIn == 0 || nOut == 0) return;
  // Ties input white to the exact output white, so that sampling and rounding errors do not tint
  // it.
  d.precalcTable.PatchLUT(white, target, nOut, nIn);
}

void Builder::choosePixelFunction() {
  // The gamut check has to see each pixel, so no grid kernel is built on this path and convertRow
  // declines.
  if ((d.flags & cXForm::GamutCheck) && d.precalcGamutTable.isValid()) {
    d.pixelFunction = cXFormData::function(&cXFormData::evalPrecalcGamut);
    return;
  }
  const cLUT& t = d.precalcTable;
  // Without curve stages the interpolation can be called directly, skipping the stage handling of
  // Eval16.
  if (t.stages == StageGrid && t.kernel == &sGridParams::Interp3Trilinear)
    d.pixelFunction = cXFormData::function(&cXFormData::evalPrecalcTrilinear);
  else if (t.stages == StageGrid && t.kernel == &sGridParams::Interp3Tetrahedral)
    d.pixelFunction = cXFormData::function(&cXFormData::evalPrecalcTetrahedral);
  else
    d.pixelFunction = cXFormData::function(&cXFormData::evalPrecalc);
  d.gridKernel = cGridKernel::build(t);
}

} // namespace

// ---------------------------------------------------------------------------
// Tags and intents

uint32_t deviceToPcsTag(uint32_t intent) {
  // Absolute colorimetric (3) shares the tables of relative colorimetric (1); the difference is
  // made in the PCS conversion.
  static const uint32_t sigs[4] = {iccSig("A2B0"), iccSig("A2B1"), iccSig("A2B2"), iccSig("A2B1")};
  return intent < 4 ? sigs[intent] : 0;
}
uint32_t pcsToDeviceTag(uint32_t intent) {
  static const uint32_t sigs[4] = {iccSig("B2A0"), iccSig("B2A1"), iccSig("B2A2"), iccSig("B2A1")};
  return intent < 4 ? sigs[intent] : 0;
}
uint32_t previewTag(uint32_t intent) {
  static const uint32_t sigs[4] = {iccSig("pre0"), iccSig("pre1"), iccSig("pre2"), iccSig("pre1")};
  return intent < 4 ? sigs[intent] : 0;
}

// A tag whose channel counts differ from the sides it connects would make the
// stages read or write past their working arrays, so it counts as absent.
const cLUT* usableTable(const cProfile& p, uint32_t sig, int inputs, int outputs) {
  if (sig == 0) return nullptr;
  const cLUT* t = p.lut(sig);
  if (!t || !t->isValid() || t->inputs != inputs || t->outputs != outputs) return nullptr;
  return t;
}

// Node counts grow with the power of the channels, so more channels get fewer points: by default
// 33 gives 35,937 nodes for three channels and 17 gives 83,521 for four, where 33 would need
// 1,185,921.
int precalcGridPoints(int n, uint32_t flags) {
  if (flags & cXForm::PrecalcHigh) return n > 4 ? 7 : n == 4 ? 23 : 49;
  if (flags & cXForm::PrecalcLow) return n > 4 ? 6 : n == 1 ? 33 : 17;
  return n > 4 ? 7 : n == 4 ? 17 : 33;
}

bool isIntentSupported(const cProfile& p, uint32_t intent, uint32_t direction) {
  // A device link has one fixed intent built into its table.
  if (p.deviceClass == sigLink) return intent == p.renderingIntent;
  if (direction > 2) {
    qCCritical(cmmLogCategory, "Unexpected direction %u", direction);
    return false;
  }
  const int n = ChannelsOf(p.colorSpace);
  const cLUT* t = direction == 0   ? usableTable(p, deviceToPcsTag(intent), n, 3)
                  : direction == 1 ? usableTable(p, pcsToDeviceTag(intent), 3, n)
                                   : usableTable(p, previewTag(intent), 3, 3);
  // A matrix shaper is not tied to an intent, so it counts as support for whichever one is asked
  // about.
  return t != nullptr || IsMatrixShaper(p);
}

int32_t profilePcs(const cProfile& p) {
  if (p.pcs == iccSig("XYZ ")) return PcsXYZ;
  if (p.pcs == sigLab) return PcsLab;
  // An unknown PCS is logged and treated as XYZ; construction goes on.
  qCCritical(cmmLogCategory, "Invalid PCS\n");
  return PcsXYZ;
}

// ---------------------------------------------------------------------------
// Pixel functions

void cXFormData::evalPipeline(const uint16_t* in, uint16_t* out) const {
  // The conversions and the preview write into w and the result is copied back to v, so none of
  // them reads the buffer it is writing.
  uint16_t v[MaxLutChannels], w[MaxLutChannels];
  (this->*inputStage)(in, v);
  if (pcsConversion1.isSet()) {
    pcsConversion1.evaluate(v, w);
    // Exact PCS white goes straight to the output white, past the gamut, preview and output
    // stages, so their interpolation cannot tint it.
    if (allWhite(w)) {
      writeChannels(out, outputWhite, outputChannels);
      return;
    }
    std::copy(w, w + 3, v);
  }
  if (gamutTable.isValid()) {
    uint16_t g[MaxLutChannels];
    gamutTable.Eval16(v, g);
    // A nonzero first channel marks the colour as out of gamut.
    if (g[0] != 0) {
      writeChannels(out, GamutAlarm, outputChannels);
      return;
    }
  }
  if (previewTable.isValid()) {
    previewTable.Eval16(v, w);
    std::copy(w, w + 3, v);
  }
  if (pcsConversion2.isSet()) {
    pcsConversion2.evaluate(v, w);
    if (allWhite(w)) {
      writeChannels(out, outputWhite, outputChannels);
      return;
    }
    std::copy(w, w + 3, v);
  }
  (this->*outputStage)(v, out);
}

bool cXFormData::convertRow8(const uint8_t* src, const sRowLayout8& in, uint8_t* dst, const sRowLayout8& out,
                             int32_t count) const {
  // The Reference path never uses a kernel. False means nothing was written, and the pixels still
  // have to go through the pixel function.
  const TransformPath path = transformPath();
  if (!shaperKernel8 || path == TransformPath::Reference) return false;
  shaperKernel8->run(src, in, dst, out, count, path == TransformPath::Fastest);
  return true;
}

bool cXFormData::convertRow(const uint8_t* src, const sRowLayout& in, uint8_t* dst, const sRowLayout& out,
                            int32_t count) const {
  const TransformPath path = transformPath();
  if (path == TransformPath::Reference) return false;
  // A shaper kernel that does not fit the layouts falls through to the grid kernel.
  if (shaperKernel16 && cShaperKernel16::fits(in, out)) {
    shaperKernel16->run(src, in, dst, out, count, path == TransformPath::Fastest);
    return true;
  }
  if (!gridKernel || !gridKernel->fits(in, out)) return false;
  gridKernel->run(src, in, dst, out, count, path == TransformPath::Fastest);
  return true;
}

void cXFormData::evalMergedShaper(const uint16_t* in, uint16_t* out) const { mergedShaper.evaluate(in, out); }

void cXFormData::evalPrecalcGamut(const uint16_t* in, uint16_t* out) const {
  uint16_t g[MaxLutChannels];
  precalcGamutTable.Eval16(in, g);
  if (g[0] != 0) {
    writeChannels(out, GamutAlarm, outputChannels);
    return;
  }
  precalcTable.Eval16(in, out);
}

void cXFormData::evalPrecalcTrilinear(const uint16_t* in, uint16_t* out) const {
  // Valid only for a table that is a bare grid, as choosePixelFunction checks: curves would be
  // ignored here.
  sGridParams::Interp3Trilinear(precalcTable.grid, in, out, precalcTable.gridTable.data());
}

void cXFormData::evalPrecalcTetrahedral(const uint16_t* in, uint16_t* out) const {
  sGridParams::Interp3Tetrahedral(precalcTable.grid, in, out, precalcTable.gridTable.data());
}

void cXFormData::evalPrecalc(const uint16_t* in, uint16_t* out) const { precalcTable.Eval16(in, out); }

void cXFormData::evalInputTable(const uint16_t* in, uint16_t* out) const { inputTable.Eval16(in, out); }

void cXFormData::evalInputShaper(const uint16_t* in, uint16_t* out) const { inputShaper.evaluate(in, out); }

void cXFormData::evalOutputTable(const uint16_t* in, uint16_t* out) const { outputTable.Eval16(in, out); }

// The shaper computes three channels; a gray output takes the first.
void cXFormData::evalOutputShaper(const uint16_t* in, uint16_t* out) const {
  // A local buffer takes the three values, because out may have room for just one.
  uint16_t v[3];
  outputShaper.evaluate(in, v);
  writeChannels(out, v, std::min(outputChannels, 3));
}

// ---------------------------------------------------------------------------
// The transform object

cXForm::cXForm(const cProfile* input, CMMFormat inputFormat, const cProfile* output, CMMFormat outputFormat,
               uint32_t intent, uint32_t flags, const cProfile* proof, uint32_t proofIntent) {
  auto data = std::make_shared<cXFormData>(inputFormat, outputFormat);
  data->flags = flags;
  data->intent = intent;
  data->proofIntent = proofIntent;
  // The content is finished before it is installed, so a half-built state is never published.
  Builder(*data, input, output, proof).run();
  exchangeContent(std::move(data));
}

cXForm::ptr_t cXForm::CreateTransform(const cProfile* input, CMMFormat inputFormat, const cProfile* output,
                                      CMMFormat outputFormat, uint32_t intent, uint32_t flags,
                                      const cProfile* proof, uint32_t proofIntent) {
  // A failed construction still yields an object; callers test isValid(), as sAuxiliaryTransform
  // does.
  return ptr_t(new cXForm(input, inputFormat, output, outputFormat, intent, flags, proof, proofIntent));
}

void cXForm::swap(cXForm& other) {
  if (this == &other) return;
  // Both contents are held first, since the first exchange replaces this object's own.
  Content mine = content(), theirs = other.content();
  exchangeContent(std::move(theirs));
  other.exchangeContent(std::move(mine));
}

std::shared_ptr<const cXFormData> transformData(const cXForm& xform) {
  return std::dynamic_pointer_cast<const cXFormData>(xform.content());
}

sAuxiliaryTransform::sAuxiliaryTransform(const cProfile* input, CMMFormat inputFormat, const cProfile* output,
                                         CMMFormat outputFormat, uint32_t intent, uint32_t flags)
    : xform(cXForm::CreateTransform(input, inputFormat, output, outputFormat, intent, flags)) {
  // Without a valid transform, processing stays null and run() returns false without touching out.
  if (xform->isValid()) processing.reset(new cInternalProcessing(xform, inputFormat, outputFormat));
}

bool sAuxiliaryTransform::run(const void* in, void* out, int32_t count) const {
  if (!processing || !isValid()) return false;
  processing->process(in, out, count);
  return true;
}

} // namespace CMM
} // namespace Vorla
