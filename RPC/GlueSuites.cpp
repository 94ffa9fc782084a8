/*
 * Serves the suites a filter can acquire through the basic suite. An acquire first looks for a
 * local table with the exact name and version, and only then tells the host, whose result is
 * returned to the filter. The procs in the tables either work inside this process, as the memory
 * and string ones do, or send a message and wait for the matching reply. The tables are static, so
 * a pointer handed out stays valid until the process ends.
 */
#include "RPC/GlueSuites.h"

#include "RPC/GlueAPI.h"
#include "RPC/GlueActions.h"
#include "RPC/GlueHandles.h"
#include "RPC/RpcCodes.h"
#include "RPC/RpcLog.h"
#include "RPC/RpcSlaveBroker.h"
#include "RPC/SuiteMsgs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr SPErr SuiteNotFound = 0x53214664; // 'S!Fd'

// An 8-byte reply with the 32-bit result at +4.
int32_t resultReply()
{
    SuiteWordMsg reply;
    RpcSlaveBroker::load_message(&reply);
    return reply.value;
}

// Acquire and release share one message and one reply code and differ only in the flag. A name of
// 256 or more characters fills the field and leaves no terminating zero.
SPErr suiteRequest(bool acquire, const char* name, int32 version)
{
    SuiteAcquireMsg r;
    r.acquire = acquire ? 1 : 0;
    if (name) // at most 256 characters, zero-padded
        std::memcpy(r.name, name, std::min(std::strlen(name), sizeof r.name));
    r.version = version;
    RpcSlaveBroker::send_msg(S2M_AcquireOrReleaseSuite, &r);
    SLAVE_ASSERT(RpcSlaveBroker::message_code() == M2S_AcquireOrReleaseSuiteReply, "glueSPAcquireSuite",
                 "message_code() == M2S_AcquireOrReleaseSuiteReply");
    return resultReply();
}

// Handle suite.
void setLock(Handle h, Boolean lock, Ptr* address, Boolean* oldLock)
{
    log_trace("> glueLockPiHandle2 h:%p", static_cast<void*>(h));
    // The old state has to be read before the lock changes, or the caller could not restore it.
    if (oldLock)
        *oldLock = isLockedHandle(h);
    if (lock) {
        Ptr p = glueLockPIHandle(h, false);
        if (address)
            *address = p;
    } else {
        // Unlocking leaves *address as it was, so a caller must not expect a pointer from it.
        glueUnlockPIHandle(h);
    }
}
void disposeRegular(Handle h) { HandleProcsGlue::glueDisposeRegularHandlePIHandle(h); }
void recoverSpace2(int32)
{
    log_trace(" *** [PSHandleSuite2] %s - NOT IMPLEMENTED YET ***", "glueRecoverSpace2");
    SLAVE_ASSERT(false, "glueRecoverSpace2", "false");
}

// UI hooks and ZString.
SPErr getPluginName(SPPluginRef plugin, ASZString* name)
{
    SuiteObjectMsg m;
    m.object = reinterpret_cast<uintptr_t>(plugin);
    RpcSlaveBroker::send_msg(S2M_UIHooksSuite_GetPluginName, &m);
    SLAVE_ASSERT(RpcSlaveBroker::message_code() == M2S_UIHooksSuite_GetPluginNameReply, "glueGetPluginName",
                 "message_code() == M2S_UIHooksSuite_GetPluginNameReply");
    SuiteObjectReplyMsg reply;
    RpcSlaveBroker::load_message(&reply);
    // The name is stored even when the result reports an error, so the caller has to check the
    // result first. The value is an opaque reference that the filter later hands to
    // releaseZString.
    if (name)
        *name = reinterpret_cast<ASZString>(static_cast<uintptr_t>(reply.object));
    return reply.result;
}

// Sends the reference back as the same number getPluginName received; nothing is freed in this
// process.
ASErr releaseZString(ASZString zstring)
{
    SuiteObjectMsg m;
    m.object = reinterpret_cast<uintptr_t>(zstring);
    RpcSlaveBroker::send_msg(S2M_ASZStringSuite_Release, &m);
    SLAVE_ASSERT(RpcSlaveBroker::message_code() == M2S_ASZStringSuite_ReleaseReply, "glueRelease",
                 "message_code() == M2S_ASZStringSuite_ReleaseReply");
    return resultReply();
}

// The basic suite's local procs.
SPBoolean isEqual(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }
// On failure *block stays unwritten. For a size of 0 malloc may return null, which is reported as
// a failure too.
SPErr allocateBlock(size_t size, void** block)
{
    void* p = std::malloc(size);
    if (!p)
        return -148;
    *block = p;
    return 0;
}
// The block must come from allocateBlock or reallocateBlock, which use the same C heap. Null is
// accepted, since free ignores it.
SPErr freeBlock(void* block)
{
    std::free(block);
    return 0;
}
// After a success the old pointer must no longer be used, even if the block did not move. When a
// non-zero size cannot be met, the old block stays valid and still belongs to the caller.
SPErr reallocateBlock(void* block, size_t size, void** newBlock)
{
    void* p = std::realloc(block, size);
    if (!p)
        return -148;
    *newBlock = p;
    return 0;
}
// It has no return statement, so it relies on notImplemented not coming back.
SPErr undefined() { Vorla::Glue::notImplemented("glueSPUndefined"); }

// Procs are matched by position here and in the tables below, so their order must follow the suite
// declarations.
PSHandleSuite2 handleSuite{&glueNewPIHandle, &glueDisposePIHandle, &disposeRegular, &setLock,
                           &glueGetPIHandleSize, &glueSetPIHandleSize, &recoverSpace2};
// Only getPluginName is supplied; the member before it is just value-initialised. The ZString
// table below is built the same way.
PSUIHooksSuite1 uiHooksSuite{{}, &getPluginName};
ASZStringSuite1 zstringSuite{{}, &releaseZString};
SPBasicSuite basicSuite{&glueSPAcquireSuite, &glueSPReleaseSuite, &isEqual, &allocateBlock,
                        &freeBlock, &reallocateBlock, &undefined};

} // namespace

// The version must match exactly: a known name with a version one higher gets SuiteNotFound, and
// the host is not asked.
SPErr glueSPAcquireSuite(const char* name, int32 version, const void** suite)
{
    log_trace("glueSPAcquireSuite. name:%s version:%ld", name ? name : "", long(version));
    const void* table = nullptr;
    if (name) {
        if (std::strcmp(name, kPSActionDescriptorSuite) == 0 && version == kPSActionDescriptorSuiteVersion)
            table = emulatedActionDescriptorProcs();
        else if (std::strcmp(name, kPSActionControlSuite) == 0 && version == kPSActionControlSuiteVersion)
            table = emulatedActionControlProcs();
        else if (std::strcmp(name, kPSActionReferenceSuite) == 0 && version == kPSActionReferenceSuiteVersion)
            table = emulatedActionReferenceProcs();
        else if (std::strcmp(name, kPSHandleSuite) == 0 && version == kPSHandleSuiteVersion)
            table = &handleSuite;
        else if (std::strcmp(name, kPSUIHooksSuite) == 0 && version == kPSUIHooksSuiteVersion)
            table = &uiHooksSuite;
        else if (std::strcmp(name, kASZStringSuite) == 0 && version == kASZStringSuiteVersion)
            table = &zstringSuite;
    }
    if (!table)
        return SuiteNotFound;
    // The table is stored before the host answers, so only the return value tells whether the
    // acquire succeeded. A null suite is allowed and still sends the request.
    if (suite)
        *suite = table;
    return suiteRequest(true, name, version);
}

// No use count is kept here and the name is not checked against the local tables, so each release
// goes to the host, which decides the result.
SPErr glueSPReleaseSuite(const char* name, int32 version)
{
    log_trace("glueSPAcquireRelease. name:%s version:%ld", name ? name : "", long(version));
    return suiteRequest(false, name, version);
}

SPBasicSuite* emulatedBasicSuite() { return &basicSuite; }
