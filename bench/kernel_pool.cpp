// parallel_for against a fan-out of the same number of persistent threads
// splitting the range the same way, for 1, 2, 4 and 8 threads.
// (a) 4,096 chunks of trivial work: goal at most 2x the fan-out's time.
// (b) 64 row blocks of a 3x3 box filter over a 4000x3000 float plane: goal a
//     speed-up at each thread count of at least 0.8x the fan-out's.
#include "kernel/JobsPool.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Persistent threads that run one range function per round: thread i takes
// the i-th chunk of the same split parallel_for uses; the caller takes the last.
class FanOut {
public:
    explicit FanOut(unsigned threads) : count(threads)
    {
        for (unsigned i = 0; i + 1 < threads; ++i)
            workers.emplace_back([this, i] { loop(i); });
    }
    ~FanOut()
    {
        {
            std::lock_guard<std::mutex> lock(m);
            stop = true;
            ++round;
        }
        cv.notify_all();
        for (auto& t : workers)
            t.join();
    }
    void run(uint32_t begin, uint32_t end, const std::function<void(uint32_t, uint32_t)>& f)
    {
        const uint32_t range = end - begin;
        size = (range + count - 1) / count;
        first = begin;
        last = end;
        fn = &f;
        {
            std::lock_guard<std::mutex> lock(m);
            remaining = count - 1;
            ++round;
        }
        cv.notify_all();
        const uint32_t from = begin + size * (count - 1);
        if (from < end)
            f(from, end);
        std::unique_lock<std::mutex> lock(m);
        done.wait(lock, [this] { return remaining == 0; });
    }

private:
    void loop(unsigned index)
    {
        uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(m);
                cv.wait(lock, [&] { return round != seen; });
                seen = round;
                if (stop)
                    return;
            }
            const uint32_t from = first + size * index;
            const uint32_t to = std::min(last, from + size);
            if (from < to)
                (*fn)(from, to);
            {
                std::lock_guard<std::mutex> lock(m);
                --remaining;
            }
            done.notify_one();
        }
    }

    unsigned count;
    std::vector<std::thread> workers;
    std::mutex m;
    std::condition_variable cv, done;
    uint64_t round = 0;
    unsigned remaining = 0;
    bool stop = false;
    uint32_t size = 0, first = 0, last = 0;
    const std::function<void(uint32_t, uint32_t)>* fn = nullptr;
};

const std::function<void(uint32_t, uint32_t)> trivial = [](uint32_t from, uint32_t to) {
    benchmark::DoNotOptimize(from + to);
};

// 4,096 chunks in all: 4096 / threads loops of `threads` chunks each.
void BM_TrivialChunks_ParallelFor(benchmark::State& state)
{
    const uint32_t threads = uint32_t(state.range(0));
    JobsPool::overrideMaxThreads(16);
    for (auto _ : state)
        for (uint32_t i = 0; i < 4096 / threads; ++i)
            parallel_for(0, threads, trivial, 1, threads);
}
void BM_TrivialChunks_FanOut(benchmark::State& state)
{
    const uint32_t threads = uint32_t(state.range(0));
    FanOut fan(threads);
    for (auto _ : state)
        for (uint32_t i = 0; i < 4096 / threads; ++i)
            fan.run(0, threads, trivial);
}

constexpr int W = 4000, H = 3000;

struct Planes {
    std::vector<float> src, dst;
    Planes() : src(size_t(W) * H), dst(size_t(W) * H)
    {
        for (size_t i = 0; i < src.size(); ++i)
            src[i] = float(i % 251) / 251.0f;
    }
};

Planes& planes()
{
    static Planes p;
    return p;
}

// Rows [y0, y1) of a 3x3 box filter (edges clamped).
void boxRows(const Planes& p, std::vector<float>& dst, int y0, int y1)
{
    for (int y = y0; y < y1; ++y) {
        const float* rows[3];
        for (int k = -1; k <= 1; ++k)
            rows[k + 1] = &p.src[size_t(std::clamp(y + k, 0, H - 1)) * W];
        float* out = &dst[size_t(y) * W];
        for (int x = 0; x < W; ++x) {
            const int xl = x > 0 ? x - 1 : 0, xr = x < W - 1 ? x + 1 : W - 1;
            float s = 0;
            for (const float* r : rows)
                s += r[xl] + r[x] + r[xr];
            out[x] = s * (1.0f / 9.0f);
        }
    }
}

const int kBlocks = 64, kBlockRows = (H + kBlocks - 1) / kBlocks;

const std::function<void(uint32_t, uint32_t)> boxBlocks = [](uint32_t from, uint32_t to) {
    Planes& p = planes();
    for (uint32_t b = from; b < to; ++b)
        boxRows(p, p.dst, int(b) * kBlockRows, std::min(H, int(b + 1) * kBlockRows));
};

void BM_BoxFilter_ParallelFor(benchmark::State& state)
{
    const uint32_t threads = uint32_t(state.range(0));
    JobsPool::overrideMaxThreads(16);
    planes();
    for (auto _ : state)
        parallel_for(0, kBlocks, boxBlocks, 1, threads);
}
void BM_BoxFilter_FanOut(benchmark::State& state)
{
    const uint32_t threads = uint32_t(state.range(0));
    FanOut fan(threads);
    planes();
    for (auto _ : state)
        fan.run(0, kBlocks, boxBlocks);
}

} // namespace

BENCHMARK(BM_TrivialChunks_ParallelFor)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime();
BENCHMARK(BM_TrivialChunks_FanOut)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime();
BENCHMARK(BM_BoxFilter_ParallelFor)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxFilter_FanOut)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
