// Grid restoration kernels against double-precision interpolation.
#include "cmm/GridLut.h"
#include "cmm/GridParams.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

using namespace Vorla::CMM;

namespace {

std::vector<uint16_t> randomTable(const sGridParams& p, std::mt19937& rng) {
  size_t n = 0;
  EXPECT_TRUE(sGridParams::sampleCount(p.points, p.inputs, p.outputs, n));
  std::vector<uint16_t> t(n);
  for (auto& v : t) v = uint16_t(rng());
  return t;
}

TEST(GridKernels, AxisPosition) {
  const auto a = Detail::axisPosition(2048, 32);
  EXPECT_EQ(a.k0, 1);
  EXPECT_EQ(a.f, 1);
  const auto b = Detail::axisPosition(2047, 32);
  EXPECT_EQ(b.k0, 0);
  EXPECT_EQ(b.f, 65505);
  const auto c = Detail::axisPosition(65535, 32);
  EXPECT_EQ(c.k0, 32);
  EXPECT_EQ(c.k1, 32);
  EXPECT_EQ(c.f, 0);
}

// Double-precision reference of the kernels' structure: linear on the leading
// inputs, tetrahedral (or trilinear) on the last three, linear for one input.
// It takes the cell and the 16.16 fraction from the kernels' own axis rule;
// the tetrahedral weights are fractions of 65535 as the kernel divides them.
double refValue(const sGridParams& p, const std::vector<uint16_t>& T, const uint16_t* in, int n, size_t base,
                int c, bool tetra) {
  const bool tetraStep = n == 3 && tetra;
  auto pos = [&](uint16_t v, int& k0, int& k1, double& f) {
    const auto a = Detail::axisPosition(v, p.domain);
    k0 = a.k0;
    k1 = a.k1;
    f = a.f / (tetraStep ? 65535.0 : 65536.0);
  };
  if (n == 1) {
    int k0, k1;
    double f;
    pos(in[0], k0, k1, f);
    const double lo = T[base + size_t(k0) * p.strides[0] + c], hi = T[base + size_t(k1) * p.strides[0] + c];
    return lo + (hi - lo) * f;
  }
  if (n == 3) {
    int k[3][2];
    double f[3];
    for (int i = 0; i < 3; ++i) pos(in[i], k[i][0], k[i][1], f[i]);
    auto C = [&](int a, int b, int d) {
      return double(T[base + size_t(k[0][a]) * p.strides[2] + size_t(k[1][b]) * p.strides[1] +
                      size_t(k[2][d]) * p.strides[0] + c]);
    };
    const double rx = f[0], ry = f[1], rz = f[2];
    if (!tetra) {
      const double a = C(0, 0, 0) + (C(1, 0, 0) - C(0, 0, 0)) * rx, b = C(0, 0, 1) + (C(1, 0, 1) - C(0, 0, 1)) * rx;
      const double d = C(0, 1, 0) + (C(1, 1, 0) - C(0, 1, 0)) * rx, e = C(0, 1, 1) + (C(1, 1, 1) - C(0, 1, 1)) * rx;
      const double g = a + (d - a) * ry, h = b + (e - b) * ry;
      return g + (h - g) * rz;
    }
    double c1, c2, c3;
    const double c0 = C(0, 0, 0);
    if (rx >= ry && ry >= rz) c1 = C(1, 0, 0) - c0, c2 = C(1, 1, 0) - C(1, 0, 0), c3 = C(1, 1, 1) - C(1, 1, 0);
    else if (rx >= rz && rz >= ry) c1 = C(1, 0, 0) - c0, c2 = C(1, 1, 1) - C(1, 0, 1), c3 = C(1, 0, 1) - C(1, 0, 0);
    else if (rz >= rx && rx >= ry) c1 = C(1, 0, 1) - C(0, 0, 1), c2 = C(1, 1, 1) - C(1, 0, 1), c3 = C(0, 0, 1) - c0;
    else if (ry >= rx && rx >= rz) c1 = C(1, 1, 0) - C(0, 1, 0), c2 = C(0, 1, 0) - c0, c3 = C(1, 1, 1) - C(1, 1, 0);
    else if (ry >= rz && rz >= rx) c1 = C(1, 1, 1) - C(0, 1, 1), c2 = C(0, 1, 0) - c0, c3 = C(0, 1, 1) - C(0, 1, 0);
    else c1 = C(1, 1, 1) - C(0, 1, 1), c2 = C(0, 1, 1) - C(0, 0, 1), c3 = C(0, 0, 1) - c0;
    return c0 + c1 * rx + c2 * ry + c3 * rz;
  }
  int k0, k1;
  double f;
  pos(in[0], k0, k1, f);
  const double lo = refValue(p, T, in + 1, n - 1, base + size_t(k0) * p.strides[n - 1], c, true);
  const double hi = refValue(p, T, in + 1, n - 1, base + size_t(k1) * p.strides[n - 1], c, true);
  return lo + (hi - lo) * f;
}

// tolerance: one unit for one and three inputs. Above three, the tetrahedral
// slices truncate toward zero (up to one unit off for a negative Rest) and
// every further level rounds once more (half a unit each), so the bound grows
// by half a unit per input: 2 for four to seven inputs and 3 for eight.
struct KernelCase {
  int inputs, points, outputs;
  bool tetrahedral;
  int tolerance;
};

// Each case: corner and node inputs reproduce the node samples exactly, and
// random inputs stay within the case's tolerance of the double result.
TEST(GridKernels, NodesExactAndRandomInputsNearReference) {
  const KernelCase cases[] = {{1, 16, 3, false, 1}, {1, 256, 1, false, 1}, {3, 6, 3, false, 1},
                              {3, 18, 4, true, 1},  {3, 33, 3, true, 1},   {4, 6, 3, true, 2},
                              {5, 4, 3, true, 2},   {6, 4, 4, true, 2},    {7, 4, 2, true, 2},
                              {8, 4, 3, true, 3}};
  std::mt19937 rng(3);
  for (const auto& kc : cases) {
    SCOPED_TRACE(testing::Message() << kc.inputs << " inputs, " << kc.points << " points");
    sGridParams p;
    p.set(kc.points, kc.inputs, kc.outputs, kc.tetrahedral);
    const std::vector<uint16_t> T = randomTable(p, rng);
    const InterpKernel k = sGridParams::SelectKernel(p);
    ASSERT_NE(k, nullptr);
    uint16_t in[8], out[16];
    // Nodes: every axis at a node input. Inner node inputs i · 65535 / D are
    // whole numbers only when D divides 65535; other grids are checked at
    // their corners (0 and 65535).
    const int D = p.domain;
    const bool innerNodes = 65535 % D == 0;
    for (int trial = 0; trial < 200; ++trial) {
      size_t offset = 0;
      for (int i = 0; i < kc.inputs; ++i) {
        const int node = trial < 2 || !innerNodes ? (rng() % 2 ? 0 : D) : int(rng() % uint32_t(D + 1));
        in[i] = uint16_t(std::lround(node * 65535.0 / D));
        offset += size_t(node) * p.strides[kc.inputs - 1 - i];
      }
      k(p, in, out, T.data());
      for (int c = 0; c < kc.outputs; ++c) ASSERT_EQ(out[c], T[offset + c]) << "trial " << trial;
    }
    int worst = 0;
    for (int trial = 0; trial < 3000; ++trial) {
      for (int i = 0; i < kc.inputs; ++i) in[i] = uint16_t(rng());
      k(p, in, out, T.data());
      for (int c = 0; c < kc.outputs; ++c) {
        const double r = refValue(p, T, in, kc.inputs, 0, c, kc.tetrahedral);
        worst = std::max(worst, int(std::lround(std::fabs(out[c] - r))));
      }
    }
    EXPECT_LE(worst, kc.tolerance);
  }
}

TEST(GridKernels, TetrahedralDiagonalAndRounding) {
  sGridParams p;
  p.set(2, 3, 1, true);
  // Cell corners: C000 = 1000, C111 = 999, the others far away. Equal
  // fractions follow the main diagonal whichever case is taken.
  std::vector<uint16_t> T = {1000, 50000, 3, 60000, 7000, 1, 40000, 999};
  const uint16_t in[3] = {39999, 39999, 39999}; // fraction 40000 on each axis
  uint16_t out[1];
  sGridParams::Interp3Tetrahedral(p, in, out, T.data());
  // Rest = −40000: truncation toward zero keeps c0 (a floor would give 999).
  EXPECT_EQ(out[0], 1000);
  T[7] = 31000;
  sGridParams::Interp3Tetrahedral(p, in, out, T.data());
  EXPECT_EQ(out[0], 1000 + (30000 * 40000 + 32767) / 65535);
}

TEST(GridKernels, FourInputsAtZeroEqualTheFirstSlice) {
  std::mt19937 rng(9);
  sGridParams p4, p3;
  p4.set(7, 4, 3, false); // the switch does not matter for four inputs
  p3.set(7, 3, 3, true);
  const std::vector<uint16_t> T = randomTable(p4, rng);
  for (int trial = 0; trial < 500; ++trial) {
    const uint16_t in4[4] = {0, uint16_t(rng()), uint16_t(rng()), uint16_t(rng())};
    uint16_t a[3], b[3];
    sGridParams::Interp4(p4, in4, a, T.data());
    sGridParams::Interp3Tetrahedral(p3, in4 + 1, b, T.data());
    ASSERT_EQ(std::vector<uint16_t>(a, a + 3), std::vector<uint16_t>(b, b + 3));
  }
}

} // namespace
