#pragma once
// Interleaving planes into pixels: the channel ports hand over one plane at
// a time, and the child takes the request's planes interleaved.

#include <cstddef>

namespace Vorla::Thunk {

// Writes count pixels of planeCount samples of bytesPerSample bytes each to
// out, sample k of pixel i taken from planes[k] + i * bytesPerSample. Three
// and four planes of one and two bytes (the usual documents) have vector
// forms; any other layout is copied sample by sample.
void interleavePlanes(unsigned char* out, const unsigned char* const* planes, int planeCount, int bytesPerSample,
                      size_t count);

// The sample-by-sample form, for any layout (and the reference of the tests).
void interleavePlanesPlain(unsigned char* out, const unsigned char* const* planes, int planeCount,
                           int bytesPerSample, size_t count);

} // namespace Vorla::Thunk
