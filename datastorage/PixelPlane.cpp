/*
 * Keeps a set of equally sized channels, one slot per channel id, together with a palette and a
 * colour profile. Channels are reference counted: copying a plane shares them, and the write
 * accessors first replace a shared channel by a private one, so other holders keep their content.
 * m_lock guards the members but not the samples inside the channels. Assignments and resize()
 * build a separate plane first and then exchange contents, which leaves the old content to be
 * released with the temporary. Copies between planes share whole channel sets when everything
 * matches and otherwise copy clipped rectangles channel by channel.
 */
#include "datastorage/PixelPlane.h"

#include "datastorage/ChannelTransfer.h"
#include "datastorage/Conversion.h"
#include "datastorage/Tile.h"
#include "datastorage/TileConversion.h"

#include <utility>

namespace Vorla {
namespace DataStorage {

namespace {

bool validId(ChannelId id) { return id >= 0 && id < PixelPlane::SlotCount; }

} // namespace

// Takes no lock, so it is for planes no other thread can reach yet, as in the constructors and in
// the temporary of resize(). Size and tile counts must change together.
void PixelPlane::setGeometry(ISize sz)
{
    if (sz.width < 0)
        sz.width = 0;
    if (sz.height < 0)
        sz.height = 0;
    size = sz;
    tilesX = Tile::countFor(sz.width);
    tilesY = Tile::countFor(sz.height);
}

PixelPlane::PixelPlane() : size(), tilesX(0), tilesY(0), m_channelCount(0), m_type(0), m_lock(0) {}

PixelPlane::PixelPlane(uint32_t mask, ChannelType type, ISize sz, const CMM::cProfile::ptr_t& profile)
    : PixelPlane()
{
    setGeometry(sz);
    m_type = type;
    m_profile = profile;
    // Starts at 1, so bit 0 of mask creates no channel. m_type is set even when no channel is
    // made.
    for (ChannelId id = 1; id < SlotCount; ++id) {
        if (mask & channelBit(id)) {
            m_channels[id] = DataChannel::ptr_t(new DataChannel(size, type));
            ++m_channelCount;
        }
    }
}

PixelPlane::PixelPlane(const PixelFormat& format, ISize sz, const CMM::cProfile::ptr_t& profile) : PixelPlane()
{
    setGeometry(sz);
    m_profile = profile;
    for (int i = 0; i < format.count; ++i) {
        const ChannelId id = format.entries[i].id;
        // The first entry of a repeated id decides the channel's type; later ones are skipped.
        if (id == ChannelId_Placeholder || !validId(id) || m_channels[id])
            continue;
        m_channels[id] = DataChannel::ptr_t(new DataChannel(size, format.entries[i].type));
        ++m_channelCount;
    }
}

// Only other needs locking, since nobody can see the new plane yet. The channels are shared, not
// duplicated, and the new plane gets its own unlocked m_lock.
PixelPlane::PixelPlane(const PixelPlane& other) : RefCounted(), Tagged(other), m_lock(0)
{
    SpinGuard guard(other.m_lock);
    size = other.size;
    tilesX = other.tilesX;
    tilesY = other.tilesY;
    m_channelCount = other.m_channelCount;
    m_type = other.m_type;
    m_palette = other.m_palette;
    m_profile = other.m_profile;
    for (int n = 0; n < SlotCount; ++n)
        m_channels[n] = other.m_channels[n];
}

// Leaves other as an empty plane.
PixelPlane::PixelPlane(PixelPlane&& other) noexcept : PixelPlane() { swap(other); }

PixelPlane::PixelPlane(DataPyramid::Level& level) : PixelPlane()
{
    setGeometry(level.size);
    m_palette = level.palette();
    m_profile = level.profile();
    m_type = level.channelType(0);
    for (ChannelId id = 0; id < DataPyramid::SlotCount; ++id) {
        if (!level.hasChannel(id))
            continue;
        // The returned value is not used here. The call covers the full level rectangle and comes
        // before the reference is taken, an order that copyChannels() from a level keeps too.
        level.channel(level.size.rect(), id);
        m_channels[id] = level.channelRef(id); // taken under the level's lock
        if (m_channels[id])
            ++m_channelCount;
    }
}

// Only level 0 is taken; a pyramid without levels gives an empty plane.
PixelPlane::PixelPlane(DataPyramid& pyramid) : PixelPlane()
{
    if (pyramid.levelCount() > 0) {
        PixelPlane level0(pyramid.levels()[0]);
        swap(level0);
    }
}

PixelPlane::~PixelPlane()
{
    // Drops this plane's references in a fixed order: channels from the highest slot down, then
    // profile, then palette. A channel still held elsewhere lives on.
    for (int n = SlotCount - 1; n >= 0; --n)
        m_channels[n].reset();
    m_profile.reset();
    m_palette.reset();
}

PixelPlane& PixelPlane::operator=(const PixelPlane& other)
{
    if (this != &other) {
        // The copy is complete before this plane changes, so a failed allocation leaves the old
        // content in place.
        PixelPlane copy(other);
        swap(copy);
    } // the old content is released with copy
    return *this;
}

PixelPlane& PixelPlane::operator=(PixelPlane&& other) noexcept
{
    // other receives this plane's former content, which therefore lives until other is changed or
    // destroyed.
    swap(other);
    return *this;
}

PixelPlane& PixelPlane::operator=(DataPyramid::Level& level)
{
    PixelPlane fresh(level);
    swap(fresh);
    return *this;
}

PixelPlane& PixelPlane::operator=(DataPyramid& pyramid)
{
    PixelPlane fresh(pyramid);
    swap(fresh);
    return *this;
}

void PixelPlane::swap(PixelPlane& other) noexcept
{
    // With one object on both sides there is nothing to exchange, and both guards would take the
    // same lock.
    if (this == &other)
        return;
    SpinGuard mine(m_lock);
    SpinGuard theirs(other.m_lock);
    // m_lock is not exchanged: each lock belongs to its object and is being held by the guards.
    std::swap(size, other.size);
    std::swap(tilesX, other.tilesX);
    std::swap(tilesY, other.tilesY);
    std::swap(m_channelCount, other.m_channelCount);
    std::swap(m_type, other.m_type);
    m_palette.swap(other.m_palette);
    m_profile.swap(other.m_profile);
    for (int n = 0; n < SlotCount; ++n)
        m_channels[n].swap(other.m_channels[n]);
}

ISize PixelPlane::planeSize() const
{
    // Copied under the lock, so width and height come from the same state.
    SpinGuard guard(m_lock);
    return size;
}

// The caller must hold m_lock. With slots 2 and 3 filled, a mask of 0x1E gives 0xC.
uint32_t PixelPlane::maskUnlocked(uint32_t mask) const
{
    uint32_t result = 0;
    for (int n = 0; n < SlotCount; ++n)
        if (m_channels[n] && (mask & channelBit(n)))
            result |= channelBit(n);
    return result;
}

uint32_t PixelPlane::channelMask(uint32_t mask) const
{
    SpinGuard guard(m_lock);
    return maskUnlocked(mask);
}

PixelFormat PixelPlane::pixelFormat(uint32_t mask) const
{
    PixelFormat format;
    SpinGuard guard(m_lock);
    // Entries come in ascending id order with each channel's own type, so the format's commonType
    // is 0 when the types differ.
    for (int n = 0; n < SlotCount; ++n)
        if (m_channels[n] && (mask & channelBit(n)))
            format.append(n, m_channels[n]->type);
    return format;
}

bool PixelPlane::hasChannel(ChannelId id) const
{
    if (!validId(id))
        return false;
    SpinGuard guard(m_lock);
    return bool(m_channels[id]);
}

ChannelType PixelPlane::channelType(ChannelId id) const
{
    if (!validId(id))
        return 0;
    SpinGuard guard(m_lock);
    // Id 0 asks for the type of the plane as a whole, not for slot 0. A result of 0 can mean mixed
    // types, an empty slot or an id out of range.
    if (id == 0)
        return m_type;
    return m_channels[id] ? m_channels[id]->type : 0;
}

int PixelPlane::channelCount() const
{
    SpinGuard guard(m_lock);
    return m_channelCount;
}

DataPalette::ptr_t PixelPlane::palette() const
{
    SpinGuard guard(m_lock);
    // The reference is copied under the lock, so the caller's palette stays alive if setPalette()
    // replaces it meanwhile.
    return m_palette;
}

CMM::cProfile::ptr_t PixelPlane::profile() const
{
    SpinGuard guard(m_lock);
    return m_profile;
}

void PixelPlane::setPalette(const DataPalette::ptr_t& palette)
{
    // Copying the reference before locking leaves only a swap to do under the lock.
    DataPalette::ptr_t old(palette);
    {
        SpinGuard guard(m_lock);
        m_palette.swap(old);
    } // the old palette is released outside the lock
}

void PixelPlane::setProfile(const CMM::cProfile::ptr_t& profile)
{
    // old is declared outside the guarded block, so the previous profile is released after the
    // lock is given up, as in setPalette().
    CMM::cProfile::ptr_t old(profile);
    {
        SpinGuard guard(m_lock);
        m_profile.swap(old);
    }
}

// The pointer holds no reference. A later channelForWrite(), addChannel() or resize() can replace
// the slot's channel, so use channelRef() where the channel has to outlive such a call.
const DataChannel* PixelPlane::channel(ChannelId id) const
{
    if (!validId(id))
        return nullptr;
    SpinGuard guard(m_lock);
    return m_channels[id].get();
}

DataChannel::ptr_t PixelPlane::channelRef(ChannelId id) const
{
    if (!validId(id))
        return DataChannel::ptr_t();
    SpinGuard guard(m_lock);
    return m_channels[id];
}

// The caller holds m_lock and has checked id. A channel of another type is replaced by a new one
// made from it, never changed in place, because other planes may share the old one.
void PixelPlane::addChannelUnlocked(ChannelId id, ChannelType type)
{
    DataChannel::ptr_t& slot = m_channels[id];
    if (slot) {
        if (slot->type == type)
            return;
        slot = DataChannel::ptr_t(new DataChannel(*slot, type));
    } else {
        slot = DataChannel::ptr_t(new DataChannel(size, type));
        ++m_channelCount;
    }
    // The first channel sets m_type whatever it was before. Adding a float channel to a plane of
    // two 8-bit ones makes it 0, meaning no common type.
    if (m_channelCount == 1)
        m_type = type;
    else if (type != m_type)
        m_type = 0;
}

void PixelPlane::addChannel(ChannelId id, ChannelType type)
{
    if (!validId(id))
        return;
    SpinGuard guard(m_lock);
    addChannelUnlocked(id, type);
}

template <typename MakePrivate>
DataChannel* PixelPlane::privateChannel(ChannelId id, MakePrivate makePrivate)
{
    if (!validId(id))
        return nullptr;
    SpinGuard guard(m_lock);
    DataChannel::ptr_t& slot = m_channels[id];
    if (!slot)
        return nullptr;
    // A count above 1 means someone else holds the channel. They keep the old one, and this slot
    // gets what makePrivate returns. A reference held by the caller counts as well and forces the
    // replacement.
    if (slot->useCount() > 1)
        slot = DataChannel::ptr_t(makePrivate(*slot));
    return slot.get();
}

DataChannel* PixelPlane::channelForWrite(ChannelId id)
{
    return privateChannel(id, [](const DataChannel& shared) { return new DataChannel(shared); });
}

DataChannel* PixelPlane::channelForOverwrite(ChannelId id)
{
    // Skips copying the samples of a shared channel. An unshared channel is returned with its old
    // content, so the caller should rely on neither and write everything it needs.
    return privateChannel(id, [](const DataChannel& shared) { return new DataChannel(shared.size, shared.type); });
}

void PixelPlane::resize(ISize sz, bool keep)
{
    // Declared before the guard so that it is destroyed after the lock is released.
    PixelPlane fresh;
    {
        SpinGuard guard(m_lock);
        fresh.setGeometry(sz);
        fresh.m_channelCount = m_channelCount;
        fresh.m_type = m_type;
        fresh.m_palette = m_palette;
        fresh.m_profile = m_profile;
        for (int n = 0; n < SlotCount; ++n) {
            const DataChannel::ptr_t& old = m_channels[n];
            if (!old)
                continue;
            if (old->size == fresh.size) {
                // A channel that already has the new size is shared, not rebuilt.
                fresh.m_channels[n] = old;
            } else if (keep) {
                // Resizing works on a copy, because the old channel may be shared and its other
                // holders must keep their size.
                fresh.m_channels[n] = DataChannel::ptr_t(new DataChannel(*old));
                fresh.m_channels[n]->resize(fresh.size, true);
            } else {
                fresh.m_channels[n] = DataChannel::ptr_t(new DataChannel(fresh.size, old->type));
            }
        }
        // Exchange under this plane's lock; fresh is private to this call.
        std::swap(size, fresh.size);
        // Only geometry and slots need exchanging: the count, type, palette and profile in fresh
        // were copied from this plane.
        std::swap(tilesX, fresh.tilesX);
        std::swap(tilesY, fresh.tilesY);
        for (int n = 0; n < SlotCount; ++n)
            m_channels[n].swap(fresh.m_channels[n]);
    } // the old channels are released with fresh, outside the lock
}

// True when assigning source as a whole can replace a channel-by-channel copy. Profiles must be
// the same object, while palettes need only be both present or both absent. mask must name exactly
// the channels both planes hold: if these are 2, 3 and 4, 0x1C passes but 0x1E does not. The
// caller must have ruled out source being this plane, since both locks are taken.
bool PixelPlane::wholePlaneCopyApplies(const PixelPlane& source, uint32_t mask) const
{
    SpinGuard mine(m_lock);
    SpinGuard theirs(source.m_lock);
    return size == source.size && source.m_type != 0 && source.m_type == m_type && source.m_profile == m_profile
           && bool(source.m_palette) == bool(m_palette) && mask == maskUnlocked(ChannelMask_All)
           && mask == source.maskUnlocked(ChannelMask_All);
}

template <typename Copy>
void PixelPlane::forEachCommonChannel(const PixelPlane& source, uint32_t mask, Copy copy)
{
    for (ChannelId id = 0; id < SlotCount; ++id) {
        if (!(mask & channelBit(id)))
            continue;
        // The reference keeps the source channel alive (and, within one
        // plane, makes the write below read from the unchanged original).
        const DataChannel::ptr_t from = source.channelRef(id);
        if (!from || !hasChannel(id))
            continue;
        // Tested again because the lock was released after hasChannel(), and the slot is looked up
        // anew.
        if (DataChannel* to = channelForWrite(id))
            copy(*to, *from);
    }
}

void PixelPlane::copyChannels(const PixelPlane& source, uint32_t mask, const IRect& srcRect, IPoint pos)
{
    const ISize srcSize = source.planeSize();
    if (&source == this) {
        // Within one plane the whole-plane case is a copy onto itself.
        if (srcRect == srcSize.rect() && pos == IPoint())
            return;
    } else if (srcRect == srcSize.rect() && pos == IPoint() && wholePlaneCopyApplies(source, mask)) {
        *this = source;
        return;
    }
    if (srcRect.isEmpty())
        return;
    // The target before clipping. Copying (0,0)-(100,100) to (-10,20) in an 80 x 80 plane wants
    // (-10,20)-(90,120), which is clipped to (0,20)-(80,80).
    const IRect wanted(pos.x, pos.y, pos.x + srcRect.width(), pos.y + srcRect.height());
    const IRect dst = wanted.intersected(planeSize().rect());
    if (dst.isEmpty())
        return;
    // Trims the source on each side by what the target lost. In that example it becomes
    // (10,0)-(90,60), again 80 x 60.
    const IRect src(srcRect.x0 + (dst.x0 - wanted.x0), srcRect.y0 + (dst.y0 - wanted.y0),
                    srcRect.x1 - (wanted.x1 - dst.x1), srcRect.y1 - (wanted.y1 - dst.y1));
    forEachCommonChannel(source, mask, [&](DataChannel& to, const DataChannel& from) {
        copyRect(to, from, src, IPoint(dst.x0, dst.y0));
    });
}

void PixelPlane::copyChannels(const PixelPlane& source, uint32_t mask, const Detail::RectList& region, IPoint offset)
{
    const ISize srcSize = source.planeSize();
    if (region.size() == 1 && region[0] == srcSize.rect() && offset == IPoint()) {
        if (&source == this)
            return;
        if (wholePlaneCopyApplies(source, mask)) {
            *this = source;
            return;
        }
    }
    const IRect bounds = region.bounds();
    const IRect planeRect = planeSize().rect();
    // Leaving here when nothing lands in the plane avoids making private copies of shared channels
    // for no change.
    if (bounds.translated(offset.x, offset.y).intersected(planeRect).isEmpty())
        return;
    forEachCommonChannel(source, mask, [&](DataChannel& to, const DataChannel& from) {
        for (const IRect& r : region) {
            // Clipping is done in target coordinates and then shifted back for the source. A span
            // 0 to 50 moved by 60 in a plane 80 wide becomes 60 to 80, read from 0 to 20.
            const IRect moved = r.translated(offset.x, offset.y).intersected(planeRect);
            if (!moved.isEmpty())
                copyRect(to, from, moved.translated(-offset.x, -offset.y), IPoint(moved.x0, moved.y0));
        }
    });
}

bool PixelPlane::wholeLevelCopyApplies(DataPyramid::Level& level, uint32_t mask) const
{
    // The level is queried before m_lock is taken, so its calls do not run under this plane's
    // lock.
    const ChannelType levelType = level.channelType(0);
    const CMM::cProfile::ptr_t levelProfile = level.profile();
    const bool levelPalette = bool(level.palette());
    const uint32_t levelMask = level.channelMask(ChannelMask_Image);
    SpinGuard guard(m_lock);
    return size == level.size && levelType != 0 && levelType == m_type && levelProfile == m_profile
           && levelPalette == bool(m_palette) && mask == levelMask && mask == maskUnlocked(ChannelMask_All);
}

void PixelPlane::copyChannels(DataPyramid::Level& level, uint32_t mask, const IRect& srcRect, IPoint pos)
{
    if (srcRect == level.size.rect() && pos == IPoint() && wholeLevelCopyApplies(level, mask)) {
        // Shares the level's channels instead of copying samples; this plane's old content goes
        // away with the temporary.
        PixelPlane shared(level);
        swap(shared);
        return;
    }
    IRect src, dst;
    // Yields the matching source and target rectangles, or false when there is nothing to copy.
    if (!Transfer::transferRects(srcRect, pos, level.size.rect(), planeSize().rect(), src, dst))
        return;
    for (ChannelId id = 1; id < DataPyramid::SlotCount; ++id) {
        if (!(mask & channelBit(id)) || !level.hasChannel(id) || !hasChannel(id))
            continue;
        level.channel(src, id);
        // Holding this reference while asking for the write channel matters when both sides share
        // one channel: the write then goes to a private copy and from stays unchanged.
        const DataChannel::ptr_t from = level.channelRef(id);
        DataChannel* to = channelForWrite(id);
        if (from && to)
            copyRect(*to, *from, src, IPoint(dst.x0, dst.y0));
    }
}

// Sets rect to one pixel value in the channels that format names and the plane has; other channels
// keep their content. Going through channelForWrite() keeps the change from reaching planes that
// share a channel.
void PixelPlane::fill(const IRect& rect, const void* pixel, const PixelFormat& format)
{
    if (rect.isEmpty())
        return;
    for (int i = 0; i < format.count; ++i) {
        const ChannelId id = format.entries[i].id;
        if (id == ChannelId_Placeholder || !hasChannel(id))
            continue;
        DataChannel* ch = channelForWrite(id);
        if (!ch)
            continue;
        if (!pixel) {
            ch->fillRect(rect, nullptr);
            continue;
        }
        // With bgra8() the red component is read at byte 2 of pixel.
        const unsigned char* component = static_cast<const unsigned char*>(pixel) + format.offsets[i];
        const ChannelType from = format.entries[i].type;
        // Equal types need no conversion, so the component is passed straight from the caller's
        // pixel.
        if (from == ch->type) {
            ch->fillRect(rect, component);
            continue;
        }
        alignas(16) unsigned char value[256];
        // An unsupported pair is reported by the conversion; that channel
        // keeps its content rather than taking a wrong value.
        if (convertMemory(value, component, ch->type, from, 1))
            ch->fillRect(rect, value);
    }
}

} // namespace DataStorage
} // namespace Vorla
