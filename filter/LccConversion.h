#pragma once
// The classic pipeline's working colour space, Lcc: one luminance-like
// channel and two or three more, as 32-bit float channels with the working
// ids 18-21.
//
// RGB becomes full-range BT.601 YCbCr in [0, 1] with the chroma centred on
// 0.5 (18 luminance, 19 blue difference, 20 red difference); grey keeps its
// one channel (18); CMYK is inverted (18 = 1 - K, 19-21 = 1 - C, M, Y); Lab
// keeps its channels as they are. Indexed images and unknown channel sets
// convert to nothing (three zero channels) and back to nothing.
#include "datastorage/ChannelId.h"
#include "datastorage/PixelFormat.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/ProgressData.h"
#include "datastorage/Rect.h"

#include <cstdint>

namespace Vorla {
namespace CalmoraFilter {

// The colour model of a set of channels, from its colour channels
// (mask 0x1FFE) alone: Gray, RGB, CMYK, LAB, Indexed or Unknown.
ColorSpace lccColorModel(uint32_t channelMask);
// The Lcc channels of a model: {18} for grey, {18-21} for CMYK, {18-20}
// for every other model.
uint32_t lccChannelMask(ColorSpace model);
// The float format of those channels, ascending.
DataStorage::PixelFormat lccFormat(ColorSpace model);

// Converts rect of source (8-bit, 16-bit or float) into the Lcc plane lcc.
// lcc is kept when it already has exactly the Lcc format and the source's
// size (its data outside rect stay); otherwise it becomes a new zero plane
// of that format and size without a profile. Bands of tile rows run in
// parallel. False when the progress record is cancelled.
bool convertToLcc(Detail::RectT<int> rect, const DataStorage::PixelPlane& source, DataStorage::PixelPlane& lcc,
                  DataStorage::ProgressData* progress);

// Converts rect of the Lcc plane back into the colour channels of out,
// whose channels decide the model and the sample type: 8- and 16-bit
// results are rounded half away from zero and clamped, float results
// clamped to [0, 1]. When out has another size than lcc it covers rect
// alone (rect's top-left lands at (0, 0)). False, with nothing written,
// when out's sample type is none of 8-bit, 16-bit and float or lcc lacks a
// channel the model needs; false when cancelled.
bool convertFromLcc(Detail::RectT<int> rect, const DataStorage::PixelPlane& lcc, DataStorage::PixelPlane& out,
                    DataStorage::ProgressData* progress);

} // namespace CalmoraFilter
} // namespace Vorla
