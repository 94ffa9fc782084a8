/*
 * Starts the neural framework, prepares its models and holds what the filter runs share. After
 * each image load prepareAiCaches takes a snapshot of level 0 and builds new caches; floatSource
 * turns that snapshot into floats when first asked. The two planes involved are guarded by
 * m_floatLock, since the request can come from a calculation thread.
 */
#include "filter/DenoiseContext.h"

#include "nn/DeviceInfo.h"
#include "nn/Framework.h"
#include "nn/FrameworkStart.h"
#include "nn/Log.h"
#include "nn/LogToQt.h"
#include "nn/ModelManager.h"
#include "platform/Alert.h"

#include <QtGlobal>

#include <stdexcept>
#include <string>

namespace Vorla {
namespace NN {

namespace {

// An exception is logged and becomes false, so the constructor has one failure path for both kinds
// of failure.
bool startFramework()
{
    try {
        return ensureInited("");
    } catch (const std::exception& e) {
        qCritical("NN::init(): %s\n", e.what());
        return false;
    }
}

} // namespace

DenoiseContext::DenoiseContext()
    : aiCaches{std::make_unique<DataUtils::sCache>(), std::make_unique<DataUtils::sCache>(),
               std::make_unique<DataUtils::sCache>()}
{
    // Set before the framework starts, so that messages from the start itself reach the log.
    logCallback = &logToQt;
    if (!startFramework()) {
        Platform::showAlert("ERROR", "NN::init() failed");
        throw std::runtime_error("NN::init() failed\n");
    }
    const bool gpu = !frameworkApi().gpuProviderText().empty();
    // A usable GPU gives mode 2, none gives mode 1.
    const RunMode mode = RunMode(int32_t(gpu) + 1);
    const std::string line = std::string("RunMode = ") + " " + runModeName(mode) + " " + ", GPU usable: " + " " +
                             (gpu ? "true" : "false") + " " + ", VRAM " + " " +
                             std::to_string(deviceInfo().memoryGiB);
    qInfo("%s", line.c_str());

    // The same three types as in AiModelTypes, in another order; the two lists must be changed
    // together.
    const std::string_view names[3] = {modelName(5), modelName(11), modelName(14)};
    ManagerCore::instance().prepare(mode, names, 3);
    postFilter.attach(&post, &displayPyramid);
}

DenoiseContext::~DenoiseContext()
{
    // A cache's destruction waits for a pass that still runs the models, so
    // the caches go before the manager and the framework.
    for (int i = 2; i >= 0; --i)
        aiCaches[i].reset();
    if (ManagerCore::exists())
        ManagerCore::instance().clear();
    release();
}

void DenoiseContext::prepareAiCaches()
{
    // Tested before anything is replaced, so a throw leaves the old planes and caches as they
    // were.
    if (sourcePyramid.levelCount() == 0)
        throw std::runtime_error("prepareAiCaches: no image loaded");
    DataStorage::DataPyramid::Level& level = sourcePyramid.levels()[0];
    const ISize size = level.size;
    {
        // Declared before the lock, so it is destroyed after the unlock, together with the old
        // pending plane it received in the swap.
        DataStorage::PixelPlane snapshot(level);
        std::lock_guard<std::mutex> lock(m_floatLock);
        m_floatSource = DataStorage::PixelPlane();
        m_floatPending.swap(snapshot);
    }
    for (int i = 0; i < 3; ++i) {
        const ModelType type = AiModelTypes[i];
        // The new cache is built before the old one is destroyed, so both exist for a moment.
        aiCaches[i] = std::make_unique<DataUtils::sCache>(size, type, tileSize(type), 32, 0);
    }
}

const DataStorage::PixelPlane& DenoiseContext::floatSource()
{
    // Held through the conversion: a second caller waits and then gets the finished plane instead
    // of converting again.
    std::lock_guard<std::mutex> lock(m_floatLock);
    const ISize size = m_floatPending.planeSize();
    // A pending plane with a size means the conversion is still due; it is emptied below, so later
    // calls skip this block.
    if (size.width > 0 && size.height > 0) {
        const DataStorage::ChannelId bgr[3] = {DataStorage::ChannelId(4), DataStorage::ChannelId(3),
                                               DataStorage::ChannelId(2)};
        DataStorage::PixelPlane plane(DataStorage::PixelFormat(bgr, 3, DataStorage::ChannelType_Float), size,
                                      CMM::cProfile::ptr_t());
        // Fills a local plane first; if this throws, the pending plane is still there and the next
        // call tries again.
        plane.convertFrom(m_floatPending, size.rect(), IPoint());
        m_floatSource.swap(plane);
        m_floatPending = DataStorage::PixelPlane();
    }
    return m_floatSource;
}

} // namespace NN
} // namespace Vorla
