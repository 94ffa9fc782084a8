/*
 * Turns the mask pixels above the threshold into polylines once per change and lays them out as
 * viewport vertices for a view. MarkDirty drops the geometry, a Build call traces the boundary
 * into the full vertex list, and UpdateView picks the full or the simplified list and fills the
 * buckets. The polyline records hold indices into the list in use, so they are rebuilt whenever
 * that list changes. Areas of buckets dropped by MarkDirty wait in the pending list until a region
 * call takes them.
 */
#include "gpu/MaskOutline.h"

#include "datastorage/ChannelId.h"
#include "datastorage/ChannelTransfer.h"
#include "datastorage/ChannelType.h"
#include "datastorage/DataChannel.h"
#include "datastorage/DataPyramid.h"
#include "datastorage/PixelPlane.h"

#include <algorithm>
#include <cmath>

namespace Vorla {
namespace GPU {

using DataStorage::ChannelId;
using DataStorage::DataChannel;
using DataStorage::OutlineVertex;

namespace {

// Pixels above this value are inside the mask.
constexpr int32_t kMaskThreshold = 127;
// Room reserved per polyline in a segment-list bucket.
constexpr size_t kReservePerPolyline = 30;

int lowestBit(uint32_t mask)
{
    // __builtin_ctz is undefined for 0, so an empty mask gives -1 instead. Binary 1100 gives 2.
    return mask ? __builtin_ctz(mask) : -1;
}

int bitCount(uint32_t mask)
{
    return __builtin_popcount(mask);
}

// Which channel of a plane or level carries the mask: gray, else the only
// channel, else the lowest alpha or extra channel when there are several of
// them, else the lowest image channel. -1: none.
int maskChannelId(uint32_t mask)
{
    if (mask & DataStorage::channelBit(DataStorage::ChannelId_Gray))
        return DataStorage::ChannelId_Gray;
    if (bitCount(mask) == 1)
        return lowestBit(mask);
    const uint32_t extras = mask & DataStorage::ChannelMask_Extra;
    if (bitCount(extras) >= 2)
        return lowestBit(extras);
    return lowestBit(mask & DataStorage::ChannelMask_Image);
}

bool movesAlongX(int32_t flags)
{
    return (flags & DataStorage::EdgeMoveToInside) && !(flags & DataStorage::EdgeMoveAlongY);
}

bool movesAlongY(int32_t flags)
{
    return (flags & DataStorage::EdgeMoveToInside) && (flags & DataStorage::EdgeMoveAlongY);
}

} // namespace

// ---------------------------------------------------------------------------
// Building

void cMaskOutline::dropBuckets()
{
    // The areas must be saved before the buckets go, else nothing would tell the next region where
    // the old outline has to be erased.
    for (const OutlineBucket& b : m_buckets)
        if (!b.bounds.isEmpty())
            m_pending.add(b.bounds);
    m_buckets.clear();
}

void cMaskOutline::clear()
{
    dropBuckets();
    // With the stored view reset, the next UpdateView for a view other than the default rectangle
    // gets past its early return, even when view and transform have not changed.
    m_viewRect = IRect();
    m_polylines.clear();
    m_activeList = 0;
    m_polylineCount = 0;
    m_simplifiedCount = 0;
    m_full.clear();
    m_simplified.clear();
}

void cMaskOutline::MarkDirty()
{
    m_dirty = 1;
    clear();
}

bool cMaskOutline::BuildFromPlane(const DataStorage::PixelPlane& plane)
{
    if (!m_dirty)
        return true;
    const int id = maskChannelId(plane.channelMask(DataStorage::ChannelMask_All));
    return BuildFromChannel(id > 0 ? plane.channel(ChannelId(id)) : nullptr);
}

bool cMaskOutline::BuildFromPyramid(DataStorage::DataPyramid& pyramid)
{
    if (!m_dirty)
        return true;
    const int id = maskChannelId(pyramid.channelMask(DataStorage::ChannelMask_All));
    // The pyramid's edit level is level 0, which channel() reads.
    return BuildFromChannel(id > 0 && pyramid.levelCount() > pyramid.editLevel() ? pyramid.channel(ChannelId(id))
                                                                                 : nullptr);
}

bool cMaskOutline::BuildFromChannel(const DataChannel* channel)
{
    if (!m_dirty)
        return true;
    clear();
    // The flag falls before the channel is looked at, so a null channel counts as a finished,
    // empty outline and is not tried again until MarkDirty.
    m_dirty = 0;
    if (!channel)
        return true;

    // Declared outside the branch because source may point to it until the trace is done. The
    // threshold of 127 is meant for 8-bit values.
    DataChannel converted;
    const DataChannel* source = channel;
    if (channel->type != DataStorage::ChannelType_UInt8) {
        converted = DataChannel(channel->size, DataStorage::ChannelType_UInt8);
        DataStorage::copyRect(converted, *channel, channel->size.rect(), IPoint(0, 0));
        source = &converted;
    }

    std::vector<DataStorage::EdgeSegment> segments;
    DataStorage::traceOutline(*source, source->size.rect(), kMaskThreshold, segments);
    if (!segments.empty()) {
        m_polylineCount = DataStorage::outlineToPolylines(segments, m_full);
        buildRecords(m_full);
    }
    return true;
}

void cMaskOutline::buildRecords(const std::vector<OutlineVertex>& list)
{
    // The list is a chain of blocks: a separator whose y is the index of the next separator, or
    // the list size at the end, then the vertices. A separator at 0 with y = 5 gives start 1 and
    // count 5 - 0 - 1 = 4; the next one at 5 with y = 9 gives start 6 and count 3.
    m_polylines.clear();
    const size_t size = list.size();
    size_t index = 0;
    int32_t previousEnd = 0;
    while (index < size) {
        const OutlineVertex& separator = list[index];
        // A y not beyond the index would keep the loop from advancing, and a y beyond the size
        // would read past the end. Records found up to here are kept.
        if (separator.x != DataStorage::SeparatorX || separator.y <= int32_t(index) || size_t(separator.y) > size)
            break;
        OutlinePolyline p;
        p.start = int32_t(index) + 1;
        p.count = separator.y - previousEnd - 1;
        if (p.count > 0) {
            int minX = list[size_t(p.start)].x, maxX = minX;
            int minY = list[size_t(p.start)].y, maxY = minY;
            for (int32_t k = 1; k < p.count; ++k) {
                const OutlineVertex& v = list[size_t(p.start + k)];
                minX = std::min(minX, v.x);
                maxX = std::max(maxX, v.x);
                minY = std::min(minY, v.y);
                maxY = std::max(maxY, v.y);
            }
            p.bounds = IRect(minX, minY, maxX + 1, maxY + 1);
        }
        if (p.bounds.x1 <= p.bounds.x0)
            p.bounds.x1 = p.bounds.x0 + 1;
        if (p.bounds.y1 <= p.bounds.y0)
            p.bounds.y1 = p.bounds.y0 + 1;
        m_polylines.push_back(p);
        previousEnd = separator.y;
        index = size_t(separator.y);
    }
}

const std::vector<OutlineVertex>& cMaskOutline::activeVertices() const
{
    return m_activeList == 1 ? m_simplified : m_full;
}

// ---------------------------------------------------------------------------
// Layout for a view

void cMaskOutline::UpdateView(const IRect& view, const IRect& clip, const DAffineTransform& transform)
{
    (void)clip;
    const DPoint origin = transform.map(DPoint(0.0, 0.0));
    const DPoint ux = transform.map(DPoint(1.0, 0.0));
    const DPoint uy = transform.map(DPoint(0.0, 1.0));
    const double sx = std::hypot(ux.x - origin.x, ux.y - origin.y);
    const double sy = std::hypot(uy.x - origin.x, uy.y - origin.y);
    const int32_t ox = roundHalfAway(origin.x);
    const int32_t oy = roundHalfAway(origin.y);
    if (view == m_viewRect && nearlyEqual(sx, m_scaleX) && nearlyEqual(sy, m_scaleY) && ox == m_offsetX
        && oy == m_offsetY)
        return;
    m_viewRect = view;
    m_scaleX = sx;
    m_scaleY = sy;
    m_offsetX = ox;
    m_offsetY = oy;

    // Far edges were pulled back by one mask pixel; shift them so that they
    // end up one viewport pixel inside the masked area at every zoom.
    const double c = std::max(std::fabs(sx), std::fabs(sy));
    // At scale 4 the shift is 1 - 1/4 = 0.75 mask pixels, or 3 of the 4 viewport pixels that the
    // edge was pulled back, so one is left. At 0.5 it is -1 and pulls the edge back by a further
    // half viewport pixel, which again makes one.
    const double d = std::fabs(c - 1.0) <= kTolerance ? 0.0 : 1.0 - 1.0 / c;
    // The negated test also catches a NaN in c. The view was stored above, so a repeated call with
    // the same arguments returns early.
    if (!(c > 0.0) || !std::isfinite(d)) {
        // A collapsed view shows no outline.
        dropBuckets();
        return;
    }

    if (c < 0.5) {
        // The simplified copy is made when first needed and kept until clear, so zooming back and
        // forth costs just a rebuild of the records, whose indices belong to one list.
        if (m_activeList != 1) {
            if (m_simplified.empty() && !m_full.empty())
                m_simplifiedCount = DataStorage::simplifyPolylines(m_simplified, m_full, m_polylineCount);
            m_activeList = 1;
            buildRecords(m_simplified);
        }
    } else if (m_activeList == 1) {
        m_activeList = 0;
        buildRecords(m_full);
    }

    const std::vector<OutlineVertex>& list = activeVertices();
    auto emitVertex = [&](const OutlinePolyline& p, int32_t k) {
        // The flags of a vertex describe the edge from it to the next vertex, so both ends of that
        // edge must shift alike. A corner between an edge moving along x and one moving along y
        // shifts in both.
        const OutlineVertex& v = list[size_t(p.start + k)];
        const int32_t previous = k > 0 ? list[size_t(p.start + k - 1)].flags : 0;
        double x = v.x;
        double y = v.y;
        if (movesAlongX(v.flags) || (k > 0 && movesAlongX(previous)))
            x += d;
        if (movesAlongY(v.flags) || (k > 0 && movesAlongY(previous)))
            y += d;
        const DPoint q = transform.map(DPoint(x, y));
        return FPoint{float(q.x), float(q.y)};
    };
    // The screen area of a polyline that takes part, else an empty rectangle.
    auto contribution = [&](const OutlinePolyline& p) {
        if (p.count <= 1)
            return IRect();
        const IRect visible = p.bounds.intersected(view);
        if (visible.isEmpty())
            return IRect();
        return outerPixels(transform.mapRect(DRect(visible)));
    };

    const int n = int(m_polylines.size());
    m_buckets.clear();
    if (n < kMaxBuckets) {
        m_buckets.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            const OutlinePolyline& p = m_polylines[size_t(i)];
            const IRect area = contribution(p);
            if (area.isEmpty())
                continue;
            OutlineBucket& b = m_buckets[size_t(i)];
            b.strip.reserve(size_t(p.count));
            for (int32_t k = 0; k < p.count; ++k)
                b.strip.push_back(emitVertex(p, k));
            b.flags = OutlineBucket::HasGeometry;
            b.bounds = area;
        }
        return;
    }

    m_buckets.resize(kMaxBuckets);
    // 120 polylines give 120 / 50 = 2.4, rounded up to 3 per bucket: buckets 0 to 39 take three
    // each and the last ten stay empty, as min holds both ends at 120.
    const int perBucket = int(std::ceil(float(n) / float(kMaxBuckets)));
    for (int j = 0; j < kMaxBuckets; ++j) {
        OutlineBucket& b = m_buckets[size_t(j)];
        const int first = std::min(n, j * perBucket);
        const int last = std::min(n, first + perBucket);
        b.segments.reserve(kReservePerPolyline * size_t(last - first));
        IRect bounds;
        for (int i = first; i < last; ++i) {
            const OutlinePolyline& p = m_polylines[size_t(i)];
            const IRect area = contribution(p);
            if (area.isEmpty())
                continue;
            // Several polylines can share the bucket, and a strip would join the end of one to the
            // start of the next. Separate pairs avoid that: 5 vertices become 4 segments, or 8
            // entries.
            FPoint previous = emitVertex(p, 0);
            for (int32_t k = 1; k < p.count; ++k) {
                const FPoint current = emitVertex(p, k);
                b.segments.push_back(previous);
                b.segments.push_back(current);
                previous = current;
            }
            bounds = bounds.united(area);
        }
        b.bounds = bounds;
        if (!b.segments.empty())
            b.flags = OutlineBucket::HasGeometry;
    }
}

// ---------------------------------------------------------------------------
// Areas

bool cMaskOutline::TakePendingArea(Detail::RectList& region, const IRect& clip)
{
    if (m_pending.isEmpty())
        return false;
    // What lies outside clip is lost, since the whole list is cleared below. The result is true
    // even if clipping leaves nothing.
    m_pending.clip(clip);
    if (region.isEmpty()) {
        region = m_pending;
    } else {
        for (const IRect& r : m_pending)
            region.add(r);
    }
    m_pending.clear();
    return true;
}

bool cMaskOutline::AddToRegion(Detail::RectList& region, const IRect& clip)
{
    bool added = TakePendingArea(region, clip);
    for (const OutlineBucket& b : m_buckets) {
        if (b.bounds.isEmpty())
            continue;
        const IRect r = b.bounds.intersected(clip);
        if (r.isEmpty())
            continue;
        region.add(r);
        added = true;
    }
    return added;
}

DRect cMaskOutline::GetBounds() const
{
    if (m_dirty)
        return DRect();
    IRect u;
    // Records with fewer than two vertices draw no line and are left out, as in the layout.
    for (const OutlinePolyline& p : m_polylines)
        if (p.count > 1 && !p.bounds.isEmpty())
            u = u.united(p.bounds);
    return DRect(u);
}

} // namespace GPU
} // namespace Vorla
