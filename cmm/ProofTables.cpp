// Soft-proof and gamut-check tables.
#include "cmm/ProofTables.h"

namespace Vorla {
namespace CMM {

// Not built yet: the transform falls back to the proof profile's own tags.
void BuildSoftProofTable(cLUT& target, const cProfile&, uint32_t, const cProfile&) { target = cLUT(); }

void BuildGamutCheckTable(cLUT& target, const cProfile*, const cProfile&, uint32_t, const cProfile&) {
  target = cLUT();
}

} // namespace CMM
} // namespace Vorla
