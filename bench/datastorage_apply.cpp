// applyProcessing of a copying object over a 4096 x 4096 8-bit channel, on
// the calling thread as the drivers run: inputs at (0, 0), input 2 at
// (10, 0) (pieces of 10 and 54 columns), and all inputs uniform. Goals: the
// all-uniform apply (O(tiles)) at least 50x faster than the computed one;
// the misaligned apply within 2x of the aligned one. uniformRatio times the
// computed and the all-uniform apply side by side on the thread's processor
// clock, into a destination that already holds the result and into a fresh
// one, and reports the ratios.

#include "datastorage/ApplyProcessing.h"
#include "datastorage/ChannelTransfer.h"

#include "bench/ThreadClock.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace Vorla::DataStorage;
using Vorla::IRect;
using Vorla::ISize;

namespace {

class CopyFirst : public BaseDataProcessing {
public:
    ChannelType argumentType(uint32_t i) const override { return i < 3 ? -1 : 0; }
    void processBlock(void* dst, const void* s1, const void*, const BlockExtent* e, int) override
    {
        auto* d = static_cast<uint8_t*>(dst);
        const auto* s = static_cast<const uint8_t*>(s1);
        for (int y = 0; y < e->height; ++y)
            std::memcpy(d + y * 64, s + y * 64, size_t(e->width));
    }
};

DataChannel input(bool uniform, uint8_t seed)
{
    DataChannel c(ISize(4096, 4096), -1);
    if (uniform) {
        c.fillRect(c.size.rect(), &seed);
        return c;
    }
    std::vector<uint8_t> buf(size_t(4096) * 4096);
    for (size_t i = 0; i < buf.size(); ++i)
        buf[i] = uint8_t(i * 13 + seed);
    setData(c, c.size.rect(), buf.data(), 4096);
    return c;
}

enum Kind { Aligned = 0, Misaligned = 1, Uniform = 2 };

void apply(benchmark::State& state)
{
    const Kind kind = Kind(state.range(0));
    const DataChannel a = input(kind == Uniform, 1), b = input(kind == Uniform, 2);
    DataChannel d(ISize(4096, 4096), -1);
    CopyFirst fn;
    ProcessingTarget target;
    target.channel = &d;
    target.region = Vorla::Detail::RectList(IRect(0, 0, 4096, 4096));
    const ProcessingSource s1{&a, 0, 0}, s2{&b, kind == Misaligned ? 10 : 0, 0};
    for (auto _ : state)
        applyProcessing(&fn, &target, &s1, &s2, nullptr);
    state.SetLabel(kind == Aligned ? "aligned" : kind == Misaligned ? "input 2 at (10, 0)" : "all uniform");
}
BENCHMARK(apply)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void uniformRatio(benchmark::State& state)
{
    const DataChannel a = input(false, 1), b = input(false, 2);
    const DataChannel ua = input(true, 1), ub = input(true, 2);
    DataChannel computed(ISize(4096, 4096), -1), again(ISize(4096, 4096), -1);
    CopyFirst fn;
    auto run = [&](DataChannel& d, const DataChannel& x, const DataChannel& y) {
        ProcessingTarget target;
        target.channel = &d;
        target.region = Vorla::Detail::RectList(IRect(0, 0, 4096, 4096));
        const ProcessingSource s1{&x, 0, 0}, s2{&y, 0, 0};
        const double t0 = threadSeconds();
        applyProcessing(&fn, &target, &s1, &s2, nullptr);
        return threadSeconds() - t0;
    };
    double tComputed = 0, tAgain = 0, tFresh = 0;
    for (auto _ : state) {
        tComputed += run(computed, a, b);
        tAgain += run(again, ua, ub);
        state.PauseTiming();
        DataChannel fresh(ISize(4096, 4096), -1);
        state.ResumeTiming();
        tFresh += run(fresh, ua, ub);
        state.PauseTiming();
        fresh = DataChannel();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["computed ms"] = 1e3 * tComputed / n;
    state.counters["uniform ms"] = 1e3 * tAgain / n;
    state.counters["fresh ms"] = 1e3 * tFresh / n;
    state.counters["ratio"] = tAgain > 0 ? tComputed / tAgain : 0;
    state.counters["fresh ratio"] = tFresh > 0 ? tComputed / tFresh : 0;
}
BENCHMARK(uniformRatio)->Unit(benchmark::kMillisecond);

} // namespace
