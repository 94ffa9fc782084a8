/*
 * Runs one left-button press as a small state machine that ends as a zoom step, a fitted
 * rectangle, a continuous zoom or a pan. OnMousePress records the reference point, zoom and pivot,
 * OnMouseMove pans or stretches the rectangle, and OnMouseRelease picks the outcome from what is
 * active by then: hold timer, pan, no rectangle, rectangle. The pressed, panning, panKey and
 * zoomOut flags are shared by the mouse, key and timer handlers, so a key can change the mode in
 * the middle of a press. Whatever ends a press early must also hide the rectangle and stop the
 * hold timer.
 */
#include "dataview/ZoomTool.h"

#include "dataview/ImageWindow.h"
#include "gpu/FastViewport.h"
#include "gpu/GPUWidget.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace Vorla {
namespace DataView {

namespace {

// The decoration holds a single area under this id: the constructor adds it and every drag
// rewrites it.
constexpr int kZoomRectId = 1;
// A drag draws no rectangle until the pointer moved this far on an axis.
constexpr double kRectThreshold = 20.0;

} // namespace

ZoomTool::ZoomTool()
{
    setUpHoldTimer(holdTimer);
    connect(&holdTimer, &QTimer::timeout, this, &ZoomTool::HoldZoomTick);

    // The rectangle's outline is drawn with the moving hatch.
    zoomRect.Reset(8, false, 4, 1.0f);
    zoomRect.SetDefaultColor(QColor(Qt::white));
    // The far corner lies one before the near one, which is the form OnMouseMove's "x1 - 1.0"
    // gives a rectangle of zero size.
    zoomRect.AddArea(false, true, kZoomRectId, 0.0, 0.0, -1.0, -1.0);
    zoomRect.UpdateBounds();
}

ZoomTool::~ZoomTool()
{
    // The decoration is a member of this tool, so a viewport that outlives the tool must not stay
    // connected to it.
    disconnectZoomRect();
}

void ZoomTool::disconnectZoomRect()
{
    // The QPointer is null once the viewport has been destroyed, and then there is nothing to
    // disconnect from.
    if (zoomRectViewport && zoomRectViewport->IsConnected(&zoomRect))
        zoomRectViewport->DisconnectDecoration(&zoomRect);
    zoomRectViewport = nullptr;
}

void ZoomTool::Attach(ImageWindow* imageWindow)
{
    AbstractTool::Attach(imageWindow);
    if (GetActiveViewport())
        UpdateCursor(ToolCursorEnter);
}

void ZoomTool::Detach()
{
    // A drag cut short by the change of tool leaves no rectangle and no snap
    // mark behind, and no stale press for the next attachment.
    if (pressed) {
        dropRectangle();
        // A half-second shot still on its way finds this false in HoldDelayElapsed and starts
        // nothing.
        pressed = false;
    }
    panning = false;
    zoomOut = false;
    panKey = false;
    holdTimer.stop();
    disconnectZoomRect();
    AbstractTool::Detach();
}

void ZoomTool::UpdateCursor(ToolCursorState state)
{
    GPU::GPUWidget* gpu = cursorWidget(*this, state);
    if (!gpu)
        return;
    // The hand wins over the magnifier, and it closes only while the button is down.
    if (panning || panKey)
        gpu->SetCursor(pressed ? cursors.handClose : cursors.handOpen);
    else
        gpu->SetCursor(cursors.zoomCursor(toolWindow->GetImageZoom(), !zoomOut));
}

void ZoomTool::OnImageZoomed(double /*imageZoom*/)
{
    UpdateCursor(ToolCursorEnter);
}

GPU::DPoint ZoomTool::snapViewportPoint(const GPU::DPoint& p)
{
    // SnapPoint yields its offset in image coordinates, so the point goes to the image, is shifted
    // there and comes back to viewport pixels.
    GPU::DPoint image = toolWindow->MapViewportToImage(p);
    const GPU::DPoint offset = SnapPoint(image);
    image.x += offset.x;
    image.y += offset.y;
    return toolWindow->MapImageToViewport(image);
}

void ZoomTool::dropRectangle()
{
    HideSnapMark();
    zoomRect.Show(false);
}

void ZoomTool::OnMousePress(QPoint& pos, Qt::MouseButtons, Qt::KeyboardModifiers, Qt::MouseButton button,
                            bool* accepted, int64_t, const TabletSample*)
{
    if (button != Qt::LeftButton || !toolWindow || !toolWindow->HasImage())
        return;
    pressed = true;
    *accepted = true;
    // Releasing the button ends a pan but leaves panKey set, so with Control still held the next
    // press pans again from here.
    if (!panning)
        panning = panKey;
    // Every mode remembers the pointer, so that Control can turn a drag into
    // a pan that starts where the pointer is.
    lastPos = pos;
    if (panning) {
        panStartRect = truncatedVisibleRect(*toolWindow);
    } else {
        // Only a zoom-in press can grow a rectangle, so only its corner is snapped and cut to
        // whole pixels, such as 10.7 to 10. A zoom-out press keeps the plain pointer position.
        if (!zoomOut) {
            ResetSnap();
            GPU::DPoint p = toDPoint(pos);
            if (CanSnap())
                p = snapViewportPoint(p);
            pressPoint = GPU::DPoint(std::trunc(p.x), std::trunc(p.y));
        } else {
            pressPoint = toDPoint(pos);
        }
        // Zoom, pivot and anchor are taken once, before any tick changes the view, and each
        // HoldZoomTick works from these same values.
        pressZoom = toolWindow->GetImageZoom();
        pressPivot = toolWindow->GetImagePivot();
        zoomAnchor = toolWindow->MapViewportToImage(pressPoint);
        QTimer::singleShot(kHoldDelayMs, Qt::PreciseTimer, this, &ZoomTool::HoldDelayElapsed);
    }
    UpdateCursor(ToolCursorEnter);
}

void ZoomTool::OnMouseDblClick(QPoint& pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                               Qt::MouseButton button, bool* accepted, int64_t timeMs, const TabletSample* tablet)
{
    // Qt delivers the second press of a quick pair as a double click, so without this every other
    // fast click would be lost.
    OnMousePress(pos, buttons, modifiers, button, accepted, timeMs, tablet);
}

void ZoomTool::OnMouseMove(QPoint& pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers, bool* accepted, int64_t,
                           const TabletSample*)
{
    // The test is for equality, so a move with a second button also down is ignored.
    if (buttons != Qt::LeftButton || !pressed || !toolWindow)
        return;
    *accepted = true;
    if (panning) {
        // Incremental from the last position.
        if (pos == lastPos)
            return;
        const GPU::DPoint scale = toolWindow->GetImageScale();
        if (scale.x > 0.0 && scale.y > 0.0) {
            // Dividing by the scale turns viewport pixels into image pixels: at scale 2, a pointer
            // going from x 100 to 90 moves the pivot by +5, and the image follows the hand.
            const GPU::DPoint c = toolWindow->GetImagePivot();
            toolWindow->SetImagePivot(GPU::DPoint(c.x + (lastPos.x() - pos.x()) / scale.x,
                                                  c.y + (lastPos.y() - pos.y()) / scale.y),
                                      true);
        }
        lastPos = pos;
        return;
    }
    lastPos = pos;
    if (holdTimer.isActive() || zoomOut)
        return;

    GPU::DPoint p = toDPoint(pos);
    if (CanSnap())
        p = snapViewportPoint(p);
    const double dx = std::fabs(pressPoint.x - p.x);
    const double dy = std::fabs(pressPoint.y - p.y);
    // Reaching 20 pixels on one axis is enough, and a rectangle once shown keeps following the
    // pointer even when it shrinks below that.
    if (!zoomRectShown() && dx < kRectThreshold && dy < kRectThreshold)
        return;
    // The drag may go in any direction: pressed at (100, 100) with the pointer at (70, 140), the
    // corners are (70, 100) and (100, 140), and the area is set to 70, 100, 99, 139.
    const double x0 = std::min(p.x, pressPoint.x);
    const double y0 = std::min(p.y, pressPoint.y);
    const double x1 = x0 + dx;
    const double y1 = y0 + dy;

    GPU::FastViewport* active = GetActiveViewport();
    // The decoration is connected on the first drawn move and changes over when another viewport
    // has become active.
    if (active != zoomRectViewport.data()) {
        disconnectZoomRect();
        zoomRectViewport = active;
        if (active)
            active->ConnectDecoration(&zoomRect, 1);
    }
    zoomRect.BeginUpdate();
    zoomRect.SetArea(kZoomRectId, false, x0, y0, x1 - 1.0, y1 - 1.0);
    zoomRect.Show(true);
    zoomRect.EndUpdate();
}

void ZoomTool::OnMouseRelease(QPoint& pos, Qt::MouseButtons, Qt::KeyboardModifiers modifiers,
                              Qt::MouseButton button, bool* accepted, int64_t timeMs, const TabletSample* tablet)
{
    if (button != Qt::LeftButton || !pressed)
        return;
    // The last position still counts, so it is handled as a move first. This must come before
    // pressed is cleared, and the left button is passed explicitly because Qt's release event no
    // longer lists it.
    OnMouseMove(pos, Qt::LeftButton, modifiers, accepted, timeMs, tablet);
    pressed = false;
    *accepted = true;
    if (holdTimer.isActive()) {
        // The continuous zoom has already done its work, so this release adds no ladder step.
        holdTimer.stop();
        // The press may have caught an edge; its mark goes with the hold.
        HideSnapMark();
        return;
    }
    if (panning) {
        panning = false;
        if (toolWindow)
            finishPan(*toolWindow, panStartRect);
        UpdateCursor(ToolCursorEnter);
        HideSnapMark();
        return;
    }
    // Without a rectangle the press was a click, even if the pointer wandered a little; the step
    // is taken about the release position.
    if (!zoomRectShown()) {
        if (toolWindow && zoomStepAtPoint(*toolWindow, pos, !zoomOut))
            UpdateCursor(ToolCursorEnter);
        HideSnapMark();
        return;
    }
    const GPU::DRect r = zoomRect.GetViewBounds();
    if (!r.isEmpty() && toolWindow) {
        // Clipped to the image, widened to whole pixels. A rectangle wholly
        // outside the image clips to a negative extent, which the fit
        // leaves alone.
        const IRect image = toolWindow->MapImageRectToViewport(toolWindow->GetImageRect());
        // For example, 10.4 to 50.2 over an image spanning 20 to 100 clips to 20 to 50.2 and is
        // widened to 20 to 51.
        const double cx0 = std::max(r.x0, double(image.x0));
        const double cy0 = std::max(r.y0, double(image.y0));
        const double cx1 = std::min(r.x1, double(image.x1));
        const double cy1 = std::min(r.y1, double(image.y1));
        const IRect widened(int(std::floor(cx0)), int(std::floor(cy0)), int(std::ceil(cx1)), int(std::ceil(cy1)));
        toolWindow->FitRect2Viewport(toolWindow->MapViewportRectToImage(widened), true);
        toolWindow->RestartUpdateTimer(false);
    }
    zoomRect.Show(false);
    HideSnapMark();
}

void ZoomTool::OnWheel(QPoint& pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int delta,
                       Qt::Orientation, bool* accepted, int64_t timeMs)
{
    // The wheel matters only during a press that can snap. The move is then replayed at the same
    // position, so the rectangle is worked out again after the wheel amount was added.
    if (!pressed || panning || !CanSnap())
        return;
    AccumulateWheel(delta);
    OnMouseMove(pos, buttons, modifiers, accepted, timeMs, nullptr);
    *accepted = true;
}

void ZoomTool::OnKeyPress(int key, Qt::KeyboardModifiers, bool autoRepeat, bool* accepted, int64_t)
{
    if (autoRepeat)
        return;
    switch (key) {
    case Qt::Key_Alt:
        // Alt and Control exclude each other, and the one pressed first wins.
        if (panning || panKey)
            return;
        *accepted = true;
        // During a continuous zoom this reverses the direction from the next tick on, since
        // HoldZoomTick reads the flag each time.
        zoomOut = true;
        UpdateCursor(ToolCursorEnter);
        return;
    case Qt::Key_Control:
        if (zoomOut || holdTimer.isActive())
            return;
        *accepted = true;
        panKey = true;
        // A rectangle drag turns into a pan from where the pointer is.
        if (pressed && !panning) {
            dropRectangle();
            // The press was not a pan and stored no start rectangle, so it is taken now for
            // finishPan to compare with on release.
            if (toolWindow)
                panStartRect = truncatedVisibleRect(*toolWindow);
        }
        panning = true;
        UpdateCursor(ToolCursorEnter);
        return;
    case Qt::Key_Escape:
        if (!pressed)
            return;
        *accepted = true;
        dropRectangle();
        pressed = false;
        zoomOut = false;
        // Control may still be down, but its auto-repeats are ignored, so it must be pressed
        // afresh to pan again.
        panKey = false;
        panning = false;
        holdTimer.stop();
        UpdateCursor(ToolCursorEnter);
        return;
    default:
        return;
    }
}

void ZoomTool::OnKeyRelease(int key, Qt::KeyboardModifiers, bool autoRepeat, bool* accepted, int64_t)
{
    if (autoRepeat)
        return;
    if (key == Qt::Key_Alt && zoomOut) {
        *accepted = true;
        zoomOut = false;
        UpdateCursor(ToolCursorEnter);
    } else if (key == Qt::Key_Control && (panKey || panning)) {
        *accepted = true;
        panKey = false;
        // A pan in progress goes on until the button is released.
        if (!pressed)
            panning = false;
        UpdateCursor(ToolCursorEnter);
    }
}

void ZoomTool::HoldDelayElapsed()
{
    // The state is judged when the delay ends: a pan or a visible rectangle rules the hold out,
    // while a movement too short to draw one does not.
    if (pressed && !panning && !zoomRectShown() && toolWindow)
        holdTimer.start();
}

void ZoomTool::HoldZoomTick()
{
    if (!pressed || panning || zoomRectShown() || !toolWindow)
        return;
    // At 25 ticks a second the zoom moves by 0.05 of the slider scale per second, downward while
    // zoomOut is set.
    holdZoomTick(*toolWindow, zoomOut ? -kHoldStep : kHoldStep, zoomAnchor, pressPivot, pressZoom);
}

} // namespace DataView
} // namespace Vorla
