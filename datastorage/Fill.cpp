/*
 * Repeats one element value over runs, rectangles and interleaved rows of memory. Where elements
 * lie back to back the work ends in fillRun, which picks a method by element size; signs and zero
 * sizes are checked before that, in the public functions.
 */
#include "datastorage/Fill.h"

#include <emmintrin.h>

#include <cstdint>
#include <cstddef>
#include <cstring>

namespace Vorla {

namespace {

// Elements of 2, 4 and 8 bytes: a 16-byte pattern stored with vector
// stores while the run is long enough, single stores for the rest.
void fillPattern(unsigned char* d, const void* value, size_t elementSize, size_t count)
{
    unsigned char pattern[16];
    // The element size must divide 16, or the last copy would run past the pattern.
    for (size_t k = 0; k < 16; k += elementSize)
        std::memcpy(pattern + k, value, elementSize);
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pattern));
    size_t bytes = count * elementSize;
    // Unaligned stores let d start at any address. Five 4-byte elements take one vector store and
    // a 4-byte tail.
    size_t i = 0;
    for (; i + 16 <= bytes; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), v);
    // The pattern repeats every element, so its start fits any tail.
    if (i < bytes)
        std::memcpy(d + i, pattern, bytes - i);
}

void fillRun(unsigned char* d, const void* value, size_t elementSize, size_t count)
{
    if (count == 0)
        return;
    switch (elementSize) {
    case 1:
        std::memset(d, *static_cast<const unsigned char*>(value), count);
        return;
    case 2:
    case 4:
    case 8:
        fillPattern(d, value, elementSize, count);
        return;
    default:
        for (size_t i = 0; i < count; ++i)
            std::memcpy(d + i * elementSize, value, elementSize);
    }
}

} // namespace

void fillElements(void* dst, const void* value, int elementSize, unsigned count)
{
    if (int(count) <= 0 || elementSize <= 0)
        return;
    fillRun(static_cast<unsigned char*>(dst), value, size_t(elementSize), count);
}

void fillMemoryRect(void* dst, const void* value, unsigned elementSize, unsigned width, int height, int rowStride)
{
    if (int(width) <= 0 || height <= 0 || elementSize == 0)
        return;
    auto* d = static_cast<unsigned char*>(dst);
    const size_t rowBytes = size_t(width) * elementSize;
    // Rows without gaps merge into one run. The sign is tested first because a negative stride
    // would turn into a huge size_t.
    if (rowStride >= 0 && size_t(rowStride) == rowBytes) {
        fillRun(d, value, elementSize, size_t(width) * size_t(height));
        return;
    }
    // Widening r before the multiplication avoids int overflow and lets a negative stride step
    // backwards.
    for (int r = 0; r < height; ++r)
        fillRun(d + ptrdiff_t(r) * rowStride, value, elementSize, width);
}

void fillMemoryRectStrided(void* dst, const void* value, unsigned elementSize, int width, int height, int pixelStride,
                           int rowStride)
{
    // A negative width may pass through here: it becomes a large unsigned value that
    // fillMemoryRect rejects when it converts it back.
    if (pixelStride >= 0 && unsigned(pixelStride) == elementSize) {
        fillMemoryRect(dst, value, elementSize, unsigned(width), height, rowStride);
        return;
    }
    if (width <= 0 || height <= 0 || elementSize == 0)
        return;
    auto* d = static_cast<unsigned char*>(dst);
    for (int r = 0; r < height; ++r) {
        unsigned char* row = d + ptrdiff_t(r) * rowStride;
        for (int i = 0; i < width; ++i)
            std::memcpy(row + ptrdiff_t(i) * pixelStride, value, elementSize);
    }
}

} // namespace Vorla
