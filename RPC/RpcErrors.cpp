/*
 * Formats the exception text into a buffer inside the object, and logs a failed check before
 * throwing, so the line is written whoever catches the exception.
 */
#include "RPC/RpcErrors.h"

#include "RPC/RpcLog.h"

#include <cstdio>

namespace Vorla::Thunk {

silent_exception::silent_exception(const char* file, int line)
{
    std::snprintf(text_, sizeof text_, "EXCEPTION: at %s, %d", file ? file : "", line);
}

} // namespace Vorla::Thunk

void rpc_check_failed(const char* file, int line, const char* function, const char* condition)
{
    log_always("ASSERTION FAILED: %s:%d, %s: %s\n", file, line, function, condition);
    throw Vorla::Thunk::silent_exception(file, line);
}
