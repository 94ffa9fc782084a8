// Colour-converting copies into a plane, and writes of interleaved pixels
// through a colour processing.

#include "datastorage/PixelPlane.h"
#include "datastorage/TileConversion.h"

namespace Vorla {
namespace DataStorage {

namespace {

// What the copy reads of its two kinds of source.
ISize sizeOf(const PixelPlane& p) { return p.planeSize(); }
ISize sizeOf(const DataPyramid::Level& l) { return l.size; }
uint32_t everyChannel(const PixelPlane& p) { return p.channelMask(ChannelMask_All); }
uint32_t everyChannel(const DataPyramid::Level& l) { return l.channelMask(ChannelMask_Image); }
DataChannel::ptr_t readable(const PixelPlane& p, const IRect&, ChannelId id) { return p.channelRef(id); }
DataChannel::ptr_t readable(DataPyramid::Level& l, const IRect& rect, ChannelId id)
{
    l.channel(rect, id); // brought up to date before it is read
    return l.channelRef(id);
}

template <typename Source> void convertInto(PixelPlane& dst, Source& source, const IRect& srcRect, IPoint pos)
{
    CMM::cProfile::ptr_t fromProfile = source.profile();
    CMM::cProfile::ptr_t toProfile = dst.profile();
    const CMM::cProcessing::ptr_t processing = Transfer::transferProcessing(
        source.pixelFormat(ChannelMask_Color), fromProfile, dst.pixelFormat(ChannelMask_Color), toProfile);
    if (!processing) {
        dst.copyChannels(source, everyChannel(source), srcRect, pos);
        return;
    }
    IRect from, to;
    if (Transfer::transferRects(srcRect, pos, sizeOf(source).rect(), dst.planeSize().rect(), from, to)) {
        // The references keep the source channels as they are while the
        // destination's channels (possibly the same objects) are made private.
        DataChannel::ptr_t refs[PixelFormat::MaxEntries];
        const DataChannel* channels[PixelFormat::MaxEntries] = {};
        Transfer::inputChannels(
            *processing, [&](ChannelId id) { return readable(source, from, id); }, refs, channels);
        // Pieces of destination tile rows go over the whole pool: the plane
        // detaches a shared channel under its lock for the first writer.
        Transfer::convertTiles(
            *processing, channels, from, IPoint(to.x0, to.y0),
            [&dst](const IRect&, ChannelId id) { return dst.channelForWrite(id); }, 0);
    }
    const uint32_t rest = source.channelMask(ChannelMask_NotColor);
    if (rest)
        dst.copyChannels(source, rest, srcRect, pos);
}

} // namespace

void PixelPlane::convertFrom(const PixelPlane& source, const IRect& srcRect, IPoint pos)
{
    convertInto(*this, source, srcRect, pos);
}

void PixelPlane::convertFrom(DataPyramid::Level& level, const IRect& srcRect, IPoint pos)
{
    convertInto(*this, level, srcRect, pos);
}

void PixelPlane::setData(const IRect& rect, const void* buffer, unsigned stride, const CMM::cProcessing& processing)
{
    Transfer::processIntoChannels(processing, rect, planeSize(), buffer, stride,
                                  [this](ChannelId id) { return channelForWrite(id); });
}

} // namespace DataStorage
} // namespace Vorla
