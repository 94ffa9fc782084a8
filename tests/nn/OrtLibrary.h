#pragma once
// Where the tests find the real engine: the bundle's copy under the build.
#include <string>

#include <dlfcn.h>

#include <boost/filesystem/operations.hpp>

namespace Vorla::NN::test {

inline std::string engineFolder() { return std::string(CALMORA_BUILD_DIR) + "/Calmora.app/Contents/Frameworks"; }
inline std::string realEnginePath() { return engineFolder() + "/libonnxruntime.so"; }
inline bool engineMissing() { return !boost::filesystem::exists(realEnginePath()); }

#if defined(__SANITIZE_ADDRESS__)
// LeakSanitizer finds what the engine still holds through the engine's own
// globals. Once a binding closes the library those globals are unmapped and
// the engine's process-lifetime allocations would read as leaks, so under
// the sanitizer the tests keep one reference that is never dropped.
inline void* const keptEngine = ::dlopen(realEnginePath().c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
#endif

} // namespace Vorla::NN::test

#define SKIP_WITHOUT_ENGINE()                                                                \
    do {                                                                                     \
        if (::Vorla::NN::test::engineMissing())                                              \
            GTEST_SKIP() << "ONNX Runtime is not in the bundle (" << ::Vorla::NN::test::realEnginePath() \
                         << "); run scripts/setup.sh";                                       \
    } while (0)
