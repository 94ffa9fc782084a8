#include "datastorage/DataProcessingIpol3.h"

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

template <ChannelType Out, ChannelType Src1, ChannelType Src2, ChannelType Mask>
BaseDataProcessing* make()
{
    return new DataProcessing_ipol3<Out, Src1, Src2, Mask>();
}

template <size_t... I>
constexpr std::array<Maker, sizeof...(I)> makers(std::index_sequence<I...>)
{
    return {{&make<codeAt(I / 27), codeAt(I / 9 % 3), codeAt(I / 3 % 3), codeAt(I % 3)>...}};
}

constexpr std::array<Maker, 81> kMakers = makers(std::make_index_sequence<81>());

} // namespace

BaseDataProcessing::ptr_t createIpol3(ChannelType out, ChannelType src1, ChannelType src2, ChannelType mask)
{
    if (!isBlendType(out) || !isBlendType(src1) || !isBlendType(src2) || !isBlendType(mask)) {
        qCCritical(dsLogCategory(), "( %d, %d, %d ) unsupported parameters type\n", int(out), int(src1), int(src2));
        return nullptr;
    }
    const size_t index =
        positionOf(out) * 27 + positionOf(src1) * 9 + positionOf(src2) * 3 + positionOf(mask);
    return BaseDataProcessing::ptr_t(kMakers[index]());
}

} // namespace DataStorage
} // namespace Vorla
