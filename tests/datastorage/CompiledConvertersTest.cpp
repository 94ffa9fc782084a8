// The compiled converters between integer formats.
#include "datastorage/CompiledConverters.h"

#include "ConverterTestSupport.h"

#include <gtest/gtest.h>

#include <cxxabi.h>
#include <cstdlib>
#include <string>
#include <typeinfo>

using namespace Vorla::DataStorage;
using namespace ConverterTest;
namespace FC = Vorla::DataStorage::FormatCode;

namespace {

// Fills the destination before a conversion, so a byte past the run that no longer holds this
// value shows an overrun.
constexpr uint8_t Guard = 0xA5;
constexpr size_t GuardBytes = 16;

// Result of one conversion: the destination without its guard bytes, and one 16-entry input record
// per transform call, in call order.
struct Converted {
  std::vector<uint8_t> bytes;                 // count destination pixels
  std::vector<std::array<uint16_t, 16>> calls; // transform inputs
};

// Converts count pixels of src through the compiled converter of the pair
// and checks that nothing past the destination run was written.
Converted convert(CMMFormat s, CMMFormat d, const std::vector<uint8_t>& src, int count, bool invert = false)
{
  Converted r;
  const ConverterMaker make = compiledConverter(s, d);
  // The ASSERT_ macros return no value and so need a void function; here an EXPECT is followed by
  // an early return of an empty result, before the null maker could be called.
  EXPECT_NE(make, nullptr) << std::hex << s << " -> " << d;
  if (!make)
    return r;
  const TestXForm x = makeCopyXForm(s, d, invert);
  const auto p = make(x.xform);
  // A zero or negative count gives n = 0, so the buffer holds guard bytes only and a changed byte
  // anywhere in it fails the check below.
  const size_t n = count > 0 ? size_t(count) * pixelBytes(d) : 0;
  std::vector<uint8_t> dst(n + GuardBytes, Guard);
  p->process(src.data(), dst.data(), count);
  for (size_t k = n; k < dst.size(); ++k)
    EXPECT_EQ(dst[k], Guard) << "written past the run at " << k;
  r.bytes.assign(dst.begin(), dst.begin() + n);
  r.calls = x.content->calls();
  return r;
}

template <class T>
std::vector<T> convertValues(CMMFormat s, CMMFormat d, const std::vector<uint8_t>& src, int count)
{
  const Converted r = convert(s, d, src, count);
  return valuesOf<T>(r.bytes.data(), r.bytes.size() / sizeof(T));
}

// Bits 7 to 9 of a code count the extra channels and bits 0 to 2 give the bytes per sample, the
// same split that pixelBytes uses.
bool hasAlpha(CMMFormat c) { return ((c >> 7) & 7) != 0; }
bool is8(CMMFormat c) { return (c & 7) == 1; }
// A gray source is spread over entries 0 to 2, so its alpha sits in entry 3 as it does for RGB and
// Lab; CMYK fills four entries and pushes alpha to entry 4.
int alphaInEntry(CMMFormat c) { return modelColours(c) == 4 ? 4 : 3; }

std::string demangled(const std::type_info& t)
{
  int status = 0;
  // __cxa_demangle allocates its text with malloc, hence the free below. On failure it returns
  // null; the raw name is used then, and free accepts the null pointer.
  char* s = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
  std::string out = s ? s : t.name();
  std::free(s);
  return out;
}

} // namespace

// Generic 8-bit samples reach the transform times 257 (128 gives 0x8080) and 8-bit Lab colours
// times 256 (128 gives 0x8000), while alpha uses 257 even beside Lab. 16-bit Lab colours are
// scaled by 256/257, so 0xFFFF arrives as 0xFF00.
TEST(CompiledConverters, TransformReceivesWorkingValues)
{
  struct Case {
    const char* name;
    CMMFormat code;
    std::vector<uint8_t> pixel;
    std::vector<uint16_t> entries; // entries 0..n-1 as the transform sees them
  };
  const std::vector<Case> cases = {
      {"RGB8", FC::RGB8, {0, 128, 255}, {0, 0x8080, 0xFFFF}},
      {"Gray8", FC::Gray8, {0x12}, {0x1212, 0x1212, 0x1212}},
      {"GrayA8", FC::GrayA8, {0x12, 0x34}, {0x1212, 0x1212, 0x1212, 0x3434}},
      {"Lab8", FC::Lab8, {255, 128, 0}, {0xFF00, 0x8000, 0}},
      {"LabA8 alpha generic", FC::LabA8, {255, 128, 0, 0x40}, {0xFF00, 0x8000, 0, 0x4040}},
      {"CMYKA8", FC::CMYKA8, {1, 2, 3, 4, 5}, {257, 514, 771, 1028, 1285}},
      {"Lab16", FC::Lab16, bytesOf<uint16_t>({0xFFFF, 0x8080, 0}), {0xFF00, 0x8000, 0}},
      {"LabA16", FC::LabA16, bytesOf<uint16_t>({0xFFFF, 0x8080, 0, 0x1234}), {0xFF00, 0x8000, 0, 0x1234}},
      {"CMYK16", FC::CMYK16, bytesOf<uint16_t>({1, 2, 0xFFFE, 0xFFFF}), {1, 2, 0xFFFE, 0xFFFF}},
      {"Gray16", FC::Gray16, bytesOf<uint16_t>({0x1234}), {0x1234, 0x1234, 0x1234}},
      {"GrayA16", FC::GrayA16, bytesOf<uint16_t>({0x1234, 0x8000}), {0x1234, 0x1234, 0x1234, 0x8000}},
      {"RGB16", FC::RGB16, bytesOf<uint16_t>({0, 0x8000, 0xFFFF}), {0, 0x8000, 0xFFFF}},
  };
  // For RGB8, code 0x60019, the destination built below is 0x60099: same upper half and colour
  // count, one extra channel, one byte per sample.
  for (const Case& c : cases) {
    // Into the same model with alpha, so that every source entry is read.
    const CMMFormat dst = (c.code & 0xFFFF0000u) | (is8(c.code) ? 0x81u : 0x82u) | (modelColours(c.code) << 3);
    const Converted r = convert(c.code, dst, c.pixel, 1);
    // One pixel must give one call; stopping here keeps calls[0] from being read out of an empty
    // vector.
    ASSERT_EQ(r.calls.size(), 1u) << c.name;
    for (size_t k = 0; k < c.entries.size(); ++k)
      EXPECT_EQ(r.calls[0][k], c.entries[k]) << c.name << " entry " << k;
  }
}

// Every pack rule against a plain-division reference over all working
// values (RGB16 hands its samples to the transform unchanged).
TEST(CompiledConverters, PackRulesOverAllWorkingValues)
{
  // Pixel w carries the value w in its three channels, so the loops below can find a value by its
  // index and check a single channel.
  std::vector<uint16_t> all(3 * 65536);
  for (uint32_t w = 0; w < 65536; ++w)
    all[3 * w] = all[3 * w + 1] = all[3 * w + 2] = uint16_t(w);
  const auto src = bytesOf(all);
  const auto generic8 = convertValues<uint8_t>(FC::RGB16, FC::RGB8, src, 65536);
  const auto lab8 = convertValues<uint8_t>(FC::RGB16, FC::Lab8, src, 65536);
  const auto lab16 = convertValues<uint16_t>(FC::RGB16, FC::Lab16, src, 65536);
  ASSERT_EQ(generic8.size(), all.size());
  ASSERT_EQ(lab8.size(), all.size());
  ASSERT_EQ(lab16.size(), all.size());
  for (uint32_t w = 0; w < 65536; ++w) {
    // The step from 0 to 1 lies at 130: (129 + 127) / 257 is 0 and (130 + 127) / 257 is 1.
    ASSERT_EQ(generic8[3 * w + 1], (w + 127) / 257) << w;
    // Lab divides by 256, so the top of the range needs the clamp: 0xFFFF gives (65535 + 127) /
    // 256 = 256, one more than a byte holds.
    ASSERT_EQ(lab8[3 * w + 1], std::min<uint32_t>((w + 127) / 256, 255)) << w;
    // The clamp comes before the scaling: 0xFF00 gives 65535, while an unclamped 0xFF01 would give
    // 65536, which no longer fits in 16 bits.
    ASSERT_EQ(lab16[3 * w + 1], (std::min<uint32_t>(w, 0xFF00) * 257 + 128) / 256) << w;
  }
  // Literal values at steps and range ends back up the formulas above, so a mistake in a reference
  // formula would show as well.
  const std::pair<uint16_t, uint8_t> g8[] = {{0x8000, 127}, {0x8080, 128}, {129, 0}, {130, 1}, {0xFFFF, 255}};
  for (auto [w, v] : g8)
    EXPECT_EQ(generic8[3 * w], v) << w;
  const std::pair<uint16_t, uint8_t> l8[] = {{0x8000, 128}, {0x807F, 128}, {0xFF00, 255}, {0xFF80, 255}, {0xFFFF, 255}};
  for (auto [w, v] : l8)
    EXPECT_EQ(lab8[3 * w], v) << w;
  const std::pair<uint16_t, uint16_t> l16[] = {{1, 1}, {128, 129}, {0xFF00, 0xFFFF}, {0xFF01, 0xFFFF}, {0xFFFF, 0xFFFF}};
  for (auto [w, v] : l16)
    EXPECT_EQ(lab16[3 * w], v) << w;
}

// The 16-bit Lab re-encoding and the copy round trips that go through it.
TEST(CompiledConverters, Lab16ReencodingAndRoundTrips)
{
  std::vector<uint16_t> all(3 * 65536);
  for (uint32_t x = 0; x < 65536; ++x)
    all[3 * x] = all[3 * x + 1] = all[3 * x + 2] = uint16_t(x);
  const auto src = bytesOf(all);
  // This run serves two checks: the recorded inputs show the unpacking alone, the output bytes
  // show unpacking and packing together.
  const Converted seen = convert(FC::Lab16, FC::Lab16, src, 65536);
  ASSERT_EQ(seen.calls.size(), 65536u);
  const auto back16 = valuesOf<uint16_t>(seen.bytes.data(), all.size());
  const auto to8 = convertValues<uint8_t>(FC::Lab16, FC::Lab8, src, 65536);
  for (uint32_t x = 0; x < 65536; ++x) {
    // For 0x8000 this is (256 * 32768 + 128) / 257 = 32640, or 0x7F80.
    ASSERT_EQ(seen.calls[x][0], (256 * x + 128) / 257) << x;
    ASSERT_EQ(to8[3 * x], (x + 127) / 257) << x; // exactly the generic 8-bit rule
    // Each 257 neighbouring codes share 256 working values, so one code per period cannot come
    // back. Both 128 and 129 unpack to 128, which packs to (128 * 257 + 128) / 256 = 129; hence
    // 128 returns as 129.
    const bool bumped = x % 257 == 128;
    ASSERT_EQ(back16[3 * x + 2], bumped ? x + 1 : x) << x;
  }
  const std::pair<uint16_t, uint16_t> re[] = {{1, 1},         {127, 127},       {128, 128},      {129, 128},
                                              {130, 129},     {0x8000, 0x7F80}, {0xFFFE, 0xFEFF}, {0xFFFF, 0xFF00}};
  for (auto [x, w] : re)
    EXPECT_EQ(seen.calls[x][1], w) << x;
}

// Both 8-bit encodings survive a copy for each byte v, because the packing undoes the unpacking:
// (257 * v + 127) / 257 = v for RGB and (256 * v + 127) / 256 = v for Lab.
TEST(CompiledConverters, EightBitCopyRoundTrips)
{
  std::vector<uint8_t> all(3 * 256);
  for (int v = 0; v < 256; ++v)
    all[3 * v] = all[3 * v + 1] = all[3 * v + 2] = uint8_t(v);
  EXPECT_EQ(convert(FC::RGB8, FC::RGB8, all, 256).bytes, all);
  EXPECT_EQ(convert(FC::Lab8, FC::Lab8, all, 256).bytes, all);
  // The middle value goes 128, then 0x8000 as working value, then (32768 * 257 + 128) / 256 =
  // 32896, or 0x8080.
  const auto lab16 = convertValues<uint16_t>(FC::Lab8, FC::Lab16, {255, 128, 0}, 1);
  EXPECT_EQ(lab16, (std::vector<uint16_t>{0xFFFF, 0x8080, 0}));
  EXPECT_EQ(convertValues<uint16_t>(FC::RGB8, FC::RGB16, {0x40, 0, 255}, 1),
            (std::vector<uint16_t>{0x4040, 0, 0xFFFF}));
  // A run of pixels comes out pixel by pixel, in order.
  EXPECT_EQ(convert(FC::GrayA8, FC::RGBA8, {1, 2, 3, 4, 5, 6}, 3).bytes,
            (std::vector<uint8_t>{1, 1, 1, 2, 3, 3, 3, 4, 5, 5, 5, 6}));
}

// The alpha rule over all 256 integer pairs.
TEST(CompiledConverters, AlphaOverAllIntegerPairs)
{
  for (CMMFormat s : FC::Integer)
    for (CMMFormat d : FC::Integer)
      for (uint16_t a : {uint16_t(0), uint16_t(0x40), uint16_t(0x80), uint16_t(0xFE)}) {
        // Source pixel: colours 0x11.., alpha a (a × 257 for 16-bit sources).
        const int n = modelColours(s) + (hasAlpha(s) ? 1 : 0);
        std::vector<uint8_t> src;
        for (int k = 0; k < n; ++k) {
          // When the source has alpha it is the last sample; the colours differ from each other so
          // that none can pass for another.
          const uint16_t v = k == n - 1 && hasAlpha(s) ? a : uint16_t(0x11 * (k + 1));
          if (is8(s))
            src.push_back(uint8_t(v));
          else {
            // The extra 0x10 makes a 16-bit alpha no multiple of 257, so a path that narrows it to
            // 8 bits and widens it again is caught. It is also why the list stops at 0xFE: 0xFF *
            // 257 + 0x10 would overflow 16 bits.
            const uint16_t wide = uint16_t(v * 257 + (k == n - 1 && hasAlpha(s) ? 0x10 : 0));
            const auto b = bytesOf<uint16_t>({wide});
            src.insert(src.end(), b.begin(), b.end());
          }
        }
        const Converted r = convert(s, d, src, 1);
        ASSERT_EQ(r.bytes.size(), size_t(pixelBytes(d)));
        // Without destination alpha, only the output size, the guard bytes and the absence of a
        // crash are checked for the pair.
        if (!hasAlpha(d))
          continue;
        const size_t at = size_t(modelColours(d)) * (is8(d) ? 1 : 2);
        const uint32_t got = is8(d) ? r.bytes[at] : valuesOf<uint16_t>(r.bytes.data() + at, 1)[0];
        uint32_t want;
        // A source without alpha counts as opaque, so the destination gets full scale.
        if (!hasAlpha(s))
          want = is8(d) ? 255 : 65535;
        else if (is8(s))
          want = is8(d) ? a : a * 257u;
        else {
          const uint32_t w = a * 257u + 0x10;
          want = is8(d) ? (w + 127) / 257 : w;
        }
        EXPECT_EQ(got, want) << std::hex << s << " -> " << d << " alpha " << a;
        // The transform never sees the destination's alpha entry changed.
        EXPECT_EQ(r.calls[0][alphaInEntry(s)], hasAlpha(s) ? (is8(s) ? a * 257u : a * 257u + 0x10) : 0xFFFF);
      }
}

TEST(CompiledConverters, AlphaCases)
{
  EXPECT_EQ(convert(FC::RGB8, FC::RGBA8, {1, 2, 3}, 1).bytes, (std::vector<uint8_t>{1, 2, 3, 255}));
  EXPECT_EQ(convertValues<uint16_t>(FC::CMYK8, FC::CMYKA16, {0, 0, 0, 0}, 1)[4], 65535);
  EXPECT_EQ(convertValues<uint16_t>(FC::RGBA8, FC::RGBA16, {0, 0, 0, 0x40}, 1)[3], 0x4040);
  // The copying transform fills just the output model's entries, so gray takes the first colour,
  // and alpha passes around the transform.
  EXPECT_EQ(convert(FC::RGBA8, FC::GrayA8, {9, 9, 9, 0x40}, 1).bytes, (std::vector<uint8_t>{9, 0x40}));
  EXPECT_EQ(convert(FC::RGBA8, FC::RGB8, {9, 8, 7, 0x40}, 1).bytes, (std::vector<uint8_t>{9, 8, 7}));
  for (auto [a, v] : {std::pair<uint16_t, uint8_t>{0x8000, 127}, {0x8080, 128}, {0xFFFF, 255}, {128, 0}})
    EXPECT_EQ(convert(FC::CMYKA16, FC::GrayA8, bytesOf<uint16_t>({0, 0, 0, 0, a}), 1).bytes[1], v) << a;
}

TEST(CompiledConverters, SameFormatPairsCallTheTransform)
{
  const auto src = bytesOf<uint16_t>({0, 0x1000, 0xFFFF, 5, 6, 7});
  // Inverting tells a real transform call from a plain memory copy, which would leave the samples
  // as they were: 0x1000 has to come out as 0xEFFF.
  const Converted r = convert(FC::RGB16, FC::RGB16, src, 2, /*invert=*/true);
  EXPECT_EQ(valuesOf<uint16_t>(r.bytes.data(), 6),
            (std::vector<uint16_t>{0xFFFF, 0xEFFF, 0, 0xFFFA, 0xFFF9, 0xFFF8}));
  EXPECT_EQ(r.calls.size(), 2u);
}

TEST(CompiledConverters, EmptyAndNegativeCountsDoNothing)
{
  for (int count : {0, -5}) {
    const Converted r = convert(FC::RGB8, FC::RGBA16, {1, 2, 3}, count);
    EXPECT_TRUE(r.calls.empty()) << count;
  }
}

TEST(CompiledConverters, TypeAndTransformReference)
{
  const TestXForm x = makeCopyXForm(FC::RGB8, FC::Lab8);
  const int before = x.xform->useCount();
  {
    // The inner scope destroys the converter before the last check, which expects its one
    // reference on the transform to be returned.
    const auto p = compiledConverter(FC::RGB8, FC::Lab8)(x.xform);
    // The template arguments are the two format codes in decimal: 393241 is 0x60019 (RGB8) and
    // 262169 is 0x40019 (Lab8).
    EXPECT_EQ(demangled(typeid(*p)), "Vorla::DataStorage::tDefCMMProcessing<393241u, 262169u>");
    EXPECT_EQ(x.xform->useCount(), before + 1);
    EXPECT_EQ(p->useCount(), 1);
    EXPECT_EQ(p->inputFormat(), FC::RGB8);
    EXPECT_EQ(p->outputFormat(), FC::Lab8);
  }
  EXPECT_EQ(x.xform->useCount(), before);
}

TEST(CompiledConverters, LookupCoversExactlyTheIntegerPairs)
{
  for (CMMFormat s : FC::Integer)
    for (CMMFormat d : FC::Integer)
      EXPECT_NE(compiledConverter(s, d), nullptr) << std::hex << s << " " << d;
  EXPECT_EQ(compiledConverter(FC::BGR8, FC::RGB8), nullptr);
  EXPECT_EQ(compiledConverter(FC::RGB8, FC::RGBF), nullptr);
  // This is the RGB8 code with two extra channels instead of none; the lookup must match whole
  // codes, not just model and depth.
  EXPECT_EQ(compiledConverter(0x60119, FC::RGB8), nullptr);
}
