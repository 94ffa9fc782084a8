/*
 * Compares settings field by field, looking only at the group that the current mode uses.
 * equalFilterSettings picks the group and hands the nested denoise and sharpen records to their
 * own helpers.
 */
#include "filter/SettingsCompare.h"

bool equalDenoiseSettings(const s_denoiseFilter& a, const s_denoiseFilter& b)
{
    return a.LmNoise == b.LmNoise && a.LmSmooth == b.LmSmooth && a.CrNoise == b.CrNoise &&
           a.CrSmooth == b.CrSmooth && a.BlurLerp == b.BlurLerp && a.htBoxRestore == b.htBoxRestore &&
           a.htBlurRadius == b.htBlurRadius && a.patchRadius == b.patchRadius && a.halfSizeBox == b.halfSizeBox;
}

namespace {

bool equalSharp(const s_denoiseSharp& a, const s_denoiseSharp& b)
{
    return a.sharpenEnabled == b.sharpenEnabled && a.unsharpAmount == b.unsharpAmount &&
           a.unsharpRadius == b.unsharpRadius && a.refineEdges == b.refineEdges;
}

} // namespace

bool equalFilterSettings(const FltOption& a, const FltOption& b)
{
    // Once the modes are known to be equal, testing a.currMode alone is enough below.
    if (a.currMode != b.currMode)
        return false;
    // In mode 0 differences in the classic fields are ignored: two records with different LmNoise
    // still compare equal.
    if (a.currMode == 0)
        return a.curAImode == b.curAImode && a.postAI == b.postAI && a.ap_post_sharpen == b.ap_post_sharpen &&
               a.ap_post_refineEdges == b.ap_post_refineEdges && a.reserved == b.reserved;
    return a.chkUseOldAlg == b.chkUseOldAlg && a.chkAutoMode == b.chkAutoMode && a.LmAmount == b.LmAmount &&
           equalDenoiseSettings(a.s_denoiseFilter, b.s_denoiseFilter) && equalSharp(a.s_denoiseSharp, b.s_denoiseSharp);
}
