#pragma once
// What the processor offers beyond the build's baseline (SSE2), for the
// kernels that are also built for wider vectors and choose at run time.

namespace Vorla {

// Whether the processor has 256-bit integer vectors (AVX2); asked once.
bool hasAvx2();

} // namespace Vorla
