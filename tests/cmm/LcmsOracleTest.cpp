// The colour arithmetic against an independent engine (LittleCMS 2, a
// test-only dependency). Each tolerance was measured once and pinned at that
// value plus a small margin.
#include "cmm/ColorMath.h"
#include "cmm/FixedPoint.h"
#include "cmm/ToneCurve.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <random>

using namespace Vorla::CMM;

namespace {

std::vector<sCIEXYZ> sampleXYZ() {
  std::vector<sCIEXYZ> out;
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> d(0.0f, 1.2f);
  for (int i = 0; i < 2000; ++i) out.push_back({d(rng), d(rng), d(rng)});
  out.push_back({0.001f, 0.002f, 0.0005f}); // below the linear-segment limit
  out.push_back(D50White);
  return out;
}

std::vector<sCIELab> sampleLab() {
  std::vector<sCIELab> out;
  std::mt19937 rng(12);
  std::uniform_real_distribution<float> L(0.0f, 100.0f), ab(-127.0f, 127.0f);
  for (int i = 0; i < 2000; ++i) out.push_back({L(rng), ab(rng), ab(rng)});
  return out;
}

TEST(LcmsOracle, ConversionsAndEncodings) {
  const cmsCIEXYZ d50{0.9642, 1.0, 0.8249};
  double worstBack = 0, worstLab = 0, worstXYZ = 0, worstxyY = 0, worstDE = 0;
  for (const sCIEXYZ& x : sampleXYZ()) {
    cmsCIEXYZ in{x.X, x.Y, x.Z};
    cmsCIELab ref;
    cmsXYZ2Lab(&d50, &ref, &in);
    const sCIELab mine = XYZToLab(x);
    worstLab = std::max({worstLab, std::fabs(ref.L - mine.L), std::fabs(ref.a - mine.a), std::fabs(ref.b - mine.b)});

    cmsCIExyY rxyY;
    cmsXYZ2xyY(&rxyY, &in);
    const sCIExyY m = XYZToxyY(x);
    worstxyY = std::max({worstxyY, std::fabs(rxyY.x - m.x) / rxyY.x, std::fabs(rxyY.y - m.y) / rxyY.y});
    cmsCIEXYZ back;
    cmsxyY2XYZ(&back, &rxyY);
    const sCIEXYZ mb = xyYToXYZ(m);
    // Back to XYZ: 1 − x − y cancels for small Z, so the error is taken
    // relative to the colour's size.
    const double size = back.X + back.Y + back.Z;
    worstBack = std::max({worstBack, std::fabs(back.X - mb.X) / size, std::fabs(back.Z - mb.Z) / size});

    if (x.Y > 0.0f) {
      cmsUInt16Number e[3];
      cmsFloat2XYZEncoded(e, &in);
      uint16_t me[3];
      FloatToXYZEncoded(x, me);
      for (int i = 0; i < 3; ++i) EXPECT_EQ(me[i], e[i]) << x.X << " " << x.Y << " " << x.Z;
      cmsCIEXYZ dec;
      cmsXYZEncoded2Float(&dec, e);
      const sCIEXYZ md = XYZEncodedToFloat(me);
      EXPECT_EQ(float(dec.X), md.X);
      EXPECT_EQ(float(dec.Z), md.Z);
    }
  }
  for (const sCIELab& l : sampleLab()) {
    cmsCIELab in{l.L, l.a, l.b};
    cmsCIEXYZ ref;
    cmsLab2XYZ(&d50, &ref, &in);
    const sCIEXYZ mine = LabToXYZ(l);
    // Below the linear segment the engine clamps a component at 0 where the
    // oracle goes negative; compare only where both are defined alike.
    const float fy = (l.L + 16) / 116;
    if (fy + 0.002f * l.a > 16.0f / 116 && fy - 0.005f * l.b > 16.0f / 116)
      worstXYZ = std::max({worstXYZ, std::fabs(ref.X - mine.X), std::fabs(ref.Y - mine.Y), std::fabs(ref.Z - mine.Z)});

    cmsUInt16Number e[3];
    cmsFloat2LabEncodedV2(e, &in);
    uint16_t me[3];
    FloatToLabEncoded(l, me);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(me[i], e[i]) << l.L << " " << l.a << " " << l.b;
    cmsCIELab dec;
    cmsLabEncoded2FloatV2(&dec, e);
    const sCIELab md = LabEncodedToFloat(me);
    EXPECT_NEAR(dec.L, md.L, 2e-5);
    EXPECT_EQ(float(dec.a), md.a);

    const sCIELab other{std::min(100.0f, l.L + 3), l.b, l.a};
    cmsCIELab o{other.L, other.a, other.b};
    worstDE = std::max(worstDE, std::fabs(cmsDeltaE(&in, &o) - DeltaE(l, other)));
  }
  EXPECT_LE(worstLab, 1e-4);
  EXPECT_LE(worstXYZ, 1e-4);
  EXPECT_LE(worstxyY, 1e-6);
  printf("xyY relative %g, back to XYZ %g\n", worstxyY, worstBack);
  EXPECT_LE(worstBack, 1e-6);
  EXPECT_LE(worstDE, 1e-4);
}

TEST(LcmsOracle, WhitePointsAndAdaptation) {
  for (int T = 4000; T <= 25000; T += 250) {
    cmsCIExyY ref;
    ASSERT_TRUE(cmsWhitePointFromTemp(&ref, T));
    sCIExyY mine;
    ASSERT_TRUE(WhitePointFromTemp(T, mine));
    EXPECT_NEAR(mine.x, ref.x, 2e-6) << T;
    EXPECT_NEAR(mine.y, ref.y, 2e-6) << T;
  }
  sCIExyY w5000;
  WhitePointFromTemp(5000, w5000);
  EXPECT_NEAR(w5000.x, 0.345741, 2e-6);
  EXPECT_NEAR(w5000.y, 0.358666, 2e-6);

  // Points far from every named white take the Robertson branch.
  const float points[][2] = {{0.45f, 0.41f}, {0.40f, 0.39f}, {0.38f, 0.37f}, {0.50f, 0.415f}, {0.33f, 0.36f}};
  for (const auto& p : points) {
    cmsCIExyY wp{p[0], p[1], 1.0};
    double T = 0;
    ASSERT_TRUE(cmsTempFromWhitePoint(&T, &wp));
    EXPECT_EQ(IlluminantName(p[0], p[1]), QStringLiteral("%1K").arg(int(T + 0.5))) << p[0] << "," << p[1];
  }

  const cmsCIEXYZ srcW{0.9505, 1.0, 1.089};
  const cmsCIEXYZ ill{0.9642, 1.0, 0.8249};
  const cmsCIEXYZ val{0.3, 0.4, 0.5};
  cmsCIEXYZ ref;
  ASSERT_TRUE(cmsAdaptToIlluminant(&ref, &srcW, &ill, &val));
  sCIEXYZ mine;
  ASSERT_TRUE(AdaptToIlluminant(mine, {0.9505f, 1.0f, 1.089f}, {0.9642f, 1.0f, 0.8249f}, {0.3f, 0.4f, 0.5f}));
  EXPECT_NEAR(mine.X, ref.X, 1e-5);
  EXPECT_NEAR(mine.Y, ref.Y, 1e-5);
  EXPECT_NEAR(mine.Z, ref.Z, 1e-5);
}

TEST(LcmsOracle, RGBColorantsAdaptedToD50) {
  cmsCIExyY white{0.3127, 0.3290, 1.0};
  cmsCIExyYTRIPLE prim{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* lin = cmsBuildGamma(nullptr, 1.0);
  cmsToneCurve* curves[3] = {lin, lin, lin};
  cmsHPROFILE h = cmsCreateRGBProfile(&white, &prim, curves);
  ASSERT_NE(h, nullptr);
  sMatrix3 m;
  ASSERT_TRUE(BuildRGBToXYZMatrix({0.3127f, 0.3290f, 1}, {{0.64f, 0.33f, 1}, {0.30f, 0.60f, 1}, {0.15f, 0.06f, 1}}, m));
  ASSERT_TRUE(AdaptMatrixToD50(m, {0.3127f, 0.3290f, 1}));
  const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
  for (int j = 0; j < 3; ++j) {
    auto* c = static_cast<cmsCIEXYZ*>(cmsReadTag(h, tags[j]));
    ASSERT_NE(c, nullptr);
    EXPECT_NEAR(m.m[0][j], c->X, 1e-4) << j;
    EXPECT_NEAR(m.m[1][j], c->Y, 1e-4) << j;
    EXPECT_NEAR(m.m[2][j], c->Z, 1e-4) << j;
  }
  cmsCloseProfile(h);
  cmsFreeToneCurve(lin);
}

// Tolerances per type and direction (forward, inverse), measured against the
// oracle at the table's own sample inputs. The engine's entries equal the
// double-precision formula rounded; the inverse types 3 and 4 and type 3
// differ by a few units where the curve is steepest (the inverse's start).
struct ParametricCase {
  int type;
  std::vector<float> params;
  int tolerance[2];
};

const ParametricCase kParametric[] = {
    {1, {2.2f}, {1, 1}},
    {2, {2.4f, 1.1f, -0.1f}, {1, 1}},
    {3, {2.2f, 0.95f, 0.05f, 0.02f}, {2, 5}},
    {4, {2.4f, 1 / 1.055f, 0.055f / 1.055f, 1 / 12.92f, 0.04045f}, {1, 2}},
    // Continuous at d, so the inverse is defined everywhere.
    {5, {2.4f, 1 / 1.055f, 0.055f / 1.055f, 1 / 12.92f, 0.04045f, 0.01f, 0.01f}, {2, 3}},
};

cmsToneCurve* lcmsCurve(int type, const std::vector<float>& p) {
  double d[10] = {0};
  for (size_t i = 0; i < p.size(); ++i) d[i] = p[i];
  return cmsBuildParametricToneCurve(nullptr, type, d);
}

TEST(LcmsOracle, ParametricCurves) {
  for (const auto& c : kParametric)
    for (int sign : {1, -1}) {
      const int type = sign * c.type;
      cmsToneCurve* ref = lcmsCurve(type, c.params);
      ASSERT_NE(ref, nullptr) << type;
      const sToneCurve mine = BuildParametricCurve(4096, type, c.params.data());
      int worst = 0;
      for (int i = 0; i < 4096; ++i) {
        const uint16_t x = uint16_t(std::lround(i * 65535.0 / 4095));
        worst = std::max(worst, std::abs(int(mine.table[size_t(i)]) - int(cmsEvalToneCurve16(ref, x))));
      }
      printf("type %d: %d\n", type, worst);
      EXPECT_LE(worst, c.tolerance[sign > 0 ? 0 : 1]) << "type " << type;
      cmsFreeToneCurve(ref);
    }
}

TEST(LcmsOracle, ReverseAndJoin) {
  const float g = 2.2f;
  sToneCurve fwd = BuildParametricCurve(1024, 1, &g);
  fwd.table[500] = uint16_t(fwd.table[500] + 1); // force the tabulated reverse
  cmsToneCurve* lfwd = cmsBuildTabulatedToneCurve16(nullptr, cmsUInt32Number(fwd.entries()), fwd.table.data());
  cmsToneCurve* lrev = cmsReverseToneCurveEx(4096, lfwd);
  const sToneCurve rev = ReverseCurve(fwd, 4096);
  ASSERT_EQ(rev.type, 0);
  // Forward then reverse. Below a quarter of the range the 2.2 gamma is too
  // flat in 16 bits for any reverse to come within a few units.
  int worstMine = 0, worstRef = 0, worstNearZero = 0;
  for (int v = 0; v < 65536; v += 13) {
    const uint16_t y = curveEval16(fwd.domain(), uint16_t(v), fwd.table.data());
    const int back = curveEval16(rev.domain(), y, rev.table.data());
    const int backRef = cmsEvalToneCurve16(lrev, y);
    if (v >= 16384 && v <= 57344) {
      worstMine = std::max(worstMine, std::abs(back - v));
      worstRef = std::max(worstRef, std::abs(backRef - v));
    } else if (v < 16384) {
      worstNearZero = std::max(worstNearZero, std::abs(back - v));
    }
  }
  printf("reverse round trip: engine %d, oracle %d (mid range); engine near zero %d\n", worstMine, worstRef,
         worstNearZero);
  EXPECT_LE(worstMine, 2);

  // Join: the oracle joins in floating point and strays further from the
  // exact composite x^(2.2/1.8) in the lower mid range than the engine does.
  const float g2 = 1.8f;
  const sToneCurve second = BuildParametricCurve(1024, 1, &g2);
  cmsToneCurve* lsecond = cmsBuildTabulatedToneCurve16(nullptr, 1024, second.table.data());
  cmsToneCurve* ljoin = cmsJoinToneCurve(nullptr, lfwd, lsecond, 256);
  const sToneCurve join = JoinCurves(fwd, second);
  int worstJoin = 0, worstExact = 0;
  for (int i = 48; i < 256; ++i) {
    const int m = join.table[size_t(i)];
    worstJoin = std::max(worstJoin, std::abs(m - cmsEvalToneCurve16(ljoin, cmsUInt16Number(i * 257))));
    worstExact = std::max(worstExact, int(std::lround(std::fabs(m - 65535 * std::pow(i / 255.0, 2.2 / 1.8)))));
  }
  printf("join: engine against oracle %d, against exact %d\n", worstJoin, worstExact);
  EXPECT_LE(worstJoin, 8);
  EXPECT_LE(worstExact, 4);
  cmsFreeToneCurve(ljoin);
  cmsFreeToneCurve(lsecond);
  cmsFreeToneCurve(lrev);
  cmsFreeToneCurve(lfwd);
}

} // namespace
