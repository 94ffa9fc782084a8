// The Gaussian blur of one 4096 x 4096 float channel at several sigmas,
// beside memcpy of the channel's samples and (when built with it) OpenCV's
// Gaussian blur, plus a uniform 8192 x 8192 channel, which costs O(tiles).
// Goals: sigma 20 at most 1.5 x sigma 1; within 10 x of memcpy; faster than
// OpenCV from sigma 5 up; the uniform channel in milliseconds. The workers
// cases run one channel with one worker and with the pool's width (goal:
// 8 workers at least 5 x one), beside OpenCV with one thread and its own
// default, at sigma 1, 3, 10 and 30; BM_MachineComputeScaling measures how
// far the machine's CPUs together outrun one on pure arithmetic, the ceiling
// of any workers ratio here.

#include "filter/GaussianBlur.h"

#include "datastorage/ChannelTransfer.h"
#include "kernel/JobsPool.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include <emmintrin.h>

#ifdef CALMORA_BENCH_OPENCV
#include <opencv2/imgproc.hpp>
#endif

using Vorla::GaussianBlur;
using Vorla::ISize;
using Vorla::DataStorage::ChannelType_Float;
using Vorla::DataStorage::PixelPlane;

namespace {

constexpr int kSide = 4096;
constexpr uint32_t kGray = 1u << 1;

std::vector<float> noiseImage(int side)
{
    std::vector<float> img(size_t(side) * side);
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> d(0.0f, 1.0f);
    for (float& v : img)
        v = d(rng);
    return img;
}

PixelPlane::ptr_t noisePlane()
{
    PixelPlane::ptr_t p(new PixelPlane(kGray, ChannelType_Float, ISize(kSide, kSide), nullptr));
    const std::vector<float> img = noiseImage(kSide);
    Vorla::DataStorage::setData(*p->channelForWrite(Vorla::DataStorage::ChannelId(1)), ISize(kSide, kSide).rect(),
                                img.data(), kSide * sizeof(float));
    return p;
}

void BM_BlurPlane(benchmark::State& state)
{
    const float sigma = float(state.range(0));
    const PixelPlane::ptr_t src = noisePlane();
    PixelPlane::ptr_t dst(new PixelPlane(kGray, ChannelType_Float, ISize(kSide, kSide), nullptr));
    const Vorla::IRect all = ISize(kSide, kSide).rect();
    for (auto _ : state)
        GaussianBlur::blurPlane(*src, *dst, {sigma, sigma}, all, kGray, all, nullptr, true, true);
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}
BENCHMARK(BM_BlurPlane)->Arg(1)->Arg(2)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

// Arguments: sigma, workers (0: the pool's width). Counters per blur, over
// every thread of the process: "faults", the minor page faults (fresh memory
// the kernel clears and maps: the temporary channel's new tiles, new strip
// buffers); "sleeps", the voluntary context switches (a thread waiting for a
// job, a lock or another thread).
void BM_BlurPlaneWorkers(benchmark::State& state)
{
    const float sigma = float(state.range(0));
    if (state.range(1) > 0)
        JobsPool::overrideMaxThreads(unsigned(state.range(1)));
    const PixelPlane::ptr_t src = noisePlane();
    PixelPlane::ptr_t dst(new PixelPlane(kGray, ChannelType_Float, ISize(kSide, kSide), nullptr));
    const Vorla::IRect all = ISize(kSide, kSide).rect();
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    for (auto _ : state)
        GaussianBlur::blurPlane(*src, *dst, {sigma, sigma}, all, kGray, all, nullptr, true, true);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    JobsPool::clearMaxThreadsOverride();
    const double calls = double(state.iterations());
    state.counters["faults"] = double(after.ru_minflt - before.ru_minflt) / calls;
    state.counters["sleeps"] = double(after.ru_nvcsw - before.ru_nvcsw) / calls;
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}
BENCHMARK(BM_BlurPlaneWorkers)
    ->ArgsProduct({{1, 3, 10, 30}, {1, 2, 4, 0}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The machine's own ceiling for the workers cases: a fixed amount of vector
// arithmetic per thread (as the box passes do, over 16 KB of its own, no
// memory traffic), run by one thread and then by one per CPU at once.
// "scaling" is how many times one thread's work the CPUs together do in the
// same time: below the CPU count where CPUs share cores or the host's time.
void computeLoop(float* buffer, int rounds)
{
    constexpr int kFloats = 4096;
    __m128 acc[16];
    for (__m128& a : acc)
        a = _mm_set1_ps(1.0f);
    const __m128 m = _mm_set1_ps(0.999f);
    for (int r = 0; r < rounds; ++r)
        for (int k = 0; k < kFloats; k += 64)
            for (int j = 0; j < 16; ++j) {
                acc[j] = _mm_add_ps(_mm_mul_ps(acc[j], m), _mm_load_ps(buffer + k + 4 * j));
                _mm_store_ps(buffer + ((k + 4 * j + 64) & (kFloats - 1)), acc[j]);
            }
    benchmark::DoNotOptimize(buffer);
}

void BM_MachineComputeScaling(benchmark::State& state)
{
    constexpr int kRounds = 20000;
    const unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
    struct alignas(64) Block {
        float v[4096];
    };
    std::vector<Block> buffers(cpus);
    for (Block& b : buffers)
        std::fill_n(b.v, 4096, 0.5f);
    double scaling = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        computeLoop(buffers[0].v, kRounds);
        const auto t1 = std::chrono::steady_clock::now();
        std::vector<std::thread> threads;
        for (unsigned i = 0; i < cpus; ++i)
            threads.emplace_back(computeLoop, buffers[i].v, kRounds);
        for (std::thread& t : threads)
            t.join();
        const auto t2 = std::chrono::steady_clock::now();
        scaling += double(cpus) * std::chrono::duration<double>(t1 - t0).count() /
                   std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["cpus"] = cpus;
    state.counters["scaling"] = scaling / double(state.iterations());
}
BENCHMARK(BM_MachineComputeScaling)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Memcpy(benchmark::State& state)
{
    const std::vector<float> src = noiseImage(kSide);
    std::vector<float> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size() * sizeof(float));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

void BM_BlurUniformPlane(benchmark::State& state)
{
    const int side = 8192;
    const PixelPlane::ptr_t src(new PixelPlane(kGray, ChannelType_Float, ISize(side, side), nullptr));
    PixelPlane::ptr_t dst(new PixelPlane(kGray, ChannelType_Float, ISize(side, side), nullptr));
    const Vorla::IRect all = ISize(side, side).rect();
    for (auto _ : state)
        GaussianBlur::blurPlane(*src, *dst, {5.0f, 5.0f}, all, kGray, all, nullptr, true, true);
}
BENCHMARK(BM_BlurUniformPlane)->Unit(benchmark::kMillisecond);

#ifdef CALMORA_BENCH_OPENCV
void BM_OpenCvGaussianBlur(benchmark::State& state)
{
    const float sigma = float(state.range(0));
    std::vector<float> img = noiseImage(kSide);
    const cv::Mat src(kSide, kSide, CV_32F, img.data());
    cv::Mat dst;
    for (auto _ : state)
        cv::GaussianBlur(src, dst, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}
BENCHMARK(BM_OpenCvGaussianBlur)->Arg(1)->Arg(2)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

// Arguments: sigma, OpenCV threads (0: its default).
void BM_OpenCvGaussianBlurThreads(benchmark::State& state)
{
    const float sigma = float(state.range(0));
    const int before = cv::getNumThreads();
    if (state.range(1) > 0)
        cv::setNumThreads(int(state.range(1)));
    std::vector<float> img = noiseImage(kSide);
    const cv::Mat src(kSide, kSide, CV_32F, img.data());
    cv::Mat dst;
    for (auto _ : state)
        cv::GaussianBlur(src, dst, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
    cv::setNumThreads(before);
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}
BENCHMARK(BM_OpenCvGaussianBlurThreads)
    ->ArgsProduct({{1, 3, 10, 30}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

} // namespace
