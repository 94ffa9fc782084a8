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
#include "datastorage/Tile.h"
#include "datastorage/TileConversion.h"
#include "kernel/JobsPool.h"

#include "bench/JobTimeline.h"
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
// CMYK resource) through Transfer::convertTiles, set up once per benchmark.
struct PlaneCase {
    explicit PlaneCase(bool cmyk) : size(4000, 3000)
    {
        const QByteArray a = profileBytes("sRGB.icc"), b = profileBytes(cmyk ? "cmyk" : "AdobeRGB1998.icc");
        cProfile::ptr_t in(new cProfile), out(new cProfile);
        if (a.isEmpty() || b.isEmpty() || !in->loadFromMemory(a.constData(), a.size()) ||
            !out->loadFromMemory(b.constData(), b.size())) {
            error = "profiles missing: run the colour tests once to fetch them";
            return;
        }
        src.reset(new PixelPlane(0x1Cu, ChannelType_UInt8, size, in));
        const std::vector<uint8_t> image = noisyImage(ImagePixels + 2000);
        for (ChannelId id : {2, 3, 4})
            setData(*src->channelForWrite(id), size.rect(), image.data() + (id - 2) * 1000, unsigned(size.width));
        // Cyan, magenta, yellow and black are channels 5 to 8.
        dst.reset(new PixelPlane(cmyk ? 0x1E0u : 0x1Cu, ChannelType_UInt8, size, out));
        p = Transfer::transferProcessing(src->pixelFormat(ChannelMask_Color), in, dst->pixelFormat(ChannelMask_Color), out);
        if (!p) {
            error = "no processing";
            return;
        }
        Transfer::inputChannels(*p, [&](ChannelId id) { return src->channelRef(id); }, refs, channels);
        into = [this](const Vorla::IRect&, ChannelId id) { return dst->channelForWrite(id); };
    }

    void convert(const Vorla::IRect& rect, uint32_t workers) const
    {
        Transfer::convertTiles(*p, channels, rect, Vorla::IPoint(rect.x0, rect.y0), into, workers);
    }

    const Vorla::ISize size;
    const char* error = nullptr;
    PixelPlane::ptr_t src, dst;
    Vorla::CMM::cProcessing::ptr_t p;
    DataChannel::ptr_t refs[PixelFormat::MaxEntries];
    const DataChannel* channels[PixelFormat::MaxEntries] = {};
    Transfer::PieceChannel into;
};

// The plane converted on one worker and on range(1) workers, timed by the
// wall clock one after the other in each iteration; "ratio" is the speed-up.
// The processor time of the whole process is taken too: "cpu N/1" is the N
// workers' summed processor time over the one worker's (the cost of
// spreading the work), and "on core" the N workers' processor time over N x
// their wall time: the share of that time the workers spent running, the
// rest being waits (for a job, for a core that other work holds, for a
// lock). ratio = on core x N / "cpu N/1". range(0): 0 RGB, 1 CMYK.
void BM_PlaneOnWorkers(benchmark::State& state)
{
    const PlaneCase c(state.range(0) == 1);
    if (c.error) {
        state.SkipWithError(c.error);
        return;
    }
    const uint32_t workers = uint32_t(state.range(1));
    using Clock = std::chrono::steady_clock;
    double one = 0, many = 0, cpuOne = 0, cpuMany = 0;
    for (auto _ : state) {
        const double c0 = processSeconds();
        const auto t0 = Clock::now();
        c.convert(c.size.rect(), 1);
        const auto t1 = Clock::now();
        const double c1 = processSeconds();
        c.convert(c.size.rect(), workers);
        const auto t2 = Clock::now();
        const double c2 = processSeconds();
        one += std::chrono::duration<double>(t1 - t0).count();
        many += std::chrono::duration<double>(t2 - t1).count();
        cpuOne += c1 - c0;
        cpuMany += c2 - c1;
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    const double pixels = double(state.iterations()) * double(ImagePixels);
    state.counters["1 worker MP/s"] = one > 0 ? pixels / one / 1e6 : 0;
    state.counters["N workers MP/s"] = many > 0 ? pixels / many / 1e6 : 0;
    state.counters["ratio"] = many > 0 ? one / many : 0;
    state.counters["cpu N/1"] = cpuOne > 0 ? cpuMany / cpuOne : 0;
    state.counters["on core"] = many > 0 ? cpuMany / (workers * many) : 0;
    state.counters["pool"] = double(JobsPool::maxThreads());
}

// Where the workers' wall time goes, for the two ways of spreading the
// conversion: range(1) 0 = one even chunk of tile rows per worker (what
// convertTiles did before), 1 = pieces of eight tiles taken in turn (what
// it does now), on range(2) workers. Each job is timed on the wall clock
// and on its thread's processor clock (bench/JobTimeline.h): "idle" is the
// share of workers x wall time with no job running, "held off" the share in
// jobs but off the core (waiting for a core other work holds, or blocked),
// "tail" the wall time after the first worker ran out of work, over the
// wall time. The last iteration's per-thread table is printed.
void BM_PlaneTimeline(benchmark::State& state)
{
    const PlaneCase c(state.range(0) == 1);
    if (c.error) {
        state.SkipWithError(c.error);
        return;
    }
    const bool pieces = state.range(1) == 1;
    const uint32_t workers = uint32_t(state.range(2));
    const int rows = Tile::countFor(c.size.height), cols = Tile::countFor(c.size.width);
    constexpr int PieceTiles = 8;
    const int perRow = (cols + PieceTiles - 1) / PieceTiles;
    JobTimeline timeline;
    double wall = 0, busy = 0, onCore = 0, tail = 0, workerTime = 0;
    for (auto _ : state) {
        timeline.begin();
        const auto t0 = std::chrono::steady_clock::now();
        if (pieces) {
            parallel_for_pieces(
                0, uint32_t(rows * perRow),
                [&](uint32_t from, uint32_t to) {
                    timeline.job([&] {
                        for (uint32_t k = from; k < to; ++k) {
                            const int row = int(k) / perRow, col = (int(k) % perRow) * PieceTiles;
                            c.convert(Vorla::IRect(Tile::Side * col, Tile::Side * row, Tile::Side * (col + PieceTiles),
                                                   Tile::Side * (row + 1))
                                          .intersected(c.size.rect()),
                                      1);
                        }
                    });
                },
                1, workers);
        } else {
            parallel_for(
                0, uint32_t(rows),
                [&](uint32_t from, uint32_t to) {
                    timeline.job([&] {
                        c.convert(Vorla::IRect(0, Tile::Side * int(from), c.size.width, Tile::Side * int(to))
                                      .intersected(c.size.rect()),
                                  1);
                    });
                },
                1, workers);
        }
        timeline.finish();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        const JobTimeline::Totals t = timeline.totals();
        wall += t.wall;
        busy += t.busy;
        onCore += t.onCore;
        tail += t.wall - t.firstFree;
        workerTime += double(workers) * t.wall;
    }
    state.counters["idle"] = workerTime > 0 ? 1.0 - busy / workerTime : 0;
    state.counters["held off"] = workerTime > 0 ? (busy - onCore) / workerTime : 0;
    state.counters["tail"] = wall > 0 ? tail / wall : 0;
    timeline.print(pieces ? "pieces taken in turn" : "one even chunk per worker");
}

} // namespace

BENCHMARK(BM_PlaneOnWorkers)
    ->ArgsProduct({{0, 1}, {8, 4, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_PlaneTimeline)
    ->ArgsProduct({{0, 1}, {0, 1}, {8, 4, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
