/*
 * Keeps the process-wide window maker in one function-local static, null until set, shared by
 * setter and getter.
 */
#include "filter/FilterWindow.h"

namespace Vorla {

namespace {
FilterWindowFactory& slot()
{
    static FilterWindowFactory factory = nullptr;
    return factory;
}
} // namespace

FilterWindow::~FilterWindow() = default;

void setFilterWindowFactory(FilterWindowFactory factory)
{
    slot() = factory;
}

FilterWindowFactory filterWindowFactory()
{
    return slot();
}

} // namespace Vorla
