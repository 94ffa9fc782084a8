#pragma once
// Fixed-point helpers of the 16-bit evaluators: s15.16 matrix product,
// forward and reverse lookup of 16-bit curve tables, matrix tolerance test.
// Stateless; any thread may call them.

#include <cstdint>

namespace Vorla {
namespace CMM {

// out[i] = floor((row i · in + 32768) / 65536), summed in 64 bits, not clamped.
void fixedMatrixMul(int32_t out[3], const int32_t m[9], const int32_t in[3]);

// Forward lookup of a table of domain + 1 entries at a 16-bit input.
uint16_t curveEval16(int32_t domain, uint16_t value, const uint16_t* table);
void curveEval32(int32_t* out, int32_t domain, uint16_t value, const uint16_t* table);

// The input whose forward lookup gives value.
uint16_t curveEvalReverse16(int32_t domain, uint16_t value, const uint16_t* table);

// True when every |a[i] − b[i]| / 65536 is at most tolerance.
bool matrixNearlyEqual(const int32_t a[9], const int32_t b[9], float tolerance);

// The s15.16 identity.
extern const int32_t FixedIdentity[9];

} // namespace CMM
} // namespace Vorla
