#pragma once
// The last stage of the classic pipeline (mixing the denoised image with
// the source and sharpening, then back from Lcc to the host's model), and
// the sharpening alone that follows the AI path.

#include "datastorage/PixelPlane.h"
#include "datastorage/ProgressData.h"
#include "datastorage/Rect.h"
#include "filter/FltOption.h"

namespace Vorla {
namespace CalmoraFilter {

// Whether sharp asks for any sharpening.
bool sharpeningRequested(const s_denoiseSharp& sharp);
// The blur margin around a partial rectangle: (refineEdges / 20 +
// unsharpRadius / 10) x 3 in float, rounded half away from zero.
int sharpeningMargin(const s_denoiseSharp& sharp);

// Produces rect of output (full size, or the rectangle's size) from the Lcc
// planes: the source (undenoised) and the denoised planes, mixed by
// LmAmount percent of the denoised one and sharpened by sharp. True when
// done; false when cancelled or when the back conversion cannot write
// output's sample type.
bool MixAndSharp(int LmAmount, const s_denoiseSharp& sharp, Detail::RectT<int> rect,
                 const DataStorage::PixelPlane& source, const DataStorage::PixelPlane& denoised,
                 DataStorage::PixelPlane& output, DataStorage::ProgressData* progress);

// Sharpens rect of source into destination (may be the same plane). True
// when done, false when cancelled.
bool OnlySharp(const s_denoiseSharp& sharp, Detail::RectT<int> rect, const DataStorage::PixelPlane& source,
               DataStorage::PixelPlane& destination, DataStorage::ProgressData* progress);

} // namespace CalmoraFilter
} // namespace Vorla
