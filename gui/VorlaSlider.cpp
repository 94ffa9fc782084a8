/*
 * Adds an end-of-change signal to the skinned slider. Each handler lets the base class act first,
 * so listeners of calculateNowSignal read the new position; leftPressed ties a release to an
 * earlier press, and the timer gathers wheel steps.
 */
#include "gui/VorlaSlider.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyle>

VorlaSlider::VorlaSlider(QWidget* parent)
    : SkinnedSlider(parent)
{
    QApplication::style()->polish(this);
    calcTimer.setInterval(500);
    calcTimer.setSingleShot(true);
    connect(&calcTimer, &QTimer::timeout, this, &VorlaSlider::calculateNowSignal);
}

void VorlaSlider::mousePressEvent(QMouseEvent* event)
{
    SkinnedSlider::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        leftPressed = true;
}

void VorlaSlider::mouseReleaseEvent(QMouseEvent* event)
{
    SkinnedSlider::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && leftPressed) {
        // Cleared before the signal, so a slot that runs events cannot make a later move finish
        // the same drag again.
        leftPressed = false;
        emit calculateNowSignal();
    }
}

void VorlaSlider::mouseMoveEvent(QMouseEvent* event)
{
    SkinnedSlider::mouseMoveEvent(event);
    if (leftPressed && !(event->buttons() & Qt::LeftButton)) {
        // The release went elsewhere (a pop-up, another window): finish the
        // drag here.
        const QPointF at(qRound(event->localPos().x()), qRound(event->localPos().y()));
        QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        mouseReleaseEvent(&release);
    }
}

void VorlaSlider::wheelEvent(QWheelEvent* event)
{
    SkinnedSlider::wheelEvent(event);
    calcTimer.start();
}
