#pragma once
// The 8-bit row kernel of RGB-to-RGB matrix-shaper transforms: the whole
// chain (input curves, the matrices, the connection-space correction of
// black-point compensation or absolute colorimetry, output curves) joined
// when the transform is built into 256-entry linearisation tables, one
// matrix with an offset and 65,537-entry output tables that give the 8-bit
// result directly. A row goes through it with SSE2 four pixels at a time,
// or with the scalar loop, which computes the same positions.

#include "cmm/CMMFormat.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Vorla {
namespace CMM {

class cXFormData;

// Where the samples of one 8-bit RGB pixel lie: byte offsets of red, green
// and blue, of the first extra channel (−1 when there is none), and the
// pixel size.
struct sRowLayout8 {
  int colour[3] = {0, 1, 2};
  int alpha = -1;
  int stride = 3;
  // False for codes other than 8-bit, three colour channels and at most one
  // extra channel.
  static bool of(CMMFormat format, sRowLayout8& layout);
};

class cShaperKernel8 {
public:
  // The kernel of a transform's set-up, or null when its chain is not a pure
  // matrix-shaper chain between RGB spaces.
  static std::unique_ptr<cShaperKernel8> build(const cXFormData& data);

  // count pixels; vector selects the SSE2 loop. Reads every source pixel
  // before writing its destination, so runs may be converted in place
  // between layouts of one size. An extra channel the source lacks comes out
  // opaque.
  void run(const uint8_t* src, const sRowLayout8& in, uint8_t* dst, const sRowLayout8& out, int32_t count,
           bool vector) const;

private:
  cShaperKernel8() = default;
  void runScalar(const uint8_t* src, const sRowLayout8& in, uint8_t* dst, const sRowLayout8& out,
                 int32_t count) const;

  // Linear values 0 … 1 by 8-bit input.
  alignas(16) float lin_[3][256] = {};
  // The joined matrix and offset, scaled to output-table positions. Single
  // precision keeps the positions of dark colours whose channels cancel in
  // the matrix within a fraction of a step (a 16-bit fixed-point matrix
  // missed them by up to six).
  float matrix_[9] = {};
  float offset_[3] = {};
  // Output samples by linear value 0 … 65536 (full scale).
  std::vector<uint8_t> output_[3];
};

} // namespace CMM
} // namespace Vorla
