// Colour processors over a small test transform.
#include "cmm/ColorProcessing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

using namespace Vorla::CMM;

namespace {

// Copies (or inverts) the first n working samples.
class TestContent : public cXFormContent {
public:
  TestContent(CMMFormat in, CMMFormat out, int n, bool invert) : cXFormContent(in, out), n_(n), invert_(invert) {
    pixelFunction = static_cast<PixelFunction>(&TestContent::run);
  }
  void run(const uint16_t* in, uint16_t* out) const {
    for (int i = 0; i < n_; ++i) out[i] = invert_ ? uint16_t(65535 - in[i]) : in[i];
  }

private:
  int n_;
  bool invert_;
};

cXForm::ptr_t makeXForm(CMMFormat in, CMMFormat out, int n = 3, bool invert = false) {
  return cXForm::ptr_t(new cXForm(std::make_shared<TestContent>(in, out, n, invert)));
}

template <class In, class Out>
std::vector<Out> run(CMMFormat fi, CMMFormat fo, const std::vector<In>& src, size_t outSamples, int count,
                     int n = 3, bool invert = false) {
  const auto x = makeXForm(fi, fo, n, invert);
  cInternalProcessing p(x.get(), fi, fo);
  std::vector<Out> dst(outSamples, Out(0x5A));
  p.process(src.data(), dst.data(), count);
  return dst;
}

TEST(ColorProcessing, AlphaHandling) {
  // RGB into RGBA: missing alpha comes out opaque.
  EXPECT_EQ((run<uint8_t, uint8_t>(0x60019, 0x60099, {1, 2, 3, 4, 5, 6}, 8, 2)),
            (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));
  // RGBA into RGBA: alpha passes whatever the colour does.
  EXPECT_EQ((run<uint8_t, uint8_t>(0x60099, 0x60099, {10, 20, 30, 77}, 4, 1, 3, true)),
            (std::vector<uint8_t>{245, 235, 225, 77}));
  // Gray plus alpha on both sides: gray replicated, alpha in slot 3.
  EXPECT_EQ((run<uint8_t, uint8_t>(0x50089, 0x50089, {7, 9, 200, 100}, 4, 2, 1)),
            (std::vector<uint8_t>{7, 9, 200, 100}));
  // Gray plus alpha into RGBA reads the replicated gray.
  EXPECT_EQ((run<uint8_t, uint8_t>(0x50089, 0x60099, {7, 9}, 4, 1)), (std::vector<uint8_t>{7, 7, 7, 9}));
}

TEST(ColorProcessing, LabFloatAndCounts) {
  const auto lab = run<float, uint16_t>(0x40018, 0x4001A, {100, 0, 0, -5, -200, 300}, 6, 2);
  EXPECT_EQ(lab, (std::vector<uint16_t>{65280, 32768, 32768, 0, 0, 65535}));
  const auto back = run<uint16_t, float>(0x4001A, 0x40018, {65280, 32768, 32768}, 3, 1);
  EXPECT_NEAR(back[0], 100.0f, 1e-4);
  EXPECT_EQ(back[1], 0.0f);
  EXPECT_EQ(back[2], 0.0f);
  for (int count : {0, -1})
    EXPECT_EQ((run<uint8_t, uint8_t>(0x60019, 0x60019, {1, 2, 3}, 3, count)), (std::vector<uint8_t>(3, 0x5A)));
}

TEST(ColorProcessing, InPlaceNarrowing) {
  // RGBA16 into RGBA8 in one buffer: the output pixel is never larger.
  std::vector<uint16_t> buf = {65535, 0, 257 * 100, 257 * 7, 257 * 1, 257 * 2, 257 * 3, 257 * 4};
  const auto x = makeXForm(0x6009A, 0x60099);
  cInternalProcessing p(x.get(), 0x6009A, 0x60099);
  p.process(buf.data(), buf.data(), 2);
  std::vector<uint8_t> got(8);
  std::memcpy(got.data(), buf.data(), 8);
  EXPECT_EQ(got, (std::vector<uint8_t>{255, 0, 100, 7, 1, 2, 3, 4}));
}

TEST(ColorProcessing, FormatsThroughEitherReference) {
  const auto x = makeXForm(0x60019, 0x50009);
  cProcessing::ptr_t raw(new cInternalProcessing(x.get(), 0x60019, 0x50009));
  cProcessing::ptr_t owning(new cInternalProcessing(x, 0x60019, 0x50009));
  for (const auto& p : {raw, owning}) {
    EXPECT_EQ(p->inputFormat(), 0x60019u);
    EXPECT_EQ(p->outputFormat(), 0x50009u);
  }
  EXPECT_EQ(x->useCount(), 2); // the test's own and the owning processing's
  owning.reset();
  EXPECT_EQ(x->useCount(), 1);
}

TEST(ColorProcessing, ContentExchangeLeavesRunningConversionsIntact) {
  const auto x = makeXForm(0x60019, 0x60019);
  cInternalProcessing p(x.get(), 0x60019, 0x60019);
  std::vector<uint8_t> src(3 * 20000, 40), dst(src.size());
  std::thread t([&] {
    for (int k = 0; k < 50; ++k) p.process(src.data(), dst.data(), 20000);
  });
  for (int k = 0; k < 200; ++k)
    x->exchangeContent(std::make_shared<TestContent>(0x60019, 0x60019, 3, k % 2 == 0));
  t.join();
  p.process(src.data(), dst.data(), 20000);
  // One run takes one content: every pixel went through the same one.
  for (uint8_t v : dst) ASSERT_EQ(v, dst[0]);
  EXPECT_TRUE(dst[0] == 40 || dst[0] == 215);
}

} // namespace
