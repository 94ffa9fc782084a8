// Mixing and sharpening. The path without mixing or sharpening is here;
// blending at LmAmount 1-99 and the sharpening steps are not built yet, and
// settings that need them fail the stage with a critical line instead of
// giving an unmixed or unsharpened image as if it were the result.

#include "filter/MixAndSharp.h"

#include "filter/LccConversion.h"

#include <QtGlobal>

namespace Vorla {
namespace CalmoraFilter {

using DataStorage::PixelPlane;

bool sharpeningRequested(const s_denoiseSharp& sharp)
{
    return sharp.sharpenEnabled == 1 && (sharp.unsharpAmount != 0 || sharp.refineEdges != 0);
}

bool MixAndSharp(int LmAmount, const s_denoiseSharp& sharp, Detail::RectT<int> rect, const PixelPlane& source,
                 const PixelPlane& denoised, PixelPlane& output, DataStorage::ProgressData* progress)
{
    const bool blend = LmAmount >= 1 && LmAmount <= 99;
    if (blend || sharpeningRequested(sharp)) {
        qCritical("MixAndSharp: %s is not available in this build\n", blend ? "mixing" : "sharpening");
        return false;
    }
    if (progress && progress->isCancelled())
        return false;
    // The mix is all source or all denoised: convert that one back.
    const PixelPlane mixed(LmAmount == 0 ? source : denoised);
    return convertFromLcc(rect, mixed, output, nullptr);
}

bool OnlySharp(const s_denoiseSharp& sharp, Detail::RectT<int> rect, const PixelPlane& source,
               PixelPlane& destination, DataStorage::ProgressData* progress)
{
    if (sharpeningRequested(sharp)) {
        qCritical("OnlySharp: sharpening is not available in this build\n");
        return false;
    }
    if (progress && progress->isCancelled())
        return false;
    if (&source != &destination) {
        const IPoint at = source.planeSize() == destination.planeSize() ? IPoint(rect.x0, rect.y0) : IPoint();
        destination.copyChannels(source, DataStorage::ChannelMask_All, rect, at);
    }
    return true;
}

} // namespace CalmoraFilter
} // namespace Vorla
