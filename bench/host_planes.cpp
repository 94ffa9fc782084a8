// loadPlane and putChannel of every plane of a 4096 x 4096 RGB document,
// 8-bit and 16-bit, on an in-memory host record whose advanceState points
// straight into the host's planes (no copy on the host's side), against
// memcpy of the same bytes.

#include "datastorage/DataChannel.h"
#include "hostbridge/HostCalls.h"
#include "hostbridge/HostPlanes.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace Vorla;
using namespace Vorla::DataStorage;

namespace {

// Measures moving three planes between a host's memory and data channels, with a plain memcpy as
// the yardstick. A fake host owns the planes and installs its filter record as the current one;
// the load and store calls then work against that record, whose callback answers a requested
// rectangle with a pointer into the planes. The host must therefore exist before the first load
// and outlive the last store.
constexpr int kSide = 4096;

// Only one instance can serve at a time, because the current record and self() each hold a single
// pointer. Both refer to this object's own address, so it must stay where it was built; the
// destructor withdraws the record before the planes go.
struct MemoryHost {
    FilterRecord record{};
    int bytes = 1;
    std::vector<std::vector<uint8_t>> planes;

    explicit MemoryHost(int depth)
    {
        bytes = depth / 8;
        planes.assign(3, std::vector<uint8_t>(size_t(kSide) * kSide * size_t(bytes)));
        // 31 x 4096 is a multiple of 256, so without the i >> 12 term the 8-bit rows would all be
        // alike. At 16 bits the odd bytes, the high ones on a little-endian machine, are cut to
        // 0x7F, which keeps samples at or below 32767.
        for (auto& p : planes)
            for (size_t i = 0; i < p.size(); ++i)
                p[i] = uint8_t(i * 31 + (i >> 12)) & (bytes == 2 && (i & 1) ? 0x7F : 0xFF);
        std::memset(static_cast<void*>(&record), 0, sizeof record);
        record.imageMode = depth == 8 ? 3 : 11;
        record.planes = 3;
        record.wholeSize = PIPoint{int16(kSide), int16(kSide)};
        record.advanceState = &MemoryHost::advance;
        self() = this;
        setCurrentFilterRecord(&record);
    }
    ~MemoryHost() { setCurrentFilterRecord(nullptr); }

    static MemoryHost*& self()
    {
        static MemoryHost* host = nullptr;
        return host;
    }

    // The callback takes no arguments, so it finds its host through self(). An empty rectangle
    // leaves that direction's pointer and stride untouched. For 16-bit data a row is 8192 bytes,
    // so top 2 and left 3 give an offset of 2 x 8192 + 3 x 2 = 16390.
    static OSErr advance()
    {
        MemoryHost& h = *self();
        FilterRecord& r = h.record;
        const size_t rowBytes = size_t(kSide) * size_t(h.bytes);
        if (r.inRect.bottom > r.inRect.top) {
            r.inData = h.planes[size_t(r.inLoPlane)].data() + size_t(r.inRect.top) * rowBytes +
                       size_t(r.inRect.left) * size_t(h.bytes);
            r.inRowBytes = int32(rowBytes);
        }
        if (r.outRect.bottom > r.outRect.top) {
            r.outData = h.planes[size_t(r.outLoPlane)].data() + size_t(r.outRect.top) * rowBytes +
                        size_t(r.outRect.left) * size_t(h.bytes);
            r.outRowBytes = int32(rowBytes);
        }
        return 0;
    }
};

void BM_LoadPlanes(benchmark::State& state)
{
    const int depth = int(state.range(0));
    MemoryHost host(depth);
    const ChannelType type = depth == 8 ? ChannelType_UInt8 : ChannelType_UInt16;
    for (auto _ : state) {
        for (int id = 2; id <= 4; ++id) {
            // Made anew for each plane, so building and destroying the channel count towards the
            // load time.
            DataChannel ch(ISize(1, 1), type);
            if (!loadPlane(&ch, id, hostImageRect()))
                state.SkipWithError("load failed");
            benchmark::DoNotOptimize(ch.tileAt(0));
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 3 * kSide * kSide * (depth / 8));
}

void BM_StorePlanes(benchmark::State& state)
{
    const int depth = int(state.range(0));
    MemoryHost host(depth);
    const ChannelType type = depth == 8 ? ChannelType_UInt8 : ChannelType_UInt16;
    std::vector<DataChannel> channels;
    for (int id = 2; id <= 4; ++id) {
        channels.emplace_back(ISize(1, 1), type);
        // The pointer is taken afresh after each emplace_back, since growth of the vector can move
        // the channels.
        loadPlane(&channels.back(), id, hostImageRect());
    }
    for (auto _ : state) {
        for (int id = 2; id <= 4; ++id)
            if (!putChannel(&channels[size_t(id - 2)], id, hostImageRect()))
                state.SkipWithError("store failed");
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 3 * kSide * kSide * (depth / 8));
}

void BM_MemcpyPlanes(benchmark::State& state)
{
    const size_t bytes = size_t(kSide) * kSide * size_t(state.range(0) / 8);
    std::vector<std::vector<uint8_t>> src(3, std::vector<uint8_t>(bytes, 1)), dst(3, std::vector<uint8_t>(bytes, 2));
    for (auto _ : state) {
        for (int p = 0; p < 3; ++p)
            std::memcpy(dst[size_t(p)].data(), src[size_t(p)].data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 3 * int64_t(bytes));
}

} // namespace

// The argument is the depth in bits, read back through state.range(0); 8 gives 50331648 bytes per
// iteration and 16 gives twice that.
BENCHMARK(BM_LoadPlanes)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StorePlanes)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyPlanes)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);
