#pragma once
// The two detail-preserving denoise kernels on plain sample buffers.
//
// Both replace each sample of a channel by a weighted average of samples
// around it. The weights fall off with the distance and with the difference
// between small patches of a guide image (a blend of two median-filtered
// versions of the channel), so edges and texture that stand out of the
// noise in the guide are kept.
//
// Buffers hold a W x H rectangle row by row without padding. Samples are
// nominally 0..1.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Vorla {
namespace DataStorage {
class ProgressData;
}

namespace Denoise {

// Blends the two guide buffers by blurLerp (percent of the first one) and
// returns the guide; *scratch receives the buffer that is free for other
// use. 100 gives guide1 and 0 guide2 untouched; other values overwrite
// guide1 with guide1 + (guide2 - guide1) x (100 - blurLerp) / 100.
float* blendGuide(int32_t blurLerp, float* guide1, float* guide2, size_t count, float** scratch);

// ---- Separable kernel (rows, columns, diagonals) ----

struct SeparableCoefficients {
    double spatial[9];   // weight of the offsets 0..8
    double range;        // h, scale of the patch distance
};

// exp(-0.1 k) for x rounded half away from zero to k; 0 beyond k = 99,
// and for NaN.
double tableWeight(double x);

SeparableCoefficients separableCoefficients(bool luminance, int32_t noise, int32_t smooth);

// Row, column and diagonal passes over a W x H buffer. scratch receives
// intermediate results and may be guide1's or guide2's free buffer; out
// receives the result, clamped to 0..1. Returns false when cancelled.
bool denoiseSeparable(const SeparableCoefficients& c, int32_t W, int32_t H, const float* source,
                      const float* guide, float* scratch, float* out, DataStorage::ProgressData* progress);

// ---- Non-local means with square patches ----

struct NonLocalCoefficients {
    double spatial;      // a: exp(-(i^2 + j^2) a) per search offset
    double range;        // b: exp(-b D) per patch distance D
    int32_t patchRadius;
    int32_t searchRadius;
};

NonLocalCoefficients nonLocalCoefficients(bool luminance, int32_t noise, int32_t smooth, int32_t patchRadius,
                                          int32_t searchRadius);

// Denoises the columns [tx0, tx1) of the rows [ty0, ty1) of a W x H buffer
// (tile coordinates within the buffer). weights and out serve as the float
// weight and value accumulators over the whole buffer; afterwards out holds
// the result for the tile (unclamped; the guide's sample where no weight
// accumulated). Rows are spread over the worker pool, at most maxThreads at
// once (0: the pool's width). Returns false when cancelled.
bool denoiseNonLocal(const NonLocalCoefficients& c, int32_t W, int32_t H, int32_t tx0, int32_t ty0, int32_t tx1,
                     int32_t ty1, const float* source, const float* guide, float* weights, float* out,
                     DataStorage::ProgressData* progress, uint32_t maxThreads = 0);

// denoiseNonLocal's work over one buffer as units of rows, for callers that
// spread the units of several buffers over their workers themselves:
// clearOutside once, then every unit in any order on any threads, one
// thread per unit; out then holds denoiseNonLocal's result bit for bit.
// With a progress record a unit reports a step per row and search offset
// and stops early when the record is cancelled; without one (units are at
// most kRowsPerUnit rows) it runs to its end. The buffers and coefficients
// are borrowed.
class NonLocalRows {
public:
    static constexpr int kRowsPerUnit = 32;
    // Units of a tile of this many rows.
    static int unitsFor(int rows) { return rows > 0 ? (rows + kRowsPerUnit - 1) / kRowsPerUnit : 0; }
    NonLocalRows(const NonLocalCoefficients& c, int32_t W, int32_t H, int32_t tx0, int32_t ty0, int32_t tx1,
                 int32_t ty1, const float* source, const float* guide, float* weights, float* out,
                 DataStorage::ProgressData* progress = nullptr);
    ~NonLocalRows();
    NonLocalRows(const NonLocalRows&) = delete;
    NonLocalRows& operator=(const NonLocalRows&) = delete;
    // Zeroes the accumulators of the rows outside the tile.
    void clearOutside() const;
    int units() const { return m_units; }
    void run(int unit) const;

private:
    struct Job;
    std::unique_ptr<Job> m_job;
    int32_t m_ty0, m_ty1;
    int m_units;
};

} // namespace Denoise
} // namespace Vorla
