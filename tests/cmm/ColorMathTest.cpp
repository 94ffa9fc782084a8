// Colour arithmetic: conversions, encodings, signatures, matrices, whites.
#include "cmm/ColorMath.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vorla::CMM;

namespace {

// Pins the results of the colour helpers to worked values, both inside their normal range and at
// its edges. Each test calls free functions directly and shares nothing with the others, so they
// can run in any order. Helpers that can refuse input report it through a bool, a zero count or an
// out-of-scale number. Where outputs must survive a refusal, the test preloads them with markers
// such as 7, 9 or 42 and looks for these afterwards.
TEST(ColorMath, LabXYZEdgeCases) {
  const sCIEXYZ w = LabToXYZ({100, 0, 0});
  EXPECT_NEAR(w.X, 0.9642f, 1e-6);
  EXPECT_NEAR(w.Y, 1.0f, 1e-6);
  EXPECT_NEAR(w.Z, 0.8249f, 1e-6);
  // A negative L is cut to exact black, hence equality and no tolerance.
  const sCIEXYZ neg = LabToXYZ({-1, 0, 0});
  EXPECT_EQ(neg.X, 0.0f);
  EXPECT_EQ(neg.Y, 0.0f);
  EXPECT_EQ(neg.Z, 0.0f);
  // L = 0 is not special: a strong a* still gives some X.
  EXPECT_GT(LabToXYZ({0, 100, 0}).X, 0.0f);

  const sCIELab lab = XYZToLab(D50White);
  EXPECT_NEAR(lab.L, 100.0f, 1e-4);
  EXPECT_NEAR(lab.a, 0.0f, 1e-4);
  EXPECT_NEAR(lab.b, 0.0f, 1e-4);
  // Such a small X must give exact zeros: the plain CIE formula would leave a* at about 500 ·
  // 7.787 · 1e-7 / 0.9642 ≈ 4e-4.
  const sCIELab tiny = XYZToLab({1e-7f, 0, 0});
  EXPECT_EQ(tiny.L, 0.0f);
  EXPECT_EQ(tiny.a, 0.0f);
  EXPECT_EQ(tiny.b, 0.0f);
}

TEST(ColorMath, CubeRootIsSinglePrecisionAccurate) {
  // Dividing by the double result makes the bound relative, so 1e-30 is tested as strictly as
  // 3e20; 2e-7 is under two float epsilons.
  for (float t : {1e-30f, 1e-7f, 0.008856452f, 0.1f, 0.125f, 0.5f, 0.9999f, 1.0f, 2.0f, 7.9f, 1000.0f, 3e20f})
    EXPECT_NEAR(CubeRoot(t) / std::cbrt(double(t)), 1.0, 2e-7) << t;
  EXPECT_FLOAT_EQ(CubeRoot(-8.0f), -2.0f);
}

TEST(ColorMath, Encodings) {
  uint16_t v[3];
  // XYZ is encoded with 32768 for 1.0, so 65535 stands for just under 2.0 and 2.5 below has to
  // saturate.
  FloatToXYZEncoded({1, 1, 1}, v);
  EXPECT_EQ(v[0], 32768);
  EXPECT_EQ(v[1], 32768);
  EXPECT_EQ(v[2], 32768);
  FloatToXYZEncoded({2.5f, 1, -0.5f}, v);
  EXPECT_EQ(v[0], 65535);
  EXPECT_EQ(v[2], 0);
  // A negative Y blanks the whole colour: X and Z would otherwise encode to 16384. Above, a
  // negative Z was clamped alone.
  FloatToXYZEncoded({0.5f, -0.1f, 0.5f}, v);
  EXPECT_EQ(v[0] | v[1] | v[2], 0);

  // L uses 652.8 steps per unit (50 · 652.8 = 32640), a and b use 256 steps around 32768.
  FloatToLabEncoded({50, 0, 0}, v);
  EXPECT_EQ(v[0], 32640);
  EXPECT_EQ(v[1], 32768);
  EXPECT_EQ(v[2], 32768);
  // L stops at 65280, the code for 100, and not at 65535; a and b use the full 16 bits.
  FloatToLabEncoded({120, -300, 500}, v);
  EXPECT_EQ(v[0], 65280);
  EXPECT_EQ(v[1], 0);
  EXPECT_EQ(v[2], 65535);
  const uint16_t white[3] = {65280, 32768, 32768};
  const sCIELab back = LabEncodedToFloat(white);
  EXPECT_NEAR(back.L, 100.0f, 1e-4);
  EXPECT_EQ(back.a, 0.0f);
}

TEST(ColorMath, DeltaEOutOfRange) {
  // 65536 marks a colour outside the Lab range, whichever argument holds it; the plain distance
  // here would be 250.
  EXPECT_EQ(DeltaE({50, 250, 0}, {50, 0, 0}), 65536.0f);
  EXPECT_EQ(DeltaE({50, 0, 0}, {50, 250, 0}), 65536.0f);
  EXPECT_EQ(DeltaE({-1, 0, 0}, {50, 0, 0}), 65536.0f);
  EXPECT_FLOAT_EQ(DeltaE({50, 3, 0}, {50, 0, 4}), 5.0f);
}

// A code of 0 means that the signature has no colour space code, though it can still have a
// channel count, as "5CLR" does.
struct SpaceCase {
  const char* sig;
  int code;
  int channels;
};

TEST(ColorMath, SignatureTables) {
  const SpaceCase cases[] = {
      {"XYZ ", 3, 3},  {"Lab ", 4, 3},  {"GRAY", 5, 1},  {"RGB ", 6, 3},  {"CMY ", 7, 3},
      {"CMYK", 8, 4},  {"YCbr", 9, 3},  {"LuvK", 11, 4}, {"Yxy ", 14, 3}, {"2CLR", 0, 2},
      {"4CLR", 0, 4},  {"5CLR", 0, 5},  {"6CLR", 15, 6}, {"MCH6", 15, 6}, {"7CLR", 16, 7},
      {"FCLR", 24, 15}, {"MCHF", 24, 15}, {"MCH2", 0, 3}, {"MCH4", 0, 3}, {"MCH5", 0, 5},
      {"abcd", 0, 3},
  };
  for (const auto& c : cases) {
    // The trailing blank in names such as "Lab " is part of the signature, so four characters are
    // always passed.
    const uint32_t sig = iccSig(c.sig[0], c.sig[1], c.sig[2], c.sig[3]);
    EXPECT_EQ(int(ColorSpaceCode(sig)), c.code) << c.sig;
    EXPECT_EQ(ChannelsOf(sig), c.channels) << c.sig;
  }
}

TEST(ColorMath, EndPointsBySpace) {
  struct Row {
    const char* sig;
    int n;
    std::vector<uint16_t> white, black;
  };
  const Row rows[] = {
      {"RGB ", 3, {65535, 65535, 65535}, {0, 0, 0}},
      {"CMYK", 4, {0, 0, 0, 0}, {65535, 65535, 65535, 65535}},
      {"CMY ", 3, {0, 0, 0}, {65535, 65535, 65535}},
      {"Lab ", 3, {65280, 32768, 32768}, {0, 32768, 32768}},
      {"GRAY", 1, {65535}, {0}},
  };
  for (const auto& r : rows) {
    // The 7s show whether a call writes its outputs: no expected end point contains that value.
    uint16_t w[4] = {7, 7, 7, 7}, b[4] = {7, 7, 7, 7};
    EXPECT_EQ(EndPointsBySpace(iccSig(r.sig[0], r.sig[1], r.sig[2], r.sig[3]), w, b), r.n) << r.sig;
    EXPECT_EQ(std::vector<uint16_t>(w, w + r.n), r.white) << r.sig;
    EXPECT_EQ(std::vector<uint16_t>(b, b + r.n), r.black) << r.sig;
    // Without output arrays the call still returns the channel count.
    EXPECT_EQ(EndPointsBySpace(iccSig(r.sig[0], r.sig[1], r.sig[2], r.sig[3])), r.n);
  }
  uint16_t w[4] = {7, 7, 7, 7}, b[4] = {7, 7, 7, 7};
  // XYZ has no end points here: the count is 0 and both arrays keep their 7s.
  EXPECT_EQ(EndPointsBySpace(iccSig("XYZ "), w, b), 0);
  EXPECT_EQ(w[0], 7);
  EXPECT_EQ(b[0], 7);
}

TEST(ColorMath, Matrices) {
  sMatrix3 singular;
  singular.m[0][0] = 1, singular.m[0][1] = 2, singular.m[0][2] = 3;
  // Row 1 is twice row 0, so the determinant is 0; the 42 shows that a failed inversion leaves its
  // output as it was.
  singular.m[1][0] = 2, singular.m[1][1] = 4, singular.m[1][2] = 6;
  singular.m[2][0] = 0, singular.m[2][1] = 1, singular.m[2][2] = 1;
  sMatrix3 inv = sMatrix3::identity();
  inv.m[0][0] = 42;
  EXPECT_FALSE(InvertMatrix3(singular, inv));
  EXPECT_EQ(inv.m[0][0], 42.0f);

  // Pivoting: a zero on the diagonal needs a row swap.
  sMatrix3 perm;
  // Swaps the first two axes and doubles the third, so the inverse swaps them back and halves the
  // third.
  perm.m[0][1] = 1, perm.m[1][0] = 1, perm.m[2][2] = 2;
  ASSERT_TRUE(InvertMatrix3(perm, inv));
  EXPECT_FLOAT_EQ(inv.m[0][1], 1);
  EXPECT_FLOAT_EQ(inv.m[1][0], 1);
  EXPECT_FLOAT_EQ(inv.m[2][2], 0.5f);

  sMatrix3 a;
  ASSERT_TRUE(AdaptationMatrix(D50White, D50White, a));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(a.m[i][j], i == j ? 1.0f : 0.0f, 1e-6) << i << j;

  // The expected matrix stays relative to D65, with no adaptation to D50: its rows sum to 0.9505,
  // 1.0000 and 1.0890, the D65 white.
  const sCIExyY d65{0.3127f, 0.3290f, 1.0f};
  const sCIExyYTriple srgb{{0.64f, 0.33f, 1}, {0.30f, 0.60f, 1}, {0.15f, 0.06f, 1}};
  sMatrix3 m;
  ASSERT_TRUE(BuildRGBToXYZMatrix(d65, srgb, m));
  const float known[3][3] = {{0.4124f, 0.3576f, 0.1805f}, {0.2126f, 0.7152f, 0.0722f}, {0.0193f, 0.1192f, 0.9505f}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(m.m[i][j], known[i][j], 1e-4) << i << j;
  // Two equal primaries make two columns of the primaries' matrix equal, so it cannot be inverted.
  const sCIExyYTriple flat{{0.3f, 0.3f, 1}, {0.3f, 0.3f, 1}, {0.15f, 0.06f, 1}};
  EXPECT_FALSE(BuildRGBToXYZMatrix(d65, flat, m));
}

TEST(ColorMath, WhitePointFromTemp) {
  sCIExyY w;
  ASSERT_TRUE(WhitePointFromTemp(6504, w));
  EXPECT_NEAR(w.x, 0.312714, 2e-6);
  EXPECT_NEAR(w.y, 0.329119, 2e-6);
  EXPECT_EQ(w.Y, 1.0f);
  EXPECT_TRUE(WhitePointFromTemp(4000, w));
  EXPECT_TRUE(WhitePointFromTemp(25000, w));
  // The first whole temperatures outside the accepted range; 4000 and 25000 themselves pass above.
  // A fresh capture per round means exactly one message for each.
  for (int bad : {3999, 25001}) {
    TestSupport::LogCapture log("lib.cmm");
    sCIExyY untouched{9, 9, 9};
    EXPECT_FALSE(WhitePointFromTemp(bad, untouched));
    EXPECT_EQ(untouched.x, 9.0f);
    EXPECT_EQ(log.criticals(), QStringList{"WhitePointFromTemp: invalid temperature\n"});
  }
}

TEST(ColorMath, IlluminantNames) {
  struct Case {
    float x, y;
    const char* name;
  };
  const sCIExyY d50 = XYZToxyY(D50White);
  // The last row lies only about 0.0025 from illuminant A in x and y, yet must be given as a
  // temperature, so names need a closer match than that.
  const Case cases[] = {
      {0.3127f, 0.3291f, "D65 (daylight)"}, {0.4476f, 0.4074f, "CIE illuminant A"},
      {0.3101f, 0.3162f, "CIE illuminant C"}, {d50.x, d50.y, "D50"},
      {0.45f, 0.41f, "2839K"},
  };
  for (const auto& c : cases) EXPECT_EQ(IlluminantName(c.x, c.y), QString::fromLatin1(c.name)) << c.x << "," << c.y;
  // Far beyond the isotemperature lines no sign change occurs.
  EXPECT_TRUE(IlluminantName(0.6f, 0.3f).isNull());
}

} // namespace
