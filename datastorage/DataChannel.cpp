/*
 * Stores the pixels as a grid of pointers to owner-counted tiles, so copying, filling and
 * comparing work mostly on pointers and counts and touch samples only where a tile holds mixed
 * data. Once a channel is built, each slot owns one count on its tile: storing a pointer goes with
 * adding a count, and the displaced tile gives one up. Under the channel's spin lock, resolve
 * settles a slot before its state is relied on, and may redirect the slot to a pooled tile. Sample
 * access to data tiles goes through the read and write cursors, which are opened here after the
 * spin lock is released.
 */
#include "datastorage/DataChannel.h"

#include <functional>

#include "datastorage/Conversion.h"
#include "datastorage/DsLog.h"
#include "datastorage/Fill.h"
#include "datastorage/Tile.h"
#include "datastorage/UniformTilePool.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace Vorla {
namespace DataStorage {

namespace {

// Long enough for the largest element size that checkedElementSize accepts.
const unsigned char kZeroValue[256] = {};

// Points *slot at the uniform tile of value. After the pool's exit teardown
// a private constant tile stands in, so late users still get their value.
void takeUniformTile(Tile** slot, int elementSize, const void* value)
{
    if (UniformTilePool* pool = UniformTilePool::instance()) {
        pool->uniformTile(slot, elementSize, value);
        return;
    }
    Tile* t = new Tile(elementSize);
    t->addOwner();
    fillElements(t->data, value ? value : kZeroValue, elementSize, Tile::Elements);
    t->setState(Tile::StateUniform);
    Tile* old = *slot;
    *slot = t;
    if (old)
        old->dropOwner();
}

int checkedElementSize(ChannelType type)
{
    const int es = elementSizeOf(type);
    if (es <= 0)
        throw std::runtime_error("DataChannel with element size = 0");
    // Element values are staged in 256-byte stack buffers throughout this code, so this limit
    // keeps every such copy inside them.
    if (es > 255)
        throw std::runtime_error("DataChannel with element size above 255");
    return es;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and whole-channel operations

DataChannel::DataChannel()
    : type(ChannelType_UInt8), elementSize(1), size(0, 0), tilesX(0), tilesY(0), spinLockByte(0)
{
}

// Negative dimensions become 0 and give an empty grid. Slots start null, and assign drops no owner
// counts, so this runs only on a channel that holds no tiles yet, and the caller must then fill
// every slot.
void DataChannel::initGrid(ISize sz)
{
    size = ISize(std::max(sz.width, 0), std::max(sz.height, 0));
    tilesX = Tile::countFor(size.width);
    tilesY = Tile::countFor(size.height);
    tiles.assign(size_t(tilesX) * size_t(tilesY), nullptr);
}

DataChannel::DataChannel(ISize sz, ChannelType t)
    : type(t), elementSize(checkedElementSize(t)), tilesX(0), tilesY(0), spinLockByte(0)
{
    initGrid(sz);
    if (tiles.empty())
        return;
    // One request fetches the zero tile for slot 0, and the other slots reuse its pointer with a
    // count each: 12 tiles take one request and 11 addOwner calls.
    setTileUniform(0, nullptr);
    Tile* zero = tiles[0];
    for (size_t i = 1; i < tiles.size(); ++i) {
        zero->addOwner();
        tiles[i] = zero;
    }
}

// The copy starts with its own reference count and a free lock. Pending tiles are settled in other
// first, so both channels end up sharing the settled tiles.
DataChannel::DataChannel(const DataChannel& other)
    : RefCounted(), Tagged(other), type(other.type), elementSize(other.elementSize), size(other.size),
      tilesX(other.tilesX), tilesY(other.tilesY), spinLockByte(0)
{
    SpinGuard guard(other.spinLockByte);
    const size_t count = other.tiles.size();
    for (size_t i = 0; i < count; ++i)
        if (other.tiles[i]->stateNow() == Tile::StateUnchecked)
            other.resolve(int(i));
    // This copies bare pointers; the counts follow under the same hold of other's lock, so other
    // cannot let go of a tile before the copy owns it.
    tiles = other.tiles;
    // One count update per run of slots on one tile (a uniform area).
    for (size_t i = 0; i < count;) {
        // Slots A A A B A make runs of 3, 1 and 1, hence three count updates instead of five.
        size_t end = i + 1;
        while (end < count && tiles[end] == tiles[i])
            ++end;
        tiles[i]->addOwners(int(end - i));
        i = end;
    }
}

DataChannel::DataChannel(const DataChannel& other, ChannelType t)
    : DataChannel(ISize(0, 0), t == other.type ? other.type : t)
{
    // With equal types no conversion is needed: the delegated constructor made an empty channel,
    // which trades contents with a tile-sharing copy.
    if (t == other.type) {
        DataChannel copy(other);
        swap(copy);
        return;
    }
    initGrid(other.size);
    for (size_t i = 0; i < tiles.size(); ++i) {
        // State and value are read under one hold of the lock, so they belong together; the
        // conversion itself works on the local copy after the unlock.
        other.lock();
        const bool uniform = other.resolve(int(i)) != Tile::StateData;
        unsigned char value[256];
        if (uniform)
            other.tiles[i]->uniformValue(value);
        other.unlock();
        if (uniform) {
            unsigned char converted[256] = {};
            convertMemory(converted, value, type, other.type, 1);
            setTileUniform(int(i), converted);
            continue;
        }
        // The slot is still null here, so it needs a tile of its own before the write cursor can
        // open on it.
        Tile* fresh = new Tile(elementSize);
        fresh->addOwner();
        tiles[i] = fresh;
        TileReadWrite w(this, int(i), 0);
        TileReadOnly r(&other, int(i));
        if (w.data() && r.data())
            convertMemory(w.data(), r.data(), type, other.type, Tile::Elements);
    }
}

DataChannel::DataChannel(DataChannel&& other) noexcept : DataChannel()
{
    swap(other);
}

void DataChannel::release()
{
    // Null slots do occur: if the converting constructor throws midway, its delegated constructor
    // has already finished, so the destructor runs over a partly filled grid.
    for (size_t i = tiles.size(); i-- > 0;)
        if (tiles[i])
            tiles[i]->dropOwner();
    tiles.clear();
}

DataChannel::~DataChannel() { release(); }

// std::less gives a total order even for pointers to unrelated objects, which plain < does not
// promise. When a and b are one channel a single lock is taken, since the thread would otherwise
// wait for itself.
void DataChannel::lockPair(const DataChannel& a, const DataChannel& b)
{
    // One global order, by address: two threads working on the same two
    // channels in opposite roles cannot each hold one lock and wait for the
    // other.
    const DataChannel* first = std::less<const DataChannel*>()(&a, &b) ? &a : &b;
    first->lock();
    if (&a != &b)
        (first == &a ? b : a).lock();
}

void DataChannel::unlockPair(const DataChannel& a, const DataChannel& b)
{
    a.unlock();
    if (&a != &b)
        b.unlock();
}

void DataChannel::swap(DataChannel& other)
{
    if (&other == this)
        return;
    lockPair(*this, other);
    std::swap(type, other.type);
    std::swap(elementSize, other.elementSize);
    std::swap(size, other.size);
    std::swap(tilesX, other.tilesX);
    std::swap(tilesY, other.tilesY);
    // Pointers change vectors but the number of slots on each tile stays the same, so no owner
    // count needs updating.
    tiles.swap(other.tiles);
    unlockPair(*this, other);
}

// Unlike the move constructor, this hands the old contents to other, which keeps those tiles owned
// until it is destroyed or changed.
DataChannel& DataChannel::operator=(DataChannel&& other)
{
    swap(other);
    return *this;
}

DataChannel& DataChannel::operator=(const DataChannel& other)
{
    if (&other != this) {
        // An exception while copying leaves this channel as it was. The former tiles go with copy,
        // after swap has released both locks.
        DataChannel copy(other);
        swap(copy);
    }
    return *this;
}

void DataChannel::resize(ISize sz, bool keep)
{
    DataChannel fresh(sz, type);
    if (keep) {
        SpinGuard guard(spinLockByte);
        const int cols = std::min(tilesX, fresh.tilesX);
        const int rows = std::min(tilesY, fresh.tilesY);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < cols; ++x) {
                // Must come before the slot is read, because it may replace the pointer.
                resolve(y * tilesX + x);
                Tile* t = tiles[size_t(y * tilesX + x)];
                // Each grid is indexed with its own width: going from 3 to 5 columns, the tile at
                // column 1, row 2 moves from slot 7 to slot 11. The zero tile placed there by the
                // constructor loses its count.
                Tile*& slot = fresh.tiles[size_t(y * fresh.tilesX + x)];
                t->addOwner();
                slot->dropOwner();
                slot = t;
            }
    }
    swap(fresh);
}

// ---------------------------------------------------------------------------
// Tiles

int DataChannel::resolve(int n) const
{
    Tile*& slot = tiles[size_t(n)];
    const int s = slot->refreshState();
    if (s != Tile::JustUniform)
        return s;
    // The slot may point to a different tile after this call, so callers read tiles[n] again
    // afterwards. Without a pool the tile stays in place and still counts as uniform.
    if (UniformTilePool* pool = UniformTilePool::instance())
        pool->replaceUniform(&slot, elementSize);
    return Tile::StateUniform;
}

IRect DataChannel::tileRect(int n) const
{
    if (!isValidTile(n))
        return IRect();
    const int x = (n % tilesX) * Tile::Side;
    const int y = (n / tilesX) * Tile::Side;
    // Edge tiles are cut to the channel: at 100 x 70 elements with 2 columns, tile 3 gives (64,
    // 64, 100, 70).
    return IRect(x, y, std::min(size.width, x + Tile::Side), std::min(size.height, y + Tile::Side));
}

void DataChannel::setTileUniform(int n, const void* value)
{
    if (!isValidTile(n))
        return;
    // The pool is asked before the spin lock is taken.
    Tile* pooled = nullptr;
    takeUniformTile(&pooled, elementSize, value);
    lock();
    Tile* old = tiles[size_t(n)];
    tiles[size_t(n)] = pooled;
    unlock();
    // Dropped outside the lock to keep the hold short. The slot is null when a constructor fills
    // it for the first time.
    if (old)
        old->dropOwner();
}

bool DataChannel::isTileUniform(int n) const
{
    if (!isValidTile(n))
        return false;
    SpinGuard guard(spinLockByte);
    return resolve(n) != Tile::StateData;
}

void DataChannel::tileUniformValue(int n, void* out) const
{
    if (!isValidTile(n))
        return;
    SpinGuard guard(spinLockByte);
    resolve(n);
    tiles[size_t(n)]->uniformValue(out);
}

void DataChannel::shareTile(int n, const DataChannel* other, int m)
{
    if (!other || !isValidTile(n) || !other->isValidTile(m))
        return;
    // Passing this channel as other is allowed and takes one lock. Adding the new count before
    // dropping the old one matters when both slots hold the same tile, whose count then cannot
    // reach zero in between.
    lockPair(*this, *other);
    other->resolve(m);
    Tile* t = other->tiles[size_t(m)];
    t->addOwner();
    Tile* old = tiles[size_t(n)];
    tiles[size_t(n)] = t;
    unlockPair(*this, *other);
    old->dropOwner();
}

void DataChannel::peekTiles(int first, int count, Tile** out) const
{
    SpinGuard guard(spinLockByte);
    for (int i = 0; i < count; ++i) {
        if (tiles[size_t(first + i)]->stateNow() == Tile::StateUnchecked)
            resolve(first + i);
        out[i] = tiles[size_t(first + i)];
    }
}

void DataChannel::setTiles(int first, int count, Tile* tile)
{
    // The tiles let go, in runs of one tile, dropped after the lock.
    struct Run {
        Tile* tile;
        int count;
    };
    // A pass covers at most 64 slots and each slot opens at most one run, so 64 entries suffice.
    Run dropped[64];
    for (int done = 0; done < count;) {
        int runs = 0;
        {
            SpinGuard guard(spinLockByte);
            Tile** slot = tiles.data() + first + done;
            const int end = std::min(count - done, 64);
            // Counts for the slots that change are taken before any of them
            // points at the tile.
            int changes = 0;
            // Slots already on the tile keep their count. For A A T B and new tile T, changes is 3
            // and the runs let go are A twice and B once.
            for (int i = 0; i < end; ++i)
                changes += slot[i] != tile;
            if (changes > 0)
                tile->addOwners(changes);
            for (int i = 0; i < end && changes > 0; ++i) {
                if (slot[i] == tile)
                    continue;
                // Skipped slots do not end a run: A T A is still one run of two.
                if (runs > 0 && dropped[runs - 1].tile == slot[i])
                    ++dropped[runs - 1].count;
                else
                    dropped[runs++] = {slot[i], 1};
                slot[i] = tile;
            }
            done += end;
        }
        for (int i = 0; i < runs; ++i)
            dropped[i].tile->dropOwners(dropped[i].count);
    }
}

// ---------------------------------------------------------------------------
// Regions

void DataChannel::fillRect(const IRect& rect, const void* value)
{
    if (rect.isEmpty())
        return;
    const IRect r = rect.intersected(size.rect());
    if (r.isEmpty())
        return;
    if (!value)
        value = kZeroValue;
    const size_t es = size_t(elementSize);
    // The far edges are exclusive, hence the - 1: x from 60 to 128 covers tile columns 0 and 1,
    // not 2.
    for (int ty = r.y0 / Tile::Side; ty <= (r.y1 - 1) / Tile::Side; ++ty)
        for (int tx = r.x0 / Tile::Side; tx <= (r.x1 - 1) / Tile::Side; ++tx) {
            const int n = ty * tilesX + tx;
            {
                SpinGuard guard(spinLockByte);
                // A tile that already holds the value is left alone, which saves a request to the
                // pool or a private copy.
                if (resolve(n) == Tile::StateUniform) {
                    unsigned char current[256];
                    tiles[size_t(n)]->uniformValue(current);
                    if (std::memcmp(current, value, es) == 0)
                        continue;
                }
            }
            IRect extent = Tile::square(tx, ty);
            // Samples past the channel's edge need not be covered for a tile to count as filled.
            // At width 100 the last column spans 64 to 128, but a fill reaching 100 may still
            // replace the whole tile with a uniform one.
            if (tx == tilesX - 1 && r.x1 == size.width)
                extent.x1 = size.width;
            if (ty == tilesY - 1 && r.y1 == size.height)
                extent.y1 = size.height;
            if (r.contains(extent)) {
                setTileUniform(n, value);
                continue;
            }
            const IRect part = r.intersected(extent);
            TileReadWrite w(this, n, 0);
            // The offset is counted inside the tile: element (70, 3) is number 3 x 64 + 6 = 198,
            // at byte 396 for 2-byte samples. Rows are a full tile side apart, however narrow the
            // part is.
            if (w.data())
                fillMemoryRect(w.data() + Tile::elementIndex(part.x0, part.y0) * es, value, unsigned(es),
                               unsigned(part.width()), part.height(), int(Tile::Side * es));
        }
}

namespace {

// Compares every element of a w x h block (rows 64 elements apart) with ref.
bool blockEquals(const unsigned char* p, int w, int h, size_t es, const unsigned char* ref)
{
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = p + size_t(y) * Tile::Side * es;
        switch (es) {
        case 1:
            for (int x = 0; x < w; ++x)
                if (row[x] != ref[0])
                    return false;
            break;
        default:
            for (int x = 0; x < w; ++x)
                if (std::memcmp(row + size_t(x) * es, ref, es) != 0)
                    return false;
        }
    }
    return true;
}

} // namespace

// The first value met becomes the reference for everything after it. out is written only at the
// very end, so a negative answer leaves it untouched.
bool DataChannel::isUniform(const IRect& rect, void* out) const
{
    const IRect r = rect.intersected(size.rect());
    if (r.isEmpty() || tiles.empty())
        return false;
    const size_t es = size_t(elementSize);
    unsigned char ref[256];
    bool haveRef = false;
    for (int ty = r.y0 / Tile::Side; ty <= (r.y1 - 1) / Tile::Side; ++ty)
        for (int tx = r.x0 / Tile::Side; tx <= (r.x1 - 1) / Tile::Side; ++tx) {
            const int n = ty * tilesX + tx;
            unsigned char value[256];
            bool uniform;
            {
                SpinGuard guard(spinLockByte);
                uniform = resolve(n) == Tile::StateUniform;
                if (uniform)
                    tiles[size_t(n)]->uniformValue(value);
            }
            if (uniform) {
                if (!haveRef) {
                    std::memcpy(ref, value, es);
                    haveRef = true;
                } else if (std::memcmp(ref, value, es) != 0) {
                    return false;
                }
                continue;
            }
            const IRect valid = tileRect(n);
            if (r.contains(valid))
                return false;
            const IRect part = r.intersected(valid);
            TileReadOnly cursor(this, n);
            if (!cursor.data())
                return false;
            const unsigned char* first = cursor.data() + Tile::elementIndex(part.x0, part.y0) * es;
            // If no earlier tile set the reference, the first element of this part does, and the
            // block is then compared with it.
            if (!haveRef) {
                std::memcpy(ref, first, es);
                haveRef = true;
            }
            if (!blockEquals(first, part.width(), part.height(), es, ref))
                return false;
        }
    if (out)
        std::memcpy(out, ref, es);
    return true;
}

void DataChannel::diffRegion(const DataChannel& other, Detail::RectList& region) const
{
    if (&other == this)
        return;
    const IRect whole = size.rect();
    if (other.size != size) {
        region.add(whole);
        return;
    }
    // The region already covers the whole channel, so comparing tiles could add nothing.
    if (region.size() == 1 && region[0] == whole)
        return;
    lockPair(*this, other);
    for (int n = 0; n < int(tiles.size()) && n < int(other.tiles.size()); ++n) {
        resolve(n);
        other.resolve(n);
        // Comparing pointers is enough because settling merges equal uniform tiles into one pooled
        // tile. Data tiles with equal samples but separate storage are still reported, so the
        // region can be too large.
        if (tiles[size_t(n)] != other.tiles[size_t(n)]) {
            const int x = (n % tilesX) * Tile::Side, y = (n / tilesX) * Tile::Side;
            region.add(IRect(x, y, x + Tile::Side, y + Tile::Side));
        }
    }
    unlockPair(*this, other);
    // Whole tile squares were added, so the last column or row may overshoot: at width 100 a
    // square from 64 to 128 is cut to 100.
    region.clip(whole);
}

} // namespace DataStorage
} // namespace Vorla
