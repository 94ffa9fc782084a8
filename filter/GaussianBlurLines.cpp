// The box pass over a block of parallel lines, its running-sum start, the
// block transposition and the processor test that picks the vector form.
//
// One pass moves the window of h x box(2r - 1) + (1 - h) x box(2r + 1) one
// position along every line: the wide box gains x[i + r] and loses
// x[i - r - 1], the narrow one gains x[i + r - 1] and loses x[i - r]. The
// two forms evaluate
//     sums = ((x[i+r] - x[i-r-1]) x outer + sums) + (x[i+r-1] - x[i-r]) x inner
// in exactly this order, and with contraction off they agree bit for bit.

#include "filter/GaussianBlur.h"

#include "datastorage/CpuFeatures.h"
#include "datastorage/Tile.h"

#include <algorithm>

#include <cpuid.h>
#include <emmintrin.h>
#include <xmmintrin.h>

namespace Vorla {

using DataStorage::Tile;

namespace {

inline int32_t clampPos(int32_t k, int32_t count) { return k < 0 ? 0 : (k >= count ? count - 1 : k); }

} // namespace

void GaussianBlur::blurLinesPlain(const float* src, float* dst, float* sums, const Axis& axis, int32_t block,
                                  int32_t count, int32_t width, int32_t srcStride, int32_t dstStride,
                                  bool transposed)
{
    const int32_t r = axis.radius;
    const float outer = axis.outerWeight;
    const float inner = axis.innerWeight;
    const int32_t i0 = Tile::Side * block;
    const int32_t i1 = std::min(i0 + Tile::Side, count);
    for (int32_t i = i0; i < i1; ++i) {
        const float* gain = src + size_t(clampPos(i + r, count)) * srcStride;
        const float* lose = src + size_t(clampPos(i - r - 1, count)) * srcStride;
        const float* gainIn = src + size_t(clampPos(i + r - 1, count)) * srcStride;
        const float* loseIn = src + size_t(clampPos(i - r, count)) * srcStride;
        for (int32_t j = 0; j < width; ++j) {
            const float s = ((gain[j] - lose[j]) * outer + sums[j]) + (gainIn[j] - loseIn[j]) * inner;
            sums[j] = s;
            if (transposed)
                dst[size_t(j) * dstStride + i] = s;
            else
                dst[size_t(i) * dstStride + j] = s;
        }
    }
}

void GaussianBlur::blurLinesSse(const float* src, float* dst, float* sums, const Axis& axis, int32_t block,
                                int32_t count, int32_t width, int32_t srcStride, int32_t dstStride, bool transposed)
{
    const int32_t r = axis.radius;
    const __m128 outer = _mm_set1_ps(axis.outerWeight);
    const __m128 inner = _mm_set1_ps(axis.innerWeight);
    const int32_t i0 = Tile::Side * block;
    const int32_t i1 = std::min(i0 + Tile::Side, count);
    const int32_t lanes = (width + 3) & ~3;

    auto step = [&](int32_t i, int32_t j, __m128 s) {
        const __m128 gain = _mm_loadu_ps(src + size_t(clampPos(i + r, count)) * srcStride + j);
        const __m128 lose = _mm_loadu_ps(src + size_t(clampPos(i - r - 1, count)) * srcStride + j);
        const __m128 gainIn = _mm_loadu_ps(src + size_t(clampPos(i + r - 1, count)) * srcStride + j);
        const __m128 loseIn = _mm_loadu_ps(src + size_t(clampPos(i - r, count)) * srcStride + j);
        s = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(gain, lose), outer), s);
        return _mm_add_ps(s, _mm_mul_ps(_mm_sub_ps(gainIn, loseIn), inner));
    };

    if (!transposed) {
        for (int32_t i = i0; i < i1; ++i) {
            float* out = dst + size_t(i) * dstStride;
            for (int32_t j = 0; j < lanes; j += 4) {
                const __m128 s = step(i, j, _mm_loadu_ps(sums + j));
                _mm_storeu_ps(sums + j, s);
                _mm_storeu_ps(out + j, s);
            }
        }
        return;
    }

    // Four positions of four lines per step, turned in registers so that
    // each line's four results leave as one store.
    for (int32_t i = i0; i < i1; i += 4) {
        for (int32_t j = 0; j < lanes; j += 4) {
            __m128 s0 = step(i, j, _mm_loadu_ps(sums + j));
            __m128 s1 = step(i + 1, j, s0);
            __m128 s2 = step(i + 2, j, s1);
            __m128 s3 = step(i + 3, j, s2);
            _mm_storeu_ps(sums + j, s3);
            _MM_TRANSPOSE4_PS(s0, s1, s2, s3);
            _mm_storeu_ps(dst + size_t(j) * dstStride + i, s0);
            _mm_storeu_ps(dst + size_t(j + 1) * dstStride + i, s1);
            _mm_storeu_ps(dst + size_t(j + 2) * dstStride + i, s2);
            _mm_storeu_ps(dst + size_t(j + 3) * dstStride + i, s3);
        }
    }
}

void GaussianBlur::startSums(const float* src, float* sums, const Axis& axis, int32_t first, int32_t count,
                             int32_t width, int32_t srcStride)
{
    // The kernel at first - 1 when positions above first repeat it: offsets
    // -r..0 all see x[first], 1..r - 1 the next positions, r the outer tap.
    const int32_t r = axis.radius;
    const int32_t last = count - 1;
    const float edge = float(r) * axis.summedWeight + axis.outerWeight;
    const float* xq = src + size_t(first) * srcStride;
    const float* xr = src + size_t(std::min(last, first + r - 1)) * srcStride;
    for (int32_t j = 0; j < width; ++j) {
        float middle = 0.0f;
        for (int32_t l = first; l <= first + r - 2; ++l)
            middle += src[size_t(std::min(last, l)) * srcStride + j];
        sums[j] = (edge * xq[j] + axis.summedWeight * middle) + axis.outerWeight * xr[j];
    }
}

void GaussianBlur::transposeBlock(const float* src, float* dst, int32_t block, int32_t count, int32_t width,
                                  int32_t srcStride, int32_t dstStride)
{
    const int32_t i0 = Tile::Side * block;
    const int32_t i1 = std::min(i0 + Tile::Side, count);
    for (int32_t i = i0; i < i1; ++i) {
        const float* row = src + size_t(i) * srcStride;
        for (int32_t j = 0; j < width; ++j)
            dst[size_t(j) * dstStride + i] = row[j];
    }
}

bool GaussianBlur::cpuHasSse()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx) || eax == 0)
        return false;
    __cpuid(1, eax, ebx, ecx, edx);
    if ((edx & (1u << 25)) == 0)
        return false;
    // The process-wide scalar switch of the tests (it answers 0 only while on).
    return hasSSE2() > 0;
}

} // namespace Vorla
