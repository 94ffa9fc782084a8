/*
 * Makes a layered blend from four run-time type codes, although the blend itself has six
 * arguments: the colour and alpha of a layer share one type and so one code.
 */
#include "datastorage/DataProcessingIpol5.h"

#include "datastorage/BlendFactory.h"

namespace Vorla {
namespace DataStorage {

namespace {

struct Members {
    template <ChannelType Out, ChannelType Layer1, ChannelType Layer2, ChannelType Mask>
    static BaseDataProcessing* make()
    {
        return new DataProcessing_ipol5<Out, Layer1, Layer2, Mask>();
    }
};

} // namespace

BaseDataProcessing::ptr_t createIpol5(ChannelType out, ChannelType layer1, ChannelType layer2, ChannelType mask)
{
    return BlendFactory::create<Members>(out, layer1, layer2, mask);
}

} // namespace DataStorage
} // namespace Vorla
