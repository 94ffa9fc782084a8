// The program the plug-in starts for every filter run. It hands the
// program's message box and styles to the kernel and the filter's entry to
// the slave loop, makes the GL surface format of the image views Qt's
// default (it must be set before the application object exists), then hands
// the process to GlueMain.

#include "filter/FilterEntry.h"
#include "gpu/OGL.h"
#include "gui/KernelServices.h"
#include "hostbridge/FilterEntry.h"
#include "hostbridge/GlueMain.h"

int main(int argc, char** argv)
{
    Vorla::GUI::installKernelServices();
    registerFilterEntry(&slave_ENTRYPOINT);
    Vorla::GPU::SetDefaultSurfaceFormat();
    return GlueMain(argc, argv);
}
