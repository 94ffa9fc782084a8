#pragma once
// The processor-feature test that gates every vector kernel.

namespace Vorla {

// 1 when the processor reports leaves beyond 0 and leaf 1 reports FPU,
// CMOV, MMX, FXSR, SSE and SSE2; 0 otherwise.
int detectSSE2();

// detectSSE2() worked out once per process (thread-safe); vector code runs
// only when this is greater than 0. Answers 0 while the scalar test switch
// is on.
int hasSSE2();

// Whether the processor has 256-bit integer vectors (AVX2), for the kernels
// also built for them (chosen at run time); asked once.
bool hasAvx2();

// Test-only: while on, hasSSE2() answers 0 so that tests and benchmarks can
// run the scalar paths. Production code never sets it.
void forceScalarPathsForTesting(bool on);

namespace DataStorage {
using Vorla::detectSSE2;
using Vorla::hasSSE2;
} // namespace DataStorage

} // namespace Vorla
