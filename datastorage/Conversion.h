#pragma once
// Sample-type conversion: every sample move between places of different
// types goes through convertMemory (a contiguous run) or
// convertMemoryStrided (a block with arbitrary element and row distances).
//
// Integer types map their full range to 0.0..1.0 (255 and 65535 stand for
// 1.0). Float samples converted to integers saturate to the target range
// (NaN gives 0). Samples handled by a vector row converter round to nearest
// with ties to even; the others add 0.5 and truncate, so the two paths
// differ only on exact halves.

#include "datastorage/ChannelType.h"

#include <cstdint>

namespace Vorla {
namespace DataStorage {

// Converts count samples; equal types copy. False (and a critical line in
// "lib.ds") for an unsupported pair; a count of 0 or less converts nothing.
// Source and destination must not overlap.
bool convertMemory(void* dst, const void* src, ChannelType dstType, ChannelType srcType, int count);

// Converts height rows of width samples; sample i of row r is read at byte
// r x srcRowStride + i x srcStep of src and written at
// r x dstRowStride + i x dstStep of dst.
bool convertMemoryStrided(void* dst, const void* src, ChannelType dstType, ChannelType srcType, int width, int height,
                          int dstStep, int srcStep, int dstRowStride, int srcRowStride);

template <ChannelType T>
struct SampleOf;
template <>
struct SampleOf<ChannelType_UInt8> {
    using type = uint8_t;
};
template <>
struct SampleOf<ChannelType_UInt16> {
    using type = uint16_t;
};
template <>
struct SampleOf<ChannelType_Float> {
    using type = float;
};
template <>
struct SampleOf<ChannelType_Double> {
    using type = double;
};
template <ChannelType T>
using SampleT = typename SampleOf<T>::type;

// The kernels behind convertMemoryStrided for pairs of different types.
template <ChannelType Src, ChannelType Dst>
void convertStrided(SampleT<Dst>* dst, const SampleT<Src>* src, int width, int height, int dstStep, int srcStep,
                    int dstRowStride, int srcRowStride);

// Vector row converters: convert the first 16 x floor(count / 16) samples
// and return how many were converted. Pairs without one convert nothing.
template <ChannelType Src, ChannelType Dst>
int convertRowSSE(int, SampleT<Dst>*, const SampleT<Src>*)
{
    return 0;
}
template <>
int convertRowSSE<-1, -2>(int count, uint16_t* dst, const uint8_t* src);
template <>
int convertRowSSE<-1, -3>(int count, float* dst, const uint8_t* src);
template <>
int convertRowSSE<-2, -1>(int count, uint8_t* dst, const uint16_t* src);
template <>
int convertRowSSE<-2, -3>(int count, float* dst, const uint16_t* src);
template <>
int convertRowSSE<-3, -1>(int count, uint8_t* dst, const float* src);
template <>
int convertRowSSE<-3, -2>(int count, uint16_t* dst, const float* src);

} // namespace DataStorage
} // namespace Vorla
