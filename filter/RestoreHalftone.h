#pragma once
// Halftone restoration: removes a printed screen from the host image before
// the classic pipeline converts it to Lcc.

#include "datastorage/PixelPlane.h"
#include "datastorage/ProgressData.h"
#include "datastorage/Rect.h"

namespace Vorla {
namespace CalmoraFilter {

// The margin around a partial rectangle: (1 + strength) x 3 rounded half
// away from zero.
int halftoneMargin(float strength);

// Restores rect of source into destination with the given strength (a blur
// sigma in pixels). True when done, false when cancelled or not possible.
bool RestoreHalftone(float strength, Detail::RectT<int> rect, const DataStorage::PixelPlane& source,
                     DataStorage::PixelPlane& destination, DataStorage::ProgressData* progress);

} // namespace CalmoraFilter
} // namespace Vorla
