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

namespace Vorla {
namespace DataView {

class ImageWindow;
class Navigator;
struct TabletSample;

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

    void ResetSnap();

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

protected:
    Navigator* navigator = nullptr;
    ImageWindow* toolWindow = nullptr;
    QBasicTimer autoScrollTimer;
    int32_t autoScrollInterval = 25;
    GPU::DPoint autoScrollStep;
};

} // namespace DataView
} // namespace Vorla
