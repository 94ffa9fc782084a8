// ICC LUT-based tags (lut8, lut16, lutAtoB, lutBtoA) read into a cLUT.
#include "cmm/CmmLog.h"
#include "cmm/ColorMath.h"
#include "cmm/GridLut.h"
#include "cmm/Profile.h"
#include "cmm/TagHandlers.h"

#include <cmath>
#include <memory>
#include <vector>

namespace Vorla {
namespace CMM {
namespace Detail {
namespace {

// Tags whose table starts from the connection space. Previews also end there, which is why
// isPcsOutputTag names them as well.
bool isPcsInputTag(uint32_t sig) {
  switch (sig) {
  case iccSig("B2A0"): case iccSig("B2A1"): case iccSig("B2A2"):
  case iccSig("gamt"): case iccSig("pre0"): case iccSig("pre1"): case iccSig("pre2"):
    return true;
  default: return false;
  }
}

bool isPcsOutputTag(uint32_t sig) {
  switch (sig) {
  case iccSig("A2B0"): case iccSig("A2B1"): case iccSig("A2B2"):
  case iccSig("gamt"): case iccSig("pre0"): case iccSig("pre1"): case iccSig("pre2"):
    return true;
  default: return false;
  }
}

// This and the next test name the tables by their device side. readLutAB needs that when the
// device space is itself Lab.
bool isDeviceInputTag(uint32_t sig) {
  return sig == iccSig("A2B0") || sig == iccSig("A2B1") || sig == iccSig("A2B2");
}

bool isDeviceOutputTag(uint32_t sig) {
  return sig == iccSig("B2A0") || sig == iccSig("B2A1") || sig == iccSig("B2A2");
}

bool isPreviewTag(uint32_t sig) {
  return sig == iccSig("pre0") || sig == iccSig("pre1") || sig == iccSig("pre2");
}

// A table whose every entry lies within 3 of the straight line.
bool isIdentityTable(const std::vector<uint16_t>& t) {
  const size_t n = t.size();
  // A missing table changes nothing and passes as an identity. A single entry has no line to
  // compare with, and n − 1 would be a division by zero.
  if (n == 0) return true;
  if (n == 1) return false;
  for (size_t i = 0; i < n; ++i) {
    // With 256 entries the line is exactly i · 257, the same values that 8-bit tables get when
    // widened.
    const long expect = std::lround(double(i) * 65535.0 / double(n - 1));
    if (std::labs(long(t[i]) - expect) > 3) return false;
  }
  return true;
}

// Installs a lut8/lut16 curve set unless every table is an identity.
void installUnlessIdentity(cLUT& lut, int kind, std::vector<sToneCurve>& curves) {
  for (const auto& c : curves)
    if (!isIdentityTable(c.table)) {
      // One curved channel is enough to install the whole set, because SetCurves takes the curves
      // of all channels together; the straight ones come along.
      lut.SetCurves(kind, curves.data());
      return;
    }
}

// Refusals of table shapes the engine will not hold.
void refuse(TagReader& r) { tagFailure(r, "Unsupported LUT structure\n"); }

// A grid the table cannot hold: an input count without a restoration kernel
// gets the kernel's own message, any other shape the structure message.
void refuseGrid(TagReader& r, int inputs) {
  if (inputs == 0 || inputs == 2 || inputs > 8) {
    // SelectKernel is called for its message alone and does not know the reader, so the tag is
    // marked corrupt here by hand.
    r.corrupt();
    sGridParams p;
    p.inputs = inputs;
    sGridParams::SelectKernel(p);
  } else {
    refuse(r);
  }
}

bool gridBytesPresent(TagReader& r, size_t samples, int bytesPerSample) {
  // Callers test this before they allocate the grid, so a short tag with a large declared grid is
  // refused without the memory being claimed. The product is formed in 64 bits.
  return int64_t(samples) * bytesPerSample <= r.leftInTag();
}

// Lab white through the table in both input-matrix modes; mode 1 only when
// it lands strictly nearer the colour space's white.
void chooseLabMatrixMode(cLUT& lut, uint32_t colorSpace) {
  uint16_t target[4] = {0, 0, 0, 0};
  const int n = EndPointsBySpace(colorSpace, target, nullptr);
  // A space without known end points, or a table that cannot be evaluated, keeps its present mode.
  if (n == 0 || !lut.isValid()) return;
  uint16_t labWhite[3];
  EndPointsBySpace(iccSig("Lab "), labWhite, nullptr);
  uint16_t in[MaxLutChannels] = {0};
  std::copy(labWhite, labWhite + 3, in);
  double dist[2];
  for (int mode = 0; mode < 2; ++mode) {
    // Eval16 reads the mode from the table, so each trial has to set it there. The last line of
    // the function then overwrites both trial values.
    lut.labMatrixMode = uint8_t(mode);
    uint16_t out[MaxLutChannels] = {0};
    lut.Eval16(in, out);
    double d = 0;
    for (int i = 0; i < n; ++i) d += (double(out[i]) - target[i]) * (double(out[i]) - target[i]);
    dist[mode] = std::sqrt(d);
  }
  // A tie keeps mode 0.
  lut.labMatrixMode = dist[1] < dist[0] ? 1 : 0;
}

void setInputMatrix(cLUT& lut, const int32_t m[9]) {
  bool identity = true;
  for (int i = 0; i < 9; ++i) {
    const float expect = (i % 4 == 0) ? 1.0f : 0.0f;
    // The tolerance of 0.0001 is about 6.5 units of s15.16, so a diagonal entry of 65542 still
    // counts as 1. An identity leaves the stage off and costs nothing at evaluation.
    if (std::fabs(float(m[i]) / 65536.0f - expect) > 0.0001f) identity = false;
  }
  if (!identity) lut.SetMatrix(StageInputMatrix, m);
}

// Multiplies the input matrix by 257/256 (or sets 257/256 · identity).
void scaleInputMatrix(cLUT& lut) {
  int32_t m[9];
  for (int i = 0; i < 9; ++i) {
    // Without the stage, the stored matrix is not used and the identity is scaled instead, so
    // 65536 becomes 65792. The factor carries the legacy Lab maximum 0xFF00 to 0xFFFF, the top of
    // the grid's input range.
    const int32_t base = (lut.stages & StageInputMatrix) ? lut.inputMatrix[i] : (i % 4 == 0 ? 65536 : 0);
    m[i] = int32_t(std::lround(double(base) * 257.0 / 256.0));
  }
  lut.SetMatrix(StageInputMatrix, m);
}

// Reads the tag in stored order: header, matrix, input tables, grid, output tables. Shape and size
// are checked before anything is allocated. The Lab adjustments come last because they work on the
// finished matrix and grid.
bool readLut8(TagReadContext& c, cLUT& lut) {
  TagReader& r = c.reader;
  int inputs = r.u8(), outputs = r.u8(), points = r.u8();
  r.u8();
  int32_t m[9];
  for (int32_t& v : m) v = r.s32();
  if (!r.ok()) return false;
  points = std::min(points, 100);
  inputs = std::min(inputs, MaxLutChannels);
  outputs = std::min(outputs, MaxLutChannels);
  size_t samples = 0;
  // Zero points means a table without a grid: samples stays 0 and the shape test is skipped.
  if (points > 0 && (!lutGridAcceptable(points, inputs, outputs) ||
                     !sGridParams::sampleCount(points, inputs, outputs, samples))) {
    refuseGrid(r, inputs);
    return false;
  }
  // Each table holds 256 one-byte entries. With 3 inputs, 3 outputs and 33 points, 107811 grid
  // bytes and 1536 table bytes must be left in the tag.
  if (!gridBytesPresent(r, samples + size_t(256) * (inputs + outputs), 1)) {
    refuse(r);
    return false;
  }
  lut.inputs = inputs;
  lut.outputs = outputs;

  auto readTables = [&](int count) {
    std::vector<sToneCurve> curves(size_t(std::max(count, 1)));
    std::vector<char> raw(256);
    for (int k = 0; k < count; ++k) {
      r.bytes(raw.data(), 256);
      curves[size_t(k)].table.resize(256);
      // Multiplying by 257 repeats the byte, so 0x80 becomes 0x8080 and 0xFF becomes 0xFFFF. The
      // cast to uint8_t keeps bytes above 127 from turning negative.
      for (int i = 0; i < 256; ++i) curves[size_t(k)].table[size_t(i)] = uint16_t(uint8_t(raw[size_t(i)]) * 257);
      curves[size_t(k)].checksum = CurveChecksum(curves[size_t(k)]);
    }
    return curves;
  };
  auto inputCurves = readTables(inputs);
  if (points > 0) lut.SetGrid(points, inputs, outputs, true);
  if (!lut.gridTable.empty()) {
    std::vector<char> raw(lut.gridTable.size());
    r.bytes(raw.data(), int64_t(raw.size()));
    for (size_t i = 0; i < raw.size(); ++i) lut.gridTable[i] = uint16_t(uint8_t(raw[i]) * 257);
  }
  auto outputCurves = readTables(outputs);
  // One test covers the tables and the grid. It comes before the curves are installed, so
  // half-read curves do not reach the table.
  if (!r.ok()) return false;
  if (inputs > 0) installUnlessIdentity(lut, 1, inputCurves);
  if (outputs > 0) installUnlessIdentity(lut, 2, outputCurves);
  if (inputs == 3) setInputMatrix(lut, m);

  const cProfile& p = c.profile;
  if (p.pcs == iccSig("Lab ")) {
    const bool labToLab = p.colorSpace == iccSig("Lab ");
    // A table that starts from Lab receives the legacy encoding, which the scaled matrix stretches
    // to the full range.
    if (labToLab || isPcsInputTag(c.signature)) scaleInputMatrix(lut);
    // A table that ends in Lab should give the legacy encoding. Clearing the low byte turns the
    // widened 0xFFFF back into 0xFF00.
    if (labToLab || !isPcsInputTag(c.signature))
      for (auto& v : lut.gridTable) v &= 0xFF00;
    // chooseLabMatrixMode runs the table, so the evaluator must be selected already, ahead of the
    // call in readLutTag. The mode matters to the input matrix stage alone.
    lut.SelectEvaluator();
    if (lut.stages & StageInputMatrix) chooseLabMatrixMode(lut, p.colorSpace);
  }
  return true;
}

bool readLut16(TagReadContext& c, cLUT& lut) {
  TagReader& r = c.reader;
  const int inputs = r.u8(), outputs = r.u8(), points = r.u8();
  r.u8();
  int32_t m[9];
  for (int32_t& v : m) v = r.s32();
  const int n = r.u16(), mOut = r.u16();
  if (!r.ok()) return false;
  size_t samples = 0;
  // One-entry tables have domain 0 and a one-point grid no cell: refused,
  // as are more than 16 channels and grids the table cannot hold.
  if (inputs > MaxLutChannels || outputs > MaxLutChannels || n == 1 || mOut == 1 ||
      (points > 0 && (!lutGridAcceptable(points, inputs, outputs) ||
                      !sGridParams::sampleCount(points, inputs, outputs, samples)))) {
    // The grid gets the blame when the channel counts and curve lengths are acceptable; otherwise
    // the general structure message is given.
    if (points > 0 && inputs <= MaxLutChannels && outputs <= MaxLutChannels && n != 1 && mOut != 1)
      refuseGrid(r, inputs);
    else
      refuse(r);
    return false;
  }
  // Samples and curve entries take two bytes each. A length of 0 for n or mOut means that side has
  // no curves and adds nothing.
  if (!gridBytesPresent(r, samples + size_t(n) * inputs + size_t(mOut) * outputs, 2)) {
    refuse(r);
    return false;
  }
  lut.inputs = inputs;
  lut.outputs = outputs;
  auto readTables = [&](int count, int entries) {
    std::vector<sToneCurve> curves(size_t(std::max(count, 1)));
    for (int k = 0; k < count; ++k) {
      curves[size_t(k)].table.resize(size_t(entries));
      for (auto& e : curves[size_t(k)].table) e = r.u16();
      curves[size_t(k)].checksum = CurveChecksum(curves[size_t(k)]);
    }
    return curves;
  };
  std::vector<sToneCurve> inputCurves;
  if (n != 0) inputCurves = readTables(inputs, n);
  if (points > 0) lut.SetGrid(points, inputs, outputs, true);
  // Samples are already 16 bits wide and are stored unscaled. Without a grid the table is empty
  // and the loop reads nothing.
  for (auto& v : lut.gridTable) v = r.u16();
  std::vector<sToneCurve> outputCurves;
  if (mOut != 0) outputCurves = readTables(outputs, mOut);
  if (!r.ok()) return false;
  if (n != 0 && inputs > 0) installUnlessIdentity(lut, 1, inputCurves);
  if (mOut != 0 && outputs > 0) installUnlessIdentity(lut, 2, outputCurves);
  if (inputs == 3) setInputMatrix(lut, m);
  return true;
}

// A curve set of lutAtoB/lutBtoA: count curves, each aligned to 4 bytes,
// resampled to the longest when they differ.
bool readCurveSet(TagReader& r, int count, std::vector<sToneCurve>& out) {
  out.assign(size_t(std::max(count, 1)), sToneCurve());
  int longest = 0;
  for (int k = 0; k < count; ++k) {
    // The element arrives as an owned pointer; the unique_ptr frees it once its contents have been
    // moved into the set.
    std::unique_ptr<sToneCurve> curve(static_cast<sToneCurve*>(readCurveElement(r)));
    if (!curve) return false;
    out[size_t(k)] = std::move(*curve);
    longest = std::max(longest, out[size_t(k)].entries());
    // The reader is aligned after the last curve as well, so a tag that ends before that padding
    // may be refused.
    if (!r.alignTo4()) return false;
  }
  // An installed set has one domain for its curves, so shorter curves must be brought to the
  // longest length before SetCurves sees them.
  for (int k = 0; k < count; ++k)
    if (out[size_t(k)].entries() != longest) ResampleCurve(out[size_t(k)], longest);
  return true;
}

// Both directions share one layout and differ in where the parts go. With aToB the A curves come
// before the grid, and the M curves, matrix and B curves after it. Otherwise the B curves, matrix
// and M curves come before the grid and the A curves after it.
bool readLutAB(TagReadContext& c, cLUT& lut, bool aToB) {
  TagReader& r = c.reader;
  const int inputs = r.u8(), outputs = r.u8();
  r.u16();
  uint32_t off[5];
  for (uint32_t& o : off) o = r.u32();
  if (!r.ok()) return false;
  if (inputs < 1 || outputs < 1 || inputs > MaxLutChannels || outputs > MaxLutChannels) {
    refuse(r);
    return false;
  }
  lut.inputs = inputs;
  lut.outputs = outputs;
  const int64_t base = r.offset;
  enum { B, Matrix, M, Clut, A };
  std::vector<sToneCurve> curves;

  // An offset of 0 means the part is absent and its stage stays off. Each part is found by its own
  // seek, so their order in the tag does not matter.
  if (off[B]) {
    if (!r.seek(base + off[B])) return false;
    if (!readCurveSet(r, aToB ? outputs : inputs, curves)) return false;
    lut.SetCurves(aToB ? 2 : 1, curves.data());
  }
  if (off[Matrix]) {
    if (!r.seek(base + off[Matrix])) return false;
    int32_t m[9], o[3];
    for (int32_t& v : m) v = r.s32();
    for (int32_t& v : o) v = r.s32();
    if (!r.ok()) return false;
    lut.SetMatrix(aToB ? StagePostMatrix : StagePreMatrix, m, o);
  }
  if (off[M]) {
    if (!r.seek(base + off[M])) return false;
    if (!readCurveSet(r, aToB ? outputs : inputs, curves)) return false;
    lut.SetCurves(aToB ? 4 : 3, curves.data());
  }
  if (off[Clut]) {
    if (!r.seek(base + off[Clut])) return false;
    uint8_t header[20];
    if (!r.bytes(reinterpret_cast<char*>(header), 20)) {
      tagFailure(r, "Invalid CLUT structure\n");
      return false;
    }
    // The first 16 header bytes hold a point count per axis, and the byte after them the sample
    // width in bytes. Count bytes beyond the last input are ignored.
    const int points = header[0];
    const int width = header[16];
    for (int i = 1; i < inputs; ++i)
      if (header[i] != points) { // one count per axis is not supported
        refuse(r);
        return false;
      }
    if (width != 1 && width != 2) {
      r.corrupt();
      qCCritical(cmmLogCategory).noquote() << QStringLiteral("Unknow CLUT precission of %1").arg(width);
      return false;
    }
    size_t samples = 0;
    // A point count of 0 installs no grid, though the width is still recorded below.
    if (points > 0) {
      if (!lutGridAcceptable(points, inputs, outputs) || !sGridParams::sampleCount(points, inputs, outputs, samples)) {
        refuseGrid(r, inputs);
        return false;
      }
      if (!gridBytesPresent(r, samples, width)) {
        refuse(r);
        return false;
      }
      lut.SetGrid(points, inputs, outputs, true);
      if (width == 2) {
        for (auto& v : lut.gridTable) v = r.u16();
      } else {
        std::vector<char> raw(lut.gridTable.size());
        r.bytes(raw.data(), int64_t(raw.size()));
        for (size_t i = 0; i < raw.size(); ++i) lut.gridTable[i] = uint16_t(uint8_t(raw[i]) * 257);
      }
      if (!r.ok()) return false;
    }
    lut.gridPrecision = uint32_t(width);
  }
  if (off[A]) {
    if (!r.seek(base + off[A])) return false;
    if (!readCurveSet(r, aToB ? inputs : outputs, curves)) return false;
    lut.SetCurves(aToB ? 1 : 2, curves.data());
  }

  const cProfile& p = c.profile;
  // These flags make evalChain convert at the ends: the stages work in full-range Lab, while
  // neighbours see the legacy encoding. They are set before readLutTag selects the evaluator,
  // because that choice depends on the stage mask.
  if (p.isVersion4() && p.pcs == iccSig("Lab ")) {
    if (aToB && isPcsOutputTag(c.signature)) lut.stages |= LabLegacyOut;
    if (!aToB && isPcsInputTag(c.signature)) {
      lut.stages |= LabLegacyIn;
      // A preview table's output is Lab too.
      if (isPreviewTag(c.signature)) lut.stages |= LabLegacyOut;
    }
  }
  // The device side of a version-4 Lab-space table is in the same full-range
  // encoding as its connection side: the A-side of 'A2Bn' reads Lab, the
  // A-side of 'B2An' writes it.
  if (p.isVersion4() && p.colorSpace == iccSig("Lab ")) {
    if (aToB && isDeviceInputTag(c.signature)) lut.stages |= LabLegacyIn;
    if (!aToB && isDeviceOutputTag(c.signature)) lut.stages |= LabLegacyOut;
  }
  return true;
}

} // namespace

// Returns a cLUT that the caller owns and passes to freeLutTag, or null after a failure. Until
// release the unique_ptr owns the table, so each early return frees it.
void* readLutTag(TagReadContext& c) {
  TagReader& r = c.reader;
  const uint32_t type = readTagBase(r);
  if (!type) return nullptr;
  auto lut = std::make_unique<cLUT>();
  lut->tagType = type;
  bool ok;
  switch (type) {
  case iccSig("mft1"): ok = readLut8(c, *lut); break;
  case iccSig("mft2"): ok = readLut16(c, *lut); break;
  case iccSig("mAB "): ok = readLutAB(c, *lut, true); break;
  case iccSig("mBA "): ok = readLutAB(c, *lut, false); break;
  default:
    tagFailure(r, "Bad tag signature %x found\n", type);
    return nullptr;
  }
  if (!ok) return nullptr;
  lut->SelectEvaluator();
  // The parts can be read without error and still not form a table that can be evaluated; such a
  // table is refused here.
  if (!lut->isValid()) {
    refuse(r);
    return nullptr;
  }
  return lut.release();
}

void freeLutTag(void* object) { delete static_cast<cLUT*>(object); }

} // namespace Detail
} // namespace CMM
} // namespace Vorla
