#pragma once
// Rectangle transfers between channels and plain buffers, and rectangle
// copies between channels.

#include "datastorage/DataChannel.h"

namespace Vorla {
namespace DataStorage {

// Copies rect into buffer (first row at the rectangle's top-left element,
// rows rowStride bytes apart, elements packed). rect must lie inside the
// channel: no clipping; tiles beyond the grid are skipped. The tiles are
// copied by at most `threads` threads, the caller and pool workers (0 or
// above the pool's width meaning its width); callers that already run on
// every pool thread pass 1, so that each copy stays on its own thread
// instead of queuing jobs and waiting for other threads to run them.
void getData(const DataChannel& channel, const IRect& rect, void* buffer, unsigned rowStride,
             uint32_t threads = 3);
// Writes buffer into rect; written tiles get the full uniformity test.
// threads as for getData.
void setData(DataChannel& channel, const IRect& rect, const void* buffer, unsigned rowStride,
             uint32_t threads = 3);

// Copies srcRect of src so that its top-left lands at dstPos of dst,
// converting between sample types; clipped to both channels. Whole
// 64 x 64 pieces between equal element sizes share the source tile.
void copyRect(DataChannel& dst, const DataChannel& src, const IRect& srcRect, IPoint dstPos);

} // namespace DataStorage
} // namespace Vorla
