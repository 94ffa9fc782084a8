/*
 * Answers the child's requests for the host's handles, resources, properties, colour services and
 * abort test. registerHostServiceRequests ties each request code to a handler without parameters,
 * which loads its own message from the broker, calls the host's proc if there is one, and replies.
 * Handles travel as 64-bit numbers and are noted in the handle registry, which is checked when one
 * comes back, before the host sees it. Where a proc is missing or an argument refused, the child
 * still gets a reply, except that the two memory transfers fail the request.
 */
#include "plugin/HostServices.h"

#include "RPC/RpcCodes.h"
#include "RPC/RpcErrors.h"
#include "RPC/RpcLog.h"
#include "RPC/RpcMasterBroker.h"
#include "RPC/ServiceMsgs.h"
#include "plugin/HandleRegistry.h"
#include "plugin/ProcessSelector.h"
#include "plugin/ThunkState.h"

#include <cstring>

namespace Vorla::Thunk {

namespace {

constexpr int16_t kParamErr = -50;
// The limit is 1073741824 bytes; both size checks use >, so a request for exactly that much still
// goes to the host.
constexpr int64_t kMaxHandleSize = int64_t(1) << 30;

RpcMasterBroker& broker() { return RpcMasterBroker::instance(); }

// The host's record; none while the call is About (its record is smaller).
FilterRecord* hostRecord()
{
    ThunkState& st = thunkState();
    // do_entrypoint resets the record to null when a call ends, so null also covers the time
    // between host calls. The proc tables are looked up through it at each request and not kept.
    return st.aboutCall ? nullptr : st.record;
}

HandleProcs* handleProcs()
{
    FilterRecord* fr = hostRecord();
    return fr ? fr->handleProcs : nullptr;
}

ResourceProcs* resourceProcs()
{
    FilterRecord* fr = hostRecord();
    return fr ? fr->resourceProcs : nullptr;
}

template <class Record>
Record load()
{
    Record r{};
    broker().load_message(&r);
    return r;
}

Handle asHandle(uint64_t value) { return reinterpret_cast<Handle>(static_cast<uintptr_t>(value)); }
uint64_t asValue(const void* handle) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle)); }

void answerVoid() { broker().send_message(M2S_Void, nullptr, 0); }

void answerValue(int32_t code, int32_t value)
{
    ValueMsg msg;
    msg.value = value;
    broker().send_msg(code, &msg);
}

void answerHandle(uint64_t handle)
{
    HandleMsg msg;
    msg.handle = handle;
    broker().send_msg(M2S_Handle, &msg);
}

// A handle value the plug-in never handed out: no host call.
bool refuseUnknown(uint64_t handle, const char* request)
{
    // Null is never in the registry, so a null handle is refused and logged like any unknown one.
    if (knownHandle(handle))
        return false;
    log_always("%s: handle %p was not handed out by the host; not used\n", request,
               reinterpret_cast<void*>(static_cast<uintptr_t>(handle)));
    return true;
}

void progress()
{
    load<ProgressMsg>(); // the program shows its own progress
    answerVoid();
}

void testAbort()
{
    FilterRecord* fr = hostRecord();
    // Without a record or an abortProc the answer is 0, meaning carry on.
    bool abort = fr && fr->abortProc && fr->abortProc();
    answerValue(M2S_Boolean, abort ? 1 : 0);
}

void newHandle()
{
    ValueMsg req = load<ValueMsg>();
    Handle h = nullptr;
    // A size of 0 is passed on to the host; a negative or too large one leaves h null. Null is not
    // entered in the registry, and the child can tell failure from the null handle in the reply.
    if (req.value < 0 || req.value > kMaxHandleSize)
        log_always("newPIHandle( %d ): size refused\n", req.value);
    else if (HandleProcs* procs = handleProcs(); procs && procs->newProc)
        h = procs->newProc(req.value);
    log_trace("newPIHandle( %d ) -> %p\n", req.value, static_cast<void*>(h));
    rememberHandle(asValue(h));
    answerHandle(asValue(h));
}

void disposeHandle()
{
    HandleMsg req = load<HandleMsg>();
    HandleProcs* procs = handleProcs();
    log_trace("disposePIHandle( %p )\n", static_cast<void*>(asHandle(req.handle)));
    if (!refuseUnknown(req.handle, "disposePIHandle") && procs && procs->disposeProc) {
        procs->disposeProc(asHandle(req.handle));
        // Forgotten once disposed, so a second request for the same value is refused instead of
        // reaching the host as a freed handle.
        forgetHandle(req.handle);
    }
    answerVoid();
}

void disposeRegularHandle()
{
    HandleMsg req = load<HandleMsg>();
    HandleProcs* procs = handleProcs();
    log_trace("disposeRegularPIHandle( %p )\n", static_cast<void*>(asHandle(req.handle)));
    // The count is checked before the member is read: a host reporting 7 procs has a table that
    // ends before disposeRegularHandleProc.
    if (!refuseUnknown(req.handle, "disposeRegularPIHandle") && procs && procs->numHandleProcs >= 8 &&
        procs->disposeRegularHandleProc) {
        procs->disposeRegularHandleProc(asHandle(req.handle));
        forgetHandle(req.handle);
    }
    answerVoid();
}

void getHandleSize()
{
    HandleMsg req = load<HandleMsg>();
    HandleProcs* procs = handleProcs();
    int32_t size = 0;
    if (!refuseUnknown(req.handle, "getPIHandleSize") && procs && procs->getSizeProc)
        size = procs->getSizeProc(asHandle(req.handle));
    log_trace("getPIHandleSize( %p ) -> %d\n", static_cast<void*>(asHandle(req.handle)), size);
    answerValue(M2S_Int32, size);
}

void setHandleSize()
{
    SetHandleSizeMsg req = load<SetHandleSizeMsg>();
    HandleProcs* procs = handleProcs();
    // Stays at -50 when the size or handle is refused or the proc is missing. A host's result is
    // cut to 16 bits and sign-extended, so 0xFFCE arrives as -50.
    int32_t result = kParamErr;
    if (req.newSize < 0 || req.newSize > kMaxHandleSize)
        log_always("setPIHandleSize( %p, %d ): size refused\n", static_cast<void*>(asHandle(req.handle)), req.newSize);
    else if (!refuseUnknown(req.handle, "setPIHandleSize") && procs && procs->setSizeProc)
        result = int16_t(procs->setSizeProc(asHandle(req.handle), req.newSize));
    log_trace("setPIHandleSize( %p, %d ) -> %d\n", static_cast<void*>(asHandle(req.handle)), req.newSize, result);
    answerValue(M2S_Int32, result);
}

// Load and store need the handle's bytes; an unknown handle fails the request.
Ptr lockedHandle(const HandleMsg& req, const char* request, int32_t& size)
{
    HandleProcs* procs = handleProcs();
    if (!knownHandle(req.handle) || !procs || !procs->getSizeProc || !procs->lockProc || !procs->unlockProc) {
        log_error("%s: handle %p was not handed out by the host\n", request,
                  static_cast<void*>(asHandle(req.handle)));
        // Must not return: the code below uses procs, which may be null here.
        failRequest(__FILE__, __LINE__);
    }
    size = procs->getSizeProc(asHandle(req.handle));
    // An empty handle is not locked, so callers must unlock only when they get a pointer back.
    if (size <= 0)
        return nullptr;
    return procs->lockProc(asHandle(req.handle), false);
}

void loadHandleMemory()
{
    HandleMsg req = load<HandleMsg>();
    int32_t size = 0;
    Ptr data = lockedHandle(req, "S2M_LoadHandleMemory", size);
    log_trace("send handle %p [%d]\n", static_cast<void*>(asHandle(req.handle)), size);
    if (size <= 0 || !data) {
        answerVoid(); // an empty handle: no stream
        return;
    }
    // The data block is itself the reply. The handle stays locked until the send is done;
    // unlocking earlier would let the host move the memory.
    broker().send_data_block(data, uint32_t(size));
    handleProcs()->unlockProc(asHandle(req.handle));
}

void storeHandleMemory()
{
    HandleMsg req = load<HandleMsg>();
    int32_t size = 0;
    Ptr data = lockedHandle(req, "S2M_StoreHandleMemory", size);
    if (size <= 0 || !data) {
        answerVoid();
        return;
    }
    // Sent only once the handle is locked; M2S_Void takes its place when there is nothing to fill,
    // so the reply code tells the child whether to send. The size is the host's own figure, so a
    // larger transfer needs S2M_SetPIHandleSize first.
    broker().send_message(M2S_ClearToSend, nullptr, 0);
    log_trace("receive handle %p [%d]\n", static_cast<void*>(asHandle(req.handle)), size);
    broker().receive_data_block(data, uint32_t(size));
    handleProcs()->unlockProc(asHandle(req.handle));
    answerVoid();
}

void countResources()
{
    ValueMsg req = load<ValueMsg>();
    ResourceProcs* procs = resourceProcs();
    int32_t count = procs && procs->countProc ? procs->countProc(static_cast<ResType>(uint32_t(req.value))) : 0;
    answerValue(M2S_Int32, count);
}

void getResource()
{
    ResourceMsg req = load<ResourceMsg>();
    ResourceProcs* procs = resourceProcs();
    Handle h = procs && procs->getProc ? procs->getProc(static_cast<ResType>(req.type), req.index) : nullptr;
    // Entered in the registry so that the child may use it in later handle requests, such as
    // loading its bytes.
    rememberHandle(asValue(h));
    answerHandle(asValue(h));
}

void deleteResource()
{
    ResourceMsg req = load<ResourceMsg>();
    if (ResourceProcs* procs = resourceProcs(); procs && procs->deleteProc)
        procs->deleteProc(static_cast<ResType>(req.type), req.index);
    answerVoid();
}

void addResource()
{
    AddResourceMsg req = load<AddResourceMsg>();
    ResourceProcs* procs = resourceProcs();
    int32_t result = kParamErr;
    if (!refuseUnknown(req.handle, "addPIResource") && procs && procs->addProc)
        result = int16_t(procs->addProc(static_cast<ResType>(req.type), asHandle(req.handle)));
    answerValue(M2S_Int32, result);
}

void getProperty()
{
    PropertyMsg req = load<PropertyMsg>();
    FilterRecord* fr = hostRecord();
    intptr_t simple = 0;
    Handle complex = nullptr;
    int16_t result = kParamErr;
    // The older getPropertyObsolete is tried only when the host has no propertyProcs at all; a
    // table without getPropertyProc gives -50.
    if (fr && fr->propertyProcs && fr->propertyProcs->getPropertyProc)
        result = fr->propertyProcs->getPropertyProc(req.signature, req.key, req.index, &simple, &complex);
    else if (fr && !fr->propertyProcs && fr->getPropertyObsolete)
        result = fr->getPropertyObsolete(req.signature, req.key, req.index, &simple, &complex);
    rememberHandle(asValue(complex));
    req.simple = static_cast<int32_t>(simple);
    req.complex = asValue(complex);
    req.result = result;
    broker().send_msg(M2S_PropertyReply, &req);
}

void setProperty()
{
    PropertyMsg req = load<PropertyMsg>();
    FilterRecord* fr = hostRecord();
    int32_t result = kParamErr;
    // A null complex value is let through, as a property may have just a simple value; only a
    // non-null unknown handle is refused.
    if (req.complex && refuseUnknown(req.complex, "setProperty"))
        result = kParamErr;
    else if (fr && fr->propertyProcs && fr->propertyProcs->setPropertyProc)
        result = fr->propertyProcs->setPropertyProc(req.signature, req.key, req.index,
                                                    static_cast<intptr_t>(req.simple), asHandle(req.complex));
    answerValue(M2S_Int32, result);
}

void colorServices()
{
    ColorServicesMsg req = load<ColorServicesMsg>();
    // Set after loading, which would overwrite it. If the host has no colorServices, this error
    // goes back with the components as they came.
    req.result = kParamErr;
    FilterRecord* fr = hostRecord();
    ColorServicesInfo info{};
    info.infoSize = sizeof info;
    info.selector = req.selector;
    info.sourceSpace = req.sourceSpace;
    info.resultSpace = req.resultSpace;
    info.resultGamutInfoValid = false;
    info.resultInGamut = false;
    std::memcpy(info.colorComponents, req.components, sizeof info.colorComponents);
    // info keeps only the address of this point, so it must last until the host call below
    // returns.
    PIPoint point{int16(req.pointV), int16(req.pointH)};
    switch (req.selector) {
    case kColorServicesGetSpecialColor:
        info.selectorParameter.specialColorID = req.specialColor;
        break;
    case kColorServicesSamplePoint:
        info.selectorParameter.globalSamplePoint = &point;
        break;
    case kColorServicesChooseColor:
        info.selectorParameter.pickerPrompt = req.prompt;
        break;
    default:
        break;
    }
    if (fr && fr->colorServices) {
        req.result = fr->colorServices(&info);
        req.resultSpace = info.resultSpace;
        req.gamutValid = info.resultGamutInfoValid;
        req.inGamut = info.resultInGamut;
        // Both copies take their size from the destination, so the two component arrays have to be
        // the same size.
        std::memcpy(req.components, info.colorComponents, sizeof req.components);
    }
    broker().send_msg(M2S_ColorServicesReply, &req);
}

} // namespace

// A new service needs its handler listed here as well, and the handler must load the message type
// that the child sends with that code.
void registerHostServiceRequests()
{
    registerRequestHandler(S2M_Progress, &progress);
    registerRequestHandler(S2M_TestAbort, &testAbort);
    registerRequestHandler(S2M_NewPIHandle, &newHandle);
    registerRequestHandler(S2M_DisposePIHandle, &disposeHandle);
    registerRequestHandler(S2M_DisposeRegularHandlePIHandle, &disposeRegularHandle);
    registerRequestHandler(S2M_GetPIHandleSize, &getHandleSize);
    registerRequestHandler(S2M_SetPIHandleSize, &setHandleSize);
    registerRequestHandler(S2M_LoadHandleMemory, &loadHandleMemory);
    registerRequestHandler(S2M_StoreHandleMemory, &storeHandleMemory);
    registerRequestHandler(S2M_CountPIResources, &countResources);
    registerRequestHandler(S2M_GetPIResource, &getResource);
    registerRequestHandler(S2M_DeletePIResource, &deleteResource);
    registerRequestHandler(S2M_AddPIResource, &addResource);
    registerRequestHandler(S2M_GetProperty, &getProperty);
    registerRequestHandler(S2M_SetProperty, &setProperty);
    registerRequestHandler(S2M_ColorServicesReq, &colorServices);
}

} // namespace Vorla::Thunk
