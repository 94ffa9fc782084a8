#pragma once
// What the blend factories share: which codes they make members for, and
// the table position of a code.

#include "datastorage/ChannelType.h"

#include <cstddef>

namespace Vorla {
namespace DataStorage {
namespace BlendFactory {

// The blends exist for 8-bit, 16-bit and float samples.
constexpr bool isBlendType(ChannelType t) { return t <= ChannelType_UInt8 && t >= ChannelType_Float; }

// Codes -1, -2, -3 at positions 0, 1, 2, and back.
constexpr ChannelType codeAt(size_t i) { return ChannelType(-1 - int(i)); }
constexpr size_t positionOf(ChannelType t) { return size_t(-1 - t); }

} // namespace BlendFactory
} // namespace DataStorage
} // namespace Vorla
