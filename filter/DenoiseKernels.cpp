/*
 * Two denoisers that replace each sample by a weighted mean, with weights judged on a guide image.
 * The separable one runs rows from source to scratch, columns from scratch to out, then short
 * diagonals over a copy of the column result, all on the calling thread. The non-local one cuts
 * the tile into units of rows; workers draw unit numbers from a shared counter, and each unit
 * zeroes its own rows, accumulates weights and values there and divides. The value sums live in
 * out itself, so its rows are a result only once their unit has finished.
 */
#include "filter/DenoiseKernels.h"

#include "filter/DenoiseKernelsAvx2.h"
#include "filter/NonLocalRowKernels.h"
#include "datastorage/CpuFeatures.h"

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

// The choice of buffer depends on blurLerp alone, so calls on separate slices of the same guides
// agree on which one is free. The result is one of the two inputs; nothing is allocated.
float* blendGuide(int32_t blurLerp, float* guide1, float* guide2, size_t count, float** scratch)
{
    // p is the share of guide2. With blurLerp 25 it is 0.75, so samples 0.2 and 0.6 blend to 0.5.
    // Settings 100 and 0 give exactly 0.0 and 1.0, which is why the comparisons below can be
    // exact.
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
    // Half width of the patch: five samples, fewer on lines shorter than three.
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
        // Patch sum at x = 0. Positions left of the line repeat q[0], so with m = 2 the window is
        // q[0] three times, then q[1] and q[2].
        double D = q[0] * (m + 1);
        if (n > 1)
            D += q[1];
        if (n > 2)
            D += q[2];
        D = std::max(D, 0.0);

        // The factor 10 undoes the table's step of 0.1, giving about exp(-D * range): D = 0.02
        // with range 50 makes x = 10 and a factor of exp(-1), about 0.37.
        double w = spatial * tableWeight(10.0 * D * c.range);
        // One weight is credited to both ends of the pair. At d = 0 both ends are the same sample,
        // which takes its own value twice at weight 1; with finite guides this keeps the divisor
        // at 2 or more.
        ws[0] += w;
        vs[0] += w * values[d * stride];
        ws[d] += w;
        vs[d] += w * values[0];
        for (int x = 1; x < n; ++x) {
            // Slides the patch by one: at x = 3 with m = 2, q[0] leaves and q[5] enters, both
            // indices held inside the line. Rounding in the running sum can take it just below
            // zero, hence the floor.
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

// The limit keeps k at 99 or less, the last table entry. 7.4 gives exp(-0.7); -0.3 still rounds to
// 0 and gives 1, while -0.5 rounds to -1 and gives 0.
double tableWeight(double x)
{
    // Compared before the conversion, so huge values and NaN never reach it.
    if (!(x < 99.5))
        return 0.0;
    const long k = std::lround(x);
    return k < 0 ? 0.0 : expTable().t[k];
}

// noise sets the reach in samples and smooth the tolerated guide difference, both as Gaussian
// widths. The added 0.1 keeps the divisions below finite at 0 percent.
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
    // Noise 50 for luminance gives s = 2.6, so offset 1 looks up k = 1 (0.90) and offset 8 k = 47
    // (0.009). At noise 0 offset 1 already gets 0 and only the sample itself counts.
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
    // The diagonals read their values from this copy while writing out, so a sample is never
    // averaged from neighbours that have already been replaced.
    std::memcpy(scratch, out, count * sizeof(float));

    // Diagonals: 11 taps on each, three-sample patches along the tap's own
    // diagonal. Pixels within 6 of the buffer's edge keep the column result.
    if (H < 13)
        return true;
    const double* spatial = c.spatial;
    // A tap lies up to 5 rows and columns away and its patch one further, so a margin of 6 keeps
    // the reads inside. With H = 13 only row 6 qualifies.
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
                    // Tap 5 is the centre, and the index is the distance from it in diagonal
                    // steps: t = 2 uses spatial[3]. The centre is met on both diagonals, so with
                    // finite guides wsum is at least 2.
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
    // Counting from 101 keeps n above zero at 100 percent, where it is 0.01. A smaller n flattens
    // the spatial falloff, so distant offsets count more.
    const double n = (101.0 - noise) / 100.0;
    // Squared below, the division by the patch side divides range by the number of samples in a
    // patch. Patch radius 3 with smooth 31 gives s = 10 and a luminance range of 25.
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

NonLocalJob::NonLocalJob(const NonLocalCoefficients& coefficients, int w, int h, int x0, int x1, const float* source,
                         const float* guide, float* weightSums, float* valueSums, ProgressData* record)
    : c(coefficients), W(w), H(h), tx0(x0), tx1(x1), S(source), G(guide), weights(weightSums), values(valueSums),
      progress(record)
{
    const int m = c.searchRadius;
    const int side = 2 * m + 1;
    // Filled once, row by row over the search square. With m = 2 the side is 5 and offset (0, 0)
    // is entry 12; spatial() relies on the same layout.
    spatialWeights.resize(static_cast<size_t>(side) * side);
    for (int i = -m; i <= m; ++i)
        for (int j = -m; j <= m; ++j)
            spatialWeights[static_cast<size_t>((i + m) * side + (j + m))] =
                static_cast<float>(std::exp(-static_cast<double>(i * i + j * j) * c.spatial));
}

float NonLocalJob::spatial(int i, int j) const
{
    const int m = c.searchRadius;
    return spatialWeights[static_cast<size_t>((i + m) * (2 * m + 1) + (j + m))];
}

namespace {

// The row kernels' operations on 128-bit vectors of four floats.
struct Lanes128 {
    using V = __m128;
    using I = __m128i;
    static constexpr int N = 4;
    static V load(const float* p) { return _mm_loadu_ps(p); }
    static void store(float* p, V v) { _mm_storeu_ps(p, v); }
    static V set1(float x) { return _mm_set1_ps(x); }
    static V add(V a, V b) { return _mm_add_ps(a, b); }
    static V sub(V a, V b) { return _mm_sub_ps(a, b); }
    static V mul(V a, V b) { return _mm_mul_ps(a, b); }
    static V max(V a, V b) { return _mm_max_ps(a, b); }
    static V less(V a, V b) { return _mm_cmplt_ps(a, b); }
    static V andNot(V mask, V v) { return _mm_andnot_ps(mask, v); }
    static I round(V v) { return _mm_cvtps_epi32(v); }
    static V toFloat(I n) { return _mm_cvtepi32_ps(n); }
    // 2^n for n in the exponent's range.
    static V pow2(I n) { return _mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(n, _mm_set1_epi32(127)), 23)); }
    static float first(V v) { return _mm_cvtss_f32(v); }
};

// Rows outside the tile are not computed; they hold zeros as the rest.
void clearRowsOutside(int W, int H, int ty0, int ty1, float* weights, float* out)
{
    // Jumps over the tile at k = ty0. With H = 10, ty0 = 2 and ty1 = 8 it clears rows 0, 1, 8 and
    // 9; the check after the jump covers a tile ending at H.
    for (int k = 0; k < H; ++k) {
        if (k == ty0)
            k = ty1;
        if (k >= H)
            break;
        std::fill(weights + static_cast<ptrdiff_t>(k) * W, weights + static_cast<ptrdiff_t>(k + 1) * W, 0.0f);
        std::fill(out + static_cast<ptrdiff_t>(k) * W, out + static_cast<ptrdiff_t>(k + 1) * W, 0.0f);
    }
}

// Cleared by allowNonLocalAvx2(false): the 128-bit path everywhere.
std::atomic<bool> avx2Allowed(true);

// The rows [first, end) of one worker: their accumulators zeroed, every
// offset accumulated (on 256-bit vectors where the processor has them), the
// quotient written.
void nonLocalRows(const NonLocalJob& job, int first, int end)
{
    const int o = job.c.patchRadius;
    const int W = job.W;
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

    const bool done = hasAvx2() && avx2Allowed.load(std::memory_order_relaxed)
                          ? accumulateRowsAvx2(job, first, end, cd.data(), e.data(), eStride)
                          : accumulateRows<Lanes128>(job, first, end, cd.data(), e.data(), eStride);
    // When the accumulation stops early the rows keep raw sums, and out must be treated as
    // unfinished.
    if (!done)
        return;

    for (int k = first; k < end; ++k) {
        const ptrdiff_t row = static_cast<ptrdiff_t>(k) * W;
        for (int l = job.tx0; l < job.tx1; ++l) {
            const float w = job.weights[row + l];
            // A value sum of 1.2 over weight 2 becomes 0.6 in place. Without weight the guide's
            // sample stands in, which avoids a division by zero.
            job.values[row + l] = w > 0.0f ? job.values[row + l] / w : job.G[row + l];
        }
    }
}

} // namespace

void allowNonLocalAvx2(bool allow)
{
    avx2Allowed.store(allow, std::memory_order_relaxed);
}

bool denoiseNonLocal(const NonLocalCoefficients& c, int32_t W, int32_t H, int32_t tx0, int32_t ty0, int32_t tx1,
                     int32_t ty1, const float* S, const float* G, float* weights, float* out,
                     ProgressData* progress, uint32_t maxThreads)
{
    if (tx0 >= tx1 || ty0 >= ty1)
        return !cancelled(progress);
    const int m = c.searchRadius;
    if (progress)
        progress->setTotal((2 * m + 1) * (2 * m + 1) * (ty1 - ty0));

    // Each worker takes units of rows as it comes free and owns them: it
    // zeroes their accumulators, accumulates and divides, so nothing runs on
    // one thread before or after, and a worker held up elsewhere delays at
    // most one unit.
    const NonLocalRows rows(c, W, H, tx0, ty0, tx1, ty1, S, G, weights, out, progress);
    rows.clearOutside();
    const uint32_t threads = maxThreads ? maxThreads : JobsPool::maxThreads();
    std::atomic<int> next(0);
    parallel_for(0, threads,
                 [&](uint32_t, uint32_t) {
                     for (;;) {
                         // Hands out each unit number once. Units share no rows, so only that
                         // uniqueness matters and relaxed order is enough.
                         const int unit = next.fetch_add(1, std::memory_order_relaxed);
                         if (unit >= rows.units() || cancelled(progress))
                             return;
                         rows.run(unit);
                     }
                 },
                 1, threads);
    return !cancelled(progress);
}

// Keeps its own coefficients, declared before job because members are initialised in that order
// and job is built from this copy.
struct NonLocalRows::Job {
    NonLocalCoefficients c;
    NonLocalJob job;
    Job(const NonLocalCoefficients& coefficients, int32_t W, int32_t H, int32_t tx0, int32_t tx1, const float* S,
        const float* G, float* weights, float* out, ProgressData* progress)
        : c(coefficients), job(c, W, H, tx0, tx1, S, G, weights, out, progress)
    {
    }
};

NonLocalRows::NonLocalRows(const NonLocalCoefficients& c, int32_t W, int32_t H, int32_t tx0, int32_t ty0,
                           int32_t tx1, int32_t ty1, const float* source, const float* guide, float* weights,
                           float* out, ProgressData* progress)
    : m_job(new Job(c, W, H, tx0, tx1, source, guide, weights, out, progress)), m_ty0(ty0), m_ty1(ty1),
      m_units(tx0 < tx1 ? unitsFor(ty1 - ty0) : 0)
{
}

// Defined here because unique_ptr needs the complete Job to delete it.
NonLocalRows::~NonLocalRows() = default;

void NonLocalRows::clearOutside() const
{
    clearRowsOutside(m_job->job.W, m_job->job.H, m_ty0, m_ty1, m_job->job.weights, m_job->job.values);
}

void NonLocalRows::run(int unit) const
{
    // With ty0 = 10 and ty1 = 80 the three units start at 10, 42 and 74; the upper limit ends the
    // last one at 80 instead of 106.
    const int first = m_ty0 + unit * kRowsPerUnit;
    nonLocalRows(m_job->job, first, std::min(first + kRowsPerUnit, m_ty1));
}

} // namespace Denoise
} // namespace Vorla
