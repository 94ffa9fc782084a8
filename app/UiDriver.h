#pragma once
// The in-program driver: plays a step file against the filter window as a
// person would, for end-to-end runs where the window lives in the child
// program (the host stand-in starts the plug-in, which starts the program).
//
// It acts only when the test-hook guard holds (kernel/TestHooks.h) and
// CALMORA_UI_SCRIPT names a step file. Unset or empty: nothing is read,
// created or started. Set while the guard is absent: one log line says the
// variable was ignored, and nothing else happens. Screenshots go into the
// existing folder CALMORA_UI_SHOTS names; without it a step file that takes
// screenshots is refused.
//
// Step files (at most 64 KiB) hold one step per line; '#' starts a comment,
// blank lines are ignored, arguments are separated by spaces and a quoted
// argument ("...", with \" and \\) may hold spaces:
//
//   timeout <ms>             the time limit of the steps after it (default
//                            60000 ms)
//   wait-idle [<ms>]         until the window is idle: shown, the image
//                            loaded, no load, preview or full run going on
//                            (their threads idle, the preview's inProgress
//                            clear), and still so once the queued events of
//                            the moment have run (the preview a load or an
//                            edit queues)
//   type <objectName> <text> focus the widget's editor (a spin box or line
//                            edit, the widget itself or inside it), select
//                            all (Ctrl+A) and type the text as key events
//   key <sequence>           one key with its modifiers ("Enter", "Ctrl+R",
//                            "Escape") to the focused widget, else the window;
//                            shortcuts answer it as they answer a keyboard
//   click <objectName>       a left press and release at the widget's centre,
//                            once it is visible, enabled and not behind an
//                            open modal question
//   answer <button text>     answers the next modal question (a message box
//                            or prompt, open now or opening later) by the
//                            button of that text ("&Don't apply"; '&' may be
//                            left out); done when the question has closed.
//                            Write it after the step that opens the question:
//                            a step never waits for the question it opens
//   expect-text <objectName> <text>
//                            the widget's text (label, button, line edit,
//                            combo box, spin box or the spin box inside it)
//                            is the text
//   expect-modified          the preset bar shows a modified name: the
//                            settings differ from every preset and the name
//                            field holds a name of no list entry
//   shot <name>              a screenshot into CALMORA_UI_SHOTS/<name>.png:
//                            the open modal question when there is one, else
//                            the window (the screen area, with its OpenGL
//                            views); frameless translucent dialogs by
//                            QWidget::grab (no compositor draws them)
//   close                    closes the window as its title bar's close
//                            button does
//   resize <width> <height>  gives the window that size (at least its
//                            minimum), as dragging its frame does
//
// The whole file is parsed first: an unknown step or a malformed line ends
// the run before any step acts. A step that fails, or does not finish
// within its limit, ends the run too: a message on standard error naming the
// step and its line, a last screenshot "failed-line-<n>", and the window
// closed without writing anything (-128). When the last step is done the
// window must close within the limit as well. Steps are looked at from a
// timer and their input is sent from queued calls, so the steps after one
// that opens a modal question or starts a full run go on inside the nested
// loop that runs then. Input goes through QCoreApplication::sendEvent as
// real key and mouse events (a key is first offered to the shortcuts, as a
// keyboard's is).

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

#include "app/UiScript.h"

class PluginUI;
class QDialog;
class QWidget;

namespace Vorla::App {

class UiDriver : public QObject {
    Q_OBJECT
public:
    // The driver for a new window, as the window's child; null (and nothing
    // made or read) unless the guard holds and CALMORA_UI_SCRIPT is set.
    static UiDriver* startFor(PluginUI* window);

    // The default time limit of a step.
    static constexpr int kDefaultStepMs = 60000;

    ~UiDriver() override;

private:
    UiDriver(PluginUI* window, const QString& scriptPath, const QString& shotsFolder);

    void tick();
    void advance();
    void act(std::function<void()> action);
    void finish();
    // The current step; it advances when it is done.
    void runStep(const UiStep& step);
    void waitIdle();
    void typeText(const UiStep& step);
    void pressKeys(const UiStep& step);
    void clickWidget(const UiStep& step);
    void answerQuestion(const UiStep& step);
    void expectText(const UiStep& step);
    void expectModified(const UiStep& step);
    void takeShot(const UiStep& step);
    void closeWindow();
    // Ends the run: the message, the last screenshot, then the window is
    // closed from the following ticks.
    void fail(const UiStep* step, const QString& reason);
    void failWith(const QString& where, const QString& reason, const QString& shotName);
    void failingTick();
    bool saveShot(const QString& name, QString* error);

    // A named widget of an open modal question, the window or another open
    // top-level widget.
    QWidget* findWidget(const QString& name) const;
    // Whether an open modal question keeps input away from the widget.
    bool blockedByModal(QWidget* widget) const;
    QString unreachable(QWidget* widget, const QString& name) const;
    void sendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers, const QString& text);
    void sendClick(QWidget* target);
    // Sets waiting_ to what keeps the window busy.
    bool windowIdleNow();

    QPointer<PluginUI> window_;
    QString scriptPath_;
    QString shotsFolder_;
    QTimer timer_;
    QElapsedTimer startClock_;
    std::vector<UiStep> steps_;
    size_t current_ = 0;
    bool stepStarted_ = false;
    QElapsedTimer stepClock_;
    int stepLimitMs_ = kDefaultStepMs;
    int defaultLimitMs_ = kDefaultStepMs;
    // What the current step waits for, for the message when it times out.
    QString waiting_;
    // Set while a step sends events that must not be interleaved with those
    // of another step; ticks coming from a nested loop then wait.
    bool sending_ = false;
    // An action is queued and has not begun: the next step waits for it.
    bool actionPending_ = false;
    bool windowShown_ = false;
    bool finished_ = false;
    // The file could not be read or parsed: reported once the window shows.
    QString parseError_;
    int parseErrorLine_ = 0;
    QString parseErrorSource_;
    // wait-idle: the probe sent through the event queue behind what was
    // queued when idleness was first seen, and the last one back.
    int probeSent_ = 0;
    int probeBack_ = 0;
    // shot: 1 once the pending paint was done.
    int shotPhase_ = 0;
    // answer: the question that was answered.
    QPointer<QWidget> answered_;
    bool answerSent_ = false;
    // The run has failed: the window is being closed.
    bool failing_ = false;
    QElapsedTimer failClock_;
};

} // namespace Vorla::App
