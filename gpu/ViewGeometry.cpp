/*
 * Keeps the view of a zoomed image as a zoom, a whole-pixel offset and a pivot, and maps points
 * and rectangles between image and viewport. Zoom and fit requests go through ApplyImagePivotZoom,
 * which settles the zoom and lets ApplyImagePivot place the offset; a target is only recorded
 * until ApplyTargetPivotZoom runs. The base image state gates the reports to the host: at 1
 * changes are notified and repainted, at 0 they are silent, and -1 marks an image waiting to be
 * shown.
 */
#include "gpu/ViewGeometry.h"

#include "gpu/ZoomSteps.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Vorla {
namespace GPU {

// With the range test z is clamped, then rounded to three decimals: 1.23456 becomes 1.235. Without
// it z is cut to six decimals, so a scale computed to fit a rectangle does not grow: 2/3 becomes
// 0.666666.
double quantizedZoom(double z, bool testZoomRange)
{
    if (testZoomRange) {
        double minimum = 0.0;
        double maximum = 0.0;
        DataView::zoomMinimum(minimum);
        DataView::zoomMaximum(maximum);
        if (z < minimum)
            return minimum;
        if (z > maximum)
            return maximum;
        return roundHalfAwayWhole(z * 1000.0) / 1000.0;
    }
    return std::trunc(z * 1000000.0) / 1000000.0;
}

namespace {

// One axis of ApplyImagePivot: the left (top) edge of the view in zoomed
// image pixels. An image no larger than the view is centred; a larger one
// is kept inside the view unless the axis is free.
double axisOffset(double pivot, double zoom, double zoomedSize, int viewSize, bool clamp)
{
    if (std::fabs(zoomedSize) <= kTolerance)
        return 0.0;
    const double t = double(viewSize) / 2.0;
    // At zoom 2 in a view of 800, pivot 500 gives 1000 - 400 = 600. With clamping, pivot 100 gives
    // -200 and is held at 0, while an image zoomed to 300 pixels gets 150 - 400 = -250, leaving
    // 250 pixels free on either side.
    double v = pivot * zoom - t;
    if (clamp) {
        if (zoomedSize <= double(viewSize))
            v = zoomedSize / 2.0 - t;
        else if (v < 0.0)
            v = 0.0;
        else
            v = std::min(v, zoomedSize - double(viewSize));
    }
    return roundHalfAwayWhole(v);
}

// The image coordinate at the centre of the visible stretch of one axis.
double axisCentre(double offset, int viewSize, double zoom)
{
    const double a = offset / zoom;
    double b = (double(viewSize) + offset) / zoom;
    if (a == b)
        b = nextUp(b);
    return (a + b) / 2.0;
}

bool isFinite(const DPoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

} // namespace

// ---------------------------------------------------------------------------
// Placement

ISize ViewGeometry::GetViewportSize() const
{
    return ISize(m_viewportRect.x1 - m_viewportRect.x0, m_viewportRect.y1 - m_viewportRect.y0);
}

QRect ViewGeometry::GetViewportMaxPos() const
{
    const ISize s = GetViewportSize();
    return QRect(QPoint(0, 0), QPoint(s.width - 1, s.height - 1));
}

void ViewGeometry::SetViewportRect(const IRect& rect)
{
    if (rect == m_viewportRect)
        return;
    m_viewportRect = rect;
    m_host.setFullRepaint();
    m_host.placeCaption();
    if (m_baseImageState != 1)
        return;
    // The view is re-applied silently; the widget repaints after a resize.
    m_baseImageState = 0;
    ApplyTargetPivotZoom();
    // Reporting is on again before the host hears of the new size, so a move started from that
    // call would be notified.
    m_baseImageState = 1;
    m_host.notifyViewportSized(GetViewportSize());
}

// ---------------------------------------------------------------------------
// Pivot and zoom

void ViewGeometry::ApplyImagePivot(DPoint pivot, bool testPivotChange)
{
    // A pivot that is no number cannot be placed; the view stays.
    if (!isFinite(pivot))
        return;
    const ISize view = GetViewportSize();
    const ISize base = m_host.baseImageSize();
    const double zx = m_currentZoom.x;
    const double zy = m_currentZoom.y;
    const double fx = double(base.width) * zx;
    const double fy = double(base.height) * zy;

    const double ox = axisOffset(pivot.x, zx, fx, view.width, m_splitOrientation != 1);
    const double oy = axisOffset(pivot.y, zy, fy, view.height, m_splitOrientation != -1);

    if (testPivotChange && nearlyEqual(ox, m_viewOffset.x) && nearlyEqual(oy, m_viewOffset.y))
        return;
    m_viewOffset = DPoint(ox, oy);

    // With a free axis the requested pivot stands on both axes; otherwise the
    // pivot is what the offset really shows.
    DPoint applied = pivot;
    // Clamping can shift the centre away from the request: at zoom 2 in a view of 800, pivot 100
    // ends at offset 0, which shows 0 to 400, so 200 is stored.
    if (m_splitOrientation == 0)
        applied = DPoint(axisCentre(ox, view.width, zx), axisCentre(oy, view.height, zy));
    m_targetPivot = applied;
    m_currentPivot = applied;

    if (m_baseImageState != 1)
        return;
    if (!applied.nearlyEquals(m_reportedPivot)) {
        m_reportedPivot = applied;
        m_host.notifyViewportMoved(m_currentPivot);
    }
    m_host.repaint(1);
}

void ViewGeometry::ApplyImagePivotZoom(DPoint pivot, DPoint zoom, bool testZoomRange)
{
    if (zoom.nearlyEquals(m_currentZoom)) {
        ApplyImagePivot(pivot, true);
        return;
    }
    // Only the x component counts from here on, since both axes get the same zoom. NaN and
    // infinity are dropped before they reach the stored zooms.
    if (!std::isfinite(zoom.x))
        return;
    const double z = quantizedZoom(zoom.x, testZoomRange);
    m_targetZoom = DPoint(z, z);
    double current = z;
    // The lower bound keeps the mappings from dividing by zero, which truncation yields for
    // 0.0000005. Values next to 1 snap to it: 0.9999995 is cut to 0.999999 and shown as exactly 1,
    // while the target keeps 0.999999.
    if (z < kTolerance)
        current = kTolerance;
    else if (z >= double(0.999999f) && z <= 1.000001)
        current = 1.0;
    m_currentZoom = DPoint(current, current);

    if (m_baseImageState == 1) {
        // The zoom is reported alone: the move that comes with it is not.
        m_baseImageState = 0;
        // The change test is off because the pivot can change while the offset does not: at offset
        // 0 in a view of 800, the centre is 200 at zoom 2 but 100 at zoom 4.
        ApplyImagePivot(pivot, false);
        m_baseImageState = 1;
        m_host.notifyImageZoomed(m_currentZoom.x);
        m_host.repaint(1);
    } else {
        ApplyImagePivot(pivot, false);
    }
}

// Records the pivot without moving the view. Clearing the reference size makes the next
// UpdateBaseImage take the pivot as it stands instead of rescaling it.
void ViewGeometry::SetTargetPivot(DPoint pivot)
{
    m_targetPivot = pivot;
    m_referenceSize = ISize(kNoReference, kNoReference);
}

void ViewGeometry::SetTargetPivotZoom(DPoint pivot, DPoint zoom)
{
    m_targetPivot = pivot;
    m_targetZoom = zoom;
    m_referenceSize = ISize(kNoReference, kNoReference);
}

bool ViewGeometry::IsTargetPending() const
{
    return !m_currentZoom.nearlyEquals(m_targetZoom) || !m_currentPivot.nearlyEquals(m_targetPivot);
}

void ViewGeometry::ApplyTargetPivotZoom()
{
    if (m_currentZoom.nearlyEquals(m_targetZoom))
        ApplyImagePivot(m_targetPivot, true);
    else
        ApplyImagePivotZoom(m_targetPivot, m_targetZoom, false);
}

void ViewGeometry::UpdateBaseImage()
{
    const ISize base = m_host.baseImageSize();
    // An empty image resets what is shown but leaves the target and reference size, so the next
    // image with pixels is still placed by them. The reported pivot becomes (-1, -1) so that a
    // later pivot at the origin counts as a move.
    if (base.width <= 0 || base.height <= 0) {
        m_currentZoom = DPoint(1.0, 1.0);
        m_viewOffset = DPoint(0.0, 0.0);
        m_currentPivot = DPoint(0.0, 0.0);
        m_reportedPivot = DPoint(-1.0, -1.0);
        m_host.notifySetBaseImage();
        return;
    }
    if (!m_host.isShown()) {
        // In state -1 SetViewportRect does not re-apply the view; the target waits for an
        // UpdateBaseImage call made once the host is shown.
        m_baseImageState = -1;
        return;
    }
    // A target pivot recorded for another size of the same image keeps
    // showing the same part of it.
    if (base != m_referenceSize) {
        if (m_referenceSize != ISize(kNoReference, kNoReference)) {
            // A target x of 500 recorded at width 1000 becomes 2000 at width 4000.
            m_targetPivot.x *= double(base.width) / double(m_referenceSize.width);
            m_targetPivot.y *= double(base.height) / double(m_referenceSize.height);
        }
        m_referenceSize = base;
    }
    m_baseImageState = 0;
    ApplyTargetPivotZoom();
    m_baseImageState = 1;
    m_host.notifySetBaseImage();
}

void ViewGeometry::FitImage2Viewport(bool testZoomRange)
{
    const ISize base = m_host.baseImageSize();
    FitRect2Viewport(IRect(0, 0, base.width, base.height), testZoomRange);
}

void ViewGeometry::FitRect2Viewport(const IRect& imageRect, bool testZoomRange)
{
    if (m_viewportRect.x1 <= m_viewportRect.x0 || m_viewportRect.y1 <= m_viewportRect.y0) {
        ResetImagePivotZoom();
        return;
    }
    const double rw = double(imageRect.x1) - double(imageRect.x0);
    const double rh = double(imageRect.y1) - double(imageRect.y0);
    if (std::fabs(rw) <= kTolerance && std::fabs(rh) <= kTolerance)
        return;
    // An inverted rectangle (a zoom rectangle wholly outside the image, once
    // clipped) has no scale that fits it.
    if (rw < 0.0 || rh < 0.0)
        return;
    const ISize view = GetViewportSize();
    const double inf = std::numeric_limits<double>::infinity();
    // A side of zero length gets an infinite scale, so the other side decides. A 400 x 100
    // rectangle in an 800 x 600 view gives 2 and 6; the smaller fits both sides.
    const double sx = rw == 0.0 ? inf : double(view.width) / rw;
    const double sy = rh == 0.0 ? inf : double(view.height) / rh;
    const double z = quantizedZoom(std::min(sx, sy), testZoomRange);
    const DPoint centre((double(imageRect.x0) + double(imageRect.x1)) / 2.0,
                        (double(imageRect.y0) + double(imageRect.y1)) / 2.0);
    ApplyImagePivotZoom(centre, DPoint(z, z), false);
}

void ViewGeometry::ResetImagePivotZoom()
{
    const ISize base = m_host.baseImageSize();
    if (base.width > 0 && base.height > 0)
        ApplyImagePivotZoom(DPoint(base.width / 2.0, base.height / 2.0), DPoint(1.0, 1.0), false);
    else
        ApplyImagePivotZoom(DPoint(0.0, 0.0), DPoint(1.0, 1.0), false);
}

DPoint ViewGeometry::GetZoomedImageSize() const
{
    const ISize base = m_host.baseImageSize();
    return DPoint(double(base.width) * m_currentZoom.x, double(base.height) * m_currentZoom.y);
}

// ---------------------------------------------------------------------------
// Mappings

DPoint ViewGeometry::offsetOf(const DataStorage::DataPyramid* source) const
{
    return source ? m_host.itemOffset(source) : DPoint();
}

// Widens a side only when its edges are exactly equal; an inverted side stays inverted.
void ViewGeometry::keepNonEmpty(DRect& r)
{
    if (r.x0 == r.x1)
        r.x1 = nextUp(r.x1);
    if (r.y0 == r.y1)
        r.y1 = nextUp(r.y1);
}

// The source's offset is in image pixels and is zoomed along with the point; the view offset is
// already in zoomed pixels. At zoom 2 and view offset 600, image x 500 lands on 400, and
// MapViewportToImage takes it back as (400 + 600) / 2.
DPoint ViewGeometry::MapImageToViewport(DPoint p, const DataStorage::DataPyramid* source) const
{
    const DPoint off = offsetOf(source);
    const double zx = m_currentZoom.x;
    const double zy = m_currentZoom.y;
    return DPoint(zx * p.x - m_viewOffset.x + zx * off.x, zy * p.y - m_viewOffset.y + zy * off.y);
}

DPoint ViewGeometry::MapViewportToImage(DPoint v, const DataStorage::DataPyramid* source) const
{
    const DPoint off = offsetOf(source);
    return DPoint((v.x + m_viewOffset.x) / m_currentZoom.x - off.x, (v.y + m_viewOffset.y) / m_currentZoom.y - off.y);
}

QPoint ViewGeometry::MapViewportToImagePixel(const QPoint& v, const DataStorage::DataPyramid* source) const
{
    const DPoint p = MapViewportToImage(DPoint(v.x(), v.y()), source);
    // Converting NaN or an out-of-range double to int is undefined, so NaN becomes 0 and large
    // values stop at the int limits. Truncation goes toward zero: -0.5 and 0.5 both give 0.
    auto toInt = [](double d) {
        if (!(d == d))
            return 0;
        d = std::trunc(d);
        if (d >= double(std::numeric_limits<int>::max()))
            return std::numeric_limits<int>::max();
        if (d <= double(std::numeric_limits<int>::min()))
            return std::numeric_limits<int>::min();
        return int(d);
    };
    return QPoint(toInt(p.x), toInt(p.y));
}

DRect ViewGeometry::MapImageRectToViewportRaw(const DRect& r, const DataStorage::DataPyramid* source) const
{
    const DPoint a = MapImageToViewport(DPoint(r.x0, r.y0), source);
    const DPoint b = MapImageToViewport(DPoint(r.x1, r.y1), source);
    return DRect(a.x, a.y, b.x, b.y);
}

DRect ViewGeometry::MapImageRectToViewport(const DRect& r, const DataStorage::DataPyramid* source) const
{
    DRect out = MapImageRectToViewportRaw(r, source);
    keepNonEmpty(out);
    return out;
}

IRect ViewGeometry::MapImageIRectToViewport(const IRect& r, const DataStorage::DataPyramid* source) const
{
    return MapImageRectToViewport(DRect(r), source).rounded();
}

DRect ViewGeometry::MapViewportRectToImage(const DRect& r, const DataStorage::DataPyramid* source) const
{
    const DPoint a = MapViewportToImage(DPoint(r.x0, r.y0), source);
    const DPoint b = MapViewportToImage(DPoint(r.x1, r.y1), source);
    DRect out(a.x, a.y, b.x, b.y);
    keepNonEmpty(out);
    return out;
}

DRect ViewGeometry::GetVisibleImageRect(const DataStorage::DataPyramid* source, bool clip) const
{
    const ISize view = GetViewportSize();
    const DRect r = MapViewportRectToImage(DRect(0.0, 0.0, view.width, view.height), source);
    if (!clip || r.isEmpty())
        return r;
    // With a source the coordinates are relative to it, so its own size bounds them. A view that
    // misses the image comes back inverted: x from -300 to -100 becomes 0 to -100.
    const ISize size = source ? m_host.sourceSize(source) : m_host.baseImageSize();
    return DRect(std::max(r.x0, 0.0), std::max(r.y0, 0.0), std::min(r.x1, double(size.width)),
                 std::min(r.y1, double(size.height)));
}

DRect ViewGeometry::GetSelectionBounds() const
{
    std::vector<SelectionExtent> items;
    m_host.selectionExtents(items);
    DRect u;
    for (const SelectionExtent& e : items) {
        if (e.bounds.isEmpty())
            continue;
        // Offsets bring the extents into base image coordinates before they are merged. The final
        // clip can leave an inverted rectangle when the selection lies outside the base image.
        u = u.united(DRect(e.bounds.x0 + e.offset.x, e.bounds.y0 + e.offset.y, e.bounds.x1 + e.offset.x,
                           e.bounds.y1 + e.offset.y));
    }
    if (u.isEmpty())
        return DRect();
    const ISize base = m_host.baseImageSize();
    return DRect(std::max(u.x0, 0.0), std::max(u.y0, 0.0), std::min(u.x1, double(base.width)),
                 std::min(u.y1, double(base.height)));
}

QPoint ViewGeometry::MapFromGlobal(const QPoint& global) const
{
    QPoint local;
    // A point the host cannot map is taken as local already; the viewport's origin is subtracted
    // either way.
    if (!m_host.mapFromGlobal(global, local))
        local = global;
    return local - QPoint(m_viewportRect.x0, m_viewportRect.y0);
}

} // namespace GPU
} // namespace Vorla
