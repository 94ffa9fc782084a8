#pragma once
// CMYK to CMYK tables that keep pure black ink black.

#include <cstdint>

namespace Vorla {
namespace CMM {

class cLUT;
class cProfile;
class cXFormData;

// Fills result for a CMYK → CMYK transform with PreserveBlackK or
// PreserveBlackPlane, or leaves it empty; the caller then precalculates the
// plain way.
void buildBlackPreservingTable(const cXFormData& transform, cLUT& result, const cProfile& input,
                               const cProfile& output, const cProfile& labProfile, uint32_t flags);

} // namespace CMM
} // namespace Vorla
