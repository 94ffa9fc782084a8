#pragma once
// Routes the neural-network layer's log lines into Qt logging.
#include <cstdint>
#include <string_view>

namespace Vorla::NN {

// A log callback for `logCallback`: levels 0 and 1 go to the "lib.nn"
// category as debug, 2 as info, 3 as warning, 4 as critical, each only when
// the category admits it; 5 is fatal and ends the process; other levels are
// dropped. The text is logged unchanged.
void logToQt(int32_t level, std::string_view text);

} // namespace Vorla::NN
