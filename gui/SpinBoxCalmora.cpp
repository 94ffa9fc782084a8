/*
 * Turns Ctrl-drags on a spin box's text field into step counts. The event filter sits on both
 * widgets: key events count on the spin box, mouse, enter and leave events on its line edit. Three
 * flags carry the state between events: modifierHeld follows Ctrl, pressed the left button, and
 * dragging is set only by a press made with Ctrl held. Moves during a drag emit stepBy, which runs
 * the installed callback before the filter returns.
 */
#include "gui/SpinBoxCalmora.h"

#include "styles/Style.h"
#include "styles/StyleIcons.h"

#include <QAbstractSpinBox>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace {

// Process-wide, made on first use and kept to the end: cursors hold pixmaps,
// which must not outlive the application object's teardown order.
QCursor& dragCursorStore()
{
    static auto* cursor = new QCursor(Qt::PointingHandCursor);
    return *cursor;
}

double& dragCursorScale()
{
    static double scale = 0.0;
    return scale;
}

QLineEdit* textFieldOf(QAbstractSpinBox* spinBox)
{
    return spinBox ? spinBox->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void showCursor(QLineEdit* field, bool drag)
{
    if (field)
        field->setCursor(drag ? SpinBoxCalmora::dragCursor() : SpinBoxCalmora::normalCursor());
}

} // namespace

SpinBoxCalmora::SpinBoxCalmora(QObject* parent)
    : QObject(parent)
{
}

// Each call adds a connection to the one stepBy signal, so a step reaches every callback installed
// on this object. The drag state is shared in the same way.
void SpinBoxCalmora::install(QAbstractSpinBox* spinBox, std::function<void(int)> onStep)
{
    if (!spinBox)
        return;
    spinBox->installEventFilter(this);
    if (QLineEdit* field = textFieldOf(spinBox))
        field->installEventFilter(this);
    connect(this, &SpinBoxCalmora::stepBy, this, [onStep = std::move(onStep)](int steps) {
        if (onStep)
            onStep(steps);
    }, Qt::DirectConnection);
}

const QCursor& SpinBoxCalmora::dragCursor()
{
    return dragCursorStore();
}

const QCursor& SpinBoxCalmora::normalCursor()
{
    static auto* cursor = new QCursor(Qt::IBeamCursor);
    return *cursor;
}

void SpinBoxCalmora::refreshDragCursor()
{
    const double scale = Vorla::Style::scaleFactor();
    QCursor& cursor = dragCursorStore();
    // The initial shape cursor has no pixmap, so the first handled event loads the SVG. After that
    // a changed scale triggers the reload.
    if (!cursor.pixmap().isNull() && scale == dragCursorScale())
        return;
    cursor = Vorla::Style::cursorFromSvg(QStringLiteral("slider_cursor.svg"), 18, 6);
    dragCursorScale() = scale;
}

bool SpinBoxCalmora::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        break;
    default:
        return false;
    }
    refreshDragCursor();

    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* spinBox = qobject_cast<QAbstractSpinBox*>(watched);
        if (!key->isAutoRepeat() && key->key() == Qt::Key_Control && spinBox) {
            modifierHeld = event->type() == QEvent::KeyPress;
            // Letting go of Ctrl during a drag neither ends it nor changes the cursor; the button
            // release settles both.
            if (!dragging)
                showCursor(textFieldOf(spinBox), modifierHeld);
        }
        return false;
    }

    auto* field = qobject_cast<QLineEdit*>(watched);
    if (!field || !qobject_cast<QAbstractSpinBox*>(field->parent()))
        return false;

    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            // A press without Ctrl sets only this flag, so the following moves go on to the line
            // edit and text selection works as usual.
            pressed = true;
            if (modifierHeld) {
                dragging = true;
                lastPos = mouse->localPos().toPoint();
            }
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            pressed = false;
            dragging = false;
            // Ctrl may have gone up during the drag, when the cursor was left alone.
            if (!modifierHeld)
                showCursor(field, false);
        }
        break;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (pressed) {
            if (!dragging)
                break;
            const QPoint pos = mouse->localPos().toPoint();
            if (pos.x() != lastPos.x()) {
                // Measured from the last handled position, not from the press: x going 40, 43, 41
                // emits 3, then -2. Returning true keeps the move from the line edit, which would
                // otherwise select text.
                const int steps = pos.x() - lastPos.x();
                lastPos = pos;
                emit stepBy(steps);
                return true;
            }
        } else {
            // With no button down, the event's own modifiers correct the flag, as Ctrl may have
            // changed while another widget had the keyboard.
            const bool held = mouse->modifiers() & Qt::ControlModifier;
            if (held != modifierHeld) {
                modifierHeld = held;
                showCursor(field, held);
            }
        }
        break;
    }
    case QEvent::Enter:
        if (QGuiApplication::keyboardModifiers() & Qt::ControlModifier) {
            modifierHeld = true;
            if (!dragging)
                showCursor(field, true);
        }
        break;
    case QEvent::Leave:
        if (modifierHeld) {
            modifierHeld = false;
            if (!dragging)
                showCursor(field, false);
        }
        break;
    default:
        break;
    }
    return false;
}
