/*
 * Resets the settings records to what a default-constructed one holds, so the default values are
 * not repeated here. A field missing from these lists would keep its old value through a reset.
 */
#include "filter/FltOption.h"

// Field by field from a fresh record, so that the padding bytes of the
// target keep what they hold.

void s_denoiseFilter::setDefaults()
{
    const s_denoiseFilter d;
    LmNoise = d.LmNoise;
    LmSmooth = d.LmSmooth;
    CrNoise = d.CrNoise;
    CrSmooth = d.CrSmooth;
    BlurLerp = d.BlurLerp;
    htBoxRestore = d.htBoxRestore;
    htBlurRadius = d.htBlurRadius;
    patchRadius = d.patchRadius;
    halfSizeBox = d.halfSizeBox;
}

void s_denoiseSharp::setDefaults()
{
    const s_denoiseSharp d;
    sharpenEnabled = d.sharpenEnabled;
    unsharpAmount = d.unsharpAmount;
    unsharpRadius = d.unsharpRadius;
    refineEdges = d.refineEdges;
}

void FltOption::setDefaults()
{
    const FltOption d;
    currMode = d.currMode;
    curAImode = d.curAImode;
    postAI = d.postAI;
    ap_post_sharpen = d.ap_post_sharpen;
    ap_post_refineEdges = d.ap_post_refineEdges;
    chkUseOldAlg = d.chkUseOldAlg;
    chkAutoMode = d.chkAutoMode;
    LmAmount = d.LmAmount;
    // The nested records reset themselves; assigning them whole from d could overwrite their
    // padding.
    s_denoiseFilter.setDefaults();
    s_denoiseSharp.setDefaults();
    reserved = d.reserved;
}
