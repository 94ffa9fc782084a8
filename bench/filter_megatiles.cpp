// The megatile frame's reads and writes around a kernel that does nothing,
// against memcpy of the same bytes (goal: within 3 x).
#include "filter/MegatileProcessing.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace Vorla::DataStorage;

namespace {

// Times the tiled filter frame with a kernel that computes nothing, so what remains is the cost of
// feeding tiles from three float channels and writing one back. The frame benchmark fills its
// channels once, then builds and runs a kernel object per iteration. A memcpy loop moves a
// matching volume, and both report the same nominal byte count, so their rates compare directly.
constexpr int side = 4096;
constexpr int border = 8;

class EmptyKernel : public MegatileProcessing<float, 1024> {
public:
    bool processTile(bool, const s_denoiseFilter&, Vorla::IRect, const float*, float*, float*, Vorla::IRect, float*,
                     ProgressData*) override
    {
        return true;
    }
};

void BM_FloatFrameEmptyKernel(benchmark::State& state)
{
    const Vorla::ISize size(side, side);
    DataChannel a(size, ChannelType_Float), b(size, ChannelType_Float), c(size, ChannelType_Float),
        out(size, ChannelType_Float);
    std::vector<float> ramp(size_t(side) * side);
    // 977 does not divide 4096, so the pattern drifts from row to row: row 1 starts at 4096 % 977
    // = 188, or about 0.19.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i % 977) / 977.0f;
    for (DataChannel* ch : {&a, &b, &c, &out})
        setData(*ch, size.rect(), ramp.data(), side * sizeof(float));
    for (auto _ : state) {
        EmptyKernel k;
        k.inputs[0] = &a, k.inputs[1] = &b, k.inputs[2] = &c, k.output = &out, k.border = border;
        benchmark::DoNotOptimize(k.run(size.rect(), nullptr));
    }
    state.SetBytesProcessed(state.iterations() * int64_t(side) * side * 4 * int64_t(sizeof(float)));
}
BENCHMARK(BM_FloatFrameEmptyKernel)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes: three channels' worth in (with the borders) and one out.
void BM_MemcpySameBytes(benchmark::State& state)
{
    // Each side grows by 6 x 8 = 48, giving 4144 x 4144 floats per input, while the reported rate
    // counts 4096 x 4096.
    const size_t inBytes = size_t(side + 6 * border) * size_t(side + 6 * border) * sizeof(float);
    const size_t outBytes = size_t(side) * side * sizeof(float);
    std::vector<char> src(inBytes, 1), dst(inBytes, 0);
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i)
            std::memcpy(dst.data(), src.data(), inBytes);
        std::memcpy(src.data(), dst.data(), outBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(side) * side * 4 * int64_t(sizeof(float)));
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
