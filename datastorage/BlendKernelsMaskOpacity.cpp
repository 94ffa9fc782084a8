// The blend kernels weighted by opacity x mask: one member per
// (Out, Src1, Src2, Mask). They run the per-sample loop of their formula at
// the masked blend's weight precision until their vector bodies exist.

#include "datastorage/BlendKernels.h"

namespace Vorla {
namespace DataStorage {

template <ChannelType Out, ChannelType Src1, ChannelType Src2, ChannelType Mask>
int sseBlendByMaskOpacity(const BlockExtent* extent,
                          SampleT<BlendMath::maskWeightPrecision(Src1, Src2, Mask)> opacity, SampleT<Out>* dst,
                          const SampleT<Src1>* src1, const SampleT<Src2>* src2, const SampleT<Mask>* mask)
{
    BlendMath::blendRowsByMaskOpacity<Out, Src1, Src2, Mask>(extent, opacity, dst, src1, src2, mask);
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
