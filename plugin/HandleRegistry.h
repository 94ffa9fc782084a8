#pragma once
// The host handles the plug-in has handed to the child during a run. A value
// the child sends back is used with the host's procs only when it is one of
// these: anything else would be a wild pointer in the host's process.

#include <cstdint>

namespace Vorla::Thunk {

void rememberHandle(uint64_t handle); // null is never remembered
void forgetHandle(uint64_t handle);
bool knownHandle(uint64_t handle);
void clearHandles();                  // at the end of a run

} // namespace Vorla::Thunk
