#include "nn/BlendWeights.h"

#include <cstddef>

namespace Vorla::NN {

std::vector<float> blendWeights(int32_t n)
{
    // A negative count becomes a huge size, which the vector refuses with
    // std::length_error before allocating anything.
    std::vector<float> w(static_cast<size_t>(static_cast<ptrdiff_t>(n)));
    if (n <= 0)
        return w;
    const float a = 1.0f / static_cast<float>(n + 1);
    for (int32_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i + 1) * a;
        w[static_cast<size_t>(i)] = (3.0f - (t + t)) * (t * t);
    }
    return w;
}

} // namespace Vorla::NN
