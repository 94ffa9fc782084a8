#pragma once
// Plain geometry of the view: double points and rectangles, the 3 x 3
// transform from shape or image coordinates into viewport pixels, the
// comparison tolerance and the rounding that every screen coordinate uses.

#include "datastorage/Rect.h"

#include <QMetaType>

#include <cstdint>

namespace Vorla {
namespace GPU {

// Geometry and paint decisions compare doubles with 1e-6 taken as a
// single-precision value.
constexpr double kTolerance = double(1e-6f); // 9.999999974752427e-7

// True when a and b lie within kTolerance of each other.
inline bool nearlyEqual(double a, double b)
{
    const double d = a - b;
    return d <= kTolerance && d >= -kTolerance;
}

// Screen coordinates round half away from zero: -0.5 -> -1, 0.5 -> 1,
// 2.5 -> 3. Saturates to the int range; NaN gives 0.
int roundHalfAway(double v);
// The same rounding kept as a double (whole numbers beyond the int range stay
// exact; NaN stays NaN).
double roundHalfAwayWhole(double v);

// The next representable double above v.
double nextUp(double v);

struct DPoint {
    double x = 0.0;
    double y = 0.0;

    constexpr DPoint() = default;
    constexpr DPoint(double px, double py) : x(px), y(py) {}

    // Both components within the tolerance.
    bool nearlyEquals(const DPoint& o) const { return nearlyEqual(x, o.x) && nearlyEqual(y, o.y); }
    constexpr bool operator==(const DPoint& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const DPoint& o) const { return !(*this == o); }
};

// A viewport vertex as the GL passes take it.
struct FPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// Right and bottom are exclusive; empty when x0 >= x1 or y0 >= y1.
struct DRect {
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;

    constexpr DRect() = default;
    constexpr DRect(double left, double top, double right, double bottom)
        : x0(left), y0(top), x1(right), y1(bottom)
    {
    }
    explicit constexpr DRect(const IRect& r) : x0(r.x0), y0(r.y0), x1(r.x1), y1(r.y1) {}

    constexpr bool isEmpty() const { return !(x0 < x1) || !(y0 < y1); }
    constexpr double width() const { return x1 - x0; }
    constexpr double height() const { return y1 - y0; }
    constexpr bool operator==(const DRect& o) const
    {
        return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1;
    }
    constexpr bool operator!=(const DRect& o) const { return !(*this == o); }

    // Bounding box of both; an empty operand yields the other one.
    DRect united(const DRect& o) const;
    // Each coordinate rounded half away from zero.
    IRect rounded() const;
};

// A 3 x 3 matrix acting on row vectors:
//   x' = x m11 + y m21 + m31, y' = x m12 + y m22 + m32, w = x m13 + y m23 + m33.
// The two trailing words are kept zero and never read.
struct DAffineTransform {
    double m11 = 1.0, m12 = 0.0, m13 = 0.0;
    double m21 = 0.0, m22 = 1.0, m23 = 0.0;
    double m31 = 0.0, m32 = 0.0, m33 = 1.0;
    uint64_t reserved0 = 0;
    uint64_t reserved1 = 0;

    constexpr DAffineTransform() = default;
    constexpr DAffineTransform(double a11, double a12, double a13, double a21, double a22, double a23,
                               double a31, double a32, double a33)
        : m11(a11), m12(a12), m13(a13), m21(a21), m22(a22), m23(a23), m31(a31), m32(a32), m33(a33)
    {
    }

    static constexpr DAffineTransform scaling(double sx, double sy, double dx = 0.0, double dy = 0.0)
    {
        return DAffineTransform(sx, 0.0, 0.0, 0.0, sy, 0.0, dx, dy, 1.0);
    }

    // The nine entries are exactly those of the identity.
    bool isIdentity() const;
    // The projective column is (0, 0, 1) within the tolerance, so mapping
    // needs no divide.
    bool isAffine() const;

    DPoint map(const DPoint& p) const;
    // Bounding box of the four mapped corners (x0,y0), (x1,y0), (x0,y1), (x1,y1).
    DRect mapRect(const DRect& r) const;

    // This transform followed by next (points are row vectors: p x this x
    // next).
    DAffineTransform then(const DAffineTransform& next) const;

    double determinant() const;
    // The inverse as adjugate over determinant. False, with out untouched,
    // when the matrix is singular (or its determinant not finite).
    bool inverted(DAffineTransform& out) const;

    bool operator==(const DAffineTransform& o) const;
    bool operator!=(const DAffineTransform& o) const { return !(*this == o); }
};

// The whole pixels a rectangle touches, with one pixel of margin left and
// top: (floor(x0) - 1, floor(y0) - 1, ceil(x1), ceil(y1)). Coordinates are
// held within +-2^30 so that the integer arithmetic cannot overflow.
IRect coverPixels(const DRect& r);
// The whole pixels a rectangle touches: (floor(x0), floor(y0), ceil(x1),
// ceil(y1)), held within +-2^30 like coverPixels.
IRect outerPixels(const DRect& r);
// Screen areas are kept on an 8-pixel grid: left and top rounded down to a
// multiple of 8 (two's-complement masking, so -3 becomes -8), right and
// bottom rounded down to a multiple of 8 and then one cell added.
IRect alignToGrid8(const IRect& r);

} // namespace GPU
} // namespace Vorla

Q_DECLARE_METATYPE(Vorla::GPU::DPoint)
Q_DECLARE_METATYPE(Vorla::ISize)
Q_DECLARE_METATYPE(Vorla::GPU::DAffineTransform)
