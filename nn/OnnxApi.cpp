#include "nn/OnnxApi.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <stdexcept>

#include <dlfcn.h>

#include <boost/filesystem/operations.hpp>
#include <fmt/chrono.h>

#include "kernel/JobsPool.h"
#include "nn/Decrypt.h"
#include "nn/Log.h"
#include "nn/OnnxStatus.h"
#include "nn/OnnxTestModel.h"

namespace Vorla::NN::Onnxruntime {

namespace {

std::atomic<API*> gInstance{nullptr};
std::mutex gInstanceLock;

// Process-wide and never cleared. GPU disabled is written only while a
// binding loads; the other two only while GPU session options are made,
// which happens under the pool lock.
bool gGpuDisabled = false;
bool gCoreMLFailed = false;
bool gProviderTextDecided = false;

std::atomic<bool> gTerminateCalled{false};
void recordTerminate() { gTerminateCalled = true; }

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds since(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

bool endsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

API* API::instance() { return gInstance.load(); }

API::API(const Ort::OrtApi* api) : api_(api)
{
    std::lock_guard<std::mutex> lock(gInstanceLock);
    if (gInstance.load())
        throw std::runtime_error("API already exists");
    gInstance = this;
}

boost::filesystem::path API::libraryFile(const boost::filesystem::path& library)
{
    namespace fs = boost::filesystem;
    fs::path path = library;
    if (fs::status(path).type() == fs::file_not_found && !endsWith(path.string(), ".so"))
        path += ".so";
    return path;
}

std::unique_ptr<FrameworkApi> API::fw(const boost::filesystem::path& library, std::string_view options)
{
    const boost::filesystem::path path = libraryFile(library);
    SharedLibrary lib(path);
    auto getApiBase = reinterpret_cast<Ort::GetApiBaseFn>(lib.symbol("OrtGetApiBase"));
    if (!getApiBase)
        return nullptr;
    const Ort::OrtApiBase* base = getApiBase();
    if (!base)
        return nullptr;
    const Ort::OrtApi* api = base->GetApi(Ort::kApiVersion);
    if (!api)
        return nullptr;

    if (options.find("GPU=N") != std::string_view::npos)
        gGpuDisabled = true;

    std::unique_ptr<API> binding(new API(api));
    binding->library_ = std::move(lib);
    // An engine failure takes the half-built binding down (handles released,
    // unregistered, library closed) on its way out, so a later load can work.
    binding->load();
    // The engine keeps state of its own for the life of the process (made
    // once while the first environment is created, and by its static
    // objects), which an unload would drop unreleased and a reload make
    // again. So once an engine has loaded, its library stays mapped to the
    // end; the binding still releases all it made, and its handle.
    if (void* kept = ::dlopen(path.native().c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD | RTLD_NODELETE))
        ::dlclose(kept);
    return binding;
}

void API::load()
{
    const Ort::OrtApi& o = *api_;
    check(o, o.CreateThreadingOptions(&threading_));
    // The engine's process-wide pools leave the intra-op count at "default",
    // which for global pools makes no pool at all: every convolution of a
    // tile would run on the calling thread alone. A tile is computed on one
    // thread at a time, so it gets as many threads as the program's own
    // worker pool has (one a core), the count the engine gives its
    // per-session pools by default.
    check(o, o.SetGlobalIntraOpNumThreads(threading_, int(JobsPool::maxThreads())));
    check(o, o.SetGlobalInterOpNumThreads(threading_, 1));
    check(o, o.CreateEnvWithGlobalThreadPools(Ort::ORT_LOGGING_LEVEL_ERROR, "NN", threading_, &env_));
    check(o, o.DisableTelemetryEvents(env_));
    check(o, o.GetAllocatorWithDefaultOptions(&allocator_));

    cpuOptions_ = makeCpuSessionOptions(*this);

    // Making one GPU options object ahead of time decides the provider text,
    // so the GPU's usability is known before the load returns.
    if (!gGpuDisabled) {
        if (Ort::OrtSessionOptions* options = takeGpuOptions()) {
            std::lock_guard<std::mutex> lock(poolLock_);
            try {
                gpuPool_.push_back(options);
            } catch (...) {
                o.ReleaseSessionOptions(options);
                throw;
            }
        }
    }

    check(o, o.CreateRunOptions(&cpuRunOptions_));
    check(o, o.CreateRunOptions(&gpuRunOptions_));
    check(o, o.AddRunConfigEntry(cpuRunOptions_, "memory.enable_memory_arena_shrinkage", "cpu:0"));

    selfTest(RunMode::CPU);
    if (gpuUsable(*this))
        selfTest(RunMode::GPU);
}

Ort::OrtSessionOptions* makeCpuSessionOptions(API& api)
{
    const Ort::OrtApi& o = api.ort();
    Ort::OrtSessionOptions* options = nullptr;
    check(o, o.CreateSessionOptions(&options));
    try {
        check(o, o.DisablePerSessionThreads(options));
        check(o, o.SetSessionExecutionMode(options, Ort::ORT_SEQUENTIAL));
        check(o, o.SetSessionGraphOptimizationLevel(options, Ort::ORT_ENABLE_ALL));
    } catch (...) {
        o.ReleaseSessionOptions(options);
        throw;
    }
    return options;
}

Ort::OrtSessionOptions* makeGpuSessionOptions(API& api)
{
    const Ort::OrtApi& o = api.ort();
    enum { CPU, Dml, ROCM, CoreML, CUDA, Tensorrt, ProviderCount };
    static const char* const shortNames[ProviderCount] = {"CPU", "Dml", "ROCM", "CoreML", "CUDA", "Tensorrt"};
    bool providers[ProviderCount] = {true, false, false, false, false, false};

    if (!gGpuDisabled) {
        char** list = nullptr;
        int count = 0;
        check(o, o.GetAvailableProviders(&list, &count));
        try {
            static const std::string suffix = "ExecutionProvider";
            for (int i = 0; i < count; ++i) {
                std::string name = list[i] ? list[i] : "";
                if (name.size() >= suffix.size() && endsWith(name, suffix))
                    name.resize(name.size() - suffix.size());
                bool known = false;
                for (int p = 0; p < ProviderCount; ++p)
                    if (name == shortNames[p])
                        providers[p] = known = true;
                if (!known)
                    logf(4, "Unexpected ExecutionProvider: {:s}\n", name);
            }
        } catch (...) {
            if (Ort::OrtStatus* s = o.ReleaseAvailableProviders(list, count))
                o.ReleaseStatus(s);
            throw;
        }
        check(o, o.ReleaseAvailableProviders(list, count));
    }

    Ort::OrtSessionOptions* options = nullptr;
    if (!gCoreMLFailed && providers[CoreML]) {
        check(o, o.CloneSessionOptions(api.cpuOptions_, &options));
        try {
            const auto start = Clock::now();
            auto append = reinterpret_cast<Ort::AppendCoreMLFn>(
                api.library_.symbol("OrtSessionOptionsAppendExecutionProvider_CoreML"));
            if (!append) {
                log(4, "not found OrtSessionOptionsAppendExecutionProvider_CoreML\n");
                gCoreMLFailed = true;
            } else if (Ort::OrtStatus* status = append(options, Ort::kCoreMLOnlyWithNeuralEngine)) {
                logf(4, "CoreML enabling failed: {:s}\n", statusText(o, status));
                gCoreMLFailed = true;
            } else {
                check(o, o.DisableMemPattern(options));
                logf(2, "CoreML enabled: {}\n", since(start));
                if (!gProviderTextDecided) {
                    std::lock_guard<std::mutex> lock(api.textLock_);
                    if (!api.providerText_.empty())
                        api.providerText_ += ' ';
                    api.providerText_ += "CoreML";
                }
                gProviderTextDecided = true;
                logf(2, "Onnxruntime GPU available: {}\n", true);
                return options;
            }
        } catch (...) {
            o.ReleaseSessionOptions(options);
            throw;
        }
    }
    if (options)
        o.ReleaseSessionOptions(options);
    gProviderTextDecided = true;
    logf(2, "Onnxruntime GPU available: {}\n", false);
    return nullptr;
}

Ort::OrtSessionOptions* API::takeGpuOptions()
{
    std::lock_guard<std::mutex> lock(poolLock_);
    if (!gpuPool_.empty()) {
        Ort::OrtSessionOptions* options = gpuPool_.back();
        gpuPool_.pop_back();
        return options;
    }
    return makeGpuSessionOptions(*this);
}

size_t API::pooledGpuOptions()
{
    std::lock_guard<std::mutex> lock(poolLock_);
    return gpuPool_.size();
}

// Runs the built-in MatMul model on one device. Only the outcome is judged;
// the inputs are zeros.
void API::selfTest(RunMode mode)
{
    const char* device = mode == RunMode::GPU ? "GPU" : "CPU";
    std::vector<Tensor> inputs;
    inputs.emplace_back(TensorInfo{DataType::Float32, {1, 1, 1, 3}});
    inputs.emplace_back(TensorInfo{DataType::Float32, {3}});
    for (Tensor& t : inputs)
        std::fill_n(static_cast<uint8_t*>(t.data_rw()), t.byteSize(), uint8_t{0});

    const auto start = Clock::now();
    const char* inputNames[] = {"a", "b"};
    const char* outputNames[] = {"c"};
    NamesList in(inputNames, 2), out(outputNames, 1);
    std::unique_ptr<IModel> model =
        createModel(mode, ByteView{test_onnx, test_onnx_size}, in, out, std::string_view());
    if (!model) {
        logf(4, "Error registering test_onnx for {:s}\n", device);
        return;
    }
    RunResult result = model->run(inputs.data(), inputs.size());
    if (result.index() == 1)
        logf(2, "test_onnx passed [{:s}] {}\n", device, since(start));
    else
        logf(4, "Error running test_onnx for {:s}: {:s}\n", device, std::get<0>(result));
}

void API::releaseAll()
{
    const Ort::OrtApi& o = *api_;
    if (gpuRunOptions_)
        o.ReleaseRunOptions(gpuRunOptions_);
    gpuRunOptions_ = nullptr;
    if (cpuRunOptions_)
        o.ReleaseRunOptions(cpuRunOptions_);
    cpuRunOptions_ = nullptr;
    {
        std::lock_guard<std::mutex> lock(poolLock_);
        for (auto it = gpuPool_.rbegin(); it != gpuPool_.rend(); ++it)
            o.ReleaseSessionOptions(*it);
        gpuPool_.clear();
    }
    if (cpuOptions_)
        o.ReleaseSessionOptions(cpuOptions_);
    cpuOptions_ = nullptr;
    if (env_)
        o.ReleaseEnv(env_);
    env_ = nullptr;
    if (threading_)
        o.ReleaseThreadingOptions(threading_);
    threading_ = nullptr;
    // The default allocator belongs to the engine and is never released.
}

API::~API()
{
    const std::terminate_handler previous = std::set_terminate(&recordTerminate);
    try {
        releaseAll();
    } catch (const std::exception& e) {
        logf(4, "~API() exception caught: {:s}\n", e.what());
    } catch (...) {
        std::abort();
    }
    {
        std::lock_guard<std::mutex> lock(gInstanceLock);
        if (gInstance.load() == this)
            gInstance = nullptr;
    }
    std::set_terminate(previous);
    if (gTerminateCalled.exchange(false))
        log(4, "~API(): std::terminate() called\n");
    library_ = SharedLibrary(); // the engine closes last of all
}

} // namespace Vorla::NN::Onnxruntime

namespace Vorla::NN::Onnxruntime {

bool API::decrypt(std::vector<uint8_t>& data)
{
    prepareModelBytes(data);
    return true;
}

} // namespace Vorla::NN::Onnxruntime
