#pragma once
// The row kernel of precalculated transforms: a grid of three inputs
// (tetrahedral) or four (tetrahedral slices joined linearly), optionally
// behind prelinearisation curves, with up to four outputs, for 8- and 16-bit
// pixels. 8-bit inputs find their cell and fraction on each axis in a
// 256-entry table made when the transform is built; 16-bit inputs compute
// them. The cell is interpolated in integer fixed point as one weighted sum
// of its corners, rounded once: four corners of a tetrahedron, or eight for
// four inputs (each corner in both slices, the slice fraction folded into the
// weights). 16-bit results use weights summing to 65535; 8-bit results use
// 15-bit weights over a copy of the table scaled so that the sum is the 8-bit
// result times 2^22. The vector loop (SSE2) and the scalar loop compute the
// same values.
//
// The vector loop locates four pixels at a time, one in each lane (their
// cells, tetrahedra and weights, as the scalar loop does one by one), then
// interpolates each of them, with the next four located and their table
// lines asked for in between.
//
// The per-pixel grid rounds negative steps toward zero and rounds each slice
// before joining them; the kernel's single rounding can put a 16-bit result
// one or two codes from it, and an 8-bit result one code where the exact
// value lies near a half.

#include "cmm/CMMFormat.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Vorla {
namespace CMM {

class cLUT;

// Where the samples of one 8- or 16-bit pixel of up to four colour channels
// lie: sample positions of the colour channels and of the first extra
// channel (−1 when there is none), the pixel size in samples and the sample
// size in bytes.
struct sRowLayout {
  int bytes = 1;
  int colours = 3;
  int colour[4] = {0, 1, 2, 3};
  int alpha = -1;
  int stride = 3;
  // False for float samples, more than four colour channels or more than
  // one extra channel.
  static bool of(CMMFormat format, sRowLayout& layout);
};

class cGridKernel {
public:
  // The kernel of a precalculated table, or null when the table has other
  // stages, another interpolation or more than four outputs.
  static std::unique_ptr<cGridKernel> build(const cLUT& table);

  // True when the layouts' colour channels are the table's inputs and outputs.
  bool fits(const sRowLayout& in, const sRowLayout& out) const {
    return in.colours == inputs_ && out.colours == outputs_;
  }

  // count pixels; vector selects the SSE2 loop. Reads every source pixel
  // before writing its destination. An extra channel the source lacks comes
  // out opaque.
  void run(const uint8_t* src, const sRowLayout& in, uint8_t* dst, const sRowLayout& out, int32_t count,
           bool vector) const;

  // One axis of a cell: offset of the lower node, step to the upper one
  // (also from the top node, where the fraction is 0), fraction 0 … 65535.
  struct Axis {
    int32_t lo, step, f;
  };

private:
  cGridKernel() = default;
  Axis axis(int channel, uint16_t value) const;
  struct Cell;
  template <int InBytes, int Inputs>
  void locate(const uint8_t* src, const sRowLayout& in, Cell& cell) const;
  struct Block;
  template <int InBytes, int OutBytes, int Inputs>
  void locate4(const uint8_t* src, const sRowLayout& in, Block& block) const;
  template <bool Vector, int InBytes, int OutBytes, int Inputs>
  void runWith(const uint8_t* src, const sRowLayout& in, uint8_t* dst, const sRowLayout& out, int32_t count) const;

  int inputs_ = 0;
  int outputs_ = 0;
  int32_t domain_ = 0;
  int32_t strides_[4] = {};
  // The grid's samples, followed by room for one step along every axis from
  // the last node and an eight-sample load there. Four-input grids have
  // their first input (the slice axis) innermost and four samples per node
  // (outputs padded with 0), so a node of one slice is followed by the same
  // node of the next.
  std::vector<uint16_t> nodes_;
  // The same samples on the scale of 8-bit results: v · 32640 · 32768 /
  // (65535 · 32767), to the nearest.
  std::vector<uint16_t> nodes8_;
  // Prelinearisation curves by input, empty when the table has none.
  int32_t curveDomain_ = 0;
  std::vector<uint16_t> curves_[4];
  // The lower node's offset and the fraction of every 8-bit input value, by
  // input.
  struct Position {
    int32_t lo, f;
  };
  Position positions8_[4][256] = {};
};

} // namespace CMM
} // namespace Vorla
