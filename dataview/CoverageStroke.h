#pragma once
// How strongly each pixel has been touched by the current stroke of the
// denoise and history brushes: a 16-bit coverage image the size of the
// image, built from dabs of the brush mask placed along the stroke.
//
// Coverage accumulates like light through stacked filters, P + Q - P Q /
// 65535, so overlapping dabs of one stroke never cover a pixel more than
// fully. The dirty region, aligned to 64-pixel tiles, tells the brush's
// commit which tiles to blend.
//
// Runs on the brush's job thread. Its operations are handed what they read
// of the brush: the mask, the parameters taken when the stroke started
// (the GUI thread may change the brush's own meanwhile), the brush's batch
// region (to which every changed tile is added too) and the job context's
// enabled test.

#include "dataview/BrushJob.h"
#include "dataview/BrushMask.h"
#include "datastorage/DataChannel.h"
#include "datastorage/Rect.h"
#include "datastorage/RectList.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Vorla {

// The brush parameters a stroke uses, taken when it starts.
struct StrokeParameters {
    float size = 0.0f;      // brush diameter in pixels
    float innerSize = 50.0f; // where the falloff starts, percent of the size
    float aspect = 1.0f;
    bool ellipse = true;
    int32_t rotate = 0;    // degrees
    float strength = 1.0f; // the brush's own, 0.01..1
};

class CoverageStroke {
public:
    using EnabledTest = std::function<bool()>;

    CoverageStroke();

    // At stroke start: zeroes the coverage when it has the image's size,
    // else replaces it by a new zero channel of that size.
    void reset(ISize imageSize);
    // On detach of the brush: frees the buffer, the coverage becomes an
    // empty channel.
    void release();

    // A start job (kind 1) stamps one dab at its point with the carry
    // cleared; other jobs do nothing. True when coverage changed.
    bool ApplyPoint(const BrushJob& job, BrushMask& mask, Detail::RectList& batch);
    // Stamps spaced dabs from the previous job's point to this one's.
    bool ApplySegment(const BrushJob& from, const BrushJob& to, BrushMask& mask, const StrokeParameters& parameters,
                      Detail::RectList& batch, const EnabledTest& enabled);

    bool stampDab(float x, float y, BrushMask& mask, Detail::RectList& batch);
    bool stampSegment(float x0, float y0, float x1, float y1, BrushMask& mask, const StrokeParameters& parameters,
                      Detail::RectList& batch, const EnabledTest& enabled);

    // The dirty region's bounds rounded outward to multiples of 64 and
    // clipped to the image.
    IRect dirtyBounds() const;

    // The distance walked since the last dab.
    float carry;
    // Reused to read and write coverage rectangles.
    std::vector<uint16_t> buffer;
    // Unsigned 16-bit, the size of the image: 0 untouched, 65535 full.
    DataStorage::DataChannel::ptr_t coverage;
    // 64-aligned rectangles, clipped to the image, changed since the last
    // commit.
    Detail::RectList dirtyRegion;

    // Tests: told of every coverage rectangle read and every dab placed.
    std::function<void(const IRect&)> onReadForTesting;
    std::function<void(float, float)> onDabForTesting;

private:
    IRect imageRect() const { return coverage->size.rect(); }
    IRect aligned(const IRect& r) const;
    void registerChange(const IRect& box, Detail::RectList& batch);
    void readCoverage(const IRect& r);
    void writeCoverage(const IRect& r);
    // Adds the dab at (x, y), cut to clip, into the buffer holding area;
    // returns the box of the pixels it visited below full coverage.
    IRect accumulate(float x, float y, BrushMask& mask, const IRect& area, const IRect& clip);
};

} // namespace Vorla
