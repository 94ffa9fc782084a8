#pragma once
// The host-callback server: while the child works on a selector, every call
// its filter makes into the host arrives as one request; each is performed on
// the real host and answered, until the child ends the selector.

#include <cstdint>

namespace Vorla::Thunk {

// Serves requests until S2M_Return (applied), S2M_AutomationFinish, or
// S2M_ActionControlProcs_SuspendHistoryCallbackReturn; fails by exception.
void processSelector();

// A request handler: loads its request from the pad, performs the host
// calls and sends the answer. Handlers of the request families register
// themselves here (codes 257 to 319).
using RequestHandler = void (*)();
void registerRequestHandler(int32_t code, RequestHandler handler);
RequestHandler findRequestHandler(int32_t code);

// Ends the selector after the caller has reported the failure.
[[noreturn]] void failRequest(const char* file, int line);

} // namespace Vorla::Thunk
