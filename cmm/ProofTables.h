#pragma once
// Tables a proofing transform needs that a profile may not carry (soft-proof
// and gamut-check tables), and the prelinearization curves of precalculated
// tables. All are filled through the grid sampler on the creating thread.

#include "cmm/ColorProcessing.h"
#include "cmm/GridLut.h"

namespace Vorla {
namespace CMM {

class cProfile;

// Fills target with the Lab → proof → Lab table, or resets it to the empty table.
void BuildSoftProofTable(cLUT& target, const cProfile& proof, uint32_t intent, const cProfile& labProfile);
// Fills target with the gamut distance over the input profile's device values
// (or over Lab without one), or resets it to the empty table.
void BuildGamutCheckTable(cLUT& target, const cProfile* input, const cProfile& check, uint32_t intent,
                          const cProfile& labProfile);
// Installs input curves that spread the grid evenly over the chain's
// response, or leaves the table as it is.
void ComputePrelinearization(cLUT& table, const cProcessing* const* processors, int count);

// Grid sampling callbacks of the two tables (cargo: their builders' context).
int32_t SoftProofSampler(const uint16_t* in, uint16_t* out, void* cargo);
int32_t GamutCheckSampler(const uint16_t* in, uint16_t* out, void* cargo);

} // namespace CMM
} // namespace Vorla
