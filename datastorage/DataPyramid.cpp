/*
 * Keeps an image at full size in level 0 and at repeatedly halved sizes above it, filling the
 * halved tiles only when they are read. A write clears the tile bits of the levels above it; a
 * read at a level first refreshes the level below, then rebuilds its own missing tiles from that.
 * Channels are shared by reference count and cloned before a write. Assignment replaces level 0
 * channels in place where the layouts agree, else it swaps in a newly built pyramid. Level locks
 * guard channels and masks, m_recordMutex guards palette, profile and update region, and
 * Restructuring keeps other threads out during a rebuild.
 */
#include "datastorage/DataPyramid.h"

#include "datastorage/Downsample.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/SpinLock.h"
#include "datastorage/Tile.h"

#include <QtGlobal>

#include <cmath>
#include <functional>
#include <utility>

namespace Vorla {
namespace DataStorage {

namespace {

// One counter for every pyramid of the process; 0 is never handed out.
std::atomic<uint32_t> transactionCounter{0};

// Checked before an id is used as an array index or a shift count.
bool inSlots(ChannelId id) { return id >= 0 && id < DataPyramid::SlotCount; }

// Grows a rectangle to tile borders, because validity is kept per tile and not per pixel.
IRect alignOutward(const IRect& r)
{
    return IRect(Tile::alignDown(r.x0), Tile::alignDown(r.y0), Tile::alignUp(r.x1), Tile::alignUp(r.y1));
}

// A size that is empty in either direction becomes one full tile, so a pyramid set up from it
// still has a level.
ISize normalised(ISize size) { return size.width < 1 || size.height < 1 ? ISize(Tile::Side, Tile::Side) : size; }

// Halves rounding up, so an odd last row or column keeps a pixel above it: 5 gives 3, then 2, then
// 1, and 1 stays 1.
ISize nextLevelSize(ISize s) { return ISize(std::max(1, (s.width + 1) >> 1), std::max(1, (s.height + 1) >> 1)); }

// Ends the process with one of the channel-list messages when the list
// cannot make a pyramid.
void validate(const PixelFormat::Entry* entries, int count, bool hasPalette)
{
    bool first = true;
    ChannelType firstType = 0;
    for (int i = 0; i < count; ++i) {
        const ChannelId id = entries[i].id;
        const ChannelType type = entries[i].type;
        // A placeholder entry is passed over before its type is looked at, so it neither fails the
        // checks nor sets the common type.
        if (id == ChannelId_Placeholder)
            continue;
        if (id < 1 || id > 16)
            qFatal("Unsupported ChannelId: %d\n", id);
        // Palette and index channel go together: an index channel needs a palette, and a palette
        // admits no other channel.
        if (id == ChannelId_Index && !hasPalette)
            qFatal("For indexed mode, palette must be defined\n");
        if (id != ChannelId_Index && hasPalette)
            qFatal("Unsupported ChannelId: %d with palette\n", id);
        // Valid type codes are negative; 0 stands for no channel in channelType.
        if (type >= 0)
            qFatal("Unsupported ChannelType: %d\n", type);
        // The first real entry fixes the type that the later ones must repeat, which lets
        // channelType(0) answer for the whole pyramid.
        if (first) {
            if (hasPalette && type != ChannelType_UInt8)
                qFatal("Palette supported only 8bit channel type\n");
            firstType = type;
            first = false;
        } else if (type != firstType) {
            qFatal("Expected ChannelType: %d\n", firstType);
        }
    }
}

} // namespace

// Counts levels until the longer side fits into one tile. A side of 5 tiles goes 5, 3, 2, 1 and
// gives 4 levels; 2 tiles give 2 levels, and a size without tiles gives 0.
int32_t pyramidLevelCount(ISize size)
{
    int32_t n = std::max(Tile::countFor(size.width), Tile::countFor(size.height));
    if (n <= 0)
        return 0;
    if (n == 1)
        return 1;
    int32_t count = 1;
    for (;;) {
        ++count;
        if (n <= 2)
            return count;
        n = (n + 1) / 2;
    }
}

// ---------------------------------------------------------------- Level

DataPyramid::Level::Level() : owner(nullptr), size(), grid(), index(0), m_lock(0) {}

// Copies under the other level's lock and gives this one a fresh, open lock. Each channel becomes
// a new DataChannel, so the two levels share no channel object. The owner still names the source's
// pyramid until repointOwners runs.
DataPyramid::Level::Level(const Level& other) : m_lock(0)
{
    other.lock();
    owner = other.owner;
    size = other.size;
    grid = other.grid;
    index = other.index;
    staleRegion = other.staleRegion;
    validMasks = other.validMasks;
    for (int n = 0; n < SlotCount; ++n)
        if (other.channels[n])
            channels[n] = DataChannel::ptr_t(new DataChannel(*other.channels[n]));
    other.unlock();
}

// Takes no lock on either side, so nobody else may be using the moved level. The lock state is not
// carried over, and the channels change hands without being copied.
DataPyramid::Level::Level(Level&& other) noexcept
    : owner(other.owner), size(other.size), grid(other.grid), index(other.index),
      staleRegion(std::move(other.staleRegion)), validMasks(std::move(other.validMasks)), m_lock(0)
{
    for (int n = 0; n < SlotCount; ++n)
        channels[n].swap(other.channels[n]);
}

void DataPyramid::Level::lock() const { spinLock(m_lock); }
void DataPyramid::Level::unlock() const { spinUnlock(m_lock); }

IRect DataPyramid::Level::clipped(const IRect& rect) const { return rect.intersected(size.rect()); }

// Makes one channel current in every tile that rect touches, calling itself on the next finer
// level for the source pixels. The caller must not hold this level's lock, since it is taken and
// dropped several times here.
void DataPyramid::Level::update(const IRect& rect, ChannelId id)
{
    if (!inSlots(id) || rect.isEmpty())
        return;
    const IRect aligned =
        alignOutward(rect).intersected(IRect(0, 0, grid.width * Tile::Side, grid.height * Tile::Side));
    lock();
    // Done at level 0 as well, where it is the only effect: the area counts as read, so a later
    // change there is new again to markChanged.
    staleRegion.subtractRect(aligned);
    const bool present = bool(channels[id]);
    unlock();
    // Level 0 is the source of all the others and has nothing beneath it to rebuild from.
    if (index == 0 || !present || aligned.isEmpty())
        return;
    Level& below = owner->m_levels[size_t(index - 1)];
    const uint32_t bit = 1u << id;
    // Averaging two palette indices would give an unrelated colour, so an indexed pyramid picks
    // samples whatever m_smoothing says.
    const bool average = !owner->palette() && owner->m_smoothing != 0;
    for (int r = aligned.y0 / Tile::Side; r < aligned.y1 / Tile::Side; ++r) {
        for (int c = aligned.x0 / Tile::Side; c < aligned.x1 / Tile::Side; ++c) {
            // Tile masks are stored row by row, one word per tile with one bit per channel.
            const size_t n = size_t(r) * size_t(grid.width) + size_t(c);
            lock();
            const bool valid = validMasks[n] & bit;
            unlock();
            if (valid)
                continue;
            const IRect square = Tile::square(c, r);
            // The tile t is cut to this level's size and its source s is twice that, cut again
            // below: over a level 5 wide this one is 3 wide, and 2 x 3 = 6 is cut back to 5.
            const IRect t(square.x0, square.y0, std::min(size.width, square.x1), std::min(size.height, square.y1));
            const IRect s(2 * t.x0, 2 * t.y0, std::min(below.size.width, 2 * t.x1),
                          std::min(below.size.height, 2 * t.y1));
            below.update(s, id); // no lock held while the lower levels rebuild
            lock();
            if (!(validMasks[n] & bit)) { // another reader may have rebuilt it meanwhile
                // Locks are nested from the coarser level to the finer one. The finer lock keeps
                // its channel in its slot while the pixels are read.
                below.lock();
                DataChannel::ptr_t& mine = channels[id];
                // Someone else holds this channel object too, so the rebuild goes into a clone and
                // their pixels stay as they were.
                if (mine && mine->useCount() > 1)
                    mine = DataChannel::ptr_t(new DataChannel(*mine));
                const DataChannel* from = below.channels[id].get();
                if (mine && from) {
                    if (average)
                        downsampleAverage(*mine, *from, t, s);
                    else
                        downsampleSample(*mine, *from, t, s);
                }
                // Set even if a channel is missing by now, so the tile is not tried again until
                // markChanged clears it.
                validMasks[n] |= bit;
                below.unlock();
            }
            unlock();
        }
    }
}

// Records that rect changed and invalidates what was built from it in the coarser levels. The id
// is only handed on: a tile's whole mask is cleared, so one call covers all channels.
void DataPyramid::Level::markChanged(const IRect& rect, ChannelId id)
{
    if (rect.isEmpty())
        return;
    const IRect r = alignOutward(rect).intersected(size.rect());
    if (r.isEmpty())
        return;
    lock();
    const bool added = staleRegion.add(r);
    // Level 0 also collects the area for the next signal. The record mutex is taken inside the
    // level lock, so code holding m_recordMutex must not take a level lock.
    if (index == 0) {
        std::lock_guard<std::mutex> record(owner->m_recordMutex);
        owner->m_updateRegion.add(r);
    }
    // Stays true at level 0, which has no masks, so a new change there goes on upward. Higher up
    // it tells whether a touched tile had been built.
    bool hadBits = true;
    if (added && index > 0) {
        hadBits = false;
        for (int y = r.y0 / Tile::Side; y < Tile::countFor(r.y1); ++y)
            for (int x = r.x0 / Tile::Side; x < Tile::countFor(r.x1); ++x) {
                uint32_t& mask = validMasks[size_t(y) * size_t(grid.width) + size_t(x)];
                hadBits = hadBits || mask != 0;
                mask = 0;
            }
    }
    unlock();
    // The walk ends where the area was already stale or no tile had a bit: a coarser tile gets its
    // bit after the tiles beneath it, so there is nothing built above to drop.
    if (!added || !hadBits)
        return;
    // Halves outward, the start rounded down and the end up: an end at 5 becomes 3, so the coarser
    // pixel over the odd last one is included.
    if (size_t(index) + 1 < owner->m_levels.size())
        owner->m_levels[size_t(index) + 1].markChanged(IRect(r.x0 / 2, r.y0 / 2, (r.x1 + 1) / 2, (r.y1 + 1) / 2), id);
}

// Refreshes the asked part, then gives the channel. The pointer carries no reference, and pixels
// outside rect may be out of date. A rect outside the level refreshes nothing but still gives the
// channel.
const DataChannel* DataPyramid::Level::channel(const IRect& rect, ChannelId id)
{
    if (!inSlots(id))
        return nullptr;
    const IRect r = clipped(rect);
    if (!r.isEmpty())
        update(r, id);
    SpinGuard guard(m_lock);
    return channels[id].get();
}

DataChannel* DataPyramid::Level::channelForWrite(const IRect& rect, ChannelId id)
{
    if (!inSlots(id))
        return nullptr;
    const IRect r = clipped(rect);
    if (!r.isEmpty()) {
        // Refreshed first because the caller may write only part of the tiles it touches and must
        // find current pixels in the rest.
        update(r, id);
        markChanged(r, id);
    }
    SpinGuard guard(m_lock);
    DataChannel::ptr_t& slot = channels[id];
    // Copy on write: a plane or another pyramid holding the same channel object keeps its pixels,
    // and the caller gets a clone to change.
    if (slot && slot->useCount() > 1)
        slot = DataChannel::ptr_t(new DataChannel(*slot));
    return slot.get();
}

// Lists the present channels that mask selects, in ascending order of id.
PixelFormat DataPyramid::Level::pixelFormat(uint32_t mask) const
{
    PixelFormat format;
    SpinGuard guard(m_lock);
    for (int n = 0; n < SlotCount; ++n)
        if (channels[n] && (mask & (1u << n)))
            format.append(n, channels[n]->type);
    return format;
}

ChannelType DataPyramid::Level::channelType(ChannelId id) const
{
    if (!inSlots(id))
        return 0;
    SpinGuard guard(m_lock);
    // Id 0 asks for the common type, which the first channel found can answer because validate
    // admits a single type.
    if (id != 0)
        return channels[id] ? channels[id]->type : 0;
    for (int n = 0; n < SlotCount; ++n)
        if (channels[n])
            return channels[n]->type;
    return 0;
}

uint32_t DataPyramid::Level::channelMask(uint32_t mask) const
{
    uint32_t result = 0;
    SpinGuard guard(m_lock);
    for (int n = 0; n < SlotCount; ++n)
        if (channels[n] && (mask & (1u << n)))
            result |= 1u << n;
    return result;
}

int DataPyramid::Level::channelCount() const
{
    int count = 0;
    SpinGuard guard(m_lock);
    for (int n = 0; n < SlotCount; ++n)
        count += channels[n] ? 1 : 0;
    return count;
}

bool DataPyramid::Level::hasChannel(ChannelId id) const
{
    if (!inSlots(id))
        return false;
    SpinGuard guard(m_lock);
    return bool(channels[id]);
}

DataPalette::ptr_t DataPyramid::Level::palette() const { return owner ? owner->palette() : DataPalette::ptr_t(); }

CMM::cProfile::ptr_t DataPyramid::Level::profile() const
{
    return owner ? owner->profile() : CMM::cProfile::ptr_t();
}

// Takes no lock and refreshes nothing; the caller has to see to both.
DataChannel* DataPyramid::Level::slot(ChannelId id) const { return inSlots(id) ? channels[id].get() : nullptr; }

// ---------------------------------------------------------------- pyramid

// Nested use on the thread that holds it (an assignment that swaps) is
// allowed; any other thread ends the process.
DataPyramid::Restructuring::Restructuring(DataPyramid& pyramid) : m_pyramid(pyramid)
{
    std::thread::id holder;
    const std::thread::id me = std::this_thread::get_id();
    // A default thread id means nobody holds the pyramid. If the exchange fails, it writes the
    // actual holder into holder, which the next test compares with this thread.
    if (!pyramid.m_restructurer.compare_exchange_strong(holder, me)) {
        if (holder != me)
            qFatal("DataPyramid: restructured by two threads at once\n");
        m_nested = true;
    }
}

DataPyramid::Restructuring::~Restructuring()
{
    // Only the outermost guard gives the pyramid free; a nested one doing so would let other
    // threads in while the outer work goes on.
    if (!m_nested)
        m_pyramid.m_restructurer.store(std::thread::id());
}

// A check and not a lock: it ends the process if another thread is restructuring now, but holds
// off none that starts later. The restructuring thread itself passes, so receivers of its signals
// can read the pyramid.
void DataPyramid::expectNoOtherRestructurer() const
{
    const std::thread::id holder = m_restructurer.load();
    if (holder != std::thread::id() && holder != std::this_thread::get_id())
        qFatal("DataPyramid: used while another thread restructures it\n");
}

// Returns a copy made under the mutex, so the caller can walk it while further changes are
// recorded.
Detail::RectList DataPyramid::updateRegion() const
{
    expectNoOtherRestructurer();
    std::lock_guard<std::mutex> record(m_recordMutex);
    return m_updateRegion;
}

const std::vector<DataPyramid::Level>& DataPyramid::levels() const
{
    expectNoOtherRestructurer();
    return m_levels;
}

std::vector<DataPyramid::Level>& DataPyramid::levels()
{
    expectNoOtherRestructurer();
    return m_levels;
}

int DataPyramid::levelCount() const
{
    expectNoOtherRestructurer();
    return int(m_levels.size());
}

DataPalette::ptr_t DataPyramid::palette() const
{
    expectNoOtherRestructurer();
    std::lock_guard<std::mutex> record(m_recordMutex);
    return m_palette;
}

CMM::cProfile::ptr_t DataPyramid::profile() const
{
    expectNoOtherRestructurer();
    std::lock_guard<std::mutex> record(m_recordMutex);
    return m_profile;
}

ISize DataPyramid::size() const
{
    expectNoOtherRestructurer();
    return m_levels.empty() ? ISize() : m_levels[0].size;
}

int DataPyramid::nextTransaction()
{
    uint32_t t;
    // Skips 0 when the counter wraps: after 4294967295 the sum is 0 and the loop goes round once
    // more to give 1.
    do
        t = transactionCounter.fetch_add(1, std::memory_order_relaxed) + 1;
    while (t == 0);
    return int(t);
}

void DataPyramid::setTransactionCounterForTesting(uint32_t value) { transactionCounter.store(value); }

DataPyramid::DataPyramid() : QObject(nullptr), m_smoothing(1) {}

DataPyramid::DataPyramid(const DataPalette::ptr_t& palette, ISize size, const CMM::cProfile::ptr_t& profile)
    : DataPyramid()
{
    const PixelFormat::Entry entry{ChannelId_Index, ChannelType_UInt8};
    // Index values are not to be averaged, so smoothing is off from the start.
    m_smoothing = 0;
    setUp(&entry, 1, palette, profile, size, true);
}

DataPyramid::DataPyramid(ChannelType type, ISize size) : DataPyramid()
{
    const PixelFormat::Entry entry{ChannelId_Alpha, type};
    setUp(&entry, 1, DataPalette::ptr_t(), CMM::cProfile::ptr_t(), size, true);
}

DataPyramid::DataPyramid(uint32_t mask, ChannelType type, ISize size, const CMM::cProfile::ptr_t& profile)
    : DataPyramid()
{
    PixelFormat::Entry entries[32];
    int count = 0;
    // Bit 0 is not looked at. Bits above 16 do enter the list, so that validate judges them
    // instead of their being dropped silently.
    for (ChannelId id = 1; id < 32; ++id)
        if (mask & (1u << id))
            entries[count++] = {id, type};
    setUp(entries, count, DataPalette::ptr_t(), profile, size, true);
}

DataPyramid::DataPyramid(const PixelFormat& format, ISize size, const CMM::cProfile::ptr_t& profile)
    : DataPyramid()
{
    setUp(format.entries, format.count, DataPalette::ptr_t(), profile, size, true);
}

DataPyramid::DataPyramid(const PixelPlane& plane) : DataPyramid()
{
    if (plane.channelMask(ChannelMask_All) == 0)
        return; // an empty plane makes a pyramid without levels
    const PixelFormat format = plane.pixelFormat(ChannelMask_Image);
    // With false, level 0 gets no channels of its own, as the loop below fills its slots with the
    // plane's. The higher levels get theirs and are built on demand.
    setUp(format.entries, format.count, plane.palette(), plane.profile(), plane.planeSize(), false);
    Level& level0 = m_levels[0];
    for (int i = 0; i < format.count; ++i) {
        const ChannelId id = format.entries[i].id;
        // A reference and not a copy: pyramid and plane share the pixels until channelForWrite
        // finds the channel shared and clones it.
        DataChannel::ptr_t shared = plane.channelRef(id);
        SpinGuard guard(level0.m_lock);
        level0.channels[id].swap(shared);
    }
}

// Copies the levels one after another, each under its own lock. The whole image counts as changed
// in the copy.
DataPyramid::DataPyramid(const DataPyramid& other, CopyTag)
    : QObject(nullptr), m_updateRegion(), m_levels(other.m_levels), m_palette(other.palette()),
      m_profile(other.profile()), m_smoothing(other.m_smoothing)
{
    if (!m_levels.empty())
        m_updateRegion = m_levels[0].size.rect();
    // The copied levels still name the other pyramid as owner, and their updates would read its
    // levels.
    repointOwners();
}

DataPyramid::~DataPyramid()
{
    m_profile.reset();
    m_palette.reset();
    m_levels.clear();
    m_updateRegion.clear();
}

void DataPyramid::setUp(const PixelFormat::Entry* entries, int count, const DataPalette::ptr_t& palette,
                        const CMM::cProfile::ptr_t& profile, ISize size, bool makeLevel0Channels)
{
    // Comes before any member is changed and before ids are used as array indices below.
    validate(entries, count, bool(palette));
    m_palette = palette;
    m_profile = profile;
    ISize s = normalised(size);
    m_levels.clear();
    m_levels.resize(size_t(pyramidLevelCount(s)));
    for (size_t k = 0; k < m_levels.size(); ++k) {
        Level& level = m_levels[k];
        SpinGuard guard(level.m_lock);
        level.owner = this;
        level.index = int32_t(k);
        level.size = s;
        level.grid = ISize(Tile::countFor(s.width), Tile::countFor(s.height));
        // An id listed twice keeps the channel made for its first entry.
        if (k > 0 || makeLevel0Channels)
            for (int i = 0; i < count; ++i)
                if (entries[i].id != ChannelId_Placeholder && !level.channels[entries[i].id])
                    level.channels[entries[i].id] = DataChannel::ptr_t(new DataChannel(s, entries[i].type));
        // Everything starts out stale and every tile mask empty, so the first read of a higher
        // level builds its tiles. Level 0 needs no masks.
        level.staleRegion = s.rect();
        if (k > 0)
            level.validMasks.assign(size_t(level.grid.width) * size_t(level.grid.height), 0u);
        else
            m_updateRegion = level.staleRegion;
        s = nextLevelSize(s);
    }
}

// Each level reaches its neighbours through a plain owner pointer, so this must follow any step
// that puts levels into another pyramid.
void DataPyramid::repointOwners()
{
    for (Level& level : m_levels)
        level.owner = this;
}

// The mask has bits 1 to 16 set, the ids validate accepts, and leaves out slot 0.
uint32_t DataPyramid::level0Set() const { return m_levels.empty() ? 0u : m_levels[0].channelMask(0x1FFFEu); }

uint32_t DataPyramid::channelMask(uint32_t mask) const
{
    expectNoOtherRestructurer();
    return m_levels.empty() ? 0u : m_levels[0].channelMask(mask);
}

const DataChannel* DataPyramid::channel(const IRect& rect, ChannelId id)
{
    expectNoOtherRestructurer();
    return m_levels.empty() ? nullptr : m_levels[0].channel(rect, id);
}

// Asks for the whole of level 0, which rebuilds nothing but takes all of it out of the stale
// region.
const DataChannel* DataPyramid::channel(ChannelId id)
{
    expectNoOtherRestructurer();
    return m_levels.empty() ? nullptr : m_levels[0].channel(m_levels[0].size.rect(), id);
}

DataChannel* DataPyramid::channelForWrite(ChannelId id)
{
    expectNoOtherRestructurer();
    return m_levels.empty() ? nullptr : m_levels[0].channelForWrite(m_levels[0].size.rect(), id);
}

DataChannel* DataPyramid::channelForWrite(const IRect& rect, ChannelId id)
{
    expectNoOtherRestructurer();
    return m_levels.empty() ? nullptr : m_levels[0].channelForWrite(rect, id);
}

void DataPyramid::emitUpdated()
{
    expectNoOtherRestructurer();
    {
        // The mutex is held only for the test. Receivers call updateRegion, which takes the same
        // mutex, so holding it during the signal would block this thread on itself.
        std::lock_guard<std::mutex> record(m_recordMutex);
        if (m_updateRegion.isEmpty())
            return;
    }
    // The receivers read the region while the signal is delivered.
    emit Updated(nextTransaction());
    std::lock_guard<std::mutex> record(m_recordMutex);
    m_updateRegion.clear();
}

// Exchanges contents and tells the receivers of both pyramids. Both stay marked as being
// restructured until the signals have been delivered, so receivers may read them on this thread
// only.
void DataPyramid::swap(DataPyramid& other)
{
    if (&other == this)
        return;
    Restructuring mine(*this), theirs(other);
    m_levels.swap(other.m_levels);
    {
        // Takes both mutexes in one step, so two threads naming them in opposite order cannot
        // block each other.
        std::scoped_lock records(m_recordMutex, other.m_recordMutex);
        m_palette.swap(other.m_palette);
        m_profile.swap(other.m_profile);
    }
    std::swap(m_smoothing, other.m_smoothing);
    repointOwners();
    other.repointOwners();
    // Both pyramids report the exchange under the same transaction number.
    const int t = nextTransaction();
    for (DataPyramid* p : {this, &other}) {
        {
            std::lock_guard<std::mutex> record(p->m_recordMutex);
            // Earlier changes no longer matter, as the content is new throughout: receivers see
            // the full area of the new level 0, or an empty region if there are no levels.
            p->m_updateRegion.clear();
            if (!p->m_levels.empty())
                p->m_updateRegion = p->m_levels[0].size.rect();
        }
        emit p->Recreated(t);
        std::lock_guard<std::mutex> record(p->m_recordMutex);
        p->m_updateRegion.clear();
    }
}

// Puts the given channel references into level 0 and marks region as changed. The array is indexed
// by channel id, and level 0 must exist.
void DataPyramid::handOver(const Detail::RectList& region, uint32_t ids, const DataChannel::ptr_t* sources)
{
    Level& level0 = m_levels[0];
    bool first = true;
    for (ChannelId id = 1; id < SlotCount; ++id) {
        if (!(ids & (1u << id)))
            continue;
        DataChannel::ptr_t incoming = sources[id];
        {
            SpinGuard guard(level0.m_lock);
            level0.channels[id].swap(incoming);
        } // the old object is released with incoming
        incoming.reset();
        // One marking serves all channels, because markChanged clears the whole mask of a tile.
        if (first) {
            for (const IRect& r : region)
                level0.markChanged(r, id);
            first = false;
        }
    }
}

// Takes over profile and palette and sends at most one signal, the widest that applies: a profile
// change comes before a palette change, and that before changed pixels.
void DataPyramid::notifyAfterAssignment(const CMM::cProfile::ptr_t& profile, const DataPalette::ptr_t& palette)
{
    enum { Nothing, Profile, Palette, Region } change = Nothing;
    {
        std::lock_guard<std::mutex> record(m_recordMutex);
        // A new profile brings its palette along without a second signal. Otherwise palettes are
        // compared by content, so an equal one in another object keeps the present object and
        // falls through to the region test.
        if (profile != m_profile) {
            m_profile = profile;
            m_palette = palette;
            change = Profile;
        } else if (m_palette && m_palette != palette && !(palette && *palette == *m_palette)) {
            m_palette = palette;
            change = Palette;
        } else if (!m_updateRegion.isEmpty()) {
            change = Region;
        }
    }
    if (change == Profile)
        emit ProfileChanged(nextTransaction());
    else if (change == Palette)
        emit PaletteChanged(nextTransaction());
    else if (change == Region)
        emit Updated(nextTransaction());
    // Cleared whichever signal went out, and also when none did.
    std::lock_guard<std::mutex> record(m_recordMutex);
    m_updateRegion.clear();
}

void DataPyramid::addToUpdateRegion(const Detail::RectList& region)
{
    std::lock_guard<std::mutex> record(m_recordMutex);
    m_updateRegion.unite(region);
}

DataPyramid& DataPyramid::operator=(const DataPyramid& other)
{
    if (&other == this)
        return *this;
    Restructuring restructuring(*this);
    other.expectNoOtherRestructurer();
    const ISize mine = m_levels.empty() ? ISize(Tile::Side, Tile::Side) : m_levels[0].size;
    const ISize theirs = other.m_levels.empty() ? ISize(Tile::Side, Tile::Side) : other.m_levels[0].size;
    const ChannelType myType = m_levels.empty() ? 0 : m_levels[0].channelType(0);
    const ChannelType theirType = other.m_levels.empty() ? 0 : other.m_levels[0].channelType(0);
    // In place needs equal size, level count, type and channel set, and a palette on both sides or
    // on neither. The levels then stay and only channels are exchanged.
    const bool inPlace = !m_levels.empty() && mine == theirs && m_levels.size() == other.m_levels.size()
                         && myType == theirType && level0Set() == other.level0Set()
                         && bool(palette()) == bool(other.palette());
    if (!inPlace) {
        // The copy is complete before anything here changes. After the swap it holds the old
        // levels and releases them at the end of this block. The guard that swap takes on this
        // pyramid is a nested one.
        DataPyramid copy(other, CopyTag());
        swap(copy);
        return *this;
    }

    Level& level0 = m_levels[0];
    Level& source0 = const_cast<Level&>(other.m_levels[0]);
    const uint32_t ids = level0Set();
    Detail::RectList region;
    // Under another profile equal numbers mean other colours, and other smoothing changes the
    // higher levels, so comparing pixels is worthwhile only when both agree.
    if (profile() == other.profile() && m_smoothing == other.m_smoothing) {
        // Locks the two levels by address, so two threads working on the same pair from opposite
        // sides cannot each wait for the other. std::less orders even unrelated pointers.
        const bool mineFirst = std::less<const Level*>()(&level0, &source0);
        (mineFirst ? level0 : source0).lock();
        (mineFirst ? source0 : level0).lock();
        // Starts from what is already stale here, so those areas count as changed without a
        // difference being found.
        region = level0.staleRegion;
        for (ChannelId id = 1; id < SlotCount; ++id)
            if ((ids & (1u << id)) && level0.channels[id] && source0.channels[id])
                level0.channels[id]->diffRegion(*source0.channels[id], region);
        source0.unlock();
        level0.unlock();
    } else {
        region = level0.size.rect();
    }
    addToUpdateRegion(region);
    m_smoothing = other.m_smoothing;

    DataChannel::ptr_t sources[SlotCount];
    for (ChannelId id = 1; id < SlotCount; ++id) {
        if (!(ids & (1u << id)))
            continue;
        for (const IRect& r : region)
            source0.update(r, id);
        SpinGuard guard(source0.m_lock);
        // Once the reference is held, both pyramids share the channel, and the first to write
        // through channelForWrite gets a clone.
        sources[id] = source0.channels[id];
    }
    handOver(region, ids, sources);
    notifyAfterAssignment(other.profile(), other.palette());
    return *this;
}

// Takes over a plane's channels by reference, following the steps of the assignment between
// pyramids. A plane without channels cannot go in place and leaves a pyramid without levels.
DataPyramid& DataPyramid::operator=(const PixelPlane& plane)
{
    Restructuring restructuring(*this);
    const ISize planeSize = normalised(plane.planeSize());
    const bool empty = plane.channelMask(ChannelMask_All) == 0;
    const bool inPlace = !empty && !m_levels.empty() && m_levels[0].size == planeSize
                         && m_levels[0].channelType(0) == plane.channelType(0)
                         && level0Set() == plane.channelMask(ChannelMask_All)
                         && bool(palette()) == bool(plane.palette());
    if (!inPlace) {
        DataPyramid rebuilt(plane);
        swap(rebuilt);
        return *this;
    }

    Level& level0 = m_levels[0];
    const uint32_t ids = level0Set();
    DataChannel::ptr_t sources[SlotCount];
    for (ChannelId id = 1; id < SlotCount; ++id)
        if (ids & (1u << id))
            sources[id] = plane.channelRef(id);
    const CMM::cProfile::ptr_t planeProfile = plane.profile();
    Detail::RectList region;
    if (planeProfile == profile()) {
        SpinGuard guard(level0.m_lock);
        region = level0.staleRegion;
        for (ChannelId id = 1; id < SlotCount; ++id)
            if (sources[id] && level0.channels[id])
                level0.channels[id]->diffRegion(*sources[id], region);
    } else {
        region = level0.size.rect();
    }
    addToUpdateRegion(region);
    handOver(region, ids, sources);
    notifyAfterAssignment(planeProfile, plane.palette());
    return *this;
}

// Does not scale the image: a new size swaps in fresh channels of the same ids and type, with the
// same profile and palette. Without levels it makes an 8-bit alpha pyramid.
void DataPyramid::resize(ISize size)
{
    Restructuring restructuring(*this);
    const CMM::cProfile::ptr_t currentProfile = profile();
    if (m_levels.empty()) {
        DataPyramid fresh(channelBit(ChannelId_Alpha), ChannelType_UInt8, size, currentProfile);
        swap(fresh);
        return;
    }
    // Compared after normalising, so an empty size leaves a pyramid of exactly one full tile as it
    // is.
    if (normalised(size) == m_levels[0].size)
        return;
    if (const DataPalette::ptr_t currentPalette = palette()) {
        DataPyramid fresh(currentPalette, size, currentProfile);
        swap(fresh);
    } else {
        DataPyramid fresh(level0Set(), m_levels[0].channelType(0), size, currentProfile);
        swap(fresh);
    }
}

void DataPyramid::setProfile(const CMM::cProfile::ptr_t& profile)
{
    expectNoOtherRestructurer();
    {
        std::lock_guard<std::mutex> record(m_recordMutex);
        // The same profile again sends no signal.
        if (profile == m_profile)
            return;
        m_profile = profile;
    }
    emit ProfileChanged(nextTransaction());
    std::lock_guard<std::mutex> record(m_recordMutex);
    m_updateRegion.clear();
}

// Picks the level to draw from and turns scale into the factor still to apply to it. With enough
// levels, 0.3 lies between 0.5 and 0.25, so level 1 is taken and scale becomes 0.6; a scale of 1
// or more gives level 0 and stays unchanged.
int DataPyramid::levelForScale(double& scale) const
{
    expectNoOtherRestructurer();
    if (m_levels.empty())
        return 0;
    const double eps = double(1e-6f);
    const int last = int(m_levels.size()) - 1;
    // Kept when scale is below the smallest level's factor: with 4 levels, 0.01 takes level 3 and
    // leaves 0.08.
    int level = last;
    for (int j = 0; j <= last; ++j) {
        const double factor = std::ldexp(1.0, -j);
        if (scale + eps >= factor) {
            if (j == 0)
                return 0;
            // Within eps of a power of two the level itself is used, so 0.25 takes level 2 with
            // scale 1. Otherwise the next finer level is taken, so that drawing shrinks and does
            // not enlarge.
            level = std::fabs(scale - factor) <= eps ? j : j - 1;
            break;
        }
    }
    scale = scale / std::ldexp(1.0, -level);
    return level;
}

} // namespace DataStorage
} // namespace Vorla
