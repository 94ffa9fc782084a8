#pragma once
// The host document's colour profile: the embedded one when it fits the
// document's colour model and is not one of the sRGB family or the
// program's own virtual profiles; otherwise the user's working profile of
// that model. An RGB document without a profile has none. Decided once per
// process and kept until process exit.

#include "cmm/Profile.h"

// May be null.
Vorla::CMM::cProfile::ptr_t hostColorProfile();
// Releases the cached profile; registered for process exit. A later
// hostColorProfile call is a programming error.
void releaseHostColorProfile();
