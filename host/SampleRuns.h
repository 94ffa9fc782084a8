#pragma once
// Copying one plane's samples along a row between two layouts, each with its
// own distance between samples: a plane of its own (the distance is the
// sample size), interleaved with other planes, or a caller's strided buffer.
// The channel ports move whole images this way, one plane at a time; a copy
// of a sample per call (or per multiplied address) costs ten times the
// memory traffic, so the common distances get loops whose offsets are known
// when they are compiled.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace host {

namespace detail {

// Samples of B bytes, S bytes apart in the source and D bytes apart in the
// destination; eight at a time so that the stores issue back to back.
template <int B, int S, int D>
void copyRun(const uint8_t* s, uint8_t* d, size_t count)
{
    size_t x = 0;
    for (; x + 8 <= count; x += 8, s += 8 * S, d += 8 * D) {
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k)
            std::memcpy(d + k * D, s + k * S, B);
    }
    for (; x < count; ++x, s += S, d += D)
        std::memcpy(d, s, B);
}

template <int B, int S>
bool copyToDistance(const uint8_t* s, uint8_t* d, size_t dStep, size_t count)
{
    switch (dStep / B) {
    case 1: copyRun<B, S, B>(s, d, count); return true;
    case 2: copyRun<B, S, 2 * B>(s, d, count); return true;
    case 3: copyRun<B, S, 3 * B>(s, d, count); return true;
    case 4: copyRun<B, S, 4 * B>(s, d, count); return true;
    case 5: copyRun<B, S, 5 * B>(s, d, count); return true;
    default: return false;
    }
}

template <int B>
bool copyDistances(const uint8_t* s, size_t sStep, uint8_t* d, size_t dStep, size_t count)
{
    if (sStep % B != 0 || dStep % B != 0)
        return false;
    switch (sStep / B) {
    case 1: return copyToDistance<B, B>(s, d, dStep, count);
    case 2: return copyToDistance<B, 2 * B>(s, d, dStep, count);
    case 3: return copyToDistance<B, 3 * B>(s, d, dStep, count);
    case 4: return copyToDistance<B, 4 * B>(s, d, dStep, count);
    case 5: return copyToDistance<B, 5 * B>(s, d, dStep, count);
    default: return false;
    }
}

} // namespace detail

// Copies count samples of `bytes` bytes (1 or 2) from src, sStep bytes apart,
// to dst, dStep bytes apart. The ranges must not overlap.
inline void copySampleRun(const uint8_t* src, size_t sStep, uint8_t* dst, size_t dStep, size_t count, int bytes)
{
    if (sStep == size_t(bytes) && dStep == size_t(bytes)) {
        std::memcpy(dst, src, count * size_t(bytes));
        return;
    }
    if (bytes == 1 ? detail::copyDistances<1>(src, sStep, dst, dStep, count)
                   : bytes == 2 && detail::copyDistances<2>(src, sStep, dst, dStep, count))
        return;
    for (size_t x = 0; x < count; ++x)
        std::memcpy(dst + x * dStep, src + x * sStep, size_t(bytes));
}

} // namespace host
