#pragma once
// The stand-in's memory handles. Handles are registered, so that a plug-in
// that passes a stale or made-up handle gets a neutral answer instead of a
// crash.

#include "platform/PIFilter.h"

#include <string>

namespace host {

struct HandleStats {
    int created = 0;
    int disposed = 0;
    int live = 0;
};

HandleProcs* handleProcs();
Handle newHandle(const std::string& bytes);
bool isHandle(Handle h);
std::string handleBytes(Handle h);     // empty for an unknown handle
void disposeHandle(Handle h);
HandleStats handleStats();
// Frees every handle still alive; returns how many there were.
int disposeAllHandles();

}  // namespace host
