/*
 * Splits a rectangle of a channel into megatiles and moves them through reading, computing and
 * writing on the worker pool, with a process-wide store of reusable buffers beside it.
 * addMegatiles plans a grid and appends its megatiles to a list; stream then has several threads
 * run the loop of one shared Stream. There each worker picks its next step under a mutex, trying a
 * write first, then a read, then a unit of computation, and does the step itself with that mutex
 * released. RunBuffer takes zeroed memory from the store and gives it back on destruction.
 */
#include "filter/MegatileProcessing.h"

#include "kernel/JobsPool.h"
#include "platform/HugePages.h"

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace Vorla {
namespace Megatiles {

namespace {

// Pieces of about size along one extent: a dimension below 1.5 x size is one
// piece; past that, pieces between 0.75 and 1.25 x size.
void cut(int extent, int size, int& pieces, int& pieceSize)
{
    // Rounds to the nearest count. With size 1000, an extent of 1499 stays one piece, 1500 gives
    // two of 750, and 2499 gives two of 1250. size must be positive.
    pieces = (extent + size / 2) / size;
    if (pieces < 1)
        pieces = 1;
    // Rounded up so that the pieces cover the extent; the last may be shorter. 2500 at size 1000
    // gives three pieces of 834, of which the last has 832 left to cover.
    pieceSize = (extent + pieces - 1) / pieces;
}

} // namespace

Layout layout(int width, int height, int size)
{
    Layout l;
    cut(width, size, l.columns, l.tileWidth);
    cut(height, size, l.rows, l.tileHeight);
    return l;
}

// The grid starts at the corner of the clipped rectangle. When nothing of rect lies inside the
// channel the result is false and grid is left as it was.
bool plan(Detail::RectT<int> rect, ISize channelSize, int size, Detail::RectT<int>& clipped, Layout& grid)
{
    clipped = rect.intersected(channelSize.rect());
    if (clipped.isEmpty())
        return false;
    grid = layout(clipped.width(), clipped.height(), size);
    grid.x0 = clipped.x0;
    grid.y0 = clipped.y0;
    return true;
}

// As plan, but megatile borders fall on borders of storage tiles, so no storage tile is split
// between two megatiles. The grid may therefore start left of and above clipped.
bool planOnTiles(Detail::RectT<int> rect, ISize channelSize, int size, Detail::RectT<int>& clipped, Layout& grid)
{
    clipped = rect.intersected(channelSize.rect());
    if (clipped.isEmpty())
        return false;
    const int x0 = DataStorage::Tile::alignDown(clipped.x0), y0 = DataStorage::Tile::alignDown(clipped.y0);
    grid = layout(clipped.x1 - x0, clipped.y1 - y0, size);
    const auto whole = [](int v) { return DataStorage::Tile::countFor(v) * DataStorage::Tile::Side; };
    grid.tileWidth = whole(grid.tileWidth);
    grid.tileHeight = whole(grid.tileHeight);
    // Counted again because rounding the sizes up can leave fewer megatiles. If a storage tile
    // were 256 wide, an extent of 2600 at size 100 would first give 26 columns of 100, then 11 of
    // 256.
    grid.columns = (clipped.x1 - x0 + grid.tileWidth - 1) / grid.tileWidth;
    grid.rows = (clipped.y1 - y0 + grid.tileHeight - 1) / grid.tileHeight;
    grid.x0 = x0;
    grid.y0 = y0;
    return true;
}

// The first input sets the size the others must reach; larger channels pass, null ones fail. It is
// read without looking at inputCount, so there must be at least one input.
bool channelsFit(const DataStorage::DataChannel* const* inputs, int inputCount,
                 DataStorage::DataChannel* const* outputs, int outputCount, DataStorage::ChannelType type)
{
    const DataStorage::DataChannel* first = inputs[0];
    if (!first || first->type != type)
        return false;
    auto fits = [&](const DataStorage::DataChannel* c) {
        return c && c->type == type && c->size.width >= first->size.width && c->size.height >= first->size.height;
    };
    for (int i = 1; i < inputCount; ++i)
        if (!fits(inputs[i]))
            return false;
    for (int i = 0; i < outputCount; ++i)
        if (!fits(outputs[i]))
            return false;
    return true;
}

namespace {

struct Stored {
    unsigned char* data;
    size_t capacity;
};

// Bounds only the idle buffers in the store; those held by a live RunBuffer are not counted.
constexpr size_t kStoreLimit = size_t(64) << 20;

// Buffers of a megabyte and more are pages of their own (huge pages, so a
// fresh buffer of megabytes is not faulted in one small page at a time:
// hundreds of faults per buffer otherwise); smaller ones come from the
// general allocator. capacity: the bytes asked for in, the bytes the buffer
// has out.
constexpr size_t kMappedFrom = size_t(1) << 20;

unsigned char* allocateBuffer(size_t& capacity)
{
    // The rounded length goes back to the caller, because freeBuffer must later be given the
    // capacity the buffer really has.
    if (capacity >= kMappedFrom)
        capacity = Platform::mappedLength(capacity);
    return static_cast<unsigned char*>(Platform::allocateBuffer(capacity, kMappedFrom));
}

void freeBuffer(unsigned char* data, size_t capacity) { Platform::freeBuffer(data, capacity, kMappedFrom); }

// bytes is the sum of the capacities in buffers; both change together under mutex.
struct BufferStore {
    std::mutex mutex;
    std::vector<Stored> buffers;
    size_t bytes = 0;
    ~BufferStore()
    {
        for (const Stored& b : buffers)
            freeBuffer(b.data, b.capacity);
    }
};

// A local static is built on first use, and the language makes that safe when several threads
// arrive at once.
BufferStore& store()
{
    static BufferStore s;
    return s;
}

} // namespace

RunBuffer::RunBuffer(size_t bytes)
{
    {
        BufferStore& s = store();
        std::lock_guard<std::mutex> lock(s.mutex);
        // The smallest stored buffer that is large enough.
        size_t best = s.buffers.size();
        // best equal to the number of buffers means none has been found yet.
        for (size_t i = 0; i < s.buffers.size(); ++i)
            if (s.buffers[i].capacity >= bytes &&
                (best == s.buffers.size() || s.buffers[i].capacity < s.buffers[best].capacity))
                best = i;
        if (best < s.buffers.size()) {
            m_data = s.buffers[best].data;
            m_capacity = s.buffers[best].capacity;
            s.bytes -= m_capacity;
            s.buffers.erase(s.buffers.begin() + std::ptrdiff_t(best));
        }
    }
    if (!m_data) {
        m_capacity = bytes;
        m_data = allocateBuffer(m_capacity);
    }
    // Done after the lock is released, so clearing megabytes holds up no other thread. Only the
    // bytes asked for are zeroed; a reused buffer may keep old contents beyond them.
    std::memset(m_data, 0, bytes);
}

RunBuffer::~RunBuffer()
{
    BufferStore& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (m_capacity > kStoreLimit) {
        freeBuffer(m_data, m_capacity);
        return;
    }
    // Make room by dropping the smallest stored buffers.
    while (s.bytes + m_capacity > kStoreLimit && !s.buffers.empty()) {
        size_t smallest = 0;
        for (size_t i = 1; i < s.buffers.size(); ++i)
            if (s.buffers[i].capacity < s.buffers[smallest].capacity)
                smallest = i;
        // All the stored buffers are larger than this one, so this one gives way. With 10, 20 and
        // 30 MB stored, a returning 12 MB buffer pushes out the 10 and is kept (62 in all), while
        // a 5 MB one is freed and the store stays unchanged.
        if (s.buffers[smallest].capacity > m_capacity)
            break;
        s.bytes -= s.buffers[smallest].capacity;
        freeBuffer(s.buffers[smallest].data, s.buffers[smallest].capacity);
        s.buffers.erase(s.buffers.begin() + std::ptrdiff_t(smallest));
    }
    if (s.bytes + m_capacity > kStoreLimit) {
        freeBuffer(m_data, m_capacity);
        return;
    }
    s.buffers.push_back({m_data, m_capacity});
    s.bytes += m_capacity;
}

void releaseStoredBuffers()
{
    std::vector<Stored> buffers;
    {
        BufferStore& s = store();
        std::lock_guard<std::mutex> lock(s.mutex);
        // Swapped out under the lock and freed after it, so other threads are not blocked while
        // memory goes back to the system. Buffers in use are untouched and may enter the store
        // later.
        buffers.swap(s.buffers);
        s.bytes = 0;
    }
    for (const Stored& b : buffers)
        freeBuffer(b.data, b.capacity);
}

size_t storedBufferBytes()
{
    BufferStore& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.bytes;
}

namespace {

// Each slot carries one megatile from Free through Reading, Ready and Writing back to Free.
// m_mutex guards the slots and counters but is released around the calls into m_work that do the
// steps. No two megatiles in progress share a slot index, so the work can keep data per slot.
class Stream {
public:
    Stream(StreamWork& work, size_t count, DataStorage::ProgressData* progress)
        : m_work(work), m_count(count), m_progress(progress)
    {
    }

    void work()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        try {
            loop(lock);
        } catch (...) {
            // An exception from a call into m_work arrives with the mutex released, and m_failed
            // may be set only while holding it. The waiting workers are woken so that they see the
            // failure and leave.
            if (!lock.owns_lock())
                lock.lock();
            m_failed = true;
            m_changed.notify_all();
            throw;
        }
        // A worker leaving on cancellation must wake the sleeping ones, which look at the flag
        // only after a notification.
        m_changed.notify_all();
    }

private:
    // Units or write pieces of a megatile: how many, the next to hand out,
    // how many are done.
    struct Parts {
        // next runs ahead of done: parts handed out may still be in progress, so only done ==
        // count means the step is complete.
        int count = 0, next = 0, done = 0;
        void start(int n) { count = n, next = 0, done = 0; }
        bool left() const { return next < count; }
    };
    struct Slot {
        enum State { Free, Reading, Ready, Writing } state = Free;
        size_t megatile = 0;
        Parts units, pieces;
    };

    bool cancelled() const { return m_progress && m_progress->isCancelled(); }

    void loop(std::unique_lock<std::mutex>& lock)
    {
        for (;;) {
            if (m_failed || cancelled())
                return;
            // Writing comes first because it frees slots, without which no further megatile can be
            // read. With kMaxWriters busy, a worker goes on to read or compute instead.
            if (Slot* slot = m_writers < kMaxWriters ? withPieces() : nullptr) {
                const int piece = slot->pieces.next++;
                ++m_writers;
                lock.unlock();
                {
                    // The inner scope releases m_writing before m_mutex is taken again, which
                    // keeps the two from being held together.
                    std::unique_lock<std::mutex> writing(m_writing, std::defer_lock);
                    if (m_work.writesShareTiles())
                        writing.lock();
                    m_work.write(slot->megatile, index(*slot), piece);
                }
                lock.lock();
                --m_writers;
                if (++slot->pieces.done == slot->pieces.count) {
                    slot->state = Slot::Free;
                    m_changed.notify_all();
                } else {
                    m_changed.notify_one(); // a writer's place is free
                }
                continue;
            }
            if (Slot* slot = freeSlot(); slot && m_nextRead < m_count) {
                slot->megatile = m_nextRead++;
                // Marked before unlocking, so no other worker takes the same slot.
                slot->state = Slot::Reading;
                lock.unlock();
                const int units = m_work.read(slot->megatile, index(*slot));
                lock.lock();
                // A megatile without units has nothing to write back.
                hand(*slot, slot->units, units, Slot::Ready);
                continue;
            }
            if (Slot* slot = oldestWithUnits()) {
                const int unit = slot->units.next++;
                lock.unlock();
                m_work.run(slot->megatile, index(*slot), unit);
                if (m_progress)
                    m_progress->increment();
                lock.lock();
                // Exactly one worker sees the last unit finish, and it alone asks for the write
                // pieces. The slot is still Ready during that call but has no units left, so the
                // other workers pass over it.
                if (++slot->units.done == slot->units.count) {
                    lock.unlock();
                    const int pieces = m_work.writePieces(slot->megatile, index(*slot));
                    lock.lock();
                    hand(*slot, slot->pieces, pieces, Slot::Writing);
                }
                continue;
            }
            // An empty read queue is not enough to stop: a slot still being read or computed may
            // yet hand out units or pieces.
            if (m_nextRead == m_count && allFree())
                return;
            // After waking, the loop starts again from the top and checks everything anew, so a
            // needless wake-up does no harm.
            m_changed.wait(lock);
        }
    }

    int index(const Slot& slot) const { return int(&slot - m_slots); }

    // Hands out n parts of the slot's megatile in the given state; none
    // frees the slot.
    void hand(Slot& slot, Parts& parts, int n, Slot::State state)
    {
        parts.start(n);
        slot.state = n > 0 ? state : Slot::Free;
        m_changed.notify_all();
    }

    Slot* withPieces()
    {
        for (Slot& slot : m_slots)
            if (slot.state == Slot::Writing && slot.pieces.left())
                return &slot;
        return nullptr;
    }

    Slot* freeSlot()
    {
        for (Slot& slot : m_slots)
            if (slot.state == Slot::Free)
                return &slot;
        return nullptr;
    }

    // Taking the lowest megatile number first gathers the workers on one megatile, so its slot
    // comes free sooner than if several advanced side by side.
    Slot* oldestWithUnits()
    {
        Slot* oldest = nullptr;
        for (Slot& slot : m_slots)
            if (slot.state == Slot::Ready && slot.units.left() && (!oldest || slot.megatile < oldest->megatile))
                oldest = &slot;
        return oldest;
    }

    bool allFree() const
    {
        for (const Slot& slot : m_slots)
            if (slot.state != Slot::Free)
                return false;
        return true;
    }

    StreamWork& m_work;
    const size_t m_count;
    DataStorage::ProgressData* const m_progress;
    Slot m_slots[kStreamSlots];
    size_t m_nextRead = 0;
    bool m_failed = false;
    // Pieces being written now. Pieces that fill fresh tiles fault in new
    // memory, which the system hands out one mapping at a time: past a few
    // writers at once they wait on each other instead of writing, while
    // they could be computing units.
    int m_writers = 0;
    static constexpr int kMaxWriters = 3;
    // Lock order: m_mutex is never held while m_writing is taken.
    std::mutex m_mutex;
    std::mutex m_writing;
    std::condition_variable m_changed;
};

} // namespace

// Appends to megatiles, so calls for several channels can build one list. Returns the buffer
// elements this grid needs, or 0 with nothing appended when rect misses the channel.
size_t addMegatiles(Detail::RectT<int> rect, ISize channelSize, int megatileSize, int margin, bool onTiles,
                    size_t channel, std::vector<StreamMegatile>& megatiles)
{
    Detail::RectT<int> clipped;
    Layout grid;
    if (!(onTiles ? planOnTiles : plan)(rect, channelSize, megatileSize, clipped, grid))
        return 0;
    tiles(clipped, channelSize, grid, margin, [&](const Detail::RectT<int>& extended, const Detail::RectT<int>& tile) {
        megatiles.push_back({channel, extended, tile});
        return true;
    });
    return bufferElements(grid, margin, channelSize);
}

bool stream(StreamWork& work, size_t count, DataStorage::ProgressData* progress)
{
    if (count > 0) {
        Stream s(work, count, progress);
        const uint32_t threads = JobsPool::maxThreads();
        // The range only brings threads in; the loop in work shares out the steps. A single thread
        // would also finish everything, since it writes, reads and computes in turn and never has
        // to wait.
        parallel_for(0, threads, [&](uint32_t, uint32_t) { s.work(); }, 1, threads);
    }
    // A count of 0 succeeds unless cancelled; a cancellation that arrives after the last piece was
    // written still gives false.
    return !(progress && progress->isCancelled());
}

} // namespace Megatiles
} // namespace Vorla
