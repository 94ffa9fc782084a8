#pragma once
// Row kernels of the blend processors: a whole block (rows 64 elements
// apart, width a multiple of 16) handed over in one call, for the vector
// units to work 16 elements per step. The inputs are only read and the
// output only written; the output may be an input block of its own type.
//
// sseBlendByWeight<Out, Src1, Src2, W> writes src1 x (1 - w) + src2 x w by
// one weight given in precision W. The blend runs at the sources'
// precision: a weight of another precision is brought to it once per call
// (the masked blend's block weight; the two-source blend passes its weight
// in that precision already).
// sseBlendByMask<Out, Src1, Src2, Mask> weighs each pixel by its mask value
// alone, at the sources' precision.
// sseBlendByMaskOpacity<Out, Src1, Src2, Mask> weighs each pixel by
// opacity x mask, at the masked blend's weight precision.
//
// Each member is defined in the family's own source, as an explicit
// instantiation: a member that a processor names but no source defines
// fails at link time. The callers take a kernel only for a width that is a
// positive multiple of 16 and only when hasSSE2() is positive; the kernels
// still handle any width, writing exactly width samples of each row.
// Against the processors' per-sample loops a vector kernel rounds
// float-to-integer conversions to nearest with ties to even (the loops
// round halves up) and stores a float result as computed, so a -0.0 may
// stand where a loop stores +0.0; without float samples both give the same
// block. Each returns 0, which the callers ignore.

#include "datastorage/BaseDataProcessing.h"
#include "datastorage/BlendFormula.h"
#include "datastorage/Conversion.h"

#include <atomic>
#include <cstdint>

namespace Vorla {
namespace DataStorage {

template <ChannelType Out, ChannelType Src1, ChannelType Src2, ChannelType W>
int sseBlendByWeight(const BlockExtent* extent, SampleT<W> weight, SampleT<Out>* dst, const SampleT<Src1>* src1,
                     const SampleT<Src2>* src2);

template <ChannelType Out, ChannelType Src1, ChannelType Src2, ChannelType Mask>
int sseBlendByMask(const BlockExtent* extent, SampleT<Out>* dst, const SampleT<Src1>* src1,
                   const SampleT<Src2>* src2, const SampleT<Mask>* mask);

template <ChannelType Out, ChannelType Src1, ChannelType Src2, ChannelType Mask>
int sseBlendByMaskOpacity(const BlockExtent* extent,
                          SampleT<BlendMath::maskWeightPrecision(Src1, Src2, Mask)> opacity, SampleT<Out>* dst,
                          const SampleT<Src1>* src1, const SampleT<Src2>* src2, const SampleT<Mask>* mask);

// How many blocks the blend processors have handed to a row kernel and how
// many they computed in their own loop, since the start of the process.
// For tests and benchmarks; counted with relaxed atomics.
struct BlendPathCounts {
    uint64_t rowKernel = 0;
    uint64_t scalarLoop = 0;
};
BlendPathCounts blendPathCounts();

// Not named Detail: that would hide Vorla::Detail (RectList and friends)
// from storage headers included after this one.
namespace BlendPathCounter {
extern std::atomic<uint64_t> blendRowKernelBlocks;
extern std::atomic<uint64_t> blendScalarLoopBlocks;
} // namespace BlendPathCounter

} // namespace DataStorage
} // namespace Vorla
