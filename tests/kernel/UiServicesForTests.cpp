// Tests that build an application object get the program's message box and
// style set-up, as the program's entry installs them.
#include "gui/KernelServices.h"

namespace {
const bool installed = (Vorla::GUI::installKernelServices(), true);
} // namespace
