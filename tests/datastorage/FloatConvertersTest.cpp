// The compiled float converters, their SSE2 unpack and pack, and the scalar
// switch.
#include "datastorage/CompiledConverters.h"
#include "datastorage/ConverterSamples.h"
#include "datastorage/CpuFeatures.h"
#include "kernel/JobsPool.h"

#include "ConverterTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <random>

using namespace Vorla::DataStorage;
using namespace ConverterTest;
namespace FC = Vorla::DataStorage::FormatCode;
namespace D = Vorla::DataStorage::Detail;

namespace {

const float Inf = std::numeric_limits<float>::infinity();
const float NaN = std::numeric_limits<float>::quiet_NaN();

// Restores the vector paths when a test ends.
struct ScalarPaths {
  explicit ScalarPaths(bool on) { Vorla::forceScalarPathsForTesting(on); }
  // Sets the switch to false, not to its earlier value. Guards must not be nested: the end of an
  // inner one would turn the vector paths back on for the rest of the outer scope.
  ~ScalarPaths() { Vorla::forceScalarPathsForTesting(false); }
};

struct FloatRun {
  std::vector<float> out;
  std::vector<std::array<uint16_t, 16>> calls;
};

// Converts count pixels through a copying transform and returns the floats together with the words
// the transform received. src must hold count whole pixels of format s, since only its pointer is
// passed on.
FloatRun convertFloat(CMMFormat s, CMMFormat d, const std::vector<float>& src, int count)
{
  const TestXForm x = makeCopyXForm(s, d);
  const ConverterMaker make = compiledConverter(s, d);
  if (!make) {
    ADD_FAILURE() << "no converter " << std::hex << s << " -> " << d;
    return {};
  }
  const auto bytes = runProcessing(*make(x.xform), src.data(), count, pixelBytes(d));
  return {valuesOf<float>(bytes.data(), bytes.size() / 4), x.content->calls()};
}

// Lets a test compare floats bit for bit, which tells 0.0 from -0.0 and lets a NaN match itself.
// memcpy reads the bits without breaking the aliasing rules.
uint32_t bitsOf(float f)
{
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

} // namespace

TEST(FloatConverters, Constants)
{
  EXPECT_EQ(bitsOf(D::c65535), 0x37800080u);
  EXPECT_EQ(bitsOf(D::c65280), 0x37808081u);
  // Full scale must pack to exactly 1.0. This factor is 2^-16 * (1 + 2^-16), so the product is 1 -
  // 2^-32, which rounds to 1.0f.
  EXPECT_EQ(65535.0f * D::c65535, 1.0f);
  EXPECT_EQ(65280.0f * D::c65280, 1.0f);
}

TEST(FloatConverters, CopyThroughRGBAF)
{
  for (bool scalar : {false, true}) {
    ScalarPaths paths(scalar);
    const FloatRun r = convertFloat(FC::RGBAF, FC::RGBAF, {0.1f, 0.5f, 0.75f, 0.25f, 1.0f, 0.0f, 1.0f, 1.0f}, 2);
    ASSERT_EQ(r.out.size(), 8u);
    // Values come back on the grid of 65535 steps, not unchanged: 0.1 * 65535 is about 6553.5 and
    // rounds to 6554, while 0.75 gives 49151.25 and drops to 49151.
    EXPECT_EQ(r.out[0], 6554.0f * D::c65535);
    EXPECT_FLOAT_EQ(r.out[0], 0.100007631f);
    EXPECT_EQ(r.out[1], 32768.0f * D::c65535);
    EXPECT_FLOAT_EQ(r.out[1], 0.500007629f);
    EXPECT_EQ(r.out[2], 49151.0f * D::c65535);
    EXPECT_FLOAT_EQ(r.out[2], 0.749996185f);
    EXPECT_EQ(r.out[3], 16384.0f * D::c65535); // alpha on the 16-bit grid
    EXPECT_FLOAT_EQ(r.out[3], 0.250003815f);
    EXPECT_EQ(r.out[4], 1.0f);
  }
}

// The unpack of samples scaled by 65535, in every lane of the vector and in
// the scalar tail (CMYKAF's fifth sample), on both paths.
TEST(FloatConverters, UnpackSaturatesAndRounds)
{
  // Halves round up, not to even: 0.5 gives 1 and 1.5 gives 2. 40000 * 65535 is above the largest
  // 32-bit signed integer, so it must be limited before the conversion to integer. NaN must come
  // out as 0.
  const std::pair<float, uint16_t> cases[] = {
      {0.5f / 65535, 1}, {1.5f / 65535, 2}, {-0.2f, 0},     {-Inf, 0},     {NaN, 0},
      {1.5f, 65535},     {2.0f, 65535},     {40000.0f, 65535}, {Inf, 65535}, {-0.0f, 0},
  };
  for (bool scalar : {false, true}) {
    ScalarPaths paths(scalar);
    for (auto [x, w] : cases)
      for (int lane = 0; lane < 5; ++lane) {
        // The other four samples stay zero, so the expected word can come only from the lane under
        // test.
        std::vector<float> px(5, 0.0f);
        px[lane] = x;
        const FloatRun r = convertFloat(FC::CMYKAF, FC::CMYKAF, px, 1);
        ASSERT_EQ(r.calls.size(), 1u);
        EXPECT_EQ(r.calls[0][lane], w) << x << " lane " << lane << (scalar ? " scalar" : " vector");
      }
  }
}

TEST(FloatConverters, AlphaAndLayouts)
{
  for (bool scalar : {false, true}) {
    ScalarPaths paths(scalar);
    // Entry 7 is the alpha of the second pixel, so the fill with 1.0 has to happen for each pixel,
    // not just the first.
    EXPECT_EQ(convertFloat(FC::RGBF, FC::RGBAF, {0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f}, 2).out[7], 1.0f);
    EXPECT_EQ(convertFloat(FC::GrayF, FC::GrayAF, {0.2f}, 1).out[1], 1.0f);
    EXPECT_EQ(convertFloat(FC::CMYKF, FC::CMYKAF, {0.2f, 0.3f, 0.4f, 0.5f}, 1).out[4], 1.0f);
    // RGBAF to RGBF: 12 bytes a pixel, the alpha dropped.
    const FloatRun drop = convertFloat(FC::RGBAF, FC::RGBF, {1.0f, 0.0f, 1.0f, 0.5f, 0.0f, 1.0f, 0.0f, 0.5f}, 2);
    EXPECT_EQ(drop.out, (std::vector<float>{1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f}));
    // Gray into entries 0-2.
    const FloatRun gray = convertFloat(FC::GrayF, FC::RGBF, {0.5f}, 1);
    EXPECT_EQ(gray.calls[0][0], 32768);
    EXPECT_EQ(gray.calls[0][1], 32768);
    EXPECT_EQ(gray.calls[0][2], 32768);
    EXPECT_EQ(gray.out, (std::vector<float>(3, 32768.0f * D::c65535)));
    // CMYKAF: alpha in entry 4, 20 bytes a pixel.
    const FloatRun cmyka = convertFloat(FC::CMYKAF, FC::CMYKAF, {0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 1.0f}, 2);
    EXPECT_EQ(cmyka.calls[0][4], 16384);
    EXPECT_EQ(cmyka.out.size(), 10u);
    EXPECT_EQ(cmyka.out[9], 1.0f);
  }
}

TEST(FloatConverters, LabScale)
{
  for (bool scalar : {false, true}) {
    ScalarPaths paths(scalar);
    const FloatRun r = convertFloat(FC::LabAF, FC::LabAF, {1.0f, 0.5f, 0.25f, 0.5f, -0.001f, 1.004f, NaN, 1.0f}, 2);
    ASSERT_EQ(r.calls.size(), 2u);
    // Lab colour uses the scale 65280, which is 255 * 256, so 0.5 becomes 32640 here, while the
    // same 0.5 in alpha becomes 32768.
    EXPECT_EQ(r.calls[0][0], 65280);
    EXPECT_EQ(r.calls[0][1], 32640);
    EXPECT_EQ(r.calls[0][2], 16320);
    EXPECT_EQ(r.calls[0][3], 32768); // alpha scale 65535
    // Outside 0..1 saturates; a slightly overshooting L stays white.
    EXPECT_EQ(r.calls[1][0], 0);
    // 1.004 * 65280 is about 65541, above the 16-bit range, so it stops at 65535.
    EXPECT_EQ(r.calls[1][1], 65535);
    EXPECT_EQ(r.calls[1][2], 0);
    EXPECT_EQ(r.out[0], 1.0f);
    EXPECT_EQ(r.out[1], 0.5f);
    EXPECT_EQ(r.out[5], 1.0f); // 65535 packs to 1.0
  }
  // Words from 65280 up all pack to 1.0, so an overshoot kept by the unpack does not come out
  // above white.
  for (uint16_t w : {uint16_t(65280), uint16_t(65281), uint16_t(65535)})
    EXPECT_EQ(D::packFloatLab(w), 1.0f) << w;
  EXPECT_EQ(D::packFloatLab(32640), 0.5f);
}

// The vector pack equals the scalar one for every working value.
TEST(FloatConverters, VectorPackEqualsScalar)
{
  // Lanes 0 and 2 carry the Lab cap and scale, lanes 1 and 3 the plain ones, so one call checks
  // both kinds for the same word.
  const __m128 cap = _mm_setr_ps(65280.0f, 65535.0f, 65280.0f, 65535.0f);
  const __m128 scale = _mm_setr_ps(D::c65280, D::c65535, D::c65280, D::c65535);
  // The counter is wider than 16 bits because a uint16_t would wrap at 65535 and the loop would
  // never end.
  for (int32_t w = 0; w < 65536; ++w) {
    float f[4];
    _mm_storeu_ps(f, D::packFloat4(_mm_set1_epi32(w), cap, scale));
    ASSERT_EQ(bitsOf(f[0]), bitsOf(D::packFloatLab(uint16_t(w)))) << w;
    ASSERT_EQ(bitsOf(f[1]), bitsOf(D::packFloat(uint16_t(w)))) << w;
  }
}

// The vector unpack equals the scalar one for all 2^32 float bit patterns at
// both scales.
TEST(FloatConverters, VectorUnpackEqualsScalarForAllFloats)
{
  std::atomic<uint64_t> mismatches{0};
  std::atomic<uint32_t> firstBad{0};
  // 4096 chunks of 2^20 patterns make up the 2^32.
  constexpr uint32_t chunks = 4096;
  parallel_for(0, chunks, [&](uint32_t begin, uint32_t end) {
    const __m128 scales = _mm_setr_ps(65535.0f, 65280.0f, 65535.0f, 65280.0f);
    for (uint32_t c = begin; c < end; ++c) {
      // 64-bit bounds are needed because the last chunk ends at 2^32, which does not fit in 32
      // bits.
      const uint64_t first = uint64_t(c) << 20, last = first + (uint64_t(1) << 20);
      // Each vector holds two neighbouring patterns, each at both scales, hence the step of 2.
      for (uint64_t b = first; b < last; b += 2) {
        const uint32_t b0 = uint32_t(b), b1 = uint32_t(b + 1);
        float x0, x1;
        std::memcpy(&x0, &b0, 4);
        std::memcpy(&x1, &b1, 4);
        // _mm_store_si128 requires a 16-byte aligned address.
        alignas(16) int32_t v[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(v), D::unpackFloat4(_mm_setr_ps(x0, x0, x1, x1), scales));
        if (v[0] != D::unpackFloat(x0, 65535.0f) || v[1] != D::unpackFloat(x0, 65280.0f) ||
            v[2] != D::unpackFloat(x1, 65535.0f) || v[3] != D::unpackFloat(x1, 65280.0f)) {
          // fetch_add returns the old count, so just one thread sees 0 and stores its pattern.
          // That is the first mismatch found in time, not the lowest, and b0 names the pair: the
          // differing float may be b0 + 1.
          if (mismatches.fetch_add(1) == 0)
            firstBad = b0;
        }
      }
    }
  }, 16, 4);
  EXPECT_EQ(mismatches.load(), 0u) << "first at bit pattern " << std::hex << firstBad.load();
}

// Every converter with a float side gives the same bytes on both paths.
TEST(FloatConverters, ScalarPathGivesTheSameBytes)
{
  std::mt19937 rng(7);
  // The range reaches past 0 and 1 on both sides, so ordinary samples also run into the limits.
  std::uniform_real_distribution<float> dist(-0.1f, 1.1f);
  // Five floats a pixel is enough for CMYKAF, the widest layout; narrower ones read only the
  // front. The odd count of 257 leaves a pixel over after any even-sized batch.
  std::vector<float> src(5 * 257);
  for (size_t k = 0; k < src.size(); ++k)
    src[k] = k % 97 == 0 ? NaN : k % 89 == 0 ? Inf : dist(rng);
  std::vector<CompiledConverterEntry> pairs(D::convertersFloat.begin(), D::convertersFloat.end());
  // The low three bits of a code give the bytes per sample, with 0 standing for float, so this
  // keeps the display converters that read floats.
  for (const auto& e : D::displayConverters)
    if ((e.input & 7) == 0)
      pairs.push_back(e);
  ASSERT_EQ(pairs.size(), 64u + 8u);
  for (const CompiledConverterEntry& e : pairs) {
    // Built once, before the switch is set, so the path has to be chosen at each run for the two
    // buffers to come from different paths.
    const auto p = e.make(makeFastCopyXForm(e.input, e.output));
    const auto vector = runProcessing(*p, src.data(), 257, pixelBytes(e.output));
    std::vector<uint8_t> scalar;
    {
      // The inner scope ends the guard before the next pair, whose first run must use the vector
      // path again.
      ScalarPaths paths(true);
      scalar = runProcessing(*p, src.data(), 257, pixelBytes(e.output));
    }
    EXPECT_EQ(vector, scalar) << std::hex << e.input << " -> " << e.output;
  }
}
