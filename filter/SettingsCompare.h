#pragma once
// Whether two settings records give the same filter result.

#include "filter/FltOption.h"

// False when currMode differs. AI mode (0): curAImode, postAI, the two
// post-sharpening values and reserved decide. Any other mode: the classic
// fields from chkUseOldAlg through s_denoiseSharp. Fields are compared one
// by one, so padding bytes never make two records differ.
bool equalFilterSettings(const FltOption& a, const FltOption& b);

// The nine fields of the denoise settings, one by one.
bool equalDenoiseSettings(const s_denoiseFilter& a, const s_denoiseFilter& b);
