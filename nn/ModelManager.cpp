/*
 * Keeps a list of models, created or still being created, and runs them by mode and name. Each
 * session starts createTask, which waits for the file's bytes in the model cache and passes them
 * to the current framework. run() makes sure its session exists, collects the created model on
 * first use and returns exceptions from creating or running it as text. One recursive mutex covers
 * the list and the runs, so runs happen one at a time. release() drops the manager before the
 * framework.
 */
#include "nn/ModelManager.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include <fmt/format.h>

#include "nn/Framework.h"
#include "nn/Log.h"
#include "nn/ModelCache.h"

namespace Vorla::NN {

namespace {

// The singleton's owner, made before main. It makes the model-file cache
// first, so at exit the manager (whose destruction empties the cache) goes
// before the cache.
struct SingletonHolder {
    SingletonHolder() { LoadedModelsCache::instance(); }
    ~SingletonHolder() { manager.reset(); }
    std::unique_ptr<ManagerCore> manager;
};

SingletonHolder holder;
// Constant-initialised and trivially destructible, so it is still usable when the holder above
// destroys the manager at exit.
std::atomic<bool> managerAlive{false};

// The model bytes are shared with the cache, so neither an eviction nor a
// clear can free them while the engine reads them.
std::unique_ptr<IModel> createTask(RunMode mode, std::string name)
{
    const ModelBytes bytes = LoadedModelsCache::instance().get_data(name);
    NamesList inputs, outputs;
    return frameworkApi().createModel(mode, ByteView{bytes->data(), bytes->size()}, inputs, outputs, name);
}

std::string runFailure(const char* what)
{
    logf(4, "ManagerCore::run, exception caught: {:s}\n", what);
    return what;
}

} // namespace

ModelSession::ModelSession(RunMode runMode, std::string_view modelName) : name(modelName), mode(runMode)
{
    logf(1, "ModelSession ctor( {:s}, \"{:s}\" )\n", runModeName(mode), name);
    try {
        pending = std::async(std::launch::async, &createTask, mode, name);
    } catch (const std::system_error&) {
        // No thread could be made: the model is created when it is first run.
        pending = std::async(std::launch::deferred, &createTask, mode, name);
    }
}

ManagerCore& ManagerCore::instance()
{
    if (!holder.manager)
        holder.manager = std::make_unique<ManagerCore>();
    return *holder.manager;
}

void ManagerCore::destroyInstance() { holder.manager.reset(); }

bool ManagerCore::exists() { return holder.manager != nullptr; }

ManagerCore::ManagerCore()
{
    // A second construction throws here, and since its destructor then never runs, the flag stays
    // set for the manager that exists.
    if (managerAlive.exchange(true))
        throw std::runtime_error("NN::ManagerCore already created");
    log(1, "ManagerCore ctor\n");
}

ManagerCore::~ManagerCore()
{
    log(1, "~ManagerCore\n");
    clear();
    managerAlive = false;
}

void ManagerCore::destroySessions()
{
    // Destroying a session whose creation still runs on its thread waits for that creation to end.
    while (!sessions_.empty())
        sessions_.pop_back();
}

void ManagerCore::prepare(RunMode mode, const std::string_view* names, size_t count)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (count == 0)
        return;
    // The list is kept if it already holds each requested name in this mode, and is otherwise
    // rebuilt whole. With A and B listed, asking for A changes nothing, while asking for A and C
    // destroys both and creates A and C afresh. File bytes still in the model cache are not read
    // again.
    const bool allPresent = std::all_of(names, names + count, [&](std::string_view name) {
        return std::any_of(sessions_.begin(), sessions_.end(),
                           [&](const auto& s) { return s->mode == mode && s->name == name; });
    });
    if (allPresent)
        return;
    if (!sessions_.empty())
        log(1, "ManagerCore::prepare, rebuild list\n");
    destroySessions();
    for (size_t i = 0; i < count; ++i)
        sessions_.push_back(std::make_unique<ModelSession>(mode, names[i]));
}

RunResult ManagerCore::run(RunMode mode, std::string_view name, const Tensor* inputs, uint64_t count)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // A name that is not in the list replaces the whole list, so models to be used in turn should
    // be prepared together in one call.
    prepare(mode, &name, 1);
    auto it = std::find_if(sessions_.begin(), sessions_.end(),
                           [&](const auto& s) { return s->mode == mode && s->name == name; });
    if (it == sessions_.end())
        return std::string("ManagerCore::run - not found in list after prepare!");
    ModelSession& session = **it;
    try {
        if (session.pending.valid()) {
            // Moving the future out first means a failed creation throws only once; later runs
            // find no pending creation and a null model, and return the "is empty" text.
            std::future<std::unique_ptr<IModel>> creation = std::move(session.pending);
            session.model = creation.get();
        }
        if (!session.model) {
            const std::string text =
                fmt::format("model {:s} for {:s} is empty (error loading?)", name, runModeName(mode));
            log(4, text + "\n");
            return text;
        }
        logf(1, "ManagerCore::run( {:s}, \"{:s}\" )\n", runModeName(mode), name);
        return session.model->run(inputs, count);
    } catch (const std::exception& e) {
        return runFailure(e.what());
    } catch (...) {
        return runFailure("unknown exception");
    }
}

void ManagerCore::clear()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Sessions go first because a creation still running may ask the cache for its file and would
    // fill it again after an earlier clear.
    destroySessions();
    LoadedModelsCache::instance().clear();
}

std::vector<std::pair<RunMode, std::string>> ManagerCore::sessions()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::vector<std::pair<RunMode, std::string>> out;
    for (const auto& s : sessions_)
        out.emplace_back(s->mode, s->name);
    return out;
}

void release()
{
    if (!detail::currentFramework())
        return;
    // The sessions' models came from the framework, and running creations still call it, so the
    // manager must be gone before the framework is destroyed.
    ManagerCore::destroyInstance();
    detail::takeCurrentFramework().reset();
}

} // namespace Vorla::NN
