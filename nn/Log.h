#pragma once
// Log output of the neural-network layer. Every line goes through one
// process-wide callback, set once before the framework starts and only read
// afterwards. Levels: 0 and 1 debug, 2 info, 3 warning, 4 critical, 5 fatal.
#include <cstdint>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace Vorla::NN {

using LogCallback = void (*)(int32_t level, std::string_view text);

// Writes the text unchanged to standard output; the level is ignored.
void logToStdout(int32_t level, std::string_view text);

extern LogCallback logCallback;

inline void log(int32_t level, std::string_view text)
{
    if (LogCallback cb = logCallback)
        cb(level, text);
}

template <typename... Args>
void logf(int32_t level, std::string_view format, Args&&... args)
{
    log(level, fmt::vformat(format, fmt::make_format_args(args...)));
}

} // namespace Vorla::NN
