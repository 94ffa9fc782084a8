#pragma once
// The hand tool: a left drag pans the view, absolutely from the press so
// that no error builds up over a long drag. The image window keeps one as
// the temporary tool of the Space key. GUI thread only.

#include "dataview/AbstractTool.h"

#include <QCursor>
#include <QObject>
#include <QTimer>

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
    void OnMousePress(QPoint& pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                      Qt::MouseButton button, bool* accepted, int64_t timeMs, const TabletSample* tablet) override;
    void OnMouseDblClick(QPoint& pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                         Qt::MouseButton button, bool* accepted, int64_t timeMs, const TabletSample* tablet) override;
    void OnMouseRelease(QPoint& pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                        Qt::MouseButton button, bool* accepted, int64_t timeMs, const TabletSample* tablet) override;
    void OnMouseMove(QPoint& pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, bool* accepted,
                     int64_t timeMs, const TabletSample* tablet) override;
    void OnWheel(QPoint& pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int delta,
                 Qt::Orientation orientation, bool* accepted, int64_t timeMs) override;
    void OnKeyPress(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat, bool* accepted,
                    int64_t timeMs) override;
    void OnKeyRelease(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat, bool* accepted,
                      int64_t timeMs) override;

    bool IsPressed() const { return pressed; }
    int ZoomMode() const { return zoomMode; }

private:
    // The visible image rectangle, each coordinate truncated toward zero.
    IRect visibleRect() const;

    // 0 pan, +1 zoom in, -1 zoom out.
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
    QCursor handOpen;
    QCursor handClose;
    QCursor zoomNone;
    QCursor zoomIn;
    QCursor zoomOut;
};

} // namespace DataView
} // namespace Vorla
