// The newer generation's 8-bit median of radius r over a noisy 4096 x 4096
// one-channel plane (the frame's copies included), against OpenCV's median
// blur of ksize 2r + 1 on the same pixels. Goal: faster at every radius 1-7
// with all workers in use, and from radius 3 up a cost that does not grow
// with the radius. The float pair of the pipeline is reported beside it.
// The PerThread cases run the kernels on one thread beside OpenCV with one
// thread (8-bit radius 1-10, 16-bit radius 1-10 where OpenCV has only 1 and
// 2, the float pair (1, 2) against OpenCV's float 3 x 3 plus 5 x 5). Goals:
// at least as fast as OpenCV where it has the size, 16-bit radius 10 at
// most 1.2 x radius 3 (BM_PerThreadMedian16Ratio times the two side by side).
// The SideBySide cases run ours and OpenCV's in the same iteration and give
// their ratio, the figure that holds on a loaded machine.
#include "datastorage/ChannelTransfer.h"
#include "datastorage/PixelPlane.h"
#include "filter/Median.h"
#include "filter/MedianKernels.h"
#include "kernel/JobsPool.h"

#include "bench/ThreadClock.h"

#include <opencv2/core.hpp>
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

// The noisy picture as float samples in [0, 1], and a plane of them.
const std::vector<float>& noisyFloat()
{
    static const std::vector<float> v = [] {
        std::vector<float> f(noisy().size());
        for (size_t i = 0; i < f.size(); ++i)
            f[i] = float(noisy()[i]) / 255.0f;
        return f;
    }();
    return v;
}

PixelPlane floatPlane()
{
    PixelPlane p = plane(ChannelType_Float);
    setData(*p.channelForWrite(1), Vorla::IRect(0, 0, side, side), noisyFloat().data(), side * sizeof(float));
    return p;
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
    PixelPlane src = floatPlane(), a = plane(ChannelType_Float), b = plane(ChannelType_Float);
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

// ---- One thread --------------------------------------------------------

// Levels of the noisy picture: 8-bit as is, 16-bit spread over 16384 levels.
const std::vector<uint16_t>& noisy16()
{
    static const std::vector<uint16_t> v = [] {
        std::vector<uint16_t> n(noisy().size());
        for (size_t i = 0; i < n.size(); ++i)
            n[i] = uint16_t(noisy()[i] * 64 + (i * 7) % 64);
        return n;
    }();
    return v;
}

// One plane of samples through our median on one worker, or through
// OpenCV's medianBlur with one thread.
template <typename T>
void perThreadMedian(benchmark::State& state, const std::vector<T>& in, int levels)
{
    std::vector<T> out(in.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(
            Vorla::MedianKernels::median<T>(in.data(), side, side, int(state.range(0)), levels, out.data(), nullptr, 1));
    state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
}

template <typename T>
void perThreadOpenCvMedian(benchmark::State& state, const std::vector<T>& in, int cvType)
{
    const int threads = cv::getNumThreads();
    cv::setNumThreads(1);
    const cv::Mat src(side, side, cvType, const_cast<T*>(in.data()));
    cv::Mat out;
    for (auto _ : state) {
        cv::medianBlur(src, out, int(2 * state.range(0) + 1));
        benchmark::DoNotOptimize(out.data);
    }
    cv::setNumThreads(threads);
    state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
}

void BM_PerThreadMedian8(benchmark::State& state) { perThreadMedian(state, noisy(), 256); }
BENCHMARK(BM_PerThreadMedian8)->DenseRange(1, 10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PerThreadOpenCvMedian8(benchmark::State& state) { perThreadOpenCvMedian(state, noisy(), CV_8UC1); }
BENCHMARK(BM_PerThreadOpenCvMedian8)->DenseRange(1, 10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PerThreadMedian16(benchmark::State& state) { perThreadMedian(state, noisy16(), 16384); }
BENCHMARK(BM_PerThreadMedian16)->DenseRange(1, 10)->Unit(benchmark::kMillisecond)->UseRealTime();

// 16-bit radius 10 against radius 3 side by side: each iteration runs both
// on one thread over the same 1024 x 1024 part of the plane, timed on the
// thread's processor clock, so the ratio holds on a loaded machine.
void BM_PerThreadMedian16Ratio(benchmark::State& state)
{
    constexpr int part = 1024;
    std::vector<uint16_t> in(size_t(part) * part), out(in.size());
    for (int y = 0; y < part; ++y)
        std::copy_n(noisy16().data() + size_t(y) * side, part, in.data() + size_t(y) * part);
    double t3 = 0, t10 = 0;
    for (auto _ : state) {
        const double t0 = threadSeconds();
        Vorla::MedianKernels::median<uint16_t>(in.data(), part, part, 3, 16384, out.data(), nullptr, 1);
        const double t1 = threadSeconds();
        Vorla::MedianKernels::median<uint16_t>(in.data(), part, part, 10, 16384, out.data(), nullptr, 1);
        t3 += t1 - t0;
        t10 += threadSeconds() - t1;
    }
    const double n = double(state.iterations());
    state.counters["r3 ms"] = 1e3 * t3 / n;
    state.counters["r10 ms"] = 1e3 * t10 / n;
    state.counters["r10/r3"] = t3 > 0 ? t10 / t3 : 0;
}
BENCHMARK(BM_PerThreadMedian16Ratio)->Unit(benchmark::kMillisecond)->MinTime(3);

// OpenCV has 16-bit medians for ksize 3 and 5 only.
void BM_PerThreadOpenCvMedian16(benchmark::State& state) { perThreadOpenCvMedian(state, noisy16(), CV_16UC1); }
BENCHMARK(BM_PerThreadOpenCvMedian16)->DenseRange(1, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The pipeline's float pair (1, 2) through the stage on one worker, and
// OpenCV's float 3 x 3 plus 5 x 5 on one thread.
void BM_PerThreadMedianFloatPair(benchmark::State& state)
{
    PixelPlane src = floatPlane(), a = plane(ChannelType_Float), b = plane(ChannelType_Float);
    JobsPool::overrideMaxThreads(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            Vorla::CalmoraFilter::makeMedian_v10(Vorla::IRect(0, 0, side, side), src, 1, a, 2, b, nullptr));
    JobsPool::clearMaxThreadsOverride();
    state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
}
BENCHMARK(BM_PerThreadMedianFloatPair)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PerThreadOpenCvMedianFloat3And5(benchmark::State& state)
{
    const int threads = cv::getNumThreads();
    cv::setNumThreads(1);
    cv::Mat src(side, side, CV_32FC1);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            src.at<float>(y, x) = float(noisy()[size_t(y) * side + size_t(x)]) / 255.0f;
    cv::Mat a, b;
    for (auto _ : state) {
        cv::medianBlur(src, a, 3);
        cv::medianBlur(src, b, 5);
        benchmark::DoNotOptimize(b.data);
    }
    cv::setNumThreads(threads);
    state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
}
BENCHMARK(BM_PerThreadOpenCvMedianFloat3And5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// ---- Side by side --------------------------------------------------------
// Each iteration runs our median and OpenCV's medianBlur, both on one
// thread, over the same plane, each timed on the process's processor clock
// (so that work on any helper thread counts): the ratio holds on a loaded
// machine where the separate timings above do not. Arguments: sample bits
// (8 or 16) and radius.

namespace sideBySide {

void report(benchmark::State& state, double ours, double theirs)
{
    const double n = double(state.iterations());
    state.counters["ours ms"] = 1e3 * ours / n;
    state.counters["OpenCV ms"] = 1e3 * theirs / n;
    state.counters["ours/OpenCV"] = theirs > 0 ? ours / theirs : 0;
}

template <typename T>
void median(benchmark::State& state, const std::vector<T>& in, int levels, int cvType)
{
    const int r = int(state.range(1));
    const int threads = cv::getNumThreads();
    cv::setNumThreads(1);
    std::vector<T> out(in.size());
    const cv::Mat src(side, side, cvType, const_cast<T*>(in.data()));
    cv::Mat cvOut;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const double t0 = processSeconds();
        Vorla::MedianKernels::median<T>(in.data(), side, side, r, levels, out.data(), nullptr, 1);
        const double t1 = processSeconds();
        cv::medianBlur(src, cvOut, 2 * r + 1);
        ours += t1 - t0;
        theirs += processSeconds() - t1;
        benchmark::DoNotOptimize(cvOut.data);
    }
    cv::setNumThreads(threads);
    report(state, ours, theirs);
}

} // namespace sideBySide

void BM_SideBySideMedian(benchmark::State& state)
{
    if (state.range(0) == 8)
        sideBySide::median(state, noisy(), 256, CV_8UC1);
    else
        sideBySide::median(state, noisy16(), 16384, CV_16UC1);
}
// OpenCV has 16-bit medians for ksize 3 and 5 only.
BENCHMARK(BM_SideBySideMedian)
    ->ArgsProduct({{8}, benchmark::CreateDenseRange(1, 10, 1)})
    ->ArgsProduct({{16}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1);

// The pipeline's float pair (1, 2) through the stage on one worker, against
// OpenCV's float 3 x 3 plus 5 x 5 on one thread.
void BM_SideBySideMedianFloatPair(benchmark::State& state)
{
    PixelPlane src = floatPlane(), a = plane(ChannelType_Float), b = plane(ChannelType_Float);
    const cv::Mat cvSrc(side, side, CV_32FC1, const_cast<float*>(noisyFloat().data()));
    cv::Mat cvA, cvB;
    const int threads = cv::getNumThreads();
    cv::setNumThreads(1);
    JobsPool::overrideMaxThreads(1);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const double t0 = processSeconds();
        Vorla::CalmoraFilter::makeMedian_v10(Vorla::IRect(0, 0, side, side), src, 1, a, 2, b, nullptr);
        const double t1 = processSeconds();
        cv::medianBlur(cvSrc, cvA, 3);
        cv::medianBlur(cvSrc, cvB, 5);
        ours += t1 - t0;
        theirs += processSeconds() - t1;
        benchmark::DoNotOptimize(cvB.data);
    }
    JobsPool::clearMaxThreadsOverride();
    cv::setNumThreads(threads);
    sideBySide::report(state, ours, theirs);
}
BENCHMARK(BM_SideBySideMedianFloatPair)->Unit(benchmark::kMillisecond)->MinTime(1);

