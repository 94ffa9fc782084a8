#include "filter/DenoiseKernels.h"

#include "datastorage/ProgressData.h"
#include "kernel/JobsPool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <vector>

namespace Vorla {
namespace Denoise {

using DataStorage::ProgressData;

namespace {

bool cancelled(const ProgressData* progress)
{
    return progress && progress->isCancelled();
}

void step(ProgressData* progress)
{
    if (progress)
        progress->increment();
}

inline int clampIndex(int v, int n)
{
    return v < 0 ? 0 : (v >= n ? n - 1 : v);
}

} // namespace

float* blendGuide(int32_t blurLerp, float* guide1, float* guide2, size_t count, float** scratch)
{
    const double p = (100.0 - blurLerp) / 100.0;
    if (p == 0.0) {
        *scratch = guide2;
        return guide1;
    }
    if (p == 1.0) {
        *scratch = guide1;
        return guide2;
    }
    for (size_t i = 0; i < count; ++i) {
        const float diff = guide2[i] - guide1[i];
        guide1[i] = guide1[i] + static_cast<float>(diff * p);
    }
    *scratch = guide2;
    return guide1;
}

// ===========================================================================
// Separable kernel
// ===========================================================================

namespace {

struct ExpTable {
    double t[100];
    ExpTable()
    {
        for (int k = 0; k < 100; ++k)
            t[k] = std::exp(-0.1 * k);
    }
};

const ExpTable& expTable()
{
    static const ExpTable table;
    return table;
}

// One pixel pair of a line d apart exchanges its source values with one
// weight. Sums are kept per pixel of the line.
struct LineSums {
    std::vector<double> weight, value, diff;
    explicit LineSums(int n) : weight(n), value(n), diff(n) {}
};

// Averages one line of n samples. guide and values are read with the given
// stride; the result of sample x goes to result[x * resultStride].
void averageLine(const SeparableCoefficients& c, int n, const float* guide, const float* values, ptrdiff_t stride,
                 LineSums& sums, float* result, ptrdiff_t resultStride, bool clamp)
{
    double* ws = sums.weight.data();
    double* vs = sums.value.data();
    double* q = sums.diff.data();
    std::fill(ws, ws + n, 0.0);
    std::fill(vs, vs + n, 0.0);

    const int maxOffset = std::min(8, n - 1);
    const int m = std::min(n - 1, 2);
    for (int d = 0; d <= maxOffset; ++d) {
        const double spatial = c.spatial[d];
        if (spatial == 0.0)
            continue; // no pair of this distance carries weight
        const float last = guide[(n - 1) * stride];
        for (int x = 0; x < n; ++x) {
            const float partner = x < n - d ? guide[(x + d) * stride] : last;
            const double diff = static_cast<double>(guide[x * stride]) - partner;
            q[x] = diff * diff;
        }
        double D = q[0] * (m + 1);
        if (n > 1)
            D += q[1];
        if (n > 2)
            D += q[2];
        D = std::max(D, 0.0);

        double w = spatial * tableWeight(10.0 * D * c.range);
        ws[0] += w;
        vs[0] += w * values[d * stride];
        ws[d] += w;
        vs[d] += w * values[0];
        for (int x = 1; x < n; ++x) {
            D = std::max(0.0, D - q[std::max(x - 1 - m, 0)] + q[std::min(x + m, n - 1)]);
            w = spatial * tableWeight(10.0 * D * c.range);
            const int p = std::min(x + d, n - 1);
            ws[x] += w;
            vs[x] += w * values[p * stride];
            ws[p] += w;
            vs[p] += w * values[x * stride];
        }
    }
    for (int x = 0; x < n; ++x) {
        float v = static_cast<float>(vs[x] / ws[x]);
        if (clamp)
            v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        result[x * resultStride] = v;
    }
}

} // namespace

double tableWeight(double x)
{
    // Compared before the conversion, so huge values and NaN never reach it.
    if (!(x < 99.5))
        return 0.0;
    const long k = std::lround(x);
    return k < 0 ? 0.0 : expTable().t[k];
}

SeparableCoefficients separableCoefficients(bool luminance, int32_t noise, int32_t smooth)
{
    const float s = luminance ? static_cast<float>(noise) / 100.0f * 5.0f + 0.1f
                              : static_cast<float>(noise) / 100.0f * 20.0f + 0.1f;
    const float r = luminance ? (static_cast<float>(smooth) / 100.0f * 10.0f) * 5.0f + 0.1f
                              : (static_cast<float>(smooth) / 100.0f * 40.0f) * 5.0f + 0.1f;
    const double a = static_cast<double>(0.5f / (s * s));
    SeparableCoefficients c;
    // r is in units of 1/255 of the range.
    c.range = 65025.0 * static_cast<double>(0.5f / (r * r));
    for (int d = 0; d < 9; ++d)
        c.spatial[d] = tableWeight(10.0 * d * d * a);
    return c;
}

bool denoiseSeparable(const SeparableCoefficients& c, int32_t W, int32_t H, const float* S, const float* G,
                      float* scratch, float* out, ProgressData* progress)
{
    if (W <= 0 || H <= 0)
        return true;
    if (progress)
        progress->setTotal(W + 2 * H - 10);

    LineSums sums(std::max(W, H));

    // Rows: source into scratch, unclamped.
    for (int y = 0; y < H; ++y) {
        const ptrdiff_t row = static_cast<ptrdiff_t>(y) * W;
        averageLine(c, W, G + row, S + row, 1, sums, scratch + row, 1, false);
        step(progress);
        if (cancelled(progress))
            return false;
    }
    // Columns: row results into out, clamped.
    for (int x = 0; x < W; ++x) {
        averageLine(c, H, G + x, scratch + x, W, sums, out + x, W, true);
        step(progress);
        if (cancelled(progress))
            return false;
    }

    const size_t count = static_cast<size_t>(W) * H;
    std::memcpy(scratch, out, count * sizeof(float));

    // Diagonals: 11 taps on each, three-sample patches along the tap's own
    // diagonal. Pixels within 6 of the buffer's edge keep the column result.
    if (H < 13)
        return true;
    const double* spatial = c.spatial;
    for (int i = 6; i <= H - 7; ++i) {
        if (W >= 13) {
            for (int j = 6; j <= W - 7; ++j) {
                auto g = [&](int row, int col) { return static_cast<double>(G[static_cast<ptrdiff_t>(row) * W + col]); };
                auto v = [&](int row, int col) { return static_cast<double>(scratch[static_cast<ptrdiff_t>(row) * W + col]); };
                const double g0 = g(i, j);
                const double gA1 = g(i + 1, j - 1), gA2 = g(i - 1, j + 1);
                const double gB1 = g(i - 1, j - 1), gB2 = g(i + 1, j + 1);
                double wsum = 0.0, vsum = 0.0;
                for (int t = 0; t <= 10; ++t) {
                    const double sw = spatial[t < 5 ? 5 - t : t - 5];
                    if (sw == 0.0)
                        continue;
                    const int ar = i + 5 - t, ac = j - 5 + t;
                    const int br = i - 5 + t, bc = j - 5 + t;
                    double e0 = g0 - g(ar, ac), e1 = gA1 - g(ar + 1, ac - 1), e2 = gA2 - g(ar - 1, ac + 1);
                    const double dA = e0 * e0 + e1 * e1 + e2 * e2;
                    e0 = gB1 - g(br - 1, bc - 1);
                    e1 = g0 - g(br, bc);
                    e2 = gB2 - g(br + 1, bc + 1);
                    const double dB = e0 * e0 + e1 * e1 + e2 * e2;
                    const double wA = tableWeight(10.0 * dA * c.range) * sw;
                    const double wB = tableWeight(10.0 * dB * c.range) * sw;
                    vsum += wA * v(ar, ac) + wB * v(br, bc);
                    wsum += wA + wB;
                }
                float r = static_cast<float>(vsum / wsum);
                r = r < 0.0f ? 0.0f : (r > 1.0f ? 1.0f : r);
                out[static_cast<ptrdiff_t>(i) * W + j] = r;
            }
        }
        step(progress);
        if (cancelled(progress))
            return false;
    }
    return true;
}

// ===========================================================================
// Non-local means
// ===========================================================================

NonLocalCoefficients nonLocalCoefficients(bool luminance, int32_t noise, int32_t smooth, int32_t patchRadius,
                                          int32_t searchRadius)
{
    NonLocalCoefficients c;
    c.patchRadius = patchRadius;
    c.searchRadius = searchRadius;
    const double n = (101.0 - noise) / 100.0;
    const double s = (101.0 - smooth) / (2.0 * patchRadius + 1.0);
    if (luminance) {
        c.spatial = n * n / 10.0;
        c.range = s * s * 0.25;
    } else {
        c.spatial = n * n / 15.0;
        c.range = s * s / 5.0;
    }
    return c;
}

namespace {

// exp(x) for four floats x <= 0 as 2^t, t = x log2(e): t = n + f with n the
// nearest integer, 2^f by a degree-4 polynomial fitted over |f| <= 1/2,
// 2^n put into the exponent. Relative error below 7e-6 (4e-6 down to
// exp(-20)), far below what reaches an output code value (the weights are
// normalised). Arguments below
// -87.3 give exactly 0, so weights that underflow vanish as exp's own would.
// Edge pixels use the same function on one lane, so every sample gets the
// same weight whichever path computes it.
inline __m128 exp4(__m128 x)
{
    const __m128 underflow = _mm_cmplt_ps(x, _mm_set1_ps(-87.3f));
    x = _mm_max_ps(x, _mm_set1_ps(-87.3f));
    const __m128 t = _mm_mul_ps(x, _mm_set1_ps(1.44269504088896341f));
    const __m128i n = _mm_cvtps_epi32(t);
    const __m128 f = _mm_sub_ps(t, _mm_cvtepi32_ps(n));
    __m128 p = _mm_set1_ps(9.5701019081e-3f);
    p = _mm_add_ps(_mm_mul_ps(p, f), _mm_set1_ps(5.5917860319e-2f));
    p = _mm_add_ps(_mm_mul_ps(p, f), _mm_set1_ps(2.4024744828e-1f));
    p = _mm_add_ps(_mm_mul_ps(p, f), _mm_set1_ps(6.9312181474e-1f));
    p = _mm_add_ps(_mm_mul_ps(p, f), _mm_set1_ps(9.9999926145e-1f));
    const __m128i bits = _mm_slli_epi32(_mm_add_epi32(n, _mm_set1_epi32(127)), 23);
    return _mm_andnot_ps(underflow, _mm_mul_ps(p, _mm_castsi128_ps(bits)));
}

inline float exp1(float x)
{
    return _mm_cvtss_f32(exp4(_mm_set_ss(x)));
}

// What the rows of one worker share: the coefficients, the buffers and the
// per-offset spatial weights.
struct NonLocalJob {
    const NonLocalCoefficients& c;
    int W, H, tx0, tx1;
    const float* S;
    const float* G;
    float* weights;
    float* values;
    ProgressData* progress;
    std::vector<float> spatialWeights; // (2m + 1)^2, row offset major

    NonLocalJob(const NonLocalCoefficients& coefficients, int w, int h, int x0, int x1, const float* source,
                const float* guide, float* weightSums, float* valueSums, ProgressData* record)
        : c(coefficients), W(w), H(h), tx0(x0), tx1(x1), S(source), G(guide), weights(weightSums),
          values(valueSums), progress(record)
    {
        const int m = c.searchRadius;
        const int side = 2 * m + 1;
        spatialWeights.resize(static_cast<size_t>(side) * side);
        for (int i = -m; i <= m; ++i)
            for (int j = -m; j <= m; ++j)
                spatialWeights[static_cast<size_t>((i + m) * side + (j + m))] =
                    static_cast<float>(std::exp(-static_cast<double>(i * i + j * j) * c.spatial));
    }
    float spatial(int i, int j) const
    {
        const int m = c.searchRadius;
        return spatialWeights[static_cast<size_t>((i + m) * (2 * m + 1) + (j + m))];
    }
};

// The column range of an offset j: columns tx0 - o .. tx1 + o - 1 hold the
// column distances; those in [inFirst, inEnd) have their own and their
// partner column inside the row, the others are clamped.
struct ColumnRange {
    int cFirst, cEnd, inFirst, inEnd;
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
        for (; q + 4 <= len; q += 4) {
            const __m128 d = _mm_sub_ps(_mm_loadu_ps(sp + q), _mm_loadu_ps(gp + q));
            _mm_storeu_ps(dst + q, _mm_mul_ps(d, d));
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
template <int N>
inline void accumulateRow(const NonLocalJob& job, int k, int j0, const float* spatial, const float* const* cdl,
                          const float* srow)
{
    const int o = job.c.patchRadius;
    const int patch = 2 * o + 1;
    const int W = job.W, tx0 = job.tx0, tx1 = job.tx1;
    const __m128 negRange = _mm_set1_ps(static_cast<float>(-job.c.range));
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
            const float w = exp1(static_cast<float>(-job.c.range) * D) * spatial[n];
            wrow[l] += w;
            vrow[l] += w * srow[clampIndex(l + j0 + n, W)];
        }
    };
    int l = tx0;
    for (; l < lFirst; ++l)
        scalarPixel(l);
    for (; l + 4 <= lEnd; l += 4) {
        __m128 ws = _mm_loadu_ps(wrow + l);
        __m128 vs = _mm_loadu_ps(vrow + l);
        for (int n = 0; n < N; ++n) {
            const float* c = cdl[n] + l;
            __m128 D = _mm_loadu_ps(c);
            for (int v = 1; v < patch; ++v)
                D = _mm_add_ps(D, _mm_loadu_ps(c + v));
            const __m128 w = _mm_mul_ps(exp4(_mm_mul_ps(negRange, D)), _mm_set1_ps(spatial[n]));
            ws = _mm_add_ps(ws, w);
            vs = _mm_add_ps(vs, _mm_mul_ps(w, _mm_loadu_ps(srow + l + j0 + n)));
        }
        _mm_storeu_ps(wrow + l, ws);
        _mm_storeu_ps(vrow + l, vs);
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
                squaredDifferences(job, range, j, sRow, gRow, u == 0 ? cd : e);
                if (u > 0)
                    for (int q = 0; q < cols; ++q)
                        cd[q] += e[q];
            }
            const float spatial = job.spatial(i, j);
            const float* cdl = cd - job.tx0;
            accumulateRow<1>(job, k, j, &spatial, &cdl, job.S + static_cast<ptrdiff_t>(r) * W);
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
// entering row (stride apart, (2o + 2) x stride per offset).
template <int N>
void nonLocalBlockOffsets(const NonLocalJob& job, int k0, int k1, int i, int j0, float* cd, float* ring,
                          size_t stride)
{
    const int o = job.c.patchRadius;
    const int patch = 2 * o + 1;
    const int W = job.W;
    const int cols = job.tx1 - job.tx0 + 2 * o;
    // rows[n * (patch + 1) + u]: row u of offset n's ring.
    std::vector<float*> ringRows(static_cast<size_t>(N) * static_cast<size_t>(patch + 1));
    auto rows = [&](int n) { return ringRows.data() + static_cast<size_t>(n) * static_cast<size_t>(patch + 1); };
    const float* cdl[N];
    float spatial[N];
    for (int n = 0; n < N; ++n) {
        const int j = j0 + n;
        const ColumnRange range(job, j);
        float* c = cd + static_cast<size_t>(n) * stride;
        cdl[n] = c - job.tx0;
        spatial[n] = job.spatial(i, j);
        for (int u = 0; u <= patch; ++u)
            rows(n)[u] = ring + (static_cast<size_t>(n) * (patch + 1) + static_cast<size_t>(u)) * stride;
        for (int u = 0; u < patch; ++u)
            squaredDifferences(job, range, j, job.S + static_cast<ptrdiff_t>(k0 - o + u + i) * W,
                               job.G + static_cast<ptrdiff_t>(k0 - o + u) * W, rows(n)[u]);
        int q = 0;
        for (; q + 4 <= cols; q += 4) {
            __m128 sum = _mm_loadu_ps(rows(n)[0] + q);
            for (int u = 1; u < patch; ++u)
                sum = _mm_add_ps(sum, _mm_loadu_ps(rows(n)[u] + q));
            _mm_storeu_ps(c + q, sum);
        }
        for (; q < cols; ++q) {
            float sum = rows(n)[0][q];
            for (int u = 1; u < patch; ++u)
                sum += rows(n)[u][q];
            c[q] = sum;
        }
    }
    accumulateRow<N>(job, k0, j0, spatial, cdl, job.S + static_cast<ptrdiff_t>(k0 + i) * W);
    for (int k = k0 + 1; k < k1; ++k) {
        for (int n = 0; n < N; ++n) {
            // rows(n)[0] leaves the patch, rows(n)[patch] receives the row entering it.
            float* leaving = rows(n)[0];
            float* entering = rows(n)[patch];
            squaredDifferences(job, ColumnRange(job, j0 + n), j0 + n, job.S + static_cast<ptrdiff_t>(k + o + i) * W,
                               job.G + static_cast<ptrdiff_t>(k + o) * W, entering);
            float* c = cd + static_cast<size_t>(n) * stride;
            int q = 0;
            for (; q + 4 <= cols; q += 4)
                _mm_storeu_ps(c + q, _mm_add_ps(_mm_loadu_ps(c + q),
                                                _mm_sub_ps(_mm_loadu_ps(entering + q), _mm_loadu_ps(leaving + q))));
            for (; q < cols; ++q)
                c[q] += entering[q] - leaving[q];
            for (int u = 0; u < patch; ++u)
                rows(n)[u] = rows(n)[u + 1];
            rows(n)[patch] = leaving;
        }
        accumulateRow<N>(job, k, j0, spatial, cdl, job.S + static_cast<ptrdiff_t>(k + i) * W);
    }
}

// Offsets of the block path taken together (their accumulators are
// loaded and stored once per row).
constexpr int kOffsetsAtOnce = 2;

// Rows [k0, k1) of the block path, offset by offset (in pairs along j).
// False when cancelled.
bool nonLocalBlock(const NonLocalJob& job, int k0, int k1, float* cd, float* ring, size_t stride)
{
    const int m = job.c.searchRadius;
    for (int i = -m; i <= m; ++i) {
        for (int j = -m; j <= m;) {
            const int n = j + kOffsetsAtOnce - 1 <= m ? kOffsetsAtOnce : 1;
            if (n == kOffsetsAtOnce)
                nonLocalBlockOffsets<kOffsetsAtOnce>(job, k0, k1, i, j, cd, ring, stride);
            else
                nonLocalBlockOffsets<1>(job, k0, k1, i, j, cd, ring, stride);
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

// Rows outside the tile are not computed; they hold zeros as the rest.
void clearRowsOutside(int W, int H, int ty0, int ty1, float* weights, float* out)
{
    for (int k = 0; k < H; ++k) {
        if (k == ty0)
            k = ty1;
        if (k >= H)
            break;
        std::fill(weights + static_cast<ptrdiff_t>(k) * W, weights + static_cast<ptrdiff_t>(k + 1) * W, 0.0f);
        std::fill(out + static_cast<ptrdiff_t>(k) * W, out + static_cast<ptrdiff_t>(k + 1) * W, 0.0f);
    }
}

// The rows [first, end) of one worker: their accumulators zeroed, every
// offset accumulated, the quotient written. Rows at least o + m from the
// buffer's top and bottom go block by block, the others row by row.
void nonLocalRows(const NonLocalJob& job, int first, int end)
{
    const int o = job.c.patchRadius;
    const int m = job.c.searchRadius;
    const int W = job.W, H = job.H;
    for (int k = first; k < end; ++k) {
        std::fill(job.weights + static_cast<ptrdiff_t>(k) * W, job.weights + static_cast<ptrdiff_t>(k + 1) * W, 0.0f);
        std::fill(job.values + static_cast<ptrdiff_t>(k) * W, job.values + static_cast<ptrdiff_t>(k + 1) * W, 0.0f);
    }
    const int cols = job.tx1 - job.tx0 + 2 * o;
    const size_t eStride = static_cast<size_t>(cols) + 4;
    // Column distances padded so that vector reads past the end stay inside,
    // one row per offset taken at once.
    std::vector<float> cd(eStride * kOffsetsAtOnce, 0.0f);
    // Squared differences: one row on the edge rows' path, the block's rings.
    std::vector<float> e(eStride * static_cast<size_t>(2 * o + 2) * kOffsetsAtOnce, 0.0f);

    const int fastFirst = std::min(end, std::max(first, o + m));
    const int fastEnd = std::max(fastFirst, std::min(end, H - o - m));
    for (int k = first; k < fastFirst; ++k)
        if (!nonLocalEdgeRow(job, k, cd.data(), e.data()))
            return;
    for (int k0 = fastFirst; k0 < fastEnd; k0 += kBlockRows)
        if (!nonLocalBlock(job, k0, std::min(k0 + kBlockRows, fastEnd), cd.data(), e.data(), eStride))
            return;
    for (int k = fastEnd; k < end; ++k)
        if (!nonLocalEdgeRow(job, k, cd.data(), e.data()))
            return;

    for (int k = first; k < end; ++k) {
        const ptrdiff_t row = static_cast<ptrdiff_t>(k) * W;
        for (int l = job.tx0; l < job.tx1; ++l) {
            const float w = job.weights[row + l];
            job.values[row + l] = w > 0.0f ? job.values[row + l] / w : job.G[row + l];
        }
    }
}

} // namespace

bool denoiseNonLocal(const NonLocalCoefficients& c, int32_t W, int32_t H, int32_t tx0, int32_t ty0, int32_t tx1,
                     int32_t ty1, const float* S, const float* G, float* weights, float* out,
                     ProgressData* progress, uint32_t maxThreads)
{
    if (tx0 >= tx1 || ty0 >= ty1)
        return !cancelled(progress);
    const int m = c.searchRadius;
    if (progress)
        progress->setTotal((2 * m + 1) * (2 * m + 1) * (ty1 - ty0));

    clearRowsOutside(W, H, ty0, ty1, weights, out);

    // Each worker takes units of rows as it comes free and owns them: it
    // zeroes their accumulators, accumulates and divides, so nothing runs on
    // one thread before or after, and a worker held up elsewhere delays at
    // most one unit.
    const NonLocalJob job(c, W, H, tx0, tx1, S, G, weights, out, progress);
    const uint32_t threads = maxThreads ? maxThreads : JobsPool::maxThreads();
    const int unit = kBlockRows;
    std::atomic<int> next(ty0);
    parallel_for(0, threads,
                 [&](uint32_t, uint32_t) {
                     for (;;) {
                         const int first = next.fetch_add(unit, std::memory_order_relaxed);
                         if (first >= ty1 || cancelled(progress))
                             return;
                         nonLocalRows(job, first, std::min(first + unit, ty1));
                     }
                 },
                 1, threads);
    return !cancelled(progress);
}

struct NonLocalRows::Job {
    NonLocalCoefficients c;
    NonLocalJob job;
    Job(const NonLocalCoefficients& coefficients, int32_t W, int32_t H, int32_t tx0, int32_t tx1, const float* S,
        const float* G, float* weights, float* out)
        : c(coefficients), job(c, W, H, tx0, tx1, S, G, weights, out, nullptr)
    {
    }
};

NonLocalRows::NonLocalRows(const NonLocalCoefficients& c, int32_t W, int32_t H, int32_t tx0, int32_t ty0,
                           int32_t tx1, int32_t ty1, const float* source, const float* guide, float* weights,
                           float* out)
    : m_job(new Job(c, W, H, tx0, tx1, source, guide, weights, out)), m_ty0(ty0), m_ty1(ty1),
      m_units(tx0 < tx1 && ty0 < ty1 ? (ty1 - ty0 + kRowsPerUnit - 1) / kRowsPerUnit : 0)
{
}

NonLocalRows::~NonLocalRows() = default;

void NonLocalRows::clearOutside() const
{
    clearRowsOutside(m_job->job.W, m_job->job.H, m_ty0, m_ty1, m_job->job.weights, m_job->job.values);
}

void NonLocalRows::run(int unit) const
{
    const int first = m_ty0 + unit * kRowsPerUnit;
    nonLocalRows(m_job->job, first, std::min(first + kRowsPerUnit, m_ty1));
}

} // namespace Denoise
} // namespace Vorla
