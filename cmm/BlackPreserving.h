#pragma once
// CMYK to CMYK tables that keep pure black ink black: a K-to-K curve that
// matches the lightness of pure black in both profiles, and in the K-plane
// mode the other colours recomputed for that K within the output's ink limit.

#include <cstdint>

namespace Vorla {
namespace CMM {

class cLUT;
class cProfile;
class cXFormData;
struct sToneCurve;

// Fills result for a CMYK → CMYK transform with PreserveBlackK or
// PreserveBlackPlane, or leaves it empty; the caller then precalculates the
// plain way.
void buildBlackPreservingTable(const cXFormData& transform, cLUT& result, const cProfile& input,
                               const cProfile& output, const cProfile& labProfile, uint32_t flags);
// Input K to the output K of the same lightness (count points), or an empty
// curve when the profiles are not both CMYK or the curve is not monotonic.
void joinBlackCurves(const cXFormData& transform, sToneCurve& result, const cProfile& input,
                     const cProfile& output, const cProfile& labProfile, int count);
// 65535 − L of pure K, rising with K (count points); empty when the profile
// cannot be converted.
void blackToLightnessCurve(sToneCurve& result, const cProfile& profile, int count, uint32_t intent, uint32_t flags,
                           const cProfile& labProfile);

// Grid sampling callbacks (cargo: the table builder's context).
int32_t sampleMaxInk(const uint16_t* in, uint16_t* out, void* cargo);
int32_t sampleBlackKOnly(const uint16_t* in, uint16_t* out, void* cargo);
int32_t sampleBlackPlane(const uint16_t* in, uint16_t* out, void* cargo);

} // namespace CMM
} // namespace Vorla
