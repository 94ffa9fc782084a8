// The newer generation's 8-bit median of radius r over a noisy 4096 x 4096
// one-channel plane (the frame's copies included), against OpenCV's median
// blur of ksize 2r + 1 on the same pixels. Goal: faster at every radius 1-7
// with all workers in use, and from radius 3 up a cost that does not grow
// with the radius. The float pair of the pipeline is reported beside it.
#include "datastorage/ChannelTransfer.h"
#include "datastorage/PixelPlane.h"
#include "filter/Median.h"

#include <opencv2/imgproc.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

using namespace Vorla::DataStorage;

namespace {

constexpr int side = 4096;

const std::vector<uint8_t>& noisy()
{
    static const std::vector<uint8_t> v = [] {
        std::mt19937 rng(7);
        std::vector<uint8_t> n(size_t(side) * side);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                n[size_t(y) * side + size_t(x)] = uint8_t(std::min(255, ((x + y) / 40) % 200 + int(rng() % 56)));
        return n;
    }();
    return v;
}

PixelPlane plane(ChannelType type)
{
    return PixelPlane(channelBit(1), type, Vorla::ISize(side, side), Vorla::CMM::cProfile::ptr_t());
}

void BM_Median8(benchmark::State& state)
{
    const int r = int(state.range(0));
    PixelPlane src = plane(ChannelType_UInt8), out = plane(ChannelType_UInt8), copy = plane(ChannelType_UInt8);
    setData(*src.channelForWrite(1), Vorla::IRect(0, 0, side, side), noisy().data(), side);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            Vorla::CalmoraFilter::makeMedian_v10(Vorla::IRect(0, 0, side, side), src, r, out, 0, copy, nullptr));
    state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
}
BENCHMARK(BM_Median8)->DenseRange(1, 7)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCvMedianBlur8(benchmark::State& state)
{
    const cv::Mat src(side, side, CV_8UC1, const_cast<uint8_t*>(noisy().data()));
    cv::Mat out;
    for (auto _ : state) {
        cv::medianBlur(src, out, int(2 * state.range(0) + 1));
        benchmark::DoNotOptimize(out.data);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
}
BENCHMARK(BM_OpenCvMedianBlur8)->DenseRange(1, 7)->Unit(benchmark::kMillisecond)->UseRealTime();

// The pipeline's pair: radius r and r + 1 on a float plane.
void BM_MedianFloatPair(benchmark::State& state)
{
    const int r = int(state.range(0));
    PixelPlane src = plane(ChannelType_Float), a = plane(ChannelType_Float), b = plane(ChannelType_Float);
    std::vector<float> f(noisy().size());
    for (size_t i = 0; i < f.size(); ++i)
        f[i] = float(noisy()[i]) / 255.0f;
    setData(*src.channelForWrite(1), Vorla::IRect(0, 0, side, side), f.data(), side * sizeof(float));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            Vorla::CalmoraFilter::makeMedian_v10(Vorla::IRect(0, 0, side, side), src, r, a, r + 1, b, nullptr));
    state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
}
BENCHMARK(BM_MedianFloatPair)->DenseRange(1, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

// OpenCV has float medians for ksize 3 and 5 only.
void BM_OpenCvMedianBlurFloat(benchmark::State& state)
{
    cv::Mat src(side, side, CV_32FC1);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            src.at<float>(y, x) = float(noisy()[size_t(y) * side + size_t(x)]) / 255.0f;
    cv::Mat out;
    for (auto _ : state) {
        cv::medianBlur(src, out, int(state.range(0)));
        benchmark::DoNotOptimize(out.data);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
}
BENCHMARK(BM_OpenCvMedianBlurFloat)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
