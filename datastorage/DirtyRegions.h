#pragma once
// The display's bookkeeping of stale converted copies: for every pyramid
// level a plane in the display's format and, per channel group, the region
// of that plane that no longer matches the image.
//
// Groups: any of ChannelIds 1-12 names the colour group (one list for all
// colour channels); ChannelIds 13-17 have one list each. Changes arrive in
// level-0 coordinates, are widened to 64-pixel steps and scaled to every
// level. A list that reaches 100 rectangles is merged into a coarser cover
// (steps of 128, 256 ... 4096, then 6400 pixels); every later merge pass
// that finds it short halves the step back towards 64.
//
// Not thread-safe: the display owns it and uses it from its drawing thread.

#include "cmm/Profile.h"
#include "datastorage/PixelFormat.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/Rect.h"
#include "datastorage/RectList.h"

#include <cstdint>
#include <vector>

namespace Vorla {
namespace DataStorage {

class DirtyRegions {
public:
    static constexpr int ExtraLists = 5;        // ChannelIds 13-17
    static constexpr int ColourGranularity = 5; // index of the colour group's step
    static constexpr int32_t BaseStep = 64;
    static constexpr int MergeAt = 100;

    class Level {
    public:
        // An empty plane, empty lists, dirtyMask 0, every step 64.
        Level();
        // A record for level index of owner: a zero plane of format, size and
        // profile whose every present channel's list is the whole level.
        Level(DirtyRegions* owner, int32_t index, ISize size, const PixelFormat& format,
              const CMM::cProfile::ptr_t& profile);

        // dirtyMask = mask and each named list = r; an empty r is clearDirty.
        void reset(uint32_t mask, const IRect& r);
        // Empties the named lists whose bit is set in dirtyMask and clears
        // their bits.
        void clearDirty(uint32_t mask);
        // Adds to the named lists; true when any list gained area.
        bool addRect(uint32_t mask, const IRect& r);
        bool addRegion(uint32_t mask, const Detail::RectList& region);
        // Removes r from the named lists that are dirty (mask restricted to
        // dirtyMask first; the colour list, then 13-17 in ascending order);
        // a list left empty clears its dirtyMask bits. True when any list
        // changed.
        bool subtractRect(uint32_t mask, const IRect& r);
        // Merges lists of 100 rectangles or more, relaxes the step of the
        // others.
        void compact();

        IRect rect() const { return plane.size.rect(); }

        DirtyRegions* owner;
        int32_t index;
        PixelPlane plane;
        uint32_t dirtyMask;
        Detail::RectList colourRegion;
        Detail::RectList extraRegions[ExtraLists];
        // Steps of the lists 13, 14, 15, 16, 17, then the colour group.
        int32_t granularity[ExtraLists + 1];

    private:
        template <typename Add> bool addTo(uint32_t mask, Add add);
    };

    DirtyRegions();

    // One record per pyramid level of size (at least one of 64 x 64); with a
    // tile size above 64 the smallest levels, which would lie within one
    // such tile, are left out.
    void resize(ISize size, const PixelFormat& format, const CMM::cProfile::ptr_t& profile, int32_t tileSize);
    void clear();
    // Marks the named groups wholly stale on every level (their dirtyMask
    // bits replace the old ones) and resets their steps to 64.
    void invalidate(uint32_t mask);
    // Adds region (level-0 coordinates), widened to 64-pixel steps and
    // clipped to level 0, to the named groups on every level.
    void addRegion(const Detail::RectList& region, uint32_t mask);

    // Widens every rectangle to steps of g (edges AND -g, two's complement:
    // for 6400 that clears the bits of 6399) and adds them back; with clip
    // each is first cut to the list's former bounds.
    static void coarsen(Detail::RectList& list, int32_t g, bool clip);

    int32_t tileSize;
    std::vector<Level> levels;
};

} // namespace DataStorage
} // namespace Vorla
