/*
 * Moves pixels through a colour processing into tiled channels. For channel sources, samples are
 * gathered from the tiles into an interleaved run, converted into a second run and scattered into
 * the destination tiles; convertTiles cuts the area along destination tile edges and hands each
 * part to convertTilesHere, on this thread or on the pool. processIntoChannels starts from pixels
 * that are already interleaved, so it only converts and scatters. The run buffers belong to the
 * thread or the call, so parts converted at once do not share them.
 */
#include "datastorage/TileConversion.h"

#include "datastorage/ColorProcessingFactory.h"
#include "datastorage/FormatCodes.h"
#include "datastorage/PixelPacking.h"
#include "datastorage/ScratchBuffers.h"
#include "datastorage/Tile.h"
#include "kernel/JobsPool.h"

#include <algorithm>

#include <vector>

namespace Vorla {
namespace DataStorage {
namespace Transfer {

CMM::cProcessing::ptr_t transferProcessing(const PixelFormat& source, const CMM::cProfile::ptr_t& sourceProfile,
                                           const PixelFormat& target, const CMM::cProfile::ptr_t& targetProfile)
{
    // The storage's copies use the colour manager's defaults for every option.
    return createProcessing(source, sourceProfile, target, targetProfile, XFormOptions());
}

bool transferRects(const IRect& srcRect, IPoint pos, const IRect& srcBounds, const IRect& dstBounds, IRect& src,
                   IRect& dst)
{
    const int dx = pos.x - srcRect.x0, dy = pos.y - srcRect.y0;
    // Example: srcRect (10,10)-(50,50), pos (0,0), source bounds 40 x 40, destination bounds 20 x
    // 100. Clipping gives (10,10)-(40,40), the move by -10 gives (0,0)-(30,30), and the second
    // clip leaves dst (0,0)-(20,30).
    dst = srcRect.intersected(srcBounds).translated(dx, dy).intersected(dstBounds);
    // Derived back from dst, so a cut on either side shortens both rectangles alike; in the
    // example src is (10,10)-(30,40).
    src = dst.translated(-dx, -dy);
    return !dst.isEmpty();
}

namespace {

void convertTilesHere(const CMM::cProcessing& processing, const DataChannel* const* sources, const IRect& srcRect,
                      IPoint dstPos, const PieceChannel& destination)
{
    if (srcRect.isEmpty() || !sources)
        return;
    const PixelFormat in = fromCMMFormat(processing.inputFormat());
    const PixelFormat out = fromCMMFormat(processing.outputFormat());
    if (in.count <= 0 || out.count <= 0)
        return;

    // The source channels by non-placeholder entry; all share one grid.
    const DataChannel* src[PixelFormat::MaxEntries] = {};
    // Counts real entries only: for a layout of entry, placeholder, entry, the third entry reads
    // sources[1]. The whole list is checked before the first write, so a bad source leaves the
    // destination untouched.
    int sourceCount = 0;
    int tilesX = 0;
    for (int i = 0; i < in.count; ++i) {
        if (in.entries[i].id == ChannelId_Placeholder)
            continue;
        const DataChannel* ch = sources[sourceCount];
        // Packing copies samples as they are: the types must agree.
        if (!ch || ch->type != in.entries[i].type)
            return;
        tilesX = ch->tilesX;
        src[sourceCount++] = ch;
    }
    // Still 0 when the input layout holds nothing but placeholders: there is no grid to walk.
    if (tilesX == 0)
        return;

    // One tile of pixels is enough for each run, because a piece never reaches beyond one source
    // tile.
    unsigned char* packed = threadScratchBuffer(uint64_t(in.pixelSize) * Tile::Elements, true);
    unsigned char* converted = threadScratchBuffer2(uint64_t(out.pixelSize) * Tile::Elements, true);
    const int dx = dstPos.x - srcRect.x0, dy = dstPos.y - srcRect.y0;

    DataChannel::TileReadOnly readers[PixelFormat::MaxEntries];
    for (int k = 0; k < sourceCount; ++k)
        readers[k].reset(src[k]);

    // Right and bottom edges are exclusive, hence the -1: an area ending at 128 has its last tile
    // at indexOf(127) = 1, not 2.
    for (int sy = Tile::indexOf(srcRect.y0); sy <= Tile::indexOf(srcRect.y1 - 1); ++sy) {
        for (int sx = Tile::indexOf(srcRect.x0); sx <= Tile::indexOf(srcRect.x1 - 1); ++sx) {
            const IRect sourcePart = srcRect.intersected(Tile::square(sx, sy));
            if (sourcePart.isEmpty())
                continue;
            // Placeholders count as uniform.
            bool uniform = true;
            // The loop must not stop at the first non-uniform tile, since each reader has to be
            // moved to this tile before packing. Only a settled uniform state counts; a tile whose
            // test is pending takes the per-pixel path.
            for (int k = 0; k < sourceCount; ++k) {
                readers[k].switchTo(sy * tilesX + sx);
                uniform = uniform && readers[k].tile() && readers[k].tile()->stateNow() == Tile::StateUniform;
            }
            if (uniform) {
                // Any element would do, so element 0 is converted once and the result serves every
                // destination piece of this source tile.
                packPixels(packed, readers, in, 0, 1);
                processing.process(packed, converted, 1);
            }

            // Unless the shift is a multiple of 64, one source tile straddles several destination
            // tiles. With dx = 10, columns 0-64 land on 10-74 and split into pieces 10-64 and
            // 64-74.
            const IRect destPart = sourcePart.translated(dx, dy);
            for (int ty = Tile::indexOf(destPart.y0); ty <= Tile::indexOf(destPart.y1 - 1); ++ty) {
                for (int tx = Tile::indexOf(destPart.x0); tx <= Tile::indexOf(destPart.x1 - 1); ++tx) {
                    const IRect piece = destPart.intersected(Tile::square(tx, ty));
                    if (piece.isEmpty())
                        continue;
                    if (uniform) {
                        for (int j = 0; j < out.count; ++j) {
                            const ChannelId id = out.entries[j].id;
                            if (id == ChannelId_Placeholder)
                                continue;
                            DataChannel* ch = destination(piece, id);
                            if (ch && ch->type == out.entries[j].type)
                                ch->fillRect(piece, converted + out.offsets[j]);
                        }
                        continue;
                    }
                    // Declared inside the loop, so the write cursors end with their piece, before
                    // the next destination tile is opened.
                    DataChannel::TileReadWrite writers[PixelFormat::MaxEntries];
                    for (int j = 0, k = 0; j < out.count; ++j) {
                        const ChannelId id = out.entries[j].id;
                        if (id == ChannelId_Placeholder)
                            continue;
                        DataChannel* ch = destination(piece, id);
                        if (ch && ch->type == out.entries[j].type)
                            writers[k] = DataChannel::TileReadWrite(ch, ty * ch->tilesX + tx, 0);
                        // Advances even when the channel is absent or of another type: writers are
                        // matched to non-placeholder entries by position, and a skipped one must
                        // keep its slot.
                        ++k;
                    }
                    const IRect from = piece.translated(-dx, -dy);
                    const int w = piece.width(), h = piece.height();
                    // The same pixels sit at different places in the two tiles: with dx = 10, the
                    // piece at columns 64-74 is read from column 54 and written from column 0.
                    const int si = int(Tile::elementIndex(from)), di = int(Tile::elementIndex(piece));
                    // A piece 64 wide inside one source tile and one destination tile starts at
                    // column 0 in both, so its rows follow each other without gaps.
                    if (w == Tile::Side) {
                        // Whole tile rows on both sides: one run.
                        packPixels(packed, readers, in, si, Tile::Side * h);
                        processing.process(packed, converted, Tile::Side * h);
                        unpackPixels(writers, converted, out, di, Tile::Side * h);
                    } else {
                        // Rows are 64 elements apart in the tile but only w pixels apart in the
                        // run, which lets the whole piece be converted in one call.
                        for (int r = 0; r < h; ++r)
                            packPixels(packed + size_t(r) * size_t(w) * size_t(in.pixelSize), readers, in,
                                       si + Tile::Side * r, w);
                        processing.process(packed, converted, w * h);
                        for (int r = 0; r < h; ++r)
                            unpackPixels(writers, converted + size_t(r) * size_t(w) * size_t(out.pixelSize), out,
                                         di + Tile::Side * r, w);
                    }
                }
            }
        }
    }
}

} // namespace

void convertTiles(const CMM::cProcessing& processing, const DataChannel* const* sources, const IRect& srcRect,
                  IPoint dstPos, const PieceChannel& destination, uint32_t workers)
{
    if (srcRect.isEmpty() || !sources)
        return;
    // Pieces of up to PieceTiles destination tiles of one tile row: no two
    // pieces write one tile. Threads take them in turn as they come free, so
    // a thread slowed down (its core shared with other work) takes fewer
    // instead of the others waiting for its share.
    constexpr int PieceTiles = 8;
    const int dx = dstPos.x - srcRect.x0, dy = dstPos.y - srcRect.y0;
    const int row0 = Tile::indexOf(dstPos.y), rows = Tile::indexOf(dstPos.y + srcRect.height() - 1) - row0 + 1;
    // Counted on the destination grid: a width of 10 placed at x = 60 ends at 69 and touches two
    // columns.
    const int col0 = Tile::indexOf(dstPos.x), cols = Tile::indexOf(dstPos.x + srcRect.width() - 1) - col0 + 1;
    // Rounded up: 20 columns make 3 pieces, the last one only partly filled.
    const int piecesPerRow = (cols + PieceTiles - 1) / PieceTiles;
    const int pieces = rows * piecesPerRow;
    if (workers == 1 || pieces < 2) {
        convertTilesHere(processing, sources, srcRect, dstPos, destination);
        return;
    }
    parallel_for_pieces(
        0, uint32_t(pieces),
        [&](uint32_t from, uint32_t to) {
            for (uint32_t k = from; k < to; ++k) {
                // With 3 pieces to a row, piece 7 is the second one of the third row: row0 + 2,
                // col0 + 8.
                const int row = row0 + int(k) / piecesPerRow;
                const int col = col0 + (int(k) % piecesPerRow) * PieceTiles;
                const IRect tiles(Tile::Side * col, Tile::Side * row, Tile::Side * (col + PieceTiles),
                                  Tile::Side * (row + 1));
                // The clip trims the parts of the piece that stick out past the area at its edges.
                // Two pieces may read the same source tile, each converting its own share.
                const IRect part = tiles.translated(-dx, -dy).intersected(srcRect);
                if (!part.isEmpty())
                    convertTilesHere(processing, sources, part, IPoint(part.x0 + dx, part.y0 + dy), destination);
            }
        },
        1, workers);
}

void processIntoChannels(const CMM::cProcessing& processing, const IRect& rect, ISize size, const void* buffer,
                         unsigned stride, const std::function<DataChannel*(ChannelId id)>& destination)
{
    const IRect r = rect.intersected(size.rect());
    if (r.isEmpty() || !buffer)
        return;
    const PixelFormat in = fromCMMFormat(processing.inputFormat());
    const PixelFormat out = fromCMMFormat(processing.outputFormat());
    if (in.count <= 0 || out.count <= 0)
        return;
    const size_t inPixel = size_t(in.pixelSize);
    // Packed rows are as wide as the unclipped rect, since that is what the buffer holds.
    const size_t rowStride = stride ? size_t(stride) : size_t(rect.width()) * inPixel;
    const auto* pixels = static_cast<const unsigned char*>(buffer);
    // A part lies within one tile, so a row never exceeds 64 output pixels.
    std::vector<unsigned char> row(size_t(Tile::Side) * size_t(out.pixelSize));

    for (int ty = Tile::indexOf(r.y0); ty <= Tile::indexOf(r.y1 - 1); ++ty) {
        for (int tx = Tile::indexOf(r.x0); tx <= Tile::indexOf(r.x1 - 1); ++tx) {
            const IRect part = r.intersected(Tile::square(tx, ty));
            DataChannel::TileReadWrite writers[PixelFormat::MaxEntries];
            for (int j = 0, k = 0; j < out.count; ++j) {
                const ChannelId id = out.entries[j].id;
                if (id == ChannelId_Placeholder)
                    continue;
                DataChannel* ch = destination(id);
                if (ch && ch->type == out.entries[j].type)
                    writers[k] = DataChannel::TileReadWrite(ch, ty * ch->tilesX + tx, 1);
                ++k;
            }
            const int w = part.width();
            for (int y = part.y0; y < part.y1; ++y) {
                // Offsets count from rect, not from the clipped r: with rect.x0 = -5, column 0 is
                // read five pixels into the buffer row.
                processing.process(pixels + size_t(y - rect.y0) * rowStride + size_t(part.x0 - rect.x0) * inPixel,
                                   row.data(), w);
                // A part starting at (3, 70) begins at element 6 * 64 + 3 = 387, its next row at
                // 451.
                unpackPixels(writers, row.data(), out, int(Tile::elementIndex(part)) + Tile::Side * (y - part.y0), w);
            }
        }
    }
}

} // namespace Transfer
} // namespace DataStorage
} // namespace Vorla
