// The blend kernels weighted by opacity x mask: one member per
// (Out, Src1, Src2, Mask), 81 in all. Each blends at the masked blend's
// weight precision W (16-bit when any of Src1, Src2 and Mask is 16-bit,
// float when all three are float, else 8-bit): for each of the three
// outputs, 7 input triples at 8 bits, 19 at 16 bits and 1 in float.

#include "datastorage/BlendKernelCore.h"
#include "datastorage/BlendKernels.h"

namespace Vorla {
namespace DataStorage {

template <ChannelType Out, ChannelType Src1, ChannelType Src2, ChannelType Mask>
int sseBlendByMaskOpacity(const BlockExtent* extent,
                          SampleT<BlendMath::maskWeightPrecision(Src1, Src2, Mask)> opacity, SampleT<Out>* dst,
                          const SampleT<Src1>* src1, const SampleT<Src2>* src2, const SampleT<Mask>* mask)
{
    sseBlendByMaskOpacityImpl<Out, Src1, Src2, Mask>(extent, BlendSimd::kStep, opacity, dst, src1, src2, mask);
    return 0;
}

#define CALMORA_BLEND_BY_MASK_OPACITY(O, A, B, M)                                                                    \
    template int sseBlendByMaskOpacity<O, A, B, M>(const BlockExtent*,                                             \
                                                   SampleT<BlendMath::maskWeightPrecision(A, B, M)>, SampleT<O>*,  \
                                                   const SampleT<A>*, const SampleT<B>*, const SampleT<M>*);
#define CALMORA_BLEND_BY_MASK_OPACITY_M(O, A, B)                                                                     \
    CALMORA_BLEND_BY_MASK_OPACITY(O, A, B, -1)                                                                       \
    CALMORA_BLEND_BY_MASK_OPACITY(O, A, B, -2) CALMORA_BLEND_BY_MASK_OPACITY(O, A, B, -3)
#define CALMORA_BLEND_BY_MASK_OPACITY_B(O, A)                                                                        \
    CALMORA_BLEND_BY_MASK_OPACITY_M(O, A, -1)                                                                        \
    CALMORA_BLEND_BY_MASK_OPACITY_M(O, A, -2) CALMORA_BLEND_BY_MASK_OPACITY_M(O, A, -3)
#define CALMORA_BLEND_BY_MASK_OPACITY_A(O)                                                                           \
    CALMORA_BLEND_BY_MASK_OPACITY_B(O, -1)                                                                           \
    CALMORA_BLEND_BY_MASK_OPACITY_B(O, -2) CALMORA_BLEND_BY_MASK_OPACITY_B(O, -3)

CALMORA_BLEND_BY_MASK_OPACITY_A(-1)
CALMORA_BLEND_BY_MASK_OPACITY_A(-2)
CALMORA_BLEND_BY_MASK_OPACITY_A(-3)

#undef CALMORA_BLEND_BY_MASK_OPACITY_A
#undef CALMORA_BLEND_BY_MASK_OPACITY_B
#undef CALMORA_BLEND_BY_MASK_OPACITY_M
#undef CALMORA_BLEND_BY_MASK_OPACITY

} // namespace DataStorage
} // namespace Vorla
