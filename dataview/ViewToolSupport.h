#pragma once
// What the move and zoom tools share: their cursors, one zoom step about a
// point, one tick of the continuous zoom of a held press, and the end of a
// pan. Everything acts through the image window's operations.

#include "dataview/AbstractTool.h"
#include "datastorage/Rect.h"
#include "gpu/Geometry.h"

#include <QCursor>
#include <QPoint>

class QTimer;

namespace Vorla {
namespace GPU {
class GPUWidget;
}
namespace DataView {

class ImageWindow;

// The continuous zoom of a held press: it starts after half a second and
// moves the zoom by 0.002 of the slider scale 25 times a second.
constexpr int kHoldDelayMs = 500;
constexpr int kHoldTickMs = 40;
constexpr double kHoldStep = 0.002;

// A hold timer: 40 ms, precise, repeating.
void setUpHoldTimer(QTimer& timer);

inline GPU::DPoint toDPoint(const QPoint& p) { return GPU::DPoint(p.x(), p.y()); }

// The five cursors of the view tools. The move tool loads the hands first
// (open, closed, then the stop sign, zoom in and zoom out); the zoom tool
// the magnifiers first (in, out, stop sign, then the open and closed hand).
struct ViewToolCursors {
    explicit ViewToolCursors(bool magnifiersFirst);

    QCursor handOpen;
    QCursor handClose;
    QCursor zoomIn;
    QCursor zoomOut;
    QCursor zoomNone;
    // The zoom-in (or zoom-out) cursor, or the stop sign when the zoom is
    // at that end of its range.
    const QCursor& zoomCursor(double zoom, bool zoomIn) const;
};

// The first steps of a view tool's cursor update: the widget to set the
// tool's cursor on, or null when nothing is to be set (no window or widget;
// state 0 while the tool is not active; state 2, whose saved cursor is put
// back here).
GPU::GPUWidget* cursorWidget(AbstractTool& tool, ToolCursorState state);

// One ladder step in or out that keeps the image point under p (viewport
// pixels) in place, then a restart of the window's update timer. False, and
// nothing changed, when the zoom is at the end of the ladder.
bool zoomStepAtPoint(ImageWindow& window, const QPoint& p, bool zoomIn);

// One tick of a held zoom: the zoom moves by step on the slider scale, and
// the image point anchor stays where it was under the press.
void holdZoomTick(ImageWindow& window, double step, const GPU::DPoint& anchor, const GPU::DPoint& pressPivot,
                  double pressZoom);

// The visible image rectangle, clipped to the image, each coordinate
// truncated toward zero.
IRect truncatedVisibleRect(const ImageWindow& window);

// After a pan: restarts the window's update timer when the visible
// rectangle differs from the one at the press, then forgets that one.
void finishPan(ImageWindow& window, IRect& panStartRect);

} // namespace DataView
} // namespace Vorla
