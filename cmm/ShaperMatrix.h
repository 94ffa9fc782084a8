#pragma once
// The matrix-shaper stage: up to two sets of per-channel curves around one
// 3 x 3 s15.16 matrix, three 16-bit channels in and out. Built for a
// profile's input side (device → PCS XYZ, direction 8), output side (PCS XYZ
// → device, 16) or merged device → device (24).

#include <cstdint>
#include <vector>

namespace Vorla {
namespace CMM {

class cProfile;
struct sToneCurve;

struct sShaperMatrix {
  enum : uint32_t {
    HasMatrix = 1,
    HasSetA = 2,
    HasSetB = 4,
    DeviceToPCS = 8,
    PCSToDevice = 16,
    DeviceToDevice = 24,
  };

  // One table per channel. Each table keeps its own length: real profiles
  // mix 256-entry tables with 4096-entry gammas.
  struct CurveSet {
    int32_t count = 0;  // entries of the first table
    int32_t domain = 0; // count − 1, 0 when the count is 0
    std::vector<uint16_t> tables[3];
    int32_t domains[3] = {0, 0, 0};
    void clear();
  };

  using Evaluator = void (sShaperMatrix::*)(const uint16_t* in, uint16_t* out) const;

  uint32_t flags = 0;
  int32_t matrix[9] = {65536, 0, 0, 0, 65536, 0, 0, 0, 65536};
  // The same matrix unrounded, for device-to-device stages, which keep the
  // linear values between the curves in floating point: in 16 bits they
  // would lose the darkest colours of gamma-encoded spaces.
  double fineMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  CurveSet setA;
  CurveSet setB;
  Evaluator evaluator = nullptr;

  bool isValid() const { return evaluator != nullptr; }
  void swap(sShaperMatrix& other) noexcept;

  // One curve set (A), direction 8 or 16; curves may be null.
  void setup(const float m[9], const sToneCurve* curves, uint32_t direction);
  // Device to device: output curves to set A, input curves to set B.
  void setup(const float m[9], const sToneCurve* outputCurves, const sToneCurve* inputCurves, uint32_t direction);
  void selectEvaluator();
  void evaluate(const uint16_t in[3], uint16_t out[3]) const { (this->*evaluator)(in, out); }

private:
  template <uint32_t Dir, uint32_t Content>
  void eval(const uint16_t* in, uint16_t* out) const;
};

// A curve table at x in 0 … 1 (clamped), linearly interpolated in double,
// in table units; the device-to-device stage's curve evaluation.
double shaperCurveAt(const std::vector<uint16_t>& table, int32_t domain, double x);
// Half up, saturated to 0 … 65535.
uint16_t shaperRound16(double v);

// Builders; the stage is left invalid when the profile lacks what they need.
sShaperMatrix& inputShaperMatrix(const cProfile& profile, sShaperMatrix& stage);
sShaperMatrix& outputShaperMatrix(const cProfile& profile, sShaperMatrix& stage);
sShaperMatrix& smeltShaperMatrix(const cProfile& input, const cProfile& output, sShaperMatrix& stage);

} // namespace CMM
} // namespace Vorla
