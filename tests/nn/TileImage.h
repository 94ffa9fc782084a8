#pragma once
// Images for the AI tile cache's tests: interleaved three-float pixels (blue,
// green, red unless a test says otherwise), the cache's merged result read
// back, and the largest sample difference.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "datastorage/PixelPlane.h"
#include "datastorage/PlaneTransfer.h"
#include "nn/NoiseCacheAI.h"

namespace Vorla::NN::test {

struct Image {
    int W = 0, H = 0;
    std::vector<float> px;
    Image() = default;
    Image(int w, int h) : W(w), H(h), px(static_cast<size_t>(w) * h * 3) {}
    float& at(int x, int y, int ch) { return px[(static_cast<size_t>(y) * W + x) * 3 + ch]; }
    float at(int x, int y, int ch) const { return px[(static_cast<size_t>(y) * W + x) * 3 + ch]; }
};

inline Image readResult(const NoiseCacheAI& cache, int W, int H)
{
    Image img(W, H);
    DataStorage::tGetData<DataStorage::PixelPlane>(cache.result, Detail::RectT<int>(0, 0, W, H), img.px.data(), 0,
                                                   NoiseCacheAI::bgrFloat());
    return img;
}

inline double maxDifference(const Image& a, const Image& b)
{
    double worst = 0.0;
    for (size_t i = 0; i < a.px.size(); ++i)
        worst = std::max(worst, std::abs(double(a.px[i]) - b.px[i]));
    return worst;
}

} // namespace Vorla::NN::test
