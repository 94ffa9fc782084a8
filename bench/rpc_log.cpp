// A trace call with tracing off must cost about as much as calling an empty
// function: the switch is one cached test before any formatting.
// Goal: BM_LogTraceOff at most 2x BM_EmptyCall.

#include "RPC/RpcLog.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

__attribute__((noinline)) void emptyCall(const char* format, int value)
{
    benchmark::DoNotOptimize(format);
    benchmark::DoNotOptimize(value);
}

static void BM_EmptyCall(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state)
        emptyCall("slave msg %d [%d]\n", ++i);
}
BENCHMARK(BM_EmptyCall);

static void BM_LogTraceOff(benchmark::State& state)
{
    unsetenv("VORLA_RPC_LOG");
    if (trace_enabled()) {
        state.SkipWithError("tracing is on");
        return;
    }
    int i = 0;
    for (auto _ : state)
        log_trace("slave msg %d [%d]\n", ++i, 0);
}
BENCHMARK(BM_LogTraceOff);
