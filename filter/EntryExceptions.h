#pragma once
// Exceptions the filter entry turns into host result codes.

#include <cstdint>

namespace Vorla {

// A failure with a code of its own.
struct VorlaException {
    int32_t code;
};

// The user stopped the operation.
struct VorlaOperationCanceled {};

} // namespace Vorla
