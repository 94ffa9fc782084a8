/*
 * Runs the filter stages in order over one rectangle, each reading what the one before left in the
 * cache. Conversion fills lccPlane, the medians turn it into two guide planes, the denoise reads
 * all three, and mixing writes result from lccPlane and denoisePlane. Reuse is a chain: redoing
 * one stage forces the later ones to be redone. A stage's record is spoiled before its work and
 * written only after success, so a stopped run cannot pass off a half-filled plane as finished.
 */
#include "filter/FilterCore.h"

#include "filter/DetailDenoise.h"
#include "filter/LccConversion.h"
#include "filter/MegatileProcessing.h"
#include "filter/Median.h"
#include "filter/MixAndSharp.h"
#include "filter/RestoreHalftone.h"
#include "filter/SettingsCompare.h"

#include <QtGlobal>

#include <chrono>
#include <cstring>

namespace Vorla {
namespace CalmoraFilter {

using DataStorage::PixelPlane;
using DataStorage::ProgressData;
using Rect = Detail::RectT<int>;

namespace {

// Grows r by m pixels on each side, then clips to the source, so near an edge the margin is
// smaller than m.
Rect grown(const Rect& r, int32_t m, ISize size)
{
    return Rect(r.x0 - m, r.y0 - m, r.x1 + m, r.y1 + m).intersected(size.rect());
}

// Half away from zero, as the margin rule wants.
int32_t roundHalfAway(float v) { return int32_t(v < 0.0f ? v - 0.5f : v + 0.5f); }

// A plane of lcc's size and format, unless plane already is one.
void renewLike(PixelPlane& plane, const PixelPlane& lcc)
{
    // Format counts as well as size, because the stages write into this plane with lcc's layout.
    if (plane.planeSize() == lcc.planeSize() && plane.pixelFormat() == lcc.pixelFormat())
        return;
    // After the swap, fresh holds the old plane and drops it on return.
    PixelPlane fresh(lcc.pixelFormat(), lcc.planeSize(), nullptr);
    plane.swap(fresh);
}

// Without a progress object a run cannot be cancelled.
bool cancelled(const ProgressData* progress) { return progress && progress->isCancelled(); }

// Whole milliseconds, cut and not rounded: 1,999,999 ns gives 1.
int64_t millisecondsSince(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(b - a).count() / 1000000);
}

} // namespace

// Integer division makes a change in steps: BlurLerp 40 gives 80 / 40 = 2 and b = 3, BlurLerp 50
// gives 70 / 40 = 1 and b = 2.
void medianRadii(const FltOption& settings, int32_t* a, int32_t* b)
{
    if (settings.chkUseOldAlg) {
        *a = 1;
        *b = 2;
        return;
    }
    *a = (120 - settings.s_denoiseFilter.BlurLerp) / 40;
    *b = *a + 1;
}

WorkRects workRects(const FltOption& settings, Rect request, ISize source)
{
    // Clipping would bring every grown rectangle back to the whole source anyway.
    if (request == source.rect())
        return {request, request, request};
    const s_denoiseSharp& s = settings.s_denoiseSharp;
    const s_denoiseFilter& f = settings.s_denoiseFilter;
    // Both settings are scaled down before the factor 3: unsharpRadius 10 and refineEdges 10 give
    // 3 * (1.0 + 0.5) = 4.5, rounded to a margin of 5.
    const int32_t m1 = roundHalfAway(3.0f * (float(s.unsharpRadius) / 10.0f + float(s.refineEdges) / 20.0f));
    // Must match the border of the denoise kernel that will run, or its guides would lack valid
    // pixels at the rim.
    const int32_t m2 = settings.chkUseOldAlg ? 10 : f.patchRadius + f.halfSizeBox;
    int32_t a = 0, b = 0;
    medianRadii(settings, &a, &b);
    WorkRects w;
    w.r1 = grown(request, m1, source);
    w.r2 = grown(w.r1, m2, source);
    // b is the larger of the two radii, so one margin serves both medians.
    w.r3 = grown(w.r2, b, source);
    return w;
}

// The reuse tests compare rectangle, settings and plane sizes, not pixels, so the cache must
// belong to this source. Mixing is not cached and runs on each call.
bool FilterCore(CalmoraCache& cache, const FltOption& settings, Rect rect, const PixelPlane& source,
                PixelPlane& result, ProgressData* progress)
{
    DataStorage::ProgressScope scope(progress);
    const bool old = settings.chkUseOldAlg != 0;
    const s_denoiseFilter& f = settings.s_denoiseFilter;
    const s_denoiseSharp& s = settings.s_denoiseSharp;
    const ISize size = source.planeSize();
    int32_t a = 0, b = 0;
    medianRadii(settings, &a, &b);

    // Reuse, each test needing the one before it.
    const bool reuseLcc = cache.lccRect == rect && cache.lccHalftone == f.htBoxRestore &&
                          cache.lccHalftoneStrength == f.htBlurRadius && cache.lccPlane.planeSize() == size;
    // The generation needs its own test because the radii can agree: BlurLerp 50 gives 1 and 2,
    // just as the older generation does.
    const bool reuseMedian = reuseLcc && cache.medianGeneration == settings.chkUseOldAlg &&
                             cache.medianRadiusA == a && cache.medianRadiusB == b &&
                             cache.medianPlane.planeSize() == size && cache.medianScratchPlane.planeSize() == size;
    const bool reuseDenoise =
        reuseMedian && equalDenoiseSettings(cache.denoiseSettings, f) && cache.denoisePlane.planeSize() == size;

    // Relative costs, turned into shares by stage(). With nothing reused, no halftone restoration,
    // the newer generation and sharpening on, the total is 0.1 + 3 + 12 + 1 = 16.1, and the
    // denoise takes about three quarters of the bar. sharpWeight is at least 0.1, so the total is
    // never zero.
    const double lccWeight = reuseLcc ? 0.0 : (f.htBoxRestore ? 1.0 : 0.1);
    const double medianWeight = reuseMedian ? 0.0 : 3.0;
    const double denoiseWeight = reuseDenoise ? 0.0 : (old ? 6.0 : 12.0);
    const double sharpWeight = sharpeningRequested(s) ? 1.0 : 0.1;
    const double total = lccWeight + medianWeight + denoiseWeight + sharpWeight;
    auto stage = [&](double w) {
        if (progress)
            progress->setStageWeight(w / total);
    };

    const WorkRects w = workRects(settings, rect, size);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point t0 = Clock::now();

    if (!reuseLcc) {
        // Spoils the record first: a return below leaves values that do not describe the plane.
        cache.lccRect = Rect();
        cache.lccHalftoneStrength = -1;
        // Restoration writes into work and reads source; without it, work goes to the conversion
        // as it was made here.
        PixelPlane work(source);
        if (f.htBoxRestore == 1) {
            // Restoration and conversion split the stage's share, 0.8 and 0.2.
            stage(lccWeight * 0.8);
            if (!RestoreHalftone(float(f.htBlurRadius) / 10.0f, w.r3, source, work, progress) || cancelled(progress))
                return false;
            stage(lccWeight * 0.2);
        } else {
            stage(lccWeight);
        }
        // A cancel counts even if the call reports success, here and after the later stages.
        if (!convertToLcc(w.r3, work, cache.lccPlane, progress) || cancelled(progress))
            return false;
        // Stores the request, not the grown w.r3, since the reuse test compares requests.
        cache.lccRect = rect;
        cache.lccHalftone = f.htBoxRestore;
        cache.lccHalftoneStrength = f.htBlurRadius;
    }
    const Clock::time_point t1 = Clock::now();

    if (!reuseMedian) {
        qWarning("exec makeMedian_v%s()\n", old ? "7" : "10");
        renewLike(cache.medianPlane, cache.lccPlane);
        renewLike(cache.medianScratchPlane, cache.lccPlane);
        // Two equal radii never match, as b is a + 1 in both generations.
        cache.medianRadiusA = -1;
        cache.medianRadiusB = -1;
        stage(medianWeight);
        const bool ok = old ? makeMedian_v7(w.r2, cache.lccPlane, cache.medianPlane, cache.medianScratchPlane, progress)
                            : makeMedian_v10(w.r2, cache.lccPlane, a, cache.medianPlane, b, cache.medianScratchPlane,
                                             progress);
        if (!ok || cancelled(progress))
            return false;
        cache.medianGeneration = settings.chkUseOldAlg;
        cache.medianRadiusA = a;
        cache.medianRadiusB = b;
    }
    const Clock::time_point t2 = Clock::now();

    if (!reuseDenoise) {
        renewLike(cache.denoisePlane, cache.lccPlane);
        // Clears the record before denoisePlane is overwritten, so the old settings no longer
        // vouch for it.
        std::memset(static_cast<void*>(&cache.denoiseSettings), 0, sizeof cache.denoiseSettings);
        stage(denoiseWeight);
        // Writes w.r1 only; the guides were made over w.r2 to cover the kernel's border around it.
        const bool ok = old ? runDenoiseMtpV7(cache, f, w.r1, cache.lccPlane, cache.denoisePlane, progress)
                            : runDenoiseMtpV10(cache, f, w.r1, cache.lccPlane, cache.denoisePlane, progress);
        if (!ok || cancelled(progress))
            return false;
        cache.denoiseSettings = f;
    }
    // The megatile stages are over for this run. The buffers they gave back
    // would otherwise stay mapped through mixing and write-back, when the
    // run holds the most memory.
    Megatiles::releaseStoredBuffers();
    const Clock::time_point t3 = Clock::now();

    stage(sharpWeight);
    if (!MixAndSharp(settings.LmAmount, s, rect, cache.lccPlane, cache.denoisePlane, result, progress) ||
        cancelled(progress))
        return false;
    // Without mixing or sharpening the last stage reports no steps of its
    // own: the run is complete now, and its progress says so.
    if (progress) {
        progress->setTotal(1);
        progress->increment();
    }
    const Clock::time_point t4 = Clock::now();

    qCritical("Old: %s Lcc: %lld ms; Median: %lld ms; Denoise: %lld ms; Sharp: %lld ms; Total: %lld ms;\n",
              old ? "true" : "false", (long long)millisecondsSince(t0, t1), (long long)millisecondsSince(t1, t2),
              (long long)millisecondsSince(t2, t3), (long long)millisecondsSince(t3, t4),
              (long long)millisecondsSince(t0, t4));

    // Alpha passes through unchanged.
    if (&result != &source && source.hasChannel(DataStorage::ChannelId_Alpha) &&
        result.hasChannel(DataStorage::ChannelId_Alpha)) {
        // A full-size result takes the alpha at the request's own position, a preview at its
        // origin: a request starting at (300, 200) lands at (0, 0) there.
        const IPoint at = result.planeSize() == size ? IPoint(rect.x0, rect.y0) : IPoint();
        result.copyChannels(source, 1u << DataStorage::ChannelId_Alpha, rect, at);
    }
    return true;
}

} // namespace CalmoraFilter
} // namespace Vorla
