/*
 * Gives tools three helpers: snapping an image point through the window's RulersGuides, pushing
 * and popping a cursor on attach and detach, and scrolling while the pointer is outside the view.
 * UpdateAutoScroll turns a pointer position into autoScrollStep and starts the timer;
 * AutoScrollTick then moves the image pivot by that step until an edge is far enough inside. Snap
 * flags and wheel nudges persist between calls, so AccumulateWheel acts on the result of the last
 * SnapPoint.
 */
#include "dataview/AbstractTool.h"

#include "dataview/ImageWindow.h"
#include "dataview/RulersGuides.h"
#include "gpu/FastViewport.h"
#include "gpu/GPUWidget.h"

#include <QObject>

#include <algorithm>
#include <cmath>

namespace Vorla {
namespace DataView {

namespace {

// Auto-scroll keeps this many pixels of background beyond the image's edge.
constexpr int kAutoScrollMargin = 2;
// A step this small (the single-precision 1e-6) counts as none.
constexpr double kNoStep = double(1e-6f);

// The most pixels one tick may move along an axis, by the pointer's distance beyond the view: 9
// gives 2, 10 gives 6, and 50 or more gives 18.
double autoScrollSpeed(double distance)
{
    if (distance < 10)
        return 2;
    if (distance < 50)
        return 6;
    return 18;
}

// The active view with its size and the viewport rectangle of its whole
// base image; false without a view.
bool measureImage(ImageWindow* imageWindow, ISize& size, IRect& image)
{
    GPU::FastViewport* view = imageWindow ? imageWindow->GetActiveViewport() : nullptr;
    if (!view)
        return false;
    size = view->GetViewportSize();
    const ISize base = view->GetBaseImageSize();
    image = view->MapImageIRectToViewport(IRect(0, 0, base.width, base.height), nullptr);
    return true;
}

} // namespace

SnappingBase::~SnappingBase() = default;

bool SnappingBase::CanSnap()
{
    RulersGuides* rulers = window ? window->GetRulersGuides() : nullptr;
    return rulers && rulers->CanSnap(SnapMask(), window->GetMasterViewport());
}

void SnappingBase::ResetSnap()
{
    snappedX = 0;
    snappedY = 0;
    wheelOffsetX = 0.0;
    wheelOffsetY = 0.0;
}

GPU::DPoint SnappingBase::SnapPoint(const GPU::DPoint& imagePoint)
{
    RulersGuides* rulers = window ? window->GetRulersGuides() : nullptr;
    if (!rulers)
        return GPU::DPoint();
    // The service allows the targets; centres and skipped axes are the
    // tool's own choice.
    const int mask = (rulers->GetSnapMask() | 0x380) & SnapMask();
    int snapped[2] = {0, 0};
    const GPU::DPoint offset = rulers->SnapPoint(imagePoint, snapped, mask);
    // The flags also serve as factors below: 0 clears that axis's nudge and 1 keeps it.
    snappedX = snapped[0];
    snappedY = snapped[1];
    // A wheel nudge survives only on an axis that is still snapped.
    wheelOffsetX = snappedX * wheelOffsetX;
    wheelOffsetY = snappedY * wheelOffsetY;
    return GPU::DPoint(offset.x - wheelOffsetX, offset.y - wheelOffsetY);
}

void SnappingBase::HideSnapMark()
{
    if (RulersGuides* rulers = window ? window->GetRulersGuides() : nullptr)
        rulers->HideSnapMark();
}

void SnappingBase::AccumulateWheel(int delta)
{
    // With both axes or neither snapped there is no single axis to nudge, so the wheel is ignored.
    if ((snappedX != 0) == (snappedY != 0))
        return;
    double& offset = snappedX ? wheelOffsetX : wheelOffsetY;
    // A delta of 120 is one step: at an offset of 4, a delta of 240 gives 6, which is held at 5.
    offset = std::clamp(offset + delta / 120, -5.0, 5.0);
}

AbstractTool::~AbstractTool()
{
    if (autoScrollTimer.isActive())
        autoScrollTimer.stop();
}

void AbstractTool::Attach(ImageWindow* imageWindow)
{
    window = imageWindow;
    toolWindow = imageWindow;
    if (!imageWindow)
        return;
    // This push must pair with the pop in Detach, so ViewportMask has to give the same answer both
    // times, and Detach must come before attaching to another window.
    GPU::GPUWidget* widget = imageWindow->GetGPUWidget();
    if (widget && (ViewportMask() & 3))
        widget->PushCursor();
}

void AbstractTool::Detach()
{
    if (toolWindow) {
        GPU::GPUWidget* widget = toolWindow->GetGPUWidget();
        if (widget && (ViewportMask() & 3))
            widget->PopCursor();
    }
    window = nullptr;
    toolWindow = nullptr;
}

bool AbstractTool::IsActive() const
{
    return toolWindow && toolWindow->IsToolActive(this);
}

GPU::FastViewport* AbstractTool::GetActiveViewport() const
{
    return toolWindow ? toolWindow->GetActiveViewport() : nullptr;
}

bool AbstractTool::UpdateAutoScroll(QObject* receiver, ImageWindow* imageWindow, const QPoint& pos)
{
    if (!imageWindow || !imageWindow->IsZoomedImageLargerThanViewport())
        return false;
    ISize size;
    IRect image;
    if (!measureImage(imageWindow, size, image))
        return false;
    if (pos.x() >= 0 && pos.x() < size.width && pos.y() >= 0 && pos.y() < size.height) {
        autoScrollStep = GPU::DPoint();
        autoScrollTimer.stop();
        return false;
    }
    // Per axis: how far the image can still move, and how far the pointer is
    // beyond the view.
    auto axis = [](int p, int extent, int lo, int hi, double& room, double& distance) {
        room = 0;
        distance = 0;
        if (p < 0 && lo - kAutoScrollMargin < 0) {
            room = lo - kAutoScrollMargin;
            distance = -p;
        } else if (p > extent && hi + kAutoScrollMargin > extent) {
            room = hi + kAutoScrollMargin - extent;
            distance = p - extent;
        }
    };
    double roomX, distX, roomY, distY;
    axis(pos.x(), size.width, image.x0, image.x1, roomX, distX);
    axis(pos.y(), size.height, image.y0, image.y1, roomY, distY);
    if (std::fabs(roomX) < 1 && std::fabs(roomY) < 1) {
        autoScrollStep = GPU::DPoint();
        autoScrollTimer.stop();
        return false;
    }
    const double speedX = autoScrollSpeed(distX);
    const double speedY = autoScrollSpeed(distY);
    // In a view 800 wide with the image's right edge at 1000, a pointer at 830 gives room 202 and
    // distance 30, so the step is 6. With the edge at 801 the room is 3 and so is the step, which
    // avoids overshooting the margin. An axis without room gets 0.
    autoScrollStep = GPU::DPoint(std::clamp(roomX, -speedX, speedX), std::clamp(roomY, -speedY, speedY));
    // A running timer is left alone, since restarting it on each pointer move would keep putting
    // off the next tick.
    if (!autoScrollTimer.isActive())
        autoScrollTimer.start(autoScrollInterval, receiver);
    return true;
}

void AbstractTool::EnableAutoScroll(QObject* receiver, bool on)
{
    // Only the timer changes here; if autoScrollStep is still zero, the first tick stops the timer
    // again.
    if (on) {
        if (!autoScrollTimer.isActive())
            autoScrollTimer.start(autoScrollInterval, receiver);
    } else if (autoScrollTimer.isActive()) {
        autoScrollTimer.stop();
    }
}

void AbstractTool::AutoScrollTick(QObject* /*receiver*/, ImageWindow* imageWindow,
                                  const std::function<void()>& afterMove)
{
    if ((std::fabs(autoScrollStep.x) <= kNoStep && std::fabs(autoScrollStep.y) <= kNoStep) || !imageWindow) {
        autoScrollTimer.stop();
        return;
    }
    const double zoom = imageWindow->GetImageZoom();
    const GPU::DPoint pivot = imageWindow->GetImagePivot();
    // The step is in viewport pixels and the pivot in image units, hence the division: a step of 6
    // at zoom 2 moves the pivot by 3.
    imageWindow->SetImagePivot(GPU::DPoint(pivot.x + autoScrollStep.x / zoom, pivot.y + autoScrollStep.y / zoom), true);
    if (afterMove)
        afterMove();
    // Measured after the move and the callback, since the test below needs the image's new
    // position.
    ISize size;
    IRect image;
    if (!measureImage(imageWindow, size, image))
        return;
    // Stop once the edge the scroll brings in is far enough inside.
    if ((autoScrollStep.x < 0 && image.x0 >= kAutoScrollMargin) || (autoScrollStep.y < 0 && image.y0 >= kAutoScrollMargin)
        || (autoScrollStep.x > 0 && image.x1 + kAutoScrollMargin <= size.width)
        || (autoScrollStep.y > 0 && image.y1 + kAutoScrollMargin <= size.height)) {
        // One axis reaching its edge stops both; a later UpdateAutoScroll can start whichever axis
        // still has room.
        autoScrollStep = GPU::DPoint();
        autoScrollTimer.stop();
    }
}

void AbstractTool::OnTabbedIndexChanged(int tabIndex)
{
    // Bit n of the mask stands for tab n. A mask of 3 covers tabs 0 and 1, so the cursor is left
    // alone; with a mask of 1, tab 0 shows the tool's cursor and tab 1 restores.
    const int mask = ViewportMask();
    if (mask == 3)
        return;
    UpdateCursor(((mask >> tabIndex) & 1) ? ToolCursorShown : ToolCursorRestore);
}

} // namespace DataView
} // namespace Vorla
