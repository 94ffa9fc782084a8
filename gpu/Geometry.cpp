/*
 * Rounds coordinates to pixels, joins rectangles, applies and inverts 3x3 transforms, and finds
 * the pixel areas that cover a rectangle. Points are row vectors, so the translation sits in m31
 * and m32 and chained transforms read from left to right. Conversions from double to int saturate
 * and turn NaN into 0, because an out-of-range cast is undefined in C++.
 */
#include "gpu/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Vorla {
namespace GPU {

namespace {

// Registers the value types that travel through queued signals.
const int kRegistered = [] {
    qRegisterMetaType<DPoint>("DPoint");
    qRegisterMetaType<ISize>("ISize");
    qRegisterMetaType<DAffineTransform>("DAffineTransform");
    return 0;
}();

} // namespace

int roundHalfAway(double v)
{
    if (std::isnan(v))
        return 0;
    const double r = roundHalfAwayWhole(v);
    if (r >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (r <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(r);
}

double roundHalfAwayWhole(double v)
{
    // Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
    return v < 0.0 ? std::trunc(v - 0.5) : std::trunc(v + 0.5);
}

double nextUp(double v)
{
    return std::nextafter(v, std::numeric_limits<double>::infinity());
}

DRect DRect::united(const DRect& o) const
{
    if (isEmpty())
        return o;
    if (o.isEmpty())
        return *this;
    return DRect(std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1));
}

IRect DRect::rounded() const
{
    // Each edge is rounded on its own, so rectangles that share an edge still share it, but the
    // size can change: 0.4 to 1.5 becomes 0 to 2.
    return IRect(roundHalfAway(x0), roundHalfAway(y0), roundHalfAway(x1), roundHalfAway(y1));
}

bool DAffineTransform::isIdentity() const
{
    return m11 == 1.0 && m12 == 0.0 && m13 == 0.0 && m21 == 0.0 && m22 == 1.0 && m23 == 0.0 && m31 == 0.0
        && m32 == 0.0 && m33 == 1.0;
}

bool DAffineTransform::isAffine() const
{
    return std::fabs(m13) <= kTolerance && std::fabs(m23) <= kTolerance && std::fabs(m33 - 1.0) <= kTolerance;
}

DPoint DAffineTransform::map(const DPoint& p) const
{
    const double x = p.x * m11 + p.y * m21 + m31;
    const double y = p.x * m12 + p.y * m22 + m32;
    // An affine matrix skips the division, so a w that differs from 1 only within the tolerance
    // does not disturb the result.
    if (isAffine())
        return DPoint(x, y);
    const double w = p.x * m13 + p.y * m23 + m33;
    return DPoint(x / w, y / w);
}

DRect DAffineTransform::mapRect(const DRect& r) const
{
    // The result is the bounding box of the four mapped corners, since a rotation or mirroring
    // changes which of them are the extremes.
    const DPoint c[4] = {map(DPoint(r.x0, r.y0)), map(DPoint(r.x1, r.y0)), map(DPoint(r.x0, r.y1)),
                         map(DPoint(r.x1, r.y1))};
    DRect out(c[0].x, c[0].y, c[0].x, c[0].y);
    for (int i = 1; i < 4; ++i) {
        out.x0 = std::min(out.x0, c[i].x);
        out.y0 = std::min(out.y0, c[i].y);
        out.x1 = std::max(out.x1, c[i].x);
        out.y1 = std::max(out.y1, c[i].y);
    }
    return out;
}

DAffineTransform DAffineTransform::then(const DAffineTransform& n) const
{
    // This transform acts first, then n: moving by 5 and then scaling by 2 takes 1 to 12, while
    // the other order gives 7.
    return DAffineTransform(m11 * n.m11 + m12 * n.m21 + m13 * n.m31, m11 * n.m12 + m12 * n.m22 + m13 * n.m32,
                            m11 * n.m13 + m12 * n.m23 + m13 * n.m33, m21 * n.m11 + m22 * n.m21 + m23 * n.m31,
                            m21 * n.m12 + m22 * n.m22 + m23 * n.m32, m21 * n.m13 + m22 * n.m23 + m23 * n.m33,
                            m31 * n.m11 + m32 * n.m21 + m33 * n.m31, m31 * n.m12 + m32 * n.m22 + m33 * n.m32,
                            m31 * n.m13 + m32 * n.m23 + m33 * n.m33);
}

double DAffineTransform::determinant() const
{
    return m11 * (m22 * m33 - m23 * m32) - m12 * (m21 * m33 - m23 * m31) + m13 * (m21 * m32 - m22 * m31);
}

bool DAffineTransform::inverted(DAffineTransform& out) const
{
    const double det = determinant();
    if (det == 0.0 || !std::isfinite(det))
        return false;
    const double inv = 1.0 / det;
    // Built in a local, so out may be this same object, and out stays unchanged when the matrix is
    // rejected above.
    DAffineTransform r;
    r.m11 = (m22 * m33 - m23 * m32) * inv;
    r.m12 = (m13 * m32 - m12 * m33) * inv;
    r.m13 = (m12 * m23 - m13 * m22) * inv;
    r.m21 = (m23 * m31 - m21 * m33) * inv;
    r.m22 = (m11 * m33 - m13 * m31) * inv;
    r.m23 = (m13 * m21 - m11 * m23) * inv;
    r.m31 = (m21 * m32 - m22 * m31) * inv;
    r.m32 = (m12 * m31 - m11 * m32) * inv;
    r.m33 = (m11 * m22 - m12 * m21) * inv;
    out = r;
    return true;
}

bool DAffineTransform::operator==(const DAffineTransform& o) const
{
    return m11 == o.m11 && m12 == o.m12 && m13 == o.m13 && m21 == o.m21 && m22 == o.m22 && m23 == o.m23
        && m31 == o.m31 && m32 == o.m32 && m33 == o.m33;
}

} // namespace GPU
} // namespace Vorla

namespace Vorla {
namespace GPU {

namespace {

// Half the int range, which leaves room for the 1 subtracted in coverPixels and the 8 added in
// alignToGrid8.
constexpr double kCoordLimit = 1073741824.0; // 2^30

int clampedFloor(double v)
{
    if (!(v == v))
        return 0;
    return int(std::floor(std::clamp(v, -kCoordLimit, kCoordLimit)));
}

int clampedCeil(double v)
{
    if (!(v == v))
        return 0;
    return int(std::ceil(std::clamp(v, -kCoordLimit, kCoordLimit)));
}

} // namespace

IRect coverPixels(const DRect& r)
{
    // One extra pixel is taken at the left and top only: 2.3 to 5.1 gives 1 to 6, where
    // outerPixels gives 2 to 6.
    return IRect(clampedFloor(r.x0) - 1, clampedFloor(r.y0) - 1, clampedCeil(r.x1), clampedCeil(r.y1));
}

IRect outerPixels(const DRect& r)
{
    return IRect(clampedFloor(r.x0), clampedFloor(r.y0), clampedCeil(r.x1), clampedCeil(r.y1));
}

IRect alignToGrid8(const IRect& r)
{
    // Clearing the low three bits rounds down for negative numbers too, so -3 becomes -8. The far
    // edge moves on to the next multiple even when it is already on one: 13 becomes 16 and 16
    // becomes 24.
    return IRect(r.x0 & ~7, r.y0 & ~7, (r.x1 & ~7) + 8, (r.y1 & ~7) + 8);
}

} // namespace GPU
} // namespace Vorla
