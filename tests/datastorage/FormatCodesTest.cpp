// Pixel layouts to engine format codes and back.
#include "datastorage/FormatCodes.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

using namespace Vorla::DataStorage;
namespace FC = Vorla::DataStorage::FormatCode;

namespace {

PixelFormat layout(std::vector<ChannelId> ids, ChannelType type = ChannelType_UInt8)
{
  return PixelFormat(ids.data(), int(ids.size()), type);
}

// Only a pointer is passed to the constructor, so the list needs the closing entry with type 0 to
// mark its end.
PixelFormat mixed(std::vector<PixelFormat::Entry> entries)
{
  entries.push_back({-1, 0});
  return PixelFormat(entries.data());
}

// Turns a layout into a plain vector of id and type pairs, which EXPECT_EQ can compare and print
// as a whole.
std::vector<std::pair<ChannelId, ChannelType>> entriesOf(const PixelFormat& f)
{
  std::vector<std::pair<ChannelId, ChannelType>> v;
  for (int k = 0; k < f.count; ++k)
    v.emplace_back(f.entries[k].id, f.entries[k].type);
  return v;
}

enum : ChannelId { R = 2, G = 3, B = 4, A = 13, X = 14, Gray = 1 };

} // namespace

TEST(FormatCodes, ToCMMFormatTable)
{
  struct Case {
    const char* name;
    PixelFormat format;
    CMMFormat code;
    bool message;
  };
  // A code holds the colour space from bit 16, the extras in bits 7-9, the colour count in bits
  // 3-5 and the bytes per sample in bits 0-2: 0x60099 is space 6, one extra, three colours, one
  // byte. 0x400 alone reverses the whole pixel, so R,G,B,A turns into A,B,G,R; adding 0x800 puts
  // the alpha back at the end as B,G,R,A. In the mask constructor, bit n selects channel id n.
  // Code 0 means the layout has no format.
  const Case cases[] = {
      {"8-bit R,G,B,A", PixelFormat(0x201Cu, ChannelType_UInt8), 0x60099, false},
      {"float L,a,b", PixelFormat(0xE00u, ChannelType_Float), 0x40018, false},
      {"B,G,R", layout({B, G, R}), 0x60419, false},
      {"B,G,R,A", layout({B, G, R, A}), 0x60C99, false},
      {"A,R,G,B", layout({A, R, G, B}), 0x60899, false},
      {"A,B,G,R", layout({A, B, G, R}), 0x60499, false},
      {"Gray,A", layout({Gray, A}), 0x50089, false},
      {"A,Gray", layout({A, Gray}), 0x50889, false},
      {"R,A,G,B", layout({R, A, G, B}), 0, false},
      {"R,B,G", layout({R, B, G}), 0, false},
      {"R,G,B,A,X", layout({R, G, B, A, X}), 0x60119, false},
      {"R,G,B with two placeholders after", layout({R, G, B, 0, 0}), 0x60119, false},
      {"X,A,B,G,R", layout({X, A, B, G, R}), 0x60519, false},
      {"A,X,R,G,B", layout({A, X, R, G, B}), 0, false},
      {"B,G,R,X,A", layout({B, G, R, X, A}), 0, false},
      {"duplicated colour id", layout({R, G, B, B}), 0, false},
      {"palette index", layout({12}), 0, false},
      {"Gray with RGB", layout({Gray, R, G, B}), 0, false},
      {"double samples", PixelFormat(0x1Cu, ChannelType_Double), 0, false},
      {"mixed sample types", mixed({{R, -1}, {G, -1}, {B, -2}}), 0, true},
      {"16-bit C,M,Y,K", PixelFormat(0x1E0u, ChannelType_UInt16), FC::CMYK16, false},
      {"alpha only", layout({A}), 0, false},
      {"eight placeholders after R,G,B", layout({R, G, B, 0, 0, 0, 0, 0, 0, 0, 0}), 0, false},
      {"empty", PixelFormat(), 0, false},
  };
  for (const Case& c : cases) {
    // A new capture for each case keeps the message of one from being counted against the next.
    TestSupport::LogCapture log("lib.cmm");
    EXPECT_EQ(toCMMFormat(c.format), c.code) << c.name;
    if (c.message)
      EXPECT_EQ(log.criticals(),
                QStringList{QStringLiteral("Not identical pixel type in Vorla pixel format not supported\n")})
          << c.name;
    else
      EXPECT_TRUE(log.messages().empty()) << c.name;
  }
}

TEST(FormatCodes, FromCMMFormatLayouts)
{
  using E = std::vector<std::pair<ChannelId, ChannelType>>;
  TestSupport::LogCapture log("lib.cmm");
  EXPECT_EQ(entriesOf(fromCMMFormat(FC::BGRA8)), (E{{B, -1}, {G, -1}, {R, -1}, {A, -1}}));
  EXPECT_EQ(entriesOf(fromCMMFormat(FC::BGR8)), (E{{B, -1}, {G, -1}, {R, -1}}));
  EXPECT_EQ(entriesOf(fromCMMFormat(FC::RGB8)), (E{{R, -1}, {G, -1}, {B, -1}}));
  EXPECT_EQ(entriesOf(fromCMMFormat(FC::LabAF)), (E{{9, -3}, {10, -3}, {11, -3}, {A, -3}}));
  EXPECT_EQ(entriesOf(fromCMMFormat(0x50889)), (E{{A, -1}, {Gray, -1}}));
  // With two extras the first comes back as alpha and the second as id 0. In 0x60519 the 0x400
  // flag reverses all five, so the placeholder leads.
  const PixelFormat twoExtras = fromCMMFormat(0x60119);
  EXPECT_EQ(entriesOf(twoExtras), (E{{R, -1}, {G, -1}, {B, -1}, {A, -1}, {0, -1}}));
  EXPECT_EQ(twoExtras.pixelSize, 5);
  EXPECT_EQ(entriesOf(fromCMMFormat(0x60519)), (E{{0, -1}, {A, -1}, {B, -1}, {G, -1}, {R, -1}}));
  EXPECT_EQ(fromCMMFormat(0x70019).count, 0);    // CMY
  EXPECT_EQ(fromCMMFormat(0x6001B).count, 0);    // bytes field 3
  // Unsupported spaces and sample sizes give an empty layout silently. Checking here, before the
  // 0x2000 code is tried, also ensures that the later list holds only that code's message.
  EXPECT_TRUE(log.messages().empty());

  EXPECT_EQ(fromCMMFormat(FC::RGB8 | 0x2000).count, 0);
  EXPECT_EQ(log.criticals(), QStringList{QStringLiteral("CMM Flavor in color format not supported\n")});
  // Bit 12 is not looked at.
  EXPECT_EQ(entriesOf(fromCMMFormat(FC::RGB8 | 0x1000)), entriesOf(fromCMMFormat(FC::RGB8)));
}

// Every layout with at most one extra channel before or after the colour
// block comes back with the same positions and type; the extra as alpha.
TEST(FormatCodes, RoundTripOfSingleExtraLayouts)
{
  const std::vector<std::vector<ChannelId>> models = {{1}, {2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11}};
  int checked = 0;
  for (const auto& colours : models)
    for (ChannelType type : {ChannelType_UInt8, ChannelType_UInt16, ChannelType_Float})
      for (bool descending : {false, true})
        for (int place = 0; place < 3; ++place)          // none, before, after
          for (ChannelId extra : {ChannelId(13), ChannelId(14), ChannelId(0)}) {
            // One colour reads the same in both directions, so the reversed pass would only repeat
            // the first.
            if (descending && colours.size() == 1)
              continue;
            std::vector<ChannelId> ids(colours);
            if (descending)
              std::reverse(ids.begin(), ids.end());
            if (place == 1)
              ids.insert(ids.begin(), extra);
            else if (place == 2)
              ids.push_back(extra);
            const PixelFormat f = layout(ids, type);
            const CMMFormat code = toCMMFormat(f);
            ASSERT_NE(code, 0u);
            const PixelFormat back = fromCMMFormat(code);
            ASSERT_EQ(back.count, f.count);
            EXPECT_EQ(back.pixelSize, f.pixelSize);
            for (int k = 0; k < f.count; ++k) {
              // Ids above 12 and the placeholder 0 share one code as an extra channel, so their
              // own id is lost and 13 comes back.
              const ChannelId want = f.entries[k].id > 12 || f.entries[k].id == 0 ? 13 : f.entries[k].id;
              EXPECT_EQ(back.entries[k].id, want) << std::hex << code << " entry " << k;
              EXPECT_EQ(back.entries[k].type, type);
            }
            ++checked;
            // Without an extra channel the three ids give the same layout, so one pass is enough.
            if (place == 0)
              break;
          }
  // Guards against loops that never reach the checks and so pass without testing anything.
  EXPECT_GT(checked, 0);
}

// For every code toCMMFormat can make, the layout of fromCMMFormat has the
// code's pixel size and gives the same code back.
TEST(FormatCodes, CodesToCMMFormatMakesRoundTrip)
{
  for (uint32_t space : {4u, 5u, 6u, 8u})
    for (uint32_t bytes : {0u, 1u, 2u})
      for (uint32_t extras = 0; extras <= 7; ++extras)
        for (uint32_t flags : {0u, 0x400u, 0x800u, 0xC00u}) {
          const uint32_t colours = space == 5 ? 1 : space == 8 ? 4 : 3;
          // Gray alone cannot be reversed, and Gray with one leading extra is coded with 0x800
          // only, as 0x50889 in the table. With two or more extras 0x800 does not occur, because
          // layouts such as B,G,R,X,A are refused.
          const bool makes = extras == 0   ? flags == 0 || (flags == 0x400 && colours > 1)
                             : extras == 1 ? colours > 1 || flags == 0 || flags == 0x800
                                           : flags == 0 || (flags == 0x400 && colours > 1);
          if (!makes)
            continue;
          const CMMFormat code = space << 16 | flags | extras << 7 | colours << 3 | bytes;
          const PixelFormat f = fromCMMFormat(code);
          // A bytes field of 0 stands for 4-byte floats. 0x60119 has 3 colours and 2 extras of one
          // byte each, so 5 bytes.
          EXPECT_EQ(f.pixelSize, int(colours + extras) * (bytes == 0 ? 4 : int(bytes))) << std::hex << code;
          EXPECT_EQ(toCMMFormat(f), code) << std::hex << code;
        }
}

TEST(FormatCodes, ColorSpaceToModel)
{
  // The signature is four characters packed with the first in the top byte and padded with a
  // space: 0x52474220 is 'RGB '. A space without a model maps to ColorSpace_Unknown.
  EXPECT_EQ(colorSpaceToModel(0x47524159), Vorla::ColorSpace_Gray);
  EXPECT_EQ(colorSpaceToModel(0x52474220), Vorla::ColorSpace_RGB);
  EXPECT_EQ(colorSpaceToModel(0x434D594B), Vorla::ColorSpace_CMYK);
  EXPECT_EQ(colorSpaceToModel(0x4C616220), Vorla::ColorSpace_LAB);
  EXPECT_EQ(colorSpaceToModel(0x58595A20), Vorla::ColorSpace_Unknown); // 'XYZ '
}
