#pragma once
// The program the plug-in starts for every run: found in the application
// bundle that encloses the plug-in bundle, started with posix_spawn, watched
// with waitpid and stopped (and reaped) at the end of the run.

#include <optional>
#include <string>
#include <sys/types.h>

#include "platform/Bundle.h"

namespace Vorla::Thunk {

// The plug-in's own bundle (found from this code's module, accepted only
// with the plug-in's identifier).
std::optional<Vorla::Platform::Bundle> ownBundle();
// The enclosing application bundle: three components above the plug-in
// bundle. Throws std::runtime_error when the plug-in bundle is not found.
std::string GetChildBundleUrl();
// Contents/MacOS/<CFBundleExecutable> of that bundle; empty when it names none.
std::string childName();

// A started child. pid 0: none.
struct ChildHandle {
    pid_t pid = 0;
    bool reaped = false; // its exit was collected: never signal it again
    int status = 0;
};

// Starts the child if none runs for this run; true when a child runs.
// Throws "Main module '<path>' not found!" when the program file is missing.
bool initChild();
// Stops the child when it still runs, reaps it, and forgets it in any case.
void doneChild();
bool isChildRunning();
pid_t childPid();
// When the run's child ended on its own (not stopped by doneChild): which
// process it was and how it ended, for the host's error text. Empty while it
// runs, after a stop, and before any child.
std::string childEndText();
// The text for a child that ended with this waitpid status.
std::string describeChildEnd(pid_t pid, int status);

ChildHandle startProcess(const std::string& path, int count, const char* const* args);
// waitpid(WNOHANG): an ended child is reaped and reported as not running.
bool isProcessRunning(ChildHandle& handle);
void terminateProcess(const ChildHandle& handle);

} // namespace Vorla::Thunk
