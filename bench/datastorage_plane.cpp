// Interleaved transfers of a whole plane. Goal: tGetData and tSetData of a
// 4096 x 4096 8-bit RGB plane to and from an interleaved float B, G, R
// buffer (the AI tile caches' copy) within 3x of a memcpy of the float
// buffer's bytes.

#include "datastorage/PixelPlane.h"
#include "datastorage/PlaneTransfer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace Vorla::DataStorage;
using Vorla::ISize;

namespace {

constexpr int Side = 4096;
const ChannelId bgr[] = {4, 3, 2};

// A plane whose tiles all hold data (no pool tiles).
PixelPlane dataPlane()
{
    PixelPlane p(0x1Cu, ChannelType_UInt8, ISize(Side, Side), Vorla::CMM::cProfile::ptr_t());
    for (ChannelId id : {2, 3, 4}) {
        DataChannel* c = p.channelForWrite(id);
        for (int n = 0; n < c->tileCount(); ++n) {
            DataChannel::TileReadWrite w(c, n, 0);
            for (int i = 0; i < Tile::Elements; ++i)
                w.data()[i] = uint8_t(i * 7 + n + id);
        }
    }
    return p;
}

void getFloatBgr(benchmark::State& state)
{
    const PixelPlane p = dataPlane();
    const PixelFormat f(bgr, 3, ChannelType_Float);
    std::vector<float> buf(size_t(Side) * Side * 3);
    for (auto _ : state) {
        tGetData(p, p.size.rect(), buf.data(), 0, f);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buf.size() * sizeof(float)));
}
BENCHMARK(getFloatBgr)->Unit(benchmark::kMillisecond)->UseRealTime();

void setFloatBgr(benchmark::State& state)
{
    PixelPlane p = dataPlane();
    const PixelFormat f(bgr, 3, ChannelType_Float);
    std::vector<float> buf(size_t(Side) * Side * 3);
    for (size_t i = 0; i < buf.size(); ++i)
        buf[i] = float(i % 251) / 255.0f;
    for (auto _ : state) {
        tSetData(p, p.size.rect(), buf.data(), 0, f);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buf.size() * sizeof(float)));
}
BENCHMARK(setFloatBgr)->Unit(benchmark::kMillisecond)->UseRealTime();

void memcpyFloatBgr(benchmark::State& state)
{
    const size_t bytes = size_t(Side) * Side * 3 * sizeof(float);
    std::vector<unsigned char> a(bytes, 1), b(bytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(memcpyFloatBgr)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
