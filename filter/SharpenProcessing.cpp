/*
 * Computes the high-pass overlay and the unsharp mask sample by sample. Each processBlock turns
 * its percentage into a factor once, then runs its static apply over the block.
 */
#include "filter/SharpenProcessing.h"

#include "datastorage/Tile.h"

#include <algorithm>

namespace Vorla {

using DataStorage::Tile;

namespace {

inline float clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

// Rows lie 64 floats apart; a block as wide as a tile comes as one row.
template <typename F>
void forEachElement(float* out, const float* in1, const float* in2, const DataStorage::BlockExtent* extent, F f)
{
    // Each result depends only on the inputs at its own index, so out may be the same buffer as
    // in1 or in2.
    for (int32_t y = 0; y < extent->height; ++y) {
        const size_t row = size_t(y) * Tile::Side;
        for (int32_t x = 0; x < extent->width; ++x)
            out[row + x] = f(in1[row + x], in2[row + x]);
    }
}

} // namespace

// Where image and blur agree, c is 0.5 and b comes back unchanged; both branches give b there, so
// they join without a step. For b 0.5, s 0.4, k 1, c is 0.6 and the result 0.6.
float HighPass_DP<-3>::apply(float b, float s, float k)
{
    const float c = clamp01((b - s) * k + 0.5f);
    if (c <= 0.5f)
        return 2.0f * b * c;
    return 1.0f - (1.0f - c) * (2.0f * (1.0f - b));
}

void HighPass_DP<-3>::processBlock(void* dst, const void* s1, const void* s2, const DataStorage::BlockExtent* extent,
                                   int)
{
    const float k = float(amount) / 100.0f;
    forEachElement(static_cast<float*>(dst), static_cast<const float*>(s1), static_cast<const float*>(s2), extent,
                   [k](float b, float s) { return apply(b, s, k); });
}

// For an amount of 200, k is 2: b 0.6 and s 0.5 give 0.8, while b 0.9 and s 0.5 reach 1.7 and are
// cut to 1.
float UnsharpMask_DP<-3>::apply(float b, float s, float k) { return clamp01((b - s) * k + b); }

void UnsharpMask_DP<-3>::processBlock(void* dst, const void* s1, const void* s2,
                                      const DataStorage::BlockExtent* extent, int)
{
    const float k = float(amount) / 100.0f;
    forEachElement(static_cast<float*>(dst), static_cast<const float*>(s1), static_cast<const float*>(s2), extent,
                   [k](float b, float s) { return apply(b, s, k); });
}

} // namespace Vorla
