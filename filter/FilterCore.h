#pragma once
// The classic pipeline over one rectangle: Lcc conversion (after halftone
// restoration when asked), the median guides, the detail-preserving
// denoise, and mixing with sharpening back into the host's colour model.
// Every stage's output stays in a stage cache together with the settings it
// was made with, and a later call recomputes only the stages whose inputs
// changed.

#include "datastorage/PixelPlane.h"
#include "datastorage/ProgressData.h"
#include "datastorage/Rect.h"
#include "filter/CalmoraCache.h"
#include "filter/FltOption.h"

namespace Vorla {
namespace CalmoraFilter {

// The median radii: 1 and 2 for the older generation; otherwise
// a = (120 - BlurLerp) / 40 and b = a + 1.
void medianRadii(const FltOption& settings, int32_t* a, int32_t* b);

// The rectangles the stages work on for a request: the mixing margin (R1,
// for the denoise), the denoise border (R2, for the medians) and the median
// radius (R3, for the Lcc conversion), each grown from the one before and
// clipped to the source. A request of the whole source uses no margins.
struct WorkRects {
    Detail::RectT<int> r1;
    Detail::RectT<int> r2;
    Detail::RectT<int> r3;
};
WorkRects workRects(const FltOption& settings, Detail::RectT<int> request, ISize source);

// Filters rect of source into the same rectangle of result, which has the
// source's size, or the rectangle's size (previews). False when a stage
// fails or the run is cancelled; the cache keeps what finished stages
// stored, and a failed stage's record is left invalid.
bool FilterCore(CalmoraCache& cache, const FltOption& settings, Detail::RectT<int> rect,
                const DataStorage::PixelPlane& source, DataStorage::PixelPlane& result,
                DataStorage::ProgressData* progress);

} // namespace CalmoraFilter
} // namespace Vorla
