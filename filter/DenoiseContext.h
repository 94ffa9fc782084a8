#pragma once
// The run context of one filter run: the host image as a pyramid and the
// planes derived from it, the three AI tile caches, the classic pipeline's
// stage caches, and the post filter that copies finished rectangles into
// the display pyramid. Building it starts the neural framework and prepares
// the three models; destroying it releases both. Built and destroyed on the
// GUI thread.

#include "datastorage/DataPyramid.h"
#include "datastorage/PixelPlane.h"
#include "filter/BasePostFilter.h"
#include "filter/CalmoraCache.h"
#include "nn/ModelTypes.h"
#include "nn/NoiseCacheAI.h"

#include <memory>
#include <mutex>

namespace Vorla {

namespace DataUtils {

// The AI tile cache under the run context's own name; no behaviour added.
class sCache : public NoiseCacheAI {
public:
    using NoiseCacheAI::NoiseCacheAI;
};

} // namespace DataUtils

namespace NN {

// The model type of each AI cache, indexed by curAImode: low noise, hard
// noise, JPEG noise.
constexpr ModelType AiModelTypes[3] = {14, 5, 11};

class DenoiseContext {
public:
    // Starts the framework (the engine found by its usual search) and
    // prepares the models for the run mode it offers. Without a framework:
    // the alert "NN::init() failed" and std::runtime_error "NN::init()
    // failed\n".
    DenoiseContext();
    // The AI caches go first (each waits for a pass still using the
    // models), then the model manager's sessions and the framework, then
    // the other members.
    ~DenoiseContext();
    DenoiseContext(const DenoiseContext&) = delete;
    DenoiseContext& operator=(const DenoiseContext&) = delete;

    // Rebuilds the float source plane (blue, green, red floats, no profile)
    // from level 0 of the source pyramid, and all three AI caches for it.
    // Called after every load of the host image. Throws std::runtime_error
    // when the pyramid holds no image.
    void prepareAiCaches();
    // The float source plane of the last prepareAiCaches. It is converted
    // from level 0 as that call found it, on the first request after it, so
    // that a run that never reads it (the classic pipeline) never holds its
    // 12 bytes a pixel. Safe from any thread; empty before prepareAiCaches.
    const DataStorage::PixelPlane& floatSource();

    DataStorage::DataPyramid sourcePyramid;
    DataStorage::DataPyramid displayPyramid;
    DataStorage::PixelPlane result;
    DataStorage::PixelPlane post;
    GUI::PostFilter::BasePostFilter postFilter;
    // Each cache is replaced as a whole, so that the old one's destruction
    // waits for a pass that may still run on it.
    std::unique_ptr<DataUtils::sCache> aiCaches[3];
    CalmoraCache fullCache;
    CalmoraCache previewCache;

private:
    std::mutex m_floatLock;
    DataStorage::PixelPlane m_floatSource;
    // Level 0 as prepareAiCaches found it (sharing its channels) until the
    // float plane is made from it; then empty.
    DataStorage::PixelPlane m_floatPending;
};

} // namespace NN
} // namespace Vorla
