#include "nn/FrameworkStart.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

#include <boost/filesystem/operations.hpp>
#include <fmt/format.h>

#include "kernel/SharedLibrary.h"
#include "nn/Framework.h"
#include "nn/FrameworkSlot.h"
#include "nn/Log.h"
#include "nn/ModelManager.h"
#include "nn/OnnxApi.h"
#include "nn/Settings.h"

namespace Vorla::NN {

namespace {

using Loader = std::unique_ptr<FrameworkApi> (*)(std::string options, boost::filesystem::path library,
                                                 boost::filesystem::path extra);

void registerExitCleanUp();

std::unique_ptr<FrameworkApi> loadOnnxruntime(std::string options, boost::filesystem::path library,
                                              boost::filesystem::path)
{
    std::unique_ptr<FrameworkApi> framework = Onnxruntime::API::fw(library, options);
    if (framework)
        registerExitCleanUp(); // after the engine's own exit-time clean-up, so it runs before it
    return framework;
}

std::unique_ptr<FrameworkApi> loadTensorflow(std::string, boost::filesystem::path, boost::filesystem::path)
{
    { Api_Tensorflow probe; }
    throw std::runtime_error("Api_Tensorflow - Not implemented yet");
}

// Starts whose loader still runs on a thread of its own. Nothing static may
// go while one runs: the loader uses the engine's static objects and ours.
struct RunningStarts {
    std::mutex lock;
    std::condition_variable done;
    int count = 0;
};

RunningStarts& runningStarts()
{
    static RunningStarts instance;
    return instance;
}

void waitForRunningStarts()
{
    RunningStarts& r = runningStarts();
    std::unique_lock<std::mutex> lock(r.lock);
    r.done.wait(lock, [&r] { return r.count == 0; });
}

void startEnded()
{
    RunningStarts& r = runningStarts();
    std::lock_guard<std::mutex> lock(r.lock);
    if (--r.count == 0)
        r.done.notify_all();
}

// A thread that launched a start waits for it when it ends. For the thread
// that calls exit() this runs before any exit handler and any static
// destructor, so an exit right after init() cannot tear down what the
// loader is still using.
struct StartWaiter {
    ~StartWaiter() { waitForRunningStarts(); }
};

// The loader on its thread; the engine library pinned by init() stays open
// until the loader has opened it for itself.
std::unique_ptr<FrameworkApi> runLoader(Loader loader, SharedLibrary pinned, std::string options,
                                        boost::filesystem::path library, boost::filesystem::path extra)
{
    struct Ended {
        ~Ended() { startEnded(); }
    } ended;
    std::unique_ptr<FrameworkApi> framework = loader(std::move(options), std::move(library), std::move(extra));
    pinned = SharedLibrary();
    return framework;
}

// At exit a running start is waited for, then the model manager goes, then
// the current framework, then a pending start is dropped. Exit handlers run
// in the reverse order of their registration, and the engine library
// registers the destructors of its own static objects when it is opened; so
// init() opens the library before it registers this handler, every engine
// load registers it again right after it, and the engine is torn down while
// it is still whole. The library itself closes last.
void cleanUpAtExit()
{
    waitForRunningStarts();
    release();
    ManagerCore::destroyInstance(); // one left behind without a framework
    detail::slot().pending = {};
}

void registerExitCleanUp() { std::atexit(&cleanUpAtExit); }

std::mutex& adoptionLock()
{
    static std::mutex m;
    return m;
}

} // namespace

namespace detail {

void adoptPendingStart()
{
    std::lock_guard<std::mutex> lock(adoptionLock());
    FrameworkSlot& s = slot();
    if (!s.pending.valid())
        return;
    std::future<std::unique_ptr<FrameworkApi>> start = std::move(s.pending);
    std::unique_ptr<FrameworkApi> result = start.get(); // rethrows the loader's exception
    s.current = std::move(result);
}

} // namespace detail

void init(FrameworkKind kind, std::string_view options, const boost::filesystem::path& library,
          const boost::filesystem::path& extra)
{
    logf(3, "NN::init( {:s}, \"{:s}\", \"{:s}\" )\n", frameworkKindLabel(kind), options, library.string());
    detail::adoptPendingStart();
    detail::FrameworkSlot& s = detail::slot();
    if (s.current)
        throw std::runtime_error("FrameworkApi: framework already inited");

    Loader loader = nullptr;
    switch (kind) {
    case FrameworkKind::Onxxruntime: loader = &loadOnnxruntime; break;
    case FrameworkKind::Tensorflow: loader = &loadTensorflow; break;
    case FrameworkKind::None: s.current = std::make_unique<Unavailable>(); return;
    default:
        throw std::runtime_error(
            fmt::format("FrameworkApi: can't init unknown framework '{:d}'", static_cast<int32_t>(kind)));
    }

    std::string opts(options);
    // The engine library opens here, before the clean-up at exit is
    // registered (see cleanUpAtExit). A path the file system refuses is left
    // to the loader, which reports it.
    SharedLibrary pinned;
    if (kind == FrameworkKind::Onxxruntime) {
        try {
            pinned = SharedLibrary(Onnxruntime::API::libraryFile(library));
        } catch (const std::exception&) {
        }
    }
    {
        // Made before the clean-up is registered, so that it outlives it.
        RunningStarts& r = runningStarts();
        std::lock_guard<std::mutex> lock(r.lock);
        ++r.count;
    }
    registerExitCleanUp();
    static thread_local StartWaiter waiter;
    (void)waiter;
    try {
        s.pending = std::async(std::launch::async, &runLoader, loader, std::move(pinned), opts, library, extra);
    } catch (...) {
        // No thread could be made: the loader runs in the adopting thread,
        // and nothing runs meanwhile.
        startEnded();
        s.pending = std::async(std::launch::deferred, loader, opts, library, extra);
    }
}

bool waitInit()
{
    detail::adoptPendingStart();
    return detail::currentFramework() != nullptr;
}

boost::filesystem::path enginePath()
{
    namespace fs = boost::filesystem;
    const QString configured = nnSetting(QStringLiteral("EnginePath")).toString();
    if (!configured.isEmpty()) {
        fs::path p(configured.toStdString());
        if (p.is_absolute())
            return p;
        log(3, "NN/EnginePath is not an absolute path; using the bundle's engine\n");
    }
    boost::system::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return exe.parent_path().parent_path() / "Frameworks" / "libonnxruntime.so";
}

bool ensureInited(std::string_view options)
{
    if (!waitInit())
        init(FrameworkKind::Onxxruntime, options, enginePath(), boost::filesystem::path());
    return waitInit();
}

std::string computeDeviceName()
{
    const std::string& provider = frameworkApi().gpuProviderText();
    return provider.empty() ? std::string("CPU") : provider;
}

} // namespace Vorla::NN
