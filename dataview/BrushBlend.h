#pragma once
// The blends by which the denoise and history brushes paint: the pixels as
// they were when the stroke started (the backup) are mixed with a source
// (the smoothed backup, or an earlier state of the image) into the working
// plane, weighted by the stroke's coverage times the brush's strength:
// w = strength x coverage / 65535.
//
// Pure functions over planes and channels; they run on the brush's job
// thread.

#include "datastorage/ChannelId.h"
#include "datastorage/DataChannel.h"
#include "datastorage/Rect.h"

#include <functional>

namespace Vorla {

namespace DataStorage {
class PixelPlane;
}

namespace BrushBlend {

// A held reference to a channel that is only read.
using ChannelRef = RefPtr<const DataStorage::DataChannel>;
// The source's channel of an id, or null when it has none.
using ChannelSource = std::function<ChannelRef(DataStorage::ChannelId)>;

// The channels of a plane as a source.
ChannelSource planeSource(const DataStorage::PixelPlane& plane);

// Whether an alpha channel counts as partly transparent: null -> false; one
// uniform value -> whether it differs from opaque (255, 65535 or 1.0); a
// non-uniform channel, or a uniform one of another type -> true.
bool isPartialAlpha(const DataStorage::DataChannel* alpha);

// working = backup x (1 - w) + source x w over r for every colour channel
// (ids 1..12) of the backup that the working plane and the source have
// too; alpha is left alone. False, with nothing blended, when a channel's
// types have no blend.
bool blendColours(DataStorage::PixelPlane& working, const DataStorage::PixelPlane& backup,
                  const ChannelSource& source, const DataStorage::DataChannel& coverage, const IRect& r,
                  float strength);

// The same weighted by the two layers' alphas: each colour channel becomes
// (b ab (1 - w) + s as w) / (ab (1 - w) + as w), then the alpha channel
// itself backup alpha x (1 - w) + source alpha x w. Needs the alpha
// channel (id 13) in the backup, the working plane and the source, each of
// its plane's colour type; without it the colours are blended as by
// blendColours. False, with nothing blended, when the types have no blend.
bool blendLayers(DataStorage::PixelPlane& working, const DataStorage::PixelPlane& backup,
                 const ChannelSource& source, const DataStorage::DataChannel& coverage, const IRect& r,
                 float strength);

} // namespace BrushBlend
} // namespace Vorla
