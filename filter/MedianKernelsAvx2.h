#pragma once
// The radius-1 median pair kernel (median3Pair in MedianPairKernel.h) built
// for AVX2: 32 (8-bit) or 16 (16-bit) samples a step. Call it only where
// the processor has AVX2, on rows of at least that many samples.
#include <cstdint>

namespace Vorla {
namespace MedianKernels {

template <typename U>
void median3PairAvx2(const U* a, const U* b, const U* c, const U* d, const char* ahead0, const char* ahead1, int W,
                     U* const* s, U* o0, U* o1);

} // namespace MedianKernels
} // namespace Vorla
