#pragma once
// The storage of one image channel: a grid of 64 x 64-element tiles, shared
// copy-on-write between channels and between places of one channel, with
// tiles found uniform merged into the process-wide uniform-tile pool.
//
// Element (x, y) lies in tile (y / 64) x tilesX + x / 64 at element
// (y mod 64) x 64 + (x mod 64) of it. Tiles of the last column and row may
// reach past the channel's size; the samples there are carried along but
// are not part of the image.
//
// Locking: each channel has a one-byte spin lock held for one slot's worth
// of work. An operation on two channels (swap, shareTile, diffRegion) takes
// both locks in one global order, the lower address first, so the same two
// channels may meet in either role on two threads; a spin lock may be held
// while the pool's mutex is taken, never the reverse. Cursors on different tiles of one channel may
// work in parallel on different threads.

#include "datastorage/ChannelType.h"
#include "datastorage/Rect.h"
#include "datastorage/RectList.h"
#include "datastorage/SpinLock.h"
#include "datastorage/Tagged.h"
#include "datastorage/Tile.h"
#include "kernel/RefCounted.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace Vorla {
namespace DataStorage {

class DataChannel : public RefCounted<MultiThreadedLocks>, public Tagged {
public:
    using ptr_t = RefPtr<DataChannel>;

    class TileReadOnly;
    class TileReadWrite;

    // An empty 8-bit channel of size 0 x 0.
    DataChannel();
    // A black (all zero) channel; every slot points to the pool's zero tile.
    // Throws std::runtime_error "DataChannel with element size = 0" for an
    // invalid type.
    DataChannel(ISize size, ChannelType type);
    // Shares every tile of other; no samples are copied.
    DataChannel(const DataChannel& other);
    // A copy converted to another sample type (uniform tiles convert their
    // one value; data tiles all 4096 elements).
    DataChannel(const DataChannel& other, ChannelType type);
    // Takes other's contents; other is left an empty 8-bit channel.
    DataChannel(DataChannel&& other) noexcept;
    ~DataChannel() override;

    // Exchange contents (type, size, grid, tiles); counts and tags stay.
    void swap(DataChannel& other);
    DataChannel& operator=(DataChannel&& other);
    // Becomes a copy of other that shares its tiles.
    DataChannel& operator=(const DataChannel& other);

    // A new all-zero grid of the new size; with keep, the overlapping tiles
    // are shared into it (whole tiles, so a grown channel shows what kept
    // edge tiles held outside their old valid part).
    void resize(ISize size, bool keep);

    // Tile operations (n is a tile number; an invalid one does nothing).
    void setTileUniform(int n, const void* value);
    bool isTileUniform(int n) const;
    void tileUniformValue(int n, void* out) const;
    void shareTile(int n, const DataChannel* other, int m);
    // Settles slots first .. first + count - 1 (valid numbers) under one
    // hold of the spin lock and copies their tile pointers to out. No count
    // is taken: the pointers serve for comparison with tiles the caller
    // holds, and must not be followed otherwise.
    void peekTiles(int first, int count, Tile** out) const;
    // Points slots first .. first + count - 1 (valid numbers) at tile,
    // which the caller holds an owner count of, holding the spin lock once
    // for up to 64 of them; the tiles they held lose their counts after it.
    void setTiles(int first, int count, Tile* tile);

    // Fills rect, clipped to the channel; null means zeros.
    void fillRect(const IRect& rect, const void* value);
    // Whether every element of rect (clipped) holds one value, which is
    // copied to out (may be null) when the answer is yes. An empty or fully
    // clipped rectangle answers no.
    bool isUniform(const IRect& rect, void* out) const;
    bool isUniform(void* out) const { return isUniform(size.rect(), out); }
    // Adds to region where the two channels may differ (tile squares).
    void diffRegion(const DataChannel& other, Detail::RectList& region) const;

    int tileCount() const { return int(tiles.size()); }
    bool isValidTile(int n) const { return unsigned(n) < unsigned(tiles.size()); }
    // The valid part of tile n in channel coordinates.
    IRect tileRect(int n) const;
    // Unlocked look at a slot, for tests and diagnostics.
    Tile* tileAt(int n) const { return tiles[size_t(n)]; }

    ChannelType type;
    int32_t elementSize;
    ISize size;
    int32_t tilesX;
    int32_t tilesY;

private:
    friend class TileReadOnly;
    friend class TileReadWrite;

    void lock() const { spinLock(spinLockByte); }
    void unlock() const { spinUnlock(spinLockByte); }
    // Both spin locks in address order (one lock when a and b are the same).
    static void lockPair(const DataChannel& a, const DataChannel& b);
    static void unlockPair(const DataChannel& a, const DataChannel& b);
    // Under the spin lock: settles a slot whose tile is pending its full
    // test, merging a tile just found uniform into the pool. Returns the
    // tile's state (0 data, 1 uniform).
    int resolve(int n) const;
    void release();
    void initGrid(ISize sz);

    mutable std::vector<Tile*> tiles;
    mutable std::atomic<uint8_t> spinLockByte;
};

// A read cursor: pins one tile with a reader count.
class DataChannel::TileReadOnly {
public:
    TileReadOnly() = default;
    TileReadOnly(const DataChannel* channel, int n);
    TileReadOnly(const TileReadOnly& other);
    TileReadOnly(TileReadOnly&& other) noexcept;
    TileReadOnly& operator=(const TileReadOnly& other);
    TileReadOnly& operator=(TileReadOnly&& other) noexcept;
    ~TileReadOnly();
    void swap(TileReadOnly& other) noexcept;

    // Moves to tile n (nothing when n is the current tile); a number beyond
    // the grid leaves no tile.
    void switchTo(int n);
    void switchTo(int x, int y);
    // As switchTo, for a caller that writes every element of the tile before
    // anyone reads it: a shared tile's private copy is not filled from it.
    void switchToForOverwrite(int x, int y);
    // Aims at another channel (or the same) with no current tile.
    void reset(const DataChannel* channel);
    void uniformValue(void* out) const;

    const unsigned char* data() const { return data_; }
    int tileNumber() const { return tNum_; }
    Tile* tile() const { return tile_; }
    const DataChannel* channel() const { return channel_; }

private:
    void pin();
    void unpin();

    const DataChannel* channel_ = nullptr;
    int tNum_ = -1;
    const unsigned char* data_ = nullptr;
    Tile* tile_ = nullptr;
};

// A write cursor: pins one tile with a writer count, after making it
// private to its slot (copy-on-write). Its release decides the tile's next
// state: check mode 1 runs the full uniformity test, 0 a quick probe of the
// first and last elements that defers the full test to the next reader.
class DataChannel::TileReadWrite {
public:
    TileReadWrite() = default;
    TileReadWrite(DataChannel* channel, int n, int checkMode = 0);
    // A copy pins the same tile once more and does not detach again.
    TileReadWrite(const TileReadWrite& other);
    TileReadWrite(TileReadWrite&& other) noexcept;
    TileReadWrite& operator=(const TileReadWrite& other);
    TileReadWrite& operator=(TileReadWrite&& other) noexcept;
    ~TileReadWrite();
    void swap(TileReadWrite& other) noexcept;

    void switchTo(int n);
    void switchTo(int x, int y);
    // As switchTo, for a caller that writes every element of the tile before
    // anyone reads it: a shared tile's private copy is not filled from it.
    void switchToForOverwrite(int x, int y);
    // Aims at another channel with no current tile; check mode becomes 0.
    void reset(DataChannel* channel);

    unsigned char* data() const { return data_; }
    int tileNumber() const { return tNum_; }
    Tile* tile() const { return tile_; }
    DataChannel* channel() const { return channel_; }
    int checkMode() const { return checkMode_; }

private:
    void pin();
    void unpin();

    DataChannel* channel_ = nullptr;
    int tNum_ = -1;
    unsigned char* data_ = nullptr;
    Tile* tile_ = nullptr;
    int checkMode_ = 0;
    bool overwrite_ = false; // set for the pin of switchToForOverwrite
};

} // namespace DataStorage
} // namespace Vorla

