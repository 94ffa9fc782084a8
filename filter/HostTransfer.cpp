/*
 * Moves image planes between the host document and the program, one channel at a time. One loop
 * over a channel mask serves both directions and ends at the first plane that fails, so the planes
 * handled before it stay transferred.
 */
#include "filter/HostTransfer.h"

#include "hostbridge/HostPlanes.h"
#include "hostbridge/HostProfile.h"

using namespace Vorla;
using namespace Vorla::DataStorage;

namespace {

// Calls step for each channel the mask holds (ids 1..31, the host's planes);
// stops at the first that fails.
template <typename Step> bool eachChannel(uint32_t mask, Step step)
{
    for (int id = 1; id < 32; ++id)
        if ((mask & (1u << id)) && !step(id))
            return false;
    return true;
}

} // namespace

bool fetchFromHost(DataPyramid& pyramid, const IRect& rect, bool withAlpha)
{
    const PixelFormat format = hostPixelFormat(withAlpha);
    if (format.pixelSize == 0)
        return false;
    IRect clipped = rect;
    if (!clipped.isEmpty())
        clipped = clipped.intersected(hostImageRect());
    DataPyramid loaded(format, ISize(clipped.width(), clipped.height()), hostColorProfile());
    // Swapped in before any plane is read: when a load fails, the caller is left with the new,
    // partly filled pyramid, and the former contents are gone with loaded.
    pyramid.swap(loaded);
    return eachChannel(format.channelMask(), [&](int id) {
        return loadPlane(pyramid.channelForWrite(ChannelId(id)), id, clipped);
    });
}

bool putResultToHost(const PixelPlane& plane)
{
    return putChannelsToHost(plane, hostImageRect());
}

bool putChannelsToHost(const PixelPlane& plane, const IRect& rect)
{
    return eachChannel(plane.channelMask(),
                       [&](int id) { return putChannel(plane.channel(ChannelId(id)), id, rect); });
}
