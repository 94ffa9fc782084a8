#include "cmm/ShaperKernel16.h"

#include "cmm/ShaperChain.h"

#include <algorithm>
#include <cstring>

namespace Vorla {
namespace CMM {

namespace {

// A side's curve table in codes with its last entry repeated; an absent
// side is the identity, a two-entry table.
std::vector<float> curveTable(const sShaperMatrix::CurveSet* set, int c) {
  std::vector<float> t;
  if (set && set->domains[c] > 0) {
    const std::vector<uint16_t>& source = set->tables[c];
    t.assign(source.begin(), source.begin() + set->domains[c] + 1);
  } else if (set) {
    t.assign(2, set->tables[c].empty() ? 0.0f : float(set->tables[c][0]));
  } else {
    t = {0.0f, 65535.0f};
  }
  t.push_back(t.back());
  return t;
}

// The table at position x in 0 … its domain, linearly interpolated.
inline float lookup(const float* t, float x) {
  const int32_t i = int32_t(x);
  return t[i] + (t[i + 1] - t[i]) * (x - float(i));
}

inline uint16_t load16(const uint8_t* p, int index) {
  uint16_t v;
  std::memcpy(&v, p + 2 * index, 2);
  return v;
}

inline void store16(uint8_t* p, int index, uint16_t v) { std::memcpy(p + 2 * index, &v, 2); }

} // namespace

std::unique_ptr<cShaperKernel16> cShaperKernel16::build(const cXFormData& d) {
  sShaperChain chain;
  if (!sShaperChain::of(d, chain)) return nullptr;
  std::unique_ptr<cShaperKernel16> k(new cShaperKernel16);
  for (int c = 0; c < 3; ++c) {
    k->input_[c] = curveTable(chain.input, c);
    k->output_[c] = curveTable(chain.output, c);
    k->inputScale_[c] = float(double(k->input_[c].size() - 2) / 65535.0);
    k->outputTop_[c] = float(k->output_[c].size() - 2);
  }
  // Linear 0 … 1 is input-curve codes / 65535 on one side and output-table
  // positions / domain on the other.
  for (int i = 0; i < 3; ++i) {
    const double top = k->outputTop_[i];
    for (int j = 0; j < 3; ++j) k->matrix_[3 * i + j] = float(chain.matrix[3 * i + j] * top / 65535.0);
    k->offset_[i] = float(chain.offset[i] * top);
  }
  return k;
}

void cShaperKernel16::run(const uint8_t* src, const sRowLayout& in, uint8_t* dst, const sRowLayout& out,
                          int32_t count) const {
  const int inPixel = in.stride * 2, outPixel = out.stride * 2;
  const float *inR = input_[0].data(), *inG = input_[1].data(), *inB = input_[2].data();
  const float* outT[3] = {output_[0].data(), output_[1].data(), output_[2].data()};
  for (int32_t p = 0; p < count; ++p, src += inPixel, dst += outPixel) {
    const float r = lookup(inR, float(load16(src, in.colour[0])) * inputScale_[0]);
    const float g = lookup(inG, float(load16(src, in.colour[1])) * inputScale_[1]);
    const float b = lookup(inB, float(load16(src, in.colour[2])) * inputScale_[2]);
    const uint16_t alpha = in.alpha >= 0 ? load16(src, in.alpha) : uint16_t(65535);
    uint16_t o[3];
    for (int i = 0; i < 3; ++i) {
      const float s = affineRow(matrix_ + 3 * i, offset_[i], r, g, b);
      // Values between the tables' codes, so half up is a truncation.
      o[i] = uint16_t(lookup(outT[i], std::min(std::max(s, 0.0f), outputTop_[i])) + 0.5f);
    }
    for (int i = 0; i < 3; ++i) store16(dst, out.colour[i], o[i]);
    if (out.alpha >= 0) store16(dst, out.alpha, alpha);
  }
}

} // namespace CMM
} // namespace Vorla
