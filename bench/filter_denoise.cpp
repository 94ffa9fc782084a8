// The non-local means kernel of the detail-preserving denoise on one
// megatile-sized channel, in seconds per megapixel (time / pixels):
// - all workers against one worker (parallel speed-up; goal >= 0.6 x workers),
// - search radius 6 against 12 (cost growth; about 3.4 x expected),
// - the separable kernel beside it for scale.
// The comparison with a library non-local means on a 12 MP colour image is
// in the notes (it needs a package the build does not require).
#include "filter/DenoiseKernels.h"
#include "kernel/JobsPool.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

using namespace Vorla::Denoise;

namespace {

struct Channel {
    int W, H;
    std::vector<float> source, guide, weights, out;
    Channel(int w, int h) : W(w), H(h), source(size_t(w) * h), guide(size_t(w) * h), weights(size_t(w) * h),
                            out(size_t(w) * h)
    {
        std::mt19937 gen(5);
        std::normal_distribution<float> noise(0.0f, 0.05f);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float v = 0.5f + 0.3f * std::sin(x * 0.05f) * std::cos(y * 0.03f);
                source[size_t(y) * w + x] = v + noise(gen);
                guide[size_t(y) * w + x] = v;
            }
    }
};

// Args: threads (0: all), search radius.
void NonLocal(benchmark::State& state)
{
    const int border = 2 + int(state.range(1));
    Channel ch(1024 + 2 * border, 1024 + 2 * border);
    const NonLocalCoefficients c = nonLocalCoefficients(true, 30, 30, 2, int(state.range(1)));
    for (auto _ : state) {
        denoiseNonLocal(c, ch.W, ch.H, border, border, ch.W - border, ch.H - border, ch.source.data(),
                        ch.guide.data(), ch.weights.data(), ch.out.data(), nullptr, uint32_t(state.range(0)));
        benchmark::DoNotOptimize(ch.out.data());
    }
    state.counters["s/MP"] = benchmark::Counter(1024.0 * 1024.0 / 1e6, benchmark::Counter::kIsIterationInvariantRate |
                                                                             benchmark::Counter::kInvert);
    state.counters["threads"] = state.range(0) ? double(state.range(0)) : double(JobsPool::maxThreads());
}
BENCHMARK(NonLocal)->Args({0, 6})->Args({1, 6})->Args({0, 12})->Unit(benchmark::kMillisecond)->UseRealTime();

void Separable(benchmark::State& state)
{
    Channel ch(1044, 1044);
    std::vector<float> scratch(ch.source.size());
    const SeparableCoefficients c = separableCoefficients(true, 30, 30);
    for (auto _ : state) {
        denoiseSeparable(c, ch.W, ch.H, ch.source.data(), ch.guide.data(), scratch.data(), ch.out.data(), nullptr);
        benchmark::DoNotOptimize(ch.out.data());
    }
    state.counters["s/MP"] = benchmark::Counter(1044.0 * 1044.0 / 1e6, benchmark::Counter::kIsIterationInvariantRate |
                                                                            benchmark::Counter::kInvert);
}
BENCHMARK(Separable)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
