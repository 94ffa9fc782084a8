#include "filter/Median.h"

#include "filter/MedianKernels.h"
#include "kernel/JobsPool.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace Vorla {

using DataStorage::ProgressData;

namespace {

constexpr bool samplesAreLevels(size_t sampleSize) { return sampleSize == 1; }

template <typename T, typename U>
void quantise(const T* in, size_t n, std::vector<U>& levels)
{
    levels.resize(n);
    for (size_t i = 0; i < n; ++i)
        levels[i] = MedianLevels::toLevel(in[i]);
}

// The levels of a W x H rectangle with pad samples of clamped context on
// every side (edge samples repeated), rows W + 2 pad apart.
template <typename T, typename U>
void padLevels(const T* in, int W, int H, int pad, std::vector<U>& out)
{
    const size_t pw = size_t(W) + 2 * size_t(pad);
    out.resize(pw * (size_t(H) + 2 * size_t(pad)));
    for (int py = 0; py < H + 2 * pad; ++py) {
        const T* src = in + size_t(std::min(std::max(py - pad, 0), H - 1)) * size_t(W);
        U* dst = out.data() + size_t(py) * pw;
        const U first = MedianLevels::toLevel(src[0]), last = MedianLevels::toLevel(src[W - 1]);
        std::fill(dst, dst + pad, first);
        for (int x = 0; x < W; ++x)
            dst[pad + x] = MedianLevels::toLevel(src[x]);
        std::fill(dst + pad + W, dst + pw, last);
    }
}

template <typename T, typename U>
void dequantise(const std::vector<U>& levels, size_t n, T* out)
{
    for (size_t i = 0; i < n; ++i)
        out[i] = MedianLevels::fromLevel<T>(levels[i]);
}

} // namespace

template <typename T, typename U>
bool Median_MTP_v7<T, U>::processTile(Detail::RectT<int> extended, const T* in, Detail::RectT<int>, T* out1, T* out2,
                                      ProgressData* progress)
{
    const int W = extended.width(), H = extended.height();
    const size_t n = size_t(W) * size_t(H);
    if constexpr (samplesAreLevels(sizeof(T))) {
        return MedianKernels::smoothedMedians<U>(in, W, H, out1, out2, progress);
    } else {
        quantise(in, n, quantised);
        result1.resize(n);
        result2.resize(n);
        if (!MedianKernels::smoothedMedians<U>(quantised.data(), W, H, result1.data(), result2.data(), progress))
            return false;
        dequantise(result1, n, out1);
        dequantise(result2, n, out2);
        return true;
    }
}

template <typename T, typename U>
bool Median_MTP_v10<T, U>::processTile(Detail::RectT<int> extended, const T* in, Detail::RectT<int>, T* out1,
                                       T* out2, ProgressData* progress)
{
    const int W = extended.width(), H = extended.height();
    const size_t n = size_t(W) * size_t(H);
    // The two results share this megatile's part of the progress.
    DataStorage::ProgressScope scope(progress);
    const bool both = radius1 > 0 && radius2 > 0;
    // The levels of the megatile with clamped context for the larger radius,
    // made once for both radii in a buffer the kernel keeps from megatile to
    // megatile.
    const int pad = std::max(std::max(radius1, radius2), 0);
    const size_t stride = size_t(W) + 2 * size_t(pad);
    bool levelsReady = false;
    for (int pass = 0; pass < 2; ++pass) {
        const int r = pass == 0 ? radius1 : radius2;
        T* out = pass == 0 ? out1 : out2;
        if (r <= 0) {
            std::memcpy(out, in, n * sizeof(T));
            continue;
        }
        if (both && progress)
            progress->setStageWeight(0.5);
        if (!levelsReady)
            padLevels(in, W, H, pad, padded);
        levelsReady = true;
        bool ok;
        if constexpr (samplesAreLevels(sizeof(T))) {
            ok = MedianKernels::medianPadded<U>(padded.data(), stride, pad, W, H, r, levelCount, out, progress);
        } else {
            result.resize(n);
            ok = MedianKernels::medianPadded<U>(padded.data(), stride, pad, W, H, r, levelCount, result.data(),
                                                progress);
            if (ok)
                dequantise(result, n, out);
        }
        if (!ok || (progress && progress->isCancelled()))
            return false;
    }
    return true;
}

template class Median_MTP_v7<unsigned char, unsigned char>;
template class Median_MTP_v7<unsigned short, unsigned short>;
template class Median_MTP_v7<float, unsigned short>;
template class Median_MTP_v10<unsigned char, unsigned char>;
template class Median_MTP_v10<unsigned short, unsigned short>;
template class Median_MTP_v10<float, unsigned short>;

namespace CalmoraFilter {

namespace {

std::vector<DataStorage::ChannelId> medianChannels(const DataStorage::PixelPlane& source)
{
    std::vector<DataStorage::ChannelId> ids;
    const uint32_t mask = source.channelMask(medianChannelMask);
    for (DataStorage::ChannelId id = 1; id <= DataStorage::ChannelId_Max; ++id)
        if (mask & DataStorage::channelBit(id))
            ids.push_back(id);
    return ids;
}

// Fills a kernel for one channel and runs it; false when the frame refused
// the channels or stopped.
template <typename Kernel>
bool runKernel(Kernel& k, Detail::RectT<int> rect, const DataStorage::DataChannel* input,
               DataStorage::DataChannel* output1, DataStorage::DataChannel* output2, int border,
               ProgressData* progress)
{
    k.input = input;
    k.output1 = output1;
    k.output2 = output2;
    k.border = border;
    return k.run(rect, progress);
}

} // namespace

bool makeMedian_v7(Detail::RectT<int> rect, const DataStorage::PixelPlane& source, DataStorage::PixelPlane& small,
                   DataStorage::PixelPlane& large, ProgressData* progress)
{
    DataStorage::ProgressScope scope(progress);
    const std::vector<DataStorage::ChannelId> ids = medianChannels(source);
    for (DataStorage::ChannelId id : ids) {
        if (progress)
            progress->setStageWeight(1.0 / double(ids.size()));
        const DataStorage::DataChannel* input = source.channel(id);
        DataStorage::DataChannel* o1 = small.channelForOverwrite(id);
        DataStorage::DataChannel* o2 = large.channelForOverwrite(id);
        bool ok;
        switch (source.channelType(id)) {
        case DataStorage::ChannelType_UInt8: {
            Median_MTP_v7<unsigned char, unsigned char> k;
            ok = runKernel(k, rect, input, o1, o2, 2, progress);
            break;
        }
        case DataStorage::ChannelType_UInt16: {
            Median_MTP_v7<unsigned short, unsigned short> k;
            ok = runKernel(k, rect, input, o1, o2, 2, progress);
            break;
        }
        case DataStorage::ChannelType_Float: {
            Median_MTP_v7<float, unsigned short> k;
            ok = runKernel(k, rect, input, o1, o2, 2, progress);
            break;
        }
        default:
            return false;
        }
        if (!ok || (progress && progress->isCancelled()))
            return false;
    }
    return true;
}

bool makeMedian_v10(Detail::RectT<int> rect, const DataStorage::PixelPlane& source, int radius1,
                    DataStorage::PixelPlane& first, int radius2, DataStorage::PixelPlane& second,
                    ProgressData* progress)
{
    DataStorage::ProgressScope scope(progress);
    const std::vector<DataStorage::ChannelId> ids = medianChannels(source);
    if (ids.empty())
        return !(progress && progress->isCancelled());
    // The channels run at once, each with scopes of its own: each reports
    // into a record of its own, and together they fill this stage.
    DataStorage::ParallelProgress shares(progress, int(ids.size()));
    struct Job {
        DataStorage::ChannelType type;
        const DataStorage::DataChannel* input;
        DataStorage::DataChannel* output1;
        DataStorage::DataChannel* output2;
    };
    std::vector<Job> jobs;
    for (DataStorage::ChannelId id : ids)
        jobs.push_back({source.channelType(id), source.channel(id), first.channelForOverwrite(id),
                        second.channelForOverwrite(id)});
    const int border = std::max(radius1, radius2);
    std::atomic<bool> refused{false};
    parallel_for(
        0, uint32_t(jobs.size()),
        [&](uint32_t begin, uint32_t end) {
            for (uint32_t i = begin; i < end; ++i) {
                const Job& j = jobs[i];
                ProgressData* share = shares.job(int(i));
                auto go = [&](auto& k) {
                    k.radius1 = radius1;
                    k.radius2 = radius2;
                    if (!runKernel(k, rect, j.input, j.output1, j.output2, border, share) &&
                        !(share && share->isCancelled()))
                        refused = true;
                };
                switch (j.type) {
                case DataStorage::ChannelType_UInt8: {
                    Median_MTP_v10<unsigned char, unsigned char> k;
                    go(k);
                    break;
                }
                case DataStorage::ChannelType_UInt16: {
                    Median_MTP_v10<unsigned short, unsigned short> k;
                    go(k);
                    break;
                }
                case DataStorage::ChannelType_Float: {
                    Median_MTP_v10<float, unsigned short> k;
                    go(k);
                    break;
                }
                default:
                    break; // left alone
                }
            }
        },
        1, JobsPool::maxThreads());
    const bool ok = !refused && !(progress && progress->isCancelled());
    if (ok)
        shares.finish();
    return ok;
}

} // namespace CalmoraFilter
} // namespace Vorla
