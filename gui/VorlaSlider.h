#pragma once

#include "gui/SkinnedSlider.h"

#include <QTimer>

// A slider that tells when a value chosen with the mouse or the wheel is
// final: calculateNowSignal comes on the left release (or on a move that
// shows the release was lost) and 500 ms after the last wheel step, never
// while the handle is held.
class VorlaSlider : public Vorla::GUI::SkinnedSlider {
    Q_OBJECT
public:
    explicit VorlaSlider(QWidget* parent = nullptr);

signals:
    void calculateNowSignal();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QTimer calcTimer;
    bool leftPressed = false;
};
