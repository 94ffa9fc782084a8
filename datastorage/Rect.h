#pragma once
// Integer rectangles, sizes and positions: the plain values by which storage,
// processing and drawing code names its pixels.

#include <algorithm>
#include <cstdint>

namespace Vorla {
namespace Detail {

// A rectangle with inclusive left/top and exclusive right/bottom edges.
// x0 >= x1 or y0 >= y1 makes it empty; inverted rectangles count as empty.
template <typename T>
struct RectT {
    T x0 = 0;
    T y0 = 0;
    T x1 = 0;
    T y1 = 0;

    constexpr RectT() = default;
    constexpr RectT(T left, T top, T right, T bottom) : x0(left), y0(top), x1(right), y1(bottom) {}

    constexpr bool isEmpty() const { return x0 >= x1 || y0 >= y1; }
    constexpr T width() const { return x1 - x0; }
    constexpr T height() const { return y1 - y0; }

    // Rectangles that only share an edge do not overlap.
    constexpr bool overlaps(const RectT& b) const
    {
        return x0 < b.x1 && b.x0 < x1 && y0 < b.y1 && b.y0 < y1;
    }
    constexpr bool contains(const RectT& b) const
    {
        return x0 <= b.x0 && y0 <= b.y0 && b.x1 <= x1 && b.y1 <= y1;
    }

    // An empty left operand is returned unchanged; otherwise edge by edge,
    // and the result may be empty.
    constexpr RectT intersected(const RectT& b) const
    {
        if (isEmpty())
            return *this;
        return RectT(std::max(x0, b.x0), std::max(y0, b.y0), std::min(x1, b.x1), std::min(y1, b.y1));
    }

    // Bounding box; an empty operand yields the other one.
    constexpr RectT united(const RectT& b) const
    {
        if (isEmpty())
            return b;
        if (b.isEmpty())
            return *this;
        return RectT(std::min(x0, b.x0), std::min(y0, b.y0), std::max(x1, b.x1), std::max(y1, b.y1));
    }

    constexpr RectT translated(T dx, T dy) const { return RectT(x0 + dx, y0 + dy, x1 + dx, y1 + dy); }

    constexpr bool operator==(const RectT& b) const
    {
        return x0 == b.x0 && y0 == b.y0 && x1 == b.x1 && y1 == b.y1;
    }
    constexpr bool operator!=(const RectT& b) const { return !(*this == b); }

    // a minus b as up to four disjoint pieces written to out, in the order
    // top band, left piece, right piece, bottom band (bands span a's width).
    // Returns 0 when a or b is empty or a equals b, 1 (a itself) when they
    // do not overlap.
    static int subtract(const RectT& a, const RectT& b, RectT out[4])
    {
        if (a.isEmpty() || b.isEmpty() || a == b)
            return 0;
        const RectT i = a.intersected(b);
        if (i.isEmpty()) {
            out[0] = a;
            return 1;
        }
        int n = 0;
        if (i.y0 != a.y0)
            out[n++] = RectT(a.x0, a.y0, a.x1, i.y0);
        if (i.x0 != a.x0)
            out[n++] = RectT(a.x0, i.y0, i.x0, i.y1);
        if (i.x1 != a.x1)
            out[n++] = RectT(i.x1, i.y0, a.x1, i.y1);
        if (i.y1 != a.y1)
            out[n++] = RectT(a.x0, i.y1, a.x1, a.y1);
        return n;
    }
};

} // namespace Detail

// {width, height}; an image of this size covers (0, 0, width, height).
struct ISize {
    int32_t width = 0;
    int32_t height = 0;

    constexpr ISize() = default;
    constexpr ISize(int32_t w, int32_t h) : width(w), height(h) {}
    constexpr bool isEmpty() const { return width <= 0 || height <= 0; }
    constexpr bool operator==(const ISize& o) const { return width == o.width && height == o.height; }
    constexpr bool operator!=(const ISize& o) const { return !(*this == o); }
    constexpr Detail::RectT<int> rect() const { return Detail::RectT<int>(0, 0, width, height); }
};

// A position {x, y}, e.g. where a copied rectangle lands or how far an input
// of a processing step is shifted against its destination.
struct IPoint {
    int32_t x = 0;
    int32_t y = 0;

    constexpr IPoint() = default;
    constexpr IPoint(int32_t px, int32_t py) : x(px), y(py) {}
    constexpr bool operator==(const IPoint& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const IPoint& o) const { return !(*this == o); }
};

using IRect = Detail::RectT<int>;

namespace Detail {
using Vorla::ISize;
using Vorla::IPoint;
} // namespace Detail

namespace DataStorage {
using Vorla::IRect;
using Vorla::ISize;
using Vorla::IPoint;
} // namespace DataStorage

} // namespace Vorla
