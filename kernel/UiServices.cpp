/*
 * Keeps one process-wide copy of the entry points, which each set call replaces whole.
 */
#include "kernel/UiServices.h"

namespace Vorla {

namespace {
UiServices& slot()
{
    static UiServices services;
    return services;
}
} // namespace

void setUiServices(const UiServices& services)
{
    slot() = services;
}

const UiServices& uiServices()
{
    return slot();
}

} // namespace Vorla
