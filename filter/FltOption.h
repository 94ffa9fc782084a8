#pragma once
// The filter settings record and the parameter block that carries it in the
// host's parameter handle.
//
// The host keeps the parameter block between filter calls and hands it back
// byte for byte, so every offset and padding byte below is part of a stored
// format: never reorder, resize or widen a field. Padding is named so that
// `setDefaults` can leave it alone (a block from the host keeps whatever it
// held there) while a freshly constructed record is fully zeroed in it.
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Settings of the denoise and median stages (36 bytes).
struct s_denoiseFilter {
    int32_t LmNoise = 30;      // luminance noise strength, 0-100
    int32_t LmSmooth = 30;     // luminance smoothing, 0-100
    int32_t CrNoise = 30;      // chroma noise strength, 0-100
    int32_t CrSmooth = 30;     // chroma smoothing, 0-100
    int32_t BlurLerp = 80;     // blend between the two median guides; sets the median radius
    uint8_t htBoxRestore = 0;  // restore halftone detail before denoising
    uint8_t padding1[3] = {};
    int32_t htBlurRadius = 10; // descreening blur sigma in tenths of a pixel, 5-50
    int32_t patchRadius = 2;   // patch radius of the newer denoise (no control)
    int32_t halfSizeBox = 6;   // "Quality": search radius of the newer denoise, 1-20

    void setDefaults();
};

// Settings of the mixing and sharpening stage (16 bytes).
struct s_denoiseSharp {
    uint8_t sharpenEnabled = 1; // the mixing stage sharpens only when this is 1 (no control)
    uint8_t padding1[3] = {};
    int32_t unsharpAmount = 0;  // unsharp-mask strength in percent, 0-100
    int32_t unsharpRadius = 20; // unsharp blur sigma in tenths of a pixel (no control)
    int32_t refineEdges = 0;    // edge refinement, 0-100

    void setDefaults();
};

// All choices of one filter run (84 bytes).
struct FltOption {
    int32_t currMode = 0;              // 0 AI mode, 1 classic pipeline, others compute nothing
    int32_t curAImode = 0;             // AI model: 0 low noise, 1 hard noise, 2 JPEG noise
    uint8_t postAI = 0;                // sharpen the AI result
    uint8_t padding1[3] = {};
    int32_t ap_post_sharpen = 0;       // unsharp amount after the AI result, 0-100
    int32_t ap_post_refineEdges = 100; // edge refinement after the AI result, 0-100
    uint8_t chkUseOldAlg = 0;          // 1: classic pipeline of the older generation
    uint8_t chkAutoMode = 0;           // estimate the noise levels automatically
    uint8_t padding2[2] = {};
    int32_t LmAmount = 100;            // share of the denoised image in the mix, percent
    ::s_denoiseFilter s_denoiseFilter;
    ::s_denoiseSharp s_denoiseSharp;
    int32_t reserved = 0;              // set by nothing; part of the settings comparison

    // Every field back to its default; padding bytes are left as they are.
    void setDefaults();
};

// The content of the host's parameter handle (88 bytes).
struct ParameterBlock {
    FltOption settings;
    uint8_t showDialog = 0;    // 1: the next Start shows the filter window
    uint8_t dialogThisRun = 0; // 1: the window starts from the settings in this block
    uint8_t padding1[2] = {};
};

static_assert(std::is_trivially_copyable<FltOption>::value, "stored byte for byte");
static_assert(std::is_trivially_copyable<ParameterBlock>::value, "stored byte for byte");
static_assert(sizeof(s_denoiseFilter) == 36 && sizeof(s_denoiseSharp) == 16, "stage records");
static_assert(sizeof(FltOption) == 84 && sizeof(ParameterBlock) == 88, "stored sizes");
static_assert(offsetof(FltOption, currMode) == 0 && offsetof(FltOption, curAImode) == 4, "layout");
static_assert(offsetof(FltOption, postAI) == 8 && offsetof(FltOption, ap_post_sharpen) == 12, "layout");
static_assert(offsetof(FltOption, ap_post_refineEdges) == 16 && offsetof(FltOption, chkUseOldAlg) == 20, "layout");
static_assert(offsetof(FltOption, chkAutoMode) == 21 && offsetof(FltOption, LmAmount) == 24, "layout");
static_assert(offsetof(FltOption, s_denoiseFilter) == 28 && offsetof(FltOption, s_denoiseSharp) == 64, "layout");
static_assert(offsetof(FltOption, reserved) == 80, "layout");
static_assert(offsetof(s_denoiseFilter, LmNoise) == 0 && offsetof(s_denoiseFilter, LmSmooth) == 4, "layout");
static_assert(offsetof(s_denoiseFilter, CrNoise) == 8 && offsetof(s_denoiseFilter, CrSmooth) == 12, "layout");
static_assert(offsetof(s_denoiseFilter, BlurLerp) == 16 && offsetof(s_denoiseFilter, htBoxRestore) == 20, "layout");
static_assert(offsetof(s_denoiseFilter, htBlurRadius) == 24 && offsetof(s_denoiseFilter, patchRadius) == 28, "layout");
static_assert(offsetof(s_denoiseFilter, halfSizeBox) == 32, "layout");
static_assert(offsetof(s_denoiseSharp, sharpenEnabled) == 0 && offsetof(s_denoiseSharp, unsharpAmount) == 4, "layout");
static_assert(offsetof(s_denoiseSharp, unsharpRadius) == 8 && offsetof(s_denoiseSharp, refineEdges) == 12, "layout");
static_assert(offsetof(ParameterBlock, settings) == 0 && offsetof(ParameterBlock, showDialog) == 84, "layout");
static_assert(offsetof(ParameterBlock, dialogThisRun) == 85, "layout");
