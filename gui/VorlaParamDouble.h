#pragma once

#include "gui/ParamRowForm.h"

#include <QFrame>
#include <QTimer>

class QDoubleSpinBox;

// A parameter row whose double spin box edits an integer slider through the
// slider's double range. Commits as VorlaParam does, with a fixed 250 ms
// calculate delay.
class VorlaParamDouble : public QFrame {
    Q_OBJECT
public:
    explicit VorlaParamDouble(QWidget* parent = nullptr);
    ~VorlaParamDouble() override;

    // The slider position.
    int value() const;
    // Slider range [min, max]; unless lo and hi are both 0, the spin box
    // shows [lo, hi] with the decimals (2 when negative).
    void setRange(int min, int max, int decimals, double lo, double hi);
    void setText(const QString& text);

    QDoubleSpinBox* spinBox() const { return ParamBox; }
    VorlaSlider* slider() const { return form.ParamSlider; }
    QLabel* caption() const { return form.label; }
    QLabel* unitLabel() const { return form.labelSuffix; }

signals:
    void valueChanged(int value);
    void valueChanged(double value);
    void valueChanged(const QString& value);
    void sliderChanged(int value);

public slots:
    void setIntValue(int value);
    void setDoubleValue(double value);
    void setSteps(int steps);
    void ParamBoxEndEditing();

private slots:
    void spinValueChanged(double value);
    void sliderDoubleChanged(double value);
    void sliderValueChanged(int value);
    void calculateNowSignal();

private:
    void updateSpinStep();
    void showSliderValue();

    Vorla::GUI::ParamRowForm form;
    QDoubleSpinBox* ParamBox = nullptr;
    int step = 1;
    int committedValue = 0;
    bool followingSpinBox = false;
    QTimer calcTimer;
};
