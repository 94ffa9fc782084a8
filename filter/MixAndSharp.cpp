// Mixing and sharpening: the denoised Lcc planes are blended with the
// undenoised ones, converted back to the output's model, and optionally
// sharpened by edge refinement (high-pass overlay) and unsharp masking.
// In the sharpening paths the work is done in float planes of the
// rectangle plus the blur margin, and nothing reaches the output before the
// final copy, so a cancelled call leaves it as it was.

#include "filter/MixAndSharp.h"

#include "datastorage/DataProcessingIpol.h"
#include "filter/ChannelSteps.h"
#include "filter/GaussianBlur.h"
#include "filter/LccConversion.h"
#include "filter/SharpenProcessing.h"

#include <vector>

namespace Vorla {
namespace CalmoraFilter {

using DataStorage::ChannelId;
using DataStorage::DataChannel;
using DataStorage::PixelPlane;
using DataStorage::ProgressData;

namespace {

bool cancelled(const ProgressData* progress) { return progress && progress->isCancelled(); }

// Progress weights of the stages; a stage's share is its weight over the
// sum (over 1 when nothing is weighted).
struct StageWeights {
    double mix = 0, blur1 = 0, edges = 0, blur2 = 0, sharp = 0;
    StageWeights(const s_denoiseSharp& s, bool mixing)
    {
        if (mixing)
            mix = 1;
        if (s.refineEdges >= 1)
            blur1 = 7, edges = 3;
        if (s.unsharpAmount >= 1)
            blur2 = 7, sharp = 3;
    }
    double share(double w) const
    {
        const double total = mix + blur1 + edges + blur2 + sharp;
        return w / (total == 0 ? 1.0 : total);
    }
};

void setStage(ProgressData* progress, double share)
{
    if (progress)
        progress->setStageWeight(share);
}

// Rounded half away from zero, as the margin is specified in float.
int roundAway(float v) { return int(v < 0 ? v - 0.5f : v + 0.5f); }

// The working rectangle: rect itself when it is the whole image, else rect
// grown by the blurs' reach and clipped to the image.
IRect workingRect(const IRect& rect, ISize size, const s_denoiseSharp& sharp)
{
    if (rect == size.rect())
        return rect;
    const int t = sharpeningMargin(sharp);
    return IRect(rect.x0 - t, rect.y0 - t, rect.x1 + t, rect.y1 + t).intersected(size.rect());
}

// Blends every working channel of mixed over region: source x (1 - w) +
// denoised x w with w = LmAmount / 100. mixed shares its channels with one
// of the two; writing makes them its own.
bool blendChannels(int LmAmount, const PixelPlane& source, const PixelPlane& denoised, PixelPlane& mixed,
                   const IRect& region, ProgressData* progress)
{
    struct Job {
        DataChannel* target;
        const DataChannel* in1;
        const DataChannel* in2;
        DataStorage::BaseDataProcessing::ptr_t fn;
    };
    const uint32_t mask = mixed.channelMask(DataStorage::ChannelMask_Working) &
                          source.channelMask(DataStorage::ChannelMask_Working) &
                          denoised.channelMask(DataStorage::ChannelMask_Working);
    const std::vector<ChannelId> ids = channelIds(mask);
    std::vector<Job> jobs(32);
    for (ChannelId id : ids) {
        Job& j = jobs[id];
        j.fn = DataStorage::createIpol(mixed.channelType(id), source.channelType(id), denoised.channelType(id));
        if (!j.fn)
            return false;
        j.fn->setParameter(float(LmAmount) / 100.0f);
        j.in1 = source.channel(id);
        j.in2 = denoised.channel(id);
        j.target = mixed.channelForWrite(id);
    }
    return forEachChannel(ids, true, progress, [&](ChannelId id) {
        const Job& j = jobs[id];
        applyTwo(*j.fn, j.target, j.in1, j.in2, region);
    });
}

// The two sharpening steps on A (the image over E, at (0, 0)); the result
// ends in B. Rectangles are relative to E. False when cancelled.
bool sharpenPlanes(const s_denoiseSharp& sharp, const StageWeights& weights, PixelPlane& A, PixelPlane& B,
                   const IRect& E0, const IRect& R0, uint32_t mask, bool parallel, ProgressData* progress)
{
    const std::vector<ChannelId> ids = channelIds(A.channelMask(mask));
    if (sharp.refineEdges >= 1) {
        const float sigma = float(sharp.refineEdges) / 20.0f;
        setStage(progress, weights.share(weights.blur1));
        GaussianBlur::blurPlane(A, B, {sigma, sigma}, E0, mask, E0, progress, true, true);
        if (cancelled(progress))
            return false;
        setStage(progress, weights.share(weights.edges));
        std::vector<DataChannel*> targets(32);
        for (ChannelId id : ids)
            targets[id] = B.channelForWrite(id);
        const bool ok = forEachChannel(ids, parallel, progress, [&](ChannelId id) {
            HighPass_DP<-3> fn(50);
            applyTwo(fn, targets[id], A.channel(id), targets[id], E0);
        });
        if (!ok)
            return false;
        if (sharp.unsharpAmount < 1)
            return true;
        A.swap(B);
    }
    if (sharp.unsharpAmount >= 1) {
        const float sigma = float(sharp.unsharpRadius) / 10.0f;
        setStage(progress, weights.share(weights.blur2));
        GaussianBlur::blurPlane(A, B, {sigma, sigma}, R0, mask, E0, progress, true, true);
        if (cancelled(progress))
            return false;
        setStage(progress, weights.share(weights.sharp));
        std::vector<DataChannel*> targets(32);
        for (ChannelId id : ids)
            targets[id] = B.channelForWrite(id);
        const int32_t amount = sharp.unsharpAmount;
        const bool ok = forEachChannel(ids, parallel, progress, [&](ChannelId id) {
            UnsharpMask_DP<-3> fn(amount);
            applyTwo(fn, targets[id], A.channel(id), targets[id], R0);
        });
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

bool sharpeningRequested(const s_denoiseSharp& sharp)
{
    return sharp.sharpenEnabled == 1 && (sharp.unsharpAmount != 0 || sharp.refineEdges != 0);
}

int sharpeningMargin(const s_denoiseSharp& sharp)
{
    return roundAway((float(sharp.refineEdges) / 20.0f + float(sharp.unsharpRadius) / 10.0f) * 3.0f);
}

bool MixAndSharp(int LmAmount, const s_denoiseSharp& sharp, Detail::RectT<int> rect, const PixelPlane& source,
                 const PixelPlane& denoised, PixelPlane& output, ProgressData* progress)
{
    const bool mixing = LmAmount >= 1 && LmAmount <= 99;
    DataStorage::ProgressScope scope(progress);
    if (!sharpeningRequested(sharp)) {
        PixelPlane mixed(LmAmount == 0 ? source : denoised);
        if (mixing) {
            setStage(progress, 1.0);
            if (!blendChannels(LmAmount, source, denoised, mixed, rect, progress))
                return false;
        }
        if (cancelled(progress))
            return false;
        return convertFromLcc(rect, mixed, output, nullptr);
    }

    const StageWeights weights(sharp, mixing);
    const ISize size = denoised.planeSize();
    const IRect E = workingRect(rect, size, sharp);
    const uint32_t mask = output.channelMask(DataStorage::ChannelMask_Working);
    PixelPlane A(mask, DataStorage::ChannelType_Float, ISize(E.width(), E.height()), output.profile());
    PixelPlane B(mask, DataStorage::ChannelType_Float, ISize(E.width(), E.height()), output.profile());
    PixelPlane mixed(LmAmount == 0 ? source : denoised);
    if (mixing) {
        setStage(progress, weights.share(weights.mix));
        if (!blendChannels(LmAmount, source, denoised, mixed, E, progress))
            return false;
    }
    if (!convertFromLcc(E, mixed, A, nullptr) || cancelled(progress))
        return false;

    const IRect E0(0, 0, E.width(), E.height());
    const IRect R0 = rect.translated(-E.x0, -E.y0);
    if (!sharpenPlanes(sharp, weights, A, B, E0, R0, mask, true, progress))
        return false;
    const IPoint at = output.planeSize() == size ? IPoint(rect.x0, rect.y0) : IPoint(0, 0);
    output.copyChannels(B, mask, R0, at);
    return true;
}

bool OnlySharp(const s_denoiseSharp& sharp, Detail::RectT<int> rect, const PixelPlane& source,
               PixelPlane& destination, ProgressData* progress)
{
    if (!sharpeningRequested(sharp)) {
        if (cancelled(progress))
            return false;
        if (&source != &destination) {
            const IPoint at =
                source.planeSize() == destination.planeSize() ? IPoint(rect.x0, rect.y0) : IPoint();
            destination.copyChannels(source, DataStorage::ChannelMask_All, rect, at);
        }
        return true;
    }

    DataStorage::ProgressScope scope(progress);
    const StageWeights weights(sharp, false);
    const ISize size = destination.planeSize();
    const IRect E = workingRect(rect, size, sharp);
    const uint32_t mask = destination.channelMask(DataStorage::ChannelMask_Color);
    PixelPlane A(mask, DataStorage::ChannelType_Float, ISize(E.width(), E.height()), destination.profile());
    PixelPlane B(mask, DataStorage::ChannelType_Float, ISize(E.width(), E.height()), destination.profile());
    A.convertFrom(source, E, IPoint(0, 0));
    if (cancelled(progress))
        return false;

    const IRect E0(0, 0, E.width(), E.height());
    const IRect R0 = rect.translated(-E.x0, -E.y0);
    if (!sharpenPlanes(sharp, weights, A, B, E0, R0, DataStorage::ChannelMask_Color, false, progress))
        return false;
    const IPoint at = source.planeSize() == size ? IPoint(rect.x0, rect.y0) : IPoint(0, 0);
    destination.copyChannels(B, mask, R0, at);
    return true;
}

} // namespace CalmoraFilter
} // namespace Vorla
