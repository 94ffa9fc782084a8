#pragma once
// The two-source blend: destination = source 1 x (1 - w) + source 2 x w,
// pixel by pixel, with one constant weight w taken from the parameter.
// One member per combination of 8-bit, 16-bit and float destination and
// sources; the blend runs at 16 bits when either source is 16-bit, in
// float when both are float, else at 8 bits. Weight 0 and full weight are
// trivial: every piece is then the chosen source, shared, copied or
// converted by the apply driver without computing.
//
// An object holds nothing that changes while it is applied, so several
// applies may share it as long as nobody sets its parameter meanwhile.

#include "datastorage/BaseDataProcessing.h"
#include "datastorage/BlendKernels.h"
#include "datastorage/CpuFeatures.h"

namespace Vorla {
namespace DataStorage {

template <ChannelType Out, ChannelType Src1, ChannelType Src2>
class DataProcessing_ipol : public BaseDataProcessing {
public:
    using BaseDataProcessing::classifyTile;
    using BaseDataProcessing::processBlock;

    // The precision the blend is computed in, as a type code.
    static constexpr ChannelType Precision = BlendMath::blendPrecision(Src1, Src2);
    using Weight = SampleT<Precision>;

    DataProcessing_ipol() : BaseDataProcessing(0.5f), m_weight(BlendMath::weightOf<Precision>(0.5f)) {}
    ~DataProcessing_ipol() override = default;

    // Keeps x unchanged as the parameter; the weight is x clamped to
    // [0, 1] in the blend's precision (NaN gives 0).
    void setParameter(float x) override
    {
        parameter = x;
        m_weight = BlendMath::weightOf<Precision>(x);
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
        default:
            return 0;
        }
    }

    bool isTrivial() const override
    {
        return m_weight == Weight(0) || m_weight == BlendMath::fullWeight<Precision>();
    }

    // The uniform values are not looked at: weight 0 is source 1, full
    // weight source 2, else one computed element when both are uniform.
    TileShortcut classifyTile(const void* u1, const void* u2) override
    {
        if (m_weight == Weight(0))
            return 1;
        if (m_weight == BlendMath::fullWeight<Precision>())
            return 2;
        return u1 && u2 ? TileShortcut_Uniform : TileShortcut_Compute;
    }

    void processBlock(void* dst, const void* s1, const void* s2, const BlockExtent* extent, int) override
    {
        auto* d = static_cast<SampleT<Out>*>(dst);
        const auto* a = static_cast<const SampleT<Src1>*>(s1);
        const auto* b = static_cast<const SampleT<Src2>*>(s2);
        if (extent->width >= 2 && hasSSE2() > 0 && (extent->width & 15) == 0) {
            BlendPathCounter::blendRowKernelBlocks.fetch_add(1, std::memory_order_relaxed);
            sseBlendByWeight<Out, Src1, Src2, Precision>(extent, m_weight, d, a, b);
            return;
        }
        BlendPathCounter::blendScalarLoopBlocks.fetch_add(1, std::memory_order_relaxed);
        BlendMath::blendRowsByWeight<Out, Src1, Src2, Precision>(extent, m_weight, d, a, b);
    }

    // The weight in the blend's precision (full: 255, 65535 or 1.0).
    Weight weight() const { return m_weight; }

private:
    Weight m_weight;
};

// A new blend for destination, source 1 and source 2 types (each -1, -2 or
// -3) with parameter 0.5, its one reference taken for the caller. Any
// other code logs a critical line in "lib.ds" and gives null.
BaseDataProcessing::ptr_t createIpol(ChannelType out, ChannelType src1, ChannelType src2);

} // namespace DataStorage
} // namespace Vorla
