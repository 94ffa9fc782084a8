// Profiles written by the test-only generator (make_test_profiles.py) read back.
#include "cmm/ColorMath.h"
#include "cmm/GridLut.h"
#include "cmm/Profile.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cstdlib>

using namespace Vorla::CMM;

namespace {

// Each test case runs in its own process; the profiles are generated into
// that case's own folder, so that parallel cases never read a file another
// one is rewriting.
QString generatedDir() {
  const QByteArray root = qgetenv("CALMORA_TEST_ROOT");
  // The fallback folder is fixed at build time; the environment variable, when set and not empty,
  // takes its place.
  return root.isEmpty() ? QStringLiteral(CALMORA_GENERATED_DIR)
                        : QString::fromLocal8Bit(root) + QStringLiteral("/generated-icc");
}

QString generated(const char* name) {
  static const QString dir = generatedDir();
  // Function-local statics run the generator once per process, on the first request. `dir` has to
  // be initialised before this, since the lambda uses it both to create the folder and to build
  // the command.
  static const bool done = [] {
    QDir().mkpath(dir);
    const QString cmd = QStringLiteral("/usr/bin/python3 '" CALMORA_PROFILE_GENERATOR "' '") + dir + QStringLiteral("'");
    return std::system(cmd.toLocal8Bit().constData()) == 0;
  }();
  // ASSERT_TRUE would not compile in a function that returns a value. As the result is kept, a
  // failed generation is reported again on every call.
  EXPECT_TRUE(done);
  return dir + QStringLiteral("/") + name;
}

TEST(GeneratedProfiles, LutAtoBAndBtoAReadBack) {
  for (const char* name : {"v4-rgb-lab-ab.icc", "v4-rgb-xyz-ab.icc"}) {
    SCOPED_TRACE(name);
    cProfile::ptr_t p(new cProfile);
    ASSERT_TRUE(p->loadFromFile(generated(name)));
    EXPECT_TRUE(p->isVersion4());
    const bool lab = p->pcs == iccSig("Lab ");
    const cLUT* a2b = p->lut(iccSig("A2B0"));
    const cLUT* b2a = p->lut(iccSig("B2A0"));
    const cLUT* pre = p->lut(iccSig("pre0"));
    // Stops here if a tag is absent, because the pointers are dereferenced below.
    ASSERT_TRUE(a2b && b2a && pre);
    EXPECT_EQ(a2b->tagType, iccSig("mAB "));
    EXPECT_EQ(b2a->tagType, iccSig("mBA "));
    for (const cLUT* l : {a2b, b2a}) {
      // 81 samples are 3 · 3 · 3 nodes with 3 outputs. The values n · 97 reach only 7760, so they
      // are all different and a sample in the wrong place shows.
      ASSERT_EQ(l->gridTable.size(), 81u);
      for (size_t n = 0; n < 81; ++n) ASSERT_EQ(l->gridTable[n], uint16_t((n * 97) % 65536)) << n;
    }
    // The Lab flags depend on the connection space and are masked out here, then tested below. The
    // remaining bits must match exactly, so an extra stage fails too.
    EXPECT_EQ(a2b->stages & ~uint32_t(LabLegacyOut),
              uint32_t(StageInputCurves | StageGrid | StagePostCurves | StagePostMatrix | StageOutputCurves));
    EXPECT_EQ(b2a->stages & ~uint32_t(LabLegacyIn),
              uint32_t(StageInputCurves | StagePreMatrix | StagePreCurves | StageGrid | StageOutputCurves));
    // Fixed point with 65536 for 1.0: 0.05 becomes about 3277 and −0.02 about −1311.
    EXPECT_NEAR(a2b->postMatrix[1], 0.05 * 65536, 1);
    EXPECT_NEAR(b2a->preOffset[2], -0.02 * 65536, 2);
    EXPECT_EQ(bool(a2b->stages & LabLegacyOut), lab);
    EXPECT_EQ(bool(b2a->stages & LabLegacyIn), lab);
    // The preview table runs from connection space to connection space, so a Lab profile needs the
    // conversion at both ends, while the other two tables need it at one.
    EXPECT_EQ(pre->stages & (LabLegacyIn | LabLegacyOut), lab ? uint32_t(LabLegacyIn | LabLegacyOut) : 0u);
  }
}

TEST(GeneratedProfiles, DeviceLinksLoad) {
  for (const char* name : {"link-srgb-to-lab.icc", "link-srgb-to-xyz.icc"}) {
    cProfile::ptr_t p(new cProfile);
    ASSERT_TRUE(p->loadFromFile(generated(name))) << name;
    EXPECT_EQ(p->deviceClass, iccSig("link"));
    ASSERT_TRUE(p->lut(iccSig("A2B0"))) << name;
    const cLUT* lut = p->lut(iccSig("A2B0"));
    EXPECT_TRUE(lut->isValid());
    // sRGB white and a mid grey land on the D50 neutral axis.
    const uint16_t white[3] = {65535, 65535, 65535}, grey[3] = {0x8000, 0x8000, 0x8000};
    uint16_t w[3], g[3];
    lut->Eval16(white, w);
    lut->Eval16(grey, g);
    // The same 16 bits mean different things in each space: white is L = 65280 in Lab, but Y =
    // 32768 in XYZ.
    if (p->pcs == iccSig("Lab ")) {
      const sCIELab lw = LabEncodedToFloat(w), lg = LabEncodedToFloat(g);
      EXPECT_NEAR(lw.L, 100, 0.1);
      EXPECT_NEAR(lg.L, 53.4, 0.2); // L* of linear 0.2140
      for (const sCIELab& l : {lw, lg}) {
        EXPECT_NEAR(l.a, 0, 0.1);
        EXPECT_NEAR(l.b, 0, 0.1);
      }
    } else {
      const sCIEXYZ xw = XYZEncodedToFloat(w);
      EXPECT_NEAR(xw.X, 0.9642, 1e-3);
      EXPECT_NEAR(xw.Y, 1.0, 1e-3);
      EXPECT_NEAR(xw.Z, 0.8249, 1e-3);
    }
  }
}

} // namespace
