#pragma once

#include "gui/ParamRowForm.h"

#include <QFrame>
#include <QTimer>

class QSpinBox;

// A parameter row for an integer whose slider is linear up to a knee and
// compressed above it: the first half of the slider covers the values up to
// the knee, and each doubling above it takes half the length of the one
// before. Commits through valueChanged(int) only.
class PowerParam : public QFrame {
    Q_OBJECT
public:
    explicit PowerParam(QWidget* parent = nullptr);
    ~PowerParam() override;

    // Power mode when knee - min > 10 and leaves more than 10 above the knee
    // (knee - min + 10 < max - knee); otherwise a linear slider.
    void setRange(int min, int max, int knee);
    void setText(const QString& text);
    // Under 90 ms the timed commit is off.
    void setCalcDelay(int ms);

    int value() const;
    // The slider position of a value and back.
    int valueToSlider(int value) const;
    int sliderToValue(int position) const;
    int sliderLengthValue() const { return sliderLength; }
    bool isPowerMode() const { return kneeOffset > 0; }

    QSpinBox* spinBox() const { return ParamBox; }
    VorlaSlider* slider() const { return form.ParamSlider; }
    QLabel* caption() const { return form.label; }

signals:
    void sliderChanged(int value);
    void valueChanged(int value);

public slots:
    void setValue(int value);
    void setIntValue(int value) { setValue(value); }
    void ParamBoxEndEditing();

private slots:
    void sboxChanged(int value);
    void lineChanged(int position);
    void setSpinBoxFocus();

private:
    Vorla::GUI::ParamRowForm form;
    QSpinBox* ParamBox = nullptr;
    int kneeOffset = -1;
    int sliderLength = 99;
    int committedValue = 0;
    QTimer calcTimer;
};
