#pragma once
// A regular grid of 16-bit output samples over 1 or 3 … 8 inputs, and its
// restoration (interpolation) kernels in integer fixed point.
//
// Layout: node (i1 … in), i1 belonging to the first input, starts at
// i1 · strides[n−1] + … + in · strides[0]; its output samples follow one
// another. The first input varies slowest. Node i on an axis stands for the
// input i · 65535 / domain.

#include <cstddef>
#include <cstdint>

namespace Vorla {
namespace CMM {

struct sGridParams;

// (params, in[inputs], out[outputs], table): writes every output channel.
using InterpKernel = void (*)(const sGridParams&, const uint16_t*, uint16_t*, const uint16_t*);

struct sGridParams {
  int32_t points = 0;
  int32_t inputs = 0;
  int32_t outputs = 0;
  int32_t domain = 0;
  int32_t strides[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  bool tetrahedral = false;

  // Largest grid table a table may hold, in samples.
  static constexpr size_t MaxSamples = size_t(1) << 24;

  void set(int32_t points, int32_t inputs, int32_t outputs, bool tetrahedral);
  void clear() { *this = sGridParams(); }
  void swap(sGridParams& other) noexcept;

  // outputs · points^inputs, or false when it overflows or exceeds MaxSamples
  // (or a count is negative).
  static bool sampleCount(int64_t points, int64_t inputs, int64_t outputs, size_t& count);

  // The kernel for the input count; none (with a message) for 0, 2 or > 8.
  static InterpKernel SelectKernel(const sGridParams& p);

  // Sample index of the node that colour hits exactly, or −1.
  static int32_t NodeIndex(const sGridParams& p, const uint16_t* colour, int channels);

  static void Interp1(const sGridParams&, const uint16_t*, uint16_t*, const uint16_t*);
  static void Interp3Trilinear(const sGridParams&, const uint16_t*, uint16_t*, const uint16_t*);
  static void Interp3Tetrahedral(const sGridParams&, const uint16_t*, uint16_t*, const uint16_t*);
  static void Interp4(const sGridParams&, const uint16_t*, uint16_t*, const uint16_t*);
  static void Interp5(const sGridParams&, const uint16_t*, uint16_t*, const uint16_t*);
  static void Interp6(const sGridParams&, const uint16_t*, uint16_t*, const uint16_t*);
  static void Interp7(const sGridParams&, const uint16_t*, uint16_t*, const uint16_t*);
  static void Interp8(const sGridParams&, const uint16_t*, uint16_t*, const uint16_t*);
};

namespace Detail {
// Position of an input sample on one axis: lower node, upper node, fraction.
struct AxisPosition {
  int32_t k0, k1, f;
};
AxisPosition axisPosition(uint16_t v, int32_t domain);
// lo + floor(((hi − lo) · f + 32768) / 65536), reduced to 16 bits.
inline uint16_t lerp16(int32_t lo, int32_t hi, int32_t f) {
  return uint16_t(lo + (((hi - lo) * int64_t(f) + 32768) >> 16));
}
} // namespace Detail

} // namespace CMM
} // namespace Vorla
