/*
 * Runs the two detail-preserving denoise stages over the channels of a pixel plane, with the
 * cache's two median planes as guides. Channels 1, 9 and 18 take the Lm settings, the others the
 * Cr settings. The separable stage handles one channel after another through a kernel object. The
 * non-local stage first gathers the megatiles of all channels into one list, then streams them:
 * each is read into a slot with its border, computed in units of rows, and its tile written back.
 * Both return false when a guide or output channel is missing.
 */
#include "filter/DetailDenoise.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "filter/DenoiseKernels.h"
#include "kernel/JobsPool.h"

using Vorla::DataStorage::PixelPlane;
using Vorla::DataStorage::ProgressData;
using Vorla::DataStorage::ProgressScope;
using Rect = Vorla::Detail::RectT<int>;

namespace {

// Colour channels 1-12 and the working channels 18-30; alpha (13) and the
// extra channels (14-17) are not denoised.
constexpr uint32_t kDenoisedChannels = 0x7FFC1FFEu;

bool isLuminance(int id)
{
    return id == 1 || id == 9 || id == 18;
}

size_t samples(const Rect& r)
{
    // Widened before the product, so a large rectangle does not overflow int.
    return static_cast<size_t>(r.width()) * static_cast<size_t>(r.height());
}

template <typename Kernel>
bool runStage(CalmoraCache& cache, const s_denoiseFilter& params, Rect rect, const PixelPlane& source,
              PixelPlane& output, ProgressData* progress, const char* name)
{
    ProgressScope scope(progress);
    const uint32_t mask = source.channelMask(kDenoisedChannels);
    if (mask == 0)
        return true;
    const int count = __builtin_popcount(mask);
    for (int id = 1; id < 31; ++id) {
        if (!(mask & (1u << id)))
            continue;
        // Channels count alike: with three in the mask each is a third of the stage.
        if (progress)
            progress->setStageWeight(1.0 / count);
        Kernel kernel;
        kernel.luminance = isLuminance(id);
        // The separable kernel reads nothing past the halftone fields.
        std::memcpy(static_cast<void*>(&kernel.params), &params, offsetof(s_denoiseFilter, patchRadius));
        kernel.inputs[0] = source.channel(id);
        kernel.inputs[1] = cache.medianPlane.channel(id);
        kernel.inputs[2] = cache.medianScratchPlane.channel(id);
        if (!kernel.inputs[1] || !kernel.inputs[2] || !output.hasChannel(id)) {
            qCritical("%s: no guide or output for channel %d\n", name, id);
            return false;
        }
        kernel.output = output.channelForOverwrite(id);
        // A row or column pass reads up to 8 samples away plus 2 for the patch, 10 in all.
        kernel.border = 10;
        kernel.run(rect, progress);
        if (progress && progress->isCancelled())
            return false;
    }
    return true;
}

} // namespace

// Filters the whole extended rectangle, so the tile's position is not used. The guides are used
// up: the blend may overwrite guide1, and the buffer it leaves free serves as scratch.
bool Denoise_MTP_v7<float>::processTile(bool luminance, const s_denoiseFilter& params, Rect extended,
                                        const float* source, float* guide1, float* guide2, Rect, float* out,
                                        ProgressData* progress)
{
    float* scratch = nullptr;
    const float* guide = Vorla::Denoise::blendGuide(params.BlurLerp, guide1, guide2, samples(extended), &scratch);
    const auto c = luminance ? Vorla::Denoise::separableCoefficients(true, params.LmNoise, params.LmSmooth)
                             : Vorla::Denoise::separableCoefficients(false, params.CrNoise, params.CrSmooth);
    return Vorla::Denoise::denoiseSeparable(c, extended.width(), extended.height(), source, guide, scratch, out,
                                            progress);
}

bool Denoise_MTP_v10<float>::processTile(bool luminance, const s_denoiseFilter& params, Rect extended,
                                         const float* source, float* guide1, float* guide2, Rect tile, float* out,
                                         ProgressData* progress)
{
    // The blend is per sample, so it is spread over the pool in slices.
    const size_t count = samples(extended);
    // 200000 samples make 4 slices, the last of 3392.
    constexpr size_t kSlice = 65536;
    float* scratch = guide2;
    const float* guide = guide1;
    parallel_for(
        0, uint32_t((count + kSlice - 1) / kSlice),
        [&](uint32_t first, uint32_t end) {
            const size_t from = size_t(first) * kSlice, to = std::min(count, size_t(end) * kSlice);
            float* s = nullptr;
            const float* g = Vorla::Denoise::blendGuide(params.BlurLerp, guide1 + from, guide2 + from, to - from, &s);
            // The choice of buffer is the same for every slice, since it depends on BlurLerp
            // alone. Only the call that starts at slice 0 records it, so these variables have a
            // single writer.
            if (first == 0) {
                guide = g - from;
                scratch = s - from;
            }
        },
        1, JobsPool::maxThreads());
    const auto c = luminance ? Vorla::Denoise::nonLocalCoefficients(true, params.LmNoise, params.LmSmooth,
                                                                    params.patchRadius, params.halfSizeBox)
                             : Vorla::Denoise::nonLocalCoefficients(false, params.CrNoise, params.CrSmooth,
                                                                    params.patchRadius, params.halfSizeBox);
    // The tile is passed relative to the extended rectangle, the origin of the buffers. The free
    // guide buffer takes the weight sums.
    return Vorla::Denoise::denoiseNonLocal(c, extended.width(), extended.height(), tile.x0 - extended.x0,
                                           tile.y0 - extended.y0, tile.x1 - extended.x0, tile.y1 - extended.y0,
                                           source, guide, scratch, out, progress, JobsPool::maxThreads());
}

bool runDenoiseMtpV7(CalmoraCache& cache, const s_denoiseFilter& params, Rect rect, const PixelPlane& source,
                     PixelPlane& output, ProgressData* progress)
{
    return runStage<Denoise_MTP_v7<float>>(cache, params, rect, source, output, progress, "runDenoiseMtpV7");
}

bool runDenoiseMtpV10(CalmoraCache& cache, const s_denoiseFilter& params, Rect rect, const PixelPlane& source,
                      PixelPlane& output, ProgressData* progress)
{
    return Vorla::Denoise::runNonLocalStage(cache, params, rect, source, output, progress, kNonLocalMegatile);
}

namespace Vorla {
namespace Denoise {

namespace {

using DataStorage::DataChannel;

// What one channel of the stage reads and writes.
struct StageChannel {
    const DataChannel* inputs[3]; // source, guide 1, guide 2
    DataChannel* output;
    NonLocalCoefficients coefficients;
};

// The stage's megatiles of every channel as one stream: a megatile is read
// with its border and its guides blended, computed in units of rows and
// its tile written back.
class NonLocalWork : public Megatiles::StreamWork {
public:
    // Keeps references to both vectors, so they must outlive this object and stay unchanged.
    // elements has to cover the largest megatile with its border, because a slot's four buffers
    // are reused for whichever megatile comes next.
    NonLocalWork(const std::vector<StageChannel>& channels, const std::vector<Megatiles::StreamMegatile>& megatiles,
                 size_t elements, int32_t blurLerp)
        : m_channels(channels), m_megatiles(megatiles), m_blurLerp(blurLerp)
    {
        for (Slot& slot : m_slots)
            for (auto& b : slot.buffers)
                b.reset(new Megatiles::RunBufferOf<float>(elements));
    }

    // Has to finish before the run calls for slot s, and returns how many units they cover. It
    // replaces the slot's previous rows and samples, so the write of the megatile before must be
    // done.
    int read(size_t m, int s) override
    {
        const Megatiles::StreamMegatile& megatile = m_megatiles[m];
        const StageChannel& channel = m_channels[megatile.channel];
        const Rect& e = megatile.extended;
        Slot& slot = m_slots[s];
        float* b[4];
        for (int i = 0; i < 4; ++i)
            b[i] = slot.buffers[i]->data();
        // Every copy stays on this worker: the others are computing.
        for (int i = 0; i < 3; ++i)
            DataStorage::getData(*channel.inputs[i], e, b[i], unsigned(e.width() * sizeof(float)), 1);
        float* scratch = nullptr;
        // The free guide buffer becomes the weight accumulator and b[3] the value accumulator.
        // Both still hold old contents here; clearOutside and the units zero them.
        const float* guide = blendGuide(m_blurLerp, b[1], b[2], samples(e), &scratch);
        const Rect& t = megatile.tile;
        slot.rows.reset(new NonLocalRows(channel.coefficients, e.width(), e.height(), t.x0 - e.x0, t.y0 - e.y0,
                                         t.x1 - e.x0, t.y1 - e.y0, b[0], guide, scratch, b[3]));
        slot.rows->clearOutside();
        return slot.rows->units();
    }

    // Units of one slot write separate rows, so several workers may run them at once.
    void run(size_t, int s, int u) override { m_slots[s].rows->run(u); }

    void write(size_t m, int s, int) override
    {
        const Megatiles::StreamMegatile& megatile = m_megatiles[m];
        const Rect& e = megatile.extended;
        const Rect& t = megatile.tile;
        // First sample of the tile in the extended buffer. With e starting at (90, 90), 200 wide,
        // and t at (100, 100) it is 10 * 200 + 10 = 2010; the pitch stays that of the extended
        // rectangle.
        const size_t at = size_t(t.y0 - e.y0) * size_t(e.width()) + size_t(t.x0 - e.x0);
        DataStorage::setData(*m_channels[megatile.channel].output, t, m_slots[s].buffers[3]->data() + at,
                             unsigned(e.width() * sizeof(float)), 1);
    }

private:
    // rows borrows the buffers and is renewed by each read, while the buffers are kept for the
    // life of the work.
    struct Slot {
        std::unique_ptr<Megatiles::RunBufferOf<float>> buffers[4]; // source, guide 1, guide 2, out
        std::unique_ptr<NonLocalRows> rows;
    };

    const std::vector<StageChannel>& m_channels;
    const std::vector<Megatiles::StreamMegatile>& m_megatiles;
    const int32_t m_blurLerp;
    Slot m_slots[Megatiles::kStreamSlots];
};

} // namespace

bool runNonLocalStage(CalmoraCache& cache, const s_denoiseFilter& params, Rect rect, const PixelPlane& source,
                      PixelPlane& output, ProgressData* progress, int megatileSize)
{
    namespace M = Megatiles;
    ProgressScope scope(progress);
    const uint32_t mask = source.channelMask(kDenoisedChannels);
    if (mask == 0 || rect.isEmpty())
        return true;
    // A search offset reaches halfSizeBox samples away and the patch around it patchRadius
    // further, so the border has to cover their sum: 7 and 3 need 10.
    const int margin = M::margin(params.patchRadius + params.halfSizeBox);
    std::vector<StageChannel> channels;
    std::vector<M::StreamMegatile> megatiles;
    size_t elements = 0;
    for (int id = 1; id < 31; ++id) {
        if (!(mask & (1u << id)))
            continue;
        StageChannel channel;
        channel.inputs[0] = source.channel(id);
        channel.inputs[1] = cache.medianPlane.channel(id);
        channel.inputs[2] = cache.medianScratchPlane.channel(id);
        // Checked for the channels before the stream starts, so a missing guide fails the stage
        // with no megatile computed.
        if (!channel.inputs[1] || !channel.inputs[2] || !output.hasChannel(id)) {
            qCritical("runDenoiseMtpV10: no guide or output for channel %d\n", id);
            return false;
        }
        channel.output = output.channelForOverwrite(id);
        if (!M::channelsFit(channel.inputs, 3, &channel.output, 1, DataStorage::ChannelType_Float))
            return false;
        const bool luminance = isLuminance(id);
        channel.coefficients =
            nonLocalCoefficients(luminance, luminance ? params.LmNoise : params.CrNoise,
                                 luminance ? params.LmSmooth : params.CrSmooth, params.patchRadius, params.halfSizeBox);
        // channels.size() is taken before push_back, so it is the index this channel is about to
        // get, and read and write look the channel up by it.
        elements = std::max(elements, M::addMegatiles(rect, channel.inputs[0]->size, megatileSize, margin, false,
                                                      channels.size(), megatiles));
        channels.push_back(channel);
    }
    if (megatiles.empty())
        return true;
    if (progress) {
        // Counted by the same formula that sets units() for a megatile, so the total matches what
        // read returns: a tile 70 rows high adds 3.
        int units = 0;
        for (const M::StreamMegatile& m : megatiles)
            units += NonLocalRows::unitsFor(m.tile.height());
        progress->setTotal(units);
    }
    // Built only now, when both vectors have stopped growing.
    NonLocalWork work(channels, megatiles, elements, params.BlurLerp);
    return Megatiles::stream(work, megatiles.size(), progress);
}

} // namespace Denoise
} // namespace Vorla
