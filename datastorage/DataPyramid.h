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
// finer one; the level-0 locks of two pyramids are taken in address order.
// The update region, palette and profile are guarded by one further lock,
// always taken last and never held while a signal is emitted; their
// accessors return copies, and setProfile may run while other threads read.
//
// Restructuring a pyramid (assignment, resize, swap, and a whole-plane
// copyChannels, which replace its levels or channel objects) is done by one
// thread at a time, while no other thread uses it. The rule is
// enforced in every build: a second thread that restructures the pyramid,
// or uses it through its own functions, while one restructures it ends the
// process with a message naming the fault.

#include "cmm/ColorProcessing.h"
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
#include <mutex>
#include <thread>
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
        // A reference to the channel as it stands (no update), or null.
        DataChannel::ptr_t channelRef(ChannelId id) const;

        // Writes rect of this level as interleaved pixels of format; pixel
        // (x, y) goes to byte (y - rect.y0) x stride + (x - rect.x0) x pixel
        // size (stride 0: packed rows of rect's width). Only the part inside
        // the level is written, each piece brought up to date first.
        // Placeholders, ids above 16 and missing channels keep their bytes,
        // except a missing alpha channel, which reads as opaque.
        void getPixels(const IRect& rect, void* buffer, int stride, const PixelFormat& format);
        // Writes the palette colour of every index (channel 12) of rect,
        // laid out as getPixels with 4-byte pixels. The palette is the
        // caller's (it may hold colours converted for display).
        void getPaletteColors(const IRect& rect, uint32_t* buffer, int stride, const DataPalette* palette);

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

    // A copy of the region changed since the last announcement.
    Detail::RectList updateRegion() const;
    const std::vector<Level>& levels() const;
    std::vector<Level>& levels();
    int levelCount() const;
    // The level its users edit and read as the image: always 0.
    int editLevel() const { return 0; }
    DataPalette::ptr_t palette() const;
    CMM::cProfile::ptr_t profile() const;
    int32_t smoothing() const { return m_smoothing; }
    ISize size() const;

    // Level-0 channel for reading, rect (or the whole level) brought up to
    // date first; null without levels or for an absent id.
    const DataChannel* channel(const IRect& rect, ChannelId id);
    const DataChannel* channel(ChannelId id);
    // Level-0 channel for writing; the whole level is marked changed.
    DataChannel* channelForWrite(ChannelId id);
    DataChannel* channelForWrite(const IRect& rect, ChannelId id);
    uint32_t channelMask(uint32_t mask) const;

    // Copies the masked channels (ids up to 16 present on both sides) of
    // srcRect of plane into level 0 so that srcRect's top-left lands at pos,
    // sample types converted. The caller announces the change with
    // emitUpdated, except when the whole plane matches level 0 (geometry,
    // type, profile object, palette presence, channel set): then level 0
    // takes over the plane's channel objects and announces it at once.
    void copyChannels(const PixelPlane& plane, uint32_t mask, const IRect& srcRect, IPoint pos);
    // As copyChannels for all of the plane's channels, converting the colour
    // channels when the plane's colours or profile differ from level 0's.
    void convertFrom(const PixelPlane& plane, const IRect& srcRect, IPoint pos);
    // The colour channels of srcRect of plane through processing into level
    // 0 at pos (the layouts are the processing's codes).
    void convertTiles(const PixelPlane& plane, const CMM::cProcessing& processing, const IRect& srcRect, IPoint pos);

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

    // Marks this pyramid as restructured by the calling thread for a block.
    class Restructuring {
    public:
        explicit Restructuring(DataPyramid& pyramid);
        ~Restructuring();
        Restructuring(const Restructuring&) = delete;
        Restructuring& operator=(const Restructuring&) = delete;

    private:
        DataPyramid& m_pyramid;
        bool m_nested = false;
    };
    // Ends the process when another thread restructures this pyramid now.
    void expectNoOtherRestructurer() const;

    static int nextTransaction();
    void setUp(const PixelFormat::Entry* entries, int count, const DataPalette::ptr_t& palette,
               const CMM::cProfile::ptr_t& profile, ISize size, bool makeLevel0Channels);
    void repointOwners();
    uint32_t level0Set() const;
    void handOver(const Detail::RectList& region, uint32_t ids, const DataChannel::ptr_t* sources);
    void notifyAfterAssignment(const CMM::cProfile::ptr_t& profile, const DataPalette::ptr_t& palette);
    void addToUpdateRegion(const Detail::RectList& region);

    Detail::RectList m_updateRegion;
    std::vector<Level> m_levels;
    DataPalette::ptr_t m_palette;
    CMM::cProfile::ptr_t m_profile;
    int32_t m_smoothing;
    // Guards m_updateRegion, m_palette and m_profile (the leaf lock above).
    mutable std::mutex m_recordMutex;
    // The thread restructuring the pyramid now; the default id for none.
    std::atomic<std::thread::id> m_restructurer{std::thread::id()};
};

} // namespace DataStorage
} // namespace Vorla
