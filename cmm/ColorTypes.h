#pragma once
// Colour value records of the engine.

#include <cstdint>

namespace Vorla {
namespace CMM {

struct sCIEXYZ {
  float X = 0, Y = 0, Z = 0;
};

struct sCIExyY {
  float x = 0, y = 0, Y = 0;
};

struct sCIELab {
  float L = 0, a = 0, b = 0;
};

// Three primaries of an RGB space as chromaticities.
struct sCIExyYTriple {
  sCIExyY red, green, blue;
};

struct sVector3 {
  float v[3] = {0, 0, 0};
  float& operator[](int i) { return v[i]; }
  float operator[](int i) const { return v[i]; }
};

// 3 x 3 floats, row-major, applied to a column vector.
struct sMatrix3 {
  float m[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};

  static sMatrix3 identity() {
    sMatrix3 r;
    r.m[0][0] = r.m[1][1] = r.m[2][2] = 1.0f;
    return r;
  }
  float* operator[](int row) { return m[row]; }
  const float* operator[](int row) const { return m[row]; }
};

sMatrix3 operator*(const sMatrix3& a, const sMatrix3& b);
sVector3 operator*(const sMatrix3& a, const sVector3& v);

// The profile connection space's white; every XYZ–Lab conversion uses it.
constexpr sCIEXYZ D50White{0.9642f, 1.0f, 0.8249f};

} // namespace CMM
} // namespace Vorla
