#include "cmm/PCSConversion.h"

#include "cmm/CmmLog.h"
#include "cmm/ColorMath.h"
#include "cmm/Profile.h"
#include "cmm/Transform.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Vorla {
namespace CMM {

int32_t toS15Fixed16(double v) {
  const double r = std::round(v * 65536.0);
  if (!(r == r)) return 0; // NaN
  if (r >= 2147483647.0) return 2147483647;
  if (r <= -2147483648.0) return int32_t(-2147483647 - 1);
  return int32_t(r);
}

void sPCSConversion::swap(sPCSConversion& o) noexcept {
  std::swap(evaluation, o.evaluation);
  std::swap(matrix, o.matrix);
  std::swap(offset, o.offset);
}

namespace {

sVector3 vec(const sCIEXYZ& c) {
  sVector3 v;
  v[0] = c.X, v[1] = c.Y, v[2] = c.Z;
  return v;
}

} // namespace

// | in  | out | absolute | compensation | evaluation          | correction   |
// | XYZ | XYZ | yes      | any          | evalXYZToXYZ        | absolute     |
// | XYZ | XYZ | no       | yes          | evalXYZToXYZ        | compensation |
// | XYZ | XYZ | no       | no           | none                |              |
// | XYZ | Lab | …        | …            | evalXYZToLab        | as above, else identity |
// | Lab | XYZ | …        | …            | evalLabToXYZ        | as above, else identity |
// | Lab | Lab | yes / no | any / yes    | evalLabToXYZToLab   | as above     |
// | Lab | Lab | no       | no           | none                |              |
// Any other output kind: none.
void sPCSConversion::ChooseConversion(bool absolute, int32_t inPcs, const sCIEXYZ& inBlack, const sCIEXYZ& inWhite,
                                      const sCIEXYZ& inIlluminant, float adaptationState, const sMatrix3& inAdapt,
                                      int32_t outPcs, const sCIEXYZ& outBlack, const sCIEXYZ& outWhite,
                                      const sCIEXYZ& outIlluminant, const sMatrix3& outAdapt, bool compensation) {
  clear();
  sMatrix3 m = sMatrix3::identity();
  float off[3] = {0, 0, 0};
  if (inPcs != PcsXYZ && inPcs != PcsLab) CMM_FATAL("(internal) phase error\n");

  const bool correct = absolute || compensation;
  Evaluation ev = nullptr;
  if (outPcs == PcsXYZ) {
    if (inPcs == PcsXYZ)
      ev = correct ? &sPCSConversion::evalXYZToXYZ : nullptr;
    else
      ev = &sPCSConversion::evalLabToXYZ;
  } else if (outPcs == PcsLab) {
    if (inPcs == PcsXYZ)
      ev = &sPCSConversion::evalXYZToLab;
    else
      ev = correct ? &sPCSConversion::evalLabToXYZToLab : nullptr;
  }
  if (!ev) return;

  if (absolute) {
    const sVector3 wi = inAdapt * vec(inWhite);
    const sVector3 wo = outAdapt * vec(outWhite);
    sMatrix3 d;
    for (int k = 0; k < 3; ++k) d.m[k][k] = wi[k] / wo[k];
    sMatrix3 inv;
    if (adaptationState == 1.0f || !InvertMatrix3(inAdapt, inv))
      m = d;
    else
      m = inv * (d * outAdapt);
  } else if (compensation) {
    sCIEXYZ bi = inBlack, bo = outBlack;
    if (!AdaptToIlluminant(bi, inWhite, inIlluminant, inBlack)) bi = inBlack;
    if (!AdaptToIlluminant(bo, outWhite, outIlluminant, outBlack)) bo = outBlack;
    const float BI[3] = {bi.X, bi.Y, bi.Z}, BO[3] = {bo.X, bo.Y, bo.Z};
    const float II[3] = {inIlluminant.X, inIlluminant.Y, inIlluminant.Z};
    const float IO[3] = {outIlluminant.X, outIlluminant.Y, outIlluminant.Z};
    for (int k = 0; k < 3; ++k) {
      const float t = BI[k] - II[k];
      m.m[k][k] = (BO[k] - IO[k]) / t;
      off[k] = -IO[k] * (BO[k] - BI[k]) / t;
    }
  }

  if (ev == &sPCSConversion::evalXYZToXYZ || ev == &sPCSConversion::evalLabToXYZToLab) {
    bool identity = true;
    for (int i = 0; i < 3 && identity; ++i) {
      for (int j = 0; j < 3; ++j)
        if (!(std::fabs(m.m[i][j] - (i == j ? 1.0f : 0.0f)) <= 1e-5f)) identity = false;
      if (!(std::fabs(off[i]) <= 1e-5f)) identity = false;
    }
    if (identity) return;
  }
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) matrix[3 * i + j] = toS15Fixed16(m.m[i][j]);
    offset[i] = toS15Fixed16(off[i]);
  }
  evaluation = ev;
}

// Doubled input (1.0 = 65536), s15.16 product, offset, halved. The sums are
// kept in 64 bits so that saturated coefficients of a broken profile cannot
// wrap; within the 32-bit range this is the fixed-point matrix product.
bool sPCSConversion::xyzStep(const uint16_t in[3], uint16_t out[3]) const {
  bool nonPositive = true;
  for (int i = 0; i < 3; ++i) {
    const int64_t s = int64_t(matrix[3 * i]) * (2 * int64_t(in[0])) +
                      int64_t(matrix[3 * i + 1]) * (2 * int64_t(in[1])) +
                      int64_t(matrix[3 * i + 2]) * (2 * int64_t(in[2]));
    const int64_t r = (((s + 32768) >> 16) + offset[i]) >> 1;
    if (r > 0) nonPositive = false;
    out[i] = uint16_t(std::clamp<int64_t>(r, 0, 65535));
  }
  return nonPositive;
}

void sPCSConversion::evalXYZToXYZ(const uint16_t in[3], uint16_t out[3]) const { xyzStep(in, out); }

void sPCSConversion::evalLabToXYZ(const uint16_t in[3], uint16_t out[3]) const {
  uint16_t xyz[3];
  FloatToXYZEncoded(LabToXYZ(LabEncodedToFloat(in)), xyz);
  xyzStep(xyz, out);
}

void sPCSConversion::evalXYZToLab(const uint16_t in[3], uint16_t out[3]) const {
  uint16_t xyz[3];
  if (xyzStep(in, xyz)) {
    out[0] = 0, out[1] = out[2] = 32768;
    return;
  }
  FloatToLabEncoded(XYZToLab(XYZEncodedToFloat(xyz)), out);
}

void sPCSConversion::evalLabToXYZToLab(const uint16_t in[3], uint16_t out[3]) const {
  uint16_t xyz[3];
  FloatToXYZEncoded(LabToXYZ(LabEncodedToFloat(in)), xyz);
  evalXYZToLab(xyz, out);
}

// ---------------------------------------------------------------------------
// Black points

bool IsMatrixShaper(const cProfile& p) {
  if (p.colorSpace == iccSig("RGB ")) {
    for (const char* sig : {"rXYZ", "gXYZ", "bXYZ", "rTRC", "gTRC", "bTRC"})
      if (!p.hasTag(iccSig(sig[0], sig[1], sig[2], sig[3]))) return false;
    return true;
  }
  if (p.colorSpace == iccSig("GRAY")) return p.hasTag(iccSig("kTRC"));
  return false;
}

namespace {

// From D50 to the profile's media white; false (result untouched) when the
// adaptation matrix cannot be built.
bool toMediaWhite(sCIEXYZ& result, const cProfile& p, const sCIEXYZ& d50) {
  sMatrix3 a;
  if (!AdaptationMatrix(D50White, p.mediaWhite, a)) return false;
  const sVector3 r = a * vec(d50);
  result = sCIEXYZ{r[0], r[1], r[2]};
  return true;
}

sCIEXYZ darkNeutral(const float lab[3]) {
  sCIELab l{std::min(lab[0], 50.0f), 0.0f, 0.0f};
  if (!(l.L == l.L)) l.L = 0.0f;
  return LabToXYZ(l);
}

} // namespace

bool BlackPointAsDarkerColorant(sCIEXYZ& result, const cProfile& p, uint32_t intent, bool d50Relative,
                                const cProfile& labProfile) {
  uint16_t black[MaxWorkingChannels] = {0};
  const int n = EndPointsBySpace(p.colorSpace, nullptr, black);
  if (!isIntentSupported(p, intent, 0) || n == 0) {
    result = sCIEXYZ{0, 0, 0};
    return false;
  }
  sAuxiliaryTransform toLab(&p, CMMFormatCode::anyChannels16(uint32_t(n)), &labProfile, CMMFormatCode::LabFloat,
                            intent, cXForm::NoPrecalc);
  float lab[3] = {0, 0, 0};
  if (!toLab.run(black, lab)) {
    result = sCIEXYZ{0, 0, 0};
    return false;
  }
  const sCIEXYZ bp = darkNeutral(lab);
  if (intent == cXForm::icAbsoluteColorimetric || d50Relative) {
    result = bp;
  } else {
    toMediaWhite(result, p, bp);
  }
  return true;
}

bool DetectBlackPoint(sCIEXYZ& result, const cProfile& p, uint32_t intent, bool d50Relative,
                      const cProfile& labProfile) {
  if ((intent == cXForm::icPerceptual || intent == cXForm::icSaturation) && p.isVersion4()) {
    if (IsMatrixShaper(p))
      return BlackPointAsDarkerColorant(result, p, cXForm::icRelativeColorimetric, d50Relative, labProfile);
    if (d50Relative)
      result = PerceptualReferenceBlack;
    else
      toMediaWhite(result, p, PerceptualReferenceBlack);
    return true;
  }
  if (intent == cXForm::icRelativeColorimetric && p.deviceClass == iccSig("prtr") &&
      p.colorSpace == iccSig("CMYK")) {
    if (!isIntentSupported(p, cXForm::icPerceptual, 0)) {
      result = sCIEXYZ{0, 0, 0};
      return false;
    }
    sAuxiliaryTransform toDevice(&labProfile, CMMFormatCode::LabFloat, &p, CMMFormatCode::CMYK16,
                                 cXForm::icPerceptual, cXForm::NoPrecalc);
    sAuxiliaryTransform toLab(&p, CMMFormatCode::CMYK16, &labProfile, CMMFormatCode::LabFloat,
                              cXForm::icRelativeColorimetric, cXForm::NoPrecalc);
    const float zero[3] = {0, 0, 0};
    uint16_t cmyk[4] = {0, 0, 0, 0};
    float lab[3] = {0, 0, 0};
    if (!toDevice.run(zero, cmyk) || !toLab.run(cmyk, lab)) {
      result = sCIEXYZ{0, 0, 0};
      return false;
    }
    const sCIEXYZ bp = darkNeutral(lab);
    if (d50Relative)
      result = bp;
    else
      toMediaWhite(result, p, bp);
    return true;
  }
  return BlackPointAsDarkerColorant(result, p, intent, d50Relative, labProfile);
}

} // namespace CMM
} // namespace Vorla
