// The blend kernels weighted by the mask alone: one member per
// (Out, Src1, Src2, Mask), 81 in all. Each blends at the sources' precision
// D (16-bit when either source is 16-bit, float when both are float, else
// 8-bit), whatever the mask's type: 18 members blend at 8 bits, 30 at 16
// bits and 6 in float for an integer output, and 9, 15 and 3 for a float
// output, whose values are then quantised to D's steps (k / 255 or
// k / 65535 as k x c255 or k x c65535) unless D is float.

#include "datastorage/BlendKernelCore.h"
#include "datastorage/BlendKernels.h"

namespace Vorla {
namespace DataStorage {

template <ChannelType Out, ChannelType Src1, ChannelType Src2, ChannelType Mask>
int sseBlendByMask(const BlockExtent* extent, SampleT<Out>* dst, const SampleT<Src1>* src1,
                   const SampleT<Src2>* src2, const SampleT<Mask>* mask)
{
    sseBlendByMaskImpl<Out, Src1, Src2, Mask>(extent, BlendSimd::kStep, dst, src1, src2, mask);
    return 0;
}

#define CALMORA_BLEND_BY_MASK(O, A, B, M)                                                                            \
    template int sseBlendByMask<O, A, B, M>(const BlockExtent*, SampleT<O>*, const SampleT<A>*, const SampleT<B>*, \
                                            const SampleT<M>*);
#define CALMORA_BLEND_BY_MASK_M(O, A, B)                                                                             \
    CALMORA_BLEND_BY_MASK(O, A, B, -1) CALMORA_BLEND_BY_MASK(O, A, B, -2) CALMORA_BLEND_BY_MASK(O, A, B, -3)
#define CALMORA_BLEND_BY_MASK_B(O, A)                                                                                \
    CALMORA_BLEND_BY_MASK_M(O, A, -1) CALMORA_BLEND_BY_MASK_M(O, A, -2) CALMORA_BLEND_BY_MASK_M(O, A, -3)
#define CALMORA_BLEND_BY_MASK_A(O)                                                                                   \
    CALMORA_BLEND_BY_MASK_B(O, -1) CALMORA_BLEND_BY_MASK_B(O, -2) CALMORA_BLEND_BY_MASK_B(O, -3)

CALMORA_BLEND_BY_MASK_A(-1)
CALMORA_BLEND_BY_MASK_A(-2)
CALMORA_BLEND_BY_MASK_A(-3)

#undef CALMORA_BLEND_BY_MASK_A
#undef CALMORA_BLEND_BY_MASK_B
#undef CALMORA_BLEND_BY_MASK_M
#undef CALMORA_BLEND_BY_MASK

} // namespace DataStorage
} // namespace Vorla
