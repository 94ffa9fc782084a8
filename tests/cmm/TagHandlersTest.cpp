// Tag-type handlers over crafted tags, hostile ones included.
#include "cmm/ToneCurve.h"
#include "support/LogCapture.h"
#include "TagReadHelper.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace Vorla::CMM;
using CmmTest::IccBytes;
using CmmTest::readTag;

namespace {

template <class T>
const T* as(const CmmTest::TagReadResult& r) {
  // The cast is unchecked, as the object is held as void: T must be the type which the handler for
  // that tag creates.
  return static_cast<const T*>(r.object.get());
}

IccBytes curvTag(uint32_t count, std::initializer_list<uint16_t> entries = {}) {
  IccBytes b;
  // The count is written as given and not taken from the entries, so a tag can claim more entries
  // than it holds.
  b.base("curv").u32(count);
  for (uint16_t e : entries) b.u16(e);
  return b;
}

TEST(TagHandlers, Curves) {
  // A count of 0 stands for the identity, stored as a table of two entries from 0 to 0xFFFF.
  auto zero = readTag("rTRC", curvTag(0).b);
  ASSERT_TRUE(zero.object);
  EXPECT_EQ(as<sToneCurve>(zero)->table, (std::vector<uint16_t>{0, 0xFFFF}));
  EXPECT_EQ(as<sToneCurve>(zero)->type, 0);

  // A count of 1 makes the entry a gamma in 8.8 fixed point: 0x01CD is 461, and 461 / 256 =
  // 1.80078125. The curve is then sampled to 4096 entries.
  auto gamma = readTag("gTRC", curvTag(1, {0x01CD}).b);
  ASSERT_TRUE(gamma.object);
  EXPECT_EQ(as<sToneCurve>(gamma)->type, 1);
  EXPECT_EQ(as<sToneCurve>(gamma)->params[0], 1.80078125f);
  EXPECT_EQ(as<sToneCurve>(gamma)->entries(), 4096);

  // 65535 entries is the largest table accepted; RefusedTags shows 65536 turned down.
  IccBytes big = curvTag(65535);
  for (int i = 0; i < 65535; ++i) big.u16(uint16_t(i));
  auto table = readTag("bTRC", big.b);
  ASSERT_TRUE(table.object);
  EXPECT_EQ(as<sToneCurve>(table)->entries(), 65535);
  EXPECT_EQ(as<sToneCurve>(table)->checksum, CurveChecksum(*as<sToneCurve>(table)));

  // The old 'curv' spelling is accepted.
  IccBytes old;
  old.u32(0x9478EE00).u32(0).u32(0);
  EXPECT_TRUE(readTag("kTRC", old.b).object);

  IccBytes para;
  // Function type 3 in the tag becomes curve type 4 in the object. The parameters keep their
  // order, so the break point 0.04045 ends up at index 4.
  para.base("para").u16(3).u16(0).s15(2.4).s15(1 / 1.055).s15(0.055 / 1.055).s15(1 / 12.92).s15(0.04045);
  auto p = readTag("rTRC", para.b);
  ASSERT_TRUE(p.object);
  EXPECT_EQ(as<sToneCurve>(p)->type, 4);
  EXPECT_NEAR(as<sToneCurve>(p)->params[4], 0.04045f, 1e-5);
  EXPECT_EQ(as<sToneCurve>(p)->entries(), 4096);
}

TEST(TagHandlers, XyzArraysAndChromaticity) {
  IccBytes xyz;
  // A white point written on a scale of 100 has to come out on a scale of 1.
  xyz.base("XYZ ").s15(96.42).s15(100.0).s15(82.49);
  auto w = readTag("wtpt", xyz.b);
  ASSERT_TRUE(w.object);
  EXPECT_NEAR(as<sCIEXYZ>(w)->X, 0.9642f, 1e-4);
  EXPECT_NEAR(as<sCIEXYZ>(w)->Y, 1.0f, 1e-4);
  EXPECT_NEAR(as<sCIEXYZ>(w)->Z, 0.8249f, 1e-4);
  IccBytes keep;
  // Values above 1 are not enough to trigger the rescaling: 3.0 stays 3.0 here.
  keep.base("XYZ ").s15(3.0).s15(1.5).s15(3.0);
  auto k = readTag("rXYZ", keep.b);
  ASSERT_TRUE(k.object);
  EXPECT_EQ(as<sCIEXYZ>(k)->X, 3.0f);

  IccBytes sf;
  sf.base("sf32");
  // In a row-by-row 3x3 matrix, i % 4 == 0 hits entries 0, 4 and 8, the diagonal.
  for (int i = 0; i < 9; ++i) sf.s15(i % 4 == 0 ? 1.0 : 0.25);
  auto chad = readTag("chad", sf.b);
  ASSERT_TRUE(chad.object);
  EXPECT_EQ(as<sMatrix3>(chad)->m[0][1], 0.25f);

  IccBytes chrm;
  // The coordinates are 16.16 fixed point: 41943 / 65536 is about 0.64. They are stored as xyY
  // triples, with index 2 filled in as 1.0.
  chrm.base("chrm").u16(3).u16(0).u32(41943).u32(21627).u32(19661).u32(39322).u32(9830).u32(3932);
  auto c = readTag("chrm", chrm.b);
  ASSERT_TRUE(c.object);
  EXPECT_NEAR(as<sChromaticity>(c)->v[0], 0.64f, 1e-4);
  EXPECT_EQ(as<sChromaticity>(c)->v[2], 1.0f);

  IccBytes dt;
  dt.base("dtim").u16(2024).u16(2).u16(29).u16(13).u16(14).u16(15);
  auto d = readTag("calt", dt.b);
  ASSERT_TRUE(d.object);
  EXPECT_EQ(as<QDateTime>(d)->date(), QDate(2024, 2, 29));
}

IccBytes mluc(std::initializer_list<const char*> locales, std::initializer_list<QString> texts) {
  // Records first, then the strings in order.
  IccBytes b;
  const int n = int(locales.size());
  b.base("mluc").u32(uint32_t(n)).u32(12);
  // The strings start after the 8-byte base, the count, the record size and n records of 12 bytes.
  // Three records give 16 + 36 = 52, and a first text of 5 characters puts the next at 62, as
  // UTF-16 takes two bytes each.
  int offset = 16 + 12 * n;
  auto t = texts.begin();
  for (const char* l : locales) {
    b.u8(uint8_t(l[0])).u8(uint8_t(l[1])).u8(uint8_t(l[2])).u8(uint8_t(l[3]));
    b.u32(uint32_t(t->size() * 2)).u32(uint32_t(offset));
    offset += t->size() * 2;
    // The texts advance in step with the locales, so both lists need the same length.
    ++t;
  }
  for (const QString& s : texts) b.utf16(s);
  return b;
}

TEST(TagHandlers, Texts) {
  struct Case {
    const char* what;
    IccBytes tag;
    QString expect;
  };
  IccBytes size16;
  // Records of 16 bytes instead of 12 are not an error: the result is an empty text.
  size16.base("mluc").u32(1).u32(16).zeros(16);
  IccBytes descZero;
  descZero.base("desc").u32(0).zeros(80);
  IccBytes descText;
  // The count of 6 includes the closing zero. The explicit length keeps that zero in the byte
  // array.
  descText.base("desc").u32(6).raw(QByteArray("Hello\0", 6)).zeros(70);
  IccBytes text;
  text.base("text").raw(QByteArray("Copy\0junk", 9));
  IccBytes cprtType;
  cprtType.base("cprt").raw(QByteArray("Plain", 5));
  const Case cases[] = {
      {"de en-GB en-US", mluc({"deDE", "enGB", "enUS"}, {"Hallo", "Colour", "Color"}), "Color"},
      {"fr de", mluc({"frFR", "deDE"}, {"Bonjour", "Hallo"}), "Bonjour"},
      {"record size 16", size16, ""},
      {"en-US first of five", mluc({"enUS", "deDE", "frFR", "itIT", "esES"}, {"US", "DE", "FR", "IT", "ES"}), "US"},
      {"desc count 0", descZero, ""},
      {"desc", descText, "Hello"},
      {"text up to zero", text, "Copy"},
      {"cprt type", cprtType, "Plain"},
  };
  for (const auto& c : cases) {
    // Every case is read as 'desc', so the type signature inside the bytes decides how the text is
    // decoded.
    auto r = readTag("desc", c.tag.b);
    ASSERT_TRUE(r.object) << c.what;
    EXPECT_EQ(*as<QString>(r), c.expect) << c.what;
  }
  // 30000 bytes give the first 10240 code units.
  QString longText(15000, QChar('x'));
  // 15000 characters take 30000 bytes, more than the reader keeps.
  auto l = readTag("desc", mluc({"enUS"}, {longText}).b);
  ASSERT_TRUE(l.object);
  EXPECT_EQ(as<QString>(l)->size(), 10240);
  // 'text' of size 8 and 4 give the empty text.
  IccBytes t8;
  t8.base("text");
  for (int size : {8, 4}) {
    // A size of 4 is even less than the 8-byte base, though the buffer still holds all 8 bytes.
    auto r = readTag("cprt", t8.b, size);
    ASSERT_TRUE(r.object) << size;
    EXPECT_TRUE(as<QString>(r)->isEmpty());
  }
}

TEST(TagHandlers, UnknownBlocksKeptByteForByte) {
  IccBytes ncl2;
  ncl2.base("ncl2").u32(0).u32(1).u32(3).zeros(32).sig("abcd");
  for (const char* sig : {"ncl2", "meas"}) {
    auto r = readTag(sig, ncl2.b);
    ASSERT_TRUE(r.object) << sig;
    // The kept data includes the base as well as the content, here 8 + 12 + 32 + 4 = 56 bytes.
    EXPECT_EQ(as<sUnknownTag>(r)->data, ncl2.b);
    EXPECT_EQ(as<sUnknownTag>(r)->marker, 0x5A5AECECu);
    EXPECT_EQ(as<sUnknownTag>(r)->size, uint64_t(ncl2.size()));
  }
}

// Each hostile or broken tag fails cleanly, with its one message.
TEST(TagHandlers, RefusedTags) {
  struct Case {
    const char* what;
    const char* sig;
    IccBytes tag;
    int64_t dirSize;
    const char* message; // null: no message
  };
  IccBytes para5;
  para5.base("para").u16(5).u16(0).zeros(28);
  IccBytes sf56;
  sf56.base("sf32").zeros(48);
  IccBytes chrm2;
  chrm2.base("chrm").u16(2).u16(0).zeros(16);
  IccBytes descLong;
  // Claims 100 characters but holds 3 bytes. It is tried with the true size and with a directory
  // size of 4000, so both the tag's end and the stream's end have to stop it.
  descLong.base("desc").u32(100).raw("abc");
  IccBytes zeroBase;
  zeroBase.u32(0).u32(0).zeros(12);
  IccBytes badType;
  badType.base("abcd").zeros(12);
  IccBytes truncatedCurve = curvTag(300, {1, 2, 3});
  IccBytes mlucHuge;
  mlucHuge.base("mluc").u32(0xFFFFFFFF).u32(12).zeros(24);
  IccBytes textHuge;
  textHuge.base("text").raw("abc");
  const Case cases[] = {
      {"curv 65536", "rTRC", curvTag(65536), -1, "Too large curve table: 65536 items.\n"},
      {"curv 0xFFFFFFFF", "rTRC", curvTag(0xFFFFFFFF), -1, "Too large curve table: -1 items.\n"},
      {"truncated curv", "rTRC", truncatedCurve, -1, nullptr},
      {"para type 5", "rTRC", para5, -1, "Unknown parametric curve type '5' found.\n"},
      {"sf32 of 56 bytes", "chad", sf56, 56, "Bad array size of 4 entries.\n"},
      {"chrm 2 channels", "chrm", chrm2, -1, "Bad channels count 2.\n"},
      {"desc count past the tag", "desc", descLong, -1, "Invalid TextDescriptionType structure\n"},
      {"desc count past the stream", "desc", descLong, 4000, "Invalid TextDescriptionType structure\n"},
      {"text of 4 GiB", "cprt", textHuge, 0xFFFFFFF0, "Invalid plane text structure\n"},
      {"type 0", "wtpt", zeroBase, -1, "Bad icTagBase\n"},
      {"bad type", "wtpt", badType, -1, "Bad tag signature 61626364 found\n"},
  };
  for (const auto& c : cases) {
    TestSupport::LogCapture log("lib.cmm");
    auto r = readTag(c.sig, c.tag.b, c.dirSize);
    EXPECT_FALSE(r.object) << c.what;
    // Failure shows in two ways, a null object and a stream status other than Ok.
    EXPECT_NE(r.status, QDataStream::Ok) << c.what;
    if (c.message) {
      EXPECT_EQ(log.criticals(), QStringList{c.message}) << c.what;
    }
  }
  // A hostile record count ends when the stream does: empty text, no hang.
  auto m = readTag("desc", mlucHuge.b);
  ASSERT_TRUE(m.object);
  EXPECT_TRUE(static_cast<const QString*>(m.object.get())->isEmpty());
  // An unknown block of 4 GiB keeps what the stream holds.
  IccBytes blob;
  blob.base("blob").zeros(8);
  auto u = readTag("zzzz", blob.b, 0xFFFFFFF0);
  ASSERT_TRUE(u.object);
  // The size reported is what was read, 8 bytes of base plus 8 zeros, and not the size claimed by
  // the directory.
  EXPECT_EQ(static_cast<const sUnknownTag*>(u.object.get())->size, 16u);
}

} // namespace
