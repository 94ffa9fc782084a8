/*
 * Gives the enums their text and the two interfaces their out-of-line destructors, and derives GPU
 * availability from whether the framework's provider text is empty.
 */
#include "nn/FrameworkApi.h"

#include "nn/Log.h"

namespace Vorla::NN {

const char* frameworkKindLabel(FrameworkKind kind)
{
    switch (kind) {
    case FrameworkKind::None: return "None";
    case FrameworkKind::Tensorflow: return "Tensorflow";
    case FrameworkKind::Onxxruntime: return "Onxxruntime";
    }
    // A number cast to the enum without matching an enumerator falls past the switch to here.
    return "";
}

const char* runModeName(RunMode mode)
{
    switch (mode) {
    case RunMode::Unknown: return "Unknown";
    case RunMode::CPU: return "CPU";
    case RunMode::GPU: return "GPU";
    }
    return "";
}

IModel::~IModel() = default;

FrameworkApi::~FrameworkApi() { log(1, "~FrameworkApi\n"); }

bool gpuUsable(const FrameworkApi& framework) { return !framework.gpuProviderText().empty(); }

} // namespace Vorla::NN
