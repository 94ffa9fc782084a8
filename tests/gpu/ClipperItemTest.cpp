// The clip region base: its screen area on the 8-pixel grid and its children.

#include "gpu/ClipperItem.h"

#include "datastorage/RectList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vorla;
using namespace Vorla::GPU;

namespace {

// Writes its calls to a log held only by reference, so the log has to be declared before the item
// that owns the child and outlive it. It ignores the viewport, which is why a null one can be
// passed to Apply.
struct LoggingChild : ClipChild {
    LoggingChild(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void refresh() override { m_log.push_back("refresh " + m_name); }
    void apply(FastViewport*, const Detail::RectList&) override { m_log.push_back("apply " + m_name); }
    std::vector<std::string>& m_log;
    std::string m_name;
};

} // namespace

TEST(ClipperItem, StartsWithStaleBoundsAndChildren)
{
    ClipperItem c;
    EXPECT_EQ(c.flags(), 0x4u | 0x8u);
    EXPECT_TRUE(c.transform().isIdentity());
    EXPECT_EQ(c.rect(), DRect());
}

TEST(ClipperItem, EmptyRectAddsNothingEvenWithOwnBounds)
{
    ClipperItem c;
    c.setFlags(c.flags() | ClipperItem::UseOwnBounds);
    // x0 equals x1, so the rectangle is empty although it is 15 high. The large fallback must not
    // step in for it either, or the accumulator would grow to (0, 0, 100, 100).
    c.setRect(DRect(5, 5, 5, 20));
    IRect acc(1, 1, 2, 2);
    c.AddToUpdateRect(acc, IRect(0, 0, 100, 100));
    EXPECT_EQ(acc, IRect(1, 1, 2, 2));
}

TEST(ClipperItem, OwnBoundsSnapToTheEightPixelGrid)
{
    ClipperItem c;
    c.setFlags(c.flags() | ClipperItem::UseOwnBounds);
    c.setRect(DRect(3.2, -3.0, 10.7, 4.0));
    IRect acc;
    c.AddToUpdateRect(acc, IRect(0, 0, 1000, 1000));
    // x: floor 3 - 1 = 2 -> 0, ceil 11 -> 8, + 8; y: -4 -> -8, ceil 4 -> 0, + 8.
    EXPECT_EQ(acc, IRect(0, -8, 16, 8));
    EXPECT_EQ(c.bounds(), DRect(3.2, -3.0, 10.7, 4.0));
    EXPECT_EQ(c.flags() & 0x4u, 0u);
}

TEST(ClipperItem, FallbackWithoutOwnBoundsAndAccumulation)
{
    ClipperItem c;
    c.setRect(DRect(0, 0, 10, 10));
    IRect acc;
    // Without UseOwnBounds the fallback is taken as it is, not snapped to the grid. An empty
    // accumulator is replaced, not stretched from the origin; a filled one becomes the union.
    c.AddToUpdateRect(acc, IRect(100, 100, 110, 120));
    EXPECT_EQ(acc, IRect(100, 100, 110, 120));
    c.AddToUpdateRect(acc, IRect(0, 0, 5, 5));
    EXPECT_EQ(acc, IRect(0, 0, 110, 120));
    // An empty fallback leaves a filled accumulator alone.
    c.AddToUpdateRect(acc, IRect());
    EXPECT_EQ(acc, IRect(0, 0, 110, 120));
}

TEST(ClipperItem, BoundsFollowAProjectiveTransform)
{
    ClipperItem c;
    DAffineTransform t;
    // The divisor is 1 + 0.001 * x: at x = 100 it is 1.1, at x = 0 it is 1. The right edge
    // therefore moves in to 100 / 1.1, while the corner (0, 100) keeps y1 at 100.
    t.m13 = 0.001;
    c.setTransform(t);
    c.setRect(DRect(0, 0, 100, 100));
    IRect acc;
    c.AddToUpdateRect(acc, IRect());
    EXPECT_DOUBLE_EQ(c.bounds().x1, 100 / 1.1);
    EXPECT_DOUBLE_EQ(c.bounds().y1, 100.0);
}

TEST(ClipperItem, ChildrenRefreshOnceAndApplyInOrder)
{
    std::vector<std::string> log;
    ClipperItem c;
    c.addChild(std::make_unique<LoggingChild>(log, "a"));
    c.addChild(std::make_unique<LoggingChild>(log, "b"));
    c.setRect(DRect(0, 0, 4, 4));
    IRect acc;
    c.AddToUpdateRect(acc, IRect());
    // The second pass must not refresh the children again, since the first one has already done
    // it.
    c.AddToUpdateRect(acc, IRect());
    c.Apply(nullptr, Detail::RectList());
    EXPECT_EQ(log, (std::vector<std::string>{"refresh a", "refresh b", "apply a", "apply b"}));
}
