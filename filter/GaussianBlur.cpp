#include "filter/GaussianBlur.h"

#include <cmath>

namespace Vorla {

GaussianBlur::GaussianBlur(int32_t passes, float sigmaX, float sigmaY) { setup(passes, sigmaX, sigmaY); }

void GaussianBlur::setup(int32_t passes, float sigmaX, float sigmaY)
{
    x = setupAxis(passes, sigmaX);
    y = setupAxis(passes, sigmaY);
}

GaussianBlur::Axis GaussianBlur::setupAxis(int32_t passes, float sigma, float* mixture)
{
    // Box widths from the variance of n boxes: width^2 = 12 s^2 / n + 1,
    // rounded to an even width g, with the fraction h between the odd
    // neighbours g - 1 and g + 1 that keeps the variance. In single
    // precision, in this order.
    const float f = sigma * 12.0f * sigma / float(passes) + 1.0f;
    const int32_t t = int32_t(std::sqrt(f));
    const int32_t g = t + (t & 1);
    const float wide = float(g + 1) * float(g + 1);
    const float narrow = float(g - 1) * float(g - 1);
    const float h = (wide - f) / (wide - narrow);

    Axis a;
    a.radius = g / 2;
    a.passes = passes;
    a.innerWeight = h / float(g - 1);
    a.outerWeight = (1.0f - h) / float(g + 1);
    a.summedWeight = a.innerWeight + a.outerWeight;
    a.onePassReach = g / 128 + 1;
    a.allPassReach = a.radius * passes / 64 + 1;
    a.noOp = std::fabs(sigma) <= 1e-6f ? 1 : 0;
    if (mixture)
        *mixture = h;
    return a;
}

} // namespace Vorla
