#pragma once

#include <QObject>
#include <QPoint>

#include <functional>

class QAbstractSpinBox;
class QCursor;

// Steps a spin box by dragging on its text field with Ctrl held: one step
// per pixel of horizontal movement, handed to the owner's callback. The text
// field shows the drag cursor while Ctrl is down over it.
class SpinBoxCalmora : public QObject {
    Q_OBJECT
public:
    explicit SpinBoxCalmora(QObject* parent = nullptr);

    // Filters the spin box and its text field and calls onStep with each
    // step count, on the spot.
    void install(QAbstractSpinBox* spinBox, std::function<void(int)> onStep);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The cursor the text field shows while Ctrl is held, rebuilt from the
    // style's "slider_cursor.svg" whenever the interface scale changed.
    static const QCursor& dragCursor();
    static const QCursor& normalCursor();

signals:
    void stepBy(int steps);

private:
    static void refreshDragCursor();

    bool modifierHeld = false;
    bool pressed = false;
    bool dragging = false;
    QPoint lastPos;
};
