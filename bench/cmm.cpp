// Per-pixel paths of the colour engine: one evaluation per pixel of a tile.
#include "cmm/ColorProcessing.h"
#include "cmm/GridLut.h"
#include "cmm/Profile.h"
#include "cmm/ShaperMatrix.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

using namespace Vorla::CMM;

namespace {

// Times single stages of the colour engine apart from each other: a grid table, a whole 8-bit row
// through a copying transform, an input shaper, and the making of the CMYK profile. The first
// three build their tables, transforms and buffers before the timed loop, so that set-up is not
// counted, and report pixels as items. Their inputs are constant or come from fixed seeds, so
// every run works on the same data. The profile benchmark has no input and reports no items.
constexpr int kPixels = 4096; // one 64 x 64 tile

std::vector<uint16_t> randomSamples(size_t n) {
  std::mt19937 rng(1);
  std::vector<uint16_t> v(n);
  for (auto& s : v) s = uint16_t(rng());
  return v;
}

void BM_LutEval(benchmark::State& state) {
  // Args are inputs first, then grid points: {4, 9} is a four-input table with 9 points. Samples
  // are interleaved, so pixel 2 then reads from in[8] and writes from out[6].
  const int inputs = int(state.range(0)), points = int(state.range(1));
  cLUT t(points, inputs, 3, true);
  std::mt19937 rng(2);
  for (auto& v : t.gridTable) v = uint16_t(rng());
  const auto in = randomSamples(size_t(kPixels) * inputs);
  std::vector<uint16_t> out(size_t(kPixels) * 3);
  for (auto _ : state) {
    for (int p = 0; p < kPixels; ++p) t.Eval16(&in[size_t(p) * inputs], &out[size_t(p) * 3]);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_LutEval)->Args({3, 17})->Args({3, 33})->Args({4, 9});

class CopyContent : public cXFormContent {
public:
  // The cast to the base class's member pointer type is valid only because the function is called
  // on a CopyContent object.
  CopyContent() : cXFormContent(0x60019, 0x60019) { pixelFunction = static_cast<PixelFunction>(&CopyContent::run); }
  void run(const uint16_t* in, uint16_t* out) const { out[0] = in[0], out[1] = in[1], out[2] = in[2]; }
};

void BM_ProcessRGB8(benchmark::State& state) {
  cXForm::ptr_t x(new cXForm(std::make_shared<CopyContent>()));
  cInternalProcessing p(x.get(), 0x60019, 0x60099);
  // The output format has one extra channel beside its three colours, hence four bytes per pixel
  // against three.
  std::vector<uint8_t> src(size_t(kPixels) * 3, 100), dst(size_t(kPixels) * 4);
  for (auto _ : state) {
    p.process(src.data(), dst.data(), kPixels);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_ProcessRGB8);

void BM_InputShaper(benchmark::State& state) {
  const auto srgb = cProfile::createSRGB();
  sShaperMatrix s;
  inputShaperMatrix(*srgb, s);
  const auto in = randomSamples(size_t(kPixels) * 3);
  std::vector<uint16_t> out(in.size());
  for (auto _ : state) {
    for (int p = 0; p < kPixels; ++p) s.evaluate(&in[size_t(p) * 3], &out[size_t(p) * 3]);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_InputShaper);

void BM_LoadCMYKResource(benchmark::State& state) {
  // The returned pointer is dropped within each iteration, so its release is timed as well.
  for (auto _ : state) benchmark::DoNotOptimize(cProfile::createCMYK());
}
BENCHMARK(BM_LoadCMYKResource);

} // namespace
