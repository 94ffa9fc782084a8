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

} // namespace
