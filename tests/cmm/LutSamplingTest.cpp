// Grid sampling, node patching and reverse evaluation.
#include "cmm/ColorMath.h"
#include "cmm/GridLut.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vorla::CMM;

namespace {

// State that the record callback fills: the inputs of each visited node, in order. With stopAt at
// -1 the size never equals it, so sampling runs to the end.
struct Recorder {
  std::vector<std::array<uint16_t, 3>> inputs;
  int stopAt = -1;
};

// Returning 0 asks Sample to stop. The first output receives the visit count, starting at 1, so a
// table entry tells when its node was visited.
int32_t record(const uint16_t* in, uint16_t* out, void* cargo) {
  auto* r = static_cast<Recorder*>(cargo);
  if (int(r->inputs.size()) == r->stopAt) return 0;
  r->inputs.push_back({in[0], in[1], in[2]});
  out[0] = uint16_t(r->inputs.size());
  return 1;
}

TEST(LutSampling, VisitsEveryNodeLastAxisFastest) {
  cLUT t(33, 3, 3, true);
  Recorder r;
  ASSERT_TRUE(t.Sample(&record, &r, t.stages));
  ASSERT_EQ(r.inputs.size(), 35937u);
  // Nodes of a 33-point axis lie 65535 / 32 apart, rounded: node 1 is 2048 and node 16 is 32768.
  // Index 33 is the first with a step on the middle axis.
  EXPECT_EQ(r.inputs[1], (std::array<uint16_t, 3>{0, 0, 2048}));
  EXPECT_EQ(r.inputs[16], (std::array<uint16_t, 3>{0, 0, 32768}));
  EXPECT_EQ(r.inputs[33], (std::array<uint16_t, 3>{0, 2048, 0}));
  EXPECT_EQ(r.inputs.back(), (std::array<uint16_t, 3>{65535, 65535, 65535}));
  EXPECT_EQ(t.gridTable[3], 2); // second node's first output

  cLUT inspect(5, 3, 3, true);
  const auto before = inspect.gridTable;
  Recorder r2;
  // In inspect-only mode the callback still runs and writes its output, but the table must keep
  // its contents.
  ASSERT_TRUE(inspect.Sample(&record, &r2, inspect.stages | SampleInspectOnly));
  EXPECT_EQ(inspect.gridTable, before);

  cLUT stop(5, 3, 3, true);
  Recorder r3;
  // Ten nodes are filled with 1 to 10 before the eleventh call returns 0; node 10 keeps its
  // initial 0 and Sample reports failure.
  r3.stopAt = 10;
  EXPECT_FALSE(stop.Sample(&record, &r3, stop.stages));
  EXPECT_EQ(stop.gridTable[9 * 3], 10);
  EXPECT_EQ(stop.gridTable[10 * 3], 0);

  cLUT none(0, 3, 3, false);
  Recorder r4;
  EXPECT_TRUE(none.Sample(&record, &r4, 0));
  EXPECT_TRUE(r4.inputs.empty());
}

TEST(LutSampling, CurvesAreReversedForTheCallback) {
  cLUT t(3, 3, 3, true);
  sToneCurve c[3];
  const float g = 2.0f;
  for (auto& k : c) k = BuildParametricCurve(256, 1, &g);
  t.SetCurves(1, c);
  Recorder r;
  ASSERT_TRUE(t.Sample(&record, &r, t.stages));
  // Node 1 of 3 stands for 32768; the callback sees the input that the
  // square curve maps there, about 65535 · sqrt(0.5).
  EXPECT_NEAR(r.inputs[1][2], 46341, 3);
  EXPECT_EQ(r.inputs[2][2], 65535);
}

TEST(LutSampling, PatchHitsOnlyExactNodes) {
  cLUT t(33, 3, 3, true);
  const uint16_t v[3] = {11, 22, 33};
  const uint16_t white[3] = {65535, 65535, 65535}, black[3] = {0, 0, 0}, mid[3] = {32768, 32768, 32768};
  t.PatchLUT(white, v, 3, 3);
  EXPECT_EQ(t.gridTable[t.gridTable.size() - 3], 11);
  EXPECT_EQ(t.gridTable.back(), 33);
  t.PatchLUT(black, v, 3, 3);
  EXPECT_EQ(t.gridTable[0], 11);
  auto before = t.gridTable;
  // 32768 · 32 / 65535 is 16.0002, so mid grey falls just beside node 16 and nothing may be
  // written.
  t.PatchLUT(mid, v, 3, 3);
  EXPECT_EQ(t.gridTable, before);
  {
    TestSupport::LogCapture log("lib.cmm");
    t.PatchLUT(mid, v, 3, 2);
    EXPECT_EQ(log.criticals(), QStringList{"(internal) 2 Channels are not supported on PatchLUT\n"});
    EXPECT_EQ(t.gridTable, before);
  }
  const uint16_t grey[3] = {2048, 2048, 2048};
  t.PatchLUT(grey, v, 0, 3);
  EXPECT_EQ(t.gridTable, before);
  sToneCurve c[3];
  for (auto& k : c) k.table = {0, 65535};
  t.SetCurves(1, c);
  t.PatchLUT(grey, v, 3, 3);
  EXPECT_EQ(t.gridTable, before);
}

// A smooth 3 → 3 table from device values to legacy 16-bit Lab.
cLUT smoothTable(int inputs) {
  cLUT t(9, inputs, 3, true);
  struct Fill {
    static int32_t f(const uint16_t* in, uint16_t* out, void* cargo) {
      const int n = *static_cast<int*>(cargo);
      const float r = in[0] / 65535.0f, g = in[1] / 65535.0f, b = in[2] / 65535.0f;
      const float k = n == 4 ? in[3] / 65535.0f : 0.0f;
      // The ranges stay inside the encoding, so nothing is clipped: L* runs from 5 to 95, a* from
      // -60 to 60 and b* from -50 to 60. The fourth channel only darkens, by up to half of the
      // first term.
      const sCIELab lab{90.0f * (0.5f * r + 0.3f * g + 0.2f * b) * (1.0f - 0.5f * k) + 5.0f, 60.0f * (r - g),
                        50.0f * (g - b) + 10.0f * r * r};
      FloatToLabEncoded(lab, out);
      return 1;
    }
  };
  int n = inputs;
  t.Sample(&Fill::f, &n, t.stages);
  return t;
}

TEST(LutSampling, EvalReverse) {
  {
    TestSupport::LogCapture log("lib.cmm");
    cLUT empty;
    uint16_t result[4] = {1, 2, 3, 4};
    const uint16_t target[4] = {30000, 32768, 32768, 0};
    // A table without data is refused: the return is 0, the result keeps its values, and only the
    // log tells this apart from a perfect match.
    EXPECT_EQ(empty.EvalReverse(target, result, result), 0.0f);
    EXPECT_EQ(log.criticals(), QStringList{"cLUT::EvalReverse, LUT is not valid\n"});
    EXPECT_EQ(result[0], 1);
    EXPECT_EQ(result[3], 4);
  }
  const cLUT t = smoothTable(3);
  const uint16_t source[3] = {30000, 20000, 40000};
  uint16_t target[4] = {0, 0, 0, 0};
  // The target comes from the table itself, so a solution is known to exist.
  t.Eval16(source, target);
  uint16_t result[4] = {0, 0, 0, 0};
  const uint16_t noHint[4] = {0, 0, 0, 0};
  const float err = t.EvalReverse(target, result, noHint);
  EXPECT_LT(err, 0.5f);
  uint16_t back[3];
  t.Eval16(result, back);
  // The returned error must belong to the 16-bit result as handed back, not to an unrounded value
  // inside the search.
  EXPECT_FLOAT_EQ(DeltaE(LabEncodedToFloat(back), LabEncodedToFloat(target)), err);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(result[i], source[i], 400) << i;

  const cLUT four = smoothTable(4);
  const uint16_t src4[4] = {30000, 20000, 40000, 12345};
  uint16_t target4[4];
  four.Eval16(src4, target4);
  // Three Lab values cannot fix four channels, so the fourth is given in target4[3] and must come
  // back unchanged.
  target4[3] = 12345;
  uint16_t result4[4] = {0, 0, 0, 0};
  EXPECT_LT(four.EvalReverse(target4, result4, noHint), 0.5f);
  EXPECT_EQ(result4[3], 12345);

  // A flat table: the Jacobian is singular, the search stops at the start.
  cLUT flat(5, 3, 3, true);
  std::fill(flat.gridTable.begin(), flat.gridTable.end(), uint16_t(30000));
  uint16_t r[4] = {0, 0, 0, 0};
  const float e = flat.EvalReverse(target, r, noHint);
  EXPECT_FALSE(std::isnan(e));
  EXPECT_EQ(r[0], 19661); // 0.3 · 65535, rounded
}

} // namespace
