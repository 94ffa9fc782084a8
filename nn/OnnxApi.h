#pragma once
// The ONNX Runtime binding: the engine opened at run time, one environment
// with process-wide thread pools, shared CPU session options, a pool of GPU
// session options, and the models made from bytes held in memory.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "kernel/SharedLibrary.h"
#include "nn/FrameworkApi.h"
#include "nn/OrtApi.h"

namespace Vorla::NN::Onnxruntime {

class Model;

class API final : public FrameworkApi {
public:
    // Opens the engine at the path (".so" is added when nothing exists there),
    // builds the environment and runs the self-test. Null when the library
    // cannot be opened, lacks its entry point or offers no version-20 API.
    // Throws for an engine failure during the load, after taking down what
    // was built.
    static std::unique_ptr<FrameworkApi> fw(const boost::filesystem::path& library, std::string_view options);

    // The file fw opens for the path: the path, with ".so" added when nothing
    // exists there. Throws boost::filesystem::filesystem_error for any error
    // but a missing file or folder.
    static boost::filesystem::path libraryFile(const boost::filesystem::path& library);

    // The one binding of the process, or null.
    static API* instance();

    // Registers the binding; throws std::runtime_error "API already exists".
    explicit API(const Ort::OrtApi* api);
    ~API() override;

    std::unique_ptr<IModel> createModel(RunMode mode, ByteView bytes, NamesList& inputs, NamesList& outputs,
                                        std::string_view name) override;
    const std::string& gpuProviderText() const override { return providerText_; }
    const char* modelExtension() const override { return ".ox"; }
    bool decrypt(std::vector<uint8_t>& data) override;
    FrameworkKind kind() const override { return FrameworkKind::Onxxruntime; }

    // Runs a model of this binding; see Model::run.
    static RunResult run(API* api, Model* model, const Tensor* inputs, uint64_t count);

    const Ort::OrtApi& ort() const { return *api_; }
    Ort::OrtAllocator* allocator() const { return allocator_; }
    size_t pooledGpuOptions();

private:
    friend class Model;
    friend Ort::OrtSessionOptions* makeCpuSessionOptions(API& api);
    friend Ort::OrtSessionOptions* makeGpuSessionOptions(API& api);

    void load();
    void selfTest(RunMode mode);
    // Last pooled GPU options, or newly made ones (may be null); under the pool lock.
    Ort::OrtSessionOptions* takeGpuOptions();
    void releaseAll();

    SharedLibrary library_;
    const Ort::OrtApi* api_ = nullptr;
    Ort::OrtThreadingOptions* threading_ = nullptr;
    Ort::OrtEnv* env_ = nullptr;
    Ort::OrtAllocator* allocator_ = nullptr;
    Ort::OrtSessionOptions* cpuOptions_ = nullptr;
    std::vector<Ort::OrtSessionOptions*> gpuPool_;
    std::mutex poolLock_;
    Ort::OrtRunOptions* cpuRunOptions_ = nullptr;
    Ort::OrtRunOptions* gpuRunOptions_ = nullptr;
    std::string providerText_;
    std::mutex textLock_;
};

// CPU session options: no per-session threads, sequential, all optimisations.
Ort::OrtSessionOptions* makeCpuSessionOptions(API& api);
// GPU session options with the CoreML provider, or null when the GPU cannot
// be used. Call under the pool lock.
Ort::OrtSessionOptions* makeGpuSessionOptions(API& api);

class Model final : public IModel {
public:
    explicit Model(RunMode mode) : mode_(mode) {}
    ~Model() override;

    const std::vector<Endpoint>& inputs() const override { return inputs_; }
    const std::vector<Endpoint>& outputs() const override { return outputs_; }
    RunResult run(const Tensor* inputs, uint64_t count) override;

    RunMode runMode() const { return mode_; }
    // Set by a failed run: GPU options are then released, not pooled.
    bool discardOptions() const { return discardOptions_; }

private:
    friend class API;

    Ort::OrtSessionOptions* options_ = nullptr;
    Ort::OrtSession* session_ = nullptr;
    RunMode mode_;
    std::vector<Endpoint> inputs_;
    std::vector<Endpoint> outputs_;
    bool discardOptions_ = false;
};

// Orders the endpoints as the names list does. An empty list keeps the
// session's order; false when a name is missing or the counts differ.
bool matchEndpoints(std::vector<Endpoint>& endpoints, const NamesList& names);

// Names of at most four endpoints; throws std::runtime_error beyond.
NamesList to_list(const std::vector<Endpoint>& endpoints);

// An engine tensor holding a copy of the tensor's elements; the caller owns it.
Ort::OrtValue* makeInputValue(API& api, const Tensor& tensor);

} // namespace Vorla::NN::Onnxruntime
