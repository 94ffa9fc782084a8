#pragma once
// The zoom tool: a click zooms in one ladder step about the pointer (out
// with Alt), a drag draws a rectangle (its moving corner snapping to the
// image's and the selection's edges) that is then fitted into the view, a
// press held for half a second zooms continuously, and Control turns the
// tool into the hand for as long as the button stays down.
//
// It works in both image views and acts on them only through the image
// window's operations. GUI thread only.

#include "dataview/AbstractTool.h"
#include "dataview/ViewToolSupport.h"
#include "datastorage/Rect.h"
#include "gpu/Decoration.h"
#include "gpu/Geometry.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>

#include <cstdint>

namespace Vorla {
namespace GPU {
class FastViewport;
}
namespace DataView {

class ZoomTool : public QObject, public AbstractTool {
    Q_OBJECT
public:
    ZoomTool();
    ~ZoomTool() override;

    void Attach(ImageWindow* imageWindow) override;
    void Detach() override;
    int ViewportMask() override { return 3; }
    void UpdateCursor(ToolCursorState state) override;
    void OnImageZoomed(double imageZoom) override;
    void OnViewportMoved(GPU::DPoint) override {}
    void OnViewportSized(ISize) override {}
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

    bool IsPressed() const { return pressed; }
    bool IsZoomOut() const { return zoomOut; }
    bool IsPanning() const { return panning; }
    bool HasPanKey() const { return panKey; }
    bool IsHoldZooming() const { return holdTimer.isActive(); }
    // The fixed corner of the rectangle, in viewport pixels.
    GPU::DPoint PressPoint() const { return pressPoint; }
    GPU::Decoration& ZoomRect() { return zoomRect; }
    GPU::FastViewport* ZoomRectViewport() const { return zoomRectViewport.data(); }

private:
    bool zoomRectShown() const { return (zoomRect.flags() & GPU::Decoration::Shown) != 0; }
    // The viewport point p moved onto the nearest snap target.
    GPU::DPoint snapViewportPoint(const GPU::DPoint& p);
    // Hides the rectangle and the snap mark of a drag that ends or turns
    // into a pan.
    void dropRectangle();
    void disconnectZoomRect();
    void HoldDelayElapsed();
    void HoldZoomTick();

    bool pressed = false;
    bool zoomOut = false;
    bool panKey = false;
    bool panning = false;
    QPoint lastPos;
    IRect panStartRect;
    GPU::DPoint pressPoint;
    double pressZoom = 1.0;
    GPU::DPoint pressPivot;
    GPU::DPoint zoomAnchor;
    GPU::Decoration zoomRect;
    QPointer<GPU::FastViewport> zoomRectViewport;
    QTimer holdTimer;
    ViewToolCursors cursors{true};
};

} // namespace DataView
} // namespace Vorla
