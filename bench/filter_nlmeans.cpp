// The newer denoise stage at the default settings over a 12 MP three-channel
// float Lcc plane, in seconds per megapixel, against OpenCV's colour
// non-local means (template window 5, search window 13) on the same image
// as 8-bit BGR, and with OpenCV's defaults (7, 21). Goal: no slower per
// megapixel than the first with all workers. (Parallel speed-up and the
// cost growth with the search radius: bench_filter_denoise.)
#include "datastorage/ChannelTransfer.h"
#include "datastorage/PixelPlane.h"
#include "filter/DetailDenoise.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/photo.hpp>

#include <cmath>
#include <random>
#include <vector>

using namespace Vorla;
using DataStorage::PixelPlane;

namespace {

constexpr int W = 4000, H = 3000;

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
    for (auto _ : state)
        benchmark::DoNotOptimize(runDenoiseMtpV10(cache, params, IRect(0, 0, W, H), source, output, nullptr));
    state.counters["s/MP"] =
        benchmark::Counter(W * double(H) / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(Stage)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void OpenCV(benchmark::State& state)
{
    cv::Mat src(H, W, CV_8UC3, const_cast<uint8_t*>(image().data()));
    cv::Mat dst;
    for (auto _ : state) {
        cv::fastNlMeansDenoisingColored(src, dst, 10.0f, 10.0f, 5, 13);
        benchmark::DoNotOptimize(dst.data);
    }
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
    for (auto _ : state) {
        cv::fastNlMeansDenoisingColored(src, dst, 10.0f, 10.0f, 7, 21);
        benchmark::DoNotOptimize(dst.data);
    }
    state.counters["s/MP"] =
        benchmark::Counter(W * double(H) / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(OpenCV7x21)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace
