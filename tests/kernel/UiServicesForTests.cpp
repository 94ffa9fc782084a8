// Tests that build an application object get the program's message box and
// style set-up, as the program's entry installs them.
#include "styles/Style.h"

namespace {
const bool installed = (Vorla::Style::installKernelServices(), true);
} // namespace
