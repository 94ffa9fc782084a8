#include "filter/HostTransfer.h"

#include "hostbridge/HostPlanes.h"
#include "hostbridge/HostProfile.h"

using namespace Vorla;
using namespace Vorla::DataStorage;

bool fetchFromHost(DataPyramid& pyramid, const IRect& rect, bool withAlpha)
{
    const PixelFormat format = hostPixelFormat(withAlpha);
    if (format.pixelSize == 0)
        return false;
    IRect clipped = rect;
    if (!clipped.isEmpty())
        clipped = clipped.intersected(hostImageRect());
    DataPyramid loaded(format, ISize(clipped.width(), clipped.height()), hostColorProfile());
    pyramid.swap(loaded);
    const uint32_t mask = format.channelMask();
    for (int id = 1; id < 32; ++id) {
        if (!(mask & (1u << id)))
            continue;
        if (!loadPlane(pyramid.channelForWrite(ChannelId(id)), id, clipped))
            return false;
    }
    return true;
}

bool putResultToHost(const PixelPlane& plane)
{
    return putChannelsToHost(plane, hostImageRect());
}

bool putChannelsToHost(const PixelPlane& plane, const IRect& rect)
{
    const uint32_t mask = plane.channelMask();
    for (int id = 1; id < 32; ++id) {
        if (!(mask & (1u << id)))
            continue;
        if (!putChannel(plane.channel(ChannelId(id)), id, rect))
            return false;
    }
    return true;
}
