/*
 * Makes a masked blend from four run-time type codes; the mask has a type of its own, so make
 * takes it as a fourth compile-time argument beside destination and sources.
 */
#include "datastorage/DataProcessingIpol3.h"

#include "datastorage/BlendFactory.h"

namespace Vorla {
namespace DataStorage {

namespace {

struct Members {
    template <ChannelType Out, ChannelType Src1, ChannelType Src2, ChannelType Mask>
    static BaseDataProcessing* make()
    {
        return new DataProcessing_ipol3<Out, Src1, Src2, Mask>();
    }
};

} // namespace

BaseDataProcessing::ptr_t createIpol3(ChannelType out, ChannelType src1, ChannelType src2, ChannelType mask)
{
    return BlendFactory::create<Members>(out, src1, src2, mask);
}

} // namespace DataStorage
} // namespace Vorla
