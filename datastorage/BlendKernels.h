#pragma once
// Row kernels of the blend processors: a whole block (rows 64 elements
// apart, width a multiple of 16) handed over in one call, for the vector
// units to work 16 elements per step.
//
// sseBlendByWeight<Out, Src1, Src2, W> writes src1 x (1 - w) + src2 x w by
// one weight given in precision W, blending at that precision. The vector
// bodies are not written yet: every member runs the per-sample loop of the
// same formula, so the processors' dispatch already has its final shape
// and both paths agree. A vector body may round float-to-integer ties to
// even and store -0.0 where the loop stores +0.0; for everything else it
// must equal the loop.

#include "datastorage/BlendFormula.h"

#include <atomic>
#include <cstdint>

namespace Vorla {
namespace DataStorage {

template <ChannelType Out, ChannelType Src1, ChannelType Src2, ChannelType W>
int sseBlendByWeight(const BlockExtent* extent, SampleT<W> weight, SampleT<Out>* dst, const SampleT<Src1>* src1,
                     const SampleT<Src2>* src2)
{
    BlendMath::blendRowsByWeight<Out, Src1, Src2, W>(extent, weight, dst, src1, src2);
    return 0;
}

// How many blocks the blend processors have handed to a row kernel and how
// many they computed in their own loop, since the start of the process.
// For tests and benchmarks; counted with relaxed atomics.
struct BlendPathCounts {
    uint64_t rowKernel = 0;
    uint64_t scalarLoop = 0;
};
BlendPathCounts blendPathCounts();

namespace Detail {
extern std::atomic<uint64_t> blendRowKernelBlocks;
extern std::atomic<uint64_t> blendScalarLoopBlocks;
} // namespace Detail

} // namespace DataStorage
} // namespace Vorla
