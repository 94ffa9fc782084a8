#pragma once
// Handles live in the host: the child holds only their opaque values and
// works on a local copy of a handle's bytes while it is locked (the bytes
// come in on the first lock and go back on the last unlock). Buffers are
// local memory.

#include "platform/PIFilter.h"

Handle glueNewPIHandle(int32 size);
void glueDisposePIHandle(Handle handle);
int32 glueGetPIHandleSize(Handle handle);
OSErr glueSetPIHandleSize(Handle handle, int32 size);
Ptr glueLockPIHandle(Handle handle, Boolean moveHigh);
void glueUnlockPIHandle(Handle handle);
namespace HandleProcsGlue {
void glueDisposeRegularHandlePIHandle(Handle handle);
}

// The tables the emulated record carries.
HandleProcs* emulatedHandleProcs();
BufferProcs* emulatedBufferProcs();

bool isLockedHandle(Handle handle);
// Number of locked handles (tests).
int lockedHandleCount();
