#pragma once
// The colour engine's 32-bit pixel format code.
//
//  bits  0-2   bytes per sample: 0 float, 1 unsigned 8-bit, 2 unsigned 16-bit
//  bits  3-6   colour channels (0-15)
//  bits  7-9   extra channels (alpha and the like, 0-7)
//  bit   10    reverse order
//  bit   11    last sample first
//  bits 12-15  not read by the pixel routines; bit 13 is the flavour bit
//  bits 16-20  colour space (CMMColorSpace), 0 = any

#include <cstdint>

using CMMFormat = uint32_t;

enum CMMColorSpace : uint32_t {
  CMMSpaceAny = 0,
  CMMSpaceXYZ = 3,
  CMMSpaceLab = 4,
  CMMSpaceGray = 5,
  CMMSpaceRGB = 6,
  CMMSpaceCMY = 7,
  CMMSpaceCMYK = 8,
  CMMSpaceYCbCr = 9,
  CMMSpaceLuv = 10,
  CMMSpaceLuvK = 11,
  CMMSpaceHSV = 12,
  CMMSpaceHLS = 13,
  CMMSpaceYxy = 14,
  CMMSpaceMCH6 = 15,
  CMMSpaceMCH7 = 16,
  CMMSpaceMCH8 = 17,
  CMMSpaceMCH9 = 18,
  CMMSpaceMCHA = 19,
  CMMSpaceMCHB = 20,
  CMMSpaceMCHC = 21,
  CMMSpaceMCHD = 22,
  CMMSpaceMCHE = 23,
  CMMSpaceMCHF = 24,
};

namespace CMMFormatCode {
constexpr uint32_t BytesMask = 0x7;
constexpr uint32_t ReverseOrder = 0x400;
constexpr uint32_t LastFirst = 0x800;
constexpr uint32_t Flavour = 0x2000;

constexpr uint32_t bytes(CMMFormat f) { return f & 0x7; }
constexpr uint32_t channels(CMMFormat f) { return (f >> 3) & 0xF; }
constexpr uint32_t extra(CMMFormat f) { return (f >> 7) & 0x7; }
constexpr uint32_t order(CMMFormat f) { return (f >> 10) & 3; }
constexpr uint32_t colorSpace(CMMFormat f) { return (f >> 16) & 0x1F; }

constexpr CMMFormat make(uint32_t space, uint32_t channels, uint32_t bytes, uint32_t extra = 0,
                         uint32_t orderFlags = 0) {
  return (space << 16) | orderFlags | (extra << 7) | (channels << 3) | bytes;
}

// Codes the engine builds itself.
constexpr CMMFormat Lab16 = 0x4001A;
constexpr CMMFormat LabFloat = 0x40018;
constexpr CMMFormat CMYK16 = 0x80022;
constexpr CMMFormat Any4x16 = 0x22;
constexpr CMMFormat anyChannels16(uint32_t n) { return n * 8 + 2; }
} // namespace CMMFormatCode
