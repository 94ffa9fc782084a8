#pragma once
// Helpers of the colour transform tests: corpus profiles by name, pixel
// conversion through a transform, Lab decoding and colour differences, and a
// double-precision model of matrix-shaper profiles.

#include "support/TestData.h"
#include "IccCorpus.h"
#include "cmm/ColorMath.h"
#include "cmm/ColorProcessing.h"
#include "cmm/Profile.h"
#include "cmm/ToneCurve.h"
#include "cmm/Transform.h"

#include <QFile>

#include <cmath>

#include <vector>

namespace CmmTest {

using namespace Vorla::CMM;

// Formats of the tests.
constexpr CMMFormat RGB8 = CMMFormatCode::make(CMMSpaceRGB, 3, 1);
constexpr CMMFormat RGB16 = CMMFormatCode::make(CMMSpaceRGB, 3, 2);
constexpr CMMFormat RGBA8 = CMMFormatCode::make(CMMSpaceRGB, 3, 1, 1);
constexpr CMMFormat CMYK8 = CMMFormatCode::make(CMMSpaceCMYK, 4, 1);
constexpr CMMFormat CMYK16 = CMMFormatCode::make(CMMSpaceCMYK, 4, 2);
constexpr CMMFormat Gray16 = CMMFormatCode::make(CMMSpaceGray, 1, 2);
constexpr CMMFormat Lab16 = CMMFormatCode::Lab16;
constexpr CMMFormat LabFloat = CMMFormatCode::LabFloat;

// A corpus profile by its path below usr/share (null when the corpus or the
// file is missing).
inline cProfile::ptr_t loadIfPresent(const QString& path) {
  if (!QFile::exists(path)) return nullptr;
  cProfile::ptr_t p(new cProfile);
  if (!p->loadFromFile(path)) return nullptr;
  return p;
}

inline cProfile::ptr_t corpusProfile(const QString& relative) {
  static const bool fetched = !iccCorpus().isEmpty();
  if (!fetched) return nullptr;
  return loadIfPresent(iccCorpusDir() + QStringLiteral("/usr/share/") + relative);
}

// A profile that image applications ship, by its path below usr/share (the
// krita, digikam and rawtherapee folders); null when it cannot be fetched.
inline cProfile::ptr_t appProfile(const QString& relative) {
  static const bool fetched = !appIccCorpus().isEmpty();
  if (!fetched) return nullptr;
  return loadIfPresent(appIccCorpusDir() + QStringLiteral("/usr/share/") + relative);
}

#define CMM_REQUIRE_PROFILE(p) \
  if (!(p)) SKIP_WITHOUT_DATA() << "ICC test profile missing: the corpus could not be fetched"

// Built-in RGB profile with the sRGB primaries and a pure gamma.
inline cProfile::ptr_t gammaRGB(float gamma, int entries = 1024) {
  sCIExyY white;
  WhitePointFromTemp(6504, white);
  const sCIExyYTriple primaries{{0.64f, 0.33f, 1.0f}, {0.30f, 0.60f, 1.0f}, {0.15f, 0.06f, 1.0f}};
  const float g[1] = {gamma};
  const sToneCurve c = BuildParametricCurve(entries, 1, g);
  const sToneCurve curves[3] = {c, c, c};
  return cProfile::createRGB(&white, &primaries, curves);
}

inline cProfile::ptr_t labD50() {
  const sCIExyY w = XYZToxyY(D50White);
  return cProfile::createLab(&w);
}

template <class In, class Out>
std::vector<Out> convert(const cXForm::ptr_t& x, CMMFormat fi, CMMFormat fo, const std::vector<In>& src,
                         size_t outSamplesPerPixel) {
  const size_t pixels = src.size() / (CMMFormatCode::channels(fi) + CMMFormatCode::extra(fi));
  std::vector<Out> dst(pixels * outSamplesPerPixel);
  cInternalProcessing p(x, fi, fo);
  p.process(src.data(), dst.data(), int32_t(pixels));
  return dst;
}

inline sCIELab decodeLab(const uint16_t* v) { return LabEncodedToFloat(v); }

// CIEDE2000 colour difference (kL = kC = kH = 1), in double.
inline double deltaE00(const sCIELab& x, const sCIELab& y) {
  const double pi = 3.14159265358979323846, deg = pi / 180.0;
  const double C1 = std::hypot(x.a, x.b), C2 = std::hypot(y.a, y.b), Cm = (C1 + C2) / 2;
  const double Cm7 = std::pow(Cm, 7), G = 0.5 * (1 - std::sqrt(Cm7 / (Cm7 + std::pow(25.0, 7))));
  const double a1 = (1 + G) * x.a, a2 = (1 + G) * y.a;
  const double c1 = std::hypot(a1, double(x.b)), c2 = std::hypot(a2, double(y.b));
  auto hue = [&](double a, double b) {
    if (a == 0 && b == 0) return 0.0;
    const double h = std::atan2(b, a) / deg;
    return h < 0 ? h + 360 : h;
  };
  const double h1 = hue(a1, x.b), h2 = hue(a2, y.b);
  const double dL = double(y.L) - x.L, dC = c2 - c1;
  double dh = 0;
  if (c1 * c2 != 0) {
    dh = h2 - h1;
    if (dh > 180) dh -= 360;
    else if (dh < -180) dh += 360;
  }
  const double dH = 2 * std::sqrt(c1 * c2) * std::sin(dh / 2 * deg);
  const double Lm = (double(x.L) + y.L) / 2, cm = (c1 + c2) / 2;
  double hm = h1 + h2;
  if (c1 * c2 != 0) {
    if (std::fabs(h1 - h2) <= 180) hm = (h1 + h2) / 2;
    else hm = h1 + h2 < 360 ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
  }
  const double T = 1 - 0.17 * std::cos((hm - 30) * deg) + 0.24 * std::cos(2 * hm * deg) +
                   0.32 * std::cos((3 * hm + 6) * deg) - 0.20 * std::cos((4 * hm - 63) * deg);
  const double dTheta = 30 * std::exp(-std::pow((hm - 275) / 25, 2));
  const double cm7 = std::pow(cm, 7), Rc = 2 * std::sqrt(cm7 / (cm7 + std::pow(25.0, 7)));
  const double Sl = 1 + 0.015 * (Lm - 50) * (Lm - 50) / std::sqrt(20 + (Lm - 50) * (Lm - 50));
  const double Sc = 1 + 0.045 * cm, Sh = 1 + 0.015 * cm * T;
  const double Rt = -std::sin(2 * dTheta * deg) * Rc;
  const double l = dL / Sl, c = dC / Sc, h = dH / Sh;
  return std::sqrt(l * l + c * c + h * h + Rt * c * h);
}

// ---- Double-precision matrix-shaper reference ----

// A curve's table at x in 0 … 1, linearly interpolated, in 0 … 1.
inline double curveAt(const sToneCurve& c, double x) {
  const auto& t = c.table;
  if (t.size() < 2) return x;
  const double p = std::clamp(x, 0.0, 1.0) * double(t.size() - 1);
  const size_t k = std::min(size_t(p), t.size() - 2);
  const double f = p - double(k);
  return (t[k] * (1 - f) + t[k + 1] * f) / 65535.0;
}

// The input whose curve value is y, by bisection.
inline double inverseAt(const sToneCurve& c, double y) {
  double lo = 0, hi = 1;
  for (int i = 0; i < 60; ++i) {
    const double mid = (lo + hi) / 2;
    (curveAt(c, mid) < y ? lo : hi) = mid;
  }
  return (lo + hi) / 2;
}

// Colorant matrix (columns r, g, b) and the three curves of a profile.
struct MatrixShaper {
  double m[3][3];
  sToneCurve trc[3];
};

inline bool readShaper(const cProfile& p, MatrixShaper& s) {
  const char* xyz[3] = {"rXYZ", "gXYZ", "bXYZ"};
  const char* trc[3] = {"rTRC", "gTRC", "bTRC"};
  for (int j = 0; j < 3; ++j) {
    const sCIEXYZ* c = p.xyz(iccSig(xyz[j][0], xyz[j][1], xyz[j][2], xyz[j][3]));
    const sToneCurve* t = p.curve(iccSig(trc[j][0], trc[j][1], trc[j][2], trc[j][3]));
    if (!c || !t) return false;
    s.m[0][j] = c->X, s.m[1][j] = c->Y, s.m[2][j] = c->Z;
    s.trc[j] = *t;
  }
  return true;
}

inline void invert(const double a[3][3], double r[3][3]) {
  const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                     a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                     a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
      r[i][j] = (a[i1][j1] * a[i2][j2] - a[i1][j2] * a[i2][j1]) / det;
    }
}

// All 8-bit RGB values on a grid of n steps per axis.
inline std::vector<uint8_t> rgbGrid8(int n) {
  std::vector<uint8_t> v;
  for (int r = 0; r < n; ++r)
    for (int g = 0; g < n; ++g)
      for (int b = 0; b < n; ++b)
        for (int c : {r, g, b}) v.push_back(uint8_t((c * 255 + (n - 1) / 2) / (n - 1)));
  return v;
}

} // namespace CmmTest
