#pragma once
// Channel identifiers, colour models and the channel set of each model.

#include <cstdint>

namespace Vorla {
namespace DataStorage {

// Sets of channels travel as 32-bit masks with bit n standing for id n.
using ChannelId = int32_t;

enum : int32_t {
    ChannelId_Placeholder = 0, // occupies bytes in a pixel but names no channel
    ChannelId_Gray = 1,
    ChannelId_Red = 2,
    ChannelId_Green = 3,
    ChannelId_Blue = 4,
    ChannelId_Cyan = 5,
    ChannelId_Magenta = 6,
    ChannelId_Yellow = 7,
    ChannelId_Black = 8,
    ChannelId_L = 9,
    ChannelId_A = 10,
    ChannelId_B = 11,
    ChannelId_Index = 12,
    ChannelId_Alpha = 13,
    ChannelId_Extra1 = 14,
    ChannelId_Extra2 = 15,
    ChannelId_Extra3 = 16,
    ChannelId_Extra4 = 17,
    // Working channels of the classic pipeline's Lcc planes.
    ChannelId_Lcc0 = 18,
    ChannelId_Lcc1 = 19,
    ChannelId_Lcc2 = 20,
    ChannelId_Lcc3 = 21,
    ChannelId_Max = 30, // the highest id a format or a plane can name
};

constexpr uint32_t ChannelMask_Color = 0x1FFE;      // ids 1-12
constexpr uint32_t ChannelMask_Extra = 0x3E000;     // ids 13-17
constexpr uint32_t ChannelMask_Image = 0x3FFFE;     // ids 1-17
constexpr uint32_t ChannelMask_All = 0x7FFFFFFE;    // ids 1-30
constexpr uint32_t ChannelMask_Working = 0x7FFC1FFE; // ids 1-12 and 18-30
constexpr uint32_t ChannelMask_NotColor = 0x7FFFE000; // ids 13-30 (alpha, extra and working channels)

constexpr uint32_t channelBit(ChannelId id) { return uint32_t(1) << id; }

} // namespace DataStorage

// Colour models.
enum ColorSpace : int32_t {
    ColorSpace_Unknown = 0,
    ColorSpace_Gray = 1,
    ColorSpace_RGB = 2,
    ColorSpace_CMYK = 3,
    ColorSpace_LAB = 4,
    ColorSpace_Indexed = 5,
    ColorSpace_Count = 6,
};

// Channel set of each model: row 0 without alpha, row 1 with alpha (an
// indexed image has no alpha).
extern const int32_t colorSpaceChannelMasks[2][ColorSpace_Count];

inline uint32_t colorSpaceMask(ColorSpace space, bool withAlpha)
{
    return space >= 0 && space < ColorSpace_Count ? uint32_t(colorSpaceChannelMasks[withAlpha ? 1 : 0][space]) : 0u;
}

namespace DataStorage {
using Vorla::ColorSpace;
} // namespace DataStorage

} // namespace Vorla
