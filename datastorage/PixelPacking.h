#pragma once
// Moving samples between per-channel tiles and interleaved pixels, for the
// colour conversions, which work on interleaved pixels.

#include "datastorage/DataChannel.h"
#include "datastorage/PixelFormat.h"

namespace Vorla {
namespace DataStorage {

// Writes count interleaved pixels of format to dst from the tiles of
// cursors, starting at element index of each tile (row x 64 + column). The
// k-th entry of format that is not a placeholder takes cursor k; placeholder
// bytes in dst are left as they are. Samples are copied, not converted:
// only formats whose entries all share the type 8-bit, 16-bit or float are
// handled, anything else writes nothing. A cursor standing on no tile, or a
// run reaching outside the 4096 elements of a tile, writes nothing either.
void packPixels(void* dst, const DataChannel::TileReadOnly* cursors, const PixelFormat& format, int index, int count);
// The reverse: each non-placeholder entry's component goes from src into
// count elements of its write cursor's tile, starting at index.
void unpackPixels(DataChannel::TileReadWrite* cursors, const void* src, const PixelFormat& format, int index,
                  int count);

} // namespace DataStorage
} // namespace Vorla
