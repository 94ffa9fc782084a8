// Colour transforms on one thread: pixels per second through the engine's
// processing, in runs of one tile (4096 pixels) over a 12-megapixel noisy
// buffer, against the reference path of per-pixel functions, and the time to
// create each transform.
//
// Profiles: colord's sRGB.icc and AdobeRGB1998.icc when the test corpus has
// been fetched into the build tree (by the colour tests), else built-in
// profiles of the same primaries and curves; the CMYK resource.
#include "cmm/ColorMath.h"
#include "cmm/ColorProcessing.h"
#include "cmm/Profile.h"
#include "cmm/ToneCurve.h"
#include "cmm/Transform.h"
#include "cmm/TransformPaths.h"

#include "bench/ThreadClock.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

using namespace Vorla::CMM;

namespace {

constexpr int kRun = 4096;
constexpr size_t kPixels = 12u * 1000u * 1000u;

cProfile::ptr_t corpus(const char* name) {
  const QString path = QStringLiteral(CALMORA_BUILD_DIR "/test-data/icc/usr/share/color/icc/colord/") + name;
  if (!QFile::exists(path)) return nullptr;
  cProfile::ptr_t p(new cProfile);
  return p->loadFromFile(path) ? p : nullptr;
}

cProfile::ptr_t sourceProfile() {
  if (auto p = corpus("sRGB.icc")) return p;
  return cProfile::createSRGB();
}

cProfile::ptr_t adobeProfile() {
  if (auto p = corpus("AdobeRGB1998.icc")) return p;
  sCIExyY white;
  WhitePointFromTemp(6504, white);
  const sCIExyYTriple primaries{{0.64f, 0.33f, 1.0f}, {0.21f, 0.71f, 1.0f}, {0.15f, 0.06f, 1.0f}};
  const float g[1] = {2.19921875f};
  const sToneCurve c = BuildParametricCurve(1024, 1, g);
  const sToneCurve curves[3] = {c, c, c};
  return cProfile::createRGB(&white, &primaries, curves);
}

template <class T>
const std::vector<T>& noisyBuffer(int channels) {
  static std::vector<T> buffers[5];
  auto& v = buffers[channels];
  if (v.empty()) {
    v.resize(kPixels * size_t(channels));
    std::mt19937 rng(7);
    for (auto& s : v) s = T(rng());
  }
  return v;
}

// Each iteration converts one run with the transform's fastest path and the
// same run with the per-pixel functions alone (the reference path, what every
// transform ran before the row kernels), timed apart on the thread's own
// processor clock; the counters give both speeds in megapixels per second of
// processor time and their ratio, which holds best on a loaded machine. The
// iteration time reported is the fast path's wall-clock time.
template <class T>
void runThrough(benchmark::State& state, const cProfile& in, CMMFormat fi, const cProfile& out, CMMFormat fo,
                uint32_t flags) {
  const auto x = cXForm::CreateTransform(&in, fi, &out, fo, 0, flags);
  if (!x->isValid()) {
    state.SkipWithError("transform not valid");
    return;
  }
  cInternalProcessing p(x, fi, fo);
  const int ci = int(CMMFormatCode::channels(fi)), co = int(CMMFormatCode::channels(fo));
  const auto& src = noisyBuffer<T>(ci);
  std::vector<T> dst(size_t(kRun) * size_t(co));
  size_t offset = 0;
  double fast = 0, reference = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const T* from = src.data() + offset * size_t(ci);
    const auto w0 = Clock::now();
    const double t0 = threadSeconds();
    p.process(from, dst.data(), kRun);
    benchmark::DoNotOptimize(dst.data());
    const double t1 = threadSeconds();
    const auto w1 = Clock::now();
    setTransformPathForTesting(TransformPath::Reference);
    p.process(from, dst.data(), kRun);
    benchmark::DoNotOptimize(dst.data());
    setTransformPathForTesting(TransformPath::Fastest);
    const double t2 = threadSeconds();
    fast += t1 - t0;
    reference += t2 - t1;
    state.SetIterationTime(std::chrono::duration<double>(w1 - w0).count());
    offset += kRun;
    if (offset + kRun > kPixels) offset = 0;
  }
  const double pixels = double(state.iterations()) * kRun;
  state.counters["MP/s"] = fast > 0 ? pixels / fast / 1e6 : 0;
  state.counters["ref MP/s"] = reference > 0 ? pixels / reference / 1e6 : 0;
  state.counters["ratio"] = fast > 0 ? reference / fast : 0;
  state.SetItemsProcessed(state.iterations() * kRun);
}

constexpr CMMFormat RGB8 = CMMFormatCode::make(CMMSpaceRGB, 3, 1);
constexpr CMMFormat RGB16 = CMMFormatCode::make(CMMSpaceRGB, 3, 2);
constexpr CMMFormat CMYK8 = CMMFormatCode::make(CMMSpaceCMYK, 4, 1);
constexpr CMMFormat CMYK16 = CMMFormatCode::make(CMMSpaceCMYK, 4, 2);

// range(0): flags (4 = UseBBC, the transform manager's default).
void BM_RGB8_to_AdobeRGB8(benchmark::State& s) {
  runThrough<uint8_t>(s, *sourceProfile(), RGB8, *adobeProfile(), RGB8, uint32_t(s.range(0)));
}
void BM_RGB16_to_AdobeRGB16(benchmark::State& s) {
  runThrough<uint16_t>(s, *sourceProfile(), RGB16, *adobeProfile(), RGB16, uint32_t(s.range(0)));
}
void BM_RGB8_to_CMYK8(benchmark::State& s) {
  runThrough<uint8_t>(s, *sourceProfile(), RGB8, *cProfile::createCMYK(), CMYK8, uint32_t(s.range(0)));
}
void BM_RGB16_to_CMYK16(benchmark::State& s) {
  runThrough<uint16_t>(s, *sourceProfile(), RGB16, *cProfile::createCMYK(), CMYK16, uint32_t(s.range(0)));
}
void BM_CMYK8_to_RGB8(benchmark::State& s) {
  runThrough<uint8_t>(s, *cProfile::createCMYK(), CMYK8, *sourceProfile(), RGB8, uint32_t(s.range(0)));
}
void BM_CMYK16_to_RGB16(benchmark::State& s) {
  runThrough<uint16_t>(s, *cProfile::createCMYK(), CMYK16, *sourceProfile(), RGB16, uint32_t(s.range(0)));
}
BENCHMARK(BM_RGB8_to_AdobeRGB8)->Arg(4)->Arg(0)->UseManualTime();
BENCHMARK(BM_RGB16_to_AdobeRGB16)->Arg(4)->Arg(0)->UseManualTime();
BENCHMARK(BM_RGB8_to_CMYK8)->Arg(0)->UseManualTime();
BENCHMARK(BM_RGB16_to_CMYK16)->Arg(0)->UseManualTime();
BENCHMARK(BM_CMYK8_to_RGB8)->Arg(0)->UseManualTime();
BENCHMARK(BM_CMYK16_to_RGB16)->Arg(0)->UseManualTime();

// range(0): 0 sRGB → Adobe RGB, 1 sRGB → CMYK; range(1): flags.
void BM_Create(benchmark::State& state) {
  const auto in = sourceProfile();
  const auto out = state.range(0) == 0 ? adobeProfile() : cProfile::createCMYK();
  const CMMFormat fo = state.range(0) == 0 ? RGB8 : CMYK8;
  for (auto _ : state) {
    const auto x = cXForm::CreateTransform(in.get(), RGB8, out.get(), fo, 0, uint32_t(state.range(1)));
    benchmark::DoNotOptimize(x.get());
  }
}
BENCHMARK(BM_Create)->Args({0, 4})->Args({0, 0})->Args({1, 0})->Args({1, 4})->Unit(benchmark::kMillisecond);

// Proofing and black preservation, created apart from the plain pairs:
// 0 sRGB → sRGB soft-proofed and gamut-checked through the CMYK resource,
// 1 CMYK resource → default_cmyk.icc K-only, 2 the same K-plane (ghostscript's
// profile when fetched, else the resource on both sides).
void BM_CreateProofAndBlack(benchmark::State& state) {
  const auto srgb = sourceProfile();
  const auto cmyk = cProfile::createCMYK();
  cProfile::ptr_t gs(new cProfile);
  if (!gs->loadFromFile(QStringLiteral(CALMORA_BUILD_DIR "/test-data/icc/usr/share/color/icc/ghostscript/default_cmyk.icc")))
    gs = cProfile::createCMYK();
  for (auto _ : state) {
    cXForm::ptr_t x;
    switch (state.range(0)) {
    case 0:
      x = cXForm::CreateTransform(srgb.get(), RGB8, srgb.get(), RGB8, 0, cXForm::SoftProof | cXForm::GamutCheck,
                                  cmyk.get(), 1);
      break;
    case 1: x = cXForm::CreateTransform(cmyk.get(), CMYK8, gs.get(), CMYK8, 0, cXForm::PreserveBlackK); break;
    default: x = cXForm::CreateTransform(cmyk.get(), CMYK8, gs.get(), CMYK8, 0, cXForm::PreserveBlackPlane); break;
    }
    benchmark::DoNotOptimize(x.get());
  }
}
BENCHMARK(BM_CreateProofAndBlack)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
