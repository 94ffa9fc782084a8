// Decoration shapes: bounds, hit tests and viewport vertices.

#include "gpu/Decoration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Vorla;
using namespace Vorla::GPU;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Wide enough that the shapes prepared with it are not dropped for lying outside the clip.
const IRect kClip(-1000, -1000, 1000, 1000);

std::vector<int> hits(cDecoShape& s, DPoint p, bool precise)
{
    std::vector<int> ids;
    s.hitTest(p, precise, ids);
    return ids;
}

std::vector<std::pair<float, float>> vertices(const cDecoShape& s)
{
    std::vector<std::pair<float, float>> out;
    for (int i = 0; i < s.vertexCount(); ++i)
        out.emplace_back(s.vertex(i).x, s.vertex(i).y);
    return out;
}

using V = std::vector<std::pair<float, float>>;

} // namespace

TEST(DecoShape, LineBoundsAndPreciseDistance)
{
    Decoration d;
    d.AddLine(true, -1, 0, 0, 10, 0);
    d.AddLine(true, -2, 0, 0, 10, 10);
    cDecoShape& flat = *d.shapeAt(0);
    cDecoShape& diagonal = *d.shapeAt(1);
    // The end points count as whole pixels and half a unit is added all round: x1 = 10 + 1 + 0.5
    // and y1 = 0 + 1 + 0.5. That is why y = 1.6 misses below and y = 1.4 hits.
    EXPECT_EQ(flat.bounds(), DRect(-0.5, -0.5, 11.5, 1.5));
    EXPECT_TRUE(hits(flat, DPoint(5, 1.6), false).empty());
    EXPECT_EQ(hits(flat, DPoint(5, 1.4), false), std::vector<int>{-1});

    EXPECT_EQ(hits(diagonal, DPoint(5, 8), true), std::vector<int>{-2}); // 2.12 away
    EXPECT_TRUE(hits(diagonal, DPoint(2, 8), true).empty());             // 4.24 away
    // The rough test looks only at the bounds, so the point the precise test has just refused for
    // its distance is a hit here.
    EXPECT_EQ(hits(diagonal, DPoint(2, 8), false), std::vector<int>{-2});
}

TEST(DecoShape, OnlyVisibleShapesWithNegativeIdsAreHit)
{
    Decoration d;
    d.AddLine(true, 5, 0, 0, 10, 0);
    d.AddLine(false, -5, 0, 0, 10, 0);
    EXPECT_TRUE(hits(*d.shapeAt(0), DPoint(5, 0), false).empty());
    EXPECT_TRUE(hits(*d.shapeAt(1), DPoint(5, 0), false).empty());
    // A hidden shape has empty bounds; showing it has to bring them back before the hit below can
    // succeed.
    EXPECT_EQ(d.shapeAt(1)->bounds(), DRect());
    d.SetShapeVisible(-5, true);
    EXPECT_EQ(hits(*d.shapeAt(1), DPoint(5, 0), false), std::vector<int>{-5});
}

TEST(DecoShape, SegmentListUsesWholePairsOnly)
{
    Decoration d;
    const DPoint pts[3] = {DPoint(0, 0), DPoint(10, 0), DPoint(10, 30)};
    // Only (0, 0)-(10, 0) is a whole pair. If the third point counted, y1 would be 31.5 and not
    // 1.5, and (10, 20) would lie on a segment.
    d.AddLines(pts, 3, true, -1);
    cDecoShape& s = *d.shapeAt(0);
    EXPECT_EQ(s.bounds(), DRect(-0.5, -0.5, 11.5, 1.5));
    EXPECT_EQ(hits(s, DPoint(5, 1), true), std::vector<int>{-1});
    EXPECT_TRUE(hits(s, DPoint(10, 20), true).empty());

    d.SetLines(-1, nullptr, 0);
    EXPECT_EQ(s.bounds(), DRect());
    // A null pointer gives an empty shape whatever the count says. The reference s is used again
    // after this call, so adding a shape must not move the ones already there.
    d.AddLines(nullptr, 4, true, -2);
    EXPECT_EQ(d.shapeAt(1)->bounds(), DRect());

    // Every point becomes a vertex; drawing pairs them.
    d.SetLines(-1, pts, 3);
    // The arguments are the two factors, then the shift. (10, 30) becomes (10.5, 29.5) and rounds
    // to (11, 30), while y = -0.5 rounds to -1.
    d.SetTransform(DAffineTransform::scaling(1, 1, 0.5, -0.5));
    s.prepare(nullptr, kClip);
    EXPECT_EQ(vertices(s), (V{{1, -1}, {11, -1}, {11, 30}}));
}

TEST(DecoShape, LineVerticesRoundHalfAwayFromZero)
{
    Decoration d;
    d.AddLine(true, -1, 0, 0, 10, 4);
    d.SetTransform(DAffineTransform::scaling(0.25, 0.25, -0.5, 0));
    cDecoShape& s = *d.shapeAt(0);
    s.prepare(nullptr, kClip);
    EXPECT_EQ(vertices(s), (V{{-1, 0}, {2, 1}})); // -0.5 -> -1, 2.0, 1.0
}

TEST(DecoShape, ShapesOutsideTheClipGetNoVertices)
{
    Decoration d;
    d.AddLine(true, -1, 0, 0, 10, 0);
    cDecoShape& s = *d.shapeAt(0);
    // The line's bounds end at x = 11.5 and the clip starts at 20. Shifted by 30 they start at
    // 29.5 and overlap it, so the two vertices appear.
    EXPECT_FALSE(s.prepare(nullptr, IRect(20, 0, 40, 10)));
    EXPECT_EQ(s.vertexCount(), 0);
    d.SetTransform(DAffineTransform::scaling(1, 1, 30, 0));
    s.prepare(nullptr, IRect(20, 0, 40, 10));
    EXPECT_EQ(s.vertexCount(), 2);
    // Preparing a hidden shape must also drop the vertices left from the time it was visible.
    d.SetShapeVisible(-1, false);
    s.prepare(nullptr, IRect(20, 0, 40, 10));
    EXPECT_EQ(s.vertexCount(), 0);
}

TEST(DecoShape, RectangleKeepsItsLastCoveredPixel)
{
    Decoration d;
    // The corners name the last covered pixel, so 9 is stored as an exclusive edge of 10. The
    // first flag chooses between filled and outline; here it is an outline, which the precise test
    // hits near its edge but not in the middle.
    d.AddArea(false, true, -1, 0, 0, 9, 9);
    cShapeArea& s = *static_cast<cShapeArea*>(d.shapeAt(0));
    EXPECT_EQ(s.rect(), DRect(0, 0, 10, 10));
    EXPECT_EQ(s.bounds(), DRect(0, 0, 10, 10));
    EXPECT_TRUE(hits(s, DPoint(5, 5), true).empty());
    EXPECT_EQ(hits(s, DPoint(5, 9.5), true), std::vector<int>{-1});
    EXPECT_EQ(hits(s, DPoint(5, 5), false), std::vector<int>{-1});

    s.prepare(nullptr, kClip);
    // An outline runs through the last pixel, at 9, whereas the filled area below reaches the
    // exclusive edge at 10. Both repeat the first corner at the end to close the loop.
    EXPECT_EQ(vertices(s), (V{{0, 0}, {9, 0}, {9, 9}, {0, 9}, {0, 0}}));

    d.SetArea(-1, true, 0, 0, 9, 9);
    s.prepare(nullptr, kClip);
    EXPECT_EQ(vertices(s), (V{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
}

TEST(DecoShape, RectangleOutlineCornersFollowTheAngleOfTheFirstEdge)
{
    struct Case {
        const char* name;
        DAffineTransform t;
        V expected;
    };
    // Matrices are given row by row with the shift in the last row. At 180 degrees (x, y) goes to
    // (100 - x, 100 - y): corner (0, 0) lands on (100, 100) and is pulled back to (99, 99), while
    // (10, 10) lands on (90, 90) and stays. At 0 degrees it is the other way round, the far corner
    // being the one pulled back.
    const Case cases[] = {
        {"0 degrees", DAffineTransform(), {{0, 0}, {9, 0}, {9, 9}, {0, 9}, {0, 0}}},
        {"90 degrees", DAffineTransform(0, 1, 0, -1, 0, 0, 100, 100, 1),
         {{100, 99}, {100, 110}, {89, 110}, {89, 99}, {100, 99}}},
        {"180 degrees", DAffineTransform(-1, 0, 0, 0, -1, 0, 100, 100, 1),
         {{99, 99}, {90, 99}, {90, 90}, {99, 90}, {99, 99}}},
        {"-90 degrees", DAffineTransform(0, -1, 0, 1, 0, 0, 100, 100, 1),
         {{99, 100}, {99, 89}, {110, 89}, {110, 100}, {99, 100}}},
    };
    for (const Case& c : cases) {
        Decoration d;
        d.AddArea(false, true, -1, 0, 0, 9, 9);
        d.SetTransform(c.t);
        d.shapeAt(0)->prepare(nullptr, kClip);
        EXPECT_EQ(vertices(*d.shapeAt(0)), c.expected) << c.name;
    }
}

TEST(DecoShape, ArcSegmentsGrowWithTheScreenRadius)
{
    struct Case {
        double radius;
        double scale;
        int points;
    };
    // The segment count is sqrt(radius on screen / 600) * 250, rounded down and held to at most
    // 250. Radius 1 gives 10.2, so 10 segments; 0.4 gives 6.45, so 6; 300 at scale 2 counts as 600
    // and gives 250. The vertex count is one more than the segments.
    const Case cases[] = {
        {600, 1, 251}, // 250 segments; the last point rounds to the first
        {1, 1, 11},    // 10 segments
        {0.4, 1, 7},   // below 7 becomes 6
        {300, 2, 251}, // the transform's scale counts
        {5000, 1, 251}, // capped at 250
    };
    for (const Case& c : cases) {
        Decoration d;
        d.AddPie(DPoint(0, 0), false, true, -1, c.radius, 1.0, 0.0, 2 * kPi);
        d.SetTransform(DAffineTransform::scaling(c.scale, c.scale));
        cDecoShape& s = *d.shapeAt(0);
        s.prepare(nullptr, IRect(-20000, -20000, 20000, 20000));
        EXPECT_EQ(s.vertexCount(), c.points) << c.radius;
    }
}

TEST(DecoShape, OpenArcClosesOnItsFirstPointAndKeepsItsCentre)
{
    Decoration d;
    d.AddPie(DPoint(50, 50), true, true, -1, 100, 0.5, 0.0, kPi / 2);
    cShapePie& s = *static_cast<cShapePie*>(d.shapeAt(0));
    // The bounds cover the whole ellipse, 100 to each side and 100 * 0.5 up and down, although the
    // arc spans only a quarter of it.
    EXPECT_EQ(s.bounds(), DRect(-50, 0, 150, 100));
    s.prepare(nullptr, kClip);
    // sqrt(100 / 600) * 250 = 102.06 -> 102 segments, 103 points, plus the first again.
    ASSERT_EQ(s.vertexCount(), 104);
    EXPECT_FLOAT_EQ(s.vertex(0).x, 150.0f);
    EXPECT_FLOAT_EQ(s.vertex(0).y, 50.0f);
    // The arc ends at a quarter turn, straight above the centre. The cosine of kPi / 2 is not
    // exactly zero in floating point, hence the tolerance on x.
    EXPECT_NEAR(s.vertex(102).x, 50.0f, 1e-4);
    EXPECT_FLOAT_EQ(s.vertex(102).y, 0.0f); // up the screen, aspect 0.5
    EXPECT_EQ(s.vertex(103).x, s.vertex(0).x);
    EXPECT_EQ(s.centreVertex().x, 50.0f);
}

TEST(DecoShape, ArcHitTests)
{
    Decoration d;
    // Upper half: angles 0 to pi run over the top of the centre.
    d.AddPie(DPoint(0, 0), false, true, -1, 20, 1.0, 0.0, kPi);
    cDecoShape& half = *d.shapeAt(0);
    EXPECT_EQ(hits(half, DPoint(0, -10), false), std::vector<int>{-1});
    EXPECT_TRUE(hits(half, DPoint(0, 10), false).empty());  // other side of the chord
    // The precise test wants the ring itself: this point is 2 away from radius 20 and hits, the
    // next is 10 away and misses.
    EXPECT_EQ(hits(half, DPoint(0, -18), true), std::vector<int>{-1});
    EXPECT_TRUE(hits(half, DPoint(0, -10), true).empty());  // not on the ring

    // A full turn has no chord to cut it, so the point refused for the half circle is now inside.
    d.AddPie(DPoint(0, 0), false, true, -2, 20, 1.0, 0.0, 2 * kPi);
    EXPECT_EQ(hits(*d.shapeAt(1), DPoint(0, 10), false), std::vector<int>{-2});

    d.AddPie(DPoint(0, 0), false, true, -3, 20, 1.0, 1.0, 1.0);
    EXPECT_TRUE(hits(*d.shapeAt(2), DPoint(0, 0), false).empty()); // end must exceed start
    d.AddPie(DPoint(0, 0), false, true, -4, 0, 1.0, 0.0, 1.0);
    EXPECT_EQ(d.shapeAt(3)->bounds(), DRect());
}
