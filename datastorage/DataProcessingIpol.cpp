#include "datastorage/DataProcessingIpol.h"

#include "datastorage/BlendFactory.h"
#include "datastorage/DsLog.h"

#include <array>
#include <utility>

namespace Vorla {
namespace DataStorage {

namespace {

using BlendFactory::codeAt;
using BlendFactory::isBlendType;
using BlendFactory::positionOf;

using Maker = BaseDataProcessing* (*)();

template <ChannelType Out, ChannelType Src1, ChannelType Src2>
BaseDataProcessing* make()
{
    return new DataProcessing_ipol<Out, Src1, Src2>();
}

template <size_t... I>
constexpr std::array<Maker, sizeof...(I)> makers(std::index_sequence<I...>)
{
    return {{&make<codeAt(I / 9), codeAt(I / 3 % 3), codeAt(I % 3)>...}};
}

constexpr std::array<Maker, 27> kMakers = makers(std::make_index_sequence<27>());

} // namespace

BaseDataProcessing::ptr_t createIpol(ChannelType out, ChannelType src1, ChannelType src2)
{
    if (!isBlendType(out) || !isBlendType(src1) || !isBlendType(src2)) {
        qCCritical(dsLogCategory(), "( %d, %d, %d ) unsupported parameters type\n", int(out), int(src1), int(src2));
        return nullptr;
    }
    const size_t index = positionOf(out) * 9 + positionOf(src1) * 3 + positionOf(src2);
    return BaseDataProcessing::ptr_t(kMakers[index]());
}

} // namespace DataStorage
} // namespace Vorla
