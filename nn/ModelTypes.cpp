/*
 * Turns a model type code into a name and, with the current device, into a tile size. Both lookups
 * read one table indexed by the code and built on first use, so a code is checked against 0..22
 * before it reaches the table. The size choice itself depends only on the device and the rule
 * passed in.
 */
#include "nn/ModelTypes.h"

#include <algorithm>

#include "nn/FrameworkApi.h"

namespace Vorla::NN {

namespace {

struct ModelTypeEntry {
    const char* name;
    TileRule rule;
};

// Only the three denoise models (5, 11, 14) are this program's; the other
// codes are types it never uses, named only so that every code has a name.
const std::vector<ModelTypeEntry>& table()
{
    static const std::vector<ModelTypeEntry> entries = [] {
        const TileRule denoise{{{3, 1024}}, true, 1024, true};
        std::vector<ModelTypeEntry> e;
        static const char* const names[kModelTypeCount] = {
            "Unknown", "Type1", "Type2", "Type3", "Type4", "HardNoise_v2", "Type6", "Type7",
            "Type8", "Type9", "Type10", "JpegNoise_v2", "Type12", "Type13", "LowNoise_v2",
            "Type15", "Type16", "Type17", "Type18", "Type19", "Type20", "Type21", "Type22",
        };
        for (ModelType t = 0; t < kModelTypeCount; ++t)
            e.push_back({names[t], (t == 5 || t == 11 || t == 14) ? denoise : TileRule{}});
        return e;
    }();
    return entries;
}

} // namespace

std::string_view modelName(ModelType type)
{
    if (type < 0 || type >= kModelTypeCount)
        return {};
    return table()[static_cast<size_t>(type)].name;
}

int32_t selectTileSize(const DeviceInfo& device, const TileRule& rule)
{
    const bool onnx = device.kind == static_cast<int32_t>(FrameworkKind::Onxxruntime);
    int32_t gpu = 0;
    bool found = false;
    if (onnx && device.gpuUsable && rule.hasGpuRow)
        for (const auto& [threshold, size] : rule.gpuRow)
            if (threshold <= device.memoryGiB) {
                gpu = found ? std::max<int32_t>(gpu, size) : size;
                found = true;
            }
    // Still 0 when no threshold was reached, and the CPU size then serves even with a usable GPU:
    // under the denoise rule 2 GiB is below 3, so the answer is cpuSize, 1024.
    if (gpu != 0)
        return gpu;
    return onnx && rule.hasCpuSize ? rule.cpuSize : 0;
}

int32_t tileSize(ModelType type)
{
    // Read before the range check, so without a framework even an invalid code throws instead of
    // giving 0.
    const DeviceInfo device = deviceInfo();
    if (type < 0 || type >= kModelTypeCount)
        return 0;
    return selectTileSize(device, table()[static_cast<size_t>(type)].rule);
}

} // namespace Vorla::NN
