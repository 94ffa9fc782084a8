/*
 * Keeps a spin box and a slider showing the same integer, with a mapping between value and slider
 * position that can be linear or compressed. A change in either widget updates the other with its
 * signals blocked, emits sliderChanged and may start the timer. The commit, valueChanged, comes
 * from ParamBoxEndEditing(), reached when editing ends, on the slider's request or when the timer
 * runs out. committedValue remembers the last value dealt with, so several of these triggers for
 * one value give a single commit.
 */
#include "gui/PowerParam.h"

#include <QCursor>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>

PowerParam::PowerParam(QWidget* parent)
    : QFrame(parent)
{
    ParamBox = new QSpinBox(this);
    form.setup(this, ParamBox, "PowerParamClass", "vboxLayout");
    sliderLength = ParamBox->maximum() - ParamBox->minimum();
    committedValue = ParamBox->value();
    calcTimer.setInterval(250);
    calcTimer.setSingleShot(true);

    // The starting range and position are set before the connections, so they reach no slot of the
    // row.
    auto* slider = form.ParamSlider;
    slider->setRange(0, sliderLength);
    slider->setValue(valueToSlider(ParamBox->value()));
    connect(ParamBox, QOverload<int>::of(&QSpinBox::valueChanged), this, &PowerParam::sboxChanged);
    connect(slider, &QSlider::valueChanged, this, &PowerParam::lineChanged);
    connect(ParamBox, &QSpinBox::editingFinished, this, &PowerParam::ParamBoxEndEditing);
    connect(slider, &VorlaSlider::calculateNowSignal, this, &PowerParam::ParamBoxEndEditing);
    connect(&calcTimer, &QTimer::timeout, this, &PowerParam::ParamBoxEndEditing);
}

PowerParam::~PowerParam()
{
    form.disconnectFrom(this, ParamBox);
}

int PowerParam::value() const
{
    return ParamBox->value();
}

// ---- The power mapping ------------------------------------------------------------------
// Values count from the spin box's minimum; k is the knee offset, R the
// span. Positions 0 to 10k hold the values 0 to k; then [k, 2k] takes 10k
// to 15k, [2k, 4k] 15k to 17.5k and so on, halving; the segment that holds
// R ends at 20k. Past the first half everything is single precision, in
// tenths of a position.

int PowerParam::valueToSlider(int v) const
{
    const int a = v - ParamBox->minimum();
    const int k = kneeOffset;
    if (k <= 0)
        return a;
    if (a <= k)
        return 10 * a;
    const float R = float(ParamBox->maximum() - ParamBox->minimum());
    const float fa = float(a);
    float c = float(k);
    float e = float(k);
    float s = float(k);
    // With k = 100, R = 1000 and a = 300 the loop stops at e = 400, s = 175, c = 25. The segment
    // is then 200 to 400 over 150 to 175, and 300 lands on 162.5, which is position 1625.
    while (fa > e) {
        c = c / 2;
        s = s + c;
        e = 2 * e;
    }
    const float startValue = e / 2;
    const float startPos = s - c;
    float endValue = e;
    float endPos = s;
    // The last segment is stretched to end exactly at the maximum: in the example above, 800 to
    // 1000 takes 187.5 to 200, so 1000 gives 2000, the slider's full length.
    if (e >= R) {
        endValue = R;
        endPos = float(2 * k);
    }
    return qRound(10 * ((fa - startValue) * (endPos - startPos) / (endValue - startValue) + startPos));
}

int PowerParam::sliderToValue(int p) const
{
    const int min = ParamBox->minimum();
    const int k = kneeOffset;
    if (k <= 0)
        return p + min;
    // Adding 5 rounds to the nearest value: position 14 gives 1 and 15 gives 2.
    if (p <= 10 * k)
        return (p + 5) / 10 + min;
    const float R = float(ParamBox->maximum() - min);
    const float t = float(p) / 10;
    float c = float(k);
    float s = float(k);
    float e = float(k);
    // The halving steps approach 2k without passing it, so the test against R is what ends the
    // search at the slider's far end. Position 1625 from the example above leads back to 300.
    while (t > s && R > e) {
        c = c / 2;
        s = s + c;
        e = 2 * e;
    }
    const float startValue = e / 2;
    const float startPos = s - c;
    float endPos = s;
    float endValue = e;
    if (e >= R) {
        endPos = float(2 * k);
        endValue = R;
    }
    return qRound((t - startPos) * (endValue - startValue) / (endPos - startPos) + startValue) + min;
}

// ---- Operations ----------------------------------------------------------------------------

void PowerParam::setValue(int v)
{
    v = qBound(ParamBox->minimum(), v, ParamBox->maximum());
    if (v == ParamBox->value())
        return;
    {
        const QSignalBlocker spinBlock(ParamBox);
        ParamBox->setValue(v);
    }
    {
        const QSignalBlocker sliderBlock(form.ParamSlider);
        form.ParamSlider->setValue(valueToSlider(v));
    }
    // Counts as committed: a later end of editing or a timer still running finds nothing new, and
    // the caller gets sliderChanged but no valueChanged.
    committedValue = v;
    if (isEnabled() && !signalsBlocked())
        emit sliderChanged(ParamBox->value());
}

void PowerParam::setRange(int min, int max, int knee)
{
    const int remembered = ParamBox->value();
    kneeOffset = knee - min;
    // For 0 to 1000 with the knee at 100, 110 < 900 holds and the slider gets 2000 positions. With
    // the knee at 950 it fails and the slider is linear with a length of 1000. The 64-bit sums
    // cannot overflow.
    if (kneeOffset > 10 && qint64(kneeOffset) + 10 < qint64(max) - knee) {
        sliderLength = 20 * kneeOffset;
    } else {
        kneeOffset = 0;
        sliderLength = max - min;
    }
    {
        const QSignalBlocker spinBlock(ParamBox);
        ParamBox->setRange(min, max);
    }
    {
        const QSignalBlocker sliderBlock(form.ParamSlider);
        form.ParamSlider->setRange(0, sliderLength);
    }
    const int clamped = qBound(ParamBox->minimum(), remembered, ParamBox->maximum());
    if (clamped == remembered)
        return;
    {
        const QSignalBlocker spinBlock(ParamBox);
        ParamBox->setValue(clamped);
    }
    {
        const QSignalBlocker sliderBlock(form.ParamSlider);
        form.ParamSlider->setValue(valueToSlider(clamped));
    }
    // A value outside the range, so the next end of editing commits the clamped value, which has
    // not been reported here.
    committedValue = ParamBox->minimum() - 1;
}

void PowerParam::setText(const QString& text)
{
    form.label->setText(captionWithoutUnit(text));
}

void PowerParam::setCalcDelay(int ms)
{
    calcTimer.setInterval(ms);
}

void PowerParam::ParamBoxEndEditing()
{
    const int v = ParamBox->value();
    if (v == committedValue)
        return;
    // Recorded even when the row is disabled or its signals are blocked, so such a change is not
    // reported later.
    committedValue = v;
    if (!isEnabled() || signalsBlocked())
        return;
    if (calcTimer.isActive())
        calcTimer.stop();
    emit valueChanged(v);
}

void PowerParam::sboxChanged(int v)
{
    {
        const QSignalBlocker sliderBlock(form.ParamSlider);
        form.ParamSlider->setValue(valueToSlider(v));
    }
    if (!isEnabled() || signalsBlocked())
        return;
    // Starting a running timer restarts it, so the commit waits until changes have paused for the
    // whole interval.
    if (calcTimer.interval() >= 90)
        calcTimer.start();
    emit sliderChanged(ParamBox->value());
}

void PowerParam::lineChanged(int position)
{
    {
        const QSignalBlocker spinBlock(ParamBox);
        ParamBox->setValue(sliderToValue(position));
    }
    if (!isEnabled() || signalsBlocked())
        return;
    auto* slider = form.ParamSlider;
    // Applies when the slider moved under the pointer. The focus change is queued so that the
    // slider's own event handling finishes first.
    if (isVisible() && !ParamBox->hasFocus() && slider->rect().contains(slider->mapFromGlobal(QCursor::pos())))
        QTimer::singleShot(0, this, &PowerParam::setSpinBoxFocus);
    if (calcTimer.interval() >= 90)
        calcTimer.start();
    emit sliderChanged(ParamBox->value());
}

void PowerParam::setSpinBoxFocus()
{
    ParamBox->setFocus(Qt::OtherFocusReason);
    ParamBox->selectAll();
}
