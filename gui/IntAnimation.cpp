/*
 * Animates between two integers: steps are worked out in float, cut to an int and passed on
 * through a signal that carries an int.
 */
#include "gui/IntAnimation.h"

namespace Vorla::GUI {

IntAnimation::IntAnimation(QObject* parent)
    : QVariantAnimation(parent)
{
}

void IntAnimation::updateCurrentValue(const QVariant& value)
{
    emit valueChanged(value.toInt());
}

QVariant IntAnimation::interpolated(const QVariant& from, const QVariant& to, qreal progress) const
{
    const float a = float(from.toInt());
    const float b = float(to.toInt());
    return int((b - a) * float(progress) + a);
}

} // namespace Vorla::GUI
