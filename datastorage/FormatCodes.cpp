#include "datastorage/FormatCodes.h"

#include "cmm/CmmLog.h"

#include <algorithm>

namespace Vorla {
namespace DataStorage {

namespace {

constexpr uint32_t ReverseFlag = 0x400;
constexpr uint32_t LastFirstFlag = 0x800;

bool isColourId(ChannelId id) { return id >= ChannelId_Gray && id <= ChannelId_Index; }

// Engine colour space and storage model of a colour group; 0 / Unknown for a
// group that is no model's.
struct Model {
  uint32_t space;
  ColorSpace model;
};

Model modelOfGroup(uint32_t group)
{
  switch (group) {
  case 0x2: return {CMMSpaceGray, ColorSpace_Gray};
  case 0x1C: return {CMMSpaceRGB, ColorSpace_RGB};
  case 0x1E0: return {CMMSpaceCMYK, ColorSpace_CMYK};
  case 0xE00: return {CMMSpaceLab, ColorSpace_LAB};
  default: return {0, ColorSpace_Unknown};
  }
}

ColorSpace modelOfSpace(uint32_t space)
{
  switch (space) {
  case CMMSpaceLab: return ColorSpace_LAB;
  case CMMSpaceGray: return ColorSpace_Gray;
  case CMMSpaceRGB: return ColorSpace_RGB;
  case CMMSpaceCMYK: return ColorSpace_CMYK;
  default: return ColorSpace_Unknown;
  }
}

} // namespace

CMMFormat toCMMFormat(const PixelFormat& format)
{
  const int count = format.count;
  if (count <= 0 || count > PixelFormat::MaxEntries)
    return 0;
  bool oneType = format.commonType != 0;
  for (int k = 0; k < count && oneType; ++k)
    oneType = format.entries[k].type == format.commonType;
  if (!oneType) {
    qCCritical(cmmLogCategory, "Not identical pixel type in Vorla pixel format not supported\n");
    return 0;
  }

  // The colour group must be exactly one model's, each channel once.
  uint32_t group = 0;
  int colourEntries = 0;
  for (int k = 0; k < count; ++k) {
    const ChannelId id = format.entries[k].id;
    if (isColourId(id)) {
      group |= channelBit(id);
      ++colourEntries;
    }
  }
  const Model model = modelOfGroup(group);
  if (model.space == 0)
    return 0;
  const int colours = __builtin_popcount(group);
  if (colourEntries != colours)
    return 0;

  // Colour order: each next id one position after (ascending) or before
  // (descending) the previous one; gray counts as ascending.
  ChannelId ids[4];
  int n = 0;
  for (ChannelId id = ChannelId_Gray; id <= ChannelId_Index; ++id)
    if (group & channelBit(id))
      ids[n++] = id;
  bool ascending = true, descending = colours > 1;
  for (int k = 1; k < colours; ++k) {
    const int step = format.position(ids[k]) - format.position(ids[k - 1]);
    ascending = ascending && step == 1;
    descending = descending && step == -1;
  }
  if (!ascending && !descending)
    return 0;

  uint32_t bytes;
  switch (format.commonType) {
  case ChannelType_UInt8: bytes = 1; break;
  case ChannelType_UInt16: bytes = 2; break;
  case ChannelType_Float: bytes = 0; break;
  default: return 0;
  }

  CMMFormat code = (model.space << 16) | uint32_t(colours) << 3 | bytes;
  if (!ascending)
    code |= ReverseFlag;

  const int extras = count - colours;
  if (extras == 0)
    return code;
  if (extras > 7)
    return 0;
  const int blockStart = format.position(ascending ? ids[0] : ids[colours - 1]);
  const bool before = blockStart > 0;
  const bool after = blockStart + colours < count;
  if (before && after)
    return 0;
  code |= uint32_t(extras) << 7;
  if (extras == 1) {
    // Ascending: extra after none, before 0x800. Descending: after 0xC00,
    // before 0x400.
    if (ascending == before)
      code |= LastFirstFlag;
    return code;
  }
  // Last-first moves one channel only, so several extras can stand only
  // after ascending or before descending colours.
  return ascending == after ? code : 0;
}

PixelFormat fromCMMFormat(CMMFormat code)
{
  if (code & CMMFormatCode::Flavour) {
    qCCritical(cmmLogCategory, "CMM Flavor in color format not supported\n");
    return PixelFormat();
  }
  ChannelType type;
  switch (CMMFormatCode::bytes(code)) {
  case 0: type = ChannelType_Float; break;
  case 1: type = ChannelType_UInt8; break;
  case 2: type = ChannelType_UInt16; break;
  default: return PixelFormat();
  }
  const ColorSpace model = modelOfSpace(CMMFormatCode::colorSpace(code));
  const uint32_t colourMask = colorSpaceMask(model, false);
  if (colourMask == 0)
    return PixelFormat();

  // Logical order: colours ascending, alpha, then placeholders for the
  // further extras.
  PixelFormat::Entry logical[PixelFormat::MaxEntries + 1];
  int n = 0;
  for (ChannelId id = ChannelId_Gray; id <= ChannelId_Index; ++id)
    if (colourMask & channelBit(id))
      logical[n++] = {id, type};
  const int extras = int(CMMFormatCode::extra(code));
  for (int k = 0; k < extras; ++k)
    logical[n++] = {k == 0 ? ChannelId(ChannelId_Alpha) : ChannelId(ChannelId_Placeholder), type};

  if ((code & LastFirstFlag) && n > 1)
    std::rotate(logical, logical + n - 1, logical + n);
  if (code & ReverseFlag)
    std::reverse(logical, logical + n);
  logical[n] = {-1, 0};
  return PixelFormat(logical);
}

ColorSpace colorSpaceToModel(uint32_t signature)
{
  switch (signature) {
  case 0x47524159: return ColorSpace_Gray; // 'GRAY'
  case 0x52474220: return ColorSpace_RGB;  // 'RGB '
  case 0x434D594B: return ColorSpace_CMYK; // 'CMYK'
  case 0x4C616220: return ColorSpace_LAB;  // 'Lab '
  default: return ColorSpace_Unknown;
  }
}

} // namespace DataStorage
} // namespace Vorla
