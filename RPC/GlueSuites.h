#pragma once
// The basic suite the filter asks for suites by name, and the small suites
// it hands out (handle, UI hooks, ZString).

#include "platform/PISuites.h"

SPErr glueSPAcquireSuite(const char* name, int32 version, const void** suite);
SPErr glueSPReleaseSuite(const char* name, int32 version);

// The emulated basic suite (also handed to an automation call).
SPBasicSuite* emulatedBasicSuite();
