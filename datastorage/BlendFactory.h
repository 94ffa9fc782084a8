#pragma once
// What the blend factories share: one member per combination of the codes
// -1, -2, -3, made from a table, and the critical line for other codes.
// Included by the factories' sources only.

#include "datastorage/BaseDataProcessing.h"
#include "datastorage/ChannelType.h"
#include "datastorage/DsLog.h"

#include <array>
#include <cstddef>
#include <utility>

namespace Vorla {
namespace DataStorage {
namespace BlendFactory {

// The blends exist for 8-bit, 16-bit and float samples.
constexpr bool isBlendType(ChannelType t) { return t <= ChannelType_UInt8 && t >= ChannelType_Float; }

// Codes -1, -2, -3 at positions 0, 1, 2, and back.
constexpr ChannelType codeAt(size_t i) { return ChannelType(-1 - int(i)); }
constexpr size_t positionOf(ChannelType t) { return size_t(-1 - t); }

using Maker = BaseDataProcessing* (*)();

// M::make<A, B, C> or M::make<A, B, C, D> news the member of those codes.
template <class M, size_t... I>
constexpr std::array<Maker, sizeof...(I)> makers3(std::index_sequence<I...>)
{
    return {{&M::template make<codeAt(I / 9), codeAt(I / 3 % 3), codeAt(I % 3)>...}};
}
template <class M, size_t... I>
constexpr std::array<Maker, sizeof...(I)> makers4(std::index_sequence<I...>)
{
    return {{&M::template make<codeAt(I / 27), codeAt(I / 9 % 3), codeAt(I / 3 % 3), codeAt(I % 3)>...}};
}

// Logs "( out, in1, in2 ) unsupported parameters type" (a fourth code is
// not printed) and gives false when a code is not a blend type.
inline bool supported(ChannelType out, ChannelType in1, ChannelType in2, ChannelType in3 = ChannelType_UInt8)
{
    if (isBlendType(out) && isBlendType(in1) && isBlendType(in2) && isBlendType(in3))
        return true;
    qCCritical(dsLogCategory(), "( %d, %d, %d ) unsupported parameters type\n", int(out), int(in1), int(in2));
    return false;
}

// A new member for three codes, its one reference taken for the caller, or
// null for unsupported codes.
template <class M>
BaseDataProcessing::ptr_t create(ChannelType out, ChannelType in1, ChannelType in2)
{
    static constexpr std::array<Maker, 27> table = makers3<M>(std::make_index_sequence<27>());
    if (!supported(out, in1, in2))
        return nullptr;
    return BaseDataProcessing::ptr_t(table[positionOf(out) * 9 + positionOf(in1) * 3 + positionOf(in2)]());
}

// The same for four codes.
template <class M>
BaseDataProcessing::ptr_t create(ChannelType out, ChannelType in1, ChannelType in2, ChannelType in3)
{
    static constexpr std::array<Maker, 81> table = makers4<M>(std::make_index_sequence<81>());
    if (!supported(out, in1, in2, in3))
        return nullptr;
    return BaseDataProcessing::ptr_t(
        table[positionOf(out) * 27 + positionOf(in1) * 9 + positionOf(in2) * 3 + positionOf(in3)]());
}

} // namespace BlendFactory
} // namespace DataStorage
} // namespace Vorla
