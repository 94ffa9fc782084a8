#pragma once
// ICC tag-type handlers: one per kind of decoded tag object, selected by the
// tag signature. Each reads its object from the profile's big-endian stream
// (through the bounded TagReader) and frees it. Clone and write are not
// provided: the program never writes profiles.

#include "cmm/ColorTypes.h"
#include "cmm/TagReader.h"

#include <QByteArray>

#include <cstdint>

namespace Vorla {
namespace CMM {

class cProfile;

// A tag the engine does not interpret, kept byte for byte (its base included).
struct sUnknownTag {
  uint32_t marker = 0x5A5AECEC;
  uint64_t size = 0;
  QByteArray data;
};

// The 'chrm' tag: (x, y, 1.0) for each of three colorants.
struct sChromaticity {
  float v[9] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
};

enum class TagKind { LUT, Curve, XYZ, S15Array, Chromaticity, DateTime, Text, Unknown };

// Object types: LUT cLUT, Curve sToneCurve, XYZ sCIEXYZ, S15Array sMatrix3,
// Chromaticity sChromaticity, DateTime QDateTime, Text QString, Unknown sUnknownTag.
TagKind tagKindOf(uint32_t tagSignature);

struct TagReadContext {
  const cProfile& profile; // colour space, PCS and version are consulted
  TagReader& reader;       // positioned at the tag's data
  uint32_t signature;
};

struct TagHandler {
  void* (*clone)(const void*);           // not provided (null)
  void (*free)(void*);
  void* (*read)(TagReadContext&);        // new object, or null after a failure
  bool (*write)(const void*, QDataStream&); // not provided (null)
};

const TagHandler& tagHandler(TagKind kind);
inline const TagHandler& tagHandlerFor(uint32_t sig) { return tagHandler(tagKindOf(sig)); }

namespace Detail {
// Shared by the LUT reader for its curve elements: a 'curv' or 'para' curve
// with its tag base; null (stream marked, message written) on failure.
void* readCurveElement(TagReader& r);
// Reads the 8-byte tag base; returns the type signature, 0 after a failure.
uint32_t readTagBase(TagReader& r);
// Marks the stream corrupt and writes one critical line.
void tagFailure(TagReader& r, const char* format, ...);
// The LUT handler's read (lut8, lut16, lutAtoB, lutBtoA).
void* readLutTag(TagReadContext& ctx);
void freeLutTag(void* object);
} // namespace Detail

} // namespace CMM
} // namespace Vorla
