// The colour processing factory and the one-colour conversion. Transforms
// come from a copying test builder installed in the transform cache, so the
// choice of converter and the bytes written can be checked exactly.

#include "datastorage/ColorProcessingFactory.h"

#include "ConverterTestSupport.h"
#include "support/LogCapture.h"
#include "datastorage/CompiledConverter.h"
#include "datastorage/CompiledConverters.h"
#include "datastorage/FormatCodes.h"
#include "datastorage/ProfileManager.h"
#include "datastorage/RuntimeConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <typeinfo>

using namespace Vorla;
using namespace Vorla::DataStorage;
using Vorla::CMM::cProcessing;
using Vorla::CMM::cProfile;
using Vorla::CMM::cXForm;

namespace {

// Stands in a profile's model field as a signal to copyBuilder; a test sets it to make building
// the transform fail.
constexpr uint32_t InvalidMarker = 0xDEAD;

// Stands in for the real transform builder. The profiles matter here just for the marker test and
// the remaining arguments are ignored, so the bytes written follow from the two formats alone and
// can be worked out by hand.
cXForm::ptr_t copyBuilder(const cProfile::ptr_t& source, CMMFormat sourceFormat, const cProfile::ptr_t& target,
                          CMMFormat targetFormat, int32_t, int32_t, const cProfile::ptr_t&, int32_t)
{
  // A default-constructed transform is non-null but not valid; createDefProcessing refuses it, and
  // so createProcessing has to return null.
  if (source->model == InvalidMarker || target->model == InvalidMarker)
    return cXForm::ptr_t(new cXForm);
  return ConverterTest::makeFastCopyXForm(sourceFormat, targetFormat);
}

class Factory : public ::testing::Test {
protected:
  // setBuilder returns the builder it replaces. That one is kept before anything can fail, because
  // TearDown runs even when the ASSERT ends SetUp, and it must put the right builder back for
  // other tests in the process.
  void SetUp() override
  {
    previous = cManagerCMM_XForm::setBuilder(&copyBuilder);
    manager = cManagerCMM_Profile::instance();
    ASSERT_TRUE(manager);
  }
  void TearDown() override { cManagerCMM_XForm::setBuilder(previous); }

  // Tests compare the returned pointers with profiles held by cache entries, so they rely on the
  // same name giving the same profile object each time.
  cProfile::ptr_t named(const char* name) { return manager->profile(QString::fromLatin1(name)); }

  cManagerCMM_XForm::Builder previous = nullptr;
  cManagerCMM_Profile* manager = nullptr;
};

// Builds a format whose entries stand in the order of ids. A channel mask is a set of bits and has
// no order, so layouts such as {4, 3, 2} for B,G,R, or a placeholder entry with id 0, need this.
PixelFormat formatOf(std::initializer_list<ChannelId> ids, ChannelType type)
{
  std::vector<ChannelId> v(ids);
  return PixelFormat(v.data(), int(v.size()), type);
}

// Compares the exact dynamic type, so an object of a derived class would not count. Null gives
// false before it is dereferenced.
bool isRuntime(const cProcessing::ptr_t& p) { return p && typeid(*p) == typeid(cDefCMMProcessing); }

TEST_F(Factory, WhenNoProcessingIsNeededOrPossible)
{
  // Bit n of the mask selects channel id n: 0x1C has bits 2, 3 and 4 for R, G, B, and 0x201C adds
  // bit 13 for alpha.
  const PixelFormat rgb8(0x1C, ChannelType_UInt8), rgbaF(0x201C, ChannelType_Float);
  const PixelFormat gray8(0x2, ChannelType_UInt8), gray16(0x2, ChannelType_UInt16);
  const PixelFormat index8(0x1000, ChannelType_UInt8), alpha8(0x2000, ChannelType_UInt8);
  cProfile::ptr_t srgb = named("*sRGB");
  // The marker goes on a profile created here, not on the one looked up by name, which other tests
  // in the process use too.
  cProfile::ptr_t broken = cProfile::createSRGB();
  broken->model = InvalidMarker;

  // With one profile on both sides there is no colour to convert, even though layout and sample
  // type differ. Two null profiles of the same colour model come to the same thing, since both
  // sides then take the same working profile.
  EXPECT_FALSE(createProcessing(rgb8, srgb, rgbaF, srgb));
  EXPECT_FALSE(createProcessing(rgb8, nullptr, rgbaF, nullptr));
  EXPECT_FALSE(createProcessing(gray8, nullptr, gray16, nullptr));
  // Null gets the working profile, which may then be the other side's.
  EXPECT_FALSE(createProcessing(rgb8, nullptr, rgbaF, srgb));
  // A palette index has no code.
  EXPECT_FALSE(createProcessing(index8, nullptr, rgb8, named("*Lab")));
  // No colour model: no working profile to take.
  EXPECT_FALSE(createProcessing(alpha8, nullptr, rgb8, srgb));
  // Mixed sample types have no code.
  PixelFormat mixed = rgb8;
  mixed.append(ChannelId_Alpha, ChannelType_UInt16);
  // The two profiles differ on purpose: with equal ones the result would be null anyway and would
  // say nothing about the mixed types.
  EXPECT_FALSE(createProcessing(mixed, named("*Lab"), rgb8, srgb));
  // The transform cannot be built.
  EXPECT_FALSE(createProcessing(rgb8, broken, rgb8, srgb));
}

TEST_F(Factory, WorkingProfilesFillMissingSides)
{
  // Gray to RGB with no profile on either side, so both have to be filled in. The cache entry of
  // the resulting transform then shows which profiles were taken.
  cProcessing::ptr_t p = createProcessing(PixelFormat(0x2, ChannelType_UInt8), nullptr,
                                          PixelFormat(0x1C, ChannelType_UInt8), nullptr);
  ASSERT_TRUE(p);
  bool found = false;
  // Entries from other tests may be in the cache too, so the right one is found by its transform
  // pointer. Without found, a loop that matches nothing would pass silently.
  for (const auto& e : manager->xformManager()->entries()) {
    if (e.transform.get() != p->xform())
      continue;
    found = true;
    EXPECT_EQ(e.profiles[0], named("*Gray_2.2"));
    EXPECT_EQ(e.profiles[1], named("*sRGB"));
    EXPECT_EQ(e.defaultsMask, 15);
  }
  EXPECT_TRUE(found);
}

TEST_F(Factory, ConverterChoiceAndLayouts)
{
  cProfile::ptr_t srgb = named("*sRGB"), lab = named("*Lab");
  cProcessing::ptr_t p = createProcessing(PixelFormat(0x1C, ChannelType_UInt8), srgb,
                                          PixelFormat(0xE00, ChannelType_UInt8), lab);
  ASSERT_TRUE(p);
  // In hexadecimal the arguments are 0x60019 and 0x40019, the codes for 8-bit RGB and 8-bit Lab.
  EXPECT_EQ(typeid(*p), typeid(tDefCMMProcessing<393241u, 262169u>));

  struct Case {
    const char* name;
    PixelFormat source;
    PixelFormat target;
    bool runtime;
  };
  // The rows expecting a compiled converter stay within integer or within float samples, with
  // channels in ascending id order and at most one extra. Each runtime row breaks one of these
  // conditions: order, alpha in front, integer to float, or a second extra.
  const Case cases[] = {
      {"RGB8 to LabA16", PixelFormat(0x1C, ChannelType_UInt8), PixelFormat(0x2E00, ChannelType_UInt16), false},
      {"CMYKA8 to Gray16", PixelFormat(0x21E0, ChannelType_UInt8), PixelFormat(0x2, ChannelType_UInt16),
       false},
      {"RGBAF to LabAF", PixelFormat(0x201C, ChannelType_Float), PixelFormat(0x2E00, ChannelType_Float), false},
      {"B,G,R source", formatOf({4, 3, 2}, ChannelType_UInt8), PixelFormat(0xE00, ChannelType_UInt8), true},
      {"to B,G,R,A", PixelFormat(0xE00, ChannelType_UInt16), formatOf({4, 3, 2, 13}, ChannelType_UInt8), true},
      {"A,R,G,B source", formatOf({13, 2, 3, 4}, ChannelType_UInt8), PixelFormat(0xE00, ChannelType_UInt8), true},
      {"8-bit to float", PixelFormat(0x1C, ChannelType_UInt8), PixelFormat(0xE00, ChannelType_Float), true},
      {"R,G,B,A,X source", PixelFormat(0x601C, ChannelType_UInt8), PixelFormat(0xE00, ChannelType_UInt8), true},
  };
  for (const Case& c : cases) {
    // The profile need not suit the format, as the copying builder does not look at its colour
    // space; the CMYKA row gets sRGB. What matters is that the two sides differ in every row, or
    // no processing would be made.
    const cProfile::ptr_t sourceProfile = colorModelOf(c.source) == ColorSpace_LAB ? lab : srgb;
    const cProfile::ptr_t targetProfile = colorModelOf(c.target) == ColorSpace_LAB ? lab : named("*Gray_1.8");
    cProcessing::ptr_t q = createProcessing(c.source, sourceProfile, c.target, targetProfile);
    ASSERT_TRUE(q) << c.name;
    EXPECT_EQ(isRuntime(q), c.runtime) << c.name;
    // A second extra channel comes back as a placeholder of its size.
    const PixelFormat sourceBack = fromCMMFormat(q->inputFormat());
    // Formats of up to four entries must come back identical, order included. Those with five,
    // CMYKA and R,G,B,A,X, are held to their pixel size below.
    if (c.source.count - 3 < 2) {
      EXPECT_EQ(sourceBack, c.source) << c.name;
    }
    EXPECT_EQ(sourceBack.pixelSize, c.source.pixelSize) << c.name;
    EXPECT_EQ(fromCMMFormat(q->outputFormat()), c.target) << c.name;
  }
}

// Every compiled pair reaches the compiled instance of exactly that pair.
TEST(DefProcessing, EveryCompiledPairDispatchesToItsInstance)
{
  int pairs = 0;
  // Both objects are built from the same transform, one through the general dispatch and one
  // through the maker looked up by code, so a difference in type can come from the dispatch alone.
  // A failed ASSERT leaves just the lambda; the pair is then not counted and the total at the end
  // fails as well.
  auto check = [&](CMMFormat in, CMMFormat out) {
    cXForm::ptr_t t = ConverterTest::makeFastCopyXForm(in, out);
    cProcessing::ptr_t made = createDefProcessing(t);
    ConverterMaker maker = compiledConverter(in, out);
    ASSERT_TRUE(made);
    ASSERT_TRUE(maker);
    cProcessing::ptr_t expected = maker(t);
    EXPECT_EQ(typeid(*made), typeid(*expected)) << std::hex << in << " -> " << out;
    ++pairs;
  };
  for (CMMFormat in : FormatCode::Integer)
    for (CMMFormat out : FormatCode::Integer)
      check(in, out);
  for (CMMFormat in : FormatCode::Float)
    for (CMMFormat out : FormatCode::Float)
      check(in, out);
  // 16 × 16 + 8 × 8 = 320, for the integer pairs and the float pairs. A code added to or dropped
  // from either list changes the total.
  EXPECT_EQ(pairs, 320);
}

TEST(DefProcessing, RuntimeConverterForOtherServablePairs)
{
  // None of these is in the compiled set: sample kinds are mixed, the order is B,G,R, or there is
  // more than one extra. In the last two codes the extras sit in bits 7 to 9: 0x100 is 2 << 7 and
  // 0x380 is 7 << 7.
  const std::pair<CMMFormat, CMMFormat> pairs[] = {
      {FormatCode::RGB8, FormatCode::RGBF},
      {FormatCode::LabAF, FormatCode::CMYK16},
      {FormatCode::BGR8, FormatCode::RGB8},
      {FormatCode::RGB8, FormatCode::BGRA8},
      {0x60119, FormatCode::RGB8},         // two extras
      {FormatCode::Gray8, 0x50389},        // seven extras
  };
  for (const auto& p : pairs) {
    cProcessing::ptr_t made = createDefProcessing(ConverterTest::makeFastCopyXForm(p.first, p.second));
    EXPECT_TRUE(isRuntime(made)) << std::hex << p.first << " -> " << p.second;
  }
}

TEST(DefProcessing, RefusalsAreNullWithTheirMessage)
{
  struct Case {
    const char* name;
    CMMFormat in;
    CMMFormat out;
  };
  // Each bad code is 8-bit RGB, 0x60019, with a field altered. The low three bits hold the bytes,
  // so 0x6001B has 3; the channel count starts at bit 3, so 0x60011 has 2. The last row has two
  // channels as well, with order flags added, and must be refused all the same.
  const Case cases[] = {
      {"bit 12", FormatCode::RGB8 | 0x1000, FormatCode::RGB8},
      {"bit 13 on the output", FormatCode::RGB8, FormatCode::RGB8 | 0x2000},
      {"bytes field 3", 0x6001B, FormatCode::RGB8},
      {"bytes field 7", FormatCode::RGB8, 0x6001F},
      {"colour space 7", 0x70019, FormatCode::RGB8},
      {"XYZ", 0x30019, FormatCode::RGB8},
      {"two channels for RGB", 0x60011, FormatCode::RGB8},
      {"15 channels with 7 extras", FormatCode::RGB8, 0x603F9},
      {"order flags do not pass unchecked", 0x60C11, FormatCode::RGB8},
  };
  for (const Case& c : cases) {
    // A fresh capture for each case lets the whole list be compared, so a repeated or additional
    // critical message fails too.
    TestSupport::LogCapture log("lib.cmm");
    EXPECT_FALSE(createDefProcessing(ConverterTest::makeFastCopyXForm(c.in, c.out))) << c.name;
    EXPECT_EQ(log.criticals(), QStringList{"Pixel format not supported\n"}) << c.name;
  }

  // An empty transform and a null pointer are refused alike, each with its own message, hence two
  // equal entries.
  TestSupport::LogCapture log("lib.cmm");
  EXPECT_FALSE(createDefProcessing(cXForm::ptr_t(new cXForm)));
  EXPECT_FALSE(createDefProcessing(nullptr));
  EXPECT_EQ(log.criticals(), (QStringList{"XForm not valid\n", "XForm not valid\n"}));
}

TEST(NormalizeLab, NeutralGrey)
{
  // L* is divided by 100, so 50 becomes 0.5. The profile stays null, which leaves the choice of
  // the Lab working profile to whoever uses the value, and the fourth component is 1 for an opaque
  // alpha.
  const ColorValue v = normalizeLab({50.0f, 0.0f, 0.0f});
  EXPECT_EQ(v.model, ColorSpace_LAB);
  EXPECT_EQ(v.channel, 0);
  EXPECT_FALSE(v.profile);
  EXPECT_EQ(v.components[0], 0.5f);
  // a* and b* 0 are 128 / 255: the Lab working value 0x8000 (1.0 is 0xFF00).
  EXPECT_EQ(v.components[1], 128.0f / 255.0f);
  EXPECT_EQ(v.components[2], v.components[1]);
  EXPECT_EQ(v.components[3], 1.0f);
  // The ends of the range: (127 + 128) / 255 = 1 and (-128 + 128) / 255 = 0.
  EXPECT_EQ(normalizeLab({100.0f, 127.0f, -128.0f}).components[1], 1.0f);
  EXPECT_EQ(normalizeLab({100.0f, 127.0f, -128.0f}).components[2], 0.0f);
}

TEST_F(Factory, ColorToPixelCopiesDirectlyForTheSameModelAndProfile)
{
  // A value without profile takes the Lab working profile, the target's.
  uint8_t lab[4] = {1, 2, 3, 4};
  // On the direct path 0.5 × 255 = 127.5 rounds up to 128, a* and b* return to exactly 128, and
  // alpha 1 becomes 255.
  convertColorToPixel(normalizeLab({50.0f, 0.0f, 0.0f}), PixelFormat(0x2E00, ChannelType_UInt8), named("*LabD65"),
                      lab);
  EXPECT_EQ(std::vector<uint8_t>(lab, lab + 4), (std::vector<uint8_t>{128, 128, 128, 255}));

  // Saturation: 1.2, -0.1 and NaN; placeholders keep their bytes; a channel
  // the value lacks gets 0 (colour) or the maximum (extra).
  ColorValue v;
  v.model = ColorSpace_RGB;
  v.profile = named("*sRGB");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float in[4] = {1.2f, -0.1f, nan, 0.25f};
  std::memcpy(v.components, in, sizeof in);

  const PixelFormat t8 = formatOf({2, 3, 4, 0, 13, 14}, ChannelType_UInt8);
  uint8_t p8[6] = {9, 9, 9, 0xEE, 9, 9};
  // Passing the value's own profile selects the direct copy. Alpha is 0.25 × 255 = 63.75, rounded
  // to 64; NaN ends as 0, and id 14, which the value lacks, gets 255.
  convertColorToPixel(v, t8, v.profile, p8);
  EXPECT_EQ(std::vector<uint8_t>(p8, p8 + 6), (std::vector<uint8_t>{255, 0, 0, 0xEE, 64, 255}));

  const PixelFormat t16 = formatOf({2, 3, 4, 0, 13}, ChannelType_UInt16);
  uint16_t p16[5] = {9, 9, 9, 0xEEEE, 9};
  // The same rules at 16 bits: 0.25 × 65535 = 16383.75 rounds to 16384.
  convertColorToPixel(v, t16, v.profile, p16);
  EXPECT_EQ(std::vector<uint16_t>(p16, p16 + 5), (std::vector<uint16_t>{65535, 0, 0, 0xEEEE, 16384}));

  const PixelFormat tf = formatOf({2, 3, 4, 13}, ChannelType_Float);
  float pf[4] = {};
  // Float samples are not saturated: 1.2 and NaN arrive as they are.
  convertColorToPixel(v, tf, v.profile, pf);
  EXPECT_EQ(pf[0], 1.2f);
  EXPECT_TRUE(std::isnan(pf[2]));
  EXPECT_EQ(pf[3], 0.25f);

  // A target of mixed types gets nothing.
  PixelFormat mixed(0x1C, ChannelType_UInt8);
  // The pixel is now 3 + 2 = 5 bytes long, and all five must keep their 7.
  mixed.append(ChannelId_Alpha, ChannelType_UInt16);
  uint8_t untouched[5] = {7, 7, 7, 7, 7};
  convertColorToPixel(v, mixed, v.profile, untouched);
  EXPECT_EQ(std::vector<uint8_t>(untouched, untouched + 5), std::vector<uint8_t>(5, 7));
}

TEST_F(Factory, ColorToPixelThroughAProcessing)
{
  // Lab to R,G,B,placeholder,A: the copying transform carries the working
  // values; alpha comes from the value and the placeholder keeps its byte.
  const PixelFormat target = formatOf({2, 3, 4, 0, 13}, ChannelType_UInt8);
  // The placeholder byte starts as 0xEE, unlike the others, so that a write to it would show. The
  // same L gives 128 on the direct path but 127 here, because it passes through the 16-bit working
  // value.
  uint8_t pixel[5] = {0, 0, 0, 0xEE, 0};
  convertColorToPixel(normalizeLab({50.0f, 0.0f, 0.0f}), target, named("*sRGB"), pixel);
  EXPECT_EQ(pixel[3], 0xEE);
  EXPECT_EQ(pixel[4], 255);
  // L 0.5 as a Lab float working value is 0.5 × 65280 = 32640; packed as an
  // 8-bit RGB sample (32640 + 127) / 257 = 127.
  EXPECT_EQ(pixel[0], 127);
}

TEST_F(Factory, SingleValues)
{
  // Model, channel and profile keep their defaults; the value is a single number in the first
  // component.
  ColorValue v;
  v.components[0] = 0.5f;

  uint8_t alpha = 0;
  convertColorToPixel(v, PixelFormat(0x2000, ChannelType_UInt8), nullptr, &alpha);
  EXPECT_EQ(alpha, 128);

  uint8_t grayAlpha[3] = {0, 0xEE, 0};
  // Gray takes the value, 127.5 rounded to 128, and the alpha it lacks gets the maximum.
  convertColorToPixel(v, formatOf({1, 0, 13}, ChannelType_UInt8), nullptr, grayAlpha);
  EXPECT_EQ(std::vector<uint8_t>(grayAlpha, grayAlpha + 3), (std::vector<uint8_t>{128, 0xEE, 255}));

  uint16_t extras[2] = {0, 0};
  v.components[0] = 1.5f;
  // Mask 0x6000 has bits 13 and 14, two extras and no colour; 1.5 saturates to 65535.
  convertColorToPixel(v, PixelFormat(0x6000, ChannelType_UInt16), nullptr, extras);
  EXPECT_EQ(extras[0], 65535);
  EXPECT_EQ(extras[1], 65535);

  // Another colour group goes through a processing from gray: 0.5 becomes
  // the working value 32768, packed into 8 bits as (32768 + 127) / 257 = 127.
  v.components[0] = 0.5f;
  uint8_t rgb[3] = {0, 0, 0};
  // The copying transform puts the one gray value into all three channels, so they come out equal.
  convertColorToPixel(v, PixelFormat(0x1C, ChannelType_UInt8), nullptr, rgb);
  EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 3), (std::vector<uint8_t>{127, 127, 127}));
}

TEST(ChannelMask, Walk)
{
  // 32, one past the highest bit, is the end position, and an empty mask starts there.
  EXPECT_EQ(channelMaskBegin(0).index, 32);
  EXPECT_TRUE(channelMaskBegin(0).atEnd());
  EXPECT_EQ(channelMaskBegin(0x2000).index, 13);
  std::vector<int> seen;
  // 0x2E00 is 0x2000 + 0x800 + 0x400 + 0x200, visited from the lowest bit up.
  for (ChannelMaskWalk w = channelMaskBegin(0x2E00); !w.atEnd(); w.next())
    seen.push_back(w.index);
  EXPECT_EQ(seen, (std::vector<int>{9, 10, 11, 13}));
  // Stepping on from bit 31 is an edge case: shifting a 32-bit value by 32 is undefined in C++, so
  // the walk must reach 32 without doing that.
  ChannelMaskWalk last = channelMaskBegin(0x80000000u);
  EXPECT_EQ(last.index, 31);
  last.next();
  EXPECT_EQ(last.index, 32);
}

// Once the manager has been destroyed at exit, nothing can be converted.
// The child starts afresh (threadsafe style): forked from a process whose
// earlier tests built the manager already, the exit handler below would run
// before the manager's destruction instead of after it.
TEST(FactoryExit, NoProcessingAfterTheManagerIsGone)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Exit handlers and the destructors of static objects run in reverse order of registration. The
  // handler is registered before the first createProcessing builds the manager, so it runs after
  // the manager is destroyed. Exit code 42 means no processing was made then, 1 that one was, and
  // 2 that the call before the exit already failed.
  EXPECT_EXIT(
      {
        std::atexit([] {
          cManagerCMM_XForm::setBuilder(&copyBuilder);
          const bool none = !createProcessing(PixelFormat(0x2, ChannelType_UInt8), nullptr,
                                              PixelFormat(0x1C, ChannelType_UInt8), nullptr);
          // _Exit ends the child at once with this code, without running further handlers.
          std::_Exit(none ? 42 : 1);
        });
        cManagerCMM_XForm::setBuilder(&copyBuilder);
        if (!createProcessing(PixelFormat(0x2, ChannelType_UInt8), nullptr, PixelFormat(0x1C, ChannelType_UInt8),
                              nullptr))
          std::_Exit(2);
        std::exit(0);
      },
      ::testing::ExitedWithCode(42), "");
}

} // namespace
