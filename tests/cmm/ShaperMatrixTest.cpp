// Matrix-shaper stage: evaluators, set-up rules and the three builders.
#include "cmm/ColorMath.h"
#include "cmm/Profile.h"
#include "cmm/ShaperMatrix.h"
#include "cmm/ToneCurve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Vorla::CMM;

namespace {

const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// Feeds one value to all three channels. With an identity matrix or none, the first output depends
// on that value alone.
uint16_t eval0(const sShaperMatrix& s, uint16_t v) {
  const uint16_t in[3] = {v, v, v};
  uint16_t out[3];
  s.evaluate(in, out);
  return out[0];
}

TEST(ShaperMatrix, EmptyStagesPerDirection) {
  sShaperMatrix toPcs, toDevice, both;
  toPcs.setup(kIdentity, nullptr, sShaperMatrix::DeviceToPCS);
  toDevice.setup(kIdentity, nullptr, sShaperMatrix::PCSToDevice);
  both.setup(kIdentity, nullptr, nullptr, sShaperMatrix::DeviceToDevice);
  // The PCS side is 1.15 fixed point, where 1.0 is 0x8000, while device 1.0 is 0xFFFF. Going to
  // the PCS therefore halves the code, and 1 drops to 0.
  EXPECT_EQ(eval0(toPcs, 0xFFFF), 0x8000);
  EXPECT_EQ(eval0(toPcs, 0x8000), 0x4000);
  EXPECT_EQ(eval0(toPcs, 1), 0);
  EXPECT_EQ(eval0(toDevice, 0x8000), 0xFFFF);
  // One step below 1.0 in the PCS: 32767 / 32768 * 65535 is 65533, which is 0xFFFD. Anything above
  // 0x8000 is clamped to 0xFFFF.
  EXPECT_EQ(eval0(toDevice, 0x7FFF), 0xFFFD);
  EXPECT_EQ(eval0(toDevice, 0x4000), 0x8000);
  for (int v = 0x8001; v <= 0xFFFF; v += 97) EXPECT_EQ(eval0(toDevice, uint16_t(v)), 0xFFFF);
  // With both ends on the device scale an empty stage must be exact, not merely close.
  for (int v = 0; v <= 0xFFFF; v += 13) ASSERT_EQ(eval0(both, uint16_t(v)), v);
  EXPECT_FALSE(sShaperMatrix().isValid());
}

TEST(ShaperMatrix, IdentityTests) {
  sShaperMatrix s;
  float m[9] = {1.000009f, 0, 0, 0, 1, 0, 0, 0, 1};
  s.setup(m, nullptr, sShaperMatrix::DeviceToPCS);
  EXPECT_FALSE(s.flags & sShaperMatrix::HasMatrix);
  m[0] = 1.00002f;
  s.setup(m, nullptr, sShaperMatrix::DeviceToPCS);
  EXPECT_TRUE(s.flags & sShaperMatrix::HasMatrix);
  // The matrix is held in 16.16 fixed point: 1.00002 * 65536 = 65537.3, stored as 65537.
  EXPECT_EQ(s.matrix[0], 65537);

  sToneCurve c[3];
  for (auto& k : c) {
    k.table.resize(256);
    // i * 257 spreads 0 to 255 evenly over 0 to 65535, so the table is an exact straight line
    // before the changes below.
    for (int i = 0; i < 256; ++i) k.table[size_t(i)] = uint16_t(i * 257);
  }
  // A single entry 3 codes off the line still counts as identity and the set is dropped; one code
  // more makes 4 and keeps it. The change is in the last curve, so all three must be examined.
  c[2].table[100] += 3;
  s.setup(kIdentity, c, sShaperMatrix::DeviceToPCS);
  EXPECT_FALSE(s.flags & sShaperMatrix::HasSetA);
  c[2].table[100] += 1;
  s.setup(kIdentity, c, sShaperMatrix::DeviceToPCS);
  EXPECT_TRUE(s.flags & sShaperMatrix::HasSetA);
  EXPECT_EQ(s.setA.count, 256);
}

TEST(ShaperMatrixDeathTest, SetBNeedsBothDirections) {
  sShaperMatrix s;
  // The flags are set by hand to reach a combination with no evaluator. The c in the message is
  // hexadecimal 12: 4 for set B plus 8 for the direction.
  s.flags = sShaperMatrix::DeviceToPCS | sShaperMatrix::HasSetB;
  EXPECT_DEATH(s.selectEvaluator(), "Unexpected flag combination: c");
}

// Device to device against the formula, in double, for every content
// combination: the linear values between the curves are not rounded to 16
// bits, so the result is within one code of the exact chain.
TEST(ShaperMatrix, DeviceToDeviceContents) {
  const float g1 = 2.2f, g2 = 0.7f;
  const sToneCurve a = BuildParametricCurve(1024, 1, &g1), b = BuildParametricCurve(512, 1, &g2);
  const sToneCurve A[3] = {a, a, a}, B[3] = {b, b, b};
  // Each row adds up to 1, so inputs within 0 to 1 stay there after the matrix.
  const float m[9] = {0.8f, 0.1f, 0.1f, 0.2f, 0.7f, 0.1f, 0.0f, 0.3f, 0.7f};
  // Linear interpolation in double, used as the reference. At x = 1 the index is held one below
  // the end and the fraction becomes 1, which gives the last entry without reading past it.
  auto table = [](const sToneCurve& c, double x) {
    const double pos = std::clamp(x, 0.0, 1.0) * c.domain();
    const size_t k = std::min(size_t(pos), size_t(c.domain() - 1));
    return c.table[k] + (double(c.table[k + 1]) - c.table[k]) * (pos - double(k));
  };
  // The three bits of content pick matrix, set A and set B, in the same bit positions as the
  // flags, so the two can be compared directly.
  for (int content = 0; content < 8; ++content) {
    sShaperMatrix s;
    s.setup(content & 1 ? m : kIdentity, content & 2 ? A : nullptr, content & 4 ? B : nullptr,
            sShaperMatrix::DeviceToDevice);
    ASSERT_EQ(s.flags & 7, uint32_t(content));
    for (int trial = 0; trial < 200; ++trial) {
      const uint16_t in[3] = {uint16_t(trial * 327), uint16_t(65535 - trial * 100), uint16_t(trial * 31)};
      double lin[3];
      // Set B works on the input side, before the matrix, and set A on the result.
      for (int i = 0; i < 3; ++i) lin[i] = content & 4 ? table(b, in[i] / 65535.0) / 65535.0 : in[i] / 65535.0;
      uint16_t out[3];
      s.evaluate(in, out);
      for (int i = 0; i < 3; ++i) {
        const double v = content & 1 ? m[3 * i] * lin[0] + m[3 * i + 1] * lin[1] + m[3 * i + 2] * lin[2] : lin[i];
        const double expect = content & 2 ? table(a, v) : std::clamp(v, 0.0, 1.0) * 65535.0;
        ASSERT_NEAR(out[i], expect, 1.0) << "content " << content << " trial " << trial << " channel " << i;
      }
    }
  }
}

cProfile::ptr_t rgbProfile(bool withBlue, int redEntries = 4096) {
  const sCIExyY d65{0.3127f, 0.329f, 1.0f};
  const sCIExyYTriple prim{{0.64f, 0.33f, 1}, {0.30f, 0.60f, 1}, {0.15f, 0.06f, 1}};
  const float g = 2.2f;
  sToneCurve curves[3] = {BuildParametricCurve(4096, 1, &g), BuildParametricCurve(4096, 1, &g),
                          BuildParametricCurve(4096, 1, &g)};
  if (redEntries != 4096) {
    // The red table gets its own length, so a stage that took one size for all channels would
    // misread it.
    curves[0] = BuildTabulatedCurve(SampleCurve(BuildParametricCurve(redEntries, 1, &g), redEntries), 65535);
    for (auto& v : curves[0].table) v = uint16_t(65535 - v); // distinct from the others
  }
  auto p = cProfile::createRGB(&d65, &prim, curves);
  // The tag is removed afterwards because createRGB takes all three curves.
  if (!withBlue) p->tags.erase(iccSig("bTRC"));
  return p;
}

TEST(ShaperMatrix, Builders) {
  const auto good = rgbProfile(true), noBlue = rgbProfile(false);
  sShaperMatrix s;
  EXPECT_TRUE(inputShaperMatrix(*good, s).isValid());
  EXPECT_TRUE(outputShaperMatrix(*good, s).isValid());
  EXPECT_TRUE(smeltShaperMatrix(*good, *good, s).isValid());
  // s still holds the result of a successful build, so a failing builder has to invalidate it.
  EXPECT_FALSE(inputShaperMatrix(*noBlue, s).isValid());
  EXPECT_FALSE(outputShaperMatrix(*noBlue, s).isValid());
  EXPECT_FALSE(smeltShaperMatrix(*noBlue, *good, s).isValid());
  EXPECT_FALSE(smeltShaperMatrix(*good, *noBlue, s).isValid());

  // White in, D50 (in 1.15) out; and back again.
  inputShaperMatrix(*good, s);
  const uint16_t white[3] = {65535, 65535, 65535};
  uint16_t xyz[3];
  s.evaluate(white, xyz);
  // The expected values are the D50 white times 32768: about 31595, 32768 and 27030.
  EXPECT_NEAR(xyz[0], 0.9642 * 32768, 3);
  EXPECT_NEAR(xyz[1], 32768, 3);
  EXPECT_NEAR(xyz[2], 0.8249 * 32768, 3);
  sShaperMatrix o;
  outputShaperMatrix(*good, o);
  uint16_t back[3];
  o.evaluate(xyz, back);
  for (int i = 0; i < 3; ++i) EXPECT_GE(back[i], 65530);

  // The same profile on both sides of the merged stage returns its input.
  smeltShaperMatrix(*good, *good, s);
  const uint16_t mid[3] = {30000, 12000, 50000};
  uint16_t same[3];
  s.evaluate(mid, same);
  // Two curves and a matrix with its inverse are passed in fixed point, so the values return only
  // to within 80 codes.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(same[i], mid[i], 80) << i;

  // Tables of unequal length: each channel through its own table.
  const auto mixed = rgbProfile(true, 256);
  inputShaperMatrix(*mixed, s);
  EXPECT_EQ(s.setA.tables[0].size(), 256u);
  EXPECT_EQ(s.setA.tables[1].size(), 4096u);
  const uint16_t one[3] = {0, 65535, 65535};
  uint16_t r[3];
  s.evaluate(one, r); // red's inverted table: input 0 is full red
  EXPECT_NEAR(r[1], 32768, 8); // Y of white
}

TEST(ShaperMatrix, GrayPaths) {
  // Gamma 1 leaves only the change of scale: PCS 0x4000 is 0.5, which is 0x8000 on the device
  // side.
  const float g = 1.0f;
  const sToneCurve linear = BuildParametricCurve(4096, 1, &g);
  const sCIExyY d50 = XYZToxyY(D50White);
  const auto gray = cProfile::createGray(&d50, &linear);
  sShaperMatrix o;
  ASSERT_TRUE(outputShaperMatrix(*gray, o).isValid());
  const uint16_t y[3] = {0x4000, 0x4000, 0x4000};
  uint16_t out[3];
  o.evaluate(y, out);
  EXPECT_NEAR(out[0], 0x8000, 2);
  sShaperMatrix i;
  ASSERT_TRUE(inputShaperMatrix(*gray, i).isValid());
  const uint16_t half[3] = {0x8000, 0x8000, 0x8000};
  i.evaluate(half, out);
  EXPECT_NEAR(out[1], 0x4000, 2);
  // Grey runs along the D50 white, so X is 0.9642 times the Y value 0x4000, about 15798.
  EXPECT_NEAR(out[0], 0.9642 * 0x4000, 2);
  const auto noCurve = cProfile::createGray(&d50, nullptr);
  EXPECT_FALSE(inputShaperMatrix(*noCurve, i).isValid());
  EXPECT_FALSE(outputShaperMatrix(*noCurve, o).isValid());
}

} // namespace
