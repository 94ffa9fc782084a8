// LUT-based tags: lut8, lut16, lutAtoB and lutBtoA into cLUT.
#include "cmm/GridLut.h"
#include "support/LogCapture.h"
#include "TagReadHelper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace Vorla::CMM;
using CmmTest::IccBytes;
using CmmTest::readTag;

namespace {

// Builds tag data byte by byte, has readTag parse it, and checks the stages, tables and matrices
// of the resulting cLUT, or the message logged on refusal. lut8 and lut16 write whole tags of the
// fixed layout, while AB assembles the offset-based types element by element. lutOf casts without
// a type check and borrows from the result, so the tests assert that the object exists first and
// keep the result alive while they read it.
const cLUT* lutOf(const CmmTest::TagReadResult& r) { return static_cast<const cLUT*>(r.object.get()); }

const uint32_t kLab = iccSig("Lab "), kXYZ = iccSig("XYZ "), kRGB = iccSig("RGB ");

// lut8 with identity matrix unless given; tables i (identity) unless a
// function; grid samples from a function of the sample index.
IccBytes lut8(int in, int out, int points, std::function<uint8_t(int)> grid = nullptr,
              std::function<uint8_t(int, int)> table = nullptr, const double* matrix = nullptr) {
  IccBytes b;
  b.base("mft1").u8(uint8_t(in)).u8(uint8_t(out)).u8(uint8_t(points)).u8(0);
  // Entries 0, 4 and 8 of the row-major 3x3 matrix are its diagonal, which is what i % 4 == 0
  // selects.
  for (int i = 0; i < 9; ++i) b.s15(matrix ? matrix[i] : (i % 4 == 0 ? 1.0 : 0.0));
  // The header keeps the counts as passed, but the body is sized by the clamped ones. For 1 input,
  // 20 outputs and 120 points the grid gets 16 * 100 = 1600 bytes, so a reader that believed the
  // header would look for the output tables in the wrong place.
  const int readIn = std::min(in, 16), readOut = std::min(out, 16), readPoints = std::min(points, 100);
  for (int c = 0; c < readIn; ++c)
    for (int i = 0; i < 256; ++i) b.u8(table ? table(c, i) : uint8_t(i));
  size_t n = size_t(readOut);
  // The grid holds one sample per output at each node: 3 inputs, 3 outputs and 2 points give 3 * 2
  // * 2 * 2 = 24.
  for (int k = 0; k < readIn; ++k) n *= size_t(readPoints);
  // With no inputs the loop above does not run, so zero points would otherwise still leave n at
  // the output count.
  if (readPoints == 0) n = 0;
  for (size_t i = 0; i < n; ++i) b.u8(grid ? grid(int(i)) : uint8_t(i));
  for (int c = 0; c < readOut; ++c)
    for (int i = 0; i < 256; ++i) b.u8(uint8_t(i));
  return b;
}

// Unlike lut8 this clamps nothing: n and m are the entry counts of the input and output tables,
// and 0 writes no tables at all.
IccBytes lut16(int in, int out, int points, int n, int m) {
  IccBytes b;
  b.base("mft2").u8(uint8_t(in)).u8(uint8_t(out)).u8(uint8_t(points)).u8(0);
  for (int i = 0; i < 9; ++i) b.s15(i % 4 == 0 ? 1.0 : 0.0);
  b.u16(uint16_t(n)).u16(uint16_t(m));
  // Each table is a ramp from 0 to 65535, rounded down. The max keeps the divisor at 1 for a
  // single entry, a size the refusal test needs to build.
  for (int c = 0; c < in; ++c)
    for (int i = 0; i < n; ++i) b.u16(uint16_t(i * 65535 / std::max(n - 1, 1)));
  size_t g = size_t(out);
  for (int k = 0; k < in; ++k) g *= size_t(points);
  if (points == 0) g = 0;
  // Sample i holds 7 * i, so a value read back tells which sample it came from.
  for (size_t i = 0; i < g; ++i) b.u16(uint16_t(i * 7));
  for (int c = 0; c < out; ++c)
    for (int i = 0; i < m; ++i) b.u16(uint16_t(i * 65535 / std::max(m - 1, 1)));
  return b;
}

TEST(LutTags, Lut8) {
  // 120 points read as 100, 20 channels as 16 (on a 1-input grid).
  auto big = readTag("A2B0", lut8(1, 20, 120).b);
  ASSERT_TRUE(big.object);
  EXPECT_EQ(lutOf(big)->grid.points, 100);
  EXPECT_EQ(lutOf(big)->outputs, 16);
  EXPECT_EQ(lutOf(big)->stages, uint32_t(StageGrid)); // identity tables dropped
  EXPECT_EQ(lutOf(big)->tagType, iccSig("mft1"));

  // Only channel 1 is reversed; one table that is not the identity is enough to keep the input
  // curve stage.
  auto kept = readTag("A2B0", lut8(3, 3, 2, nullptr, [](int c, int i) { return uint8_t(c == 1 ? 255 - i : i); }).b);
  ASSERT_TRUE(kept.object);
  EXPECT_TRUE(lutOf(kept)->stages & StageInputCurves);
  EXPECT_EQ(lutOf(kept)->inputCurves.entries, 256);

  // Lab PCS, RGB device: the A2B grid keeps only its high bytes.
  auto a2b = readTag("A2B0", lut8(3, 3, 2, [](int i) { return uint8_t(i % 2 ? 0xFF : 0x80); }).b, -1, kRGB, kLab);
  ASSERT_TRUE(a2b.object);
  // A byte is widened by 257, so 0x80 becomes 0x8080 and the mask leaves 0x8000; likewise 0xFF
  // becomes 0xFFFF and then 0xFF00.
  EXPECT_EQ(lutOf(a2b)->gridTable[0], 0x8000);
  EXPECT_EQ(lutOf(a2b)->gridTable[1], 0xFF00);
  EXPECT_FALSE(lutOf(a2b)->stages & StageInputMatrix);

  // Lab PCS input: an identity matrix becomes 257/256 on the diagonal.
  auto b2a = readTag("B2A0", lut8(3, 3, 2).b, -1, kRGB, kLab);
  ASSERT_TRUE(b2a.object);
  EXPECT_TRUE(lutOf(b2a)->stages & StageInputMatrix);
  // In 16.16 fixed point 257/256 is 65536 * 257 / 256 = 65792.
  EXPECT_EQ(lutOf(b2a)->inputMatrix[0], 65792);
  EXPECT_EQ(lutOf(b2a)->inputMatrix[4], 65792);
  EXPECT_EQ(lutOf(b2a)->inputMatrix[1], 0);
  EXPECT_EQ(lutOf(b2a)->gridTable[1], 257); // not masked

  // Lab to Lab: both corrections.
  auto labLab = readTag("A2B0", lut8(3, 3, 2, [](int) { return uint8_t(0x81); }).b, -1, kLab, kLab);
  ASSERT_TRUE(labLab.object);
  EXPECT_EQ(lutOf(labLab)->inputMatrix[8], 65792);
  // Sample 0x81 widens to 0x8181 and loses its low byte, which shows the output side correction
  // next to the matrix one above.
  EXPECT_EQ(lutOf(labLab)->gridTable[5], 0x8100);

  // Without the Lab PCS a non-identity matrix is kept as it is.
  const double scale[9] = {2, 0, 0, 0, 1, 0, 0, 0, 1};
  auto m = readTag("A2B0", lut8(3, 3, 2, nullptr, nullptr, scale).b, -1, kRGB, kXYZ);
  ASSERT_TRUE(m.object);
  // 131072 is 2.0 in 16.16 fixed point, with no 257/256 factor mixed in.
  EXPECT_EQ(lutOf(m)->inputMatrix[0], 131072);
}

TEST(LutTags, Lut8LabMatrixMode) {
  // A B2A table whose grid is the identity on 2 points: in mode 0 the Lab
  // white (0xFF00, 0x8000, 0x8000) maps to (65535, 32896, 32896) and in mode
  // 1 to (65535, 0, 0): for a Lab colour space, mode 0 lands nearer its white.
  auto t = readTag("B2A0", lut8(3, 3, 2, [](int i) {
                      // The first input varies slowest, so channel ch of a node is bit 2 - ch of
                      // its index: node 4, binary 100, gives (255, 0, 0).
                      const int node = i / 3, ch = i % 3;
                      return uint8_t((node >> (2 - ch)) & 1 ? 255 : 0);
                    }).b,
                   -1, kLab, kLab);
  ASSERT_TRUE(t.object);
  EXPECT_EQ(lutOf(t)->labMatrixMode, 0);
  // For a CMYK space (white 0, 0, 0, 0) mode 1 lands nearer.
  auto c = readTag("B2A0", lut8(3, 4, 2, [](int i) {
                      // The fourth output stays 0 at every node. Testing ch < 3 first also
                      // prevents a shift by -1 for that channel.
                      const int node = i / 4, ch = i % 4;
                      return uint8_t(ch < 3 && ((node >> (2 - ch)) & 1) ? 255 : 0);
                    }).b,
                   -1, iccSig("CMYK"), kLab);
  ASSERT_TRUE(c.object);
  EXPECT_EQ(lutOf(c)->labMatrixMode, 1);
}

TEST(LutTags, Lut16) {
  auto none = readTag("A2B0", lut16(3, 3, 3, 0, 0).b);
  ASSERT_TRUE(none.object);
  EXPECT_FALSE(lutOf(none)->stages & StageInputCurves);
  // Sample 4 was written as 4 * 7 = 28; 16-bit grid values are taken over unchanged.
  EXPECT_EQ(lutOf(none)->gridTable[4], 28);
  // Both the 4096-entry input ramp, despite its rounding down, and the 2-entry output ramp count
  // as identities and leave no stage.
  auto ident = readTag("A2B0", lut16(3, 3, 3, 4096, 2).b);
  ASSERT_TRUE(ident.object);
  EXPECT_EQ(lutOf(ident)->stages, uint32_t(StageGrid));
  // No Lab correction for lut16.
  auto lab = readTag("B2A0", lut16(3, 3, 3, 2, 2).b, -1, kRGB, kLab);
  ASSERT_TRUE(lab.object);
  EXPECT_FALSE(lutOf(lab)->stages & StageInputMatrix);
  EXPECT_EQ(lutOf(lab)->gridTable[4], 28);
}

// lutAtoB/lutBtoA element builder: offsets are filled in as elements land.
struct AB {
  IccBytes b;
  // Byte positions of the five offset fields, in the order B curves, matrix, M curves, CLUT, A
  // curves. These are the indices that mark takes.
  int offsetAt[5];
  AB(bool aToB, int in, int out) {
    b.base(aToB ? "mAB " : "mBA ").u8(uint8_t(in)).u8(uint8_t(out)).u16(0);
    // The offsets start as 0, which stands for an absent element, so a test writes just the
    // elements it needs.
    for (int i = 0; i < 5; ++i) {
      offsetAt[i] = b.size();
      b.u32(0);
    }
  }
  // Stores the current size as the element's offset, so it has to be called directly before the
  // element's bytes are appended.
  void mark(int element) { b.put32(offsetAt[element], uint32_t(b.size())); }
  void gamma(double g) { b.base("para").u16(0).u16(0).s15(g); }
  // Needs n of at least 2, because the ramp divides by n - 1. The padding lets the next curve
  // start on a four-byte boundary.
  void table(int n) {
    b.base("curv").u32(uint32_t(n));
    for (int i = 0; i < n; ++i) b.u16(uint16_t(i * 65535 / (n - 1)));
    b.align4();
  }
  // Takes nine coefficients followed by three offsets and marks the element itself, as clut does;
  // curve sets need an explicit mark.
  void matrix(const double m[12]) {
    mark(1);
    for (int i = 0; i < 12; ++i) b.s15(m[i]);
  }
  void clut(int points, int in, int out, int width, std::function<uint16_t(int)> v) {
    mark(3);
    // The header has sixteen point counts whatever the number of inputs; those past the last input
    // are 0.
    for (int i = 0; i < 16; ++i) b.u8(uint8_t(i < in ? points : 0));
    b.u8(uint8_t(width)).u8(0).u8(0).u8(0);
    size_t n = size_t(out);
    for (int k = 0; k < in; ++k) n *= size_t(points);
    // Width 1 cuts the value to a byte; any other width is written as 16 bits, with the width byte
    // above left as given.
    for (size_t i = 0; i < n; ++i) width == 1 ? (void)b.u8(uint8_t(v(int(i)))) : (void)b.u16(v(int(i)));
    b.align4();
  }
};

TEST(LutTags, LutAtoBAndBtoA) {
  AB t(true, 3, 3);
  t.mark(0); // B curves: 256, 4096, 1024 entries
  t.table(256);
  t.table(4096);
  t.table(1024);
  t.clut(3, 3, 3, 2, [](int i) { return uint16_t(i * 100); });
  t.mark(4);
  for (int k = 0; k < 3; ++k) {
    t.gamma(1.0 + k);
    t.b.align4();
  }
  auto r = readTag("A2B0", t.b.b);
  ASSERT_TRUE(r.object);
  const cLUT* l = lutOf(r);
  EXPECT_EQ(l->stages, uint32_t(StageInputCurves | StageGrid | StageOutputCurves));
  // Curves of 256, 4096 and 1024 entries end up with one common length, that of the longest.
  EXPECT_EQ(l->outputCurves.entries, 4096);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(l->outputCurves.curves[k].entries(), 4096);
  // Three points on three inputs with three outputs make 81 samples, so index 80 is the last one:
  // 80 * 100 = 8000.
  EXPECT_EQ(l->gridTable[80], 8000); // the CLUT's values read back exactly
  EXPECT_EQ(l->gridPrecision, 2u);
  EXPECT_EQ(l->tagType, iccSig("mAB "));

  // lutBtoA: identity matrix with a first offset of 1/65536 keeps the stage.
  AB b(false, 3, 3);
  b.mark(0);
  for (int k = 0; k < 3; ++k) b.table(2);
  // 1/65536 is the smallest step the fixed-point format can hold, so the offset reads back as 1
  // and the matrix is just short of an identity.
  const double m[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1.0 / 65536, 0, 0};
  b.matrix(m);
  auto rb = readTag("B2A0", b.b.b);
  ASSERT_TRUE(rb.object);
  EXPECT_TRUE(lutOf(rb)->stages & StagePreMatrix);
  EXPECT_EQ(lutOf(rb)->preOffset[0], 1);
  // An exact identity with zero offsets adds no stage.
  AB c(false, 3, 3);
  c.mark(0);
  for (int k = 0; k < 3; ++k) c.table(2);
  const double id[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  c.matrix(id);
  auto rc = readTag("B2A0", c.b.b);
  ASSERT_TRUE(rc.object);
  EXPECT_FALSE(lutOf(rc)->stages & StagePreMatrix);
}

TEST(LutTags, LegacyLabFlagsOnVersion4) {
  // The tag carries nothing but three 2-entry B curves, so the Lab flags compared below depend on
  // the signature, version and PCS.
  auto make = [](bool aToB) {
    AB t(aToB, 3, 3);
    t.mark(0);
    for (int k = 0; k < 3; ++k) t.table(2);
    return t.b.b;
  };
  struct Case {
    const char* sig;
    bool aToB;
    uint32_t version;
    uint32_t pcs;
    uint32_t flags;
  };
  const Case cases[] = {
      {"A2B0", true, 0x04200000, kLab, LabLegacyOut},
      {"gamt", true, 0x04200000, kLab, LabLegacyOut},
      {"B2A1", false, 0x04200000, kLab, LabLegacyIn},
      {"pre0", false, 0x04200000, kLab, LabLegacyIn | LabLegacyOut},
      {"A2B0", true, 0x02100000, kLab, 0},
      {"A2B0", true, 0x04200000, kXYZ, 0},
  };
  for (const auto& c : cases) {
    auto r = readTag(c.sig, make(c.aToB), -1, kRGB, c.pcs, c.version);
    ASSERT_TRUE(r.object) << c.sig;
    // The mask removes the other stage bits, so the cases compare the two Lab flags alone.
    EXPECT_EQ(lutOf(r)->stages & (LabLegacyIn | LabLegacyOut), c.flags) << c.sig << " " << c.version;
  }
}

TEST(LutTags, RefusedTables) {
  struct Case {
    const char* what;
    QByteArray tag;
    const char* message;
  };
  AB w3(true, 3, 3);
  w3.mark(3);
  for (int i = 0; i < 16; ++i) w3.b.u8(i < 3 ? 2 : 0);
  // The 64 zero bytes stand in for samples, so the header is complete and the width of 3 is what
  // gets refused.
  w3.b.u8(3).u8(0).u8(0).u8(0).zeros(64);
  AB shortClut(true, 3, 3);
  shortClut.mark(3);
  // Ten bytes are fewer than the 20 of a CLUT header: sixteen point counts, the width and three
  // padding bytes.
  shortClut.b.zeros(10);
  AB unequal(true, 3, 3);
  unequal.mark(3);
  unequal.b.u8(3).u8(3).u8(5);
  // The 13 zeros complete the sixteen point counts. The grid needs 3 * 3 * 5 * 3 * 2 = 270 bytes
  // and 2000 follow, so a lack of data is not the reason for refusal.
  unequal.b.zeros(13).u8(2).zeros(3).zeros(2000);
  AB channels17(true, 17, 3);
  IccBytes huge;
  // 255 to the 8th power just fits in 64 bits, but times three outputs it overflows, so a size
  // check that multiplies carelessly could accept the 64 bytes of data.
  huge.base("mft2").u8(8).u8(3).u8(255).u8(0);
  for (int i = 0; i < 9; ++i) huge.s15(i % 4 == 0 ? 1 : 0);
  huge.u16(0).u16(0).zeros(64);
  AB badOffset(true, 3, 3);
  badOffset.b.put32(badOffset.offsetAt[0], 0x7FFFFFF0);
  // In the lut8 case cut to 900 bytes the header and input tables take 48 + 768 = 816, leaving 84
  // for a grid of 9 * 9 * 9 * 3 = 2187.
  const Case cases[] = {
      {"lut16 n = 1", lut16(3, 3, 2, 1, 2).b, "Unsupported LUT structure\n"},
      {"lut16 m = 1", lut16(3, 3, 2, 2, 1).b, "Unsupported LUT structure\n"},
      {"lut16 17 inputs", lut16(17, 3, 0, 0, 0).b, "Unsupported LUT structure\n"},
      {"lut16 2 inputs", lut16(2, 3, 3, 0, 0).b, "Unsupported restoration (2 channels)\n"},
      {"lut16 1 point", lut16(3, 3, 1, 0, 0).b, "Unsupported LUT structure\n"},
      {"lut16 255 points, 8 inputs", huge.b, "Unsupported LUT structure\n"},
      {"lut8 0 inputs", lut8(0, 3, 2).b, "Unsupported restoration (0 channels)\n"},
      {"lut8 grid past the tag", lut8(3, 3, 9).b.left(900), "Unsupported LUT structure\n"},
      {"CLUT width 3", w3.b.b, "Unknow CLUT precission of 3"},
      {"short CLUT header", shortClut.b.b, "Invalid CLUT structure\n"},
      {"unequal axes", unequal.b.b, "Unsupported LUT structure\n"},
      {"17 channels", channels17.b.b, "Unsupported LUT structure\n"},
      {"bad type", IccBytes().base("mft3").zeros(40).b, "Bad tag signature 6d667433 found\n"},
  };
  for (const auto& c : cases) {
    // Each case has its own capture, and comparing with a one-element list demands exactly one
    // critical message.
    TestSupport::LogCapture log("lib.cmm");
    auto r = readTag("A2B0", c.tag);
    EXPECT_FALSE(r.object) << c.what;
    const QStringList crit = log.criticals();
    EXPECT_EQ(crit, QStringList{c.message}) << c.what;
  }
  // A failed positioning fails the tag without a message.
  TestSupport::LogCapture log("lib.cmm");
  EXPECT_FALSE(readTag("A2B0", badOffset.b.b).object);
  EXPECT_TRUE(log.criticals().isEmpty());
}

} // namespace
