#pragma once
// The detail-preserving denoise stage of the classic pipeline: every channel
// of an Lcc plane averaged with weights taken from a guide (a blend of the
// two median planes of the stage cache), in one of two generations.

#include "datastorage/PixelPlane.h"
#include "datastorage/ProgressData.h"
#include "datastorage/Rect.h"
#include "filter/CalmoraCache.h"
#include "filter/FltOption.h"
#include "filter/MegatileProcessing.h"

// Megatile side of the denoise stage.
constexpr int kNonLocalMegatile = 1024;

template <typename T>
class Denoise_MTP_v7;
template <typename T>
class Denoise_MTP_v10;

// Separable: rows, columns, then both diagonals, with one-dimensional
// patches and table weights, on the calling thread. Border 10.
template <>
class Denoise_MTP_v7<float> : public MegatileProcessing<float, 1024> {
public:
    bool processTile(bool luminance, const s_denoiseFilter& params, Vorla::Detail::RectT<int> extended,
                     const float* source, float* guide1, float* guide2, Vorla::Detail::RectT<int> tile, float* out,
                     Vorla::DataStorage::ProgressData* progress) override;
};

// Non-local means with square patches over a square search window, rows
// spread over the worker pool. Border patchRadius + halfSizeBox.
template <>
class Denoise_MTP_v10<float> : public MegatileProcessing<float, kNonLocalMegatile> {
public:
    bool processTile(bool luminance, const s_denoiseFilter& params, Vorla::Detail::RectT<int> extended,
                     const float* source, float* guide1, float* guide2, Vorla::Detail::RectT<int> tile, float* out,
                     Vorla::DataStorage::ProgressData* progress) override;
};

// Denoises rect of every colour and working channel of source (alpha and
// extra channels are skipped) into output, the cache's denoise plane, which
// the caller made of source's size and format. The guides are the cache's
// median planes over rect plus the border. False when cancelled, or when a
// guide or output channel is missing (logged).
bool runDenoiseMtpV7(CalmoraCache& cache, const s_denoiseFilter& params, Vorla::Detail::RectT<int> rect,
                     const Vorla::DataStorage::PixelPlane& source, Vorla::DataStorage::PixelPlane& output,
                     Vorla::DataStorage::ProgressData* progress);
bool runDenoiseMtpV10(CalmoraCache& cache, const s_denoiseFilter& params, Vorla::Detail::RectT<int> rect,
                      const Vorla::DataStorage::PixelPlane& source, Vorla::DataStorage::PixelPlane& output,
                      Vorla::DataStorage::ProgressData* progress);

namespace Vorla {
namespace Denoise {

// runDenoiseMtpV10 with megatiles of about megatileSize pixels a side (the
// stage uses kNonLocalMegatile). The megatiles of every channel run as one
// stream over the worker pool: each megatile is cut into units of rows,
// and megatiles are read in and written back while the workers compute
// the units of another, so the pool stays busy from the first megatile to
// the last. The results are the kernel's over each megatile, as a walk
// megatile by megatile gives them. Progress: one step per unit.
bool runNonLocalStage(CalmoraCache& cache, const s_denoiseFilter& params, Vorla::Detail::RectT<int> rect,
                      const Vorla::DataStorage::PixelPlane& source, Vorla::DataStorage::PixelPlane& output,
                      Vorla::DataStorage::ProgressData* progress, int megatileSize);

} // namespace Denoise
} // namespace Vorla
