#pragma once
// The 2 x 2 reductions that derive each coarser pyramid level from the one
// below it, one destination tile at a time.

#include "datastorage/DataChannel.h"
#include "datastorage/Rect.h"

namespace Vorla {
namespace DataStorage {

// Both reduce srcRect of src into dstRect of dst, two channels of one
// sample type (8-bit, 16-bit, float or double). srcRect starts at even
// coordinates inside src, and dstRect must be exactly (srcRect.x0 / 2,
// srcRect.y0 / 2, (srcRect.x1 + 1) / 2, (srcRect.y1 + 1) / 2) inside dst.
// Otherwise they return false and write nothing.
//
// The right column of an odd-width source reduces by vertical pairs, the
// bottom row of an odd-height source by horizontal pairs, and the odd
// corner sample is copied. Uniform source tiles fill their block directly.

// Each block gives its mean: integers round halves up, floating point adds
// ((tl + tr) + bl) + br and scales by 0.25 in the sample's own precision.
bool downsampleAverage(DataChannel& dst, const DataChannel& src, const IRect& dstRect, const IRect& srcRect);
// Each block gives one of its samples, chosen by bits 16-17 of the samples'
// XOR (the top-right one for 8- and 16-bit samples), so palette indices
// stay valid.
bool downsampleSample(DataChannel& dst, const DataChannel& src, const IRect& dstRect, const IRect& srcRect);

} // namespace DataStorage
} // namespace Vorla
