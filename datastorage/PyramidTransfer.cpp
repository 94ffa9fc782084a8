// Pixels into a pyramid's level 0 (plain and colour-converting copies from
// a plane) and out of any level (interleaved pixels, palette colours).

#include "datastorage/ChannelTransfer.h"
#include "datastorage/DataPyramid.h"
#include "datastorage/Fill.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/PlaneTransfer.h"
#include "datastorage/SpinLock.h"
#include "datastorage/Tile.h"
#include "datastorage/TileConversion.h"

namespace Vorla {
namespace DataStorage {

namespace {

// Calls body(tx, ty, part) for every tile of r, row by row.
template <typename Body> void forEachTile(const IRect& r, Body body)
{
    // The right and bottom edges are exclusive, so the last tile is the one holding pixel x1 - 1
    // or y1 - 1; using x1 itself would visit one tile too many when r ends on a tile border. r
    // must not be empty.
    for (int ty = Tile::indexOf(r.y0); ty <= Tile::indexOf(r.y1 - 1); ++ty)
        for (int tx = Tile::indexOf(r.x0); tx <= Tile::indexOf(r.x1 - 1); ++tx)
            body(tx, ty, r.intersected(Tile::square(tx, ty)));
}

} // namespace

DataChannel::ptr_t DataPyramid::Level::channelRef(ChannelId id) const
{
    if (id < 0 || id >= SlotCount)
        return DataChannel::ptr_t();
    // Only the copy of the pointer happens under the spin lock; callers then work on their own
    // reference without holding it.
    SpinGuard guard(m_lock);
    return channels[id];
}

// Writes the level's channels as interleaved pixels. The buffer stands for the whole of rect as
// requested, so pixels cut off by the clipping keep their old bytes.
void DataPyramid::Level::getPixels(const IRect& rect, void* buffer, int stride, const PixelFormat& format)
{
    const IRect r = clipped(rect);
    if (r.isEmpty() || !buffer || format.count <= 0)
        return;
    const ptrdiff_t pixelSize = format.pixelSize;
    // A stride of 0 means tightly packed rows, measured on the requested width and not the clipped
    // one: 100 pixels of 4 bytes give 400.
    const ptrdiff_t rowStride = stride ? stride : ptrdiff_t(rect.width()) * pixelSize;
    auto* out = static_cast<unsigned char*>(buffer);

    alignas(8) unsigned char opaque[8];
    const bool hasAlpha = hasChannel(ChannelId_Alpha);

    forEachTile(r, [&](int tx, int ty, const IRect& part) {
        // Offsets count from the requested corner. If rect starts at x = -10 and is clipped to 0,
        // the first 4-byte pixel written lies at byte 40 of its row.
        unsigned char* pixels
            = out + ptrdiff_t(part.y0 - rect.y0) * rowStride + ptrdiff_t(part.x0 - rect.x0) * pixelSize;
        for (int i = 0; i < format.count; ++i) {
            const ChannelId id = format.entries[i].id;
            const ChannelType type = format.entries[i].type;
            // The bytes of a skipped entry stay as the caller left them.
            if (id == ChannelId_Placeholder || id > 16)
                continue;
            unsigned char* dst = pixels + format.offsets[i];
            // A level without alpha reads as fully opaque. When the type has no opaque value, the
            // component is left unwritten.
            if (id == ChannelId_Alpha && !hasAlpha) {
                if (Transfer::opaqueValue(type, opaque))
                    fillMemoryRectStrided(dst, opaque, unsigned(elementSizeOf(type)), part.width(), part.height(),
                                          int(pixelSize), int(rowStride));
                continue;
            }
            if (!hasChannel(id))
                continue;
            // Runs before the channel is fetched and its tile opened, so that the copy below sees
            // whatever this call changes in the part.
            update(part, id);
            const DataChannel::ptr_t ch = channelRef(id);
            if (!ch)
                continue;
            // Tiles are numbered row by row: with 5 tiles across, tile (2, 3) is number 3 x 5 + 2
            // = 17.
            const DataChannel::TileReadOnly cursor(ch.get(), ty * ch->tilesX + tx);
            Transfer::tileToComponent(cursor, int(Tile::elementIndex(part)), dst, type, part.width(), part.height(),
                                      int(pixelSize), int(rowStride));
        }
    });
}

void DataPyramid::Level::getPaletteColors(const IRect& rect, uint32_t* buffer, int stride, const DataPalette* palette)
{
    const IRect r = clipped(rect);
    if (r.isEmpty() || !buffer || !palette)
        return;
    // The stride counts bytes although the buffer points to 32-bit colours; 0 gives 4 bytes for
    // each requested pixel.
    const ptrdiff_t rowStride = stride ? stride : ptrdiff_t(rect.width()) * 4;
    auto* out = reinterpret_cast<unsigned char*>(buffer);

    forEachTile(r, [&](int tx, int ty, const IRect& part) {
        update(part, ChannelId_Index);
        const DataChannel::ptr_t ch = channelRef(ChannelId_Index);
        // Leaves only this tile's call, so the walk goes on with the next tile and the pixels of
        // this one stay untouched.
        if (!ch || ch->type != ChannelType_UInt8)
            return;
        const DataChannel::TileReadOnly cursor(ch.get(), ty * ch->tilesX + tx);
        if (!cursor.data())
            return;
        unsigned char* pixels = out + ptrdiff_t(part.y0 - rect.y0) * rowStride + ptrdiff_t(part.x0 - rect.x0) * 4;
        // An 8-bit index always lies inside the 256-entry table.
        if (cursor.tile()->stateNow() == Tile::StateUniform) {
            // In a uniform tile the first element speaks for all, so one palette lookup fills the
            // whole part.
            fillMemoryRect(pixels, &palette->colors[cursor.data()[0]], 4, unsigned(part.width()), part.height(),
                           int(rowStride));
            return;
        }
        // Source rows are Tile::Side elements apart even when the part is narrower, while output
        // rows follow rowStride.
        const unsigned char* indices = cursor.data() + int(Tile::elementIndex(part));
        for (int y = 0; y < part.height(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(pixels + ptrdiff_t(y) * rowStride);
            for (int x = 0; x < part.width(); ++x)
                row[x] = palette->colors[indices[Tile::Side * y + x]];
        }
    });
}

void DataPyramid::copyChannels(const PixelPlane& plane, uint32_t mask, const IRect& srcRect, IPoint pos)
{
    expectNoOtherRestructurer();
    if (m_levels.empty())
        return;
    Level& level0 = m_levels[0];
    const ISize planeSize = plane.planeSize();
    const ChannelType planeType = plane.channelType(0);
    const CMM::cProfile::ptr_t planeProfile = plane.profile();
    const DataPalette::ptr_t planePalette = plane.palette();
    // Taking over whole channels is possible only if nothing needs clipping, shifting or
    // converting and the mask names exactly the channels of both sides. For palettes only their
    // presence must match, since the plane's own palette is passed on below.
    if (srcRect == planeSize.rect() && planeSize == level0.size && pos == IPoint() && planeType != 0
        && planeType == level0.channelType(0) && planeProfile == profile() && bool(planePalette) == bool(palette())
        && mask == plane.channelMask(ChannelMask_All) && mask == level0.channelMask(ChannelMask_Image)) {
        // The whole plane: take over its channel objects and announce it.
        Restructuring restructuring(*this);
        // Slots outside this set stay null in sources.
        const uint32_t ids = level0Set();
        DataChannel::ptr_t sources[SlotCount];
        for (ChannelId id = 1; id < SlotCount; ++id)
            if (ids & channelBit(id))
                sources[id] = plane.channelRef(id);
        const Detail::RectList region(srcRect);
        addToUpdateRegion(region);
        handOver(region, ids, sources);
        notifyAfterAssignment(planeProfile, planePalette);
        return;
    }

    IRect d(pos.x, pos.y, pos.x + srcRect.width(), pos.y + srcRect.height());
    d = d.intersected(level0.size.rect());
    if (d.isEmpty())
        return;
    // The source follows the clipped destination. With srcRect.x0 = 100 and pos.x = -10, d starts
    // at 0 and the shift of 110 makes s start at 110, past the ten columns that fell outside.
    const IRect s = d.translated(srcRect.x0 - pos.x, srcRect.y0 - pos.y);
    for (ChannelId id = 1; id <= 16; ++id) {
        if (!(mask & channelBit(id)) || !level0.hasChannel(id))
            continue;
        const DataChannel::ptr_t from = plane.channelRef(id);
        if (!from)
            continue;
        if (DataChannel* to = level0.channelForWrite(d, id))
            copyRect(*to, *from, s, IPoint(d.x0, d.y0));
    }
}

// Sends the colour channels through a colour conversion and copies the remaining ones unchanged.
void DataPyramid::convertFrom(const PixelPlane& plane, const IRect& srcRect, IPoint pos)
{
    if (m_levels.empty())
        return;
    CMM::cProfile::ptr_t fromProfile = plane.profile();
    CMM::cProfile::ptr_t toProfile = profile();
    const CMM::cProcessing::ptr_t processing = Transfer::transferProcessing(
        plane.pixelFormat(ChannelMask_Color), fromProfile, m_levels[0].pixelFormat(ChannelMask_Color), toProfile);
    uint32_t rest;
    if (processing) {
        convertTiles(plane, *processing, srcRect, pos);
        rest = plane.channelMask(ChannelMask_NotColor);
    } else {
        // Without a processing object the colours need no conversion step, so every channel takes
        // the plain copy, which may then take over the plane's channels whole.
        rest = plane.channelMask(ChannelMask_All);
    }
    if (rest)
        copyChannels(plane, rest, srcRect, pos);
}

void DataPyramid::convertTiles(const PixelPlane& plane, const CMM::cProcessing& processing, const IRect& srcRect,
                               IPoint pos)
{
    if (m_levels.empty())
        return;
    Level& level0 = m_levels[0];
    IRect src, dst;
    if (!Transfer::transferRects(srcRect, pos, plane.planeSize().rect(), level0.size.rect(), src, dst))
        return;
    // refs holds the references behind the raw pointers in channels, so it must live until the
    // conversion has returned.
    DataChannel::ptr_t refs[PixelFormat::MaxEntries];
    const DataChannel* channels[PixelFormat::MaxEntries] = {};
    Transfer::inputChannels(
        processing, [&](ChannelId id) { return plane.channelRef(id); }, refs, channels);
    Transfer::convertTiles(processing, channels, src, IPoint(dst.x0, dst.y0),
                           [&level0](const IRect& piece, ChannelId id) -> DataChannel* {
                               // Asked for each piece and channel in turn, so level 0 is opened
                               // for writing only where output lands; null stands for a channel
                               // the level does not have.
                               return level0.hasChannel(id) ? level0.channelForWrite(piece, id) : nullptr;
                           });
}

} // namespace DataStorage
} // namespace Vorla
