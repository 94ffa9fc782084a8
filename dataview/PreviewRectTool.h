#pragma once
// The preview box of the filter window: a rectangle of image pixels over
// one view of the image window, inside which the filter window shows its
// live filtered preview. The user drags the rectangle elsewhere, or
// double-clicks outside it to centre it on the pointer; every finished move
// is reported once through effectRectChanged. While a button is held inside
// the rectangle the preview picture is hidden, so the image under it shows.
//
// Over the view the tool draws the preview picture, a marching-ants frame
// and, on rectangles large enough, corner brackets; in the navigator a
// dashed white frame around the same image area. While its view does not
// exist (the slave view before the window's first split), everything that
// needs the view does nothing. GUI thread only.

#include "dataview/AbstractTool.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/Rect.h"
#include "gpu/Decoration.h"
#include "gpu/FastViewport.h"
#include "gpu/Geometry.h"

#include <QCursor>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <cstdint>

namespace Vorla {
namespace DataView {

class PreviewRectTool : public QObject, public AbstractTool {
    Q_OBJECT
public:
    // What a press is doing.
    enum DragState : int32_t {
        DragIdle = 0,
        DragPressed = 1, // waiting for the drag distance
        DragMoving = 2,
    };

    // viewportIndex 1 works in the image window's slave view, any other
    // value in its master view.
    explicit PreviewRectTool(int viewportIndex, QObject* parent = nullptr);
    ~PreviewRectTool() override;

    // Sets the rectangle (image pixels, exclusive right and bottom) from
    // outside; never emits effectRectChanged. showPreview: whether a preview
    // picture already set stays visible. An empty rectangle only hides the
    // frame.
    void SetImageRect(const IRect& rect, bool showPreview);
    // A finished preview of exactly the rectangle, copied (the caller keeps
    // its plane); an empty plane removes the preview.
    void SetPreviewImage(const DataStorage::PixelPlane& picture);
    // Switches the rectangle on or off; switching off ends a drag, and with
    // clearRect the rectangle becomes empty.
    void SetActive(bool active, bool clearRect);

    // The current rectangle (x0, y0, x1, y1, exclusive ends).
    const IRect& GetImageRect() const { return rect; }
    // The rectangle last reported or set from outside.
    const IRect& GetReportedRect() const { return reportedRect; }
    bool GetActive() const { return active; }
    bool HasPreview() const { return hasPreview; }
    int32_t GetDragState() const { return dragState; }
    bool IsClickArmed() const { return clickArmed; }
    int viewportIndex() const { return viewportIdx; }
    // The view the tool works in; null while detached or while that view
    // does not exist.
    GPU::FastViewport* Viewport() const;
    GPU::Decoration& FrameDecoration() { return frame; }
    GPU::Decoration& NavigatorDecoration() { return navigatorFrame; }
    const QCursor& MoveCursor() const { return moveCursor; }

    // --- tool interface ----------------------------------------------------
    void Attach(ImageWindow* imageWindow) override;
    void Detach() override;
    void AttachNavigator(Navigator* nav) override;
    void DetachNavigator() override;
    int ViewportMask() override { return viewportIdx + 1; }
    void UpdateCursor(ToolCursorState state) override;
    void OnSplitModeChanged(int splitType) override;
    void OnTabbedIndexChanged(int tabIndex) override;
    void OnImageZoomed(double imageZoom) override;
    void OnViewportMoved(GPU::DPoint imagePivot) override;
    void OnViewportSized(ISize viewportSize) override;
    void OnNavigatorSized(ISize viewportSize) override;
    void OnMousePress(QPoint& pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, Qt::MouseButton button,
                      bool* accepted, int64_t timeMs, const TabletSample* tablet) override;
    void OnMouseRelease(QPoint& pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, Qt::MouseButton button,
                        bool* accepted, int64_t timeMs, const TabletSample* tablet) override;
    void OnMouseDblClick(QPoint& pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                         Qt::MouseButton button, bool* accepted, int64_t timeMs, const TabletSample* tablet) override;
    void OnMouseMove(QPoint& pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, bool* accepted,
                     int64_t timeMs, const TabletSample* tablet) override;

signals:
    // A move the user finished, as an inclusive rectangle (left, top) to
    // (right, bottom).
    void effectRectChanged(QRect);

protected:
    // The auto-scroll timer; other timers go to QObject.
    void timerEvent(QTimerEvent* event) override;

private:
    // The tool's view with a base image, else null.
    GPU::FastViewport* viewWithImage() const;
    GPU::FastViewport* navigatorView() const;
    // Maps the shapes' rectangle-relative coordinates into a view.
    void place(GPU::Decoration& decoration, GPU::FastViewport* view, GPU::DPoint scale);
    void placeFrame();
    void placeNavigatorFrame();
    // After a view change: connects the frame to a view that appeared since
    // the tool was attached, then places it.
    void followView();
    void connectFrame(GPU::FastViewport* view);
    void disconnectFrame();
    void disconnectNavigatorFrame();
    // The frame's shapes for the rectangle's size: outline and brackets.
    void setFrameShapes();
    void setPreviewVisible(bool visible);
    // Ends a press or drag that did not finish with a release.
    void endPressOrDrag();
    // Moves the rectangle after the pointer (viewport pixels).
    void dragTo(const QPoint& pos);
    // Makes the rectangle the reported one, drops the preview and emits.
    void report();
    // Corrected to lie inside an image of the size, axis by axis; a
    // rectangle larger than the image ends at its far edge.
    static IRect keptInside(const IRect& r, ISize image);

    const uint8_t viewportIdx;
    bool active = true;
    bool hasPreview = false;
    QCursor moveCursor;
    GPU::Decoration frame;
    GPU::Decoration navigatorFrame;
    bool clickArmed = false;
    int32_t dragState = DragIdle;
    QPoint pressPos;
    QPoint pressPixel;
    IRect startRect;
    IRect rect;
    IRect reportedRect;
    bool keepInside = true;

    // The views the decorations are connected to.
    QPointer<GPU::FastViewport> frameView;
    QPointer<GPU::FastViewport> navigatorFrameView;
    // The navigator view's hatch before it was halved, and the halved one
    // set: detaching puts the original back unless someone replaced ours.
    GPU::FillPattern navigatorHatch;
    GPU::FillPattern halvedHatch;
};

} // namespace DataView
} // namespace Vorla
