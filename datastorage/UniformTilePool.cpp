#include "datastorage/UniformTilePool.h"

#include "datastorage/Fill.h"
#include "datastorage/Tile.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Vorla {
namespace DataStorage {

namespace {

// The value a null pointer stands for.
const unsigned char kZeros[256] = {};

// Pool lifecycle: 0 not created, -1 alive, -2 torn down at exit.
std::atomic<int> g_marker{0};
UniformTilePool* g_pool = nullptr;

// The pool's mutex outlives every static user: it is created at program
// start and deliberately never destroyed, so a channel destroyed by a late
// static destructor can still ask for it.
std::recursive_mutex& poolMutex()
{
    static std::recursive_mutex* m = new std::recursive_mutex;
    return *m;
}

std::mutex& creationMutex()
{
    static std::mutex* m = new std::mutex;
    return *m;
}

const bool g_mutexAtStart = (poolMutex(), creationMutex(), true);

} // namespace

UniformTilePool* UniformTilePool::instance()
{
    const int marker = g_marker.load(std::memory_order_acquire);
    if (marker == -1)
        return g_pool;
    if (marker == -2)
        return nullptr;
    std::lock_guard<std::mutex> lock(creationMutex());
    if (g_marker.load(std::memory_order_relaxed) == 0) {
        g_pool = new UniformTilePool;
        std::atexit(&UniformTilePool::teardown);
        g_marker.store(-1, std::memory_order_release);
    }
    return g_marker.load(std::memory_order_relaxed) == -1 ? g_pool : nullptr;
}

// At exit: the pool drops its owner count of every entry (freeing tiles
// nobody else holds); tiles channels still own are only released later by
// their owners and never handed to the pool again.
void UniformTilePool::teardown()
{
    std::lock_guard<std::recursive_mutex> lock(poolMutex());
    if (g_marker.load(std::memory_order_relaxed) != -1)
        return;
    g_marker.store(-2, std::memory_order_release);
    delete g_pool;
    g_pool = nullptr;
}

void UniformTilePool::teardownForTesting() { teardown(); }

UniformTilePool::~UniformTilePool()
{
    for (auto& e : m_entries)
        e.second.tile->dropOwner();
}

uint32_t UniformTilePool::keyOf(int elementSize, const void* value)
{
    uint32_t first = 0;
    std::memcpy(&first, value, size_t(elementSize < 4 ? elementSize : 4));
    return uint32_t(elementSize) | (first << 8);
}

size_t UniformTilePool::entryCount() const
{
    std::lock_guard<std::recursive_mutex> lock(poolMutex());
    return m_entries.size();
}

// Sizes 1 and 2: equal key means equal value. Size 4 loses the value's top
// byte in the key, and other sizes keep only four bytes, so those entries
// are compared by value (bit for bit: 0.0 and -0.0 differ).
Tile* UniformTilePool::lookup(uint32_t key, int elementSize, const void* value) const
{
    auto range = m_entries.equal_range(key);
    for (auto it = range.first; it != range.second; ++it) {
        const Entry& e = it->second;
        if (elementSize == 1 || elementSize == 2)
            return e.tile;
        if (elementSize == 4) {
            const uint32_t v = e.tile->inlineValue.load(std::memory_order_relaxed);
            if (std::memcmp(&v, value, 4) == 0)
                return e.tile;
            continue;
        }
        if (e.elementSize == elementSize && std::memcmp(e.tile->data, value, size_t(elementSize)) == 0)
            return e.tile;
    }
    return nullptr;
}

void UniformTilePool::switchSlot(Tile** slot, Tile* tile)
{
    Tile* old = *slot;
    if (old == tile)
        return;
    tile->addOwner();
    *slot = tile;
    if (old)
        old->dropOwner();
}

bool UniformTilePool::find(Tile** slot, unsigned* key, int elementSize, const void* value)
{
    std::lock_guard<std::recursive_mutex> lock(poolMutex());
    *key = keyOf(elementSize, value);
    Tile* t = lookup(*key, elementSize, value);
    if (!t)
        return false;
    switchSlot(slot, t);
    return true;
}

void UniformTilePool::uniformTile(Tile** slot, int elementSize, const void* value)
{
    if (!value)
        value = kZeros;
    std::lock_guard<std::recursive_mutex> lock(poolMutex());
    unsigned key = 0;
    if (find(slot, &key, elementSize, value))
        return;
    Tile* t = new Tile(elementSize);
    t->lock(1);
    fillElements(t->data, value, elementSize, Tile::Elements);
    t->setState(Tile::StateUniform);
    t->addOwner(); // the pool's entry
    m_entries.emplace(key, Entry{elementSize, t});
    t->unlock(1);
    switchSlot(slot, t);
}

void UniformTilePool::purge()
{
    std::lock_guard<std::recursive_mutex> lock(poolMutex());
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        Tile* t = it->second.tile;
        if (t->ownerCount() == 1) {
            it = m_entries.erase(it);
            t->dropOwner();
        } else {
            ++it;
        }
    }
}

void UniformTilePool::replaceUniform(Tile** slot, int elementSize)
{
    Tile* t = *slot;
    unsigned char value[256];
    t->uniformValue(value);
    std::lock_guard<std::recursive_mutex> lock(poolMutex());
    unsigned key = 0;
    if (find(slot, &key, elementSize, value))
        return;
    if (m_entries.size() > PurgeThreshold)
        purge();
    t->addOwner();
    m_entries.emplace(key, Entry{elementSize, t});
}

} // namespace DataStorage
} // namespace Vorla
