// The uniform-weight blend kernels: one member per (Out, Src1, Src2, W) that
// a blend processor uses. The two-source blend passes its weight at the
// sources' precision D; the masked blend passes its block weight in its
// own weight precision, which a 16-bit mask raises to 16 bits over 8-bit or
// float sources and an integer mask lowers to 8 or 16 bits over float
// sources. That gives, for each Out, W = D for the nine source pairs plus a
// 16-bit W over the pairs of 8-bit D and an 8-bit and a 16-bit W over the
// float pair: 14 members, 42 in all.

#include "datastorage/BlendKernelCore.h"
#include "datastorage/BlendKernels.h"

namespace Vorla {
namespace DataStorage {

template <ChannelType Out, ChannelType Src1, ChannelType Src2, ChannelType W>
int sseBlendByWeight(const BlockExtent* extent, SampleT<W> weight, SampleT<Out>* dst, const SampleT<Src1>* src1,
                     const SampleT<Src2>* src2)
{
    sseBlendByWeightImpl<Out, Src1, Src2, W>(extent, BlendSimd::kStep, weight, dst, src1, src2);
    return 0;
}

#define CALMORA_BLEND_BY_WEIGHT(O, A, B, W)                                                                          \
    template int sseBlendByWeight<O, A, B, W>(const BlockExtent*, SampleT<W>, SampleT<O>*, const SampleT<A>*,      \
                                              const SampleT<B>*);

// The members of one output type.
#define CALMORA_BLEND_BY_WEIGHT_OUT(O)                                                                               \
    /* 8-bit blends: the sources' 8-bit weight or a 16-bit mask's weight */                                        \
    CALMORA_BLEND_BY_WEIGHT(O, -1, -1, -1)                                                                           \
    CALMORA_BLEND_BY_WEIGHT(O, -1, -1, -2)                                                                           \
    CALMORA_BLEND_BY_WEIGHT(O, -1, -3, -1)                                                                           \
    CALMORA_BLEND_BY_WEIGHT(O, -1, -3, -2)                                                                           \
    CALMORA_BLEND_BY_WEIGHT(O, -3, -1, -1)                                                                           \
    CALMORA_BLEND_BY_WEIGHT(O, -3, -1, -2)                                                                           \
    /* float blends: an 8-bit, 16-bit or float weight */                                                           \
    CALMORA_BLEND_BY_WEIGHT(O, -3, -3, -1)                                                                           \
    CALMORA_BLEND_BY_WEIGHT(O, -3, -3, -2)                                                                           \
    CALMORA_BLEND_BY_WEIGHT(O, -3, -3, -3)                                                                           \
    /* 16-bit blends: always a 16-bit weight */                                                                    \
    CALMORA_BLEND_BY_WEIGHT(O, -1, -2, -2)                                                                           \
    CALMORA_BLEND_BY_WEIGHT(O, -2, -1, -2)                                                                           \
    CALMORA_BLEND_BY_WEIGHT(O, -2, -2, -2)                                                                           \
    CALMORA_BLEND_BY_WEIGHT(O, -2, -3, -2)                                                                           \
    CALMORA_BLEND_BY_WEIGHT(O, -3, -2, -2)

CALMORA_BLEND_BY_WEIGHT_OUT(-1)
CALMORA_BLEND_BY_WEIGHT_OUT(-2)
CALMORA_BLEND_BY_WEIGHT_OUT(-3)

#undef CALMORA_BLEND_BY_WEIGHT_OUT
#undef CALMORA_BLEND_BY_WEIGHT

} // namespace DataStorage
} // namespace Vorla
