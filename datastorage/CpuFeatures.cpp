#include "datastorage/CpuFeatures.h"

#include <atomic>

#include <cpuid.h>

namespace Vorla {

namespace {

std::atomic<bool> g_scalarOnly{false};

// FPU (bit 0), CMOV (15), MMX (23), FXSR (24), SSE (25), SSE2 (26) of
// leaf 1 EDX.
constexpr unsigned kRequiredEdx = 0x7808001u;

} // namespace

int detectSSE2()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx) || eax < 1)
        return 0;
    __cpuid(1, eax, ebx, ecx, edx);
    if ((edx & kRequiredEdx) != kRequiredEdx)
        return 0;
    // Later extensions (SSE3 and up, AVX state) do not enter the answer.
    return 1;
}

int hasSSE2()
{
    static const int answer = detectSSE2();
    return g_scalarOnly.load(std::memory_order_relaxed) ? 0 : answer;
}

void forceScalarPathsForTesting(bool on) { g_scalarOnly.store(on, std::memory_order_relaxed); }

bool hasAvx2()
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

} // namespace Vorla
