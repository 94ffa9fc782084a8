/*
 * Folds an RGB to RGB matrix-shaper transform into input curves, one matrix with an offset, and
 * output curves. sShaperChain::of takes either a shaper that is already merged or a pipeline of
 * separate input and output shapers with an optional XYZ correction between them, and refuses the
 * rest. The chain's fields are written after the last check, so a refusal leaves them untouched.
 * The curve sets are borrowed from the transform data, which must outlive the chain.
 */
#include "cmm/ShaperChain.h"

#include "cmm/Transform.h"

#include <algorithm>
#include <array>

namespace Vorla {
namespace CMM {

namespace {

using Matrix = std::array<double, 9>;

// 16.16 fixed point to double: 65536 becomes 1.0 and 32768 becomes 0.5.
Matrix fromFixed(const int32_t m[9]) {
  Matrix r;
  for (int i = 0; i < 9; ++i) r[size_t(i)] = m[i] / 65536.0;
  return r;
}

Matrix identity() { return {1, 0, 0, 0, 1, 0, 0, 0, 1}; }

// The product applies b first and then a, so later stages go on the left.
Matrix product(const Matrix& a, const Matrix& b) {
  Matrix r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[size_t(3 * i + j)] += a[size_t(3 * i + k)] * b[size_t(3 * k + j)];
  return r;
}

// True when every corner of the unit cube, through m and offset, lands in
// lo … hi on every channel (an affine map has its extremes at the corners).
bool cornersWithin(const Matrix& m, const double offset[3], double lo, double hi) {
  for (int corner = 0; corner < 8; ++corner)
    for (int i = 0; i < 3; ++i) {
      double v = offset[i];
      // Bit j of corner puts channel j at 1: corner 5 has channels 0 and 2 at 1 and channel 1 at
      // 0.
      for (int j = 0; j < 3; ++j) v += (corner >> j & 1) ? m[size_t(3 * i + j)] : 0.0;
      // Written as a negation so that a NaN fails as well.
      if (!(v >= lo && v <= hi)) return false;
    }
  return true;
}

const sShaperMatrix::CurveSet* curves(const sShaperMatrix::CurveSet& s, bool present) {
  return present ? &s : nullptr;
}

constexpr uint32_t sigRGB = 0x52474220; // 'RGB '

} // namespace

double sShaperChain::at(const sShaperMatrix::CurveSet* set, int c, double x) {
  if (!set) return std::clamp(x, 0.0, 1.0) * 65535.0;
  return shaperCurveAt(set->tables[c], set->domains[c], x);
}

bool sShaperChain::of(const cXFormData& d, sShaperChain& chain) {
  if (d.inputSpace != sigRGB || d.outputSpace != sigRGB || d.outputChannels != 3) return false;
  Matrix m;
  double offset[3] = {0, 0, 0};
  if (d.uses(cXFormData::function(&cXFormData::evalMergedShaper))) {
    const sShaperMatrix& s = d.mergedShaper;
    if ((s.flags & 0x18) != sShaperMatrix::DeviceToDevice) return false;
    chain.input = curves(s.setB, s.flags & sShaperMatrix::HasSetB);
    chain.output = curves(s.setA, s.flags & sShaperMatrix::HasSetA);
    // The merged matrix already joins both profiles and has no offset. Its input curves are in
    // setB, whereas the pipeline below keeps each side's curves in setA.
    std::copy(s.fineMatrix, s.fineMatrix + 9, m.begin());
  } else if (d.uses(cXFormData::function(&cXFormData::evalPipeline))) {
    if (d.inputStage != &cXFormData::evalInputShaper || d.outputStage != &cXFormData::evalOutputShaper ||
        d.gamutTable.isValid() || d.previewTable.isValid() || d.pcsConversion2.isSet())
      return false;
    const sShaperMatrix &a = d.inputShaper, &b = d.outputShaper;
    if ((a.flags & 0x18) != sShaperMatrix::DeviceToPCS || (b.flags & 0x18) != sShaperMatrix::PCSToDevice)
      return false;
    const Matrix ma = (a.flags & sShaperMatrix::HasMatrix) ? fromFixed(a.matrix) : identity();
    const Matrix mb = (b.flags & sShaperMatrix::HasMatrix) ? fromFixed(b.matrix) : identity();
    Matrix mp = identity();
    double op[3] = {0, 0, 0};
    const sPCSConversion& p = d.pcsConversion1;
    if (p.isSet()) {
      if (p.evaluation != &sPCSConversion::evalXYZToXYZ) return false;
      mp = fromFixed(p.matrix);
      for (int i = 0; i < 3; ++i) op[i] = p.offset[i] / 65536.0;
    }
    // The 16-bit stages clip the connection space to 0 … 2; the joined
    // matrix cannot, so only chains that never reach the clip are joined.
    const double none[3] = {0, 0, 0};
    // The connection space encodes 1.0 as 32768, so the largest code, 65535, stands for about
    // 1.99997.
    const double top = 65535.0 / 32768.0;
    if (!cornersWithin(ma, none, 0.0, top)) return false;
    const Matrix mpa = product(mp, ma);
    // Checked again after the correction, since its offset can push a colour out of a range that
    // the input matrix alone respects.
    if (!cornersWithin(mpa, op, 0.0, top)) return false;
    m = product(mb, mpa);
    for (int i = 0; i < 3; ++i) {
      offset[i] = 0;
      // From mb·(mpa·x + op) = (mb·mpa)·x + mb·op: the correction's offset has to pass through the
      // output matrix too.
      for (int j = 0; j < 3; ++j) offset[i] += mb[size_t(3 * i + j)] * op[j];
    }
    chain.input = curves(a.setA, a.flags & sShaperMatrix::HasSetA);
    chain.output = curves(b.setA, b.flags & sShaperMatrix::HasSetA);
  } else {
    return false;
  }
  std::copy(m.begin(), m.end(), chain.matrix);
  std::copy(offset, offset + 3, chain.offset);
  return true;
}

} // namespace CMM
} // namespace Vorla
