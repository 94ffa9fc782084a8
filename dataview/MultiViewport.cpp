/*
 * Keeps two views on one GPU widget showing the same part of their pictures, and places the line
 * between them. Requests for pivot and zoom go through applyPivotScale to the leading view; the
 * signals that view raises come back through FilterViewportSignal, which lets SyncViewports bring
 * the other view in line and then passes the news on. m_activeIndex names the view being driven,
 * so signals from the other one are dropped instead of echoing. While divided, both views form one
 * area whose centre is m_sharedPivot, in pixels of view 0's image, and each view's own pivot is
 * derived from it.
 */
#include "dataview/MultiViewport.h"

#include "dataview/ImageWindow.h"

#include "gpu/FastViewport.h"
#include "gpu/GPUWidget.h"
#include "gpu/ViewGeometry.h"
#include "gpu/ZoomSteps.h"

#include <QApplication>
#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Vorla {
namespace DataView {

using GPU::kTolerance;

namespace {

bool isFinite(const GPU::DPoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

bool nearZero(double v)
{
    return std::fabs(v) <= kTolerance;
}

// Per-axis quotient of two image sizes.
GPU::DPoint sizeRatio(const ISize& a, const ISize& b)
{
    // Callers check first that both views have an image, because an empty divisor would give
    // infinity or NaN and spoil every pivot and scale derived from it.
    return GPU::DPoint(double(a.width) / double(b.width), double(a.height) / double(b.height));
}

GPU::DPoint times(const GPU::DPoint& a, const GPU::DPoint& b)
{
    return GPU::DPoint(a.x * b.x, a.y * b.y);
}

GPU::DPoint over(const GPU::DPoint& a, const GPU::DPoint& b)
{
    return GPU::DPoint(a.x / b.x, a.y / b.y);
}

GPU::DPoint centreOf(const IRect& r)
{
    return GPU::DPoint((double(r.x0) + double(r.x1)) / 2.0, (double(r.y0) + double(r.y1)) / 2.0);
}

// The own-pivot shift of a view: where the combined centre lies against the
// view's centre, in image pixels at scale z.
GPU::DPoint centreShift(const IRect& combined, const ISize& size, const GPU::DPoint& z)
{
    // Example: in a view 400 wide whose combined rectangle runs from 0 to 1000, the centres are
    // 200 and 500. The 300 screen pixels between them are 150 image pixels at scale 2.
    const GPU::DPoint c = centreOf(combined);
    return GPU::DPoint((c.x - double(size.width) / 2.0) / z.x, (c.y - double(size.height) / 2.0) / z.y);
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

MultiViewport::MultiViewport(QObject* parent) : QObject(parent), m_splitterView(new FastViewport())
{
    m_splitterView->setObjectName(QStringLiteral("SplitterLine"));
    m_splitterView->setVisible(false);
    m_splitterDecoration.Reset(2, false, 4, 1.0f);
    // The line starts with zero length at the origin; SetSplitterRect gives it its real ends.
    m_splitterDecoration.AddLine(true, 1, 0.0, 0.0, 0.0, 0.0);
    m_splitterDecoration.UpdateBounds();
    m_splitterView->ConnectDecoration(&m_splitterDecoration);
}

// The views given to SetViewport are owned here, and deleting an empty slot's null does nothing.
// The decoration is a member and outlives the splitter view, so it is disconnected before that
// view is deleted.
MultiViewport::~MultiViewport()
{
    delete m_views[0].data();
    delete m_views[1].data();
    m_splitterView->DisconnectDecoration(&m_splitterDecoration);
    delete m_splitterView;
}

void MultiViewport::detachViews()
{
    for (FastViewport* v : {m_views[0].data(), m_views[1].data(), m_splitterView})
        if (v)
            v->SetGPUWidget(nullptr);
}

void MultiViewport::SetGPUWidget(GPU::GPUWidget* widget)
{
    if (widget == m_widget.data())
        return;
    if (m_widget) {
        detachViews();
        // Without this the old widget's destruction would later reach OnDestroyedGPU, which would
        // take the views off the new widget.
        m_widget->disconnect(this);
    }
    m_widget = widget;
    if (!widget)
        return;
    for (FastViewport* v : {m_views[0].data(), m_views[1].data(), m_splitterView})
        if (v)
            v->SetGPUWidget(widget);
    connect(widget, &GPU::GPUWidget::ResizeGPU, this, &MultiViewport::OnResizeGPU);
    connect(widget, &QObject::destroyed, this, &MultiViewport::OnDestroyedGPU);
}

void MultiViewport::OnDestroyedGPU()
{
    // Detaches directly rather than through SetGPUWidget(nullptr), which returns early if m_widget
    // already reads as null by the time the destroyed signal arrives.
    detachViews();
    m_widget = nullptr;
}

void MultiViewport::OnResizeGPU(int, int) {}

void MultiViewport::SetViewport(int index, FastViewport* view)
{
    if (index != 0 && index != 1)
        return;
    FastViewport* old = m_views[index].data();
    if (view == old)
        return;
    // One view serves in one place only: owning it twice would delete it twice.
    if (view && (view == m_views[1 - index].data() || view == m_splitterView))
        return;
    if (old) {
        old->SetGPUWidget(nullptr);
        // Deletion is deferred, so the old view lives on until the event loop runs again. Its
        // signals are cut now, while deleteLater lets a call that came from one of them return
        // into a live object.
        disconnect(old, nullptr, this, nullptr);
        old->deleteLater();
    }
    m_views[index] = view;
    if (!view)
        return;
    // Done before the connections below, so signals the view raises while it joins the widget do
    // not start a synchronisation.
    if (m_widget)
        view->SetGPUWidget(m_widget.data());
    connect(view, &FastViewport::SetBaseImage, this, &MultiViewport::OnSetBaseImage);
    connect(view, &FastViewport::ImageZoomed, this, &MultiViewport::OnImageZoomed);
    connect(view, &FastViewport::ViewportSized, this, &MultiViewport::OnViewportSized);
    connect(view, &FastViewport::ViewportMoved, this, &MultiViewport::OnViewportMoved);
    // Only view 0 is listened to for this signal: it leads, and OnEffectSchemeChanged copies its
    // background colour to view 1.
    if (index == 0)
        connect(view, &FastViewport::EffectSchemeChanged, this, &MultiViewport::OnEffectSchemeChanged);
}

MultiViewport::FastViewport* MultiViewport::GetViewport(int index) const
{
    return index == 0 || index == 1 ? m_views[index].data() : nullptr;
}

int MultiViewport::IndexOfViewport(const FastViewport* view) const
{
    // Without this check a null pointer would match an empty slot and be reported as view 0 or 1.
    if (!view)
        return kNoView;
    if (view == m_views[0].data())
        return 0;
    if (view == m_views[1].data())
        return 1;
    return kNoView;
}

void MultiViewport::SetSplitterRect(const IRect& line)
{
    // The end points below are relative to the splitter view itself, so only the length of the
    // rectangle enters them and not its position.
    m_splitterView->SetViewportRect(line);
    m_splitterDecoration.BeginUpdate();
    // Through the middle pixel of the line, end to end.
    if (m_splitDirection == SplitVertical)
        m_splitterDecoration.SetLine(1, 1.0, 0.0, 1.0, double(line.height()));
    else
        m_splitterDecoration.SetLine(1, 0.0, 1.0, double(line.width()), 1.0);
    m_splitterDecoration.EndUpdate();
}

// ---------------------------------------------------------------------------
// Mode

void MultiViewport::SetSplitType(SplitType type)
{
    if (type >= SplitSingle && type <= SplitSideBySide)
        m_splitType = type;
}

void MultiViewport::SetSplitDirection(SplitDirection direction)
{
    // The direction also serves as the index into m_dividerPosition, so an unknown value must not
    // get in.
    if (direction == SplitVertical || direction == SplitHorizontal)
        m_splitDirection = direction;
}

void MultiViewport::SetTabbedIndex(int index)
{
    if (index == 0 || index == 1)
        m_tabIndex = index;
}

MultiViewport::FastViewport* MultiViewport::GetTabbedViewport() const
{
    return m_views[m_tabIndex].data();
}

int MultiViewport::GetCurrentIndex() const
{
    // The tab decides only in tabs mode. In the other modes view 0 leads, whichever tab index is
    // stored.
    return m_splitType == SplitTabs ? m_tabIndex : 0;
}

double MultiViewport::GetDividerPosition() const
{
    return m_dividerPosition[m_splitDirection];
}

void MultiViewport::SetDividerPosition(double position)
{
    // Each direction keeps its own position, so changing the direction and back restores the
    // earlier one. Infinity and NaN are refused; the value is not limited to 0 to 1 here.
    if (std::isfinite(position))
        m_dividerPosition[m_splitDirection] = position;
}

// ---------------------------------------------------------------------------
// Views and the combined geometry

MultiViewport::FastViewport* MultiViewport::live(int i) const
{
    // Views count only while a widget is set. Most methods fetch them through here, so without a
    // widget they return their defaults or do nothing.
    if (!m_widget || (i != 0 && i != 1))
        return nullptr;
    return m_views[i].data();
}

MultiViewport::FastViewport* MultiViewport::current() const
{
    return live(GetCurrentIndex());
}

bool MultiViewport::hasImage(int i) const
{
    const FastViewport* v = live(i);
    return v && !v->GetBaseImageSize().isEmpty();
}

ISize MultiViewport::imageSize(int i) const
{
    const FastViewport* v = live(i);
    return v ? v->GetBaseImageSize() : ISize(0, 0);
}

// The master takes the divider position's share beside the line, on the
// right or bottom unless swapped; the view on the right or bottom sees the
// picture continued from the other one, so its component is negative.
double MultiViewport::component(int i) const
{
    // Example: at position 0.3 and not swapped, view 0 gets -0.3 and view 1 gets 0.7, so view 0
    // lies on the right or bottom. Swapped, they get 0.3 and -0.7. GetCombinedRect uses the sign
    // alone.
    const double p = GetDividerPosition();
    const double masterSign = m_swapped ? 1.0 : -1.0;
    if (i == 0)
        return masterSign * p;
    if (i == 1)
        return -masterSign * (1.0 - p);
    return 0.0;
}

ISize MultiViewport::combinedSize() const
{
    ISize c(0, 0);
    for (int i = 0; i < 2; ++i) {
        const FastViewport* v = live(i);
        if (!v)
            continue;
        const ISize s = v->GetViewportSize();
        // Sizes add up along the split and the larger one counts across it: side by side, 400x600
        // and 600x600 make 1000x600. The splitter's width is not part of the sum.
        const bool alongX = m_splitDirection == SplitVertical && component(i) != 0.0;
        const bool alongY = m_splitDirection == SplitHorizontal && component(i) != 0.0;
        c.width = alongX ? c.width + s.width : std::max(c.width, s.width);
        c.height = alongY ? c.height + s.height : std::max(c.height, s.height);
    }
    return c;
}

IRect MultiViewport::GetCombinedRect(int i, const ISize& size, const ISize& combined) const
{
    if (i != 0 && i != 1)
        return IRect();
    int ox = 0;
    int oy = 0;
    // The rectangle is in the view's own coordinates. The left or top view begins it at 0. A right
    // view 400 wide in a combined width of 1000 gets -600 - kSplitterWidth, because the other
    // view's 600 pixels and the splitter lie before it.
    if (component(i) < 0.0) {
        if (m_splitDirection == SplitVertical)
            ox = size.width - combined.width - kSplitterWidth;
        else
            oy = size.height - combined.height - kSplitterWidth;
    }
    return IRect(ox, oy, ox + combined.width, oy + combined.height);
}

IRect MultiViewport::combinedRect(int i) const
{
    const FastViewport* v = live(i);
    return v ? GetCombinedRect(i, v->GetViewportSize(), combinedSize()) : IRect();
}

MultiViewport::DPoint MultiViewport::masterOffset() const
{
    // Zero when view 0 is on the left or top, negative along the split otherwise. The mapping
    // methods use it to change between view 0's coordinates and those of the combined area.
    const IRect r = combinedRect(0);
    return DPoint(r.x0, r.y0);
}

// The shared pivot cannot pull the picture past the master image's edges,
// and a picture smaller than the combined view stays centred in it.
MultiViewport::DPoint MultiViewport::ClampSharedPivot(DPoint pivot, const ISize& size, const IRect& combined,
                                                      DPoint scale) const
{
    // Takes the pivot of the combined area and returns the pivot the single view needs. The limits
    // come from view 0's image, so for view 1 the callers pass view 0's scale and divide the
    // result by the ratio of the image sizes.
    const ISize image = imageSize(0);
    auto clampAxis = [](double p, double extent, double visible) {
        // Half of what is visible has to fit on either side of the pivot. With an extent of 1000
        // and 400 visible, p stays within 200 to 800; with 1500 visible, m is 500 and both limits
        // meet at the image centre.
        const double m = 0.5 * std::min(extent, visible);
        if (p < m)
            return m;
        if (p > extent - m)
            return extent - m;
        return p;
    };
    const DPoint clamped(clampAxis(pivot.x, double(image.width), double(combined.width()) / scale.x),
                         clampAxis(pivot.y, double(image.height), double(combined.height()) / scale.y));
    // The clamped point belongs at the centre of the combined area. Subtracting the shift gives
    // the image point at the centre of this view.
    const DPoint shift = centreShift(combined, size, scale);
    return DPoint(clamped.x - shift.x, clamped.y - shift.y);
}

// ---------------------------------------------------------------------------
// Queries

int MultiViewport::GetImageViewportIndex() const
{
    // The view of the stored tab index is preferred. In tabs mode the other view is not offered as
    // a substitute; in the other modes it is, if it has an image.
    if (hasImage(m_tabIndex))
        return m_tabIndex;
    if (m_splitType == SplitTabs)
        return kNoView;
    const int other = 1 - m_tabIndex;
    return hasImage(other) ? other : kNoView;
}

MultiViewport::DPoint MultiViewport::GetImagePivot() const
{
    const FastViewport* v = current();
    if (!v)
        return DPoint();
    return divided() ? m_sharedPivot : v->GetImagePivot();
}

MultiViewport::DPoint MultiViewport::GetImageScale() const
{
    const FastViewport* v = current();
    return v ? v->GetImageScale() : DPoint(1.0, 1.0);
}

double MultiViewport::GetImageZoom() const
{
    const FastViewport* v = current();
    if (!v)
        return 1.0;
    const DPoint s = v->GetImageScale();
    return divided() && m_splitDirection == SplitVertical ? s.y : s.x;
}

ISize MultiViewport::GetBaseImageSize() const
{
    const FastViewport* v = current();
    return v ? v->GetBaseImageSize() : ISize(0, 0);
}

IRect MultiViewport::GetImageRect() const
{
    const ISize s = GetBaseImageSize();
    return IRect(0, 0, s.width, s.height);
}

MultiViewport::DPoint MultiViewport::GetZoomedImageSize() const
{
    const FastViewport* v = current();
    return v ? v->GetZoomedImageSize() : DPoint();
}

ISize MultiViewport::GetViewportSize() const
{
    const FastViewport* v = current();
    if (!v)
        return ISize(0, 0);
    return divided() ? combinedSize() : v->GetViewportSize();
}

MultiViewport::DPoint MultiViewport::MapImageToViewport(DPoint p, bool ownCoordinates) const
{
    const FastViewport* v = current();
    if (!v)
        return DPoint();
    const DPoint r = v->MapImageToViewport(p, nullptr);
    // While divided, the result counts from the corner of the combined area: with an offset of
    // -600, x 10 in view 0 becomes 610. With ownCoordinates and tab index 0 it stays in view 0's
    // coordinates.
    if (!divided() || (ownCoordinates && m_tabIndex == 0))
        return r;
    const DPoint off = masterOffset();
    return DPoint(r.x - off.x, r.y - off.y);
}

MultiViewport::DPoint MultiViewport::MapViewportToImage(DPoint p, bool ownCoordinates) const
{
    const FastViewport* v = current();
    if (!v)
        return DPoint();
    // The inverse of the shift in MapImageToViewport: 610 with an offset of -600 goes back to 10.
    // It has to come before the view's mapping, which expects the view's own coordinates.
    if (divided() && !(ownCoordinates && m_tabIndex == 0)) {
        const DPoint off = masterOffset();
        p = DPoint(p.x + off.x, p.y + off.y);
    }
    return v->MapViewportToImage(p, nullptr);
}

MultiViewport::DRect MultiViewport::MapImageRectToViewport(const DRect& rect, bool ownCoordinates) const
{
    const FastViewport* v = current();
    if (!v)
        return DRect();
    const DRect r = v->MapImageRectToViewport(rect, nullptr);
    if (!divided() || (ownCoordinates && m_tabIndex == 0))
        return r;
    const DPoint off = masterOffset();
    return DRect(r.x0 - off.x, r.y0 - off.y, r.x1 - off.x, r.y1 - off.y);
}

MultiViewport::DRect MultiViewport::MapViewportRectToImage(const DRect& rect, bool ownCoordinates) const
{
    const FastViewport* v = current();
    if (!v)
        return DRect();
    DRect r = rect;
    if (divided() && !(ownCoordinates && m_tabIndex == 0)) {
        const DPoint off = masterOffset();
        r = DRect(r.x0 + off.x, r.y0 + off.y, r.x1 + off.x, r.y1 + off.y);
    }
    return v->MapViewportRectToImage(r, nullptr);
}

MultiViewport::DRect MultiViewport::GetVisibleImageRect(bool clip) const
{
    const FastViewport* v = current();
    if (!v)
        return DRect();
    DRect r;
    // Mapping the whole combined rectangle through view 0 also covers the part of the picture that
    // view 1 shows.
    if (divided())
        r = v->MapViewportRectToImage(DRect(combinedRect(0)), nullptr);
    else
        r = v->GetVisibleImageRect(nullptr, clip);
    if (!clip || r.isEmpty())
        return r;
    const ISize s = v->GetBaseImageSize();
    // The combined rectangle can reach past the image, for instance when a small picture is
    // centred in it. If it lies wholly outside, the clipped result is inverted, which
    // FitRect2Viewport handles.
    return DRect(std::max(r.x0, 0.0), std::max(r.y0, 0.0), std::min(r.x1, double(s.width)),
                 std::min(r.y1, double(s.height)));
}

MultiViewport::FastViewport* MultiViewport::ViewportAt(const QPoint& global, bool withSplitter) const
{
    // widgetAt names the topmost widget under the point, so a view covered there by another widget
    // or window is not reported.
    if (!m_widget || QApplication::widgetAt(global) != m_widget.data())
        return nullptr;
    auto contains = [&](FastViewport* v) {
        if (!v || !v->IsVisible())
            return false;
        const QPoint p = v->MapFromGlobal(global);
        const ISize s = v->GetViewportSize();
        return p.x() >= 0 && p.x() < s.width && p.y() >= 0 && p.y() < s.height;
    };
    for (int i = 0; i < 2; ++i)
        if (contains(live(i)))
            return live(i);
    // The splitter is tested last and only on request, so a view that contains the point wins over
    // it.
    if (withSplitter && contains(m_splitterView))
        return m_splitterView;
    return nullptr;
}

void MultiViewport::SetMouseTracking(bool enable)
{
    if (m_widget)
        m_widget->setMouseTracking(enable);
}

void MultiViewport::EmitSetBaseImage()
{
    emit SetBaseImage();
}

void MultiViewport::EmitViewportMoved()
{
    emit ViewportMoved(GetImagePivot());
}

// ---------------------------------------------------------------------------
// Pivot and zoom

void MultiViewport::applyPivotScale(DPoint pivot, DPoint scale, bool zoom, bool test)
{
    const int t = GetCurrentIndex();
    FastViewport* v = live(t);
    // A request made while some view is being driven is dropped. This keeps a receiver of the
    // views' signals from starting a second change in the middle of the first.
    if (!v || m_activeIndex != kNoView || !isFinite(pivot))
        return;
    // The scale the view will take decides how far the pivot may go; a
    // scale that no view can take changes nothing.
    DPoint z = v->GetImageScale();
    if (zoom) {
        if (!isFinite(scale))
            return;
        z = scale;
        if (test) {
            double minimum = 0.0;
            double maximum = 0.0;
            zoomMinimum(minimum);
            zoomMaximum(maximum);
            // A forecast of the scale the view will end up with, used only to limit the pivot; the
            // view is given the unclamped scale together with the test flag.
            z = DPoint(std::clamp(z.x, minimum, maximum), std::clamp(z.y, minimum, maximum));
        }
        if (z.x <= 0.0 || z.y <= 0.0)
            return;
    }

    const int previous = m_activeIndex;
    // From here on, signals from view t pass the filter and bring the other view in line, while
    // those of the other view are ignored. The former value is restored at the end.
    m_activeIndex = t;
    if (divided()) {
        FastViewport* master = live(0);
        const ISize size = master->GetViewportSize();
        const IRect combined = combinedRect(0);
        const DPoint own = ClampSharedPivot(pivot, size, combined, z);
        const DPoint shift = centreShift(combined, size, z);
        // Adding the shift to the clamped own pivot gives back the clamped shared one. It is
        // stored before the view is changed because the signals raised by that change make
        // SyncViewports place view 1 from m_sharedPivot.
        m_sharedPivot = DPoint(own.x + shift.x, own.y + shift.y);
        if (zoom)
            master->ApplyImagePivotZoom(own, scale, test);
        else
            master->ApplyImagePivot(own, test);
    } else {
        if (zoom)
            v->ApplyImagePivotZoom(pivot, scale, test);
        else
            v->ApplyImagePivot(pivot, test);
        // Read back from the view rather than copied from the request, so it holds the pivot the
        // view really has.
        m_sharedPivot = v->GetImagePivot();
    }
    m_activeIndex = previous;
}

void MultiViewport::SetImagePivotScale(DPoint imagePivot, DPoint imageScale, bool testZoomRange)
{
    applyPivotScale(imagePivot, imageScale, true, testZoomRange);
}

void MultiViewport::SetImagePivot(DPoint imagePivot, bool testPivotChange)
{
    // The scale passed here is a placeholder, which applyPivotScale does not read when zoom is
    // false.
    applyPivotScale(imagePivot, DPoint(), false, testPivotChange);
}

void MultiViewport::SetImageZoom(double imageZoom, bool testZoomRange)
{
    SetImagePivotScale(GetImagePivot(), DPoint(imageZoom, imageZoom), testZoomRange);
}

void MultiViewport::SetImagePivotZoom(DPoint imagePivot, double imageZoom, bool testZoomRange)
{
    SetImagePivotScale(imagePivot, DPoint(imageZoom, imageZoom), testZoomRange);
}

void MultiViewport::SetImageScale(DPoint imageScale, bool testZoomRange)
{
    SetImagePivotScale(GetImagePivot(), imageScale, testZoomRange);
}

void MultiViewport::Reset()
{
    const ISize s = GetBaseImageSize();
    const DPoint pivot = s.isEmpty() ? DPoint() : DPoint(s.width / 2.0, s.height / 2.0);
    // Scale 1 about the image centre, set without the range test. With no image the pivot is the
    // origin.
    SetImagePivotScale(pivot, DPoint(1.0, 1.0), false);
}

// ---------------------------------------------------------------------------
// Fits

void MultiViewport::fitZoom(DPoint pivot, double zoom, bool testZoomRange)
{
    // The caller's range flag is used up by quantizedZoom; the result is then set untested, so it
    // is not clamped a second time.
    const double z = GPU::quantizedZoom(zoom, testZoomRange);
    SetImagePivotScale(pivot, DPoint(z, z), false);
}

void MultiViewport::FitRect2Viewport(IRect imageRect, bool testZoomRange)
{
    const ISize view = GetViewportSize();
    // A view without width or height has no zoom that fits anything.
    if (nearZero(view.width) || nearZero(view.height))
        return;
    // Converting before subtracting keeps far-apart integer corners from overflowing.
    const double rw = double(imageRect.x1) - double(imageRect.x0);
    const double rh = double(imageRect.y1) - double(imageRect.y0);
    if (nearZero(rw) && nearZero(rh))
        return;
    // An inverted rectangle (a zoom rectangle wholly outside the image, once
    // clipped) has no scale that fits it: the view stays.
    if (rw < 0.0 || rh < 0.0)
        return;
    // A line fits along its length alone.
    const double inf = std::numeric_limits<double>::infinity();
    // Infinity takes a direction without length out of the minimum below. Both cannot be infinite,
    // since a single point has already returned. Example: a view of 1000x500 and a rectangle of
    // 200x200 give 5 and 2.5, so 2.5 is used.
    const double zx = nearZero(rw) ? inf : double(view.width) / rw;
    const double zy = nearZero(rh) ? inf : double(view.height) / rh;
    const DPoint centre((double(imageRect.x0) + double(imageRect.x1)) / 2.0,
                        (double(imageRect.y0) + double(imageRect.y1)) / 2.0);
    fitZoom(centre, std::min(zx, zy), testZoomRange);
}

void MultiViewport::Fit2Viewport(bool testZoomRange)
{
    const ISize s = GetBaseImageSize();
    // Without an image the rectangle is a single point, and FitRect2Viewport leaves the view
    // alone.
    FitRect2Viewport(IRect(0, 0, s.width, s.height), testZoomRange);
}

void MultiViewport::FitWidth2Viewport(bool testZoomRange)
{
    const ISize view = GetViewportSize();
    const ISize image = GetBaseImageSize();
    if (nearZero(view.width) || nearZero(image.width))
        return;
    fitZoom(DPoint(image.width / 2.0, image.height / 2.0), double(view.width) / double(image.width),
            testZoomRange);
}

void MultiViewport::FitHeight2Viewport(bool testZoomRange)
{
    const ISize view = GetViewportSize();
    const ISize image = GetBaseImageSize();
    if (nearZero(view.height) || nearZero(image.height))
        return;
    fitZoom(DPoint(image.width / 2.0, image.height / 2.0), double(view.height) / double(image.height),
            testZoomRange);
}

// The image covers the view: the axis that needs the larger zoom decides.
void MultiViewport::FitFilled2Viewport(bool)
{
    const ISize view = GetViewportSize();
    const ISize image = GetBaseImageSize();
    // Compares the two fitting zooms by cross products, so an empty image causes no division by
    // zero here. For a view of 1000x800 and an image of 2000x1000, 1600000 exceeds 1000000: the
    // height decides, and at zoom 0.8 the image is 1600 wide and covers the view.
    if (double(view.height) * double(image.width) > double(view.width) * double(image.height))
        FitHeight2Viewport(false);
    else
        FitWidth2Viewport(false);
}

// ---------------------------------------------------------------------------
// Keeping the views in line

void MultiViewport::SyncViewports(int k, int t, bool useTargets)
{
    // Carries the state of view k over to view t, or to the other view when t is kNoView. With
    // useTargets the intended pivots and zooms are read and written instead of those in effect.
    FastViewport* source = live(k);
    if (k == t || !source || !hasImage(k))
        return;
    const DPoint p = useTargets ? source->Geometry().GetTargetPivot() : source->GetImagePivot();
    const DPoint z = useTargets ? source->Geometry().GetTargetZoom() : source->GetImageScale();
    const ISize sourceImage = imageSize(k);
    for (int i = 0; i < 2; ++i) {
        if (i == k || (t != kNoView && i != t))
            continue;
        FastViewport* v = live(i);
        if (!v)
            continue;
        // Without an image there is no size ratio, so the source's values are set as they are, as
        // a target. ApplyPendingTargets leaves pending targets waiting until the view has an
        // image.
        if (!hasImage(i)) {
            v->SetTargetPivotZoom(p, z);
            continue;
        }
        // Example: a source image 4000 wide and another 2000 wide give h = 2. Scale 0.5 becomes 1
        // and pivot 3000 becomes 1500, so both views show the same part at the same size on
        // screen.
        const DPoint h = sizeRatio(sourceImage, imageSize(i));
        DPoint zi = times(z, h);
        DPoint pi = over(p, h);
        // While divided, the source's own pivot is not used: each view's pivot follows from the
        // shared one and its place in the combined area.
        if (divided()) {
            if (i == 1) {
                FastViewport* master = live(0);
                const DPoint m = useTargets ? master->Geometry().GetTargetZoom() : master->GetImageScale();
                const DPoint j = sizeRatio(imageSize(0), imageSize(1));
                // Clamped in pixels of view 0's image at view 0's scale, then divided by j to get
                // pixels of view 1's image. Both views thus obey the same limits and the picture
                // runs on across the splitter.
                pi = over(ClampSharedPivot(m_sharedPivot, v->GetViewportSize(), combinedRect(1), m), j);
                zi = times(j, m);
            } else {
                // View 0 is clamped at the scale it is about to take, not at the one it still has.
                pi = ClampSharedPivot(m_sharedPivot, v->GetViewportSize(), combinedRect(0), zi);
            }
        }
        if (useTargets)
            v->SetTargetPivotZoom(pi, zi);
        else
            v->ApplyImagePivotZoom(pi, zi, false);
    }
}

void MultiViewport::EnterDivided(int k)
{
    FastViewport* view = live(k);
    if (!view)
        return;
    if (k == 1 && hasImage(1) && hasImage(0)) {
        // The slave's picture at the master's image size: where the slave
        // looked and at what on-screen size.
        FastViewport* master = live(0);
        // Example: view 1 shows an image 1000 wide at scale 1 and view 0's image is 2000 wide, so
        // view 0 needs scale 0.5. A pivot of 300 in view 1 likewise becomes 600 below.
        const DPoint f = times(view->GetImageScale(), sizeRatio(imageSize(1), imageSize(0)));
        if (!f.nearlyEquals(master->GetImageScale()))
            master->SetTargetZoom(f);
        m_sharedPivot = times(view->GetImagePivot(), sizeRatio(imageSize(0), imageSize(1)));
        return;
    }
    m_sharedPivot = view->GetImagePivot();
}

void MultiViewport::LeaveDivided()
{
    FastViewport* master = live(0);
    if (master) {
        master->SetSplitOrientation(0);
        // The centre of the combined area becomes the centre of view 0 alone, so the point that
        // was in the middle stays there. View 1 gets the same point, converted to its own pixels
        // when both have images.
        master->SetTargetPivot(m_sharedPivot);
    }
    FastViewport* slave = live(1);
    if (!slave)
        return;
    slave->SetSplitOrientation(0);
    const DPoint scale = master ? master->GetImageScale() : DPoint(1.0, 1.0);
    if (hasImage(0) && hasImage(1)) {
        const DPoint c = sizeRatio(imageSize(0), imageSize(1));
        slave->SetTargetPivotZoom(over(m_sharedPivot, c), times(c, scale));
    } else {
        slave->SetTargetPivotZoom(m_sharedPivot, scale);
    }
}

void MultiViewport::SetDividedTarget(int i, const ISize& size, const IRect& combined)
{
    FastViewport* v = live(i);
    if (!v)
        return;
    if (i == 1 && hasImage(1) && hasImage(0)) {
        // View 1 depends on the target zoom of view 0, so a new zoom for view 0 must be set before
        // this is called for view 1. The size and the combined rectangle come from the caller, so
        // they may describe a layout the view does not have yet.
        const DPoint m = live(0)->Geometry().GetTargetZoom();
        const DPoint e = sizeRatio(imageSize(0), imageSize(1));
        v->SetTargetPivotZoom(over(ClampSharedPivot(m_sharedPivot, size, combined, m), e), times(e, m));
        return;
    }
    v->SetTargetPivot(ClampSharedPivot(m_sharedPivot, size, combined, v->Geometry().GetTargetZoom()));
}

void MultiViewport::ApplyPendingTargets()
{
    for (int i = 0; i < 2; ++i) {
        FastViewport* v = live(i);
        if (v && v->IsTargetPending() && hasImage(i))
            v->ApplyTargetPivotZoom();
    }
}

// ---------------------------------------------------------------------------
// The views' signals

int MultiViewport::senderIndex() const
{
    // sender() is meaningful only inside a slot that a signal has called; with no view as the
    // sender the result is kNoView.
    return IndexOfViewport(qobject_cast<FastViewport*>(sender()));
}

bool MultiViewport::FilterViewportSignal(int kind, int s)
{
    // A view being brought in line does not echo back.
    if (m_activeIndex != kNoView && s != m_activeIndex)
        return false;
    // In these modes the signal passes straight through and the other view is not adjusted.
    if (m_splitType == SplitSingle || m_splitType == SplitTabs)
        return true;
    if (kind == KindBaseImage) {
        // A new image synchronises everything at once, so smaller changes still noted are dropped.
        m_pendingFlags = 0;
        m_pendingIndex = kNoView;
        const int previous = m_activeIndex;
        m_activeIndex = s;
        SyncViewports(s, kNoView, false);
        m_activeIndex = previous;
        return true;
    }
    if (s == kNoView)
        return false;
    // A pending master change wins over the slave's.
    if (m_pendingIndex != 0)
        m_pendingIndex = s;
    m_pendingFlags |= kind;
    FlushPendingSync();
    return false;
}

void MultiViewport::FlushPendingSync()
{
    if (m_pendingIndex == kNoView)
        return;
    const int k = m_pendingIndex;
    const int flags = m_pendingFlags;
    // The notes are cleared before the work starts, so that a signal arriving during the
    // synchronisation begins with fresh ones and this change is not handled twice.
    m_pendingIndex = kNoView;
    m_pendingFlags = 0;
    const int previous = m_activeIndex;
    m_activeIndex = k;
    SyncViewports(k, kNoView, false);
    // Restored before the signals below go out. A receiver that sets a pivot or zoom in reply
    // would otherwise be turned away by applyPivotScale.
    m_activeIndex = previous;
    const FastViewport* v = live(k);
    if (!v)
        return;
    if (flags & KindZoomed)
        emit ImageZoomed(v->GetImageScale().x);
    if (flags & KindMoved)
        emit ViewportMoved(v->GetImagePivot());
    if (flags & KindSized)
        emit ViewportSized(v->GetViewportSize());
}

void MultiViewport::OnSetBaseImage()
{
    // While the counter is above zero the views' signals are dropped by this slot and the three
    // below, not stored for later.
    if (m_updateCounter > 0)
        return;
    const int s = senderIndex();
    // The same echo test as in the filter, needed already here because the divided case changes
    // views before the filter is asked.
    if (m_activeIndex != kNoView && s != m_activeIndex)
        return;
    if (divided()) {
        if (s == 0) {
            // The new picture takes the shared pivot, clamped to its edges.
            if (FastViewport* master = live(0))
                SetImagePivotScale(m_sharedPivot, master->GetImageScale(), true);
        } else if (s == 1) {
            m_pendingFlags = 0;
            m_pendingIndex = kNoView;
            const int previous = m_activeIndex;
            m_activeIndex = 0;
            // View 1's new image first takes its scale and pivot from view 0. Without this step
            // the filter's synchronisation below, which starts from view 1, would push the scale
            // of the new image onto view 0.
            SyncViewports(0, kNoView, false);
            m_activeIndex = previous;
        }
    }
    if (FilterViewportSignal(KindBaseImage, s))
        emit SetBaseImage();
}

void MultiViewport::OnImageZoomed(double imageZoom)
{
    if (m_updateCounter > 0)
        return;
    if (FilterViewportSignal(KindZoomed, senderIndex()))
        emit ImageZoomed(imageZoom);
}

void MultiViewport::OnViewportMoved(const DPoint& imagePivot)
{
    if (m_updateCounter > 0)
        return;
    if (FilterViewportSignal(KindMoved, senderIndex()))
        emit ViewportMoved(imagePivot);
}

void MultiViewport::OnViewportSized(const ISize& viewportSize)
{
    if (m_updateCounter > 0)
        return;
    if (FilterViewportSignal(KindSized, senderIndex()))
        emit ViewportSized(viewportSize);
}

void MultiViewport::OnEffectSchemeChanged(int effect)
{
    // Reads the slots directly instead of through live, so the colour is copied even when no
    // widget is set.
    FastViewport* master = m_views[0].data();
    FastViewport* slave = m_views[1].data();
    if (effect == GPU::EffectBackgroundColor && master && slave)
        slave->SetBackgroundColor(master->GetBackgroundColor());
    emit EffectSchemeChanged(effect);
}

// ---------------------------------------------------------------------------
// Repaints

void MultiViewport::EmitDefferedUpdate(bool clickOperation)
{
    if (!m_widget)
        return;
    // Only the image window keeps a deferred-update timer; under any other
    // parent there is nothing to restart.
    if (auto* window = qobject_cast<ImageWindow*>(m_widget->parent()))
        window->RestartUpdateTimer(clickOperation);
}

void MultiViewport::Repaint(int deferMS)
{
    for (int i = 0; i < 2; ++i)
        if (FastViewport* v = live(i))
            v->Repaint(deferMS);
    // The splitter view exists from construction on and needs no null check, but it is repainted
    // only while shown.
    if (m_splitterView->IsVisible())
        m_splitterView->Repaint(deferMS);
}

} // namespace DataView
} // namespace Vorla
