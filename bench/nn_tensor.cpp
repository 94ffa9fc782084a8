// How fast tiles move between the layer's element types: a 1024 x 1024 RGB
// tile is what the AI tile cache hands to a model, and back.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "nn/Convert.h"
#include "nn/MappedFile.h"

using namespace Vorla::NN;

namespace {

const DataShape kTile{1, 1024, 1024, 3};

// Both tensors are allocated before the loop, so the timed part is the conversion alone, written
// into the same destination each time.
template <DataType From, DataType To>
void convertTile(benchmark::State& state)
{
    Tensor source(TensorInfo{From, kTile});
    // Filling by bytes serves each source type: 0x3C repeated reads as 60 in UInt8, about 1.06 in
    // Float16 and about 0.0115 in Float32, so no NaN, infinity or denormal skews the timing.
    std::fill_n(static_cast<uint8_t*>(source.data_rw()), source.byteSize(), uint8_t{0x3C});
    Tensor dest(TensorInfo{To, kTile});
    for (auto _ : state) {
        convert_n_to(source, dest.data_rw(), dest);
        benchmark::DoNotOptimize(dest.data());
    }
    // Items are channel values, not pixels: 1024 x 1024 x 3 = 3,145,728 per iteration.
    state.SetItemsProcessed(state.iterations() * kTile.elementCount());
}

void loadModelFile(benchmark::State& state)
{
    const std::string path = std::string(CALMORA_BUILD_DIR) + "/bench_nn_model.bin";
    {
        // The inner scope frees this buffer before timing starts.
        std::vector<char> bytes(static_cast<size_t>(state.range(0)), 'x');
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // The returned temporary dies within the iteration, so its release is timed too.
    for (auto _ : state)
        benchmark::DoNotOptimize(loadFile(path));
    state.SetBytesProcessed(state.iterations() * state.range(0));
    std::remove(path.c_str());
}

} // namespace

BENCHMARK(convertTile<DataType::Float32, DataType::UInt8>);
BENCHMARK(convertTile<DataType::UInt8, DataType::Float32>);
BENCHMARK(convertTile<DataType::Float32, DataType::UInt16>);
BENCHMARK(convertTile<DataType::Float32, DataType::Float16>);
BENCHMARK(convertTile<DataType::Float16, DataType::Float32>);
// Same type on both sides: the cost without any change of element type.
BENCHMARK(convertTile<DataType::Float32, DataType::Float32>);
// 64 << 20 is 67,108,864 bytes (64 MiB), used for both the file size and the throughput.
BENCHMARK(loadModelFile)->Arg(64 << 20);
