#pragma once
// The 8-bit row kernel of RGB-to-RGB matrix-shaper transforms: the whole
// chain (input curves, the matrices, the connection-space correction of
// black-point compensation or absolute colorimetry, output curves) joined
// when the transform is built into 256-entry linearisation tables, one
// matrix with an offset and output tables that give the 8-bit result
// directly. The linearisation tables hold each input's column of the matrix
// already multiplied by the linear value, so a pixel's three sums are two
// additions of table rows; a row goes through it with SSE2 one pixel's three
// outputs at a time, or with the scalar loop, which computes the same sums.
//
// The output tables are indexed by the linear value's floating-point bits:
// 2^OutputStepBits entries to each halving of the value, over OutputOctaves
// halvings below 1, so the steps are finest where the output curves are
// steepest (near black) and a table is 20 KB instead of the 64 KB of one
// entry per 16-bit position. Random pixels then find them in the first-level
// cache, and the dark end is resolved more finely than by 16-bit positions.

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

  // By input and 8-bit value: the joined matrix's column for that input
  // times its linear value (0 … 1), one entry per output and a fourth of 0;
  // each product is the single-precision one m · lin. The offset is added
  // last, so every output is ((m0·r + m1·g) + m2·b) + offset. Single
  // precision keeps dark colours whose channels cancel in the matrix within
  // a fraction of a step (a 16-bit fixed-point matrix missed them by up to
  // six 16-bit positions).
  alignas(16) float columns_[3][256][4] = {};
  alignas(16) float offset_[4] = {};

public:
  // Entries per halving of the linear value, as a power of two, and the
  // halvings covered; values below the lowest take the entry of 0.
  static constexpr int OutputStepBits = 10;
  static constexpr int OutputOctaves = 20;
  static constexpr int OutputEntries = (OutputOctaves << OutputStepBits) + 1;

  // The output-table entry of a linear value (any float, clamped to 0 … 1).
  static int32_t outputIndex(float v);
  // The linear value an output-table entry stands for.
  static double outputValue(int32_t index);

private:
  // Output samples by outputIndex.
  std::vector<uint8_t> output_[3];
};

} // namespace CMM
} // namespace Vorla
