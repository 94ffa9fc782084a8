// The newer denoise stage at the default settings over a 12 MP three-channel
// float Lcc plane, and the whole classic filter (default settings, 8-bit
// RGB), in seconds per megapixel, against OpenCV's colour non-local means
// (template window 5, search window 13) on the same image as 8-bit BGR, and
// with OpenCV's defaults (7, 21). Goals: the classic filter at most 0.35 x
// the time of the second, the stage no slower per megapixel than the first.
// "cores" is the process's CPU time over the wall time of the run.
// (Parallel speed-up and the cost growth with the search radius:
// bench_filter_denoise.)
#include "datastorage/ChannelTransfer.h"
#include "datastorage/PixelPlane.h"
#include "filter/DetailDenoise.h"
#include "filter/FilterCore.h"

#include <QRegExp>
#include <QString>
#include <QtGlobal>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/photo.hpp>

#include <chrono>
#include <cmath>
#include <ctime>
#include <random>
#include <vector>

using namespace Vorla;
using DataStorage::PixelPlane;

namespace {

constexpr int W = 4000, H = 3000;

double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Wall and CPU time of the timed loop, for the cores-busy counter.
struct CoreMeter {
    std::chrono::steady_clock::time_point wall0 = std::chrono::steady_clock::now();
    double cpu0 = processSeconds();
    double cores() const
    {
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        return wall > 0 ? (processSeconds() - cpu0) / wall : 0.0;
    }
};

// A smooth colour image with Gaussian noise, as interleaved 8-bit BGR.
const std::vector<uint8_t>& image()
{
    static const std::vector<uint8_t> px = [] {
        std::vector<uint8_t> v(size_t(W) * H * 3);
        std::mt19937 gen(7);
        std::normal_distribution<float> noise(0.0f, 12.0f);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                for (int c = 0; c < 3; ++c) {
                    const float s = 128.0f + 80.0f * std::sin(x * 0.004f + c) * std::cos(y * 0.003f);
                    v[(size_t(y) * W + x) * 3 + c] = uint8_t(std::min(255.0f, std::max(0.0f, s + noise(gen))));
                }
        return v;
    }();
    return px;
}

void Stage(benchmark::State& state)
{
    const uint32_t mask = (1u << 18) | (1u << 19) | (1u << 20);
    PixelPlane source(mask, -3, ISize(W, H), {}), output(mask, -3, ISize(W, H), {});
    std::vector<float> channel(size_t(W) * H);
    for (int c = 0; c < 3; ++c) {
        for (size_t i = 0; i < channel.size(); ++i)
            channel[i] = image()[i * 3 + c] / 255.0f;
        DataStorage::setData(*source.channelForWrite(18 + c), IRect(0, 0, W, H), channel.data(), W * sizeof(float));
    }
    CalmoraCache cache;
    cache.medianPlane = source;
    cache.medianScratchPlane = source;
    const s_denoiseFilter params;
    const CoreMeter meter;
    for (auto _ : state)
        benchmark::DoNotOptimize(runDenoiseMtpV10(cache, params, IRect(0, 0, W, H), source, output, nullptr));
    state.counters["cores"] = meter.cores();
    state.counters["s/MP"] =
        benchmark::Counter(W * double(H) / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(Stage)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void OpenCV(benchmark::State& state)
{
    cv::Mat src(H, W, CV_8UC3, const_cast<uint8_t*>(image().data()));
    cv::Mat dst;
    const CoreMeter meter;
    for (auto _ : state) {
        cv::fastNlMeansDenoisingColored(src, dst, 10.0f, 10.0f, 5, 13);
        benchmark::DoNotOptimize(dst.data);
    }
    state.counters["cores"] = meter.cores();
    state.counters["s/MP"] =
        benchmark::Counter(W * double(H) / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(OpenCV)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// OpenCV's defaults for colour images (template window 7, search window
// 21), the reference of the classic filter stage's speed goal (at most
// 0.35 x its time on the same image).
void OpenCV7x21(benchmark::State& state)
{
    cv::Mat src(H, W, CV_8UC3, const_cast<uint8_t*>(image().data()));
    cv::Mat dst;
    const CoreMeter meter;
    for (auto _ : state) {
        cv::fastNlMeansDenoisingColored(src, dst, 10.0f, 10.0f, 7, 21);
        benchmark::DoNotOptimize(dst.data);
    }
    state.counters["cores"] = meter.cores();
    state.counters["s/MP"] =
        benchmark::Counter(W * double(H) / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(OpenCV7x21)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

QString g_timing;

void keepTiming(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtCriticalMsg && text.startsWith("Old:"))
        g_timing = text;
}

// The whole classic filter (Lcc, medians, denoise, mix) at the default
// settings on the same image as 8-bit RGB, with each stage's milliseconds
// from its timing line.
void Classic(benchmark::State& state)
{
    using namespace DataStorage;
    const uint32_t rgb = (1u << 2) | (1u << 3) | (1u << 4);
    PixelPlane source(rgb, ChannelType_UInt8, ISize(W, H), {});
    std::vector<uint8_t> channel(size_t(W) * H);
    for (int c = 0; c < 3; ++c) {
        for (size_t i = 0; i < channel.size(); ++i)
            channel[i] = image()[i * 3 + size_t(2 - c)]; // BGR to R, G, B
        setData(*source.channelForWrite(ChannelId(2 + c)), IRect(0, 0, W, H), channel.data(), unsigned(W));
    }
    FltOption settings;
    settings.currMode = 1;
    const QtMessageHandler previous = qInstallMessageHandler(&keepTiming);
    const CoreMeter meter;
    for (auto _ : state) {
        CalmoraCache cache; // a fresh cache: every stage runs
        PixelPlane result(rgb, ChannelType_UInt8, ISize(W, H), {});
        benchmark::DoNotOptimize(
            CalmoraFilter::FilterCore(cache, settings, IRect(0, 0, W, H), source, result, nullptr));
    }
    state.counters["cores"] = meter.cores();
    qInstallMessageHandler(previous);
    state.counters["s/MP"] =
        benchmark::Counter(W * double(H) / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    QRegExp re("Lcc: (\\d+) ms; Median: (\\d+) ms; Denoise: (\\d+) ms; Sharp: (\\d+) ms;");
    if (re.indexIn(g_timing) >= 0) {
        state.counters["Lcc_ms"] = re.cap(1).toDouble();
        state.counters["Median_ms"] = re.cap(2).toDouble();
        state.counters["Denoise_ms"] = re.cap(3).toDouble();
        state.counters["Sharp_ms"] = re.cap(4).toDouble();
    }
}
BENCHMARK(Classic)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace
