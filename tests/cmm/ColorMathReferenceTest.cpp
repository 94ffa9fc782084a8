// The colour arithmetic against double-precision references written here
// from the published formulas (CIE 1976 L*a*b*, xyY, the ICC 16-bit PCS
// encodings, the CIE daylight locus, Robertson's isotemperature lines,
// Bradford adaptation, the ICC parametric curve functions). Tolerances were
// measured once and pinned at that value plus a small margin.
#include "cmm/ColorMath.h"
#include "cmm/FixedPoint.h"
#include "cmm/ToneCurve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace Vorla::CMM;

namespace {

// ---- References -----------------------------------------------------------

struct D3 {
  double v[3];
};
const D3 kD50{{0.9642, 1.0, 0.8249}};

double labF(double t) {
  const double e = 6.0 / 29.0;
  return t > e * e * e ? std::cbrt(t) : t / (3 * e * e) + 4.0 / 29.0;
}
double labFInv(double t) {
  const double e = 6.0 / 29.0;
  return t > e ? t * t * t : 3 * e * e * (t - 4.0 / 29.0);
}
D3 refXYZToLab(double X, double Y, double Z) {
  const double fx = labF(X / kD50.v[0]), fy = labF(Y / kD50.v[1]), fz = labF(Z / kD50.v[2]);
  return {{116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)}};
}
D3 refLabToXYZ(double L, double a, double b) {
  const double fy = (L + 16) / 116, fx = fy + a / 500, fz = fy - b / 200;
  return {{kD50.v[0] * labFInv(fx), kD50.v[1] * labFInv(fy), kD50.v[2] * labFInv(fz)}};
}

// Round half up and saturate to 16 bits.
uint16_t word(double v) {
  const double r = std::floor(v + 0.5);
  return uint16_t(std::min(65535.0, std::max(0.0, r)));
}

using M3 = std::array<std::array<double, 3>, 3>;
M3 mul(const M3& a, const M3& b) {
  M3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
  return r;
}
D3 mul(const M3& a, const D3& x) {
  D3 r{{0, 0, 0}};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) r.v[i] += a[i][k] * x.v[k];
  return r;
}
M3 inv(const M3& m) {
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  M3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int a = (j + 1) % 3, b = (j + 2) % 3, c = (i + 1) % 3, d = (i + 2) % 3;
      r[i][j] = (m[a][c] * m[b][d] - m[a][d] * m[b][c]) / det;
    }
  return r;
}
const M3 kBradford{{{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};

// Bradford: cone response ratio of the two whites, back to XYZ.
M3 refAdaptation(const D3& from, const D3& to) {
  const D3 a = mul(kBradford, from), b = mul(kBradford, to);
  M3 scale{};
  for (int i = 0; i < 3; ++i) scale[i][i] = b.v[i] / a.v[i];
  return mul(inv(kBradford), mul(scale, kBradford));
}

D3 xyYToXYZd(double x, double y, double Y) { return {{x / y * Y, Y, (1 - x - y) / y * Y}}; }

// CIE daylight locus.
bool refDaylight(int T, double& x, double& y) {
  const double t = T, t2 = t * t, t3 = t2 * t;
  if (T >= 4000 && T <= 7000)
    x = -4.6070e9 / t3 + 2.9678e6 / t2 + 0.09911e3 / t + 0.244063;
  else if (T > 7000 && T <= 25000)
    x = -2.0064e9 / t3 + 1.9018e6 / t2 + 0.24748e3 / t + 0.237040;
  else
    return false;
  y = -3.000 * x * x + 2.870 * x - 0.275;
  return true;
}

// Robertson (1968), isotemperature lines as tabulated by Wyszecki & Stiles:
// reciprocal megakelvin, u, v, slope.
double refRobertson(double x, double y) {
  static const double lines[31][4] = {
      {0, 0.18006, 0.26352, -0.24341},   {10, 0.18066, 0.26589, -0.25479},  {20, 0.18133, 0.26846, -0.26876},
      {30, 0.18208, 0.27119, -0.28539},  {40, 0.18293, 0.27407, -0.30470},  {50, 0.18388, 0.27709, -0.32675},
      {60, 0.18494, 0.28021, -0.35156},  {70, 0.18611, 0.28342, -0.37915},  {80, 0.18740, 0.28668, -0.40955},
      {90, 0.18880, 0.28997, -0.44278},  {100, 0.19032, 0.29326, -0.47888}, {125, 0.19462, 0.30141, -0.58204},
      {150, 0.19962, 0.30921, -0.70471}, {175, 0.20525, 0.31647, -0.84901}, {200, 0.21142, 0.32312, -1.0182},
      {225, 0.21807, 0.32909, -1.2168},  {250, 0.22511, 0.33439, -1.4512},  {275, 0.23247, 0.33904, -1.7298},
      {300, 0.24010, 0.34308, -2.0637},  {325, 0.24792, 0.34655, -2.4681},  {350, 0.25591, 0.34951, -2.9641},
      {375, 0.26400, 0.35200, -3.5814},  {400, 0.27218, 0.35407, -4.3633},  {425, 0.28039, 0.35577, -5.3762},
      {450, 0.28863, 0.35714, -6.7262},  {475, 0.29685, 0.35823, -8.5955},  {500, 0.30505, 0.35907, -11.324},
      {525, 0.31320, 0.35968, -15.628},  {550, 0.32129, 0.36011, -23.325},  {575, 0.32931, 0.36038, -40.770},
      {600, 0.33724, 0.36051, -116.45}};
  const double den = -2 * x + 12 * y + 3, u = 4 * x / den, v = 6 * y / den;
  double prev = 0;
  for (int i = 0; i < 31; ++i) {
    const double* L = lines[i];
    const double d = ((v - L[2]) - L[3] * (u - L[1])) / std::sqrt(1 + L[3] * L[3]);
    if (i > 0 && prev / d < 0) return 1e6 / (lines[i - 1][0] + (L[0] - lines[i - 1][0]) * prev / (prev - d));
    prev = d;
  }
  return -1;
}

// ICC parametric curve functions 0 … 4 (types 1 … 5) and their inverses.
double refParametric(int type, const std::vector<float>& pf, double x) {
  double p[7] = {0, 0, 0, 0, 0, 0, 0};
  for (size_t i = 0; i < pf.size(); ++i) p[i] = pf[i];
  const double g = p[0], a = p[1], b = p[2], c = p[3], d = p[4], e = p[5], f = p[6];
  double y = 0;
  switch (type) {
  case 1: y = std::pow(x, g); break;
  case 2: y = x >= -b / a ? std::pow(a * x + b, g) : 0; break;
  case 3: y = x >= -b / a ? std::pow(a * x + b, g) + c : c; break;
  case 4: y = x >= d ? std::pow(a * x + b, g) : c * x; break;
  case 5: y = x >= d ? std::pow(a * x + b, g) + e : c * x + f; break;
  case -1: y = std::pow(x, 1 / g); break;
  case -2: y = (std::pow(x, 1 / g) - b) / a; break;
  case -3: y = x >= c ? (std::pow(x - c, 1 / g) - b) / a : -b / a; break;
  case -4: y = x >= std::pow(a * d + b, g) ? (std::pow(x, 1 / g) - b) / a : x / c; break;
  case -5: y = x >= std::pow(a * d + b, g) + e ? (std::pow(x - e, 1 / g) - b) / a : (x - f) / c; break;
  }
  return std::min(1.0, std::max(0.0, y));
}

// Piecewise-linear lookup of a 16-bit table at x in 0 … 1, and its inverse
// (a monotonically rising table assumed), both in double.
double tableAt(const std::vector<uint16_t>& t, double x) {
  const double pos = x * double(t.size() - 1);
  const size_t i = std::min(size_t(pos), t.size() - 2);
  const double f = pos - double(i);
  return (t[i] + (t[i + 1] - t[i]) * f) / 65535.0;
}
double tableInverse(const std::vector<uint16_t>& t, double y) {
  const double v = y * 65535.0;
  if (v <= t.front()) return 0;
  if (v >= t.back()) return 1;
  size_t i = 0;
  while (i + 2 < t.size() && t[i + 1] < v) ++i;
  const double f = t[i + 1] == t[i] ? 0 : (v - t[i]) / double(t[i + 1] - t[i]);
  return (double(i) + f) / double(t.size() - 1);
}

// ---- Samples ---------------------------------------------------------------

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

// ---- Tests -----------------------------------------------------------------

TEST(ColorMathReference, ConversionsAndEncodings) {
  double worstBack = 0, worstLab = 0, worstXYZ = 0, worstxyY = 0, worstDE = 0;
  for (const sCIEXYZ& x : sampleXYZ()) {
    const D3 ref = refXYZToLab(x.X, x.Y, x.Z);
    const sCIELab mine = XYZToLab(x);
    worstLab = std::max({worstLab, std::fabs(ref.v[0] - mine.L), std::fabs(ref.v[1] - mine.a),
                         std::fabs(ref.v[2] - mine.b)});

    const double sum = double(x.X) + x.Y + x.Z, rx = x.X / sum, ry = x.Y / sum;
    const sCIExyY m = XYZToxyY(x);
    worstxyY = std::max({worstxyY, std::fabs(rx - m.x) / rx, std::fabs(ry - m.y) / ry});
    // Back to XYZ: 1 − x − y cancels for small Z, so the error is taken
    // relative to the colour's size.
    const sCIEXYZ mb = xyYToXYZ(m);
    worstBack = std::max({worstBack, std::fabs(x.X - mb.X) / sum, std::fabs(x.Z - mb.Z) / sum});

    if (x.Y > 0.0f) {
      // 1.0 = 32768, saturated at 65535.
      uint16_t me[3];
      FloatToXYZEncoded(x, me);
      const float comp[3] = {x.X, x.Y, x.Z};
      for (int i = 0; i < 3; ++i) EXPECT_EQ(me[i], word(comp[i] * 32768.0)) << x.X << " " << x.Y << " " << x.Z;
      const sCIEXYZ md = XYZEncodedToFloat(me);
      EXPECT_EQ(md.X, float(me[0] / 32768.0));
      EXPECT_EQ(md.Z, float(me[2] / 32768.0));
    }
  }
  for (const sCIELab& l : sampleLab()) {
    const D3 ref = refLabToXYZ(l.L, l.a, l.b);
    const sCIEXYZ mine = LabToXYZ(l);
    // Below the linear segment the engine clamps a component at 0 where the
    // formula goes negative; compare only where both are defined alike.
    const float fy = (l.L + 16) / 116;
    if (fy + 0.002f * l.a > 16.0f / 116 && fy - 0.005f * l.b > 16.0f / 116)
      worstXYZ = std::max({worstXYZ, std::fabs(ref.v[0] - mine.X), std::fabs(ref.v[1] - mine.Y),
                           std::fabs(ref.v[2] - mine.Z)});

    // L 0 … 100 = 0 … 0xFF00, a and b (v + 128) × 256, rounded half up.
    uint16_t me[3];
    FloatToLabEncoded(l, me);
    EXPECT_EQ(me[0], word(l.L * 652.8)) << l.L;
    EXPECT_EQ(me[1], word((l.a + 128.0) * 256.0)) << l.a;
    EXPECT_EQ(me[2], word((l.b + 128.0) * 256.0)) << l.b;
    const sCIELab md = LabEncodedToFloat(me);
    EXPECT_NEAR(md.L, me[0] / 652.8, 2e-5);
    EXPECT_EQ(md.a, float(me[1] / 256.0 - 128.0));

    const sCIELab other{std::min(100.0f, l.L + 3), l.b, l.a};
    const double de = std::sqrt(double(l.L - other.L) * (l.L - other.L) + double(l.a - other.a) * (l.a - other.a) +
                                double(l.b - other.b) * (l.b - other.b));
    worstDE = std::max(worstDE, std::fabs(de - DeltaE(l, other)));
  }
  printf("Lab %g, XYZ %g, xyY relative %g, back to XYZ %g, dE %g\n", worstLab, worstXYZ, worstxyY, worstBack,
         worstDE);
  EXPECT_LE(worstLab, 1e-4);
  EXPECT_LE(worstXYZ, 1e-4);
  EXPECT_LE(worstxyY, 1e-6);
  EXPECT_LE(worstBack, 1e-6);
  EXPECT_LE(worstDE, 1e-4);
}

TEST(ColorMathReference, WhitePointsAndAdaptation) {
  for (int T = 4000; T <= 25000; T += 250) {
    double x, y;
    ASSERT_TRUE(refDaylight(T, x, y));
    sCIExyY mine;
    ASSERT_TRUE(WhitePointFromTemp(T, mine));
    EXPECT_NEAR(mine.x, x, 2e-6) << T;
    EXPECT_NEAR(mine.y, y, 2e-6) << T;
  }
  sCIExyY w5000;
  WhitePointFromTemp(5000, w5000);
  EXPECT_NEAR(w5000.x, 0.345741, 2e-6);
  EXPECT_NEAR(w5000.y, 0.358666, 2e-6);

  // Points far from every named white take the Robertson branch.
  const float points[][2] = {{0.45f, 0.41f}, {0.40f, 0.39f}, {0.38f, 0.37f}, {0.50f, 0.415f}, {0.33f, 0.36f}};
  for (const auto& p : points) {
    const double T = refRobertson(p[0], p[1]);
    ASSERT_GT(T, 0);
    EXPECT_EQ(IlluminantName(p[0], p[1]), QStringLiteral("%1K").arg(int(T + 0.5))) << p[0] << "," << p[1];
  }

  const D3 srcW{{0.9505, 1.0, 1.089}}, ill{{0.9642, 1.0, 0.8249}}, val{{0.3, 0.4, 0.5}};
  const D3 ref = mul(refAdaptation(srcW, ill), val);
  sCIEXYZ mine;
  ASSERT_TRUE(AdaptToIlluminant(mine, {0.9505f, 1.0f, 1.089f}, {0.9642f, 1.0f, 0.8249f}, {0.3f, 0.4f, 0.5f}));
  EXPECT_NEAR(mine.X, ref.v[0], 1e-5);
  EXPECT_NEAR(mine.Y, ref.v[1], 1e-5);
  EXPECT_NEAR(mine.Z, ref.v[2], 1e-5);
}

TEST(ColorMathReference, RGBColorantsAdaptedToD50) {
  // Primaries scaled so that they add up to the white, then Bradford to D50.
  const double wx = 0.3127, wy = 0.3290, prim[3][2] = {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}};
  M3 P;
  for (int j = 0; j < 3; ++j) {
    const D3 c = xyYToXYZd(prim[j][0], prim[j][1], 1.0);
    for (int i = 0; i < 3; ++i) P[i][j] = c.v[i];
  }
  const D3 white = xyYToXYZd(wx, wy, 1.0);
  const D3 s = mul(inv(P), white);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) P[i][j] *= s.v[j];
  const M3 ref = mul(refAdaptation(white, kD50), P);

  sMatrix3 m;
  ASSERT_TRUE(BuildRGBToXYZMatrix({0.3127f, 0.3290f, 1}, {{0.64f, 0.33f, 1}, {0.30f, 0.60f, 1}, {0.15f, 0.06f, 1}}, m));
  ASSERT_TRUE(AdaptMatrixToD50(m, {0.3127f, 0.3290f, 1}));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(m.m[i][j], ref[i][j], 1e-4) << i << "," << j;
}

// Every entry, forward and inverse, is the exact function at the entry's
// input rounded to 16 bits, give or take one unit.
struct ParametricCase {
  int type;
  std::vector<float> params;
};

const ParametricCase kParametric[] = {
    {1, {2.2f}},
    {2, {2.4f, 1.1f, -0.1f}},
    {3, {2.2f, 0.95f, 0.05f, 0.02f}},
    {4, {2.4f, 1 / 1.055f, 0.055f / 1.055f, 1 / 12.92f, 0.04045f}},
    // Continuous at d, so the inverse is defined everywhere.
    {5, {2.4f, 1 / 1.055f, 0.055f / 1.055f, 1 / 12.92f, 0.04045f, 0.01f, 0.01f}},
};

TEST(ColorMathReference, ParametricCurves) {
  for (const auto& c : kParametric)
    for (int sign : {1, -1}) {
      const int type = sign * c.type;
      const sToneCurve mine = BuildParametricCurve(4096, type, c.params.data());
      int worst = 0;
      for (int i = 0; i < 4096; ++i) {
        const int ref = word(refParametric(type, c.params, i / 4095.0) * 65535.0);
        worst = std::max(worst, std::abs(int(mine.table[size_t(i)]) - ref));
      }
      printf("type %d: %d\n", type, worst);
      EXPECT_LE(worst, 1) << "type " << type;
    }
}

TEST(ColorMathReference, ReverseAndJoin) {
  const float g = 2.2f;
  sToneCurve fwd = BuildParametricCurve(1024, 1, &g);
  fwd.table[500] = uint16_t(fwd.table[500] + 1); // force the tabulated reverse
  const sToneCurve rev = ReverseCurve(fwd, 4096);
  ASSERT_EQ(rev.type, 0);
  // Forward then reverse. Below a quarter of the range the 2.2 gamma is too
  // flat in 16 bits for any reverse to come within a few units.
  int worstMine = 0, worstNearZero = 0, worstTable = 0;
  for (int v = 0; v < 65536; v += 13) {
    const uint16_t y = curveEval16(fwd.domain(), uint16_t(v), fwd.table.data());
    const int back = curveEval16(rev.domain(), y, rev.table.data());
    if (v >= 16384 && v <= 57344)
      worstMine = std::max(worstMine, std::abs(back - v));
    else if (v < 16384)
      worstNearZero = std::max(worstNearZero, std::abs(back - v));
  }
  // The reverse's entries against the exact inverse of the piecewise-linear
  // forward table, above the flat start.
  for (int i = 1024; i < 4096; ++i)
    worstTable = std::max(worstTable, std::abs(int(rev.table[size_t(i)]) -
                                               int(word(tableInverse(fwd.table, i / 4095.0) * 65535.0))));
  printf("reverse round trip %d (mid range), near zero %d; entries against exact inverse %d\n", worstMine,
         worstNearZero, worstTable);
  EXPECT_LE(worstMine, 2);
  EXPECT_LE(worstTable, 2);

  // Join: second⁻¹(first(x)), against the same composition of the two
  // tables done in double and against the exact x^(2.2/1.8).
  const float g2 = 1.8f;
  const sToneCurve second = BuildParametricCurve(1024, 1, &g2);
  const sToneCurve join = JoinCurves(fwd, second);
  int worstJoin = 0, worstExact = 0;
  const double n = join.domain();
  for (int i = int(n * 48 / 255); i <= join.domain(); ++i) {
    const double x = i / n;
    const int m = join.table[size_t(i)];
    worstJoin = std::max(worstJoin, std::abs(m - int(word(tableInverse(second.table, tableAt(fwd.table, x)) * 65535))));
    worstExact = std::max(worstExact, int(std::lround(std::fabs(m - 65535 * std::pow(x, 2.2 / 1.8)))));
  }
  printf("join (%d entries): against table composition %d, against exact %d\n", join.entries(), worstJoin,
         worstExact);
  EXPECT_LE(worstJoin, 3);
  EXPECT_LE(worstExact, 4);
}

} // namespace
