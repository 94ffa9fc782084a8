// The program the plug-in starts for every filter run. It hands the
// program's message box and styles to the kernel, the filter window's maker
// to the filter entry and the filter's entry to the slave loop, makes the GL
// surface format of the image views Qt's default (it must be set before the
// application object exists), then hands the process to GlueMain.

// The host's interface first: its suite tables have members named "slots".
#include "filter/FilterEntry.h"
#include "hostbridge/FilterEntry.h"
#include "hostbridge/GlueMain.h"

#include "app/PluginUI.h"
#include "gpu/OGL.h"
#include "gui/KernelServices.h"

int main(int argc, char** argv)
{
    Vorla::GUI::installKernelServices();
    registerPluginUI();
    registerFilterEntry(&slave_ENTRYPOINT);
    Vorla::GPU::SetDefaultSurfaceFormat();
    return GlueMain(argc, argv);
}
