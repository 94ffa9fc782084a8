#pragma once
// Rectangle transfers between channels and plain buffers, and rectangle
// copies between channels.

#include "datastorage/DataChannel.h"

namespace Vorla {
namespace DataStorage {

// Copies rect into buffer (first row at the rectangle's top-left element,
// rows rowStride bytes apart, elements packed). rect must lie inside the
// channel: no clipping; tiles beyond the grid are skipped.
void getData(const DataChannel& channel, const IRect& rect, void* buffer, unsigned rowStride);
// Writes buffer into rect; written tiles get the full uniformity test.
void setData(DataChannel& channel, const IRect& rect, const void* buffer, unsigned rowStride);

// Copies srcRect of src so that its top-left lands at dstPos of dst,
// converting between sample types; clipped to both channels. Whole
// 64 x 64 pieces between equal element sizes share the source tile.
void copyRect(DataChannel& dst, const DataChannel& src, const IRect& srcRect, IPoint dstPos);

} // namespace DataStorage
} // namespace Vorla
