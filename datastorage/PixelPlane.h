#pragma once
// One image as the filters see it: a size and up to 31 channels addressed
// by ChannelId, each a shared tiled DataChannel, plus an optional palette
// and colour profile.
//
// Planes are cheap to copy: a copy shares the channels, and a writer
// replaces a shared channel by its own copy (which shares the tiles) before
// changing it. A one-byte spin lock guards the slot table and the scalar
// fields; channel contents are guarded by the channels' own tile cursors.

#include "cmm/ColorProcessing.h"
#include "cmm/Profile.h"
#include "datastorage/ChannelId.h"
#include "datastorage/ChannelType.h"
#include "datastorage/DataChannel.h"
#include "datastorage/DataPalette.h"
#include "datastorage/DataPyramid.h"
#include "datastorage/PixelFormat.h"
#include "datastorage/Rect.h"
#include "datastorage/RectList.h"
#include "datastorage/Tagged.h"
#include "kernel/RefCounted.h"

#include <atomic>
#include <cstdint>

namespace Vorla {
namespace DataStorage {

// Access-mode tags of the channel accessors.
struct ReadAccess {};
struct WriteAccess {};

class PixelPlane : public RefCounted<MultiThreadedLocks>, public Tagged {
public:
    using ptr_t = RefPtr<PixelPlane>;
    static constexpr int SlotCount = 31;

    // Size 0 x 0, no channels, no palette, no profile.
    PixelPlane();
    // One zero channel of type for every set bit of mask (ids 1-30),
    // ascending id; the type field starts as type.
    PixelPlane(uint32_t mask, ChannelType type, ISize size, const CMM::cProfile::ptr_t& profile);
    // One zero channel per entry of format with the entry's type, in entry
    // order; placeholders are skipped; the type field starts at 0.
    PixelPlane(const PixelFormat& format, ISize size, const CMM::cProfile::ptr_t& profile);
    // Shares every channel, the palette and the profile of other.
    PixelPlane(const PixelPlane& other);
    // The level's size, its pyramid's palette and profile, and the level's
    // channel objects, each brought up to date over the whole level first.
    explicit PixelPlane(DataPyramid::Level& level);
    // The plane of the pyramid's level 0; empty without levels.
    explicit PixelPlane(DataPyramid& pyramid);
    // Takes everything; other is left an empty plane.
    PixelPlane(PixelPlane&& other) noexcept;
    ~PixelPlane() override;

    PixelPlane& operator=(const PixelPlane& other);
    PixelPlane& operator=(PixelPlane&& other) noexcept;
    PixelPlane& operator=(DataPyramid::Level& level);
    PixelPlane& operator=(DataPyramid& pyramid);
    // Exchanges the contents (the tags stay). Locks this plane, then other.
    void swap(PixelPlane& other) noexcept;

    // Queries, each under the lock.
    ISize planeSize() const;
    // Bit n for every present channel n whose bit is in mask.
    uint32_t channelMask(uint32_t mask = ChannelMask_All) const;
    // Present channels of mask in ascending id, each with its own type.
    PixelFormat pixelFormat(uint32_t mask = ChannelMask_All) const;
    bool hasChannel(ChannelId id) const;
    // The channel's type, 0 when absent; id 0 gives the plane's type field.
    ChannelType channelType(ChannelId id) const;
    int channelCount() const;
    DataPalette::ptr_t palette() const;
    CMM::cProfile::ptr_t profile() const;
    void setPalette(const DataPalette::ptr_t& palette);
    void setProfile(const CMM::cProfile::ptr_t& profile);

    // The channel for reading, or null; the plane's own reference keeps it
    // alive. The rectangle and tag forms act as the id form.
    const DataChannel* channel(ChannelId id) const;
    const DataChannel* channel(ReadAccess, ChannelId id) const { return channel(id); }
    const DataChannel* channel(const IRect&, ChannelId id) const { return channel(id); }
    // A reference to the channel, or null.
    DataChannel::ptr_t channelRef(ChannelId id) const;

    // Makes channel id exist with type: an existing channel of another type
    // is converted, a missing one is created zero-filled.
    void addChannel(ChannelId id, ChannelType type);
    // The channel, first replaced by a copy sharing its tiles when it is
    // shared; null (and nothing created) when absent.
    DataChannel* channelForWrite(ChannelId id);
    DataChannel* channelForWrite(WriteAccess, ChannelId id) { return channelForWrite(id); }
    DataChannel* channelForWrite(const IRect&, ChannelId id) { return channelForWrite(id); }
    // The channel, first replaced by a new zero channel of the same size and
    // type when it is shared; for callers that rewrite every sample. Null
    // (and nothing created) when absent.
    DataChannel* channelForOverwrite(ChannelId id);

    // New size for every channel; with keep the overlapping tiles are kept.
    void resize(ISize size, bool keep);

    // Copies srcRect of the masked channels of source so that its top-left
    // lands at pos, clipped to this plane. A whole-plane copy between
    // matching planes shares the channels instead.
    void copyChannels(const PixelPlane& source, uint32_t mask, const IRect& srcRect, IPoint pos);
    // Copies every rectangle of region (source coordinates), moved by offset.
    void copyChannels(const PixelPlane& source, uint32_t mask, const Detail::RectList& region, IPoint offset);

    // The same from a pyramid level, each channel brought up to date over
    // the source rectangle first; the whole matching level is shared.
    void copyChannels(DataPyramid::Level& level, uint32_t mask, const IRect& srcRect, IPoint pos);

    // Copies srcRect of source so that its top-left lands at pos (clipped
    // to both planes): the colour channels through a colour conversion when
    // the two differ in colour channels or profile, the others (alpha and
    // extra channels) by copyChannels, which converts only sample types.
    void convertFrom(const PixelPlane& source, const IRect& srcRect, IPoint pos);
    void convertFrom(DataPyramid::Level& level, const IRect& srcRect, IPoint pos);
    // Writes buffer, pixels of the processing's input layout (rows stride
    // bytes apart, 0: rect width x pixel size; first pixel at rect's
    // top-left), through processing into rect clipped to the plane. The
    // plane must hold the channels of the processing's output layout.
    void setData(const IRect& rect, const void* buffer, unsigned stride, const CMM::cProcessing& processing);

    // Fills rect in every channel named by format with that channel's
    // component of pixel (converted to the channel's type); null fills zeros.
    void fill(const IRect& rect, const void* pixel, const PixelFormat& format);

    ISize size;
    int32_t tilesX;
    int32_t tilesY;

private:
    void lock() const { spinLock(m_lock); }
    void unlock() const { spinUnlock(m_lock); }
    // Unlocked forms for use under the lock.
    uint32_t maskUnlocked(uint32_t mask) const;
    void addChannelUnlocked(ChannelId id, ChannelType type);
    void setGeometry(ISize sz);
    bool wholePlaneCopyApplies(const PixelPlane& source, uint32_t mask) const;
    bool wholeLevelCopyApplies(DataPyramid::Level& level, uint32_t mask) const;
    // Under the lock: the slot's channel, replaced by makePrivate(channel)
    // first when others share it; null when absent.
    template <typename MakePrivate>
    DataChannel* privateChannel(ChannelId id, MakePrivate makePrivate);
    // copy(destination, source) for every id of mask, ascending, present in
    // both planes; the destination channel is made private first.
    template <typename Copy>
    void forEachCommonChannel(const PixelPlane& source, uint32_t mask, Copy copy);

    int32_t m_channelCount;
    ChannelType m_type;
    DataPalette::ptr_t m_palette;
    CMM::cProfile::ptr_t m_profile;
    DataChannel::ptr_t m_channels[SlotCount];
    mutable std::atomic<uint8_t> m_lock;
};

inline void swap(PixelPlane& a, PixelPlane& b) noexcept { a.swap(b); }

} // namespace DataStorage
} // namespace Vorla
