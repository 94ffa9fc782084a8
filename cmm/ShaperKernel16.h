#pragma once
// The 16-bit row kernel of RGB-to-RGB matrix-shaper transforms: the joined
// chain (see ShaperChain.h) evaluated in single precision, each curve
// interpolated linearly in its own table as the device-to-device stage does
// in double, the result rounded half up once at the end; an SSE2 loop four
// pixels at a time and a scalar loop giving the same values.

#include "cmm/GridKernel.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Vorla {
namespace CMM {

class cXFormData;

class cShaperKernel16 {
public:
  // The kernel of a transform's set-up, or null when its chain is not a pure
  // matrix-shaper chain between RGB spaces.
  static std::unique_ptr<cShaperKernel16> build(const cXFormData& data);

  // True for 16-bit layouts of three colour channels on both sides.
  static bool fits(const sRowLayout& in, const sRowLayout& out) {
    return in.bytes == 2 && out.bytes == 2 && in.colours == 3 && out.colours == 3;
  }

  // count pixels; vector selects the SSE2 loop, which gives the scalar
  // loop's values. Reads every source pixel before writing its destination,
  // so runs may be converted in place between layouts of one size. An extra
  // channel the source lacks comes out opaque.
  void run(const uint8_t* src, const sRowLayout& in, uint8_t* dst, const sRowLayout& out, int32_t count,
           bool vector) const;

private:
  cShaperKernel16() = default;
  void runScalar(const uint8_t* src, const sRowLayout& in, uint8_t* dst, const sRowLayout& out,
                 int32_t count) const;

  // Curve tables in codes (0 … 65535) as pairs: entry i and the step to
  // entry i + 1 (exact in single precision), the last entry followed by a
  // step of 0, so that the top of the domain needs no test and one 8-byte
  // load gives what an interpolation needs.
  std::vector<float> input_[3];
  std::vector<float> output_[3];
  // Input code to input-table position.
  float inputScale_[3] = {};
  // The joined matrix and offset from input-curve codes to output-table
  // positions; the positions are clamped to 0 … outputTop_.
  float matrix_[9] = {};
  float offset_[3] = {};
  float outputTop_[3] = {};
};

} // namespace CMM
} // namespace Vorla
