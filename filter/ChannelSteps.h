#pragma once
// Per-channel steps shared by the mixing, sharpening and halftone stages:
// the channel ids of a mask, a loop over channels (one channel per task,
// with progress and cancellation), and a two-input processor over one
// channel.

#include "datastorage/BaseDataProcessing.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/ProgressData.h"
#include "datastorage/Rect.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Vorla {
namespace CalmoraFilter {

// The ids set in mask, ascending.
std::vector<DataStorage::ChannelId> channelIds(uint32_t mask);

// Runs body for each channel, one channel per task of the worker pool (at
// most min(maxThreads, 16) threads) or in ascending order on this thread;
// a set cancel flag ends the loop at the next channel. The current stage's
// progress steps once per channel. False when cancelled.
bool forEachChannel(const std::vector<DataStorage::ChannelId>& ids, bool parallel,
                    DataStorage::ProgressData* progress,
                    const std::function<void(DataStorage::ChannelId)>& body);

// target = fn(in1, in2) over region, one channel.
void applyTwo(DataStorage::BaseDataProcessing& fn, DataStorage::DataChannel* target,
              const DataStorage::DataChannel* in1, const DataStorage::DataChannel* in2, const IRect& region);

} // namespace CalmoraFilter
} // namespace Vorla
