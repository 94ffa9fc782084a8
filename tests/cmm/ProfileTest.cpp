// The profile object: header and directory parsing, derived points, display
// names and the built-in profiles.
#include "cmm/ColorMath.h"
#include "cmm/GridLut.h"
#include "cmm/Profile.h"
#include "cmm/ToneCurve.h"
#include "cmm/Transform.h"
#include "IccBytes.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QFile>

#include <thread>
#include <vector>

using namespace Vorla::CMM;
using CmmTest::IccBytes;

namespace {

// One tag for profileBytes: a four-character signature and the complete tag data, type header
// included. The same signature may appear twice in a list, which is how the duplicate-tag case is
// built.
struct Tag {
  const char* sig;
  QByteArray data;
};

IccBytes xyzTag(double x, double y, double z) {
  IccBytes b;
  b.base("XYZ ").s15(x).s15(y).s15(z);
  return b;
}

// The text is stored with a terminating zero that counts towards the tag size, so "Name" gives 8
// bytes of type header plus 5, 13 in all.
IccBytes textTag(const char* s) {
  IccBytes b;
  b.base("text").raw(QByteArray(s) + QByteArray(1, '\0'));
  return b;
}

// A profile with the given tags laid out after the directory. Fields of the
// header can be patched afterwards through the returned bytes.
IccBytes profileBytes(const std::vector<Tag>& tags, uint32_t version = 0x02100000, const char* cls = "mntr",
                      double illum[3] = nullptr) {
  IccBytes h;
  // The header must come to exactly 128 bytes, because the tests patch it at fixed offsets: total
  // size at 0, the 'acsp' marker at 36, the tag count at 128. The size is written as 0 here and
  // filled in once everything is appended.
  h.u32(0).sig("VRLA").u32(version).sig(cls).sig("RGB ").sig("XYZ ");
  h.u16(2020).u16(5).u16(6).u16(7).u16(8).u16(9);
  h.sig("acsp").sig("APPL").u32(0).sig("VRLA").u32(0).u32(0).u32(0).u32(0);
  // The pointer must give three values when it is not null; otherwise the header gets the D50
  // white with Y = 1.
  if (illum) h.s15(illum[0]).s15(illum[1]).s15(illum[2]);
  else h.s15(0.9642).s15(1.0).s15(0.8249);
  h.sig("VRLA").zeros(44);
  h.u32(uint32_t(tags.size()));
  // Tag data starts after the header, the 4-byte count and 12 bytes per directory entry. With two
  // tags that is 128 + 4 + 24 = 156.
  int offset = 128 + 4 + 12 * int(tags.size());
  QByteArray data;
  for (const Tag& t : tags) {
    // The entry records the size before padding, while the next offset includes the padding. With
    // 'wtpt' (20 bytes) and 'desc' (13 bytes) the entries read 156/20 and 176/13, and the padded
    // file ends at 192.
    h.sig(t.sig).u32(uint32_t(offset + data.size())).u32(uint32_t(t.data.size()));
    data += t.data;
    while (data.size() % 4) data += '\0';
  }
  h.raw(data);
  h.put32(0, uint32_t(h.size()));
  return h;
}

bool load(cProfile& p, const QByteArray& b) { return p.loadFromMemory(b.constData(), int32_t(b.size())); }

TEST(Profile, HeaderAndDirectory) {
  const QByteArray good = profileBytes({{"wtpt", xyzTag(0.9505, 1.0, 1.089).b}, {"desc", textTag("Name").b}}).b;
  {
    cProfile p;
    ASSERT_TRUE(load(p, good));
    EXPECT_EQ(p.tags.size(), 2u);
    EXPECT_EQ(p.deviceClass, iccSig("mntr"));
    EXPECT_EQ(p.created.date(), QDate(2020, 5, 6));
    EXPECT_NEAR(p.mediaWhite.Z, 1.089f, 1e-4);
  }
  // One damaged profile with its expected outcome. The messages are compared as a whole list, so
  // an extra critical line or a changed order fails the case too.
  struct Case {
    const char* what;
    QByteArray bytes;
    QStringList messages; // critical lines, in order
    bool ok;
    size_t tags;
  };
  IccBytes size127 = profileBytes({{"wtpt", xyzTag(1, 1, 1).b}});
  // The buffer keeps its full length; the size field alone now claims one byte less than a header.
  size127.put32(0, 127);
  IccBytes marker = profileBytes({{"wtpt", xyzTag(1, 1, 1).b}});
  marker.put32(36, 0x78787878);
  IccBytes count0 = profileBytes({{"wtpt", xyzTag(1, 1, 1).b}});
  count0.put32(128, 0);
  IccBytes countBig = profileBytes({{"wtpt", xyzTag(1, 1, 1).b}});
  // Twelve bytes times this count does not fit in 32 bits, so the entry must be refused by a check
  // that does not wrap around.
  countBig.put32(128, 0x7FFFFFFF);
  IccBytes offset100 = profileBytes({{"wtpt", xyzTag(1, 1, 1).b}});
  // Directory entries start at 132 with the signature, so 136 is the offset field of the first
  // tag. Offset 100 points back into the header, which rejects the whole profile, unlike an offset
  // past the end.
  offset100.put32(136, 100);
  IccBytes beyond = profileBytes({{"wtpt", xyzTag(1, 1, 1).b}, {"bkpt", xyzTag(0, 0, 0).b}});
  // The damaged entry is 'wtpt', the first of two, so the one tag left shows that reading goes on
  // after the skipped entry.
  beyond.put32(136, 100000);
  IccBytes dup = profileBytes({{"wtpt", xyzTag(1, 1, 1).b}, {"wtpt", xyzTag(0.5, 0.5, 0.5).b}});
  const QString structure = "Corrupted 'MemoryBlock' profile structure\n";
  const Case cases[] = {
      {"size 127", size127.b, {"Invalid 'MemoryBlock' profile header\n"}, false, 0},
      {"bad marker", marker.b, {"Corrupted profile header\n", "Invalid 'MemoryBlock' profile header\n"}, false, 0},
      {"count 0", count0.b, {structure}, false, 0},
      {"count past size", countBig.b, {structure}, false, 0},
      {"short buffer", good.left(100), {"Corrupted profile header\n", "Invalid 'MemoryBlock' profile header\n"}, false,
       0},
      {"a tag beyond the buffer is skipped alone", beyond.b, {}, true, 1},
      {"duplicate keeps the later", dup.b, {}, true, 1},
  };
  for (const auto& c : cases) {
    // A new capture for every case keeps the messages of earlier loads out of the comparison.
    TestSupport::LogCapture log("lib.cmm");
    cProfile p;
    EXPECT_EQ(load(p, c.bytes), c.ok) << c.what;
    EXPECT_EQ(log.criticals(), c.messages) << c.what;
    EXPECT_EQ(p.tags.size(), c.tags) << c.what;
  }
  {
    cProfile p;
    ASSERT_TRUE(load(p, dup.b));
    // The second 'wtpt' holds 0.5 and the first 1, so this value shows which of the two was kept;
    // 0.5 is exact in fixed point and can be compared without a tolerance.
    EXPECT_EQ(p.xyz(iccSig("wtpt"))->X, 0.5f);
  }
  {
    TestSupport::LogCapture log("lib.cmm");
    cProfile p;
    EXPECT_FALSE(load(p, offset100.b));
    const QStringList crit = log.criticals();
    ASSERT_EQ(crit.size(), 2);
    // Only the start and the end of the message are compared; the text after the bracket is left
    // open.
    EXPECT_TRUE(crit[0].startsWith("Invalid icTags1[")) << crit[0].toStdString();
    EXPECT_TRUE(crit[0].endsWith(", offset: 100, size: 20\n"));
    EXPECT_EQ(crit[1], structure);
  }
  cProfile p;
  const char dummy = 0;
  // The pointer is valid, so the negative length alone has to make the load fail.
  EXPECT_FALSE(p.loadFromMemory(&dummy, -1));
  {
    TestSupport::LogCapture log("lib.cmm");
    EXPECT_FALSE(p.loadFromFile("/nonexistent/profile.icc"));
    EXPECT_TRUE(log.contains("Failed to open file"));
    EXPECT_TRUE(log.contains("/nonexistent/profile.icc"));
  }
}

// A directory entry whose offset lies past the end drops that tag alone:
// the rest of the profile loads. The load fails, clearly, only when the tag
// is one the profile's class needs.
TEST(Profile, TagPastTheEndIsSkippedAlone) {
  IccBytes curve;
  // With a count of 1 the single value is a gamma in 8.8 fixed point: 0x0233 is 563, and 563 / 256
  // is about 2.199.
  curve.base("curv").u32(1).u16(0x0233); // gamma 2.2
  const std::vector<Tag> tags = {
      {"desc", textTag("Matrix RGB").b}, {"cprt", textTag("No copyright").b}, {"wtpt", xyzTag(0.9642, 1, 0.8249).b},
      {"rXYZ", xyzTag(0.4361, 0.2225, 0.0139).b}, {"gXYZ", xyzTag(0.3851, 0.7169, 0.0971).b},
      {"bXYZ", xyzTag(0.1431, 0.0606, 0.7141).b}, {"rTRC", curve.b}, {"gTRC", curve.b}, {"bTRC", curve.b}};
  const QByteArray matrixRgb = profileBytes(tags).b;
  QFile resource(QStringLiteral(CALMORA_SOURCE_DIR "/cmm/resources/cmyk.icc"));
  ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
  const QByteArray cmyk = resource.readAll(); // cprt wtpt A2B0 B2A0 gamt A2B1 A2B2 B2A1 B2A2

  // The directory entry of a tag by its index: offset at 136 + 12 i.
  auto breakOffset = [](QByteArray b, int index) {
    IccBytes x;
    x.b = b;
    // The new offset depends on the buffer's own size, so it lies past the end for both the small
    // matrix profile and the CMYK file. Index 7, for example, patches byte 220, the offset of
    // 'gTRC'.
    x.put32(136 + 12 * index, uint32_t(b.size()) + 4096);
    return x.b;
  };
  struct Case {
    const char* what;
    QByteArray bytes;
    const char* dropped;
    const char* critical; // null: the load succeeds
  };
  const Case cases[] = {
      {"bad desc", breakOffset(matrixRgb, 0), "desc", nullptr},
      {"bad cprt", breakOffset(matrixRgb, 1), "cprt", nullptr},
      {"bad curve of a matrix profile", breakOffset(matrixRgb, 7), "gTRC",
       "Profile 'MemoryBlock' lacks its 'gTRC' tag, which its class needs\n"},
      {"bad table of another intent", breakOffset(cmyk, 5), "A2B1", nullptr},
      {"bad gamut table", breakOffset(cmyk, 4), "gamt", nullptr},
      {"bad default table", breakOffset(cmyk, 2), "A2B0",
       "Profile 'MemoryBlock' lacks its 'A2B0' tag, which its class needs\n"},
      {"bad default reverse table", breakOffset(cmyk, 3), "B2A0",
       "Profile 'MemoryBlock' lacks its 'B2A0' tag, which its class needs\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestSupport::LogCapture log("lib.cmm");
    cProfile p;
    const bool ok = load(p, c.bytes);
    EXPECT_EQ(ok, c.critical == nullptr);
    // The skip is logged in the failing cases as well; the missing required tag is then reported
    // separately as the one critical line.
    EXPECT_TRUE(log.contains(QStringLiteral("Tag '%1' of 'MemoryBlock' skipped").arg(c.dropped)));
    if (c.critical) {
      EXPECT_EQ(log.criticals(), QStringList{c.critical});
      continue;
    }
    EXPECT_TRUE(log.criticals().isEmpty());
    EXPECT_FALSE(p.hasTag(iccSig(c.dropped[0], c.dropped[1], c.dropped[2], c.dropped[3])));
    // Patching an offset leaves the length unchanged, so the size tells which profile the case
    // came from. Both have nine tags, and eight must remain.
    const size_t all = c.bytes.size() == matrixRgb.size() ? tags.size() : 9u;
    EXPECT_EQ(p.tags.size(), all - 1);
  }
  // Without its description the matrix profile still converts.
  cProfile named;
  ASSERT_TRUE(load(named, breakOffset(matrixRgb, 0)));
  EXPECT_EQ(named.displayName(), QString());
  cProfile::ptr_t srgb = cProfile::createSRGB();
  const cXForm::ptr_t x = cXForm::CreateTransform(&named, CMMFormatCode::make(CMMSpaceRGB, 3, 1), srgb.get(),
                                                  CMMFormatCode::make(CMMSpaceRGB, 3, 1), 0, 0);
  EXPECT_TRUE(x->isValid());
}

TEST(Profile, IlluminantAndDerivedPoints) {
  // The illuminant is written on a scale of 100, and the loader is expected to bring it back to Y
  // = 1, so 96.42 becomes 0.9642.
  double illum[3] = {96.42, 100.0, 82.49};
  cProfile p;
  ASSERT_TRUE(load(p, profileBytes({{"wtpt", xyzTag(0.9642, 1, 0.8249).b}}, 0x02100000, "mntr", illum).b));
  EXPECT_NEAR(p.illuminant.X, 0.9642f, 1e-4);
  EXPECT_NEAR(p.illuminant.Y, 1.0f, 1e-4);
  EXPECT_NEAR(p.illuminant.Z, 0.8249f, 1e-4);

  // Version 4 with 'chad': the media white is chad⁻¹ · D50.
  IccBytes chad;
  chad.base("sf32");
  const double m[9] = {1.0479, 0.0229, -0.0502, 0.0296, 0.9904, -0.0171, -0.0092, 0.0151, 0.7519};
  for (double v : m) chad.s15(v);
  cProfile v4;
  ASSERT_TRUE(load(v4, profileBytes({{"wtpt", xyzTag(0.9642, 1, 0.8249).b}, {"chad", chad.b}}, 0x04200000).b));
  sMatrix3 c, inv;
  // The expected white is computed from the matrix and white point as loaded, not from the
  // literals above. Storing them in 16.16 fixed point already rounds them by up to about 0.000008,
  // which would use up most of the 1e-5 tolerance.
  for (int i = 0; i < 9; ++i) c.m[i / 3][i % 3] = v4.matrix(iccSig("chad"))->m[i / 3][i % 3];
  ASSERT_TRUE(InvertMatrix3(c, inv));
  sVector3 d50;
  d50[0] = v4.xyz(iccSig("wtpt"))->X, d50[1] = v4.xyz(iccSig("wtpt"))->Y, d50[2] = v4.xyz(iccSig("wtpt"))->Z;
  const sVector3 expect = inv * d50;
  EXPECT_NEAR(v4.mediaWhite.X, expect[0], 1e-5);
  EXPECT_NEAR(v4.mediaWhite.Z, expect[2], 1e-5);
  EXPECT_NEAR(v4.mediaWhite.X, 0.9505f, 2e-3); // about D65

  // Setting 'wtpt' recomputes the points; quiet does not.
  cProfile s;
  s.setXYZ(iccSig("wtpt"), sCIEXYZ{0.5f, 0.6f, 0.7f});
  EXPECT_EQ(s.mediaWhite.X, 0.5f);
  // The tag now holds 0.1, yet the media white must still show 0.5 from the earlier call.
  s.setTagObject(iccSig("wtpt"), new sCIEXYZ{0.1f, 0.2f, 0.3f}, true);
  EXPECT_EQ(s.mediaWhite.X, 0.5f);
}

TEST(Profile, DisplayNames) {
  struct Case {
    const char *desc, *maker, *model, *expect;
  };
  const Case cases[] = {
      {"Copyright 2001", nullptr, "Model", "Model"},
      {nullptr, "Maker", "Model X", "Model X - Maker"},
      {nullptr, "Maker", "Maker Model", "Maker Model"},
      {"Fine Print", "Maker", nullptr, "Maker - Fine Print"},
      {"Maker Fine Print", "maker", nullptr, "Maker Fine Print"},
      {"Fine Print", "see HTTP://x", nullptr, "Fine Print"},
      {nullptr, "Maker", "A model name longer than thirty characters", "A model name longer than thirty characters"},
      {nullptr, nullptr, nullptr, ""},
  };
  for (const auto& c : cases) {
    cProfile p;
    if (c.desc) p.setText(iccSig("desc"), c.desc);
    if (c.maker) p.setText(iccSig("dmnd"), c.maker);
    if (c.model) p.setText(iccSig("dmdd"), c.model);
    EXPECT_EQ(p.displayName(), QString(c.expect)) << c.expect;
  }
}

TEST(Profile, BuiltIns) {
  const auto srgb = cProfile::createSRGB();
  ASSERT_TRUE(srgb);
  EXPECT_EQ(*srgb->text(iccSig("desc")), "sRGB IEC61966-2.1");
  EXPECT_EQ(*srgb->text(iccSig("dmdd")), "sRGB built-in");
  EXPECT_TRUE(srgb->chromaticity(iccSig("chrm")));
  EXPECT_NEAR(srgb->xyz(iccSig("rXYZ"))->X, 0.4361f, 1e-3);
  EXPECT_EQ(srgb->curve(iccSig("gTRC"))->type, 4);

  // Passing a white point changes the description: the Lab profile is named with D50 here and
  // without it when the pointer is null.
  const sCIExyY d50 = XYZToxyY(D50White);
  EXPECT_EQ(*cProfile::createLab(&d50)->text(iccSig("desc")), "Lab D50 identity");
  EXPECT_EQ(*cProfile::createGray(&d50, nullptr)->text(iccSig("desc")), "Gray D50 virtual profile");
  EXPECT_EQ(*cProfile::createLab(nullptr)->text(iccSig("desc")), "Lab identity");
  const auto xyz = cProfile::createXYZ();
  EXPECT_EQ(*xyz->text(iccSig("desc")), "XYZ identity");
  EXPECT_EQ(xyz->deviceClass, iccSig("abst"));
  ASSERT_TRUE(xyz->lut(iccSig("pre0")));
  EXPECT_TRUE(xyz->lut(iccSig("pre0"))->isValid());
  // Values this close to zero reveal an identity table that rounds or rescales, since an error of
  // one step changes the result.
  const uint16_t in[3] = {1, 2, 3};
  uint16_t out[3];
  xyz->lut(iccSig("A2B0"))->Eval16(in, out);
  EXPECT_EQ(out[2], 3);

  const auto cmyk = cProfile::createCMYK();
  ASSERT_TRUE(cmyk);
  EXPECT_EQ(cmyk->colorSpace, iccSig("CMYK"));
  EXPECT_EQ(cmyk->pcs, iccSig("Lab "));
  EXPECT_EQ(*cmyk->text(iccSig("desc")), "CMYK virtual profile");
  EXPECT_EQ(*cmyk->text(iccSig("dmdd")), "CMYK built-in");
  for (const char* sig : {"A2B0", "A2B1", "A2B2", "B2A0", "B2A1", "B2A2", "gamt"})
    EXPECT_TRUE(cmyk->lut(iccSig(sig[0], sig[1], sig[2], sig[3]))) << sig;

  // Red and green share one chromaticity, so the matrix of primaries has two equal columns and
  // cannot be inverted; no profile is returned.
  const sCIExyYTriple flat{{0.3f, 0.3f, 1}, {0.3f, 0.3f, 1}, {0.15f, 0.06f, 1}};
  EXPECT_FALSE(cProfile::createRGB(&d50, &flat, nullptr));
  const sCIExyYTriple prim{{0.64f, 0.33f, 1}, {0.30f, 0.60f, 1}, {0.15f, 0.06f, 1}};
  // Without a white point the primaries cannot be scaled to XYZ, so the profile has neither white
  // nor colorant tags but keeps the chromaticities as given.
  const auto noWhite = cProfile::createRGB(nullptr, &prim, nullptr);
  ASSERT_TRUE(noWhite);
  EXPECT_FALSE(noWhite->hasTag(iccSig("wtpt")));
  EXPECT_FALSE(noWhite->hasTag(iccSig("rXYZ")));
  EXPECT_TRUE(noWhite->hasTag(iccSig("chrm")));
}

} // namespace

// New profiles are made on several threads (display and worker threads); the
// creation time is taken in UTC, which reads no time-zone state.
TEST(Profile, CreationTimeIsUtcOnEveryThread) {
  // A second of slack on both sides allows for a creation time kept in whole seconds: one taken at
  // 5.9 s and cut to 5.0 still lies after a start of 4.9.
  const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
  std::vector<std::thread> threads;
  // The vector has its final size before the threads start, and each thread writes its own
  // element, so no lock is needed.
  std::vector<QDateTime> created(4);
  for (size_t t = 0; t < created.size(); ++t)
    threads.emplace_back([&created, t] {
      // Repeated creation makes the threads overlap; the last time of each thread is the one kept.
      for (int i = 0; i < 50; ++i) {
        cProfile::ptr_t p = cProfile::createSRGB();
        created[t] = p->created;
      }
    });
  // Joining first makes the written times visible here and ends the window after the last
  // creation.
  for (std::thread& t : threads) t.join();
  const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);
  for (const QDateTime& c : created) {
    EXPECT_EQ(c.timeSpec(), Qt::UTC);
    EXPECT_TRUE(c >= before && c <= after) << c.toString(Qt::ISODate).toStdString();
  }
}
