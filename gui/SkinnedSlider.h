#pragma once

#include <QSlider>

namespace Vorla::GUI {

// d rounded to the nearest integer, halves away from zero (Qt 5's qRound
// takes negative halves up); saturated to the int range, NaN gives 0.
int roundHalfAway(double d);

// A slider whose integer position can also be read and set as a value in a
// double range [doubleMin, doubleMax]. The double range counts as set while
// its two bounds differ; position p maps to
// (p - minimum) * (doubleMax - doubleMin) / (maximum - minimum) + doubleMin.
class SkinnedSlider : public QSlider {
    Q_OBJECT
public:
    explicit SkinnedSlider(QWidget* parent = nullptr);

    bool hasDoubleRange() const { return doubleMin != doubleMax; }
    double doubleMinimum() const { return doubleMin; }
    double doubleMaximum() const { return doubleMax; }

    // The mapped value of the position: 0 while the double range is unset,
    // the plain position while minimum equals maximum.
    double doubleValue() const;
    // The mapped value of p; p itself when minimum equals maximum or the
    // double range is unset.
    double toDouble(int p) const;
    // The position of d (halves away from zero); qRound(d) when minimum
    // equals maximum or the double range is unset.
    int fromDouble(double d) const;
    // Stores the bounds; emits nothing.
    void setDoubleRange(double lo, double hi);

public slots:
    // Sets a different position, then emits valueDoubleChanged when the
    // double range is set. Hides QAbstractSlider::setValue.
    void setValue(int value);
    // Ignored while the double range is unset.
    void setDoubleValue(double value);

signals:
    void valueDoubleChanged(double value);

protected:
    // Every change but a range change also reports doubleValue().
    void sliderChange(SliderChange change) override;

private:
    double doubleMin = 0.0;
    double doubleMax = 0.0;
};

} // namespace Vorla::GUI
