#pragma once
// A matrix-shaper transform between RGB spaces as one chain: input curves,
// one matrix with an offset (the profiles' matrices and the connection-space
// correction of black-point compensation or absolute colorimetry joined in
// double precision), output curves. The row kernels are built from it.

#include "cmm/ShaperMatrix.h"

namespace Vorla {
namespace CMM {

class cXFormData;

struct sShaperChain {
  // Curve sets by side; null where the side has none (the identity).
  const sShaperMatrix::CurveSet* input = nullptr;
  const sShaperMatrix::CurveSet* output = nullptr;
  // Linear input 0 … 1 to linear output 0 … 1.
  double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double offset[3] = {0, 0, 0};

  // False when the transform is not a plain matrix-shaper chain between RGB
  // spaces, or when its 16-bit stages would clip the connection space,
  // which one joined matrix cannot.
  static bool of(const cXFormData& data, sShaperChain& chain);

  // A side's curve in table units (0 … 65535) at x in 0 … 1, clamped.
  static double at(const sShaperMatrix::CurveSet* set, int channel, double x);
};

// One row of a joined matrix in single precision, in the order every loop
// of the kernels keeps, so that their positions agree: m0·r + m1·g + m2·b +
// offset.
inline float affineRow(const float* row, float offset, float r, float g, float b) {
  float s = row[0] * r;
  s = s + row[1] * g;
  s = s + row[2] * b;
  return s + offset;
}

} // namespace CMM
} // namespace Vorla
