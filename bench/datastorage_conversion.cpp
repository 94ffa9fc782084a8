// convertMemory on a 4096-sample run (one tile) and a contiguous
// 4096 x 4096 block: the SSE2 path, the same call with the scalar switch on,
// and memcpy of the destination bytes. Goals: SSE2 at least 4x the scalar
// path, and within 2x of memcpy.

#include "datastorage/Conversion.h"
#include "datastorage/CpuFeatures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace Vorla::DataStorage;

namespace {

struct Buffer {
    explicit Buffer(size_t bytes) : p(static_cast<unsigned char*>(std::aligned_alloc(64, (bytes + 63) & ~size_t(63))))
    {
        std::memset(p, 0x3c, bytes);
    }
    ~Buffer() { std::free(p); }
    unsigned char* p;
};

enum Mode { Sse2 = 0, Scalar = 1, Memcpy = 2 };

void convert(benchmark::State& state, ChannelType dt, ChannelType st)
{
    const int count = int(state.range(0));
    const Mode mode = Mode(state.range(1));
    // The memcpy baseline copies the destination's byte count.
    const size_t bytes = size_t(count) * size_t(std::max(elementSizeOf(st), elementSizeOf(dt)));
    Buffer src(bytes);
    Buffer dst(bytes);
    if (st == ChannelType_Float)
        for (int i = 0; i < count; ++i)
            reinterpret_cast<float*>(src.p)[i] = float(i % 1000) / 1000.0f;
    Vorla::forceScalarPathsForTesting(mode == Scalar);
    const size_t dstBytes = size_t(count) * size_t(elementSizeOf(dt));
    for (auto _ : state) {
        if (mode == Memcpy)
            std::memcpy(dst.p, src.p, dstBytes);
        else
            convertMemory(dst.p, src.p, dt, st, count);
        benchmark::ClobberMemory();
    }
    Vorla::forceScalarPathsForTesting(false);
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
    state.SetLabel(mode == Sse2 ? "sse2" : mode == Scalar ? "scalar" : "memcpy of dst bytes");
}

void args(benchmark::internal::Benchmark* b)
{
    for (int64_t n : {int64_t(4096), int64_t(4096) * 4096})
        for (int64_t m : {0, 1, 2})
            b->Args({n, m});
}

} // namespace

BENCHMARK_CAPTURE(convert, u8_to_float, ChannelType_Float, ChannelType_UInt8)->Apply(args);
BENCHMARK_CAPTURE(convert, float_to_u8, ChannelType_UInt8, ChannelType_Float)->Apply(args);
BENCHMARK_CAPTURE(convert, u16_to_float, ChannelType_Float, ChannelType_UInt16)->Apply(args);
BENCHMARK_CAPTURE(convert, float_to_u16, ChannelType_UInt16, ChannelType_Float)->Apply(args);
