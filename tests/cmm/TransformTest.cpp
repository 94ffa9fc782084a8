// Colour transform construction: failures, stage and tag choice, device
// links, precalculation and the pixel functions.
#include "support/LogCapture.h"
#include "TransformTestUtil.h"

#include "cmm/FixedPoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace CmmTest;

namespace {

using F = cXFormContent::PixelFunction;

F fn(void (cXFormData::*f)(const uint16_t*, uint16_t*) const) { return cXFormData::function(f); }

std::shared_ptr<const cXFormData> data(const cXForm::ptr_t& x) { return transformData(*x); }

cProfile::ptr_t gray22() {
  sCIExyY white;
  WhitePointFromTemp(6504, white);
  const float g[1] = {2.2f};
  const sToneCurve c = BuildParametricCurve(256, 1, g);
  return cProfile::createGray(&white, &c);
}

// A device-space profile of n channels whose A2B0 maps every input to a
// fixed PCS colour (a grid of 2 points per axis).
cProfile::ptr_t nChannelProfile(uint32_t space, int n) {
  cProfile::ptr_t p(new cProfile);
  p->deviceClass = iccSig("scnr");
  p->colorSpace = space;
  p->pcs = iccSig("Lab ");
  cLUT t(n > 8 ? 0 : 2, n, 3, false);
  for (size_t i = 0; i < t.gridTable.size(); i += 3) {
    t.gridTable[i] = 30000;
    t.gridTable[i + 1] = t.gridTable[i + 2] = 32768;
  }
  p->setLUT(iccSig("A2B0"), t);
  return p;
}

// An RGB → CMYK device link with a grid of known nodes.
cProfile::ptr_t rgbToCmykLink() {
  cProfile::ptr_t p(new cProfile);
  p->deviceClass = iccSig("link");
  p->colorSpace = iccSig("RGB ");
  p->pcs = iccSig("CMYK");
  p->renderingIntent = 1;
  cLUT t(2, 3, 4, false);
  for (size_t node = 0; node < 8; ++node)
    for (int c = 0; c < 4; ++c) t.gridTable[node * 4 + size_t(c)] = uint16_t(node * 8000 + size_t(c) * 100);
  p->setLUT(iccSig("A2B0"), t);
  return p;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction failures

TEST(TransformDeathTest, ProgrammingErrorsEndTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The intent check comes before any profile is looked at.
  EXPECT_DEATH(cXForm(nullptr, 0, nullptr, 0, 4, 0), "CreateTransform: intent mismatch");
  EXPECT_DEATH(cXForm(nullptr, 0, nullptr, 0, 0, 0, nullptr, 4), "CreateTransform: intent mismatch");
  const auto srgb = cProfile::createSRGB();
  EXPECT_DEATH(cXForm(nullptr, RGB8, srgb.get(), RGB8, 0, 0), "Input profile cannot be nullptr!");
  EXPECT_DEATH(cXForm(srgb.get(), RGB8, nullptr, RGB8, 0, 0), "Output profile cannot be null!");
}

TEST(Transform, RefusedProfilesAndSpaces) {
  const auto srgb = cProfile::createSRGB();
  const auto cmyk = cProfile::createCMYK();
  ASSERT_TRUE(srgb && cmyk);
  struct Case {
    const char* what;
    const cProfile* in;
    CMMFormat fi;
    const cProfile* out;
    CMMFormat fo;
    const char* message;
  };
  const Case cases[] = {
      {"input space", srgb.get(), CMYK8, cmyk.get(), CMYK8, "Input profile is operating on wrong colorspace\n"},
      {"output space", srgb.get(), RGB8, cmyk.get(), RGB8, "Output profile is operating on wrong colorspace\n"},
      {"gray bits on RGB", srgb.get(), Gray16, srgb.get(), RGB8, "Input profile is operating on wrong colorspace\n"},
  };
  for (const Case& c : cases) {
    TestSupport::LogCapture log("lib.cmm");
    const auto x = cXForm::CreateTransform(c.in, c.fi, c.out, c.fo, 0, 0);
    EXPECT_FALSE(x->isValid()) << c.what;
    EXPECT_EQ(log.criticals(), QStringList{QString::fromLatin1(c.message)}) << c.what;
  }
  // Zero colour-space bits accept any space.
  TestSupport::LogCapture log("lib.cmm");
  EXPECT_TRUE(cXForm::CreateTransform(srgb.get(), 0x19, cmyk.get(), 0x21, 0, 0)->isValid());
  EXPECT_TRUE(log.criticals().isEmpty());
}

TEST(Transform, NamedColourProfilesAreRefused) {
  const auto crayons = corpusProfile("color/icc/colord/Crayons.icc");
  CMM_REQUIRE_PROFILE(crayons);
  const auto srgb = cProfile::createSRGB();
  {
    TestSupport::LogCapture log("lib.cmm");
    EXPECT_FALSE(cXForm::CreateTransform(crayons.get(), 0, srgb.get(), RGB8, 0, 0)->isValid());
    EXPECT_EQ(log.criticals(), QStringList{"Named color not supported\n"});
  }
  {
    TestSupport::LogCapture log("lib.cmm");
    EXPECT_FALSE(cXForm::CreateTransform(srgb.get(), RGB8, crayons.get(), 0, 0, 0)->isValid());
    EXPECT_EQ(log.criticals(), QStringList{"Named color profiles are not supported as output\n"});
  }
}

TEST(Transform, ProfilePcsAndIntentSupport) {
  const auto srgb = cProfile::createSRGB();
  const auto cmyk = cProfile::createCMYK();
  const auto lab = labD50();
  EXPECT_EQ(profilePcs(*srgb), 0);
  EXPECT_EQ(profilePcs(*cmyk), 1);
  {
    cProfile odd;
    odd.pcs = iccSig("RGB ");
    TestSupport::LogCapture log("lib.cmm");
    EXPECT_EQ(profilePcs(odd), 0);
    EXPECT_EQ(log.criticals(), QStringList{"Invalid PCS\n"});
  }
  // Matrix-shapers support every intent; LUT profiles the tags they carry.
  for (uint32_t intent = 0; intent < 4; ++intent)
    for (uint32_t dir = 0; dir < 3; ++dir) EXPECT_TRUE(isIntentSupported(*srgb, intent, dir));
  EXPECT_TRUE(isIntentSupported(*cmyk, 2, 0));
  EXPECT_TRUE(isIntentSupported(*cmyk, 1, 1));
  EXPECT_FALSE(isIntentSupported(*cmyk, 0, 2)); // no 'pre0'
  EXPECT_TRUE(isIntentSupported(*lab, 0, 1));
  {
    TestSupport::LogCapture log("lib.cmm");
    EXPECT_FALSE(isIntentSupported(*srgb, 0, 3));
    EXPECT_EQ(log.criticals(), QStringList{"Unexpected direction 3"});
  }
  // A device link supports exactly the intent of its header.
  const auto link = rgbToCmykLink();
  EXPECT_TRUE(isIntentSupported(*link, 1, 0));
  EXPECT_FALSE(isIntentSupported(*link, 0, 0));
}

// ---------------------------------------------------------------------------
// Stage and tag choice

TEST(Transform, MatrixShaperPairs) {
  const auto srgb = cProfile::createSRGB();
  const auto g18 = gammaRGB(1.8f);
  // The merged stage is the pixel function, with or without NoPrecalc: a
  // grid would blur the gamut clipping.
  for (uint32_t intent = 0; intent < 3; ++intent)
    for (uint32_t flags : {0u, uint32_t(cXForm::NoPrecalc)}) {
      const auto x = cXForm::CreateTransform(srgb.get(), RGB16, g18.get(), RGB16, intent, flags);
      ASSERT_TRUE(x->isValid());
      EXPECT_TRUE(data(x)->uses(fn(&cXFormData::evalMergedShaper))) << intent;
      EXPECT_TRUE(data(x)->mergedShaper.isValid());
      EXPECT_FALSE(data(x)->precalcTable.isValid());
    }

  // Absolute colorimetric: two shapers and a PCS stage, no white fix.
  const auto abs = cXForm::CreateTransform(srgb.get(), RGB16, g18.get(), RGB16, 3, cXForm::NoPrecalc);
  const auto da = data(abs);
  EXPECT_TRUE(da->uses(fn(&cXFormData::evalPipeline)));
  EXPECT_TRUE(da->inputStage == &cXFormData::evalInputShaper);
  EXPECT_TRUE(da->outputStage == &cXFormData::evalOutputShaper);
  EXPECT_FALSE(da->mergedShaper.isValid());
  // UseBBC also splits the pair; a matrix-shaper pipeline is not
  // precalculated either.
  const auto bbc = cXForm::CreateTransform(srgb.get(), RGB16, g18.get(), RGB16, 0, cXForm::UseBBC);
  EXPECT_TRUE(data(bbc)->uses(fn(&cXFormData::evalPipeline)));
  EXPECT_FALSE(data(bbc)->precalcTable.isValid());
  // With a LUT profile on one side the grid is sampled through the pipeline.
  const auto cmyk = cProfile::createCMYK();
  const auto lut = cXForm::CreateTransform(srgb.get(), RGB16, cmyk.get(), CMYK16, 0, cXForm::NoPrecalc);
  const auto pre = cXForm::CreateTransform(srgb.get(), RGB16, cmyk.get(), CMYK16, 0, cXForm::NoWhiteFix);
  const auto d = data(pre);
  EXPECT_TRUE(d->uses(fn(&cXFormData::evalPrecalcTetrahedral)));
  EXPECT_EQ(d->precalcTable.grid.points, 33);
  // Node (1, 16, 31) stands for the inputs 2048, 32768 and 63487.
  const uint16_t node[3] = {2048, 32768, 63487};
  uint16_t a[4];
  data(lut)->transform(node, a);
  const size_t index = ((1 * 33 + 16) * 33 + 31) * 4;
  EXPECT_EQ(std::vector<uint16_t>(a, a + 4),
            std::vector<uint16_t>(d->precalcTable.gridTable.begin() + index, d->precalcTable.gridTable.begin() + index + 4));
}

TEST(Transform, AbsoluteIntentSkipsTheWhiteFix) {
  // An output media white brighter than D50: relative colorimetric patches
  // white onto white, absolute colorimetric leaves it darker. The CMYK
  // resource as input gives a precalculated table.
  const auto cmyk = cProfile::createCMYK();
  const auto bright = gammaRGB(2.2f);
  bright->setXYZ(iccSig("wtpt"), sCIEXYZ{0.9642f * 1.2f, 1.2f, 0.8249f * 1.2f});
  const std::vector<uint16_t> paper{0, 0, 0, 0}, white{65535, 65535, 65535};
  const auto rel = cXForm::CreateTransform(cmyk.get(), CMYK16, bright.get(), RGB16, 1, 0);
  EXPECT_EQ((convert<uint16_t, uint16_t>(rel, CMYK16, RGB16, paper, 3)), white);
  const auto abs = cXForm::CreateTransform(cmyk.get(), CMYK16, bright.get(), RGB16, 3, 0);
  ASSERT_TRUE(abs->isValid());
  EXPECT_TRUE(data(abs)->pcsConversion1.isSet());
  EXPECT_TRUE(data(abs)->precalcTable.isValid());
  const auto out = convert<uint16_t, uint16_t>(abs, CMYK16, RGB16, paper, 3);
  EXPECT_NE(out, white);
  const auto unfixed = cXForm::CreateTransform(cmyk.get(), CMYK16, bright.get(), RGB16, 3, cXForm::NoWhiteFix);
  EXPECT_EQ(out, (convert<uint16_t, uint16_t>(unfixed, CMYK16, RGB16, paper, 3)));
  // A matrix-shaper pair keeps white within rounding without any patch.
  const auto srgb = cProfile::createSRGB();
  const auto pair = cXForm::CreateTransform(srgb.get(), RGB16, bright.get(), RGB16, 1, cXForm::UseBBC);
  for (uint16_t v : convert<uint16_t, uint16_t>(pair, RGB16, RGB16, white, 3)) EXPECT_GE(v, 65532);
}

TEST(Transform, TagChoicePerIntent) {
  const auto psCmyk = corpusProfile("color/icc/ghostscript/ps_cmyk.icc");
  CMM_REQUIRE_PROFILE(psCmyk);
  const auto lab = labD50();
  ASSERT_FALSE(psCmyk->hasTag(iccSig("A2B2")));
  // A profile with 'A2B0' only, used at intent 2, takes 'A2B0'.
  const auto x = cXForm::CreateTransform(psCmyk.get(), CMYK16, lab.get(), Lab16, 2, cXForm::NoPrecalc);
  ASSERT_TRUE(x->isValid());
  EXPECT_TRUE(data(x)->inputStage == &cXFormData::evalInputTable);
  EXPECT_EQ(data(x)->inputTable.inputs, 4);

  // An abstract output profile without 'B2A' uses its 'A2B0'.
  const auto cine = corpusProfile("color/icc/CineLogCurve.icc");
  CMM_REQUIRE_PROFILE(cine);
  ASSERT_EQ(cine->deviceClass, iccSig("abst"));
  ASSERT_FALSE(cine->hasTag(iccSig("B2A0")));
  const auto srgb = cProfile::createSRGB();
  const auto y = cXForm::CreateTransform(srgb.get(), RGB16, cine.get(), 0, 0, cXForm::NoPrecalc);
  ASSERT_TRUE(y->isValid());
  EXPECT_TRUE(data(y)->outputStage == &cXFormData::evalOutputTable);
  EXPECT_EQ(data(y)->outputTable.gridTable, cine->lut(iccSig("A2B0"))->gridTable);
}

TEST(Transform, MismatchedTagIsNotUsable) {
  // A2B1 reads 3 channels in a CMYK profile: it would read a 4-channel
  // pixel as 3 and its output stage past the 3 PCS values.
  const auto cmyk = cProfile::createCMYK();
  const auto lab = labD50();
  cLUT wrong(2, 3, 4, false);
  cmyk->setLUT(iccSig("A2B1"), wrong);
  EXPECT_FALSE(isIntentSupported(*cmyk, 1, 0));
  const auto x = cXForm::CreateTransform(cmyk.get(), CMYK16, lab.get(), Lab16, 1, cXForm::NoPrecalc);
  ASSERT_TRUE(x->isValid());
  EXPECT_EQ(data(x)->inputTable.inputs, 4); // the 'A2B0' fallback
  // With no usable fallback the profile is unsuitable.
  cmyk->setLUT(iccSig("A2B0"), wrong);
  TestSupport::LogCapture log("lib.cmm");
  EXPECT_FALSE(cXForm::CreateTransform(cmyk.get(), CMYK16, lab.get(), Lab16, 1, 0)->isValid());
  EXPECT_EQ(log.criticals(), QStringList{"Profile is unsuitable for input"});
  // A B2A tag with the wrong output count falls back to 'B2A0'.
  const auto out = cProfile::createCMYK();
  out->setLUT(iccSig("B2A2"), cLUT(2, 3, 3, false));
  const auto y = cXForm::CreateTransform(lab.get(), Lab16, out.get(), CMYK16, 2, cXForm::NoPrecalc);
  ASSERT_TRUE(y->isValid());
  EXPECT_EQ(data(y)->outputTable.outputs, 4);
}

// ---------------------------------------------------------------------------
// Precalculation

TEST(Transform, GridPointsByInputChannels) {
  const auto srgb = cProfile::createSRGB();
  const auto gray = gray22();
  const auto lab = labD50();
  const auto cmyk = cProfile::createCMYK();
  const auto five = nChannelProfile(iccSig("5CLR"), 5);
  struct Case {
    const char* what;
    const cProfile* in;
    int points[3]; // default, PrecalcHigh, PrecalcLow
  };
  const Case cases[] = {{"gray", gray.get(), {33, 49, 33}},
                        {"RGB", srgb.get(), {33, 49, 17}},
                        {"Lab", lab.get(), {33, 49, 17}},
                        {"CMYK", cmyk.get(), {17, 23, 17}},
                        {"five channels", five.get(), {7, 7, 6}}};
  const uint32_t flags[3] = {0, cXForm::PrecalcHigh, cXForm::PrecalcLow};
  for (const Case& c : cases)
    for (int k = 0; k < 3; ++k) {
      const auto x = cXForm::CreateTransform(c.in, 0, cmyk.get(), 0, 1, flags[k]);
      ASSERT_TRUE(x->isValid()) << c.what;
      EXPECT_EQ(data(x)->precalcTable.grid.points, c.points[k]) << c.what << " flags " << flags[k];
      EXPECT_EQ(data(x)->precalcTable.grid.tetrahedral, c.in == srgb.get()) << c.what;
    }
  // PrecalcHigh wins over PrecalcLow.
  const auto both = cXForm::CreateTransform(srgb.get(), 0, cmyk.get(), 0, 1, cXForm::PrecalcHigh | cXForm::PrecalcLow);
  EXPECT_EQ(data(both)->precalcTable.grid.points, 49);
}

TEST(Transform, SamplingFailureInvalidates) {
  // Nine inputs have no grid kernel.
  const auto nine = nChannelProfile(iccSig("9CLR"), 9);
  const auto srgb = cProfile::createSRGB();
  TestSupport::LogCapture log("lib.cmm");
  const auto x = cXForm::CreateTransform(nine.get(), CMMFormatCode::anyChannels16(9), srgb.get(), RGB16, 0, 0);
  EXPECT_FALSE(x->isValid());
  EXPECT_TRUE(log.criticals().contains("Cannot precalculate 9->3 channels transform!\n"));
  // The stage pipeline of the same pair works.
  EXPECT_TRUE(cXForm::CreateTransform(nine.get(), 0, srgb.get(), RGB16, 0, cXForm::NoPrecalc)->isValid());
}

TEST(Transform, WhiteFixMapsWhiteExactly) {
  const auto srgb = cProfile::createSRGB();
  const auto cmyk = cProfile::createCMYK();
  const std::vector<uint8_t> white{255, 255, 255, 77};
  const auto fixed = cXForm::CreateTransform(srgb.get(), RGBA8, cmyk.get(), CMYK8, 0, cXForm::UseBBC);
  ASSERT_TRUE(fixed->isValid());
  EXPECT_EQ((convert<uint8_t, uint8_t>(fixed, RGBA8, CMYK8, white, 4)), (std::vector<uint8_t>{0, 0, 0, 0}));
  const auto loose = cXForm::CreateTransform(srgb.get(), RGBA8, cmyk.get(), CMYK16, 0, cXForm::NoWhiteFix);
  const auto raw = convert<uint8_t, uint16_t>(loose, RGBA8, CMYK16, white, 4);
  EXPECT_NE(raw, (std::vector<uint16_t>{0, 0, 0, 0})) << "the resource's paper white needs the fix";
}

TEST(Transform, SaturatedPcsGivesOutputWhite) {
  // A tiny output media white makes absolute scaling saturate the XYZ of
  // light colours: the pipeline then writes the output space's white.
  const auto srgb = cProfile::createSRGB();
  cProfile::ptr_t cmykXYZ(new cProfile);
  cmykXYZ->deviceClass = iccSig("prtr");
  cmykXYZ->colorSpace = iccSig("CMYK");
  cmykXYZ->pcs = iccSig("XYZ ");
  cLUT b2a(2, 3, 4, false);
  std::fill(b2a.gridTable.begin(), b2a.gridTable.end(), uint16_t(1000));
  cmykXYZ->setLUT(iccSig("B2A0"), b2a);
  const std::vector<uint16_t> light{60000, 60000, 60000}, dark{1000, 1000, 1000};
  const auto normal = cXForm::CreateTransform(srgb.get(), RGB16, cmykXYZ.get(), CMYK16, 3, cXForm::NoPrecalc);
  EXPECT_EQ((convert<uint16_t, uint16_t>(normal, RGB16, CMYK16, light, 4)),
            (std::vector<uint16_t>{1000, 1000, 1000, 1000}));
  cmykXYZ->mediaWhite = sCIEXYZ{0.05f, 0.05f, 0.05f};
  const auto b = cXForm::CreateTransform(srgb.get(), RGB16, cmykXYZ.get(), CMYK16, 3, cXForm::NoPrecalc);
  EXPECT_EQ((convert<uint16_t, uint16_t>(b, RGB16, CMYK16, light, 4)), (std::vector<uint16_t>{0, 0, 0, 0}));
  EXPECT_EQ((convert<uint16_t, uint16_t>(b, RGB16, CMYK16, dark, 4)), (std::vector<uint16_t>{1000, 1000, 1000, 1000}));
  // A space without a white gives zeros; the pixel function writes only the
  // output's colour channels.
  const auto xyz = cProfile::createXYZ();
  xyz->mediaWhite = sCIEXYZ{0.05f, 0.05f, 0.05f};
  const auto c = cXForm::CreateTransform(srgb.get(), RGB16, xyz.get(), 0, 3, cXForm::NoPrecalc);
  const auto dc = data(c);
  ASSERT_TRUE(dc && dc->pixelFunction);
  const uint16_t in[3] = {60000, 60000, 60000};
  uint16_t out[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  dc->transform(in, out);
  EXPECT_EQ(std::vector<uint16_t>(out, out + 4), (std::vector<uint16_t>{0, 0, 0, 1}));
}

// ---------------------------------------------------------------------------
// Device links

TEST(Transform, DeviceLinks) {
  const auto link = rgbToCmykLink();
  const auto srgb = cProfile::createSRGB();
  const std::vector<uint16_t> in{0, 0, 0, 65535, 65535, 65535, 65535, 0, 0};
  // 'A2B0' is used whatever the intent, as the table.
  for (uint32_t intent = 0; intent < 4; ++intent) {
    TestSupport::LogCapture log("lib.cmm");
    const auto x = cXForm::CreateTransform(link.get(), RGB16, nullptr, CMYK16, intent, 0);
    ASSERT_TRUE(x->isValid());
    EXPECT_TRUE(log.criticals().isEmpty());
    EXPECT_TRUE(data(x)->precalcTable.grid.tetrahedral);
    EXPECT_EQ(data(x)->inputPcs, -1);
    EXPECT_EQ((convert<uint16_t, uint16_t>(x, RGB16, CMYK16, in, 4)),
              (std::vector<uint16_t>{0, 100, 200, 300, 56000, 56100, 56200, 56300, 32000, 32100, 32200, 32300}));
  }
  struct Case {
    const cProfile* output;
    const cProfile* proof;
    CMMFormat fi, fo;
    bool valid;
    const char* message;
  };
  const Case cases[] = {
      {srgb.get(), nullptr, RGB16, CMYK16, true,
       "Output Profile profile should be nullptr, since this is a device-link transform\n"},
      {nullptr, srgb.get(), RGB16, CMYK16, true, "Proofing not supported on device link transforms\n"},
      {nullptr, nullptr, CMYK16, CMYK16, false, "Device link is operating on wrong colorspace on input\n"},
      {nullptr, nullptr, RGB16, RGB16, false, "Device link is operating on wrong colorspace on output\n"},
  };
  for (const Case& c : cases) {
    TestSupport::LogCapture log("lib.cmm");
    const auto x = cXForm::CreateTransform(link.get(), c.fi, c.output, c.fo, 0, 0, c.proof, 1);
    EXPECT_EQ(x->isValid(), c.valid) << c.message;
    EXPECT_EQ(log.criticals(), QStringList{QString::fromLatin1(c.message)});
    if (c.valid) {
      EXPECT_EQ((convert<uint16_t, uint16_t>(x, RGB16, CMYK16, in, 4))[4], 56000);
    }
  }
  // A link whose table does not connect its spaces is refused.
  link->setLUT(iccSig("A2B0"), cLUT(2, 3, 3, false));
  TestSupport::LogCapture log("lib.cmm");
  EXPECT_FALSE(cXForm::CreateTransform(link.get(), RGB16, nullptr, CMYK16, 0, 0)->isValid());
  EXPECT_EQ(log.criticals(), QStringList{"Noncompliant device-link profile\n"});
}

// ---------------------------------------------------------------------------
// Pixel functions and the transform object

TEST(Transform, PixelFunctionChoiceAndChannels) {
  const auto srgb = cProfile::createSRGB();
  const auto cmyk = cProfile::createCMYK();
  const auto gray = gray22();
  // RGB input, grid only: the tetrahedral kernel directly.
  const auto a = cXForm::CreateTransform(srgb.get(), RGB16, cmyk.get(), CMYK16, 0, 0);
  EXPECT_TRUE(data(a)->uses(fn(&cXFormData::evalPrecalcTetrahedral)));
  // Lab input gets prelinearization curves: the table's evaluator.
  const auto lab = labD50();
  const auto b = cXForm::CreateTransform(lab.get(), Lab16, cmyk.get(), CMYK16, 0, 0);
  EXPECT_TRUE(data(b)->uses(fn(&cXFormData::evalPrecalc)));
  EXPECT_TRUE(data(b)->precalcTable.stages & StageInputCurves);
  // Lab input without curves: trilinear.
  const auto c = cXForm::CreateTransform(lab.get(), Lab16, cmyk.get(), CMYK16, 0, cXForm::NoPrelinearization);
  EXPECT_TRUE(data(c)->uses(fn(&cXFormData::evalPrecalcTrilinear)));
  // Gray output: exactly one channel is written, alpha is left alone.
  const auto d = cXForm::CreateTransform(srgb.get(), RGB16, gray.get(), Gray16, 1, 0);
  ASSERT_TRUE(d->isValid());
  const uint16_t in[3] = {65535, 65535, 65535};
  uint16_t out[4] = {7, 7, 7, 7};
  data(d)->transform(in, out);
  EXPECT_EQ(out[0], 65535);
  EXPECT_EQ(out[1], 7);
  const auto e = cXForm::CreateTransform(srgb.get(), RGB16, gray.get(), Gray16, 1, cXForm::NoPrecalc);
  uint16_t out2[4] = {7, 7, 7, 7};
  data(e)->transform(in, out2);
  EXPECT_NEAR(out2[0], 65535, 2);
  EXPECT_EQ(out2[1], 7);
}

TEST(Transform, SwapExchangesContents) {
  const auto srgb = cProfile::createSRGB();
  const auto cmyk = cProfile::createCMYK();
  const auto a = cXForm::CreateTransform(srgb.get(), RGB8, cmyk.get(), CMYK8, 0, 0);
  const auto b = cXForm::CreateTransform(srgb.get(), RGB8, srgb.get(), RGB8, 0, 0);
  const auto ca = a->content(), cb = b->content();
  a->swap(*b);
  EXPECT_EQ(a->content(), cb);
  EXPECT_EQ(b->content(), ca);
  EXPECT_EQ(a->outputFormat(), RGB8);
  cXForm empty;
  EXPECT_FALSE(empty.isValid());
}

TEST(Transform, SharedAcrossThreads) {
  // A built transform is read-only: eight threads converting with it give
  // the single-thread result (precalculated, pipeline and black-preserving).
  const auto srgb = cProfile::createSRGB();
  const auto cmyk = cProfile::createCMYK();
  const std::vector<cXForm::ptr_t> transforms{
      cXForm::CreateTransform(srgb.get(), RGB8, cmyk.get(), CMYK8, 0, 0),
      cXForm::CreateTransform(srgb.get(), RGB8, cmyk.get(), CMYK8, 1, cXForm::NoPrecalc | cXForm::UseBBC)};
  const auto pixels = rgbGrid8(20);
  for (const auto& x : transforms) {
    ASSERT_TRUE(x->isValid());
    const auto expect = convert<uint8_t, uint8_t>(x, RGB8, CMYK8, pixels, 4);
    std::vector<std::vector<uint8_t>> results(8);
    std::vector<std::thread> threads;
    for (auto& r : results) threads.emplace_back([&] { r = convert<uint8_t, uint8_t>(x, RGB8, CMYK8, pixels, 4); });
    for (auto& t : threads) t.join();
    for (const auto& r : results) EXPECT_EQ(r, expect);
  }
}
