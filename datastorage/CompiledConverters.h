#pragma once
// Lookup of the compiled converters by code pair.
//
// The general set holds 320 pairs: every integer code with every integer
// code (16 × 16) and every float code with every float code (8 × 8), a code
// with itself included (FormatCode::Integer and FormatCode::Float). The
// display set holds the 25 pairs whose destination is 8-bit B,G,R or
// B,G,R,A, for the display's texture conversion.

#include "cmm/ColorProcessing.h"
#include "datastorage/FormatCodes.h"

#include <array>
#include <cstddef>

namespace Vorla {
namespace DataStorage {

// Makes a new converter holding a reference to the transform; the result
// owns the converter's first reference.
using ConverterMaker = CMM::cProcessing::ptr_t (*)(const CMM::cXForm::ptr_t& xform);

struct CompiledConverterEntry {
  CMMFormat input;
  CMMFormat output;
  ConverterMaker make;
};

// The maker of the general compiled converter for exactly this pair, or null.
ConverterMaker compiledConverter(CMMFormat input, CMMFormat output);
// The maker of the display converter for exactly this pair, or null.
ConverterMaker displayConverter(CMMFormat input, CMMFormat output);

namespace Detail {
// Tables of the compiled instances, one per source sample size.
extern const std::array<CompiledConverterEntry, 128> converters8;
extern const std::array<CompiledConverterEntry, 128> converters16;
extern const std::array<CompiledConverterEntry, 64> convertersFloat;
extern const std::array<CompiledConverterEntry, 25> displayConverters;
} // namespace Detail

} // namespace DataStorage
} // namespace Vorla
