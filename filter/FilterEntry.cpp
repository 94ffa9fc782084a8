// The program's filter entry: answers the host's six selectors, owns the
// parameter block the host keeps between calls, and runs the filter either
// through the filter window or, without a dialog, straight over the host
// image behind a progress window.

#include "filter/FilterEntry.h"

#include "datastorage/Tile.h"
#include "filter/AboutBox.h"
#include "filter/CalcThread.h"
#include "filter/DenoiseContext.h"
#include "filter/EntryExceptions.h"
#include "filter/FltOption.h"
#include "filter/HostTransfer.h"
#include "filter/NoiseEstimate.h"
#include "filter/FilterWindow.h"
#include "filter/ScriptParameters.h"
#include "gui/VorlaProgressWindow.h"
#include "hostbridge/HostCalls.h"
#include "hostbridge/HostPlanes.h"
#include "kernel/Product.h"
#include "platform/Alert.h"
#include "platform/X11RootWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QThread>

#include <cstdlib>
#include <cstring>
#include <memory>

using namespace Vorla;
using namespace Vorla::DataStorage;

namespace {

// Values for the host's result word. A run that fails reports the same -128 as a cancel; -30100 is
// for an unknown selector, a failed About, or a Start whose application object could not be made.
constexpr int16 kResultDone = 0;
constexpr int16 kResultCancelled = -128;
constexpr int16 kResultBadParameters = -30100;

// Empties the rectangles, so that the host is asked for no further pixel data. The 32-bit set
// exists only when the host supplied bigDocumentData.
void clearRects(FilterRecord* record)
{
    if (!record)
        return;
    record->inRect = PIRect{};
    record->outRect = PIRect{};
    record->maskRect = PIRect{};
    if (record->bigDocumentData) {
        record->bigDocumentData->inRect32 = VRect{};
        record->bigDocumentData->outRect32 = VRect{};
        record->bigDocumentData->maskRect32 = VRect{};
    }
}

// A variable that is set but empty counts as not set.
bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// Without a display (a server, CI) the program draws off screen. A DISPLAY
// that names no reachable X server counts as none: Qt's X platform would
// end the process when the application object is made.
void chooseOffscreenWithoutDisplay()
{
    // A platform chosen from outside wins over the tests below.
    if (isSet("QT_QPA_PLATFORM"))
        return;
    if (isSet("DISPLAY")) {
        // The temporary object tries the connection and is gone again before Qt opens its own.
        if (Platform::X11RootWindow().isOpen())
            return;
        qWarning("EP: no X server at DISPLAY, drawing off screen\n");
    } else if (isSet("WAYLAND_DISPLAY")) {
        return;
    }
    // Has to happen before the application object is made, because Qt picks its platform plugin
    // then.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// Whether someone can see and answer the filter window.
bool windowCanBeShown()
{
    // Asks Qt which platform it really loaded, so the application object must exist by now.
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void showError(const QString& title, const QString& text)
{
    Platform::showAlert(title.toStdString(), text.toStdString(), "Ok");
}

// On a failed allocation record->parameters stays null. Nothing is reported to the caller; Start
// finds out when it cannot lock the block.
void createParameterBlock(FilterRecord* record)
{
    qWarning("EP 2\n");
    record->parameters = hostNewHandle(int32(sizeof(ParameterBlock)));
    if (!record->parameters) {
        qCritical("PUI: myNewPIHandle() failed\n");
        return;
    }
    auto* block = reinterpret_cast<ParameterBlock*>(hostLockHandle(record->parameters, false));
    if (!block) {
        qCritical("PUI: myLockPIHandle() failed\n");
        return;
    }
    qWarning("EP 3\n");
    // All-zero settings, not the defaults.
    std::memset(static_cast<void*>(&block->settings), 0, sizeof(FltOption));
    // The first Start therefore opens the window. Start clears the flag afterwards, and the
    // Parameters selector sets it again.
    block->showDialog = 1;
    block->dialogThisRun = 0;
    hostUnlockHandle(record->parameters);
    qWarning("EP 4\n");
}

// Takes no record, since for this selector the host passes its About record instead. No exception
// leaves it.
void about(int16* result)
{
    qWarning("EP A\n");
    try {
        chooseOffscreenWithoutDisplay();
        createPluginApplication();
        showAboutBox();
        destroyPluginApplication();
        *result = kResultDone;
    } catch (const char* text) {
        qCritical("Exception: %s\n", text);
        *result = kResultBadParameters;
    } catch (...) {
        *result = kResultBadParameters;
    }
}

// Only asks for the dialog at the next Start. The result is 0 even when the block cannot be
// locked, as Start makes that check itself and ends the run.
void parameters(FilterRecord* record, int16* result)
{
    qWarning("EP PM\n");
    auto* block = record->parameters
                      ? reinterpret_cast<ParameterBlock*>(hostLockHandle(record->parameters, false))
                      : nullptr;
    if (!block) {
        qCritical("EP PM: myLockPIHandle() failed\n");
    } else {
        block->showDialog = 1;
        hostUnlockHandle(record->parameters);
    }
    *result = kResultDone;
}

// Runs the window's event loop to its end, then takes over the outcome from the result word, which
// the window writes through the pointer given to the factory.
void runWithWindow(FilterRecord* record, ParameterBlock* block, const QString& title, int16* result)
{
    const FilterWindowFactory factory = filterWindowFactory();
    if (!factory || !windowCanBeShown()) {
        // Nobody could answer the window: the run ends cancelled at once.
        qWarning("UI.w0\n");
        *result = kResultCancelled;
        showError(title, QObject::tr("The filter window needs a display."));
        return;
    }
    std::unique_ptr<FilterWindow> window = factory(record, result);
    // Otherwise the window keeps the settings it came up with.
    if (block->dialogThisRun == 1)
        window->setFilterSettings(block->settings);
    window->showWindow();
    // Lets exec() return once the window has closed.
    QGuiApplication::setQuitOnLastWindowClosed(true);
    QApplication::exec();
    // Delivers what was still queued when the loop ended.
    QCoreApplication::processEvents();
    // Raised here, after the loop: nothing may be thrown through Qt's
    // event loop.
    if (window->loadFailed()) {
        *result = kResultCancelled;
        // Caught in start(), which logs the text and reports a cancel.
        throw "getFromHost";
    }
    // Only a run whose result reached the host stores its settings, in the block and in the script
    // parameters. After a cancel the block keeps its earlier settings.
    if (*result == kResultDone) {
        window->getFilterSettings(&block->settings);
        writeScriptParameters(*block);
    }
}

// Loads the host image, measures the noise if asked, calculates on a worker thread and writes
// back. The GUI thread meanwhile keeps the progress window alive. Each step runs only while ok
// holds, so a cancel or failure skips the rest, write-back included.
void runWithoutWindow(ParameterBlock* block, const QString& title, int16* result)
{
    qWarning("UI.9\n");
    // A copy, so that measured automatic levels do not end up in the host's block.
    FltOption settings = block->settings;

    // The thread holds a plain pointer to context, which must therefore outlive it.
    auto context = std::make_unique<NN::DenoiseContext>();
    auto thread = std::make_unique<CalcThread>(context.get());
    ProgressData& progress = thread->progress();
    progress.reset();
    // The display range equals the window's range, so displayValue() can go to setValue()
    // unscaled.
    progress.displayStart = 0;
    progress.displayRange = 10000;

    auto window = std::make_unique<VorlaProgressWindow>();
    window->setWindowFlags(window->windowFlags() | Qt::WindowTitleHint);
    window->setWindowTitle(title);
    window->setText(QObject::tr("Processing image"));
    window->setRange(0, 10000);
    window->setValue(0);
    // Closing the progress window is the cancel. It takes effect only when events are processed on
    // this thread.
    QObject::connect(window.get(), &QDialog::finished, thread.get(), &CalcThread::setCancel);
    window->show();
    // Paints the window but leaves clicks and keys queued for a later call.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    qWarning("UI.10\n");

    bool ok = false;
    {
        ProgressScope scope(&progress);
        // The shares add up to 1: loading 0.1, measuring w, calculation the rest. That is 0.1 +
        // 0.1 + 0.8 in automatic mode and 0.1 + 0 + 0.9 otherwise.
        const double w = settings.chkAutoMode ? 0.1 : 0.0;
        progress.setStageWeight(0.1);
        progress.setTotal(1);
        if (!fetchFromHost(context->sourcePyramid, hostImageRect(), false)) {
            qWarning("UI.11-err\n");
            showError(title, QObject::tr("Error loading image data from host application"));
            *result = kResultCancelled;
            // Unwinding destroys window, thread and context in that order, the same as at the end
            // of the function.
            throw "getFromHost";
        }
        progress.increment();
        window->setValue(progress.displayValue());

        qWarning("UI.15\n");
        ok = !progress.isCancelled();
        if (ok) {
            context->prepareAiCaches();
            if (settings.chkAutoMode == 1) {
                // Automatic levels: measured on a centred window of the image.
                qWarning("UI.15-auto\n");
                progress.setStageWeight(w);
                const PixelPlane plane(context->sourcePyramid);
                // Noise is judged from a part of the picture, which bounds the time this takes on
                // a large image.
                const auto rect = CalmoraFilter::centredAnalysisRect(plane.planeSize(), 512);
                s_denoiseFilter estimate;
                ok = CalmoraFilter::estimateNoiseLevels(rect, plane, nullptr, estimate, &progress) &&
                     !progress.isCancelled();
                if (ok) {
                    // Reached only with a complete estimate; a failed or cancelled one leaves
                    // settings alone and skips the calculation.
                    CalmoraFilter::applyNoiseEstimate(settings, estimate);
                    window->setValue(progress.displayValue());
                }
            }
        }
        if (ok) {
            qWarning("UI.15-set\n");
            progress.setStageWeight(1.0 - (w + 0.1));
            // Settings and result plane must be in place before start(), since the worker uses
            // them from then on.
            thread->setSettings(settings);
            context->result = PixelPlane(context->sourcePyramid);
            qWarning("UI.16\n");
            thread->start(QThread::InheritPriority);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            // Polls about every 50 ms. Processing events here is what lets a cancel reach the
            // worker while it calculates.
            while (thread->isRunning()) {
                window->setValue(progress.displayValue());
                QCoreApplication::processEvents();
                QThread::msleep(50);
            }
            // Joins the worker before its outcome is read and the result plane is used here.
            thread->wait();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            const bool cancelled = progress.isCancelled();
            // A calculation that failed on its own counts like a cancel: its
            // result is unfinished and must not reach the document.
            const bool failed = !cancelled && thread->failed();
            ok = !cancelled && !failed;
            qWarning("UI.17 - ok = %s\n", ok ? "true" : "false");
            if (failed)
                showError(title, QObject::tr("Error processing image"));
        }
        if (ok) {
            bool written = false;
            // An exception during write-back is turned into an ordinary failure, so the user still
            // gets the message below.
            try {
                written = putResultToHost(context->result);
            } catch (...) {
                written = false;
            }
            if (!written) {
                showError(title, QObject::tr("Error saving image data back to host application"));
                ok = false;
            }
        }
        qWarning("UI.18 - ok = %s\n", ok ? "true" : "false");
        *result = ok ? kResultDone : kResultCancelled;
        window->hide();
    }
    // The window goes first, as its signal is connected to the thread, and the thread goes before
    // the context it points to.
    window.reset();
    thread.reset();
    context.reset();
}

// Sets up the application object, picks the run with or without window and turns every exception
// into a result code, so none reaches the host. The result is set to cancelled up front, and only
// a finished run changes it to 0.
void start(FilterRecord* record, int16* result)
{
    qWarning("EP S\n");
    QString title;
    try {
        chooseOffscreenWithoutDisplay();
        createPluginApplication();
        title = QStringLiteral("%1 %2 v.%3").arg(Product::companyName(), Product::fullName(), Product::version());
        qWarning("UI1\n");
        *result = kResultCancelled;
        qWarning("UI2\n");
    } catch (...) {
        *result = kResultBadParameters;
        // No application object was completed, so this path returns without destroying one.
        clearRects(record);
        return;
    }
    try {
        qWarning("UI3\n");
        qWarning("UI4\n");
        qWarning("UI8\n");
        auto* block = record->parameters
                          ? reinterpret_cast<ParameterBlock*>(hostLockHandle(record->parameters, false))
                          : nullptr;
        if (!block)
            throw "parameters";
        // Comes before the dialog choice and before either path reads the block's settings.
        readScriptParameters(*block);
        if (block->showDialog == 1)
            runWithWindow(record, block, title, result);
        else
            runWithoutWindow(block, title, result);
        // Later Starts repeat the filter without a window until the Parameters selector asks for
        // one.
        block->showDialog = 0;
        hostUnlockHandle(record->parameters);
        qWarning("UI9\n");
        qWarning("UI10\n");
    } catch (const VorlaOperationCanceled&) {
        qWarning("UI10-a, VorlaOperationCanceled\n");
        *result = kResultCancelled;
    } catch (const VorlaException& e) {
        qWarning("UI11, VorlaException: %d\n", int(e.code));
        *result = kResultCancelled;
    } catch (const char* text) {
        qCritical("Exception: %s\n", text);
        *result = kResultCancelled;
    } catch (...) {
        qWarning("UI12, Exception: Unknown\n");
        *result = kResultCancelled;
    }
    // Both paths have destroyed their windows by now, as widgets must not outlive the application
    // object.
    destroyPluginApplication();
    // The run's planes are gone: the empty tile memory kept for them goes
    // back to the system.
    Tile::releaseStoredMemory();
    // The whole image was handled in this one call, so no part is left to request.
    clearRects(record);
}

} // namespace

// Dispatches one selector. The record is made current first, because the host helpers used further
// down take no record argument, and is withdrawn at the end, since it is only used during the
// call.
void slave_ENTRYPOINT(int16 selector, FilterRecord* record, intptr_t*, int16* result)
{
    setCurrentFilterRecord(record);
    qWarning("EP 1\n");
    // About is left out because its record is of another kind and has no parameters field to fill.
    if (record && selector != kFilterSelectorAbout && !record->parameters)
        createParameterBlock(record);
    qWarning("selector = %d\n", int(selector));
    switch (selector) {
    case kFilterSelectorAbout:
        about(result);
        break;
    case kFilterSelectorParameters:
        parameters(record, result);
        break;
    case kFilterSelectorPrepare:
        qWarning("EP PR\n");
        // 0x1400000 is 20,971,520, or 20 * 1024 * 1024.
        record->maxSpace = 0x1400000;
        record->bufferSpace = 0;
        *result = kResultDone;
        break;
    case kFilterSelectorStart:
        start(record, result);
        break;
    // Start has done all the work, so this only empties the rectangles again and leaves the result
    // word as it was.
    case kFilterSelectorContinue:
        qWarning("EP C\n");
        clearRects(record);
        break;
    // Nothing to free: the parameter block stays with the host for the next Start.
    case kFilterSelectorFinish:
        qWarning("EP F\n");
        break;
    default:
        qCritical("EP: selector = %d\n", int(selector));
        *result = kResultBadParameters;
        break;
    }
    setCurrentFilterRecord(nullptr);
    qWarning("EP+\n");
}
