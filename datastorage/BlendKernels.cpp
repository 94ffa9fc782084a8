#include "datastorage/BlendKernels.h"

namespace Vorla {
namespace DataStorage {

namespace Detail {
std::atomic<uint64_t> blendRowKernelBlocks{0};
std::atomic<uint64_t> blendScalarLoopBlocks{0};
} // namespace Detail

BlendPathCounts blendPathCounts()
{
    BlendPathCounts c;
    c.rowKernel = Detail::blendRowKernelBlocks.load(std::memory_order_relaxed);
    c.scalarLoop = Detail::blendScalarLoopBlocks.load(std::memory_order_relaxed);
    return c;
}

} // namespace DataStorage
} // namespace Vorla
