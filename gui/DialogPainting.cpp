#include "gui/DialogPainting.h"

#include <QFontMetrics>

#include <algorithm>

namespace Vorla::GUI {

QLinearGradient titleBandGradient(int height, int band, const QColor& top, const QColor& body)
{
    QLinearGradient gradient(0, 0, 0, height);
    // A window lower than its band is all band; stops stay inside [0, 1].
    const double t = height > 0 ? double(band) / height : 1.0;
    gradient.setColorAt(0, top);
    gradient.setColorAt(std::clamp(t - 0.001, 0.0, 1.0), top);
    gradient.setColorAt(std::clamp(t + 0.001, 0.0, 1.0), body);
    gradient.setColorAt(1, body);
    return gradient;
}

int titleBaseline(int top, int band, const QFontMetrics& metrics)
{
    return top + (band - metrics.height()) / 2 + metrics.ascent() + 1;
}

} // namespace Vorla::GUI
