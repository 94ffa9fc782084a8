/*
 * Lists the channels of a mask, runs a body over such a list and wraps a two-input processor call
 * for a single channel. The list from channelIds is what forEachChannel takes, and its length
 * becomes the progress total. Cancellation is looked at between channels, so a body that has begun
 * is not interrupted from here.
 */
#include "filter/ChannelSteps.h"

#include "datastorage/ApplyProcessing.h"
#include "kernel/JobsPool.h"

#include <algorithm>

namespace Vorla {
namespace CalmoraFilter {

using DataStorage::ChannelId;
using DataStorage::DataChannel;
using DataStorage::ProgressData;

std::vector<ChannelId> channelIds(uint32_t mask)
{
    std::vector<ChannelId> ids;
    // Bit 0 is skipped: a mask of binary 1011 gives ids 1 and 3.
    for (int id = 1; id < 32; ++id)
        if (mask & (1u << id))
            ids.push_back(ChannelId(id));
    return ids;
}

bool forEachChannel(const std::vector<ChannelId>& ids, bool parallel, ProgressData* progress,
                    const std::function<void(ChannelId)>& body)
{
    auto cancelled = [progress] { return progress && progress->isCancelled(); };
    if (progress)
        progress->setTotal(int(ids.size()));
    auto run = [&](uint32_t begin, uint32_t end) {
        for (uint32_t i = begin; i < end; ++i) {
            if (cancelled())
                return;
            // In the parallel case bodies for different channels run at the same time, so they
            // must not write to shared data without a guard.
            body(ids[i]);
            if (progress)
                progress->increment();
        }
    };
    if (parallel && ids.size() > 1)
        parallel_for(0, uint32_t(ids.size()), run, 1, std::min(JobsPool::maxThreads(), 16u));
    else
        run(0, uint32_t(ids.size()));
    // Also false when the flag was set after the last channel had finished.
    return !cancelled();
}

void applyTwo(DataStorage::BaseDataProcessing& fn, DataChannel* target, const DataChannel* in1, const DataChannel* in2,
              const IRect& region)
{
    DataStorage::ProcessingTarget t;
    t.channel = target;
    t.region = Detail::RectList(region);
    DataStorage::ProcessingSource s1;
    s1.channel = in1;
    DataStorage::ProcessingSource s2;
    s2.channel = in2;
    applyProcessing(&fn, &t, &s1, &s2, nullptr);
}

} // namespace CalmoraFilter
} // namespace Vorla
