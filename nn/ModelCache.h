#pragma once
// Model files, read and deciphered once per process and kept by model name.
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Vorla::NN {

using ModelBytes = std::shared_ptr<const std::vector<uint8_t>>;

// The file a model name stands for: the framework's model extension is added
// when the last component has none, and a bare file name is looked up in the
// model folders (logged at level 1). A path with a folder part is used as it
// is. Throws what `frameworkApi` throws.
std::string modelFilePath(std::string_view name);

// The model bytes of the name's file, deciphered by the current framework.
// Throws std::runtime_error "Error loading <path>" or "Error decrypting
// <path>"; the framework's decryption errors pass through.
std::vector<uint8_t> locate_model(std::string_view name);

// One cached model file, loading on a thread of its own until its bytes are
// first asked for.
struct LoadedModel {
    explicit LoadedModel(std::string_view modelName);
    // Logs, frees the bytes and waits for a load still running.
    ~LoadedModel();
    LoadedModel(const LoadedModel&) = delete;
    LoadedModel& operator=(const LoadedModel&) = delete;

    std::string name;
    std::future<std::vector<uint8_t>> pending;
    ModelBytes data; // null until the load's result was taken
    std::chrono::system_clock::time_point lastUse;
};

// The process-wide cache of model files, at most `limit` of them (0: no
// limit); the entry used least recently makes room for a new name.
class LoadedModelsCache {
public:
    static constexpr int32_t DefaultLimit = 10;

    static LoadedModelsCache& instance();

    // Starts the name's load unless it is cached; a cached name only counts
    // as used now.
    void prefetch(std::string_view name);

    // The name's bytes, waiting for their load under the cache lock. The
    // caller shares ownership, so bytes in use survive an eviction or a
    // clear. A failed load throws once; afterwards its entry gives empty bytes
    // and is not tried again until it leaves the cache.
    ModelBytes get_data(std::string_view name);

    // Destroys every entry, the last first, each waiting for its load.
    void clear();

    void setLimit(int32_t limit);
    // The cached names in entry order.
    std::vector<std::string> names();

    ~LoadedModelsCache();

private:
    LoadedModelsCache();

    std::recursive_mutex mutex_;
    std::vector<std::unique_ptr<LoadedModel>> entries_;
    int32_t limit_ = DefaultLimit;
};

} // namespace Vorla::NN
