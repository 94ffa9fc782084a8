/*
 * Supplies the median tests with expected values and input. sortedWindow gathers and sorts one
 * window, and referenceMedian and referenceSmoothed build whole images from it, slowly but without
 * the kernels under test. planeOf, writeChannel and readChannel move packed, row-by-row vectors
 * into and out of planes, and noisy8 makes repeatable input.
 */
#pragma once
// Sort-based references of the median stage and small plane helpers.
#include "datastorage/ChannelTransfer.h"
#include "datastorage/PixelPlane.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace MedianTest {

using namespace Vorla::DataStorage;

// The clamped (2r + 1)^2 window of (x, y), sorted.
template <typename U>
std::vector<U> sortedWindow(const std::vector<U>& in, int W, int H, int x, int y, int r)
{
    std::vector<U> w;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            // Clamping repeats border samples, so a window always holds (2r + 1)^2 values: at a
            // corner with r = 1 the corner sample counts four times. W and H must be at least 1.
            const int sx = std::min(std::max(x + dx, 0), W - 1), sy = std::min(std::max(y + dy, 0), H - 1);
            w.push_back(in[size_t(sy) * size_t(W) + size_t(sx)]);
        }
    std::sort(w.begin(), w.end());
    return w;
}

template <typename U>
std::vector<U> referenceMedian(const std::vector<U>& in, int W, int H, int r)
{
    std::vector<U> out(in.size());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const std::vector<U> w = sortedWindow(in, W, H, x, y, r);
            // The count is odd, so size / 2 is the exact middle: index 4 of 9, or 12 of 25.
            out[size_t(y) * size_t(W) + size_t(x)] = w[w.size() / 2];
        }
    return out;
}

// (x3 + 2 x4 + x5 + 2) div 4 and (x10 + 2 x11 + 4 x12 + 2 x13 + x14 + 5) div 10.
template <typename U>
void referenceSmoothed(const std::vector<U>& in, int W, int H, std::vector<U>& small, std::vector<U>& large)
{
    small.assign(in.size(), 0);
    large.assign(in.size(), 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const std::vector<U> a = sortedWindow(in, W, H, x, y, 1), b = sortedWindow(in, W, H, x, y, 2);
            const size_t i = size_t(y) * size_t(W) + size_t(x);
            // The sums are formed in int, so 16-bit samples cannot overflow them. Adding half the
            // divisor rounds to nearest.
            small[i] = U((a[3] + 2 * a[4] + a[5] + 2) / 4);
            large[i] = U((b[10] + 2 * b[11] + 4 * b[12] + 2 * b[13] + b[14] + 5) / 10);
        }
}

// Levels as the test sees them, written out apart from the code under test.
inline unsigned short level16(unsigned short s) { return static_cast<unsigned short>(16383u * s / 65535u); }
// Both directions truncate, so a round trip can lose a little: 100 becomes level 24 and returns as
// 96. 0 and 65535 return exactly.
inline unsigned short back16(unsigned short q) { return static_cast<unsigned short>(q * 65535u / 16383u); }

template <typename T>
std::vector<T> readChannel(const PixelPlane& p, ChannelId id)
{
    // T must match the channel's sample type, as it sets the row stride in bytes, and id must name
    // a channel of the plane.
    const DataChannel* c = p.channel(id);
    std::vector<T> v(size_t(c->size.width) * size_t(c->size.height));
    getData(*c, c->size.rect(), v.data(), unsigned(c->size.width * sizeof(T)));
    return v;
}

template <typename T>
void writeChannel(PixelPlane& p, ChannelId id, const std::vector<T>& v)
{
    // v must hold width * height samples; only its pointer and stride are handed on.
    DataChannel* c = p.channelForWrite(id);
    setData(*c, c->size.rect(), v.data(), unsigned(c->size.width * sizeof(T)));
}

inline PixelPlane planeOf(uint32_t mask, ChannelType type, Vorla::ISize size)
{
    return PixelPlane(mask, type, size, Vorla::CMM::cProfile::ptr_t());
}

// Noise over a smooth ramp, so that windows hold both runs and spread.
inline std::vector<uint8_t> noisy8(int W, int H, unsigned seed)
{
    // The raw generator with a modulo gives the same bytes for a seed under any standard library.
    // Values run from 0 to 199 + 55 - 10 = 244.
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(size_t(W) * size_t(H));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            v[size_t(y) * size_t(W) + size_t(x)] =
                uint8_t(std::min(255, std::max(0, (x * 3 + y * 2) % 200 + int(rng() % 56) - 10)));
    return v;
}

} // namespace MedianTest
