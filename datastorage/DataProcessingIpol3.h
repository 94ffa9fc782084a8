#pragma once
// The masked blend: destination = source 1 x (1 - w) + source 2 x w, pixel
// by pixel, with w = opacity x that pixel's mask value. The opacity is the
// parameter. One member per combination of 8-bit, 16-bit and float
// destination, sources and mask.
//
// Two precisions are in play. The weight precision (16-bit when either
// source or the mask is 16-bit, float when all three are float, else 8-bit)
// holds the opacity and is where opacity x mask is blended. The sources'
// precision (BlendMath::blendPrecision) is where a blend by the mask alone
// (full opacity over a varying mask) or by one weight per block (a uniform
// mask) runs. Where the two differ, the same opacity and mask can give
// results one unit apart on those paths; that is intended.
//
// classifyTile carries its choice of blend to the next processBlock, so an
// object serves one apply at a time.

#include "datastorage/BaseDataProcessing.h"
#include "datastorage/BlendKernels.h"
#include "datastorage/CpuFeatures.h"


namespace Vorla {
namespace DataStorage {

// How the next processBlock of a masked blend weighs its pixels.
using MaskBlendMode = int32_t;
enum : int32_t {
    // opacity x each pixel's mask value; the state between blocks.
    MaskBlendMode_OpacityTimesMask = 0,
    // each pixel's mask value alone (full opacity, varying mask).
    MaskBlendMode_Mask = 1,
    // one weight for the block: opacity x the block's first mask value
    // (a uniform mask tile).
    MaskBlendMode_BlockWeight = 2,
};

template <ChannelType Out, ChannelType Src1, ChannelType Src2, ChannelType Mask>
class DataProcessing_ipol3 : public BaseDataProcessing {
public:
    using BaseDataProcessing::classifyTile;
    using BaseDataProcessing::processBlock;

    // Weight precision and the sources' precision, as type codes.
    static constexpr ChannelType WeightPrecision = BlendMath::maskWeightPrecision(Src1, Src2, Mask);
    static constexpr ChannelType SourcePrecision = BlendMath::blendPrecision(Src1, Src2);
    using Weight = SampleT<WeightPrecision>;

    DataProcessing_ipol3() : BaseDataProcessing(1.0f), m_weight(BlendMath::fullWeight<WeightPrecision>()) {}
    ~DataProcessing_ipol3() override = default;

    // Keeps x unchanged as the parameter; the weight is x clamped to
    // [0, 1] in the weight precision (NaN gives 0).
    void setParameter(float x) override
    {
        parameter = x;
        m_weight = BlendMath::weightOf<WeightPrecision>(x);
    }

    ChannelType argumentType(uint32_t index) const override
    {
        switch (index) {
        case 0:
            return Out;
        case 1:
            return Src1;
        case 2:
            return Src2;
        case 3:
            return Mask;
        default:
            return 0;
        }
    }

    // Weight 0 or full: the driver then asks about every tile, so weight 0
    // shares source 1 everywhere and full weight blends varying masks by the
    // mask alone.
    bool isTrivial() const override
    {
        return BlendMath::isZeroSample(m_weight) || BlendMath::isFullSample(m_weight);
    }

    // Only the mask's uniform value is read; the sources' values are only
    // tested for presence.
    TileShortcut classifyTile(const void* u1, const void* u2, const void* mask) override
    {
        if (BlendMath::isZeroSample(m_weight))
            return 1;
        if (!mask) {
            m_mode = BlendMath::isFullSample(m_weight) ? MaskBlendMode_Mask : MaskBlendMode_OpacityTimesMask;
            return TileShortcut_Compute;
        }
        const SampleT<Mask> m = *static_cast<const SampleT<Mask>*>(mask);
        if (BlendMath::isZeroSample(m))
            return 1;
        if (BlendMath::isFullSample(m) && BlendMath::isFullSample(m_weight))
            return 2;
        m_mode = MaskBlendMode_BlockWeight;
        return u1 && u2 ? TileShortcut_Uniform : TileShortcut_Compute;
    }

    void processBlock(void* dst, const void* s1, const void* s2, const void* mask, const BlockExtent* extent,
                      int) override
    {
        const MaskBlendMode mode = m_mode;
        m_mode = MaskBlendMode_OpacityTimesMask;
        if (extent->width < 1 || extent->height < 1)
            return;
        auto* d = static_cast<SampleT<Out>*>(dst);
        const auto* a = static_cast<const SampleT<Src1>*>(s1);
        const auto* b = static_cast<const SampleT<Src2>*>(s2);
        const auto* m = static_cast<const SampleT<Mask>*>(mask);
        const bool kernel = extent->width >= 2 && hasSSE2() > 0 && (extent->width & 15) == 0;
        (kernel ? BlendPathCounter::blendRowKernelBlocks : BlendPathCounter::blendScalarLoopBlocks)
            .fetch_add(1, std::memory_order_relaxed);
        if (mode == MaskBlendMode_Mask) {
            if (kernel)
                sseBlendByMask<Out, Src1, Src2, Mask>(extent, d, a, b, m);
            else
                BlendMath::blendRowsByMask<Out, Src1, Src2, Mask>(extent, d, a, b, m);
        } else if (mode == MaskBlendMode_BlockWeight) {
            // The mask tile is uniform: its first element stands for all.
            const Weight w = BlendMath::weightTimesMask<WeightPrecision>(
                m_weight, BlendMath::toPrecision<WeightPrecision, Mask>(m[0]));
            if (kernel)
                sseBlendByWeight<Out, Src1, Src2, WeightPrecision>(extent, w, d, a, b);
            else
                BlendMath::blendRowsByBlockWeight<Out, Src1, Src2, WeightPrecision>(extent, w, d, a, b);
        } else {
            if (kernel)
                sseBlendByMaskOpacity<Out, Src1, Src2, Mask>(extent, m_weight, d, a, b, m);
            else
                BlendMath::blendRowsByMaskOpacity<Out, Src1, Src2, Mask>(extent, m_weight, d, a, b, m);
        }
    }

    // The opacity in the weight precision (full: 255, 65535 or 1.0).
    Weight weight() const { return m_weight; }
    // The blend the next processBlock runs.
    MaskBlendMode blendMode() const { return m_mode; }

private:
    Weight m_weight;
    MaskBlendMode m_mode = MaskBlendMode_OpacityTimesMask;
};

// A new masked blend for destination, source 1, source 2 and mask types
// (each -1, -2 or -3) with parameter 1.0, its one reference taken for the
// caller. Any other code logs a critical line in "lib.ds" naming the first
// three codes and gives null.
BaseDataProcessing::ptr_t createIpol3(ChannelType out, ChannelType src1, ChannelType src2, ChannelType mask);

} // namespace DataStorage
} // namespace Vorla
