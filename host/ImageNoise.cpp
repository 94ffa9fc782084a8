/*
 * Paints a synthetic RGB picture from formulas, adds repeatable noise to a document in place, and
 * measures how far two documents lie apart. Chained, the three give a known reference, a degraded
 * copy and a score for a filter's result. They share no state; noise and score visit colour planes
 * only, so alpha is neither changed nor compared.
 */
#include "host/ImageNoise.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace host {

HostImage cleanPicture(int width, int height, int depth)
{
    HostImage image;
    image.width = width;
    image.height = height;
    image.model = ColorModel::RGB;
    image.depth = depth;
    std::string error;
    image.allocate(&error);
    const double full = image.maxValue();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Reaches exactly 1 at the last column; a one-pixel side takes 0 instead of dividing
            // by zero.
            const double u = width > 1 ? double(x) / (width - 1) : 0.0;
            const double v = height > 1 ? double(y) / (height - 1) : 0.0;
            double rgb[3] = {0.15 + 0.7 * u, 0.25 + 0.6 * v, 0.8 - 0.5 * u};
            // For 100 x 100, r is 22: coverage is 1 at distance 21.5, 0.5 at 22 and 0 at 22.5.
            const double dx = x - 0.33 * width, dy = y - 0.5 * height, r = 0.22 * std::min(width, height);
            // A disc with a one-pixel soft edge.
            const double disc = std::clamp(r - std::sqrt(dx * dx + dy * dy) + 0.5, 0.0, 1.0);
            const double inBox = (x >= 0.62 * width && x < 0.88 * width && y >= 0.25 * height && y < 0.75 * height);
            const double discColour[3] = {0.9, 0.78, 0.24}, boxColour[3] = {0.27, 0.35, 0.63};
            for (int c = 0; c < 3; ++c) {
                double s = rgb[c] * (1 - disc) + discColour[c] * disc;
                if (inBox)
                    s = boxColour[c];
                image.setSample(x, y, c, uint32_t(std::lround(std::clamp(s, 0.0, 1.0) * full)));
            }
        }
    return image;
}

void addGaussianNoise(HostImage& image, double sigma, uint32_t seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0.0, sigma);
    const double full = image.maxValue();
    // 16-bit documents get 8-bit steps of noise too: the file's 8-bit grid
    // in host units.
    const double step = image.depth == 16 ? full / 255.0 : 1.0;
    // One generator feeds the samples in row, pixel, plane order, so reordering these loops
    // changes the noise a seed gives.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            for (int c = 0; c < image.colorPlanes(); ++c) {
                const double s = image.sample(x, y, c) + normal(random) * full;
                const double q = std::round(std::clamp(s, 0.0, full) / step) * step;
                // Multiplying back by a fractional step may land just above full, hence the second
                // limit.
                image.setSample(x, y, c, uint32_t(std::lround(std::min(q, full))));
            }
}

double psnr(const HostImage& a, const HostImage& b)
{
    if (a.width != b.width || a.height != b.height || a.model != b.model || a.depth != b.depth)
        return -1.0;
    double sum = 0.0;
    size_t n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int c = 0; c < a.colorPlanes(); ++c) {
                const double d = double(a.sample(x, y, c)) - double(b.sample(x, y, c));
                sum += d * d;
                ++n;
            }
    // Equal documents would divide by zero below, and empty ones have no mean.
    if (n == 0 || sum == 0.0)
        return 999.0;
    const double full = a.maxValue();
    // With a peak of 255, a difference of 1 in each sample gives about 48.13 dB.
    return 10.0 * std::log10(full * full / (sum / double(n)));
}

}  // namespace host
