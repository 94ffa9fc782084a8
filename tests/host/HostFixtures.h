#pragma once
// Small generated documents and runs of the stand-in program.

#include "host/HostImage.h"
#include "support/ChildProcess.h"

#include <string>
#include <vector>

namespace hosttest {

// A w x h document whose samples run through the whole range, the extremes
// included, and differ from plane to plane.
host::HostImage patternImage(host::ColorModel model, int depth, bool alpha, int w = 83, int h = 45);

// A fresh folder under the test's own root.
std::string scratchDir();

// Runs the stand-in with CALMORA_TEST_FILTER set to filterMode; the result
// holds its output and error together.
TestSupport::RunResult runStandIn(const std::string& filterMode, const std::vector<std::string>& args);
// The shell command runStandIn runs.
std::string standInCommand(const std::string& filterMode, const std::vector<std::string>& args);
// Runs a shell command, its standard error joined to its output.
TestSupport::RunResult runCommand(const std::string& shellCommand);

}  // namespace hosttest
