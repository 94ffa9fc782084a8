#pragma once
// The display conversion: the pixels of a pyramid level turned into the
// 8-bit texels a texture tile holds.
//
// An entry decides, from the pyramid's level 0, its profile and palette,
// the selected colour channels and the monitor profile, which texture kind
// the tiles get and how they are filled:
//   state 0: read straight from the level in the texel layout (single C,
//            M, Y or K channels inverted, so that full ink is black;
//            indexed images expanded through their own palette);
//   state 1: through a display copy of every level, converted to the
//            monitor profile 64 x 64 storage tile by storage tile where it
//            is dirty and a tile asks for it;
//   state 2: an indexed image expanded through a copy of its palette
//            converted to the monitor profile once per palette change.
// Colour profiles are compared by object: an image whose profile is the
// monitor profile object is shown without a transform.
//
// GUI thread only; the storage reads may spread over the worker pool.

#include "datastorage/DataPalette.h"
#include "datastorage/DataPyramid.h"
#include "datastorage/DirtyRegions.h"
#include "datastorage/PixelFormat.h"
#include "gpu/TextureGrid.h"
#include "kernel/RefCounted.h"

#include <cstdint>

namespace Vorla {
namespace GPU {

struct cTextureGrid::sCacheEntry : public RefCounted<MultiThreadedLocks> {
    using ptr_t = RefPtr<sCacheEntry>;

    // Texture kinds, which are also the texture format indices of the
    // tiles.
    enum Kind : int32_t {
        KindMask = 0,     // one of ChannelIds 13-16 alone: alpha-only texture
        KindGray = 1,     // one channel
        KindGrayAlpha = 2, // one channel, then alpha
        KindBGR = 6,      // B, G, R and an unwritten fourth byte
        KindBGRA = 7,     // B, G, R, A; also every indexed image
        KindUnsupported = 8,
    };
    enum State : int32_t {
        StateDirect = 0,
        StateDisplayCopy = 1,
        StatePalette = 2,
    };

    // All fields empty, then setSource(0, mask, monitorProfile).
    sCacheEntry(DataStorage::DataPyramid* pyramid, uint32_t mask, const CMM::cProfile::ptr_t& monitorProfile);
    ~sCacheEntry() override;

    // Decides kind, formats, transform, converter and state from the
    // pyramid's current level 0, profile and palette. mask is the effective
    // colour selection (ChannelIds 1-12).
    void setSource(int32_t transaction, uint32_t mask, const CMM::cProfile::ptr_t& monitorProfile);
    // Fills the texels of rect (level pixels of level) in textureFormat at
    // the top-left of buffer, rows stride bytes apart (0: rect's width of
    // texels). False for kind 8 and for a level the pyramid lacks, with
    // nothing written.
    bool convertTile(int32_t level, const IRect& rect, void* buffer, int32_t stride);
    // A new transaction: in state 1 the pyramid's update region becomes
    // dirty in the display copy. Only the first of the grids sharing the
    // entry to see a number marks the copy.
    void setTransaction(int32_t transaction);

    DataStorage::DataPyramid* pyramid;
    uint32_t mask;
    int32_t kind;
    DataStorage::PixelFormat textureFormat;
    CMMFormat sourceCode;
    CMMFormat displayCode;
    CMM::cXForm::ptr_t transform;
    CMM::cProcessing::ptr_t converter;
    DataStorage::PixelFormat sourceFormat;
    DataStorage::PixelFormat displayFormat;
    int32_t state;
    int32_t transaction;
    DataStorage::DirtyRegions dirtyRegions;
    DataStorage::DataPalette palette;
    uint8_t paletteDirty;
    uint8_t channelSubset;

private:
    void convertPaletteTile(DataStorage::DataPyramid::Level& level, const IRect& rect, void* buffer, int32_t stride);
    bool convertThroughCopy(int32_t levelIndex, const IRect& rect, void* buffer, int32_t stride);
    void refreshDisplayCopy(DataStorage::DataPyramid::Level& level, DataStorage::DirtyRegions::Level& record,
                            const Detail::RectList& dirty, const IRect& rect);
    void convertDirect(DataStorage::DataPyramid::Level& level, const IRect& rect, void* buffer, int32_t stride);
    void copyPerChannel(DataStorage::DataPyramid::Level& level, const IRect& rect, void* buffer, int32_t stride);
};

} // namespace GPU
} // namespace Vorla
