// Real transforms through the compiled converters that createDefProcessing
// picks: a 12-MP noisy image converted in runs of 4,096 pixels (a tile), one
// thread, against the per-pixel reference path. Items are pixels, so the
// report's time per item is ns per pixel; the ratio counter compares the two
// paths on the same run.
//
// The profiles are colord's sRGB.icc and AdobeRGB1998.icc (fetched by the
// tests into build/test-data/icc) and the built-in CMYK profile.
#include "cmm/Profile.h"
#include "cmm/TransformPaths.h"
#include "cmm/XForm.h"
#include "datastorage/ChannelTransfer.h"
#include "datastorage/ColorProcessingFactory.h"
#include "datastorage/FormatCodes.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/TileConversion.h"
#include "kernel/JobsPool.h"

#include "bench/ThreadClock.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

using namespace Vorla::DataStorage;
using Vorla::CMM::cProfile;
using Vorla::CMM::cXForm;
namespace FC = Vorla::DataStorage::FormatCode;

namespace {

constexpr int Pixels = 4096;
constexpr size_t ImagePixels = 4000 * 3000;

// The run starting at pixel at: a tile's 4,096 pixels, fewer at the end.
int runAt(size_t at) { return int(std::min<size_t>(Pixels, ImagePixels - at)); }

QByteArray fileBytes(const QString& path)
{
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray profileBytes(const char* which)
{
  if (QByteArray(which) == "cmyk") {
    cProfile::createCMYK(); // registers the built-in resources
    return fileBytes(QStringLiteral(":/profile/cmyk.icc"));
  }
  return fileBytes(QStringLiteral(CALMORA_BUILD_DIR "/test-data/icc/usr/share/color/icc/colord/") +
                   QString::fromLatin1(which));
}

struct Case {
  const char* source;
  const char* target;
  CMMFormat in;
  CMMFormat out;
  int bytesIn;
  int bytesOut;
};

// A noisy image: a gradient with random noise, the same for every run.
std::vector<uint8_t> noisyImage(size_t bytes)
{
  std::vector<uint8_t> image(bytes);
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> noise(-24, 24);
  for (size_t i = 0; i < bytes; ++i)
    image[i] = uint8_t(std::clamp(int((i / 7) % 256) + noise(rng), 0, 255));
  return image;
}

void engine(benchmark::State& state, Case c, uint32_t flags)
{
  const QByteArray a = profileBytes(c.source), b = profileBytes(c.target);
  cProfile::ptr_t in(new cProfile), out(new cProfile);
  if (a.isEmpty() || b.isEmpty() || !in->loadFromMemory(a.constData(), a.size()) ||
      !out->loadFromMemory(b.constData(), b.size())) {
    state.SkipWithError("profiles missing: run the colour tests once to fetch them");
    return;
  }
  const cXForm::ptr_t xform = cXForm::CreateTransform(in.get(), c.in, out.get(), c.out, 0, flags);
  const Vorla::CMM::cProcessing::ptr_t p = createDefProcessing(xform);
  if (!p) {
    state.SkipWithError("no processing");
    return;
  }
  const std::vector<uint8_t> src = noisyImage(ImagePixels * c.bytesIn);
  std::vector<uint8_t> dst(ImagePixels * c.bytesOut);
  // Each iteration converts the image with the fastest path, then with the
  // per-pixel functions alone (the reference path); the counters give both
  // speeds, on the thread's processor clock, and their ratio.
  using Clock = std::chrono::steady_clock;
  double fast = 0, reference = 0;
  for (auto _ : state) {
    const auto w0 = Clock::now();
    const double t0 = threadSeconds();
    for (size_t at = 0; at < ImagePixels; at += Pixels)
      p->process(src.data() + at * c.bytesIn, dst.data() + at * c.bytesOut, runAt(at));
    benchmark::ClobberMemory();
    const double t1 = threadSeconds();
    const auto w1 = Clock::now();
    Vorla::CMM::setTransformPathForTesting(Vorla::CMM::TransformPath::Reference);
    for (size_t at = 0; at < ImagePixels; at += Pixels)
      p->process(src.data() + at * c.bytesIn, dst.data() + at * c.bytesOut, runAt(at));
    benchmark::ClobberMemory();
    Vorla::CMM::setTransformPathForTesting(Vorla::CMM::TransformPath::Fastest);
    const double t2 = threadSeconds();
    fast += t1 - t0;
    reference += t2 - t1;
    state.SetIterationTime(std::chrono::duration<double>(w1 - w0).count());
  }
  const double pixels = double(state.iterations()) * double(ImagePixels);
  state.counters["MP/s"] = fast > 0 ? pixels / fast / 1e6 : 0;
  state.counters["ref MP/s"] = reference > 0 ? pixels / reference / 1e6 : 0;
  state.counters["ratio"] = fast > 0 ? reference / fast : 0;
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(ImagePixels));
}

const Case RGB8 = {"sRGB.icc", "AdobeRGB1998.icc", FC::RGB8, FC::RGB8, 3, 3};
const Case RGB16 = {"sRGB.icc", "AdobeRGB1998.icc", FC::RGB16, FC::RGB16, 6, 6};
const Case CMYK8 = {"sRGB.icc", "cmyk", FC::RGB8, FC::CMYK8, 3, 4};
const Case CMYK16 = {"sRGB.icc", "cmyk", FC::RGB16, FC::CMYK16, 6, 8};
const Case FromCMYK8 = {"cmyk", "sRGB.icc", FC::CMYK8, FC::RGB8, 4, 3};
const Case FromCMYK16 = {"cmyk", "sRGB.icc", FC::CMYK16, FC::RGB16, 8, 6};

} // namespace

BENCHMARK_CAPTURE(engine, RGB8_to_RGB8_bbc, RGB8, cXForm::UseBBC)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(engine, RGB8_to_RGB8, RGB8, 0)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(engine, RGB16_to_RGB16_bbc, RGB16, cXForm::UseBBC)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(engine, RGB16_to_RGB16, RGB16, 0)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(engine, RGB8_to_CMYK8, CMYK8, 0)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(engine, RGB16_to_CMYK16, CMYK16, 0)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(engine, CMYK8_to_RGB8, FromCMYK8, 0)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(engine, CMYK16_to_RGB16, FromCMYK16, 0)->Unit(benchmark::kMillisecond)->UseManualTime();

namespace {

// A 12-MP plane conversion (8-bit RGB, sRGB to Adobe RGB, or sRGB to the
// CMYK resource) through Transfer::convertTiles on one worker and on eight,
// timed by the wall clock one after the other in each iteration; the ratio
// counter is the speed-up. On a loaded machine the workers wait for cores,
// so the processor time of the whole process is taken too: "cpu 8/1" is the
// eight workers' summed processor time over the one worker's (the cost of
// spreading the work), and "cpu ratio" = 8 / "cpu 8/1" the speed-up eight
// free cores would give with the rows evenly shared. range(0): 0 RGB, 1 CMYK.
void BM_PlaneOnWorkers(benchmark::State& state)
{
    const bool cmyk = state.range(0) == 1;
    const QByteArray a = profileBytes("sRGB.icc"), b = profileBytes(cmyk ? "cmyk" : "AdobeRGB1998.icc");
    cProfile::ptr_t in(new cProfile), out(new cProfile);
    if (a.isEmpty() || b.isEmpty() || !in->loadFromMemory(a.constData(), a.size()) ||
        !out->loadFromMemory(b.constData(), b.size())) {
        state.SkipWithError("profiles missing: run the colour tests once to fetch them");
        return;
    }
    const Vorla::ISize size(4000, 3000);
    PixelPlane src(0x1Cu, ChannelType_UInt8, size, in);
    {
        const std::vector<uint8_t> image = noisyImage(ImagePixels + 2000);
        for (ChannelId id : {2, 3, 4})
            setData(*src.channelForWrite(id), size.rect(), image.data() + (id - 2) * 1000, unsigned(size.width));
    }
    // Cyan, magenta, yellow and black are channels 5 to 8.
    PixelPlane dst(cmyk ? 0x1E0u : 0x1Cu, ChannelType_UInt8, size, out);
    const Vorla::CMM::cProcessing::ptr_t p = Transfer::transferProcessing(src.pixelFormat(ChannelMask_Color), in,
                                                              dst.pixelFormat(ChannelMask_Color), out);
    if (!p) {
        state.SkipWithError("no processing");
        return;
    }
    DataChannel::ptr_t refs[PixelFormat::MaxEntries];
    const DataChannel* channels[PixelFormat::MaxEntries] = {};
    Transfer::inputChannels(*p, [&](ChannelId id) { return src.channelRef(id); }, refs, channels);
    const auto into = [&dst](const Vorla::IRect&, ChannelId id) { return dst.channelForWrite(id); };
    using Clock = std::chrono::steady_clock;
    double one = 0, eight = 0, cpuOne = 0, cpuEight = 0;
    for (auto _ : state) {
        const double c0 = processSeconds();
        const auto t0 = Clock::now();
        Transfer::convertTiles(*p, channels, size.rect(), Vorla::IPoint(), into, 1);
        const auto t1 = Clock::now();
        const double c1 = processSeconds();
        Transfer::convertTiles(*p, channels, size.rect(), Vorla::IPoint(), into, 8);
        const auto t2 = Clock::now();
        const double c2 = processSeconds();
        one += std::chrono::duration<double>(t1 - t0).count();
        eight += std::chrono::duration<double>(t2 - t1).count();
        cpuOne += c1 - c0;
        cpuEight += c2 - c1;
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    const double pixels = double(state.iterations()) * double(ImagePixels);
    state.counters["1 worker MP/s"] = one > 0 ? pixels / one / 1e6 : 0;
    state.counters["8 workers MP/s"] = eight > 0 ? pixels / eight / 1e6 : 0;
    state.counters["ratio"] = eight > 0 ? one / eight : 0;
    state.counters["cpu 8/1"] = cpuOne > 0 ? cpuEight / cpuOne : 0;
    state.counters["cpu ratio"] = cpuEight > 0 ? 8 * cpuOne / cpuEight : 0;
    state.counters["pool"] = double(JobsPool::maxThreads());
}

} // namespace

BENCHMARK(BM_PlaneOnWorkers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();
