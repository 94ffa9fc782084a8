#pragma once
// Exact colour arithmetic of the engine: XYZ, Lab and xyY conversions, the
// two 16-bit encodings of the connection space, colour difference, colour
// space signatures, 3 x 3 matrices, chromatic adaptation and white points.
// Single precision unless a function says otherwise.

#include "cmm/CMMFormat.h"
#include "cmm/ColorTypes.h"

#include <QString>

namespace Vorla {
namespace CMM {

sCIEXYZ LabToXYZ(const sCIELab& lab);
sCIELab XYZToLab(const sCIEXYZ& xyz);
sCIEXYZ xyYToXYZ(const sCIExyY& xyY);
sCIExyY XYZToxyY(const sCIEXYZ& xyz);

// Cube root of single-precision accuracy (rational approximation evaluated in
// double on the mantissa).
float CubeRoot(float t);

// XYZ: 1.0 = 32768, components clamped to 0 … 1.99996.
void FloatToXYZEncoded(const sCIEXYZ& xyz, uint16_t out[3]);
sCIEXYZ XYZEncodedToFloat(const uint16_t in[3]);
// Lab: L 0 … 100 = 0 … 65280, a and b (v + 128) × 256.
void FloatToLabEncoded(const sCIELab& lab, uint16_t out[3]);
sCIELab LabEncodedToFloat(const uint16_t in[3]);

// Euclidean Lab distance; 65536 for colours out of the sensible range.
float DeltaE(const sCIELab& a, const sCIELab& b);

// ICC colour-space signatures.
CMMColorSpace ColorSpaceCode(uint32_t signature);
int ChannelsOf(uint32_t signature);
// Writes the 16-bit white and black colorants of a space; returns its channel
// count, or 0 (outputs untouched) for a space without known end points.
int EndPointsBySpace(uint32_t signature, uint16_t* white = nullptr, uint16_t* black = nullptr);

bool InvertMatrix3(const sMatrix3& m, sMatrix3& inverse);
bool BuildRGBToXYZMatrix(const sCIExyY& white, const sCIExyYTriple& primaries, sMatrix3& out);
// Chromatic adaptation from one white to another through a cone matrix
// (Bradford when none is given).
bool AdaptationMatrix(const sCIEXYZ& sourceWhite, const sCIEXYZ& destWhite, sMatrix3& out,
                      const sMatrix3* cone = nullptr);
bool AdaptMatrixToD50(sMatrix3& m, const sCIExyY& sourceWhite);
bool AdaptToIlluminant(sCIEXYZ& out, const sCIEXYZ& sourceWhite, const sCIEXYZ& illuminant,
                       const sCIEXYZ& value);

// CIE daylight locus, 4000 … 25000 K.
bool WhitePointFromTemp(int kelvin, sCIExyY& out);
// A known illuminant's name, else the correlated colour temperature ("2839K"),
// else a null text.
QString IlluminantName(float x, float y);

// ICC four-character codes.
constexpr uint32_t iccSig(char a, char b, char c, char d) {
  return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
         uint32_t(uint8_t(d));
}
constexpr uint32_t iccSig(const char (&s)[5]) { return iccSig(s[0], s[1], s[2], s[3]); }

} // namespace CMM
} // namespace Vorla
