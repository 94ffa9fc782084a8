#pragma once
// A tile: 64 x 64 elements of one element size, row-major, 64 elements to a
// row. Channels are grids of tile pointers; several slots (of channels or of
// the uniform-tile pool) may point to one tile, so copying a channel copies
// pointers, not samples.
//
// Counts: owners (slots), readers (read cursors and short readers) and
// writers (write cursors). The three counts drive the state logic; whether
// the tile is freed is decided by one atomic total of all references, so
// that when the last owner and the last reader drop at the same moment on
// two threads exactly one of them frees the tile. The owner count and that
// total share one 64-bit word, so an owner and its reference are taken or
// dropped by one atomic operation.

#include "datastorage/Rect.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Vorla {
namespace DataStorage {

class Tile {
public:
    static constexpr int Side = 64;
    static constexpr int Elements = Side * Side;
    static constexpr int Shift = 6;       // Side == 1 << Shift
    static constexpr int Mask = Side - 1; // a coordinate's place inside its tile
    static_assert(Side == 1 << Shift, "the tile side is a power of two");

    // The tile column (row) that holds coordinate v; negative v round down.
    static constexpr int indexOf(int v) { return v >> Shift; }
    // Tiles that cover a length of n >= 0.
    static constexpr int countFor(int n) { return (n + Mask) / Side; }
    // v moved down (up) to a tile edge.
    static constexpr int alignDown(int v) { return v & ~Mask; }
    static constexpr int alignUp(int v) { return (v + Mask) & ~Mask; }
    // Index of the element at (x, y) inside its tile.
    static constexpr size_t elementIndex(int x, int y) { return size_t(y & Mask) * Side + size_t(x & Mask); }
    static constexpr size_t elementIndex(const IRect& at) { return elementIndex(at.x0, at.y0); }
    // The square of tile (tx, ty).
    static IRect square(int tx, int ty) { return IRect(tx * Side, ty * Side, tx * Side + Side, ty * Side + Side); }

    enum State : int32_t {
        StateData = 0,      // holds data; not tested again until written
        StateUniform = 1,   // one value everywhere (buffer filled with it)
        StateUnchecked = 2, // written; the full test is pending
    };
    // refreshState's answer for a tile that has just been found uniform.
    static constexpr int JustUniform = 3;

    // Counts 0, buffer of elementSize x 4096 bytes (contents undefined),
    // state 0. The creator takes the first owner count itself.
    explicit Tile(int elementSize);
    ~Tile();
    Tile(const Tile&) = delete;
    Tile& operator=(const Tile&) = delete;

    // Reader (mode 0) or writer (mode 1) counts.
    void lock(int mode);
    // May free the tile: the caller must not touch it afterwards.
    void unlock(int mode);
    // Owner counts, taken and dropped by slots; dropOwner may free the tile.
    void addOwner() { m_counts.fetch_add(kOwner, std::memory_order_relaxed); }
    void dropOwner() { dropRefs(kOwner, 1); }
    // n owner counts at once (n >= 1), as n calls of addOwner or dropOwner.
    void addOwners(int n) { m_counts.fetch_add(kOwner * uint64_t(n), std::memory_order_relaxed); }
    void dropOwners(int n) { dropRefs(kOwner * uint64_t(n), uint32_t(n)); }
    int32_t ownerCount(std::memory_order order = std::memory_order_relaxed) const
    {
        return int32_t(m_counts.load(order) >> 32);
    }

    // Full test, run only in state 2 (any other state answers state == 1).
    // A pass sets state 1; a failure leaves state 2.
    bool checkUniform(int elementSize);
    // Uniformity over a part: the low six bits of rect's left and top edges
    // locate the first element, its width and height give the extent
    // (limited to the tile). Yes at once in state 1 and for an empty part;
    // never changes the state.
    bool isUniformIn(int elementSize, const IRect& rect) const;
    // Sets the state; a uniform state (not 0) refreshes the inline value
    // for element sizes of 4 or less.
    void setState(int s);
    // Copies the uniform value (element-size bytes) to out; no check that
    // the tile is uniform.
    void uniformValue(void* out);
    // Resolves state 2 by the full test. Returns 0 or 1 for a settled tile
    // and JustUniform when it has just turned uniform (the caller then hands
    // its slot to UniformTilePool::replaceUniform).
    int refreshState();

    // Tiles alive in the process: made and not yet freed.
    static int64_t alive();
    // Gives the empty tile memory kept for later tiles back to the system
    // (at the end of a run; tiles in use are not affected).
    static void releaseStoredMemory();

    int stateNow() const { return state.load(std::memory_order_relaxed); }
    int size() const { return elementSize; }
    unsigned char* bytes() { return data; }
    const unsigned char* bytes() const { return data; }

    std::atomic<int32_t> readerCount;
    std::atomic<int32_t> writerCount;
    // The first four bytes of the buffer, valid in state 1 for sizes <= 4.
    std::atomic<uint32_t> inlineValue;
    unsigned char* data;
    // Written under the owning channel's spin lock, read without a lock.
    std::atomic<int32_t> state;
    uint8_t elementSize;

private:
    // One owner: an owner count (high half) and its reference (low half).
    static constexpr uint64_t kOwner = (uint64_t(1) << 32) | 1;

    void addRef() { m_counts.fetch_add(1, std::memory_order_relaxed); }
    // Takes amount off the counts; frees the tile when that leaves no
    // reference (the low half was refs).
    void dropRefs(uint64_t amount, uint32_t refs);

    // Owners above, all references below.
    std::atomic<uint64_t> m_counts;
};

} // namespace DataStorage
} // namespace Vorla
