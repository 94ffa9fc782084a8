// Prelinearization curves of precalculated tables.
#include "cmm/ColorMath.h"
#include "cmm/ProofTables.h"
#include "cmm/Rounding.h"
#include "cmm/ToneCurve.h"
#include "cmm/Transform.h"

#include <cstdlib>
#include <vector>

namespace Vorla {
namespace CMM {

namespace {

constexpr int Samples = 4096;

uint16_t rampValue(int i) { return saturateU16(float(i) * 65535.0f / 4095.0f); }

// A curve that stays within 768 of the straight ramp from entry 5 on gains
// nothing from prelinearization.
bool mostlyLinear(const sToneCurve& c) {
  const int n = c.entries();
  if (n < 6) return true;
  for (int i = 5; i < n; ++i)
    if (std::abs(int(c.table[size_t(i)]) - int(rampValue(i))) > 768) return false;
  return true;
}

// The plain 16-bit formats a processing converts with, or false.
bool plainFormats(const cProcessing* p, int& inChannels, int& outChannels) {
  const auto* internal = dynamic_cast<const cInternalProcessing*>(p);
  if (!internal) return false;
  const CMMFormat in = internal->inputConv().format, out = internal->outputConv().format;
  if (CMMFormatCode::bytes(in) != 2 || CMMFormatCode::bytes(out) != 2 || CMMFormatCode::extra(in) != 0 ||
      CMMFormatCode::extra(out) != 0)
    return false;
  inChannels = int(CMMFormatCode::channels(in));
  outChannels = int(CMMFormatCode::channels(out));
  return inChannels > 0 && outChannels > 0;
}

bool rgbOrGray(uint32_t space) { return space == iccSig("RGB ") || space == iccSig("GRAY"); }

} // namespace

void ComputePrelinearization(cLUT& table, const cProcessing* const* processors, int count) {
  if (count < 1 || !processors[0] || !processors[count - 1]) return;
  const cXForm* first = processors[0]->xform();
  const cXForm* last = processors[count - 1]->xform();
  if (!first || !last) return;
  const auto start = transformData(*first), end = transformData(*last);
  if (!start || !end) return;
  const uint32_t S = start->inputSpace, E = end->outputSpace;

  if (S == iccSig("Lab ")) {
    // Lab to Lab keeps the grid on the whole 16-bit range, which holds L*
    // above 100 — unless a version-4 side clips there: then L* 100 must be
    // a node too, or the top cell interpolates across the clip.
    if (E != iccSig("Lab ") || start->inputIsV4 || end->outputIsV4) {
      const auto curves = LabPrelinearizationCurves();
      table.SetCurves(1, curves.data());
    }
    return;
  }
  if (!rgbOrGray(S) || !rgbOrGray(E)) return;

  const int N = table.inputs;
  if (N < 1 || N > MaxLutChannels) return;

  // One run of the 4096 ramp values through the chain.
  int cin = 0, cout = 0;
  if (!plainFormats(processors[0], cin, cout) || cin < N) return;
  std::vector<uint16_t> buffer(size_t(Samples) * size_t(cin));
  for (int i = 0; i < Samples; ++i)
    for (int c = 0; c < cin; ++c) buffer[size_t(i) * size_t(cin) + size_t(c)] = rampValue(i);
  for (int k = 0; k < count; ++k) {
    int ci = 0, co = 0;
    if (!processors[k] || !plainFormats(processors[k], ci, co) || (k > 0 && ci != cout)) return;
    std::vector<uint16_t> next(size_t(Samples) * size_t(co));
    processors[k]->process(buffer.data(), next.data(), Samples);
    buffer.swap(next);
    cout = co;
  }

  // Curve j follows output j; a chain with fewer outputs than table inputs
  // (RGB to gray) repeats its last output.
  std::vector<sToneCurve> curves(static_cast<size_t>(N));
  for (int j = 0; j < N; ++j) {
    const int source = j < cout ? j : cout - 1;
    curves[size_t(j)].table.resize(Samples);
    for (int i = 0; i < Samples; ++i)
      curves[size_t(j)].table[size_t(i)] = buffer[size_t(i) * size_t(cout) + size_t(source)];
  }
  for (const auto& c : curves)
    if (mostlyLinear(c) || !IsMonotonic(c) || !HasFullRange(c)) return;
  for (auto& c : curves) LimitLowEndSlope(c);
  table.SetCurves(1, curves.data());
}

} // namespace CMM
} // namespace Vorla
