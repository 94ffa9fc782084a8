/*
 * Collects the framework's kind, GPU availability and memory into one record on first use and
 * returns copies of it afterwards. One mutex guards building, reading and resetting the record.
 */
#include "nn/DeviceInfo.h"

#include <mutex>
#include <optional>

#include "nn/Framework.h"

namespace Vorla::NN {

namespace {

std::mutex& infoMutex()
{
    static std::mutex m;
    return m;
}

// Use only with infoMutex() held; the reference itself carries no lock.
std::optional<DeviceInfo>& kept()
{
    static std::optional<DeviceInfo> info;
    return info;
}

} // namespace

DeviceInfo deviceInfo()
{
    std::lock_guard<std::mutex> lock(infoMutex());
    if (!kept()) {
        FrameworkApi& framework = frameworkApi(); // throws before anything is kept
        DeviceInfo info;
        info.kind = static_cast<int32_t>(framework.kind());
        info.gpuUsable = gpuUsable(framework);
        info.memoryGiB = bytesToGiB(static_cast<int64_t>(deviceMemory()));
        kept() = info;
    }
    return *kept();
}

namespace detail {

void resetDeviceInfo()
{
    std::lock_guard<std::mutex> lock(infoMutex());
    kept().reset();
}

} // namespace detail

} // namespace Vorla::NN
