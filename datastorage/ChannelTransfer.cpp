/*
 * Moves rectangles of samples between tiled channels and flat buffers, and from one channel to
 * another. The buffer transfers share one tile loop, which splits the rectangle along the tile
 * grid, spreads the tiles over threads and hands each tile's bytes to a body that copies rows. The
 * channel copy loops on the calling thread instead, clips to both channels and works in pieces.
 * Sample bytes are reached through a cursor, which has to be switched to a tile before its data is
 * used.
 */
#include "datastorage/ChannelTransfer.h"

#include "datastorage/Conversion.h"
#include "datastorage/Fill.h"
#include "datastorage/Tile.h"
#include "kernel/JobsPool.h"

#include <algorithm>
#include <cstring>

namespace Vorla {
namespace DataStorage {

namespace {

struct TileSpan {
    int col0, row0, cols, rows;
};

// Tile columns from x0 / 64 to (x1 + 63) / 64 on the edges taken as
// unsigned numbers, at least one; rows likewise.
TileSpan spanOf(const IRect& r)
{
    // For x0 = 60 and x1 = 130 this gives c0 = 0 and c1 = 193 / 64 = 3, so three columns. A
    // negative x0 turns into a huge column number, which forEachTile then skips as outside the
    // grid.
    const unsigned c0 = unsigned(r.x0) / Tile::Side, c1 = (unsigned(r.x1) + Tile::Mask) / Tile::Side;
    const unsigned r0 = unsigned(r.y0) / Tile::Side, r1 = (unsigned(r.y1) + Tile::Mask) / Tile::Side;
    return TileSpan{int(c0), int(r0), std::max(1, int(c1) - int(c0)), std::max(1, int(r1) - int(r0))};
}

// The constness of the channel pointer selects the overload, so forEachTile serves reads and
// writes with one body. The unused int only keeps the two call forms alike.
inline DataChannel::TileReadOnly makeCursor(const DataChannel* channel, int)
{
    return DataChannel::TileReadOnly(channel, -1);
}

inline DataChannel::TileReadWrite makeCursor(DataChannel* channel, int checkMode)
{
    return DataChannel::TileReadWrite(channel, -1, checkMode);
}

inline void aim(DataChannel::TileReadOnly& cursor, int tx, int ty, bool) { cursor.switchTo(tx, ty); }

// A tile the body writes whole gets no copy of what it held when shared.
inline void aim(DataChannel::TileReadWrite& cursor, int tx, int ty, bool whole)
{
    if (whole)
        cursor.switchToForOverwrite(tx, ty);
    else
        cursor.switchTo(tx, ty);
}

// Runs one cursor per run of consecutive tile indices over at most threads
// threads (the caller one of them); body copies the part of the rectangle
// inside the tile under the cursor.
template <typename Channel, typename Body>
void forEachTile(Channel* channel, const IRect& r, int checkMode, uint32_t threads, Body body)
{
    const TileSpan s = spanOf(r);
    const uint32_t total = uint32_t(s.cols) * uint32_t(s.rows);
    parallel_for(
        0, total,
        [&](uint32_t from, uint32_t to) {
            // Each job builds its own cursor, so threads share no cursor state, and the cursor is
            // reused for the job's whole run of tiles.
            auto cursor = makeCursor(channel, checkMode);
            for (uint32_t k = from; k < to; ++k) {
                // Tiles are numbered row by row within the span: with 3 columns, k = 4 is the
                // second column of the second row.
                const int tx = s.col0 + int(k % uint32_t(s.cols));
                const int ty = s.row0 + int(k / uint32_t(s.cols));
                if (tx >= channel->tilesX || ty >= channel->tilesY || tx < 0 || ty < 0)
                    continue;
                const IRect square = Tile::square(tx, ty);
                const IRect part = r.intersected(square);
                // Only a tile the rectangle covers completely may be opened for overwriting; in a
                // partly covered one the elements outside the part have to survive.
                aim(cursor, tx, ty, part == square);
                if (!cursor.data())
                    continue;
                if (!part.isEmpty())
                    body(cursor.data(), part);
            }
        },
        1, threads);
}

} // namespace

void getData(const DataChannel& channel, const IRect& rect, void* buffer, unsigned rowStride, uint32_t threads)
{
    if (rect.isEmpty())
        return;
    const size_t es = size_t(channel.elementSize);
    auto* out = static_cast<unsigned char*>(buffer);
    forEachTile(&channel, rect, 0, threads, [&](const unsigned char* tile, const IRect& part) {
        const size_t bytes = size_t(part.width()) * es;
        // Tiles cover disjoint parts of the buffer, so the jobs need no locking. With 2-byte
        // elements, a rectangle starting at x = 10 and a part starting at x = 64, the row's bytes
        // begin 54 * 2 = 108 into the buffer row.
        for (int y = part.y0; y < part.y1; ++y)
            std::memcpy(out + size_t(y - rect.y0) * rowStride + size_t(part.x0 - rect.x0) * es,
                        tile + Tile::elementIndex(part.x0, y) * es, bytes);
    });
}

void setData(DataChannel& channel, const IRect& rect, const void* buffer, unsigned rowStride, uint32_t threads)
{
    if (rect.isEmpty())
        return;
    const size_t es = size_t(channel.elementSize);
    const auto* in = static_cast<const unsigned char*>(buffer);
    forEachTile(&channel, rect, 1, threads, [&](unsigned char* tile, const IRect& part) {
        const size_t bytes = size_t(part.width()) * es;
        for (int y = part.y0; y < part.y1; ++y)
            std::memcpy(tile + Tile::elementIndex(part.x0, y) * es,
                        in + size_t(y - rect.y0) * rowStride + size_t(part.x0 - rect.x0) * es, bytes);
    });
}

// The copy is cut into pieces that each lie in one destination tile and one
// source tile.
void copyRect(DataChannel& dst, const DataChannel& src, const IRect& srcRect, IPoint dstPos)
{
    if (srcRect.isEmpty())
        return;
    const IRect s = srcRect.intersected(src.size.rect());
    if (s.isEmpty())
        return;
    // The offset comes from the unclipped rectangle, so clipping does not shift the picture: with
    // srcRect.x0 = -10 and dstPos.x = 0, dx is 10 and source column 0 lands in column 10.
    const int dx = dstPos.x - srcRect.x0;
    const int dy = dstPos.y - srcRect.y0;
    const IRect d = s.translated(dx, dy).intersected(dst.size.rect());
    if (d.isEmpty())
        return;
    const size_t des = size_t(dst.elementSize), ses = size_t(src.elementSize);

    DataChannel::TileReadWrite writer(&dst, -1, 0);
    DataChannel::TileReadOnly reader(&src, -1);
    for (int ty = Tile::indexOf(d.y0); ty <= Tile::indexOf(d.y1 - 1); ++ty)
        for (int tx = Tile::indexOf(d.x0); tx <= Tile::indexOf(d.x1 - 1); ++tx) {
            const IRect dstTile = Tile::square(tx, ty).intersected(d);
            const IRect srcPart = dstTile.translated(-dx, -dy);
            // A destination tile can straddle two source tiles in each direction. With dx = 10,
            // destination columns 64 to 127 come from source columns 54 to 117, which split into
            // 54 to 63 and 64 to 117.
            for (int sy = Tile::indexOf(srcPart.y0); sy <= Tile::indexOf(srcPart.y1 - 1); ++sy)
                for (int sx = Tile::indexOf(srcPart.x0); sx <= Tile::indexOf(srcPart.x1 - 1); ++sx) {
                    const IRect q =
                        Tile::square(sx, sy).intersected(srcPart); // source piece
                    if (q.isEmpty())
                        continue;
                    const IRect p = q.translated(dx, dy); // destination piece
                    const int dn = ty * dst.tilesX + tx;
                    const int sn = sy * src.tilesX + sx;
                    // A piece lies within one tile on each side, so a full 64 x 64 piece means
                    // that both tiles are covered whole and line up.
                    if (p.width() == Tile::Side && p.height() == Tile::Side && des == ses) {
                        // The cursor leaves its current tile before the channel's tile entry is
                        // replaced, and is aimed afresh for the next piece.
                        writer.switchTo(-1);
                        dst.shareTile(dn, &src, sn);
                        continue;
                    }
                    writer.switchTo(dn);
                    reader.switchTo(sn);
                    if (!writer.data() || !reader.data())
                        continue;
                    unsigned char* out = writer.data() + Tile::elementIndex(p.x0, p.y0) * des;
                    // A uniform source tile holds one repeated value, so that value is converted
                    // once and filled in, instead of converting up to 4096 elements.
                    if (reader.tile()->stateNow() == Tile::StateUniform) {
                        unsigned char value[256] = {}, converted[256] = {};
                        reader.uniformValue(value);
                        const void* fill = value;
                        if (dst.type != src.type) {
                            convertMemory(converted, value, dst.type, src.type, 1);
                            fill = converted;
                        }
                        fillMemoryRect(out, fill, unsigned(des), unsigned(p.width()), p.height(),
                                       int(Tile::Side * des));
                    } else {
                        const unsigned char* in = reader.data() + Tile::elementIndex(q.x0, q.y0) * ses;
                        convertMemoryStrided(out, in, dst.type, src.type, p.width(), p.height(), int(des), int(ses),
                                             int(Tile::Side * des), int(Tile::Side * ses));
                    }
                }
        }
}

} // namespace DataStorage
} // namespace Vorla
