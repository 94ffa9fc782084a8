/*
 * Turns mouse, key and timer events into pans and zooms of the attached window, with zoomMode
 * choosing between the two. A pan press stores the start position and pivot, each move computes
 * the pivot from them, and the release passes the starting visible rectangle to finishPan. A zoom
 * press stores the anchor and starts a delay; HoldDelayElapsed then starts holdTimer, whose ticks
 * zoom until the release. A release that comes before the timer runs makes one zoom step instead.
 * The pressed flag ties the steps together, and the move, release and timer handlers do nothing
 * without it.
 */
#include "dataview/MoveTool.h"

#include "dataview/ImageWindow.h"
#include "gpu/GPUWidget.h"

namespace Vorla {
namespace DataView {

MoveTool::MoveTool()
{
    setUpHoldTimer(holdTimer);
    connect(&holdTimer, &QTimer::timeout, this, &MoveTool::HoldZoomTick);
}

MoveTool::~MoveTool() = default;

void MoveTool::Attach(ImageWindow* imageWindow)
{
    AbstractTool::Attach(imageWindow);
    UpdateCursor(ToolCursorEnter);
}

void MoveTool::Detach()
{
    // The press, the mode and the timer are cleared so that no tick goes on after the tool is
    // detached and the next Attach starts in pan mode.
    pressed = false;
    zoomMode = 0;
    holdTimer.stop();
    AbstractTool::Detach();
}

void MoveTool::UpdateCursor(ToolCursorState state)
{
    GPU::GPUWidget* gpu = cursorWidget(*this, state);
    if (!gpu)
        return;
    if (zoomMode != 0)
        gpu->SetCursor(cursors.zoomCursor(toolWindow->GetImageZoom(), zoomMode > 0));
    else
        gpu->SetCursor(pressed ? cursors.handClose : cursors.handOpen);
}

void MoveTool::OnImageZoomed(double /*imageZoom*/)
{
    // The zoom cursor is built from the current zoom and must be renewed with it; the hand cursors
    // do not depend on it.
    if (zoomMode != 0)
        UpdateCursor(ToolCursorEnter);
}

void MoveTool::OnMousePress(QPoint& pos, Qt::MouseButtons, Qt::KeyboardModifiers, Qt::MouseButton button,
                            bool* accepted, int64_t, const TabletSample*)
{
    if (button != Qt::LeftButton || !toolWindow || !toolWindow->HasImage())
        return;
    pressed = true;
    *accepted = true;
    lastPos = pos;
    if (zoomMode != 0) {
        zoomPressPoint = toDPoint(pos);
        zoomPressZoom = toolWindow->GetImageZoom();
        zoomPressPivot = toolWindow->GetImagePivot();
        zoomAnchor = toolWindow->MapViewportToImage(zoomPressPoint);
        // A release does not cancel this single shot, so HoldDelayElapsed looks at the state again
        // before it starts the timer.
        QTimer::singleShot(kHoldDelayMs, Qt::PreciseTimer, this, &MoveTool::HoldDelayElapsed);
        return;
    }
    panStartPos = pos;
    panStartPivot = toolWindow->GetImagePivot();
    panStartRect = truncatedVisibleRect(*toolWindow);
    UpdateCursor(ToolCursorEnter);
}

void MoveTool::OnMouseDblClick(QPoint& pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                               Qt::MouseButton button, bool* accepted, int64_t timeMs, const TabletSample* tablet)
{
    // Qt delivers the second press of a double click as this event alone. Without forwarding it,
    // pressed would stay false and a drag begun by that press would do nothing.
    OnMousePress(pos, buttons, modifiers, button, accepted, timeMs, tablet);
}

// The pan is absolute from the press, so a long drag gathers no error.
void MoveTool::OnMouseMove(QPoint& pos, Qt::MouseButtons, Qt::KeyboardModifiers, bool* accepted, int64_t,
                           const TabletSample*)
{
    if (!pressed || zoomMode != 0 || pos == lastPos || !toolWindow)
        return;
    *accepted = true;
    const GPU::DPoint scale = toolWindow->GetImageScale();
    if (scale.x > 0.0 && scale.y > 0.0) {
        // The pivot moves against the mouse, in image pixels: at scale 2 a drag of 10 pixels to
        // the right lowers pivot.x by 5. The check above keeps a zero scale out of the division.
        const GPU::DPoint pivot(panStartPivot.x + (panStartPos.x() - pos.x()) / scale.x,
                                panStartPivot.y + (panStartPos.y() - pos.y()) / scale.y);
        toolWindow->SetImagePivot(pivot, true);
    }
    lastPos = pos;
}

void MoveTool::OnMouseRelease(QPoint& pos, Qt::MouseButtons, Qt::KeyboardModifiers modifiers,
                              Qt::MouseButton button, bool* accepted, int64_t timeMs, const TabletSample* tablet)
{
    if (button != Qt::LeftButton || !pressed)
        return;
    if (zoomMode != 0) {
        pressed = false;
        *accepted = true;
        // A running timer means the hold has already zoomed, so the release only stops it.
        // Otherwise the press was a click and makes a single step.
        if (holdTimer.isActive())
            holdTimer.stop();
        else if (toolWindow)
            zoomStepAtPoint(*toolWindow, pos, zoomMode > 0);
        UpdateCursor(ToolCursorEnter);
        return;
    }
    // The release may come at a point no move event reported. This last move must run while
    // pressed is still true, or OnMouseMove would return at once.
    if (pos != lastPos)
        OnMouseMove(pos, Qt::LeftButton, modifiers, accepted, timeMs, tablet);
    pressed = false;
    *accepted = true;
    holdTimer.stop();
    if (toolWindow)
        finishPan(*toolWindow, panStartRect);
    UpdateCursor(ToolCursorEnter);
}

void MoveTool::OnWheel(QPoint&, Qt::MouseButtons, Qt::KeyboardModifiers, int, Qt::Orientation, bool* accepted,
                       int64_t)
{
    if (pressed)
        *accepted = true;
}

void MoveTool::OnKeyPress(int key, Qt::KeyboardModifiers, bool autoRepeat, bool* accepted, int64_t)
{
    if (autoRepeat)
        return;
    // Escape drops the press where it stands: the stored start pivot is not put back, and the
    // later button release is ignored because pressed is false.
    if (key == Qt::Key_Escape) {
        *accepted = true;
        zoomMode = 0;
        holdTimer.stop();
        pressed = false;
        UpdateCursor(ToolCursorEnter);
        return;
    }
    // The mode can only change between presses, so a pan under way is not turned into a zoom. With
    // Control already held, pressing Alt leaves the mode at 1.
    if ((key == Qt::Key_Control || key == Qt::Key_Alt) && !pressed && zoomMode == 0) {
        *accepted = true;
        zoomMode = key == Qt::Key_Control ? 1 : -1;
        UpdateCursor(ToolCursorEnter);
    }
}

void MoveTool::OnKeyRelease(int key, Qt::KeyboardModifiers, bool autoRepeat, bool* accepted, int64_t)
{
    if (autoRepeat)
        return;
    if (key == Qt::Key_Escape) {
        *accepted = true;
        return;
    }
    if ((key == Qt::Key_Control || key == Qt::Key_Alt) && zoomMode != 0) {
        *accepted = true;
        zoomMode = 0;
        holdTimer.stop();
        // A zoom press still held ends here: moves would otherwise pan from
        // the position of some earlier pan press.
        pressed = false;
        UpdateCursor(ToolCursorEnter);
    }
}

void MoveTool::HoldDelayElapsed()
{
    if (pressed && zoomMode != 0 && toolWindow)
        holdTimer.start();
}

void MoveTool::HoldZoomTick()
{
    if (!pressed || zoomMode == 0 || !toolWindow)
        return;
    holdZoomTick(*toolWindow, zoomMode > 0 ? kHoldStep : -kHoldStep, zoomAnchor, zoomPressPivot, zoomPressZoom);
}

} // namespace DataView
} // namespace Vorla
