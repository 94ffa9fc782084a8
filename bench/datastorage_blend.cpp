// The two-source blend applied over a 4096 x 4096 channel on the calling
// thread: 8-bit, 16-bit and float members at weight 0.5 (computed) and at
// weight 0 (every tile shared from source 1), beside a memcpy of the
// destination's bytes. Goals: the computed blend within 10x of memcpy;
// weight 0 at least 50x faster than weight 0.5.
//
// The masked blend over the same channels, all four types equal: mode 0
// (opacity 0.5 over a noisy mask), mode 1 (opacity 1.0 over a noisy mask),
// mode 2 (uniform mask tiles of 128) and a uniform mask of 0 (every tile
// shared from source 1). Goals: mode 0 within 2x the time of the two-source
// blend at 0.5; the mask-0 apply no dearer per tile than the two-source
// blend at weight 0.
//
// Both blends run on the forced scalar path (second argument 0) and on the
// vector row kernels (1). Goal: for the 8-bit and 16-bit members, the
// vector path at least 2x the scalar path's pixel rate.
//
// The layered alpha blend, <-1,-1,-1,-1> and <-2,-2,-2,-2>, with noisy
// alphas and mask that are never 0 or full (every pixel mixes, one division
// each) and over a uniform mask of 0. Goals: at least 1/4 of the masked
// blend's pixel rate in mode 0; the mask-0 apply no dearer per tile than
// the two-source blend at weight 0.

#include "datastorage/ApplyProcessing.h"
#include "datastorage/ChannelTransfer.h"
#include "datastorage/CpuFeatures.h"
#include "datastorage/Conversion.h"
#include "datastorage/DataProcessingIpol.h"
#include "datastorage/DataProcessingIpol3.h"
#include "datastorage/DataProcessingIpol5.h"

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
    const bool scalar = state.range(1) == 0;
    const DataChannel a = input<T>(1), b = input<T>(2);
    DataChannel d(ISize(kSide, kSide), T);
    BaseDataProcessing::ptr_t fn = createIpol(T, T, T);
    fn->setParameter(weight);
    ProcessingTarget target;
    target.channel = &d;
    target.region = Vorla::Detail::RectList(IRect(0, 0, kSide, kSide));
    const ProcessingSource s1{&a, 0, 0}, s2{&b, 0, 0};
    Vorla::forceScalarPathsForTesting(scalar);
    // Untimed: the destination takes its own tiles (allocation and page
    // faults) before the timing starts.
    applyProcessing(fn.get(), &target, &s1, &s2, nullptr);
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

// Masks: 0 noisy at opacity 0.5, 1 noisy at opacity 1.0, 2 uniform 128,
// 3 uniform 0.
template <ChannelType T>
void maskedBlend(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const bool scalar = state.range(1) == 0;
    const DataChannel a = input<T>(1), b = input<T>(2);
    DataChannel mask = input<T>(3);
    if (kind >= 2) {
        const uint8_t byte = kind == 2 ? 128 : 0;
        unsigned char value[8] = {};
        convertMemory(value, &byte, T, ChannelType_UInt8, 1);
        mask.fillRect(mask.size.rect(), value);
    }
    DataChannel d(ISize(kSide, kSide), T);
    BaseDataProcessing::ptr_t fn = createIpol3(T, T, T, T);
    fn->setParameter(kind == 0 ? 0.5f : 1.0f);
    ProcessingTarget target;
    target.channel = &d;
    target.region = Vorla::Detail::RectList(IRect(0, 0, kSide, kSide));
    const ProcessingSource s1{&a, 0, 0}, s2{&b, 0, 0}, sm{&mask, 0, 0};
    Vorla::forceScalarPathsForTesting(scalar);
    applyProcessing(fn.get(), &target, &s1, &s2, &sm, nullptr); // untimed, as above
    for (auto _ : state)
        applyProcessing(fn.get(), &target, &s1, &s2, &sm, nullptr);
    Vorla::forceScalarPathsForTesting(false);
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

// Noise that is never 0 or full.
template <ChannelType T>
DataChannel strictlyInside(unsigned seed)
{
    DataChannel c(ISize(kSide, kSide), T);
    std::vector<SampleT<T>> buf(size_t(kSide) * kSide);
    const unsigned full = T == -1 ? 255 : 65535;
    for (size_t i = 0; i < buf.size(); ++i) {
        const unsigned v = 1 + unsigned(i * 13 + seed) % (full - 1);
        if constexpr (T == -3)
            buf[i] = float(v) / 65535.0f;
        else
            buf[i] = SampleT<T>(v);
    }
    setData(c, c.size.rect(), buf.data(), unsigned(kSide * int(sizeof(SampleT<T>))));
    return c;
}

// Masks: 0 noisy, 1 uniform 0.
template <ChannelType T>
void layeredBlend(benchmark::State& state)
{
    const DataChannel c1 = input<T>(1), c2 = input<T>(2), a1 = strictlyInside<T>(3), a2 = strictlyInside<T>(4);
    DataChannel mask = strictlyInside<T>(5);
    if (state.range(0) == 1)
        mask.fillRect(mask.size.rect(), nullptr);
    DataChannel d(ISize(kSide, kSide), T);
    BaseDataProcessing::ptr_t fn = createIpol5(T, T, T, T);
    ProcessingTarget target;
    target.channel = &d;
    target.region = Vorla::Detail::RectList(IRect(0, 0, kSide, kSide));
    const ProcessingSource s1{&c1, 0, 0}, s2{&a1, 0, 0}, s3{&c2, 0, 0}, s4{&a2, 0, 0}, s5{&mask, 0, 0};
    applyProcessing(fn.get(), &target, &s1, &s2, &s3, &s4, &s5, nullptr); // untimed, as above
    for (auto _ : state)
        applyProcessing(fn.get(), &target, &s1, &s2, &s3, &s4, &s5, nullptr);
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

} // namespace

BENCHMARK_TEMPLATE(layeredBlend, -1)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(layeredBlend, -2)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// Arguments: the mask kind (or weight in percent), then 0 for the forced
// scalar path or 1 for the vector kernels.
BENCHMARK_TEMPLATE(maskedBlend, -1)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(maskedBlend, -2)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(maskedBlend, -3)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(blend, -1)->ArgsProduct({{50, 0}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(copy, -1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(blend, -2)->ArgsProduct({{50, 0}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(copy, -2)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(blend, -3)->ArgsProduct({{50, 0}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(copy, -3)->Unit(benchmark::kMillisecond);
