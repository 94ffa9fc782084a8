#include "nn/FrameworkSlot.h"

namespace Vorla::NN::detail {

void adoptPendingStart() {}

} // namespace Vorla::NN::detail
