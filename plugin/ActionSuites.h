#pragma once
// Requests for the host's suites: the child acquires and releases suites by
// name through the plug-in, which keeps a process-wide table of what it
// acquired, and each call of a suite function is performed with the host's
// real suite. SuspendHistory hands the host Dummy_SuspendHistory, which
// serves the child's requests in a nested loop while the child does the
// callback's work.

#include "platform/PISuites.h"

#include <cstdint>

namespace Vorla::Thunk {

void registerActionSuiteRequests();

// How many times the child holds a suite (0: not in the table).
int32_t suiteAcquireCount(const char* name, int32_t version);

} // namespace Vorla::Thunk

extern "C" SPErr Dummy_SuspendHistory(void* parameter);
