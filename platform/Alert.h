#pragma once
// The alert sink: where the channel code and the program send texts that a
// user must see. It never blocks on its own: it writes the alert to standard
// error and the system log and hands it to the hooks. A program with a display
// installs a presenter (a modal message box); tests install a capture hook.

#include <functional>
#include <string>

namespace Vorla::Platform {

struct Alert {
    std::string title;
    std::string text;
    std::string button;
};

using AlertHook = std::function<void(const Alert&)>;

void showAlert(const std::string& title, const std::string& text, const std::string& button = "Ok");

// Hooks are process-wide; an empty function removes one. Both return the
// hook they replace.
AlertHook setAlertCaptureHook(AlertHook hook);
AlertHook setAlertPresenter(AlertHook presenter);

} // namespace Vorla::Platform
