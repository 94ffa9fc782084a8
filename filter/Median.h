#pragma once
// The median stage of the classic pipeline: two median-filtered versions of
// every channel of a plane, the guides of the detail-preserving denoise.
//
// The older generation (v7) gives smoothed medians of fixed 3 x 3 and 5 x 5
// windows, channel after channel; the newer one (v10) plain medians of two
// radii, the megatiles of all channels spread over the worker pool. 16-bit
// and float samples are filtered at 16384 levels: 16-bit s -> 16383 s div 65535 -> q 65535 div 16383; float
// s -> trunc(s x 16383) (clamped into the levels, NaN giving 0) -> q / 16383.
#include "datastorage/PixelPlane.h"
#include "datastorage/ProgressData.h"
#include "datastorage/Rect.h"
#include "filter/MegatileProcessing.h"

#include <cstdint>
#include <vector>

namespace Vorla {

namespace MedianLevels {
// Samples into levels and back, per sample type.
inline unsigned char toLevel(unsigned char s) { return s; }
inline unsigned short toLevel(unsigned short s) { return static_cast<unsigned short>(16383u * s / 65535u); }
inline unsigned short toLevel(float s)
{
    const float v = s * 16383.0f;
    if (!(v > 0.0f)) // negative or NaN
        return 0;
    return v >= 16383.0f ? 16383 : static_cast<unsigned short>(v);
}
template <typename T>
T fromLevel(unsigned short q);
template <>
inline unsigned short fromLevel<unsigned short>(unsigned short q)
{
    return static_cast<unsigned short>(q * 65535u / 16383u);
}
template <>
inline float fromLevel<float>(unsigned short q)
{
    return float(q) / 16383.0f;
}
} // namespace MedianLevels

// Smoothed medians of the 3 x 3 window into output1 and the 5 x 5 window
// into output2; border 2.
template <typename T, typename U>
class Median_MTP_v7 : public MegatileProcessing<T, 1024> {
public:
    bool processTile(Detail::RectT<int> extended, const T* in, Detail::RectT<int> tile, T* out1, T* out2,
                     DataStorage::ProgressData* progress) override;

    int32_t levelCount = sizeof(U) == 1 ? 256 : 16384;
    std::vector<U> quantised, result1, result2;
};

// Megatile side of the newer median stage.
constexpr int kMedianMegatile = 1024;

// Medians of radius1 into output1 and radius2 into output2 (a radius of 0
// or less copies the input); border max(radius1, radius2).
template <typename T, typename U>
class Median_MTP_v10 : public MegatileProcessing<T, kMedianMegatile> {
public:
    bool processTile(Detail::RectT<int> extended, const T* in, Detail::RectT<int> tile, T* out1, T* out2,
                     DataStorage::ProgressData* progress) override;

    int32_t levelCount = sizeof(U) == 1 ? 256 : 16384;
    int32_t radius1 = 0;
    int32_t radius2 = 0;
    // Work buffers kept from megatile to megatile: the padded levels and the
    // levels of one result.
    std::vector<U> padded, result;
};

namespace CalmoraFilter {

// The channels the median stage filters: ids 1-12 and 18-30 (no alpha, no
// extra channels).
constexpr uint32_t medianChannelMask = 0x7FFC1FFE;

// The 3 x 3 results of every channel of source into small, the 5 x 5 results
// into large, over rect. False when cancelled or on a channel of a sample
// type other than 8-bit, 16-bit and float.
bool makeMedian_v7(Detail::RectT<int> rect, const DataStorage::PixelPlane& source, DataStorage::PixelPlane& small,
                   DataStorage::PixelPlane& large, DataStorage::ProgressData* progress);

// Medians of radius1 into first and radius2 into second; channels of other
// sample types are left alone. False when cancelled, or when an output
// channel is of another type or smaller than its input (nothing written).
// The megatiles of every channel run as one stream over the worker pool
// (Megatiles::stream), in units of rows; one progress step per unit.
bool makeMedian_v10(Detail::RectT<int> rect, const DataStorage::PixelPlane& source, int radius1,
                    DataStorage::PixelPlane& first, int radius2, DataStorage::PixelPlane& second,
                    DataStorage::ProgressData* progress);
// The same with megatiles of about megatileSize pixels a side (the stage
// uses kMedianMegatile).
bool makeMedian_v10(Detail::RectT<int> rect, const DataStorage::PixelPlane& source, int radius1,
                    DataStorage::PixelPlane& first, int radius2, DataStorage::PixelPlane& second,
                    DataStorage::ProgressData* progress, int megatileSize);

} // namespace CalmoraFilter
} // namespace Vorla
