/*
 * Moves rectangles of interleaved pixels in and out of a plane's tiled channels, converting each
 * component between the buffer's sample type and the channel's. Both directions clip the request
 * to the plane, look up the format's channels once, and then visit the tiles in parallel by tile
 * row, so two workers of one call do not meet in the same tile. Buffer offsets come from the
 * unclipped request, tile positions from the clipped one. Reads go through tileToComponent, while
 * writes gather a component into packed rows before converting it.
 */
#include "datastorage/PlaneTransfer.h"

#include "datastorage/Conversion.h"
#include "datastorage/Fill.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/Tile.h"
#include "kernel/JobsPool.h"

#include <cstring>

namespace Vorla {
namespace DataStorage {

namespace {

// The buffer side of a transfer: where pixel (x, y) of the requested
// rectangle lives.
struct BufferLayout {
    // Kept unclipped, because the buffer's first pixel belongs to this corner even when the corner
    // lies outside the plane.
    IRect requested;
    size_t stride;
    size_t pixelSize;

    size_t offsetOf(int x, int y) const
    {
        // With requested starting at (10, 20), a stride of 400 and 4-byte pixels, pixel (12, 21)
        // lies at 1 * 400 + 2 * 4 = 408. The pixel must not lie left of or above the corner, since
        // the differences are cast to an unsigned type.
        return size_t(y - requested.y0) * stride + size_t(x - requested.x0) * pixelSize;
    }
};

BufferLayout layoutFor(const IRect& rect, unsigned stride, const PixelFormat& format)
{
    const size_t pixelSize = size_t(format.pixelSize);
    return BufferLayout{rect, stride ? size_t(stride) : size_t(rect.width()) * pixelSize, pixelSize};
}

// Runs body(tx, ty, part) for every tile of r (inside the plane), the tile
// rows spread over the whole worker pool.
template <typename Body> void forEachTileByRows(const IRect& r, Body body)
{
    // r must not be empty, which both callers check first. Its right and bottom edges are
    // exclusive, hence the - 1: with 64-pixel tiles, y0 = 60 and y1 = 128 cover tile rows 0 and 1,
    // not 2.
    const int row0 = Tile::indexOf(r.y0);
    const int rows = Tile::indexOf(r.y1 - 1) - row0 + 1;
    const int col0 = Tile::indexOf(r.x0), col1 = Tile::indexOf(r.x1 - 1);
    parallel_for(
        0, uint32_t(rows),
        [&](uint32_t from, uint32_t to) {
            for (uint32_t k = from; k < to; ++k) {
                const int ty = row0 + int(k);
                for (int tx = col0; tx <= col1; ++tx)
                    body(tx, ty, r.intersected(Tile::square(tx, ty)));
            }
        },
        1, 0);
}

// Copies one component of width x height interleaved pixels into packed
// rows of width elements.
template <typename T>
void gatherAs(unsigned char* dst, const unsigned char* src, int width, int height, size_t pixelStride, size_t rowStride)
{
    // dst must be aligned for T. src need not be, because a component can start at any byte of a
    // pixel; memcpy copes with that.
    T* out = reinterpret_cast<T*>(dst);
    for (int r = 0; r < height; ++r) {
        const unsigned char* row = src + size_t(r) * rowStride;
        for (int x = 0; x < width; ++x)
            std::memcpy(out++, row + size_t(x) * pixelStride, sizeof(T));
    }
}

// Chooses the copy by element width alone, since the bits move unchanged. Any other width returns
// false with dst untouched, and the caller then converts straight from the interleaved pixels.
bool gatherComponent(unsigned char* dst, const unsigned char* src, int elementSize, int width, int height,
                     size_t pixelStride, size_t rowStride)
{
    switch (elementSize) {
    case 1:
        gatherAs<uint8_t>(dst, src, width, height, pixelStride, rowStride);
        return true;
    case 2:
        gatherAs<uint16_t>(dst, src, width, height, pixelStride, rowStride);
        return true;
    case 4:
        gatherAs<uint32_t>(dst, src, width, height, pixelStride, rowStride);
        return true;
    case 8:
        gatherAs<uint64_t>(dst, src, width, height, pixelStride, rowStride);
        return true;
    default:
        return false;
    }
}

} // namespace

namespace Transfer {

void tileToComponent(const DataChannel::TileReadOnly& cursor, int index, void* dst, ChannelType type, int width,
                     int height, int pixelStride, int rowStride)
{
    const DataChannel* ch = cursor.channel();
    if (!cursor.data() || !ch)
        return;
    const int es = ch->elementSize;
    // index matters only in this branch: the elements of a uniform tile are all equal, so the fill
    // below needs no offset.
    if (cursor.tile()->stateNow() != Tile::StateUniform) {
        convertMemoryStrided(dst, cursor.data() + size_t(index) * size_t(es), type, ch->type, width, height,
                             pixelStride, es, rowStride, Tile::Side * es);
        return;
    }
    // Room for one converted element, checked before the conversion writes to it. If type is too
    // large or the conversion is refused, dst keeps its bytes.
    alignas(8) unsigned char value[256];
    const void* fill = cursor.data(); // every element of a uniform tile holds the value
    if (type != ch->type) {
        if (elementSizeOf(type) > int(sizeof value) || !convertMemory(value, cursor.data(), type, ch->type, 1))
            return;
        fill = value;
    }
    fillMemoryRectStrided(dst, fill, unsigned(elementSizeOf(type)), width, height, pixelStride, rowStride);
}

bool opaqueValue(ChannelType type, void* out)
{
    const uint8_t full = 255;
    // The size test comes first so that the conversion cannot write beyond the 8 bytes of out.
    return elementSizeOf(type) <= 8 && convertMemory(out, &full, type, ChannelType_UInt8, 1);
}

} // namespace Transfer

template <>
void tGetData<PixelPlane>(const PixelPlane& plane, const IRect& rect, void* buffer, unsigned stride,
                          const PixelFormat& format)
{
    const IRect r = rect.intersected(plane.planeSize().rect());
    if (r.isEmpty() || !buffer || format.count <= 0)
        return;
    // Takes rect, not r: for a request starting at x = -10 with 4-byte pixels, the plane's column
    // 0 lands 40 bytes into each buffer row.
    const BufferLayout layout = layoutFor(rect, stride, format);
    auto* out = static_cast<unsigned char*>(buffer);

    // Per entry: the channel (kept alive for the call) or, for a missing
    // alpha channel, the opaque value in the entry's type.
    DataChannel::ptr_t channels[PixelFormat::MaxEntries];
    alignas(8) unsigned char opaque[PixelFormat::MaxEntries][8];
    bool fillOpaque[PixelFormat::MaxEntries] = {};
    for (int i = 0; i < format.count; ++i) {
        const ChannelId id = format.entries[i].id;
        if (id == ChannelId_Placeholder)
            continue;
        // The reference makes the channel shared, so a writer calling channelForWrite meanwhile
        // gets a copy, and this read goes on with the channel it started from.
        channels[i] = plane.channelRef(id);
        if (!channels[i] && id == ChannelId_Alpha)
            fillOpaque[i] = Transfer::opaqueValue(format.entries[i].type, opaque[i]);
    }

    forEachTileByRows(r, [&](int tx, int ty, const IRect& part) {
        unsigned char* pixels = out + layout.offsetOf(part.x0, part.y0);
        const int w = part.width(), h = part.height();
        const int pixelStride = int(layout.pixelSize), rowStride = int(layout.stride);
        for (int i = 0; i < format.count; ++i) {
            const ChannelType type = format.entries[i].type;
            unsigned char* dst = pixels + format.offsets[i];
            const DataChannel* ch = channels[i].get();
            if (!ch) {
                if (fillOpaque[i])
                    fillMemoryRectStrided(dst, opaque[i], unsigned(elementSizeOf(type)), w, h, pixelStride, rowStride);
                continue;
            }
            // Tiles are numbered row by row: with tilesX = 5, tile (2, 3) has index 3 * 5 + 2 =
            // 17.
            const DataChannel::TileReadOnly cursor(ch, ty * ch->tilesX + tx);
            Transfer::tileToComponent(cursor, int(Tile::elementIndex(part)), dst, type, w, h, pixelStride, rowStride);
        }
    });
}

template <>
void tSetData<PixelPlane>(PixelPlane& plane, const IRect& rect, const void* buffer, unsigned stride,
                          const PixelFormat& format)
{
    const IRect r = rect.intersected(plane.planeSize().rect());
    if (r.isEmpty() || !buffer || format.count <= 0)
        return;
    const BufferLayout layout = layoutFor(rect, stride, format);
    const auto* in = static_cast<const unsigned char*>(buffer);

    bool present[PixelFormat::MaxEntries] = {};
    for (int i = 0; i < format.count; ++i)
        present[i] = format.entries[i].id != ChannelId_Placeholder && plane.hasChannel(format.entries[i].id);

    forEachTileByRows(r, [&](int tx, int ty, const IRect& part) {
        const unsigned char* pixels = in + layout.offsetOf(part.x0, part.y0);
        for (int i = 0; i < format.count; ++i) {
            if (!present[i])
                continue;
            // The first worker to get here detaches a shared channel (under
            // the plane's lock); the others then find it private.
            DataChannel* ch = plane.channelForWrite(format.entries[i].id);
            // present was filled before the workers started, so the pointer is tested again here.
            if (!ch)
                continue;
            DataChannel::TileReadWrite cursor(ch, ty * ch->tilesX + tx, 1);
            if (!cursor.data())
                continue;
            const int es = ch->elementSize;
            const ChannelType type = format.entries[i].type;
            const int w = part.width(), h = part.height();
            unsigned char* tile = cursor.data() + Tile::elementIndex(part) * size_t(es);
            const unsigned char* component = pixels + format.offsets[i];
            // The component is gathered into packed rows first, so that the
            // conversion runs over contiguous samples (whole tiles at once).
            alignas(16) unsigned char packed[Tile::Elements * 8];
            const int inSize = elementSizeOf(type);
            // An 8-bit RGB component has inSize 1 and pixelSize 3 and is gathered. A lone 8-bit
            // component has both at 1, is already contiguous, and is converted straight from the
            // buffer. The source row distance follows the choice: w * inSize for packed rows, the
            // layout's stride for buffer rows.
            if (size_t(inSize) != layout.pixelSize
                && gatherComponent(packed, component, inSize, w, h, layout.pixelSize, layout.stride))
                convertMemoryStrided(tile, packed, ch->type, type, w, h, es, inSize, Tile::Side * es, w * inSize);
            else
                convertMemoryStrided(tile, component, ch->type, type, w, h, es, int(layout.pixelSize), Tile::Side * es,
                                     int(layout.stride));
        }
    });
}

} // namespace DataStorage
} // namespace Vorla
