/*
 * Computes the coverage of a brush dab as a square grid of 16-bit cells and reads it back at
 * sub-pixel positions. build turns the radii, aspect, rotation and shape flag into the grid, place
 * splits a position into a centre cell and four bilinear weights, and sample combines four cells
 * with them. The order matters: the shape fields must be set before build, and place must follow
 * build because it depends on whether the side is even or odd. One position then serves any number
 * of sample calls.
 */
#include "dataview/BrushMask.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace Vorla {

namespace {

// Just above 0.7071, half the diagonal of a cell, so no cell that the rim crosses is missed.
constexpr float EdgeMargin = 0.71f;             // cells this close to the rim are supersampled
constexpr float SubStep = 0.1111111119389534f;  // 1/9: 9 x 9 points per supersampled cell
// The square root of 2: a square turned by 45 degrees reaches that much further along the axes.
constexpr float RotatedFactor = 1.4142135381698608f;

// Rounded half away from zero: +-0.5, then truncated.
int32_t roundAway(float v) { return int32_t(v < 0.0f ? v - 0.5f : v + 0.5f); }

// Smooth step from 1 at t = 0 through 0.5 at t = 0.5 to 0 at t = 1, level at both ends so that no
// ring shows. Callers pass only t above 0.
float falloff(float t)
{
    if (t >= 1.0f)
        return 0.0f;
    return 2.0f * t * t * t - 3.0f * t * t + 1.0f;
}

struct Point {
    float x, y;
};

float distance(Point a, Point b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// The shape's evaluation in cell coordinates, rotated about the centre.
struct Shape {
    bool ellipse;
    bool rotated;
    float cosT, sinT;
    Point c;
    // Outer radius, radius up to which the value is full, width of the falloff between them, and
    // the margin around the rim in which cells are supersampled.
    float R, E, h, mu;
    // The ellipse's foci, used to find the rim; U scales the short axis up to the long one, so
    // that the falloff can be measured as on a circle.
    Point F1, F2;
    Point U;
    Point half;  // rectangle half extents
    float band;  // rectangle falloff band
    Point inner; // rectangle inner half extents

    // Turns the sample point instead of the shape, so that all tests below can work along
    // unrotated axes.
    Point map(float x, float y) const
    {
        if (!rotated)
            return {x, y};
        const float dx = x - c.x;
        const float dy = y - c.y;
        return {c.x + (dx * cosT - dy * sinT), c.y + (dx * sinT + dy * cosT)};
    }

    // Value of the ellipse at a mapped point by its scaled radius.
    float ellipseValue(Point p) const
    {
        const float ux = (p.x - c.x) * U.x;
        const float uy = (p.y - c.y) * U.y;
        const float rho = std::sqrt(ux * ux + uy * uy);
        // No outer test is needed: at rho = R the argument (R - E) / h is 1 and the falloff gives
        // 0.
        if (rho <= E)
            return 1.0f;
        return falloff((rho - E) / h);
    }
    float ellipseSample(Point q) const
    {
        const float ux = (q.x - c.x) * U.x;
        const float uy = (q.y - c.y) * U.y;
        const float rho = std::sqrt(ux * ux + uy * uy);
        if (rho >= R)
            return 0.0f;
        if (rho <= E)
            return 1.0f;
        return falloff((rho - E) / h);
    }

    float rectangleValue(Point q) const
    {
        // How far the point lies beyond the inner rectangle on each axis. Beside an edge one
        // excess counts, at a corner the straight distance, which rounds the corners: with a band
        // of 4, excesses of 3 and 4 give 5 and therefore 0.
        const float nx = std::fabs(q.x - c.x) - inner.x;
        const float ny = std::fabs(q.y - c.y) - inner.y;
        if (nx <= 0.0f && ny <= 0.0f)
            return 1.0f;
        const float d = nx <= 0.0f ? ny : ny <= 0.0f ? nx : std::sqrt(nx * nx + ny * ny);
        if (d >= band)
            return 0.0f;
        if (d <= 0.0f)
            return 1.0f;
        return falloff(d / band);
    }

    template <typename Eval> float supersample(int j, int i, Eval eval) const
    {
        float sum = 0.0f;
        // The points are the centres of a 9 x 9 subgrid, from 1/18 to 17/18 of the cell. Each is
        // mapped by itself, as a rotated cell is not aligned with the shape.
        for (int k = 0; k < 9; ++k)
            for (int l = 0; l < 9; ++l)
                sum += eval(map(float(j) + (float(l) + 0.5f) * SubStep, float(i) + (float(k) + 0.5f) * SubStep));
        return sum / 81.0f;
    }

    float cellValue(int j, int i) const
    {
        const Point p = map(float(j) + 0.5f, float(i) + 0.5f);
        if (ellipse) {
            // On the rim the mean distance to the foci equals the long half axis. With R = 10 and
            // a short half axis of 6 the foci lie 8 from the centre, and the short axis end is
            // sqrt(64 + 36) = 10 from both.
            const float d = (distance(p, F1) + distance(p, F2)) / 2.0f;
            if (d > R + mu)
                return 0.0f;
            // With mu = 0 this branch cannot be reached, since larger distances have already
            // returned, and each cell costs one evaluation.
            if (d > R - mu)
                return supersample(j, i, [this](Point q) { return ellipseSample(q); });
            return ellipseValue(p);
        }
        const float ax = std::fabs(p.x - c.x);
        const float ay = std::fabs(p.y - c.y);
        if (ax > half.x + mu || ay > half.y + mu)
            return 0.0f;
        if (ax > half.x - mu || ay > half.y - mu)
            return supersample(j, i, [this](Point q) { return rectangleValue(q); });
        return rectangleValue(p);
    }
};

uint16_t toCell(float v) { return uint16_t(std::min(65535, std::max(0, roundAway(v * 65535.0f)))); }

} // namespace

// One flag shared by all masks; the reference lets a caller set it, and a later build then
// computes every row instead of mirroring.
bool& BrushMask::computeAllRowsForTesting()
{
    static bool all = false;
    return all;
}

void BrushMask::build(float ri, float R)
{
    innerRadius = ri;
    outerRadius = R;
    const float A = aspect;

    // A radius that is not a positive number gives an empty dab.
    if (!(R > 0.0f) || !std::isfinite(R) || !std::isfinite(ri) || !(A > 0.0f) || !std::isfinite(A)
        || !std::isfinite(rotation)) {
        // A small zero grid rather than none, so that place and sample still work on valid
        // dimensions.
        width = height = 4;
        cells.assign(16, 0);
        extent[0] = extent[1] = 1;
        return;
    }

    // Hard rims are widened to avoid jagged edges. R = ri = 20 with aspect 1 gets a falloff of 2
    // and E = 18; R = ri = 5 stays below the limit of 10 and gets h = 1 and E = 4 from the next
    // step. h is never 0, as it is divided by later.
    float w = R - ri;
    if (w < 2.0f && A * R >= 10.0f)
        w = 2.0f;
    const float h = w < 1.0f ? std::min(R, 1.0f) : w;
    const float E = R - h;

    // An ellipse stays within R at every angle, so only a rotated rectangle needs the larger grid.
    const float f = ellipse || rotation == 0.0f ? 1.0f : RotatedFactor;
    // The 4 extra cells leave about two empty ones on each side: R = 10 gives 24, or 32 for a
    // rotated rectangle.
    const int32_t side = roundAway(2.0f * f * R) + 4;
    width = height = side;
    cells.assign(size_t(side) * size_t(side), 0);

    Shape s;
    s.ellipse = ellipse;
    s.rotated = rotation != 0.0f;
    s.cosT = std::cos(rotation);
    s.sinT = std::sin(rotation);
    s.c = {float(side) * 0.5f, float(side) * 0.5f};
    s.R = R;
    s.E = E;
    s.h = h;
    // Only narrow falloffs are supersampled; in a wide one the value hardly changes within a cell.
    s.mu = R >= 1.0f && (R - ri) * A <= 10.0f ? EdgeMargin : 0.0f;

    // The short half axis, kept at one cell or more unless R itself is smaller, so that thin dabs
    // do not vanish. R = 20 with aspect 0.5 gives m = 10 and a long horizontal axis; aspect 2
    // gives the same m with the long axis vertical.
    const float m = std::max(std::min(R, 1.0f), A > 1.0f ? R / A : R * A);
    const float r = A > 1.0f ? R / m : m / R;
    // The max keeps a rounding error from making the root's argument negative when m equals R.
    const float phi = std::sqrt(std::max(0.0f, R * R - m * m));
    if (r > 1.0f) {
        s.F1 = {s.c.x, s.c.y - phi};
        s.F2 = {s.c.x, s.c.y + phi};
        s.U = {r, 1.0f};
        s.half = {m, R};
    } else {
        s.F1 = {s.c.x - phi, s.c.y};
        s.F2 = {s.c.x + phi, s.c.y};
        s.U = {1.0f, r < 1.0f ? 1.0f / r : 1.0f};
        s.half = {R, m};
    }
    // The falloff is scaled to the short side and is equally wide on all edges: h = 4, R = 20 and
    // m = 10 give a band of 2 and an inner rectangle of 18 x 8.
    s.band = h * m / R;
    s.inner = {s.half.x - s.band, s.half.y - s.band};

    // The extent box starts as the centre cell.
    int32_t bx0 = side / 2, by0 = side / 2, bx1 = side / 2, by1 = side / 2;
    auto grow = [&](int32_t j, int32_t i) {
        bx0 = std::min(bx0, j);
        bx1 = std::max(bx1, j);
        by0 = std::min(by0, i);
        by1 = std::max(by1, i);
    };

    // Large masks are point-symmetric about the centre: compute the upper
    // half (and the middle row) and copy the rest.
    const bool mirror = R > 32.0f && side >= 2 && !computeAllRowsForTesting();
    // An odd side includes the middle row: 85 rows need 43 computed and 42 copied.
    const int32_t rows = mirror ? (side + 1) / 2 : side;
    for (int32_t i = 0; i < rows; ++i) {
        uint16_t* row = &cells[size_t(i) * size_t(side)];
        for (int32_t j = 0; j < side; ++j) {
            const uint16_t v = toCell(s.cellValue(j, i));
            row[j] = v;
            if (v)
                grow(j, i);
        }
    }
    if (mirror)
        for (int32_t i = 0; i < side / 2; ++i)
            for (int32_t j = 0; j < side; ++j) {
                const uint16_t v = cells[size_t(i) * size_t(side) + size_t(j)];
                // Both indices are flipped, because a rotated shape is symmetric about its centre
                // but not about a horizontal line.
                cells[size_t(side - 1 - i) * size_t(side) + size_t(side - 1 - j)] = v;
                if (v)
                    grow(side - 1 - j, side - 1 - i);
            }
    extent[0] = bx1 - bx0 + 1;
    extent[1] = by1 - by0 + 1;
}

void BrushMask::place(float x, float y)
{
    placedX = x;
    placedY = y;
    auto axis = [](float v, int32_t side, int32_t& centre, int32_t& step, int32_t& weight) {
        // Floor, not truncation, so that negative positions work alike: -0.3 gives cell -1 and
        // fraction 0.7.
        const float fl = std::floor(v);
        const int32_t i = int32_t(fl);
        centre = i;
        float fraction = v - fl;
        // An even grid has its centre on a cell border, an odd one in the middle of a cell. Both
        // cases end with a fraction from -0.5 to below 0.5: 12.7 becomes centre 13 and -0.3 for an
        // even side, centre 12 and 0.2 for an odd one.
        if (side % 2 == 0 && fraction >= 0.5f) {
            centre = i + 1;
            fraction = v - float(centre);
        }
        if (side % 2 != 0)
            fraction -= 0.5f;
        // The second cell lies against the shift: a dab moved to the right takes part of each
        // value from its left neighbour.
        step = fraction >= 0.0f ? -1 : 1;
        weight = roundAway(std::fabs(fraction) * 10000.0f);
    };
    int32_t wx = 0, wy = 0;
    axis(x, width, cx, sx, wx);
    axis(y, height, cy, sy, wy);
    // Weights in ten-thousandths. Each division truncates, so the sum can fall a little short: wx
    // = wy = 3333 gives 4444 + 2222 + 2222 + 1110 = 9998.
    w00 = (10000 - wy) * (10000 - wx) / 10000;
    w01 = (10000 - wy) * wx / 10000;
    w10 = (10000 - wx) * wy / 10000;
    w11 = wx * wy / 10000;
}

int BrushMask::sample(int j, int i) const
{
    int64_t sum;
    // One cell away from every border all four cells lie in the grid and are read directly;
    // elsewhere each goes through cell(), as a step may leave the grid.
    if (j >= 1 && i >= 1 && j + 1 < width && i + 1 < height) {
        const uint16_t* p = &cells[size_t(i) * size_t(width) + size_t(j)];
        const std::ptrdiff_t down = std::ptrdiff_t(sy) * width;
        sum = int64_t(p[0]) * w00 + int64_t(p[sx]) * w01 + int64_t(p[down]) * w10 + int64_t(p[down + sx]) * w11;
    } else {
        sum = int64_t(cell(j, i)) * w00 + int64_t(cell(j + sx, i)) * w01 + int64_t(cell(j, i + sy)) * w10
              + int64_t(cell(j + sx, i + sy)) * w11;
    }
    // Adding half the divisor rounds to the nearest value, as the sum is not negative.
    return int((sum + 5000) / 10000);
}

} // namespace Vorla
