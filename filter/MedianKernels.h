#pragma once
// Median kernels on plain buffers of levels (8-bit samples, or samples
// reduced to 16384 levels held in 16 bits).
//
// A buffer holds a W x H rectangle row by row without padding. Windows reach
// past the rectangle's edges with clamped coordinates (edge samples repeat),
// so every output sample is defined and a window that fits inside gives the
// plain result.
//
// Progress: each call sets a total of W steps on the record and reports all
// of them; a cancelled record stops the call (false) after the current row
// or column, leaving the output partly written.
#include <cstddef>
#include <cstdint>

namespace Vorla {
namespace DataStorage {
class ProgressData;
}

namespace MedianKernels {

// The median (rank n div 2 of the n = (2r + 1)^2 window samples) for radius
// r >= 1, levels in [0, levelCount). Rows are spread over the worker pool
// (at most maxThreads at once; 0 means the pool's width, 1 runs here). The
// cost per sample does not grow with r for 8-bit levels from radius 3 up and
// for 16-bit levels from radius 4 up; radii 1 and 2 use branch-free sorting
// networks for both level types.
template <typename U>
bool median(const U* in, int W, int H, int r, int levelCount, U* out, DataStorage::ProgressData* progress,
            uint32_t maxThreads = 0);

// The same on levels already padded: buffer holds the W x H rectangle with
// pad >= r samples of clamped context on every side, rows rowStride samples
// apart (at least W + 2 pad), its first row and column being context. One
// padded buffer serves several radii.
template <typename U>
bool medianPadded(const U* buffer, size_t rowStride, int pad, int W, int H, int r, int levelCount, U* out,
                  DataStorage::ProgressData* progress, uint32_t maxThreads = 0);

// The older generation's smoothed medians: for the 3 x 3 window
// (x3 + 2 x4 + x5 + 2) div 4 and for the 5 x 5 window
// (x10 + 2 x11 + 4 x12 + 2 x13 + x14 + 5) div 10, x(i) being the window's
// sample of rank i. Runs on the calling thread, one column at a time.
template <typename U>
bool smoothedMedians(const U* in, int W, int H, U* out3, U* out5, DataStorage::ProgressData* progress);

} // namespace MedianKernels
} // namespace Vorla
