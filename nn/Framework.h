#pragma once
// The process-wide framework slot: at most one framework is current.
#include <cstdint>
#include <memory>

#include "nn/FrameworkApi.h"

namespace Vorla::NN {

// The current framework. Throws std::runtime_error "FrameworkApi not inited!"
// when none is current.
FrameworkApi& frameworkApi();

// Device memory in bytes: a fixed 3 GiB, never queried.
uint64_t deviceMemory();

// Nearest whole GiB, halves rounding up: (bytes + 512 MiB) / 1 GiB.
int32_t bytesToGiB(int64_t bytes);

namespace detail {

// The slot's current half. The start-up sets it and the release empties it;
// nothing else writes it.
FrameworkApi* currentFramework();
void setCurrentFramework(std::unique_ptr<FrameworkApi> framework);
std::unique_ptr<FrameworkApi> takeCurrentFramework();

} // namespace detail

} // namespace Vorla::NN
