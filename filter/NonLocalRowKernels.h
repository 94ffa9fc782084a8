#pragma once
// The non-local means kernel's rows, written once for any vector width: L
// gives the float vector type V of L::N lanes, its integer counterpart I and
// the operations below (load, store, set1, add, sub, mul, max, less, andNot,
// round, toFloat, pow2, first). Built once per instruction set
// (DenoiseKernels.cpp with 128-bit SSE2 vectors, DenoiseKernelsAvx2.cpp with
// 256-bit ones for processors with AVX2). Everything here but NonLocalJob is
// in an unnamed namespace, and L is local to each file, so each build keeps
// its own copy and the linker never takes one build's code for the other's.
//
// Every lane of a vector computes what one pixel's scalar code computes, in
// the same order of operations, so the result does not depend on the width
// of the vectors nor on which pixels fall into the scalar heads and tails.
#include "filter/DenoiseKernels.h"

#include "datastorage/ProgressData.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Vorla {
namespace Denoise {

// What the rows of one worker share: the coefficients, the buffers and the
// per-offset spatial weights. Built (and its weights read) in
// DenoiseKernels.cpp only.
struct NonLocalJob {
    const NonLocalCoefficients& c;
    int W, H, tx0, tx1;
    const float* S;
    const float* G;
    float* weights;
    float* values;
    DataStorage::ProgressData* progress;
    std::vector<float> spatialWeights; // (2m + 1)^2, row offset major

    NonLocalJob(const NonLocalCoefficients& coefficients, int w, int h, int x0, int x1, const float* source,
                const float* guide, float* weightSums, float* valueSums, DataStorage::ProgressData* record);
    float spatial(int i, int j) const;
};

namespace {

inline bool cancelled(const DataStorage::ProgressData* progress)
{
    return progress && progress->isCancelled();
}

inline void step(DataStorage::ProgressData* progress)
{
    if (progress)
        progress->increment();
}

inline int clampIndex(int v, int n)
{
    return v < 0 ? 0 : (v >= n ? n - 1 : v);
}

// exp(x) for the lanes of x <= 0 as 2^t, t = x log2(e): t = n + f with n the
// nearest integer, 2^f by a degree-4 polynomial fitted over |f| <= 1/2,
// 2^n put into the exponent. Relative error below 7e-6 (4e-6 down to
// exp(-20)), far below what reaches an output code value (the weights are
// normalised). Arguments below -87.3 give exactly 0, so weights that
// underflow vanish as exp's own would. Each lane's result depends on that
// lane alone; edge pixels use the same function on one lane (exp1), so every
// sample gets the same weight whichever path and width computes it.
template <typename L>
inline typename L::V expLanes(typename L::V x)
{
    using V = typename L::V;
    const V underflow = L::less(x, L::set1(-87.3f));
    x = L::max(x, L::set1(-87.3f));
    const V t = L::mul(x, L::set1(1.44269504088896341f));
    const typename L::I n = L::round(t);
    const V f = L::sub(t, L::toFloat(n));
    V p = L::set1(9.5701019081e-3f);
    p = L::add(L::mul(p, f), L::set1(5.5917860319e-2f));
    p = L::add(L::mul(p, f), L::set1(2.4024744828e-1f));
    p = L::add(L::mul(p, f), L::set1(6.9312181474e-1f));
    p = L::add(L::mul(p, f), L::set1(9.9999926145e-1f));
    return L::andNot(underflow, L::mul(p, L::pow2(n)));
}

template <typename L>
inline float exp1(float x)
{
    return L::first(expLanes<L>(L::set1(x)));
}

// The column range of an offset j: columns tx0 - o .. tx1 + o - 1 hold the
// column distances; those in [inFirst, inEnd) have their own and their
// partner column inside the row, the others are clamped.
struct ColumnRange {
    int cFirst = 0, cEnd = 0, inFirst = 0, inEnd = 0;
    ColumnRange() = default;
    ColumnRange(const NonLocalJob& job, int j)
    {
        const int o = job.c.patchRadius;
        cFirst = job.tx0 - o;
        cEnd = job.tx1 + o;
        inFirst = std::max({cFirst, 0, -j});
        inEnd = std::min({cEnd, job.W, job.W - j});
    }
};

// Squared differences between the partner row sRow (shifted by j) and the
// pixel's row gRow, for the columns of range, into e[col - cFirst].
template <typename L>
inline void squaredDifferences(const NonLocalJob& job, const ColumnRange& range, int j, const float* sRow,
                               const float* gRow, float* e)
{
    for (int col = range.cFirst; col < range.cEnd; ++col) {
        if (col >= range.inFirst && col < range.inEnd) {
            col = range.inEnd - 1;
            continue;
        }
        const float d = sRow[clampIndex(col + j, job.W)] - gRow[clampIndex(col, job.W)];
        e[col - range.cFirst] = d * d;
    }
    if (range.inFirst < range.inEnd) {
        float* dst = e + (range.inFirst - range.cFirst);
        const float* sp = sRow + range.inFirst + j;
        const float* gp = gRow + range.inFirst;
        const int len = range.inEnd - range.inFirst;
        int q = 0;
        for (; q + L::N <= len; q += L::N) {
            const typename L::V d = L::sub(L::load(sp + q), L::load(gp + q));
            L::store(dst + q, L::mul(d, d));
        }
        for (; q < len; ++q) {
            const float d = sp[q] - gp[q];
            dst[q] = d * d;
        }
    }
}

// Weights of one row k for the N offsets (i, j0), (i, j0 + 1), ... from their
// column distances: cdl[n][l + v] is the column distance of column l - o + v
// for offset n. The partner's value is read from the source row srow (the row
// k + i, clamped). Each pixel adds the offsets' weights in turn, as N calls
// of one offset would, but its accumulators are loaded and stored once.
template <typename L, int N>
inline void accumulateRow(const NonLocalJob& job, int k, int j0, const float* spatial, const float* const* cdl,
                          const float* srow)
{
    using V = typename L::V;
    const int patch = 2 * job.c.patchRadius + 1;
    const int W = job.W, tx0 = job.tx0, tx1 = job.tx1;
    const V negRange = L::set1(static_cast<float>(-job.c.range));
    // Tile columns whose partners lie in the row for every offset.
    const int lFirst = std::min(tx1, std::max(tx0, -j0));
    const int lEnd = std::max(lFirst, std::min(tx1, W - (j0 + N - 1)));
    float* wrow = job.weights + static_cast<ptrdiff_t>(k) * W;
    float* vrow = job.values + static_cast<ptrdiff_t>(k) * W;
    auto scalarPixel = [&](int l) {
        for (int n = 0; n < N; ++n) {
            float D = 0.0f;
            for (int v = 0; v < patch; ++v)
                D += cdl[n][l + v];
            const float w = exp1<L>(static_cast<float>(-job.c.range) * D) * spatial[n];
            wrow[l] += w;
            vrow[l] += w * srow[clampIndex(l + j0 + n, W)];
        }
    };
    int l = tx0;
    for (; l < lFirst; ++l)
        scalarPixel(l);
    // The weight of offset n for the vector of pixels from x.
    auto weight = [&](int n, int x) {
        const float* c = cdl[n] + x;
        V D = L::load(c);
        for (int v = 1; v < patch; ++v)
            D = L::add(D, L::load(c + v));
        return L::mul(expLanes<L>(L::mul(negRange, D)), L::set1(spatial[n]));
    };
    // Two vectors a step, whose weights do not wait for each other.
    for (; l + 2 * L::N <= lEnd; l += 2 * L::N) {
        V ws0 = L::load(wrow + l), ws1 = L::load(wrow + l + L::N);
        V vs0 = L::load(vrow + l), vs1 = L::load(vrow + l + L::N);
        for (int n = 0; n < N; ++n) {
            const V w0 = weight(n, l), w1 = weight(n, l + L::N);
            ws0 = L::add(ws0, w0);
            vs0 = L::add(vs0, L::mul(w0, L::load(srow + l + j0 + n)));
            ws1 = L::add(ws1, w1);
            vs1 = L::add(vs1, L::mul(w1, L::load(srow + l + L::N + j0 + n)));
        }
        L::store(wrow + l, ws0);
        L::store(wrow + l + L::N, ws1);
        L::store(vrow + l, vs0);
        L::store(vrow + l + L::N, vs1);
    }
    for (; l + L::N <= lEnd; l += L::N) {
        V ws = L::load(wrow + l);
        V vs = L::load(vrow + l);
        for (int n = 0; n < N; ++n) {
            const V w = weight(n, l);
            ws = L::add(ws, w);
            vs = L::add(vs, L::mul(w, L::load(srow + l + j0 + n)));
        }
        L::store(wrow + l, ws);
        L::store(vrow + l, vs);
    }
    for (; l < tx1; ++l)
        scalarPixel(l);
}

// One row k near the buffer's top or bottom, where patches reach past it
// and their rows are clamped: every search offset in turn. Per offset the
// column distances (2o + 1 squared differences down each column) are made
// once; a pixel's patch distance is the sum of the 2o + 1 column distances
// around it. The partner's patch is read from the source, the pixel's own
// patch from the guide. False when cancelled.
template <typename L>
bool nonLocalEdgeRow(const NonLocalJob& job, int k, float* cd, float* e)
{
    const int o = job.c.patchRadius;
    const int m = job.c.searchRadius;
    const int patch = 2 * o + 1;
    const int W = job.W, H = job.H;
    const int cols = job.tx1 - job.tx0 + 2 * o;
    for (int i = -m; i <= m; ++i) {
        const int r = clampIndex(k + i, H);
        for (int j = -m; j <= m; ++j) {
            const ColumnRange range(job, j);
            for (int u = 0; u < patch; ++u) {
                const float* sRow = job.S + static_cast<ptrdiff_t>(clampIndex(r + u - o, H)) * W;
                const float* gRow = job.G + static_cast<ptrdiff_t>(clampIndex(k + u - o, H)) * W;
                squaredDifferences<L>(job, range, j, sRow, gRow, u == 0 ? cd : e);
                if (u == 0)
                    continue;
                int q = 0;
                for (; q + L::N <= cols; q += L::N)
                    L::store(cd + q, L::add(L::load(cd + q), L::load(e + q)));
                for (; q < cols; ++q)
                    cd[q] += e[q];
            }
            const float spatial = job.spatial(i, j);
            const float* cdl = cd - job.tx0;
            accumulateRow<L, 1>(job, k, j, &spatial, &cdl, job.S + static_cast<ptrdiff_t>(r) * W);
            if (cancelled(job.progress))
                return false;
            step(job.progress);
        }
    }
    return true;
}

// Rows [k0, k1) whose patches and partner patches all lie inside the buffer,
// for the N offsets (i, j0) ... (i, j0 + N - 1) together. The first row's
// column distances are summed down the patch as on the edge rows' path; each
// further row's come from the row above by adding the squared differences of
// the row entering the patch and taking those of the row leaving it. Per
// offset, cd holds the column distances (stride apart) and ring the 2o + 1
// rows of squared differences of the current patch and one more for the
// entering row (stride apart, (2o + 2) x stride per offset). The ring turns
// by one row per image row: its row u is slot (head + u) mod (2o + 2).
template <typename L, int N>
void nonLocalBlockOffsets(const NonLocalJob& job, int k0, int k1, int i, int j0, float* cd, float* ring,
                          size_t stride)
{
    using V = typename L::V;
    const int o = job.c.patchRadius;
    const int patch = 2 * o + 1;
    const int W = job.W;
    const int cols = job.tx1 - job.tx0 + 2 * o;
    // Slot s of offset n's ring.
    auto slot = [&](int n, int s) {
        return ring + (static_cast<size_t>(n) * static_cast<size_t>(patch + 1) + static_cast<size_t>(s)) * stride;
    };
    const float* cdl[N];
    float spatial[N];
    ColumnRange ranges[N];
    for (int n = 0; n < N; ++n) {
        const int j = j0 + n;
        const ColumnRange& range = ranges[n] = ColumnRange(job, j);
        float* c = cd + static_cast<size_t>(n) * stride;
        cdl[n] = c - job.tx0;
        spatial[n] = job.spatial(i, j);
        for (int u = 0; u < patch; ++u)
            squaredDifferences<L>(job, range, j, job.S + static_cast<ptrdiff_t>(k0 - o + u + i) * W,
                                  job.G + static_cast<ptrdiff_t>(k0 - o + u) * W, slot(n, u));
        int q = 0;
        for (; q + L::N <= cols; q += L::N) {
            V sum = L::load(slot(n, 0) + q);
            for (int u = 1; u < patch; ++u)
                sum = L::add(sum, L::load(slot(n, u) + q));
            L::store(c + q, sum);
        }
        for (; q < cols; ++q) {
            float sum = slot(n, 0)[q];
            for (int u = 1; u < patch; ++u)
                sum += slot(n, u)[q];
            c[q] = sum;
        }
    }
    accumulateRow<L, N>(job, k0, j0, spatial, cdl, job.S + static_cast<ptrdiff_t>(k0 + i) * W);
    int head = 0;
    for (int k = k0 + 1; k < k1; ++k) {
        // Row 0 of the ring leaves the patch, row 2o + 1 receives the row
        // entering it; then row 1 becomes row 0.
        const int enteringSlot = head == 0 ? patch : head - 1;
        const float* sRow = job.S + static_cast<ptrdiff_t>(k + o + i) * W;
        const float* gRow = job.G + static_cast<ptrdiff_t>(k + o) * W;
        for (int n = 0; n < N; ++n) {
            const float* leaving = slot(n, head);
            float* entering = slot(n, enteringSlot);
            float* c = cd + static_cast<size_t>(n) * stride;
            const ColumnRange& range = ranges[n];
            if (range.inFirst == range.cFirst && range.inEnd == range.cEnd) {
                // No column clamped: the squared differences go into the
                // ring and the column distances in one pass.
                const float* sp = sRow + range.cFirst + j0 + n;
                const float* gp = gRow + range.cFirst;
                int q = 0;
                for (; q + L::N <= cols; q += L::N) {
                    const V d = L::sub(L::load(sp + q), L::load(gp + q));
                    const V e = L::mul(d, d);
                    L::store(entering + q, e);
                    L::store(c + q, L::add(L::load(c + q), L::sub(e, L::load(leaving + q))));
                }
                for (; q < cols; ++q) {
                    const float d = sp[q] - gp[q];
                    entering[q] = d * d;
                    c[q] += entering[q] - leaving[q];
                }
                continue;
            }
            squaredDifferences<L>(job, range, j0 + n, sRow, gRow, entering);
            int q = 0;
            for (; q + L::N <= cols; q += L::N)
                L::store(c + q, L::add(L::load(c + q), L::sub(L::load(entering + q), L::load(leaving + q))));
            for (; q < cols; ++q)
                c[q] += entering[q] - leaving[q];
        }
        head = head == patch ? 0 : head + 1;
        accumulateRow<L, N>(job, k, j0, spatial, cdl, job.S + static_cast<ptrdiff_t>(k + i) * W);
    }
}

// Offsets of the block path taken together (their accumulators are
// loaded and stored once per row).
constexpr int kOffsetsAtOnce = 2;

// Rows [k0, k1) of the block path, offset by offset (in pairs along j).
// False when cancelled.
template <typename L>
bool nonLocalBlock(const NonLocalJob& job, int k0, int k1, float* cd, float* ring, size_t stride)
{
    const int m = job.c.searchRadius;
    for (int i = -m; i <= m; ++i) {
        for (int j = -m; j <= m;) {
            const int n = j + kOffsetsAtOnce - 1 <= m ? kOffsetsAtOnce : 1;
            if (n == kOffsetsAtOnce)
                nonLocalBlockOffsets<L, kOffsetsAtOnce>(job, k0, k1, i, j, cd, ring, stride);
            else
                nonLocalBlockOffsets<L, 1>(job, k0, k1, i, j, cd, ring, stride);
            // A step per row and offset, as the edge rows report.
            for (int s = 0; s < n; ++s, ++j)
                for (int k = k0; k < k1; ++k) {
                    if (cancelled(job.progress))
                        return false;
                    step(job.progress);
                }
        }
    }
    return true;
}

// Rows of one block of the fast path: a worker's unit of rows.
constexpr int kBlockRows = NonLocalRows::kRowsPerUnit;

// Every offset accumulated into the rows [first, end) of one worker, whose
// accumulators hold zeros. Rows at least o + m from the buffer's top and
// bottom go block by block, the others row by row. cd holds
// kOffsetsAtOnce rows and e (2o + 2) x kOffsetsAtOnce rows, stride apart
// (at least tx1 - tx0 + 2o each). False when cancelled.
template <typename L>
bool accumulateRows(const NonLocalJob& job, int first, int end, float* cd, float* e, size_t stride)
{
    const int o = job.c.patchRadius;
    const int m = job.c.searchRadius;
    const int H = job.H;
    const int fastFirst = std::min(end, std::max(first, o + m));
    const int fastEnd = std::max(fastFirst, std::min(end, H - o - m));
    for (int k = first; k < fastFirst; ++k)
        if (!nonLocalEdgeRow<L>(job, k, cd, e))
            return false;
    for (int k0 = fastFirst; k0 < fastEnd; k0 += kBlockRows)
        if (!nonLocalBlock<L>(job, k0, std::min(k0 + kBlockRows, fastEnd), cd, e, stride))
            return false;
    for (int k = fastEnd; k < end; ++k)
        if (!nonLocalEdgeRow<L>(job, k, cd, e))
            return false;
    return true;
}

} // namespace
} // namespace Denoise
} // namespace Vorla
