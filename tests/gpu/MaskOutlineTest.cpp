// Mask outlines: tracing, per-view buckets, the view cache and pending areas.

#include "gpu/MaskOutline.h"

#include "datastorage/ChannelTransfer.h"
#include "datastorage/ChannelType.h"
#include "datastorage/DataChannel.h"
#include "datastorage/PixelPlane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Vorla;
using namespace Vorla::GPU;
using namespace Vorla::DataStorage;

namespace {

// A channel of the given size with rectangles of the given value.
DataChannel maskWith(ISize size, const std::vector<IRect>& blobs, ChannelType type = ChannelType_UInt8,
                     int value = 200)
{
    // The blobs are drawn in an 8-bit channel whatever type was asked for, because fillRect reads
    // the value through a pointer to one uint8_t here.
    DataChannel c(size, ChannelType_UInt8);
    for (const IRect& b : blobs) {
        const uint8_t v = uint8_t(value);
        c.fillRect(b, &v);
    }
    if (type == ChannelType_UInt8)
        return c;
    DataChannel other(size, type);
    // Another type gets the finished 8-bit mask by a converting copy over the whole area, so value
    // is always given on the 8-bit scale, also for a 16-bit mask.
    copyRect(other, c, c.size.rect(), IPoint(0, 0));
    return other;
}

// Blobs of 2 x 2 pixels, 3 pixels apart, count of them in rows of perRow.
std::vector<IRect> blobGrid(int count, int perRow)
{
    std::vector<IRect> out;
    for (int i = 0; i < count; ++i) {
        // With perRow 12, blob 13 has column 1 and row 1 and covers (3, 3)-(5, 5). One empty pixel
        // stays between neighbours, so each blob is traced as a polyline of its own.
        const int x = (i % perRow) * 3;
        const int y = (i / perRow) * 3;
        out.push_back(IRect(x, y, x + 2, y + 2));
    }
    return out;
}

// Looks at strips only, so it suits outlines with one bucket per polyline. Collapsed buckets keep
// their vertices in segments and would leave the result at -1e9.
float maxStripX(const cMaskOutline& o)
{
    float m = -1e9f;
    for (const OutlineBucket& b : o.buckets())
        for (const FPoint& p : b.strip)
            m = std::max(m, p.x);
    return m;
}

} // namespace

TEST(MaskOutline, StartsDirtyWithTheCacheKeyUnset)
{
    cMaskOutline o;
    EXPECT_TRUE(o.IsDirty());
    EXPECT_EQ(o.GetBounds(), DRect());
    EXPECT_EQ(o.activeList(), 0);
    EXPECT_TRUE(o.buckets().empty());
}

TEST(MaskOutline, MaskWithoutInsidePixelsHasNoOutline)
{
    cMaskOutline o;
    // 127 is not enough for a pixel to count as inside, while the 200 that maskWith uses by
    // default is.
    const DataChannel c = maskWith(ISize(20, 20), {IRect(2, 2, 8, 8)}, ChannelType_UInt8, 127);
    // Finding nothing to trace is still a successful build: it returns true and clears the dirty
    // state.
    EXPECT_TRUE(o.BuildFromChannel(&c));
    EXPECT_FALSE(o.IsDirty());
    EXPECT_EQ(o.polylineCount(), 0);
    o.UpdateView(IRect(0, 0, 20, 20), IRect(), DAffineTransform());
    EXPECT_TRUE(o.buckets().empty());
    EXPECT_EQ(o.GetBounds(), DRect());

    cMaskOutline none;
    // A null channel is accepted and gives the same result as a mask without inside pixels.
    EXPECT_TRUE(none.BuildFromChannel(nullptr));
    EXPECT_EQ(none.GetBounds(), DRect());
}

TEST(MaskOutline, OneBlobIsOneStrip)
{
    cMaskOutline o;
    const DataChannel c = maskWith(ISize(20, 20), {IRect(5, 6, 9, 9)});
    o.BuildFromChannel(&c);
    ASSERT_EQ(o.polylineCount(), 1);
    ASSERT_EQ(o.polylines().size(), 1u);
    // Bounds are half open like the blob's pixel rectangle: the last inside column is 8 and the
    // right bound is 9.
    EXPECT_EQ(o.polylines()[0].bounds, IRect(5, 6, 9, 9));
    EXPECT_EQ(o.GetBounds(), DRect(5, 6, 9, 9));

    // The view rectangle is in mask coordinates. The shift by (10, 20) puts the outline at y 26 to
    // 29, beyond the view's 20, and it is still laid out.
    o.UpdateView(IRect(0, 0, 20, 20), IRect(), DAffineTransform::scaling(1, 1, 10, 20));
    ASSERT_EQ(o.buckets().size(), 1u);
    const OutlineBucket& b = o.buckets()[0];
    EXPECT_EQ(b.flags, OutlineBucket::HasGeometry);
    EXPECT_TRUE(b.segments.empty());
    EXPECT_EQ(int(b.strip.size()), o.polylines()[0].count);
    // The bucket's bounds are in viewport pixels: 5 + 10, 6 + 20, 9 + 10 and 9 + 20.
    EXPECT_EQ(b.bounds, IRect(15, 26, 19, 29));

    // A view that misses the polyline leaves its bucket empty.
    o.UpdateView(IRect(10, 10, 20, 20), IRect(), DAffineTransform());
    // Buckets are laid out per polyline before visibility counts, so a missed polyline keeps its
    // slot and only lacks flags and vertices.
    ASSERT_EQ(o.buckets().size(), 1u);
    EXPECT_EQ(o.buckets()[0].flags, 0);
    EXPECT_TRUE(o.buckets()[0].strip.empty());
}

TEST(MaskOutline, FarEdgesLandOneViewportPixelInside)
{
    // Pixels 0-4 inside: the right edge at 5 was pulled back to 4.
    const DataChannel c = maskWith(ISize(10, 10), {IRect(0, 2, 5, 6)});
    struct Case {
        double zoom;
        float rightmost;
    };
    // The edge at 5 is scaled first and then moved in by one viewport pixel: 5 x 2 - 1 = 9, 5 x 1
    // - 1 = 4 and 5 x 0.25 - 1 = 0.25. Scaling the pulled back 4 instead would give 8 at zoom 2.
    const Case cases[] = {{2.0, 9.0f}, {1.0, 4.0f}, {0.25, 0.25f}};
    for (const Case& k : cases) {
        cMaskOutline o;
        o.BuildFromChannel(&c);
        o.UpdateView(IRect(0, 0, 10, 10), IRect(), DAffineTransform::scaling(k.zoom, k.zoom));
        EXPECT_FLOAT_EQ(maxStripX(o), k.rightmost) << k.zoom;
    }
}

TEST(MaskOutline, ManyPolylinesCollapseIntoFiftySegmentBuckets)
{
    const DataChannel many = maskWith(ISize(36, 30), blobGrid(120, 12));
    cMaskOutline o;
    o.BuildFromChannel(&many);
    ASSERT_EQ(o.polylineCount(), 120);
    o.UpdateView(IRect(0, 0, 36, 30), IRect(), DAffineTransform());
    // 120 polylines over 50 buckets round up to 3 in each, which fills 120 / 3 = 40 buckets. The
    // last ten exist but stay empty.
    ASSERT_EQ(o.buckets().size(), 50u);
    for (int j = 0; j < 50; ++j) {
        const OutlineBucket& b = o.buckets()[size_t(j)];
        EXPECT_TRUE(b.strip.empty());
        if (j < 40) {
            EXPECT_EQ(b.flags, OutlineBucket::HasGeometry) << j;
            EXPECT_FALSE(b.segments.empty()) << j;
            // Several separate polylines share a bucket, so their lines are stored as pairs of end
            // points. A single strip would join one blob to the next.
            EXPECT_EQ(b.segments.size() % 2, 0u);
        } else {
            EXPECT_EQ(b.flags, 0) << j;
            EXPECT_TRUE(b.bounds.isEmpty()) << j;
        }
    }
    // Bucket 0 holds blobs 0-2 of the first row.
    EXPECT_EQ(o.buckets()[0].bounds, IRect(0, 0, 8, 2));

    // 49 polylines are still few enough for a bucket and a strip each.
    const DataChannel fewer = maskWith(ISize(36, 30), blobGrid(49, 7));
    cMaskOutline p;
    p.BuildFromChannel(&fewer);
    p.UpdateView(IRect(0, 0, 36, 30), IRect(), DAffineTransform());
    ASSERT_EQ(p.buckets().size(), 49u);
    for (const OutlineBucket& b : p.buckets()) {
        EXPECT_EQ(b.flags, OutlineBucket::HasGeometry);
        EXPECT_FALSE(b.strip.empty());
        EXPECT_TRUE(b.segments.empty());
    }
}

TEST(MaskOutline, UnchangedViewIsNotRebuilt)
{
    const DataChannel c = maskWith(ISize(20, 20), {IRect(5, 6, 9, 9)});
    cMaskOutline o;
    o.BuildFromChannel(&c);
    const IRect view(0, 0, 20, 20);
    o.UpdateView(view, IRect(), DAffineTransform::scaling(2, 2, 10, 10));
    // Drawn serves as a marker here. A rebuild sets the flags back to HasGeometry alone, so the
    // marker survives only while the cached buckets are kept.
    o.begin()->flags |= OutlineBucket::Drawn;

    o.UpdateView(view, IRect(), DAffineTransform::scaling(2, 2, 10, 10));
    EXPECT_EQ(o.buckets()[0].flags & OutlineBucket::Drawn, OutlineBucket::Drawn);
    // Offsets are compared as whole pixels: 10.4 and 9.6 both round to 10, the offset already
    // cached. The different second rectangle does not force a rebuild either.
    o.UpdateView(view, IRect(0, 0, 5, 5), DAffineTransform::scaling(2, 2, 10.4, 9.6));
    EXPECT_EQ(o.buckets()[0].flags & OutlineBucket::Drawn, OutlineBucket::Drawn);
    // 10.6 rounds to 11, a real move by one pixel, so the buckets are made anew and the marker is
    // gone.
    o.UpdateView(view, IRect(), DAffineTransform::scaling(2, 2, 10.6, 10));
    EXPECT_EQ(o.buckets()[0].flags, OutlineBucket::HasGeometry);

    o.begin()->flags |= OutlineBucket::Drawn;
    // The offset is the one just cached; the change of the x scale from 2 to 2.1 is enough for a
    // rebuild.
    o.UpdateView(view, IRect(), DAffineTransform::scaling(2.1, 2, 10.6, 10));
    EXPECT_EQ(o.buckets()[0].flags, OutlineBucket::HasGeometry);
}

TEST(MaskOutline, SmallScalesDrawTheSimplifiedList)
{
    // A blob with a staircase edge, which simplification thins out.
    std::vector<IRect> steps;
    // Columns of height 4, 4, 4, 5, 5, 5 and so on up to 7 touch each other, so they trace as one
    // polyline with a step every three pixels.
    for (int i = 0; i < 12; ++i)
        steps.push_back(IRect(i, 0, i + 1, 4 + i / 3));
    const DataChannel c = maskWith(ISize(20, 20), steps);
    cMaskOutline o;
    o.BuildFromChannel(&c);
    ASSERT_EQ(o.polylineCount(), 1);
    // Taken as a copy, since polylines() shows the active list and the next UpdateView switches
    // it.
    const OutlinePolyline full = o.polylines()[0];

    o.UpdateView(IRect(0, 0, 20, 20), IRect(), DAffineTransform::scaling(0.4, 0.4));
    EXPECT_EQ(o.activeList(), 1);
    EXPECT_EQ(o.simplifiedPolylineCount(), 1);
    ASSERT_EQ(o.polylines().size(), 1u);
    EXPECT_LT(o.polylines()[0].count, full.count);
    // The strip is built from the list now active, so its vertex count is the reduced one.
    EXPECT_EQ(int(o.buckets()[0].strip.size()), o.polylines()[0].count);

    o.UpdateView(IRect(0, 0, 20, 20), IRect(), DAffineTransform());
    EXPECT_EQ(o.activeList(), 0);
    ASSERT_EQ(o.polylines().size(), 1u);
    // Simplification must leave the full list as it was: going back to scale 1 finds the same
    // start, count and bounds.
    EXPECT_EQ(o.polylines()[0].start, full.start);
    EXPECT_EQ(o.polylines()[0].count, full.count);
    EXPECT_EQ(o.polylines()[0].bounds, full.bounds);
}

TEST(MaskOutline, MarkDirtyReportsTheOldAreaOnce)
{
    const DataChannel c = maskWith(ISize(20, 20), {IRect(5, 6, 9, 9)});
    cMaskOutline o;
    o.BuildFromChannel(&c);
    o.UpdateView(IRect(0, 0, 20, 20), IRect(), DAffineTransform());
    // Copied before MarkDirty, which empties the buckets.
    const IRect old = o.buckets()[0].bounds;

    Detail::RectList first;
    EXPECT_TRUE(o.AddToRegion(first, IRect(0, 0, 100, 100)));
    EXPECT_EQ(first.bounds(), old);

    o.MarkDirty();
    EXPECT_TRUE(o.IsDirty());
    EXPECT_TRUE(o.buckets().empty());
    EXPECT_EQ(o.GetBounds(), DRect());
    // The region starts with an unrelated rectangle to show that the old area is added to it and
    // does not replace it.
    Detail::RectList region(IRect(50, 50, 60, 60));
    EXPECT_TRUE(o.AddToRegion(region, IRect(0, 0, 100, 100)));
    EXPECT_TRUE(region.intersects(old));
    EXPECT_TRUE(region.intersects(IRect(50, 50, 60, 60)));
    Detail::RectList again;
    // The AddToRegion call above already took the pending area. With no buckets left either, both
    // calls return false and leave the region untouched.
    EXPECT_FALSE(o.TakePendingArea(again, IRect(0, 0, 100, 100)));
    EXPECT_FALSE(o.AddToRegion(again, IRect(0, 0, 100, 100)));
    EXPECT_TRUE(again.isEmpty());
}

TEST(MaskOutline, PendingAreaIsClipped)
{
    const DataChannel c = maskWith(ISize(20, 20), {IRect(5, 6, 9, 9)});
    cMaskOutline o;
    o.BuildFromChannel(&c);
    o.UpdateView(IRect(0, 0, 20, 20), IRect(), DAffineTransform());
    o.MarkDirty();
    Detail::RectList region;
    // The clip ends at x 7, so of the old area (5, 6)-(9, 9) only the part up to 7 is reported.
    EXPECT_TRUE(o.TakePendingArea(region, IRect(0, 0, 7, 100)));
    EXPECT_EQ(region.bounds(), IRect(5, 6, 7, 9));
}

TEST(MaskOutline, SixteenBitMaskTracesLikeItsEightBitConversion)
{
    const std::vector<IRect> blobs = {IRect(1, 1, 6, 4), IRect(8, 2, 12, 9)};
    const DataChannel wide = maskWith(ISize(16, 16), blobs, ChannelType_UInt16);
    // The narrow mask is converted from the wide one, so both outlines start from the same
    // content.
    const DataChannel narrow(wide, ChannelType_UInt8);
    cMaskOutline a;
    cMaskOutline b;
    a.BuildFromChannel(&wide);
    b.BuildFromChannel(&narrow);
    // A fixed count of two keeps the comparison from passing on two empty outlines.
    ASSERT_EQ(a.polylineCount(), 2);
    ASSERT_EQ(a.polylines().size(), b.polylines().size());
    for (size_t i = 0; i < a.polylines().size(); ++i) {
        EXPECT_EQ(a.polylines()[i].count, b.polylines()[i].count);
        EXPECT_EQ(a.polylines()[i].bounds, b.polylines()[i].bounds);
    }
    EXPECT_EQ(a.GetBounds(), b.GetBounds());
}

TEST(MaskOutline, PlanesTraceTheirMaskChannel)
{
    struct Case {
        const char* name;
        uint32_t mask;
        ChannelId traced;
    };
    // The cases fix the order of choice: gray goes before alpha, alpha before an extra channel,
    // red before alpha, and a channel on its own is taken whatever it is.
    const Case cases[] = {
        {"gray beside alpha", channelBit(ChannelId_Gray) | channelBit(ChannelId_Alpha), ChannelId_Gray},
        {"alpha and extra", channelBit(ChannelId_Alpha) | channelBit(ChannelId_Extra1), ChannelId_Alpha},
        {"only channel", channelBit(ChannelId_Extra2), ChannelId_Extra2},
        {"colour and alpha", channelBit(ChannelId_Red) | channelBit(ChannelId_Green) | channelBit(ChannelId_Alpha),
         ChannelId_Red},
    };
    for (const Case& k : cases) {
        PixelPlane plane(k.mask, ChannelType_UInt8, ISize(20, 20), CMM::cProfile::ptr_t());
        // Each channel holds a blob at its own place.
        for (ChannelId id = 1; id <= 17; ++id) {
            // Ids the plane does not hold give null and are skipped.
            if (DataChannel* ch = plane.channelForWrite(id)) {
                const uint8_t v = 255;
                // The blob's x equals the channel id, so the outline's left bound tells which
                // channel was traced. Id 17 ends at 18 and still fits the width of 20.
                ch->fillRect(IRect(id, 0, id + 1, 2), &v);
            }
        }
        cMaskOutline o;
        EXPECT_TRUE(o.BuildFromPlane(plane));
        EXPECT_EQ(o.GetBounds(), DRect(k.traced, 0, k.traced + 1, 2)) << k.name;
        // While the outline is current the plane is not read again.
        EXPECT_TRUE(o.BuildFromPlane(PixelPlane()));
        // Tracing the empty plane would have emptied the bounds, so their staying the same shows
        // that the call returned early.
        EXPECT_EQ(o.GetBounds(), DRect(k.traced, 0, k.traced + 1, 2)) << k.name;
    }
    cMaskOutline empty;
    // A dirty outline does take in an empty plane: the build succeeds with no outline and is then
    // current.
    EXPECT_TRUE(empty.BuildFromPlane(PixelPlane()));
    EXPECT_FALSE(empty.IsDirty());
    EXPECT_EQ(empty.GetBounds(), DRect());
}

TEST(MaskOutline, CollapsedViewShowsNoOutline)
{
    const DataChannel c = maskWith(ISize(20, 20), {IRect(5, 6, 9, 9)});
    cMaskOutline o;
    o.BuildFromChannel(&c);
    o.UpdateView(IRect(0, 0, 20, 20), IRect(), DAffineTransform());
    const IRect old = o.buckets()[0].bounds;
    // A scale of zero leaves no area to draw on. The buckets are dropped, but the area they
    // covered becomes pending so that it can be repainted.
    o.UpdateView(IRect(0, 0, 20, 20), IRect(), DAffineTransform::scaling(0, 0));
    EXPECT_TRUE(o.buckets().empty());
    Detail::RectList region;
    EXPECT_TRUE(o.TakePendingArea(region, IRect(0, 0, 100, 100)));
    EXPECT_EQ(region.bounds(), old);
    // A later real view lays the outline out again, with finite vertices.
    o.UpdateView(IRect(0, 0, 20, 20), IRect(), DAffineTransform::scaling(0.5, 0.5));
    // The collapsed view must not stick: the same outline gets its bucket back without being built
    // again.
    ASSERT_EQ(o.buckets().size(), 1u);
    for (const FPoint& p : o.buckets()[0].strip)
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}
