#pragma once
#include "host/HostOptions.h"

namespace host {

// Runs the selectors the options ask for; returns the program's exit status:
// 0 when every selector returned 0, 1 when one failed, 2 when the run could
// not start (module, image or descriptor file).
int runHost(const Options& options);

}  // namespace host
