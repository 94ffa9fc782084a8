/*
 * Forwards the filter's resource and property calls to the plug-in and supplies the callback
 * tables for resources, image services and channel ports. Each forwarded call fills a message,
 * sends it through the slave broker and takes its result from the reply before returning, so the
 * filter sees an ordinary synchronous call. Handles cross as plain numbers and are not
 * dereferenced here. The image service and channel port entries all end in notImplemented.
 */
#include "RPC/GlueResources.h"

#include "RPC/GlueAPI.h"
#include "RPC/RpcCodes.h"
#include "RPC/RpcLog.h"
#include "RPC/RpcSlaveBroker.h"
#include "RPC/ServiceMsgs.h"

namespace {

// Widened to 64 bits so that the message field has one size whatever the pointer width of the
// build.
uint64_t value(Handle h) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(h)); }

using Vorla::Glue::int32Reply;

// Shared by get and delete, whose requests differ only in the code. The index is passed on
// unchecked, and the caller has to check for the reply its own request expects.
void sendResource(int32_t code, ResType type, int16 index)
{
    ResourceMsg m;
    m.type = type;
    m.index = index;
    RpcSlaveBroker::send_msg(code, &m);
}

// The generated bodies have no return statement, so notImplemented must not come back to them.
// #proc turns the proc's name into the text handed to it.
#define GLUE_NOT_SERVED(proc, ...)                                                                     \
    OSErr proc(__VA_ARGS__) { Vorla::Glue::notImplemented(#proc); }

GLUE_NOT_SERVED(glueInterpolate1D, PSImagePlane*, PSImagePlane*, PIRect*, Fixed*, int16)
GLUE_NOT_SERVED(glueInterpolate2D, PSImagePlane*, PSImagePlane*, PIRect*, Fixed*, int16)
GLUE_NOT_SERVED(glueInterpolate1DMulti, PSImageMultiPlane*, PSImageMultiPlane*, PIRect*, Fixed*, int16)
GLUE_NOT_SERVED(glueInterpolate2DMulti, PSImageMultiPlane*, PSImageMultiPlane*, PIRect*, Fixed*, int16)
GLUE_NOT_SERVED(glueInterpolate1DMulti32, PSImageMultiPlane*, PSImageMultiPlane*, VRect*, int32*, int16)
GLUE_NOT_SERVED(glueInterpolate2DMulti32, PSImageMultiPlane*, PSImageMultiPlane*, VRect*, int32*, int16)
GLUE_NOT_SERVED(glueReadPixels, ChannelReadPort, const PSScaling*, const VRect*, const PixelMemoryDesc*, VRect*)
GLUE_NOT_SERVED(glueWriteBasePixels, ChannelWritePort, const VRect*, const PixelMemoryDesc*)
GLUE_NOT_SERVED(glueReadPortForWritePort, ChannelReadPort*, ChannelWritePort)

} // namespace

int16 glueCountPIResources(ResType type)
{
    ValueMsg m;
    m.value = int32_t(type);
    RpcSlaveBroker::send_msg(S2M_CountPIResources, &m);
    // The 32-bit reply is narrowed to the 16 bits of the callback's signature, so a count above
    // 32767 would not survive.
    int16 count = static_cast<int16>(int32Reply("glueCountPIResources"));
    log_trace("glueCountPIResources( %s ) -> %d", fourCharCodeString(type).c_str(), int(count));
    return count;
}

Handle glueGetPIResource(ResType type, int16 index)
{
    sendResource(S2M_GetPIResource, type, index);
    SLAVE_ASSERT(RpcSlaveBroker::message_code() == M2S_Handle, "glueGetPIResource", "message_code() == M2S_Handle");
    HandleMsg reply;
    RpcSlaveBroker::load_message(&reply);
    // The number becomes a handle again without a look at what it refers to. A zero in the reply
    // reaches the filter as a null handle.
    Handle h = reinterpret_cast<Handle>(static_cast<uintptr_t>(reply.handle));
    log_trace("glueGetPIResource( %s, %d ) -> %p", fourCharCodeString(type).c_str(), int(index),
              static_cast<void*>(h));
    return h;
}

void glueDeletePIResource(ResType type, int16 index)
{
    sendResource(S2M_DeletePIResource, type, index);
    // The proc returns nothing, so the filter gets no error code. Waiting for the empty reply
    // still keeps requests and answers in step.
    SLAVE_ASSERT(RpcSlaveBroker::message_code() == M2S_Void, "glueDeletePIResource", "message_code() == M2S_Void");
    log_trace("glueDeletePIResource( %s, %d )", fourCharCodeString(type).c_str(), int(index));
}

OSErr glueAddPIResource(ResType type, Handle data)
{
    AddResourceMsg m;
    // Only the handle's number is sent, not the bytes behind it.
    m.handle = value(data);
    m.type = type;
    RpcSlaveBroker::send_msg(S2M_AddPIResource, &m);
    OSErr result = static_cast<OSErr>(int32Reply("glueAddPIResource"));
    log_trace("glueAddPIResource( %s, %p ) -> %d", fourCharCodeString(type).c_str(), static_cast<void*>(data),
              int(result));
    return result;
}

OSErr glueSetProperty(PIType signature, PIType key, int32 index, intptr_t simpleProperty, Handle complexProperty)
{
    PropertyMsg m;
    m.signature = signature;
    m.key = key;
    m.index = index;
    // With a 64-bit intptr_t, a value of 0x100000002 arrives as 2.
    m.simple = static_cast<int32_t>(simpleProperty); // the low 32 bits
    m.complex = value(complexProperty);
    RpcSlaveBroker::send_msg(S2M_SetProperty, &m);
    return static_cast<OSErr>(int32Reply("glueSetProperty"));
}

ResourceProcs* emulatedResourceProcs()
{
    // Built on the first call and then shared: each caller gets the same table, which lasts until
    // the process ends. The procs are matched by position, so their order must follow the
    // structure's declaration.
    static ResourceProcs procs{kCurrentResourceProcsVersion, kCurrentResourceProcsCount, &glueCountPIResources,
                               &glueGetPIResource, &glueDeletePIResource, &glueAddPIResource};
    return &procs;
}

ImageServicesProcs* emulatedImageServicesProcs()
{
    // Filling these slots with stubs means that a filter calling one gets a report naming the proc
    // instead of jumping through a null pointer.
    static ImageServicesProcs procs{kCurrentImageServicesProcsVersion,
                                    kCurrentImageServicesProcsCount,
                                    &glueInterpolate1D,
                                    &glueInterpolate2D,
                                    &glueInterpolate1DMulti,
                                    &glueInterpolate2DMulti,
                                    &glueInterpolate1DMulti32,
                                    &glueInterpolate2DMulti32};
    return &procs;
}

ChannelPortProcs* emulatedChannelPortProcs()
{
    static ChannelPortProcs procs{kCurrentChannelPortProcsVersion, kCurrentChannelPortProcsCount, &glueReadPixels,
                                  &glueWriteBasePixels, &glueReadPortForWritePort};
    return &procs;
}
