#include "datastorage/Tile.h"

#include "platform/HugePages.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace Vorla {
namespace DataStorage {

namespace {

constexpr auto relaxed = std::memory_order_relaxed;

std::atomic<int64_t> gAlive{0};

// ---------------------------------------------------------------------------
// Tile memory. Tiles of one size come from slabs of 2 MB, aligned to 2 MB and
// offered to the system as transparent huge pages, so that a new plane of
// many tiles faults its memory in a few large pages rather than one small
// page at a time. A slab hands out its tiles from the bottom up (untouched
// memory is not faulted in before use) and takes freed tiles back into a
// list of its own. A slab with no tile in use stays as its size's spare, or
// joins a bounded store of empty slabs that new slabs of any size are taken
// from before the system is asked (see SlabStore). Sizes a slab cannot hold
// at least 16 of use the general allocator.

constexpr size_t kSlabBytes = size_t(2) << 20;

struct Slab {
    Slab* prev;
    Slab* next;            // among its size's slabs with a tile to give
    unsigned char* free;   // freed tiles, each holding the next one's address
    size_t tileBytes;
    uint32_t used;         // tiles in use
    uint32_t untouched;    // index of the first tile never handed out
    uint32_t capacity;     // tiles in the slab (the first slot holds this record)
    bool listed;
};

struct SlabSize {
    std::mutex mutex;
    Slab* open = nullptr;  // slabs with a tile to give
    Slab* spare = nullptr; // an empty slab kept for the next tiles
};

// Never destroyed: tiles held by static objects may go after every other
// static object.
SlabSize& slabSize(size_t elementSize)
{
    static SlabSize* const sizes = new SlabSize[256];
    return sizes[elementSize & 0xFF];
}

void link(SlabSize& c, Slab* s)
{
    s->prev = nullptr;
    s->next = c.open;
    if (c.open)
        c.open->prev = s;
    c.open = s;
    s->listed = true;
}

void unlink(SlabSize& c, Slab* s)
{
    if (s->prev)
        s->prev->next = s->next;
    else
        c.open = s->next;
    if (s->next)
        s->next->prev = s->prev;
    s->listed = false;
}

// Empty slabs between one plane and the next. Planes of tens of slabs are
// made and dropped again and again (one preview after another, temporary
// planes); a slab given back to the system and mapped anew costs the kernel
// a cleared 2 MB page and a fault. Kept slabs are marked free to the kernel
// (MADV_FREE): while memory lasts they come back as they were, with no fault
// and no clearing; when memory is short the kernel takes their pages and a
// reused slab faults in fresh ones. The store holds at most kStored slabs and
// is emptied by Tile::releaseStoredMemory (the end of a run). Its list lives
// outside the slabs, whose pages the kernel may have taken.
// Lock order: a size's mutex, then the store's.
// New slabs are mapped kSlabsPerMapping at a time: faulting in the pages of
// many small mappings is markedly slower than of one large one when several
// threads fill new planes at once, and each mapping is a system call that
// holds up every thread faulting pages meanwhile.
constexpr int kSlabsPerMapping = 16;

class SlabStore {
public:
    static constexpr int kStored = 128;

    // The first kUnmarked slabs kept are not marked free: a plane dropped
    // and made again at once (a blur's temporary channel, one preview after
    // another) takes them back as they are, and marking each costs a call
    // that flushes every CPU's address cache (about 70 µs a slab here).
    static constexpr int kUnmarked = 32;

    bool keep(void* slab)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_count == kStored)
            return false;
#ifdef MADV_FREE
        if (m_count >= kUnmarked)
            ::madvise(slab, kSlabBytes, MADV_FREE);
#endif
        m_slabs[m_count++] = slab;
        return true;
    }

    // A kept slab, else one never used of the last mapping made (null when
    // both are gone).
    void* take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_count)
            return m_slabs[--m_count];
        return m_fresh ? m_unused[--m_fresh] : nullptr;
    }

    // Keeps the slabs of a new mapping but the one the caller uses (those
    // past the list's room, when threads mapped at once, go back).
    void keepUnused(char* first, int count)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int i = 0; i < count; ++i) {
            char* slab = first + size_t(i) * kSlabBytes;
            if (m_fresh < kUnusedRoom)
                m_unused[m_fresh++] = slab;
            else
                ::munmap(slab, kSlabBytes);
        }
    }

    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        while (m_count)
            ::munmap(m_slabs[--m_count], kSlabBytes);
        while (m_fresh)
            ::munmap(m_unused[--m_fresh], kSlabBytes);
    }

private:
    std::mutex m_mutex;
    void* m_slabs[kStored] = {};
    int m_count = 0;
    // Slabs mapped in one go and not used yet: untouched, so they cost
    // address space only.
    static constexpr int kUnusedRoom = 2 * kSlabsPerMapping;
    void* m_unused[kUnusedRoom] = {};
    int m_fresh = 0;
};

// Never destroyed, like the sizes' records.
SlabStore& slabStore()
{
    static SlabStore* const store = new SlabStore;
    return *store;
}

// kSlabsPerMapping slabs of 2 MB aligned to 2 MB, offered as huge pages; the
// first is returned, the others kept for the next new slabs.
void* mapSlab()
{
    char* first = static_cast<char*>(Platform::mapHugePages(kSlabsPerMapping * kSlabBytes));
    if (!first)
        return nullptr;
    slabStore().keepUnused(first + kSlabBytes, kSlabsPerMapping - 1);
    return first;
}

Slab* newSlab(size_t tileBytes)
{
    void* slab = slabStore().take();
    if (!slab)
        slab = mapSlab();
    if (!slab)
        return nullptr;
    Slab* s = static_cast<Slab*>(slab);
    s->prev = s->next = nullptr;
    s->free = nullptr;
    s->tileBytes = tileBytes;
    s->used = 0;
    s->untouched = 1;
    s->capacity = uint32_t(kSlabBytes / tileBytes);
    s->listed = false;
    return s;
}

bool fromSlabs(size_t bytes) { return bytes >= sizeof(Slab) && bytes % 64 == 0 && bytes * 17 <= kSlabBytes; }

unsigned char* allocateTile(size_t elementSize, size_t bytes)
{
    if (!fromSlabs(bytes))
        return static_cast<unsigned char*>(std::aligned_alloc(64, bytes));
    SlabSize& c = slabSize(elementSize);
    std::unique_lock<std::mutex> lock(c.mutex);
    Slab* s = c.open;
    if (!s) {
        // Writing the new slab's record faults in its huge page, which the
        // kernel clears first: done without the lock, so that threads
        // making tiles of this size at the same time do not clear their
        // pages one after the other. Another thread may link a slab of its
        // own meanwhile; both stay open.
        lock.unlock();
        s = newSlab(bytes);
        if (!s)
            return nullptr;
        lock.lock();
        link(c, s);
    }
    if (s == c.spare)
        c.spare = nullptr;
    unsigned char* tile;
    if (s->free) {
        tile = s->free;
        std::memcpy(&s->free, tile, sizeof(unsigned char*));
    } else {
        tile = reinterpret_cast<unsigned char*>(s) + size_t(s->untouched++) * bytes;
    }
    ++s->used;
    if (!s->free && s->untouched == s->capacity)
        unlink(c, s);
    return tile;
}

void freeTile(unsigned char* tile, size_t elementSize, size_t bytes)
{
    if (!fromSlabs(bytes)) {
        std::free(tile);
        return;
    }
    Slab* s = reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(tile) & ~(kSlabBytes - 1));
    SlabSize& c = slabSize(elementSize);
    std::lock_guard<std::mutex> lock(c.mutex);
    std::memcpy(tile, &s->free, sizeof(unsigned char*));
    s->free = tile;
    --s->used;
    if (!s->listed)
        link(c, s);
    if (s->used > 0)
        return;
    if (!c.spare) {
        c.spare = s;
        return;
    }
    unlink(c, s);
    if (!slabStore().keep(s))
        ::munmap(s, kSlabBytes);
}

inline uint32_t word(const unsigned char* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline uint16_t half(const unsigned char* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

} // namespace

Tile::Tile(int size)
    : readerCount(0), writerCount(0), inlineValue(0), data(nullptr), state(StateData),
      elementSize(uint8_t(size)), m_counts(0)
{
    const size_t bytes = size_t(elementSize) * Elements;
    // 64-byte alignment: aligned vector loads and streaming stores apply to
    // every tile row.
    data = allocateTile(elementSize, bytes);
    if (!data)
        throw std::bad_alloc();
    gAlive.fetch_add(1, relaxed);
}

Tile::~Tile()
{
    freeTile(data, elementSize, size_t(elementSize) * Elements);
    gAlive.fetch_sub(1, relaxed);
}

int64_t Tile::alive() { return gAlive.load(relaxed); }

void Tile::releaseStoredMemory() { slabStore().release(); }

// Release ordering on the way down and acquire on the final drop, so the
// thread that frees the tile sees every write made through other counts.
void Tile::dropRefs(uint64_t amount, uint32_t refs)
{
    if (uint32_t(m_counts.fetch_sub(amount, std::memory_order_acq_rel)) == refs)
        delete this;
}

void Tile::lock(int mode)
{
    addRef();
    (mode == 1 ? writerCount : readerCount).fetch_add(1, relaxed);
}

void Tile::unlock(int mode)
{
    (mode == 1 ? writerCount : readerCount).fetch_sub(1, relaxed);
    dropRefs(1, 1);
}

void Tile::setState(int s)
{
    if (s != StateData && elementSize <= 4)
        inlineValue.store(word(data), relaxed);
    state.store(s, relaxed);
}

bool Tile::checkUniform(int size)
{
    if (state.load(relaxed) != StateUnchecked)
        return state.load(relaxed) == StateUniform;
    const unsigned char* p = data;
    bool same = true;
    if (size == 4 || size == 2 || size == 1) {
        // Sizes 1 and 2: the first word must itself hold one value.
        if (size == 2)
            same = half(p) == half(p + 2);
        else if (size == 1)
            same = p[0] == p[1] && p[0] == p[2] && p[0] == p[3];
        const uint32_t first = word(p);
        const int words = size * Elements / 4;
        for (int i = 1; same && i < words; ++i)
            same = word(p + 4 * i) == first;
    } else {
        for (int i = 1; same && i < Elements; ++i)
            same = std::memcmp(p, p + size_t(i) * size_t(size), size_t(size)) == 0;
    }
    if (!same)
        return false;
    setState(StateUniform);
    return true;
}

bool Tile::isUniformIn(int size, const IRect& rect) const
{
    if (state.load(relaxed) == StateUniform)
        return true;
    const int x0 = rect.x0 & Mask;
    const int y0 = rect.y0 & Mask;
    const int w = std::min(rect.x1 - rect.x0, Side - x0);
    const int h = std::min(rect.y1 - rect.y0, Side - y0);
    if (w <= 0 || h <= 0)
        return true;
    const size_t es = size_t(size);
    const unsigned char* first = data + (size_t(y0) * Side + size_t(x0)) * es;
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = first + size_t(y) * Side * es;
        switch (size) {
        case 1:
            for (int x = 0; x < w; ++x)
                if (row[x] != first[0])
                    return false;
            break;
        case 2:
            for (int x = 0; x < w; ++x)
                if (half(row + 2 * x) != half(first))
                    return false;
            break;
        case 4:
            for (int x = 0; x < w; ++x)
                if (word(row + 4 * x) != word(first))
                    return false;
            break;
        default:
            for (int x = 0; x < w; ++x)
                if (std::memcmp(row + size_t(x) * es, first, es) != 0)
                    return false;
        }
    }
    return true;
}

void Tile::uniformValue(void* out)
{
    const uint32_t v = inlineValue.load(relaxed);
    switch (elementSize) {
    case 1:
    case 2:
    case 3:
    case 4:
        std::memcpy(out, &v, elementSize);
        return;
    default:
        lock(0);
        std::memcpy(out, data, elementSize);
        unlock(0);
    }
}

int Tile::refreshState()
{
    const int s = state.load(relaxed);
    if (s != StateUnchecked)
        return s;
    lock(0);
    int result = state.load(relaxed);
    if (result == StateUnchecked) {
        if (checkUniform(elementSize)) {
            result = JustUniform;
        } else {
            state.store(StateData, relaxed);
            result = StateData;
        }
    }
    unlock(0);
    return result;
}

} // namespace DataStorage
} // namespace Vorla
