// Before Qt: the host suite tables have members named "slots".
#include "hostbridge/HostCalls.h"

#include "app/UiDriver.h"

#include "app/PluginUI.h"
#include "app/PluginUIThreads.h"
#include "filter/CalcThread.h"
#include "gui/VorlaComboBox.h"
#include "kernel/TestHooks.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QScreen>
#include <QSpinBox>
#include <QTextEdit>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <functional>

// QtGui's own first step of a key press (exported for input simulation):
// the ShortcutOverride event to the receiver, then the shortcut map. True
// when a shortcut took the key, which then is not delivered as a KeyPress.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace Vorla::App {

namespace {

// How often the steps are looked at.
constexpr int kTickMs = 20;
// A failed run whose window will not close ends the event loop after this.
constexpr int kFailCloseMs = 30000;

void report(const QString& text)
{
    const QByteArray bytes = (QStringLiteral("ui-script: ") + text).toLocal8Bit();
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
}

// Key code and modifiers of one typed character.
int keyOf(QChar c, Qt::KeyboardModifiers& modifiers)
{
    modifiers = Qt::NoModifier;
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return Qt::Key_0 + (c.unicode() - '0');
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        return Qt::Key_A + (c.unicode() - 'a');
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) {
        modifiers = Qt::ShiftModifier;
        return Qt::Key_A + (c.unicode() - 'A');
    }
    if (c == QLatin1Char(' '))
        return Qt::Key_Space;
    // Qt's codes of the other printable characters are their upper case.
    return c.toUpper().unicode();
}

// The text a key press carries.
QString keyText(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return QString();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("\r");
    case Qt::Key_Escape:
        return QString(QChar(0x1b));
    case Qt::Key_Tab:
        return QStringLiteral("\t");
    case Qt::Key_Backspace:
        return QStringLiteral("\b");
    case Qt::Key_Space:
        return QStringLiteral(" ");
    default:
        break;
    }
    if (key >= 0x20 && key < 0x7f) {
        const QChar c(key);
        return (modifiers & Qt::ShiftModifier) ? QString(c) : QString(c.toLower());
    }
    return QString();
}

// The widget that takes typed text: the widget itself when it is an
// editor, else the first spin box or line edit inside it.
QWidget* editorOf(QWidget* widget)
{
    if (qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QLineEdit*>(widget) ||
        qobject_cast<QTextEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget))
        return widget;
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->isEditable() ? combo->lineEdit() : nullptr;
    if (auto* spin = widget->findChild<QAbstractSpinBox*>())
        return spin;
    return widget->findChild<QLineEdit*>();
}

// The texts a widget shows; empty when it shows none.
QStringList textsOf(QWidget* widget)
{
    if (auto* label = qobject_cast<QLabel*>(widget))
        return {label->text()};
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return {button->text()};
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return {edit->text()};
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return {combo->currentText()};
    if (auto* spin = qobject_cast<QSpinBox*>(widget))
        return {spin->text(), spin->cleanText()};
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget))
        return {spin->text()};
    if (auto* spin = widget->findChild<QAbstractSpinBox*>())
        return textsOf(spin);
    if (auto* edit = widget->findChild<QLineEdit*>())
        return {edit->text()};
    return {};
}

QString withoutMnemonic(QString text)
{
    text.replace(QLatin1String("&&"), QString(QChar(0xE000)));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0xE000), QLatin1Char('&'));
    return text;
}

ulong eventTime()
{
    return ulong(QDateTime::currentMSecsSinceEpoch());
}

} // namespace

// ---- start ---------------------------------------------------------------------

UiDriver* UiDriver::startFor(PluginUI* window)
{
    const char* set = std::getenv("CALMORA_UI_SCRIPT");
    if (!window || !set || !*set)
        return nullptr;
    // Logs the one line when the guard does not hold.
    const char* script = testHookValue("CALMORA_UI_SCRIPT");
    if (!script)
        return nullptr;
    const char* shots = testHookValue("CALMORA_UI_SHOTS");
    return new UiDriver(window, QString::fromLocal8Bit(script), shots ? QString::fromLocal8Bit(shots) : QString());
}

UiDriver::UiDriver(PluginUI* window, const QString& scriptPath, const QString& shotsFolder)
    : QObject(window), window_(window), scriptPath_(scriptPath)
{
    setObjectName(QStringLiteral("uiDriver"));
    QByteArray text;
    QString error;
    if (!readUiScript(scriptPath, text, &error)) {
        parseError_ = error;
    } else if (!parseUiScript(text, steps_, &error, &parseErrorLine_)) {
        parseError_ = error;
        parseErrorSource_ = QString::fromUtf8(text.split('\n').value(parseErrorLine_ - 1)).trimmed();
    }
    if (!shotsFolder.isEmpty()) {
        const QFileInfo folder(shotsFolder);
        if (folder.isDir() && folder.isWritable())
            shotsFolder_ = folder.canonicalFilePath();
        else if (parseError_.isEmpty())
            parseError_ = QStringLiteral("CALMORA_UI_SHOTS names no writable folder: %1").arg(shotsFolder);
    }
    if (parseError_.isEmpty() && shotsFolder_.isEmpty())
        for (const UiStep& step : steps_)
            if (step.kind == UiStep::Shot) {
                parseError_ = QStringLiteral("shot needs CALMORA_UI_SHOTS to name a folder");
                parseErrorLine_ = step.line;
                parseErrorSource_ = step.source;
                break;
            }
    if (!parseError_.isEmpty())
        steps_.clear();
    report(QStringLiteral("%1: %2 steps").arg(scriptPath).arg(steps_.size()));
    connect(&timer_, &QTimer::timeout, this, &UiDriver::tick);
    timer_.start(kTickMs);
    startClock_.start();
}

UiDriver::~UiDriver() = default;

// ---- the steps ------------------------------------------------------------------

void UiDriver::tick()
{
    if (finished_ || sending_ || actionPending_ || !window_)
        return;
    if (failing_) {
        failingTick();
        return;
    }
    if (!windowShown_) {
        const QWindow* handle = window_->windowHandle();
        if (!window_->isVisible() || !handle || !handle->isExposed()) {
            if (startClock_.elapsed() > defaultLimitMs_)
                fail(nullptr, QStringLiteral("the window did not show within %1 ms").arg(defaultLimitMs_));
            return;
        }
        windowShown_ = true;
        // The person at the keyboard works in this window.
        window_->activateWindow();
        if (!parseError_.isEmpty()) {
            const QString where = parseErrorLine_ > 0
                                      ? QStringLiteral("line %1: %2").arg(parseErrorLine_).arg(parseErrorSource_)
                                      : scriptPath_;
            failWith(where, parseError_, parseErrorLine_ > 0 ? QStringLiteral("failed-line-%1").arg(parseErrorLine_)
                                                             : QStringLiteral("failed"));
            return;
        }
    }
    if (!window_->isVisible()) {
        // The window has closed.
        if (current_ < steps_.size())
            report(QStringLiteral("line %1: %2: the window closed before this step")
                       .arg(steps_[current_].line)
                       .arg(steps_[current_].source));
        finish();
        return;
    }
    if (!window_->isActiveWindow() && !QApplication::activeModalWidget() && !QApplication::activePopupWidget())
        QApplication::setActiveWindow(window_);

    if (current_ >= steps_.size()) {
        // Done: the last step closes the window, directly or through what it
        // started (OK writes the result and closes).
        if (!stepStarted_) {
            stepStarted_ = true;
            stepClock_.start();
            stepLimitMs_ = defaultLimitMs_;
        }
        if (stepClock_.elapsed() > stepLimitMs_)
            fail(nullptr, QStringLiteral("the window is still open %1 ms after the last step").arg(stepLimitMs_));
        return;
    }

    const UiStep& step = steps_[current_];
    if (!stepStarted_) {
        stepStarted_ = true;
        stepClock_.start();
        stepLimitMs_ = step.kind == UiStep::WaitIdle && step.ms > 0 ? step.ms : defaultLimitMs_;
        probeSent_ = 0;
        shotPhase_ = 0;
        answered_ = nullptr;
        answerSent_ = false;
        waiting_.clear();
        report(QStringLiteral("line %1: %2").arg(step.line).arg(step.source));
    }
    const size_t at = current_;
    runStep(step);
    if (!failing_ && !finished_ && current_ == at && stepClock_.elapsed() > stepLimitMs_)
        fail(&step, QStringLiteral("not done within %1 ms%2")
                        .arg(stepLimitMs_)
                        .arg(waiting_.isEmpty() ? QString() : QStringLiteral(": ") + waiting_));
}

void UiDriver::advance()
{
    ++current_;
    stepStarted_ = false;
}

// Input goes out from a queued call, never from the timer's own handler: Qt
// does not fire a timer again while its handler runs, and the steps after
// this one must run in the loop the input may start (a question, a full
// run).
void UiDriver::act(std::function<void()> action)
{
    actionPending_ = true;
    QPointer<UiDriver> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, action] {
            if (!self)
                return;
            self->actionPending_ = false;
            action();
        },
        Qt::QueuedConnection);
}

void UiDriver::finish()
{
    finished_ = true;
    timer_.stop();
}

void UiDriver::runStep(const UiStep& step)
{
    switch (step.kind) {
    case UiStep::Timeout:
        defaultLimitMs_ = step.ms;
        advance();
        return;
    case UiStep::WaitIdle:
        waitIdle();
        return;
    case UiStep::Type:
        typeText(step);
        return;
    case UiStep::Key:
        pressKeys(step);
        return;
    case UiStep::Click:
        clickWidget(step);
        return;
    case UiStep::Answer:
        answerQuestion(step);
        return;
    case UiStep::ExpectText:
        expectText(step);
        return;
    case UiStep::ExpectModified:
        expectModified(step);
        return;
    case UiStep::Shot:
        takeShot(step);
        return;
    case UiStep::Close:
        advance();
        act([this] { closeWindow(); });
        return;
    case UiStep::Resize: {
        advance();
        const QSize size(step.width, step.height);
        // What dragging the window's frame ends with; the window keeps to
        // its minimum size.
        act([this, size] {
            if (window_)
                window_->resize(size.expandedTo(window_->minimumSize()));
        });
        return;
    }
    }
}

bool UiDriver::windowIdleNow()
{
    PluginUI* w = window_;
    const char* busy = nullptr;
    if (QApplication::activeModalWidget())
        busy = "a modal question is open";
    else if (!w->hasImage())
        busy = "no image is loaded";
    else if (w->loadThread()->isRunning() || !w->isEnabled())
        busy = "the image is loading";
    else if (w->previewThread()->isRunning() || w->previewThread()->inProgress)
        busy = "a preview is being made";
    else if (w->isRunActive() || w->calcThread()->isRunning())
        busy = "a full run is going on";
    waiting_ = busy ? QString::fromLatin1(busy) : QString();
    return !busy;
}

void UiDriver::waitIdle()
{
    if (!windowIdleNow()) {
        probeSent_ = 0;
        return;
    }
    // Idle now; what is queued at this moment (the preview a load or an
    // edit asks for) runs before the probe comes back.
    if (probeSent_ == 0) {
        static int nextProbe = 0;
        const int probe = ++nextProbe;
        probeSent_ = probe;
        QMetaObject::invokeMethod(this, [this, probe] { probeBack_ = probe; }, Qt::QueuedConnection);
        waiting_ = QStringLiteral("queued events");
        return;
    }
    if (probeBack_ != probeSent_)
        return;
    advance();
}

QWidget* UiDriver::findWidget(const QString& name) const
{
    // An open modal question first: its buttons and fields are what a
    // person can reach.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (modal->objectName() == name)
            return modal;
        if (QWidget* w = modal->findChild<QWidget*>(name))
            return w;
    }
    if (window_->objectName() == name)
        return window_;
    if (QWidget* w = window_->findChild<QWidget*>(name))
        return w;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        if (top->objectName() == name)
            return top;
        if (QWidget* w = top->findChild<QWidget*>(name))
            return w;
    }
    return nullptr;
}

bool UiDriver::blockedByModal(QWidget* widget) const
{
    QWidget* modal = QApplication::activeModalWidget();
    return modal && widget->window() != modal && !modal->isAncestorOf(widget);
}

// A widget input can reach; empty when it can, else why not.
QString UiDriver::unreachable(QWidget* widget, const QString& name) const
{
    if (!widget)
        return QStringLiteral("no widget is named \"%1\"").arg(name);
    if (!widget->isVisible())
        return QStringLiteral("%1 is not shown").arg(name);
    if (!widget->isEnabled())
        return QStringLiteral("%1 is disabled").arg(name);
    if (blockedByModal(widget))
        return QStringLiteral("a modal question keeps input away from %1").arg(name);
    return QString();
}

void UiDriver::sendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    QPointer<QWidget> receiver(target);
    // As with a keyboard: the focus widget may claim the key, otherwise a
    // shortcut takes it; only an unclaimed key arrives as a KeyPress.
    const bool shortcut = qt_sendShortcutOverrideEvent(target, eventTime(), key, modifiers, text, false, 1);
    if (!shortcut && receiver) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(receiver, &press);
    }
    if (receiver) {
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(receiver, &release);
    }
}

void UiDriver::sendClick(QWidget* target)
{
    QPointer<QWidget> receiver(target);
    const QPoint local = target->rect().center();
    const QPoint global = target->mapToGlobal(local);
    const QPoint inWindow = target->mapTo(target->window(), local);
    sending_ = true;
    QMouseEvent press(QEvent::MouseButtonPress, local, inWindow, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    // The release may start what opens a question or runs a long time:
    // from here the following steps may run in the loop that starts.
    sending_ = false;
    if (receiver) {
        QMouseEvent release(QEvent::MouseButtonRelease, local, inWindow, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(receiver, &release);
    }
}

void UiDriver::typeText(const UiStep& step)
{
    const QString& name = step.args[0];
    QWidget* widget = findWidget(name);
    waiting_ = unreachable(widget, name);
    if (!waiting_.isEmpty())
        return;
    QWidget* editor = editorOf(widget);
    if (!editor) {
        fail(&step, QStringLiteral("%1 takes no typed text").arg(name));
        return;
    }
    waiting_ = unreachable(editor, name);
    if (!waiting_.isEmpty())
        return;
    advance();
    const QString text = step.args[1];
    QPointer<QWidget> field(editor);
    act([this, field, text] {
        if (!field)
            return;
        sending_ = true;
        // Focus as a click gives it; the keys go where the focus lands (a
        // spin box's own line edit).
        field->setFocus(Qt::MouseFocusReason);
        QWidget* target = QApplication::focusWidget();
        if (!target || (target != field && !field->isAncestorOf(target)))
            target = field->focusProxy() ? field->focusProxy() : field.data();
        QPointer<QWidget> receiver(target);
        sendKey(target, Qt::Key_A, Qt::ControlModifier, QString());
        for (const QChar c : text) {
            if (!receiver)
                break;
            Qt::KeyboardModifiers modifiers;
            const int key = keyOf(c, modifiers);
            sendKey(receiver, key, modifiers, QString(c));
        }
        sending_ = false;
    });
}

void UiDriver::pressKeys(const UiStep& step)
{
    QWidget* target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : window_.data();
    const int combined = step.keys[0];
    const int key = combined & ~int(Qt::KeyboardModifierMask);
    const auto modifiers = Qt::KeyboardModifiers(combined & int(Qt::KeyboardModifierMask));
    advance();
    QPointer<QWidget> receiver(target);
    // A key may start a full run or open a question: the following steps
    // run in the loop that starts.
    act([this, receiver, key, modifiers] {
        if (receiver)
            sendKey(receiver, key, modifiers, keyText(key, modifiers));
    });
}

void UiDriver::clickWidget(const UiStep& step)
{
    const QString& name = step.args[0];
    QWidget* widget = findWidget(name);
    waiting_ = unreachable(widget, name);
    if (!waiting_.isEmpty())
        return;
    advance();
    QPointer<QWidget> target(widget);
    act([this, target] {
        if (target)
            sendClick(target);
    });
}

void UiDriver::answerQuestion(const UiStep& step)
{
    if (answered_ || answerSent_) {
        if (!answered_ || !answered_->isVisible()) {
            answerSent_ = false;
            advance();
            return;
        }
        waiting_ = QStringLiteral("the answered question is still open");
        return;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) {
        waiting_ = QStringLiteral("no question is open");
        return;
    }
    const QString wanted = step.args[0];
    QAbstractButton* match = nullptr;
    QStringList offered;
    const QList<QAbstractButton*> buttons = modal->findChildren<QAbstractButton*>();
    for (QAbstractButton* b : buttons) {
        if (!b->isVisible() || b->text().isEmpty())
            continue;
        offered << QStringLiteral("\"%1\"").arg(b->text());
        if (!match && b->text() == wanted)
            match = b;
    }
    for (QAbstractButton* b : buttons)
        if (!match && b->isVisible() && !b->text().isEmpty() && withoutMnemonic(b->text()) == withoutMnemonic(wanted))
            match = b;
    if (!match) {
        QStringList said;
        for (QLabel* label : modal->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty())
                said << label->text();
        fail(&step, QStringLiteral("the open question (\"%1\") has no button \"%2\"; its buttons: %3")
                        .arg(said.join(QLatin1Char(' ')), wanted, offered.join(QStringLiteral(", "))));
        return;
    }
    QStringList said;
    for (QLabel* label : modal->findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty())
            said << label->text();
    report(QStringLiteral("line %1: answering \"%2\" with %3").arg(step.line).arg(said.join(QLatin1Char(' ')), wanted));
    answered_ = modal;
    answerSent_ = true;
    QPointer<QAbstractButton> button(match);
    act([this, button] {
        if (button)
            sendClick(button);
    });
}

void UiDriver::expectText(const UiStep& step)
{
    const QString& name = step.args[0];
    QWidget* widget = findWidget(name);
    if (!widget) {
        fail(&step, QStringLiteral("no widget is named \"%1\"").arg(name));
        return;
    }
    const QStringList texts = textsOf(widget);
    if (!texts.contains(step.args[1])) {
        fail(&step, texts.isEmpty() ? QStringLiteral("%1 shows no text").arg(name)
                                    : QStringLiteral("%1 shows \"%2\"").arg(name, texts.front()));
        return;
    }
    advance();
}

void UiDriver::expectModified(const UiStep& step)
{
    QComboBox* bar = window_->comboPresets;
    const QString name = bar->currentText();
    const bool modified = window_->presetChanged && bar->isEditable() && !name.isEmpty() && bar->findText(name) < 0;
    if (!modified) {
        fail(&step, QStringLiteral("the preset bar shows \"%1\"%2")
                        .arg(name, window_->presetChanged ? QString() : QStringLiteral(", with no edits")));
        return;
    }
    report(QStringLiteral("line %1: the preset bar shows \"%2\"").arg(step.line).arg(name));
    advance();
}

void UiDriver::takeShot(const UiStep& step)
{
    // The first tick paints what is pending, the next one takes the picture.
    if (shotPhase_ == 0) {
        shotPhase_ = 1;
        QWidget* modal = QApplication::activeModalWidget();
        (modal ? modal : window_.data())->repaint();
        waiting_ = QStringLiteral("the screen");
        return;
    }
    advance();
    QString error;
    if (!saveShot(step.args[0], &error))
        fail(&step, error);
}

void UiDriver::closeWindow()
{
    QWindow* handle = window_->windowHandle();
    if (!handle)
        return;
    // What the title bar's close button makes the window system send. A
    // question it opens is answered by the following steps.
    QCloseEvent event;
    QCoreApplication::sendEvent(handle, &event);
}

// ---- screenshots -------------------------------------------------------------------

bool UiDriver::saveShot(const QString& name, QString* error)
{
    if (shotsFolder_.isEmpty()) {
        *error = QStringLiteral("no screenshot folder (CALMORA_UI_SHOTS)");
        return false;
    }
    if (!isValidShotName(name)) {
        *error = QStringLiteral("\"%1\" is no screenshot name").arg(name);
        return false;
    }
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* subject = modal && modal->isVisible() ? modal : window_.data();
    QImage image;
    const bool translucent = subject->testAttribute(Qt::WA_TranslucentBackground) ||
                             subject->windowFlags().testFlag(Qt::FramelessWindowHint);
    if (subject != window_ && translucent) {
        // No compositor under a bare X server: the window's own drawing.
        image = subject->grab().toImage();
    } else {
        // The screen's pixels, where the OpenGL views are.
        QScreen* screen = subject->screen();
        if (!screen) {
            *error = QStringLiteral("the window is on no screen");
            return false;
        }
        const QRect area = subject->frameGeometry().translated(-screen->geometry().topLeft());
        image = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    }
    if (image.isNull()) {
        *error = QStringLiteral("the screenshot %1 came out empty").arg(name);
        return false;
    }
    // A new file that replaces the old one whole: a link in its place is
    // replaced, never followed.
    QSaveFile file(QDir(shotsFolder_).filePath(name + QStringLiteral(".png")));
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    report(QStringLiteral("screenshot %1").arg(file.fileName()));
    return true;
}

// ---- failure -----------------------------------------------------------------------

void UiDriver::fail(const UiStep* step, const QString& reason)
{
    const QString where = step ? QStringLiteral("line %1: %2").arg(step->line).arg(step->source)
                               : QStringLiteral("after line %1").arg(steps_.empty() ? 0 : steps_.back().line);
    failWith(where, reason, step ? QStringLiteral("failed-line-%1").arg(step->line) : QStringLiteral("failed"));
}

void UiDriver::failWith(const QString& where, const QString& reason, const QString& shotName)
{
    if (failing_ || finished_)
        return;
    failing_ = true;
    failClock_.start();
    report(QStringLiteral("%1: %2").arg(where, reason));
    qCritical("ui-script: %s: %s", qPrintable(where), qPrintable(reason));
    if (window_ && window_->isVisible()) {
        QString error;
        if (!saveShot(shotName, &error))
            report(QStringLiteral("no last screenshot: %1").arg(error));
    }
}

// Closes the window without writing anything: questions are turned down, a
// full run is cancelled, then the window closes with no question left to ask.
void UiDriver::failingTick()
{
    if (!window_ || (windowShown_ && !window_->isVisible())) {
        finish();
        return;
    }
    if (failClock_.elapsed() > kFailCloseMs || !windowShown_) {
        report(QStringLiteral("the window did not close; ending its event loop"));
        finish();
        QCoreApplication::exit(0);
        return;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        return;
    }
    if (window_->calcThread()->isRunning()) {
        window_->calcThread()->setCancel();
        return;
    }
    if (window_->isRunActive())
        return;
    window_->setFullResultValid(false);
    act([this] {
        if (window_)
            closeWindow();
    });
}

} // namespace Vorla::App
