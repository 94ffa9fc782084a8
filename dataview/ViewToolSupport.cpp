/*
 * Shared cursor, zoom and pan helpers for tools that work on an image window. The zoom functions
 * change pivot and zoom together so that a chosen image point stays still on screen, one by single
 * steps and one by repeated timer ticks. The pan helper compares whole-pixel visible rectangles to
 * decide whether the window's update timer must be restarted.
 */
#include "dataview/ViewToolSupport.h"

#include "dataview/ImageWindow.h"
#include "gpu/GPUWidget.h"
#include "gpu/ZoomSteps.h"

#include <QTimer>

namespace Vorla {
namespace DataView {

namespace {

// Hot spots: the hands at the image centre, the magnifiers at the lens.
constexpr int kHandHotSpot = -1;
constexpr int kZoomHotSpot = 6;

} // namespace

ViewToolCursors::ViewToolCursors(bool magnifiersFirst)
{
    // Both branches load the same five cursors; only the order of the loadCursor calls differs.
    const auto hands = [this] {
        handOpen = loadCursor("HandOpen.png", kHandHotSpot, kHandHotSpot);
        handClose = loadCursor("HandClose.png", kHandHotSpot, kHandHotSpot);
    };
    if (magnifiersFirst) {
        zoomIn = loadCursor("ZoomIn.png", kZoomHotSpot, kZoomHotSpot);
        zoomOut = loadCursor("ZoomOut.png", kZoomHotSpot, kZoomHotSpot);
        zoomNone = loadCursor("ZoomNone.png", kZoomHotSpot, kZoomHotSpot);
        hands();
    } else {
        hands();
        zoomNone = loadCursor("ZoomNone.png", kZoomHotSpot, kZoomHotSpot);
        zoomIn = loadCursor("ZoomIn.png", kZoomHotSpot, kZoomHotSpot);
        zoomOut = loadCursor("ZoomOut.png", kZoomHotSpot, kZoomHotSpot);
    }
}

const QCursor& ViewToolCursors::zoomCursor(double zoom, bool in) const
{
    double minimum = 0.0;
    double maximum = 0.0;
    zoomMinimum(minimum);
    zoomMaximum(maximum);
    // At the limit in the wanted direction no further zoom is possible, so zoomNone is shown.
    if (in)
        return zoom < maximum ? zoomIn : zoomNone;
    return minimum < zoom ? zoomOut : zoomNone;
}

GPU::GPUWidget* cursorWidget(AbstractTool& tool, ToolCursorState state)
{
    ImageWindow* window = tool.GetWindow();
    GPU::GPUWidget* gpu = window ? window->GetGPUWidget() : nullptr;
    if (!gpu || (state == ToolCursorEnter && !tool.IsActive()))
        return nullptr;
    // Restoring is finished here; null tells the caller that there is no widget left to set a
    // cursor on.
    if (state == ToolCursorRestore) {
        gpu->ReapplyCursor();
        return nullptr;
    }
    return gpu;
}

void setUpHoldTimer(QTimer& timer)
{
    timer.setInterval(kHoldTickMs);
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(false);
}

bool zoomStepAtPoint(ImageWindow& window, const QPoint& p, bool zoomIn)
{
    const double z0 = window.GetImageZoom();
    const double z = zoomIn ? zoomStepUp(z0) : zoomStepDown(z0);
    // No further step in this direction: the view and its timer stay untouched.
    if (z == z0)
        return false;
    const GPU::DPoint a = window.MapViewportToImage(GPU::DPoint(p.x(), p.y()));
    const GPU::DPoint c = window.GetImagePivot();
    // Keeps image point a in place. From zoom 1 to 2, f is 0.5; with a at 100 and the pivot at 200
    // the new pivot is 150, and the screen offset stays (100 - 200) * 1 = (100 - 150) * 2 = -100.
    const double f = z0 / z;
    window.SetImagePivotZoom(GPU::DPoint(a.x + (c.x - a.x) * f, a.y + (c.y - a.y) * f), z, true);
    window.RestartUpdateTimer(false);
    return true;
}

void holdZoomTick(ImageWindow& window, double step, const GPU::DPoint& anchor, const GPU::DPoint& pressPivot,
                  double pressZoom)
{
    const double z0 = window.GetImageZoom();
    // The step is added on the slider's scale, not to the zoom factor itself.
    const double z = sliderPositionToZoom(zoomToSliderPosition(z0) + step);
    if (z == z0)
        return;
    // Worked out from the pivot and zoom at the press, not from the last tick, so rounding does
    // not build up over a long hold.
    const double f = pressZoom / z;
    window.SetImagePivotZoom(
        GPU::DPoint(anchor.x + (pressPivot.x - anchor.x) * f, anchor.y + (pressPivot.y - anchor.y) * f), z, true);
}

IRect truncatedVisibleRect(const ImageWindow& window)
{
    const GPU::DRect r = window.GetVisibleImageRect(true);
    // The casts cut towards zero, so 10.9 becomes 10 and -0.5 becomes 0.
    return IRect(int(r.x0), int(r.y0), int(r.x1), int(r.y1));
}

void finishPan(ImageWindow& window, IRect& panStartRect)
{
    // A drag that leaves the truncated rectangle unchanged restarts nothing and keeps panStartRect
    // as it was.
    if (truncatedVisibleRect(window) != panStartRect) {
        window.RestartUpdateTimer(false);
        panStartRect = IRect();
    }
}

} // namespace DataView
} // namespace Vorla
