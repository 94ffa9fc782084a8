#pragma once
// One pyramid level shown as a grid of 128 x 128 textures. Tiles are
// converted to 8-bit texels by a conversion state shared by every grid
// that shows the same image with the same channel selection
// (gpu/DisplayConversion.h).

#include "cmm/ColorProcessing.h"
#include "cmm/XForm.h"

namespace Vorla {
namespace GPU {

class cTextureGrid {
public:
    // The shared conversion state of one (pyramid, channel selection).
    struct sCacheEntry;

    // A new display converter holding a reference to transform, chosen by
    // the source code the transform was made for: into 8-bit B, G, R, A
    // when that code has extra channels, else into 8-bit B, G, R. Null for
    // a null transform and for a source the display cannot convert.
    static CMM::cProcessing::ptr_t createDisplayConverter(const CMM::cXForm::ptr_t& transform);
};

} // namespace GPU
} // namespace Vorla
