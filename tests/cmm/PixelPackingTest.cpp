// Pixel unpack and pack routines.
#include "cmm/PixelPacking.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace Vorla::CMM;

namespace {

// Runs single pixels through the unpack and pack routines that sInputConv and sOutputConv select
// for a format code, and compares the 16-bit working samples or the stored bytes. unpack8 and
// pack8 wrap the two directions for 8-bit formats and check that the returned pointer stands just
// past the pixel. They prefill their buffers with 0xDEAD and 0xAA, so a slot that was not written
// shows up in a comparison. Formats with 16-bit or float samples call the routines directly.
std::vector<uint16_t> unpack8(CMMFormat f, std::vector<uint8_t> bytes) {
  Detail::sInputConv conv(f);
  std::vector<uint16_t> w(MaxWorkingSamples, 0xDEAD);
  const uint8_t* end = conv.unpack(bytes.data(), w.data(), int(bytes.size()));
  EXPECT_EQ(end, bytes.data() + bytes.size());
  return w;
}

std::vector<uint8_t> pack8(CMMFormat f, const std::vector<uint16_t>& w, int n) {
  Detail::sOutputConv conv(f);
  std::vector<uint8_t> out(size_t(n), 0xAA);
  uint8_t* end = conv.pack(w.data(), out.data(), n);
  EXPECT_EQ(end, out.data() + n);
  return out;
}

TEST(PixelPacking, SampleConversions) {
  EXPECT_EQ(unpack8(0x60019, {255, 0, 1})[0], 65535);
  EXPECT_EQ(pack8(0x60019, {65535, 0, 0}, 3)[0], 255);
  Detail::sOutputConv to8(0x60019);
  // The step from 0 to 1 lies at 130, whereas rounding v / 257 to nearest would put it at 129. The
  // loop pins this, so replacing the conversion by an exact division would fail here.
  for (int v = 0; v <= 130; ++v) {
    uint16_t w[3] = {uint16_t(v), 0, 0};
    uint8_t b[3];
    to8.pack(w, b, 3);
    ASSERT_EQ(b[0], v < 130 ? 0 : 1) << v;
  }

  Detail::sInputConv fromFloat(0x60018);
  const float f[] = {-0.2f, 1.5f, 0.5f, std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.0f};
  // Values outside 0 to 1 are clamped and NaN gives 0; 0.5 * 65535 = 32767.5 rounds up to 32768.
  const uint16_t expect[] = {0, 65535, 32768, 0, 65535, 0};
  for (int i = 0; i < 6; ++i) {
    uint16_t w[3];
    const float px[3] = {f[i], 0, 0};
    fromFloat.unpack(reinterpret_cast<const uint8_t*>(px), w, 3);
    EXPECT_EQ(w[0], expect[i]) << f[i];
  }
  Detail::sOutputConv toFloat(0x60018);
  const uint16_t w[3] = {65535, 0, 32768};
  float out[3];
  toFloat.pack(w, reinterpret_cast<uint8_t*>(out), 3);
  // The comparison is exact, so the expected value multiplies by the reciprocal; a division could
  // differ in the last bit.
  EXPECT_EQ(out[0], 65535.0f * (1.0f / 65535.0f));
  EXPECT_EQ(out[2], 32768.0f * (1.0f / 65535.0f));

  // 16-bit samples are copied in machine order.
  Detail::sInputConv from16(0x6001A);
  // The two bytes of 0xBEEF differ, so a byte swap would be noticed.
  const uint16_t px16[3] = {1, 0xBEEF, 65535};
  uint16_t w16[3];
  from16.unpack(reinterpret_cast<const uint8_t*>(px16), w16, 3);
  EXPECT_EQ(std::vector<uint16_t>(w16, w16 + 3), std::vector<uint16_t>(px16, px16 + 3));
}

TEST(PixelPacking, BgraAndGrayAlpha) {
  const auto bgra = unpack8(0x60C99, {10, 20, 30, 40});
  // Memory holds blue, green, red, alpha, while the working order starts with red: slot 0 takes
  // the third byte, 30 * 257 = 7710.
  EXPECT_EQ(bgra[0], 30 * 257);
  EXPECT_EQ(bgra[1], 20 * 257);
  EXPECT_EQ(bgra[2], 10 * 257);
  EXPECT_EQ(bgra[3], 40 * 257);
  EXPECT_EQ(pack8(0x60C99, bgra, 4), (std::vector<uint8_t>{10, 20, 30, 40}));

  const auto ga = unpack8(0x50089, {7, 9});
  EXPECT_EQ(std::vector<uint16_t>(ga.begin(), ga.begin() + 4), (std::vector<uint16_t>{7 * 257, 7 * 257, 7 * 257, 9 * 257}));
  std::vector<uint16_t> w(MaxWorkingSamples, 0);
  // Slots 1 and 2 deliberately differ from slot 0: the packed gray byte of 7 proves that it comes
  // from slot 0 and is not an average.
  w[0] = 7 * 257, w[1] = 1, w[2] = 2, w[3] = 9 * 257;
  EXPECT_EQ(pack8(0x50089, w, 2), (std::vector<uint8_t>{7, 9}));
}

// Distinct values per working slot; the expected memory order per code.
struct OrderCase {
  const char* what;
  CMMFormat format;
  std::vector<uint8_t> memory;  // one pixel as stored
  std::vector<uint8_t> working; // working slots 0 … (values / 257)
};

TEST(PixelPacking, OrderVariants) {
  const OrderCase cases[] = {
      {"RGBA", 0x60099, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"ABGR", 0x60499, {4, 3, 2, 1}, {1, 2, 3, 4}},
      {"ARGB", 0x60899, {4, 1, 2, 3}, {1, 2, 3, 4}},
      {"BGRA", 0x60C99, {3, 2, 1, 4}, {1, 2, 3, 4}},
      {"RGB", 0x60019, {1, 2, 3}, {1, 2, 3}},
      {"BGR", 0x60419, {3, 2, 1}, {1, 2, 3}},
      {"RGB last first", 0x60819, {3, 1, 2}, {1, 2, 3}},
      {"RGB reverse but last", 0x60C19, {2, 1, 3}, {1, 2, 3}},
      // One colour channel: gray in slots 0-2, extras from slot 3.
      {"gray + 2 extras", 0x50109, {7, 8, 9}, {7, 7, 7, 8, 9}},
      {"gray + 2 extras, reverse", 0x50509, {9, 8, 7}, {7, 7, 7, 8, 9}},
      {"gray + 2 extras, last first", 0x50909, {9, 7, 8}, {7, 7, 7, 8, 9}},
      {"gray + 2 extras, reverse but last", 0x50D09, {8, 7, 9}, {7, 7, 7, 8, 9}},
      {"alpha first gray", 0x50889, {9, 7}, {7, 7, 7, 9}},
  };
  for (const auto& c : cases) {
    const auto w = unpack8(c.format, c.memory);
    // Only the listed slots are compared. Packing the same working samples must then restore the
    // stored pixel, so each row tests both directions.
    for (size_t i = 0; i < c.working.size(); ++i) EXPECT_EQ(w[i], c.working[i] * 257) << c.what << " slot " << i;
    EXPECT_EQ(pack8(c.format, w, int(c.memory.size())), c.memory) << c.what;
  }
}

TEST(PixelPacking, LabFloatRoutines) {
  Detail::sInputConv in(0x40018);
  const float px[3] = {100, 0, 0};
  uint16_t w[3];
  in.unpack(reinterpret_cast<const uint8_t*>(px), w, 3);
  // L* 100 is 65280 and a neutral a* or b* is 32768, the 16-bit Lab encoding with 256 steps per
  // unit of a* and b*.
  EXPECT_EQ(std::vector<uint16_t>(w, w + 3), (std::vector<uint16_t>{65280, 32768, 32768}));
  const float wild[3] = {-5, -200, 300};
  in.unpack(reinterpret_cast<const uint8_t*>(wild), w, 3);
  // Out-of-range input clamps at the ends of the encoding instead of wrapping around.
  EXPECT_EQ(std::vector<uint16_t>(w, w + 3), (std::vector<uint16_t>{0, 0, 65535}));

  // Taken whatever the channel field says; order by bits 10-11 (reverse: b a L).
  Detail::sInputConv rev(0x40400);
  const float bal[3] = {0, 0, 100};
  rev.unpack(reinterpret_cast<const uint8_t*>(bal), w, 3);
  EXPECT_EQ(w[0], 65280);

  Detail::sOutputConv labOut(0x40018);
  const uint16_t white[3] = {65280, 32768, 32768};
  float f[3];
  labOut.pack(white, reinterpret_cast<uint8_t*>(f), 3);
  // L* goes through a scale of 652.8 and gets a tolerance; 32768 / 256 - 128 is exactly 0, so a*
  // and b* are compared exactly.
  EXPECT_NEAR(f[0], 100.0f, 1e-4);
  EXPECT_EQ(f[1], 0.0f);
  EXPECT_EQ(f[2], 0.0f);
}

TEST(PixelPacking, UnsupportedBytesSize) {
  TestSupport::LogCapture log("lib.cmm");
  Detail::sInputConv in(0x6001C);
  Detail::sOutputConv out(0x6001C);
  // An unsupported size leaves the routine pointer null, so callers have to test it before use.
  EXPECT_EQ(in.unpack, nullptr);
  EXPECT_EQ(out.pack, nullptr);
  const QStringList crit = log.criticals();
  ASSERT_EQ(crit.size(), 2);
  EXPECT_TRUE(crit[0].startsWith("Unsupported bytes size:"));
  // The low three bits of 0x6001C hold the size 4 that the message reports.
  EXPECT_TRUE(crit[0].trimmed().endsWith("4"));
}

} // namespace
