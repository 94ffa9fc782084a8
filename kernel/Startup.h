#pragma once

// Start-up services of the program's entry, used in this order: the
// informational switches, the shared application object, and the notice
// shown when the program is started by hand.

// Answers "--version", "--locations" and "--qt" on standard output (true:
// the process ends now with status 0); takes "--console" out of the
// arguments and goes on. A switch found is moved behind the new count.
bool parseCommandLine(int& argc, char**& argv);

// Shows the notice that the program belongs in the host's plug-ins folder
// and returns when it is closed. Without a display the notice goes through
// the alert sink (standard error and the system log).
void showPluginInstallNotice(int argc, char** argv);

// Creates the shared application object and, with a display, installs the
// program's alert presenter (kernel/AlertPresenter.h); returns the object's
// class name.
const char* initCocoaApplication();
