// Transforms between profiles that image applications ship (krita, digikam
// and rawtherapee packages, fetched at test time): cases where these real
// profiles once gave plainly wrong colours.
#include "TestData.h"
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

} // namespace
