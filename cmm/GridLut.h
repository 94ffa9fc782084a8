#pragma once
// cLUT: the engine's general transform table, a chain of optional 16-bit
// stages (matrices, curve sets, Lab encoding changes) around a grid. One
// evaluator, chosen whenever the table is set up, runs the whole chain.
// Evaluation only reads the table, so any number of threads may evaluate it.

#include "cmm/GridParams.h"
#include "cmm/ToneCurve.h"

#include <cstdint>
#include <vector>

namespace Vorla {
namespace CMM {

enum LUTStage : uint32_t {
  StageInputMatrix = 0x1,
  StageInputCurves = 0x2,
  StageGrid = 0x4,
  StageOutputCurves = 0x8,
  StagePreMatrix = 0x400,
  StagePreCurves = 0x800,
  StagePostMatrix = 0x1000,
  StagePostCurves = 0x2000,
  LabLegacyOut = 0x4000,
  LabLegacyIn = 0x8000,
};

// Sampling flag: visit the nodes without storing anything back.
constexpr uint32_t SampleInspectOnly = 0x40000000;

// Curves of one stage, one per channel, sharing one table length.
struct sCurveSet {
  int32_t entries = 0;
  int32_t domain = 0;
  sToneCurve curves[16];
};

// Most channels a table has on either side.
constexpr int MaxLutChannels = 16;

class cLUT {
public:
  using Evaluator = void (*)(const cLUT&, const uint16_t* in, uint16_t* out);
  // (in[inputs], out[outputs], cargo) → 0 stops the sampling.
  using Sampler = int32_t (*)(const uint16_t* in, uint16_t* out, void* cargo);

  cLUT();
  cLUT(int32_t points, int32_t inputs, int32_t outputs, bool tetrahedral);
  cLUT(const cLUT& other);
  cLUT& operator=(const cLUT& other);
  ~cLUT() = default;
  void Swap(cLUT& other) noexcept;

  // A table with an evaluator and non-zero channel counts.
  bool isValid() const { return evaluator != nullptr && inputs > 0 && outputs > 0; }

  void SetGrid(int32_t points, int32_t inputs, int32_t outputs, bool tetrahedral);
  // kind 1 input, 2 output, 3 pre-grid, 4 post-grid curves.
  void SetCurves(int kind, const sToneCurve* curves);
  // kind = stage flag: StageInputMatrix, StagePreMatrix or StagePostMatrix.
  void SetMatrix(uint32_t kind, const int32_t matrix[9], const int32_t offset[3] = nullptr);
  void SetTetrahedral(bool on);
  void SelectEvaluator();

  void Eval16(const uint16_t* in, uint16_t* out) const { evaluator(*this, in, out); }

  // Grid as data (sampling, patching, reverse evaluation).
  bool Sample(Sampler sampler, void* cargo, uint32_t flags);
  void PatchLUT(const uint16_t* colour, const uint16_t* values, int count, int channels);
  float EvalReverse(const uint16_t target[4], uint16_t result[4], const uint16_t hint[4]) const;

  uint32_t stages = 0;
  uint8_t labMatrixMode = 0;
  int32_t inputMatrix[9];
  int32_t inputs = 0;
  sCurveSet inputCurves;
  sGridParams grid;
  std::vector<uint16_t> gridTable;
  InterpKernel kernel = nullptr;
  int32_t outputs = 0;
  sCurveSet outputCurves;
  int32_t preMatrix[9];
  int32_t preOffset[3] = {0, 0, 0};
  sCurveSet preCurves;
  int32_t postMatrix[9];
  int32_t postOffset[3] = {0, 0, 0};
  sCurveSet postCurves;
  uint32_t tagType = 0x6D667432; // 'mft2'
  uint32_t gridPrecision = 2;
  Evaluator evaluator = nullptr;
};

// The grid table's own limit checks, shared by the readers: true when the
// counts describe a grid this engine can hold and evaluate.
bool lutGridAcceptable(int32_t points, int32_t inputs, int32_t outputs);

} // namespace CMM
} // namespace Vorla
