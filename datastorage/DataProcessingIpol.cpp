#include "datastorage/DataProcessingIpol.h"

#include "datastorage/DsLog.h"

#include <array>
#include <utility>

namespace Vorla {
namespace DataStorage {

namespace {

using Maker = BaseDataProcessing* (*)();

template <ChannelType Out, ChannelType Src1, ChannelType Src2>
BaseDataProcessing* make()
{
    return new DataProcessing_ipol<Out, Src1, Src2>();
}

// Codes -1, -2, -3 at positions 0, 1, 2.
constexpr ChannelType codeAt(size_t i) { return ChannelType(-1 - int(i)); }

template <size_t... I>
constexpr std::array<Maker, sizeof...(I)> makers(std::index_sequence<I...>)
{
    return {{&make<codeAt(I / 9), codeAt(I / 3 % 3), codeAt(I % 3)>...}};
}

constexpr std::array<Maker, 27> kMakers = makers(std::make_index_sequence<27>());

bool isBlendType(ChannelType t) { return t <= ChannelType_UInt8 && t >= ChannelType_Float; }

} // namespace

BaseDataProcessing::ptr_t createIpol(ChannelType out, ChannelType src1, ChannelType src2)
{
    if (!isBlendType(out) || !isBlendType(src1) || !isBlendType(src2)) {
        qCCritical(dsLogCategory(), "( %d, %d, %d ) unsupported parameters type\n", int(out), int(src1), int(src2));
        return nullptr;
    }
    const size_t index = size_t(-1 - out) * 9 + size_t(-1 - src1) * 3 + size_t(-1 - src2);
    return BaseDataProcessing::ptr_t(kMakers[index]());
}

} // namespace DataStorage
} // namespace Vorla
