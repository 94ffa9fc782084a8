/*
 * Turns model names into deciphered file bytes and keeps them in a bounded cache. A new name makes
 * an entry that starts locate_model on a thread, which resolves the path, reads the file and
 * deciphers it. prefetch only makes sure that the entry exists, while get_data also waits for the
 * load and turns its result into shared bytes. One recursive mutex guards the entries and the
 * limit, and it stays held during those waits.
 */
#include "nn/ModelCache.h"

#include <algorithm>
#include <stdexcept>

#include <QString>
#include <boost/filesystem/path.hpp>
#include <fmt/format.h>

#include "kernel/Locations.h"
#include "nn/Framework.h"
#include "nn/FrameworkSlot.h"
#include "nn/Log.h"
#include "nn/MappedFile.h"

namespace Vorla::NN {

namespace {

bool lacksExtension(const std::string& component)
{
    return component.find('.') == std::string::npos || component == "." || component == "..";
}

std::vector<uint8_t> loadTask(std::string name) { return locate_model(name); }

template <typename F, typename... Args>
auto startTask(F f, Args... args)
{
    // The arguments are copied into the task rather than moved, so the fallback below still has
    // them if the first launch throws.
    try {
        return std::async(std::launch::async, f, args...);
    } catch (const std::system_error&) {
        // No thread could be made: the task runs when its result is asked for.
        return std::async(std::launch::deferred, f, args...);
    }
}

} // namespace

std::string modelFilePath(std::string_view name)
{
    std::string path(name);
    const boost::filesystem::path asPath(path);
    if (lacksExtension(asPath.filename().string()))
        path += frameworkApi().modelExtension();
    if (boost::filesystem::path(path).has_parent_path())
        return path;
    const QString found = Locations::filePath(Dir::NN, QString::fromStdString(path));
    std::string located = found.toStdString();
    logf(1, "locate_model(\"{:s}\") -> \"{:s}\"\n", name, located);
    return located;
}

std::vector<uint8_t> locate_model(std::string_view name)
{
    const std::string path = modelFilePath(name);
    std::optional<std::vector<uint8_t>> bytes = loadFile(path);
    if (!bytes || bytes->empty())
        throw std::runtime_error(fmt::format("Error loading {:s}", path));
    if (!frameworkApi().decrypt(*bytes))
        throw std::runtime_error(fmt::format("Error decrypting {:s}", path));
    // The explicit move is needed because *bytes is not a local variable's name; without it the
    // whole vector would be copied.
    return std::move(*bytes);
}

LoadedModel::LoadedModel(std::string_view modelName)
    : name(modelName), lastUse(std::chrono::system_clock::now())
{
    pending = startTask(&loadTask, name);
    logf(1, "LoadedModel( \"{:s}\" )\n", name);
}

LoadedModel::~LoadedModel()
{
    logf(1, "~LoadedModel \"{:s}\"\n", name);
    data.reset();
    // Dropping a future from an async launch blocks until its thread ends; a deferred load never
    // asked for is dropped without running.
    pending = {};
}

LoadedModelsCache::LoadedModelsCache()
{
    // The loads reach the framework slot and its start-up lock; both must
    // outlive this cache, which waits for its loads when it is destroyed at
    // exit. Function-local statics made before this object are destroyed
    // after it.
    detail::adoptPendingStart();
    entries_.reserve(DefaultLimit);
}

LoadedModelsCache::~LoadedModelsCache() { clear(); }

LoadedModelsCache& LoadedModelsCache::instance()
{
    static LoadedModelsCache cache;
    return cache;
}

void LoadedModelsCache::prefetch(std::string_view name)
{
    logf(1, "LoadedModelsCache::prefetch( \"{:s}\" )\n", name);
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (auto& entry : entries_) {
        if (entry->name == name) {
            entry->lastUse = std::chrono::system_clock::now();
            return;
        }
    }
    // With the default limit of 10, the eleventh name takes over the slot of the oldest entry. The
    // new entry is built first, then the old one is destroyed, which waits for its load if that
    // still runs.
    if (limit_ != 0 && entries_.size() >= static_cast<size_t>(limit_)) {
        // The first of the entries with the oldest last use.
        auto victim = std::min_element(entries_.begin(), entries_.end(),
                                       [](const auto& a, const auto& b) { return a->lastUse < b->lastUse; });
        *victim = std::make_unique<LoadedModel>(name);
        return;
    }
    entries_.push_back(std::make_unique<LoadedModel>(name));
}

ModelBytes LoadedModelsCache::get_data(std::string_view name)
{
    logf(1, "LoadedModelsCache::get_data( \"{:s}\" )\n", name);
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Takes the same mutex again, which is why it is recursive; holding it throughout keeps the
    // entry from being evicted before it is found.
    prefetch(name);
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e->name == name; });
    if (it == entries_.end())
        throw std::runtime_error("Loaded cache: data not found after prefetch");
    LoadedModel& entry = **it;
    if (entry.pending.valid()) {
        // The future leaves the entry before get() can throw, so after a failed load the next call
        // finds no pending load and falls through to the empty bytes.
        std::future<std::vector<uint8_t>> load = std::move(entry.pending);
        entry.data = std::make_shared<const std::vector<uint8_t>>(load.get());
    }
    if (!entry.data)
        entry.data = std::make_shared<const std::vector<uint8_t>>();
    return entry.data;
}

void LoadedModelsCache::clear()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    while (!entries_.empty())
        entries_.pop_back();
}

void LoadedModelsCache::setLimit(int32_t limit)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Lowering the limit evicts nothing by itself: with 10 entries and a new limit of 4, each new
    // name replaces one entry and the size stays 10.
    limit_ = limit;
}

std::vector<std::string> LoadedModelsCache::names()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::vector<std::string> out;
    for (const auto& entry : entries_)
        out.push_back(entry->name);
    return out;
}

} // namespace Vorla::NN
