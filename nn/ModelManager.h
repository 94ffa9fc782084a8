#pragma once
// The process's model manager: sessions made ahead of use, and every model
// run of the process serialised under one lock.
#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nn/FrameworkApi.h"

namespace Vorla::NN {

// One model of one run mode, created on a thread of its own. Destroyed model
// first, then the creation (waiting for it), then the name.
class ModelSession {
public:
    ModelSession(RunMode mode, std::string_view name);
    ModelSession(const ModelSession&) = delete;
    ModelSession& operator=(const ModelSession&) = delete;

    std::string name;
    RunMode mode;
    std::future<std::unique_ptr<IModel>> pending;
    std::unique_ptr<IModel> model;
};

class ManagerCore {
public:
    // The singleton, made on first call. Not locked: the first call comes
    // from the GUI thread before any tile thread runs.
    static ManagerCore& instance();
    // Deletes the singleton, if there is one.
    static void destroyInstance();
    // True while a singleton exists.
    static bool exists();

    // Throws std::runtime_error "NN::ManagerCore already created" while
    // another manager exists.
    ManagerCore();
    // Logs, then does what clear does.
    ~ManagerCore();
    ManagerCore(const ManagerCore&) = delete;
    ManagerCore& operator=(const ManagerCore&) = delete;

    // Makes sure a session exists for every name at this run mode; otherwise
    // replaces all sessions by new ones for the names, in their order.
    void prepare(RunMode mode, const std::string_view* names, size_t count);

    // Runs the named model under the manager's lock, creating its session
    // when needed and waiting for it. Failures come back as the error text.
    RunResult run(RunMode mode, std::string_view name, const Tensor* inputs, uint64_t count);

    // Destroys the sessions (the last first), then the cached model files.
    void clear();

    // The sessions' run modes and names, in their order.
    std::vector<std::pair<RunMode, std::string>> sessions();

private:
    void destroySessions();

    std::recursive_mutex mutex_;
    std::vector<std::unique_ptr<ModelSession>> sessions_;
};

// Ends the layer's use of the current framework: the model manager goes
// first, then the framework. Nothing happens when no framework is current; a
// pending start stays pending either way.
void release();

} // namespace Vorla::NN
