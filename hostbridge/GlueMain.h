#pragma once
// The program's entry: its life as the plug-in's child.

#include <string>

// Answers the informational switches, refuses to run without the three
// child-mode arguments (shared file, channel log, program log), prepares the
// logs and runs the slave loop. The result is the exit status.
int GlueMain(int& argc, char**& argv);

// "MacOS X <major>.<minor>.<third> (x86_64)" from the system's release.
std::string systemInfoText();
