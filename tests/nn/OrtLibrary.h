#pragma once
// Where the tests find the real engine (the bundle's copy under the build),
// and what they count of it.
#include <filesystem>
#include <iterator>
#include <string>

#include <boost/filesystem/operations.hpp>

#include "support/TestData.h"

namespace Vorla::NN::test {

inline std::string engineFolder() { return std::string(CALMORA_BUILD_DIR) + "/Calmora.app/Contents/Frameworks"; }
inline std::string realEnginePath() { return engineFolder() + "/libonnxruntime.so"; }
inline bool engineMissing() { return !boost::filesystem::exists(realEnginePath()); }

// The threads of this process now (the engine's pools are counted by it).
inline int processThreads()
{
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return int(std::distance(begin(tasks), end(tasks)));
}

} // namespace Vorla::NN::test

#define SKIP_WITHOUT_ENGINE()                                                                \
    do {                                                                                     \
        if (::Vorla::NN::test::engineMissing())                                              \
            SKIP_WITHOUT_DATA() << "ONNX Runtime is not in the bundle (" << ::Vorla::NN::test::realEnginePath() \
                         << "); run scripts/setup.sh";                                       \
    } while (0)
