#pragma once
// The bridge between the storage's pixel layouts and the colour engine's
// 32-bit format codes (cmm/CMMFormat.h), and the named codes that the
// converters are compiled for.
//
// Sample order of a code: the model's colour channels in ascending channel id
// order, then the extra channels (alpha first). Bit 11 (last first) moves the
// last of them to the front, then bit 10 (reverse) reverses the whole pixel.
// For R,G,B,A that gives: none R,G,B,A; 0x400 A,B,G,R; 0x800 A,R,G,B;
// 0xC00 B,G,R,A.

#include "cmm/CMMFormat.h"
#include "datastorage/ChannelId.h"
#include "datastorage/PixelFormat.h"

#include <cstdint>

namespace Vorla {
namespace DataStorage {

namespace FormatCode {
constexpr CMMFormat RGB8 = 0x60019;
constexpr CMMFormat RGBA8 = 0x60099;
constexpr CMMFormat RGB16 = 0x6001A;
constexpr CMMFormat RGBA16 = 0x6009A;
constexpr CMMFormat RGBF = 0x60018;
constexpr CMMFormat RGBAF = 0x60098;
constexpr CMMFormat Gray8 = 0x50009;
constexpr CMMFormat GrayA8 = 0x50089;
constexpr CMMFormat Gray16 = 0x5000A;
constexpr CMMFormat GrayA16 = 0x5008A;
constexpr CMMFormat GrayF = 0x50008;
constexpr CMMFormat GrayAF = 0x50088;
constexpr CMMFormat Lab8 = 0x40019;
constexpr CMMFormat LabA8 = 0x40099;
constexpr CMMFormat Lab16 = 0x4001A;
constexpr CMMFormat LabA16 = 0x4009A;
constexpr CMMFormat LabF = 0x40018;
constexpr CMMFormat LabAF = 0x40098;
constexpr CMMFormat CMYK8 = 0x80021;
constexpr CMMFormat CMYKA8 = 0x800A1;
constexpr CMMFormat CMYK16 = 0x80022;
constexpr CMMFormat CMYKA16 = 0x800A2;
constexpr CMMFormat CMYKF = 0x80020;
constexpr CMMFormat CMYKAF = 0x800A0;
// The two display formats.
constexpr CMMFormat BGR8 = 0x60419;
constexpr CMMFormat BGRA8 = 0x60C99;

// The codes of the compiled converters: every integer code with every
// integer code, every float code with every float code.
inline constexpr CMMFormat Integer8[8] = {RGB8, RGBA8, Gray8, GrayA8, Lab8, LabA8, CMYK8, CMYKA8};
inline constexpr CMMFormat Integer16[8] = {RGB16, RGBA16, Gray16, GrayA16, Lab16, LabA16, CMYK16, CMYKA16};
inline constexpr CMMFormat Integer[16] = {RGB8,  RGBA8,  Gray8,  GrayA8,  Lab8,  LabA8,  CMYK8,  CMYKA8,
                                   RGB16, RGBA16, Gray16, GrayA16, Lab16, LabA16, CMYK16, CMYKA16};
inline constexpr CMMFormat Float[8] = {RGBF, RGBAF, GrayF, GrayAF, LabF, LabAF, CMYKF, CMYKAF};
} // namespace FormatCode

// The code of an interleaved layout, or 0 when the engine cannot describe it.
// Entries of different sample types are refused with a critical message.
// Extra channels (every entry that is not a colour channel) must form one
// block before or after the colour block; with two or more of them only
// ascending colours followed by the extras and descending colours preceded
// by them can be described.
CMMFormat toCMMFormat(const PixelFormat& format);

// The layout of a code, all entries of one type; an empty format when the
// code cannot be described (bit 13 with a critical message). The extras are
// alpha followed by placeholders, so that the pixel size always equals the
// code's.
PixelFormat fromCMMFormat(CMMFormat code);

// ICC colour-space signature ('GRAY', 'RGB ', 'CMYK', 'Lab ') to its model;
// every other signature gives ColorSpace_Unknown.
ColorSpace colorSpaceToModel(uint32_t signature);

} // namespace DataStorage
} // namespace Vorla
