#pragma once
// The painting of the smudge brush: it picks up the colours under the brush
// when a stroke starts into a carried square, then walks the stroke pixel by
// pixel, laying the carried colours down through the brush mask and taking
// some of the image back into what it carries.
//
// Pixels are handled in one interleaved format for the whole stroke, taken
// from the backup when the stroke starts: every channel of the image, all
// of one sample type (16-bit for 8-bit and 16-bit images, so that 8-bit
// images smudge without banding; the image's own type for float and double
// images). When the alpha varies, colours are smudged premultiplied by
// alpha, in float, and divided back after each segment; a uniform alpha is
// left out of the format.
//
// The square's side is the brush size at the stroke's start and indexes the
// square for the whole stroke: the size may change while a stroke runs.
//
// Runs on the brush's job thread; the brush hands in the planes, the mask
// and the batch region.

#include "dataview/BrushMask.h"
#include "datastorage/PixelFormat.h"
#include "datastorage/Rect.h"
#include "datastorage/RectList.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Vorla {

namespace DataStorage {
class PixelPlane;
}

class SmudgeStroke {
public:
    using EnabledTest = std::function<bool()>;

    // The stroke's pixel format for an image: every channel, alpha only when
    // premultiplied, of one type. Empty when a channel has no sample type.
    static DataStorage::PixelFormat strokeFormat(const DataStorage::PixelPlane& backup, bool premultiplied);
    // Whether the image's alpha varies (colours are then premultiplied).
    static bool alphaVaries(const DataStorage::PixelPlane& backup);

    // The stroke's first dab at (x, y): picks up the working plane under a
    // size x size square into the carried square; the cells that lie inside
    // the image become valid.
    void pickUp(float x, float y, int size, const DataStorage::PixelPlane& backup,
                const DataStorage::PixelPlane& working);

    // Smudges from P0 to P1 (the previous and this job's points) in the
    // working plane; the changed rectangle, rounded out to 64-pixel tiles,
    // is added to batch. Stops without writing anything once enabled
    // answers false (the stroke is then being abandoned).
    void smudgeSegment(float x0, float y0, float x1, float y1, float strength, const BrushMask& mask,
                       DataStorage::PixelPlane& working, Detail::RectList& batch, const EnabledTest& enabled);

    // Frees the buffers; the next stroke picks up again.
    void release();

    // The carried colours of the stroke: squareSize x squareSize pixels of
    // the stroke's format, row-major.
    std::vector<unsigned char> carried;
    // One byte per carried cell, 1 when it holds a colour.
    std::vector<uint8_t> valid;
    // The pixels of one segment's rectangle.
    std::vector<unsigned char> segment;
    // The start cell is to be used by the next segment.
    bool firstStep = false;
    int32_t startX = 0;
    int32_t startY = 0;
    bool premultiplied = false;
    DataStorage::PixelFormat format;
    // The side of the carried square, fixed for the stroke.
    int32_t squareSize = 0;
    // Set by a pick-up that prepared the buffers.
    bool ready = false;

private:
    template <typename T>
    void walk(int sx, int sy, int ex, int ey, float strength, const BrushMask& mask, const IRect& rect,
              const EnabledTest& enabled, bool* completed);
    template <typename T>
    void step(int cx, int cy, int percent, const BrushMask& mask, int columnOffset, int rowOffset, const IRect& rect);
    template <typename F>
    void forEachColour(unsigned char* pixels, size_t count, F f) const;
    void premultiply(unsigned char* pixels, size_t count) const;
    void unpremultiply(unsigned char* pixels, size_t count) const;
    void keepTransparentColours(size_t count);
    void restoreTransparentColours();

    // The segment's fully transparent pixels and their colours.
    std::vector<size_t> transparent;
    std::vector<float> transparentColours;
};

} // namespace Vorla
