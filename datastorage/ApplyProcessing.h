#pragma once
// Applying a per-tile processing object over a region of a destination
// channel, reading 2, 3 or 5 input channels at any integer offsets. The
// driver checks sample types, cuts the region to where every input has
// data, walks the destination's tiles, cuts each into pieces inside one
// tile of every input, takes the uniform-tile shortcuts, counts progress,
// stops on cancel, and fills what no input covers. It runs wholly on the
// calling thread and reaches tiles through the channel cursors and, for
// runs of whole tiles whose inputs are the same uniform tiles as the last
// such tile, the channels' row operations: those tiles take the last one's
// result without the object being asked again, so a piece of uniform
// inputs must come to the same result on every tile.

#include "datastorage/BaseDataProcessing.h"
#include "datastorage/DataChannel.h"
#include "datastorage/ProgressData.h"
#include "datastorage/RectList.h"
#include "datastorage/SplitBySourceTiles.h"

#include <cstdint>

namespace Vorla {
namespace DataStorage {

struct ProcessingTarget {
    DataChannel* channel = nullptr;
    // Destination pixels to compute; the driver only refreshes its cached
    // bounds.
    Detail::RectList region;
    // 1: after the walk, fill the part of the region outside the inputs
    // with fillValue (an 8-bit sample, converted to the destination type).
    uint8_t fillOutside = 0;
    uint8_t fillValue = 0;
};

struct ProcessingSource {
    const DataChannel* channel = nullptr;
    // The input's origin in destination coordinates: destination (x, y)
    // reads input (x - dx, y - dy).
    int32_t dx = 0;
    int32_t dy = 0;
};

// progress may be null (no progress, no cancellation). A sample type that
// differs from the object's argumentType ends the process.
void applyProcessing(BaseDataProcessing* fn, ProcessingTarget* target, const ProcessingSource* in1,
                     const ProcessingSource* in2, BaseProgressData* progress);
void applyProcessing(BaseDataProcessing* fn, ProcessingTarget* target, const ProcessingSource* in1,
                     const ProcessingSource* in2, const ProcessingSource* in3, BaseProgressData* progress);
void applyProcessing(BaseDataProcessing* fn, ProcessingTarget* target, const ProcessingSource* in1,
                     const ProcessingSource* in2, const ProcessingSource* in3, const ProcessingSource* in4,
                     const ProcessingSource* in5, BaseProgressData* progress);

// The three- and five-input splits (the two-input form is beside the
// generic one).
inline void splitBySourceTiles(const IRect& piece, IRect* out, int& count, const IRect& clip,
                               const IRect (&inputRects)[3], const IPoint (&offsets)[3])
{
    splitBySourceTiles(piece, out, count, clip, inputRects, offsets, 3);
}
inline void splitBySourceTiles(const IRect& piece, IRect* out, int& count, const IRect& clip,
                               const IRect (&inputRects)[5], const IPoint (&offsets)[5])
{
    splitBySourceTiles(piece, out, count, clip, inputRects, offsets, 5);
}

} // namespace DataStorage
} // namespace Vorla
