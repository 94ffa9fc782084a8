// The program's main with a stub filter entry (every selector succeeds and
// leaves the data word alone), so that the slave loop is tested without the
// filter's host calls. With STUB_CHILD_NO_ENTRY set nothing is registered, as
// in a program that forgot its entry.

#include "gui/KernelServices.h"
#include "hostbridge/FilterEntry.h"
#include "hostbridge/GlueMain.h"

#include <cstdlib>

namespace {

void stubEntry(int16, FilterRecord*, intptr_t*, int16* result)
{
    if (result)
        *result = 0;
}

} // namespace

int main(int argc, char** argv)
{
    Vorla::GUI::installKernelServices();
    if (!std::getenv("STUB_CHILD_NO_ENTRY"))
        registerFilterEntry(&stubEntry);
    return GlueMain(argc, argv);
}
