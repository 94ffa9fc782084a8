#pragma once
// The non-local means kernel's rows (accumulateRows in NonLocalRowKernels.h)
// built for AVX2: 8 pixels a step. Call it only where the processor has AVX2.
// Same results as the 128-bit build, bit for bit.
#include <cstddef>

namespace Vorla {
namespace Denoise {

struct NonLocalJob;

bool accumulateRowsAvx2(const NonLocalJob& job, int first, int end, float* cd, float* e, size_t stride);

// Whether denoiseNonLocal may take the AVX2 build where the processor has it
// (true unless told otherwise). For the tests, which compare the two builds.
void allowNonLocalAvx2(bool allow);

} // namespace Denoise
} // namespace Vorla
