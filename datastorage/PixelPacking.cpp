/*
 * Copies samples between the tiles of separate channels and a buffer of interleaved pixels.
 * packPixels() and unpackPixels() check the pointers and the run, then choose the sample type from
 * the format's commonType. packAs() and unpackAs() pair each real entry with the next cursor, and
 * gather() or scatter() moves that one component for the whole run. Pixels are thus processed one
 * component at a time, not one pixel at a time.
 */
#include "datastorage/PixelPacking.h"

#include "datastorage/Tile.h"

#include <cstdint>
#include <cstring>

namespace Vorla {
namespace DataStorage {

namespace {

// Copies count elements of type T between a packed run and every stride-th
// byte of the interleaved side: the odd remainder first, then blocks of
// eight.
template <typename T>
void gather(unsigned char* dst, const T* src, size_t stride, int count)
{
    // For a count of 19 this copies 3 elements singly, then two blocks of eight. memcpy is used
    // because a component inside a packed pixel may lie at an address not aligned for T.
    int rest = count & 7;
    for (; rest > 0; --rest, dst += stride)
        std::memcpy(dst, src++, sizeof(T));
    for (int n = count >> 3; n > 0; --n, src += 8, dst += 8 * stride) {
        std::memcpy(dst, src, sizeof(T));
        std::memcpy(dst + stride, src + 1, sizeof(T));
        std::memcpy(dst + 2 * stride, src + 2, sizeof(T));
        std::memcpy(dst + 3 * stride, src + 3, sizeof(T));
        std::memcpy(dst + 4 * stride, src + 4, sizeof(T));
        std::memcpy(dst + 5 * stride, src + 5, sizeof(T));
        std::memcpy(dst + 6 * stride, src + 6, sizeof(T));
        std::memcpy(dst + 7 * stride, src + 7, sizeof(T));
    }
}

// The mirror of gather(): here the source advances by stride bytes and the destination by one
// element.
template <typename T>
void scatter(T* dst, const unsigned char* src, size_t stride, int count)
{
    int rest = count & 7;
    for (; rest > 0; --rest, src += stride)
        std::memcpy(dst++, src, sizeof(T));
    for (int n = count >> 3; n > 0; --n, dst += 8, src += 8 * stride) {
        std::memcpy(dst, src, sizeof(T));
        std::memcpy(dst + 1, src + stride, sizeof(T));
        std::memcpy(dst + 2, src + 2 * stride, sizeof(T));
        std::memcpy(dst + 3, src + 3 * stride, sizeof(T));
        std::memcpy(dst + 4, src + 4 * stride, sizeof(T));
        std::memcpy(dst + 5, src + 5 * stride, sizeof(T));
        std::memcpy(dst + 6, src + 6 * stride, sizeof(T));
        std::memcpy(dst + 7, src + 7 * stride, sizeof(T));
    }
}

// Subtracting avoids the overflow that index + count could have. From index 4090 at most 6
// elements fit, and an index above 4096 makes the right side negative, which no accepted count can
// satisfy.
bool runFits(int index, int count) { return index >= 0 && count >= 0 && count <= Tile::Elements - index; }

template <typename T>
void packAs(unsigned char* dst, const DataChannel::TileReadOnly* cursors, const PixelFormat& format, int index,
            int count)
{
    int k = 0;
    for (int i = 0; i < format.count; ++i) {
        if (format.entries[i].id == ChannelId_Placeholder)
            continue;
        // k advances even when the tile is null, which keeps later entries matched to their
        // cursors. Entries with ids 2, 0, 3 use cursor 0, none, and cursor 1.
        const unsigned char* tile = cursors[k++].data();
        // index counts elements of T, while the offset and the stride are in bytes. The stride
        // includes placeholders, so their bytes are stepped over.
        if (tile)
            gather<T>(dst + format.offsets[i], reinterpret_cast<const T*>(tile) + index, size_t(format.pixelSize),
                      count);
    }
}

template <typename T>
void unpackAs(DataChannel::TileReadWrite* cursors, const unsigned char* src, const PixelFormat& format, int index,
              int count)
{
    int k = 0;
    for (int i = 0; i < format.count; ++i) {
        if (format.entries[i].id == ChannelId_Placeholder)
            continue;
        unsigned char* tile = cursors[k++].data();
        // The tile is taken to hold samples of type T; nothing here compares the channel's type
        // with the format's.
        if (tile)
            scatter<T>(reinterpret_cast<T*>(tile) + index, src + format.offsets[i], size_t(format.pixelSize), count);
    }
}

} // namespace

void packPixels(void* dst, const DataChannel::TileReadOnly* cursors, const PixelFormat& format, int index, int count)
{
    if (!dst || !cursors || !runFits(index, count))
        return;
    unsigned char* out = static_cast<unsigned char*>(dst);
    // A commonType of 0, as for mixed types, ends in the default branch. dst must have room for
    // count times pixelSize bytes.
    switch (format.commonType) {
    case ChannelType_UInt8:
        packAs<uint8_t>(out, cursors, format, index, count);
        break;
    case ChannelType_UInt16:
        packAs<uint16_t>(out, cursors, format, index, count);
        break;
    case ChannelType_Float:
        packAs<float>(out, cursors, format, index, count);
        break;
    default:
        break;
    }
}

void unpackPixels(DataChannel::TileReadWrite* cursors, const void* src, const PixelFormat& format, int index,
                  int count)
{
    if (!src || !cursors || !runFits(index, count))
        return;
    const unsigned char* in = static_cast<const unsigned char*>(src);
    switch (format.commonType) {
    case ChannelType_UInt8:
        unpackAs<uint8_t>(cursors, in, format, index, count);
        break;
    case ChannelType_UInt16:
        unpackAs<uint16_t>(cursors, in, format, index, count);
        break;
    case ChannelType_Float:
        unpackAs<float>(cursors, in, format, index, count);
        break;
    default:
        break;
    }
}

} // namespace DataStorage
} // namespace Vorla
