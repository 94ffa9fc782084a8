/*
 * Serves the child's requests while a selector runs. processSelector() takes the code of the
 * broker's current message, finds the handler in a table indexed by that code and runs it, then
 * goes on to the code that follows the handler's answer. The request families fill the table at
 * the first lookup. A return code ends the loop normally; a stopped machine or a code without a
 * handler ends it by exception.
 */
#include "plugin/ProcessSelector.h"

#include "RPC/RpcCodes.h"
#include "RPC/RpcErrors.h"
#include "RPC/RpcLog.h"
#include "RPC/RpcMasterBroker.h"
#include "RPC/SelectorMsgs.h"
#include "plugin/SelectorMessages.h"
#include "plugin/ActionSuites.h"
#include "plugin/HostServices.h"
#include "plugin/ParameterRequests.h"
#include "plugin/RectRequests.h"
#include "plugin/ThunkChild.h"
#include "plugin/ThunkMachine.h"

#include <array>

namespace Vorla::Thunk {

namespace {

// Kept apart from handlers() because registerRequestHandler() writes here while handlers() is
// still filling; going through handlers() again would re-enter its unfinished static
// initialisation, which is undefined. Slots start null, meaning no handler.
std::array<RequestHandler, S2M_Last - S2M_First>& table()
{
    static std::array<RequestHandler, S2M_Last - S2M_First> handlers{};
    return handlers;
}

// The request families fill the table on first use.
std::array<RequestHandler, S2M_Last - S2M_First>& handlers()
{
    static bool filled = [] {
        registerHostServiceRequests();
        registerRectRequests();
        registerParameterRequests();
        registerActionSuiteRequests();
        return true;
    }();
    (void)filled;
    return table();
}

} // namespace

void registerRequestHandler(int32_t code, RequestHandler handler)
{
    // A code out of range is dropped silently, and a second registration replaces the first.
    if (isS2MCode(code))
        table()[size_t(code - S2M_First)] = handler;
}

RequestHandler findRequestHandler(int32_t code)
{
    return isS2MCode(code) ? handlers()[size_t(code - S2M_First)] : nullptr;
}

void failRequest(const char* file, int line) { throw silent_exception(file, line); }

void processSelector()
{
    RpcMasterBroker& broker = RpcMasterBroker::instance();
    for (;;) {
        if (machineTerminated()) {
            log_error("### Vorla::Thunk::processSelector(): machine_terminated() ###\n");
            failRequest(__FILE__, __LINE__);
        }
        // Read anew on each pass, since a handler's exchange with the child brings in the next
        // message.
        const int32_t code = broker.message_code();
        switch (code) {
        case S2M_Return:
            log_trace("processSelector() : S2M_Return\n");
            applyReturnFromChild();
            return;
        case S2M_AutomationFinish: {
            log_trace("processSelector() : S2M_AutomationFinish\n");
            AutomationFinishMsg msg{};
            msg.size = sizeof msg;
            broker.load_message(&msg);
            log_trace("Return automation. msg.value = %d\n", msg.result);
            return;
        }
        case S2M_PluginStopped:
            log_trace("processSelector() : S2M_PluginStopped\n");
            log_error("Internal error. Plugin is not running anymore");
            failRequest(__FILE__, __LINE__);
        case S2M_ActionControlProcs_SuspendHistoryCallbackReturn:
            // Without a registered handler this code is treated as unexpected below.
            if (RequestHandler handler = findRequestHandler(code)) {
                log_trace("processSelector() : %s\n", rpcCodeName(code));
                handler();
                return; // ends a nested serving loop
            }
            break;
        default:
            if (RequestHandler handler = findRequestHandler(code)) {
                log_trace("processSelector() : %s\n", rpcCodeName(code));
                handler(); // its answer's success is judged by the next code
                // Continues the outer for loop, whereas a break only leaves the switch and so
                // reaches the failure below.
                continue;
            }
            break;
        }
        // Unexpected: a code that carries no request, one that belongs inside
        // a data stream, or our own code left by a child that died.
        if (isChildRunning())
            log_error("Vorla::Thunk::processSelector(): Unexpected message ID = %d", code);
        failRequest(__FILE__, __LINE__);
    }
}

} // namespace Vorla::Thunk
