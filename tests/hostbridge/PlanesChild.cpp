// A child program built from the same libraries as Calmora, whose filter
// entry loads every plane of the host document and stores it back.

#include "datastorage/DataChannel.h"
#include "gui/KernelServices.h"
#include "hostbridge/FilterEntry.h"
#include "hostbridge/GlueMain.h"
#include "hostbridge/HostCalls.h"
#include "hostbridge/HostPlanes.h"

using namespace Vorla::DataStorage;

namespace {

void planesEntry(int16 selector, FilterRecord* record, intptr_t*, int16* result)
{
    *result = 0;
    if (selector != kFilterSelectorStart)
        return;
    setCurrentFilterRecord(record);
    const PixelFormat format = hostPixelFormat(false);
    if (format.pixelSize == 0) {
        *result = -1;
        return;
    }
    const uint32_t mask = format.channelMask();
    for (int id = 1; id < 32; ++id) {
        if (!(mask & (1u << id)))
            continue;
        DataChannel channel(ISize(1, 1), format.entries[0].type);
        if (!loadPlane(&channel, id, hostImageRect()) || !putChannel(&channel, id, hostImageRect())) {
            *result = -2;
            return;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    Vorla::GUI::installKernelServices();
    registerFilterEntry(&planesEntry);
    return GlueMain(argc, argv);
}
