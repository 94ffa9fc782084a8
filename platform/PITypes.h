#pragma once
// Basic types of the host's filter plug-in interface, as our plug-in, the
// program's host bridge and the host stand-in share them. 64-bit layout with
// natural alignment; no Qt, no platform headers.

#include <cstddef>
#include <cstdint>

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;

typedef int16 OSErr;        // host error code; 0 means no error
typedef int32 SPErr;        // suite error code; 0 means no error
typedef uint8 Boolean;      // host boolean, one byte
typedef int32 Fixed;        // 16.16 fixed point
typedef char* Ptr;
typedef uint32 ResType;     // four-character resource type
typedef uint32 PIType;      // four-character code (property signature, key)
typedef unsigned char Str255[256];   // length byte, then up to 255 characters

// A host memory handle: an opaque value owned by the host; its bytes are
// reached only through the handle procs.
typedef struct PIHandleOpaque* Handle;

// Host rectangles: (top, left, bottom, right), right and bottom exclusive.
struct PIRect {
    int16 top;
    int16 left;
    int16 bottom;
    int16 right;
};
struct VRect {
    int32 top;
    int32 left;
    int32 bottom;
    int32 right;
};
// Host points: vertical first.
struct PIPoint {
    int16 v;
    int16 h;
};
struct VPoint {
    int32 v;
    int32 h;
};

static_assert(sizeof(PIRect) == 8, "PIRect is four int16");
static_assert(sizeof(VRect) == 16, "VRect is four int32");
static_assert(sizeof(PIPoint) == 4 && offsetof(PIPoint, h) == 2, "PIPoint is (v, h)");
static_assert(sizeof(VPoint) == 8 && offsetof(VPoint, h) == 4, "VPoint is (v, h)");

// Three 16-bit colour components as the host stores a colour.
struct PIRGBColor {
    uint16 red;
    uint16 green;
    uint16 blue;
};
static_assert(sizeof(PIRGBColor) == 6, "PIRGBColor is three uint16");

constexpr uint32 piFourCC(char a, char b, char c, char d)
{
    return (uint32(uint8(a)) << 24) | (uint32(uint8(b)) << 16) | (uint32(uint8(c)) << 8) | uint32(uint8(d));
}

// Host signatures.
constexpr uint32 kPIHostSig8BIM = 0x3842494D;           // '8BIM'
constexpr uint32 kPIHostSigPaintShopFirst = 0x50535030; // 'PSP0'
constexpr uint32 kPIHostSigPaintShopLast = 0x50535046;  // 'PSPF'

// Error codes used across the interface.
constexpr OSErr kPINoErr = 0;
constexpr OSErr kPIParamErr = -50;
constexpr OSErr kPIMemFullErr = -108;
constexpr OSErr kPIUserCanceledErr = -128;
constexpr SPErr kPIBlockAllocErr = -148;
constexpr SPErr kSPSuiteNotFoundError = 0x53214664;     // 'S!Fd'
