#pragma once
// Interleaved pixels in and out of a plane: a rectangle of a plane read into,
// or written from, a buffer of pixels of any PixelFormat, converting sample
// types on the way. The work is spread over the worker pool by tile rows.
//
// The buffer is laid out for the requested rectangle: its first pixel is
// the rectangle's top-left corner and its rows lie stride bytes apart
// (0: requested width x pixel size). The rectangle is clipped to the
// plane; buffer pixels outside the plane are neither read nor written.

#include "datastorage/DataChannel.h"
#include "datastorage/PixelFormat.h"
#include "datastorage/Rect.h"

namespace Vorla {
namespace DataStorage {

class PixelPlane;

// Reads rect into buffer. Placeholder entries keep their bytes; a missing
// alpha channel (id 13) reads as opaque (255, 65535 or 1.0); other missing
// channels keep their bytes.
template <typename Plane>
void tGetData(const Plane& plane, const IRect& rect, void* buffer, unsigned stride, const PixelFormat& format);

// Writes buffer into rect of every channel the format names and the plane
// has; placeholders and missing channels are skipped (no channel is ever
// created). Shared channels are made private first; written tiles get the
// full uniformity test, so a constant tile ends as a pool tile.
template <typename Plane>
void tSetData(Plane& plane, const IRect& rect, const void* buffer, unsigned stride, const PixelFormat& format);

template <>
void tGetData<PixelPlane>(const PixelPlane& plane, const IRect& rect, void* buffer, unsigned stride,
                          const PixelFormat& format);
template <>
void tSetData<PixelPlane>(PixelPlane& plane, const IRect& rect, const void* buffer, unsigned stride,
                          const PixelFormat& format);

namespace Transfer {

// Writes a block of one tile (from element index, rows 64 elements apart)
// into one component of interleaved pixels, converted to type: a uniform
// tile as a strided fill of its value, any other sample by sample.
void tileToComponent(const DataChannel::TileReadOnly& cursor, int index, void* dst, ChannelType type, int width,
                     int height, int pixelStride, int rowStride);
// The 8-bit value 255 (opaque) converted to type into out (8 bytes); false
// when type cannot take it.
bool opaqueValue(ChannelType type, void* out);

} // namespace Transfer

} // namespace DataStorage
} // namespace Vorla
