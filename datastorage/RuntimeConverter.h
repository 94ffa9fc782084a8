#pragma once
// The run-time colour converter: serves every pair of format codes that has
// no compiled converter (order flags, integer with float, two or more extra
// channels). It picks one unpack and one pack row function per side when it
// is built and then runs, per pixel, unpack, the transform's per-pixel
// function, the copy of the extra channels and pack. The sample rules are
// those of the compiled converters (datastorage/ConverterSamples.h).
//
// Working values: 16 entries per side. Input: colour channels from entry 0
// in the model's logical order (a single colour channel in entries 0-2), the
// extras from entry max(colours, 3). Output: colour channels from entry 0,
// extras right after them.

#include "cmm/ColorProcessing.h"
#include "cmm/PixelPacking.h"
#include "datastorage/CompiledConverter.h"

#include <cstdint>

namespace Vorla {
namespace DataStorage {
namespace Detail {

// One stored pixel of n samples (colour + extra channels of the code) into
// input working values; returns the next source pixel.
using UnpackFunction = const uint8_t* (*)(const uint8_t* source, uint16_t* working, int n);
// Output working values into one stored pixel of n samples; returns the
// next destination pixel.
using PackFunction = uint8_t* (*)(const uint16_t* working, uint8_t* destination, int n);

struct sCommonConv : CMM::cColorFormat {
  explicit sCommonConv(CMMFormat code) : CMM::cColorFormat(code) {}
};

// Picks the unpack function of a code. A bytes field above 2 (with a
// critical message) or more channels than the working entries hold leave it
// unset.
struct sInputConv : sCommonConv, InputConvDo {
  explicit sInputConv(CMMFormat code);
  UnpackFunction unpack = nullptr;
};

// Picks the pack function of a code; refuses like sInputConv.
struct sOutputConv : sCommonConv, OutputConvDo {
  explicit sOutputConv(CMMFormat code);
  PackFunction pack = nullptr;
};

// Row families by sample size (0 float, 1 8-bit, 2 16-bit) and order
// variant (bits 10-11: none, 0x400, 0x800, 0xC00). Lab families treat the
// first three logical channels as L, a, b.
struct RowFunctionTable {
  UnpackFunction labUnpack[3][4];
  PackFunction labPack[3][4];
  PackFunction genericPack[3][4];
};
extern const RowFunctionTable rowFunctions;

// Generic unpacks by sample size: the four order variants of several colour
// channels, then those of a single colour channel (placed in entries 0-2,
// its extras from entry 3).
extern const UnpackFunction genericUnpack[3][8];

} // namespace Detail

class cDefCMMProcessing final
    : public CMM::cProcessing,
      public CMM::tDynamicProcessor<Detail::sInputConv, Detail::sOutputConv> {
public:
  // Reads the transform's two codes once. A code that cannot be served
  // leaves its function unset, and process() then does nothing.
  explicit cDefCMMProcessing(const CMM::cXForm::ptr_t& xform);

  void process(const void* source, void* destination, int32_t count) const override;
};

} // namespace DataStorage
} // namespace Vorla
