#pragma once
// The program's watch on the host process that started it. The host owns the
// channel (the shared file and its two semaphore names) and removes it at the
// end of a run; a host that is killed cannot, and the program would compute
// on for nobody. The program learns of its host's death at once (the system
// sends SIGTERM when its parent ends) and at every wake-up of the channel,
// and then removes the channel itself and ends.

#include <cstdint>

namespace Vorla::Glue {

// First thing in child mode: the end of the parent process sends SIGTERM.
void watchParentDeath();

// Once the channel header has named the host, after watchParentDeath (else
// nothing): remembers the names to remove (the file at sharedName and its
// semaphores), makes every wake-up check that the host is still the parent,
// and ends the program at once, removing the channel, when it no longer is
// (the host died before the watch began).
void watchHost(const char* sharedName, int32_t hostPid);

// True once the watched host is no longer this process's parent.
// Safe inside a signal handler.
bool hostGone();

// Removes the shared file and both semaphore names of the watched channel.
// Safe inside a signal handler; does nothing before watchHost.
void removeChannelLeftovers();

// Ends the program because its host has gone: the channel goes, status 1.
[[noreturn]] void endForGoneHost();

} // namespace Vorla::Glue
