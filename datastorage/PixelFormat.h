#pragma once
// The layout of an interleaved pixel: which channels, in which order, of
// which sample type, at which byte offset. A plain value: copied byte for
// byte, no virtual operations, no memory of its own.

#include "datastorage/ChannelId.h"
#include "datastorage/ChannelType.h"

#include <cstdint>

namespace Vorla {
namespace DataStorage {

class PixelFormat {
public:
    static constexpr int MaxEntries = 16;
    static constexpr int IdCount = 31; // ids 0..30

    struct Entry {
        ChannelId id;
        ChannelType type;
    };

    // A format without entries.
    PixelFormat();
    // One entry per set bit of mask, ascending id (bit 0 makes a
    // placeholder), all of one type. At most 16 bits may be set.
    PixelFormat(uint32_t mask, ChannelType type);
    // Ids in list order, ended by -1; at most 16 are taken; null gives an
    // empty format.
    PixelFormat(const ChannelId* idList, ChannelType type);
    // count ids in array order (count at most 16).
    PixelFormat(const ChannelId* ids, int count, ChannelType type);
    // (id, type) pairs ended by an id of -1; at most 16 taken; null gives
    // an empty format.
    explicit PixelFormat(const Entry* pairs);

    void clear();
    // Adds one entry at the end. An appended placeholder (id 0) changes
    // neither positionOfId nor commonType; any other id overwrites
    // positionOfId for that id.
    void append(ChannelId id, ChannelType type);
    // Removes that id's entry and packs the offsets again; nothing when
    // the id is absent.
    void remove(ChannelId id);

    // A copy of source in which every entry whose id bit is in mask becomes
    // a placeholder; offsets and pixel size are unchanged.
    static PixelFormat withPlaceholders(const PixelFormat& source, uint32_t mask);
    // source without its placeholder entries, offsets packed again.
    static PixelFormat compact(const PixelFormat& source);
    // Blue, green, red, alpha, unsigned 8-bit.
    static PixelFormat bgra8();

    // OR of 1 << id over the entries (bit 0 for placeholders).
    uint32_t channelMask() const;
    bool hasChannel(ChannelId id) const { return id >= 0 && id < IdCount && positionOfId[id] >= 0; }
    // Entry index of id, -1 when absent.
    int position(ChannelId id) const { return id >= 0 && id < IdCount ? positionOfId[id] : -1; }

    // count, pixel size and the (id, type) pairs in order.
    bool operator==(const PixelFormat& other) const;
    bool operator!=(const PixelFormat& other) const { return !(*this == other); }

    Entry entries[MaxEntries];
    int32_t offsets[MaxEntries];
    int8_t positionOfId[IdCount];
    int32_t count;
    int32_t pixelSize;
    int32_t commonType;

private:
    void layout();
};

} // namespace DataStorage
} // namespace Vorla
