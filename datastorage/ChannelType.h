#pragma once
// Sample types of channels and interleaved pixels.

#include <cstdint>

namespace Vorla {
namespace DataStorage {

// -1 unsigned 8-bit, -2 unsigned 16-bit, -3 32-bit float, -4 64-bit float;
// a positive value n is a raw element of n bytes without arithmetic meaning;
// 0 is invalid. Floating-point samples use 0.0 to 1.0 for the full range of
// the integer types.
using ChannelType = int32_t;

enum : int32_t {
    ChannelType_UInt8 = -1,
    ChannelType_UInt16 = -2,
    ChannelType_Float = -3,
    ChannelType_Double = -4,
};

// Bytes per element: 1 << ~type for -1..-4, the raw size for positive
// types, 0 for anything else.
constexpr int elementSizeOf(ChannelType type)
{
    return type > 0 ? type : (type >= -4 && type <= -1 ? 1 << ~type : 0);
}

constexpr bool isSampleType(ChannelType type) { return type >= -4 && type <= -1; }

} // namespace DataStorage
} // namespace Vorla
