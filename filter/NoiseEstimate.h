#pragma once
// Automatic noise levels: the noise of a centred window of the image is
// measured in Lcc (residual of an edge-preserving 13-tap smoothing along
// rows, then columns) and turned into the four noise settings.

#include "datastorage/PixelPlane.h"
#include "datastorage/ProgressData.h"
#include "datastorage/Rect.h"
#include "filter/FltOption.h"

#include <cstdint>

namespace Vorla {
namespace CalmoraFilter {

// The analysis window: n x n centred in an image of size, each edge clamped
// to the image when n > 0.
Detail::RectT<int> centredAnalysisRect(ISize size, int n);

// Measures the noise of rect of plane and fills estimate: the four noise
// values and the guide blend BlurLerp from the measurement (the noise values
// 0 and BlurLerp 80 when nothing was measurable; none limited to 0-100),
// htBoxRestore 0, htBlurRadius 10, patchRadius 2, halfSizeBox 6. histograms,
// when not null, receives the counts of the residual magnitudes x 255
// (rounded, 0-255): luminance first, then the chroma channels. False, with estimate untouched, when the Lcc conversion
// fails or progress is cancelled.
bool estimateNoiseLevels(Detail::RectT<int> rect, const DataStorage::PixelPlane& plane, int32_t (*histograms)[256],
                         s_denoiseFilter& estimate, DataStorage::ProgressData* progress);

// The settings from a mean squared residual m (in units of 1/2550 squared):
// luminance noise and smoothing, chroma noise and smoothing.
void luminanceLevels(float m, int32_t& noise, int32_t& smooth);
void chromaLevels(float m, int32_t& noise, int32_t& smooth);
// The guide blend (BlurLerp) from the luminance's m: lower for more noise.
int32_t guideBlend(float m);

// Takes an estimate into the settings of a run: the whole record, with the
// four noise values and the guide blend limited to 0-100 (a strong noise
// measures above 100, which the denoise would not read as stronger), then the
// mix and the edge refinement that go with automatic levels for the chosen
// generation (75 / 20 for the older, which also keeps the guide blend 50;
// 100 / 0 with the estimated blend for the newer).
void applyNoiseEstimate(FltOption& settings, const s_denoiseFilter& estimate);

} // namespace CalmoraFilter
} // namespace Vorla
