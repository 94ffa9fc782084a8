#pragma once
// The per-sample steps of sharpening, as processing objects for the tile
// driver: the high-pass overlay (edge refinement) and the unsharp mask.
// Both take the image as first input and its blur as second input, on
// float channels only. They live on the caller's stack.

#include "datastorage/BaseDataProcessing.h"

#include <cstdint>

namespace Vorla {

template <int Type>
class HighPass_DP;
template <int Type>
class UnsharpMask_DP;

// What both share: an amount in percent and float arguments 0-2.
class FloatPairProcessing : public DataStorage::BaseDataProcessing {
public:
    explicit FloatPairProcessing(int32_t amountPercent) : amount(amountPercent) {}
    DataStorage::ChannelType argumentType(uint32_t index) const override
    {
        return index <= 2 ? DataStorage::ChannelType_Float : 0;
    }
    using DataStorage::BaseDataProcessing::processBlock;

    int32_t amount;
};

// Overlay of the mid-grey-centred high-pass layer (image - blur) onto the
// image: c = clamp((b - s) k + 0.5), out = 2bc for c <= 0.5, else
// 1 - (1 - c) 2(1 - b); k = amount / 100.
template <>
class HighPass_DP<-3> : public FloatPairProcessing {
public:
    explicit HighPass_DP(int32_t amountPercent) : FloatPairProcessing(amountPercent) {}
    ~HighPass_DP() override {}
    void processBlock(void* dst, const void* s1, const void* s2, const DataStorage::BlockExtent* extent,
                      int tile) override;
    static float apply(float b, float s, float k);
};

// Unsharp mask: out = clamp((b - s) k + b) with k = amount / 100.
template <>
class UnsharpMask_DP<-3> : public FloatPairProcessing {
public:
    explicit UnsharpMask_DP(int32_t amountPercent) : FloatPairProcessing(amountPercent) {}
    ~UnsharpMask_DP() override {}
    void processBlock(void* dst, const void* s1, const void* s2, const DataStorage::BlockExtent* extent,
                      int tile) override;
    static float apply(float b, float s, float k);
};

} // namespace Vorla
