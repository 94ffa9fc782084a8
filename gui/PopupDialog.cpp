/*
 * Runs a frameless panel that reports a result like a dialog but has no event loop of its own. Key
 * presses and loss of activation arrive in event() and lead to accept() or reject(), which both
 * end in done(). On deactivation TryDeactivate() first looks for reasons to stay open, then closes
 * at once or through a short timer. The closing flag, set in done() and cleared by the next show,
 * keeps these paths from closing the panel twice.
 */
#include "gui/PopupDialog.h"

#include "styles/Style.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QTimerEvent>

namespace Vorla::GUI {

namespace {

// The pop-up panel background of the program's styles.
constexpr int kPopupBackground = QStyle::CE_CustomBase + 2;
constexpr int kDeferredCloseMs = 16;

// Accepts a property stored as a QWidget* or as a plain QObject*; an unset one gives null.
QWidget* widgetOf(const QVariant& value)
{
    if (value.canConvert<QWidget*>())
        return value.value<QWidget*>();
    return qobject_cast<QWidget*>(value.value<QObject*>());
}

} // namespace

PopupDialog::PopupDialog(QWidget* parent, bool movable)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), movable(movable)
{
    if (Vorla::Style::isModernStyle()) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAutoFillBackground(false);
    }
}

void PopupDialog::showAt(const QPoint& globalTopLeft)
{
    move(globalTopLeft);
    show();
    raise();
    activateWindow();
}

void PopupDialog::setDeferredClose() { deferredClose = true; }

void PopupDialog::done(int r)
{
    // Must precede hide(): hiding can deactivate the window, and TryDeactivate() would then accept
    // a dialog that is already finishing.
    closing = true;
    result = r;
    // What close() does, less the close event that could refuse it.
    hide();
    // Deletion waits for the event loop, so the signals below still come from a live object.
    if (testAttribute(Qt::WA_DeleteOnClose))
        deleteLater();
    emit finished(r);
    if (r == 0)
        emit rejected();
    else if (r == 1)
        emit accepted();
}

void PopupDialog::accept() { done(1); }

void PopupDialog::reject() { done(0); }

void PopupDialog::Activate()
{
    raise();
    activateWindow();
}

void PopupDialog::SetIgnoreKeyboard() { ignoreKeyboard = true; }

void PopupDialog::SetEnabledKeyboard() { ignoreKeyboard = false; }

PopupDialog* PopupDialog::popupAncestor() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* popup = qobject_cast<PopupDialog*>(w))
            return popup;
    return nullptr;
}

// The enclosing pop-up decides first: it closes too when the activation left
// both of them.
void PopupDialog::closeAfterDeactivation()
{
    // The ancestor makes its own full check, so it stays open if it, or a window below it, has
    // become active.
    if (PopupDialog* ancestor = popupAncestor())
        ancestor->TryDeactivate();
    accept();
}

void PopupDialog::TryDeactivate()
{
    if (closing || !isVisible() || property("IgnoreAll").isValid())
        return;
    // With no active window in this application, the exceptions below are skipped and the dialog
    // goes on to close.
    if (QWidget* active = QApplication::activeWindow()) {
        if (active == this)
            return;
        QWidget* ignored = widgetOf(property("IgnoreWidget"));
        if (ignored) {
            const bool pointerOver = ignored->isVisible() &&
                                     QRect(ignored->mapToGlobal(QPoint(0, 0)), ignored->size()).contains(QCursor::pos());
            if (active == ignored || active == ignored->window() || pointerOver) {
                // Queued because the activation change is still being handled; the call is dropped
                // if the dialog is destroyed first.
                QTimer::singleShot(0, this, &PopupDialog::Activate);
                return;
            }
        }
        // Parent links run across windows, so a pop-up or dialog opened from this panel does not
        // close it.
        for (QWidget* w = active->parentWidget(); w; w = w->parentWidget())
            if (w == this)
                return;
    }
    if (deferredClose) {
        // A second deactivation keeps the running timer rather than starting another.
        if (closeTimerId == 0)
            closeTimerId = startTimer(kDeferredCloseMs, Qt::CoarseTimer);
        return;
    }
    if (!closing)
        closeAfterDeactivation();
}

void PopupDialog::timerEvent(QTimerEvent* event)
{
    if (closeTimerId == 0 || event->timerId() != closeTimerId) {
        QWidget::timerEvent(event);
        return;
    }
    // Qt timers repeat until killed. Clearing the id before closing makes isCloseIdle() true by
    // the time the signals go out.
    killTimer(closeTimerId);
    closeTimerId = 0;
    if (!closing)
        closeAfterDeactivation();
}

bool PopupDialog::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        if (ignoreKeyboard || closing)
            break;
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers();
        // Escape counts with any modifier held, whereas the accepting keys below need exactly the
        // modifiers given.
        if (key->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        // Ctrl+'.' reads as Command+'.' on a Mac keyboard, its cancel chord;
        // here it confirms the panel like Return.
        if ((key->key() == Qt::Key_Return && mods == Qt::NoModifier) ||
            (key->key() == Qt::Key_Enter && mods == Qt::KeypadModifier) ||
            (key->key() == Qt::Key_Period && mods == Qt::ControlModifier)) {
            accept();
            return true;
        }
        break;
    }
    case QEvent::Leave:
        emit leave();
        break;
    // Lets a dialog that was finished once be shown and closed again.
    case QEvent::Show:
        closing = false;
        break;
    case QEvent::WindowDeactivate:
        TryDeactivate();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void PopupDialog::mousePressEvent(QMouseEvent* event)
{
    if (!movable || event->button() != Qt::LeftButton)
        return;
    pressPosition = event->localPos().toPoint();
    setCursor(Qt::ArrowCursor);
}

void PopupDialog::mouseMoveEvent(QMouseEvent* event)
{
    if (!movable || !(event->buttons() & Qt::LeftButton))
        return;
    // Pressed at (10, 10) and now at (15, 12), the window moves by (5, 2). That puts the pointer
    // back at (10, 10) inside it, so pressPosition stays valid for the next move.
    setGeometry(QRect(pos() + (event->localPos().toPoint() - pressPosition), size()));
}

void PopupDialog::mouseReleaseEvent(QMouseEvent* event)
{
    if (movable && event->button() == Qt::LeftButton)
        setCursor(Qt::ArrowCursor);
}

void PopupDialog::paintEvent(QPaintEvent* event)
{
    {
        // The inner block ends this painter before the base class handles the event.
        QPainter painter(this);
        QStyleOptionFrame option;
        option.initFrom(this);
        style()->drawControl(QStyle::ControlElement(kPopupBackground), &option, &painter, this);
    }
    QWidget::paintEvent(event);
}

} // namespace Vorla::GUI
