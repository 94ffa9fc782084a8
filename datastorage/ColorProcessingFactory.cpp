/*
 * Picks and runs the conversion of pixels between two layouts and profiles. Null profiles are
 * first replaced by the working profile of the layout's colour model, then both layouts become
 * format codes, a transform is fetched for them, and a compiled or run-time converter is wrapped
 * around it. Writing a single colour goes through the same path on one pixel and falls back to
 * copying samples by channel id when no converter comes back. A null result is therefore an
 * ordinary answer that callers have to handle.
 */
#include "datastorage/ColorProcessingFactory.h"

#include "cmm/CmmLog.h"
#include "datastorage/CompiledConverters.h"
#include "datastorage/FormatCodes.h"
#include "datastorage/ProfileManager.h"
#include "datastorage/RuntimeConverter.h"

#include <algorithm>
#include <cstring>

namespace Vorla {
namespace DataStorage {

using CMM::cProcessing;
using CMM::cProfile;
using CMM::cXForm;

namespace {

// Colour channels a code must carry for its colour space; 0 for spaces no
// converter serves.
uint32_t modelChannels(uint32_t space)
{
  switch (space) {
  case CMMSpaceLab: return 3;
  case CMMSpaceGray: return 1;
  case CMMSpaceRGB: return 3;
  case CMMSpaceCMYK: return 4;
  default: return 0;
  }
}

// Whether a converter can serve the code: 8-bit, 16-bit or float samples of
// Lab, Gray, RGB or CMYK with the model's channel count, and a pixel that
// fits the converters' 16 working entries. The factory's callers only make
// such codes; a public caller could hand in any.
bool isServable(CMMFormat code)
{
  using namespace CMMFormatCode;
  const uint32_t colours = modelChannels(colorSpace(code));
  // Models with fewer than three colours still take three working entries, so Gray may carry 13
  // extra channels, as RGB may, while CMYK may carry 12.
  return bytes(code) <= 2 && colours != 0 && channels(code) == colours &&
         std::max<uint32_t>(colours, 3) + extra(code) <= 16;
}

cProfile::ptr_t workingProfile(cManagerCMM_Profile* manager, int32_t model)
{
  return manager->profile(manager->defaultProfileName(model));
}

// Sample conversion of the direct copy: single precision, rounded half up,
// saturated to the type's range; NaN gives 0.
template <class T>
T integerSample(float x, float scale, float maximum)
{
  const float v = x * scale + 0.5f;
  // The negated test also catches NaN, for which every comparison is false. Both range checks come
  // before the cast, because casting an out-of-range float to an integer is undefined. For 8 bits,
  // 0.5 gives 127.5 + 0.5 and is stored as 128.
  if (!(v >= 0.0f))
    return 0;
  if (v >= maximum)
    return T(maximum);
  return T(v);
}

bool writeSample(uint8_t* at, int32_t type, float x)
{
  switch (type) {
  case ChannelType_UInt8: *at = integerSample<uint8_t>(x, 255.0f, 255.0f); return true;
  case ChannelType_UInt16: {
    const uint16_t v = integerSample<uint16_t>(x, 65535.0f, 65535.0f);
    // Samples are copied bytewise because a pixel's address need not be aligned for its sample
    // type.
    std::memcpy(at, &v, sizeof v);
    return true;
  }
  case ChannelType_Float: std::memcpy(at, &x, sizeof x); return true;
  default: return false;
  }
}

void writeMaximum(uint8_t* at, int32_t type)
{
  switch (type) {
  case ChannelType_UInt8: *at = 0xFF; break;
  case ChannelType_UInt16: {
    const uint16_t v = 0xFFFF;
    std::memcpy(at, &v, sizeof v);
    break;
  }
  case ChannelType_Float: {
    const float v = 1.0f;
    std::memcpy(at, &v, sizeof v);
    break;
  }
  default: break;
  }
}

bool isDirectType(int32_t type)
{
  return type == ChannelType_UInt8 || type == ChannelType_UInt16 || type == ChannelType_Float;
}

// Runs a processing on one pixel and stores only the target's named
// entries, so that placeholders keep their bytes.
bool convertThrough(const PixelFormat& sourceLayout, const cProfile::ptr_t& sourceProfile, const float* components,
                    const PixelFormat& target, const cProfile::ptr_t& targetProfile, uint8_t* pixel,
                    const XFormOptions& options)
{
  const cProcessing::ptr_t processing = createProcessing(sourceLayout, sourceProfile, target, targetProfile, options);
  if (!processing)
    return false;
  // The converter writes a whole pixel, so it gets a scratch one, sized at 8 bytes for each
  // possible entry, the size of the largest sample type.
  uint8_t converted[PixelFormat::MaxEntries * 8] = {};
  processing->process(components, converted, 1);
  for (int i = 0; i < target.count; ++i) {
    if (target.entries[i].id == ChannelId_Placeholder)
      continue;
    std::memcpy(pixel + target.offsets[i], converted + target.offsets[i],
                size_t(elementSizeOf(target.entries[i].type)));
  }
  return true;
}

} // namespace

int32_t colorModelOf(const PixelFormat& format)
{
  // The colour bits must match a model exactly: red and green alone (0xC) are unknown. Alpha,
  // extra and working channels are masked off first and do not affect the answer.
  switch (format.channelMask() & ChannelMask_Color) {
  case 0x2: return ColorSpace_Gray;
  case 0x1C: return ColorSpace_RGB;
  case 0x1E0: return ColorSpace_CMYK;
  case 0xE00: return ColorSpace_LAB;
  case 0x1000: return ColorSpace_Indexed;
  default: return ColorSpace_Unknown;
  }
}

cProcessing::ptr_t createProcessing(const PixelFormat& source, cProfile::ptr_t sourceProfile,
                                    const PixelFormat& target, cProfile::ptr_t targetProfile, XFormOptions options)
{
  const int32_t sourceModel = colorModelOf(source);
  const int32_t targetModel = colorModelOf(target);
  // Two null profiles with equal models also end here, before any working profile is looked up.
  if (sourceProfile == targetProfile && sourceModel == targetModel)
    return nullptr;

  cManagerCMM_Profile* manager = cManagerCMM_Profile::instance();
  if (!manager)
    return nullptr;
  if (!sourceProfile && sourceModel != ColorSpace_Unknown)
    sourceProfile = workingProfile(manager, sourceModel);
  if (!targetProfile && targetModel != ColorSpace_Unknown)
    targetProfile = workingProfile(manager, targetModel);
  // The comparison is repeated because filling in a default can make the sides equal, for example
  // when one caller names the working profile and the other passes null. A side of unknown model
  // without a profile is still null here and ends the attempt.
  if ((sourceModel == targetModel && sourceProfile == targetProfile) || !sourceProfile || !targetProfile)
    return nullptr;

  const CMMFormat sourceCode = toCMMFormat(source);
  const CMMFormat targetCode = toCMMFormat(target);
  if (!sourceCode || !targetCode)
    return nullptr;

  const cXForm::ptr_t xform =
      manager->xformManager()->xform(sourceProfile, sourceCode, targetProfile, targetCode, options);
  if (!xform || !xform->hasPixelFunction())
    return nullptr;
  return createDefProcessing(xform);
}

cProcessing::ptr_t createDefProcessing(const cXForm::ptr_t& xform)
{
  if (!xform || !xform->hasPixelFunction()) {
    qCCritical(cmmLogCategory, "XForm not valid\n");
    return nullptr;
  }
  const CMMFormat in = xform->inputFormat();
  const CMMFormat out = xform->outputFormat();
  // The codes are combined with OR, so a flagged bit in either one is enough to refuse the pair.
  if (((in | out) & 0x3000) != 0 || !isServable(in) || !isServable(out)) {
    qCCritical(cmmLogCategory, "Pixel format not supported\n");
    return nullptr;
  }
  // Compiled converters are looked up only when neither code reverses or rotates its channel
  // order; other orders, and pairs without a compiled converter, go to the run-time one.
  if (((in | out) & (CMMFormatCode::ReverseOrder | CMMFormatCode::LastFirst)) == 0) {
    if (ConverterMaker make = compiledConverter(in, out))
      return make(xform);
  }
  return cProcessing::ptr_t(new cDefCMMProcessing(xform));
}

void convertColorToPixel(const ColorValue& value, const PixelFormat& target, cProfile::ptr_t targetProfile,
                         void* pixel, XFormOptions options)
{
  auto* out = static_cast<uint8_t*>(pixel);
  const int32_t type = target.commonType;
  if (value.model < ColorSpace_Unknown || value.model >= ColorSpace_Count)
    return;

  if (value.model != ColorSpace_Unknown) {
    // The layout describes value.components as a float pixel: the model's colours in ascending id
    // order, then alpha where the model has it.
    const PixelFormat layout(colorSpaceMask(ColorSpace(value.model), true), ChannelType_Float);
    if (convertThrough(layout, value.profile, value.components, target, targetProfile, out, options))
      return;
    // convertThrough also answers false when no conversion could be made, so this path may see
    // differing models; only channels present on both sides are then carried over.
    if (!isDirectType(type))
      return;
    // The same model and profile: copy by channel id.
    for (int i = 0; i < layout.count && i < 5; ++i) {
      const int at = target.position(layout.entries[i].id);
      if (at >= 0)
        writeSample(out + target.offsets[at], type, value.components[i]);
    }
    for (int i = 0; i < target.count; ++i) {
      const ChannelId id = target.entries[i].id;
      if (id == ChannelId_Placeholder || layout.hasChannel(id))
        continue;
      // Channels the value does not supply get a neutral filling: missing colours become zero,
      // while alpha and higher ids get the full value.
      if (id < ChannelId_Alpha)
        writeSample(out + target.offsets[i], type, 0.0f);
      else
        writeMaximum(out + target.offsets[i], type);
    }
    return;
  }

  // Without a model, the value's meaning depends on the target: the gray level of a gray layout,
  // the alpha and extra samples of a layout without colours, or else a gray to be converted.
  const float v = value.components[0];
  const uint32_t colours = target.channelMask() & ChannelMask_Color;
  if (colours == channelBit(ChannelId_Gray) && isDirectType(type)) {
    for (int i = 0; i < target.count; ++i) {
      const ChannelId id = target.entries[i].id;
      if (id == ChannelId_Gray)
        writeSample(out + target.offsets[i], type, v);
      else if (id >= ChannelId_Alpha && id <= ChannelId_Extra4)
        writeMaximum(out + target.offsets[i], type);
    }
    return;
  }
  if (colours == 0) {
    if (!isDirectType(type))
      return;
    for (int i = 0; i < target.count; ++i) {
      const ChannelId id = target.entries[i].id;
      if (id >= ChannelId_Alpha && id <= ChannelId_Extra4)
        writeSample(out + target.offsets[i], type, v);
    }
    return;
  }
  // A null profile means the gray working profile here. The result is not checked: if no
  // processing can be made, the pixel keeps its bytes.
  const PixelFormat gray(channelBit(ChannelId_Gray), ChannelType_Float);
  convertThrough(gray, value.profile, value.components, target, targetProfile, out, options);
}

// Nothing is clamped: a* from -128 to 127 maps to 0 to 1, and values beyond that leave the range.
// The profile stays null, which selects the Lab working profile on conversion.
ColorValue normalizeLab(const CMM::sCIELab& lab)
{
  ColorValue v;
  v.model = ColorSpace_LAB;
  v.channel = ChannelId_Placeholder;
  v.components[0] = lab.L / 100.0f;
  // The Lab working values take 1.0 as 0xFF00, that is a* or b* +127: a* 0
  // is 128 / 255, which the Lab unpacking turns into exactly 0x8000.
  v.components[1] = (lab.a + 128.0f) / 255.0f;
  v.components[2] = (lab.b + 128.0f) / 255.0f;
  v.components[3] = 1.0f;
  return v;
}

void ChannelMaskWalk::next()
{
  if (atEnd())
    return;
  // Index 31 is handled apart because shifting a 32-bit value by 32 is undefined. With bits 2 and
  // 13 set, the walk starts at 2, masks off bits 0 to 2, finds 13 and then ends at 32.
  const uint32_t above = index >= 31 ? 0u : mask & (~0u << (index + 1));
  index = above ? __builtin_ctz(above) : 32;
}

ChannelMaskWalk channelMaskBegin(uint32_t mask)
{
  // An empty mask starts at the end, since counting the trailing zeros of 0 is undefined.
  return {mask, mask ? __builtin_ctz(mask) : 32};
}

} // namespace DataStorage
} // namespace Vorla
