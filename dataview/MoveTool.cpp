#include "dataview/MoveTool.h"

#include "dataview/ImageWindow.h"
#include "gpu/GPUWidget.h"
#include "gpu/ZoomSteps.h"

namespace Vorla {
namespace DataView {

namespace {

constexpr int kHoldTickMs = 40;

} // namespace

MoveTool::MoveTool()
    : handOpen(loadCursor("HandOpen.png", -1, -1)), handClose(loadCursor("HandClose.png", -1, -1)),
      zoomNone(loadCursor("ZoomNone.png", 6, 6)), zoomIn(loadCursor("ZoomIn.png", 6, 6)),
      zoomOut(loadCursor("ZoomOut.png", 6, 6))
{
    holdTimer.setInterval(kHoldTickMs);
    holdTimer.setTimerType(Qt::PreciseTimer);
}

MoveTool::~MoveTool() = default;

void MoveTool::Attach(ImageWindow* imageWindow)
{
    AbstractTool::Attach(imageWindow);
    UpdateCursor(ToolCursorEnter);
}

void MoveTool::Detach()
{
    pressed = false;
    zoomMode = 0;
    holdTimer.stop();
    AbstractTool::Detach();
}

void MoveTool::UpdateCursor(ToolCursorState state)
{
    if (state == ToolCursorEnter && !IsActive())
        return;
    ImageWindow* w = GetWindow();
    GPU::GPUWidget* widget = w ? w->GetGPUWidget() : nullptr;
    if (!widget)
        return;
    if (state == ToolCursorRestore) {
        widget->ReapplyCursor();
        return;
    }
    const double zoom = w->GetImageZoom();
    double limit = 0.0;
    if (zoomMode > 0) {
        zoomMaximum(limit);
        widget->SetCursor(zoom < limit ? zoomIn : zoomNone);
    } else if (zoomMode < 0) {
        zoomMinimum(limit);
        widget->SetCursor(limit < zoom ? zoomOut : zoomNone);
    } else {
        widget->SetCursor(pressed ? handClose : handOpen);
    }
}

IRect MoveTool::visibleRect() const
{
    const GPU::DRect r = GetWindow() ? GetWindow()->GetVisibleImageRect(true) : GPU::DRect();
    return IRect(int(r.x0), int(r.y0), int(r.x1), int(r.y1));
}

void MoveTool::OnMousePress(QPoint& pos, Qt::MouseButtons, Qt::KeyboardModifiers, Qt::MouseButton button,
                            bool* accepted, int64_t, const TabletSample*)
{
    ImageWindow* w = GetWindow();
    if (button != Qt::LeftButton || !w || !w->HasImage())
        return;
    pressed = true;
    *accepted = true;
    lastPos = pos;
    if (zoomMode != 0) {
        zoomPressPoint = GPU::DPoint(pos.x(), pos.y());
        zoomPressZoom = w->GetImageZoom();
        zoomPressPivot = w->GetImagePivot();
        zoomAnchor = w->MapViewportToImage(zoomPressPoint);
        return;
    }
    panStartPos = pos;
    panStartPivot = w->GetImagePivot();
    panStartRect = visibleRect();
    UpdateCursor(ToolCursorEnter);
}

void MoveTool::OnMouseDblClick(QPoint& pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                               Qt::MouseButton button, bool* accepted, int64_t timeMs, const TabletSample* tablet)
{
    OnMousePress(pos, buttons, modifiers, button, accepted, timeMs, tablet);
}

void MoveTool::OnMouseMove(QPoint& pos, Qt::MouseButtons, Qt::KeyboardModifiers, bool* accepted, int64_t,
                           const TabletSample*)
{
    ImageWindow* w = GetWindow();
    if (!pressed || zoomMode != 0 || pos == lastPos || !w)
        return;
    *accepted = true;
    const GPU::DPoint scale = w->GetImageScale();
    const QPoint d = panStartPos - pos;
    w->SetImagePivot(GPU::DPoint(panStartPivot.x + d.x() / scale.x, panStartPivot.y + d.y() / scale.y), true);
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
        holdTimer.stop();
        UpdateCursor(ToolCursorEnter);
        return;
    }
    if (pos != lastPos)
        OnMouseMove(pos, Qt::LeftButton, modifiers, accepted, timeMs, tablet);
    pressed = false;
    *accepted = true;
    holdTimer.stop();
    ImageWindow* w = GetWindow();
    if (w && visibleRect() != panStartRect) {
        w->RestartUpdateTimer(false);
        panStartRect = IRect();
    }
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
    if (key == Qt::Key_Escape) {
        *accepted = true;
        zoomMode = 0;
        holdTimer.stop();
        pressed = false;
        UpdateCursor(ToolCursorEnter);
    }
}

void MoveTool::OnKeyRelease(int key, Qt::KeyboardModifiers, bool autoRepeat, bool* accepted, int64_t)
{
    if (autoRepeat)
        return;
    if (key == Qt::Key_Escape)
        *accepted = true;
}

} // namespace DataView
} // namespace Vorla
