/*
 * Checks how a rectangle is cut so that each resulting piece reads from a single 64 x 64 tile of
 * both inputs. An input's offset is added to a piece's coordinates to get the position in that
 * input, and seams lie where the sum is a multiple of 64. The first test rebuilds the expected
 * cells by brute force; the other two cover input bounds, where an empty piece marks the point at
 * which splitting stops.
 */
#include "datastorage/SplitBySourceTiles.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using Vorla::IPoint;
using Vorla::IRect;
using Vorla::DataStorage::splitBySourceTiles;

namespace {

// The shift rounds down for negative values too: -1 >> 6 is -1, while -1 / 64 would give 0 and
// merge the tiles on both sides of zero.
int floorDiv64(int v) { return v >> 6; }

std::vector<IRect> split(const IRect& piece, const IRect& clip, const IRect (&inputs)[2], const IPoint (&offs)[2])
{
    // Nine is the limit for a piece of at most 64 x 64: each input adds at most one seam per axis,
    // giving three columns by three rows.
    IRect out[9];
    int count = 0;
    splitBySourceTiles(piece, out, count, clip, inputs, offs);
    return std::vector<IRect>(out, out + count);
}

} // namespace

TEST(SplitBySourceTiles, GridCellsOfBothInputs)
{
    const IRect big(-100000, -100000, 100000, 100000);
    struct Case {
        const char* name;
        IRect piece;
        IPoint o1, o2;
    } cases[] = {
        {"aligned", {64, 0, 128, 64}, {0, 0}, {64, -128}},
        {"one seam each way", {0, 0, 64, 64}, {10, 20}, {0, 0}},
        {"two seams each way", {0, 0, 64, 64}, {10, 20}, {30, 5}},
        {"negative offsets", {64, 64, 128, 128}, {-70, -3}, {-1, -129}},
        {"negative coordinates", {-64, -64, 0, 0}, {13, 7}, {-5, 40}},
        {"small piece", {70, 75, 90, 99}, {-8, 12}, {9, -9}},
    };
    for (const Case& c : cases) {
        const IRect inputs[2] = {big, big};
        const IPoint offs[2] = {c.o1, c.o2};
        const std::vector<IRect> pieces = split(c.piece, big, inputs, offs);
        // Expected cells: the piece cut at every seam of either input grid.
        std::set<int> xs = {c.piece.x0, c.piece.x1}, ys = {c.piece.y0, c.piece.y1};
        for (const IPoint& o : offs) {
            // Offset 10 puts a seam at x = 54 and offset 30 one at x = 34, so 0 to 64 splits into
            // three columns. The piece's own edges are already in the set.
            for (int x = c.piece.x0 + 1; x < c.piece.x1; ++x)
                if (((x + o.x) & 63) == 0)
                    xs.insert(x);
            for (int y = c.piece.y0 + 1; y < c.piece.y1; ++y)
                if (((y + o.y) & 63) == 0)
                    ys.insert(y);
        }
        std::vector<IRect> expected;
        for (auto y = ys.begin(); std::next(y) != ys.end(); ++y)
            for (auto x = xs.begin(); std::next(x) != xs.end(); ++x)
                expected.push_back(IRect(*x, *y, *std::next(x), *std::next(y)));
        // Compares the order as well: rows from the top, and left to right within a row.
        EXPECT_EQ(pieces, expected) << c.name;
        EXPECT_LE(pieces.size(), 9u);
        for (const IRect& q : pieces)
            for (const IPoint& o : offs) {
                EXPECT_EQ(floorDiv64(q.x0 + o.x), floorDiv64(q.x1 - 1 + o.x)) << c.name;
                EXPECT_EQ(floorDiv64(q.y0 + o.y), floorDiv64(q.y1 - 1 + o.y)) << c.name;
            }
    }
}

TEST(SplitBySourceTiles, CornerOutsideAnInputStoresOneEmptyPiece)
{
    const IRect clip(0, 0, 1000, 1000);
    const IRect inputs[2] = {IRect(0, 0, 1000, 1000), IRect(100, 100, 200, 200)};
    const IPoint offs[2] = {IPoint(0, 0), IPoint(0, 0)};
    const std::vector<IRect> pieces = split(IRect(0, 0, 64, 64), clip, inputs, offs);
    // The start (0, 0) lies outside the second input. The count is still 1, so callers have to
    // test for an empty piece rather than for a count of zero.
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_TRUE(pieces[0].isEmpty());
}

TEST(SplitBySourceTiles, InputRectsAndClipCutPieces)
{
    // Input 1 ends at x = 40 (in its own coordinates, shifted by 8): the
    // piece's part right of it yields an empty piece and stops.
    const IRect inputs[2] = {IRect(0, 0, 40, 1000), IRect(-1000, -1000, 1000, 1000)};
    const IPoint offs[2] = {IPoint(8, 0), IPoint(0, 0)};
    const std::vector<IRect> pieces = split(IRect(0, 0, 64, 10), IRect(0, 0, 1000, 1000), inputs, offs);
    ASSERT_EQ(pieces.size(), 2u);
    // Input x = 40 less the offset 8 is 32, so the cut falls before the tile seam at x = 56.
    EXPECT_EQ(pieces[0], IRect(0, 0, 32, 10));
    EXPECT_TRUE(pieces[1].isEmpty());
}
