// Read and write cursors of a channel: pinning, copy-on-write, and the
// release rules that decide a written tile's next state.

#include "datastorage/DataChannel.h"

#include "datastorage/DsLog.h"
#include "datastorage/Fill.h"
#include "datastorage/Tile.h"
#include "datastorage/UniformTilePool.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Vorla {
namespace DataStorage {

namespace {

// A cursor asked for a tile beyond the grid stands on no tile.
int checkedTileNumber(const char* cursor, int current, int n, size_t slotCount)
{
    if (n == -1 || unsigned(n) < slotCount)
        return n;
    if (dsLogCategory().isDebugEnabled())
        qCDebug(dsLogCategory(), "DataChannel::%s::switchTo() -- tNum_ = %d, tileNum = %d, size = %ld\n", cursor,
                current, n, long(slotCount));
    return -1;
}

// The quick probe of a released interior tile: one value in the first and
// last 64 bytes (element sizes 1, 2, 4), or in the first and last k
// elements (k = max(64 / size, 3)) for other sizes.
bool quickProbe(const unsigned char* p, size_t es)
{
    const size_t bytes = es * Tile::Elements;
    if (es == 1 || es == 2 || es == 4) {
        const unsigned char* last = p + bytes - 64;
        for (size_t off = 0; off < 64; off += es)
            if (std::memcmp(p + off, last, es) != 0 || std::memcmp(last + off, last, es) != 0)
                return false;
        return true;
    }
    const size_t k = std::max<size_t>(64 / es, 3);
    const unsigned char* last = p + bytes - k * es;
    for (size_t i = 0; i < k; ++i)
        if (std::memcmp(last + i * es, last, es) != 0 || std::memcmp(p + i * es, last, es) != 0)
            return false;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// TileReadOnly

DataChannel::TileReadOnly::TileReadOnly(const DataChannel* channel, int n) : channel_(channel)
{
    tNum_ = checkedTileNumber("TileReadOnly", -1, n, channel ? channel->tiles.size() : 0);
    pin();
}

DataChannel::TileReadOnly::TileReadOnly(const TileReadOnly& other)
    : channel_(other.channel_), tNum_(other.tNum_), data_(other.data_), tile_(other.tile_)
{
    if (tile_)
        tile_->lock(0);
}

DataChannel::TileReadOnly::TileReadOnly(TileReadOnly&& other) noexcept { swap(other); }

DataChannel::TileReadOnly& DataChannel::TileReadOnly::operator=(const TileReadOnly& other)
{
    TileReadOnly copy(other); // pins the new tile before the old one goes
    swap(copy);
    return *this;
}

DataChannel::TileReadOnly& DataChannel::TileReadOnly::operator=(TileReadOnly&& other) noexcept
{
    TileReadOnly taken(std::move(other));
    swap(taken);
    return *this;
}

DataChannel::TileReadOnly::~TileReadOnly() { unpin(); }

void DataChannel::TileReadOnly::swap(TileReadOnly& other) noexcept
{
    std::swap(channel_, other.channel_);
    std::swap(tNum_, other.tNum_);
    std::swap(data_, other.data_);
    std::swap(tile_, other.tile_);
}

void DataChannel::TileReadOnly::pin()
{
    data_ = nullptr;
    tile_ = nullptr;
    if (!channel_ || !channel_->isValidTile(tNum_))
        return;
    SpinGuard guard(channel_->spinLockByte);
    channel_->resolve(tNum_);
    tile_ = channel_->tiles[size_t(tNum_)];
    tile_->lock(0);
    data_ = tile_->data;
}

void DataChannel::TileReadOnly::unpin()
{
    if (tile_)
        tile_->unlock(0);
    tile_ = nullptr;
    data_ = nullptr;
}

void DataChannel::TileReadOnly::switchTo(int n)
{
    if (n == tNum_)
        return;
    unpin();
    tNum_ = checkedTileNumber("TileReadOnly", tNum_, n, channel_ ? channel_->tiles.size() : 0);
    pin();
}

void DataChannel::TileReadOnly::switchTo(int x, int y)
{
    if (!channel_ || unsigned(x) >= unsigned(channel_->tilesX) || unsigned(y) >= unsigned(channel_->tilesY)) {
        switchTo(channel_ ? channel_->tileCount() : 0);
        return;
    }
    switchTo(y * channel_->tilesX + x);
}

void DataChannel::TileReadOnly::reset(const DataChannel* channel)
{
    unpin();
    channel_ = channel;
    tNum_ = -1;
}

void DataChannel::TileReadOnly::uniformValue(void* out) const
{
    if (tile_)
        tile_->uniformValue(out);
}

// ---------------------------------------------------------------------------
// TileReadWrite

DataChannel::TileReadWrite::TileReadWrite(DataChannel* channel, int n, int checkMode)
    : channel_(channel), checkMode_(checkMode)
{
    tNum_ = checkedTileNumber("TileReadWrite", -1, n, channel ? channel->tiles.size() : 0);
    pin();
}

DataChannel::TileReadWrite::TileReadWrite(const TileReadWrite& other)
    : channel_(other.channel_), tNum_(other.tNum_), data_(other.data_), tile_(other.tile_),
      checkMode_(other.checkMode_)
{
    if (tile_)
        tile_->lock(1);
}

DataChannel::TileReadWrite::TileReadWrite(TileReadWrite&& other) noexcept { swap(other); }

DataChannel::TileReadWrite& DataChannel::TileReadWrite::operator=(const TileReadWrite& other)
{
    TileReadWrite copy(other); // pins the new tile before the old one is released
    swap(copy);
    return *this;
}

DataChannel::TileReadWrite& DataChannel::TileReadWrite::operator=(TileReadWrite&& other) noexcept
{
    TileReadWrite taken(std::move(other));
    swap(taken);
    return *this;
}

DataChannel::TileReadWrite::~TileReadWrite() { unpin(); }

void DataChannel::TileReadWrite::swap(TileReadWrite& other) noexcept
{
    std::swap(channel_, other.channel_);
    std::swap(tNum_, other.tNum_);
    std::swap(data_, other.data_);
    std::swap(tile_, other.tile_);
    std::swap(checkMode_, other.checkMode_);
}

// Copy-on-write: a tile another slot (or the pool) also owns is replaced in
// this slot by a private copy; a tile only this slot owns is written in
// place, even while read cursors of the same channel hold it.
void DataChannel::TileReadWrite::pin()
{
    data_ = nullptr;
    tile_ = nullptr;
    if (!channel_ || !channel_->isValidTile(tNum_))
        return;
    const size_t bytes = size_t(channel_->elementSize) * Tile::Elements;
    SpinGuard guard(channel_->spinLockByte);
    Tile** slot = &channel_->tiles[size_t(tNum_)];
    Tile* t = *slot;
    t->lock(1);
    while (t->ownerCount(std::memory_order_acquire) > 1) {
        // The private copy is made outside the channel's lock (so writers of
        // other tiles do not wait for an allocation and a copy); the shared
        // tile is not written while it is shared, and our owner count keeps
        // it alive meanwhile.
        t->addOwner();
        guard.unlock();
        Tile* fresh;
        try {
            fresh = new Tile(channel_->elementSize);
        } catch (...) {
            t->unlock(1);
            t->dropOwner();
            throw;
        }
        fresh->addOwner();
        fresh->lock(1);
        if (!overwrite_)
            std::memcpy(fresh->data, t->data, bytes);
        guard.relock(channel_->spinLockByte);
        slot = &channel_->tiles[size_t(tNum_)];
        if (*slot == t) {
            *slot = fresh;
            t->dropOwner(); // the slot's count
            t->unlock(1);
            t->dropOwner();
            t = fresh;
            break;
        }
        // Another writer put its own copy into the slot first: use that one.
        fresh->unlock(1);
        fresh->dropOwner();
        t->unlock(1);
        t->dropOwner();
        t = *slot;
        t->lock(1);
    }
    t->state.store(Tile::StateData, std::memory_order_relaxed);
    tile_ = t;
    data_ = t->data;
}

void DataChannel::TileReadWrite::unpin()
{
    Tile* t = tile_;
    tile_ = nullptr;
    data_ = nullptr;
    if (!t)
        return;
    DataChannel* ch = channel_;
    // Another writer still holds the tile: it decides.
    if (t->writerCount.load(std::memory_order_acquire) != 1 || !ch || !ch->isValidTile(tNum_)) {
        t->unlock(1);
        return;
    }
    const int es = ch->elementSize;
    const int col = tNum_ % ch->tilesX;
    const int row = tNum_ / ch->tilesX;
    const bool edge = (col == ch->tilesX - 1 && ch->size.width % Tile::Side != 0) ||
                      (row == ch->tilesY - 1 && ch->size.height % Tile::Side != 0);
    if (edge) {
        // Uniform over its valid part: the whole tile becomes the pool tile
        // of element (0, 0), replacing the samples outside the valid part.
        if (!t->isUniformIn(es, ch->tileRect(tNum_))) {
            t->unlock(1);
            return;
        }
        unsigned char value[256];
        SpinGuard guard(ch->spinLockByte);
        Tile*& slot = ch->tiles[size_t(tNum_)];
        std::memcpy(value, t->data, size_t(es));
        const bool stillOurs = slot == t;
        t->unlock(1);
        if (stillOurs) {
            if (UniformTilePool* pool = UniformTilePool::instance()) {
                pool->uniformTile(&slot, es, value);
            } else {
                fillElements(t->data, value, es, Tile::Elements);
                t->setState(Tile::StateUniform);
            }
        }
        return;
    }
    if (checkMode_ == 1) {
        t->setState(Tile::StateUnchecked);
        if (!t->checkUniform(es)) {
            t->unlock(1); // stays pending; the next resolve settles it at 0
            return;
        }
        SpinGuard guard(ch->spinLockByte);
        Tile*& slot = ch->tiles[size_t(tNum_)];
        const bool stillOurs = slot == t;
        t->unlock(1);
        if (stillOurs)
            if (UniformTilePool* pool = UniformTilePool::instance())
                pool->replaceUniform(&slot, es);
        return;
    }
    if (quickProbe(t->data, size_t(es)))
        t->setState(Tile::StateUnchecked);
    t->unlock(1);
}

void DataChannel::TileReadWrite::switchTo(int n)
{
    if (n == tNum_)
        return;
    unpin();
    tNum_ = checkedTileNumber("TileReadWrite", tNum_, n, channel_ ? channel_->tiles.size() : 0);
    pin();
}

void DataChannel::TileReadWrite::switchTo(int x, int y)
{
    if (!channel_ || unsigned(x) >= unsigned(channel_->tilesX) || unsigned(y) >= unsigned(channel_->tilesY)) {
        switchTo(channel_ ? channel_->tileCount() : 0);
        return;
    }
    switchTo(y * channel_->tilesX + x);
}

void DataChannel::TileReadWrite::switchToForOverwrite(int x, int y)
{
    overwrite_ = true;
    switchTo(x, y);
    overwrite_ = false;
}

void DataChannel::TileReadWrite::reset(DataChannel* channel)
{
    unpin();
    channel_ = channel;
    tNum_ = -1;
    checkMode_ = 0;
}

} // namespace DataStorage
} // namespace Vorla
