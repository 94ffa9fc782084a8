/*
 * Keeps a spin box and a slider on the same integer and separates live changes from commits. A
 * change in the spin box moves the slider, whose valueChanged runs sliderValueChanged: it reports
 * the live value and may start calcTimer. The timer, the end of editing and the slider's own
 * calculateNowSignal all lead to ParamBoxEndEditing, which compares with committedValue and emits
 * valueChanged. Signal blockers around the paired updates stop the two controls from answering
 * each other.
 */
#include "gui/VorlaParam.h"

#include <QCursor>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>

VorlaParam::VorlaParam(QWidget* parent)
    : QFrame(parent)
{
    ParamBox = new QSpinBox(this);
    form.setup(this, ParamBox, "VorlaParamClass", "vorlaParamLayout");
    step = form.ParamSlider->singleStep();
    committedValue = form.ParamSlider->value();
    calcTimer.setInterval(250);
    calcTimer.setSingleShot(true);

    auto* slider = form.ParamSlider;
    connect(ParamBox, QOverload<int>::of(&QSpinBox::valueChanged), slider, &Vorla::GUI::SkinnedSlider::setValue);
    connect(ParamBox, &QSpinBox::editingFinished, this, &VorlaParam::ParamBoxEndEditing);
    connect(slider, &VorlaSlider::calculateNowSignal, this, &VorlaParam::ParamBoxEndEditing);
    connect(slider, &QSlider::valueChanged, this, &VorlaParam::sliderValueChanged);
    connect(&calcTimer, &QTimer::timeout, this, &VorlaParam::ParamBoxEndEditing);
}

VorlaParam::~VorlaParam()
{
    // The child widgets are deleted later, in the QWidget destructor, so this runs while the row
    // is still whole.
    form.disconnectFrom(this, ParamBox);
}

int VorlaParam::value() const
{
    return form.ParamSlider->value();
}

// Both controls change silently, so no timer starts and no focus moves; a single sliderChanged
// goes out. Recording v as committed means a later end of editing at v emits no valueChanged.
void VorlaParam::setIntValue(int v)
{
    v = qBound(ParamBox->minimum(), v, ParamBox->maximum());
    if (v == form.ParamSlider->value())
        return;
    {
        const QSignalBlocker spinBlock(ParamBox);
        ParamBox->setValue(v);
    }
    {
        const QSignalBlocker sliderBlock(form.ParamSlider);
        form.ParamSlider->setValue(v);
    }
    committedValue = v;
    if (!signalsBlocked())
        emit sliderChanged(v);
}

void VorlaParam::setDoubleValue(double d)
{
    setIntValue(form.ParamSlider->fromDouble(d));
}

void VorlaParam::setSteps(int s)
{
    step = s;
    {
        const QSignalBlocker spinBlock(ParamBox);
        ParamBox->setSingleStep(s);
    }
    const QSignalBlocker sliderBlock(form.ParamSlider);
    form.ParamSlider->setSingleStep(s);
}

void VorlaParam::setRange(int min, int max)
{
    const int old = form.ParamSlider->value();
    {
        const QSignalBlocker spinBlock(ParamBox);
        ParamBox->setRange(min, max);
    }
    {
        const QSignalBlocker sliderBlock(form.ParamSlider);
        form.ParamSlider->setRange(min, max);
    }
    setIntValue(qBound(form.ParamSlider->minimum(), old, form.ParamSlider->maximum()));
    // A value outside the range, -1 for 0 to 100, so the next end of editing commits even an
    // unchanged number.
    committedValue = form.ParamSlider->minimum() - 1;
}

void VorlaParam::setRange(int min, int max, double sliderMin, double sliderMax)
{
    setRange(min, max);
    if (sliderMin == 0.0 && sliderMax == 0.0)
        return;
    form.ParamSlider->setDoubleRange(sliderMin, sliderMax);
    committedValue = form.ParamSlider->minimum() - 1;
}

void VorlaParam::setText(const QString& text)
{
    form.label->setText(captionWithoutUnit(text));
}

void VorlaParam::setUnit(const QString& unit)
{
    ParamBox->setSuffix(QLatin1Char(' ') + unit);
    form.labelSuffix->setText(QString());
}

void VorlaParam::setCalcDelay(int ms)
{
    calcTimer.setInterval(ms);
}

void VorlaParam::ParamBoxEndEditing()
{
    int v = ParamBox->value();
    // One edit can end more than once, for example by Enter and then by loss of focus; the repeat
    // stops here.
    if (v == committedValue)
        return;
    if (step > 0)
        v = Vorla::GUI::roundToStep(v, step, ParamBox->minimum(), ParamBox->maximum());
    // Recorded before the signals go out, so a receiver that triggers another end of editing does
    // not commit again.
    committedValue = v;
    {
        const QSignalBlocker sliderBlock(form.ParamSlider);
        form.ParamSlider->setValue(v);
    }
    {
        const QSignalBlocker spinBlock(ParamBox);
        ParamBox->setValue(v);
    }
    calculateNowSignal();
}

void VorlaParam::calculateNowSignal()
{
    // A commit by another route makes the pending timed one needless.
    if (calcTimer.isActive())
        calcTimer.stop();
    if (!isEnabled() || signalsBlocked())
        return;
    auto* slider = form.ParamSlider;
    const int position = slider->value();
    const double d = slider->hasDoubleRange() ? slider->toDouble(position) : 0.0;
    emit valueChanged(d);
    emit valueChanged(position);
    emit valueChanged(QString::number(position));
}

void VorlaParam::sliderValueChanged(int v)
{
    {
        // Done even for a disabled row, so the two controls agree whether or not anything is
        // reported.
        const QSignalBlocker spinBlock(ParamBox);
        ParamBox->setValue(v);
    }
    if (!isEnabled() || signalsBlocked())
        return;
    auto* slider = form.ParamSlider;
    // The zero timer moves the focus only after the slider has finished handling the current
    // event.
    if (isVisible() && !ParamBox->hasFocus() && slider->rect().contains(slider->mapFromGlobal(QCursor::pos())))
        QTimer::singleShot(0, this, &VorlaParam::setSpinBoxFocus);
    // Each change restarts the wait: with 250 ms, changes at 0, 100 and 200 ms give one timeout at
    // 450 ms.
    if (sender() == slider && calcTimer.interval() >= 90)
        calcTimer.start();
    emit sliderChanged(v);
}

void VorlaParam::setSpinBoxFocus()
{
    ParamBox->setFocus(Qt::OtherFocusReason);
    // With the whole text selected, typing replaces the number at once.
    ParamBox->selectAll();
}
