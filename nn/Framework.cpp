/*
 * Holds the current framework in one static slot and hands it out by reference, next to a fixed
 * memory size and the rounding of bytes to GiB.
 */
#include "nn/Framework.h"

#include <stdexcept>

#include "nn/FrameworkSlot.h"

namespace Vorla::NN {

namespace detail {

FrameworkSlot& slot()
{
    static FrameworkSlot instance;
    return instance;
}

FrameworkApi* currentFramework() { return slot().current.get(); }

void setCurrentFramework(std::unique_ptr<FrameworkApi> framework)
{
    slot().current = std::move(framework);
}

std::unique_ptr<FrameworkApi> takeCurrentFramework() { return std::move(slot().current); }

} // namespace detail

FrameworkApi& frameworkApi()
{
    // Runs before the slot is read, so a framework installed by this step is found by the same
    // call.
    detail::adoptPendingStart();
    FrameworkApi* current = detail::currentFramework();
    if (!current)
        throw std::runtime_error("FrameworkApi not inited!");
    return *current;
}

uint64_t deviceMemory() { return 3221225472ull; }

int32_t bytesToGiB(int64_t bytes)
{
    // 1.5 GiB gives 1610612736 + 536870912 = 2 * 1073741824, hence 2.
    return static_cast<int32_t>((bytes + 536870912) / 1073741824);
}

} // namespace Vorla::NN
