// Compiled converters against the run-time converter for the same pair, in
// runs of 4,096 pixels through a copying transform; items are pixels, so the
// report's time per item is ns per pixel. Goal: the compiled converter at
// least 1.5 times as fast as the run-time one.
#include "datastorage/CompiledConverters.h"
#include "datastorage/RuntimeConverter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

using namespace Vorla::DataStorage;
using Vorla::CMM::cXForm;
using Vorla::CMM::cXFormContent;
namespace FC = Vorla::DataStorage::FormatCode;

namespace {

// Builds a transform that only copies samples, wraps it in a compiled or a run-time converter, and
// times that converter on one buffer. With the transform this cheap, the difference between the
// two is mostly the unpacking and packing of pixels. Buffers are sized from the format codes, and
// the fixed seed gives both converters of a pair the same input.
constexpr int Pixels = 4096;

class Copy : public cXFormContent {
public:
  Copy(CMMFormat in, CMMFormat out, int n) : cXFormContent(in, out), n_(n)
  {
    pixelFunction = static_cast<PixelFunction>(&Copy::run);
  }
  void run(const uint16_t* in, uint16_t* out) const
  {
    for (int i = 0; i < n_; ++i)
      out[i] = in[i];
  }

private:
  int n_;
};

int bytesPerPixel(CMMFormat c)
{
  // The low three bits are bytes per sample, where 0 stands for a four-byte float. Colour and
  // extra channels add up: 0x60099 has 3 + 1 channels of one byte, so 4.
  const int b = int(c & 7);
  return int(((c >> 3) & 0xF) + ((c >> 7) & 7)) * (b == 0 ? 4 : b);
}

void convert(benchmark::State& state, CMMFormat in, CMMFormat out, bool compiled)
{
  const int colours = ((out >> 16) & 0x1F) == 8 ? 4 : 3;
  const cXForm::ptr_t xform(new cXForm(std::make_shared<const Copy>(in, out, colours)));
  Vorla::CMM::cProcessing::ptr_t p;
  if (compiled) {
    ConverterMaker make = compiledConverter(in, out);
    // Pairs without an entry in the first table are looked up among the display converters.
    if (!make)
      make = displayConverter(in, out);
    p = make(xform);
  } else {
    p = new cDefCMMProcessing(xform);
  }
  std::vector<uint8_t> src(size_t(Pixels) * bytesPerPixel(in));
  std::mt19937 rng(3);
  if ((in & 7) == 0) {
    // Random bytes read as floats could be NaN, infinite or huge, so float input is drawn from 0
    // to 1 instead.
    std::uniform_real_distribution<float> dist(0.0f, 1.0f);
    for (size_t k = 0; k + 4 <= src.size(); k += 4) {
      const float f = dist(rng);
      std::memcpy(&src[k], &f, 4);
    }
  } else {
    for (auto& b : src)
      b = uint8_t(rng());
  }
  std::vector<uint8_t> dst(size_t(Pixels) * bytesPerPixel(out));
  for (auto _ : state) {
    p->process(src.data(), dst.data(), Pixels);
    benchmark::DoNotOptimize(dst.data());
    // Makes the compiler treat the pixels written to dst as read, so the stores are kept.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * Pixels);
}

} // namespace

// Both lines of a pair must name the same formats and differ only in the last argument, or their
// times cannot be compared.
BENCHMARK_CAPTURE(convert, RGB8_RGBA8_compiled, FC::RGB8, FC::RGBA8, true);
BENCHMARK_CAPTURE(convert, RGB8_RGBA8_runtime, FC::RGB8, FC::RGBA8, false);
BENCHMARK_CAPTURE(convert, RGB16_RGB8_compiled, FC::RGB16, FC::RGB8, true);
BENCHMARK_CAPTURE(convert, RGB16_RGB8_runtime, FC::RGB16, FC::RGB8, false);
BENCHMARK_CAPTURE(convert, RGBAF_RGBAF_compiled, FC::RGBAF, FC::RGBAF, true);
BENCHMARK_CAPTURE(convert, RGBAF_RGBAF_runtime, FC::RGBAF, FC::RGBAF, false);
BENCHMARK_CAPTURE(convert, CMYK8_BGR8_compiled, FC::CMYK8, FC::BGR8, true);
BENCHMARK_CAPTURE(convert, CMYK8_BGR8_runtime, FC::CMYK8, FC::BGR8, false);
