/*
 * Turns mouse and key events over an image view into brush jobs, has a worker thread paint them,
 * and brings the result into the target plane on the GUI side. The event handlers map positions to
 * image points and post Start, Continue and End jobs, which processJobs hands in batches to the
 * painting hooks. The worker reports by tags, and the stroke handlers answer them: they prepare
 * the mask and planes, copy each batch from working to target, and record undo or roll back from
 * backup. Both sides share the planes, the regions and strokeOpen, so a handler has to finish
 * before the worker goes on.
 */
#include "dataview/BrushTool.h"

#include "dataview/BrushUndoRedo.h"
#include "dataview/ImageWindow.h"
#include "gpu/DvLog.h"
#include "gpu/FastViewport.h"
#include "filter/BasePostFilter.h"
#include "gui/ContextUiEvent.h"
#include "gui/PowerParam.h"
#include "gui/VorlaParam.h"

#include <QCoreApplication>
#include <QCursor>
#include <QPushButton>
#include <QTimer>

#include <cmath>

namespace Vorla {

namespace {

constexpr double Pi = 3.141592653589793;

void acceptEvent(bool* accepted)
{
    if (accepted)
        *accepted = true;
}

// Halves go away from zero: 12.5 gives 13 and -12.5 gives -13.
int roundHalfAway(double v) { return int(std::lround(v)); }

} // namespace

// An index other than 1 counts as 0, the master view. Both decorations are created once and
// hidden; UpdateOutline later changes their shapes by id.
BrushTool::BrushTool(int viewportIndex, QObject* parent)
    : QObject(parent), viewportIdx(viewportIndex == 1 ? 1 : 0)
{
    // The outline: inner and outer ellipse, inner and outer rectangle.
    outline.Reset(GPU::DecorationStyleContrast, true, 4, 1.0f);
    // The sizes here are placeholders until UpdateOutline sets the real ones.
    outline.AddPie(GPU::DPoint(0, 0), false, false, 2, 20, aspect, 0, 6.2831854820251465);
    outline.AddPie(GPU::DPoint(0, 0), false, false, 3, 20, aspect, 0, 6.2831854820251465);
    outline.AddArea(false, false, 4, 0, 0, 19, 19);
    outline.AddArea(false, false, 5, 0, 0, 19, 19);
    outline.UpdateBounds();
    outline.Show(false);
    // The centre mark: a cross with a one-pixel gap right of the centre.
    centreMark.Reset(GPU::DecorationStyleContrast, true, 4, 1.0f);
    const GPU::DPoint cross[6] = {{-3, 0}, {0, 0}, {1, 0}, {4, 0}, {0, -3}, {0, 4}};
    centreMark.AddLines(cross, 6, false, 1);
    centreMark.UpdateBounds();
    centreMark.Show(false);

    // The signal belongs to a class unknown here, so it is looked up by name and connected by
    // string. Without the lookup, a plain QCoreApplication would make connect fail with a warning.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // Only the program's application object announces language changes.
        if (app->metaObject()->indexOfSignal("languageChanged(QString)") >= 0)
            connect(app, SIGNAL(languageChanged(QString)), this, SLOT(Retranslate()));
    }
}

BrushTool::~BrushTool()
{
    // The worker reads the lists, planes, mask and regions below: it goes
    // first. A batch in progress still reports; an open stroke is aborted.
    stop();
    if (toolWindow) {
        // The window must not keep a tool that is gone.
        if (toolWindow->GetTool() == this)
            toolWindow->SetTool(nullptr);
        else
            BrushTool::Detach();
    }
    // Has no effect if Detach has already run, as that clears decoratedView. Otherwise the view
    // must let go of the two decorations before these members are destroyed.
    disconnectDecorations();
    if (panelFilter)
        panelFilter->deleteLater();
    if (panel)
        panel->deleteLater();
    pendingJobs.clear();
    workJobs.clear();
}

// Null without a window, and callers also allow for a missing view, so every use needs a check.
GPU::FastViewport* BrushTool::Viewport() const
{
    if (!toolWindow)
        return nullptr;
    return viewportIdx == 1 ? toolWindow->GetSlaveViewport() : toolWindow->GetMasterViewport();
}

// ---------------------------------------------------------------------------
// Parameters

void BrushTool::setIsEllipse(bool set)
{
    ellipse = set;
    UpdateOutline();
}

// The outline follows at once, but the mask and a running stroke keep the old size until
// OnStrokeStarted next runs.
void BrushTool::setBrushSize(int n)
{
    size = qBound(minSize, n, maxSize);
    UpdateOutline();
}

// A percentage of the size: 0 leaves no hard core, 100 takes it out to the rim.
void BrushTool::setInnerSize(int n)
{
    innerSize = qBound(0, n, 100);
    UpdateOutline();
}

void BrushTool::SetAspectY(float aspect_y)
{
    aspect = aspect_y;
    UpdateOutline();
}

void BrushTool::setStrength(int n) { strength = float(qBound(1, n, 100)) / 100.0f; }

// Rotation lives in the outline's transform, not in its shapes, so UpdateOutline is not needed.
void BrushTool::SetRotate(int r)
{
    rotate = r;
    if (GPU::FastViewport* v = Viewport())
        UpdateOutlineTransform(v->MapFromGlobal(QCursor::pos()));
}

// ---------------------------------------------------------------------------
// Attaching

void BrushTool::Attach(DataView::ImageWindow* imageWindow)
{
    AbstractTool::Attach(imageWindow);
    if (GPU::FastViewport* v = Viewport()) {
        v->ConnectDecoration(&outline, 1, nullptr);
        v->ConnectDecoration(&centreMark, 1, nullptr);
        // Remembered because Viewport() may give another view, or none, by the time the
        // decorations are disconnected.
        decoratedView = v;
        const QPoint p = v->MapFromGlobal(QCursor::pos());
        // The pointer may already be over the view, so the outline is shown now instead of on the
        // next enter event.
        if (v->GetViewportMaxPos().contains(p)) {
            UpdateOutlineTransform(p);
            UpdateCursor(DataView::ToolCursorEnter);
        } else {
            hideDecorations();
            UpdateOutline();
        }
    }
    start(this, SLOT(SignalFromWorkThread(int, const void*)), true, QThread::LowPriority);
}

void BrushTool::Detach()
{
    // A stroke still held ends here as a release would end it, so that it
    // is recorded and no stroke stays open (undo and redo wait for one).
    if (buttonDown) {
        buttonDown = false;
        GPU::DPoint p = lastPoint;
        // OnMouseMove stores lastPoint before locking it, so the lock is applied again to end the
        // stroke on its line.
        applyAxisLock(p);
        axisLock = 0;
        if (GPU::FastViewport* v = Viewport()) {
            const ISize s = v->GetBaseImageSize();
            if (s.width > 0 && s.height > 0)
                postJob(BrushJob::End, p, Qt::NoModifier);
        }
    }
    // The planes are dropped below, so the worker has to be done with them first. User input is
    // held back meanwhile, or new mouse events could post more jobs.
    if (isBusy())
        waitIdle(QEventLoop::ExcludeUserInputEvents);
    buttonDown = false;
    // Otherwise a Shift press on the next image would draw a line from a point of this one.
    strokeCompleted = false;
    disconnectDecorations();
    AbstractTool::Detach();
    working = DataStorage::PixelPlane();
    backup = DataStorage::PixelPlane();
}

void BrushTool::disconnectDecorations()
{
    if (GPU::FastViewport* v = decoratedView.data()) {
        if (v->IsConnected(&outline))
            v->DisconnectDecoration(&outline);
        if (v->IsConnected(&centreMark))
            v->DisconnectDecoration(&centreMark);
    }
    decoratedView = nullptr;
}

void BrushTool::OnImageZoomed(double) { UpdateOutline(); }

void BrushTool::OnEnter(QPoint& pos)
{
    // Placed before it is shown, so that the outline does not flash up where the pointer left.
    UpdateOutlineTransform(pos);
    UpdateCursor(DataView::ToolCursorShown);
}

void BrushTool::OnLeave(QPoint&) { UpdateCursor(DataView::ToolCursorRestore); }

// ---------------------------------------------------------------------------
// Events to jobs

bool BrushTool::imagePoint(const QPoint& pos, GPU::DPoint& out) const
{
    GPU::FastViewport* v = Viewport();
    if (!v)
        return false;
    // An empty image has no points to map to. On failure out is left untouched.
    const ISize s = v->GetBaseImageSize();
    if (s.width <= 0 || s.height <= 0)
        return false;
    out = v->MapViewportToImage(GPU::DPoint(pos.x(), pos.y()), nullptr);
    return true;
}

void BrushTool::postJob(int kind, GPU::DPoint p, Qt::KeyboardModifiers modifiers)
{
    BrushJob job;
    job.kind = kind;
    job.x = p.x;
    job.y = p.y;
    job.reserved = 0;
    job.modifiers = int32_t(modifiers);
    // The job is a local, so enqueue has to copy it before post returns.
    post(&job);
}

// axisLock 1 holds y at the anchor for a horizontal line, 2 holds x for a vertical one, and 0
// leaves the point free.
void BrushTool::applyAxisLock(GPU::DPoint& p) const
{
    if (axisLock == 1)
        p.y = anchor.y;
    else if (axisLock == 2)
        p.x = anchor.x;
}

bool BrushTool::pointerInView() const
{
    GPU::FastViewport* v = Viewport();
    return v && v->GetViewportMaxPos().contains(v->MapFromGlobal(QCursor::pos()));
}

void BrushTool::queueContextUI()
{
    // A zero timer opens the panel from the event loop, after the handler of the current mouse or
    // key event has returned.
    QTimer::singleShot(0, this, &BrushTool::ExecContextUI);
}

void BrushTool::OnMousePress(QPoint& pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                             Qt::MouseButton button, bool* accepted, int64_t, const DataView::TabletSample*)
{
    if (button == Qt::LeftButton) {
        buttonDown = true;
        GPU::DPoint p;
        if (!imagePoint(pos, p))
            return;
        acceptEvent(accepted);
        // The axis lock measures from here, the point of the press, even when a Shift line starts
        // the stroke elsewhere.
        anchor = p;
        if ((modifiers & Qt::ShiftModifier) && strokeCompleted) {
            // A straight line from the end of the previous stroke.
            postJob(BrushJob::Start, lastPoint, modifiers);
            lastPoint = p;
            postJob(BrushJob::Continue, p, modifiers);
        } else {
            lastPoint = p;
            postJob(BrushJob::Start, p, modifiers);
        }
        return;
    }
    // Requires the right button alone, so a right click during a left-button stroke does not open
    // the panel.
    if (button == Qt::RightButton && buttons == Qt::RightButton &&
        !(modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
        acceptEvent(accepted);
        queueContextUI();
    }
}

void BrushTool::OnMouseMove(QPoint& pos, Qt::MouseButtons, Qt::KeyboardModifiers modifiers, bool* accepted,
                            int64_t, const DataView::TabletSample*)
{
    UpdateOutlineTransform(pos);
    if (!buttonDown)
        return;
    GPU::DPoint p;
    if (!imagePoint(pos, p))
        return;
    acceptEvent(accepted);
    lastPoint = p;
    // With the anchor at (100, 100) and the pointer at (103, 101), the lock becomes 1 and y stays
    // 100. The choice then holds, however the pointer moves, until Shift or the button is
    // released.
    if (modifiers & Qt::ShiftModifier) {
        // Locked to the axis along which the pointer first went farther;
        // equal distances lock the vertical.
        if (axisLock == 0)
            axisLock = std::fabs(anchor.x - p.x) <= std::fabs(anchor.y - p.y) ? 2 : 1;
        applyAxisLock(p);
    }
    postJob(BrushJob::Continue, p, modifiers);
}

void BrushTool::OnMouseRelease(QPoint& pos, Qt::MouseButtons, Qt::KeyboardModifiers modifiers,
                               Qt::MouseButton button, bool* accepted, int64_t, const DataView::TabletSample*)
{
    if (button != Qt::LeftButton || !buttonDown)
        return;
    buttonDown = false;
    GPU::DPoint p;
    if (!imagePoint(pos, p))
        return;
    acceptEvent(accepted);
    // The end point is locked only if Shift is still down, but the lock is cleared in both cases
    // so that the next stroke starts free.
    if (axisLock != 0) {
        if (modifiers & Qt::ShiftModifier)
            applyAxisLock(p);
        axisLock = 0;
    }
    // Stored after the lock, unlike in OnMouseMove, so that a following Shift line starts where
    // the paint ended.
    lastPoint = p;
    strokeCompleted = true;
    postJob(BrushJob::End, p, modifiers);
}

void BrushTool::OnWheel(QPoint&, Qt::MouseButtons, Qt::KeyboardModifiers, int, Qt::Orientation, bool*, int64_t) {}

void BrushTool::OnKeyPress(int key, Qt::KeyboardModifiers modifiers, bool, bool* accepted, int64_t)
{
    if (key == Qt::Key_Menu || (key == Qt::Key_F10 && (modifiers & Qt::ShiftModifier))) {
        // The panel opens at the pointer, so the key is ignored while that is outside the view.
        if (pointerInView()) {
            acceptEvent(accepted);
            queueContextUI();
        }
    }
}

void BrushTool::OnKeyRelease(int key, Qt::KeyboardModifiers, bool, bool*, int64_t)
{
    // Letting Shift go frees the axis lock for the rest of the stroke.
    if (key != Qt::Key_Shift || !buttonDown || axisLock == 0)
        return;
    GPU::FastViewport* v = Viewport();
    GPU::DPoint p;
    if (!v || !imagePoint(v->MapFromGlobal(QCursor::pos()), p))
        return;
    // Keeps the point on the locked line, where the paint is, not under the pointer. No job is
    // posted; the next move draws on from there.
    lastPoint = axisLock == 1 ? GPU::DPoint(p.x, anchor.y) : GPU::DPoint(anchor.x, p.y);
    axisLock = 0;
}

// ---------------------------------------------------------------------------
// Job thread

void BrushTool::enqueue(const void* job) { pendingJobs.push_back(*static_cast<const BrushJob*>(job)); }

// Moves the waiting jobs over to workJobs, so that new events can be queued while processJobs
// walks its own list. False means there was nothing to do.
bool BrushTool::takePending()
{
    if (pendingJobs.empty())
        return false;
    workJobs.insert(workJobs.end(), pendingJobs.begin(), pendingJobs.end());
    pendingJobs.clear();
    return true;
}

void BrushTool::processJobs()
{
    // The last job of the previous batch leads: a kind-2 job at the front
    // of this batch continues from it.
    workJobs.insert(workJobs.begin(), lastJob);
    // Index 0 is the carried job, which is not painted again. In a batch of two Continue jobs the
    // segments run from 0 to 1 and from 1 to 2. Jobs of unknown kind do not move this index, so no
    // segment starts from them.
    size_t previous = 0;
    for (size_t i = 1; i < workJobs.size(); ++i) {
        // Once the worker is disabled, the remaining jobs are dropped with the list below.
        if (!isEnabled())
            break;
        const BrushJob& job = workJobs[i];
        switch (job.kind) {
        case BrushJob::Start:
            // The handler builds the mask and planes that the hooks use, so it must have finished
            // before ApplyPoint runs.
            emitSignalToGUI(StrokeStarted, nullptr);
            ApplyPoint(job);
            break;
        case BrushJob::Continue:
            ApplySegment(workJobs[previous], job);
            break;
        case BrushJob::End:
            ApplyPoint(job);
            // Checked again because the worker may be disabled during the last dab. The stroke
            // then stays open and is aborted below instead of recorded.
            if (isEnabled()) {
                CommitStroke(true);
                emitSignalToGUI(StrokeFinished, nullptr);
            }
            break;
        default:
            continue;
        }
        previous = i;
    }
    // OnStrokeFinished clears strokeOpen, so a stroke that ended in this batch is not reported
    // again. One still held shows its progress after each batch.
    if (strokeOpen) {
        if (isEnabled()) {
            CommitStroke(false);
            emitSignalToGUI(StrokeProgress, nullptr);
        } else {
            emitSignalToGUI(StrokeAborted, nullptr);
        }
    }
    lastJob = workJobs[previous];
    workJobs.clear();
}

// These three hooks paint nothing here. A brush's painting has to end up in working, with the
// touched area in batchRegion, because OnStrokeProgress copies just that to the target.
// CommitStroke gets true at the end of a stroke and false after a batch that leaves it open.
void BrushTool::ApplyPoint(const BrushJob&) {}

void BrushTool::ApplySegment(const BrushJob&, const BrushJob&) {}

void BrushTool::CommitStroke(bool) {}

// ---------------------------------------------------------------------------
// Stroke handlers

void BrushTool::SignalFromWorkThread(int tag, const void*)
{
    switch (tag) {
    case StrokeStarted:
        OnStrokeStarted();
        break;
    case StrokeFinished:
        OnStrokeFinished();
        break;
    case StrokeAborted:
        OnStrokeAborted();
        break;
    case StrokeProgress:
        OnStrokeProgress();
        break;
    default:
        break;
    }
}

void BrushTool::OnStrokeStarted()
{
    // The mask keeps its rotation in radians.
    const bool shapeChanged = mask.ellipse != ellipse || mask.aspect != aspect ||
                              rotate != roundHalfAway(double(mask.rotation) * 180.0 / Pi);
    if (shapeChanged) {
        mask.ellipse = ellipse;
        mask.aspect = aspect;
        // The comparison above is in whole degrees because radians in a float are inexact: 30 is
        // stored as about 0.5236 and rounds back to 30, so an unchanged angle causes no rebuild.
        mask.rotation = float(rotate * Pi / 180.0);
    }
    // Both diameters are compared in whole pixels. At size 10, a change of innerSize from 50 to 52
    // moves the inner diameter from 5 to 5.2, which still rounds to 5, and the mask is kept.
    if (shapeChanged || size != roundHalfAway(2.0 * double(mask.outerRadius)) ||
        roundHalfAway(double(size) * innerSize / 100.0) != roundHalfAway(2.0 * double(mask.innerRadius))) {
        // Radii are half the diameters, and innerSize is a percentage, hence the 200: size 100
        // with innerSize 50 gives radii of 25 and 50.
        mask.build(float(size * innerSize) / 200.0f, float(size) * 0.5f);
        ++maskBuilds;
    }
    // What the hooks read for the whole stroke: later changes apply from
    // the next one.
    stroke.size = float(size);
    stroke.innerSize = float(innerSize);
    stroke.aspect = aspect;
    stroke.ellipse = ellipse;
    stroke.rotate = rotate;
    stroke.strength = strength;

    if (target) {
        const ISize targetSize = target->planeSize();
        const DataStorage::PixelFormat format = target->pixelFormat();
        // The plane is reused from stroke to stroke and made anew only when the target's size or
        // format differs.
        if (backup.planeSize() != targetSize || backup.pixelFormat() != format)
            backup = DataStorage::PixelPlane(format, targetSize, CMM::cProfile::ptr_t());
        backup.copyChannels(*target, DataStorage::ChannelMask_All, targetSize.rect(), IPoint{0, 0});
    } else {
        qCWarning(GPU::dvLogCategory, "brush stroke without a target plane: nothing is painted\n");
        // Drops pixels kept from an earlier target.
        backup = DataStorage::PixelPlane();
    }
    strokeOpen = true;
    // Painting goes into working, while backup must keep the pixels from before the stroke, which
    // undo and abort read.
    working = backup;
    batchRegion.clear();
    strokeRegion.clear();
}

// Publishes one batch: its area is copied to the target, passed to the post filter, added to
// strokeRegion and then cleared, so the next batch copies just what it paints itself.
void BrushTool::OnStrokeProgress()
{
    if (batchRegion.isEmpty())
        return;
    if (target)
        target->copyChannels(working, DataStorage::ChannelMask_All, batchRegion, IPoint{0, 0});
    if (postFilter)
        postFilter->updateRegion(batchRegion);
    if (strokeRegion.isEmpty()) {
        strokeRegion = batchRegion;
    } else {
        for (const IRect& r : batchRegion)
            strokeRegion.add(r);
    }
    batchRegion.clear();
}

void BrushTool::OnStrokeFinished()
{
    // The last batch has to reach the target and strokeRegion first, or the undo step would miss
    // it.
    OnStrokeProgress();
    // A stroke that touched nothing leaves no undo step. The step receives the old pixels from
    // backup.
    if (!strokeRegion.isEmpty() && undoRedo)
        undoRedo->add(backup, strokeRegion);
    strokeOpen = false;
}

void BrushTool::OnStrokeAborted()
{
    // The target has changed only within strokeRegion, since unpublished batches never reached it.
    // What such a batch left in working goes when the next stroke resets that plane.
    if (!strokeRegion.isEmpty()) {
        working.copyChannels(backup, DataStorage::ChannelMask_All, strokeRegion, IPoint{0, 0});
        if (target)
            target->copyChannels(backup, DataStorage::ChannelMask_All, strokeRegion, IPoint{0, 0});
        if (postFilter)
            postFilter->updateRegion(strokeRegion);
    }
    strokeOpen = false;
}

} // namespace Vorla
