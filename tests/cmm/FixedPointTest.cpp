// Fixed-point helpers: s15.16 product, curve lookups, matrix tolerance.
#include "cmm/FixedPoint.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

using namespace Vorla::CMM;

namespace {

TEST(FixedPoint, MatrixMulFloorsAfterRounding) {
  // Unit coefficients make each row sum visible: −32769 → −1, −32768 → 0.
  const int32_t unit[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  int32_t out[3];
  const int32_t a[3] = {-32769, -32768, 32768};
  fixedMatrixMul(out, unit, a);
  EXPECT_EQ(out[0], -1);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 1);
  // Sums are formed in 64 bits and not clamped.
  const int32_t big[9] = {0x7FFFFFFF, 0x7FFFFFFF, 0, 0, 0, 0, -65536, 0, 0};
  const int32_t in[3] = {32768, 32768, 0};
  fixedMatrixMul(out, big, in);
  EXPECT_EQ(out[0], int32_t((int64_t(0x7FFFFFFF) * 65536 + 32768) >> 16));
  EXPECT_EQ(out[2], -32768);
}

TEST(FixedPoint, MatrixNearlyEqual) {
  int32_t m[9] = {65542, 0, 0, 0, 65542, 0, 0, 0, 65542};
  EXPECT_TRUE(matrixNearlyEqual(m, FixedIdentity, 1e-4f));
  m[4] = 65543;
  EXPECT_FALSE(matrixNearlyEqual(m, FixedIdentity, 1e-4f));
}

// The 16.16 position rule and the 64-bit products, done independently.
uint16_t referenceEval(const std::vector<uint16_t>& t, uint16_t v) {
  const int64_t D = int64_t(t.size()) - 1;
  if (v == 65535) return t[size_t(D)];
  const __int128 a = __int128(v) * D;
  const __int128 p = a + (a + 32767) / 65535;
  const int64_t k = int64_t(p >> 16), r = int64_t(p & 0xFFFF);
  const int64_t diff = int64_t(t[size_t(k + 1)]) - t[size_t(k)];
  const int64_t num = diff * r + 32768;
  const int64_t fl = num >= 0 ? num / 65536 : -((-num + 65535) / 65536);
  return uint16_t(t[size_t(k)] + fl);
}

TEST(FixedPoint, ForwardLookupStaysInsideTheTable) {
  // Exactly 256 entries on the heap, so ASan sees any read past the end.
  std::unique_ptr<uint16_t[]> t(new uint16_t[256]);
  for (int i = 0; i < 256; ++i) t[size_t(i)] = uint16_t(i * 200);
  EXPECT_EQ(curveEval16(255, 65535, t.get()), 255 * 200);
  const uint16_t v = curveEval16(255, 65534, t.get());
  EXPECT_GE(v, 254 * 200);
  EXPECT_LE(v, 255 * 200);
  int32_t wide = -1;
  curveEval32(&wide, 255, 65534, t.get());
  EXPECT_EQ(wide, v);
}

TEST(FixedPoint, DescendingAndLongTablesMatchReference) {
  std::vector<uint16_t> down(4096);
  for (int i = 0; i < 4096; ++i) down[size_t(i)] = uint16_t(65535 - (int64_t(i) * 65535) / 4095);
  for (int v = 0; v < 65536; v += 7)
    ASSERT_EQ(curveEval16(4095, uint16_t(v), down.data()), referenceEval(down, uint16_t(v))) << v;

  std::mt19937 rng(5);
  std::vector<uint16_t> longTable(65530);
  uint32_t acc = 0;
  for (auto& e : longTable) {
    acc = std::min<uint32_t>(65535, acc + rng() % 3);
    e = uint16_t(acc);
  }
  for (int v = 0; v < 65536; ++v)
    ASSERT_EQ(curveEval16(65529, uint16_t(v), longTable.data()), referenceEval(longTable, uint16_t(v))) << v;
}

TEST(FixedPoint, ReverseLookup) {
  std::vector<uint16_t> identity(256);
  for (int i = 0; i < 256; ++i) identity[size_t(i)] = uint16_t(i * 257);
  for (int v = 0; v < 65536; ++v) {
    const int r = curveEvalReverse16(255, uint16_t(v), identity.data());
    ASSERT_GE(r, v);
    ASSERT_LE(r, v + 2) << v;
  }

  // Leading zeros: 0 comes back at once.
  std::vector<uint16_t> zeros = {0, 0, 0, 0, 20000, 40000, 65535};
  EXPECT_EQ(curveEvalReverse16(6, 0, zeros.data()), 0);
  // Trailing run of 65535: the answer lies below the run.
  std::vector<uint16_t> poles(17);
  for (int i = 0; i < 17; ++i) poles[size_t(i)] = uint16_t(std::min(65535, i * 8192));
  const int r = curveEvalReverse16(16, 30000, poles.data());
  EXPECT_LT(r, (16 - 8) * 65535 / 16 + 1);
  EXPECT_NEAR(curveEval16(16, uint16_t(r), poles.data()), 30000, 2);
  // The segment that rises into the run (entries 7 to 8) is still searched.
  for (int v : {61440, 65000, 65535}) {
    const int top = curveEvalReverse16(16, uint16_t(v), poles.data());
    EXPECT_NEAR(curveEval16(16, uint16_t(top), poles.data()), v, 8) << v;
    EXPECT_LE(top, 8 * 65535 / 16 + 1) << v;
  }

  // A flat part returns the search position instead of dividing by the slope.
  std::vector<uint16_t> flat = {0, 30000, 30000, 30000, 65535};
  const int f = curveEvalReverse16(4, 30000, flat.data());
  EXPECT_EQ(curveEval16(4, uint16_t(f), flat.data()), 30000);
  const int g = curveEvalReverse16(4, 30001, flat.data());
  EXPECT_GE(g, 3 * 65535 / 4 - 2);
}

} // namespace
