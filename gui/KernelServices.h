#pragma once

namespace Vorla::GUI {

// Hands the style set-up and the program's message box to the application
// object (Vorla::UiServices). Call once before an application object is
// created; the program's entry and the tests that build one do.
void installKernelServices();

} // namespace Vorla::GUI
