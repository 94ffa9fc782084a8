// Real profiles read by the engine against the same profiles read by
// LittleCMS 2 (test-only). Tolerances: measured once, pinned with a margin.
#include "cmm/ColorMath.h"
#include "cmm/GridLut.h"
#include "cmm/Profile.h"
#include "cmm/ShaperMatrix.h"
#include "cmm/ToneCurve.h"
#include "IccCorpus.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <QFile>

#include <cmath>
#include <memory>
#include <random>
#include <set>

using namespace Vorla::CMM;

namespace {

// One profile read twice, by the engine and by the oracle. The struct does not close ref: copies
// share the same handle, and Closer releases it once at the end of a test.
struct Pair {
  QString path;
  cProfile::ptr_t mine;
  cmsHPROFILE ref = nullptr;
};

// Keeps a profile only when both readers accept it. The bundled CMYK profile is appended whatever
// the fetch gives, so a failed fetch leaves at most one pair; that is why the tests skip below
// two.
std::vector<Pair> loadAll() {
  std::vector<Pair> out;
  QStringList files = CmmTest::iccCorpus();
  files << QStringLiteral(CALMORA_SOURCE_DIR "/cmm/resources/cmyk.icc");
  for (const QString& f : files) {
    Pair p;
    p.path = f;
    p.mine = cProfile::ptr_t(new cProfile);
    if (!p.mine->loadFromFile(f)) continue;
    p.ref = cmsOpenProfileFromFile(f.toLocal8Bit().constData(), "r");
    if (p.ref) out.push_back(p);
  }
  return out;
}

// Closes the oracle handles when the test scope ends, including the early returns of GTEST_SKIP
// and the ASSERT macros. It holds a reference, so it must be declared after the vector, to be
// destroyed before it.
struct Closer {
  std::vector<Pair>& v;
  ~Closer() {
    for (auto& p : v) cmsCloseProfile(p.ref);
  }
};

TEST(LcmsProfileOracle, HeadersTagsTextsAndCurves) {
  std::vector<Pair> all = loadAll();
  Closer closer{all};
  if (all.size() < 2) GTEST_SKIP() << "no ICC test profiles could be fetched";
  double worstXYZ = 0;
  int worstCurv = 0, worstParam = 0;
  for (const Pair& p : all) {
    SCOPED_TRACE(p.path.toStdString());
    const cProfile& m = *p.mine;
    EXPECT_EQ(m.deviceClass, uint32_t(cmsGetDeviceClass(p.ref)));
    EXPECT_EQ(m.colorSpace, uint32_t(cmsGetColorSpace(p.ref)));
    EXPECT_EQ(m.pcs, uint32_t(cmsGetPCS(p.ref)));
    // Only the upper 16 bits, which hold the major and minor version, have to agree.
    EXPECT_EQ(m.version & 0xFFFF0000u, cmsGetEncodedICCversion(p.ref) & 0xFFFF0000u);
    EXPECT_EQ(m.renderingIntent, cmsGetHeaderRenderingIntent(p.ref));
    EXPECT_EQ(m.flags, cmsGetHeaderFlags(p.ref));

    std::set<uint32_t> refTags, mineTags;
    for (cmsInt32Number i = 0; i < cmsGetTagCount(p.ref); ++i) refTags.insert(cmsGetTagSignature(p.ref, cmsUInt32Number(i)));
    for (const auto& t : m.tags) mineTags.insert(t.first);
    if (m.deviceClass != iccSig("nmcl")) {
      EXPECT_EQ(mineTags, refTags);
    }

    for (const char* s : {"wtpt", "bkpt", "rXYZ", "gXYZ", "bXYZ"}) {
      const uint32_t sig = iccSig(s[0], s[1], s[2], s[3]);
      const sCIEXYZ* x = m.xyz(sig);
      auto* r = x ? static_cast<cmsCIEXYZ*>(cmsReadTag(p.ref, cmsTagSignature(sig))) : nullptr;
      // Values count only when both sides deliver the tag and no component of the oracle's exceeds
      // 2.
      if (!x || !r || r->X > 2 || r->Y > 2 || r->Z > 2) continue;
      worstXYZ = std::max({worstXYZ, std::fabs(x->X - r->X), std::fabs(x->Y - r->Y), std::fabs(x->Z - r->Z)});
    }
    if (const sMatrix3* chad = m.matrix(iccSig("chad"))) {
      auto* r = static_cast<cmsFloat64Number*>(cmsReadTag(p.ref, cmsSigChromaticAdaptationTag));
      ASSERT_TRUE(r);
      // The oracle returns nine numbers row by row: i = 5 is row 1, column 2.
      for (int i = 0; i < 9; ++i) worstXYZ = std::max(worstXYZ, std::fabs(chad->m[i / 3][i % 3] - r[i]));
    }

    if (const QString* desc = m.text(iccSig("desc"))) {
      // The oracle is asked for an ASCII text, so only a pure ASCII description can match, and one
      // below 4000 characters fits the 4096-byte buffer uncut.
      bool ascii = true;
      for (QChar c : *desc) ascii = ascii && c.unicode() < 128;
      char buf[4096] = {0};
      cmsGetProfileInfoASCII(p.ref, cmsInfoDescription, "en", "US", buf, sizeof buf);
      if (ascii && desc->size() < 4000) {
        EXPECT_EQ(desc->toStdString(), std::string(buf));
      }
    }

    for (const char* s : {"rTRC", "gTRC", "bTRC", "kTRC"}) {
      const uint32_t sig = iccSig(s[0], s[1], s[2], s[3]);
      const sToneCurve* c = m.curve(sig);
      auto* r = c ? static_cast<cmsToneCurve*>(cmsReadTag(p.ref, cmsTagSignature(sig))) : nullptr;
      if (!c || !r) continue;
      int worst = 0;
      // Every 16-bit input is tried, and the worst difference goes to the tabulated or the
      // parametric total by the curve's type, as the two have separate limits.
      for (int v = 0; v < 65536; ++v)
        worst = std::max(worst, std::abs(int(EvalCurve(*c, uint16_t(v))) - int(cmsEvalToneCurve16(r, cmsUInt16Number(v)))));
      (c->type == 0 ? worstCurv : worstParam) = std::max(c->type == 0 ? worstCurv : worstParam, worst);
    }
  }
  printf("XYZ/chad %g, curv tables %d, gamma/para %d\n", worstXYZ, worstCurv, worstParam);
  EXPECT_LE(worstXYZ, 1.0 / 65536);
  EXPECT_LE(worstCurv, 1);
  EXPECT_LE(worstParam, 2);
}

// Lab in the oracle's full-range 16-bit encoding.
void encodeRef(const sCIELab& l, uint16_t* v) {
  cmsCIELab c{l.L, l.a, l.b};
  cmsFloat2LabEncoded(v, &c);
}
// Needed beside LabEncodedToFloat because the encodings differ: an a* of 0 is 32896 here and 32768
// in the legacy form.
sCIELab decodeRef(const uint16_t* v) {
  cmsCIELab c;
  cmsLabEncoded2Float(&c, v);
  return sCIELab{float(c.L), float(c.a), float(c.b)};
}

// Feeds the same colours to the engine's table and the oracle's pipeline, first on a regular
// lattice and then at random points. Differences are taken as Delta E, percent or 16-bit units,
// depending on the output space and tag type.
TEST(LcmsProfileOracle, LutTags) {
  std::vector<Pair> all = loadAll();
  Closer closer{all};
  if (all.size() < 2) GTEST_SKIP() << "no ICC test profiles could be fetched";
  const char* sigs[] = {"A2B0", "A2B1", "A2B2", "B2A0", "B2A1", "B2A2"};
  int worst16 = 0;
  double worstDE = 0;
  int tables = 0;
  std::mt19937 rng(17);
  for (const Pair& p : all) {
    const cProfile& m = *p.mine;
    for (const char* s : sigs) {
      const uint32_t sig = iccSig(s[0], s[1], s[2], s[3]);
      const cLUT* lut = m.lut(sig);
      if (!lut) continue;
      auto* pipe = static_cast<cmsPipeline*>(cmsReadTag(p.ref, cmsTagSignature(sig)));
      if (!pipe) continue;
      const bool toPcs = s[0] == 'A';
      const bool pcsLab = m.pcs == iccSig("Lab "), spaceLab = m.colorSpace == iccSig("Lab ");
      // An A2B table has the PCS on its output side, a B2A table on its input side, so the two Lab
      // flags swap with the direction.
      const bool labIn = toPcs ? spaceLab : pcsLab, labOut = toPcs ? pcsLab : spaceLab;
      const int ni = lut->inputs, no = lut->outputs;
      // Must come before the loops below: the input buffer there holds four channels.
      if (ni > 4 || no > 4 || int(cmsPipelineInputChannels(pipe)) != ni || int(cmsPipelineOutputChannels(pipe)) != no)
        continue;
      ++tables;
      // Keeps the lattice small for four channels: 9^4 = 6561 points, against 17^3 = 4913 for
      // three.
      const int points = ni == 4 ? 9 : 17;
      // Lab inputs stay inside the range both encodings share (L* ≤ 100,
      // a*, b* ≤ 127): the engine's encoding reaches 127.996 where the
      // oracle's stops at 127.
      auto limitLab = [&](uint16_t* v) {
        if (!labIn) return;
        // In the legacy encoding 0xFF00 is L* 100, or 127 for a* and b*.
        for (int k = 0; k < 3; ++k) v[k] = std::min<uint16_t>(v[k], 0xFF00);
      };
      auto check = [&](const uint16_t* in) {
        uint16_t mineIn[16] = {0}, refIn[16] = {0}, mineOut[16] = {0}, refOut[16] = {0};
        std::copy(in, in + ni, mineIn);
        std::copy(in, in + ni, refIn);
        // The same Lab colour in each side's encoding: the oracle keeps the
        // legacy encoding for lut16 only and the full range for the others.
        const bool refFull = lut->tagType != iccSig("mft2");
        if (labIn && refFull) encodeRef(LabEncodedToFloat(in), refIn);
        lut->Eval16(mineIn, mineOut);
        cmsPipelineEval16(refIn, refOut, pipe);
        if (labOut) {
          const sCIELab a = LabEncodedToFloat(mineOut);
          // Results at the edge of the encodings are clipped differently.
          if (a.L < 100.0f && std::fabs(a.a) < 127.0f && std::fabs(a.b) < 127.0f)
            worstDE = std::max(worstDE, double(DeltaE(a, refFull ? decodeRef(refOut) : LabEncodedToFloat(refOut))));
        } else if (lut->tagType == iccSig("mft1")) {
          // A difference of 13 units counts as 13 / 655.35, about 0.02 percent.
          for (int c = 0; c < no; ++c) worstDE = std::max(worstDE, std::abs(mineOut[c] - refOut[c]) / 655.35);
        } else {
          for (int c = 0; c < no; ++c) worst16 = std::max(worst16, std::abs(int(mineOut[c]) - int(refOut[c])));
        }
      };
      size_t nodes = 1;
      for (int k = 0; k < ni; ++k) nodes *= size_t(points);
      uint16_t in[4];
      // Splits n into digits of base points, last channel fastest. With three channels and 17
      // points, n = 18 gives the digits 0, 1, 1 and so the inputs 0, 4096, 4096.
      for (size_t n = 0; n < nodes; ++n) {
        size_t rest = n;
        for (int k = ni - 1; k >= 0; --k) {
          in[k] = uint16_t(std::lround((rest % size_t(points)) * 65535.0 / (points - 1)));
          rest /= size_t(points);
        }
        // Lab inputs stay inside the legacy range.
        limitLab(in);
        check(in);
      }
      for (int t = 0; t < 10000; ++t) {
        for (int k = 0; k < ni; ++k) in[k] = uint16_t(rng());
        limitLab(in);
        check(in);
      }
    }
  }
  printf("LUT tags compared: %d; 16-bit worst %d, Lab/lut8 worst %g\n", tables, worst16, worstDE);
  // Guards against passing because every table was skipped.
  EXPECT_GT(tables, 0);
  // Measured 4 (16-bit, lut16 tables with four channels on a side: the two
  // engines slice four-dimensional grids with different rounding) and 0.02
  // (Lab as Delta E, lut8 as percent).
  EXPECT_LE(worst16, 4);
  EXPECT_LE(worstDE, 0.05);
}

// Runs random device values through the engine's curves and matrix and through an oracle transform
// to 16-bit XYZ. Profiles that the two would handle by different models are passed over.
TEST(LcmsProfileOracle, InputShapers) {
  std::vector<Pair> all = loadAll();
  Closer closer{all};
  if (all.size() < 2) GTEST_SKIP() << "no ICC test profiles could be fetched";
  cmsHPROFILE xyz = cmsCreateXYZProfile();
  int worst = 0, compared = 0;
  std::mt19937 rng(23);
  for (const Pair& p : all) {
    const cProfile& m = *p.mine;
    if (m.deviceClass == iccSig("nmcl") || m.deviceClass == iccSig("link") || m.deviceClass == iccSig("abst")) continue;
    sShaperMatrix s;
    if (!inputShaperMatrix(m, s).isValid()) continue;
    const bool gray = m.colorSpace == iccSig("GRAY");
    if (!gray && m.colorSpace != iccSig("RGB ")) continue;
    if (m.hasTag(iccSig("A2B0")) || (gray && m.pcs == iccSig("Lab "))) continue; // the oracle would take the LUT
    // Without NOOPTIMIZE the oracle may replace its curves and matrix with a resampled
    // approximation, and the difference would measure that too.
    cmsHTRANSFORM t = cmsCreateTransform(p.ref, gray ? TYPE_GRAY_16 : TYPE_RGB_16, xyz, TYPE_XYZ_16,
                                         INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    if (!t) continue;
    ++compared;
    for (int k = 0; k < 5000; ++k) {
      const uint16_t v[3] = {uint16_t(rng()), uint16_t(rng()), uint16_t(rng())};
      // The engine's evaluate is given three inputs even for gray, so the one value is repeated;
      // the gray transform reads only the first.
      const uint16_t in[3] = {v[0], gray ? v[0] : v[1], gray ? v[0] : v[2]};
      uint16_t mine[3], ref[3];
      s.evaluate(in, mine);
      cmsDoTransform(t, in, ref, 1);
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(mine[c]) - int(ref[c])));
    }
    cmsDeleteTransform(t);
  }
  cmsCloseProfile(xyz);
  printf("input shapers compared: %d, worst %d\n", compared, worst);
  EXPECT_GT(compared, 0);
  // With 1.0 stored as 32768, two units are about 0.00006 in XYZ.
  EXPECT_LE(worst, 2);
}

} // namespace
