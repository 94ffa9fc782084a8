/*
 * Makes a two-source blend from type codes known only at run time: BlendFactory gets a template
 * whose make creates the class for three compile-time types.
 */
#include "datastorage/DataProcessingIpol.h"

#include "datastorage/BlendFactory.h"

namespace Vorla {
namespace DataStorage {

namespace {

struct Members {
    template <ChannelType Out, ChannelType Src1, ChannelType Src2>
    static BaseDataProcessing* make()
    {
        return new DataProcessing_ipol<Out, Src1, Src2>();
    }
};

} // namespace

BaseDataProcessing::ptr_t createIpol(ChannelType out, ChannelType src1, ChannelType src2)
{
    return BlendFactory::create<Members>(out, src1, src2);
}

} // namespace DataStorage
} // namespace Vorla
