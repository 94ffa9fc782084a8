#pragma once
// The program's one alert presenter. Every alert (platform/Alert.h) goes to
// standard error and the logs; with a display the user also sees it in the
// program's message box (Vorla::uiServices().messageBox, a plain QMessageBox
// when none is handed in) over the program's largest window.
//
// The box is shown on the GUI thread. An alert raised on another thread is
// queued to the GUI thread, and the raising thread goes on at once: it never
// waits for the GUI thread, which may itself be waiting for that thread.
// Without an application object, or with an off-screen platform, the alert
// stays a log line.

namespace Vorla {

// A display to show boxes on: DISPLAY or WAYLAND_DISPLAY set, and no
// off-screen platform (QT_QPA_PLATFORM "offscreen" or "minimal") asked for.
bool displayAvailable();

// Installs the presenter, once per process, when a display is available.
// Call on the thread that will run the application object (the main
// thread). Returns whether the presenter is installed.
bool installAlertPresenter();

} // namespace Vorla
