#pragma once
// The line geometry of a mask's animated outline. The boundary of the
// pixels above half intensity is traced once into closed polylines in mask
// pixels; for each view they are turned into viewport vertex lists, grouped
// into at most 50 buckets with their screen bounds, so that only buckets
// touching the update region are redrawn. Below half scale a simplified copy
// of the polylines is drawn instead.

#include "gpu/Geometry.h"

#include "datastorage/OutlineTrace.h"
#include "datastorage/RectList.h"

#include <cstdint>
#include <vector>

namespace Vorla {
namespace DataStorage {
class DataChannel;
class DataPyramid;
class PixelPlane;
} // namespace DataStorage

namespace GPU {

struct OutlinePolyline {
    int32_t start = 0; // first vertex after the separator
    int32_t count = 0;
    IRect bounds;      // minimum x, y to maximum x + 1, y + 1
};

struct OutlineBucket {
    enum Flag : int32_t {
        HasGeometry = 0x1,
        Drawn = 0x2, // set by the drawer
    };
    int32_t flags = 0;
    IRect bounds; // viewport pixels
    std::vector<FPoint> segments; // drawn as independent segments
    std::vector<FPoint> strip;    // drawn as one line strip
};

class cMaskOutline {
public:
    // Above this many polylines the outline collapses into this many
    // segment-list buckets.
    static constexpr int kMaxBuckets = 50;

    cMaskOutline() = default;

    // The mask changed: the polylines are rebuilt by the next Build call and
    // the old buckets' areas wait in the pending area.
    void MarkDirty();
    void MarkDirty(const void* source) { (void)source; MarkDirty(); }
    bool IsDirty() const { return m_dirty != 0; }

    // Each builds only while dirty and returns true once the outline is
    // current.
    bool BuildFromPlane(const DataStorage::PixelPlane& plane);
    bool BuildFromPyramid(DataStorage::DataPyramid& pyramid);
    bool BuildFromChannel(const DataStorage::DataChannel* channel);

    // Lays the outline out for a view: the visible rectangle in mask pixels
    // and the transform from mask pixels to viewport pixels. Nothing is done
    // while rectangle, scales and rounded origin stay the same.
    void UpdateView(const IRect& view, const IRect& clip, const DAffineTransform& transform);

    // Moves the pending area, clipped, into region.
    bool TakePendingArea(Detail::RectList& region, const IRect& clip);
    // The pending area, then every bucket's bounds, clipped, into region.
    bool AddToRegion(Detail::RectList& region, const IRect& clip);
    // Union of the polylines' bounds (mask pixels); zero while dirty.
    DRect GetBounds() const;

    std::vector<OutlineBucket>::iterator begin() { return m_buckets.begin(); }
    std::vector<OutlineBucket>::iterator end() { return m_buckets.end(); }
    const std::vector<OutlineBucket>& buckets() const { return m_buckets; }
    const std::vector<OutlinePolyline>& polylines() const { return m_polylines; }
    // 0 full vertex list, 1 simplified.
    int activeList() const { return m_activeList; }
    int polylineCount() const { return m_polylineCount; }
    int simplifiedPolylineCount() const { return m_simplifiedCount; }
    const Detail::RectList& pendingArea() const { return m_pending; }

private:
    void clear();
    void dropBuckets();
    void buildRecords(const std::vector<DataStorage::OutlineVertex>& list);
    const std::vector<DataStorage::OutlineVertex>& activeVertices() const;

    uint8_t m_dirty = 1;
    IRect m_viewRect;
    double m_scaleX = -1.0;
    double m_scaleY = -1.0;
    int32_t m_offsetX = 0;
    int32_t m_offsetY = 0;
    std::vector<OutlinePolyline> m_polylines;
    std::vector<OutlineBucket> m_buckets;
    int32_t m_activeList = 0;
    int32_t m_polylineCount = 0;
    int32_t m_simplifiedCount = 0;
    std::vector<DataStorage::OutlineVertex> m_full;
    std::vector<DataStorage::OutlineVertex> m_simplified;
    Detail::RectList m_pending;
};

} // namespace GPU
} // namespace Vorla
