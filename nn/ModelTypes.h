#pragma once
// Model types: their names (the model file stems) and the edge length of the
// square tiles handed to each model.
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "nn/DeviceInfo.h"

namespace Vorla::NN {

using ModelType = int32_t;

constexpr ModelType kModelTypeCount = 23; // codes 0..22

// The type's name; the empty view (null pointer, length 0) outside 0..22.
std::string_view modelName(ModelType type);

// Tile size in pixels for the current framework; 0 when there is none.
// Throws std::runtime_error "FrameworkApi not inited!" before any framework.
int32_t tileSize(ModelType type);

// How one model type picks its tile size: pairs (minimum GPU memory in GiB,
// tile size) for the GPU, and one size for the CPU.
struct TileRule {
    std::vector<std::pair<int16_t, int16_t>> gpuRow;
    bool hasGpuRow = false;
    int16_t cpuSize = 0;
    bool hasCpuSize = false;
};

// The rule's tile size on the reported device: the largest GPU tile whose
// threshold the device memory reaches, when the ONNX Runtime framework has a
// usable GPU; otherwise the CPU size under ONNX Runtime; otherwise 0.
int32_t selectTileSize(const DeviceInfo& device, const TileRule& rule);

} // namespace Vorla::NN
