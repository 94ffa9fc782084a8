// Tone curves: parametric and tabulated building, checksum, reversal,
// resampling, joining and the derived curve sets.
#include "cmm/FixedPoint.h"
#include "cmm/ToneCurve.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vorla::CMM;

namespace {

TEST(ToneCurve, ParametricGamma) {
  const float g = 2.2f;
  // The last argument points to the curve's parameters, and type 1 reads a single one, the
  // exponent. The other slots of params stay 0, which matters because the checksum covers the
  // whole array.
  const sToneCurve c = BuildParametricCurve(4096, 1, &g);
  ASSERT_EQ(c.entries(), 4096);
  EXPECT_EQ(c.table.front(), 0);
  EXPECT_EQ(c.table.back(), 65535);
  EXPECT_EQ(c.type, 1);
  EXPECT_EQ(c.params[0], 2.2f);
  EXPECT_EQ(c.params[1], 0.0f);
  // A curve built from a formula carries the checksum of its own contents. Curves without a usable
  // formula have type 0 and checksum 0, as the reversal and resampling cases below show.
  EXPECT_EQ(c.checksum, CurveChecksum(c));
  EXPECT_NE(c.checksum, 0u);
  const float one = 1.0f;
  // A request for 70000 entries yields 65530, so the length is capped without an error. Callers
  // must size their work by entries(), not by the number they asked for.
  EXPECT_EQ(BuildParametricCurve(70000, 1, &one).entries(), 65530);
}

// The register, written once more bit by bit from its description, on a
// known byte string: type 1, g = 1, nothing else, two entries 0 and 65535.
TEST(ToneCurve, ChecksumIsTheBitSerialRegister) {
  sToneCurve c;
  c.type = 1;
  c.params[0] = 1.0f;
  c.table = {0, 65535};
  std::vector<uint8_t> bytes;
  auto put = [&](const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  };
  // Order and widths are part of the checksum's definition: 4 bytes of type, 40 of parameters, 4
  // of entry count, then 2 bytes per entry, here 52 bytes in host byte order.
  put(&c.type, 4);
  put(c.params, 40);
  int32_t n = 2;
  put(&n, 4);
  put(c.table.data(), 4);
  uint32_t reg = 0xFFFFFFFF;
  for (uint8_t byte : bytes)
    for (int bit = 7; bit >= 0; --bit) {
      // The top bit must be saved before the shift drops it. Message bits enter at the bottom and
      // no zero bits follow them, so the last 32 bits never reach the feedback, and the result
      // differs from a CRC that appends zeros.
      const bool top = reg & 0x80000000u;
      reg = (reg << 1) | ((byte >> bit) & 1);
      if (top) reg ^= 0x04C11DB7;
    }
  EXPECT_EQ(CurveChecksum(c), ~reg);
}

TEST(ToneCurveDeathTest, UnsupportedTypeIsFatal) {
  const float p[7] = {1, 1, 0, 0, 0, 0, 0};
  // The message prints the type less one, so 0 is reported as -1 and 6 as 5.
  EXPECT_DEATH(BuildParametricCurve(16, 0, p), "Unsupported parametric curve type=-1");
  EXPECT_DEATH(BuildParametricCurve(16, 6, p), "Unsupported parametric curve type=5");
  // Without entries nothing is evaluated, so nothing is fatal.
  EXPECT_EQ(BuildParametricCurve(0, 6, p).entries(), 0);
}

TEST(ToneCurve, ReverseOfParametricAndEditedCurves) {
  const float p[5] = {2.4f, 1 / 1.055f, 0.055f / 1.055f, 1 / 12.92f, 0.04045f};
  sToneCurve c = BuildParametricCurve(1024, 4, p);
  const sToneCurve r = ReverseCurve(c);
  EXPECT_EQ(r.type, -4);
  // At least 4096 entries by default, whatever the source's length.
  EXPECT_EQ(r.entries(), 4096);
  EXPECT_EQ(ReverseCurve(BuildParametricCurve(8192, 4, p)).entries(), 8192);
  // Flipping one bit makes the stored checksum disagree with the table. The parameters then no
  // longer describe the curve, and reversal works from the table: the result has type 0 instead of
  // -4.
  c.table[100] ^= 1;
  const sToneCurve t = ReverseCurve(c, 512);
  EXPECT_EQ(t.type, 0);
  EXPECT_EQ(t.checksum, 0u);
  EXPECT_EQ(t.entries(), 512);
}

TEST(ToneCurve, Type5RoundTrip) {
  const float p[7] = {2.2f, 0.9f, 0.08f, 0.1f, 0.05f, 0.02f, 0.01f};
  const sToneCurve fwd = BuildParametricCurve(4096, 5, p);
  const sToneCurve inv = BuildParametricCurve(4096, -5, p);
  EXPECT_EQ(inv.params[6], 0.01f);
  // Inputs above the curve's start (e at x = d) come back within the
  // precision of the two 4096-entry tables.
  for (int v = 4000; v < 65536; v += 97) {
    // Neighbouring entries of a 4096-entry table lie about 16 codes apart (65535 / 4095), so the
    // tolerance of 40 allows about two and a half entries of error over both lookups.
    const uint16_t y = curveEval16(fwd.domain(), uint16_t(v), fwd.table.data());
    const uint16_t x = curveEval16(inv.domain(), y, inv.table.data());
    EXPECT_NEAR(x, v, 40) << v;
  }
}

TEST(ToneCurve, TabulatedAndMonotonic) {
  const float m = 2.0f;
  // The second argument is the value that maps to 65535. Half of it gives 32767.5, rounded up to
  // 32768; -3 is clamped to 0 and twice the maximum to 65535.
  const sToneCurve c = BuildTabulatedCurve({-3.0f, 0.5f * m, m, 2 * m}, m);
  EXPECT_EQ(c.table, (std::vector<uint16_t>{0, 32768, 65535, 65535}));
  EXPECT_EQ(c.type, 0);
  sToneCurve t;
  // Equal neighbours are allowed, so 5, 5 passes and only the final fall to 3 fails.
  t.table = {0, 5, 5, 3};
  EXPECT_FALSE(IsMonotonic(t));
  t.table = {0, 5, 5, 6};
  EXPECT_TRUE(IsMonotonic(t));
  t.table = {7};
  EXPECT_TRUE(IsMonotonic(t));
  EXPECT_FALSE(HasFullRange(t));
  t.table = {0, 65535};
  EXPECT_TRUE(HasFullRange(t));
}

TEST(ToneCurve, LimitLowEndSlope) {
  const float g = 0.3f; // a steep start
  sToneCurve c = BuildParametricCurve(4096, 1, &g);
  const sToneCurve before = c;
  LimitLowEndSlope(c);
  EXPECT_EQ(c.table[81], before.table[81]);
  EXPECT_EQ(c.table[0], 0);
  // Entries below 81 are replaced by a straight line from 0 to entry 81, so entry 40 becomes 40/81
  // of that value, rounded to nearest. The next check makes sure the curve really was changed
  // there.
  EXPECT_EQ(c.table[40], uint16_t(std::floor(40.0 * before.table[81] / 81 + 0.5)));
  EXPECT_NE(c.table[40], before.table[40]);
  for (int i = 82; i < 4096; ++i) ASSERT_EQ(c.table[size_t(i)], before.table[size_t(i)]);
  sToneCurve shortCurve = BuildParametricCurve(49, 1, &g);
  const sToneCurve shortBefore = shortCurve;
  LimitLowEndSlope(shortCurve);
  EXPECT_EQ(shortCurve.table, shortBefore.table);
}

TEST(ToneCurve, ResampleJoinAndDerivedSets) {
  const float g = 2.2f;
  sToneCurve c = BuildParametricCurve(256, 1, &g);
  ResampleCurve(c, 4096);
  EXPECT_EQ(c.entries(), 4096);
  EXPECT_EQ(c.type, 0);
  EXPECT_EQ(c.checksum, 0u);
  EXPECT_EQ(c.table.back(), 65535);

  // Joining a curve with itself must give the identity. Entry i of 256 then stands for i * 257,
  // since 255 * 257 = 65535, and the tolerance is about half of one such step.
  const sToneCurve joined = JoinCurves(BuildParametricCurve(1024, 1, &g), BuildParametricCurve(1024, 1, &g));
  ASSERT_EQ(joined.entries(), 256);
  EXPECT_EQ(joined.type, 0);
  // The dark end of a 2.2 gamma is flat in 16 bits, so it cannot come back.
  for (int i = 32; i < 256; ++i) EXPECT_NEAR(joined.table[size_t(i)], i * 257, 130) << i;

  const auto lab = LabPrelinearizationCurves();
  for (const auto& k : lab) EXPECT_EQ(k.entries(), 257);
  // The first curve rises by 257 per entry and reaches 65535 at entry 255 already, so entry 256
  // repeats it. The other two hold 32768 at entry 128, where steps of 257 would give 32896.
  EXPECT_EQ(lab[0].table[255], 65280 + 255);
  EXPECT_EQ(lab[0].table[256], 65535);
  EXPECT_EQ(lab[0].table[1], 257);
  EXPECT_EQ(lab[1].table[128], 32768);
  EXPECT_EQ(lab[2].table, lab[1].table);

  sToneCurve lstar;
  lstar.table = {0, 65535};
  const auto xyz = LstarCurveToXYZCurves(lstar);
  for (const auto& k : xyz) {
    EXPECT_EQ(k.entries(), 4096);
    EXPECT_EQ(k.table.front(), 0);
    EXPECT_EQ(k.table.back(), 65535);
  }
}

} // namespace
