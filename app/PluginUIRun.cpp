// The filter window's work on the image: loading it from the host, the
// preview cycle of the preview box, the full run, the brush history's undo
// and redo, and writing the result back.

// Before Qt: the host suite tables have members named "slots".
#include "hostbridge/HostCalls.h"

#include "app/PluginUI.h"

#include "app/CalmoraActionSet.h"
#include "app/CalmoraUI.h"
#include "app/PluginUIThreads.h"
#include "dataview/EvalProgressBar.h"
#include "dataview/ImageWindow.h"
#include "dataview/Navigator.h"
#include "filter/CalcThread.h"
#include "filter/HostTransfer.h"
#include "filter/SettingsCompare.h"
#include "gui/VorlaComboBox.h"
#include "gui/VorlaMessageBox.h"
#include "gui/WarningDlg.h"
#include "hostbridge/HostPlanes.h"
#include "kernel/Product.h"
#include "kernel/SettingsGroup.h"

#include <QAction>
#include <QCoreApplication>
#include <QMessageBox>
#include <QStackedWidget>
#include <QToolButton>

#include <algorithm>
#include <exception>

using namespace Vorla;
using namespace Vorla::DataStorage;

namespace {

// These are the two values this file writes through resultCode_. That pointer may be null, so each
// write tests it first.
constexpr int16_t kResultDone = 0;
constexpr int16_t kResultCancelled = -128;

// The progress bar shows only for jobs that take longer than this.
constexpr int kProgressDelayMs = 1000;

// Looks texts up in the "Calmora" context; the tr() calls in the methods below use the context of
// their class instead.
QString calmoraText(const char* text)
{
    return QCoreApplication::translate("Calmora", text);
}

// Waits for a thread on the GUI thread, serving the events meanwhile (user
// input aside): a worker may itself wait for the GUI thread, e.g. to show
// a model's error message.
void waitForThread(QThread* thread)
{
    // wait(10) gives up after 10 ms with false, so events are served between the waits. For a
    // thread that is not running it returns true at once and the loop body is skipped.
    while (!thread->wait(10))
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Chosen for the worker types that have a runs member. A caller whose thread should skip that step
// casts to QThread* first, as stopThreads does for calcThr_.
template <typename Thread> void waitForThread(Thread* thread)
{
    // The cast selects the plain overload; without it this template would match again and call
    // itself without end.
    waitForThread(static_cast<QThread*>(thread));
    thread->runs.acquire();
}

// Clears a flag when the block ends, however it ends.
struct FlagReset {
    bool& flag;
    ~FlagReset() { flag = false; }
};

} // namespace

// ---- loading --------------------------------------------------------------------

void PluginUI::startHostLoad()
{
    waitForPreview();
    setCursor(Qt::WaitCursor);
    setEnabled(false);
    actions_->setRunState(TCalmoraActionSet::Busy);
    // Clears a cancel left from an earlier load, which hostLoadFinishEvent would otherwise take as
    // a failure of this one.
    loadThr_->progress.reset();
    progressBar_->setProgressData(&loadThr_->progress);
    progressBar_->setButtonMode(0);
    mainView->SetProgressWidget(progressBar_, kProgressDelayMs);
    loadThr_->start(QThread::InheritPriority);
    qWarning("PU.15");
}

// Ends what startHostLoad began. The window is enabled again on both outcomes before anything else
// is decided. A failed load then closes the window, while a good one rebuilds the result, the
// history, the caches and the preview box from the new source.
void PluginUI::hostLoadFinishEvent()
{
    qWarning("hLFE.+1");
    loadThr_->runs.acquire();
    mainView->SetProgressWidget(nullptr, 0);
    bool loaded = loadThr_->done == 1 && !loadThr_->progress.isCancelled() && !closing_;
    if (loaded) {
        // A brush job may still be using the planes that the next lines replace.
        waitForBrushes();
        try {
            qWarning("hLFE.+1a");
            denoiseContext_.sourcePyramid = loadThr_->plane;
            denoiseContext_.displayPyramid = loadThr_->plane;
            qWarning("hLFE.+1b");
            denoiseContext_.prepareAiCaches();
            qWarning("hLFE.+1c");
            denoisePanel->setHistogram(loadThr_->histograms[0], loadThr_->histograms[1]);
            // With the first preset selected, it is applied again once the panel has the new
            // histograms. The signals are suppressed so that this does not count as an edit and
            // put the preset bar into its modified state.
            if (comboPresets->currentIndex() == 0 && !presets_.isEmpty()) {
                suppressPanelSignals_ = 1;
                denoisePanel->applyPreset(presets_.front());
                suppressPanelSignals_ = 0;
            }
        } catch (const std::exception& e) {
            qCritical("Exception caught: %s", e.what());
            loaded = false;
        }
    }
    // Both outcomes.
    loadThr_->plane = PixelPlane();
    unsetCursor();
    setEnabled(true);
    actions_->setRunState(TCalmoraActionSet::Idle);
    qWarning("hLFE.=2");
    // A window that is already closing shows no error message and starts no preview.
    if (closing_)
        return;

    if (!loaded) {
        VorlaMessageBox::critical(this, Product::fullName(), tr("Error loading image data from host application"),
                                  QMessageBox::Ok);
        if (resultCode_)
            *resultCode_ = kResultCancelled;
        qWarning("PU.13a");
        // The entry ends the run with the error once the loop has ended.
        loadFailed_ = true;
        close();
        return;
    }

    setWindowTitle(titleText());
    // Until a full run succeeds, the result and the plane the brushes work on are simply the
    // source. This must follow the assignment of sourcePyramid above, as must recalcPreviewSize
    // below, which reads the image size from it.
    denoiseContext_.result = PixelPlane(denoiseContext_.sourcePyramid);
    denoiseContext_.post = denoiseContext_.result;
    undoRedo_.clear();
    calcThr_->resetPreviousResult();
    denoiseContext_.fullCache.reset();
    denoiseContext_.previewCache.reset();
    previewRectTool_.SetImageRect(recalcPreviewSize(IRect(), true), false);
    previewRectTool_.SetPreviewImage(PixelPlane());
    previewRectTool_.SetActive(true, false);
    previewThr_->forgetPrevious();
    fullResultValid_ = 0;
    mainView->SetTabSwitchOnPress(false);
    zoomInit();

    // The first preview follows the preview box's selection.
    if (tabMode()) {
        setToolMode(ToolNone, false);
        if (!beforeShown())
            setBefore();
        setToolMode(ToolPreviewBox, true);
    } else {
        setToolMode(ToolHand, true);
    }
    qWarning("hLFE.-3");
}

// ---- the preview ------------------------------------------------------------------

void PluginUI::recalcPreview()
{
    // The current box again, as an inclusive rectangle.
    const IRect& box = previewRectTool_.GetImageRect();
    // QRect counts its right and bottom edges as inside, IRect does not: a box from 0 to 600
    // becomes 0 to 599 here, and my_effectRectChanged adds the 1 again. An empty box ends up with
    // right below left and is refused there.
    my_effectRectChanged(QRect(QPoint(box.x0, box.y0), QPoint(box.x1 - 1, box.y1 - 1)));
}

// Gives a box of the stored preview size, cut to the image, either centred in the image or around
// the middle of the old box. Side 600 in a 1000 by 400 image gives w = 600 and h = 400, centred at
// x0 = 500 - 300 = 200 and y0 = 0. Without an image the box starts at the origin and is not cut.
IRect PluginUI::recalcPreviewSize(IRect oldPreviewRect, bool do_center)
{
    const int side = settings().value(QStringLiteral("Denoise/Option/PreviewSize"), 600).toInt();
    if (!hasImage())
        return IRect(0, 0, side, side);
    // A size of zero or less gives a box without area, for which my_effectRectChanged starts no
    // preview.
    if (side <= 0)
        return IRect(0, 0, side, side);
    const ISize image = denoiseContext_.sourcePyramid.size();
    const int w = std::min(side, image.width);
    const int h = std::min(side, image.height);
    int x0, y0;
    if (do_center || oldPreviewRect.isEmpty()) {
        x0 = image.width / 2 - w / 2;
        y0 = image.height / 2 - h / 2;
    } else {
        // Changing the size keeps the middle: an old box from 200 to 800 has its middle at 500, so
        // a new width of 300 starts at 350.
        x0 = (oldPreviewRect.x0 + oldPreviewRect.x1) / 2 - w / 2;
        y0 = (oldPreviewRect.y0 + oldPreviewRect.y1) / 2 - h / 2;
    }
    // Inside the image, size kept.
    x0 = std::max(0, x0 - std::max(0, x0 + w - image.width));
    // The inner max is the overhang past the far edge, the outer one stops at 0. With height 600
    // in an image 1000 high, y0 = 650 overhangs by 250 and moves to 400, while y0 = -200 moves to
    // 0. As h is at most the image height, the box then fits on both sides.
    y0 = std::max(0, y0 - std::max(0, y0 + h - image.height));
    return IRect(x0, y0, x0 + w, y0 + h);
}

void PluginUI::waitForPreview()
{
    // inProgress outlasts the thread: it stays set until previewFinishEvent has run. Both are
    // tested again after the events are served, since a queued recalcPreview may have started
    // another preview meanwhile. The cancel also makes previewFinishEvent drop a result that was
    // finished but not yet delivered.
    while (previewThr_->isRunning() || previewThr_->inProgress) {
        if (!previewThr_->progress.isCancelled())
            previewThr_->progress.setCancel();
        waitForThread(previewThr_);
        // Delivers the superseded run's finish, which clears inProgress.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

// Starts a preview for the inclusive rectangle r, replacing one under way. Requests come in two
// kinds: for the preview box, in tab mode with its tool selected, or for the visible area, in
// split types 2 and 3 with another tool and no valid full result. Anything else is ignored, as is
// a request during a full run.
void PluginUI::my_effectRectChanged(QRect r)
{
    qWarning("my_effectRectChanged() exec");
    if (!hasImage() || closing_)
        return;
    const bool boxRequest = checkedTool() == ToolPreviewBox && tabMode();
    const int split = mainView->GetSplitType();
    const bool areaRequest =
        checkedTool() != ToolPreviewBox && (split == 2 || split == 3) && !fullResultValid_;
    if (!boxRequest && !areaRequest)
        return;
    if (r.right() < r.left() || r.bottom() < r.top() || calcThr_->isRunning() || runActive_)
        return;

    const IRect rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    FltOption wanted;
    denoisePanel->getFilterSettings(wanted);
    if (previewThr_->ok && previewThr_->areaMode == (areaRequest ? 1 : 0) && previewThr_->rect == rect &&
        equalFilterSettings(previewThr_->settings, wanted))
        qWarning("my_effectRectChanged(): already maked");

    waitForPreview();
    // Set before the start, so that waitForPreview sees this run from here until its finish event
    // is handled.
    previewThr_->inProgress = 1;
    previewThr_->progress.reset();
    progressBar_->setProgressData(&previewThr_->progress);
    progressBar_->setButtonMode(0);
    mainView->SetProgressWidget(progressBar_, kProgressDelayMs);

    // The request is written only now, after waitForPreview, when no earlier run can still be
    // reading these fields.
    previewThr_->areaMode = areaRequest ? 1 : 0;
    previewThr_->rect = rect;
    previewThr_->settings = wanted;
    qWarning("my_effectRectChanged(): previewThr_->start( %d,%d,%d,%d )", rect.x0, rect.y0, rect.x1, rect.y1);
    previewThr_->start(QThread::InheritPriority);
}

void PluginUI::previewFinishEvent()
{
    qWarning("previewFinishEvent() exec");
    previewThr_->runs.acquire();
    // The bar is shared by all jobs, so it is taken down only if it still shows this preview's
    // progress and not that of a later job.
    if (mainView->GetProgressWidget() == progressBar_ && progressBar_->progressData() == &previewThr_->progress)
        mainView->SetProgressWidget(nullptr, 0);
    if (previewThr_->inProgress && previewThr_->ok && !previewThr_->progress.isCancelled() && !closing_) {
        qWarning("previewFinishEvent(): ok = true");
        if (!previewThr_->areaMode) {
            qWarning("previewFinishEvent(): movetool.setEffectImage()");
            const PixelPlane& result = previewThr_->result;
            const IRect& box = previewThr_->rect;
            // The picture is as large as the box and starts at its own origin: a box from (200, 0)
            // to (800, 400) is copied into a plane of 600 by 400.
            PixelPlane picture(result.pixelFormat(), ISize(box.width(), box.height()), result.profile());
            picture.copyChannels(result, ChannelMask_All, box, IPoint(0, 0));
            previewRectTool_.SetPreviewImage(picture);
        } else {
            undoRedo_.clear();
            if (!fullResultValid_) {
                // Brushes need a full result. A selected brush gives way to the hand before its
                // button is disabled; a successful runFilter outside tab mode enables the buttons
                // again.
                if (toolEntry(checkedTool()).brush)
                    setToolMode(ToolHand, true);
                for (QToolButton* brush : {btnSmudgeTool, btnHistoryTool, btnDenoiseTool})
                    brush->setEnabled(false);
            }
        }
    }
    previewThr_->inProgress = 0;
}

// ---- the full run ---------------------------------------------------------------------

void PluginUI::stopThreads()
{
    // All the threads are told to cancel before the first wait, so they wind down at the same time
    // instead of one after another.
    if (previewThr_->isRunning())
        previewThr_->progress.setCancel();
    if (loadThr_->isRunning())
        loadThr_->progress.setCancel();
    if (calcThr_->isRunning())
        calcThr_->setCancel();
    waitForThread(previewThr_);
    waitForThread(static_cast<QThread*>(calcThr_));
    waitForThread(loadThr_);
}

void PluginUI::waitForBrushes()
{
    // Callers use this before they replace, write or read out the planes a brush job may be
    // working on. User input is held back so that no new stroke begins during the wait.
    for (BrushTool* brush : std::initializer_list<BrushTool*>{&smudgeTool_, &historyTool_, &denoiseTool_})
        brush->waitIdle(QEventLoop::ExcludeUserInputEvents);
}

// Runs the filter over the whole image and returns only when the calculation has ended, serving
// events meanwhile. The outcome is left in fullResultValid_, which saveChanges reads. With force,
// brush edits on a valid result are lost, so the user is asked first.
void PluginUI::runFilter(bool force)
{
    QAction* run = actions_->runAction();
    if (runActive_ || !hasImage()) {
        // A trigger toggles the action: it shows whether a run is going on.
        run->setChecked(runActive_);
        return;
    }
    qWarning("PUI.R");
    runActive_ = true;
    // Every return below, and an exception too, clears runActive_; otherwise each later run would
    // be refused.
    FlagReset active{runActive_};

    if (force && fullResultValid_) {
        if (!undoRedo_.steps().empty()) {
            const int answer = WarningDlg::ask(this, calmoraText("Change the result by brushes will be lost, continue?"),
                                               calmoraText("Warning"));
            if (answer != QMessageBox::Yes) {
                run->setChecked(false);
                return;
            }
        }
        calcThr_->resetPreviousResult();
    }
    run->setChecked(true);
    qWarning("PUI.R.1");

    // The running state.
    qWarning("PUI.R.2");
    // runActive_ is already set, so the events served during these waits cannot start a new
    // preview: my_effectRectChanged returns while it is set.
    waitForPreview();
    waitForBrushes();
    setCursor(Qt::WaitCursor);
    // The view stays enabled because it holds the progress bar, whose button must work during the
    // run.
    for (QWidget* part : {static_cast<QWidget*>(serviceTopPanel), static_cast<QWidget*>(toolsPanel),
                          static_cast<QWidget*>(stackedParams)})
        part->setEnabled(false);
    mainView->setCursor(Qt::ArrowCursor);
    mainNavigator->setCursor(Qt::ArrowCursor);
    actions_->setRunState(TCalmoraActionSet::Running);

    FltOption wanted;
    denoisePanel->getFilterSettings(wanted);
    calcThr_->setSettings(wanted);
    qWarning("PUI.R.loop+");
    // The thread writes the result plane in place; a run that does not
    // succeed gives the previous result back.
    const PixelPlane previousResult = denoiseContext_.result;
    calcThr_->progress().reset();
    progressBar_->setProgressData(&calcThr_->progress());
    progressBar_->setButtonMode(1);
    mainView->SetProgressWidget(progressBar_, 0);
    mainView->SetTool(nullptr);
    calcThr_->start(QThread::InheritPriority);

    bool firstPass = true;
    for (;;) {
        // The first pass lets the running state appear before any input is handled. Later passes
        // take input too, so that the user can interrupt or stop the run.
        QCoreApplication::processEvents(firstPass ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
        firstPass = false;
        if (!calcThr_->isRunning())
            break;
        // Returns as soon as the thread ends, and after 50 ms at the latest, so input never waits
        // longer than that for the next pass.
        calcThr_->wait(50);
    }
    // Returns at once; joins the thread's writes with what follows.
    calcThr_->wait();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    mainView->SetProgressWidget(nullptr, 0);
    qWarning("PUI.R.loop-");

    // Only a cancel or a failure discards the run. stopFilter sets a stop instead, which is not
    // tested here.
    const bool cancelled = calcThr_->progress().isCancelled();
    const bool succeeded = !cancelled && !calcThr_->failed();
    if (succeeded) {
        qWarning("PUI.R.3");
        // The brushes' plane starts again from the new result, so the old undo steps no longer fit
        // it and are cleared. The post filter comes after this assignment, which would overwrite
        // its work.
        denoiseContext_.post = denoiseContext_.result;
        fullResultValid_ = 1;
        mainView->SetTabSwitchOnPress(true);
        undoRedo_.clear();
        denoiseContext_.postFilter.processRectIfEnabled(denoiseContext_.post.planeSize().rect());
    } else {
        // fullResultValid_ and post are left alone, so a full result from before this run stays
        // valid together with its brush edits.
        denoiseContext_.result = previousResult;
    }

    // Leave the running state.
    unsetCursor();
    for (QWidget* part : {static_cast<QWidget*>(serviceTopPanel), static_cast<QWidget*>(toolsPanel),
                          static_cast<QWidget*>(stackedParams)})
        part->setEnabled(true);
    mainView->unsetCursor();
    mainNavigator->unsetCursor();
    actions_->setRunState(TCalmoraActionSet::Idle);
    qWarning("PUI.R.11");
    run->setChecked(false);

    // The view.
    if (tabMode()) {
        if (succeeded) {
            setToolMode(ToolNone, false);
            if (beforeShown())
                setAfter();
        } else if (beforeShown()) {
            updateToolPanel();
        } else {
            setBefore();
        }
    } else {
        if (succeeded)
            for (QToolButton* brush : {btnSmudgeTool, btnHistoryTool, btnDenoiseTool})
                brush->setEnabled(true);
        updateToolPanel();
    }
    // A cancel was the user's own choice and gets no message.
    if (!succeeded && !cancelled)
        VorlaMessageBox::critical(this, Product::fullName(), QObject::tr("Error processing image"), QMessageBox::Ok);
    qWarning("PUI.R.12");
}

void PluginUI::exitCancel()
{
    // The progress data in the bar tells which job is showing. A preview or a load is cancelled at
    // once, but a full run, being the longer work, goes through confirmInterrupt.
    ProgressData* shown = mainView->GetProgressWidget() == progressBar_ ? progressBar_->progressData() : nullptr;
    if (shown && shown != &calcThr_->progress()) {
        // A preview or the load: no question.
        shown->setCancel();
        return;
    }
    if (calcThr_->isRunning() && !calcThr_->progress().isCancelled())
        confirmInterrupt();
}

void PluginUI::confirmInterrupt()
{
    // A run that is already being cancelled is not asked about again. The question comes up inside
    // the event loop of runFilter, while the calculation goes on in its thread.
    if (calcThr_->progress().isCancelled())
        return;
    const int answer = WarningDlg::ask(this, calmoraText("Interrupt image processing?"), calmoraText("Warning"));
    if (answer == QMessageBox::Yes)
        calcThr_->setCancel();
}

void PluginUI::stopFilter()
{
    if (calcThr_->isRunning() && !calcThr_->progress().isStopped())
        calcThr_->progress().setStop();
}

void PluginUI::OnStopActionTriggered(bool)
{
    if (mainView->GetProgressWidget() == progressBar_)
        progressBar_->buttonClick();
}

// ---- applying ----------------------------------------------------------------------------

bool PluginUI::writeResultToHost()
{
    DataPyramid& pyramid = denoiseContext_.displayPyramid;
    // An empty pyramid leaves nothing to write and counts as written, so saveChanges still closes
    // the window with success.
    if (pyramid.levelCount() == 0)
        return true;
    // Every channel brought up to date before the write.
    for (int id = 1; id <= 17; ++id)
        pyramid.channel(ChannelId(id));
    return putChannelsToHost(PixelPlane(pyramid.levels().front()), hostImageRect());
}

// Makes sure there is a full result, writes it to the host and closes the window. If the run was
// cancelled or failed, it returns without touching resultCode_ and the window stays open.
void PluginUI::saveChanges()
{
    qWarning("PUI.K1");
    if (!fullResultValid_) {
        qWarning("PUI.K2");
        runFilter(false);
        if (!fullResultValid_)
            return;
    }
    qWarning("PUI.K3");
    waitForBrushes();
    // Keeps the user from changing anything while the planes are being written. Exceptions are
    // caught below so that the window is enabled again in every case.
    setEnabled(false);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    bool written = false;
    try {
        written = writeResultToHost();
    } catch (const std::exception& e) {
        qCritical("Exception caught: %s", e.what());
    } catch (...) {
        qCritical("Unknown exception caught\n");
    }
    setEnabled(true);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (written) {
        qWarning("PUI.K4-b");
        if (resultCode_)
            *resultCode_ = kResultDone;
        close();
    } else {
        VorlaMessageBox::critical(nullptr, QStringLiteral("Calmora"),
                                  QCoreApplication::translate("QApplication",
                                                              "Error saving image data back to host application"),
                                  QMessageBox::Ok);
        qWarning("PUI.K4-a");
        // The window stays open after a failed write. A later save that succeeds overwrites this
        // value with kResultDone.
        if (resultCode_)
            *resultCode_ = kResultCancelled;
    }
    qWarning("PUI.K5");
}

// ---- the brush history ---------------------------------------------------------------------

void PluginUI::undo()
{
    stepHistory(false);
}

void PluginUI::redo()
{
    stepHistory(true);
}

void PluginUI::stepHistory(bool forward)
{
    // Undo and redo change the post plane, so they do nothing while "Before" is shown, nor during
    // an open stroke, whose step is not complete yet.
    if (beforeShown())
        return;
    const BrushTool* brush = toolEntry(checkedTool()).brush;
    if (brush && brush->isStrokeOpen())
        return;
    // Finished strokes may still have jobs writing to the plane that the step is about to change.
    waitForBrushes();
    Detail::RectList changed;
    const bool stepped = forward ? undoRedo_.redo(denoiseContext_.post, changed)
                                 : undoRedo_.undo(denoiseContext_.post, changed);
    // Only the rectangles the step changed are filtered again, where runFilter has to process the
    // whole plane.
    if (stepped)
        denoiseContext_.postFilter.processRectListIfEnabled(changed);
}
