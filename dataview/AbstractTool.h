#pragma once
// The contract between the image window and its mouse tools. The window
// attaches one tool at a time, tells it about view changes and hands it the
// input of the views it covers (ViewportMask); the tool answers through the
// accepted flag and acts on the window through the window's operations.
// GUI thread only.

#include "datastorage/Rect.h"
#include "gpu/Geometry.h"

#include <QBasicTimer>
#include <QPoint>

#include <cstdint>
#include <functional>

class QObject;

namespace Vorla {
namespace GPU {
class FastViewport;
}
namespace DataView {

class ImageWindow;
class Navigator;

// The tablet state the window matched to a mouse event, with the values of
// QTabletEvent. A device of 0 means no tablet is near.
struct TabletSample {
    int32_t z = 0;
    float pressure = 0.0f;
    float tangentialPressure = 0.0f;
    int32_t xTilt = 0;
    int32_t yTilt = 0;
    float rotation = 0.0f;
    int32_t device = 0;
    int32_t pointerType = 0;
};

// Why UpdateCursor is called: 0 the pointer entered one of the tool's views
// or the tool's state changed, 1 the view shown became one of the tool's,
// 2 the pointer left or the view shown is not the tool's.
enum ToolCursorState : int32_t {
    ToolCursorEnter = 0,
    ToolCursorShown = 1,
    ToolCursorRestore = 2,
};

class SnappingBase {
public:
    SnappingBase() = default;
    virtual ~SnappingBase();
    SnappingBase(const SnappingBase&) = delete;
    SnappingBase& operator=(const SnappingBase&) = delete;

    // False until the window's snapping service exists.
    virtual bool CanSnap();
    // Image bounds, grid, selection bounds and guides.
    virtual int SnapMask() { return 15; }

    // Snapped flags and wheel offsets back to 0.
    void ResetSnap();
    // The offset that moves an image point onto the nearest snap target of
    // the window's snapping service, less the wheel nudges of the snapped
    // axis; (0, 0) without a window.
    GPU::DPoint SnapPoint(const GPU::DPoint& imagePoint);
    // Hides the snap mark of the window's snapping service.
    void HideSnapMark();
    // With exactly one axis snapped, a wheel notch (120) moves that axis's
    // offset one image pixel, kept in [-5, 5].
    void AccumulateWheel(int delta);

    int32_t SnappedX() const { return snappedX; }
    int32_t SnappedY() const { return snappedY; }
    double WheelOffsetX() const { return wheelOffsetX; }
    double WheelOffsetY() const { return wheelOffsetY; }

protected:
    ImageWindow* window = nullptr;
    int32_t snappedX = 0;
    int32_t snappedY = 0;
    double wheelOffsetX = 0.0;
    double wheelOffsetY = 0.0;
};

class AbstractTool : public SnappingBase {
public:
    AbstractTool() = default;
    ~AbstractTool() override;

    // Stores the window and saves the GPU widget's cursor when the tool
    // covers a view.
    virtual void Attach(ImageWindow* imageWindow);
    // Restores the saved cursor and forgets the window.
    virtual void Detach();
    virtual void AttachNavigator(Navigator* nav) { navigator = nav; }
    virtual void DetachNavigator() { navigator = nullptr; }
    // Bit i: the tool works in view i (0 master, 1 slave).
    virtual int ViewportMask() { return 1; }
    virtual bool AllowsPanWhileDragging() { return false; }
    virtual void UpdateCursor(ToolCursorState state) = 0;
    virtual void OnSplitModeChanged(int /*splitType*/) {}
    virtual void OnTabbedIndexChanged(int tabIndex);
    virtual void OnDeferredUpdate() {}
    virtual void OnImageZoomed(double /*imageZoom*/) {}
    virtual void OnViewportMoved(GPU::DPoint /*imagePivot*/) {}
    virtual void OnViewportSized(ISize /*viewportSize*/) {}
    virtual void OnNavigatorSized(ISize /*viewportSize*/) {}
    virtual void OnEnter(QPoint& /*pos*/) { UpdateCursor(ToolCursorEnter); }
    virtual void OnLeave(QPoint& /*pos*/) { UpdateCursor(ToolCursorRestore); }
    virtual void OnMousePress(QPoint& /*pos*/, Qt::MouseButtons /*buttons*/, Qt::KeyboardModifiers /*modifiers*/,
                              Qt::MouseButton /*button*/, bool* /*accepted*/, int64_t /*timeMs*/,
                              const TabletSample* /*tablet*/)
    {
    }
    virtual void OnMouseRelease(QPoint& /*pos*/, Qt::MouseButtons /*buttons*/, Qt::KeyboardModifiers /*modifiers*/,
                                Qt::MouseButton /*button*/, bool* /*accepted*/, int64_t /*timeMs*/,
                                const TabletSample* /*tablet*/)
    {
    }
    virtual void OnMouseDblClick(QPoint& /*pos*/, Qt::MouseButtons /*buttons*/, Qt::KeyboardModifiers /*modifiers*/,
                                 Qt::MouseButton /*button*/, bool* /*accepted*/, int64_t /*timeMs*/,
                                 const TabletSample* /*tablet*/)
    {
    }
    virtual void OnMouseMove(QPoint& /*pos*/, Qt::MouseButtons /*buttons*/, Qt::KeyboardModifiers /*modifiers*/,
                             bool* /*accepted*/, int64_t /*timeMs*/, const TabletSample* /*tablet*/)
    {
    }
    virtual void OnWheel(QPoint& /*pos*/, Qt::MouseButtons /*buttons*/, Qt::KeyboardModifiers /*modifiers*/,
                         int /*delta*/, Qt::Orientation /*orientation*/, bool* /*accepted*/, int64_t /*timeMs*/)
    {
    }
    virtual void OnKeyPress(int /*key*/, Qt::KeyboardModifiers /*modifiers*/, bool /*autoRepeat*/,
                            bool* /*accepted*/, int64_t /*timeMs*/)
    {
    }
    virtual void OnKeyRelease(int /*key*/, Qt::KeyboardModifiers /*modifiers*/, bool /*autoRepeat*/,
                              bool* /*accepted*/, int64_t /*timeMs*/)
    {
    }

    ImageWindow* GetWindow() const { return toolWindow; }
    Navigator* GetNavigator() const { return navigator; }

    // Attached, and the window hands its input to this tool now.
    bool IsActive() const;
    // The window's active view; null without a window.
    GPU::FastViewport* GetActiveViewport() const;

    // Auto-scroll: the view scrolls while a drag holds the pointer outside
    // the active view. The receiver is the tool's QObject, which gets the
    // timer events and hands them to AutoScrollTick (see
    // IsAutoScrollTimer). UpdateAutoScroll takes the pointer position in
    // the active view's pixels and answers whether the scroll runs.
    bool UpdateAutoScroll(QObject* receiver, ImageWindow* imageWindow, const QPoint& pos);
    void EnableAutoScroll(QObject* receiver, bool on);
    void AutoScrollTick(QObject* receiver, ImageWindow* imageWindow,
                        const std::function<void()>& afterMove = std::function<void()>());
    bool IsAutoScrollTimer(int timerId) const { return autoScrollTimer.timerId() == timerId; }
    bool IsAutoScrolling() const { return autoScrollTimer.isActive(); }
    GPU::DPoint AutoScrollStep() const { return autoScrollStep; }

protected:
    Navigator* navigator = nullptr;
    ImageWindow* toolWindow = nullptr;
    QBasicTimer autoScrollTimer;
    int32_t autoScrollInterval = 25;
    GPU::DPoint autoScrollStep;
};

} // namespace DataView
} // namespace Vorla
