// Geometry values: rounding, the transform with its inverse, the zoom range.

#include "gpu/Geometry.h"
#include "gpu/ZoomSteps.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vorla;
using namespace Vorla::GPU;

// Pins the geometry helpers to exact numbers: rounding and tolerance first, then rectangles, the
// transform that maps them, snapping to pixels and the zoom limits. The cases share no state, so
// each can run alone. Only the round trip through the inverse is given a wide margin, because its
// divisions leave rounding error.
TEST(Geometry, RoundsHalfAwayFromZero)
{
    struct Case {
        double v;
        int expected;
    };
    const Case cases[] = {{-0.5, -1}, {0.5, 1}, {2.5, 3}, {-2.5, -3}, {1.49, 1}, {-1.49, -1}, {0.0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(roundHalfAway(c.v), c.expected) << c.v;
    // NaN becomes 0 and an oversized value stops at the largest int; a plain cast of either would
    // be undefined.
    EXPECT_EQ(roundHalfAway(std::nan("")), 0);
    EXPECT_EQ(roundHalfAway(1e300), std::numeric_limits<int>::max());
}

TEST(Geometry, ToleranceIsTheSinglePrecisionMillionth)
{
    // This is 1e-6 rounded to float and widened to double, so the double literal 1e-6 would not
    // compare equal.
    EXPECT_EQ(kTolerance, 9.999999974752427e-7);
    EXPECT_TRUE(nearlyEqual(1.0, 1.0 + 9e-7));
    EXPECT_FALSE(nearlyEqual(1.0, 1.0 + 2e-6));
}

TEST(Geometry, RectangleEmptinessAndUnion)
{
    EXPECT_TRUE(DRect(0, 0, 0, 5).isEmpty());
    EXPECT_TRUE(DRect(3, 0, 1, 5).isEmpty());
    EXPECT_FALSE(DRect(0, 0, 1, 1).isEmpty());
    // The empty default rectangle adds nothing; if it counted as a point, the union would stretch
    // to the origin.
    EXPECT_EQ(DRect().united(DRect(1, 2, 3, 4)), DRect(1, 2, 3, 4));
    EXPECT_EQ(DRect(0, 0, 1, 1).united(DRect(2, -1, 3, 0.5)), DRect(0, -1, 3, 1));
}

TEST(Geometry, ProjectiveMappingDividesEachCornerByItsOwnW)
{
    DAffineTransform t;
    t.m13 = 0.001;
    EXPECT_FALSE(t.isAffine());
    // (100, 0): w = 1.1; (0, 100): w = 1.
    const DPoint p = t.map(DPoint(100, 0));
    EXPECT_DOUBLE_EQ(p.x, 100 / 1.1);
    const DRect r = t.mapRect(DRect(0, 0, 100, 100));
    EXPECT_DOUBLE_EQ(r.x0, 0.0);
    EXPECT_DOUBLE_EQ(r.x1, 100 / 1.1);
    // The corner (100, 100) divides by 1.1 and reaches only about 90.9, so the bottom edge comes
    // from the other corner.
    EXPECT_DOUBLE_EQ(r.y1, 100.0); // corner (0, 100) has w = 1
    EXPECT_DOUBLE_EQ(r.y0, 0.0);
}

TEST(Geometry, AffineWithinToleranceSkipsTheDivide)
{
    DAffineTransform t = DAffineTransform::scaling(2, 3, 10, 20);
    // Dividing by this w would give about 11.999994 instead of 12 and fail the exact comparison
    // below.
    t.m33 = 1.0 + 5e-7;
    EXPECT_TRUE(t.isAffine());
    const DPoint p = t.map(DPoint(1, 1));
    EXPECT_EQ(p.x, 12.0);
    EXPECT_EQ(p.y, 23.0);
    EXPECT_FALSE(t.isIdentity());
    EXPECT_TRUE(DAffineTransform().isIdentity());
}

TEST(Geometry, InverseUndoesTheTransformAndSingularHasNone)
{
    const DAffineTransform t(2, 0.5, 0.001, -1, 3, 0.002, 7, -4, 1.5);
    DAffineTransform inv;
    ASSERT_TRUE(t.inverted(inv));
    const DPoint p(13.0, -6.0);
    const DPoint back = inv.map(t.map(p));
    EXPECT_NEAR(back.x, p.x, 1e-9);
    EXPECT_NEAR(back.y, p.y, 1e-9);

    DAffineTransform singular = DAffineTransform::scaling(0, 1);
    DAffineTransform untouched = DAffineTransform::scaling(5, 5);
    // A failed inversion must leave the output argument as it was.
    EXPECT_FALSE(singular.inverted(untouched));
    EXPECT_EQ(untouched, DAffineTransform::scaling(5, 5));
    // The second row is twice the first, so the determinant is 0 although no row is zero.
    EXPECT_FALSE(DAffineTransform(1, 2, 0, 2, 4, 0, 0, 0, 1).inverted(untouched));
}

TEST(Geometry, PixelCoverOnTheEightPixelGrid)
{
    EXPECT_EQ(alignToGrid8(coverPixels(DRect(9.5, 0, 10.0, 1))).x0, 8);
    EXPECT_EQ(alignToGrid8(coverPixels(DRect(9.5, 0, 10.0, 1))).x1, 16);
    EXPECT_EQ(coverPixels(DRect(-2.5, 0, 1, 1)).x0, -4);
    // Edges move outward, also below zero: -3 goes to -8, where division truncating toward zero
    // would give 0.
    EXPECT_EQ(alignToGrid8(IRect(-3, -9, 0, 7)), IRect(-8, -16, 8, 8));
    // Far-out coordinates do not overflow.
    const IRect huge = alignToGrid8(coverPixels(DRect(-1e300, -1e300, 1e300, 1e300)));
    EXPECT_LT(huge.x0, 0);
    EXPECT_GT(huge.x1, 0);
}

TEST(ZoomSteps, RangeLimits)
{
    double v = 0;
    DataView::zoomMinimum(v);
    EXPECT_EQ(v, 0.01);
    DataView::zoomMaximum(v);
    EXPECT_EQ(v, 64.0);
}
