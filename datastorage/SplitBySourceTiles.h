#pragma once
// Cutting a destination piece along the 64 x 64 tile seams of translated
// inputs, so that every resulting piece reads exactly one tile of each input.

#include "datastorage/Rect.h"

namespace Vorla {
namespace DataStorage {

// Largest number of pieces one destination piece (inside one 64 x 64
// destination tile) yields for n inputs: (n + 1) x (n + 1).
constexpr int maxSplitPieces(int inputs) { return (inputs + 1) * (inputs + 1); }

// Appends the cells that the inputs' tile grids cut out of piece to
// out[count...], row by row, left to right, advancing count. Destination
// (x, y) reads input k at (x + offsets[k].x, y + offsets[k].y);
// inputRects[k] is input k's valid area in its own coordinates. When an
// input's area does not hold the corner of a (remaining) piece, one empty
// piece is stored and that piece yields nothing more. Pieces are clipped to
// clip. out must hold maxSplitPieces(inputs) rectangles beyond count.
void splitBySourceTiles(const IRect& piece, IRect* out, int& count, const IRect& clip,
                        const IRect* inputRects, const IPoint* offsets, int inputs);

// The two-input form.
inline void splitBySourceTiles(const IRect& piece, IRect* out, int& count, const IRect& clip,
                               const IRect (&inputRects)[2], const IPoint (&offsets)[2])
{
    splitBySourceTiles(piece, out, count, clip, inputRects, offsets, 2);
}

} // namespace DataStorage
} // namespace Vorla
