#pragma once
// The 16-bit evaluators of cLUT (internal to the engine).

#include "cmm/GridLut.h"

namespace Vorla {
namespace CMM {
namespace Detail {

// The evaluator for a table's stages and channel counts (1 … 16 each).
cLUT::Evaluator chooseLutEvaluator(uint32_t stages, int inputs, int outputs);

// The general chain with run-time channel counts: the reference every
// specialised form equals.
void evalLutGeneral(const cLUT& t, const uint16_t* in, uint16_t* out);

} // namespace Detail
} // namespace CMM
} // namespace Vorla
