#include "filter/Median.h"

#include "filter/MedianKernels.h"
#include "kernel/JobsPool.h"

#include <algorithm>
#include <cstring>
#include <memory>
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

// The levels of rows [y0, y1) of a W x H rectangle with pad samples of
// clamped context on every side (the rectangle's edge samples repeated; rows
// of it above y0 and below y1 where it has them), rows W + 2 pad apart.
template <typename T, typename U>
void padLevels(const T* in, int W, int H, int y0, int y1, int pad, std::vector<U>& out)
{
    const size_t pw = size_t(W) + 2 * size_t(pad);
    out.resize(pw * (size_t(y1 - y0) + 2 * size_t(pad)));
    for (int py = 0; py < y1 - y0 + 2 * pad; ++py) {
        const T* src = in + size_t(std::min(std::max(y0 + py - pad, 0), H - 1)) * size_t(W);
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

// Rows [y0, y1) of the medians of radius1 and radius2 of the W x H
// rectangle in into the same rows of out1 and out2 (a radius of 0 or less
// copies in), on the pool (maxThreads 0) or the calling thread alone (1).
// padded and result are work buffers.
template <typename T, typename U>
bool medianRows(const T* in, int W, int H, int y0, int y1, int radius1, int radius2, int32_t levelCount, T* out1,
                T* out2, std::vector<U>& padded, std::vector<U>& result, ProgressData* progress, uint32_t maxThreads)
{
    const int rows = y1 - y0;
    const size_t n = size_t(W) * size_t(rows);
    const size_t first = size_t(y0) * size_t(W);
    // The two results share the progress.
    DataStorage::ProgressScope scope(progress);
    const bool both = radius1 > 0 && radius2 > 0;
    // The levels with clamped context for the larger radius, made once for
    // both radii.
    const int pad = std::max(std::max(radius1, radius2), 0);
    const size_t stride = size_t(W) + 2 * size_t(pad);
    bool levelsReady = false;
    for (int pass = 0; pass < 2; ++pass) {
        const int r = pass == 0 ? radius1 : radius2;
        T* out = (pass == 0 ? out1 : out2) + first;
        if (r <= 0) {
            std::memcpy(out, in + first, n * sizeof(T));
            continue;
        }
        if (both && progress)
            progress->setStageWeight(0.5);
        if (!levelsReady)
            padLevels(in, W, H, y0, y1, pad, padded);
        levelsReady = true;
        bool ok;
        if constexpr (samplesAreLevels(sizeof(T))) {
            ok = MedianKernels::medianPadded<U>(padded.data(), stride, pad, W, rows, r, levelCount, out, progress,
                                                maxThreads);
        } else {
            result.resize(n);
            ok = MedianKernels::medianPadded<U>(padded.data(), stride, pad, W, rows, r, levelCount, result.data(),
                                                progress, maxThreads);
            if (ok)
                dequantise(result, n, out);
        }
        if (!ok || (progress && progress->isCancelled()))
            return false;
    }
    return true;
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
    const int H = extended.height();
    return medianRows<T, U>(in, extended.width(), H, 0, H, radius1, radius2, levelCount, out1, out2, padded, result,
                            progress, 0);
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

namespace {

// Rows of a megatile per unit of the stage's stream.
constexpr int kUnitRows = 64;

struct MedianChannel {
    const DataStorage::DataChannel* input;
    DataStorage::DataChannel* outputs[2];
};

using Megatiles::StreamMegatile;

int unitsOf(const StreamMegatile& m) { return (m.tile.height() + kUnitRows - 1) / kUnitRows; }

// A worker's buffers for the units it runs: the padded levels of one band
// of rows and the levels of one result. Kept for the thread's life.
template <typename U>
struct UnitBuffers {
    std::vector<U> padded, result;
};

template <typename U>
UnitBuffers<U>& unitBuffers()
{
    thread_local UnitBuffers<U> buffers;
    return buffers;
}

// The megatiles of the channels of one sample type as one stream: a
// megatile is read with its border and both medians of its tile's rows are
// computed in bands of kUnitRows rows, each band's levels padded from the
// megatile's rows around it.
template <typename T, typename U>
class MedianWork : public Megatiles::StreamWork {
public:
    MedianWork(const std::vector<MedianChannel>& channels, const std::vector<StreamMegatile>& megatiles,
               size_t elements, int radius1, int radius2)
        : m_channels(channels), m_megatiles(megatiles), m_radius1(radius1), m_radius2(radius2)
    {
        for (Slot& slot : m_slots)
            for (auto& b : slot.buffers)
                b.reset(new Megatiles::RunBufferOf<T>(elements));
    }

    int read(size_t m, int s) override
    {
        const StreamMegatile& megatile = m_megatiles[m];
        const Detail::RectT<int>& e = megatile.extended;
        // The copy stays on this worker: the others are computing.
        DataStorage::getData(*m_channels[megatile.channel].input, e, m_slots[s].buffers[0]->data(),
                             unsigned(e.width() * sizeof(T)), 1);
        return unitsOf(megatile);
    }

    void run(size_t m, int s, int u) override
    {
        const Slot& slot = m_slots[s];
        const StreamMegatile& megatile = m_megatiles[m];
        const Detail::RectT<int>& e = megatile.extended;
        const int y0 = megatile.tile.y0 - e.y0 + u * kUnitRows;
        const int y1 = std::min(y0 + kUnitRows, megatile.tile.y1 - e.y0);
        UnitBuffers<U>& b = unitBuffers<U>();
        medianRows<T, U>(slot.buffers[0]->data(), e.width(), e.height(), y0, y1, m_radius1, m_radius2, kLevelCount,
                         slot.buffers[1]->data(), slot.buffers[2]->data(), b.padded, b.result, nullptr, 1);
    }

    // The megatiles lie on the tile grid: a piece is one row of the
    // outputs' tiles, which no other piece touches. Writing fresh tiles
    // costs page faults, so the pieces spread them over the workers.
    int writePieces(size_t m, int) override
    {
        const Detail::RectT<int>& t = m_megatiles[m].tile;
        return DataStorage::Tile::indexOf(t.y1 - 1) - DataStorage::Tile::indexOf(t.y0) + 1;
    }

    void write(size_t m, int s, int piece) override
    {
        const StreamMegatile& megatile = m_megatiles[m];
        const Detail::RectT<int>& e = megatile.extended;
        const Detail::RectT<int>& t = megatile.tile;
        const int top = DataStorage::Tile::alignDown(t.y0) + piece * DataStorage::Tile::Side;
        const Detail::RectT<int> band(t.x0, std::max(t.y0, top), t.x1, std::min(t.y1, top + DataStorage::Tile::Side));
        const size_t at = size_t(band.y0 - e.y0) * size_t(e.width()) + size_t(t.x0 - e.x0);
        for (int i = 0; i < 2; ++i)
            DataStorage::setData(*m_channels[megatile.channel].outputs[i], band,
                                 m_slots[s].buffers[1 + i]->data() + at, unsigned(e.width() * sizeof(T)), 1);
    }

    bool writesShareTiles() const override { return false; }

private:
    static constexpr int32_t kLevelCount = sizeof(U) == 1 ? 256 : 16384;
    struct Slot {
        std::unique_ptr<Megatiles::RunBufferOf<T>> buffers[3]; // input, radius 1, radius 2
    };

    const std::vector<MedianChannel>& m_channels;
    const std::vector<StreamMegatile>& m_megatiles;
    const int m_radius1, m_radius2;
    Slot m_slots[Megatiles::kStreamSlots];
};

// The channels of one sample type and their megatiles.
struct MedianGroup {
    std::vector<MedianChannel> channels;
    std::vector<StreamMegatile> megatiles;
    size_t elements = 0; // of the largest megatile's buffers
};

// Plans the megatiles of a group of type T; false when a channel does not
// fit the frame (another type or size among its outputs).
template <typename T>
bool planMedians(Detail::RectT<int> rect, int border, int megatileSize, MedianGroup& group)
{
    const int margin = Megatiles::margin(border);
    for (size_t c = 0; c < group.channels.size(); ++c) {
        const MedianChannel& channel = group.channels[c];
        if (!Megatiles::channelsFit(&channel.input, 1, channel.outputs, 2, Megatiles::channelTypeOf<T>()))
            return false;
        group.elements = std::max(group.elements, Megatiles::addMegatiles(rect, channel.input->size, megatileSize,
                                                                          margin, true, c, group.megatiles));
    }
    return true;
}

template <typename T, typename U>
bool runMedians(const MedianGroup& group, int radius1, int radius2, ProgressData* progress)
{
    if (group.megatiles.empty())
        return true;
    MedianWork<T, U> work(group.channels, group.megatiles, group.elements, radius1, radius2);
    return Megatiles::stream(work, group.megatiles.size(), progress);
}

} // namespace

bool makeMedian_v10(Detail::RectT<int> rect, const DataStorage::PixelPlane& source, int radius1,
                    DataStorage::PixelPlane& first, int radius2, DataStorage::PixelPlane& second,
                    ProgressData* progress)
{
    return makeMedian_v10(rect, source, radius1, first, radius2, second, progress, kMedianMegatile);
}

bool makeMedian_v10(Detail::RectT<int> rect, const DataStorage::PixelPlane& source, int radius1,
                    DataStorage::PixelPlane& first, int radius2, DataStorage::PixelPlane& second,
                    ProgressData* progress, int megatileSize)
{
    DataStorage::ProgressScope scope(progress);
    // The channels by sample type (a plane normally has one).
    MedianGroup u8, u16, f32;
    for (DataStorage::ChannelId id : medianChannels(source)) {
        const MedianChannel channel{source.channel(id), {first.channelForOverwrite(id), second.channelForOverwrite(id)}};
        switch (source.channelType(id)) {
        case DataStorage::ChannelType_UInt8:
            u8.channels.push_back(channel);
            break;
        case DataStorage::ChannelType_UInt16:
            u16.channels.push_back(channel);
            break;
        case DataStorage::ChannelType_Float:
            f32.channels.push_back(channel);
            break;
        default:
            break; // left alone
        }
    }
    const int border = std::max(radius1, radius2);
    if (!planMedians<unsigned char>(rect, border, megatileSize, u8) ||
        !planMedians<unsigned short>(rect, border, megatileSize, u16) ||
        !planMedians<float>(rect, border, megatileSize, f32))
        return false;
    if (progress) {
        int units = 0;
        for (const MedianGroup* group : {&u8, &u16, &f32})
            for (const StreamMegatile& m : group->megatiles)
                units += unitsOf(m);
        progress->setTotal(units);
    }
    return runMedians<unsigned char, unsigned char>(u8, radius1, radius2, progress) &&
           runMedians<unsigned short, unsigned short>(u16, radius1, radius2, progress) &&
           runMedians<float, unsigned short>(f32, radius1, radius2, progress) &&
           !(progress && progress->isCancelled());
}

} // namespace CalmoraFilter
} // namespace Vorla
