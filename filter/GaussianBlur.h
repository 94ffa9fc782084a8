#pragma once
// Gaussian blur approximated by repeated box filters of fractional width,
// run separably. This header holds the set-up: per axis, the box radius,
// the weights of the narrow and wide boxes whose mixture is one pass, and
// how many tiles one pass and all passes reach.

#include <cstdint>

namespace Vorla {

class GaussianBlur {
public:
    // One axis of the blur. A pass is h x box(2r - 1) + (1 - h) x box(2r + 1):
    // offsets -(r - 1)..r - 1 carry summedWeight, offsets -r and +r
    // outerWeight alone; the taps add up to 1.
    struct Axis {
        int32_t radius = 1;           // r = g / 2, g the even box width
        int32_t passes = 0;           // number of box passes n
        float innerWeight = 1.0f;     // h / (g - 1)
        float outerWeight = 0.0f;     // (1 - h) / (g + 1)
        float summedWeight = 1.0f;    // innerWeight + outerWeight
        int32_t onePassReach = 1;     // g / 128 + 1 tiles
        int32_t allPassReach = 1;     // (r x n) / 64 + 1 tiles
        uint8_t noOp = 1;             // |sigma| <= 1e-6
    };

    GaussianBlur(int32_t passes, float sigmaX, float sigmaY);

    // Fills both axis records for passes box passes (passes >= 1).
    void setup(int32_t passes, float sigmaX, float sigmaY);

    // The set-up of one axis; also gives the h of the mixture (for tests).
    static Axis setupAxis(int32_t passes, float sigma, float* mixture = nullptr);

    Axis x;
    Axis y;
};

} // namespace Vorla
