#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <QSettings>

#include "ErrorOf.h"
#include "support/ChildProcess.h"
#include "support/NnLogCapture.h"
#include "support/TestFiles.h"
#include "OrtLibrary.h"
#include "nn/Framework.h"
#include "nn/FrameworkStart.h"
#include "nn/OnnxApi.h"
#include "nn/OnnxTestModel.h"

using namespace Vorla::NN;
using namespace Vorla::NN::test;
using ::testing::internal::RE;
using Onnxruntime::API;

namespace {

// Stores through a short-lived QSettings object and syncs at once, so that the value is written
// out before the code under test reads the same key through an object of its own.
void setSetting(const char* key, const QString& value)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "VORLA", "Calmora");
    settings.setValue(key, value);
    settings.sync();
}

using TestSupport::testRoot;

// What the model manager's release will do: the current framework goes.
void releaseFramework() { detail::takeCurrentFramework().reset(); }

// FullMatch needs the pattern to cover the whole text, so patterns end in the newline that the log
// line carries. This serves lines with a varying part, such as a duration in milliseconds, where
// an exact comparison cannot work.
bool logged(const TestSupport::NnLogCapture& log, int level, const std::string& pattern)
{
    for (const auto& [l, text] : log.lines())
        if (l == level && RE::FullMatch(text, pattern))
            return true;
    return false;
}

// Builds a model from the self-test bytes linked into the program, so no model file is needed. A
// framework must be current or pending, since frameworkApi throws otherwise. The result is null
// when GPU is asked for but not usable, so callers check it.
std::unique_ptr<IModel> makeSelfTestModel(RunMode mode)
{
    NamesList none;
    return frameworkApi().createModel(mode, ByteView{Onnxruntime::test_onnx, Onnxruntime::test_onnx_size}, none,
                                      none, "m");
}

} // namespace

// --------------------------------------------------------------------------
// Start-up with the real engine and the placeholder frameworks.

TEST(StartUp, EnsureInitedWithTheRealEngine)
{
    SKIP_WITHOUT_ENGINE();
    setSetting("NN/EnginePath", QString::fromStdString(realEnginePath()));
    TestSupport::NnLogCapture log;
    EXPECT_TRUE(ensureInited(""));
    EXPECT_TRUE(log.contains(3, "NN::init( Onxxruntime, \"\", \"" + realEnginePath() + "\" )\n"));
    EXPECT_NE(log.find("test_onnx passed [CPU]"), "");
    // With the log emptied, a second call must succeed without another NN::init line: it finds the
    // framework that the first call adopted.
    log.clear();
    EXPECT_TRUE(ensureInited(""));
    EXPECT_EQ(log.find("NN::init"), "");
    EXPECT_EQ(computeDeviceName(), "CPU");
    EXPECT_EQ(frameworkApi().kind(), FrameworkKind::Onxxruntime);
    releaseFramework();
}

TEST(StartUp, MissingEngineLeavesNoFramework)
{
    const std::string missing = testRoot() + "/none/libonnxruntime.so";
    setSetting("NN/EnginePath", QString::fromStdString(missing));
    TestSupport::NnLogCapture log;
    EXPECT_FALSE(ensureInited(""));
    EXPECT_TRUE(log.contains(3, "NN::init( Onxxruntime, \"\", \"" + missing + "\" )\n"));
    EXPECT_EQ(errorOf([] { frameworkApi(); }), "FrameworkApi not inited!");
    // ensureInited has already consumed the failed start, so nothing is pending and waitInit
    // answers false instead of throwing.
    EXPECT_FALSE(waitInit());
}

TEST(StartUp, EnginePathComesFromTheSettingOrTheBundle)
{
    setSetting("NN/EnginePath", "/opt/engine/libonnxruntime.so");
    EXPECT_EQ(Vorla::NN::enginePath(), "/opt/engine/libonnxruntime.so");
    // A relative setting is not trusted: the search path would decide.
    setSetting("NN/EnginePath", "libonnxruntime.so");
    // The relative value is passed over, so the result must be the bundled library: an absolute
    // path ending in Frameworks/libonnxruntime.so.
    const boost::filesystem::path bundled = Vorla::NN::enginePath();
    EXPECT_TRUE(bundled.is_absolute());
    EXPECT_EQ(bundled.filename(), "libonnxruntime.so");
    EXPECT_EQ(bundled.parent_path().filename(), "Frameworks");
}

// A failing start does not throw from init. The error is held until the first waitInit, which
// rethrows it and clears the pending start; the second waitInit therefore finds nothing and
// returns false.
TEST(StartUp, TensorflowFailsWhenAdopted)
{
    TestSupport::NnLogCapture log;
    EXPECT_NO_THROW(init(FrameworkKind::Tensorflow, "", "", ""));
    EXPECT_TRUE(log.contains(3, "NN::init( Tensorflow, \"\", \"\" )\n"));
    EXPECT_EQ(errorOf([] { waitInit(); }), "Api_Tensorflow - Not implemented yet");
    EXPECT_FALSE(waitInit());
    EXPECT_EQ(log.count("~FrameworkApi\n"), 1u); // the loader's probe object
}

// An unknown kind is refused by init itself and leaves nothing pending, so the slot is still free
// for the None framework that follows.
TEST(StartUp, KindsAndTheCurrentFramework)
{
    EXPECT_EQ(errorOf([] { computeDeviceName(); }), "FrameworkApi not inited!");
    EXPECT_EQ(errorOf([] { init(FrameworkKind(5), "", "", ""); }), "FrameworkApi: can't init unknown framework '5'");
    EXPECT_FALSE(waitInit());

    init(FrameworkKind::None, "", "", "");
    FrameworkApi& none = frameworkApi();
    EXPECT_EQ(none.kind(), FrameworkKind::None);
    EXPECT_STREQ(none.modelExtension(), "");
    std::vector<uint8_t> bytes{1, 2, 3};
    EXPECT_FALSE(none.decrypt(bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));
    NamesList names;
    EXPECT_EQ(none.createModel(RunMode::CPU, ByteView{}, names, names, ""), nullptr);
    EXPECT_EQ(computeDeviceName(), "CPU");
    EXPECT_TRUE(ensureInited(""));

    // The occupied slot is checked before the kind: 5 now gives the same message as a valid kind,
    // and neither attempt replaces the current object.
    EXPECT_EQ(errorOf([] { init(FrameworkKind(5), "", "", ""); }), "FrameworkApi: framework already inited");
    EXPECT_EQ(errorOf([] { init(FrameworkKind::None, "", "", ""); }), "FrameworkApi: framework already inited");
    EXPECT_EQ(&frameworkApi(), &none);

    Api_Tensorflow tf;
    EXPECT_STREQ(tf.modelExtension(), ".xx");
    EXPECT_EQ(tf.kind(), FrameworkKind::Tensorflow);
    EXPECT_EQ(tf.gpuProviderText(), "");
    releaseFramework();
}

// The second init comes with no wait after the first, so it may meet a start still in progress. It
// must refuse, and the first start must still be adopted by frameworkApi afterwards.
TEST(StartUp, InitWaitsForAPendingStart)
{
    TestSupport::NnLogCapture log;
    init(FrameworkKind::Onxxruntime, "", FAKE_ENGINE, "");
    EXPECT_EQ(errorOf([] { init(FrameworkKind::None, "", "", ""); }), "FrameworkApi: framework already inited");
    EXPECT_EQ(frameworkApi().kind(), FrameworkKind::Onxxruntime);
    EXPECT_NE(log.find("test_onnx passed [CPU]"), "");
    releaseFramework();
}

TEST(StartUp, ExitWithoutReleaseEndsCleanly)
{
    SKIP_WITHOUT_ENGINE();
    // The threadsafe style runs the child as a fresh execution of this program rather than a bare
    // fork, which matters because the parent may already have run threads. Exit code 3 tells a
    // failed start apart from a clean exit.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A current framework at exit, and a start still pending at exit.
    EXPECT_EXIT(
        {
            setSetting("NN/EnginePath", QString::fromStdString(realEnginePath()));
            logCallback = nullptr;
            if (!ensureInited(""))
                std::exit(3);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            logCallback = nullptr;
            init(FrameworkKind::Onxxruntime, "", realEnginePath(), "");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The process ends while the engine starts: before the library is open,
// while it opens, while the environment and the self-test run, and after the
// start has finished without being adopted. Each exit is a copy of this
// program running this case with CALMORA_EXIT_AFTER_US set; the copies run
// at the same time, which also loads the machine. The delays grow
// geometrically, so that they cover a start on a fast machine and on a slow
// one.
TEST(StartUp, ExitAtAnyPointOfAStartEndsCleanly)
{
    SKIP_WITHOUT_ENGINE();
    // Only the copies started below have this variable set. They begin a start, sleep for the
    // given time and exit without adopting it, so they never reach the loop that spawns more
    // copies.
    if (const char* after = std::getenv("CALMORA_EXIT_AFTER_US")) {
        logCallback = nullptr;
        init(FrameworkKind::Onxxruntime, "", realEnginePath(), "");
        std::this_thread::sleep_for(std::chrono::microseconds(std::atoll(after)));
        std::exit(0);
    }

    TestSupport::ChildOptions options;
    options.program = "/proc/self/exe";
    options.out = "/dev/null";
    constexpr int Exits = 20;
    std::vector<std::pair<std::unique_ptr<TestSupport::ChildProcess>, long long>> children;
    long long delayUs = 0;
    for (int i = 0; i < Exits; ++i) {
        options.env = {{"CALMORA_EXIT_AFTER_US", std::to_string(delayUs)}};
        auto child = std::make_unique<TestSupport::ChildProcess>();
        const bool spawned =
            child->start({"/proc/self/exe", "--gtest_filter=" + TestSupport::currentTestName()}, options);
        EXPECT_TRUE(spawned) << std::strerror(child->startError());
        if (spawned)
            children.emplace_back(std::move(child), delayUs);
        // Delays run 0, 500, 750, 1125, 1687 and so on in microseconds, with integer division
        // dropping fractions; the twentieth is about 0.74 s.
        delayUs = delayUs == 0 ? 500 : delayUs * 3 / 2;
    }
    // Waiting begins only after all copies are spawned, which is what makes them overlap. A result
    // of 1000 or more means death by signal, encoded as 1000 plus its number: 1011 is signal 11.
    for (const auto& [child, delay] : children) {
        const int end = child->wait();
        if (end >= 1000)
            ADD_FAILURE() << "exit " << delay / 1000.0 << " ms after the start: signal " << end - 1000;
        else
            EXPECT_EQ(end, 0) << "exit " << delay / 1000.0 << " ms after the start";
    }
}

// --------------------------------------------------------------------------
// The GPU half against the stand-in engine. The GPU flags are process-wide
// and never cleared, so each scenario needs a process of its own (ctest runs
// every case on its own).

namespace {

class FakeEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        static bool used = false;
        if (used)
            GTEST_SKIP() << "one engine scenario per process; run the cases one by one (ctest does)";
        used = true;
    }
    // Also runs when SetUp skipped the case, hence the null check on the handle. The framework
    // goes first, while the library its binding calls into is still held open here.
    void TearDown() override
    {
        releaseFramework();
        if (handle)
            ::dlclose(handle);
    }

    // Opens the stand-in as the binding will, and keeps it (and its counters)
    // for the length of the test.
    void start(const char* library, const char* providers, const char* options = "")
    {
        ::setenv("FAKE_ORT_PROVIDERS", providers, 1);
        // Loading the same library again only raises its reference count, so this handle and the
        // binding share one set of counters. The provider variable is set first because the start
        // reads the provider list.
        handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << ::dlerror();
        counterFn = reinterpret_cast<int (*)(const char*)>(::dlsym(handle, "FakeEngine_counter"));
        init(FrameworkKind::Onxxruntime, options, library, "");
        ASSERT_TRUE(waitInit());
        binding = API::instance();
        ASSERT_NE(binding, nullptr);
    }
    // Valid only after start has found the library's counter function; before that the pointer is
    // null.
    int counter(const char* name) { return counterFn(name); }

    TestSupport::NnLogCapture log;
    void* handle = nullptr;
    int (*counterFn)(const char*) = nullptr;
    // Borrowed from API::instance(). It must not be used after releaseFramework, which destroys
    // the binding.
    API* binding = nullptr;
};

const char* const kCoreML = "CPUExecutionProvider,CoreMLExecutionProvider";

} // namespace

// Follows one set of GPU session options through its life: made during the start and pooled, lent
// to a model, given back when that model dies, dropped after a failed run, and made anew once the
// pool is empty.
TEST_F(FakeEngine, CoreMLEnabled)
{
    start(FAKE_ENGINE, kCoreML);
    EXPECT_EQ(binding->gpuProviderText(), "CoreML");
    EXPECT_EQ(binding->pooledGpuOptions(), 1u);
    EXPECT_TRUE(logged(log, 2, "CoreML enabled: [0-9]+ms\n"));
    EXPECT_TRUE(log.contains(2, "Onnxruntime GPU available: true\n"));
    EXPECT_TRUE(logged(log, 2, "test_onnx passed \\[CPU\\] [0-9]+ms\n"));
    EXPECT_TRUE(logged(log, 2, "test_onnx passed \\[GPU\\] [0-9]+ms\n"));
    EXPECT_EQ(computeDeviceName(), "CoreML");
    EXPECT_EQ(counter("AppendCoreML"), 1);

    // A GPU model borrows the pooled options and gives them back.
    auto model = makeSelfTestModel(RunMode::GPU);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(binding->pooledGpuOptions(), 0u);
    model.reset();
    EXPECT_EQ(binding->pooledGpuOptions(), 1u);

    // One whose run failed releases them instead.
    const int liveOptions = counter("SessionOptions");
    model = makeSelfTestModel(RunMode::GPU);
    ASSERT_NE(model, nullptr);
    ::setenv("FAKE_ORT_FAIL_RUN", "1", 1);
    std::vector<Tensor> in;
    in.emplace_back(TensorInfo{DataType::Float32, {1, 1, 1, 3}});
    in.emplace_back(TensorInfo{DataType::Float32, {3}});
    RunResult r = model->run(in.data(), 2);
    ::unsetenv("FAKE_ORT_FAIL_RUN");
    ASSERT_EQ(r.index(), 0u);
    EXPECT_EQ(std::get<0>(r), "API::run failed: ONNX error ORT_FAIL (1): fake run refused\n");
    model.reset();
    EXPECT_EQ(binding->pooledGpuOptions(), 0u);
    EXPECT_EQ(counter("SessionOptions"), liveOptions - 1);

    // A new GPU model makes new options when the pool is empty, without
    // deciding the provider text again.
    model = makeSelfTestModel(RunMode::GPU);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(binding->gpuProviderText(), "CoreML");
    model.reset();
    EXPECT_EQ(binding->pooledGpuOptions(), 1u);

    // Everything the binding made is released by its destruction.
    releaseFramework();
    // The counters can still be read here because the fixture's handle outlives the binding. Zero
    // for each kind shows that no engine object was left over.
    for (const char* kind : {"SessionOptions", "Session", "Env", "ThreadingOptions", "RunOptions", "Value",
                             "Status", "TypeInfo", "TensorInfo", "ProviderList"})
        EXPECT_EQ(counter(kind), 0) << kind;
    EXPECT_EQ(API::instance(), nullptr);
}

// The append function exists but returns an error. The start still succeeds on the CPU, and the
// refusal is remembered for later requests.
TEST_F(FakeEngine, CoreMLRefused)
{
    ::setenv("FAKE_ORT_APPEND", "refuse", 1);
    start(FAKE_ENGINE, kCoreML);
    EXPECT_TRUE(log.contains(4, "CoreML enabling failed: ONNX error ORT_EP_FAIL (11): no Neural Engine here\n"));
    EXPECT_TRUE(log.contains(2, "Onnxruntime GPU available: false\n"));
    EXPECT_EQ(binding->gpuProviderText(), "");
    EXPECT_EQ(binding->pooledGpuOptions(), 0u);
    EXPECT_EQ(log.find("test_onnx passed [GPU]"), "");
    EXPECT_EQ(computeDeviceName(), "CPU");

    // Later makings skip CoreML at once.
    log.clear();
    // The lone log line and the unchanged counters show that this call returns before it clones
    // options or tries CoreML again: both counts stay at the 1 left by the start.
    EXPECT_EQ(Onnxruntime::makeGpuSessionOptions(*binding), nullptr);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains(2, "Onnxruntime GPU available: false\n"));
    EXPECT_EQ(counter("AppendCoreML"), 1);
    EXPECT_EQ(counter("CloneSessionOptions"), 1);
    EXPECT_EQ(counter("Status"), 0);
}

// This library lacks the append function altogether, so the symbol lookup fails rather than the
// call. The options cloned for the GPU must be released, leaving one live set.
TEST_F(FakeEngine, CoreMLAppendMissing)
{
    start(FAKE_ENGINE_NO_COREML, kCoreML);
    EXPECT_TRUE(log.contains(4, "not found OrtSessionOptionsAppendExecutionProvider_CoreML\n"));
    EXPECT_TRUE(log.contains(2, "Onnxruntime GPU available: false\n"));
    EXPECT_EQ(binding->gpuProviderText(), "");
    EXPECT_EQ(counter("SessionOptions"), 1); // only the CPU options live
}

// GPU=N is recognised in the middle of other option text. It stops the GPU path before the
// provider list is even asked for, and a later GPU request gives null rather than quietly becoming
// a CPU model.
TEST_F(FakeEngine, GpuDisabledByOptions)
{
    start(FAKE_ENGINE, kCoreML, "x GPU=N y");
    EXPECT_EQ(counter("GetAvailableProviders"), 0);
    EXPECT_EQ(counter("CloneSessionOptions"), 0);
    EXPECT_EQ(log.find("Onnxruntime GPU available"), "");
    EXPECT_NE(log.find("test_onnx passed [CPU]"), "");
    EXPECT_EQ(log.find("test_onnx passed [GPU]"), "");
    EXPECT_EQ(binding->gpuProviderText(), "");
    log.clear();
    EXPECT_EQ(makeSelfTestModel(RunMode::GPU), nullptr);
    EXPECT_TRUE(log.contains(4, "GPU session requested, but GPU is not usable\n"));
    EXPECT_NE(makeSelfTestModel(RunMode::CPU), nullptr);
}

// The ExecutionProvider suffix is cut off before the name is judged, so a bare suffix is reported
// as an empty name and FooExecutionProvider as Foo. CUDA is a known name and draws no warning, but
// does not make the GPU available here.
TEST_F(FakeEngine, UnexpectedProviders)
{
    start(FAKE_ENGINE, "CPUExecutionProvider,ExecutionProvider,FooExecutionProvider,CUDAExecutionProvider");
    EXPECT_TRUE(log.contains(4, "Unexpected ExecutionProvider: \n"));
    EXPECT_TRUE(log.contains(4, "Unexpected ExecutionProvider: Foo\n"));
    EXPECT_EQ(log.find("Unexpected ExecutionProvider: CUDA"), "");
    EXPECT_TRUE(log.contains(2, "Onnxruntime GPU available: false\n"));
}

// Does not use the fixture, whose own handle would keep the library loaded and defeat the check
// below.
TEST(FakeEngineLoad, EnvironmentFailureLeavesNothingBehind)
{
    ::setenv("FAKE_ORT_FAIL_ENV", "1", 1);
    init(FrameworkKind::Onxxruntime, "", FAKE_ENGINE, "");
    EXPECT_EQ(errorOf([] { waitInit(); }), "ONNX error ORT_RUNTIME_EXCEPTION (6): fake environment refused");
    EXPECT_EQ(API::instance(), nullptr);
    EXPECT_FALSE(waitInit());
    // RTLD_NOLOAD yields a handle only if the library is already loaded, so null proves that the
    // failed start closed it.
    EXPECT_EQ(::dlopen(FAKE_ENGINE, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the engine library stayed open";

    ::unsetenv("FAKE_ORT_FAIL_ENV");
    // The same process can start again once the cause is gone: the failure left neither a pending
    // start nor a binding behind.
    init(FrameworkKind::Onxxruntime, "", FAKE_ENGINE, "");
    EXPECT_TRUE(waitInit());
    EXPECT_NE(API::instance(), nullptr);
    releaseFramework();
}
