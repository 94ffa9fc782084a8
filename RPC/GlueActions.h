#pragma once
// The host's action suites (descriptor, control, reference) as the child
// offers them: every supported proc forwards its call as one request and
// copies the plug-in's answer to the caller. Descriptors, references and
// ZStrings stay in the host; the child passes their 64-bit values. A proc
// without a forwarding form ends the process with the assertion line, so a
// filter relying on it fails visibly. Main thread only.

#include "platform/PISuites.h"

PSActionDescriptorProcs* emulatedActionDescriptorProcs();
PSActionControlProcs* emulatedActionControlProcs();
PSActionReferenceProcs* emulatedActionReferenceProcs();
