// Halftone restoration: the printed screen is blurred away (sigma = the
// strength), then the blurred image is resharpened by an unsharp mask of
// 200 % against a further blur of sigma 1.

#include "filter/RestoreHalftone.h"

#include "datastorage/ApplyProcessing.h"
#include "filter/GaussianBlur.h"
#include "filter/SharpenProcessing.h"
#include "kernel/JobsPool.h"

#include <algorithm>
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

    std::vector<ChannelId> ids;
    for (int id = 1; id < 31; ++id)
        if (mask & (1u << id))
            ids.push_back(ChannelId(id));
    if (ids.empty())
        return !cancelled(progress);
    if (progress)
        progress->setStageWeight(0.1 / double(ids.size()));
    std::vector<DataChannel*> targets;
    for (ChannelId id : ids)
        targets.push_back(destination.channelForWrite(id));
    parallel_for(
        0, uint32_t(ids.size()),
        [&](uint32_t begin, uint32_t end) {
            for (uint32_t i = begin; i < end && !cancelled(progress); ++i) {
                UnsharpMask_DP<-3> fn(200);
                DataStorage::ProcessingTarget t;
                t.channel = targets[i];
                t.region = Detail::RectList(rect);
                DataStorage::ProcessingSource s1;
                s1.channel = P.channel(ids[i]);
                DataStorage::ProcessingSource s2;
                s2.channel = targets[i];
                applyProcessing(&fn, &t, &s1, &s2, nullptr);
            }
        },
        1, std::min(JobsPool::maxThreads(), 16u));
    return !cancelled(progress);
}

} // namespace CalmoraFilter
} // namespace Vorla
