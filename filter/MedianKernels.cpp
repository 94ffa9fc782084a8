#include "filter/MedianKernels.h"

#include "filter/MedianKernelsAvx2.h"
#include "filter/MedianPairKernel.h"
#include "datastorage/CpuFeatures.h"

#include "datastorage/ProgressData.h"
#include "kernel/JobsPool.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Vorla {
namespace MedianKernels {

using DataStorage::ProgressData;

namespace {

// ---------------------------------------------------------------------------
// The input with r samples of clamped context on every side, so that every
// window lies inside it: (W + 2r) x (H + 2r). Every sample is written here,
// so the buffer is not zero-filled first.

template <typename U>
std::unique_ptr<U[]> padded(const U* in, int W, int H, int r)
{
    const size_t pw = size_t(W) + 2 * size_t(r);
    std::unique_ptr<U[]> p(new U[pw * (size_t(H) + 2 * size_t(r))]);
    for (int py = 0; py < H + 2 * r; ++py) {
        const U* src = in + size_t(std::min(std::max(py - r, 0), H - 1)) * size_t(W);
        U* dst = p.get() + size_t(py) * pw;
        std::fill(dst, dst + r, src[0]);
        std::memcpy(dst + r, src, size_t(W) * sizeof(U));
        std::fill(dst + r + W, dst + pw, src[W - 1]);
    }
    return p;
}

// Progress of a call split into row bands: W steps in all, each band
// reporting its share of the rows.
struct BandProgress {
    ProgressData* progress;
    int W, H;
    void start() const
    {
        if (progress)
            progress->setTotal(W);
    }
    void bandDone(int y0, int y1) const
    {
        if (progress)
            progress->increment(int(int64_t(W) * y1 / H - int64_t(W) * y0 / H));
    }
    // Part i of count equal parts of the work done.
    void partDone(uint32_t i, uint32_t count) const
    {
        if (progress)
            progress->increment(int(int64_t(W) * (i + 1) / count - int64_t(W) * i / count));
    }
    bool cancelled() const { return progress && progress->isCancelled(); }
};

// Runs band(y0, y1) over the rows, split over the pool.
template <typename Band>
void forRowBands(int H, uint32_t maxThreads, Band band)
{
    const uint32_t threads = maxThreads ? maxThreads : JobsPool::maxThreads();
    // Bands of at least 64 rows: each band starts its windows afresh.
    const uint32_t grain = std::max<uint32_t>(64, (uint32_t(H) + threads - 1) / threads);
    parallel_for(0, uint32_t(H), [&](uint32_t y0, uint32_t y1) { band(int(y0), int(y1)); }, grain, threads);
}

// Runs tile(x0, x1, y0, y1) over tiles of columns x rows, split over the pool.
template <typename Tile>
void forTiles(int W, int H, int columns, int rows, uint32_t maxThreads, const BandProgress& bp, Tile tile)
{
    const uint32_t threads = maxThreads ? maxThreads : JobsPool::maxThreads();
    const uint32_t across = uint32_t((W + columns - 1) / columns), down = uint32_t((H + rows - 1) / rows);
    const uint32_t count = across * down;
    parallel_for(
        0, count,
        [&](uint32_t first, uint32_t end) {
            for (uint32_t i = first; i < end; ++i) {
                if (bp.cancelled())
                    return;
                const int x0 = int(i % across) * columns, y0 = int(i / across) * rows;
                tile(x0, std::min(x0 + columns, W), y0, std::min(y0 + rows, H));
                bp.partDone(i, count);
            }
        },
        1, threads);
}

// ---------------------------------------------------------------------------
// Radii 1 and 2 read the rectangle's rows in place, without a padded copy:
// a row above or below the rectangle is its first or last row, and the
// columns past its sides are repeated in the kernels' own row buffers.
// Branch-free, 16 (8-bit) or 8 (16-bit) samples a step.

template <typename U>
struct ClampedRows {
    const U* first; // row 0, column 0
    size_t stride;  // samples from one row to the next
    int H;
    // Rows the buffer holds above row 0 and below row H - 1 (padding);
    // rows beyond those are clamped to the last held.
    int above = 0, below = 0;
    const U* operator()(int y) const
    {
        return first + std::ptrdiff_t(std::min(std::max(y, -above), H - 1 + below)) * std::ptrdiff_t(stride);
    }
};

inline __m128i loadVec(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void storeVec(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

template <typename U>
struct Lanes;

template <>
struct Lanes<uint8_t> {
    static constexpr int N = 16;
    static __m128i mn(__m128i a, __m128i b) { return _mm_min_epu8(a, b); }
    static __m128i mx(__m128i a, __m128i b) { return _mm_max_epu8(a, b); }
    // The even and the odd samples of the 2N samples a, b.
    static void split(__m128i a, __m128i b, __m128i& even, __m128i& odd)
    {
        const __m128i low = _mm_set1_epi16(0x00FF);
        even = _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low));
        odd = _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
    }
    // The inverse of split.
    static void join(__m128i even, __m128i odd, __m128i& a, __m128i& b)
    {
        a = _mm_unpacklo_epi8(even, odd);
        b = _mm_unpackhi_epi8(even, odd);
    }
};

// Levels stay below 32768, so the signed comparisons order them correctly
// and the signed packing keeps them.
template <>
struct Lanes<uint16_t> {
    static constexpr int N = 8;
    static __m128i mn(__m128i a, __m128i b) { return _mm_min_epi16(a, b); }
    static __m128i mx(__m128i a, __m128i b) { return _mm_max_epi16(a, b); }
    static void split(__m128i a, __m128i b, __m128i& even, __m128i& odd)
    {
        even = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16), _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
        odd = _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16));
    }
    static void join(__m128i even, __m128i odd, __m128i& a, __m128i& b)
    {
        a = _mm_unpacklo_epi16(even, odd);
        b = _mm_unpackhi_epi16(even, odd);
    }
};

// column(x) for vectors of N columns that cover [0, W), the last one moved
// back to end at W (it may repeat columns); one(x) for each column instead
// when the row is narrower than a vector.
template <int N, typename Vector, typename One>
inline void forColumns(int W, Vector column, One one)
{
    if (W < N) {
        for (int x = 0; x < W; ++x)
            one(x);
        return;
    }
    forVectors<N>(W, column);
}

// The samples x .. x + N - 1 of v into a row of W (x < W), those past W left out.
template <typename U>
inline void storeUpTo(U* row, int x, int W, __m128i v)
{
    constexpr int N = int(16 / sizeof(U));
    if (x + N <= W) {
        storeVec(row + x, v);
    } else {
        alignas(16) U part[N];
        _mm_store_si128(reinterpret_cast<__m128i*>(part), v);
        std::memcpy(row + x, part, size_t(W - x) * sizeof(U));
    }
}

template <typename U>
inline U med3(U a, U b, U c)
{
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// Lanes<U> as median3Pair takes them.
template <typename U>
struct Lanes128 : Lanes<U> {
    using V = __m128i;
    static V load(const void* p) { return loadVec(p); }
    static void store(void* p, V v) { storeVec(p, v); }
};

// Radius 1 on rows narrower than a vector: the window rows a, b, c into o.
template <typename U>
void median3Narrow(const U* a, const U* b, const U* c, int W, U* o)
{
    for (int x = 0; x < W; ++x) {
        U lo = 0, mid[3], hi = U(~U(0));
        for (int i = 0; i < 3; ++i) {
            const int cx = std::min(std::max(x + i - 1, 0), W - 1);
            const U s0 = std::min(b[cx], c[cx]), s1 = std::max(b[cx], c[cx]), t = std::max(a[cx], s0);
            lo = std::max(lo, std::min(a[cx], s0));
            mid[i] = std::min(t, s1);
            hi = std::min(hi, std::max(t, s1));
        }
        o[x] = med3(lo, med3(mid[0], mid[1], mid[2]), hi);
    }
}

// Radius 1: two output rows at a time sharing the sort of their two common
// rows (median3Pair), on 256-bit vectors where the processor has them.
template <typename U>
void median3Band(const ClampedRows<U>& rows, int W, int y0, int y1, U* out, const BandProgress& bp)
{
    constexpr int N = Lanes<U>::N;
    constexpr int wideN = 2 * N;
    // For each row of the pair, lo, mid and hi of column x at x + 1, the
    // sides repeated at 0 and W + 1.
    const size_t len = size_t(W) + 2;
    std::vector<U> buffers(6 * len);
    U* const s[6] = {buffers.data(),           buffers.data() + len,     buffers.data() + 2 * len,
                     buffers.data() + 3 * len, buffers.data() + 4 * len, buffers.data() + 5 * len};
    const bool wide = W >= wideN && hasAvx2();
    for (int y = y0; y < y1; y += 2) {
        const U *a = rows(y - 1), *b = rows(y), *c = rows(y + 1), *d = rows(y + 2);
        const char* ahead0 = reinterpret_cast<const char*>(rows(y + 11));
        const char* ahead1 = reinterpret_cast<const char*>(rows(y + 12));
        U* const o0 = out + size_t(y) * size_t(W);
        U* const o1 = y + 1 < y1 ? o0 + W : nullptr;
        if (wide) {
            median3PairAvx2<U>(a, b, c, d, ahead0, ahead1, W, s, o0, o1);
        } else if (W >= N) {
            median3Pair<U, Lanes128<U>>(a, b, c, d, ahead0, ahead1, W, s, o0, o1);
        } else {
            median3Narrow(a, b, c, W, o0);
            if (o1)
                median3Narrow(b, c, d, W, o1);
        }
        if (bp.cancelled())
            return;
    }
    bp.bandDone(y0, y1);
}

// ---------------------------------------------------------------------------
// Radius 2: every column of five rows is sorted once per row, two output
// rows at a time: their four common rows sorted once, then each row's fifth
// sample put in its place. Two neighbouring windows share four of their five
// columns: of those 20 samples the 7 smallest lie below both windows'
// medians and the 7 largest above (the fifth column moves a sample's rank
// by at most 5), so a window's median is the sample of rank 5 among the
// shared ranks 7 .. 12 and its own fifth column, two sorted runs of 6 and 5:
// min over i + j = 6 of max(a_i, b_j), counting from 1 (a_0 and b_0 below
// everything). A selection network
// finds the shared ranks once for a window at an even column and the one
// after it; the sorted columns are kept split into even and odd columns, so
// that a vector holds the windows of every other column.
//
// The selection network is Batcher's odd-even merge sort over places in
// blocks, one sorted column at the start of each block, the places past
// the samples taken as holding the largest value; reduced at compile time
// in four ways: a comparator whose second place holds such a value does
// nothing and goes, one whose first place holds it only moves the sample
// down (a renaming, no comparison); a comparator that never exchanges
// anything when the columns come sorted goes (tried on every sorted column
// of zeros and ones, which by the zero-one principle covers all inputs);
// then, going back from the wanted ranks, a comparator neither of whose
// outputs leads to them goes, and one with a single such output keeps only
// its min or its max.

struct Comparator {
    uint8_t a, b;
    uint8_t keep; // bit 0: the min (into a) is used; bit 1: the max (into b)
};

constexpr int kMaxComparators = 200;
constexpr int kMaxSlots = 32;

struct Network {
    Comparator c[kMaxComparators] = {};
    int count = 0;
    // The slot holding each rank of the samples after the network.
    uint8_t slotOfRank[kMaxSlots] = {};
};

// Sample q (in ascending order) of column c starts in slot c x rows + q.
constexpr Network selectionNetwork(int columns, int rows, int block, int places, int firstRank, int lastRank)
{
    Network full;
    int slot[64] = {};
    for (int p = 0; p < places; ++p)
        slot[p] = -1; // the largest value
    for (int c = 0; c < columns; ++c)
        for (int q = 0; q < rows; ++q)
            slot[c * block + q] = c * rows + q;
    for (int p = 1; p < places; p <<= 1)
        for (int k = p; k >= 1; k >>= 1)
            for (int j = k % p; j + k < places; j += 2 * k)
                for (int i = 0; i < (k < places - j - k ? k : places - j - k); ++i) {
                    const int lo = i + j, hi = i + j + k;
                    if (lo / (2 * p) != hi / (2 * p) || slot[hi] < 0)
                        continue;
                    if (slot[lo] < 0) {
                        slot[lo] = slot[hi];
                        slot[hi] = -1;
                        continue;
                    }
                    full.c[full.count++] = {uint8_t(slot[lo]), uint8_t(slot[hi]), 3};
                }
    int rank = 0;
    for (int p = 0; p < places; ++p)
        if (slot[p] >= 0)
            full.slotOfRank[rank++] = uint8_t(slot[p]);

    // Every pattern of zeros below ones per column, side by side as bits.
    constexpr int kMaxWords = 32;
    int patterns = 1;
    for (int c = 0; c < columns; ++c)
        patterns *= rows + 1;
    uint64_t x[kMaxSlots][kMaxWords] = {};
    for (int pattern = 0; pattern < patterns; ++pattern) {
        int rest = pattern;
        for (int c = 0; c < columns; ++c, rest /= rows + 1)
            for (int q = rows - rest % (rows + 1); q < rows; ++q)
                x[c * rows + q][pattern / 64] |= uint64_t(1) << (pattern % 64);
    }
    Network active;
    for (int i = 0; i < full.count; ++i) {
        const Comparator& c = full.c[i];
        bool exchanges = false;
        for (int w = 0; w * 64 < patterns; ++w) {
            const uint64_t a = x[c.a][w], b = x[c.b][w];
            exchanges = exchanges || (a & ~b) != 0;
            x[c.a][w] = a & b;
            x[c.b][w] = a | b;
        }
        if (exchanges)
            active.c[active.count++] = c;
    }

    bool needed[kMaxSlots] = {};
    for (int r = firstRank; r <= lastRank; ++r)
        needed[full.slotOfRank[r]] = true;
    Network reversed;
    for (int i = active.count - 1; i >= 0; --i) {
        const Comparator& c = active.c[i];
        const uint8_t keep = uint8_t((needed[c.a] ? 1 : 0) | (needed[c.b] ? 2 : 0));
        if (!keep)
            continue;
        reversed.c[reversed.count++] = {c.a, c.b, keep};
        needed[c.a] = needed[c.b] = true;
    }
    Network net;
    for (int i = reversed.count - 1; i >= 0; --i)
        net.c[net.count++] = reversed.c[i];
    for (int r = 0; r < rank; ++r)
        net.slotOfRank[r] = full.slotOfRank[r];
    return net;
}

// Ranks 7 .. 12 of four sorted columns of five.
constexpr Network kSharedRanks = selectionNetwork(4, 5, 8, 32, 7, 12);

template <typename L, int I>
inline void compareExchange(__m128i* v)
{
    constexpr Comparator c = kSharedRanks.c[I];
    const __m128i a = v[c.a], b = v[c.b];
    if constexpr ((c.keep & 1) != 0)
        v[c.a] = L::mn(a, b);
    if constexpr ((c.keep & 2) != 0)
        v[c.b] = L::mx(a, b);
}

template <typename L, size_t... I>
inline void sharedRanks(__m128i* v, std::index_sequence<I...>)
{
    (compareExchange<L, int(I)>(v), ...);
}

// Sorts four vectors lane by lane (five comparators).
template <typename L>
inline void sort4(__m128i& a, __m128i& b, __m128i& c, __m128i& d)
{
    auto cs = [](__m128i& x, __m128i& y) {
        const __m128i lo = L::mn(x, y);
        y = L::mx(x, y);
        x = lo;
    };
    cs(a, b);
    cs(c, d);
    cs(a, c);
    cs(b, d);
    cs(b, c);
}

// Rank i of x and the sorted s[0..3] is med3(s[i - 1], x, s[i]) (s[-1]
// the smallest value, s[4] the largest): stored at out + i x step.
template <typename L, typename U>
inline void insertInto4(const __m128i (&s)[4], __m128i x, U* out, size_t step)
{
    storeVec(out, L::mn(s[0], x));
    storeVec(out + step, L::mx(s[0], L::mn(x, s[1])));
    storeVec(out + 2 * step, L::mx(s[1], L::mn(x, s[2])));
    storeVec(out + 3 * step, L::mx(s[2], L::mn(x, s[3])));
    storeVec(out + 4 * step, L::mx(s[3], x));
}

template <typename U>
void median5Band(const ClampedRows<U>& rows, int W, int y0, int y1, U* out, const BandProgress& bp)
{
    using L = Lanes<U>;
    constexpr int N = L::N;
    // The sorted columns of a row: rank q of padded column p (the
    // rectangle's column p - 2, clamped) at sorted[q * len + p], in whole
    // steps of 2N columns; two rows, which share four of their five rows.
    const size_t columns = size_t(W) + 4;
    const size_t len = (columns + 2 * N - 1) / (2 * N) * (2 * N);
    // The same split: padded column 2j at evens[q * half + j], 2j + 1 at
    // odds[q * half + j], with room for reads up to j + 2 + N.
    const size_t half = len / 2 + N + 2;
    std::vector<U> sortedPair(10 * len), evens(5 * half), odds(5 * half);
    U* const sorted[2] = {sortedPair.data(), sortedPair.data() + 5 * len};
    auto finishRow = [&](U* s0, int y) {
        for (int q = 0; q < 5; ++q) {
            U* s = s0 + size_t(q) * len;
            s[0] = s[1] = s[2];
            s[W + 2] = s[W + 3] = s[W + 1];
            U* e = evens.data() + size_t(q) * half;
            U* d = odds.data() + size_t(q) * half;
            for (size_t p = 0; p < columns; p += 2 * N) {
                __m128i even, odd;
                L::split(loadVec(s + p), loadVec(s + p + N), even, odd);
                storeVec(e + p / 2, even);
                storeVec(d + p / 2, odd);
            }
        }
        U* o = out + size_t(y) * size_t(W);
        for (int j = 0; 2 * j < W; j += N) {
            // The shared columns 2j + 1 .. 2j + 4, slot 5c + q for column c.
            __m128i v[20];
            for (int q = 0; q < 5; ++q) {
                const U* e = evens.data() + size_t(q) * half + size_t(j);
                const U* d = odds.data() + size_t(q) * half + size_t(j);
                v[q] = loadVec(d);
                v[5 + q] = loadVec(e + 1);
                v[10 + q] = loadVec(d + 1);
                v[15 + q] = loadVec(e + 2);
            }
            sharedRanks<L>(v, std::make_index_sequence<size_t(kSharedRanks.count)>());
            __m128i a[6];
            for (int i = 0; i < 6; ++i)
                a[i] = v[kSharedRanks.slotOfRank[7 + i]];
            // The window's own column: 2j for the even window, 2j + 5 for the
            // odd one.
            auto median = [&](const U* own) {
                __m128i m = a[5];
                for (int i = 0; i < 5; ++i)
                    m = L::mn(m, L::mx(a[i], loadVec(own + size_t(4 - i) * half)));
                return m;
            };
            const __m128i even = median(evens.data() + size_t(j)), odd = median(odds.data() + size_t(j) + 2);
            __m128i first, second;
            L::join(even, odd, first, second);
            storeUpTo(o, 2 * j, W, first);
            if (2 * j + N < W)
                storeUpTo(o, 2 * j + N, W, second);
        }
    };
    for (int y = y0; y < y1; y += 2) {
        // Rows y - 1 .. y + 2 are shared; y - 2 completes row y's windows,
        // y + 3 row y + 1's.
        const U *r0 = rows(y - 2), *r1 = rows(y - 1), *r2 = rows(y), *r3 = rows(y + 1), *r4 = rows(y + 2),
                *r5 = rows(y + 3);
        U* const upper = sorted[0];
        U* const lower = sorted[1];
        forColumns<N>(
            W,
            [=](int x) {
                __m128i v[4] = {loadVec(r1 + x), loadVec(r2 + x), loadVec(r3 + x), loadVec(r4 + x)};
                sort4<L>(v[0], v[1], v[2], v[3]);
                insertInto4<L>(v, loadVec(r0 + x), upper + size_t(x) + 2, len);
                insertInto4<L>(v, loadVec(r5 + x), lower + size_t(x) + 2, len);
            },
            [=](int x) {
                const U* outer[2] = {r0, r5};
                U* const into[2] = {upper, lower};
                for (int i = 0; i < 2; ++i) {
                    U col[5] = {outer[i][x], r1[x], r2[x], r3[x], r4[x]};
                    std::sort(col, col + 5);
                    for (int q = 0; q < 5; ++q)
                        into[i][size_t(q) * len + size_t(x) + 2] = col[q];
                }
            });
        for (int i = 0; i < std::min(2, y1 - y); ++i)
            finishRow(sorted[i], y + i);
        if (bp.cancelled())
            return;
    }
    bp.bandDone(y0, y1);
}

// ---------------------------------------------------------------------------
// Any levels and radius: one running histogram per row, moved right by one
// column of 2r + 1 samples, counted at three levels: coarse bins of 256 (or
// 16) levels, mid bins of 16 levels and the levels themselves. The coarse
// bin holding the median is tracked from the previous position; the mid bin
// and the level within it are then counted up, at most 16 steps each.

template <typename U>
void medianHistogramBand(const U* P, size_t rowStride, int W, int r, int levelCount, int y0, int y1, U* out,
                         const BandProgress& bp)
{
    const int d = 2 * r + 1;
    const uint64_t k = uint64_t(d) * uint64_t(d) / 2;
    const int coarseShift = levelCount > 256 ? 8 : 4;
    const int midShift = 4;
    std::vector<uint32_t> hist(static_cast<size_t>(levelCount)), mid(static_cast<size_t>(levelCount >> midShift)),
        coarse(static_cast<size_t>(levelCount >> coarseShift));
    int bin = 0;
    uint64_t below = 0;
    auto add = [&](U v) {
        ++hist[v];
        ++mid[size_t(v >> midShift)];
        ++coarse[size_t(v >> coarseShift)];
        below += int(v >> coarseShift) < bin;
    };
    auto remove = [&](U v) {
        --hist[v];
        --mid[size_t(v >> midShift)];
        --coarse[size_t(v >> coarseShift)];
        below -= int(v >> coarseShift) < bin;
    };
    for (int y = y0; y < y1; ++y) {
        std::fill(hist.begin(), hist.end(), 0u);
        std::fill(mid.begin(), mid.end(), 0u);
        std::fill(coarse.begin(), coarse.end(), 0u);
        bin = 0;
        below = 0;
        const U* top = P + size_t(y) * rowStride;
        for (int wy = 0; wy < d; ++wy)
            for (int c = 0; c < d; ++c)
                add(top[size_t(wy) * rowStride + size_t(c)]);
        U* o = out + size_t(y) * size_t(W);
        for (int x = 0; x < W; ++x) {
            if (x > 0) {
                for (int wy = 0; wy < d; ++wy) {
                    remove(top[size_t(wy) * rowStride + size_t(x - 1)]);
                    add(top[size_t(wy) * rowStride + size_t(x + 2 * r)]);
                }
            }
            while (below > k)
                below -= coarse[size_t(--bin)];
            while (below + coarse[size_t(bin)] <= k)
                below += coarse[size_t(bin++)];
            uint64_t acc = below;
            size_t m = size_t(bin) << (coarseShift - midShift);
            while (acc + mid[m] <= k)
                acc += mid[m++];
            size_t level = m << midShift;
            while (acc + hist[level] <= k)
                acc += hist[level++];
            o[x] = U(level);
        }
        if (bp.cancelled())
            return;
    }
    bp.bandDone(y0, y1);
}

// ---------------------------------------------------------------------------
// Up to 16384 levels, radius 4-127: histograms per column in three tiers,
// one tier more than for 8-bit levels (below). A level v lies in super bin v >> 10 (16 of 1024 levels), mid bin
// v >> 5 (32 per super bin) and fine bin v. Every padded column of a tile
// keeps its counts at all three tiers (8-bit counts: a column holds at most
// 2r + 1 <= 255 samples) and moves down one row at a time; the window's
// super bins move right by one column added and one removed; the mid bins of
// a super bin and the fine bins of a mid bin are summed over the window only
// when that bin holds the median, and then brought up to date from where
// they were last (a segment far enough back is summed afresh); a segment's
// window counts are bytes while it holds at most 255 samples of the window,
// which it nearly always does. So the cost per sample does not grow with the
// radius.
//
// The 32 counts of one segment lie together, and the same segment of
// neighbouring columns lies next to it, so that a segment summed over the
// window is one run of memory and the columns of a row, whose samples are
// mostly alike, change counts close to each other.
//
// The image is cut into tiles of columns and rows, each a unit of work; the
// column counts live in a buffer of the worker thread that is left all zero
// after each tile (the tile's samples are taken out again), so no tile zero
// fills or faults in its histograms.

constexpr int kSuperBins = 16;
constexpr int kMidBins = 32;  // per super bin
constexpr int kFineBins = 32; // per mid bin
constexpr int kTieredLevels = kSuperBins * kMidBins * kFineBins;
constexpr int kTileColumns = 128;
constexpr int kTileRows = 128;
// Below this radius the row histogram of medianHistogramBand is as fast
// (measured on one thread side by side, 16-bit levels of a noisy picture,
// flat, banded, random and smooth ones: from radius 4 the tiers are faster
// on each).
constexpr int kTieredFrom = 4;

// The column counts of a tile of n columns: super bins per column (16 a
// column), then mid segments (32 counts each) by super bin and column, then
// fine segments by mid bin and column.
struct ColumnCounts {
    std::vector<uint8_t> counts;
    size_t columns = 0;
    static constexpr size_t kPerColumn = kSuperBins + kSuperBins * kMidBins + kTieredLevels;
    uint8_t* super(size_t c) { return counts.data() + c * kSuperBins; }
    uint8_t* mid(size_t s, size_t c) { return counts.data() + columns * kSuperBins + (s * columns + c) * kMidBins; }
    uint8_t* fine(size_t f, size_t c)
    {
        return counts.data() + columns * (kSuperBins + kSuperBins * kMidBins) + (f * columns + c) * kFineBins;
    }
};

ColumnCounts& threadColumnCounts(size_t columns)
{
    thread_local ColumnCounts cc;
    // The layout depends on the column count: a different count starts from
    // zero counts of the new size (the buffer is all zero between tiles).
    if (cc.columns != columns) {
        if (cc.counts.size() < columns * ColumnCounts::kPerColumn)
            cc.counts.assign(columns * ColumnCounts::kPerColumn, 0);
        cc.columns = columns;
    }
    return cc;
}

// acc (n uint16 counts) += plus - minus (n uint8 counts each); n a multiple of 16.
template <int n>
inline void addCounts(uint16_t* acc, const uint8_t* plus, const uint8_t* minus)
{
    const __m128i z = _mm_setzero_si128();
    for (int i = 0; i < n; i += 16) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(plus + i));
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(minus + i));
        __m128i* a = reinterpret_cast<__m128i*>(acc + i);
        a[0] = _mm_sub_epi16(_mm_add_epi16(a[0], _mm_unpacklo_epi8(p, z)), _mm_unpacklo_epi8(m, z));
        a[1] = _mm_sub_epi16(_mm_add_epi16(a[1], _mm_unpackhi_epi8(p, z)), _mm_unpackhi_epi8(m, z));
    }
}

template <int n>
inline void addCounts(uint16_t* acc, const uint8_t* plus)
{
    const __m128i z = _mm_setzero_si128();
    for (int i = 0; i < n; i += 16) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(plus + i));
        __m128i* a = reinterpret_cast<__m128i*>(acc + i);
        a[0] = _mm_add_epi16(a[0], _mm_unpacklo_epi8(p, z));
        a[1] = _mm_add_epi16(a[1], _mm_unpackhi_epi8(p, z));
    }
}

// The first bin of n counts (n 16 or 32) at which the running total,
// starting from below, exceeds k; below becomes the total before that bin.
// Running totals by shifted adds, eight bins a vector, all compared at once
// without branches; totals up to 65535 compare as unsigned through the sign
// bias. The bin exists: the counts hold more than k - below samples.
template <int n>
inline int rankBin(const uint16_t* counts, unsigned k, unsigned& below)
{
    static_assert(n == 16 || n == 32, "two or four vectors");
    const __m128i bias = _mm_set1_epi16(int16_t(-32768));
    const __m128i limit = _mm_xor_si128(_mm_set1_epi16(int16_t(uint16_t(k - below))), bias);
    alignas(16) uint16_t totals[n + 8];
    __m128i carry = _mm_setzero_si128();
    _mm_store_si128(reinterpret_cast<__m128i*>(totals), carry);
    uint64_t mask = 0;
    for (int i = 0; i < n; i += 8) {
        __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(counts + i));
        v = _mm_add_epi16(v, _mm_slli_si128(v, 2));
        v = _mm_add_epi16(v, _mm_slli_si128(v, 4));
        v = _mm_add_epi16(v, _mm_slli_si128(v, 8));
        v = _mm_add_epi16(v, carry);
        _mm_store_si128(reinterpret_cast<__m128i*>(totals + 8 + i), v);
        mask |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpgt_epi16(_mm_xor_si128(v, bias), limit)))) << (2 * i);
        carry = _mm_shufflehi_epi16(v, 0xFF);
        carry = _mm_unpackhi_epi64(carry, carry);
    }
    // totals[7 + j] is the total before bin j (totals[7] = 0).
    const int j = mask ? __builtin_ctzll(mask) >> 1 : n - 1;
    below += j > 0 ? totals[7 + j] : 0u;
    return j;
}

struct alignas(16) Counts32 {
    uint16_t n[32];
};

// The counts of a 32-bin segment in bytes, modulo 256: exact whenever the
// segment holds at most 255 samples of the window, whatever it held before.
struct alignas(16) Bytes32 {
    uint8_t n[32];
};

// Brings the byte counts of a segment (column c's copy at base + 32 c) up to
// the window starting at column x, from the window starting at column at:
// a column in and a column out per step, or summed afresh when that is more
// than half the window's width back (a step reads twice what a column of the
// fresh sum does).
inline void bringUpBytes(Bytes32& seg, int& at, const uint8_t* base, int x, int r)
{
    const int d = 2 * r + 1;
    const int steps = x - at;
    __m128i* a = reinterpret_cast<__m128i*>(seg.n);
    __m128i lo, hi;
    if (2 * steps > d) {
        const __m128i* p = reinterpret_cast<const __m128i*>(base + size_t(x) * 32);
        lo = _mm_loadu_si128(p);
        hi = _mm_loadu_si128(p + 1);
        for (int c = 1; c < d; ++c) {
            p += 2;
            lo = _mm_add_epi8(lo, _mm_loadu_si128(p));
            hi = _mm_add_epi8(hi, _mm_loadu_si128(p + 1));
        }
    } else {
        lo = a[0];
        hi = a[1];
        // Column at + 1 + i comes in as at + 1 + 2r + i and goes out as at + i.
        const __m128i* gone = reinterpret_cast<const __m128i*>(base + size_t(at) * 32);
        const __m128i* come = gone + 2 * d;
        for (int i = 0; i < steps; ++i, gone += 2, come += 2) {
            lo = _mm_sub_epi8(_mm_add_epi8(lo, _mm_loadu_si128(come)), _mm_loadu_si128(gone));
            hi = _mm_sub_epi8(_mm_add_epi8(hi, _mm_loadu_si128(come + 1)), _mm_loadu_si128(gone + 1));
        }
    }
    a[0] = lo;
    a[1] = hi;
    at = x;
}

// rankBin<32> for a segment that holds at most 255 samples in all, on its
// byte counts: running totals in two vectors instead of four.
inline int rankBinSmall(const Bytes32& seg, unsigned k, unsigned& below)
{
    const __m128i* c = reinterpret_cast<const __m128i*>(seg.n);
    __m128i lo = c[0];
    __m128i hi = c[1];
    lo = _mm_add_epi8(lo, _mm_slli_si128(lo, 1));
    hi = _mm_add_epi8(hi, _mm_slli_si128(hi, 1));
    lo = _mm_add_epi8(lo, _mm_slli_si128(lo, 2));
    hi = _mm_add_epi8(hi, _mm_slli_si128(hi, 2));
    lo = _mm_add_epi8(lo, _mm_slli_si128(lo, 4));
    hi = _mm_add_epi8(hi, _mm_slli_si128(hi, 4));
    lo = _mm_add_epi8(lo, _mm_slli_si128(lo, 8));
    hi = _mm_add_epi8(hi, _mm_slli_si128(hi, 8));
    // The low half's total (its last byte) into every byte of the high half.
    __m128i carry = _mm_unpackhi_epi8(lo, lo);
    carry = _mm_shufflehi_epi16(carry, 0xFF);
    hi = _mm_add_epi8(hi, _mm_unpackhi_epi64(carry, carry));
    // A total exceeds t = k - below (t < 255: the segment holds more than t
    // samples) where it equals its maximum with t + 1.
    const __m128i t1 = _mm_set1_epi8(char(uint8_t(k - below + 1)));
    const uint32_t mask = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(lo, t1), lo))) |
                          uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(hi, t1), hi))) << 16;
    alignas(16) uint8_t totals[32];
    _mm_store_si128(reinterpret_cast<__m128i*>(totals), lo);
    _mm_store_si128(reinterpret_cast<__m128i*>(totals + 16), hi);
    const int j = mask ? __builtin_ctz(mask) : 31;
    below += j > 0 ? totals[j - 1] : 0u;
    return j;
}

// For a tile of output columns [x0, x1): the window's side d = 2r + 1, the
// padded columns the tile reads and the median's rank among d x d samples.
struct TileWindow {
    int d;
    size_t columns;
    unsigned k;
};

inline TileWindow tileWindow(int r, int x0, int x1)
{
    const int d = 2 * r + 1;
    return {d, size_t(x1 - x0) + 2 * size_t(r), unsigned(d * d / 2)};
}

// Brings the window sum of a segment of n counts (n 16 or 32; column c's
// copy at base + c x n, 8-bit counts) up to the window starting at column x,
// from the window starting at column at (a segment further back than the
// window width is summed afresh). A segment whose bins hold at most `small`
// <= 255 samples of the window (what the tier above counts in its bin) is
// summed afresh in 8 bits, which costs about a fifth of a step (two columns
// widened to 16 bits), so it is taken for a segment more than d / 5 steps
// behind.
template <int n>
inline void bringUpSegment(uint16_t* seg, int& at, const uint8_t* base, int x, int r, unsigned small)
{
    static_assert(n == 16 || n == 32, "one or two vectors of bytes");
    const int d = 2 * r + 1;
    if (x - at > 2 * r || (small <= 255 && 5 * (x - at) > d)) {
        __m128i* a = reinterpret_cast<__m128i*>(seg);
        const __m128i z = _mm_setzero_si128();
        if (small <= 255) {
            __m128i lo = _mm_setzero_si128(), hi = _mm_setzero_si128();
            for (int c = x; c < x + d; ++c) {
                const uint8_t* p = base + size_t(c) * n;
                lo = _mm_add_epi8(lo, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
                if constexpr (n == 32)
                    hi = _mm_add_epi8(hi, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)));
            }
            a[0] = _mm_unpacklo_epi8(lo, z);
            a[1] = _mm_unpackhi_epi8(lo, z);
            if constexpr (n == 32) {
                a[2] = _mm_unpacklo_epi8(hi, z);
                a[3] = _mm_unpackhi_epi8(hi, z);
            }
        } else {
            for (int i = 0; i < n / 8; ++i)
                a[i] = z;
            for (int c = x; c < x + d; ++c)
                addCounts<n>(seg, base + size_t(c) * n);
        }
    } else {
        for (int c = at + 1; c <= x; ++c)
            addCounts<n>(seg, base + size_t(c + 2 * r) * n, base + size_t(c - 1) * n);
    }
    at = x;
}

// The bin of a segment holding more than 255 samples of the window (column
// c's copy at base + 32 c) that holds rank k, its copy in 16 bits brought up
// to the window at column x; at is row + the column it was last brought up
// to. Rare, so kept out of the loop that calls it.
__attribute__((noinline)) int rankWide(Counts32& seg, int& at, int row, const uint8_t* base, int x, int r,
                                       unsigned samples, unsigned k, unsigned& below)
{
    int column = at - row;
    bringUpSegment<32>(seg.n, column, base, x, r, samples);
    at = row + x;
    return rankBin<32>(seg.n, k, below);
}

// Output columns [x0, x1) and rows [y0, y1) of the padded buffer P (rows
// rowStride samples apart); out has the rows of P without the padding.
void medianTieredTile(const uint16_t* P, size_t rowStride, int W, int r, int x0, int x1, int y0, int y1, uint16_t* out,
                      const BandProgress& bp)
{
    if (x1 <= x0 || y1 <= y0)
        return;
    const auto [d, columns, k] = tileWindow(r, x0, x1);
    ColumnCounts& cc = threadColumnCounts(columns);
    uint8_t* const superBase = cc.super(0);
    uint8_t* const midBase = cc.mid(0, 0);
    uint8_t* const fineBase = cc.fine(0, 0);
    auto change = [&](const uint16_t* row, int delta) {
        const uint16_t* v = row + x0;
        for (size_t c = 0; c < columns; ++c) {
            const unsigned s = v[c];
            uint8_t& sup = superBase[c * kSuperBins + (s >> 10)];
            sup = uint8_t(sup + delta);
            uint8_t& mid = midBase[((s >> 10) * columns + c) * kMidBins + ((s >> 5) & 31)];
            mid = uint8_t(mid + delta);
            uint8_t& fine = fineBase[((s >> 5) * columns + c) * kFineBins + (s & 31)];
            fine = uint8_t(fine + delta);
        }
    };
    // A mid or fine segment over all the tile's columns; the copies of
    // neighbouring columns lie kMidBins (= kFineBins) counts apart.
    static_assert(kMidBins == kFineBins, "segments of one size");
    const size_t segment = columns * kMidBins;
    // Moves every column down a row: the samples of row `gone` out, those of
    // row `come` in, in one pass.
    auto moveDown = [&](const uint16_t* gone, const uint16_t* come) {
        const uint16_t* u = gone + x0;
        const uint16_t* v = come + x0;
        uint8_t* sup = superBase;
        uint8_t* mid = midBase;
        uint8_t* fine = fineBase;
        for (size_t c = 0; c < columns; ++c, sup += kSuperBins, mid += kMidBins, fine += kFineBins) {
            const unsigned a = u[c], b = v[c];
            --sup[a >> 10];
            ++sup[b >> 10];
            --mid[(a >> 10) * segment + ((a >> 5) & 31)];
            ++mid[(b >> 10) * segment + ((b >> 5) & 31)];
            --fine[(a >> 5) * segment + (a & 31)];
            ++fine[(b >> 5) * segment + (b & 31)];
        }
    };
    // The window's segments: each in bytes while it holds at most 255
    // samples of the window (nearly always), in 16 bits otherwise. Each copy
    // keeps where it was last brought up to as row x rowSpan + column, rows
    // counted from the tile's first: rowSpan exceeds the columns by more than
    // the window's width, so a copy from an earlier row is summed afresh
    // without being reset at each row. Allocated before any count changes,
    // so that a failed allocation leaves the thread's counts zero.
    const int rowSpan = (x1 - x0) + d + 1;
    alignas(16) uint16_t super[kSuperBins];
    Counts32 mids[kSuperBins];
    Bytes32 midBytes[kSuperBins];
    int midAt[kSuperBins], midBytesAt[kSuperBins];
    std::fill(midAt, midAt + kSuperBins, -d - 1);
    std::fill(midBytesAt, midBytesAt + kSuperBins, -d - 1);
    std::vector<Counts32> fines(size_t(kSuperBins) * kMidBins);
    std::vector<Bytes32> fineBytes(size_t(kSuperBins) * kMidBins);
    std::vector<int> fineAt(size_t(kSuperBins) * kMidBins, -d - 1), fineBytesAt(fineAt);
    for (int py = y0; py < y0 + d; ++py)
        change(P + size_t(py) * rowStride, 1);
    int y = y0;
    for (; y < y1; ++y) {
        if (y > y0)
            moveDown(P + size_t(y - 1) * rowStride, P + size_t(y + 2 * r) * rowStride);
        std::fill(super, super + kSuperBins, uint16_t(0));
        for (int c = 0; c < d; ++c)
            addCounts<kSuperBins>(super, superBase + size_t(c) * kSuperBins);
        const int row = (y - y0) * rowSpan;
        // The bin of a segment holding the rank, and the samples in that bin.
        auto rankIn = [&](Counts32& wide, int& wideAt, Bytes32& bytes, int& bytesAt, const uint8_t* base, int x,
                          unsigned samples, unsigned& below, unsigned& inBin) {
            if (samples <= 255) {
                int at = bytesAt - row;
                bringUpBytes(bytes, at, base, x, r);
                bytesAt = row + x;
                const int b = rankBinSmall(bytes, k, below);
                inBin = bytes.n[b];
                return b;
            }
            const int b = rankWide(wide, wideAt, row, base, x, r, samples, k, below);
            inBin = wide.n[b];
            return b;
        };
        uint16_t* o = out + size_t(y) * size_t(W) + size_t(x0);
        for (int x = 0; x < x1 - x0; ++x) {
            if (x > 0)
                addCounts<kSuperBins>(super, superBase + size_t(x + 2 * r) * kSuperBins,
                                      superBase + size_t(x - 1) * kSuperBins);
            unsigned below = 0, inMid, inFine;
            const int s = rankBin<kSuperBins>(super, k, below);
            const int m = rankIn(mids[s], midAt[s], midBytes[s], midBytesAt[s], midBase + size_t(s) * segment, x,
                                 super[s], below, inMid);
            const size_t f = size_t(s) * kMidBins + size_t(m);
            const int level = rankIn(fines[f], fineAt[f], fineBytes[f], fineBytesAt[f], fineBase + f * segment, x,
                                     inMid, below, inFine);
            o[x] = uint16_t((f << 5) + size_t(level));
        }
        if (bp.cancelled())
            break;
    }
    // The window now holds rows last .. last + 2r; taking them out leaves the
    // thread's counts all zero for its next tile.
    const int last = y < y1 ? y : y1 - 1;
    for (int py = last; py < last + d; ++py)
        change(P + size_t(py) * rowStride, -1);
}

// ---------------------------------------------------------------------------
// 8-bit levels, radius 3-127: the same with two tiers. A level v lies in
// coarse bin v >> 4 and fine bin v. Every padded column of a tile keeps its
// counts at both tiers and moves down one row at a time; the window's
// coarse bins move right by one column added and one removed; the fine bins
// of a coarse bin are summed over the window only when that bin holds the
// median, and then brought up to date from where they were last. So the
// cost per sample does not grow with the radius. Tiles of columns keep the
// column counts in the nearer caches; tall tiles keep small the cost of
// counting a tile's first window rows.

constexpr int kTile8Columns = 128;
constexpr int kTile8Rows = 512;

void median8Tile(const uint8_t* P, size_t rowStride, int W, int r, int x0, int x1, int y0, int y1, uint8_t* out,
                 const BandProgress& bp)
{
    if (x1 <= x0 || y1 <= y0)
        return;
    const auto [d, columns, k] = tileWindow(r, x0, x1);
    // Per column its 16 coarse counts; then by coarse bin and column the 16
    // fine counts of that bin. Zeroed for each tile (a small part of the
    // tile's work).
    thread_local std::vector<uint8_t> counts;
    counts.assign(columns * (16 + 256), 0);
    uint8_t* const coarseBase = counts.data();
    uint8_t* const fineBase = counts.data() + columns * 16;
    auto change = [&](const uint8_t* row, int delta) {
        const uint8_t* v = row + x0;
        for (size_t c = 0; c < columns; ++c) {
            const unsigned s = v[c];
            uint8_t& coarse = coarseBase[c * 16 + (s >> 4)];
            coarse = uint8_t(coarse + delta);
            uint8_t& fine = fineBase[((s >> 4) * columns + c) * 16 + (s & 15)];
            fine = uint8_t(fine + delta);
        }
    };
    for (int py = y0; py < y0 + d; ++py)
        change(P + size_t(py) * rowStride, 1);
    alignas(16) uint16_t coarse[16];
    alignas(16) uint16_t fines[16][16];
    int fineAt[16];
    for (int y = y0; y < y1; ++y) {
        if (y > y0) {
            change(P + size_t(y - 1) * rowStride, -1);
            change(P + size_t(y + 2 * r) * rowStride, 1);
        }
        std::fill(coarse, coarse + 16, uint16_t(0));
        for (int c = 0; c < d; ++c)
            addCounts<16>(coarse, coarseBase + size_t(c) * 16);
        std::fill(fineAt, fineAt + 16, -d - 1);
        uint8_t* o = out + size_t(y) * size_t(W) + size_t(x0);
        for (int x = 0; x < x1 - x0; ++x) {
            if (x > 0)
                addCounts<16>(coarse, coarseBase + size_t(x + 2 * r) * 16, coarseBase + size_t(x - 1) * 16);
            unsigned below = 0;
            const int i = rankBin<16>(coarse, k, below);
            bringUpSegment<16>(fines[i], fineAt[i], fineBase + size_t(i) * columns * 16, x, r, coarse[i]);
            o[x] = uint8_t(16 * i + rankBin<16>(fines[i], k, below));
        }
        if (bp.cancelled())
            return;
    }
}

// ---------------------------------------------------------------------------
// Order statistics of the small windows, by selection.

template <typename U, int N>
void window(const U* P, size_t pw, int x, int y, int side, int off, U (&w)[N])
{
    int n = 0;
    for (int wy = 0; wy < side; ++wy)
        for (int wx = 0; wx < side; ++wx)
            w[n++] = P[size_t(y + off + wy) * pw + size_t(x + off + wx)];
}

// x(k-1), x(k), x(k+1) of w (k the middle rank), and for the 25 window also
// x(k-2) and x(k+2).
template <typename U, int N>
void around(U (&w)[N], U* lower, U* mid, U* upper, int spread)
{
    const int k = N / 2;
    std::nth_element(w, w + k, w + N);
    *mid = w[k];
    // Below the middle: the largest (and second largest) of w[0..k).
    U a = 0, b = 0; // a >= b
    for (int i = 0; i < k; ++i) {
        if (w[i] > a) {
            b = a;
            a = w[i];
        } else if (w[i] > b) {
            b = w[i];
        }
    }
    // Above: the smallest (and second smallest) of w(k..N).
    U c = w[k + 1], e = w[k + 2 < N ? k + 2 : k + 1]; // c <= e
    if (e < c)
        std::swap(c, e);
    for (int i = k + 3; i < N; ++i) {
        if (w[i] < c) {
            e = c;
            c = w[i];
        } else if (w[i] < e) {
            e = w[i];
        }
    }
    lower[0] = a;
    upper[0] = c;
    if (spread > 1) {
        lower[1] = b;
        upper[1] = e;
    }
}

// Radius 1 or 2 over the rows, split over the pool.
template <typename U>
void smallWindowMedian(const ClampedRows<U>& rows, int W, int r, U* out, const BandProgress& bp, uint32_t maxThreads)
{
    if (r == 1)
        forRowBands(rows.H, maxThreads, [&](int y0, int y1) { median3Band(rows, W, y0, y1, out, bp); });
    else
        forRowBands(rows.H, maxThreads, [&](int y0, int y1) { median5Band(rows, W, y0, y1, out, bp); });
}

} // namespace

template <typename U>
bool medianPadded(const U* buffer, size_t rowStride, int pad, int W, int H, int r, int levelCount, U* out,
                  ProgressData* progress, uint32_t maxThreads)
{
    // Window counts are 32-bit (16-bit per column); a window this large
    // would not fit in memory anyway.
    if (r > 32767)
        throw std::length_error("median radius too large");
    if (r > pad)
        throw std::invalid_argument("median radius larger than the padding");
    const BandProgress bp{progress, W, H};
    bp.start();
    if (W <= 0 || H <= 0)
        return !bp.cancelled();
    if (r == 1 || r == 2) {
        // The rows of the padding are read as they are (context of the rows
        // around, or clamped rows); its columns hold clamped context, which
        // is what the kernels' repeated sides give.
        smallWindowMedian(ClampedRows<U>{buffer + size_t(pad) * rowStride + size_t(pad), rowStride, H, pad, pad}, W,
                          r, out, bp, maxThreads);
        return !bp.cancelled();
    }
    // The buffer as if it were padded by r alone.
    const U* P = buffer + size_t(pad - r) * rowStride + size_t(pad - r);
    if (sizeof(U) == 2 && r >= kTieredFrom && r <= 127 && levelCount <= kTieredLevels) {
        forTiles(W, H, kTileColumns, kTileRows, maxThreads, bp, [&](int x0, int x1, int y0, int y1) {
            medianTieredTile(reinterpret_cast<const uint16_t*>(P), rowStride, W, r, x0, x1, y0, y1,
                             reinterpret_cast<uint16_t*>(out), bp);
        });
    } else if (sizeof(U) == 1 && r <= 127) {
        forTiles(W, H, kTile8Columns, kTile8Rows, maxThreads, bp, [&](int x0, int x1, int y0, int y1) {
            median8Tile(reinterpret_cast<const uint8_t*>(P), rowStride, W, r, x0, x1, y0, y1,
                        reinterpret_cast<uint8_t*>(out), bp);
        });
    } else {
        forRowBands(H, maxThreads,
                    [&](int y0, int y1) { medianHistogramBand(P, rowStride, W, r, levelCount, y0, y1, out, bp); });
    }
    return !bp.cancelled();
}

template <typename U>
bool median(const U* in, int W, int H, int r, int levelCount, U* out, ProgressData* progress, uint32_t maxThreads)
{
    if (r > 32767)
        throw std::length_error("median radius too large");
    if (W <= 0 || H <= 0 || r < 1)
        return medianPadded<U>(in, size_t(std::max(W, 0)), r, W, H, r, levelCount, out, progress, maxThreads);
    if (r <= 2) {
        const BandProgress bp{progress, W, H};
        bp.start();
        smallWindowMedian(ClampedRows<U>{in, size_t(W), H}, W, r, out, bp, maxThreads);
        return !bp.cancelled();
    }
    const std::unique_ptr<U[]> P = padded(in, W, H, r);
    return medianPadded<U>(P.get(), size_t(W) + 2 * size_t(r), r, W, H, r, levelCount, out, progress, maxThreads);
}

template <typename U>
bool smoothedMedians(const U* in, int W, int H, U* out3, U* out5, ProgressData* progress)
{
    if (progress)
        progress->setTotal(W);
    if (W <= 0 || H <= 0)
        return !(progress && progress->isCancelled());
    const std::unique_ptr<U[]> P = padded(in, W, H, 2);
    const size_t pw = size_t(W) + 4;
    for (int x = 0; x < W; ++x) {
        for (int y = 0; y < H; ++y) {
            U w9[9], w25[25], lo[2], mid, hi[2];
            window(P.get(), pw, x, y, 3, 1, w9);
            around(w9, lo, &mid, hi, 1);
            out3[size_t(y) * size_t(W) + size_t(x)] = U((unsigned(lo[0]) + 2u * mid + hi[0] + 2u) / 4u);
            window(P.get(), pw, x, y, 5, 0, w25);
            around(w25, lo, &mid, hi, 2);
            out5[size_t(y) * size_t(W) + size_t(x)] =
                U((unsigned(lo[1]) + 2u * lo[0] + 4u * mid + 2u * hi[0] + hi[1] + 5u) / 10u);
        }
        if (progress) {
            progress->increment();
            if (progress->isCancelled())
                return false;
        }
    }
    return true;
}

template bool median<uint8_t>(const uint8_t*, int, int, int, int, uint8_t*, ProgressData*, uint32_t);
template bool median<uint16_t>(const uint16_t*, int, int, int, int, uint16_t*, ProgressData*, uint32_t);
template bool medianPadded<uint8_t>(const uint8_t*, size_t, int, int, int, int, int, uint8_t*, ProgressData*,
                                    uint32_t);
template bool medianPadded<uint16_t>(const uint16_t*, size_t, int, int, int, int, int, uint16_t*, ProgressData*,
                                     uint32_t);
template bool smoothedMedians<uint8_t>(const uint8_t*, int, int, uint8_t*, uint8_t*, ProgressData*);
template bool smoothedMedians<uint16_t>(const uint16_t*, int, int, uint16_t*, uint16_t*, ProgressData*);

} // namespace MedianKernels
} // namespace Vorla
