/*
 * Converts colours between XYZ and Lab connection spaces with an optional white or black
 * correction, and estimates the black points that such a correction uses. ChooseConversion works
 * out a matrix and offset in floating point, stores them as s15.16 and selects an evaluation
 * method; the methods share xyzStep and pass through floating point where Lab is involved. The
 * black-point functions run short auxiliary transforms through a profile.
 * DetectDestinationBlackPoint falls back on DetectBlackPoint, and that on
 * BlackPointAsDarkerColorant; where they return false, the result is zero.
 */
#include "cmm/PCSConversion.h"

#include "cmm/CmmLog.h"
#include "cmm/ColorMath.h"
#include "cmm/Profile.h"
#include "cmm/Transform.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace Vorla {
namespace CMM {

int32_t toS15Fixed16(double v) {
  const double r = std::round(v * 65536.0);
  if (!(r == r)) return 0; // NaN
  // Values beyond the range saturate: 40000.0 gives 2147483647, while 1.0 gives 65536. An infinity
  // from a division by zero ends here too.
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
  // Clearing first means that each early return below leaves the state of no conversion.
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
    // Each component is scaled by the ratio of the adapted whites. A white of 0.9 going in against
    // 0.8 going out gives 1.125.
    const sVector3 wi = inAdapt * vec(inWhite);
    const sVector3 wo = outAdapt * vec(outWhite);
    sMatrix3 d;
    for (int k = 0; k < 3; ++k) d.m[k][k] = wi[k] / wo[k];
    sMatrix3 inv;
    // Full adaptation needs the plain scaling alone, and a matrix that cannot be inverted falls
    // back to it. Otherwise the out adaptation is applied first, then the scaling, then the
    // inverse of the in adaptation.
    if (adaptationState == 1.0f || !InvertMatrix3(inAdapt, inv))
      m = d;
    else
      m = inv * (d * outAdapt);
  } else if (compensation) {
    sCIEXYZ bi = inBlack, bo = outBlack;
    // When a black point cannot be adapted to the illuminant, the value as given is used.
    if (!AdaptToIlluminant(bi, inWhite, inIlluminant, inBlack)) bi = inBlack;
    if (!AdaptToIlluminant(bo, outWhite, outIlluminant, outBlack)) bo = outBlack;
    const float BI[3] = {bi.X, bi.Y, bi.Z}, BO[3] = {bo.X, bo.Y, bo.Z};
    const float II[3] = {inIlluminant.X, inIlluminant.Y, inIlluminant.Z};
    const float IO[3] = {outIlluminant.X, outIlluminant.Y, outIlluminant.Z};
    // A straight line per component. With equal illuminants it carries the in black to the out
    // black and leaves the illuminant fixed. For illuminant 1 and blacks 0 and 0.01 the slope is
    // 0.99 and the offset 0.01, so 0 gives 0.01 and 1 gives 1. A black equal to the illuminant
    // would make t zero.
    for (int k = 0; k < 3; ++k) {
      const float t = BI[k] - II[k];
      m.m[k][k] = (BO[k] - IO[k]) / t;
      off[k] = -IO[k] * (BO[k] - BI[k]) / t;
    }
  }

  // When both ends are in the same space, an identity correction makes the conversion pointless
  // and it is dropped. Mixed spaces still need the change of space, so they skip this test.
  if (ev == &sPCSConversion::evalXYZToXYZ || ev == &sPCSConversion::evalLabToXYZToLab) {
    bool identity = true;
    for (int i = 0; i < 3 && identity; ++i) {
      for (int j = 0; j < 3; ++j)
        if (!(std::fabs(m.m[i][j] - (i == j ? 1.0f : 0.0f)) <= 1e-5f)) identity = false;
      // The test is written as a negated <=, so a NaN counts as a difference and not as an
      // identity.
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
  // Each output is written while later rows still read the whole input, so in and out must be
  // different arrays. The return value says that no component came out above zero, judged before
  // the clamp.
  bool nonPositive = true;
  for (int i = 0; i < 3; ++i) {
    const int64_t s = int64_t(matrix[3 * i]) * (2 * int64_t(in[0])) +
                      int64_t(matrix[3 * i + 1]) * (2 * int64_t(in[1])) +
                      int64_t(matrix[3 * i + 2]) * (2 * int64_t(in[2]));
    // The offset has the scale 1.0 = 65536, so it is added before the halving. With slope 64881
    // and offset 655, an input of 32768 gives 64881 + 655 = 65536, halved to 32768.
    const int64_t r = (((s + 32768) >> 16) + offset[i]) >> 1;
    if (r > 0) nonPositive = false;
    out[i] = uint16_t(std::clamp<int64_t>(r, 0, 65535));
  }
  return nonPositive;
}

// The caller's arrays go straight to xyzStep, so they must not be the same.
void sPCSConversion::evalXYZToXYZ(const uint16_t in[3], uint16_t out[3]) const { xyzStep(in, out); }

void sPCSConversion::evalLabToXYZ(const uint16_t in[3], uint16_t out[3]) const {
  uint16_t xyz[3];
  FloatToXYZEncoded(LabToXYZ(LabEncodedToFloat(in)), xyz);
  xyzStep(xyz, out);
}

void sPCSConversion::evalXYZToLab(const uint16_t in[3], uint16_t out[3]) const {
  uint16_t xyz[3];
  // A colour with nothing above zero is written directly as encoded black, L of 0 with a and b at
  // the neutral 32768, without the trip through floating point.
  if (xyzStep(in, xyz)) {
    out[0] = 0, out[1] = out[2] = 32768;
    return;
  }
  FloatToLabEncoded(XYZToLab(XYZEncodedToFloat(xyz)), out);
}

void sPCSConversion::evalLabToXYZToLab(const uint16_t in[3], uint16_t out[3]) const {
  uint16_t xyz[3];
  // The change to encoded XYZ lets the correction work in that space; evalXYZToLab then applies it
  // and handles black.
  FloatToXYZEncoded(LabToXYZ(LabEncodedToFloat(in)), xyz);
  evalXYZToLab(xyz, out);
}

// ---------------------------------------------------------------------------
// Black points

bool IsMatrixShaper(const cProfile& p) {
  // An RGB profile must have the three colorants and the three curves; one missing tag is enough
  // to fail.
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
  // The black is forced to neutral, and a lightness above 50 is cut to 50. A NaN passes through
  // std::min unchanged, so the next line has to set it to 0.
  sCIELab l{std::min(lab[0], 50.0f), 0.0f, 0.0f};
  if (!(l.L == l.L)) l.L = 0.0f;
  return LabToXYZ(l);
}

} // namespace

// Takes the colour space's darkest end point, runs it through the profile to Lab under the given
// intent and uses the lightness alone. A space without end points or an intent the profile does
// not support gives zero and false.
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
  // The value from darkNeutral is relative to D50. The absolute intent keeps it that way even when
  // the caller did not ask for it.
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
    // A matrix profile has no perceptual table, so its black is measured with the relative intent.
    // Other version-4 profiles take the fixed reference black for these two intents.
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
    // Lab black goes to CMYK by the perceptual table and back by the colorimetric one. The result
    // is the black the profile itself prints, not the one at the end point of the CMYK space.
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

namespace {

// The larger root of the least-squares quadratic through (x, y) that lies at
// or below the first point, clamped to 0 … 50; 0 when there is none.
double shadowRoot(const std::vector<double>& x, const std::vector<double>& y) {
  // Normal equations of y = a x² + b x + c.
  double s[5] = {0, 0, 0, 0, 0}, t[3] = {0, 0, 0};
  // s[k] sums the powers x^k and t[k] the products x^k · y, which are the entries of the normal
  // equations.
  for (size_t i = 0; i < x.size(); ++i) {
    double p = 1;
    for (int k = 0; k < 5; ++k, p *= x[i]) {
      s[k] += p;
      if (k < 3) t[k] += p * y[i];
    }
  }
  // | s4 s3 s2 | |a|   |t2|
  // | s3 s2 s1 | |b| = |t1|
  // | s2 s1 s0 | |c|   |t0|
  const double m[3][3] = {{s[4], s[3], s[2]}, {s[3], s[2], s[1]}, {s[2], s[1], s[0]}};
  const double r[3] = {t[2], t[1], t[0]};
  auto det3 = [](const double q[3][3]) {
    return q[0][0] * (q[1][1] * q[2][2] - q[1][2] * q[2][1]) - q[0][1] * (q[1][0] * q[2][2] - q[1][2] * q[2][0]) +
           q[0][2] * (q[1][0] * q[2][1] - q[1][1] * q[2][0]);
  };
  const double d = det3(m);
  // Too few distinct x values make the system singular. The negated test also turns away a NaN.
  if (!(std::fabs(d) > 1e-12)) return 0.0;
  double coef[3];
  for (int c = 0; c < 3; ++c) {
    double q[3][3];
    // Cramer's rule: column c is replaced by the right-hand side, and the ratio of the
    // determinants is that coefficient.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) q[i][j] = j == c ? r[i] : m[i][j];
    coef[c] = det3(q) / d;
  }
  const double a = coef[0], b = coef[1], c = coef[2];
  // x must be in ascending order, because its first element is taken as the smallest.
  const double limit = x.front() + 1e-9;
  // The start value of −1 stands for no root and becomes 0 in the final clamp. Roots at 4 and −6
  // with a first point of 7 give 4.
  double best = -1;
  auto consider = [&](double root) {
    if (root == root && root <= limit) best = std::max(best, root);
  };
  // With almost no curvature the quadratic formula would divide by nearly zero, so the fit is
  // treated as a straight line.
  if (std::fabs(a) < 1e-12) {
    if (std::fabs(b) > 1e-12) consider(-c / b);
  } else {
    const double disc = b * b - 4 * a * c;
    if (disc >= 0) {
      consider((-b + std::sqrt(disc)) / (2 * a));
      consider((-b - std::sqrt(disc)) / (2 * a));
    }
  }
  return std::clamp(best, 0.0, 50.0);
}

} // namespace

// Runs a ramp of lightness through the profile to the device and back, and reads the black from
// the shape of the result. The ramp needs a usable table for the intent; other cases go to
// DetectBlackPoint.
bool DetectDestinationBlackPoint(sCIEXYZ& result, const cProfile& p, uint32_t intent, bool d50Relative,
                                 const cProfile& labProfile) {
  const bool v4Perceptual = (intent == cXForm::icPerceptual || intent == cXForm::icSaturation) && p.isVersion4();
  const int n = ChannelsOf(p.colorSpace);
  const bool deviceSpace =
      p.colorSpace == iccSig("GRAY") || p.colorSpace == iccSig("RGB ") || p.colorSpace == iccSig("CMYK");
  if (v4Perceptual || !deviceSpace || intent > cXForm::icSaturation || !usableTable(p, pcsToDeviceTag(intent), 3, n))
    return DetectBlackPoint(result, p, intent, d50Relative, labProfile);

  // Where the round trip starts: the colorimetric black of the profile for
  // the relative intent; zero for the others, whose tables should map the
  // connection space's black to the device's.
  sCIELab start{0, 0, 0};
  const bool relative = intent == cXForm::icRelativeColorimetric;
  if (relative) {
    sCIEXYZ initial;
    // The black is requested relative to D50 whatever the caller wants, since the ramp works in
    // Lab; finish makes the change to the media white at the end.
    if (!DetectBlackPoint(initial, p, intent, true, labProfile)) {
      result = sCIEXYZ{0, 0, 0};
      return false;
    }
    start = XYZToLab(initial);
  }

  // Lab → device by the intent's table → Lab by the colorimetric one.
  const CMMFormat device = CMMFormatCode::anyChannels16(uint32_t(n));
  sAuxiliaryTransform toDevice(&labProfile, CMMFormatCode::LabFloat, &p, device, intent, cXForm::NoPrecalc);
  sAuxiliaryTransform toLab(&p, device, &labProfile, CMMFormatCode::LabFloat, cXForm::icRelativeColorimetric,
                            cXForm::NoPrecalc);
  if (!toDevice.isValid() || !toLab.isValid()) return DetectBlackPoint(result, p, intent, d50Relative, labProfile);
  constexpr int steps = 256;
  std::vector<double> in(steps), out(steps);
  const float a = std::clamp(start.a, -50.0f, 50.0f), b = std::clamp(start.b, -50.0f, 50.0f);
  for (int l = 0; l < steps; ++l) {
    // The lightness runs from 0 at l = 0 to 100 at l = 255, with a and b held at the starting
    // black's values.
    const float lab[3] = {float(l * 100.0 / (steps - 1)), a, b};
    uint16_t dev[MaxWorkingChannels] = {0};
    float back[3] = {0, 0, 0};
    toDevice.run(lab, dev);
    toLab.run(dev, back);
    in[size_t(l)] = lab[0];
    out[size_t(l)] = back[0];
  }
  // Monotonic from the white end down.
  for (int l = steps - 2; l > 0; --l) out[size_t(l)] = std::min(out[size_t(l)], out[size_t(l) + 1]);
  const double lo = out[0], hi = out[steps - 1];
  // A flat or inverted ramp has no range to normalise by, and hi − lo would be zero or negative
  // below. NaN ends fail here too.
  if (!(lo < hi)) {
    result = sCIEXYZ{0, 0, 0};
    return false;
  }
  auto finish = [&](double L) {
    // The lightness found is joined with the starting black's a and b, which are zero unless the
    // intent is relative.
    const sCIEXYZ bp = LabToXYZ(sCIELab{float(L), start.a, start.b});
    if (d50Relative)
      result = bp;
    else
      toMediaWhite(result, p, bp);
    return true;
  };
  if (relative) {
    // A round trip that follows the straight line above the shadows keeps
    // the colorimetric black.
    bool straight = true;
    // Samples in the lowest fifth of the range are exempt; above it the round trip may stray by
    // less than 4 in L. With lo = 10 and hi = 95 the exemption ends at 27.
    for (int l = 0; l < steps && straight; ++l)
      straight = in[size_t(l)] <= lo + 0.2 * (hi - lo) || std::fabs(in[size_t(l)] - out[size_t(l)]) < 4.0;
    if (straight) return finish(start.L);
  }
  // Otherwise the black is where a quadratic through the shadow part of the
  // normalised round trip reaches zero.
  const double from = relative ? 0.1 : 0.03, to = relative ? 0.5 : 0.25;
  std::vector<double> xs, ys;
  for (int l = 0; l < steps; ++l) {
    const double y = (out[size_t(l)] - lo) / (hi - lo);
    if (y >= from && y < to) {
      xs.push_back(in[size_t(l)]);
      ys.push_back(y);
    }
  }
  // A quadratic has three coefficients, so fewer than three points cannot determine it.
  if (xs.size() < 3) {
    result = sCIEXYZ{0, 0, 0};
    return false;
  }
  // The ramp rises with l, so xs is already in the ascending order that shadowRoot needs.
  return finish(shadowRoot(xs, ys));
}

} // namespace CMM
} // namespace Vorla
