// cLUT: set-up, limits, evaluator forms, Lab and matrix stages, sharing.
#include "cmm/FixedPoint.h"
#include "cmm/GridLut.h"
#include "cmm/LutEvaluators.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

using namespace Vorla::CMM;

namespace {

// Checks that a lookup table with optional stages gives the same result whichever evaluator runs
// it, and that its setters keep stages and data in step. Setters fill curves, matrices and grid
// and update the stage bits; Eval16 then runs the chosen form, which is compared bit for bit with
// evalLutGeneral. Code that changes the stage bits by hand must have the evaluator selected again,
// through SelectEvaluator or a later setter. Random data comes from fixed seeds, so a failure can
// be repeated.
void fillRandom(cLUT& t, std::mt19937& rng) {
  for (auto& v : t.gridTable) v = uint16_t(rng());
}

// SetCurves gets a bare pointer without a length, so sixteen curves are supplied, enough for the
// largest accepted channel count. The curve parameter lies between 0.50 and 2.49.
std::vector<sToneCurve> randomCurves(std::mt19937& rng, int entries) {
  std::vector<sToneCurve> c(16);
  for (auto& k : c) {
    const float g = 0.5f + float(rng() % 200) / 100.0f;
    k = BuildParametricCurve(entries, 1, &g);
  }
  return c;
}

// `message` tells the two kinds of refusal apart: an unsupported input count is logged, while a
// bad point count, output count or size is refused silently.
struct Refused {
  const char* what;
  int points, inputs, outputs;
  bool message;
};

TEST(GridLut, RefusedGridsStayInvalidWithoutAllocating) {
  // The last rows test the size limit. (2^20 + 1) · 16 is just 16 samples over 2^24, while 255^8 ·
  // 3 and 65535^8 · 16 exceed 64 bits, where a wrapped product could pass for a small one.
  const Refused cases[] = {
      {"2 inputs", 17, 2, 3, true},  {"0 inputs", 17, 0, 3, true},     {"9 inputs", 3, 9, 3, true},
      {"1 point", 1, 3, 3, false},   {"17 outputs", 3, 3, 17, false},  {"0 outputs", 3, 3, 0, false},
      {"too large", 255, 8, 3, false}, {"2^24 + 16", (1 << 20) + 1, 1, 16, false},
      {"overflow", 65535, 8, 16, false},
  };
  for (const auto& c : cases) {
    TestSupport::LogCapture log("lib.cmm");
    cLUT t(c.points, c.inputs, c.outputs, true);
    EXPECT_FALSE(t.isValid()) << c.what;
    // Capacity, unlike size, would also reveal a table that was allocated and then cleared.
    EXPECT_EQ(t.gridTable.capacity(), 0u) << c.what;
    if (c.message) {
      EXPECT_EQ(log.criticals(), QStringList{QStringLiteral("Unsupported restoration (%1 channels)\n").arg(c.inputs)})
          << c.what;
    } else {
      EXPECT_TRUE(log.criticals().isEmpty()) << c.what;
    }
  }
  // The largest accepted size still works.
  cLUT big(1 << 20, 1, 16, false);
  // 2^20 points with 16 outputs make exactly 2^24 samples, so the limit itself is accepted.
  EXPECT_TRUE(big.isValid());
}

TEST(GridLut, NoGridPassesInputsThrough) {
  cLUT t(0, 3, 4, false);
  ASSERT_TRUE(t.isValid());
  EXPECT_EQ(t.stages, 0u);
  const uint16_t in[3] = {1, 2, 3};
  uint16_t out[4] = {9, 9, 9, 9};
  t.Eval16(in, out);
  // The fourth output has no matching input and is written as 0, not left at 9.
  EXPECT_EQ(std::vector<uint16_t>(out, out + 4), (std::vector<uint16_t>{1, 2, 3, 0}));
}

TEST(GridLut, SpecialisedFormsEqualTheGeneralChain) {
  std::mt19937 rng(21);
  const int counts[] = {1, 3, 4};
  uint16_t in[16], a[16], b[16];
  for (int ni : counts)
    for (int no : counts) {
      SCOPED_TRACE(testing::Message() << ni << " → " << no);
      cLUT pass(0, ni, no, false);
      // Nine points keep the four-input grid small: 9^4 · 4 = 26244 samples.
      cLUT curvesGrid(ni == 1 ? 33 : 9, ni, no, true);
      fillRandom(curvesGrid, rng);
      const auto curves = randomCurves(rng, 256);
      curvesGrid.SetCurves(1, curves.data());
      ASSERT_EQ(curvesGrid.stages, uint32_t(StageInputCurves | StageGrid));
      for (int trial = 0; trial < 300; ++trial) {
        for (auto& v : in) v = uint16_t(rng());
        for (cLUT* t : {&pass, &curvesGrid}) {
          t->Eval16(in, a);
          Detail::evalLutGeneral(*t, in, b);
          ASSERT_EQ(std::vector<uint16_t>(a, a + no), std::vector<uint16_t>(b, b + no));
        }
      }
    }

  // General-chain forms, for random combinations of stages.

  const int pairs[][2] = {{3, 3}, {3, 4}, {4, 3}, {4, 4}};
  for (int trial = 0; trial < 200; ++trial) {
    const int ni = pairs[trial % 4][0], no = pairs[trial % 4][1];
    cLUT t(9, ni, no, trial % 2 == 0);
    fillRandom(t, rng);
    // Each tested bit of `pick` switches one feature on or off independently, so the trials mix
    // stages freely.
    const uint32_t pick = rng();
    int32_t m[9];
    int32_t off[3];
    // Coefficients run from −0.5 to just under 1.5, with 65536 for 1.0, so that sums can leave the
    // 16-bit range at both ends and exercise the clamps.
    for (auto& v : m) v = int32_t(rng() % 131072) - 32768;
    for (auto& v : off) v = int32_t(rng() % 8192) - 4096;
    if (pick & 1) t.SetMatrix(StageInputMatrix, m);
    if (pick & 2) t.SetMatrix(StagePreMatrix, m, off);
    if (pick & 4) t.SetMatrix(StagePostMatrix, m, off);
    // Gives 2 to 1025 entries; a curve needs at least two to have a segment to interpolate.
    const auto curves = randomCurves(rng, 1 + int(rng() % 1024) + 1);
    for (int kind = 1; kind <= 4; ++kind)
      if (pick & (8u << kind)) t.SetCurves(kind, curves.data());
    if (pick & 512) t.SetGrid(0, ni, no, false);
    if (pick & 1024) t.stages |= LabLegacyIn;
    if (pick & 2048) t.stages |= LabLegacyOut;
    t.labMatrixMode = uint8_t((pick >> 12) & 1);
    // The flags above were set directly in `stages`, so the form chosen by the last setter may no
    // longer fit.
    t.SelectEvaluator();
    ASSERT_TRUE(t.isValid());
    // Lab flags alone select the pass-through, which applies neither
    // conversion (checked on its own below).
    if ((t.stages & ~uint32_t(LabLegacyIn | LabLegacyOut)) == 0) continue;
    for (int k = 0; k < 50; ++k) {
      for (auto& v : in) v = uint16_t(rng());
      t.Eval16(in, a);
      Detail::evalLutGeneral(t, in, b);
      ASSERT_EQ(std::vector<uint16_t>(a, a + no), std::vector<uint16_t>(b, b + no)) << "stages " << t.stages;
    }
  }
}

TEST(GridLut, SetMatrixAndOffsets) {
  cLUT t(0, 3, 3, false);
  const int32_t zero[3] = {0, 0, 0}, some[3] = {5, 0, 0}, other[3] = {7, 8, 9};
  // An identity matrix with zero offsets does nothing, so no stage is set for it; a single nonzero
  // offset is enough to keep one.
  t.SetMatrix(StagePreMatrix, FixedIdentity, zero);
  EXPECT_EQ(t.stages, 0u);
  t.SetMatrix(StagePreMatrix, FixedIdentity, some);
  EXPECT_EQ(t.stages, uint32_t(StagePreMatrix));
  EXPECT_EQ(t.preOffset[0], 5);
  t.SetMatrix(StagePostMatrix, FixedIdentity, other);
  EXPECT_EQ(t.postOffset[2], 9);
  EXPECT_EQ(t.preOffset[0], 5);
  // Going back to the neutral matrix must clear the old offset as well as the stage bit, and must
  // leave the post matrix alone.
  t.SetMatrix(StagePreMatrix, FixedIdentity, zero);
  EXPECT_EQ(t.stages, uint32_t(StagePostMatrix));
  EXPECT_EQ(t.preOffset[0], 0);

  // 6/65536 ≈ 0.00009 off still counts as identity, 7/65536 ≈ 0.00011 does not.
  int32_t nearly[9] = {65542, 0, 0, 0, 65536, 0, 0, 0, 65536};
  t.SetMatrix(StageInputMatrix, nearly);
  EXPECT_FALSE(t.stages & StageInputMatrix);
  nearly[0] = 65543;
  t.SetMatrix(StageInputMatrix, nearly);
  EXPECT_TRUE(t.stages & StageInputMatrix);
  EXPECT_EQ(t.inputMatrix[0], 65543);
}

TEST(GridLut, SetCurvesAndSetGrid) {
  cLUT t(5, 3, 3, true);
  sToneCurve c[3];
  // The lengths differ on purpose: the first curve has 3 entries and sets the length for the
  // group, so the 2-entry and 4-entry curves both end up with 3.
  c[0].table = {0, 30000, 65535};
  c[1].table = {0, 65535};
  c[2].table = {0, 10000, 20000, 65535};
  t.SetCurves(3, c);
  EXPECT_EQ(t.preCurves.entries, 3);
  EXPECT_EQ(t.preCurves.domain, 2);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(t.preCurves.curves[i].entries(), 3) << i;
  EXPECT_EQ(t.preCurves.curves[0].table[1], 30000);
  EXPECT_TRUE(t.preCurves.curves[3].table.empty());

  for (size_t i = 0; i < t.gridTable.size(); ++i) t.gridTable[i] = uint16_t(i + 1);
  const size_t old = t.gridTable.size();
  // Growing from 375 to 648 samples keeps the old ones at the same flat index and zeroes the rest.
  // They are not moved to their old nodes, so a caller has to refill the grid.
  t.SetGrid(6, 3, 3, true);
  ASSERT_EQ(t.gridTable.size(), size_t(6 * 6 * 6 * 3));
  for (size_t i = 0; i < old; ++i) ASSERT_EQ(t.gridTable[i], uint16_t(i + 1));
  for (size_t i = old; i < t.gridTable.size(); ++i) ASSERT_EQ(t.gridTable[i], 0);
  t.SetGrid(0, 3, 3, true);
  EXPECT_FALSE(t.stages & StageGrid);
  EXPECT_TRUE(t.gridTable.empty());
}

TEST(GridLut, LabEncodingsAndMatrixClamps) {
  cLUT t(0, 3, 3, false);
  t.stages |= LabLegacyIn;
  t.SetMatrix(StagePreMatrix, FixedIdentity, std::array<int32_t, 3>{1, 0, 0}.data()); // forces the chain
  uint16_t out[3];
  // Input conversion scales by 257/256: 0xFF00 becomes 0xFFFF, 0x8000 becomes 0x8080, and 0xFFFF
  // saturates.
  const uint16_t a[3] = {0xFF00, 0xFFFF, 0x8000};
  t.Eval16(a, out);
  EXPECT_EQ(out[0], 0xFFFF);
  EXPECT_EQ(out[1], 0xFFFF);
  EXPECT_EQ(out[2], 0x8080);

  cLUT o(0, 3, 3, false);
  o.stages |= LabLegacyOut;
  o.SetMatrix(StagePostMatrix, FixedIdentity, std::array<int32_t, 3>{1, 0, 0}.data());
  // The output direction scales by 256/257, so 0x8000 drops to 0x7F80.
  const uint16_t b[3] = {0xFFFF, 0x8000, 0};
  o.Eval16(b, out);
  EXPECT_EQ(out[0], 0xFF00);
  EXPECT_EQ(out[1], 0x7F80);
  EXPECT_EQ(out[2], 0);
  // The pass-through form applies neither conversion.
  cLUT p(0, 3, 3, false);
  p.stages |= LabLegacyOut | LabLegacyIn;
  p.SelectEvaluator();
  p.Eval16(b, out);
  EXPECT_EQ(out[0], 0xFFFF);

  // Mode 1: a second channel of 0x7FFF enters the matrix as 0.
  cLUT m(0, 3, 3, false);
  // Exchanges the first two channels, so the first output shows what the matrix received as its
  // second input.
  const int32_t swap12[9] = {0, 65536, 0, 65536, 0, 0, 0, 0, 65536};
  m.SetMatrix(StageInputMatrix, swap12);
  m.labMatrixMode = 1;
  const uint16_t c[3] = {1000, 0x7FFF, 0x9000};
  m.Eval16(c, out);
  EXPECT_EQ(out[0], 0);
  // The mode takes effect at the next Eval16, without another SelectEvaluator.
  m.labMatrixMode = 0;
  m.Eval16(c, out);
  EXPECT_EQ(out[0], 0x7FFF);
  EXPECT_EQ(out[1], 1000);

  // Results below 0 and above full scale saturate.
  const int32_t neg[9] = {-65536, 0, 0, 0, 131072, 0, 0, 0, 65536};
  // The rows scale by −1, 2 and 1: −1000 clamps to 0, 80000 clamps to 65535, and 5 passes
  // unchanged.
  m.SetMatrix(StageInputMatrix, neg);
  const uint16_t d[3] = {1000, 40000, 5};
  m.Eval16(d, out);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 65535);
  EXPECT_EQ(out[2], 5);
}

TEST(GridLut, CopiesAreIndependentAndEvaluationIsShared) {
  std::mt19937 rng(4);
  cLUT t(17, 3, 3, true);
  fillRandom(t, rng);
  const auto curves = randomCurves(rng, 512);
  t.SetCurves(1, curves.data());
  t.SetCurves(2, curves.data());
  cLUT copy(t);
  EXPECT_TRUE(copy.inputCurves.curves[3].table.empty());
  // Flipping every bit is certain to change the value, so equality afterwards could only mean
  // shared storage.
  copy.gridTable[0] ^= 0xFFFF;
  copy.inputCurves.curves[0].table[10] ^= 0xFFFF;
  EXPECT_NE(copy.gridTable[0], t.gridTable[0]);
  EXPECT_NE(copy.inputCurves.curves[0].table[10], t.inputCurves.curves[0].table[10]);
  cLUT assigned;
  assigned = t;
  EXPECT_EQ(assigned.gridTable, t.gridTable);
  cLUT swapped;
  // The empty table's state moves into `assigned`, which therefore becomes invalid.
  swapped.Swap(assigned);
  EXPECT_FALSE(assigned.isValid());
  EXPECT_TRUE(swapped.isValid());

  std::vector<std::array<uint16_t, 3>> inputs(20000), expect(20000);
  for (auto& v : inputs) v = {uint16_t(rng()), uint16_t(rng()), uint16_t(rng())};
  // The expected values are computed before any thread starts. The threads then share `t` without
  // a lock, so an evaluator that kept scratch data in the table would show up as mismatches.
  for (size_t i = 0; i < inputs.size(); ++i) t.Eval16(inputs[i].data(), expect[i].data());
  std::vector<std::thread> threads;
  std::atomic<int> mismatches{0};
  for (int k = 0; k < 8; ++k)
    threads.emplace_back([&] {
      uint16_t out[3];
      for (size_t i = 0; i < inputs.size(); ++i) {
        t.Eval16(inputs[i].data(), out);
        if (!std::equal(out, out + 3, expect[i].begin())) ++mismatches;
      }
    });
  // The threads refer to locals of this test, so they must be finished before the count is read
  // and those locals are destroyed.
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
}

} // namespace
