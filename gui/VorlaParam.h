#pragma once

#include "gui/ParamRowForm.h"

#include <QFrame>
#include <QTimer>

class QSpinBox;

// A parameter row for an integer: caption, unit, spin box and a linear
// slider kept in step. sliderChanged reports every live change; valueChanged
// commits a value once, when editing finishes, the slider is released, the
// wheel rests for 500 ms or the slider rests for the calculate delay.
class VorlaParam : public QFrame {
    Q_OBJECT
public:
    explicit VorlaParam(QWidget* parent = nullptr);
    ~VorlaParam() override;

    int value() const;
    void setRange(int min, int max);
    // Also maps the slider onto [sliderMin, sliderMax] unless both are 0.
    void setRange(int min, int max, double sliderMin, double sliderMax);
    void setText(const QString& text);
    // The spin box's suffix becomes " " + unit; the unit label is emptied.
    void setUnit(const QString& unit);
    // Under 90 ms the timed commit is off.
    void setCalcDelay(int ms);

    QSpinBox* spinBox() const { return ParamBox; }
    VorlaSlider* slider() const { return form.ParamSlider; }
    QLabel* caption() const { return form.label; }
    QLabel* unitLabel() const { return form.labelSuffix; }

signals:
    void valueChanged(int value);
    void valueChanged(double value);
    void valueChanged(const QString& value);
    void sliderChanged(int value);
    void tabletAxisChanged(int value);

public slots:
    void setIntValue(int value);
    void setValue(int value) { setIntValue(value); }
    void setDoubleValue(double value);
    void setValue(double value) { setDoubleValue(value); }
    void setSteps(int steps);
    void ParamBoxEndEditing();

private slots:
    void sliderValueChanged(int value);
    void setSpinBoxFocus();
    void calculateNowSignal();

private:
    Vorla::GUI::ParamRowForm form;
    QSpinBox* ParamBox = nullptr;
    int step = 1;
    int committedValue = 0;
    QTimer calcTimer;
};
