#pragma once
// The one entry point through which the storage and the display convert
// pixels between layouts and profiles, and the conversion of one colour
// value into one pixel.
//
// createProcessing answers null when no conversion is needed (same profile
// object and same colour model) or none can be made; the caller then copies
// channels by id itself. Otherwise the processing converts runs of pixels
// laid out as fromCMMFormat gives for its two codes, which for every layout
// toCMMFormat accepts is the layout passed in.

#include "cmm/ColorProcessing.h"
#include "cmm/ColorTypes.h"
#include "datastorage/PixelFormat.h"
#include "datastorage/XFormManager.h"

#include <cstdint>

namespace Vorla {
namespace DataStorage {

// One colour to be written as a pixel.
struct ColorValue {
  // The colour model; 0 for a single value (see convertColorToPixel).
  int32_t model = ColorSpace_Unknown;
  // Carried for model 0; not consulted.
  ChannelId channel = ChannelId_Placeholder;
  // Null: the model's working profile.
  CMM::cProfile::ptr_t profile;
  // 0..1: the model's colour channels in ascending id order, then alpha
  // (Gray 2 values, RGB and Lab 4, CMYK 5, Indexed 1); model 0 uses the first.
  float components[5] = {0, 0, 0, 0, 0};
};

// Colour model of a layout's colour channels: gray, RGB, CMYK, Lab, palette
// index, or unknown for anything else.
int32_t colorModelOf(const PixelFormat& format);

// A processing from source (layout and profile) to target; null when none is
// needed or possible. A null profile of a side with a known model means that
// model's working profile. The storage passes the default options, the
// display {0, -1, null, -1}.
CMM::cProcessing::ptr_t createProcessing(const PixelFormat& source, CMM::cProfile::ptr_t sourceProfile,
                                         const PixelFormat& target, CMM::cProfile::ptr_t targetProfile,
                                         XFormOptions options = XFormOptions());

// The converter for a transform: the compiled one of its exact code pair, or
// the run-time converter. Null, with a critical message, for a transform
// without a per-pixel function ("XForm not valid") or codes no converter
// serves ("Pixel format not supported").
CMM::cProcessing::ptr_t createDefProcessing(const CMM::cXForm::ptr_t& xform);

// Writes the colour as one pixel of the target layout (integer samples
// rounded and saturated, NaN as 0; float as is), through a processing when
// the model or the profile differ. Placeholder entries and the channels it
// does not write keep their bytes.
void convertColorToPixel(const ColorValue& value, const PixelFormat& target, CMM::cProfile::ptr_t targetProfile,
                         void* pixel, XFormOptions options = XFormOptions());

// L*, a*, b* as the Lab components of a ColorValue: L / 100,
// (a + 128) / 255, (b + 128) / 255, alpha 1.
ColorValue normalizeLab(const CMM::sCIELab& lab);

// A walk over the set bits of a channel mask, lowest first; index 32 is the
// end.
struct ChannelMaskWalk {
  uint32_t mask;
  int index;

  bool atEnd() const { return index >= 32; }
  void next();
};

ChannelMaskWalk channelMaskBegin(uint32_t mask);

} // namespace DataStorage
} // namespace Vorla
