#pragma once
#include <cstdint>
#include <vector>

namespace Vorla::NN {

// Smoothstep weights across the overlap of neighbouring tiles: n values
// rising from near 0 to near 1, never reaching either end. All single
// precision. A negative n throws the vector's length error.
std::vector<float> blendWeights(int32_t n);

} // namespace Vorla::NN
