#pragma once
// The outline of a mask: the boundary between the pixels of an 8-bit channel
// above a threshold (inside) and the others, as oriented edge segments on
// the pixel-edge grid, linked into closed polylines and thinned for
// drawing. The display draws a selection's outline with them.

#include "datastorage/DataChannel.h"
#include "datastorage/Rect.h"

#include <cstdint>
#include <vector>

namespace Vorla {
namespace DataStorage {

// One edge between inside and outside pixels. Horizontal segments run left
// to right, vertical ones top to bottom; a point segment has equal ends.
struct EdgeSegment {
    int32_t x0, y0, x1, y1;
    // Bit 0: the segment lies on the far side of its inside pixels (right
    // or bottom edge) and is moved by -1 onto them when polylines are made;
    // bit 1: that move's axis (0 x, 1 y); EdgeUsed while linking.
    int32_t kind;
};

// A polyline vertex, or a separator record opening a polyline: x is
// SeparatorX, y the index one past the polyline's last vertex, flags
// SeparatorFlag. A vertex's flags are the kind of the segment that starts
// there (for the last vertex: of the one that ends there).
struct OutlineVertex {
    int32_t x, y, flags;
};

constexpr int32_t EdgeMoveToInside = 1;
constexpr int32_t EdgeMoveAlongY = 2;
constexpr int32_t EdgeUsed = 0x40000000;
constexpr int32_t SeparatorX = -777;
constexpr int32_t SeparatorFlag = int32_t(0x80000000u);

// Traces rect (clipped to the channel) of an 8-bit channel into out
// (emptied first). A pixel is inside when its value is above the low byte
// of threshold, both unsigned. Outlines are closed along the channel's
// border and cut at rect's border when rect is smaller. Uniform tiles are
// tested by their one value. A channel of another type gives no segments.
void traceOutline(const DataChannel& channel, const IRect& rect, int32_t threshold, std::vector<EdgeSegment>& out);

// Links the segments into closed polylines (a separator, then the path's
// vertices, the first repeated at the end) and moves far edges onto their
// inside pixels. Returns the number of polylines.
int outlineToPolylines(std::vector<EdgeSegment>& segments, std::vector<OutlineVertex>& out);

// Thins each polyline of in (count of them, or all when count <= 0) into
// out (emptied first): a run of vertices within one pixel of the chord
// between its ends keeps only its first vertex; longer runs are split at
// their middle index. The last vertex is always kept; a polyline of a
// single vertex is dropped. Returns the number of polylines written.
int simplifyPolylines(std::vector<OutlineVertex>& out, const std::vector<OutlineVertex>& in, int count);

} // namespace DataStorage
} // namespace Vorla
