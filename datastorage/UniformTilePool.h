#pragma once
// The process-wide pool of uniform tiles: one shared constant tile per
// (element size, value), so that every constant area of the process (a new
// black channel, a filled mask, a white border) holds no sample memory of
// its own.
//
// Lock order: a channel's spin lock may be held while the pool's mutex is
// taken, never the reverse.

#include <cstddef>
#include <cstdint>
#include <map>

namespace Vorla {
namespace DataStorage {

class Tile;

class UniformTilePool {
public:
    // Above this many entries replaceUniform purges unused tiles first.
    static constexpr size_t PurgeThreshold = 100;

    // The pool, created on first use; null once it has been torn down at
    // process exit.
    static UniformTilePool* instance();

    // Points *slot at the pool's tile of this value (null = zeros), creating
    // it when needed; the slot's previous tile loses an owner count. Never
    // purges.
    void uniformTile(Tile** slot, int elementSize, const void* value);
    // The tile in *slot has just been found uniform: switch the slot to the
    // pool's tile of its value, or make it the pool's tile of that value.
    void replaceUniform(Tile** slot, int elementSize);
    // Computes the key into *key and looks the value up; on a hit *slot is
    // switched to the pool tile and the answer is yes.
    bool find(Tile** slot, unsigned* key, int elementSize, const void* value);

    // Key of a value: element size in the low byte, the value's first
    // (up to four) bytes, little-endian, above it, modulo 2^32.
    static uint32_t keyOf(int elementSize, const void* value);

    size_t entryCount() const;
    // Removes entries whose tile only the pool still owns.
    void purge();

    // Test hook: runs the exit teardown now.
    static void teardownForTesting();

private:
    struct Entry {
        int elementSize;
        Tile* tile;
    };

    UniformTilePool() = default;
    ~UniformTilePool();
    static void teardown();
    Tile* lookup(uint32_t key, int elementSize, const void* value) const;
    static void switchSlot(Tile** slot, Tile* tile);

    std::multimap<uint32_t, Entry> m_entries;
};

} // namespace DataStorage
} // namespace Vorla
