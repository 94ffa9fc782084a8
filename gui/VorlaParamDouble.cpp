#include "gui/VorlaParamDouble.h"

#include <QCursor>
#include <QLabel>
#include <QDoubleSpinBox>
#include <QSignalBlocker>

VorlaParamDouble::VorlaParamDouble(QWidget* parent)
    : QFrame(parent)
{
    ParamBox = new QDoubleSpinBox(this);
    form.setup(this, ParamBox, "VorlaParamDoubleClass", "vboxLayout");
    auto* slider = form.ParamSlider;
    step = slider->singleStep();
    committedValue = slider->value();
    calcTimer.setInterval(250);
    calcTimer.setSingleShot(true);
    slider->setDoubleRange(ParamBox->minimum(), ParamBox->maximum());

    connect(ParamBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &VorlaParamDouble::spinValueChanged);
    connect(slider, &Vorla::GUI::SkinnedSlider::valueDoubleChanged, this, &VorlaParamDouble::sliderDoubleChanged);
    connect(ParamBox, &QDoubleSpinBox::editingFinished, this, &VorlaParamDouble::ParamBoxEndEditing);
    connect(slider, &VorlaSlider::calculateNowSignal, this, &VorlaParamDouble::ParamBoxEndEditing);
    connect(&calcTimer, &QTimer::timeout, this, &VorlaParamDouble::ParamBoxEndEditing);
    connect(slider, &QSlider::valueChanged, this, &VorlaParamDouble::sliderValueChanged);
}

VorlaParamDouble::~VorlaParamDouble()
{
    form.disconnectFrom(this, ParamBox);
}

int VorlaParamDouble::value() const
{
    return form.ParamSlider->value();
}

// The spin box, its signals blocked, shows the slider's mapped value.
void VorlaParamDouble::showSliderValue()
{
    const QSignalBlocker spinBlock(ParamBox);
    ParamBox->setValue(form.ParamSlider->doubleValue());
}

void VorlaParamDouble::setIntValue(int v)
{
    auto* slider = form.ParamSlider;
    v = qBound(slider->minimum(), v, slider->maximum());
    if (v == slider->value()) {
        showSliderValue();
        return;
    }
    {
        const QSignalBlocker sliderBlock(slider);
        slider->setValue(v);
    }
    showSliderValue();
    committedValue = v;
    if (!signalsBlocked())
        emit sliderChanged(v);
}

void VorlaParamDouble::setDoubleValue(double d)
{
    setIntValue(form.ParamSlider->fromDouble(d));
}

void VorlaParamDouble::setSteps(int s)
{
    step = s;
    {
        const QSignalBlocker sliderBlock(form.ParamSlider);
        form.ParamSlider->setSingleStep(s);
    }
    updateSpinStep();
}

// One slider step in spin-box units; 1 for a spin box without decimals.
void VorlaParamDouble::updateSpinStep()
{
    const QSignalBlocker spinBlock(ParamBox);
    const auto* slider = form.ParamSlider;
    const double positions = double(qint64(slider->maximum()) - slider->minimum());
    if (ParamBox->decimals() <= 0 || positions <= 0.0) {
        ParamBox->setSingleStep(1.0);
        return;
    }
    ParamBox->setSingleStep((ParamBox->maximum() - ParamBox->minimum()) * (step > 0 ? step : 1) / positions);
}

void VorlaParamDouble::setRange(int min, int max, int decimals, double lo, double hi)
{
    auto* slider = form.ParamSlider;
    const int old = slider->value();
    {
        const QSignalBlocker sliderBlock(slider);
        slider->setRange(min, max);
    }
    setIntValue(qBound(slider->minimum(), old, slider->maximum()));
    updateSpinStep();
    committedValue = slider->minimum() - 1;
    if (lo == 0.0 && hi == 0.0)
        return;
    {
        const QSignalBlocker spinBlock(ParamBox);
        ParamBox->setDecimals(decimals < 0 ? 2 : decimals);
        ParamBox->setRange(lo, hi);
    }
    slider->setDoubleRange(lo, hi);
    // The position keeps its place: the spin box shows it in the new range.
    showSliderValue();
    updateSpinStep();
    committedValue = slider->minimum() - 1;
}

void VorlaParamDouble::setText(const QString& text)
{
    form.label->setText(captionWithoutUnit(text));
}

void VorlaParamDouble::ParamBoxEndEditing()
{
    auto* slider = form.ParamSlider;
    int p = slider->fromDouble(ParamBox->value());
    if (p == committedValue)
        return;
    if (step > 0)
        p = Vorla::GUI::roundToStep(p, step, slider->minimum(), slider->maximum());
    committedValue = p;
    slider->setValue(p);
    // Also when the position did not move: the text may still show a value
    // between two positions.
    showSliderValue();
    calculateNowSignal();
}

void VorlaParamDouble::calculateNowSignal()
{
    if (calcTimer.isActive())
        calcTimer.stop();
    if (!isEnabled() || signalsBlocked())
        return;
    const auto* slider = form.ParamSlider;
    const double d = slider->doubleValue();
    emit valueChanged(slider->value());
    emit valueChanged(d);
    emit valueChanged(QStringLiteral("%1").arg(d));
}

// The slider follows the spin box. Its answer is not echoed back while the
// user types: a value snapped to a slider position would rewrite the text
// under the cursor ("2" becomes "2.0" before the "." can be typed). The
// commit puts the spin box in step.
void VorlaParamDouble::spinValueChanged(double d)
{
    followingSpinBox = true;
    form.ParamSlider->setDoubleValue(d);
    followingSpinBox = false;
}

void VorlaParamDouble::sliderDoubleChanged(double d)
{
    if (!followingSpinBox)
        ParamBox->setValue(d);
}

void VorlaParamDouble::sliderValueChanged(int v)
{
    if (!isEnabled() || signalsBlocked())
        return;
    emit sliderChanged(v);
    auto* slider = form.ParamSlider;
    if (isVisible() && !ParamBox->hasFocus() && slider->rect().contains(slider->mapFromGlobal(QCursor::pos()))) {
        ParamBox->setFocus(Qt::OtherFocusReason);
        ParamBox->selectAll();
    }
    if (sender() == slider && calcTimer.interval() >= 90)
        calcTimer.start();
}
