#include "cmm/FixedPoint.h"

#include <algorithm>
#include <cmath>

namespace Vorla {
namespace CMM {

const int32_t FixedIdentity[9] = {65536, 0, 0, 0, 65536, 0, 0, 0, 65536};

void fixedMatrixMul(int32_t out[3], const int32_t m[9], const int32_t in[3]) {
  for (int i = 0; i < 3; ++i) {
    const int64_t s = int64_t(m[3 * i]) * in[0] + int64_t(m[3 * i + 1]) * in[1] + int64_t(m[3 * i + 2]) * in[2];
    out[i] = int32_t((s + 32768) >> 16); // arithmetic shift: floor
  }
}

// Tables reach 65530 entries, so value · domain needs 64 bits. A table of a
// single entry (domain 0) has nothing to interpolate and gives that entry.
uint16_t curveEval16(int32_t domain, uint16_t value, const uint16_t* T) {
  if (value == 0xFFFF || domain <= 0) return T[domain > 0 ? domain : 0];
  const int64_t a = int64_t(value) * domain;
  const int64_t p = a + (a + 32767) / 65535;
  const int64_t k = p >> 16;
  const int64_t r = p & 0xFFFF;
  const int64_t lo = T[k], hi = T[k + 1];
  return uint16_t(lo + (((hi - lo) * r + 32768) >> 16));
}

void curveEval32(int32_t* out, int32_t domain, uint16_t value, const uint16_t* table) {
  *out = curveEval16(domain, value, table);
}

uint16_t curveEvalReverse16(int32_t D, uint16_t v, const uint16_t* T) {
  if (D <= 0) return v == 0 || T[0] >= v ? 0 : 0xFFFF;

  int zeros = 0;
  if (T[0] == 0) {
    zeros = D;
    for (int i = 1; i <= D; ++i)
      if (T[i] != 0) {
        zeros = i;
        break;
      }
  }
  if (zeros == 0 && v == 0) return 0;

  int poles = 0;
  for (int i = D; i >= 0 && poles < D && T[i] == 0xFFFF; --i) ++poles;

  int low = 1, high = 65536;
  if (zeros >= 2 || poles >= 2) {
    if (v == 0) return 0;
    if (zeros >= 2) low = int((int64_t(zeros - 1) * 65535) / D) - 1;
    // The search keeps the segment that rises into the run of 65535s: the
    // run starts at entry D − poles + 1.
    if (poles >= 2) high = int((int64_t(D - poles + 1) * 65535) / D) + 1;
  }

  int x = 0;
  while (high > low) {
    x = (low + high) / 2;
    const int probe = std::clamp(x - 1, 0, 65535);
    const int y = curveEval16(D, uint16_t(probe), T);
    if (y == v) return uint16_t(probe);
    if (y > v) high = x - 1;
    else low = x + 1;
  }

  // No exact hit: interpolate on the table segment around the search position.
  const int xr = std::max(x, 1);
  const float s = float(xr - 1) * (1.0f / 65535.0f) * float(D);
  const int c0 = std::min(int(std::floor(s)), D);
  const int c1 = std::min(int(std::ceil(s)), D);
  if (c0 == c1) return uint16_t(std::min(xr, 65535));
  const float y0 = T[c0], y1 = T[c1];
  const float x0 = 65535.0f * float(c0) / float(D);
  const float x1 = 65535.0f * float(c1) / float(D);
  const float a = (y1 - y0) / (x1 - x0);
  if (std::fabs(a) < 0.01f) return uint16_t(std::min(xr, 65535));
  float f = (float(v) - (y0 - a * x0)) / a;
  f = f < 0.0f ? f - 0.5f : f + 0.5f;
  f = std::trunc(f);
  if (!(f > 0.0f)) return 0;
  if (f >= 65535.0f) return 0xFFFF;
  return uint16_t(f);
}

bool matrixNearlyEqual(const int32_t a[9], const int32_t b[9], float tolerance) {
  for (int i = 0; i < 9; ++i) {
    const float d = std::fabs(float(int64_t(a[i]) - int64_t(b[i])) * (1.0f / 65536.0f));
    if (!(d <= tolerance)) return false;
  }
  return true;
}

} // namespace CMM
} // namespace Vorla
