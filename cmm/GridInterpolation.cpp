/*
 * Looks colours up in a multi-dimensional table of 16-bit samples and blends the nodes around
 * them. The set-up code works out strides and sizes and picks a kernel by input count; the kernels
 * turn each input into a cell and a fraction through axisPosition, then mix the neighbouring nodes
 * in integers. One and three inputs are solved directly, and each input above three splits the
 * work into two slices for the kernel below. The last input varies fastest, so input i steps by
 * strides[inputs − 1 − i].
 */
#include "cmm/GridParams.h"

#include "cmm/CmmLog.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Vorla {
namespace CMM {

// strides[i] becomes out · p^i, the distance in samples between neighbouring nodes on an axis: 33
// points and 3 outputs give 3, 99, 3267, 107811 and so on. All eight are worked out, whatever the
// input count.
void sGridParams::set(int32_t p, int32_t in, int32_t out, bool tetra) {
  points = p;
  inputs = in;
  outputs = out;
  domain = p > 0 ? p - 1 : 0;
  tetrahedral = tetra;
  // Strides beyond what 32 bits hold belong to grids that are refused
  // anyway; they are left 0 rather than wrapped.
  int64_t s = out;
  for (int i = 0; i < 8; ++i) {
    const bool fits = s >= 0 && s <= std::numeric_limits<int32_t>::max();
    strides[i] = fits ? int32_t(s) : 0;
    // Dividing first keeps the product from overflowing 64 bits. Once s is −1 it stays so, and the
    // remaining strides become 0.
    if (fits && p > 0 && s <= std::numeric_limits<int64_t>::max() / p) s *= p;
    else s = -1;
  }
}

void sGridParams::swap(sGridParams& o) noexcept { std::swap(*this, o); }

// Computes out · p^in; count is written only on success.
bool sGridParams::sampleCount(int64_t p, int64_t in, int64_t out, size_t& count) {
  if (p < 0 || in < 0 || out < 0) return false;
  uint64_t n = uint64_t(out);
  for (int64_t i = 0; i < in; ++i) {
    // Tested before multiplying, so n cannot wrap. Zero points skip the test, which would divide
    // by zero, and give 0 samples.
    if (p != 0 && n > MaxSamples / uint64_t(p)) return false;
    n *= uint64_t(p);
  }
  if (n > MaxSamples) return false;
  count = size_t(n);
  return true;
}

// Two inputs have no kernel, nor do zero or more than eight: the result is then null, so it must
// be tested before use.
InterpKernel sGridParams::SelectKernel(const sGridParams& p) {
  switch (p.inputs) {
  case 1: return &Interp1;
  case 3: return p.tetrahedral ? &Interp3Tetrahedral : &Interp3Trilinear;
  case 4: return &Interp4;
  case 5: return &Interp5;
  case 6: return &Interp6;
  case 7: return &Interp7;
  case 8: return &Interp8;
  default:
    qCCritical(cmmLogCategory, "Unsupported restoration (%d channels)\n", p.inputs);
    return nullptr;
  }
}

// Gives the sample offset of the node a colour hits exactly, or −1 when a channel falls between
// nodes. With 16 points, 4369 gives 15 · 4369 / 65535 = 1, a node, while 4370 gives −1.
int32_t sGridParams::NodeIndex(const sGridParams& p, const uint16_t* colour, int channels) {
  if (channels != 1 && channels != 3 && channels != 4) {
    qCCritical(cmmLogCategory, "(internal) %d Channels are not supported on PatchLUT\n", channels);
    return -1;
  }
  int64_t index = 0;
  for (int i = 0; i < channels; ++i) {
    // Single-precision constant on purpose: only exact node inputs hit.
    const float c = float(p.domain) * (1.0f / 65535.0f) * float(colour[i]);
    const float node = std::trunc(c);
    if (c != node) return -1;
    index += int64_t(node) * p.strides[channels - 1 - i];
  }
  return index > std::numeric_limits<int32_t>::max() ? -1 : int32_t(index);
}

namespace Detail {
AxisPosition axisPosition(uint16_t v, int32_t domain) {
  // 64-bit: long one-input grids have domains far beyond 32768.
  const int64_t a = int64_t(v) * domain;
  // Rescales a / 65535 to 65536ths of a cell, rounded, so that a shift and a mask split it. For
  // domain 32 and v = 32768, a is 1048576 and p is 1048592: cell 16, fraction 16.
  const int64_t p = a + (a + 32767) / 65535;
  AxisPosition r;
  r.k0 = int32_t(p >> 16);
  r.f = int32_t(p & 0xFFFF);
  // Full scale lands on the last node with fraction 0; stepping on from there would read past the
  // grid.
  r.k1 = v == 0xFFFF ? r.k0 : r.k0 + 1;
  return r;
}
} // namespace Detail

using Detail::axisPosition;
using Detail::lerp16;

namespace {
// The cell of a three-input grid that holds an input: positions on the three
// axes and the sample offsets of the cell's two nodes on each.
struct Cell3 {
  // The first input varies slowest and so takes the largest of the three strides. One domain
  // serves all axes, as every axis has the same number of points.
  Cell3(const sGridParams& p, const uint16_t* in)
      : px(axisPosition(in[0], p.domain)), py(axisPosition(in[1], p.domain)), pz(axisPosition(in[2], p.domain)),
        X0(int64_t(px.k0) * p.strides[2]), X1(int64_t(px.k1) * p.strides[2]), Y0(int64_t(py.k0) * p.strides[1]),
        Y1(int64_t(py.k1) * p.strides[1]), Z0(int64_t(pz.k0) * p.strides[0]), Z1(int64_t(pz.k1) * p.strides[0]) {}
  Detail::AxisPosition px, py, pz;
  int64_t X0, X1, Y0, Y1, Z0, Z1;
};
} // namespace

void sGridParams::Interp1(const sGridParams& p, const uint16_t* in, uint16_t* out, const uint16_t* T) {
  const auto x = axisPosition(in[0], p.domain);
  const uint16_t* lo = T + int64_t(x.k0) * p.strides[0];
  const uint16_t* hi = T + int64_t(x.k1) * p.strides[0];
  for (int c = 0; c < p.outputs; ++c) out[c] = lerp16(lo[c], hi[c], x.f);
}

void sGridParams::Interp3Trilinear(const sGridParams& p, const uint16_t* in, uint16_t* out, const uint16_t* T) {
  const Cell3 cell(p, in);
  const auto &px = cell.px, &py = cell.py, &pz = cell.pz;
  const int64_t X0 = cell.X0, X1 = cell.X1, Y0 = cell.Y0, Y1 = cell.Y1, Z0 = cell.Z0, Z1 = cell.Z1;
  for (int c = 0; c < p.outputs; ++c) {
    auto C = [&](int64_t X, int64_t Y, int64_t Z) { return int32_t(T[X + Y + Z + c]); };
    // Eight corners shrink to four along x, two along y and one along z. Each stage is held in 16
    // bits, so another axis order could change the last digit.
    const uint16_t a = lerp16(C(X0, Y0, Z0), C(X1, Y0, Z0), px.f);
    const uint16_t b = lerp16(C(X0, Y0, Z1), C(X1, Y0, Z1), px.f);
    const uint16_t d = lerp16(C(X0, Y1, Z0), C(X1, Y1, Z0), px.f);
    const uint16_t e = lerp16(C(X0, Y1, Z1), C(X1, Y1, Z1), px.f);
    const uint16_t g = lerp16(a, d, py.f);
    const uint16_t h = lerp16(b, e, py.f);
    out[c] = lerp16(g, h, pz.f);
  }
}

// Walks from the cell's lowest corner to the opposite one, taking the axis with the largest
// fraction first, so only four nodes count. c1, c2 and c3 are the changes along x, y and z on that
// walk. Where fractions tie, either order gives the same sum.
void sGridParams::Interp3Tetrahedral(const sGridParams& p, const uint16_t* in, uint16_t* out,
                                     const uint16_t* T) {
  const Cell3 cell(p, in);
  const auto &px = cell.px, &py = cell.py, &pz = cell.pz;
  const int64_t X0 = cell.X0, X1 = cell.X1, Y0 = cell.Y0, Y1 = cell.Y1, Z0 = cell.Z0, Z1 = cell.Z1;
  const int32_t rx = px.f, ry = py.f, rz = pz.f;
  for (int c = 0; c < p.outputs; ++c) {
    auto C = [&](int64_t X, int64_t Y, int64_t Z) { return int64_t(T[X + Y + Z + c]); };
    const int64_t c0 = C(X0, Y0, Z0);
    int64_t c1, c2, c3;
    if (rx >= ry && ry >= rz) {
      c1 = C(X1, Y0, Z0) - c0;
      c2 = C(X1, Y1, Z0) - C(X1, Y0, Z0);
      c3 = C(X1, Y1, Z1) - C(X1, Y1, Z0);
    } else if (rx >= rz && rz >= ry) {
      c1 = C(X1, Y0, Z0) - c0;
      c2 = C(X1, Y1, Z1) - C(X1, Y0, Z1);
      c3 = C(X1, Y0, Z1) - C(X1, Y0, Z0);
    } else if (rz >= rx && rx >= ry) {
      // Here z goes first: c3 starts at c0, c1 is then taken at Z1, and c2 at X1 and Z1.
      c1 = C(X1, Y0, Z1) - C(X0, Y0, Z1);
      c2 = C(X1, Y1, Z1) - C(X1, Y0, Z1);
      c3 = C(X0, Y0, Z1) - c0;
    } else if (ry >= rx && rx >= rz) {
      c1 = C(X1, Y1, Z0) - C(X0, Y1, Z0);
      c2 = C(X0, Y1, Z0) - c0;
      c3 = C(X1, Y1, Z1) - C(X1, Y1, Z0);
    } else if (ry >= rz && rz >= rx) {
      c1 = C(X1, Y1, Z1) - C(X0, Y1, Z1);
      c2 = C(X0, Y1, Z0) - c0;
      c3 = C(X0, Y1, Z1) - C(X0, Y1, Z0);
    } else { // rz >= ry >= rx
      c1 = C(X1, Y1, Z1) - C(X0, Y1, Z1);
      c2 = C(X0, Y1, Z1) - C(X0, Y0, Z1);
      c3 = C(X0, Y0, Z1) - c0;
    }
    // Needs 64 bits, since one product can reach 65535 · 65535. With c0 = 1000, c1 = 200, rx =
    // 32768 and the other fractions 0, rest is 6553600 and the output 1100. The result is a
    // weighted mean of four nodes, so it needs no clamp.
    const int64_t rest = c1 * rx + c2 * ry + c3 * rz;
    out[c] = uint16_t(c0 + (rest + 32767) / 65535); // division truncates toward zero
  }
}

namespace {
// One level up: the first input selects two slices, the kernel for one input
// fewer runs on each, and the results are joined linearly.
template <InterpKernel Lower, int N>
void interpSlices(const sGridParams& p, const uint16_t* in, uint16_t* out, const uint16_t* T) {
  const auto x = axisPosition(in[0], p.domain);
  // Room for 16 outputs, which the grid must not exceed.
  uint16_t lo[16], hi[16];
  // Moving the table pointer to the slice lets the lower kernel use its own strides unchanged, as
  // these do not depend on the input count.
  Lower(p, in + 1, lo, T + int64_t(x.k0) * p.strides[N - 1]);
  Lower(p, in + 1, hi, T + int64_t(x.k1) * p.strides[N - 1]);
  for (int c = 0; c < p.outputs; ++c) out[c] = lerp16(lo[c], hi[c], x.f);
}
} // namespace

// Four inputs always use tetrahedral slices, whatever the switch says.
void sGridParams::Interp4(const sGridParams& p, const uint16_t* in, uint16_t* out, const uint16_t* T) {
  interpSlices<&sGridParams::Interp3Tetrahedral, 4>(p, in, out, T);
}
void sGridParams::Interp5(const sGridParams& p, const uint16_t* in, uint16_t* out, const uint16_t* T) {
  interpSlices<&sGridParams::Interp4, 5>(p, in, out, T);
}
void sGridParams::Interp6(const sGridParams& p, const uint16_t* in, uint16_t* out, const uint16_t* T) {
  interpSlices<&sGridParams::Interp5, 6>(p, in, out, T);
}
void sGridParams::Interp7(const sGridParams& p, const uint16_t* in, uint16_t* out, const uint16_t* T) {
  interpSlices<&sGridParams::Interp6, 7>(p, in, out, T);
}
// Each level doubles the work: eight inputs run 32 tetrahedral lookups per colour, against two for
// four inputs.
void sGridParams::Interp8(const sGridParams& p, const uint16_t* in, uint16_t* out, const uint16_t* T) {
  interpSlices<&sGridParams::Interp7, 8>(p, in, out, T);
}

} // namespace CMM
} // namespace Vorla
