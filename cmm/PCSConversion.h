#pragma once
// The stage between the two profile connection spaces of a transform: an
// encoding change (XYZ or Lab, 16-bit) around a linear correction in XYZ for
// absolute colorimetric scaling and black-point compensation. Also the
// black-point detection that feeds the compensation.

#include "cmm/ColorTypes.h"

#include <cstdint>

namespace Vorla {
namespace CMM {

class cProfile;

// PCS kinds of a transform side.
enum PcsKind : int32_t { PcsNone = -1, PcsXYZ = 0, PcsLab = 1 };

struct sPCSConversion {
  using Evaluation = void (sPCSConversion::*)(const uint16_t in[3], uint16_t out[3]) const;

  // Null: the stage is absent and the transform skips it.
  Evaluation evaluation = nullptr;
  // s15.16, row-major, applied to the XYZ column vector.
  int32_t matrix[9] = {65536, 0, 0, 0, 65536, 0, 0, 0, 65536};
  int32_t offset[3] = {0, 0, 0};

  bool isSet() const { return evaluation != nullptr; }
  void clear() { evaluation = nullptr; }
  void swap(sPCSConversion& other) noexcept;
  void evaluate(const uint16_t in[3], uint16_t out[3]) const { (this->*evaluation)(in, out); }

  // Fills the stage; see the table of evaluations in the source. An input
  // kind other than XYZ or Lab ends the process.
  void ChooseConversion(bool absolute, int32_t inputPcs, const sCIEXYZ& inputBlack, const sCIEXYZ& inputWhite,
                        const sCIEXYZ& inputIlluminant, float adaptationState, const sMatrix3& inputAdaptation,
                        int32_t outputPcs, const sCIEXYZ& outputBlack, const sCIEXYZ& outputWhite,
                        const sCIEXYZ& outputIlluminant, const sMatrix3& outputAdaptation, bool compensation);

  void evalXYZToXYZ(const uint16_t in[3], uint16_t out[3]) const;
  void evalLabToXYZToLab(const uint16_t in[3], uint16_t out[3]) const;
  void evalXYZToLab(const uint16_t in[3], uint16_t out[3]) const;
  void evalLabToXYZ(const uint16_t in[3], uint16_t out[3]) const;

private:
  // The common XYZ step; true when all three results were ≤ 0 before clamping.
  bool xyzStep(const uint16_t in[3], uint16_t out[3]) const;
};

// Reference black of version-4 perceptual profiles (D50 relative).
constexpr sCIEXYZ PerceptualReferenceBlack{0.00336f, 0.0034731f, 0.00287f};

// Black point of a profile for an intent, carried to the profile's media
// white unless d50Relative. labProfile is the D50 Lab identity profile used
// as the PCS side of the auxiliary transforms. False (and 0, 0, 0) when the
// profile cannot tell.
bool DetectBlackPoint(sCIEXYZ& result, const cProfile& profile, uint32_t intent, bool d50Relative,
                      const cProfile& labProfile);
// Black point of a profile as the destination of a transform: for tables
// that map the connection space to gray, RGB or CMYK, found from a round
// trip of the neutral axis through the intent's table and back, so that a
// perceptual table that already reaches the device's black gives a black
// near zero. Other profiles as DetectBlackPoint.
bool DetectDestinationBlackPoint(sCIEXYZ& result, const cProfile& profile, uint32_t intent, bool d50Relative,
                                 const cProfile& labProfile);
bool BlackPointAsDarkerColorant(sCIEXYZ& result, const cProfile& profile, uint32_t intent, bool d50Relative,
                                const cProfile& labProfile);
// RGB with the three colorants and curves, or gray with its curve.
bool IsMatrixShaper(const cProfile& profile);

// Float to s15.16, half away from zero, saturated; NaN gives 0.
int32_t toS15Fixed16(double v);

} // namespace CMM
} // namespace Vorla
