#pragma once
// The hand tool: a left drag pans the view of both image views. While
// Control (zoom in) or Alt (zoom out) is held it becomes a click-to-zoom
// tool: a click steps the zoom ladder about the clicked point, a press held
// for half a second zooms continuously until the release.
//
// The image window keeps one as the temporary tool behind the Space key;
// the filter window builds one as a selectable tool. It acts on the view
// only through the window's operations. GUI thread only.

#include "dataview/AbstractTool.h"
#include "dataview/ViewToolSupport.h"
#include "datastorage/Rect.h"
#include "gpu/Geometry.h"

#include <QObject>
#include <QPoint>
#include <QTimer>

#include <cstdint>

namespace Vorla {
namespace DataView {

class MoveTool : public QObject, public AbstractTool {
    Q_OBJECT
public:
    MoveTool();
    ~MoveTool() override;

    void Attach(ImageWindow* imageWindow) override;
    void Detach() override;
    int ViewportMask() override { return 3; }
    void UpdateCursor(ToolCursorState state) override;
    void OnImageZoomed(double imageZoom) override;
    void OnMousePress(QPoint& pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, Qt::MouseButton button,
                      bool* accepted, int64_t timeMs, const TabletSample* tablet) override;
    void OnMouseDblClick(QPoint& pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                         Qt::MouseButton button, bool* accepted, int64_t timeMs, const TabletSample* tablet) override;
    void OnMouseRelease(QPoint& pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, Qt::MouseButton button,
                        bool* accepted, int64_t timeMs, const TabletSample* tablet) override;
    void OnMouseMove(QPoint& pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, bool* accepted,
                     int64_t timeMs, const TabletSample* tablet) override;
    void OnWheel(QPoint& pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int delta,
                 Qt::Orientation orientation, bool* accepted, int64_t timeMs) override;
    void OnKeyPress(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat, bool* accepted,
                    int64_t timeMs) override;
    void OnKeyRelease(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat, bool* accepted,
                      int64_t timeMs) override;

    // 0 pan, +1 zoom in, -1 zoom out.
    int32_t ZoomMode() const { return zoomMode; }
    bool IsPressed() const { return pressed; }
    // Whether the continuous zoom of a held press runs.
    bool IsHoldZooming() const { return holdTimer.isActive(); }

private:
    // One tick of the continuous zoom about the press position.
    void HoldZoomTick();
    // The half-second wait after a zoom press ended.
    void HoldDelayElapsed();

    int32_t zoomMode = 0;
    bool pressed = false;
    QPoint lastPos;
    QPoint panStartPos;
    GPU::DPoint panStartPivot;
    IRect panStartRect;
    GPU::DPoint zoomPressPoint;
    double zoomPressZoom = 1.0;
    GPU::DPoint zoomPressPivot;
    GPU::DPoint zoomAnchor;
    QTimer holdTimer;
    ViewToolCursors cursors{false};
};

} // namespace DataView
} // namespace Vorla
