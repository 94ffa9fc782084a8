#pragma once
// Internal: the framework slot shared by the start-up and the release.
#include <future>
#include <memory>

#include "nn/FrameworkApi.h"

namespace Vorla::NN::detail {

struct FrameworkSlot {
    std::unique_ptr<FrameworkApi> current;
    std::future<std::unique_ptr<FrameworkApi>> pending;
};

FrameworkSlot& slot();

// Takes over a pending framework start, if any, into the current half; the
// loader's exception is rethrown once, to the caller that adopts.
void adoptPendingStart();

} // namespace Vorla::NN::detail
