/*
 * Describes interleaved pixels as an ordered list of (id, type) entries and derives everything
 * else from that list. The constructors and the static makers fill entries and count first, then
 * call layout(), which computes offsets, pixelSize, positionOfId and commonType. append() updates
 * those fields itself instead, while remove() closes the gap and runs layout() again. Code that
 * changes entries directly must do the same, or the lookups go stale.
 */
#include "datastorage/PixelFormat.h"

#include <cstring>

namespace Vorla {

// The second row is the first with bit 13 added, except in the first and last columns. Bit n
// stands for id n, so 0x1C selects ids 2, 3 and 4.
const int32_t colorSpaceChannelMasks[2][ColorSpace_Count] = {
    {0x0, 0x2, 0x1C, 0x1E0, 0xE00, 0x1000},
    {0x0, 0x2002, 0x201C, 0x21E0, 0x2E00, 0x1000},
};

namespace DataStorage {

PixelFormat::PixelFormat()
{
    std::memset(this, 0, sizeof(*this));
    // Must follow the zeroing: a 0 here would mean entry 0, whereas -1 in each byte means absent.
    std::memset(positionOfId, -1, sizeof(positionOfId));
}

PixelFormat::PixelFormat(uint32_t mask, ChannelType type) : PixelFormat()
{
    for (int id = 0; id < 32 && count < MaxEntries; ++id)
        if (mask & (uint32_t(1) << id))
            entries[count++] = Entry{id, type};
    layout();
}

PixelFormat::PixelFormat(const ChannelId* idList, ChannelType type) : PixelFormat()
{
    if (idList)
        for (; count < MaxEntries && idList[count] != -1; ++count)
            entries[count] = Entry{idList[count], type};
    layout();
}

PixelFormat::PixelFormat(const ChannelId* ids, int n, ChannelType type) : PixelFormat()
{
    // A negative n leaves the format empty.
    for (int i = 0; i < n && i < MaxEntries; ++i)
        entries[count++] = Entry{ids[i], type};
    layout();
}

PixelFormat::PixelFormat(const Entry* pairs) : PixelFormat()
{
    if (pairs)
        for (; count < MaxEntries && pairs[count].id != -1; ++count)
            entries[count] = pairs[count];
    layout();
}

void PixelFormat::clear()
{
    *this = PixelFormat();
}

// Offsets packed without padding; positionOfId takes the first entry of
// each id; commonType is the shared type or 0.
void PixelFormat::layout()
{
    std::memset(positionOfId, -1, sizeof(positionOfId));
    pixelSize = 0;
    commonType = count > 0 ? entries[0].type : 0;
    for (int k = 0; k < count; ++k) {
        // A 1-byte sample followed by a 2-byte one gives offsets 0 and 1 and a pixel size of 3, so
        // components may be unaligned.
        offsets[k] = pixelSize;
        const ChannelId id = entries[k].id;
        if (id >= 0 && id < IdCount && positionOfId[id] == -1)
            positionOfId[id] = int8_t(k);
        pixelSize += elementSizeOf(entries[k].type);
        if (entries[k].type != commonType)
            commonType = 0;
    }
}

void PixelFormat::append(ChannelId id, ChannelType type)
{
    // A full format ignores the entry without any report; only the unchanged count shows it.
    if (count >= MaxEntries)
        return;
    entries[count] = Entry{id, type};
    offsets[count] = pixelSize;
    pixelSize += elementSizeOf(type);
    if (id != 0) {
        if (id > 0 && id < IdCount)
            positionOfId[id] = int8_t(count);
        if (count == 0)
            commonType = type;
        else if (type != commonType)
            commonType = 0;
    }
    ++count;
}

void PixelFormat::remove(ChannelId id)
{
    const int pos = position(id);
    if (pos < 0)
        return;
    for (int k = pos + 1; k < count; ++k)
        entries[k - 1] = entries[k];
    --count;
    // Clears the freed slot, so that unused entries stay zero as after construction.
    entries[count] = Entry{0, 0};
    offsets[count] = 0;
    layout();
}

PixelFormat PixelFormat::withPlaceholders(const PixelFormat& source, uint32_t mask)
{
    PixelFormat f = source;
    for (int k = 0; k < f.count; ++k)
        if (f.entries[k].id >= 0 && f.entries[k].id < 32 && (mask & (uint32_t(1) << f.entries[k].id)))
            f.entries[k].id = 0;
    // The types are unchanged, so the offsets come out the same; this run is needed to refresh
    // positionOfId.
    f.layout();
    return f;
}

PixelFormat PixelFormat::compact(const PixelFormat& source)
{
    PixelFormat f;
    for (int k = 0; k < source.count; ++k)
        if (source.entries[k].id != 0)
            f.entries[f.count++] = source.entries[k];
    f.layout();
    return f;
}

PixelFormat PixelFormat::bgra8()
{
    static const ChannelId ids[] = {ChannelId_Blue, ChannelId_Green, ChannelId_Red, ChannelId_Alpha};
    return PixelFormat(ids, 4, ChannelType_UInt8);
}

uint32_t PixelFormat::channelMask() const
{
    uint32_t mask = 0;
    for (int k = 0; k < count; ++k)
        if (entries[k].id >= 0 && entries[k].id < 32)
            mask |= uint32_t(1) << entries[k].id;
    return mask;
}

bool PixelFormat::operator==(const PixelFormat& other) const
{
    // Offsets follow from the pairs, so they need no comparison.
    if (count != other.count || pixelSize != other.pixelSize)
        return false;
    for (int k = 0; k < count; ++k)
        if (entries[k].id != other.entries[k].id || entries[k].type != other.entries[k].type)
            return false;
    return true;
}

} // namespace DataStorage
} // namespace Vorla
