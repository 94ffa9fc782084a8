/*
 * Checks a region kept as a list of rectangles that do not overlap, along with the rectangle
 * subtraction that cuts them up. The first tests pin down exact results, including the order of
 * the pieces and when the list becomes stale. The last one applies random operations to a list and
 * to a plain bitmap side by side and compares the two after each step. Rectangles are half-open,
 * so ones that only touch at an edge do not intersect.
 */
#include "datastorage/RectList.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using Vorla::IRect;
using Vorla::Detail::RectList;

namespace {

// Comparing the result as a vector makes the order of the rectangles part of the expectation.
std::vector<IRect> rectsOf(const RectList& l) { return l.rects(); }

// Goes through add, so rectangles that overlap or can be joined would be cut or merged on the way
// in.
RectList listOf(std::initializer_list<IRect> rs)
{
    RectList l;
    for (const IRect& r : rs)
        l.add(r);
    return l;
}

} // namespace

// At most four pieces come back, in the order top, left, right, bottom. Top and bottom span the
// full width, while left and right fill only the rows between. For "corner" the removed part is
// (5, 5, 10, 10), which leaves the top strip and the left piece. An inverted rectangle counts as
// empty.
TEST(RectT, SubtractPieces)
{
    struct Case {
        const char* name;
        IRect a, b;
        std::vector<IRect> expected;
    } cases[] = {
        {"self", {0, 0, 10, 10}, {0, 0, 10, 10}, {}},
        {"minus empty", {0, 0, 10, 10}, {5, 5, 5, 9}, {}},
        {"empty minus", {3, 3, 3, 3}, {0, 0, 10, 10}, {}},
        {"inverted minus", {5, 5, 2, 9}, {0, 0, 10, 10}, {}},
        {"disjoint", {0, 0, 10, 10}, {10, 0, 20, 10}, {{0, 0, 10, 10}}},
        {"covered", {2, 2, 5, 5}, {0, 0, 10, 10}, {}},
        {"hole", {0, 0, 10, 10}, {3, 4, 6, 7}, {{0, 0, 10, 4}, {0, 4, 3, 7}, {6, 4, 10, 7}, {0, 7, 10, 10}}},
        {"right part", {0, 0, 10, 10}, {5, -5, 15, 15}, {{0, 0, 5, 10}}},
        {"corner", {0, 0, 10, 10}, {5, 5, 15, 15}, {{0, 0, 10, 5}, {0, 5, 5, 10}}},
    };
    for (const Case& c : cases) {
        IRect out[4];
        const int n = IRect::subtract(c.a, c.b, out);
        // Only the first n entries of out are compared.
        EXPECT_EQ(std::vector<IRect>(out, out + n), c.expected) << c.name;
    }
}

// A rectangle already held stays whole and the new one is cut around it. Neighbours that together
// form a rectangle are joined, and the joined one can be joined again: two 10 x 10 squares become
// 20 x 10, then 20 x 20.
TEST(RectList, AddCutsMergesAndAbsorbs)
{
    RectList l(IRect(5, 5, 15, 15));
    EXPECT_TRUE(l.add({0, 0, 10, 10}));
    EXPECT_EQ(rectsOf(l), (std::vector<IRect>{{5, 5, 15, 15}, {0, 0, 10, 5}, {0, 5, 5, 10}}));
    EXPECT_EQ(l.bounds(), IRect(0, 0, 15, 15));

    RectList m(IRect(10, 0, 20, 10));
    EXPECT_TRUE(m.add({0, 0, 10, 10}));
    EXPECT_EQ(rectsOf(m), (std::vector<IRect>{{0, 0, 20, 10}}));
    EXPECT_TRUE(m.add({0, 10, 20, 20}));
    EXPECT_EQ(rectsOf(m), (std::vector<IRect>{{0, 0, 20, 20}}));

    RectList a = listOf({{5, 5, 10, 10}, {30, 30, 40, 40}});
    EXPECT_TRUE(a.add({0, 0, 20, 20}));
    EXPECT_EQ(rectsOf(a), (std::vector<IRect>{{30, 30, 40, 40}, {0, 0, 20, 20}})) << "absorber moves to the end";
}

// add marks the list stale as soon as it starts comparing with held rectangles, even if it ends up
// adding nothing. An empty rectangle is turned away before that.
TEST(RectList, AddNothingNew)
{
    RectList l(IRect(0, 0, 10, 10));
    EXPECT_FALSE(l.isStale());
    EXPECT_FALSE(l.add({0, 0, 10, 10}));
    EXPECT_TRUE(l.isStale()) << "the walk has begun";

    RectList m(IRect(0, 0, 10, 10));
    EXPECT_FALSE(m.add({2, 2, 5, 5}));
    EXPECT_TRUE(m.isStale());

    // One rectangle has zero width and the other is inverted in x; both count as empty.
    for (IRect e : {IRect(3, 3, 3, 8), IRect(9, 0, 2, 5)}) {
        RectList n(IRect(0, 0, 10, 10));
        EXPECT_FALSE(n.add(e));
        EXPECT_FALSE(n.isStale()) << "an empty rectangle changes nothing";
        EXPECT_EQ(n.size(), 1);
    }
}

TEST(RectList, ClipSubtractIntersectsUnite)
{
    RectList l = listOf({{0, 0, 10, 10}, {20, 0, 30, 10}});
    // Clipping to an empty rectangle empties the list and resets the cached bounds at once,
    // leaving nothing stale.
    l.clip(IRect(5, 5, 5, 5));
    EXPECT_TRUE(l.isEmpty());
    EXPECT_EQ(l.cachedBounds(), IRect());
    EXPECT_FALSE(l.isStale());

    RectList e;
    e.clip(IRect(0, 0, 1, 1));
    EXPECT_TRUE(e.isEmpty());

    RectList c = listOf({{0, 0, 10, 10}, {20, 0, 30, 10}});
    c.clip(IRect(5, 2, 25, 8));
    EXPECT_EQ(rectsOf(c), (std::vector<IRect>{{5, 2, 10, 8}, {20, 2, 25, 8}}));
    EXPECT_EQ(c.bounds(), IRect(5, 2, 25, 8));

    RectList s = listOf({{0, 0, 10, 10}, {20, 0, 30, 10}});
    // The list is its own argument here, so the operation must cope with the rectangles changing
    // while they are read.
    s.subtract(s);
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(s.cachedBounds(), IRect());

    RectList i(IRect(0, 0, 10, 10));
    EXPECT_FALSE(i.intersects({10, 0, 20, 10}));
    EXPECT_FALSE(i.intersects({0, 10, 10, 20}));
    EXPECT_TRUE(i.intersects({9, 9, 20, 20}));
    // An empty rectangle intersects nothing, even when it lies inside a held one.
    EXPECT_FALSE(i.intersects({2, 2, 2, 2}));

    RectList u = listOf({{0, 0, 10, 10}, {20, 0, 30, 10}});
    const std::vector<IRect> before = rectsOf(u);
    // Uniting a list with itself reports no change and must keep the order.
    EXPECT_FALSE(u.unite(u));
    EXPECT_EQ(rectsOf(u), before);
    RectList empty;
    EXPECT_TRUE(empty.unite(u));
    EXPECT_EQ(rectsOf(empty), before);
}

TEST(RectList, SubtractRectOrder)
{
    // Walked from the last rectangle; the first remainder stays in place and
    // the others are appended.
    RectList l;
    l.pushBack({0, 0, 10, 10});
    l.pushBack({20, 0, 30, 10});
    // The top strip replaces the original at index 0, and the other three pieces follow the
    // untouched second rectangle.
    EXPECT_TRUE(l.subtractRect({3, 3, 6, 6}));
    EXPECT_EQ(rectsOf(l),
              (std::vector<IRect>{{0, 0, 10, 3}, {20, 0, 30, 10}, {0, 3, 3, 6}, {6, 3, 10, 6}, {0, 6, 10, 10}}));
    EXPECT_TRUE(l.isStale());
    EXPECT_FALSE(l.subtractRect({40, 40, 50, 50}));
    // Covers the second rectangle completely, so five entries become four.
    EXPECT_TRUE(l.subtractRect({15, -1, 35, 11}));
    EXPECT_EQ(l.size(), 4);
}

TEST(RectList, Adjust)
{
    RectList one(IRect(0, 0, 10, 10));
    // Moving the edges gives (6, 0, 4, 10), which is inverted but stays in the list. Callers that
    // shrink a single rectangle must therefore expect an empty entry.
    one.adjust(6, 0, -6, 0);
    ASSERT_EQ(one.size(), 1);
    EXPECT_TRUE(one[0].isEmpty()) << "a single rectangle is moved directly";
    EXPECT_EQ(one.cachedBounds(), IRect(6, 0, 4, 10));
    EXPECT_FALSE(one.isStale());

    RectList grow = listOf({{0, 0, 10, 10}, {12, 5, 20, 15}});
    // The second rectangle grows to (10, 3, 22, 17). Its overlap with the first is (10, 3, 12,
    // 12), so a right piece and a bottom piece remain.
    grow.adjust(-2, -2, 2, 2);
    EXPECT_EQ(rectsOf(grow), (std::vector<IRect>{{-2, -2, 12, 12}, {12, 3, 22, 12}, {10, 12, 22, 17}}))
        << "the second grown rectangle is cut where it overlaps the first";
    EXPECT_EQ(grow.bounds(), IRect(-2, -2, 22, 17));

    RectList shrink = listOf({{0, 0, 10, 10}, {12, 5, 20, 15}});
    // The bounds (0, 0, 20, 15) shrink to (2, 2, 18, 13) and each rectangle is clipped to that.
    // The inner edges at x = 10 and x = 12 do not move.
    shrink.adjust(2, 2, -2, -2);
    EXPECT_EQ(rectsOf(shrink), (std::vector<IRect>{{2, 2, 10, 10}, {12, 5, 18, 13}})) << "only the outer box is trimmed";
}

// A bitmap model of a region on a small canvas.
namespace {

constexpr int W = 64;
constexpr int H = 64;
// With a canvas of 64 this allows coordinates from -16 to 47.
constexpr int Off = 16; // coordinates run from -Off

// One byte per pixel in row order, 1 for covered. Parts of a rectangle beyond the canvas are
// silently dropped, so callers must keep their shapes inside it.
struct Bitmap {
    std::vector<uint8_t> px = std::vector<uint8_t>(W * H, 0);
    void set(const IRect& r, uint8_t v)
    {
        for (int y = std::max(r.y0, -Off); y < std::min(r.y1, H - Off); ++y)
            for (int x = std::max(r.x0, -Off); x < std::min(r.x1, W - Off); ++x)
                px[size_t((y + Off) * W + x + Off)] = v;
    }
    // An empty or inverted rectangle clears the whole canvas, matching what clip does to a list.
    void keepOnly(const IRect& r)
    {
        for (int y = -Off; y < H - Off; ++y)
            for (int x = -Off; x < W - Off; ++x)
                if (!(x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1))
                    px[size_t((y + Off) * W + x + Off)] = 0;
    }
    // Unites the covered pixels one by one, so an empty bitmap gives a default IRect.
    IRect bounds() const
    {
        IRect b;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (px[size_t(y * W + x)])
                    b = b.united(IRect(x - Off, y - Off, x - Off + 1, y - Off + 1));
        return b;
    }
};

// Painting hides overlaps, so equal bitmaps do not prove that the rectangles are disjoint.
Bitmap render(const RectList& l)
{
    Bitmap b;
    for (const IRect& r : l)
        b.set(r, 1);
    return b;
}

// Requires non-empty, pairwise disjoint rectangles with the same coverage and bounds as the model.
// The order is left free, because the bitmap has none.
void checkInvariants(const RectList& l, const Bitmap& model, const std::string& step)
{
    for (int i = 0; i < l.size(); ++i) {
        EXPECT_FALSE(l[i].isEmpty()) << step;
        for (int j = i + 1; j < l.size(); ++j)
            EXPECT_FALSE(l[i].overlaps(l[j])) << step << " " << i << "," << j;
    }
    EXPECT_EQ(render(l).px, model.px) << step;
    EXPECT_EQ(l.bounds(), model.bounds()) << step;
}

} // namespace

// The fixed seed makes a failure repeatable, and the step name tells which round, step and
// operation led to it.
TEST(RectList, RandomOperationsAgreeWithBitmap)
{
    std::mt19937 rng(1234);
    auto coord = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Rectangles stay well inside the canvas even after an outward adjust.
    auto rect = [&] {
        // The far edges reach at most 30, well short of the canvas edge at 48.
        const int x0 = coord(0, 20), y0 = coord(0, 20);
        return IRect(x0, y0, x0 + coord(1, 10), y0 + coord(1, 10));
    };
    for (int round = 0; round < 200; ++round) {
        RectList l;
        Bitmap model;
        for (int step = 0; step < 12; ++step) {
            const int op = coord(0, 5);
            const std::string name = "round " + std::to_string(round) + " step " + std::to_string(step) + " op " +
                                     std::to_string(op);
            if (op == 0) {
                const IRect r = rect();
                l.add(r);
                model.set(r, 1);
            } else if (op == 1) {
                RectList other;
                for (int k = 0; k < 3; ++k) {
                    const IRect r = rect();
                    other.add(r);
                    model.set(r, 1);
                }
                l.unite(other);
            } else if (op == 2) {
                const IRect r = rect();
                l.subtractRect(r);
                model.set(r, 0);
            } else if (op == 3) {
                RectList other;
                for (int k = 0; k < 2; ++k) {
                    const IRect r = rect();
                    other.add(r);
                    model.set(r, 0);
                }
                l.subtract(other);
            } else if (op == 4) {
                // The low corner is at most 10 and the high corner at least 12, so this clip
                // rectangle is never empty.
                const IRect r(coord(-2, 10), coord(-2, 10), coord(12, 30), coord(12, 30));
                l.clip(r);
                model.keepOnly(r);
            } else if (l.size() >= 2 && l.bounds().x0 > -12 && l.bounds().y0 > -12 && l.bounds().x1 < 44 &&
                       l.bounds().y1 < 44) {
                // Outward: every rectangle grows; inward: the outer box shrinks.
                if (coord(0, 1)) {
                    // The guard above keeps the bounds between -11 and 43, so growing by 2 stays
                    // on the canvas. It also asks for two rectangles, since a single one is moved
                    // directly and could end up inverted.
                    const int g = coord(1, 2);
                    Bitmap grown;
                    for (const IRect& r : l)
                        grown.set(IRect(r.x0 - g, r.y0 - g, r.x1 + g, r.y1 + g), 1);
                    // The model has to be painted before this call, because it is built from the
                    // old rectangles.
                    l.adjust(-g, -g, g, g);
                    model = grown;
                } else {
                    // Taken before adjust, which changes the bounds. Bounds of (0, 0, 10, 10)
                    // would leave (1, 2, 9, 8).
                    const IRect b = l.bounds();
                    l.adjust(1, 2, -1, -2);
                    model.keepOnly(IRect(b.x0 + 1, b.y0 + 2, b.x1 - 1, b.y1 - 2));
                }
            }
            checkInvariants(l, model, name);
            // Stops at the first failing step, as later ones would only repeat the mismatch.
            if (HasFailure())
                return;
        }
    }
}
