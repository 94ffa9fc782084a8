#pragma once
// Starting the inference framework in the background, and the two
// frameworks that stand in when no engine runs.
#include <string>
#include <string_view>

#include <boost/filesystem/path.hpp>

#include "nn/FrameworkApi.h"

namespace Vorla::NN {

// Logs the call, adopts a pending start, refuses a current framework, then
// launches the kind's loader as an asynchronous task (Onxxruntime,
// Tensorflow) or makes `Unavailable` current at once (None). Throws
// std::runtime_error, or passes on the exception of a start it adopts.
void init(FrameworkKind kind, std::string_view options, const boost::filesystem::path& library,
          const boost::filesystem::path& extra);

// Adopts a pending start; true when a framework is current.
bool waitInit();

// Starts ONNX Runtime unless a framework is current, and waits for it.
bool ensureInited(std::string_view options);

// The engine the program opens: an absolute path from the setting
// "NN/EnginePath", else the bundle's Contents/Frameworks/libonnxruntime.so
// beside the program's own executable.
boost::filesystem::path enginePath();

// The current framework's provider text, or "CPU" when it has none.
std::string computeDeviceName();

// A framework without an engine: it makes no models and deciphers nothing.
class PlaceholderFramework : public FrameworkApi {
public:
    PlaceholderFramework(FrameworkKind kind, const char* extension) : kind_(kind), extension_(extension) {}
    std::unique_ptr<IModel> createModel(RunMode, ByteView, NamesList&, NamesList&, std::string_view) override
    {
        return nullptr;
    }
    const std::string& gpuProviderText() const override { return provider_; }
    const char* modelExtension() const override { return extension_; }
    bool decrypt(std::vector<uint8_t>&) override { return false; }
    FrameworkKind kind() const override { return kind_; }

private:
    FrameworkKind kind_;
    const char* extension_;
    std::string provider_;
};

// The None kind: no engine at all.
class Unavailable final : public PlaceholderFramework {
public:
    Unavailable() : PlaceholderFramework(FrameworkKind::None, "") {}
};

// The Tensorflow kind, whose start always fails.
class Api_Tensorflow final : public PlaceholderFramework {
public:
    Api_Tensorflow() : PlaceholderFramework(FrameworkKind::Tensorflow, ".xx") {}
};

} // namespace Vorla::NN
