#include "filter/DetailDenoise.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>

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
    return static_cast<size_t>(r.width()) * static_cast<size_t>(r.height());
}

template <typename Kernel>
bool runStage(CalmoraCache& cache, const s_denoiseFilter& params, Rect rect, const PixelPlane& source,
              PixelPlane& output, ProgressData* progress, bool wholeSettings, const char* name)
{
    ProgressScope scope(progress);
    const uint32_t mask = source.channelMask(kDenoisedChannels);
    if (mask == 0)
        return true;
    const int count = __builtin_popcount(mask);
    for (int id = 1; id < 31; ++id) {
        if (!(mask & (1u << id)))
            continue;
        if (progress)
            progress->setStageWeight(1.0 / count);
        Kernel kernel;
        kernel.luminance = isLuminance(id);
        if (wholeSettings) {
            kernel.params = params;
        } else {
            // The separable kernel reads nothing past the halftone fields.
            std::memcpy(static_cast<void*>(&kernel.params), &params, offsetof(s_denoiseFilter, patchRadius));
        }
        kernel.inputs[0] = source.channel(id);
        kernel.inputs[1] = cache.medianPlane.channel(id);
        kernel.inputs[2] = cache.medianScratchPlane.channel(id);
        if (!kernel.inputs[1] || !kernel.inputs[2] || !output.hasChannel(id)) {
            qCritical("%s: no guide or output for channel %d\n", name, id);
            return false;
        }
        kernel.output = output.channelForOverwrite(id);
        kernel.border = wholeSettings ? params.patchRadius + params.halfSizeBox : 10;
        kernel.run(rect, progress);
        if (progress && progress->isCancelled())
            return false;
    }
    return true;
}

} // namespace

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
    constexpr size_t kSlice = 65536;
    float* scratch = guide2;
    const float* guide = guide1;
    parallel_for(
        0, uint32_t((count + kSlice - 1) / kSlice),
        [&](uint32_t first, uint32_t end) {
            const size_t from = size_t(first) * kSlice, to = std::min(count, size_t(end) * kSlice);
            float* s = nullptr;
            const float* g = Vorla::Denoise::blendGuide(params.BlurLerp, guide1 + from, guide2 + from, to - from, &s);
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
    return Vorla::Denoise::denoiseNonLocal(c, extended.width(), extended.height(), tile.x0 - extended.x0,
                                           tile.y0 - extended.y0, tile.x1 - extended.x0, tile.y1 - extended.y0,
                                           source, guide, scratch, out, progress, JobsPool::maxThreads());
}

bool runDenoiseMtpV7(CalmoraCache& cache, const s_denoiseFilter& params, Rect rect, const PixelPlane& source,
                     PixelPlane& output, ProgressData* progress)
{
    return runStage<Denoise_MTP_v7<float>>(cache, params, rect, source, output, progress, false, "runDenoiseMtpV7");
}

bool runDenoiseMtpV10(CalmoraCache& cache, const s_denoiseFilter& params, Rect rect, const PixelPlane& source,
                      PixelPlane& output, ProgressData* progress)
{
    return runStage<Denoise_MTP_v10<float>>(cache, params, rect, source, output, progress, true,
                                            "runDenoiseMtpV10");
}
