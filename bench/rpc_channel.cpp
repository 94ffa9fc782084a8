// Channel speed between the plug-in's broker and a child process.
// Goals: an empty round trip in semaphore mode at most 2x a raw
// sem_post/sem_wait ping-pong between two processes (BM_RawSemaphorePingPong);
// a 64 MiB stream in either direction at most 3x memcpy of the same bytes.
// Spin mode is measured and reported (its 1 ms sleeps dominate).

#include "RPC/RpcLog.h"
#include "RPC/RpcMasterBroker.h"
#include "bench/FakeChildRun.h"
#include "RPC/RpcSharedPath.h"
#include "plugin/ThunkChild.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Vorla::Thunk;

namespace {

using BenchFakeChild::Run;

void roundTrip(benchmark::State& state, bool spin)
{
    Run run("echo", spin);
    if (!run.ok()) {
        state.SkipWithError("no child");
        return;
    }
    for (auto _ : state)
        if (!RpcMasterBroker::instance().send_message(5, nullptr, 0))
            state.SkipWithError("child gone");
}

// Wall-clock time is needed for both modes because the parent spends much of a trip waiting on
// another process, which its own CPU time does not show.
void BM_BrokerRoundTrip(benchmark::State& state) { roundTrip(state, false); }
void BM_BrokerRoundTripSpin(benchmark::State& state) { roundTrip(state, true); }
BENCHMARK(BM_BrokerRoundTrip)->UseRealTime();
// A fixed count keeps the library from repeating this slow case until its usual minimum time is
// reached.
BENCHMARK(BM_BrokerRoundTripSpin)->UseRealTime()->Iterations(200);

void BM_RawSemaphorePingPong(benchmark::State& state)
{
    std::string a = "/calmora-bench-a-" + std::to_string(getpid()), b = "/calmora-bench-b-" + std::to_string(getpid());
    // Clears names left by an earlier process that had the same pid; otherwise O_EXCL would make
    // sem_open fail.
    sem_unlink(a.c_str());
    sem_unlink(b.c_str());
    // Both semaphores start at 0, so each side blocks until the other posts.
    sem_t* ping = sem_open(a.c_str(), O_CREAT | O_EXCL, 0600, 0);
    sem_t* pong = sem_open(b.c_str(), O_CREAT | O_EXCL, 0600, 0);
    // The mapping is shared and made before fork, so the child sees the parent's later write to
    // the flag; an ordinary variable would be copied.
    auto* stop = static_cast<volatile int*>(mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    *stop = 0;
    pid_t pid = fork();
    if (pid == 0) {
        for (;;) {
            sem_wait(ping);
            // The flag is read only after a wake-up, so the final post ends the child without an
            // answer. _exit skips the exit handlers and stdio flushing inherited from the parent.
            if (*stop)
                _exit(0);
            sem_post(pong);
        }
    }
    for (auto _ : state) {
        sem_post(ping);
        sem_wait(pong);
    }
    *stop = 1;
    // Wakes the child once the flag is set; without this post it would stay in sem_wait and
    // waitpid would never return.
    sem_post(ping);
    waitpid(pid, nullptr, 0);
    sem_close(ping);
    sem_close(pong);
    sem_unlink(a.c_str());
    sem_unlink(b.c_str());
    munmap(const_cast<int*>(stop), 4096);
}
BENCHMARK(BM_RawSemaphorePingPong)->UseRealTime();

// 64 * 1,048,576 = 67,108,864, the number written out in the two child scripts below; change all
// three together.
constexpr uint32_t StreamSize = 64u << 20;

void BM_StreamFromChild(benchmark::State& state)
{
    Run run("send=67108864");
    std::vector<unsigned char> data(StreamSize);
    RpcMasterBroker& b = RpcMasterBroker::instance();
    for (auto _ : state) {
        // The message goes out before the block is read, and a failed step short-circuits the
        // rest.
        if (!run.ok() || !b.send_message(7, nullptr, 0) || !b.receive_data_block(data.data(), StreamSize))
            state.SkipWithError("stream failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * StreamSize);
}
BENCHMARK(BM_StreamFromChild)->UseRealTime()->MinTime(2)->Unit(benchmark::kMillisecond);

void BM_StreamToChild(benchmark::State& state)
{
    Run run("code=263,recv=67108864");
    std::vector<unsigned char> data(StreamSize, 1);
    RpcMasterBroker& b = RpcMasterBroker::instance();
    for (auto _ : state) {
        if (!run.ok() || !b.send_message(8, nullptr, 0) || !b.send_data_block(data.data(), StreamSize) ||
            b.message_code() != 264)
            state.SkipWithError("stream failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * StreamSize);
}
BENCHMARK(BM_StreamToChild)->UseRealTime()->MinTime(2)->Unit(benchmark::kMillisecond);

void BM_Memcpy64MiB(benchmark::State& state)
{
    std::vector<unsigned char> src(StreamSize, 1), dst(StreamSize);
    for (auto _ : state) {
        // The baseline for both streams: the same byte count, copied within one process.
        std::memcpy(dst.data(), src.data(), StreamSize);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * StreamSize);
}
BENCHMARK(BM_Memcpy64MiB)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
