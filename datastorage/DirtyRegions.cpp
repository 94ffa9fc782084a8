/*
 * Keeps, for each resolution of an image, lists of rectangles whose converted copy is out of date.
 * resize builds the records with their whole area marked. addRegion then takes a level-0 change,
 * widens and clips it once and hands scaled rectangles to every level, which compacts its lists if
 * they gained area. subtractRect and clearDirty take area off again; both consult dirtyMask first,
 * so a list whose bits are clear is skipped.
 */
#include "datastorage/DirtyRegions.h"

#include "datastorage/ChannelId.h"
#include "datastorage/DataPyramid.h"
#include "datastorage/Tile.h"

#include <algorithm>

namespace Vorla {
namespace DataStorage {

namespace {

// Shifted left by k = 0 to 4, this gives the bits of ids 13 to 17, in the order of extraRegions.
constexpr uint32_t ExtraBit0 = channelBit(ChannelId_Alpha); // bit 13

bool namesColour(uint32_t mask) { return (mask & ChannelMask_Color) != 0; }
bool namesExtra(uint32_t mask, int k) { return (mask & (ExtraBit0 << k)) != 0; }

// The step after a merge pass: 64 from 0, doubled while that stays below
// 6399, else 6400.
int32_t coarserStep(int32_t g)
{
    if (g == 0)
        return DirtyRegions::BaseStep;
    // From 4096 the doubled value passes the limit and gives 6400, which then maps to itself.
    return 2 * g < 6399 ? 2 * g : 6400;
}

// The step of a short list: halved above 129, else back to 64.
int32_t relaxedStep(int32_t g) { return g > 129 ? g / 2 : DirtyRegions::BaseStep; }

// Rounds up and stays at 1 or more, so a width of 100 gives 50, 25, 13. addRegion rounds right and
// bottom edges up to match.
ISize halved(ISize s) { return ISize(std::max(1, (s.width + 1) / 2), std::max(1, (s.height + 1) / 2)); }

} // namespace

// ---------------------------------------------------------------- Level

DirtyRegions::Level::Level() : owner(nullptr), index(0), dirtyMask(0)
{
    std::fill(std::begin(granularity), std::end(granularity), BaseStep);
}

DirtyRegions::Level::Level(DirtyRegions* o, int32_t i, ISize size, const PixelFormat& format,
                           const CMM::cProfile::ptr_t& profile)
    : Level()
{
    owner = o;
    index = i;
    PixelPlane fresh(format, size, profile);
    plane.swap(fresh);
    reset(plane.channelMask(ChannelMask_Image), IRect(0, 0, size.width, size.height));
}

void DirtyRegions::Level::reset(uint32_t mask, const IRect& r)
{
    if (r.isEmpty()) {
        clearDirty(mask);
        return;
    }
    dirtyMask = mask;
    if (namesColour(mask))
        colourRegion = Detail::RectList(r);
    for (int k = 0; k < ExtraLists; ++k)
        if (namesExtra(mask, k))
            extraRegions[k] = Detail::RectList(r);
}

void DirtyRegions::Level::clearDirty(uint32_t mask)
{
    mask &= dirtyMask;
    if (namesColour(mask)) {
        colourRegion.clear();
        // The colour channels share one list, so naming a single colour id clears the bits of all
        // of them.
        dirtyMask &= ~ChannelMask_Color;
    }
    for (int k = 0; k < ExtraLists; ++k)
        if (namesExtra(mask, k)) {
            extraRegions[k].clear();
            dirtyMask &= ~(ExtraBit0 << k);
        }
}

template <typename Add> bool DirtyRegions::Level::addTo(uint32_t mask, Add add)
{
    dirtyMask |= mask;
    bool added = false;
    // add stands left of || so that it runs for every named list, even after an earlier one gained
    // area.
    if (namesColour(mask))
        added = add(colourRegion) || added;
    for (int k = 0; k < ExtraLists; ++k)
        if (namesExtra(mask, k))
            added = add(extraRegions[k]) || added;
    return added;
}

bool DirtyRegions::Level::addRect(uint32_t mask, const IRect& r)
{
    // Returning here keeps addTo from setting dirty bits for a list that receives nothing.
    if (mask == 0 || r.isEmpty())
        return false;
    return addTo(mask, [&r](Detail::RectList& list) { return list.add(r); });
}

bool DirtyRegions::Level::addRegion(uint32_t mask, const Detail::RectList& region)
{
    if (mask == 0 || region.isEmpty())
        return false;
    return addTo(mask, [&region](Detail::RectList& list) { return list.unite(region); });
}

bool DirtyRegions::Level::subtractRect(uint32_t mask, const IRect& r)
{
    mask &= dirtyMask;
    bool changed = false;
    if (namesColour(mask)) {
        changed = colourRegion.subtractRect(r) || changed;
        if (colourRegion.isEmpty())
            dirtyMask &= ~ChannelMask_Color;
    }
    for (int k = 0; k < ExtraLists; ++k)
        if (namesExtra(mask, k)) {
            changed = extraRegions[k].subtractRect(r) || changed;
            if (extraRegions[k].isEmpty())
                dirtyMask &= ~(ExtraBit0 << k);
        }
    return changed;
}

void DirtyRegions::Level::compact()
{
    auto pass = [](Detail::RectList& list, int32_t& g) {
        // One merge per call: a list still at 100 or more afterwards gets the next coarser step in
        // the next pass.
        if (list.size() >= MergeAt) {
            g = coarserStep(g);
            coarsen(list, g, true);
        } else if (g > BaseStep) {
            // Only the step shrinks; the rectangles stay as they are. From 6400, short passes give
            // 3200, 1600, 800, 400, 200, 100 and 64.
            g = relaxedStep(g);
        }
    };
    pass(colourRegion, granularity[ColourGranularity]);
    for (int k = 0; k < ExtraLists; ++k)
        pass(extraRegions[k], granularity[k]);
}

// ---------------------------------------------------------------- records

DirtyRegions::DirtyRegions() : tileSize(-1) {}

void DirtyRegions::resize(ISize size, const PixelFormat& format, const CMM::cProfile::ptr_t& profile, int32_t tile)
{
    int32_t n = pyramidLevelCount(size);
    if (n <= 0) {
        size = ISize(Tile::Side, Tile::Side);
        n = 1;
    }
    if (tile > Tile::Side) {
        // For a tile of 256, m is 3 (4 tiles a side), so 5 levels become 3 and the last one kept
        // still fits one such tile.
        const int32_t m = std::max(1, pyramidLevelCount(ISize(tile, tile)));
        n = m < n ? n - m + 1 : 1;
    }
    tileSize = tile;
    // Every record is made afresh, so no list keeps rectangles of an
    // earlier size.
    levels.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        levels[size_t(i)] = Level(this, i, size, format, profile);
        size = halved(size);
    }
}

void DirtyRegions::clear() { levels.clear(); }

void DirtyRegions::invalidate(uint32_t mask)
{
    // Without this check, reset would set dirtyMask to 0 and drop the marks of every group.
    if (mask == 0)
        return;
    for (Level& level : levels) {
        level.reset(mask, level.rect());
        if (namesColour(mask))
            level.granularity[ColourGranularity] = BaseStep;
        for (int k = 0; k < ExtraLists; ++k)
            if (namesExtra(mask, k))
                level.granularity[k] = BaseStep;
    }
}

void DirtyRegions::addRegion(const Detail::RectList& region, uint32_t mask)
{
    if (mask == 0 || region.isEmpty())
        return;
    Detail::RectList copy(region);
    // Widening works on a copy and may pass the region's own bounds; the clip that follows cuts it
    // to level 0.
    coarsen(copy, BaseStep, false);
    copy.clip(levels.empty() ? IRect() : levels[0].rect());
    // Also the way out when there are no levels, so it must come before levels[0] is used.
    if (copy.isEmpty())
        return;
    if (levels[0].addRegion(mask, copy))
        levels[0].compact();
    for (size_t i = 1; i < levels.size(); ++i) {
        const int32_t step = int32_t(1) << i;
        bool added = false;
        // Left and top round down, right and bottom up, so partly covered pixels count. At level
        // 3, x from 64 to 100 becomes 8 to 13, within a level 13 wide, so no further clip is
        // needed.
        for (const IRect& r : copy)
            added = levels[i].addRect(
                        mask, IRect(r.x0 / step, r.y0 / step, (r.x1 + step - 1) / step, (r.y1 + step - 1) / step))
                    || added;
        if (added)
            levels[i].compact();
    }
}

void DirtyRegions::coarsen(Detail::RectList& list, int32_t g, bool clip)
{
    const IRect bounds = list.bounds();
    // Bounds and rectangles are taken before the list is cleared and refilled.
    const std::vector<IRect> old = list.rects();
    list.clear();
    const int32_t mask = -g;
    for (const IRect& r : old) {
        // With g = 64, x from 70 to 130 becomes 64 to 192; the result always covers the original.
        IRect wide(r.x0 & mask, r.y0 & mask, (r.x1 + g - 1) & mask, (r.y1 + g - 1) & mask);
        if (clip && !wide.isEmpty())
            wide = wide.intersected(bounds);
        list.add(wide);
    }
}

} // namespace DataStorage
} // namespace Vorla
