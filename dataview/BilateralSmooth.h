#pragma once
// The denoise brush's own edge-preserving smoothing: a separable bilateral
// filter of 21 taps per pass. Neighbours weigh by their distance (spatial
// sigma 5 pixels) and by how far their value lies from the centre's, in
// 8-bit levels (range sigma 10); a difference at or above the range cut-off
// has no weight, so edges and isolated bright pixels survive.
//
// Pure functions over buffers and planes; they run on the brush's job
// thread.

#include "datastorage/ChannelType.h"
#include "datastorage/Rect.h"

#include <cstdint>

namespace Vorla {

namespace DataStorage {
class PixelPlane;
}

// The filter's weight tables, built once per smoothing call.
struct BilateralParams {
    static constexpr int Radius = 10;
    static constexpr int Taps = 2 * Radius + 1;
    static constexpr int Levels = 256;

    explicit BilateralParams(float rangeSigma = 10.0f, float spatialSigma = 5.0f);

    // spatial[d + Radius] = exp(-0.5 (d / spatial sigma)^2), d = -10..10.
    float spatial[Taps];
    // range[i] = exp(-0.5 (i / range sigma)^2), i = 0..255.
    float range[Levels];
    // The first difference whose range weight is at most 0.00001 (48 for
    // sigma 10), or 256 when there is none; differences at or above it
    // have no weight.
    int cutoff;
};

// The level a sample is compared in: 8-bit as it is, 16-bit divided by 257,
// float times 255 truncated. A NaN is level 0 and a float far outside 0..1
// is held to +-(1 << 20), so that differences always fit an int (and then
// lie far beyond any cut-off).
int bilateralLevel(uint8_t v);
int bilateralLevel(uint16_t v);
int bilateralLevel(float v);

// Smooths a width x height block of one channel of the given sample type
// (rows packed) from in into out, with scratch a float buffer of width x
// height elements for the horizontal pass and levels an int buffer of the
// same size. The vertical pass weighs by the differences of the input, not
// of the horizontal result. 8-bit and 16-bit results are rounded half away
// from zero, float results kept as computed. False (nothing written) for a
// type other than unsigned 8-bit, unsigned 16-bit or float.
bool bilateralBlock(const BilateralParams& params, DataStorage::ChannelType type, const void* in, void* out,
                    float* scratch, int* levels, int width, int height);

// Smooths r of source into destination: reads r grown by the filter's
// radius (clipped to the source) and writes only r. Runs the colour
// channels (ids 1..12) present in the source in ascending id; alpha and
// other channels are left alone, and a colour channel of another type than
// 8-bit, 16-bit or float ends the run. A destination channel that is
// missing or of another type than the source's is skipped.
void denoiseRect(const DataStorage::PixelPlane& source, DataStorage::PixelPlane& destination, const IRect& r);

} // namespace Vorla
