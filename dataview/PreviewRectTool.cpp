/*
 * Lets the user move a rectangle over an image view with the mouse, with a preview picture inside
 * it and a matching outline in the navigator. Two decorations draw it; their shapes are measured
 * from the rectangle's top left corner, so a drag or a zoom changes just their transforms. A press
 * records the start, mouse moves and auto-scroll ticks go through dragTo(), and the release calls
 * report() when rect, the current place, differs from reportedRect, the place last set or
 * announced. Deactivating or detaching ends an unfinished drag without a report. Mouse input takes
 * effect only while the tool is active, has a rectangle and its view holds an image.
 */
#include "dataview/PreviewRectTool.h"

#include "dataview/ImageWindow.h"
#include "dataview/Navigator.h"
#include "dataview/ViewToolSupport.h"
#include "gpu/DvLog.h"
#include "gpu/GPUWidget.h"
#include "gpu/ZoomSteps.h"

#include <QApplication>
#include <QColor>
#include <QTimerEvent>

#include <algorithm>
#include <cstdlib>

namespace Vorla {
namespace DataView {

namespace {

// Shape ids of the frame decoration, and of the navigator's rectangle.
constexpr int kFrameId = 1;
constexpr int kPreviewId = 2;
constexpr int kBracketsId = 3;
// Equal to kFrameId without a clash, as the two ids belong to different decorations.
constexpr int kNavigatorFrameId = 1;

// Both decorations lie over the image content, on top of their layer.
constexpr int kDecorationLayer = 2;
constexpr int kOnTop = 1;
// The navigator's rectangle is dashed.
constexpr int kNavigatorStipple = 0x13333;

// Corner brackets take this share of each side, and appear only when both
// exceed this many image pixels per unit of zoom.
constexpr double kBracketShare = 0.15;
// With a share of 0.15 and zoom 1, a side of 60 gives 9 and gets no brackets, a side of 80 gives
// 12 and does.
constexpr double kBracketMinimum = 10.0;

// The far edges are exclusive: a rectangle from 10 to 20 holds the pixels 10 to 19.
bool containsPixel(const IRect& r, const QPoint& p)
{
    return p.x() >= r.x0 && p.x() < r.x1 && p.y() >= r.y0 && p.y() < r.y1;
}

} // namespace

// An index other than 1 selects the master view.
PreviewRectTool::PreviewRectTool(int viewportIndex, QObject* parent)
    : QObject(parent), viewportIdx(viewportIndex == 1 ? 1 : 0)
{
    moveCursor = loadCursor("move_select_16x16.png", 1, 1);

    // A shape takes the default style current when it is added: the
    // picture in its colours, the frame as marching ants, the brackets in
    // contrast to the image.
    frame.Reset(GPU::DecorationStyleColored, true, kDecorationLayer, 1.0f);
    frame.SetDefaultColor(QColor(Qt::white));
    // The shapes are added once, empty, and later changed in place by id through SetImage(),
    // SetArea() and SetLines().
    frame.AddImage(DataStorage::PixelPlane(), IRect(), GPU::DPoint(), false, kPreviewId);
    frame.SetDefaultStyle(GPU::DecorationStyleHatch);
    // The corners 0 and -1 are what setFrameShapes() would compute for a width and height of 0.
    frame.AddArea(false, true, kFrameId, 0.0, 0.0, -1.0, -1.0);
    frame.SetDefaultStyle(GPU::DecorationStyleContrast);
    frame.AddLines(nullptr, 0, true, kBracketsId);
    frame.UpdateBounds();
    frame.Show(false);

    navigatorFrame.Reset(GPU::DecorationStyleColored, true, kDecorationLayer, 1.0f);
    navigatorFrame.SetDefaultColor(QColor(Qt::white));
    navigatorFrame.SetDefaultStipple(kNavigatorStipple);
    navigatorFrame.AddArea(false, true, kNavigatorFrameId, 0.0, 0.0, -1.0, -1.0);
    navigatorFrame.UpdateBounds();
    navigatorFrame.Show(false);
}

PreviewRectTool::~PreviewRectTool()
{
    EnableAutoScroll(this, false);
    // The window must not keep a tool that is gone, and no view may keep
    // its decorations.
    if (toolWindow && toolWindow->GetTool() == this) {
        toolWindow->SetTool(nullptr);
    } else {
        if (navigator)
            PreviewRectTool::DetachNavigator();
        if (toolWindow)
            PreviewRectTool::Detach();
    }
    // Runs after either branch. If the frame has already been taken out, frameView is null and the
    // call does nothing.
    disconnectFrame();
    disconnectNavigatorFrame();
}

// Null without a window, and also for a slave tool until the window has made its slave view, so
// callers must test the result.
GPU::FastViewport* PreviewRectTool::Viewport() const
{
    if (!toolWindow)
        return nullptr;
    return viewportIdx == 1 ? toolWindow->GetSlaveViewport() : toolWindow->GetMasterViewport();
}

GPU::FastViewport* PreviewRectTool::viewWithImage() const
{
    GPU::FastViewport* v = Viewport();
    return v && !v->GetBaseImageSize().isEmpty() ? v : nullptr;
}

GPU::FastViewport* PreviewRectTool::navigatorView() const
{
    return navigator ? navigator->GetViewport() : nullptr;
}

// ---------------------------------------------------------------------------
// Placement

void PreviewRectTool::place(GPU::Decoration& decoration, GPU::FastViewport* view, GPU::DPoint scale)
{
    // With nothing to place, the decoration keeps its last transform; whether it is visible is
    // decided elsewhere.
    if (!view || view->GetBaseImageSize().isEmpty() || rect.isEmpty())
        return;
    // A shape point (u, v) lands at ((u + x0) sx + o.x, (v + y0) sy + o.y).
    const GPU::DPoint o = view->MapImageToViewport(GPU::DPoint(0.0, 0.0), nullptr);
    // The rectangle's origin goes into the translation, so shapes can start at 0. With x0 = 100,
    // scale 2 and an image origin at -50, shape point 0 lands at 150 and point 10 at 170.
    decoration.SetTransform(GPU::DAffineTransform(scale.x, 0.0, 0.0, 0.0, scale.y, 0.0, rect.x0 * scale.x + o.x,
                                                  rect.y0 * scale.y + o.y, 1.0));
}

void PreviewRectTool::placeFrame()
{
    if (GPU::FastViewport* v = Viewport())
        place(frame, v, v->GetImageScale());
}

void PreviewRectTool::placeNavigatorFrame()
{
    GPU::FastViewport* v = navigatorView();
    if (!v)
        return;
    // The navigator shows the image at its own, smaller size.
    const GPU::DPoint scale = v->GetImageScale();
    // The rectangle is in the image window's units, and the ratio says how many of them make one
    // unit of the navigator's picture. A scale of 0.2 and a ratio of 4 give 0.05, so x0 = 400
    // lands 20 pixels from the picture's origin.
    const GPU::DPoint ratio = navigator->ImageRatio();
    if (ratio.x <= 0.0 || ratio.y <= 0.0)
        return;
    place(navigatorFrame, v, GPU::DPoint(scale.x / ratio.x, scale.y / ratio.y));
}

// The view must not be null. The frame leaves its former view first, so that it is never connected
// to two views through this tool.
void PreviewRectTool::connectFrame(GPU::FastViewport* view)
{
    if (frameView.data() == view && view->IsConnected(&frame))
        return;
    disconnectFrame();
    view->ConnectDecoration(&frame, kOnTop);
    frameView = view;
}

// Goes by frameView, the view that took the frame, because Viewport() may by now return another
// one or null.
void PreviewRectTool::disconnectFrame()
{
    if (GPU::FastViewport* v = frameView.data())
        if (v->IsConnected(&frame))
            v->DisconnectDecoration(&frame);
    frameView = nullptr;
}

void PreviewRectTool::disconnectNavigatorFrame()
{
    if (GPU::FastViewport* v = navigatorFrameView.data())
        if (v->IsConnected(&navigatorFrame))
            v->DisconnectDecoration(&navigatorFrame);
    navigatorFrameView = nullptr;
}

// Shared answer to zoom, move, size, split and tab changes. It does nothing while the tool is
// inactive, since SetActive() connects and places the frame itself.
void PreviewRectTool::followView()
{
    if (!active)
        return;
    GPU::FastViewport* v = Viewport();
    if (!v || !v->IsVisible())
        return;
    // The slave view is made at the window's first split: a tool attached
    // before that finds its view here.
    if (frameView.data() != v || !v->IsConnected(&frame)) {
        frame.Show(false);
        connectFrame(v);
        frame.Show(!rect.isEmpty() && !v->GetBaseImageSize().isEmpty());
    }
    placeFrame();
}

// ---------------------------------------------------------------------------
// The filter window's operations

void PreviewRectTool::setFrameShapes()
{
    const int w = rect.width();
    const int h = rect.height();
    // The area ends on the last pixel inside: a width of 100 gives 0 to 99.
    frame.SetArea(kFrameId, false, 0.0, 0.0, w - 1.0, h - 1.0);
    const double mw = kBracketShare * w;
    const double mh = kBracketShare * h;
    const GPU::FastViewport* v = Viewport();
    // The limit grows with the zoom. A rectangle of 100 x 80 gives 15 and 12: brackets at zoom 1,
    // where the limit is 10, none at zoom 2, where it is 20. Without a view, zoom 1 is assumed.
    const double threshold = kBracketMinimum * (v ? v->GetImageZoom() : 1.0);
    if (std::min(mw, mh) > threshold) {
        // Two pixels outside the frame, along each corner's two sides.
        const GPU::DPoint brackets[16] = {
            {-2.0, mh},         {-2.0, -2.0},      {-2.0, -2.0},        {mw, -2.0},
            {w - mw, -2.0},     {w + 1.0, -2.0},   {w + 1.0, -2.0},     {w + 1.0, mh},
            {w + 1.0, h - mh},  {w + 1.0, h + 1.0}, {w + 1.0, h + 1.0}, {w - mw, h + 1.0},
            {mw, h + 1.0},      {-2.0, h + 1.0},   {-2.0, h + 1.0},     {-2.0, h - mh},
        };
        // The points pair up into eight segments, two for each corner, which is why each corner
        // point stands there twice.
        frame.SetLines(kBracketsId, brackets, 16);
    } else {
        // Clears the brackets a larger rectangle may have left behind.
        frame.SetLines(kBracketsId, nullptr, 0);
    }
}

void PreviewRectTool::SetImageRect(const IRect& r, bool showPreview)
{
    // Stands before both early returns, so a frame hidden by an empty rectangle comes back even
    // when the same rectangle is set again. An empty one hides the frame but leaves rect as it
    // was.
    frame.Show(!r.isEmpty() && active);
    if (r.isEmpty())
        return;
    // Both must match: in mid-drag rect has moved away from reportedRect, and setting the reported
    // place again has to bring the frame back.
    if (r == rect && r == reportedRect)
        return;
    // Setting both makes this place count as known, so the next release does not announce it
    // through effectRectChanged.
    reportedRect = r;
    rect = r;

    frame.BeginUpdate();
    setFrameShapes();
    if (hasPreview)
        frame.SetShapeVisible(kPreviewId, showPreview);
    frame.EndUpdate();
    placeFrame();

    navigatorFrame.BeginUpdate();
    navigatorFrame.SetArea(kNavigatorFrameId, false, 0.0, 0.0, r.width() - 1.0, r.height() - 1.0);
    // Shown like the frame, once the navigator holds it.
    if (navigatorFrameView)
        navigatorFrame.Show(active);
    navigatorFrame.EndUpdate();
    placeNavigatorFrame();
}

void PreviewRectTool::setPreviewVisible(bool visible)
{
    frame.BeginUpdate();
    frame.SetShapeVisible(kPreviewId, visible);
    frame.EndUpdate();
}

void PreviewRectTool::SetPreviewImage(const DataStorage::PixelPlane& picture)
{
    const bool had = hasPreview;
    hasPreview = !picture.planeSize().isEmpty();
    // Clearing a preview that is already empty needs no redraw.
    if (!had && !hasPreview)
        return;
    frame.BeginUpdate();
    frame.SetImage(kPreviewId, picture, picture.planeSize().rect(), GPU::DPoint(0.0, 0.0));
    // A picture that arrives during a press or drag is stored but stays hidden; the release shows
    // it if the rectangle has not moved.
    frame.SetShapeVisible(kPreviewId, hasPreview && dragState == DragIdle);
    frame.EndUpdate();
}

// Cancels without reporting. A rectangle already moved keeps its new place and differs from
// reportedRect, so the next press and release report it unless it is cleared or set before.
void PreviewRectTool::endPressOrDrag()
{
    EnableAutoScroll(this, false);
    if (dragState == DragIdle)
        return;
    dragState = DragIdle;
    // Back where it was reported, the preview still belongs to it.
    if (hasPreview && rect == reportedRect)
        setPreviewVisible(true);
}

void PreviewRectTool::SetActive(bool on, bool clearRect)
{
    if (on == active)
        return;
    active = on;
    if (!on) {
        // A release whose press came before the deactivation is then ignored.
        clickArmed = false;
        // Must come before the rectangle is cleared, because it compares rect with reportedRect.
        endPressOrDrag();
        // reportedRect is kept. Setting the same rectangle again still takes effect, since
        // SetImageRect() compares both.
        if (clearRect)
            rect = IRect();
    }
    UpdateCursor(ToolCursorEnter);

    if (on) {
        if (GPU::FastViewport* v = Viewport()) {
            connectFrame(v);
            placeFrame();
        }
    }
    // A frame is shown only around a rectangle.
    if (!frame.shapeBounds().isEmpty())
        frame.Show(on && !rect.isEmpty());

    if (on) {
        if (GPU::FastViewport* v = navigatorView()) {
            if (navigatorFrameView.data() != v || !v->IsConnected(&navigatorFrame)) {
                disconnectNavigatorFrame();
                v->ConnectDecoration(&navigatorFrame, kOnTop);
                navigatorFrameView = v;
            }
            placeNavigatorFrame();
        }
    }
    if (!navigatorFrame.shapeBounds().isEmpty())
        navigatorFrame.Show(on && !rect.isEmpty());
}

// ---------------------------------------------------------------------------
// Attaching

void PreviewRectTool::Attach(ImageWindow* imageWindow)
{
    // Comes first because Viewport() below depends on toolWindow.
    AbstractTool::Attach(imageWindow);
    frame.Show(false);
    if (GPU::FastViewport* v = Viewport())
        connectFrame(v);
    if (active && viewWithImage()) {
        placeFrame();
        frame.Show(true);
        UpdateCursor(ToolCursorEnter);
    }
}

void PreviewRectTool::Detach()
{
    clickArmed = false;
    // A drag cut short by the change of tool ends here: no move without a
    // button after the next attachment.
    endPressOrDrag();
    disconnectFrame();
    AbstractTool::Detach();
}

void PreviewRectTool::AttachNavigator(Navigator* nav)
{
    AbstractTool::AttachNavigator(nav);
    GPU::FastViewport* v = navigatorView();
    if (!v)
        return;
    // Finer ants in the small picture.
    navigatorHatch = v->GetHatchPattern();
    halvedHatch = navigatorHatch;
    // A hatch size of 8 becomes 4. The full pattern stays in navigatorHatch, and the halved copy
    // lets DetachNavigator() recognise its own setting.
    halvedHatch.size /= 2;
    v->SetHatchPattern(halvedHatch);

    navigatorFrame.Show(false);
    disconnectNavigatorFrame();
    v->ConnectDecoration(&navigatorFrame, kOnTop);
    navigatorFrameView = v;
    if (active && viewWithImage()) {
        placeNavigatorFrame();
        navigatorFrame.Show(true);
    }
}

void PreviewRectTool::DetachNavigator()
{
    // Fetched before the disconnect, which sets navigatorFrameView to null; the hatch still has to
    // be restored on this view.
    GPU::FastViewport* v = navigatorFrameView.data();
    disconnectNavigatorFrame();
    // Each attachment halves the hatch again: the one it replaced comes
    // back, unless the navigator has set another since.
    if (v && v->GetHatchPattern() == halvedHatch)
        v->SetHatchPattern(navigatorHatch);
    AbstractTool::DetachNavigator();
}

// ---------------------------------------------------------------------------
// Cursor and view changes

void PreviewRectTool::UpdateCursor(ToolCursorState state)
{
    GPU::GPUWidget* gpu = cursorWidget(*this, state);
    if (!gpu)
        return;
    if (!Viewport() || !active) {
        gpu->ReapplyCursor();
        return;
    }
    // The move cursor appears with the press, before the pointer has gone far enough to start a
    // drag.
    gpu->SetCursor(dragState != DragIdle ? moveCursor : QCursor(Qt::ArrowCursor));
}

void PreviewRectTool::OnSplitModeChanged(int) { followView(); }

void PreviewRectTool::OnTabbedIndexChanged(int)
{
    EnableAutoScroll(this, false);
    clickArmed = false;
    followView();
}

void PreviewRectTool::OnImageZoomed(double) { followView(); }

void PreviewRectTool::OnViewportMoved(GPU::DPoint) { followView(); }

void PreviewRectTool::OnViewportSized(ISize) { followView(); }

void PreviewRectTool::OnNavigatorSized(ISize) { placeNavigatorFrame(); }

// ---------------------------------------------------------------------------
// Mouse

IRect PreviewRectTool::keptInside(const IRect& r, ISize image)
{
    // Moved to start at 0 when it starts before, and kept there when it
    // then ends inside; else it ends at the far edge.
    const auto axis = [](int& a0, int& a1, int extent) {
        if (a0 >= 0 && a1 <= extent)
            return;
        const int size = a1 - a0;
        const int start = std::max(a0, 0);
        if (start + size <= extent) {
            a0 = start;
            a1 = start + size;
        } else {
            a0 = extent - size;
            a1 = extent;
        }
    };
    IRect out = r;
    axis(out.x0, out.x1, image.width);
    axis(out.y0, out.y1, image.height);
    return out;
}

void PreviewRectTool::dragTo(const QPoint& pos)
{
    GPU::FastViewport* v = viewWithImage();
    if (!v || rect.isEmpty())
        return;
    if (dragState == DragPressed) {
        // The distance is the sum of both axes, so 3 across and 4 down count as 7. Once the state
        // is DragMoving the test is skipped, and the rectangle can be taken back to its start.
        const int distance = std::abs(pos.x() - pressPos.x()) + std::abs(pos.y() - pressPos.y());
        if (distance < QApplication::startDragDistance())
            return;
        dragState = DragMoving;
    }
    const QPoint pixel = v->MapViewportToImagePixel(pos, nullptr);
    // Computed from the start of the drag, not from the last step, so no error adds up and a
    // rectangle held at an edge falls in with the pointer again. Started at 10 to 30 and pressed
    // at pixel 15, a pointer at 2 gives -3 to 17, which keepInside turns into 0 to 20.
    IRect candidate = startRect.translated(pixel.x() - pressPixel.x(), pixel.y() - pressPixel.y());
    if (keepInside)
        candidate = keptInside(candidate, v->GetBaseImageSize());
    if (candidate == rect)
        return;
    // The shapes and the preview stay as they are until the move is
    // reported.
    rect = candidate;
    placeFrame();
    placeNavigatorFrame();
}

void PreviewRectTool::report()
{
    // Set before the signal, so a receiver that answers with SetImageRect() and the same rectangle
    // returns early there.
    reportedRect = rect;
    // The old picture was made for the previous place.
    SetPreviewImage(DataStorage::PixelPlane());
    // QRect's corner points are inclusive: 10 to 30 becomes 10 and 29, still 20 wide.
    emit effectRectChanged(QRect(QPoint(rect.x0, rect.y0), QPoint(rect.x1 - 1, rect.y1 - 1)));
}

void PreviewRectTool::OnMousePress(QPoint& pos, Qt::MouseButtons, Qt::KeyboardModifiers, Qt::MouseButton button,
                                   bool* accepted, int64_t, const TabletSample*)
{
    qCDebug(GPU::dvLogCategory, "OnMousePress() enter\n");
    GPU::FastViewport* v = viewWithImage();
    if (!active || rect.isEmpty() || !v)
        return;
    // Armed even for a press outside the rectangle, so that the release can still report a move
    // left over from a cancelled drag.
    clickArmed = true;
    const QPoint pixel = v->MapViewportToImagePixel(pos, nullptr);
    if (!containsPixel(rect, pixel))
        return;
    *accepted = true;
    // Holding either button shows the bare image under the preview; the release brings the preview
    // back if nothing moved.
    if ((button == Qt::LeftButton || button == Qt::RightButton) && hasPreview)
        setPreviewVisible(false);
    if (button != Qt::LeftButton)
        return;
    dragState = DragPressed;
    pressPos = pos;
    pressPixel = pixel;
    startRect = rect;
    UpdateCursor(ToolCursorEnter);
}

void PreviewRectTool::OnMouseMove(QPoint& pos, Qt::MouseButtons, Qt::KeyboardModifiers, bool* accepted, int64_t,
                                  const TabletSample*)
{
    if (!active || rect.isEmpty() || dragState == DragIdle)
        return;
    *accepted = true;
    dragTo(pos);
    UpdateAutoScroll(this, toolWindow, pos);
}

void PreviewRectTool::OnMouseRelease(QPoint& pos, Qt::MouseButtons, Qt::KeyboardModifiers, Qt::MouseButton,
                                     bool* accepted, int64_t, const TabletSample*)
{
    qCDebug(GPU::dvLogCategory, "OnMouseRelease() enter\n");
    if (!active || rect.isEmpty() || !viewWithImage() || !clickArmed)
        return;
    clickArmed = false;
    if (dragState != DragIdle) {
        *accepted = true;
        EnableAutoScroll(this, false);
        // Must run while the state is still set. With DragIdle, dragTo() would skip the distance
        // test, and a click with a slight shake would move the rectangle.
        dragTo(pos);
        dragState = DragIdle;
        UpdateCursor(ToolCursorEnter);
    }
    if (rect != reportedRect) {
        report();
        return;
    }
    if (hasPreview) {
        *accepted = true;
        setPreviewVisible(true);
    }
}

void PreviewRectTool::OnMouseDblClick(QPoint& pos, Qt::MouseButtons, Qt::KeyboardModifiers, Qt::MouseButton button,
                                      bool* accepted, int64_t, const TabletSample*)
{
    qCDebug(GPU::dvLogCategory, "OnMouseDblClick() enter\n");
    GPU::FastViewport* v = viewWithImage();
    if (!active || rect.isEmpty() || !v)
        return;
    // Qt sends a double click in place of the second press, so the release that follows needs
    // arming here.
    clickArmed = true;
    if (button != Qt::LeftButton || dragState != DragIdle)
        return;
    *accepted = true;
    const QPoint p = v->MapViewportToImagePixel(pos, nullptr);
    if (!containsPixel(v->GetBaseImageSize().rect(), p) || containsPixel(rect, p))
        return;
    // Centred on the pointer, then kept inside like a drag.
    const int w = rect.width();
    const int h = rect.height();
    // Adding w after the halving keeps odd sizes whole: w = 5 at pixel 100 gives 98 to 103.
    startRect = IRect(p.x() - w / 2, p.y() - h / 2, p.x() - w / 2 + w, p.y() - h / 2 + h);
    pressPixel = p;
    pressPos = pos;
    // The pointer has not moved from pressPos, so DragPressed would fail the distance test. The
    // shift is zero too, and dragTo() just fits startRect into the image when keepInside is set.
    dragState = DragMoving;
    dragTo(pos);
    dragState = DragIdle;
    // Reported at once; the release that follows finds rect equal to reportedRect and does not
    // report again.
    if (rect != reportedRect)
        report();
}

void PreviewRectTool::timerEvent(QTimerEvent* event)
{
    if (!IsAutoScrollTimer(event->timerId())) {
        QObject::timerEvent(event);
        return;
    }
    // After each scroll step the rectangle follows the pointer over the
    // moved image.
    AutoScrollTick(this, toolWindow, [this] {
        // The pointer may rest while the image scrolls beneath it, so its position is read from
        // the cursor instead of a mouse event.
        if (GPU::FastViewport* v = GetActiveViewport())
            dragTo(v->MapFromGlobal(QCursor::pos()));
    });
}

} // namespace DataView
} // namespace Vorla
