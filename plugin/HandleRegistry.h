#pragma once
// The host objects the plug-in has handed to the child during a run. A value
// the child sends back is used with the host's procs and suites only when it
// is one of these, of the kind the call takes: anything else would be a wild
// pointer in the host's process.

#include <cstdint>

namespace Vorla::Thunk {

void rememberHandle(uint64_t handle); // null is never remembered
void forgetHandle(uint64_t handle);
bool knownHandle(uint64_t handle);

// Objects of the host's suites.
enum class HostObject { Descriptor, Reference, ZString, PluginRef };
void rememberObject(HostObject kind, uint64_t value); // null is never remembered
void forgetObject(HostObject kind, uint64_t value);
bool knownObject(HostObject kind, uint64_t value);

void clearHandles(); // at the end of a run: handles and objects

} // namespace Vorla::Thunk
