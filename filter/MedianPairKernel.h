#pragma once
// The radius-1 median's work on two neighbouring output rows, written once
// for any vector width: L gives the vector type V of L::N samples, load,
// store, mn and mx. Built once per instruction set (MedianKernels.cpp, and
// MedianKernelsAvx2.cpp for processors with 256-bit integer vectors); L is
// local to each, so each build has its own copy.
#include <xmmintrin.h>

#include <cstddef>

namespace Vorla {
namespace MedianKernels {

// column(x) for vectors of N columns that cover [0, W) (W >= N), the last one
// moved back to end at W (it may repeat columns).
template <int N, typename Vector>
inline void forVectors(int W, Vector column)
{
    int x = 0;
    for (; x + N <= W; x += N)
        column(x);
    if (x < W)
        column(W - N);
}

// Rows a, b, c, d (W >= L::N samples each) give the median rows o0 (window
// rows a, b, c) and, unless null, o1 (rows b, c, d). s holds six scratch
// rows of W + 2 samples: lo, mid and hi of every column of (a, b, c)
// and of (b, c, d), column x at x + 1, the sides repeated at 0 and W + 1.
// The median of a 3 x 3 window is med3(max of the lows, med3 of the mids,
// min of the highs), each column sorted once for the three windows on it.
// ahead0 and ahead1 are rows a few pairs on, asked for from memory now: a
// row of a large picture is a page or more, which the processor's own
// prefetching does not run ahead into.
template <typename U, typename L>
inline void median3Pair(const U* a, const U* b, const U* c, const U* d, const char* ahead0, const char* ahead1, int W,
                        U* const* s, U* o0, U* o1)
{
    using V = typename L::V;
    constexpr int N = L::N;
    U *const lo0 = s[0], *const mid0 = s[1], *const hi0 = s[2];
    U *const lo1 = s[3], *const mid1 = s[4], *const hi1 = s[5];
    auto column = [&](int x) {
        _mm_prefetch(ahead0 + size_t(x) * sizeof(U), _MM_HINT_T0);
        _mm_prefetch(ahead1 + size_t(x) * sizeof(U), _MM_HINT_T0);
        const V vb = L::load(b + x), vc = L::load(c + x);
        const V s0 = L::mn(vb, vc), s1 = L::mx(vb, vc);
        const V va = L::load(a + x), vd = L::load(d + x);
        const V ta = L::mx(va, s0), td = L::mx(vd, s0);
        L::store(lo0 + x + 1, L::mn(va, s0));
        L::store(mid0 + x + 1, L::mn(ta, s1));
        L::store(hi0 + x + 1, L::mx(ta, s1));
        L::store(lo1 + x + 1, L::mn(vd, s0));
        L::store(mid1 + x + 1, L::mn(td, s1));
        L::store(hi1 + x + 1, L::mx(td, s1));
    };
    forVectors<N>(W, column);
    for (int i = 0; i < 6; ++i) {
        s[i][0] = s[i][1];
        s[i][W + 1] = s[i][W];
    }
    // The last vector moved back to end at W rewrites samples with the
    // same values.
    auto row = [W](const U* lo, const U* mid, const U* hi, U* o) {
        auto at = [&](int x) {
            const V maxLo = L::mx(L::mx(L::load(lo + x), L::load(lo + x + 1)), L::load(lo + x + 2));
            const V minHi = L::mn(L::mn(L::load(hi + x), L::load(hi + x + 1)), L::load(hi + x + 2));
            const V m0 = L::load(mid + x), m1 = L::load(mid + x + 1), m2 = L::load(mid + x + 2);
            const V medMid = L::mx(L::mn(m0, m1), L::mn(L::mx(m0, m1), m2));
            L::store(o + x, L::mx(L::mn(maxLo, medMid), L::mn(L::mx(maxLo, medMid), minHi)));
        };
        forVectors<N>(W, at);
    };
    row(lo0, mid0, hi0, o0);
    if (o1)
        row(lo1, mid1, hi1, o1);
}

} // namespace MedianKernels
} // namespace Vorla
