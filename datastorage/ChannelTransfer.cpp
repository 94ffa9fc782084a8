#include "datastorage/ChannelTransfer.h"

#include "datastorage/Conversion.h"
#include "datastorage/Fill.h"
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
    const unsigned c0 = unsigned(r.x0) / 64, c1 = (unsigned(r.x1) + 63) / 64;
    const unsigned r0 = unsigned(r.y0) / 64, r1 = (unsigned(r.y1) + 63) / 64;
    return TileSpan{int(c0), int(r0), std::max(1, int(c1) - int(c0)), std::max(1, int(r1) - int(r0))};
}

inline DataChannel::TileReadOnly makeCursor(const DataChannel* channel, int)
{
    return DataChannel::TileReadOnly(channel, -1);
}

inline DataChannel::TileReadWrite makeCursor(DataChannel* channel, int checkMode)
{
    return DataChannel::TileReadWrite(channel, -1, checkMode);
}

// Runs one cursor per run of consecutive tile indices over the calling
// thread and at most two pool workers; body copies the part of the
// rectangle inside the tile under the cursor.
template <typename Channel, typename Body>
void forEachTile(Channel* channel, const IRect& r, int checkMode, Body body)
{
    const TileSpan s = spanOf(r);
    const uint32_t total = uint32_t(s.cols) * uint32_t(s.rows);
    parallel_for(
        0, total,
        [&](uint32_t from, uint32_t to) {
            auto cursor = makeCursor(channel, checkMode);
            for (uint32_t k = from; k < to; ++k) {
                const int tx = s.col0 + int(k % uint32_t(s.cols));
                const int ty = s.row0 + int(k / uint32_t(s.cols));
                if (tx >= channel->tilesX || ty >= channel->tilesY || tx < 0 || ty < 0)
                    continue;
                cursor.switchTo(tx, ty);
                if (!cursor.data())
                    continue;
                const IRect part = r.intersected(IRect(tx * 64, ty * 64, tx * 64 + 64, ty * 64 + 64));
                if (!part.isEmpty())
                    body(cursor.data(), part);
            }
        },
        1, 3);
}

} // namespace

void getData(const DataChannel& channel, const IRect& rect, void* buffer, unsigned rowStride)
{
    if (rect.isEmpty())
        return;
    const size_t es = size_t(channel.elementSize);
    auto* out = static_cast<unsigned char*>(buffer);
    forEachTile(&channel, rect, 0, [&](const unsigned char* tile, const IRect& part) {
        const size_t bytes = size_t(part.width()) * es;
        for (int y = part.y0; y < part.y1; ++y)
            std::memcpy(out + size_t(y - rect.y0) * rowStride + size_t(part.x0 - rect.x0) * es,
                        tile + (size_t(y & 63) * 64 + size_t(part.x0 & 63)) * es, bytes);
    });
}

void setData(DataChannel& channel, const IRect& rect, const void* buffer, unsigned rowStride)
{
    if (rect.isEmpty())
        return;
    const size_t es = size_t(channel.elementSize);
    const auto* in = static_cast<const unsigned char*>(buffer);
    forEachTile(&channel, rect, 1, [&](unsigned char* tile, const IRect& part) {
        const size_t bytes = size_t(part.width()) * es;
        for (int y = part.y0; y < part.y1; ++y)
            std::memcpy(tile + (size_t(y & 63) * 64 + size_t(part.x0 & 63)) * es,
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
    const int dx = dstPos.x - srcRect.x0;
    const int dy = dstPos.y - srcRect.y0;
    const IRect d = s.translated(dx, dy).intersected(dst.size.rect());
    if (d.isEmpty())
        return;
    const size_t des = size_t(dst.elementSize), ses = size_t(src.elementSize);

    DataChannel::TileReadWrite writer(&dst, -1, 0);
    DataChannel::TileReadOnly reader(&src, -1);
    for (int ty = d.y0 >> 6; ty <= (d.y1 - 1) >> 6; ++ty)
        for (int tx = d.x0 >> 6; tx <= (d.x1 - 1) >> 6; ++tx) {
            const IRect dstTile = IRect(tx * 64, ty * 64, tx * 64 + 64, ty * 64 + 64).intersected(d);
            const IRect srcPart = dstTile.translated(-dx, -dy);
            for (int sy = srcPart.y0 >> 6; sy <= (srcPart.y1 - 1) >> 6; ++sy)
                for (int sx = srcPart.x0 >> 6; sx <= (srcPart.x1 - 1) >> 6; ++sx) {
                    const IRect q =
                        IRect(sx * 64, sy * 64, sx * 64 + 64, sy * 64 + 64).intersected(srcPart); // source piece
                    if (q.isEmpty())
                        continue;
                    const IRect p = q.translated(dx, dy); // destination piece
                    const int dn = ty * dst.tilesX + tx;
                    const int sn = sy * src.tilesX + sx;
                    if (p.width() == 64 && p.height() == 64 && des == ses) {
                        writer.switchTo(-1);
                        dst.shareTile(dn, &src, sn);
                        continue;
                    }
                    writer.switchTo(dn);
                    reader.switchTo(sn);
                    if (!writer.data() || !reader.data())
                        continue;
                    unsigned char* out = writer.data() + (size_t(p.y0 & 63) * 64 + size_t(p.x0 & 63)) * des;
                    if (reader.tile()->stateNow() == Tile::StateUniform) {
                        unsigned char value[256] = {}, converted[256] = {};
                        reader.uniformValue(value);
                        const void* fill = value;
                        if (dst.type != src.type) {
                            convertMemory(converted, value, dst.type, src.type, 1);
                            fill = converted;
                        }
                        fillMemoryRect(out, fill, unsigned(des), unsigned(p.width()), p.height(), int(64 * des));
                    } else {
                        const unsigned char* in = reader.data() + (size_t(q.y0 & 63) * 64 + size_t(q.x0 & 63)) * ses;
                        convertMemoryStrided(out, in, dst.type, src.type, p.width(), p.height(), int(des), int(ses),
                                             int(64 * des), int(64 * ses));
                    }
                }
        }
}

} // namespace DataStorage
} // namespace Vorla
