#pragma once
// Internal: the framework slot shared by the start-up and the release.
#include <memory>

#include "nn/FrameworkApi.h"

namespace Vorla::NN::detail {

struct FrameworkSlot {
    std::unique_ptr<FrameworkApi> current;
};

FrameworkSlot& slot();

// Takes over a pending framework start, if any, into the current half.
void adoptPendingStart();

} // namespace Vorla::NN::detail
