#include "gpu/ZoomSteps.h"

#include <algorithm>

#include <QCursor>
#include <QPixmap>
#include <QString>
#include <QtGlobal>

namespace Vorla {
namespace DataView {

namespace {

// The zoom ladder; index 9 is 1.0.
constexpr int ladderSize = 24;
constexpr int unitIndex = 9;
constexpr double ladder[ladderSize] = {
    0.01, 0.05, 0.1, 0.15, 0.2, 0.25, 0.33, 0.5, 0.66, 1.0, 1.25, 1.5,
    1.75, 2.0, 3.0, 4.0, 5.0, 6.0, 8.0, 10.0, 12.0, 16.0, 32.0, 64.0};

// A zoom this close below a level counts as the level when stepping.
constexpr double stepTolerance = 0.001;

// Slider share of one interval below and above zoom 1.0. Interval
// boundaries are reached by adding these step by step from 0.5, so that
// positions exactly on a boundary fall into the same interval each time.
constexpr double lowerStep = 0.05555555555555555;
constexpr double upperStep = 0.03571428571428571;
constexpr int lowerIntervals = unitIndex;                 // 9
constexpr int upperIntervals = ladderSize - 1 - unitIndex; // 14

// The zoom at fraction t (0..1) of ladder interval k.
double interpolate(int k, double t)
{
    t = std::min(1.0, std::max(0.0, t));
    return ladder[k] + t * (ladder[k + 1] - ladder[k]);
}

} // namespace

void zoomMinimum(double& minimum)
{
    minimum = ladder[0];
}

void zoomMaximum(double& maximum)
{
    maximum = ladder[ladderSize - 1];
}

double zoomStepUp(double zoom)
{
    const double a = zoom + stepTolerance;
    for (double level : ladder) {
        if (level > a)
            return level;
    }
    return ladder[ladderSize - 1];
}

double zoomStepDown(double zoom)
{
    const double a = zoom - stepTolerance;
    for (int i = ladderSize - 1; i >= 0; --i) {
        if (ladder[i] < a)
            return ladder[i];
    }
    return ladder[0];
}

double zoomToSliderPosition(double zoom)
{
    // NaN compares false everywhere: treat it as the smallest zoom.
    if (!(zoom > ladder[0]))
        return 0.0;
    if (zoom >= ladder[ladderSize - 1])
        return 1.0;
    if (zoom == 1.0)
        return 0.5;
    if (zoom < 1.0) {
        int k = 0;
        while (k < unitIndex - 1 && !(zoom < ladder[k + 1]))
            ++k;
        const double t = (zoom - ladder[k]) / (ladder[k + 1] - ladder[k]);
        return (k + t) / (2.0 * lowerIntervals);
    }
    int k = unitIndex;
    while (k < ladderSize - 2 && !(zoom <= ladder[k + 1]))
        ++k;
    const double t = (zoom - ladder[k]) / (ladder[k + 1] - ladder[k]);
    return 0.5 + (k - unitIndex + t) / (2.0 * upperIntervals);
}

double sliderPositionToZoom(double position)
{
    if (!(position > 0.0))
        return ladder[0];
    if (position >= 1.0)
        return ladder[ladderSize - 1];
    if (position == 0.5)
        return 1.0;
    if (position < 0.5) {
        // Walk down from 0.5 to the interval whose lower boundary the
        // position reaches.
        int k = unitIndex - 1;
        double lower = 0.5 - lowerStep;
        while (k > 0 && position < lower) {
            lower -= lowerStep;
            --k;
        }
        if (k == 0)
            lower = 0.0;
        return interpolate(k, (position - lower) * (2.0 * lowerIntervals));
    }
    // Walk up from 0.5 to the interval whose upper boundary reaches the
    // position.
    double lower = 0.5;
    double upper = lower + upperStep;
    int n = 1;
    while (position > upper) {
        lower = upper;
        upper += upperStep;
        if (++n > upperIntervals)
            return ladder[ladderSize - 1];
    }
    return interpolate(unitIndex - 1 + n, (position - lower) * (2.0 * upperIntervals));
}

QCursor loadCursor(const char* name, int hotX, int hotY)
{
    const QString file = QString::fromUtf8(name ? name : "");
    QPixmap pixmap(QStringLiteral(":/cursors/") + file);
    if (pixmap.isNull())
        pixmap = QPixmap(QStringLiteral(":/cursors/Resources/") + file);
    if (pixmap.isNull()) {
        qCritical("Resource '%s' not found (searched: :/cursors and :/cursors/Resources)\n",
                  name ? name : "");
        return QCursor(Qt::ArrowCursor);
    }
    return QCursor(pixmap, hotX, hotY);
}

} // namespace DataView
} // namespace Vorla
