// Logger throughput: admitted lines per second into the log file (standard
// error to /dev/null) from 1 and 8 threads; and the cost of a debug message
// of a disabled category against an empty out-of-line call.
// Goals: 8 threads together at least 0.5x the single-thread rate; a disabled
// debug message at most 2x the empty call.
#include "kernel/Logger.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

Q_LOGGING_CATEGORY(benchCategory, "bench.logger")

namespace {

void startLogger()
{
    static bool started = [] {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                                 "/calmora-logger-bench-" + std::to_string(getpid()) + ".log";
        Logger::setLogFilePath(path.c_str());
        ::setenv("VORLA_LOG_RULES", "bench.logger=warning", 1);
        Logger::init();
        std::atexit([] {
            const std::string p = Logger::logFilePath().toStdString();
            ::unlink(p.c_str());
        });
        return true;
    }();
    (void)started;
}

__attribute__((noinline)) void emptyCall(int) { asm volatile(""); }

} // namespace

static void BM_AdmittedLines(benchmark::State& state)
{
    startLogger();
    for (auto _ : state)
        qCWarning(benchCategory, "an admitted line of ordinary length, number %d", 42);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AdmittedLines)->Threads(1)->Threads(8)->UseRealTime();

static void BM_DisabledDebug(benchmark::State& state)
{
    startLogger();
    for (auto _ : state)
        qCDebug(benchCategory, "never written %d", 1);
}
BENCHMARK(BM_DisabledDebug);

static void BM_EmptyOutOfLineCall(benchmark::State& state)
{
    for (auto _ : state)
        emptyCall(1);
}
BENCHMARK(BM_EmptyOutOfLineCall);
