// The two-source blend applied over a 4096 x 4096 channel on the calling
// thread: 8-bit, 16-bit and float members at weight 0.5 (computed, on the
// scalar path) and at weight 0 (every tile shared from source 1), beside a
// memcpy of the destination's bytes. Goals: the computed blend within 10x
// of memcpy; weight 0 at least 50x faster than weight 0.5.

#include "datastorage/ApplyProcessing.h"
#include "datastorage/ChannelTransfer.h"
#include "datastorage/CpuFeatures.h"
#include "datastorage/DataProcessingIpol.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace Vorla::DataStorage;
using Vorla::IRect;
using Vorla::ISize;

namespace {

constexpr int kSide = 4096;

template <ChannelType T>
DataChannel input(unsigned seed)
{
    DataChannel c(ISize(kSide, kSide), T);
    std::vector<SampleT<T>> buf(size_t(kSide) * kSide);
    for (size_t i = 0; i < buf.size(); ++i) {
        const unsigned v = unsigned(i * 13 + seed) & 0xFFFF;
        if constexpr (T == -3)
            buf[i] = float(v) / 65535.0f;
        else
            buf[i] = SampleT<T>(v);
    }
    setData(c, c.size.rect(), buf.data(), unsigned(kSide * int(sizeof(SampleT<T>))));
    return c;
}

template <ChannelType T>
void blend(benchmark::State& state)
{
    const float weight = float(state.range(0)) / 100.0f;
    const DataChannel a = input<T>(1), b = input<T>(2);
    DataChannel d(ISize(kSide, kSide), T);
    BaseDataProcessing::ptr_t fn = createIpol(T, T, T);
    fn->setParameter(weight);
    ProcessingTarget target;
    target.channel = &d;
    target.region = Vorla::Detail::RectList(IRect(0, 0, kSide, kSide));
    const ProcessingSource s1{&a, 0, 0}, s2{&b, 0, 0};
    Vorla::forceScalarPathsForTesting(true);
    for (auto _ : state)
        applyProcessing(fn.get(), &target, &s1, &s2, nullptr);
    Vorla::forceScalarPathsForTesting(false);
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

template <ChannelType T>
void copy(benchmark::State& state)
{
    const size_t bytes = size_t(kSide) * kSide * sizeof(SampleT<T>);
    std::vector<char> src(bytes, 1), dst(bytes, 2);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

} // namespace

BENCHMARK_TEMPLATE(blend, -1)->Arg(50)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(copy, -1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(blend, -2)->Arg(50)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(copy, -2)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(blend, -3)->Arg(50)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(copy, -3)->Unit(benchmark::kMillisecond);
