#pragma once
// The classic pipeline's stage cache: the output of each stage together with
// the settings it was made with, so that a later run recomputes only the
// stages whose inputs changed.

#include <cstdint>

#include "datastorage/PixelPlane.h"
#include "datastorage/Rect.h"
#include "filter/FltOption.h"

class CalmoraCache {
public:
    // Empty planes, no Lcc rectangle, median radii -1, denoise settings all
    // zero: nothing can be reused.
    CalmoraCache();
    // Logs "CalmoraCache() exec", then resets.
    ~CalmoraCache();
    CalmoraCache(const CalmoraCache&) = delete;
    CalmoraCache& operator=(const CalmoraCache&) = delete;

    // Back to the constructed state, the four planes emptied.
    void reset();
    // Empties the four planes and keeps the parameters; an empty plane never
    // matches a size, so nothing is reused.
    void clearPlanes();

    uint8_t flag = 0;
    // The requested rectangle for which the Lcc plane was made; empty: none.
    Vorla::Detail::RectT<int> lccRect;
    // Halftone restoration and Lcc conversion output.
    Vorla::DataStorage::PixelPlane lccPlane;
    uint8_t lccHalftone = 0;          // htBoxRestore used for the Lcc plane
    int32_t lccHalftoneStrength = -1; // htBlurRadius used; -1 while recomputed or none
    // Median outputs: the smaller radius (a), and the larger (b), which the
    // denoise stage also uses as scratch.
    Vorla::DataStorage::PixelPlane medianPlane;
    Vorla::DataStorage::PixelPlane medianScratchPlane;
    uint8_t medianGeneration = 0;     // chkUseOldAlg used for the median planes
    int32_t medianRadiusA = -1;       // -1: none
    int32_t medianRadiusB = -1;
    // Detail-preserving denoise output and the settings it was made with
    // (all zero: none).
    Vorla::DataStorage::PixelPlane denoisePlane;
    s_denoiseFilter denoiseSettings;
};
