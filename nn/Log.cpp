/*
 * Writes log text to standard output by default, flushing after each call.
 */
#include "nn/Log.h"

#include <cstdio>

namespace Vorla::NN {

void logToStdout(int32_t, std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

LogCallback logCallback = &logToStdout;

} // namespace Vorla::NN
