// The run-time converter: its row functions, extras, refusals, and its
// agreement with every compiled converter.
#include "datastorage/RuntimeConverter.h"
#include "datastorage/CompiledConverters.h"
#include "datastorage/ConverterSamples.h"

#include "ConverterTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using namespace Vorla::DataStorage;
using namespace ConverterTest;
namespace FC = Vorla::DataStorage::FormatCode;
namespace D = Vorla::DataStorage::Detail;

namespace {

const float NaN = std::numeric_limits<float>::quiet_NaN();
const float Inf = std::numeric_limits<float>::infinity();

// Keeps the two halves of a conversion apart: calls holds the 16 working samples the transform was
// given for a pixel, which shows how the source was unpacked, while bytes holds what was packed
// afterwards.
struct Result {
  std::vector<uint8_t> bytes;
  std::vector<std::array<uint16_t, 16>> calls;
};

Result convert(CMMFormat s, CMMFormat d, const void* src, int count)
{
  const TestXForm x = makeCopyXForm(s, d);
  const cDefCMMProcessing p(x.xform);
  // Braced initialisers are evaluated left to right, so the run has finished by the time calls()
  // is read. Swapping the two members of Result would read the record before anything had been
  // converted.
  return {runProcessing(p, src, count, pixelBytes(d)), x.content->calls()};
}

// T has to be named when the samples are a braced list. The vector must hold count whole pixels of
// format s, because its length is not passed on.
template <class T>
Result convert(CMMFormat s, CMMFormat d, const std::vector<T>& src, int count = 1)
{
  return convert(s, d, static_cast<const void*>(src.data()), count);
}

template <class T>
std::vector<T> as(const Result& r)
{
  return valuesOf<T>(r.bytes.data(), r.bytes.size() / sizeof(T));
}

} // namespace

TEST(RuntimeConverter, ReversedAlphaLastToPlain)
{
  const Result r = convert<uint8_t>(FC::BGRA8, FC::RGBA8, {0x10, 0x20, 0x30, 0x40});
  // One pixel gives one transform call. The byte stored third, 0x30, lands in entry 0 and is
  // widened by 257: 0x30 * 257 = 0x3030. The copy transform then lets it come out first in RGBA
  // order.
  ASSERT_EQ(r.calls.size(), 1u);
  EXPECT_EQ(r.calls[0][0], 0x3030);
  EXPECT_EQ(r.calls[0][1], 0x2020);
  EXPECT_EQ(r.calls[0][2], 0x1010);
  EXPECT_EQ(r.calls[0][3], 0x4040);
  EXPECT_EQ(r.bytes, (std::vector<uint8_t>{0x30, 0x20, 0x10, 0x40}));
}

TEST(RuntimeConverter, GrayIntoOutputWithAlpha)
{
  const Result a8 = convert<uint8_t>(FC::Gray8, 0x60499 /* A,B,G,R */, {0x80});
  EXPECT_EQ(a8.calls[0][0], 0x8080);
  EXPECT_EQ(a8.calls[0][1], 0x8080);
  EXPECT_EQ(a8.calls[0][2], 0x8080);
  // The gray source has no extra, so the output alpha is filled with full scale, 255 here and 1.0
  // in the float case below. The reversed order puts it in front of the colours.
  EXPECT_EQ(a8.bytes, (std::vector<uint8_t>{255, 0x80, 0x80, 0x80}));
  EXPECT_EQ(as<float>(convert<uint8_t>(FC::Gray8, FC::GrayAF, {0x80}))[1], 1.0f);
}

TEST(RuntimeConverter, UnpackRules)
{
  // Generic float (B,G,R,A float through the order variant).
  const std::pair<float, uint16_t> generic[] = {{1.2f, 65535}, {Inf, 65535}, {-0.1f, 0},     {NaN, 0},
                                                {0.5f, 32768}, {0.0000076f, 0}, {0.0000077f, 1}};
  // The third float is the channel that reaches entry 0 in this order. Out-of-range values clamp,
  // NaN becomes 0, and the rest round to nearest on the 65535 scale: 0.5 gives 32767.5 and so
  // 32768, 0.0000076 gives 0.498 and so 0, 0.0000077 gives 0.505 and so 1.
  for (auto [x, w] : generic) {
    const Result r = convert<float>(0x60C98, FC::RGBA16, {0.0f, 0.0f, x, 0.0f});
    EXPECT_EQ(r.calls[0][0], w) << x;
  }
  // Lab float: colours on the 65280 scale, the extra on 65535.
  const Result lab = convert<float>(FC::LabAF, FC::RGBA16, {0.5f, 1.0f, 0.0f, 0.5f});
  EXPECT_EQ(lab.calls[0][0], 0x7F80);
  EXPECT_EQ(lab.calls[0][1], 0xFF00);
  EXPECT_EQ(lab.calls[0][3], 0x8000);
  // Lab 16-bit, reversed (b, a, L).
  const Result lab16 = convert<uint16_t>(0x4041A, FC::RGB16, {0, 0x1234, 0xFFFF});
  // A 16-bit Lab colour is scaled by 256/257, so full scale 0xFFFF becomes 0xFF00. For the middle
  // channel 0x1234 = 4660 gives 4641.9, which rounds to 4642 = 0x1222.
  EXPECT_EQ(lab16.calls[0][0], 0xFF00);
  EXPECT_EQ(lab16.calls[0][1], 0x1222);
  EXPECT_EQ(lab16.calls[0][2], 0);
  // Lab 8-bit colour × 256, extra × 257.
  const Result lab8 = convert<uint8_t>(0x40899 /* A,L,a,b */, FC::RGBA16, {0x40, 255, 128, 0});
  EXPECT_EQ((std::vector<uint16_t>(lab8.calls[0].begin(), lab8.calls[0].begin() + 4)),
            (std::vector<uint16_t>{0xFF00, 0x8000, 0, 0x4040}));
}

TEST(RuntimeConverter, PackRules)
{
  // B,G,R 16-bit source hands its samples over unchanged, so the destination
  // shows each pack rule.
  const auto pack = [](CMMFormat d, uint16_t w) { return convert<uint16_t>(0x6041A, d, {w, w, w}); };
  // The step between 8-bit values is 257, but the switch is not quite at the half: 0x0081 is 0.502
  // steps and still packs to 0, and 0xFF7F is 254.502 steps and packs to 254. Plain rounding to
  // nearest would fail both cases.
  for (auto [w, v] : {std::pair<uint16_t, uint8_t>{0x0080, 0}, {0x0081, 0}, {0x0180, 1}, {0xFF7F, 254}, {0xFFFE, 255}})
    EXPECT_EQ(pack(0x60419, w).bytes, (std::vector<uint8_t>(3, v))) << w;
  // 0xFF00 is already full scale for a Lab colour, yet an RGB source can deliver more. The result
  // has to stop at 255: rounding 0xFF81 up to the next multiple of 256 would give 256, which wraps
  // to 0 in a byte.
  for (uint16_t w : {uint16_t(0xFF00), uint16_t(0xFF81), uint16_t(0xFFFF)})
    EXPECT_EQ(pack(0x40419, w).bytes, (std::vector<uint8_t>(3, 255))) << w;
  // The way back from the 65280 scale multiplies by 257/256, so 0xFF00 becomes exactly 0xFFFF.
  EXPECT_EQ(as<uint16_t>(pack(0x4041A, 0xFF00)), (std::vector<uint16_t>(3, 0xFFFF)));
  for (uint16_t w : {uint16_t(0xFF00), uint16_t(0xFF01), uint16_t(0xFFFF)})
    EXPECT_EQ(as<float>(pack(FC::LabF, w)), (std::vector<float>(3, 1.0f))) << w;
  // A Lab float extra packs on the 65535 scale.
  EXPECT_EQ(as<float>(convert<uint16_t>(FC::RGBA16, FC::LabAF, {0, 0, 0, 0xFFFF}))[3], 1.0f);
}

TEST(RuntimeConverter, Extras)
{
  // Two input extras into one output extra keep the first.
  EXPECT_EQ(convert<uint8_t>(0x60119, FC::RGBA8, {1, 2, 3, 0x40, 0x50}).bytes,
            (std::vector<uint8_t>{1, 2, 3, 0x40}));
  // One input extra into three output extras: the missing ones are opaque.
  EXPECT_EQ(convert<uint8_t>(FC::RGBA8, 0x60199, {1, 2, 3, 0x40}).bytes,
            (std::vector<uint8_t>{1, 2, 3, 0x40, 255, 255}));
  // Gray with extras: they start at entry 3 on the input, entry 1 on the output.
  const Result g = convert<uint8_t>(0x50109, 0x50109, {7, 8, 9});
  // On the input side gray occupies entries 0 to 2, which pushes the extras to 3 and 4. The bytes
  // below match only if the extras are moved down to entries 1 and 2 for packing.
  EXPECT_EQ(g.calls[0][3], 8 * 257);
  EXPECT_EQ(g.calls[0][4], 9 * 257);
  EXPECT_EQ(g.bytes, (std::vector<uint8_t>{7, 8, 9}));
}

TEST(RuntimeConverter, RunOfReversedLab)
{
  // b, a, L stored; three pixels, each from its own position.
  const std::vector<uint8_t> src = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const Result r = convert(0x40419, FC::Lab8, src.data(), 3);
  ASSERT_EQ(r.calls.size(), 3u);
  for (int p = 0; p < 3; ++p) {
    // For p = 1 the stored bytes are 4, 5, 6, so L is 6 << 8 and b is 4 << 8. A wrong step between
    // pixels would show from the second call on.
    EXPECT_EQ(r.calls[p][0], (3 * p + 3) << 8) << p;
    EXPECT_EQ(r.calls[p][2], (3 * p + 1) << 8) << p;
  }
  EXPECT_EQ(r.bytes, (std::vector<uint8_t>{3, 2, 1, 6, 5, 4, 9, 8, 7}));
  EXPECT_TRUE(convert(0x40419, FC::Lab8, src.data(), 0).calls.empty());
}

// Every family follows the order rule for the four flag combinations and
// 0-7 extras: the transform sees each channel at its logical entry, and a
// pixel converted into its own code comes back unchanged.
TEST(RuntimeConverter, OrderRuleForEveryFamily)
{
  for (uint32_t space : {4u, 5u, 6u, 8u})
    for (uint32_t bytes : {0u, 1u, 2u})
      for (uint32_t flags : {0u, 0x400u, 0x800u, 0xC00u})
        for (uint32_t extras = 0; extras <= 7; ++extras) {
          const int colours = modelColours(space << 16);
          const int n = colours + int(extras);
          const CMMFormat code = space << 16 | flags | extras << 7 | uint32_t(colours) << 3 | bytes;
          // Logical channel of each stored position, by the rule's words.
          std::vector<int> stored(n);
          for (int j = 0; j < n; ++j)
            stored[j] = j;
          // The rotation has to come before the reversal. With four channels and both flags, 0 1 2
          // 3 becomes 3 0 1 2 and then 2 1 0 3; the other way round it would end as 0 3 2 1.
          if ((flags & 0x800) && n > 1)
            std::rotate(stored.begin(), stored.end() - 1, stored.end());
          if (flags & 0x400)
            std::reverse(stored.begin(), stored.end());
          // Distinct working value per logical channel, exact in every size.
          const auto working = [&](int j) {
            // Lab colours are multiples of 256 and the other channels multiples of 257, so the
            // 8-bit form loses nothing: channel 0 is stored as 40 for Lab and as 13 otherwise.
            return uint16_t(space == 4 && j < 3 ? (j + 1) * 256 * 40 : (j + 1) * 257 * 13);
          };
          std::vector<uint8_t> src;
          for (int i = 0; i < n; ++i) {
            const int j = stored[i];
            const bool labColour = space == 4 && j < 3;
            const uint16_t w = working(j);
            if (bytes == 1) {
              src.push_back(uint8_t(labColour ? w >> 8 : w / 257));
            } else if (bytes == 2) {
              // Inverse of the 256/257 scaling used when unpacking: 10240 is stored as 10280 and
              // comes back as 10240.
              const uint16_t x = labColour ? uint16_t((uint32_t(w) * 257 + 128) / 256) : w;
              const auto b = bytesOf<uint16_t>({x});
              src.insert(src.end(), b.begin(), b.end());
            } else {
              const float x = labColour ? float(w) * D::c65280 : float(w) * D::c65535;
              const auto b = bytesOf<float>({x});
              src.insert(src.end(), b.begin(), b.end());
            }
          }
          const Result r = convert(code, code, src.data(), 1);
          ASSERT_EQ(r.calls.size(), 1u) << std::hex << code;
          // Extras start after the colours but not before entry 3, since a single gray value is
          // spread over entries 0 to 2.
          const int base = std::max(colours, 3);
          for (int j = 0; j < n; ++j) {
            const uint16_t want = working(j);
            if (j >= colours)
              EXPECT_EQ(r.calls[0][base + j - colours], want) << std::hex << code << " extra " << j;
            else if (colours == 1)
              for (int e = 0; e < 3; ++e)
                EXPECT_EQ(r.calls[0][e], want) << std::hex << code << " gray entry " << e;
            else
              EXPECT_EQ(r.calls[0][j], want) << std::hex << code << " colour " << j;
          }
          // Source and destination have the same number of extras, so none is dropped or filled in
          // and the bytes must match exactly.
          EXPECT_EQ(r.bytes, src) << std::hex << code;
        }
}

TEST(RuntimeConverter, AlphaFirstGray)
{
  const Result r = convert<uint8_t>(0x50889, FC::RGBA8, {0x40, 0x12});
  EXPECT_EQ(r.calls[0][0], 0x1212);
  EXPECT_EQ(r.calls[0][1], 0x1212);
  EXPECT_EQ(r.calls[0][2], 0x1212);
  EXPECT_EQ(r.calls[0][3], 0x4040);
  EXPECT_EQ(r.bytes, (std::vector<uint8_t>{0x12, 0x12, 0x12, 0x40}));
}

TEST(RuntimeConverter, RefusedCodesWriteNothing)
{
  struct Case {
    CMMFormat in, out;
    // The exact critical log lines expected. The input text has no space after the colon and the
    // output text has one. An empty list means the refusal must be silent, as it is for codes with
    // too many working entries.
    QStringList messages;
  };
  const Case cases[] = {
      {0x6001B, FC::RGB8, {QStringLiteral("Unsupported bytes size:3")}},
      {FC::RGB8, 0x4001F, {QStringLiteral("Unsupported bytes size: 7")}},
      {0x60000 | 15 << 3 | 7 << 7 | 1, FC::RGB8, {}},      // 22 input entries
      {FC::RGB8, 0x60000 | 15 << 3 | 2 << 7 | 1, {}},    // 17 output entries
      {0x60000 | 15 << 3 | 1 << 7 | 1, 0x60000 | 3 << 3 | 7 << 7 | 1, {}}, // extras copied past entry 15
  };
  for (const Case& c : cases) {
    TestSupport::LogCapture log("lib.cmm");
    const std::vector<uint8_t> src(64, 0x33);
    const Result r = convert(c.in, c.out, src.data(), 2);
    EXPECT_TRUE(r.calls.empty()) << std::hex << c.in << " -> " << c.out;
    // 0xA5 is what an output byte holds when nothing has been written to it, so a partly converted
    // pixel would show up here.
    EXPECT_TRUE(std::all_of(r.bytes.begin(), r.bytes.end(), [](uint8_t b) { return b == 0xA5; }));
    EXPECT_EQ(log.criticals(), c.messages);
  }
}

// For every compiled pair (and the display pairs) the run-time converter
// gives the same bytes on random pixels.
TEST(RuntimeConverter, AgreesWithEveryCompiledConverter)
{
  std::mt19937 rng(11);
  // Room for 300 pixels of up to 10 bytes, or five 16-bit channels; the float buffer below
  // likewise allows five channels. A pair with wider input pixels would need larger buffers.
  std::vector<uint8_t> ints(10 * 300);
  for (auto& b : ints)
    b = uint8_t(rng());
  std::uniform_real_distribution<float> dist(-0.05f, 1.05f);
  std::vector<float> floats(5 * 300);
  // The range reaches slightly past 0 and 1 to exercise clamping. As 101 shares no factor with 2,
  // 3, 4 or 5, the NaNs do not keep falling on the same channel.
  for (size_t k = 0; k < floats.size(); ++k)
    floats[k] = k % 101 == 0 ? NaN : dist(rng);

  std::vector<CompiledConverterEntry> pairs;
  for (const auto* t : {&D::converters8, &D::converters16})
    pairs.insert(pairs.end(), t->begin(), t->end());
  pairs.insert(pairs.end(), D::convertersFloat.begin(), D::convertersFloat.end());
  pairs.insert(pairs.end(), D::displayConverters.begin(), D::displayConverters.end());
  // Guards against a table that is empty or left out, which would let the loop pass without
  // testing it. The number has to follow when converters are added or removed.
  ASSERT_EQ(pairs.size(), 345u);
  for (const CompiledConverterEntry& e : pairs) {
    const auto x = makeFastCopyXForm(e.input, e.output);
    const void* src = (e.input & 7) == 0 ? static_cast<const void*>(floats.data()) : ints.data();
    const auto compiled = runProcessing(*e.make(x), src, 300, pixelBytes(e.output));
    const auto runtime = runProcessing(cDefCMMProcessing(x), src, 300, pixelBytes(e.output));
    EXPECT_EQ(compiled, runtime) << std::hex << e.input << " -> " << e.output;
  }
}

TEST(RuntimeConverter, HoldsOneTransformReference)
{
  const TestXForm x = makeCopyXForm(FC::BGR8, FC::RGB8);
  // A baseline is taken because x holds references of its own. The inner scope destroys the
  // converter, so the last check sees its reference given back.
  const int before = x.xform->useCount();
  {
    const Vorla::CMM::cProcessing::ptr_t p(new cDefCMMProcessing(x.xform));
    EXPECT_EQ(x.xform->useCount(), before + 1);
    EXPECT_EQ(p->inputFormat(), FC::BGR8);
    EXPECT_EQ(p->outputFormat(), FC::RGB8);
  }
  EXPECT_EQ(x.xform->useCount(), before);
}
