// The smudge brush's painting on planes, without a window: the pick-up,
// the pixel walk and the mixing, checked against a plain rendering of the
// formulas over whole-image buffers (64-bit integers for 16-bit pixels).

#include "dataview/SmudgeStroke.h"

#include "datastorage/ChannelId.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/PlaneTransfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace Vorla;
using DataStorage::ChannelType;
using DataStorage::PixelFormat;
using DataStorage::PixelPlane;

namespace {

// Channel sets are bit masks with one bit per channel id; PixelFormat and PixelPlane both take
// them in this form.
constexpr uint32_t RGB = (1u << DataStorage::ChannelId_Red) | (1u << DataStorage::ChannelId_Green) |
                         (1u << DataStorage::ChannelId_Blue);
constexpr uint32_t RGBA = RGB | (1u << DataStorage::ChannelId_Alpha);
constexpr uint32_t AlphaBit = 1u << DataStorage::ChannelId_Alpha;

// A sharp vertical edge at x = 24 in the colour channels, with some texture
// so that every step moves different values.
double pattern(int id, int x, int y)
{
    // Constant alpha, so an RGBA plane filled from this counts as one whose alpha does not vary
    // and the stroke leaves alpha out.
    if (id == DataStorage::ChannelId_Alpha)
        return 1.0;
    const double base = x < 24 ? 0.9 : 0.1;
    // The sine adds at most 0.05 either way, so the left side stays within 0.85 to 0.95 and the
    // right within 0.05 to 0.15. Adding id shifts the texture per channel, so a mix-up of channels
    // shows in a comparison.
    return std::clamp(base + 0.05 * std::sin(x * 0.7 + y * 1.3 + id), 0.0, 1.0);
}

// A plane of mask and type filled from f (values 0..1).
PixelPlane makePlane(uint32_t mask, ChannelType type, ISize size, const std::function<double(int, int, int)>& f)
{
    // The profile pointer is empty: these tests compare stored numbers and need no colour
    // management.
    PixelPlane plane(mask, type, size, CMM::cProfile::ptr_t());
    // The values are written through a double format with the same channels, so one fill function
    // serves all plane types and the plane does the conversion to its own.
    const PixelFormat doubles(mask, DataStorage::ChannelType_Double);
    std::vector<double> v(size_t(size.width) * size_t(size.height) * size_t(doubles.count));
    size_t i = 0;
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            for (int c = 0; c < doubles.count; ++c)
                v[i++] = f(doubles.entries[c].id, x, y);
    // The buffer must be laid out row by row, pixel by pixel, with the channels in the order of
    // doubles.entries; that is the order in which the loop above advances i. The rows are packed,
    // which goes with the stride of 0.
    DataStorage::tSetData<PixelPlane>(plane, size.rect(), v.data(), 0, doubles);
    return plane;
}

// The whole plane in its own types, for exact comparisons.
std::vector<unsigned char> pixelsOf(const PixelPlane& plane)
{
    // Reading in the plane's own format avoids a conversion that could hide a small difference.
    // For float planes this makes the later comparisons bit for bit.
    const PixelFormat f = plane.pixelFormat();
    std::vector<unsigned char> v(size_t(plane.planeSize().width) * size_t(plane.planeSize().height) *
                                 size_t(f.pixelSize));
    DataStorage::tGetData<PixelPlane>(plane, plane.planeSize().rect(), v.data(), 0, f);
    return v;
}

// One channel of one pixel as a double (0..1).
double valueAt(const PixelPlane& plane, int id, int x, int y)
{
    double v = 0;
    // Rectangles exclude their right and bottom edges, so this one covers exactly one pixel. The
    // one-channel double format makes the result a single double that fits into v.
    DataStorage::tGetData<PixelPlane>(plane, IRect(x, y, x + 1, y + 1), &v, 0,
                                      PixelFormat(1u << id, DataStorage::ChannelType_Double));
    return v;
}

BrushMask makeMask(int size, int inner)
{
    // inner is a percentage of the brush radius. Size 9 with inner 50 gives the radii 2.25 and
    // 4.5; with inner 100 both radii are equal and the brush is hard.
    BrushMask mask;
    mask.build(float(size * inner) / 200.0f, float(size) * 0.5f);
    return mask;
}

struct Point {
    float x, y;
};

// The cells from s to e, without s, with e, as the brush walks them.
std::vector<std::pair<int, int>> lineCells(int sx, int sy, int ex, int ey)
{
    // An integer line walk: the longer axis moves one cell per step, and err decides when the
    // shorter axis moves along. Equal end points give an empty list.
    std::vector<std::pair<int, int>> out;
    const int dx = ex - sx, dy = ey - sy;
    const int ix = dx < 0 ? -1 : 1, iy = dy < 0 ? -1 : 1;
    const int ax = std::abs(dx), ay = std::abs(dy);
    int x = sx, y = sy;
    if (2 * ay < 2 * ax) {
        // The error is tested before the move. From (10, 10) to (15, 12) ax is 5 and ay is 2, so
        // err starts at -1: the first step goes to (11, 10) and raises err to 3, and the second
        // therefore also moves y, to (12, 11).
        int err = 2 * ay - ax;
        while (x != ex) {
            if (err >= 0) {
                y += iy;
                err -= 2 * ax;
            }
            x += ix;
            err += 2 * ay;
            out.push_back({x, y});
        }
    } else {
        // Exact diagonals come here as well, since the test above is strict. With ax equal to ay,
        // err starts at ax and returns to ax after each step, so both axes move every time.
        int err = 2 * ax - ay;
        while (y != ey) {
            if (err >= 0) {
                x += ix;
                err -= 2 * ay;
            }
            y += iy;
            err += 2 * ax;
            out.push_back({x, y});
        }
    }
    return out;
}

// The smudge written out plainly: whole-image buffers, every footprint cell
// looked up through BrushMask::cell, 64-bit integers for 16-bit pixels.
template <typename T>
class Reference {
public:
    // T has to be the component type of f, uint16_t or float, because the buffers are sized in T
    // while the planes are read and written in f. A premultiplied stroke also needs an alpha
    // channel in f.
    Reference(const PixelFormat& f, bool premultiplied, int size) : format(f), premult(premultiplied), n(size) {}

    // Takes the n by n square around the pixel of (x, y) as the carried colours and forgets any
    // stroke before. The square begins n / 2 cells left of and above that pixel: for n = 9 it
    // spans -4 to +4, for n = 12 it spans -6 to +5.
    void pickUp(float x, float y, const PixelPlane& plane)
    {
        // Makes the next segment start at the picked-up cell instead of at its own first point.
        first = true;
        start = {int(x), int(y)};
        carried.assign(size_t(n) * size_t(n) * size_t(format.count), T(0));
        valid.assign(size_t(n) * size_t(n), 0);
        const ISize s = plane.planeSize();
        const std::vector<T> image = read(plane);
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) {
                const int px = start.first - n / 2 + k, py = start.second - n / 2 + j;
                // Cells outside the image stay zero and invalid. They take a colour later, when
                // the brush brings them over the image.
                if (px < 0 || py < 0 || px >= s.width || py >= s.height)
                    continue;
                valid[size_t(j * n + k)] = 1;
                for (int c = 0; c < format.count; ++c)
                    cell(k, j)[c] = image[(size_t(py) * size_t(s.width) + size_t(px)) * size_t(format.count) + size_t(c)];
                // In a premultiplied stroke the carried colours must be multiplied too, because
                // segment() mixes them with multiplied pixels.
                if (premult)
                    multiply(cell(k, j));
            }
    }

    // Works in a fixed order: find the rectangle and the two end cells, read the image,
    // premultiply, walk and mix, divide by alpha again, write the rectangle back. The carried
    // square is changed along the way and goes into the next segment, so segments must be run in
    // path order.
    void segment(Point p0, Point p1, PixelPlane& plane, const BrushMask& mask, float strength)
    {
        // A repeated point paints nothing but ends the first step, so the next segment starts at
        // the cell of its own first point. This differs from a move inside one pixel, handled
        // below.
        if (p1.x == p0.x && p1.y == p0.y) {
            first = false;
            return;
        }
        // A segment parallel to an axis has its end moved up by the smallest float step. This must
        // come before the rectangle and E are derived, because the truncation can change: an end
        // of exactly -14 becomes cell -13, while 20.5 stays in cell 20.
        if (p1.x == p0.x)
            p1.x = std::nextafter(p1.x, std::numeric_limits<float>::infinity());
        else if (p1.y == p0.y)
            p1.y = std::nextafter(p1.y, std::numeric_limits<float>::infinity());
        const ISize s = plane.planeSize();
        // The rectangle spans both end points plus half the brush, clipped to the image, with
        // exclusive right and bottom edges. For n = 9 and x from 20.5 to 32.5 it runs from 16 to
        // 38, while the footprints on the way cover 17 to 36.
        const float h = float(n) * 0.5f;
        const int rx0 = std::max(0, int(std::trunc(std::min(p0.x, p1.x) - h)));
        const int ry0 = std::max(0, int(std::trunc(std::min(p0.y, p1.y) - h)));
        const int rx1 = std::min(s.width, int(std::trunc(std::max(p0.x, p1.x) + h + 1)));
        const int ry1 = std::min(s.height, int(std::trunc(std::max(p0.y, p1.y) + h + 1)));
        // The brush lies wholly outside the image here. The carried square stays as it is, so a
        // later segment can still bring it in.
        if (rx0 >= rx1 || ry0 >= ry1) {
            first = false;
            return;
        }
        // The line starts at the picked-up cell as long as no step has been made; afterwards it
        // starts at the truncated first point.
        const std::pair<int, int> S = first ? start : std::pair<int, int>{int(p0.x), int(p0.y)};
        const std::pair<int, int> E{int(p1.x), int(p1.y)};
        // The move stays inside one pixel, so there is nothing to walk. Setting first again keeps
        // this cell as the start until a segment leaves it, and no short move is lost.
        if (S == E) {
            first = true;
            start = E;
            return;
        }
        std::vector<T> image = read(plane);
        auto pixel = [&](int x, int y) { return &image[(size_t(y) * size_t(s.width) + size_t(x)) * size_t(format.count)]; };
        // One entry per image pixel; an empty entry means that the pixel was not transparent
        // before the walk.
        std::vector<std::vector<T>> transparentColour(size_t(s.width) * size_t(s.height));
        if (premult)
            for (int y = ry0; y < ry1; ++y)
                for (int x = rx0; x < rx1; ++x) {
                    // Multiplying by an alpha near zero wipes out the colour, and no division can
                    // bring it back. The colour is therefore saved before multiply() runs.
                    if (alpha(pixel(x, y)) < 0.000001f)
                        transparentColour[size_t(y * s.width + x)].assign(pixel(x, y), pixel(x, y) + format.count);
                    multiply(pixel(x, y));
                }

        // The strength is used as a whole percentage, so 0.8 becomes 80 even though the float is
        // not exact. At 100 the carried colours never change.
        const int F = int(std::lround(strength * 100.0f));
        const float t = float(n) * 0.5f;
        // The square cell that lies under the mask's middle cell. For n = 9, t is 4.5 and gives 4;
        // a mask of even width has its middle one cell further on, so there the result is 5.
        const int cx = int(std::trunc(t)) + (mask.width % 2 == 0 && t - std::trunc(t) >= 0.5f ? 1 : 0);
        const int cy = int(std::trunc(t)) + (mask.height % 2 == 0 && t - std::trunc(t) >= 0.5f ? 1 : 0);
        // The positions must be visited in walking order, as each step mixes with what the step
        // before left in the carried square. Within one step the order is free, because each cell
        // touches a pixel of its own.
        for (const auto& [X, Y] : lineCells(S.first, S.second, E.first, E.second)) {
            for (int j = 0; j < n; ++j)
                for (int k = 0; k < n; ++k) {
                    const int px = X - n / 2 + k, py = Y - n / 2 + j;
                    if (px < rx0 || py < ry0 || px >= rx1 || py >= ry1)
                        continue;
                    // Maps the square onto the mask so that column cx meets mask column mask.width
                    // / 2. With n = 9 and a mask 9 wide cx is 4, and square column k is mask
                    // column k.
                    const uint32_t m = mask.cell(k + mask.width / 2 - cx, j + mask.height / 2 - cy);
                    // Cells the mask does not cover neither mix nor pick up, so an invalid one
                    // stays invalid.
                    if (m == 0)
                        continue;
                    T* p = cell(k, j);
                    T* q = pixel(px, py);
                    // A cell that had no colour takes the pixel's and leaves the pixel alone. It
                    // starts to mix at the next step.
                    if (!valid[size_t(j * n + k)]) {
                        std::copy(q, q + format.count, p);
                        valid[size_t(j * n + k)] = 1;
                        continue;
                    }
                    for (int c = 0; c < format.count; ++c)
                        mix(p[c], q[c], F, m);
                }
        }
        // Goes over the whole rectangle and not just the walked pixels, since all of it was
        // multiplied above.
        if (premult)
            for (int y = ry0; y < ry1; ++y)
                for (int x = rx0; x < rx1; ++x) {
                    T* v = pixel(x, y);
                    const float a = alpha(v);
                    const std::vector<T>& kept = transparentColour[size_t(y * s.width + x)];
                    for (int c = 0; c < format.count; ++c) {
                        if (!isColour(c))
                            continue;
                        // The alpha after the walk decides. A pixel that was transparent and got
                        // alpha from the brush is divided like the others; one that is still
                        // transparent gets its saved colour back.
                        if (a >= 0.000001f)
                            v[c] = T(float(v[c]) / a);
                        else if (!kept.empty())
                            v[c] = kept[size_t(c)];
                    }
                }
        const IRect r(rx0, ry0, rx1, ry1);
        // The source pointer is the rectangle's corner inside the whole-image buffer, so the
        // stride is a full image row in bytes and not the width of the rectangle.
        DataStorage::tSetData<PixelPlane>(plane, r, pixel(rx0, ry0), unsigned(s.width * format.pixelSize), format);
        first = false;
    }

private:
    std::vector<T> read(const PixelPlane& plane) const
    {
        // Reads the whole image converted to the stroke's format. Channels missing from that
        // format, such as a uniform alpha, never enter the buffers.
        const ISize s = plane.planeSize();
        std::vector<T> v(size_t(s.width) * size_t(s.height) * size_t(format.count));
        DataStorage::tGetData<PixelPlane>(plane, s.rect(), v.data(), 0, format);
        return v;
    }
    // k is the column and j the row; the square is stored row by row.
    T* cell(int k, int j) { return &carried[size_t(j * n + k) * size_t(format.count)]; }
    // Channels with ids 1 to 12 are multiplied and divided by alpha; the others are mixed as they
    // are.
    bool isColour(int c) const { return format.entries[c].id >= 1 && format.entries[c].id <= 12; }
    // Valid only for formats with an alpha channel, so the callers use it in premultiplied strokes
    // only.
    float alpha(const T* v) const { return float(v[format.position(DataStorage::ChannelId_Alpha)]); }
    void multiply(T* v) const
    {
        const float a = alpha(v);
        for (int c = 0; c < format.count; ++c)
            if (isColour(c))
                v[c] = T(float(v[c]) * a);
    }
    static void mix(uint16_t& p, uint16_t& q, int F, uint32_t m)
    {
        // The carried colour is mixed first, and the pixel then moves toward the new value, not
        // the old one. With p = 60000, q = 10000 and F = 50, np is 35000; a mask of 32768 then
        // gives nq = 22500. Both divisions round down.
        const uint64_t np = (uint64_t(p) * uint64_t(F) + uint64_t(q) * uint64_t(100 - F)) / 100;
        // A product can reach 65535 * 65535 = 4294836225, which is more than an int holds, hence
        // the 64-bit operands.
        const uint64_t nq = (np * m + uint64_t(q) * (65535 - m)) / 65535;
        p = uint16_t(np);
        q = uint16_t(nq);
    }
    static void mix(float& p, float& q, int F, uint32_t m)
    {
        // The same two steps in the same order. The planes are compared byte by byte, so
        // regrouping these terms could change the last bit and fail the comparison.
        p = (p * float(F) + q * float(100 - F)) / 100.0f;
        q = (p * float(m) + q * float(65535 - m)) / 65535.0f;
    }

    PixelFormat format;
    bool premult;
    int n;
    // While set, the next segment starts at start and not at its own first point.
    bool first = false;
    std::pair<int, int> start{0, 0};
    // n by n pixels of format.count components each, premultiplied when premult is set.
    std::vector<T> carried;
    // One flag per cell of the square: 1 once the cell holds a colour from the image.
    std::vector<uint8_t> valid;
};

// A stroke on one plane through SmudgeStroke and on a copy through the
// reference; the two planes must end equal.
template <typename T>
void expectStrokeMatches(uint32_t mask, ChannelType type, const std::function<double(int, int, int)>& f,
                         int size, int inner, float strength, const std::vector<Point>& path,
                         const PixelFormat& expectedFormat, bool expectedPremultiplied)
{
    const ISize image(64, 48);
    PixelPlane plane = makePlane(mask, type, image, f);
    // The reference paints on a plane of its own, filled in the same way, so both sides go through
    // the same conversion to and from the stroke format.
    PixelPlane copy = makePlane(mask, type, image, f);
    const PixelPlane original = makePlane(mask, type, image, f);
    const BrushMask brushMask = makeMask(size, inner);

    SmudgeStroke stroke;
    stroke.pickUp(path[0].x, path[0].y, size, plane, plane);
    // A failed ASSERT leaves only this helper; the calling test goes on with its next case.
    ASSERT_TRUE(stroke.ready);
    EXPECT_EQ(stroke.premultiplied, expectedPremultiplied);
    EXPECT_EQ(stroke.format, expectedFormat);
    Reference<T> reference(expectedFormat, expectedPremultiplied, size);
    reference.pickUp(path[0].x, path[0].y, copy);

    // Collects the changed regions of all segments, so the check at the end covers the whole
    // stroke.
    Detail::RectList batch;
    for (size_t i = 1; i < path.size(); ++i) {
        stroke.smudgeSegment(path[i - 1].x, path[i - 1].y, path[i].x, path[i].y, strength, brushMask, plane, batch,
                             nullptr);
        reference.segment(path[i - 1], path[i], copy, brushMask, strength);
    }
    EXPECT_EQ(pixelsOf(plane), pixelsOf(copy));
    // Guards against both sides agreeing because neither painted. It is not demanded of the 0.01
    // brush, which pulls a pixel just 1 % of the way toward the carried colour.
    if (strength >= 0.5f) {
        EXPECT_NE(pixelsOf(plane), pixelsOf(original));
    }
    // Every changed pixel lies in the batch region, on 64-pixel tiles.
    const std::vector<unsigned char> now = pixelsOf(plane), before = pixelsOf(original);
    const int pixelSize = plane.pixelFormat().pixelSize;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (std::memcmp(&now[size_t(y * image.width + x) * size_t(pixelSize)],
                            &before[size_t(y * image.width + x) * size_t(pixelSize)], size_t(pixelSize)) != 0) {
                // Checks one direction only: the batch may cover unchanged pixels, but no changed
                // pixel may be left out of it.
                ASSERT_TRUE(batch.intersects(IRect(x, y, x + 1, y + 1))) << x << "," << y;
            }
    // Only the top left corners are checked against the tile grid. The image is 48 pixels high, so
    // a bottom edge clipped to it would be no multiple of 64.
    for (const IRect& r : batch) {
        EXPECT_EQ(r.x0 % 64, 0);
        EXPECT_EQ(r.y0 % 64, 0);
    }
}

// Alpha that varies, with fully transparent pixels in the top rows.
double varyingAlpha(int id, int x, int y)
{
    // Below the top four rows alpha runs from 0.25 to 0.95 in 16 steps, so neighbouring pixels
    // differ and premultiplying matters everywhere.
    if (id == DataStorage::ChannelId_Alpha)
        return y < 4 ? 0.0 : 0.25 + 0.7 * double((x * 7 + y * 3) % 16) / 15.0;
    return pattern(id, x, y);
}

// Half transparent but the same everywhere: what counts for leaving alpha out is that it does not
// vary, not that it is opaque.
double uniformAlpha(int id, int x, int y) { return id == DataStorage::ChannelId_Alpha ? 0.5 : pattern(id, x, y); }

// Values near full scale: the 16-bit products exceed 31 bits.
double nearFull(int id, int x, int y)
{
    if (id == DataStorage::ChannelId_Alpha)
        return 1.0;
    // In 16 bits the left side is 65533 to 65535 and the right side 65000 to 65499.
    return (x < 24 ? 65535.0 - double((x + y + id) % 3) : 65000.0 + double((x * y) % 500)) / 65535.0;
}

// The path meets the special cases in turn: a move inside pixel (11, 20), a vertical and a
// horizontal segment, a move back to the left, the point (34, 12.5) twice for a segment of no
// length, and a steep last line.
const std::vector<Point> zigzag = {
    {10.5f, 20.5f}, {11.2f, 20.5f}, {11.6f, 20.7f}, {18.3f, 22.1f}, {30.9f, 23.4f}, {30.9f, 30.2f},
    {40.1f, 30.2f}, {34.0f, 12.5f}, {34.0f, 12.5f}, {50.5f, 14.0f}, {49.7f, 40.2f},
};

} // namespace

// ---------------------------------------------------------------------------
// The formulas

TEST(SmudgeStroke, StrokeFormats)
{
    struct Case {
        const char* name;
        uint32_t mask;
        ChannelType type;
        double (*f)(int, int, int);
        PixelFormat format;
        bool premultiplied;
    };
    // 8-bit and 16-bit colours are smudged in 16 bits, float and double in their own type. Alpha
    // that does not vary is dropped; alpha that varies makes the stroke premultiplied float, for
    // 8-bit and double planes alike.
    const Case cases[] = {
        {"8-bit RGB", RGB, DataStorage::ChannelType_UInt8, pattern, PixelFormat(RGB, DataStorage::ChannelType_UInt16),
         false},
        {"16-bit RGB", RGB, DataStorage::ChannelType_UInt16, pattern,
         PixelFormat(RGB, DataStorage::ChannelType_UInt16), false},
        {"float RGB", RGB, DataStorage::ChannelType_Float, pattern, PixelFormat(RGB, DataStorage::ChannelType_Float),
         false},
        {"double RGB", RGB, DataStorage::ChannelType_Double, pattern,
         PixelFormat(RGB, DataStorage::ChannelType_Double), false},
        {"8-bit RGBA, opaque", RGBA, DataStorage::ChannelType_UInt8, pattern,
         PixelFormat(RGB, DataStorage::ChannelType_UInt16), false},
        {"8-bit RGBA, varying", RGBA, DataStorage::ChannelType_UInt8, varyingAlpha,
         PixelFormat(RGBA, DataStorage::ChannelType_Float), true},
        {"double RGBA, varying", RGBA, DataStorage::ChannelType_Double, varyingAlpha,
         PixelFormat(RGBA, DataStorage::ChannelType_Float), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PixelPlane plane = makePlane(c.mask, c.type, ISize(16, 16), c.f);
        EXPECT_EQ(SmudgeStroke::alphaVaries(plane), c.premultiplied);
        EXPECT_EQ(SmudgeStroke::strokeFormat(plane, c.premultiplied), c.format);
    }
}

TEST(SmudgeStroke, StrokesMatchThePlainFormulas)
{
    const PixelFormat u16(RGB, DataStorage::ChannelType_UInt16);
    const PixelFormat f32(RGB, DataStorage::ChannelType_Float);
    const PixelFormat premultiplied(RGBA, DataStorage::ChannelType_Float);
    struct Case {
        const char* name;
        int size, inner;
        float strength;
    };
    // Odd and even sizes place the square and the mask centre differently, so both are here.
    // Strength 1 is the case in which the carried colours stay fixed.
    const Case brushes[] = {{"size 9 soft", 9, 50, 0.5f}, {"size 10 hard", 10, 100, 0.8f},
                            {"size 15, strength 1", 15, 30, 1.0f}, {"size 1", 1, 50, 0.5f},
                            {"size 4, strength 0.01", 4, 0, 0.01f}};
    for (const Case& b : brushes) {
        SCOPED_TRACE(b.name);
        {
            SCOPED_TRACE("8-bit RGB");
            // The template argument must be the component type of the expected format, uint16_t
            // for u16 and float for the other two, because the reference sizes its buffers by it.
            expectStrokeMatches<uint16_t>(RGB, DataStorage::ChannelType_UInt8, pattern, b.size, b.inner, b.strength,
                                          zigzag, u16, false);
        }
        {
            SCOPED_TRACE("16-bit near full scale");
            expectStrokeMatches<uint16_t>(RGB, DataStorage::ChannelType_UInt16, nearFull, b.size, b.inner,
                                          b.strength, zigzag, u16, false);
        }
        {
            SCOPED_TRACE("float RGB");
            expectStrokeMatches<float>(RGB, DataStorage::ChannelType_Float, pattern, b.size, b.inner, b.strength,
                                       zigzag, f32, false);
        }
        {
            SCOPED_TRACE("8-bit RGBA, alpha varies: premultiplied");
            expectStrokeMatches<float>(RGBA, DataStorage::ChannelType_UInt8, varyingAlpha, b.size, b.inner,
                                       b.strength, zigzag, premultiplied, true);
        }
        {
            SCOPED_TRACE("float RGBA, uniform alpha: without alpha");
            expectStrokeMatches<float>(RGBA, DataStorage::ChannelType_Float, uniformAlpha, b.size, b.inner,
                                       b.strength, zigzag, f32, false);
        }
        {
            SCOPED_TRACE("16-bit RGBA, uniform alpha: without alpha");
            expectStrokeMatches<uint16_t>(RGBA, DataStorage::ChannelType_UInt16, uniformAlpha, b.size, b.inner,
                                          b.strength, zigzag, u16, false);
        }
    }
}

// ---------------------------------------------------------------------------
// Behaviour

TEST(SmudgeStroke, PickUpWithoutMovementChangesNothing)
{
    PixelPlane plane = makePlane(RGB, DataStorage::ChannelType_UInt8, ISize(64, 48), pattern);
    const std::vector<unsigned char> before = pixelsOf(plane);
    const BrushMask mask = makeMask(12, 50);
    SmudgeStroke stroke;
    stroke.pickUp(20.7f, 30.2f, 12, plane, plane);
    ASSERT_TRUE(stroke.ready);
    EXPECT_EQ(stroke.squareSize, 12);
    // Six bytes per cell: three channels of 16 bits, although the plane itself has 8.
    EXPECT_EQ(stroke.carried.size(), size_t(12 * 12 * 6));
    EXPECT_EQ(stroke.startX, 20);
    EXPECT_EQ(stroke.startY, 30);
    // The carried square holds the image under the brush: cell (0, 0) is
    // pixel (14, 24), in 16 bits.
    uint16_t first[3];
    // carried is a plain byte buffer, so the 16-bit values are copied out instead of read through
    // a cast pointer.
    std::memcpy(first, stroke.carried.data(), sizeof first);
    // The brush starts 12 / 2 = 6 pixels before (20, 30), at (14, 24). Going from 8 to 16 bits
    // multiplies by 257, which takes 255 to exactly 65535.
    EXPECT_EQ(first[0], uint16_t(std::lround(valueAt(plane, DataStorage::ChannelId_Red, 14, 24) * 255) * 257));
    EXPECT_TRUE(std::all_of(stroke.valid.begin(), stroke.valid.end(), [](uint8_t v) { return v == 1; }));

    Detail::RectList batch;
    stroke.smudgeSegment(20.7f, 30.2f, 20.7f, 30.2f, 0.5f, mask, plane, batch, nullptr);
    EXPECT_TRUE(batch.isEmpty());
    EXPECT_EQ(pixelsOf(plane), before);
    // A segment of no length ends the first step, although it painted nothing.
    EXPECT_FALSE(stroke.firstStep);
}

TEST(SmudgeStroke, SubPixelMovesKeepTheStartCell)
{
    const BrushMask mask = makeMask(7, 100);
    PixelPlane plane = makePlane(RGB, DataStorage::ChannelType_UInt16, ISize(64, 48), pattern);
    PixelPlane copy = makePlane(RGB, DataStorage::ChannelType_UInt16, ISize(64, 48), pattern);
    const std::vector<unsigned char> before = pixelsOf(plane);

    SmudgeStroke stroke;
    stroke.pickUp(20.1f, 20.1f, 7, plane, plane);
    Detail::RectList batch;
    // Three moves inside pixel (20, 20), then two that cross into (21, 20)
    // and (22, 21).
    const std::vector<Point> path = {{20.1f, 20.1f}, {20.4f, 20.3f}, {20.7f, 20.6f}, {20.95f, 20.9f},
                                     {21.2f, 20.9f}, {22.3f, 21.2f}};
    for (size_t i = 1; i <= 3; ++i) {
        stroke.smudgeSegment(path[i - 1].x, path[i - 1].y, path[i].x, path[i].y, 1.0f, mask, plane, batch, nullptr);
        // Unlike a segment of no length, a move inside the pixel leaves firstStep set and the
        // start cell in place.
        EXPECT_TRUE(stroke.firstStep);
        EXPECT_EQ(stroke.startX, 20);
        EXPECT_EQ(stroke.startY, 20);
    }
    EXPECT_TRUE(batch.isEmpty());
    EXPECT_EQ(pixelsOf(plane), before);
    for (size_t i = 4; i < path.size(); ++i)
        stroke.smudgeSegment(path[i - 1].x, path[i - 1].y, path[i].x, path[i].y, 1.0f, mask, plane, batch, nullptr);
    EXPECT_FALSE(batch.isEmpty());

    // The same as one segment from the pick-up to the first crossing.
    Reference<uint16_t> reference(PixelFormat(RGB, DataStorage::ChannelType_UInt16), false, 7);
    reference.pickUp(20.1f, 20.1f, copy);
    // The rectangles differ a little, with a left edge of 16 here and 17 in the stroke, but the
    // brush at column 21 reaches down to column 18 only, so the painted pixels are the same.
    reference.segment(path[0], path[4], copy, mask, 1.0f);
    reference.segment(path[4], path[5], copy, mask, 1.0f);
    EXPECT_EQ(pixelsOf(plane), pixelsOf(copy));
}

TEST(SmudgeStroke, FullStrengthCarriesThePickedColoursAndLowStrengthHardlyMoves)
{
    // A hard brush of 9 pixels over the edge at x = 24, moved 12 pixels
    // to the right along a row.
    const int size = 9;
    const BrushMask mask = makeMask(size, 100);
    const PixelFormat u16(RGB, DataStorage::ChannelType_UInt16);
    auto pixels16 = [&](const PixelPlane& p) {
        std::vector<uint16_t> v(size_t(64 * 48 * 3));
        DataStorage::tGetData<PixelPlane>(p, IRect(0, 0, 64, 48), v.data(), 0, u16);
        return v;
    };

    PixelPlane plane = makePlane(RGB, DataStorage::ChannelType_UInt16, ISize(64, 48), pattern);
    const std::vector<uint16_t> before = pixels16(plane);
    SmudgeStroke stroke;
    stroke.pickUp(20.5f, 20.5f, size, plane, plane);
    // Kept as a copy, since smudging works on the carried square itself.
    const std::vector<unsigned char> picked = stroke.carried;
    Detail::RectList batch;
    stroke.smudgeSegment(20.5f, 20.5f, 32.5f, 20.5f, 1.0f, mask, plane, batch, nullptr);
    // Under full coverage the trail at the end is the square picked up at
    // the start.
    const std::vector<uint16_t> after = pixels16(plane);
    int fullCells = 0;
    for (int j = 0; j < size; ++j)
        for (int k = 0; k < size; ++k) {
            // Where the mask is not full the old image shows through, so only fully covered cells
            // can equal the picked-up colours.
            if (mask.cell(k + mask.width / 2 - size / 2, j + mask.height / 2 - size / 2) != 65535)
                continue;
            ++fullCells;
            uint16_t p[3];
            std::memcpy(p, &picked[size_t(j * size + k) * 6], sizeof p);
            // The end cell is (32, 20), so square cell (k, j) lies on pixel (28 + k, 16 + j). The
            // index counts 64 pixels per row and 3 values per pixel.
            const size_t at = (size_t(20 - size / 2 + j) * 64 + size_t(32 - size / 2 + k)) * 3;
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(after[at + size_t(c)], p[c]) << k << "," << j;
        }
    // Makes sure the loop compared something: with too few full cells the checks above would mean
    // little.
    EXPECT_GT(fullCells, 20);

    // Strength 0.01: one step over the edge moves the image by at most 1 %
    // of the edge's contrast.
    PixelPlane weak = makePlane(RGB, DataStorage::ChannelType_UInt16, ISize(64, 48), pattern);
    SmudgeStroke light;
    light.pickUp(20.5f, 20.5f, size, weak, weak);
    light.smudgeSegment(20.5f, 20.5f, 21.5f, 20.5f, 0.01f, mask, weak, batch, nullptr);
    const std::vector<uint16_t> weakAfter = pixels16(weak);
    int largest = 0;
    for (size_t i = 0; i < before.size(); ++i)
        largest = std::max(largest, std::abs(int(weakAfter[i]) - int(before[i])));
    EXPECT_GT(largest, 0);
    // The pattern spans 0.05 to 0.95, a contrast of 0.9. One per cent of that is 589 in 16 bits,
    // and the 2 on top allows for rounding, so the limit is 591.
    EXPECT_LE(largest, int(0.9 * 65535) / 100 + 2);
}

TEST(SmudgeStroke, CellsOutsideTheImagePickUpWhereTheyEnterIt)
{
    // A 9-pixel brush whose square starts 3 columns left of the image.
    const int size = 9;
    const BrushMask mask = makeMask(size, 100);
    PixelPlane plane = makePlane(RGB, DataStorage::ChannelType_UInt16, ISize(64, 48), pattern);
    PixelPlane copy = makePlane(RGB, DataStorage::ChannelType_UInt16, ISize(64, 48), pattern);
    SmudgeStroke stroke;
    stroke.pickUp(1.5f, 20.5f, size, plane, plane);
    for (int j = 0; j < size; ++j)
        for (int k = 0; k < size; ++k)
            EXPECT_EQ(stroke.valid[size_t(j * size + k)], k >= 3 ? 1 : 0) << k << "," << j;
    // The carried colours outside the image are zeros, not image colours.
    EXPECT_TRUE(std::all_of(stroke.carried.begin(), stroke.carried.begin() + 3 * 6, [](unsigned char b) { return b == 0; }));

    Detail::RectList batch;
    stroke.smudgeSegment(1.5f, 20.5f, 2.5f, 20.5f, 1.0f, mask, plane, batch, nullptr);
    // One step right: column 2 of the square enters the image at x = 0 and
    // takes the colour there, which the step leaves as it was.
    EXPECT_EQ(stroke.valid[size_t(4 * size + 2)], 1);
    EXPECT_EQ(stroke.valid[size_t(4 * size + 1)], 0);
    EXPECT_DOUBLE_EQ(valueAt(plane, DataStorage::ChannelId_Red, 0, 20), valueAt(copy, DataStorage::ChannelId_Red, 0, 20));
    // The last column to enter is column 0, when the brush centre reaches x = 4, well before the
    // end at 9.
    stroke.smudgeSegment(2.5f, 20.5f, 9.5f, 20.5f, 1.0f, mask, plane, batch, nullptr);
    // Every cell under the mask has come in by now.
    for (int j = 0; j < size; ++j)
        for (int k = 0; k < size; ++k)
            if (mask.cell(k + mask.width / 2 - size / 2, j + mask.height / 2 - size / 2) > 0) {
                EXPECT_EQ(stroke.valid[size_t(j * size + k)], 1) << k << "," << j;
            }

    Reference<uint16_t> reference(PixelFormat(RGB, DataStorage::ChannelType_UInt16), false, size);
    // The reference starts only now because copy served as the unpainted image in the comparison
    // above.
    reference.pickUp(1.5f, 20.5f, copy);
    reference.segment({1.5f, 20.5f}, {2.5f, 20.5f}, copy, mask, 1.0f);
    reference.segment({2.5f, 20.5f}, {9.5f, 20.5f}, copy, mask, 1.0f);
    EXPECT_EQ(pixelsOf(plane), pixelsOf(copy));

    // A brush picked up wholly outside carries nothing; coming in, each
    // cell takes the colour of the edge column, which so stays as it was.
    PixelPlane outside = makePlane(RGB, DataStorage::ChannelType_UInt16, ISize(64, 48), pattern);
    PixelPlane outsideCopy = makePlane(RGB, DataStorage::ChannelType_UInt16, ISize(64, 48), pattern);
    SmudgeStroke far;
    far.pickUp(-20.0f, 10.0f, size, outside, outside);
    // A pick-up that finds no image pixel is still a valid start; the stroke can come in later.
    ASSERT_TRUE(far.ready);
    EXPECT_TRUE(std::all_of(far.valid.begin(), far.valid.end(), [](uint8_t v) { return v == 0; }));
    // The batch still holds the regions of the first stroke, which would spoil the check for
    // emptiness.
    batch.clear();
    // The brush ends at x = -14 and reaches no further than about -9, so the segment's rectangle
    // is empty after clipping.
    far.smudgeSegment(-20.0f, 10.0f, -14.0f, 10.0f, 0.5f, mask, outside, batch, nullptr);
    EXPECT_TRUE(batch.isEmpty());
    // Each cell meets x = 0 as its first image pixel and copies it without mixing, and the walk
    // ends at x = 4 just as column 0 arrives there. That is why the edge column must come out
    // unchanged.
    far.smudgeSegment(-14.0f, 10.0f, 4.0f, 10.0f, 0.5f, mask, outside, batch, nullptr);
    EXPECT_FALSE(batch.isEmpty());
    for (int y = 0; y < 48; ++y)
        EXPECT_DOUBLE_EQ(valueAt(outside, DataStorage::ChannelId_Red, 0, y),
                         valueAt(outsideCopy, DataStorage::ChannelId_Red, 0, y));
    Reference<uint16_t> fromOutside(PixelFormat(RGB, DataStorage::ChannelType_UInt16), false, size);
    fromOutside.pickUp(-20.0f, 10.0f, outsideCopy);
    fromOutside.segment({-20.0f, 10.0f}, {-14.0f, 10.0f}, outsideCopy, mask, 0.5f);
    fromOutside.segment({-14.0f, 10.0f}, {4.0f, 10.0f}, outsideCopy, mask, 0.5f);
    EXPECT_EQ(pixelsOf(outside), pixelsOf(outsideCopy));
}

TEST(SmudgeStroke, SizeOneSmudgesOnePixelPerStep)
{
    const BrushMask mask = makeMask(1, 50);
    PixelPlane plane = makePlane(RGB, DataStorage::ChannelType_UInt16, ISize(64, 48), pattern);
    const PixelPlane original = makePlane(RGB, DataStorage::ChannelType_UInt16, ISize(64, 48), pattern);
    SmudgeStroke stroke;
    stroke.pickUp(10.5f, 10.5f, 1, plane, plane);
    Detail::RectList batch;
    stroke.smudgeSegment(10.5f, 10.5f, 15.5f, 12.5f, 1.0f, mask, plane, batch, nullptr);
    // Strength 1 and a full one-cell mask: the walked pixels take the colour
    // picked up at (10, 10); nothing else changes.
    const std::vector<std::pair<int, int>> walked = {{11, 10}, {12, 11}, {13, 11}, {14, 12}, {15, 12}};
    // Checks the helper against a list worked out by hand, as the reference relies on the same
    // walk.
    EXPECT_EQ(lineCells(10, 10, 15, 12), walked);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool onLine = std::find(walked.begin(), walked.end(), std::make_pair(x, y)) != walked.end();
            for (int id : {DataStorage::ChannelId_Red, DataStorage::ChannelId_Green, DataStorage::ChannelId_Blue}) {
                // The original plane is the source on both sides: at strength 1 the carried colour
                // stays that of (10, 10) and takes nothing from the pixels passed.
                const double expected = onLine ? valueAt(original, id, 10, 10) : valueAt(original, id, x, y);
                ASSERT_DOUBLE_EQ(valueAt(plane, id, x, y), expected) << x << "," << y;
            }
        }
}

TEST(SmudgeStroke, TransparentPixelsKeepTheirColourOutsideTheBrush)
{
    // A fully transparent band under a diagonal stroke's rectangle: the
    // pixels the brush does not reach keep their colour.
    auto f = [](int id, int x, int y) {
        // Alpha varies on the left, which makes the stroke premultiplied, while the transparent
        // right part still has pattern colours that could get lost.
        if (id == DataStorage::ChannelId_Alpha)
            return x >= 40 ? 0.0 : 0.5 + 0.02 * double(y % 10);
        return pattern(id, x, y);
    };
    PixelPlane plane = makePlane(RGBA, DataStorage::ChannelType_UInt8, ISize(64, 48), f);
    const PixelPlane original = makePlane(RGBA, DataStorage::ChannelType_UInt8, ISize(64, 48), f);
    const BrushMask mask = makeMask(5, 100);
    SmudgeStroke stroke;
    stroke.pickUp(30.5f, 5.5f, 5, plane, plane);
    ASSERT_TRUE(stroke.premultiplied);
    Detail::RectList batch;
    stroke.smudgeSegment(30.5f, 5.5f, 45.5f, 40.5f, 1.0f, mask, plane, batch, nullptr);
    // (45, 5) lies in the segment's rectangle, far from the brush's path.
    for (int id : {DataStorage::ChannelId_Red, DataStorage::ChannelId_Green, DataStorage::ChannelId_Blue})
        EXPECT_DOUBLE_EQ(valueAt(plane, id, 45, 5), valueAt(original, id, 45, 5));
    // Where the brush went, the transparent pixels took the carried colour
    // (at full strength the one picked up).
    EXPECT_GT(valueAt(plane, DataStorage::ChannelId_Alpha, 45, 40), 0.0);
}

TEST(SmudgeStroke, DoubleImagesAbandonedSegmentsAndRelease)
{
    const BrushMask mask = makeMask(9, 50);
    // A double image is not smudged.
    PixelPlane doubles = makePlane(RGB, DataStorage::ChannelType_Double, ISize(64, 48), pattern);
    const std::vector<unsigned char> before = pixelsOf(doubles);
    SmudgeStroke stroke;
    stroke.pickUp(10.0f, 10.0f, 9, doubles, doubles);
    Detail::RectList batch;
    stroke.smudgeSegment(10.0f, 10.0f, 30.0f, 20.0f, 0.5f, mask, doubles, batch, nullptr);
    EXPECT_TRUE(batch.isEmpty());
    EXPECT_EQ(pixelsOf(doubles), before);

    // A segment whose stroke is being abandoned writes nothing.
    PixelPlane plane = makePlane(RGB, DataStorage::ChannelType_UInt8, ISize(64, 48), pattern);
    const std::vector<unsigned char> original = pixelsOf(plane);
    // The same object is used again; a new pick-up replaces all that was left from the double
    // image.
    stroke.pickUp(10.0f, 10.0f, 9, plane, plane);
    int steps = 0;
    // The callback is asked during the walk and says stop at its fifth call. The line has 20
    // steps, so some mixing is already done by then, yet none of it may reach the plane: the
    // result is written after the walk.
    stroke.smudgeSegment(10.0f, 10.0f, 30.0f, 20.0f, 0.5f, mask, plane, batch, [&] { return ++steps < 5; });
    EXPECT_EQ(steps, 5);
    EXPECT_TRUE(batch.isEmpty());
    EXPECT_EQ(pixelsOf(plane), original);

    // Points that are no image coordinates are refused.
    stroke.pickUp(10.0f, 10.0f, 9, plane, plane);
    // 3e9 is a finite float but beyond the range of a 32-bit int, so converting it to a cell would
    // be undefined. It has to be refused before the conversion, like infinity below.
    stroke.smudgeSegment(10.0f, 10.0f, 3e9f, 20.0f, 0.5f, mask, plane, batch, nullptr);
    stroke.smudgeSegment(10.0f, 10.0f, 20.0f, std::numeric_limits<float>::infinity(), 0.5f, mask, plane, batch,
                         nullptr);
    EXPECT_TRUE(batch.isEmpty());
    EXPECT_EQ(pixelsOf(plane), original);
    stroke.pickUp(std::numeric_limits<float>::quiet_NaN(), 1.0f, 9, plane, plane);
    EXPECT_FALSE(stroke.ready);

    stroke.pickUp(10.0f, 10.0f, 9, plane, plane);
    stroke.release();
    // Checks the capacity and not the size: release() has to give the memory back, and clearing a
    // vector would keep it.
    EXPECT_EQ(stroke.carried.capacity(), 0u);
    EXPECT_EQ(stroke.valid.capacity(), 0u);
    EXPECT_EQ(stroke.segment.capacity(), 0u);
    EXPECT_FALSE(stroke.ready);
    // After release() a segment does nothing until the next pick-up.
    stroke.smudgeSegment(10.0f, 10.0f, 30.0f, 20.0f, 0.5f, mask, plane, batch, nullptr);
    EXPECT_TRUE(batch.isEmpty());
}

TEST(SmudgeStroke, ALongJumpDoesNotKeepAnImageSizedBuffer)
{
    // A line across a 2048 x 2048 16-bit image reads a 25 MB rectangle.
    PixelPlane plane(RGB, DataStorage::ChannelType_UInt16, ISize(2048, 2048), CMM::cProfile::ptr_t());
    const BrushMask mask = makeMask(3, 50);
    SmudgeStroke stroke;
    stroke.pickUp(1.0f, 1.0f, 3, plane, plane);
    Detail::RectList batch;
    stroke.smudgeSegment(1.0f, 1.0f, 30.0f, 20.0f, 0.5f, mask, plane, batch, nullptr);
    EXPECT_GT(stroke.segment.capacity(), 0u); // an ordinary move keeps it
    stroke.smudgeSegment(30.0f, 20.0f, 2040.0f, 2030.0f, 0.5f, mask, plane, batch, nullptr);
    // The buffer for the large rectangle is given back at once, while the small one of the
    // ordinary move is kept for use by the next segment.
    EXPECT_EQ(stroke.segment.capacity(), 0u);
    // The rectangle ends at 2042 by 2032, but the region is made of 64-pixel tiles, so it reaches
    // out to the full 2048.
    EXPECT_EQ(batch.bounds(), IRect(0, 0, 2048, 2048));
}
