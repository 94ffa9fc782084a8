/*
 * Defines the two process-wide block counters and copies them into a plain struct on request.
 */
#include "datastorage/BlendKernels.h"

namespace Vorla {
namespace DataStorage {

namespace BlendPathCounter {
std::atomic<uint64_t> blendRowKernelBlocks{0};
std::atomic<uint64_t> blendScalarLoopBlocks{0};
} // namespace BlendPathCounter

BlendPathCounts blendPathCounts()
{
    BlendPathCounts c;
    // Two independent loads: while other threads are counting, the pair may mix different moments.
    c.rowKernel = BlendPathCounter::blendRowKernelBlocks.load(std::memory_order_relaxed);
    c.scalarLoop = BlendPathCounter::blendScalarLoopBlocks.load(std::memory_order_relaxed);
    return c;
}

} // namespace DataStorage
} // namespace Vorla
