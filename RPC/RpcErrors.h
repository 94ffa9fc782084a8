#pragma once
// Channel failures. A failed consistency check writes the always-written
// "ASSERTION FAILED" line and throws a silent_exception: the report is
// written already, so the handler that catches it shows no second alert.

#include <exception>

namespace Vorla::Thunk {

class silent_exception : public std::exception {
public:
    silent_exception(const char* file, int line);
    const char* what() const noexcept override { return text_; }

private:
    char text_[2048];
};

} // namespace Vorla::Thunk

[[noreturn]] void rpc_check_failed(const char* file, int line, const char* function, const char* condition);

// RPC_CHECK(condition, source file text, function name, condition text)
#define RPC_CHECK(cond, file, function, text)                      \
    do {                                                           \
        if (!(cond))                                               \
            rpc_check_failed((file), __LINE__, (function), (text)); \
    } while (0)
