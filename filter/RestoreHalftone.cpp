// Halftone restoration: the printed screen is blurred away (sigma = the
// strength), then the blurred image is resharpened by an unsharp mask of
// 200 % against a further blur of sigma 1.

#include "filter/RestoreHalftone.h"

#include "filter/ChannelSteps.h"
#include "filter/GaussianBlur.h"
#include "filter/SharpenProcessing.h"

#include <vector>

namespace Vorla {
namespace CalmoraFilter {

using DataStorage::ChannelId;
using DataStorage::DataChannel;
using DataStorage::PixelPlane;

namespace {
bool cancelled(const DataStorage::ProgressData* progress) { return progress && progress->isCancelled(); }
} // namespace

int halftoneMargin(float strength)
{
    const float t = (1.0f + strength) * 3.0f;
    return int(t < 0 ? t - 0.5f : t + 0.5f);
}

bool RestoreHalftone(float strength, Detail::RectT<int> rect, const PixelPlane& source, PixelPlane& destination,
                     DataStorage::ProgressData* progress)
{
    const ISize size = source.planeSize();
    IRect E = rect;
    if (!(rect == size.rect())) {
        const int t = halftoneMargin(strength);
        E = IRect(rect.x0 - t, rect.y0 - t, rect.x1 + t, rect.y1 + t).intersected(size.rect());
    }
    const uint32_t mask = source.channelMask(DataStorage::ChannelMask_Working);
    PixelPlane P(mask, DataStorage::ChannelType_Float, size, source.profile());
    P.copyChannels(source, mask, E, IPoint(E.x0, E.y0));

    if (progress)
        progress->setStageWeight(0.45);
    GaussianBlur::blurPlane(P, P, {strength, strength}, E, mask, size.rect(), progress, true, true);
    if (cancelled(progress))
        return false;

    destination = P;
    if (progress)
        progress->setStageWeight(0.45);
    GaussianBlur::blurPlane(P, destination, {1.0f, 1.0f}, rect, mask, destination.planeSize().rect(), progress,
                            true, true);
    if (cancelled(progress))
        return false;

    // Resharpen the descreened image against its blur, one channel per task.
    const std::vector<ChannelId> ids = channelIds(mask);
    if (progress)
        progress->setStageWeight(ids.empty() ? 0.1 : 0.1 / double(ids.size()));
    std::vector<DataChannel*> targets(32);
    for (ChannelId id : ids)
        targets[id] = destination.channelForWrite(id);
    return forEachChannel(ids, true, progress, [&](ChannelId id) {
        UnsharpMask_DP<-3> fn(200);
        applyTwo(fn, targets[id], P.channel(id), targets[id], rect);
    });
}

} // namespace CalmoraFilter
} // namespace Vorla
