// PCS conversion stage, black-point detection and prelinearization.
#include "support/LogCapture.h"
#include "TransformTestUtil.h"

#include "cmm/FixedPoint.h"
#include "cmm/ProofTables.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace CmmTest;

namespace {

const sMatrix3 I = sMatrix3::identity();
const sCIEXYZ zero{0, 0, 0};

sPCSConversion choose(bool absolute, int in, const sCIEXYZ& bin, int out, const sCIEXYZ& bout, bool bpc,
                      const sCIEXYZ& wout = D50White, float state = 0.0f) {
  sPCSConversion s;
  s.ChooseConversion(absolute, in, bin, D50White, D50White, state, I, out, bout, wout, D50White, I, bpc);
  return s;
}

sCIELab toLab(const sCIEXYZ& v) { return XYZToLab(v); }

} // namespace

TEST(PcsConversion, StageChoice) {
  const sCIEXYZ black{0.01f, 0.01f, 0.01f};
  using E = sPCSConversion::Evaluation;
  struct Case {
    const char* what;
    bool absolute;
    int in, out;
    sCIEXYZ bin, bout;
    bool bpc;
    E expect;
  };
  const Case cases[] = {
      {"relative XYZ-XYZ", false, 0, 0, zero, black, false, nullptr},
      {"equal black points", false, 0, 0, black, black, true, nullptr},
      {"compensation", false, 0, 0, zero, black, true, &sPCSConversion::evalXYZToXYZ},
      {"XYZ-Lab", false, 0, 1, zero, zero, false, &sPCSConversion::evalXYZToLab},
      {"Lab-XYZ", false, 1, 0, zero, zero, false, &sPCSConversion::evalLabToXYZ},
      {"Lab-Lab", false, 1, 1, zero, zero, false, nullptr},
      {"Lab-Lab equal whites absolute", true, 1, 1, zero, zero, false, nullptr},
      {"Lab-Lab compensation", false, 1, 1, zero, black, true, &sPCSConversion::evalLabToXYZToLab},
      {"no output PCS", true, 0, -1, zero, zero, true, nullptr},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(choose(c.absolute, c.in, c.bin, c.out, c.bout, c.bpc).evaluation == c.expect) << c.what;
  // Equal whites with full adaptation: the identity, so no stage either.
  EXPECT_FALSE(choose(true, 1, zero, 1, zero, false, D50White, 1.0f).isSet());
  // Other whites scale.
  const auto abs = choose(true, 0, zero, 0, zero, false, sCIEXYZ{0.9642f / 2, 0.5f, 0.8249f / 2});
  ASSERT_TRUE(abs.isSet());
  EXPECT_EQ(abs.matrix[0], 131072);
  EXPECT_EQ(abs.matrix[1], 0);
}

TEST(PcsConversionDeathTest, InputKindOutOfRange) {
  sPCSConversion s;
  EXPECT_DEATH(s.ChooseConversion(false, 2, zero, D50White, D50White, 0, I, 0, zero, D50White, D50White, I, false),
               "\\(internal\\) phase error");
}

TEST(PcsConversion, Evaluations) {
  sPCSConversion s;
  // Identity: doubling, the identity product and halving give the input back.
  s.evaluation = &sPCSConversion::evalXYZToXYZ;
  for (uint16_t v : {0, 1, 12345, 32768, 65534, 65535}) {
    const uint16_t in[3] = {v, uint16_t(65535 - v), uint16_t(v / 3)};
    uint16_t out[3];
    s.evaluate(in, out);
    EXPECT_EQ(std::vector<uint16_t>(out, out + 3), std::vector<uint16_t>(in, in + 3));
  }
  // Ends in Lab: XYZ zero is Lab black, whatever the rounding.
  s.evaluation = &sPCSConversion::evalXYZToLab;
  const uint16_t z[3] = {0, 0, 0};
  uint16_t lab[3];
  s.evaluate(z, lab);
  EXPECT_EQ(std::vector<uint16_t>(lab, lab + 3), (std::vector<uint16_t>{0, 32768, 32768}));
  // A negative offset that pushes every channel below zero also gives black.
  s.offset[0] = s.offset[1] = s.offset[2] = -65536;
  const uint16_t grey[3] = {3000, 3000, 3000};
  s.evaluate(grey, lab);
  EXPECT_EQ(std::vector<uint16_t>(lab, lab + 3), (std::vector<uint16_t>{0, 32768, 32768}));
  // Lab D50 white through Lab → XYZ → Lab stays white.
  sPCSConversion t;
  t.evaluation = &sPCSConversion::evalLabToXYZToLab;
  const uint16_t white[3] = {65280, 32768, 32768};
  t.evaluate(white, lab);
  EXPECT_NEAR(lab[0], 65280, 2);
  EXPECT_NEAR(lab[1], 32768, 2);
  EXPECT_NEAR(lab[2], 32768, 2);
}

TEST(PcsConversion, CompensationMapsBlackToBlackAndKeepsWhite) {
  const sCIEXYZ bin{0.02f, 0.021f, 0.018f}, bout{0.05f, 0.052f, 0.043f};
  const auto s = choose(false, 0, bin, 0, bout, true);
  ASSERT_TRUE(s.isSet());
  auto run = [&](const sCIEXYZ& v) {
    uint16_t in[3], out[3];
    FloatToXYZEncoded(v, in);
    s.evaluate(in, out);
    return XYZEncodedToFloat(out);
  };
  const sCIEXYZ b = run(bin), w = run(D50White);
  EXPECT_NEAR(b.X, bout.X, 1e-4);
  EXPECT_NEAR(b.Y, bout.Y, 1e-4);
  EXPECT_NEAR(b.Z, bout.Z, 1e-4);
  EXPECT_NEAR(w.Y, 1.0f, 1e-4);
}

TEST(PcsConversion, BrokenProfileDataSaturates) {
  // A black point at the illuminant divides by zero; a zero media white makes
  // the absolute scale infinite. The coefficients saturate (NaN gives 0) and
  // every evaluation stays defined.
  const auto s = choose(false, 0, D50White, 0, zero, true);
  const auto a = choose(true, 0, zero, 1, zero, false, zero);
  ASSERT_TRUE(s.isSet() && a.isSet());
  EXPECT_EQ(s.matrix[0], int32_t(-2147483647 - 1)); // −0.96 / 0
  for (int i = 0; i < 9; ++i) // ∞ · 0 terms are NaN and give 0
    EXPECT_TRUE(a.matrix[i] == 0 || a.matrix[i] == 2147483647) << a.matrix[i];
  for (const sPCSConversion* p : {&s, &a}) {
    const uint16_t in[3] = {40000, 50000, 60000};
    uint16_t out[3], again[3];
    p->evaluate(in, out);
    p->evaluate(in, again);
    EXPECT_EQ(std::vector<uint16_t>(out, out + 3), std::vector<uint16_t>(again, again + 3));
  }
  EXPECT_EQ(toS15Fixed16(std::nan("")), 0);
  EXPECT_EQ(toS15Fixed16(1e300), 2147483647);
  EXPECT_EQ(toS15Fixed16(-1e300), int32_t(-2147483647 - 1));
  EXPECT_EQ(toS15Fixed16(-0.5 / 65536), -1); // half away from zero
}

// ---------------------------------------------------------------------------
// Black points

TEST(BlackPoint, VersionFourPerceptualReference) {
  const auto ps = corpusProfile("color/icc/ghostscript/ps_cmyk.icc");
  CMM_REQUIRE_PROFILE(ps);
  ASSERT_TRUE(ps->isVersion4());
  const auto lab = labD50();
  for (uint32_t intent : {0u, 2u}) {
    sCIEXYZ bp{9, 9, 9};
    EXPECT_TRUE(DetectBlackPoint(bp, *ps, intent, false, *lab));
    EXPECT_NEAR(bp.X, 0.00336f, 2e-6);
    EXPECT_NEAR(bp.Y, 0.0034731f, 2e-6);
    EXPECT_NEAR(bp.Z, 0.00287f, 2e-6);
  }
  // Compensated transforms with it build: the detection's own transforms do
  // not recurse further.
  const auto srgb = cProfile::createSRGB();
  EXPECT_TRUE(cXForm::CreateTransform(srgb.get(), RGB8, ps.get(), CMYK8, 0, cXForm::UseBBC)->isValid());
  EXPECT_TRUE(cXForm::CreateTransform(ps.get(), CMYK8, srgb.get(), RGB8, 0, cXForm::UseBBC)->isValid());
}

TEST(BlackPoint, PrinterRelativeIsDarkNeutral) {
  const auto lab = labD50();
  std::vector<cProfile::ptr_t> printers{cProfile::createCMYK()};
  if (auto gs = corpusProfile("color/icc/ghostscript/default_cmyk.icc")) printers.push_back(gs);
  for (const auto& p : printers) {
    sCIEXYZ bp;
    ASSERT_TRUE(DetectBlackPoint(bp, *p, 1, true, *lab));
    const sCIELab l = toLab(bp);
    EXPECT_LE(l.L, 50.0f);
    EXPECT_GT(l.L, 0.0f);
    EXPECT_NEAR(l.a, 0.0f, 0.01f);
    EXPECT_NEAR(l.b, 0.0f, 0.01f);
  }
  // The resource's perceptual black ink is dark: a real black point, not 0.
  sCIEXYZ bp;
  ASSERT_TRUE(DetectBlackPoint(bp, *printers[0], 1, true, *lab));
  EXPECT_LT(toLab(bp).L, 30.0f);
}

TEST(BlackPoint, MatrixShaperAndMissingIntent) {
  const auto lab = labD50();
  const auto srgb = cProfile::createSRGB();
  EXPECT_TRUE(IsMatrixShaper(*srgb));
  EXPECT_FALSE(IsMatrixShaper(*cProfile::createCMYK()));
  sCIEXYZ bp{1, 1, 1};
  EXPECT_TRUE(DetectBlackPoint(bp, *srgb, 1, true, *lab));
  EXPECT_NEAR(bp.Y, 0.0f, 1e-4);
  // A CMYK printer profile without 'A2B0' cannot tell.
  const auto cmyk = cProfile::createCMYK();
  cmyk->tags.erase(iccSig("A2B0"));
  bp = sCIEXYZ{1, 1, 1};
  EXPECT_FALSE(DetectBlackPoint(bp, *cmyk, 1, false, *lab));
  EXPECT_EQ(bp.X + bp.Y + bp.Z, 0.0f);
  // Nor does a LUT profile lacking the intent at all.
  cmyk->tags.erase(iccSig("A2B2"));
  cmyk->tags.erase(iccSig("A2B1"));
  bp = sCIEXYZ{1, 1, 1};
  EXPECT_FALSE(BlackPointAsDarkerColorant(bp, *cmyk, 2, false, *lab));
  EXPECT_EQ(bp.X + bp.Y + bp.Z, 0.0f);
}

// ---------------------------------------------------------------------------
// Prelinearization

namespace {

uint32_t precalcStages(const cProfile& in, const cProfile& out, uint32_t flags = cXForm::UseBBC) {
  const auto x = cXForm::CreateTransform(&in, 0, &out, 0, 1, flags);
  EXPECT_TRUE(x->isValid());
  return transformData(*x)->precalcTable.stages;
}

} // namespace

TEST(Prelinearization, WhichChainsGetCurves) {
  const auto linear = gammaRGB(1.0f, 4096);
  const auto g22 = gammaRGB(2.2f, 4096);
  const auto lab = labD50();
  const auto cmyk = cProfile::createCMYK();
  // Straight RGB → RGB: nothing.
  EXPECT_FALSE(precalcStages(*g22, *g22) & StageInputCurves);
  // Gamma 2.2 → linear through the merged shaper: three curves whose first
  // 81 entries lie on a line.
  const auto chain = cXForm::CreateTransform(g22.get(), 0, linear.get(), 0, 1, cXForm::NoPrecalc);
  cInternalProcessing processing(chain, 0x1A, 0x1A);
  const cProcessing* list[1] = {&processing};
  cLUT t(33, 3, 3, false);
  ComputePrelinearization(t, list, 1);
  ASSERT_TRUE(t.stages & StageInputCurves);
  ASSERT_EQ(t.inputCurves.entries, 4096);
  for (int c = 0; c < 3; ++c) {
    const auto& tab = t.inputCurves.curves[c].table;
    for (int i = 0; i <= 80; ++i) EXPECT_EQ(tab[size_t(i)], uint16_t(std::floor(i * double(tab[81]) / 81 + 0.5)));
    EXPECT_EQ(tab.back(), 65535);
  }
  // Through the 16-bit XYZ pipeline (UseBBC) the same chain's response has
  // rounding steps that are not monotonic in the shadows: no curves.
  EXPECT_FALSE(precalcStages(*g22, *linear, cXForm::UseBBC) & StageInputCurves);
  // NoPrelinearization skips the computation.
  EXPECT_FALSE(precalcStages(*lab, *cProfile::createCMYK(), cXForm::NoPrelinearization) & StageInputCurves);
  // Lab → Lab nothing, Lab → CMYK the Lab curves, CMYK → CMYK nothing.
  EXPECT_FALSE(precalcStages(*lab, *lab) & StageInputCurves);
  const auto x2 = cXForm::CreateTransform(lab.get(), 0, cmyk.get(), 0, 1, 0);
  const auto& t2 = transformData(*x2)->precalcTable;
  ASSERT_TRUE(t2.stages & StageInputCurves);
  EXPECT_EQ(t2.inputCurves.curves[0].table, LabPrelinearizationCurves()[0].table);
  EXPECT_FALSE(precalcStages(*cmyk, *cmyk) & StageInputCurves);
  // RGB → CMYK: no curves either (only RGB and gray at both ends).
  EXPECT_FALSE(precalcStages(*g22, *cmyk) & StageInputCurves);
}

