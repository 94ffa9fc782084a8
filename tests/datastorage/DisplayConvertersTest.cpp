// The display converters into 8-bit B,G,R and B,G,R,A.
#include "datastorage/CompiledConverters.h"

#include "ConverterTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Vorla::DataStorage;
using namespace ConverterTest;
namespace FC = Vorla::DataStorage::FormatCode;

namespace {

// One converter run: the bytes written, and the 16-word arrays the transform was called with, so a
// test can check the value on both sides of the unpack step.
struct Result {
  std::vector<uint8_t> bytes;
  std::vector<std::array<uint16_t, 16>> calls;
};

Result convert(CMMFormat s, const void* src, int count = 1, bool invert = false)
{
  // Bits 7-9 of a format code count the extra channels, and a source with an extra needs the
  // target that keeps alpha. BGRA8 is 0x60C99, where the field is 1; B,G,R is 0x60419, where it is
  // 0.
  const CMMFormat d = ((s >> 7) & 7) ? FC::BGRA8 : FC::BGR8;
  const ConverterMaker make = displayConverter(s, d);
  if (!make) {
    ADD_FAILURE() << "no display converter for " << std::hex << s;
    return {};
  }
  const TestXForm x = makeCopyXForm(s, d, invert);
  // A braced list is evaluated left to right, so the conversion has run before its recorded calls
  // are read.
  return {runProcessing(*make(x.xform), src, count, pixelBytes(d)), x.content->calls()};
}

} // namespace

// 13 sources with alpha and 12 without make the 25. BGR8 to itself and an alpha-less source into
// BGRA8 must give null.
TEST(DisplayConverters, TheTwentyFivePairs)
{
  const CMMFormat withAlpha[] = {FC::BGRA8, FC::RGBA8,  FC::LabA8,  FC::GrayA8, FC::CMYKA8, FC::RGBA16, FC::LabA16,
                                 FC::GrayA16, FC::CMYKA16, FC::RGBAF, FC::LabAF, FC::GrayAF, FC::CMYKAF};
  const CMMFormat without[] = {FC::RGB8,   FC::Lab8,  FC::Gray8, FC::CMYK8, FC::RGB16, FC::Lab16,
                               FC::Gray16, FC::CMYK16, FC::RGBF, FC::LabF,  FC::GrayF, FC::CMYKF};
  for (CMMFormat s : withAlpha)
    EXPECT_NE(displayConverter(s, FC::BGRA8), nullptr) << std::hex << s;
  for (CMMFormat s : without)
    EXPECT_NE(displayConverter(s, FC::BGR8), nullptr) << std::hex << s;
  EXPECT_EQ(displayConverter(FC::BGR8, FC::BGR8), nullptr);
  EXPECT_EQ(displayConverter(FC::RGB8, FC::BGRA8), nullptr);
}

TEST(DisplayConverters, ByteOrderAndAlpha)
{
  const std::vector<uint8_t> rgb = {0x10, 0x20, 0x30};
  EXPECT_EQ(convert(FC::RGB8, rgb.data()).bytes, (std::vector<uint8_t>{0x30, 0x20, 0x10}));
  const std::vector<uint8_t> rgba = {0x10, 0x20, 0x30, 0x37};
  EXPECT_EQ(convert(FC::RGBA8, rgba.data()).bytes, (std::vector<uint8_t>{0x30, 0x20, 0x10, 0x37}));
  // Each word repeats one byte, so 0x1010 must narrow to 0x10 whether it is divided by 257 or
  // shifted by 8.
  const auto rgba16 = bytesOf<uint16_t>({0x1010, 0x2020, 0x3030, 0x8080});
  EXPECT_EQ(convert(FC::RGBA16, rgba16.data()).bytes, (std::vector<uint8_t>{0x30, 0x20, 0x10, 0x80}));
  const std::vector<uint8_t> grayA = {0x44, 0x99};
  EXPECT_EQ(convert(FC::GrayA8, grayA.data()).bytes, (std::vector<uint8_t>{0x44, 0x44, 0x44, 0x99}));

  // 8-bit Lab reaches the transform × 256.
  const std::vector<uint8_t> lab = {255, 128, 0};
  const Result l = convert(FC::Lab8, lab.data());
  ASSERT_EQ(l.calls.size(), 1u);
  EXPECT_EQ(l.calls[0][0], 0xFF00);
  EXPECT_EQ(l.calls[0][1], 0x8000);
  EXPECT_EQ(l.calls[0][2], 0);

  // A float alpha is clamped.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Three pixels with alphas 1.5, -0.5 and NaN, which must end as 255, 0 and 0.
  const std::vector<float> rgbaf = {1.0f, 0.5f, 0.0f, 1.5f, 0.0f, 0.0f, 0.0f, -0.5f, 0.0f, 0.0f, 0.0f, nan};
  EXPECT_EQ(convert(FC::RGBAF, rgbaf.data(), 3).bytes,
            (std::vector<uint8_t>{0, 127, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(DisplayConverters, PaletteInPlace)
{
  // Each channel follows its own pattern, so swapped channels or a wrong pixel step would show.
  std::vector<uint8_t> palette(4 * 256);
  for (int k = 0; k < 256; ++k) {
    palette[4 * k] = uint8_t(k);
    palette[4 * k + 1] = uint8_t(255 - k);
    palette[4 * k + 2] = uint8_t(k / 2);
    palette[4 * k + 3] = uint8_t(k ^ 0x5A);
  }
  // Since 255 is odd, v and 255 - v never match, so a colour byte left unconverted fails.
  const TestXForm x = makeCopyXForm(FC::BGRA8, FC::BGRA8, /*invert=*/true);
  const auto p = displayConverter(FC::BGRA8, FC::BGRA8)(x.xform);
  std::vector<uint8_t> inPlace = palette;
  // Source and destination are the same buffer, so each pixel must be read, alpha included, before
  // it is overwritten. The untouched palette supplies the expected values.
  p->process(inPlace.data(), inPlace.data(), 256);
  for (int k = 0; k < 256; ++k) {
    EXPECT_EQ(inPlace[4 * k], 255 - palette[4 * k]) << k;
    EXPECT_EQ(inPlace[4 * k + 1], 255 - palette[4 * k + 1]) << k;
    EXPECT_EQ(inPlace[4 * k + 2], 255 - palette[4 * k + 2]) << k;
    EXPECT_EQ(inPlace[4 * k + 3], palette[4 * k + 3]) << k;
  }
}
