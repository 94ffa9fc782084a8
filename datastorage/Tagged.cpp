/*
 * Numbers objects by atomic increment; relaxed order still gives concurrent callers different
 * values.
 */
#include "datastorage/Tagged.h"

#include <atomic>

namespace Vorla {

int32_t Tagged::nextTag()
{
    static std::atomic<int32_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace Vorla
