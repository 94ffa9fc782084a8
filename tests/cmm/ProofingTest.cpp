// Soft proofing, gamut checking and black-preserving CMYK transforms.
#include "support/LogCapture.h"
#include "TransformTestUtil.h"

#include "cmm/BlackPreserving.h"
#include "cmm/FixedPoint.h"
#include "cmm/ProofTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace CmmTest;

namespace {

// Returns a shared pointer to const, so a test can read the chosen evaluator and the tables but
// not alter them.
std::shared_ptr<const cXFormData> data(const cXForm::ptr_t& x) { return transformData(*x); }

// A 3-channel printer profile whose device-to-PCS tables give Lab 0xFFFF.
cProfile::ptr_t blownOutProfile() {
  cProfile::ptr_t p(new cProfile);
  p->deviceClass = iccSig("prtr");
  p->colorSpace = iccSig("RGB ");
  p->pcs = iccSig("Lab ");
  cLUT a2b(2, 3, 3, false);
  std::fill(a2b.gridTable.begin(), a2b.gridTable.end(), uint16_t(65535));
  cLUT b2a(2, 3, 3, false);
  // Any constant would do here: every A2B node is 65535, so the way back to Lab gives the same
  // result for whatever device colour this table yields.
  std::fill(b2a.gridTable.begin(), b2a.gridTable.end(), uint16_t(30000));
  // Both intents get the same tables. The loop variable is a pointer and not a literal, so its
  // four characters go to iccSig one by one.
  for (const char* sig : {"A2B0", "A2B1"}) p->setLUT(iccSig(sig[0], sig[1], sig[2], sig[3]), a2b);
  for (const char* sig : {"B2A0", "B2A1"}) p->setLUT(iccSig(sig[0], sig[1], sig[2], sig[3]), b2a);
  return p;
}

} // namespace

// ---------------------------------------------------------------------------
// Soft proof

TEST(SoftProof, TableAndAbsoluteIntent) {
  const auto cmyk = cProfile::createCMYK();
  const auto lab = labD50();
  cLUT relative, absolute;
  BuildSoftProofTable(relative, *cmyk, 1, *lab);
  BuildSoftProofTable(absolute, *cmyk, 3, *lab);
  ASSERT_TRUE(relative.isValid());
  EXPECT_EQ(relative.grid.points, 33);
  EXPECT_EQ(relative.outputs, 3);
  EXPECT_TRUE(relative.stages & StageInputCurves);
  // Intent 3 must fill the nodes exactly as intent 1 does; the absolute intent leaves no trace in
  // this table.
  EXPECT_EQ(relative.gridTable, absolute.gridTable);
  // A mid grey survives the print; sRGB's blue comes back changed.
  const uint16_t grey[3] = {50 * 652, 32768, 32768}, blue[3] = {19270, 45952, 3850};
  // 652 codes per step of L* make 50 * 652 = 32600, about L* 50, and 32768 on the other two
  // channels is neutral.
  uint16_t g[3], b[3];
  relative.Eval16(grey, g);
  relative.Eval16(blue, b);
  // The two limits lie far apart on purpose: grey may move by less than 2, blue must move by more
  // than 10, so neither a table that copies its input nor one that distorts everything passes.
  EXPECT_LT(DeltaE(LabEncodedToFloat(grey), LabEncodedToFloat(g)), 2.0f);
  EXPECT_GT(DeltaE(LabEncodedToFloat(blue), LabEncodedToFloat(b)), 10.0f);
  // A profile that cannot print gives the empty table.
  const auto crayons = corpusProfile("color/icc/colord/Crayons.icc");
  if (crayons) {
    // The table starts with dimensions instead of empty, so the check below shows that the builder
    // resets its target when it fails, rather than leaving the old content in place.
    cLUT none(2, 3, 3, false);
    BuildSoftProofTable(none, *crayons, 0, *lab);
    EXPECT_FALSE(none.isValid());
  }
}

TEST(SoftProof, TransformsSimulateTheProof) {
  const auto srgb = cProfile::createSRGB();
  const auto cmyk = cProfile::createCMYK();
  const auto plain = cXForm::CreateTransform(srgb.get(), RGB8, srgb.get(), RGB8, 0, 0);
  // Source and destination are both sRGB, as in the plain transform, so any difference between the
  // two results comes from the proof profile and its intent in the last two arguments.
  const auto proofed = cXForm::CreateTransform(srgb.get(), RGB8, srgb.get(), RGB8, 0, cXForm::SoftProof, cmyk.get(), 1);
  ASSERT_TRUE(proofed->isValid());
  EXPECT_TRUE(data(proofed)->previewTable.isValid());
  // Pure sRGB blue is far outside the printer's gamut: the proof shows it
  // duller; a mid grey stays a grey.
  const std::vector<uint8_t> in{0, 0, 255, 128, 128, 128};
  const auto a = convert<uint8_t, uint8_t>(plain, RGB8, RGB8, in, 3);
  const auto b = convert<uint8_t, uint8_t>(proofed, RGB8, RGB8, in, 3);
  // Without proofing the blue pixel keeps its full blue value, which is the baseline for the
  // proofed pixel below.
  EXPECT_EQ(a[2], 255);
  EXPECT_GT(b[0] + b[1], 40);
  // Entries 3 to 5 are the grey pixel. Its channels are compared with each other and not with 128,
  // so the proof may change the lightness but not tint the grey.
  EXPECT_NEAR(b[3], b[4], 3);
  EXPECT_NEAR(b[4], b[5], 3);
  // A proof profile without previewing ability: message, no proofing.
  const auto crayons = corpusProfile("color/icc/colord/Crayons.icc");
  // Placed after the checks that need only generated profiles, so these have run before the corpus
  // file is needed.
  CMM_REQUIRE_PROFILE(crayons);
  TestSupport::LogCapture log("lib.cmm");
  const auto c = cXForm::CreateTransform(srgb.get(), RGB8, srgb.get(), RGB8, 0, cXForm::SoftProof, crayons.get(), 1);
  // A proof that can't be made is reported but not fatal: the transform must still come out
  // usable.
  EXPECT_TRUE(c->isValid());
  EXPECT_TRUE(log.criticals().contains("Sorry, the proof profile has not previewing capabilities\n"));
}

// ---------------------------------------------------------------------------
// Gamut check

TEST(GamutCheck, NodeValues) {
  const auto lab = labD50();
  // All-65535 round trips mark every node 65280.
  const auto blown = blownOutProfile();
  cLUT t;
  // With no input profile the nodes span Lab itself, on 53 points per axis; the last case of this
  // test passes a device profile instead.
  BuildGamutCheckTable(t, nullptr, *blown, 0, *lab);
  ASSERT_TRUE(t.isValid());
  EXPECT_EQ(t.grid.points, 53);
  EXPECT_EQ(t.outputs, 1);
  // 65280 is 0xFF00, so a marked node stays below the 16-bit maximum 65535.
  EXPECT_TRUE(std::all_of(t.gridTable.begin(), t.gridTable.end(), [](uint16_t v) { return v == 65280; }));
  // A lossless round trip marks nothing.
  cLUT u;
  // The Lab profile serves as the proof profile too, so the round trip ends where it began and the
  // difference is zero at each node.
  BuildGamutCheckTable(u, nullptr, *lab, 0, *lab);
  ASSERT_TRUE(u.isValid());
  EXPECT_TRUE(std::all_of(u.gridTable.begin(), u.gridTable.end(), [](uint16_t v) { return v == 0; }));
  // Over an input profile's device values, with its channel count and grid.
  const auto cmyk = cProfile::createCMYK();
  const auto gray = cProfile::createGray(nullptr, &gammaRGB(2.2f)->curve(iccSig("rTRC"))[0]);
  cLUT v;
  BuildGamutCheckTable(v, gray.get(), *cmyk, 0, *lab);
  ASSERT_TRUE(v.isValid());
  // One grey channel on 49 points makes a table of just 49 nodes, against 53 * 53 * 53 for the Lab
  // tables above.
  EXPECT_EQ(v.inputs, 1);
  EXPECT_EQ(v.grid.points, 49);
  EXPECT_FALSE(v.stages & StageInputCurves);
}

TEST(GamutCheck, SaturatedPrimariesGetTheAlarm) {
  const auto srgb = cProfile::createSRGB();
  const auto cmyk = cProfile::createCMYK();
  const auto x = cXForm::CreateTransform(srgb.get(), RGB16, srgb.get(), RGB16, 0, cXForm::GamutCheck, cmyk.get(), 1);
  ASSERT_TRUE(x->isValid());
  // Checks the route as well as the result: the gamut test has to come from the precalculated
  // table, which has its own 49-point grid.
  EXPECT_TRUE(data(x)->uses(cXFormData::function(&cXFormData::evalPrecalcGamut)));
  EXPECT_EQ(data(x)->precalcGamutTable.grid.points, 49);
  // Five pixels of three values: red, green, blue, a mid grey and a light grey. Pixel p starts at
  // index p * 3 in both vectors.
  const std::vector<uint16_t> in{65535, 0, 0, 0, 65535, 0, 0, 0, 65535, 32768, 32768, 32768, 60000, 60000, 60000};
  const auto out = convert<uint16_t, uint16_t>(x, RGB16, RGB16, in, 3);
  // Red and blue lie far outside the printer's gamut. sRGB green leaves it
  // by 11.8 on the first round trip and 6.3 on the second: the ratio rule
  // (1.9, below the threshold 5) counts it as inside.
  for (int p : {0, 2})
    EXPECT_EQ(std::vector<uint16_t>(out.begin() + p * 3, out.begin() + p * 3 + 3),
              (std::vector<uint16_t>{36863, 36863, 36863}))
        << p;
  // Index 4 is the green channel of pixel 1. It may shift through the conversion, but it must not
  // be the alarm value.
  EXPECT_NE(out[4], 36863);
  // Pixels 3 and 4 are the greys. They may drift by 200 of 65535 codes, about 0.3 percent, since
  // they pass through interpolated tables.
  for (int p = 3; p < 5; ++p)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[size_t(p * 3 + c)], in[size_t(p * 3 + c)], 200) << p;
  // CMYK output gets the fourth alarm value 0.
  const auto y = cXForm::CreateTransform(srgb.get(), RGB16, cmyk.get(), CMYK16, 0, cXForm::GamutCheck, cmyk.get(), 1);
  const auto o = convert<uint16_t, uint16_t>(y, RGB16, CMYK16, std::vector<uint16_t>{65535, 0, 0}, 4);
  EXPECT_EQ(o, (std::vector<uint16_t>{36863, 36863, 36863, 0}));
}

TEST(GamutCheck, PipelineFallsBackToTheGamutTag) {
  // Without B2A tags no gamut table can be built: the 'gamt' tag serves.
  const auto srgb = cProfile::createSRGB();
  const auto cmyk = cProfile::createCMYK();
  // The tags must go before the transform is created, because it looks for its tables while it is
  // being built.
  for (const char* sig : {"B2A0", "B2A1", "B2A2"}) cmyk->tags.erase(iccSig(sig[0], sig[1], sig[2], sig[3]));
  {
    // This capture ends with the block, so its messages stay apart from those of the second
    // transform below.
    TestSupport::LogCapture log("lib.cmm");
    const auto x = cXForm::CreateTransform(srgb.get(), RGB16, srgb.get(), RGB16, 0,
                                           cXForm::GamutCheck | cXForm::NoPrecalc, cmyk.get(), 1);
    ASSERT_TRUE(x->isValid());
    // The failed forward transform reports itself; the fallback does not.
    EXPECT_EQ(log.criticals(), QStringList{"Profile is unsuitable for output"});
    // The tag's table has to be taken over node for node, without resampling. With NoPrecalc it is
    // found in gamutTable, not in the precalculated table read by the test above.
    EXPECT_EQ(data(x)->gamutTable.gridTable, cmyk->lut(iccSig("gamt"))->gridTable);
    const auto out = convert<uint16_t, uint16_t>(x, RGB16, RGB16, std::vector<uint16_t>{0, 0, 65535}, 3);
    EXPECT_EQ(out, (std::vector<uint16_t>{36863, 36863, 36863}));
  }
  // Neither a table nor a tag: message, no check.
  const auto crayons = corpusProfile("color/icc/colord/Crayons.icc");
  CMM_REQUIRE_PROFILE(crayons);
  TestSupport::LogCapture log("lib.cmm");
  const auto y = cXForm::CreateTransform(srgb.get(), RGB16, srgb.get(), RGB16, 0,
                                         cXForm::GamutCheck | cXForm::NoPrecalc, crayons.get(), 1);
  EXPECT_TRUE(y->isValid());
  EXPECT_TRUE(log.criticals().contains("Sorry, the proof profile has not gamut checking capabilities\n"));
  EXPECT_FALSE(data(y)->gamutTable.isValid());
}

// ---------------------------------------------------------------------------
// Black preservation

namespace {

// Owns both profiles of one transform; the text identifies the pair in failure messages.
struct BlackCase {
  cProfile::ptr_t in, out;
  const char* what;
};

std::vector<BlackCase> blackCases() {
  // The first pair needs no corpus file, so the tests that loop over the cases always have at
  // least one to run.
  std::vector<BlackCase> cases{{cProfile::createCMYK(), cProfile::createCMYK(), "resource -> resource"}};
  if (auto gs = corpusProfile("color/icc/ghostscript/default_cmyk.icc"))
    cases.push_back({cProfile::createCMYK(), gs, "resource -> default_cmyk"});
  return cases;
}

// Grid node (c, m, y, k) of a 4-input table.
const uint16_t* node(const cLUT& t, int c, int m, int y, int k) {
  // K varies fastest and C slowest, with four output values per node. On 17 points, node (0, 0, 0,
  // 5) starts at 5 * 4 = 20 and node (1, 0, 0, 0) at 4913 * 4 = 19652.
  const int n = t.grid.points;
  return &t.gridTable[size_t((((c * n + m) * n + y) * n + k) * 4)];
}

// Spreads the node positions over 0 to 65535 and rounds. On 17 points node 1 is 4095.94, so 4096;
// node 8 is 32767.5, which lround takes up to 32768; node 16 is exactly 65535.
uint16_t nodeInput(int i, int points) { return uint16_t(std::lround(i * 65535.0 / (points - 1))); }

} // namespace

TEST(BlackPreservation, PureBlackStaysBlack) {
  const auto lab = labD50();
  for (const auto& c : blackCases()) {
    for (uint32_t mode : {uint32_t(cXForm::PreserveBlackK), uint32_t(cXForm::PreserveBlackPlane)}) {
      const auto x = cXForm::CreateTransform(c.in.get(), CMYK16, c.out.get(), CMYK16, 0, mode | cXForm::NoWhiteFix);
      ASSERT_TRUE(x->isValid()) << c.what;
      const auto d = data(x);
      sToneCurve curve;
      // Builds the expected K curve apart from the table, from the transform's data and the same
      // two profiles, so the nodes can be compared with it value by value.
      joinBlackCurves(*d, curve, *c.in, *c.out, *lab, 256);
      // Must hold before the evaluations below, which pass 255 as the last index of this table.
      ASSERT_EQ(curve.entries(), 256) << c.what;
      const cLUT& t = d->precalcTable;
      // The loop and nodeInput assume 17 points, so another grid size has to stop the test here.
      ASSERT_EQ(t.grid.points, 17);
      for (int k = 0; k < 17; ++k) {
        const uint16_t* v = node(t, 0, 0, 0, k);
        const uint16_t expect = curveEval16(255, nodeInput(k, 17), curve.table.data());
        EXPECT_EQ(std::vector<uint16_t>(v, v + 4), (std::vector<uint16_t>{0, 0, 0, expect})) << c.what << " k " << k;
      }
      // Between nodes only black ink too.
      const auto out = convert<uint16_t, uint16_t>(x, CMYK16, CMYK16, std::vector<uint16_t>{0, 0, 0, 30000}, 4);
      // The three values are unsigned and add up as int, so a zero sum means that each of them is
      // zero.
      EXPECT_EQ(out[0] + out[1] + out[2], 0) << c.what;
      // 30000 lies between node 7 (28672) and node 8 (32768). The table interpolates there while
      // the curve has its own finer steps, hence the tolerance of 64.
      EXPECT_NEAR(out[3], curveEval16(255, 30000, curve.table.data()), 64) << c.what;
    }
  }
}

TEST(BlackPreservation, PlaneModeLimitsInk) {
  const auto lab = labD50();
  for (const auto& c : blackCases()) {
    const auto x = cXForm::CreateTransform(c.in.get(), CMYK16, c.out.get(), CMYK16, 0, cXForm::PreserveBlackPlane);
    ASSERT_TRUE(x->isValid());
    const cLUT& t = data(x)->precalcTable;
    // The same conversion without black preservation, run directly and not through a grid. Nodes
    // that differ from it are the ones the plane mode has changed.
    const sAuxiliaryTransform plain(c.in.get(), CMYK16, c.out.get(), CMYK16, 0, cXForm::NoPrecalc);
    // Output to output shows how much ink the output profile itself lays down; the largest sum
    // found serves as the limit.
    const sAuxiliaryTransform outOut(c.out.get(), CMYK16, c.out.get(), CMYK16, 0, cXForm::NoPrecalc);
    const int n = t.grid.points;
    int maxInk = 0;
    for (int i = 0; i < n * n * n * n; ++i) {
      // Splits i into base-n digits, C first. With n = 17, i = 5000 gives C 1, M 0, Y 5, K 2,
      // since 4913 + 0 + 85 + 2 = 5000.
      const uint16_t in[4] = {nodeInput(i / (n * n * n), n), nodeInput(i / (n * n) % n, n), nodeInput(i / n % n, n),
                              nodeInput(i % n, n)};
      uint16_t o[4];
      outOut.run(in, o);
      maxInk = std::max(maxInk, o[0] + o[1] + o[2] + o[3]);
    }
    int recomputed = 0;
    // Takes every seventh node to save time. 7 shares no factor with 17, so on a 17-point grid the
    // samples still meet all K levels.
    for (int i = 0; i < n * n * n * n; i += 7) {
      const int ci = i / (n * n * n), mi = i / (n * n) % n, yi = i / n % n, ki = i % n;
      // Nodes without C, M and Y hold pure black, which PureBlackStaysBlack covers.
      if (ci + mi + yi == 0) continue;
      const uint16_t in[4] = {nodeInput(ci, n), nodeInput(mi, n), nodeInput(yi, n), nodeInput(ki, n)};
      uint16_t p[4];
      plain.run(in, p);
      const uint16_t* v = node(t, ci, mi, yi, ki);
      if (std::equal(p, p + 4, v)) continue; // the plain result already had the K
      ++recomputed;
      // Four 16-bit values add up to at most 262140, which fits an int. The 2 extra codes allow
      // for rounding.
      EXPECT_LE(v[0] + v[1] + v[2] + v[3], maxInk + 2) << c.what << " node " << i;
    }
    // Without this the test would also pass if the mode had changed no node at all, as the ink
    // check would never run.
    EXPECT_GT(recomputed, 0) << c.what;
  }
}

TEST(BlackPreservation, ModesAndRefusals) {
  const auto cmyk = cProfile::createCMYK();
  const auto k = cXForm::CreateTransform(cmyk.get(), CMYK16, cmyk.get(), CMYK16, 0, cXForm::PreserveBlackK);
  const auto both = cXForm::CreateTransform(cmyk.get(), CMYK16, cmyk.get(), CMYK16, 0,
                                            cXForm::PreserveBlackK | cXForm::PreserveBlackPlane);
  // With both flags set the K mode wins: the table equals the one made with PreserveBlackK alone.
  EXPECT_EQ(data(k)->precalcTable.gridTable, data(both)->precalcTable.gridTable);
  const auto high = cXForm::CreateTransform(cmyk.get(), CMYK16, cmyk.get(), CMYK16, 0,
                                            cXForm::PreserveBlackK | cXForm::PrecalcHigh);
  EXPECT_EQ(data(high)->precalcTable.grid.points, 23);
  // An output with only 'A2B0' used at intent 1 gets no preservation.
  const auto ps = corpusProfile("color/icc/ghostscript/ps_cmyk.icc");
  CMM_REQUIRE_PROFILE(ps);
  TestSupport::LogCapture log("lib.cmm");
  const auto plain = cXForm::CreateTransform(cmyk.get(), CMYK16, ps.get(), CMYK16, 1, 0);
  const auto kept = cXForm::CreateTransform(cmyk.get(), CMYK16, ps.get(), CMYK16, 1, cXForm::PreserveBlackPlane);
  ASSERT_TRUE(kept->isValid());
  // Asking for preservation must change nothing here, down to the last node, and the empty log
  // below shows that the request is dropped silently.
  EXPECT_EQ(data(plain)->precalcTable.gridTable, data(kept)->precalcTable.gridTable);
  EXPECT_TRUE(log.criticals().isEmpty());
}
