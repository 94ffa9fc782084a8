// The managers and the factory over the engine's real transforms: rebuilding
// in place with another profile, conversions during replacement, and the
// compiled converters against the engine's own processing.

#include "support/TestData.h"
#include "cmm/ColorProcessing.h"
#include "cmm/IccCorpus.h"
#include "cmm/TransformPaths.h"
#include "datastorage/ColorProcessingFactory.h"
#include "datastorage/CompiledConverter.h"
#include "datastorage/FormatCodes.h"
#include "datastorage/ProfileManager.h"
#include "datastorage/RuntimeConverter.h"
#include "datastorage/XFormManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>
#include <typeinfo>

using namespace Vorla;
using namespace Vorla::DataStorage;
using Vorla::CMM::cProcessing;
using Vorla::CMM::cProfile;
using Vorla::CMM::cXForm;

namespace {

cProfile::ptr_t corpusProfile(const char* name)
{
  CmmTest::iccCorpus();
  cProfile::ptr_t p(new cProfile);
  if (!p->loadFromFile(CmmTest::iccCorpusDir() + QStringLiteral("/usr/share/color/icc/colord/") +
                       QString::fromLatin1(name)))
    return nullptr;
  return p;
}

std::vector<uint8_t> randomBytes(size_t n, unsigned seed)
{
  std::vector<uint8_t> v(n);
  std::mt19937 rng(seed);
  for (auto& b : v)
    b = uint8_t(rng());
  return v;
}

std::vector<uint8_t> run(const cProcessing& p, const std::vector<uint8_t>& in, int pixels, int outBytes)
{
  std::vector<uint8_t> out(size_t(pixels) * outBytes);
  p.process(in.data(), out.data(), pixels);
  return out;
}

TEST(RealTransforms, CompiledConverterEqualsTheEngineProcessing)
{
  cProfile::ptr_t srgb = corpusProfile("sRGB.icc"), adobe = corpusProfile("AdobeRGB1998.icc");
  if (!srgb || !adobe)
    SKIP_WITHOUT_DATA() << "colord profiles could not be fetched";
  cManagerCMM_Profile* m = cManagerCMM_Profile::instance();
  ASSERT_TRUE(m);
  const cXForm::ptr_t t = m->xformManager()->xform(srgb, FormatCode::RGB8, adobe, FormatCode::RGB8);
  ASSERT_TRUE(t);
  const cProcessing::ptr_t compiled = createDefProcessing(t);
  ASSERT_TRUE(compiled);
  EXPECT_EQ(typeid(*compiled), typeid(tDefCMMProcessing<FormatCode::RGB8, FormatCode::RGB8>));
  const Vorla::CMM::cInternalProcessing engine(t, FormatCode::RGB8, FormatCode::RGB8);

  const int pixels = 1 << 16;
  const std::vector<uint8_t> in = randomBytes(size_t(pixels) * 3, 5);
  EXPECT_EQ(run(*compiled, in, pixels, 3), run(engine, in, pixels, 3));
}

// The 8-bit row kernel of matrix-shaper transforms, through the compiled
// and the run-time converters: within one code of the per-pixel path, alpha
// exact, the vector loop equal to the scalar one, and in place.
TEST(RealTransforms, RowKernelThroughTheConverters)
{
  cProfile::ptr_t srgb = corpusProfile("sRGB.icc"), adobe = corpusProfile("AdobeRGB1998.icc");
  if (!srgb || !adobe)
    SKIP_WITHOUT_DATA() << "colord profiles could not be fetched";
  struct Reset {
    ~Reset() { CMM::setTransformPathForTesting(CMM::TransformPath::Fastest); }
  } reset;
  const int pixels = 4099; // not a multiple of the vector loop's four
  const CMMFormat pairs[][2] = {{FormatCode::RGBA8, FormatCode::BGRA8},
                                {FormatCode::BGRA8, FormatCode::RGBA8},
                                {FormatCode::RGB8, FormatCode::RGBA8},
                                {FormatCode::RGBA8, FormatCode::RGB8}};
  for (const auto& pair : pairs)
    for (uint32_t flags : {0u, uint32_t(cXForm::UseBBC)}) {
      const cXForm::ptr_t t = cXForm::CreateTransform(srgb.get(), pair[0], adobe.get(), pair[1], 0, flags);
      ASSERT_TRUE(t->isValid());
      const int inBytes = 3 + int(CMMFormatCode::extra(pair[0])), outBytes = 3 + int(CMMFormatCode::extra(pair[1]));
      const std::vector<uint8_t> in = randomBytes(size_t(pixels) * size_t(inBytes), 21);
      const cProcessing::ptr_t compiled = createDefProcessing(t);
      const cProcessing::ptr_t runtime(new cDefCMMProcessing(t));
      ASSERT_TRUE(compiled);
      CMM::setTransformPathForTesting(CMM::TransformPath::Reference);
      const std::vector<uint8_t> reference = run(*compiled, in, pixels, outBytes);
      EXPECT_EQ(run(*runtime, in, pixels, outBytes), reference);
      CMM::setTransformPathForTesting(CMM::TransformPath::Scalar);
      const std::vector<uint8_t> scalar = run(*compiled, in, pixels, outBytes);
      CMM::setTransformPathForTesting(CMM::TransformPath::Fastest);
      const std::vector<uint8_t> fast = run(*compiled, in, pixels, outBytes);
      EXPECT_EQ(fast, scalar);
      EXPECT_EQ(run(*runtime, in, pixels, outBytes), fast);
      int worst = 0;
      for (size_t i = 0; i < fast.size(); ++i)
        worst = std::max(worst, std::abs(int(fast[i]) - int(reference[i])));
      EXPECT_LE(worst, 1) << std::hex << pair[0] << " -> " << pair[1];
      if (outBytes == 4) {
        const size_t alpha = 3; // the last byte in both orders
        for (size_t p = 0; p < size_t(pixels); ++p)
          ASSERT_EQ(fast[p * 4 + alpha], inBytes == 4 ? in[p * 4 + 3] : 255) << p;
      }
      if (inBytes == outBytes) {
        std::vector<uint8_t> inPlace = in;
        compiled->process(inPlace.data(), inPlace.data(), pixels);
        EXPECT_EQ(inPlace, fast);
      }
    }
}

TEST(RealTransforms, NeutralLabGreyToRGBA8)
{
  cManagerCMM_Profile* m = cManagerCMM_Profile::instance();
  ASSERT_TRUE(m);
  uint8_t pixel[4] = {0, 0, 0, 0};
  convertColorToPixel(normalizeLab({50.0f, 0.0f, 0.0f}), PixelFormat(0x201C, ChannelType_UInt8), nullptr, pixel);
  // L* 50 is about 119 in sRGB, and a neutral grey has three equal channels.
  EXPECT_NEAR(pixel[0], 119, 1);
  EXPECT_EQ(pixel[1], pixel[0]);
  EXPECT_EQ(pixel[2], pixel[0]);
  EXPECT_EQ(pixel[3], 255);

  // In 16 bits too, within the grid's interpolation.
  uint16_t wide[3] = {0, 0, 0};
  convertColorToPixel(normalizeLab({50.0f, 0.0f, 0.0f}), PixelFormat(0x1C, ChannelType_UInt16), nullptr, wide);
  EXPECT_NEAR(wide[1], wide[0], 16);
  EXPECT_NEAR(wide[2], wide[0], 16);
}

// Replacing a registered profile by one of the same space and class makes
// the same transform pointer convert with the new profile; holders of a
// transform dropped for another space keep the old one.
TEST(RealTransforms, ReplacementRebuildsHeldTransforms)
{
  cProfile::ptr_t adobe = corpusProfile("AdobeRGB1998.icc");
  if (!adobe)
    SKIP_WITHOUT_DATA() << "colord profiles could not be fetched";
  cManagerCMM_Profile* m = cManagerCMM_Profile::instance();
  ASSERT_TRUE(m);
  cProfile::ptr_t first = cProfile::createSRGB();
  m->addProfile("*Document", first);
  const cProcessing::ptr_t p = createProcessing(PixelFormat(0x1C, ChannelType_UInt8), m->profile("*Document"),
                                                PixelFormat(0xE00, ChannelType_UInt16), nullptr);
  ASSERT_TRUE(p);
  const int pixels = 4096;
  const std::vector<uint8_t> in = randomBytes(size_t(pixels) * 3, 9);
  const std::vector<uint8_t> before = run(*p, in, pixels, 6);

  m->addProfile("*Document", adobe);
  const cXForm::ptr_t fresh = cXForm::CreateTransform(adobe.get(), FormatCode::RGB8, m->profile("*LabD65").get(),
                                                      FormatCode::Lab16, 0, cXForm::UseBBC);
  const cProcessing::ptr_t expected = createDefProcessing(fresh);
  ASSERT_TRUE(expected);
  const std::vector<uint8_t> after = run(*p, in, pixels, 6);
  EXPECT_NE(after, before);
  EXPECT_EQ(after, run(*expected, in, pixels, 6));

  // Another space: the cache drops the entry, the holder keeps converting.
  m->addProfile("*Document", m->profile("*Gray_2.2"));
  EXPECT_EQ(run(*p, in, pixels, 6), after);
}

// Four threads convert through one held processing while the main thread
// replaces the profile again and again: every run's output is wholly that of
// the old or the new transform.
TEST(RealTransforms, ConversionsDuringReplacement)
{
  cProfile::ptr_t adobe = corpusProfile("AdobeRGB1998.icc");
  if (!adobe)
    SKIP_WITHOUT_DATA() << "colord profiles could not be fetched";
  cManagerCMM_Profile* m = cManagerCMM_Profile::instance();
  ASSERT_TRUE(m);
  const cProfile::ptr_t versions[2] = {cProfile::createSRGB(), adobe};
  const cProfile::ptr_t lab = m->profile("*LabD65");
  m->addProfile("*Changing", versions[0]);
  const cProcessing::ptr_t p = createProcessing(PixelFormat(0x1C, ChannelType_UInt16), versions[0],
                                                PixelFormat(0xE00, ChannelType_UInt16), lab);
  ASSERT_TRUE(p);

  const int pixels = 1024;
  const std::vector<uint8_t> in = randomBytes(size_t(pixels) * 6, 13);
  std::vector<uint8_t> results[2];
  for (int v = 0; v < 2; ++v) {
    const cXForm::ptr_t t = cXForm::CreateTransform(versions[v].get(), FormatCode::RGB16, lab.get(),
                                                    FormatCode::Lab16, 0, cXForm::UseBBC);
    const cProcessing::ptr_t fresh = createDefProcessing(t);
    ASSERT_TRUE(fresh);
    results[v] = run(*fresh, in, pixels, 6);
  }
  ASSERT_NE(results[0], results[1]);
  ASSERT_EQ(run(*p, in, pixels, 6), results[0]);

  std::atomic<bool> stop{false};
  std::atomic<int> bad{0}, runs{0};
  std::vector<std::thread> converters;
  for (int n = 0; n < 4; ++n) {
    converters.emplace_back([&] {
      while (!stop.load()) {
        const std::vector<uint8_t> out = run(*p, in, pixels, 6);
        if (out != results[0] && out != results[1])
          ++bad;
        ++runs;
      }
    });
  }
  // At least 40 replacements, and on until the converters have run often
  // (a loaded machine may start them late); the last one restores version 0.
  int round = 0;
  while (++round <= 40 || (runs.load() < 40 && round < 20000))
    m->addProfile("*Changing", versions[round % 2]);
  if (round % 2 != 0)
    m->addProfile("*Changing", versions[0]);
  stop = true;
  for (auto& c : converters)
    c.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_GE(runs.load(), 40);
  EXPECT_EQ(run(*p, in, pixels, 6), results[0]);
}

} // namespace
