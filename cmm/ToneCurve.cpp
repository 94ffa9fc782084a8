/*
 * Builds, evaluates, inverts and resamples 16-bit tone curves. Evaluation reads only the table;
 * the parametric type and parameters serve to rebuild an exact inverse. A checksum taken when a
 * parametric table is built ties the two together: ReverseCurve inverts by formula only while it
 * still matches, and otherwise goes by the table. Resampling gives up the parametric description
 * and returns a plain tabulated curve.
 */
#include "cmm/ToneCurve.h"

#include "cmm/CmmLog.h"
#include "cmm/ColorMath.h"
#include "cmm/FixedPoint.h"
#include "cmm/Rounding.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Vorla {
namespace CMM {

void sToneCurve::swap(sToneCurve& o) noexcept {
  std::swap(checksum, o.checksum);
  std::swap(type, o.type);
  std::swap(params, o.params);
  table.swap(o.table);
}

int ParametricParamCount(int type) {
  static const int counts[6] = {0, 1, 3, 4, 5, 7};
  const int t = type < 0 ? -type : type;
  return t <= 5 ? counts[t] : 0;
}

uint16_t EvalCurve(const sToneCurve& c, uint16_t v) {
  if (c.table.empty()) return v;
  return curveEval16(c.domain(), v, c.table.data());
}

sToneCurve BuildTabulatedCurve(const std::vector<float>& samples, float m) {
  sToneCurve c;
  c.table.resize(samples.size());
  const float scale = 65535.0f / m;
  for (size_t i = 0; i < samples.size(); ++i) {
    const float v = samples[i];
    // NaN goes to 0 here, because it fails every comparison and would otherwise reach the integer
    // cast below.
    if (v <= 0.0f || std::isnan(v)) c.table[i] = 0;
    else if (v >= m) c.table[i] = 65535;
    else {
      // Adding 0.5 before truncating rounds to nearest: with m = 1, a sample of 0.5 gives 32767.5
      // + 0.5 and is stored as 32768.
      const float f = std::trunc(v * scale + 0.5f);
      c.table[i] = f >= 65535.0f ? 65535 : f <= 0.0f ? 0 : uint16_t(f);
    }
  }
  return c;
}

namespace {
// One value of an ICC parametric function (or its inverse) at x in 0 … 1.
float evalParametric(int type, const float* p, float x) {
  const float g = p[0], a = p[1], b = p[2], c = p[3], d = p[4], e = p[5], f = p[6];
  switch (type) {
  case 1: return std::pow(x, g);
  case 2: {
    const float t = a * x + b;
    return (x >= -b / a && t > 0.0f) ? std::pow(t, g) : 0.0f;
  }
  case 3: {
    const float t = a * x + b;
    return x >= -b / a ? std::pow(t, g) + c : c;
  }
  case 4: {
    if (x < d) return c * x;
    const float t = a * x + b;
    return t > 0.0f ? std::pow(t, g) : 0.0f;
  }
  case 5:
    if (x >= d) return std::pow(a * x + b, g) + e;
    return c * x + f;
  case -1: return std::pow(x, 1.0f / g);
  case -2: return std::max((std::pow(x, 1.0f / g) - b) / a, 0.0f);
  case -3:
    if (x >= c) return std::max((std::pow(x - c, 1.0f / g) - b) / a, 0.0f);
    return -b / a;
  case -4:
    // The inverse switches branches at the output the forward curve has at d. With g = 2, a = 1, b
    // = 0, c = 0.5 and d = 0.5 that is 0.25: an x of 0.36 gives 0.6 by the power branch, and 0.1
    // gives 0.2 by the linear one.
    if (x >= std::pow(a * d + b, g)) return (std::pow(x, 1.0f / g) - b) / a;
    return x / c;
  case -5:
    if (x >= std::pow(a * d + b, g) + e) return (std::pow(x - e, 1.0f / g) - b) / a;
    return (x - f) / c;
  default: return 0.0f;
  }
}
} // namespace

sToneCurve BuildParametricCurve(int N, int type, const float* params) {
  sToneCurve c;
  const int n = std::max(0, std::min(N, MaxCurveEntries));
  c.table.resize(size_t(n));
  if (type != 0) {
    c.type = type;
    const int count = ParametricParamCount(type);
    for (int i = 0; i < count && params; ++i) c.params[i] = params[i];
  }
  if (N > 0 && (type == 0 || type < -5 || type > 5))
    CMM_FATAL("Unsupported parametric curve type=%d\n", std::abs(type) - 1);
  for (int i = 0; i < n; ++i) {
    // A one-entry table holds the curve's start.
    const float x = n > 1 ? float(i) / float(n - 1) : 0.0f;
    const float y = evalParametric(type, c.params, x);
    c.table[size_t(i)] = saturateU16(y * 65535.0f);
  }
  // Taken last, since it covers the type, the parameters and the finished table.
  c.checksum = CurveChecksum(c);
  return c;
}

namespace {
// Bit-serial register: bits enter at the low end from the most significant
// bit of each byte; a 1 shifted out of the top folds in the polynomial.
class ChecksumRegister {
public:
  void feed(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
      for (int bit = 7; bit >= 0; --bit) {
        const uint32_t out = reg_ >> 31;
        reg_ = (reg_ << 1) | ((p[i] >> bit) & 1u);
        if (out) reg_ ^= 0x04C11DB7u;
      }
  }
  uint32_t value() const { return ~reg_; }

private:
  uint32_t reg_ = 0xFFFFFFFFu;
};
} // namespace

// The checksum field itself is left out, so a stored value can be compared with a fresh one.
// Fields go in as they lie in memory, so the result depends on the machine's byte order.
uint32_t CurveChecksum(const sToneCurve& c) {
  ChecksumRegister r;
  r.feed(&c.type, sizeof c.type);
  r.feed(c.params, sizeof c.params);
  const int32_t n = c.entries();
  r.feed(&n, sizeof n);
  if (!c.table.empty()) r.feed(c.table.data(), c.table.size() * sizeof(uint16_t));
  return r.value();
}

bool IsMonotonic(const sToneCurve& c) {
  for (size_t i = 1; i < c.table.size(); ++i)
    if (c.table[i - 1] > c.table[i]) return false;
  return true;
}

bool HasFullRange(const sToneCurve& c) {
  return !c.table.empty() && c.table.front() == 0 && c.table.back() == 65535;
}

void LimitLowEndSlope(sToneCurve& c) {
  const int n = c.entries();
  if (n < 50) return;
  // The first fiftieth of the table becomes a straight line from 0 to entry k, which is kept: with
  // n = 256, k is 5, and if entry 5 holds 100, entries 0 to 4 become 0, 20, 40, 60 and 80. The
  // checksum is not renewed, so a parametric curve changed here is later inverted from its table.
  const int k = n / 50;
  const double top = c.table[size_t(k)];
  for (int i = 0; i < k; ++i) c.table[size_t(i)] = uint16_t(std::floor(i * top / k + 0.5));
}

namespace {
// Input of entry i of an n-entry table, rounded in single precision.
uint16_t tableInput(int i, int n) {
  if (n < 2) return 0;
  return saturateU16(float(i) * 65535.0f / float(n - 1));
}
} // namespace

sToneCurve ReverseCurve(const sToneCurve& src, int n) {
  // An inverse as coarse as a short source table (often 256 entries) loses
  // the steep dark end of gamma curves: at least 4096 samples by default.
  if (n <= 0) n = std::min(std::max(src.entries(), MinReverseEntries), MaxCurveEntries);
  // The formula gives the exact inverse, but it only speaks for a table that is unchanged, which
  // the checksum confirms. Tabulated curves and those already of an inverse type are inverted from
  // the table.
  if (src.type >= 1 && src.type <= 5 && src.checksum == CurveChecksum(src))
    return BuildParametricCurve(n, -src.type, src.params);
  sToneCurve r;
  if (src.table.empty()) return r;
  r.table.resize(size_t(n));
  for (int i = 0; i < n; ++i)
    r.table[size_t(i)] = curveEvalReverse16(src.domain(), tableInput(i, n), src.table.data());
  return r;
}

std::vector<float> SampleCurve(const sToneCurve& c, int n) {
  std::vector<float> out(size_t(std::max(n, 0)));
  for (int i = 0; i < n; ++i) out[size_t(i)] = EvalCurve(c, tableInput(i, n));
  return out;
}

void ResampleCurve(sToneCurve& c, int n) {
  if (n == c.entries()) return;
  c = BuildTabulatedCurve(SampleCurve(c, n), 65535.0f);
}

sToneCurve JoinCurves(const sToneCurve& first, const sToneCurve& second) {
  sToneCurve r;
  r.table.resize(256);
  for (int i = 0; i < 256; ++i) {
    // i × 257 spreads 0 … 255 over 0 … 65535 exactly. The result is the second curve's inverse
    // applied to the first curve's output.
    const uint16_t y = EvalCurve(first, uint16_t(i * 257));
    r.table[size_t(i)] =
        second.table.empty() ? y : curveEvalReverse16(second.domain(), y, second.table.data());
  }
  return r;
}

std::array<sToneCurve, 3> LstarCurveToXYZCurves(const sToneCurve& lstar) {
  std::array<sToneCurve, 3> out;
  for (auto& c : out) c.table.resize(4096);
  for (int i = 0; i < 4096; ++i) {
    const float L = EvalCurve(lstar, tableInput(i, 4096)) * (100.0f / 65535.0f);
    const sCIEXYZ xyz = LabToXYZ(sCIELab{L, 0, 0});
    out[0].table[size_t(i)] = saturateU16(xyz.X * 65535.0f / D50White.X);
    out[1].table[size_t(i)] = saturateU16(xyz.Y * 65535.0f);
    out[2].table[size_t(i)] = saturateU16(xyz.Z * 65535.0f / D50White.Z);
  }
  return out;
}

// The L curve stretches the engine's L* range 0 … 0xFF00 onto the whole
// input range of a table: entry i = i × 257, the last entry 65535.
std::array<sToneCurve, 3> LabPrelinearizationCurves() {
  std::array<sToneCurve, 3> out;
  out[0].table.resize(257);
  // An input of 0xFF00 falls just past entry 255, which already holds 65535, so the engine's L*
  // maximum reaches the end of the range and anything above it stays there.
  for (int i = 0; i < 256; ++i) out[0].table[size_t(i)] = uint16_t(i * 257);
  out[0].table[256] = 65535;
  const float gamma1 = 1.0f;
  out[1] = BuildParametricCurve(257, 1, &gamma1);
  out[2] = out[1];
  return out;
}

} // namespace CMM
} // namespace Vorla
