// The classic pipeline (FilterCore) at the default settings (newer
// generation) over a 12 MP and a 3 MP 8-bit RGB image with noise: seconds
// per megapixel, and each stage's milliseconds from the timing line. Goal:
// at most 0.3 s per megapixel with 8 workers (scaled by 8 / workers on
// smaller machines), and the 3 MP and 12 MP costs per megapixel within 10%.

#include "filter/FilterCore.h"

#include "datastorage/ChannelTransfer.h"

#include <QRegExp>
#include <QString>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

using namespace Vorla::DataStorage;
using Vorla::ISize;

namespace {

QString g_timing;

void keepTiming(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtCriticalMsg && text.startsWith("Old:"))
        g_timing = text;
}

PixelPlane noisyPhoto(ISize size)
{
    PixelPlane p((1u << 2) | (1u << 3) | (1u << 4), ChannelType_UInt8, size, Vorla::CMM::cProfile::ptr_t());
    std::mt19937 rng(3);
    std::normal_distribution<float> noise(0.0f, 10.0f);
    std::vector<uint8_t> v(size_t(size.width) * size.height);
    for (int id = 2; id <= 4; ++id) {
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
                const float s = 40.0f * id + 60.0f * float((x / 97 + y / 61) % 3) / 2.0f + noise(rng);
                v[size_t(y) * size.width + x] = uint8_t(std::min(255.0f, std::max(0.0f, s)));
            }
        setData(*p.channelForWrite(ChannelId(id)), size.rect(), v.data(), unsigned(size.width));
    }
    return p;
}

void BM_FilterCore(benchmark::State& state)
{
    const ISize size(int(state.range(0)), int(state.range(1)));
    const PixelPlane source = noisyPhoto(size);
    FltOption settings;
    settings.currMode = 1;
    const QtMessageHandler previous = qInstallMessageHandler(&keepTiming);
    double seconds = 0;
    for (auto _ : state) {
        CalmoraCache cache; // a fresh cache: every stage runs
        PixelPlane result(source.channelMask(), ChannelType_UInt8, size, Vorla::CMM::cProfile::ptr_t());
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(Vorla::CalmoraFilter::FilterCore(cache, settings, size.rect(), source, result, nullptr));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    qInstallMessageHandler(previous);
    const double mp = double(size.width) * size.height / 1e6;
    state.counters["s_per_MP"] = seconds / double(state.iterations()) / mp;
    QRegExp re("Lcc: (\\d+) ms; Median: (\\d+) ms; Denoise: (\\d+) ms; Sharp: (\\d+) ms;");
    if (re.indexIn(g_timing) >= 0) {
        state.counters["Lcc_ms"] = re.cap(1).toDouble();
        state.counters["Median_ms"] = re.cap(2).toDouble();
        state.counters["Denoise_ms"] = re.cap(3).toDouble();
        state.counters["Sharp_ms"] = re.cap(4).toDouble();
    }
}
BENCHMARK(BM_FilterCore)->Args({2000, 1500})->Args({4000, 3000})->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
