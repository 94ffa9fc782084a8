/*
 * Holds one path choice for the whole process, starting at Fastest; setter and getter share it
 * across threads.
 */
#include "cmm/TransformPaths.h"

#include <atomic>

namespace Vorla {
namespace CMM {

namespace {
std::atomic<TransformPath> g_path{TransformPath::Fastest};
} // namespace

// Relaxed order makes the switch atomic but orders no other memory.
void setTransformPathForTesting(TransformPath path) { g_path.store(path, std::memory_order_relaxed); }

TransformPath transformPath() { return g_path.load(std::memory_order_relaxed); }

} // namespace CMM
} // namespace Vorla
