// Channel costs. Goals: copying a 4096 x 4096 float channel under 1/100 of
// a memcpy of its 64 MiB, and the 16384 x 16384 copy about 16x the
// 4096 x 4096 one for any sample type (cost follows the tile count);
// detaching one shared tile within 3x of a memcpy of its bytes; getData and
// setData of a whole 4096 x 4096 float channel within 3x of a memcpy of the
// same bytes.

#include "datastorage/ChannelTransfer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace Vorla::DataStorage;
using Vorla::IRect;
using Vorla::ISize;

namespace {

// A channel whose tiles all hold data (no pool tiles).
DataChannel dataChannel(int side, ChannelType type)
{
    DataChannel c(ISize(side, side), type);
    const int es = elementSizeOf(type);
    for (int n = 0; n < c.tileCount(); ++n) {
        DataChannel::TileReadWrite w(&c, n, 0);
        for (int i = 0; i < Tile::Elements * es; ++i)
            w.data()[i] = uint8_t(i * 7 + n);
    }
    return c;
}

void copyChannel(benchmark::State& state)
{
    const DataChannel c = dataChannel(int(state.range(0)), ChannelType(state.range(1)));
    for (auto _ : state) {
        DataChannel copy(c);
        benchmark::DoNotOptimize(copy.tileAt(0));
    }
    state.SetLabel("tiles " + std::to_string(c.tileCount()));
}
BENCHMARK(copyChannel)->Args({4096, -3})->Args({16384, -3})->Args({4096, -1})->Args({16384, -1})->Unit(benchmark::kMicrosecond);

void memcpyBytes(benchmark::State& state)
{
    const size_t bytes = size_t(state.range(0));
    std::vector<unsigned char> a(bytes, 1), b(bytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(memcpyBytes)->Arg(4096 * 4096 * 4)->Arg(4096 * 4)->Unit(benchmark::kMicrosecond);

// The first write cursor on each tile of a fresh copy: a tile allocation,
// a 16 KiB copy and the release probe, per tile.
void detachTile(benchmark::State& state)
{
    const DataChannel c = dataChannel(1024, -3);
    for (auto _ : state) {
        state.PauseTiming();
        DataChannel copy(c);
        state.ResumeTiming();
        for (int n = 0; n < copy.tileCount(); ++n) {
            DataChannel::TileReadWrite w(&copy, n, 0);
            benchmark::DoNotOptimize(w.data());
        }
        state.PauseTiming();
        copy = DataChannel();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 256);
    state.SetLabel("per tile: 1 / items_per_second");
}
BENCHMARK(detachTile)->Unit(benchmark::kMicrosecond);

void transfer(benchmark::State& state)
{
    const bool set = state.range(0) != 0;
    DataChannel c = dataChannel(4096, -3);
    std::vector<float> buf(size_t(4096) * 4096, 0.5f);
    for (size_t i = 0; i < buf.size(); ++i)
        buf[i] = float(i % 977) / 977.0f;
    for (auto _ : state) {
        if (set)
            setData(c, IRect(0, 0, 4096, 4096), buf.data(), 4096 * 4);
        else
            getData(c, IRect(0, 0, 4096, 4096), buf.data(), 4096 * 4);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 4096 * 4096 * 4);
    state.SetLabel(set ? "setData" : "getData");
}
BENCHMARK(transfer)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
