/*
 * Converts between integer slider positions and doubles by linear interpolation across the two
 * ranges. Rounding happens only on the way from double to position, so a double that is set reads
 * back as the value of a whole position. Both setters report value() read back after the change,
 * because QAbstractSlider clamps what it is given.
 */
#include "gui/SkinnedSlider.h"

#include <climits>
#include <cmath>

namespace Vorla::GUI {

int roundHalfAway(double d)
{
    if (std::isnan(d))
        return 0;
    // 2.5 becomes floor(3.0) = 3, and -2.5 becomes ceil(-3.0) = -3.
    const double r = d >= 0.0 ? std::floor(d + 0.5) : std::ceil(d - 0.5);
    // Compared while still a double, since casting an out-of-range double to int is undefined.
    if (r >= double(INT_MAX))
        return INT_MAX;
    if (r <= double(INT_MIN))
        return INT_MIN;
    return int(r);
}

SkinnedSlider::SkinnedSlider(QWidget* parent)
    : QSlider(parent)
{
}

double SkinnedSlider::doubleValue() const
{
    if (!hasDoubleRange())
        return 0.0;
    return toDouble(value());
}

double SkinnedSlider::toDouble(int p) const
{
    if (minimum() == maximum() || !hasDoubleRange())
        return p;
    // Widening to qint64 keeps maximum - minimum from overflowing int. With positions 0 to 200
    // over 0.0 to 1.0, position 50 gives 0.25.
    return double(qint64(p) - minimum()) * (doubleMax - doubleMin) / double(qint64(maximum()) - minimum()) +
           doubleMin;
}

int SkinnedSlider::fromDouble(double d) const
{
    if (minimum() == maximum() || !hasDoubleRange())
        return roundHalfAway(d);
    const double offset = (d - doubleMin) * double(qint64(maximum()) - minimum()) / (doubleMax - doubleMin);
    return int(qBound<qint64>(INT_MIN, qint64(minimum()) + roundHalfAway(offset), INT_MAX));
}

void SkinnedSlider::setDoubleRange(double lo, double hi)
{
    doubleMin = lo;
    doubleMax = hi;
}

void SkinnedSlider::setValue(int v)
{
    if (v == value())
        return;
    QAbstractSlider::setValue(v);
    if (hasDoubleRange())
        emit valueDoubleChanged(toDouble(value()));
}

void SkinnedSlider::setDoubleValue(double d)
{
    if (!hasDoubleRange())
        return;
    const int p = fromDouble(d);
    if (p == value())
        return;
    QAbstractSlider::setValue(p);
    emit valueDoubleChanged(toDouble(value()));
}

void SkinnedSlider::sliderChange(SliderChange change)
{
    QSlider::sliderChange(change);
    if (change != SliderRangeChange)
        emit valueDoubleChanged(doubleValue());
}

} // namespace Vorla::GUI
