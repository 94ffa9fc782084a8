#pragma once
// The colour-conversion loops behind the plane and pyramid copies: pixels
// are packed from per-channel tiles into interleaved runs, converted by a
// colour processing and unpacked into the destination's tiles. All of it
// runs on the calling thread and uses that thread's scratch buffers.

#include "cmm/ColorProcessing.h"
#include "cmm/Profile.h"
#include "datastorage/DataChannel.h"
#include "datastorage/FormatCodes.h"
#include "datastorage/PixelFormat.h"
#include "datastorage/Rect.h"

#include <functional>

namespace Vorla {
namespace DataStorage {
namespace Transfer {

// The processing that converts pixels of source (colour channels of the
// source, with its profile) into target (with its profile); null when no
// conversion is needed or none can be made. A missing profile stands for
// its model's working profile.
CMM::cProcessing::ptr_t transferProcessing(const PixelFormat& source, const CMM::cProfile::ptr_t& sourceProfile,
                                           const PixelFormat& target, const CMM::cProfile::ptr_t& targetProfile);

// srcRect clipped to srcBounds, moved by (pos - srcRect's top-left) and
// clipped to dstBounds gives dst; src is the same area in source
// coordinates. False when nothing is left.
bool transferRects(const IRect& srcRect, IPoint pos, const IRect& srcBounds, const IRect& dstBounds, IRect& src,
                   IRect& dst);

// References to the source channels of the processing's input layout, one
// per entry that is not a placeholder, taken by channelOf(id); channels[k]
// is refs[k] as a plain pointer (the form convertTiles takes).
template <typename ChannelOf>
void inputChannels(const CMM::cProcessing& processing, ChannelOf channelOf, DataChannel::ptr_t* refs,
                   const DataChannel** channels)
{
    const PixelFormat in = fromCMMFormat(processing.inputFormat());
    for (int i = 0, k = 0; i < in.count; ++i) {
        if (in.entries[i].id == ChannelId_Placeholder)
            continue;
        refs[k] = channelOf(in.entries[i].id);
        channels[k] = refs[k].get();
        ++k;
    }
}

// The destination channel of id for writing the piece (destination
// coordinates); null when the destination has no such channel.
using PieceChannel = std::function<DataChannel*(const IRect& piece, ChannelId id)>;

// Converts srcRect (inside the source channels) through processing into the
// destination, srcRect's top-left landing at dstPos; dstRect = srcRect moved
// there must lie inside the destination. The layouts are the processing's
// input and output codes; sources[k] is the channel of the k-th entry of
// the input layout that is not a placeholder. Tiles are
// walked source tile by source tile; a source tile that is uniform in every
// entry costs one pixel conversion and a fill of each destination piece.
// Nothing is written when a layout is empty or a source channel is missing
// or of another type than its entry; a destination channel of another type than its
// entry is skipped.
// workers other than 1 spread the destination's tiles over the pool in
// pieces of a few tiles of one tile row, taken in turn by at most that many
// threads at once (0 meaning the pool's width): destination may then be
// called from several threads at once, for pieces of distinct tiles.
void convertTiles(const CMM::cProcessing& processing, const DataChannel* const* sources, const IRect& srcRect,
                  IPoint dstPos, const PieceChannel& destination, uint32_t workers = 1);

// Writes buffer (pixels of processing's input layout, rows stride bytes
// apart, 0 meaning width x pixel size, first pixel at rect's top-left) into
// rect clipped to size, through processing, into the channels of its
// output layout given by destination(id). Write cursors run the full
// uniformity test.
void processIntoChannels(const CMM::cProcessing& processing, const IRect& rect, ISize size, const void* buffer,
                         unsigned stride, const std::function<DataChannel*(ChannelId id)>& destination);

} // namespace Transfer
} // namespace DataStorage
} // namespace Vorla
