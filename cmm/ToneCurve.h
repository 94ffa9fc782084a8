#pragma once
// Tone curves: one 16-bit channel mapped to another through a table, with
// the ICC parametric description kept beside it when the curve came from one.

#include <array>
#include <cstdint>
#include <vector>

namespace Vorla {
namespace CMM {

struct sToneCurve {
  // Checksum of the other fields; lets a parametric curve tell whether its
  // table is still the one its parameters produce. 0 when not computed.
  uint32_t checksum = 0;
  // 0 tabulated; 1 … 5 ICC function types 0 … 4; −1 … −5 their inverses.
  int32_t type = 0;
  // g, a, b, c, d, e, f; those beyond the type's count are 0.
  float params[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // Samples at n evenly spaced inputs i × 65535 / (n − 1).
  std::vector<uint16_t> table;

  int entries() const { return int(table.size()); }
  int domain() const { return table.empty() ? 0 : int(table.size()) - 1; }
  void swap(sToneCurve& o) noexcept;
};

// Longest table a curve may hold.
constexpr int MaxCurveEntries = 65530;

// Parameter count of a parametric type (by |type|), 0 for others.
int ParametricParamCount(int type);

sToneCurve BuildTabulatedCurve(const std::vector<float>& samples, float maximum);
// Ends the process for a type outside ±1 … ±5 when entries > 0.
sToneCurve BuildParametricCurve(int entries, int type, const float* params);
uint32_t CurveChecksum(const sToneCurve& curve);
bool IsMonotonic(const sToneCurve& curve);
bool HasFullRange(const sToneCurve& curve);
void LimitLowEndSlope(sToneCurve& curve);
// Fewest entries of an inverse built without an explicit count.
constexpr int MinReverseEntries = 4096;

// entries 0: as many as the source, and at least MinReverseEntries.
sToneCurve ReverseCurve(const sToneCurve& curve, int entries = 0);
void ResampleCurve(sToneCurve& curve, int entries);
sToneCurve JoinCurves(const sToneCurve& first, const sToneCurve& second);
std::vector<float> SampleCurve(const sToneCurve& curve, int entries);
std::array<sToneCurve, 3> LstarCurveToXYZCurves(const sToneCurve& lstar);
std::array<sToneCurve, 3> LabPrelinearizationCurves();

// Forward lookup of a curve's table (an empty table passes the value through).
uint16_t EvalCurve(const sToneCurve& curve, uint16_t value);

} // namespace CMM
} // namespace Vorla
