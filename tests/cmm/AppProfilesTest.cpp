// Transforms between profiles that image applications ship (krita, digikam
// and rawtherapee packages, fetched at test time): cases where these real
// profiles once gave plainly wrong colours.
#include "support/TestData.h"
#include "TransformTestUtil.h"
#include "cmm/PCSConversion.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <random>
#include <utility>

using namespace CmmTest;

namespace {

const QString Krita = QStringLiteral("color/icc/krita/");
const QString RawTherapee = QStringLiteral("rawtherapee/iccprofiles/output/");

std::vector<uint8_t> run8(const cProfile::ptr_t& in, const cProfile::ptr_t& out, uint32_t intent,
                          const std::vector<uint8_t>& pixels, uint32_t flags = 0) {
  const cXForm::ptr_t x = cXForm::CreateTransform(in.get(), RGB8, out.get(), RGB8, intent, flags);
  EXPECT_TRUE(x->isValid());
  if (!x->isValid()) return std::vector<uint8_t>(pixels.size());
  return convert<uint8_t, uint8_t>(x, RGB8, RGB8, pixels, 3);
}

// Absolute colorimetry between two displays of the same (D65) white keeps
// neutrals neutral, also when one of them is a version-2 profile that stores
// its white adapted to D50 beside a 'chad'.
TEST(AppProfiles, AbsoluteColorimetricAdaptsWhiteOnce) {
  const cProfile::ptr_t clay = appProfile(Krita + "ClayRGB-elle-V2-g22.icc");
  const cProfile::ptr_t srgb = appProfile(RawTherapee + "RTv2_sRGB.icc");
  CMM_REQUIRE_PROFILE(clay && srgb);
  // The stored D50 white is the adapted one: the media white is chad⁻¹ · D50.
  EXPECT_NEAR(clay->mediaWhite.X, 0.9505, 2e-3);
  EXPECT_NEAR(clay->mediaWhite.Z, 1.089, 2e-3);
  const std::vector<uint8_t> in = {255, 255, 255, 128, 128, 128, 30, 30, 30};
  const std::vector<uint8_t> out = run8(clay, srgb, cXForm::icAbsoluteColorimetric, in);
  for (size_t k = 0; k < in.size(); k += 3) {
    SCOPED_TRACE(int(in[k]));
    EXPECT_NEAR(out[k + 1], out[k], 1);
    EXPECT_NEAR(out[k + 2], out[k], 1);
  }
  EXPECT_GE(out[0], 254);
  // Relative colorimetry gives the same colours here, both whites being D65.
  const std::vector<uint8_t> relative = run8(clay, srgb, cXForm::icRelativeColorimetric, in);
  for (size_t k = 0; k < in.size(); ++k) EXPECT_NEAR(out[k], relative[k], 1) << k;
}

// A version-4 Lab identity (lutAtoB with straight curves) maps Lab to the
// same Lab, as its version-2 twin does: its device side is Lab in the
// version-4 encoding too.
TEST(AppProfiles, Version4LabIdentityIsTheIdentity) {
  const cProfile::ptr_t v4 = appProfile(Krita + "Lab-D50-Identity-elle-V4.icc");
  const cProfile::ptr_t v2 = appProfile(Krita + "Lab-D50-Identity-elle-V2.icc");
  CMM_REQUIRE_PROFILE(v4 && v2);
  const cProfile::ptr_t lab = labD50();
  std::vector<float> in;
  for (float L : {0.f, 10.f, 50.f, 75.f, 100.f})
    for (float a : {-100.f, -20.f, 0.f, 35.f, 100.f})
      for (float b : {-100.f, -5.f, 0.f, 60.f, 100.f}) in.insert(in.end(), {L, a, b});
  for (const cProfile::ptr_t& p : {v4, v2}) {
    SCOPED_TRACE(p == v4 ? "version 4" : "version 2");
    for (uint32_t flags : {uint32_t(0), uint32_t(cXForm::NoPrecalc)}) {
      const cXForm::ptr_t x =
          cXForm::CreateTransform(p.get(), LabFloat, lab.get(), LabFloat, cXForm::icRelativeColorimetric, flags);
      ASSERT_TRUE(x->isValid());
      const std::vector<float> out = convert<float, float>(x, LabFloat, LabFloat, in, 3);
      double sum = 0, worst = 0;
      for (size_t k = 0; k < in.size(); k += 3) {
        const double e = deltaE00(sCIELab{in[k], in[k + 1], in[k + 2]}, sCIELab{out[k], out[k + 1], out[k + 2]});
        sum += e;
        worst = std::max(worst, e);
      }
      EXPECT_LT(sum / double(in.size() / 3), 0.05) << flags;
      EXPECT_LT(worst, 0.2) << flags;
    }
  }
  // The neutral axis exactly, in 16 bits.
  const cXForm::ptr_t x = cXForm::CreateTransform(v4.get(), Lab16, lab.get(), Lab16, cXForm::icRelativeColorimetric, 0);
  const std::vector<uint16_t> grey = {0x7F80, 0x8000, 0x8000, 0xFF00, 0x8000, 0x8000};
  const std::vector<uint16_t> out = convert<uint16_t, uint16_t>(x, Lab16, Lab16, grey, 3);
  for (size_t k = 0; k < grey.size(); ++k) EXPECT_NEAR(out[k], grey[k], 2) << k;
}

// Every real RGB matrix-shaper profile at hand (no tables, so the merged
// device-to-device stage), with its colorants and curves.
std::vector<std::pair<QString, cProfile::ptr_t>> matrixShaperProfiles() {
  std::vector<std::pair<QString, cProfile::ptr_t>> found;
  QStringList files = iccCorpus() + appIccCorpus();
  for (const QString& f : files) {
    cProfile::ptr_t p = loadIfPresent(f);
    MatrixShaper s;
    if (!p || p->colorSpace != iccSig("RGB ") || p->pcs != iccSig("XYZ ") || !readShaper(*p, s)) continue;
    bool tables = false;
    for (const char* t : {"A2B0", "A2B1", "A2B2", "B2A0", "B2A1", "B2A2"})
      tables = tables || p->hasTag(iccSig(t[0], t[1], t[2], t[3]));
    if (!tables) found.emplace_back(f.section(QLatin1Char('/'), -1), p);
  }
  return found;
}

// The largest difference in 16-bit codes between a matrix-shaper pair's
// relative transform and its double-precision model, over output channels
// whose linear value is at least that of L* 1 (below it the output curves'
// inverses are too steep for any 16-bit table). Codes that the output curve
// maps to linear values within one 16-bit step (its flat stretches) count as
// equal.
int worstAgainstModel(const cProfile::ptr_t& in, const cProfile::ptr_t& out, const std::vector<uint16_t>& pixels,
                      size_t* worstAt = nullptr) {
  MatrixShaper a, b;
  if (!readShaper(*in, a) || !readShaper(*out, b)) return -1;
  double inv[3][3];
  invert(b.m, inv);
  const cXForm::ptr_t x = cXForm::CreateTransform(in.get(), RGB16, out.get(), RGB16, cXForm::icRelativeColorimetric, 0);
  if (!x->isValid()) return -1;
  const std::vector<uint16_t> got = convert<uint16_t, uint16_t>(x, RGB16, RGB16, pixels, 3);
  int worst = 0;
  for (size_t p = 0; p < pixels.size(); p += 3) {
    double lin[3], xyz[3] = {0, 0, 0};
    for (int c = 0; c < 3; ++c) lin[c] = curveAt(a.trc[c], pixels[p + size_t(c)] / 65535.0);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) xyz[r] += a.m[r][c] * lin[c];
    for (int r = 0; r < 3; ++r) {
      double o = 0;
      for (int c = 0; c < 3; ++c) o += inv[r][c] * xyz[c];
      if (o < 1.0 / 903.3) continue; // below L* 1
      const double ref = inverseAt(b.trc[r], std::clamp(o, 0.0, 1.0)) * 65535.0;
      const uint16_t mine = got[p + size_t(r)];
      if (std::fabs(curveAt(b.trc[r], mine / 65535.0) - curveAt(b.trc[r], ref / 65535.0)) <= 1.0 / 65535) continue;
      const int d = int(std::lround(std::fabs(ref - mine)));
      if (d > worst) {
        worst = d;
        if (worstAt) *worstAt = p;
      }
    }
  }
  return worst;
}

std::vector<uint16_t> darkAndRandom16() {
  std::vector<uint16_t> v;
  for (int g = 0; g < 65536; g += 64) v.insert(v.end(), {uint16_t(g), uint16_t(g), uint16_t(g)});
  std::mt19937 rng(41);
  for (int i = 0; i < 6000; ++i) {
    const uint16_t top = uint16_t(rng() % 65536);
    // Half of them dark, where the inverse curves are steep.
    const uint16_t limit = i % 2 ? 65535 : 12000;
    v.insert(v.end(), {uint16_t(top % (limit + 1)), uint16_t(rng() % (limit + 1)), uint16_t(rng() % (limit + 1))});
  }
  return v;
}

// Matrix-shaper transforms keep the dark end: inverse curves are sampled
// finely and the linear values between the curves keep more than 16 bits.
TEST(AppProfiles, MatrixShapersFollowTheirDoubleModel) {
  const cProfile::ptr_t wideRGB = appProfile(Krita + "WideRGB-elle-V2-g22.icc");
  const cProfile::ptr_t wideGamut = appProfile(QStringLiteral("digikam/profiles/widegamut.icm"));
  CMM_REQUIRE_PROFILE(wideRGB && wideGamut);

  // A dark grey between two wide-gamut spaces keeps its lightness (L* 2).
  const cXForm::ptr_t x =
      cXForm::CreateTransform(wideRGB.get(), RGB16, wideGamut.get(), RGB16, cXForm::icRelativeColorimetric, 0);
  ASSERT_TRUE(x->isValid());
  const std::vector<uint16_t> grey = convert<uint16_t, uint16_t>(x, RGB16, RGB16, {4096, 4096, 4096}, 3);
  const cXForm::ptr_t toLab =
      cXForm::CreateTransform(wideGamut.get(), RGB16, labD50().get(), LabFloat, cXForm::icRelativeColorimetric, 0);
  const std::vector<float> lab = convert<uint16_t, float>(toLab, RGB16, LabFloat, grey, 3);
  EXPECT_NEAR(lab[0], 2.0, 0.2);
  EXPECT_LE(worstAgainstModel(wideRGB, wideGamut, {4096, 4096, 4096}), 16);

  // Same-profile round trips of every real matrix-shaper profile.
  const auto profiles = matrixShaperProfiles();
  EXPECT_GE(profiles.size(), 20u);
  const std::vector<uint16_t> pixels = darkAndRandom16();
  for (const auto& [name, p] : profiles) {
    size_t at = 0;
    const int worst = worstAgainstModel(p, p, pixels, &at);
    EXPECT_LE(worst, 16) << name.toStdString() << " at " << pixels[at] << "," << pixels[at + 1] << ","
                         << pixels[at + 2];
  }
}

float lightnessOf(const cProfile::ptr_t& cmyk, const std::vector<uint16_t>& ink) {
  const cXForm::ptr_t x = cXForm::CreateTransform(cmyk.get(), CMYK16, labD50().get(), LabFloat,
                                                  cXForm::icRelativeColorimetric, cXForm::NoPrecalc);
  return x->isValid() ? convert<uint16_t, float>(x, CMYK16, LabFloat, ink, 3)[0] : -1.0f;
}

// Compensation into a printer profile whose perceptual table already maps
// the connection space's black to the darkest ink changes nearly nothing:
// black lands at the darkest colour the printer can make.
TEST(AppProfiles, CompensationKeepsThePrintersBlack) {
  const cProfile::ptr_t v2 = appProfile(RawTherapee + "RTv2_sRGB.icc");
  const cProfile::ptr_t v4 = appProfile(RawTherapee + "RTv4_sRGB.icc");
  const cProfile::ptr_t cmyk = appProfile(Krita + "cmyk.icm");
  CMM_REQUIRE_PROFILE(v2 && v4 && cmyk);
  const float darkest = lightnessOf(cmyk, {65535, 65535, 65535, 65535});
  ASSERT_GT(darkest, 5.0f);
  // Compensation asked for, and (the version-4 source) implied by the intent.
  const std::pair<cProfile::ptr_t, uint32_t> cases[] = {{v2, uint32_t(cXForm::UseBBC)}, {v4, 0u}};
  for (const auto& [source, flags] : cases) {
    SCOPED_TRACE(source == v2 ? "version 2 source, compensation" : "version 4 source");
    for (uint32_t precalc : {uint32_t(0), uint32_t(cXForm::NoPrecalc)}) {
      const cXForm::ptr_t x =
          cXForm::CreateTransform(source.get(), RGB16, cmyk.get(), CMYK16, cXForm::icPerceptual, flags | precalc);
      ASSERT_TRUE(x->isValid());
      const std::vector<uint16_t> ink = convert<uint16_t, uint16_t>(x, RGB16, CMYK16, {0, 0, 0}, 4);
      EXPECT_NEAR(lightnessOf(cmyk, ink), darkest, 2.0) << ink[0] << "," << ink[1] << "," << ink[2] << "," << ink[3];
    }
  }
  // The black point found for the perceptual table is near zero; the
  // colorimetric one stays the printer's own.
  sCIEXYZ perceptual, relative, colorimetric;
  const cProfile::ptr_t lab = labD50();
  ASSERT_TRUE(DetectDestinationBlackPoint(perceptual, *cmyk, cXForm::icPerceptual, true, *lab));
  EXPECT_LT(XYZToLab(perceptual).L, 2.0f);
  ASSERT_TRUE(DetectDestinationBlackPoint(relative, *cmyk, cXForm::icRelativeColorimetric, true, *lab));
  ASSERT_TRUE(DetectBlackPoint(colorimetric, *cmyk, cXForm::icRelativeColorimetric, true, *lab));
  EXPECT_NEAR(XYZToLab(relative).L, XYZToLab(colorimetric).L, 0.5f);
}

// The built-in CMYK ink model written with an XYZ connection space (no such
// printer profile is packaged), by the resource's own generator.
cProfile::ptr_t xyzConnectionCmyk() {
  const QString dir = QStringLiteral(CALMORA_BUILD_DIR "/test-data/generated-icc");
  const QString path = dir + QStringLiteral("/cmyk-xyz-%1.icc").arg(QCoreApplication::applicationPid());
  const QString cmd = QStringLiteral("mkdir -p '%1' && /usr/bin/python3 '" CALMORA_SOURCE_DIR
                                     "/tools/cmyk-profile/make_cmyk_profile.py' --xyz '%2'")
                          .arg(dir, path);
  if (std::system(cmd.toLocal8Bit().constData()) != 0) return nullptr;
  cProfile::ptr_t p = loadIfPresent(path);
  QFile::remove(path);
  return p;
}

std::vector<float> labOf(const cProfile::ptr_t& cmyk, const std::vector<uint16_t>& ink) {
  const cXForm::ptr_t x = cXForm::CreateTransform(cmyk.get(), CMYK16, labD50().get(), LabFloat,
                                                  cXForm::icRelativeColorimetric, cXForm::NoPrecalc);
  return convert<uint16_t, float>(x, CMYK16, LabFloat, ink, 3);
}

sCIELab labAt(const std::vector<float>& v, size_t pixel) { return {v[3 * pixel], v[3 * pixel + 1], v[3 * pixel + 2]}; }

// K-plane black preservation keeps each colour's K on the black curve, or
// as near it as the colour allows, and recomputes C, M and Y to match the
// plain transform's colour.
TEST(AppProfiles, BlackPlaneKeepsTheColour) {
  const cProfile::ptr_t builtIn = cProfile::createCMYK();
  const cProfile::ptr_t krita = appProfile(Krita + "cmyk.icm");
  const cProfile::ptr_t coated = corpusProfile(QStringLiteral("scribus/profiles/ISOcoated_v2_300_bas.icc"));
  const cProfile::ptr_t xyz = xyzConnectionCmyk();
  CMM_REQUIRE_PROFILE(builtIn && krita && coated);
  ASSERT_TRUE(xyz);
  ASSERT_EQ(xyz->pcs, iccSig("XYZ "));

  // Into an XYZ-connection table: a press magenta stays magenta.
  {
    const std::vector<uint16_t> magenta = {4096, 65535, 24576, 0};
    std::vector<uint16_t> out[2];
    for (int plane = 0; plane < 2; ++plane) {
      const cXForm::ptr_t x = cXForm::CreateTransform(builtIn.get(), CMYK16, xyz.get(), CMYK16,
                                                      cXForm::icRelativeColorimetric,
                                                      plane ? uint32_t(cXForm::PreserveBlackPlane) : 0u);
      ASSERT_TRUE(x->isValid());
      out[plane] = convert<uint16_t, uint16_t>(x, CMYK16, CMYK16, magenta, 4);
    }
    const std::vector<float> plain = labOf(xyz, out[0]), plane = labOf(xyz, out[1]);
    EXPECT_LT(deltaE00(labAt(plain, 0), labAt(plane, 0)), 1.5)
        << out[1][0] << "," << out[1][1] << "," << out[1][2] << "," << out[1][3];
  }

  // Lab-connection pairs, on the nodes of the precalculated grid (every
  // fourth of 17 per axis), so that no interpolation blurs K.
  std::vector<uint16_t> nodes, blacks;
  for (int c = 0; c <= 16; c += 4)
    for (int m = 0; m <= 16; m += 4)
      for (int y = 0; y <= 16; y += 4)
        for (int k = 0; k <= 16; k += 4) {
          for (int v : {c, m, y, k}) nodes.push_back(uint16_t(std::lround(v * 65535.0 / 16)));
          blacks.insert(blacks.end(), {0, 0, 0, nodes.back()});
        }
  const size_t count = nodes.size() / 4;
  const std::pair<cProfile::ptr_t, cProfile::ptr_t> pairs[] = {{krita, coated}, {builtIn, coated}};
  for (const auto& [in, out] : pairs) {
    for (uint32_t intent : {uint32_t(cXForm::icPerceptual), uint32_t(cXForm::icRelativeColorimetric)}) {
      SCOPED_TRACE((in == krita ? "krita cmyk.icm, intent " : "built-in CMYK, intent ") + std::to_string(intent));
      // Plain, K-only of pure black, K-plane of the nodes and of pure black.
      std::vector<uint16_t> result[4];
      const uint32_t modes[4] = {0, cXForm::PreserveBlackK, cXForm::PreserveBlackPlane, cXForm::PreserveBlackPlane};
      for (int m = 0; m < 4; ++m) {
        const cXForm::ptr_t x = cXForm::CreateTransform(in.get(), CMYK16, out.get(), CMYK16, intent, modes[m]);
        ASSERT_TRUE(x->isValid());
        result[m] = convert<uint16_t, uint16_t>(x, CMYK16, CMYK16, m % 2 ? blacks : nodes, 4);
      }
      // Pure black: the K-plane result is the K-only one.
      EXPECT_EQ(result[3], result[1]);
      const std::vector<float> plain = labOf(out, result[0]), plane = labOf(out, result[2]);
      double sum = 0;
      int outside = 0;
      double fromCurve = 0, plainFromCurve = 0;
      for (size_t p = 0; p < count; ++p) {
        sum += deltaE00(labAt(plain, p), labAt(plane, p));
        // K lies from the black curve's K' (the K-only result of pure black)
        // towards the plain K, within the curve's step.
        const int k = result[2][4 * p + 3], curve = result[1][4 * p + 3], loose = result[0][4 * p + 3];
        if (k < std::min(curve, loose) - 257 || k > std::max(curve, loose) + 257) ++outside;
        fromCurve += std::abs(k - curve);
        plainFromCurve += std::abs(loose - curve);
      }
      EXPECT_LE(sum / double(count), 1.5);
      EXPECT_EQ(outside, 0);
      // Black follows the curve: on average at most half as far from it as
      // the plain K (measured: a tenth for cmyk.icm, a third for the
      // built-in profile, whose black is lighter).
      EXPECT_LT(fromCurve, 0.5 * plainFromCurve);
    }
  }
}

} // namespace
