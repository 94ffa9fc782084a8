#pragma once
// Filling runs and blocks of memory with one element value. Plain stores on
// memory the caller owns: no locking, no allocation.

namespace Vorla {

// Stores the element value count times back to back; nothing for a count
// of 0 or one that is negative as a signed number.
void fillElements(void* dst, const void* value, int elementSize, unsigned count);

// Fills height rows of width elements, rows rowStride bytes apart (one run
// when rowStride equals elementSize x width). Nothing when width or height
// is 0 or less.
void fillMemoryRect(void* dst, const void* value, unsigned elementSize, unsigned width, int height, int rowStride);

// The same for elements pixelStride bytes apart within a row (one channel
// of interleaved pixels).
void fillMemoryRectStrided(void* dst, const void* value, unsigned elementSize, int width, int height, int pixelStride,
                           int rowStride);

} // namespace Vorla
