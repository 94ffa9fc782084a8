#pragma once
#include <cstdint>

namespace Vorla::NN {

struct DeviceInfo {
    int32_t kind = 0;       // FrameworkKind of the current framework
    bool gpuUsable = false;
    int32_t memoryGiB = 0;  // device memory in whole GiB
};

// Computed once per process, on the first call that finds a framework, and
// kept. Before that it throws std::runtime_error "FrameworkApi not inited!".
DeviceInfo deviceInfo();

namespace detail {
// Forgets the kept record; for tests that install another framework.
void resetDeviceInfo();
} // namespace detail

} // namespace Vorla::NN
