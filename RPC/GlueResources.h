#pragma once
// The small callback tables of the emulated record beside the handles:
// resources and the property setter go to the plug-in; image services and
// channel ports are not served (a filter calling them gets an error report
// and Vorla::RPC::not_implemented).

#include "platform/PIFilter.h"

int16 glueCountPIResources(ResType type);
Handle glueGetPIResource(ResType type, int16 index);
void glueDeletePIResource(ResType type, int16 index);
OSErr glueAddPIResource(ResType type, Handle data);

OSErr glueSetProperty(PIType signature, PIType key, int32 index, intptr_t simpleProperty, Handle complexProperty);

ResourceProcs* emulatedResourceProcs();
ImageServicesProcs* emulatedImageServicesProcs();
ChannelPortProcs* emulatedChannelPortProcs();
