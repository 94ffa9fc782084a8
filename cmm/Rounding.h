#pragma once
// Float to integer steps of the engine: half away from zero, saturated to
// the target range, NaN giving 0.

#include <cmath>
#include <cstdint>

namespace Vorla {
namespace CMM {

inline float roundHalfAway(float v) { return std::round(v); }

inline uint16_t saturateU16(float v) {
  if (!(v > 0.0f)) return 0; // also NaN
  if (v >= 65535.0f) return 65535;
  return uint16_t(std::round(v));
}

inline uint16_t saturateU16(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 65535.0) return 65535;
  return uint16_t(std::round(v));
}

} // namespace CMM
} // namespace Vorla
