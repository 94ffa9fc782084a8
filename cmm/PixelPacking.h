#pragma once
// Pixel unpack and pack routines between interleaved buffers described by a
// CMMFormat code and the engine's 16-bit working samples.
//
// Working array: colour channels first in the space's own order, extras
// right after them; a single colour channel is replicated into slots 0-2 and
// its extras start at slot 3.

#include "cmm/CMMFormat.h"

#include <cstdint>

namespace Vorla {
namespace CMM {

// Converts one pixel of n samples (colour + extra channels of the code);
// returns the pointer just behind the pixel.
using UnpackRoutine = const uint8_t* (*)(const uint8_t* source, uint16_t* samples, int n);
using PackRoutine = uint8_t* (*)(const uint16_t* samples, uint8_t* destination, int n);

// Largest working array any routine touches (15 colour + 7 extra channels).
constexpr int MaxWorkingSamples = 32;

class cColorFormat {
public:
  explicit cColorFormat(CMMFormat f = 0) : format(f) {}
  CMMFormat format;
};

namespace Detail {

struct sCommonConv : cColorFormat {
  explicit sCommonConv(CMMFormat f) : cColorFormat(f) {}
};

struct sInputConv : sCommonConv {
  // Selects the unpack routine; an unsupported sample size leaves it empty
  // after a critical message.
  explicit sInputConv(CMMFormat f);
  UnpackRoutine unpack = nullptr;
};

struct sOutputConv : sCommonConv {
  explicit sOutputConv(CMMFormat f);
  PackRoutine pack = nullptr;
};

// Float Lab in natural units (L* 0..100, a*, b* −128..127.996) to and from
// the engine's 16-bit Lab, indexed by the order value (format >> 10) & 3.
extern const UnpackRoutine LabFloatUnpack[4];
extern const PackRoutine LabFloatPack[4];

} // namespace Detail

// Holds an input and an output conversion (input side first).
template <class In, class Out>
class tDynamicProcessor : public In, public Out {
public:
  tDynamicProcessor(CMMFormat input, CMMFormat output) : In(input), Out(output) {}
  const In& inputConv() const { return *this; }
  const Out& outputConv() const { return *this; }
};

using tDynamicConvPair = tDynamicProcessor<Detail::sInputConv, Detail::sOutputConv>;

} // namespace CMM
} // namespace Vorla
