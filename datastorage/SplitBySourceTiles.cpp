/*
 * Cuts a destination rectangle into pieces that each stay within one source tile per input. Each
 * step takes the largest such piece at the top-left corner, stores it, then recurses into what
 * remains.
 */
#include "datastorage/SplitBySourceTiles.h"

#include "datastorage/Tile.h"

#include <cassert>

namespace Vorla {
namespace DataStorage {

namespace {

void split(const IRect& piece, IRect* out, int& count, int limit, const IRect& clip,
           const IRect* inputRects, const IPoint* offsets, int inputs)
{
    IRect cur = piece;
    for (int k = 0; k < inputs && !cur.isEmpty(); ++k) {
        const int dx = offsets[k].x;
        const int dy = offsets[k].y;
        // Clearing the low six bits rounds toward minus infinity, also for
        // negative coordinates.
        const int tx = Tile::alignDown(piece.x0 + dx);
        const int ty = Tile::alignDown(piece.y0 + dy);
        // With x from 0 to 64 and dx = 10, the corner reads source column 10 in tile 0 to 64,
        // which maps back to -10 to 54. The piece becomes 0 to 54, and the rest starts in the next
        // tile.
        const IRect cell =
            IRect(tx, ty, tx + Tile::Side, ty + Tile::Side).intersected(inputRects[k]).translated(-dx, -dy);
        cur = cur.intersected(cell);
    }
    if (!cur.isEmpty())
        cur = cur.intersected(clip);

    assert(count < limit && "a split piece must lie within one destination tile");
    // Still guards the array when NDEBUG removes the assert.
    if (count >= limit)
        return;
    // Stored even when empty, so callers must accept empty rectangles.
    out[count++] = cur;

    IRect rest[4];
    const int n = IRect::subtract(piece, cur, rest);
    for (int i = 0; i < n; ++i)
        split(rest[i], out, count, limit, clip, inputRects, offsets, inputs);
}

} // namespace

void splitBySourceTiles(const IRect& piece, IRect* out, int& count, const IRect& clip,
                        const IRect* inputRects, const IPoint* offsets, int inputs)
{
    assert(piece.isEmpty() || (Tile::indexOf(piece.x0) == Tile::indexOf(piece.x1 - 1) &&
                               Tile::indexOf(piece.y0) == Tile::indexOf(piece.y1 - 1)));
    split(piece, out, count, count + maxSplitPieces(inputs), clip, inputRects, offsets, inputs);
}

} // namespace DataStorage
} // namespace Vorla
