#pragma once
// One image kept at several resolutions for display and tools. Level 0 holds
// the image; every further level halves the one below it, down to a level
// of one 64 x 64 tile. Only level 0 is written; the other levels are rebuilt
// lazily, per tile and channel, where somebody reads them.
//
// Writers take a level-0 channel for writing (which marks the area changed
// in every level above) and announce their batch with emitUpdated. Every
// signal carries a transaction number from one process-wide counter that
// skips 0; signals are emitted on the writing thread.
//
// Locking: each level has a one-byte spin lock over its channel slots, its
// stale region and its valid masks. A coarser level is locked before a
// finer one; an assignment locks this pyramid's level 0 before the
// source's level 0 or the plane. Restructuring a pyramid (assignment,
// resize, swap, setProfile) is done by one thread at a time, while no other
// thread reads it.

#include "cmm/Profile.h"
#include "datastorage/ChannelId.h"
#include "datastorage/ChannelType.h"
#include "datastorage/DataChannel.h"
#include "datastorage/DataPalette.h"
#include "datastorage/PixelFormat.h"
#include "datastorage/Rect.h"
#include "datastorage/RectList.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <vector>

namespace Vorla {
namespace DataStorage {

class PixelPlane;

// Levels for an image of size: 0 when the tile grid is empty, else
// 1 + ceil(log2(tiles along the longer side)).
int32_t pyramidLevelCount(ISize size);

class DataPyramid : public QObject {
    Q_OBJECT
public:
    static constexpr int SlotCount = 17; // channel ids 0-16, slot 0 unused

    class Level {
    public:
        Level();
        // Copies the record; every channel becomes a new channel object that
        // shares the source's tiles. The source is read under its lock.
        Level(const Level& other);
        Level(Level&& other) noexcept;
        Level& operator=(const Level&) = delete;
        Level& operator=(Level&&) = delete;

        // Brings rect (inside the level) of channel id up to date.
        void update(const IRect& rect, ChannelId id);
        // Records a change of rect (all channels) and marks the levels above.
        void markChanged(const IRect& rect, ChannelId id);
        // rect clipped to the level and brought up to date, then the channel;
        // null for an absent id.
        const DataChannel* channel(const IRect& rect, ChannelId id);
        // As channel, then the area marked changed and the channel object made
        // unshared.
        DataChannel* channelForWrite(const IRect& rect, ChannelId id);

        PixelFormat pixelFormat(uint32_t mask) const;
        // id 0: the type of the first present channel (0 when none).
        ChannelType channelType(ChannelId id) const;
        uint32_t channelMask(uint32_t mask) const;
        int channelCount() const;
        bool hasChannel(ChannelId id) const;
        DataPalette::ptr_t palette() const;
        CMM::cProfile::ptr_t profile() const;
        // Unguarded look at a slot (tests, callers holding the structure).
        DataChannel* slot(ChannelId id) const;

        DataPyramid* owner;
        ISize size;
        ISize grid;
        int32_t index;
        DataChannel::ptr_t channels[SlotCount];
        Detail::RectList staleRegion;
        std::vector<uint32_t> validMasks;

    private:
        friend class DataPyramid;
        void lock() const;
        void unlock() const;
        IRect clipped(const IRect& rect) const;
        mutable std::atomic<uint8_t> m_lock;
    };

    DataPyramid();
    // Indexed image: one 8-bit channel of id 12; smoothing 0.
    DataPyramid(const DataPalette::ptr_t& palette, ISize size, const CMM::cProfile::ptr_t& profile);
    // Mask image: one channel of id 13.
    DataPyramid(ChannelType type, ISize size);
    // One channel per set bit, ascending id.
    DataPyramid(uint32_t mask, ChannelType type, ISize size, const CMM::cProfile::ptr_t& profile);
    // One channel per format entry; placeholders skipped.
    DataPyramid(const PixelFormat& format, ISize size, const CMM::cProfile::ptr_t& profile);
    // Level 0 shares the plane's channel objects of ids 1-17; palette and
    // profile are the plane's. A plane without channels gives no levels.
    explicit DataPyramid(const PixelPlane& plane);
    ~DataPyramid() override;

    DataPyramid(const DataPyramid&) = delete;
    // In place when the geometry matches (only the differing tiles are
    // announced), else rebuilt (Recreated).
    DataPyramid& operator=(const DataPyramid& other);
    DataPyramid& operator=(const PixelPlane& plane);

    // Exchanges levels, palette, profile and smoothing; both announce
    // Recreated with one transaction number.
    void swap(DataPyramid& other);
    // New empty levels of the same channels, type, palette and profile.
    void resize(ISize size);
    void setProfile(const CMM::cProfile::ptr_t& profile);
    // Announces updateRegion by Updated and empties it; nothing when empty.
    void emitUpdated();

    const Detail::RectList& updateRegion() const { return m_updateRegion; }
    const std::vector<Level>& levels() const { return m_levels; }
    std::vector<Level>& levels() { return m_levels; }
    int levelCount() const { return int(m_levels.size()); }
    // The level its users edit and read as the image: always 0.
    int editLevel() const { return 0; }
    DataPalette::ptr_t palette() const { return m_palette; }
    CMM::cProfile::ptr_t profile() const { return m_profile; }
    int32_t smoothing() const { return m_smoothing; }
    ISize size() const { return m_levels.empty() ? ISize() : m_levels[0].size; }

    // Level-0 channel for reading, rect (or the whole level) brought up to
    // date first; null without levels or for an absent id.
    const DataChannel* channel(const IRect& rect, ChannelId id);
    const DataChannel* channel(ChannelId id);
    // Level-0 channel for writing; the whole level is marked changed.
    DataChannel* channelForWrite(ChannelId id);
    DataChannel* channelForWrite(const IRect& rect, ChannelId id);
    uint32_t channelMask(uint32_t mask) const;

    // The coarsest level whose factor 1 / 2^level is still at least scale
    // (within 1e-6), at most the last; scale is rewritten relative to it.
    int levelForScale(double& scale) const;

    // Sets the process-wide transaction counter (tests).
    static void setTransactionCounterForTesting(uint32_t value);

signals:
    void Recreated(int transaction);
    void Updated(int transaction);
    void PaletteChanged(int transaction);
    void ProfileChanged(int transaction);

private:
    struct CopyTag {};
    DataPyramid(const DataPyramid& other, CopyTag);

    static int nextTransaction();
    void setUp(const PixelFormat::Entry* entries, int count, const DataPalette::ptr_t& palette,
               const CMM::cProfile::ptr_t& profile, ISize size, bool makeLevel0Channels);
    void repointOwners();
    uint32_t level0Set() const;
    void handOver(const Detail::RectList& region, uint32_t ids, const DataChannel::ptr_t* sources);
    void notifyAfterAssignment(const CMM::cProfile::ptr_t& profile, const DataPalette::ptr_t& palette);

    Detail::RectList m_updateRegion;
    std::vector<Level> m_levels;
    DataPalette::ptr_t m_palette;
    CMM::cProfile::ptr_t m_profile;
    int32_t m_smoothing;
};

} // namespace DataStorage
} // namespace Vorla
