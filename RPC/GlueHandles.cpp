/*
 * Turns the filter's handle calls into requests over RpcSlaveBroker and answers its buffer calls
 * from the local heap. A first lock asks for the size, loads the bytes into a new lockedList entry
 * and returns their address; nested locks only count, and the last unlock stores the bytes back
 * and drops the entry. Resizing and disposing therefore keep lockedList in step with the host. The
 * pseudo handle SPD_CurText takes another path: it stands for the string returned by currentText()
 * and is served without a message.
 */
#include "RPC/GlueHandles.h"

#include "RPC/GlueAPI.h"
#include "RPC/GlueParameters.h"
#include "RPC/RpcCodes.h"
#include "RPC/RpcLog.h"
#include "RPC/RpcSlaveBroker.h"
#include "RPC/ServiceMsgs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <list>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Vorla::Glue::SPD_CurText;
using Vorla::Glue::SPD_ReadedList;
using Vorla::Glue::SPD_WrittenList;

bool isCurText(Handle h) { return reinterpret_cast<uintptr_t>(h) == SPD_CurText; }

// The current text behind SPD_CurText, served locally.
std::string& curText(const char* function)
{
    // Null until glueGetText has run, and again after releaseParameterTrees; using SPD_CurText
    // then ends in the assertion.
    std::string* text = currentText();
    SLAVE_ASSERT(text, function, "cur_text");
    return *text;
}

// One entry per locked handle. copy holds max(size, 1) bytes, so size and not copy.size() tells
// how much goes back to the host: an empty handle has size 0 and one spare byte.
struct LockedHandle {
    Handle handle;
    std::vector<char> copy; // never empty storage: see lock
    int32_t size;
    int lockCount;
};
// A std::list keeps its entries in place, so a pointer from findLocked stays valid while other
// handles are locked or dropped.
std::list<LockedHandle> lockedList; // newest first

LockedHandle* findLocked(Handle h)
{
    for (auto& e : lockedList)
        if (e.handle == h)
            return &e;
    return nullptr;
}

uint64_t value(Handle h) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(h)); }

using Vorla::Glue::int32Reply;

// Sends a request that carries just a handle. The answer stays with the broker, and the caller
// examines it before sending anything else.
void sendHandle(int32_t code, Handle h)
{
    HandleMsg m;
    m.handle = value(h);
    RpcSlaveBroker::send_msg(code, &m);
}

// A size from the plug-in: refused before anything is allocated for it.
int32_t checkedSize(int32_t size)
{
    if (size < 0 || uint32_t(size) > RpcMsgPad::MaxDataStreamSize)
        throw std::runtime_error("RpcSlaveBroker: handle size " + std::to_string(size) + " refused");
    return size;
}

// The address from malloc is itself the BufferID, which is why bufferLock only casts, bufferUnlock
// does nothing and bufferFree can pass the id to free. A negative size gets -108 without an
// allocation attempt, and *id is left alone on failure.
OSErr bufferAllocate64(int64 size, BufferID* id)
{
    void* p = size >= 0 ? std::malloc(size_t(size)) : nullptr;
    if (!p)
        return -108;
    *id = static_cast<BufferID>(p);
    return 0;
}
OSErr bufferAllocate(int32 size, BufferID* id) { return bufferAllocate64(size, id); }
Ptr bufferLock(BufferID id, Boolean) { return reinterpret_cast<Ptr>(id); }
void bufferUnlock(BufferID) {}
void bufferFree(BufferID id) { std::free(id); }
int32 bufferSpace() { return 0x10000000; }
int64 bufferSpace64() { return 0x10000000; }
int32 reserveSpace(int32) { Vorla::Glue::notImplemented("glueReserveSpaceProc"); }
void recoverSpace(int32) {}

} // namespace

bool isLockedHandle(Handle h) { return findLocked(h) != nullptr; }

int lockedHandleCount() { return int(lockedList.size()); }

Handle glueNewPIHandle(int32 size)
{
    ValueMsg m;
    m.value = size;
    RpcSlaveBroker::send_msg(S2M_NewPIHandle, &m);
    SLAVE_ASSERT(RpcSlaveBroker::message_code() == M2S_Handle, "glueNewPIHandle", "message_code() == M2S_Handle");
    HandleMsg reply;
    RpcSlaveBroker::load_message(&reply);
    Handle h = reinterpret_cast<Handle>(static_cast<uintptr_t>(reply.handle));
    log_trace("glueNewPIHandle( %d ) -> %p", size, static_cast<void*>(h));
    return h;
}

void glueDisposePIHandle(Handle h)
{
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    // Pseudo handles are tags of this side and name nothing in the host, so disposing one must not
    // send a request.
    if (v == SPD_CurText || v == SPD_ReadedList || v == SPD_WrittenList) {
        log_trace("glueDisposePIHandle : skip %p", static_cast<void*>(h));
        return;
    }
    // A locked handle goes with its copy: nothing is stored into a handle
    // that no longer exists.
    lockedList.remove_if([h](const LockedHandle& e) { return e.handle == h; });
    sendHandle(S2M_DisposePIHandle, h);
    SLAVE_ASSERT(RpcSlaveBroker::message_code() == M2S_Void, "glueDisposePIHandle", "message_code() == M2S_Void");
    log_trace("glueDisposePIHandle( %p )", static_cast<void*>(h));
}

void HandleProcsGlue::glueDisposeRegularHandlePIHandle(Handle h)
{
    sendHandle(S2M_DisposeRegularHandlePIHandle, h);
    SLAVE_ASSERT(RpcSlaveBroker::message_code() == M2S_Void, "glueDisposeRegularHandlePIHandle",
                 "message_code() == M2S_Void");
    log_trace("glueDisposeRegularPIHandle( %p )", static_cast<void*>(h));
}

int32 glueGetPIHandleSize(Handle h)
{
    if (isCurText(h))
        return int32(curText("glueGetPIHandleSize").size());
    sendHandle(S2M_GetPIHandleSize, h);
    int32_t size = int32Reply("glueGetPIHandleSize");
    log_trace("glueGetPIHandleSize( %p ) -> %d", static_cast<void*>(h), size);
    return size;
}

OSErr glueSetPIHandleSize(Handle h, int32 size)
{
    if (isCurText(h)) {
        // A negative size counts as 0, and growth is filled with zero bytes: going from 3 to 5,
        // "abc" keeps its letters and gains two zeros.
        curText("glueSetPIHandleSize").resize(size_t(std::max<int32>(size, 0)), '\0');
        return 0;
    }
    SetHandleSizeMsg m;
    m.handle = value(h);
    m.newSize = size;
    RpcSlaveBroker::send_msg(S2M_SetPIHandleSize, &m);
    OSErr result = static_cast<OSErr>(int32Reply("glueSetPIHandleSize"));
    log_trace("glueSetPIHandleSize( %p, %d ) -> %d", static_cast<void*>(h), size, int(result));
    // A locked handle's copy follows, so the last unlock sends the new size.
    if (result == 0 && size >= 0)
        if (LockedHandle* e = findLocked(h)) {
            // Growing may move the bytes, so an address returned by an earlier lock must not be
            // used after this.
            e->copy.resize(std::max<size_t>(size_t(size), 1), 0);
            e->size = size;
        }
    return result;
}

Ptr glueLockPIHandle(Handle h, Boolean)
{
    if (isCurText(h))
        return curText("glueLockPIHandle").data();
    // Nested lock: the caller shares the copy already here, including changes made to it, and no
    // message is sent.
    if (LockedHandle* e = findLocked(h)) {
        ++e->lockCount;
        return e->copy.data();
    }
    int32_t size = checkedSize(glueGetPIHandleSize(h));
    // At least one byte: an empty handle still locks to a valid address.
    lockedList.push_front(LockedHandle{h, std::vector<char>(std::max<size_t>(size_t(size), 1), 0), size, 0});
    LockedHandle& e = lockedList.front();
    log_trace("addToLockedList( %p, %d ) -> %p", static_cast<void*>(h), size, static_cast<void*>(e.copy.data()));
    sendHandle(S2M_LoadHandleMemory, h);
    if (size > 0) {
        bool ok = RpcSlaveBroker::receive_data_block(e.copy.data(), uint64_t(size));
        SLAVE_ASSERT(ok, "glueLockPIHandle", "ok");
    } else {
        // The plug-in answers an empty handle's load with M2S_Void and no stream.
        SLAVE_ASSERT(RpcSlaveBroker::message_code() == M2S_Void, "glueLockPIHandle", "message_code() == M2S_Void");
    }
    log_trace("glueLockPIHandle -- LoadHandleMemory done");
    e.lockCount = 1;
    return e.copy.data();
}

void glueUnlockPIHandle(Handle h)
{
    if (isCurText(h))
        return;
    LockedHandle* lh = findLocked(h);
    SLAVE_ASSERT(lh, "glueUnlockPIHandle", "lh");
    // Three locks need three unlocks: the count goes from 3 to 2 to 1, and only the step to 0
    // sends the bytes back.
    if (--lh->lockCount > 0)
        return;
    sendHandle(S2M_StoreHandleMemory, h);
    if (lh->size > 0) {
        SLAVE_ASSERT(RpcSlaveBroker::message_code() == M2S_ClearToSend, "glueUnlockPIHandle",
                     "message_code() == M2S_ClearToSend");
        RpcSlaveBroker::send_data_block(lh->copy.data(), uint64_t(lh->size));
    }
    SLAVE_ASSERT(RpcSlaveBroker::message_code() == M2S_Void, "glueUnlockPIHandle", "message_code() == M2S_Void");
    log_trace("glueUnlockPIHandle -- StoreHandleMemory done");
    log_trace("dropFromLockedList( %p ) handle = %p size = %d", static_cast<void*>(lh), static_cast<void*>(h),
              lh->size);
    // The entry may go only if no lock is outstanding after the exchange; dropping it otherwise
    // would free bytes still in use.
    SLAVE_ASSERT(lh->lockCount == 0, "glueUnlockPIHandle", "lh->lockCount == 0");
    lockedList.remove_if([h](const LockedHandle& e) { return e.handle == h; });
}

HandleProcs* emulatedHandleProcs()
{
    // The 8 is the number of procs that follow, so adding one changes both. Being static, the
    // table has the same address for every caller.
    static HandleProcs procs{1, 8, &glueNewPIHandle, &glueDisposePIHandle, &glueGetPIHandleSize,
                             &glueSetPIHandleSize, &glueLockPIHandle, &glueUnlockPIHandle, &recoverSpace,
                             &HandleProcsGlue::glueDisposeRegularHandlePIHandle};
    return &procs;
}

BufferProcs* emulatedBufferProcs()
{
    static BufferProcs procs{2, 5, &bufferAllocate, &bufferLock, &bufferUnlock, &bufferFree, &bufferSpace,
                             &reserveSpace, &bufferAllocate64, &bufferSpace64};
    return &procs;
}
