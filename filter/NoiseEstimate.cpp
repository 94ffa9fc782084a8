// The noise estimate. The arithmetic of the passes and of the level
// formulas is single precision in the order written here: the levels are
// rounded to integers, so a different order can move a value by one.

#include "filter/NoiseEstimate.h"

#include "datastorage/ChannelTransfer.h"
#include "filter/LccConversion.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Vorla {
namespace CalmoraFilter {

using DataStorage::ChannelId;
using DataStorage::PixelPlane;
using DataStorage::ProgressData;

namespace {

constexpr int kHalfWidth = 6;
// Edge thresholds of the smoothing: samples further apart than this from the
// centre are left out. Heavy noise spreads the luminance by about as much as
// the chroma, so both have the same threshold; a smaller one made the
// measured noise fall again beyond about 25/255.
constexpr float kLumThreshold = 0.28f;
constexpr float kChromaThreshold = 0.28f;
// Each level is nearest((m x slope + offset) x scale) of the mean squared
// residual m, and the blend of the denoise's guide (BlurLerp) is
// nearest(m x slope + offset) of the luminance's m. Above 80 the guide is the
// image itself with a little of its 3 x 3 median, which keeps fine detail;
// at 80 and below it is a blend of the 3 x 3 and 5 x 5 medians, which heavy
// noise needs. The constants were fitted together on photographs with known
// noise (tools/noise-levels/fit_guide.py): the guide moves to the medians
// from about 20000 on (between noise 15/255 and 25/255 on the training
// photographs), the smoothing levels follow the noise, the luminance falloff
// rises slowly, and the chroma falloff stays at 0 (narrowest).
constexpr float kLumNoiseSlope = 1.14e-4f;
constexpr float kLumNoiseOffset = 13.6f;
constexpr float kLumSmoothSlope = 8.75e-4f;
constexpr float kLumSmoothOffset = 46.8f;
constexpr float kChromaNoiseSlope = 0.0f;
constexpr float kChromaNoiseOffset = 0.0f;
constexpr float kChromaSmoothSlope = 5.67e-3f;
constexpr float kChromaSmoothOffset = 58.3f;
constexpr float kGuideSlope = -7.25e-4f;
constexpr float kGuideOffset = 95.0f;
constexpr float kHistogramScale = 255.0f;
constexpr float kVarianceScale = 6502500.0f; // 2550 x 2550

// Half away from zero, then the fraction dropped. Values beyond the 32-bit
// range (a float image far outside 0-1) saturate, NaN gives 0.
int32_t nearest(float v)
{
    if (std::isnan(v))
        return 0;
    const float r = v < 0 ? v - 0.5f : v + 0.5f;
    if (r >= 2147483648.0f)
        return INT32_MAX;
    if (r <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(r);
}

bool cancelled(const ProgressData* progress) { return progress && progress->isCancelled(); }

bool anyNoise(const int32_t* histogram)
{
    return std::any_of(histogram + 1, histogram + 256, [](int32_t n) { return n != 0; });
}

} // namespace

Detail::RectT<int> centredAnalysisRect(ISize size, int n)
{
    const int x0 = (size.width - n) / 2, y0 = (size.height - n) / 2;
    Detail::RectT<int> r{x0, y0, x0 + n, y0 + n};
    if (n > 0) {
        r.x0 = std::clamp(r.x0, 0, size.width);
        r.y0 = std::clamp(r.y0, 0, size.height);
        r.x1 = std::clamp(r.x1, 0, size.width);
        r.y1 = std::clamp(r.y1, 0, size.height);
    }
    return r;
}

void luminanceLevels(float m, int32_t& noise, int32_t& smooth)
{
    noise = nearest((m * kLumNoiseSlope + kLumNoiseOffset) * 0.1f / 5.0f * 100.0f);
    smooth = nearest((m * kLumSmoothSlope + kLumSmoothOffset) * 0.1f / 10.0f * 100.0f);
}

int32_t guideBlend(float m) { return nearest(m * kGuideSlope + kGuideOffset); }

void chromaLevels(float m, int32_t& noise, int32_t& smooth)
{
    noise = nearest((m * kChromaNoiseSlope + kChromaNoiseOffset) * 0.1f / 20.0f * 100.0f);
    smooth = nearest((m * kChromaSmoothSlope + kChromaSmoothOffset) * 0.2f / 40.0f * 100.0f);
}

bool estimateNoiseLevels(Detail::RectT<int> rect, const PixelPlane& plane, int32_t (*histograms)[256],
                         s_denoiseFilter& estimate, ProgressData* progress)
{
    DataStorage::ProgressScope scope(progress);
    const ISize planeSize = plane.planeSize();
    // A rectangle reaching outside the image is measured where it overlaps.
    const IRect r = IRect(rect.x0, rect.y0, rect.x1, rect.y1).intersected(planeSize.rect());
    PixelPlane window;
    if (r == planeSize.rect()) {
        window = plane;
    } else {
        window = PixelPlane(plane.pixelFormat(), ISize(r.width(), r.height()), CMM::cProfile::ptr_t());
        window.copyChannels(plane, DataStorage::ChannelMask_All, r, IPoint(0, 0));
    }

    if (progress)
        progress->setStageWeight(0.1);
    PixelPlane lcc;
    if (!convertToLcc(window.planeSize().rect(), window, lcc, progress) || cancelled(progress))
        return false;

    const int w = lcc.planeSize().width, h = lcc.planeSize().height;
    std::vector<ChannelId> ids;
    for (ChannelId id = DataStorage::ChannelId_Lcc0; id <= DataStorage::ChannelId_Lcc3; ++id)
        if (lcc.hasChannel(id))
            ids.push_back(id);
    const int t = int(ids.size());

    int32_t local[2][256];
    int32_t(*hist)[256] = histograms ? histograms : local;
    std::fill(&hist[0][0], &hist[0][0] + 512, 0);
    float Q0 = 0.0f, Q1 = 0.0f;

    if (progress) {
        progress->setStageWeight(0.9);
        progress->setTotal(2 * h);
    }
    // One plane of w x h values per channel; V the Lcc values, P their row
    // average.
    const size_t n = size_t(w) * size_t(h);
    std::vector<std::vector<float>> V(static_cast<size_t>(t), std::vector<float>(n));
    std::vector<std::vector<float>> P(static_cast<size_t>(t), std::vector<float>(n));
    for (int c = 0; c < t; ++c)
        if (n)
            getData(*lcc.channel(ids[size_t(c)]), IRect(0, 0, w, h), V[size_t(c)].data(), unsigned(w) * 4u);
    auto threshold = [](int c) { return c == 0 ? kLumThreshold : kChromaThreshold; };

    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < t; ++c) {
                const float* v = V[size_t(c)].data() + size_t(y) * w;
                const float centre = v[x], th = threshold(c);
                float W = 0.0f, S = 0.0f;
                for (int k = std::max(x - kHalfWidth, 0); k <= std::min(x + kHalfWidth, w - 1); ++k) {
                    const float e = th - std::fabs(v[k] - centre);
                    if (e > 0.0f) {
                        const float tap = float(7 + std::abs(k - x));
                        W += e * tap;
                        S += e * tap * v[k];
                    }
                }
                P[size_t(c)][size_t(y) * w + x] = S / W;
            }
        if (cancelled(progress))
            return false;
        if (progress)
            progress->increment();
    }

    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < t; ++c) {
                const float* v = V[size_t(c)].data();
                const float* p = P[size_t(c)].data();
                const float centre = v[size_t(y) * w + x], th = threshold(c);
                float W = 0.0f, S = 0.0f;
                for (int k = std::max(y - kHalfWidth, 0); k <= std::min(y + kHalfWidth, h - 1); ++k) {
                    // The edge test on the unsmoothed values, the average of
                    // the row pass's results.
                    const float e = th - std::fabs(v[size_t(k) * w + x] - centre);
                    if (e > 0.0f) {
                        const float tap = float(7 + std::abs(k - y));
                        W += e * tap;
                        S += e * tap * p[size_t(k) * w + x];
                    }
                }
                const float res = S / W - centre;
                (c == 0 ? Q0 : Q1) += res * res;
                const float scaled = std::fabs(res) * kHistogramScale + 0.5f;
                // Beyond 255 (and NaN from a NaN sample) counts in the last bin.
                const int bin = scaled < 255.0f ? int(scaled) : 255;
                ++hist[c == 0 ? 0 : 1][bin];
            }
        if (cancelled(progress))
            return false;
        if (progress)
            progress->increment();
    }

    s_denoiseFilter e = estimate;
    e.LmNoise = e.LmSmooth = e.CrNoise = e.CrSmooth = 0;
    e.BlurLerp = 80;
    e.htBoxRestore = 0;
    e.htBlurRadius = 10;
    e.patchRadius = 2;
    e.halfSizeBox = 6;
    if (anyNoise(hist[0])) {
        const float m = Q0 * kVarianceScale / float(int64_t(w) * h);
        luminanceLevels(m, e.LmNoise, e.LmSmooth);
        e.BlurLerp = guideBlend(m);
    }
    if (t >= 2 && anyNoise(hist[1])) {
        const float m = Q1 * kVarianceScale / float(int64_t(t - 1) * w * h);
        chromaLevels(m, e.CrNoise, e.CrSmooth);
    }
    estimate = e;
    return true;
}

void applyNoiseEstimate(FltOption& settings, const s_denoiseFilter& estimate)
{
    s_denoiseFilter& f = settings.s_denoiseFilter;
    f = estimate;
    for (int32_t* v : {&f.LmNoise, &f.LmSmooth, &f.CrNoise, &f.CrSmooth, &f.BlurLerp})
        *v = std::clamp(*v, 0, 100);
    const bool old = settings.chkUseOldAlg != 0;
    settings.LmAmount = old ? 75 : 100;
    // The older generation's guide is not calibrated: it keeps its blend.
    if (old)
        f.BlurLerp = 50;
    settings.s_denoiseSharp.refineEdges = old ? 20 : 0;
}

} // namespace CalmoraFilter
} // namespace Vorla
