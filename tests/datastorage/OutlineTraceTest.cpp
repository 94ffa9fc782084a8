/*
 * Checks how a thresholded 8-bit channel becomes an outline: traceOutline finds the edge segments,
 * outlineToPolylines links them into closed loops, and simplifyPolylines thins loops to their ends
 * and corners. The last two write one flat vertex list in which a separator precedes each
 * polyline, and polylinesOf splits it again for the checks. Linking also shifts right and bottom
 * edges onto the pixels they bound, so tests that need the true geometry pass the vertices through
 * unmoved first. Small masks are compared with segments written out by hand, random ones with a
 * pixel count and a flood fill that do not use the tracer.
 */
#include "datastorage/OutlineTrace.h"
#include "datastorage/ChannelTransfer.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <vector>

using namespace Vorla::DataStorage;
using Vorla::IRect;
using Vorla::ISize;

namespace {

using Mask = std::vector<uint8_t>; // row-major samples

// A comparable and printable copy of an EdgeSegment. Coordinates are pixel corners, so pixel (5,
// 5) spans 5 to 6 on both axes. The kinds expected below are 0 for a left edge, 1 for right, 2 for
// top and 3 for bottom.
struct Seg {
    int x0, y0, x1, y1, kind;
    bool operator==(const Seg& o) const
    {
        return std::tie(x0, y0, x1, y1, kind) == std::tie(o.x0, o.y0, o.x1, o.y1, o.kind);
    }
};

std::vector<Seg> plain(const std::vector<EdgeSegment>& s)
{
    std::vector<Seg> out;
    for (const EdgeSegment& e : s)
        out.push_back(Seg{e.x0, e.y0, e.x1, e.y1, e.kind});
    return out;
}

std::ostream& operator<<(std::ostream& os, const Seg& s)
{
    return os << "(" << s.x0 << "," << s.y0 << ")-(" << s.x1 << "," << s.y1 << ") kind " << s.kind;
}

// The rows of the mask are packed without padding, so the row step passed to setData equals the
// width.
DataChannel channelOf(const Mask& m, int w, int h)
{
    DataChannel c(ISize(w, h), ChannelType_UInt8);
    setData(c, c.size.rect(), m.data(), unsigned(w));
    return c;
}

std::vector<Seg> trace(const DataChannel& c, const IRect& r)
{
    std::vector<EdgeSegment> s;
    traceOutline(c, r, 127, s);
    return plain(s);
}

struct Polyline {
    std::vector<OutlineVertex> vertices;
};

// A separator's y is the index of the next separator, or the list's size for the last one; the
// vertices lie between. A single pixel's loop has a separator at 0 with y = 6 and vertices at 1 to
// 5.
std::vector<Polyline> polylinesOf(const std::vector<OutlineVertex>& list)
{
    std::vector<Polyline> out;
    size_t at = 0;
    while (at < list.size()) {
        EXPECT_EQ(list[at].x, SeparatorX);
        EXPECT_EQ(list[at].flags, SeparatorFlag);
        const size_t end = size_t(list[at].y);
        EXPECT_GT(end, at);
        out.push_back(Polyline{
            std::vector<OutlineVertex>(list.begin() + std::ptrdiff_t(at + 1), list.begin() + std::ptrdiff_t(end))});
        at = end;
    }
    return out;
}

// The vertices as they were before far edges moved onto their pixels.
std::vector<OutlineVertex> unmoved(std::vector<OutlineVertex> v)
{
    // The flags of vertex k describe the edge from k to k + 1, so both ends are raised, and a
    // vertex between two moved edges is raised by each. For pixel (5, 5) all five stored vertices
    // are (5, 5): the right edge raises x of vertices 1 and 2, the bottom edge raises y of 2 and
    // 3, which restores (6, 5), (6, 6) and (5, 6).
    for (size_t k = 0; k + 1 < v.size(); ++k)
        if (v[k].flags & EdgeMoveToInside) {
            int OutlineVertex::*c = (v[k].flags & EdgeMoveAlongY) ? &OutlineVertex::y : &OutlineVertex::x;
            ++(v[k].*c);
            ++(v[k + 1].*c);
        }
    return v;
}

// Random blobs: smoothed noise above a level, optionally without pixels that
// touch only diagonally.
Mask randomMask(int w, int h, uint32_t seed, bool noDiagonalContacts)
{
    std::mt19937 rng(seed);
    std::vector<int> noise(size_t(w * h));
    for (int& v : noise)
        v = int(rng() % 100);
    Mask m(size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sum = 0;
            // Clamping repeats the border samples, so the sum has 25 terms at the image's edge as
            // well.
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    sum += noise[size_t(std::clamp(y + dy, 0, h - 1) * w + std::clamp(x + dx, 0, w - 1))];
            // A pixel is inside when the mean of its 5 by 5 window is above 52, that is a sum
            // above 1300. Inside values are 128 to 255 and outside values 0 to 127, so the noise
            // within them cannot cross the threshold of 127.
            m[size_t(y * w + x)] = sum > 25 * 52 ? uint8_t(128 + rng() % 128) : uint8_t(rng() % 128);
        }
    bool changed = noDiagonalContacts;
    // Filling a pixel can create a new diagonal contact with its other neighbours, so passes
    // repeat until one changes nothing. This ends because pixels only go from outside to inside.
    while (changed) {
        changed = false;
        for (int y = 0; y + 1 < h; ++y)
            for (int x = 0; x + 1 < w; ++x) {
                uint8_t* a = &m[size_t(y * w + x)];
                uint8_t* b = a + 1;
                uint8_t* c = a + w;
                uint8_t* d = c + 1;
                const bool A = *a > 127, B = *b > 127, C = *c > 127, D = *d > 127;
                // True when exactly one diagonal of the 2 by 2 square is inside.
                if (A == D && B == C && A != B) {
                    (A ? *b : *a) = 200; // fill one outside pixel
                    changed = true;
                }
            }
    }
    return m;
}

// Boundary loops of a mask traced over the whole image: 4-connected
// inside components plus enclosed 4-connected outside components.
int boundaryLoops(const Mask& m, int w, int h)
{
    // Holds -1 until a pixel is reached. Pixels are labelled when pushed, not when popped, so each
    // enters the stack once.
    std::vector<int> label(size_t(w * h), -1);
    int loops = 0;
    for (int start = 0; start < w * h; ++start) {
        if (label[size_t(start)] != -1)
            continue;
        const bool in = m[size_t(start)] > 127;
        bool touchesBorder = false;
        std::vector<int> stack{start};
        label[size_t(start)] = start;
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            const int x = p % w, y = p / w;
            touchesBorder = touchesBorder || x == 0 || y == 0 || x == w - 1 || y == h - 1;
            const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
            for (int k = 0; k < 4; ++k) {
                if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w || ny[k] >= h)
                    continue;
                const int q = ny[k] * w + nx[k];
                if (label[size_t(q)] == -1 && (m[size_t(q)] > 127) == in) {
                    label[size_t(q)] = start;
                    stack.push_back(q);
                }
            }
        }
        // An inside component has one outer loop. An outside component adds a loop only if it is a
        // hole, cut off from the image border: a 3 by 3 ring with an empty centre gives 2.
        if (in || !touchesBorder)
            ++loops;
    }
    return loops;
}

} // namespace

TEST(OutlineTrace, SinglePixelGivesFourEdgesAndOneLoop)
{
    Mask m(100, 0);
    m[5 * 10 + 5] = 255;
    const DataChannel c = channelOf(m, 10, 10);
    std::vector<EdgeSegment> segments;
    traceOutline(c, c.size.rect(), 127, segments);
    // The order of the segments is part of the expectation: top, left, right, bottom.
    EXPECT_EQ(plain(segments), (std::vector<Seg>{{5, 5, 6, 5, 2}, {5, 5, 5, 6, 0}, {6, 5, 6, 6, 1}, {5, 6, 6, 6, 3}}));

    std::vector<OutlineVertex> lines;
    ASSERT_EQ(outlineToPolylines(segments, lines), 1);
    const std::vector<Polyline> p = polylinesOf(lines);
    ASSERT_EQ(p.size(), 1u);
    ASSERT_EQ(p[0].vertices.size(), 5u);
    // The loop runs from the top-left corner along the top edge first, and repeats its first
    // vertex at the end to close.
    const int path[5][2] = {{5, 5}, {6, 5}, {6, 6}, {5, 6}, {5, 5}};
    const std::vector<OutlineVertex> before = unmoved(p[0].vertices);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(before[size_t(k)].x, path[k][0]);
        EXPECT_EQ(before[size_t(k)].y, path[k][1]);
        EXPECT_EQ(p[0].vertices[size_t(k)].x, 5);
        EXPECT_EQ(p[0].vertices[size_t(k)].y, 5);
    }
    // The linking step must not leave its EdgeUsed mark in the caller's segments.
    for (const EdgeSegment& s : segments)
        EXPECT_EQ(s.kind & EdgeUsed, 0);
}

TEST(OutlineTrace, ThresholdEmptyMasksBordersAndCuts)
{
    // Nothing inside (value 127 is not above 127; only the low byte counts).
    const DataChannel dark = channelOf(Mask(300 * 70, 127), 300, 70);
    std::vector<EdgeSegment> s;
    traceOutline(dark, dark.size.rect(), 127, s);
    EXPECT_TRUE(s.empty());
    // With the threshold at 126 the samples of 127 are all inside. One segment per side is
    // expected, although the area is larger than a 64-pixel tile.
    traceOutline(dark, dark.size.rect(), 0x17E, s); // low byte 126
    EXPECT_EQ(s.size(), 4u);
    // The list starts with a leftover vertex to show that the output is cleared, not appended to.
    std::vector<OutlineVertex> lines{{1, 2, 3}};
    std::vector<EdgeSegment> none;
    EXPECT_EQ(outlineToPolylines(none, lines), 0);
    EXPECT_TRUE(lines.empty());

    // A block touching the top-left corner is closed along the border.
    Mask m(10 * 10, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            m[size_t(y * 10 + x)] = 255;
    const DataChannel corner = channelOf(m, 10, 10);
    EXPECT_EQ(trace(corner, corner.size.rect()),
              (std::vector<Seg>{{0, 0, 4, 0, 2}, {0, 0, 0, 3, 0}, {4, 0, 4, 3, 1}, {0, 3, 4, 3, 3}}));

    // Traced over (2, 0, 10, 2) the block's outline is cut at that border.
    EXPECT_EQ(trace(corner, IRect(2, 0, 10, 2)), (std::vector<Seg>{{2, 0, 4, 0, 2}, {4, 0, 4, 2, 1}}));
}

TEST(OutlineTrace, UniformAndDataTilesOfOneMaskTraceAlike)
{
    const int w = 200, h = 150;
    std::mt19937 rng(3);
    Mask uniform(size_t(w * h)), noisy(size_t(w * h));
    for (int ty = 0; ty < 3; ++ty)
        for (int tx = 0; tx < 4; ++tx) {
            // About a third of the 64-pixel tiles get a pattern; the others lie wholly inside or
            // wholly outside.
            const bool in = rng() % 2, patterned = rng() % 3 == 0;
            for (int y = ty * 64; y < std::min(h, ty * 64 + 64); ++y)
                for (int x = tx * 64; x < std::min(w, tx * 64 + 64); ++x) {
                    const bool pixelIn = patterned ? ((x / 5 + y / 7) % 3 == 0) : in;
                    uniform[size_t(y * w + x)] = pixelIn ? 200 : 20;
                    // Noise gives 0 to 119 outside and 130 to 249 inside, so both masks are equal
                    // once thresholded, while only the first has tiles of a single value.
                    noisy[size_t(y * w + x)] = uint8_t((pixelIn ? 130 : 0) + rng() % 120);
                }
        }
    const DataChannel a = channelOf(uniform, w, h), b = channelOf(noisy, w, h);
    // The whole image, a rectangle that cuts through tiles, and exactly one tile.
    for (const IRect& r : {a.size.rect(), IRect(30, 20, 170, 140), IRect(64, 64, 128, 128)})
        EXPECT_EQ(trace(a, r), trace(b, r));
    EXPECT_FALSE(trace(a, a.size.rect()).empty());
}

// On random masks: each inside pixel is counted once by the horizontal
// edges of the polylines (top edges minus bottom edges, weighted by their
// height), every polyline closes, every segment is used once, and without
// diagonal-only contacts each boundary loop is one polyline.
TEST(OutlineTrace, RandomMasksGiveClosedLoopsCoveringEveryPixel)
{
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        const int w = 150 + int(seed) * 7, h = 130 - int(seed) * 5;
        // Even seeds give masks without diagonal contacts, the only ones whose loop count is
        // compared below.
        const bool clean = seed % 2 == 0;
        const Mask m = randomMask(w, h, seed, clean);
        const DataChannel c = channelOf(m, w, h);
        std::vector<EdgeSegment> segments;
        traceOutline(c, c.size.rect(), 127, segments);
        std::vector<OutlineVertex> lines;
        const int count = outlineToPolylines(segments, lines);
        const std::vector<Polyline> polylines = polylinesOf(lines);
        ASSERT_EQ(int(polylines.size()), count);

        long pixels = 0;
        for (uint8_t v : m)
            pixels += v > 127;
        long area = 0, steps = 0;
        for (const Polyline& p : polylines) {
            const std::vector<OutlineVertex> v = unmoved(p.vertices);
            ASSERT_GE(v.size(), 2u);
            EXPECT_EQ(v.front().x, v.back().x);
            EXPECT_EQ(v.front().y, v.back().y);
            for (size_t k = 0; k + 1 < v.size(); ++k) {
                const int dx = v[k + 1].x - v[k].x, dy = v[k + 1].y - v[k].y;
                // Every step runs along one axis and has a length.
                ASSERT_TRUE((dx == 0) != (dy == 0)) << "step " << dx << "," << dy;
                ++steps;
                // Bottom edges carry EdgeMoveToInside and add length times y, top edges subtract
                // it, so each column adds up the heights of its inside runs. Pixel (5, 5) gives 1
                // * 6 - 1 * 5 = 1. The length is taken as positive, so the direction of travel
                // does not matter.
                if (dy == 0 && (v[k].flags & EdgeMoveAlongY)) {
                    const long len = dx < 0 ? -dx : dx;
                    area += (v[k].flags & EdgeMoveToInside) ? len * v[k].y : -len * v[k].y;
                }
            }
        }
        EXPECT_EQ(area, pixels) << "seed " << seed;
        EXPECT_EQ(steps, long(segments.size()));
        // Where pixels touch only at a corner, two loops share a point and could be linked as one
        // or two, so the flood fill's count is no measure there.
        if (clean) {
            EXPECT_EQ(count, boundaryLoops(m, w, h)) << "seed " << seed;
        }
    }
}

TEST(OutlineTrace, SimplifyKeepsEndsAndCorners)
{
    auto polyline = [](std::vector<OutlineVertex>& list, const std::vector<std::pair<int, int>>& points) {
        // The separator is kept by index because push_back may reallocate the list. Its y is
        // filled in once the end is known.
        const size_t sep = list.size();
        list.push_back(OutlineVertex{SeparatorX, SeparatorX, SeparatorFlag});
        for (size_t k = 0; k < points.size(); ++k)
            list.push_back(OutlineVertex{points[k].first, points[k].second, int(k % 4)});
        list[sep].y = int(list.size());
    };
    std::vector<OutlineVertex> in;
    // Each line has n + 1 vertices from x = 3 to x = 3 + n, so the last ends at 503.
    for (int n : {2, 3, 17, 500}) {
        std::vector<std::pair<int, int>> line;
        for (int k = 0; k <= n; ++k)
            line.push_back({3 + k, 9});
        polyline(in, line);
    }
    // Runs right to (5, 0), reached at k = 5, then down to (5, 5).
    std::vector<std::pair<int, int>> corner;
    for (int k = 0; k <= 10; ++k)
        corner.push_back(k <= 5 ? std::pair<int, int>(k, 0) : std::pair<int, int>(5, k - 5));
    polyline(in, corner);
    polyline(in, {{4, 4}});                                 // a single vertex: dropped
    polyline(in, {{5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}}); // a pixel's loop after the moves

    std::vector<OutlineVertex> out;
    // A count of 0 sets no limit: seven polylines go in and six come out.
    ASSERT_EQ(simplifyPolylines(out, in, 0), 6);
    const std::vector<Polyline> p = polylinesOf(out);
    ASSERT_EQ(p.size(), 6u);
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(p[size_t(i)].vertices.size(), 2u) << i;
        EXPECT_EQ(p[size_t(i)].vertices[0].x, 3);
    }
    EXPECT_EQ(p[3].vertices[1].x, 503);
    ASSERT_EQ(p[4].vertices.size(), 3u);
    EXPECT_EQ(std::make_pair(p[4].vertices[1].x, p[4].vertices[1].y), std::make_pair(5, 0));
    EXPECT_EQ(p[4].vertices[1].flags, 5 % 4); // kept vertices keep their flags
    // Five equal points shrink to two, not one, so a single pixel's loop survives.
    EXPECT_EQ(p[5].vertices.size(), 2u);

    // A given count stops early.
    EXPECT_EQ(simplifyPolylines(out, in, 2), 2);
    // The list held six polylines before, so finding two shows that it was refilled.
    EXPECT_EQ(polylinesOf(out).size(), 2u);
}
