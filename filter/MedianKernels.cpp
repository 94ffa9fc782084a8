#include "filter/MedianKernels.h"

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
// Radius 1: each padded column sorted once per row (lo, mid, hi); the
// median of a 3 x 3 window is then med3(max of the lows, med3 of the mids,
// min of the highs). Branch-free, 16 (8-bit) or 8 (16-bit) samples a step.

template <typename U>
struct Lanes;

template <>
struct Lanes<uint8_t> {
    static constexpr int N = 16;
    static __m128i mn(__m128i a, __m128i b) { return _mm_min_epu8(a, b); }
    static __m128i mx(__m128i a, __m128i b) { return _mm_max_epu8(a, b); }
};

// Levels stay below 32768, so the signed comparisons order them correctly.
template <>
struct Lanes<uint16_t> {
    static constexpr int N = 8;
    static __m128i mn(__m128i a, __m128i b) { return _mm_min_epi16(a, b); }
    static __m128i mx(__m128i a, __m128i b) { return _mm_max_epi16(a, b); }
};

template <typename U>
inline U med3(U a, U b, U c)
{
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

template <typename U>
void median3Band(const U* P, size_t rowStride, int W, int y0, int y1, U* out, const BandProgress& bp)
{
    using L = Lanes<U>;
    const int pw = W + 2;
    std::vector<U> lo(size_t(pw) + L::N), mid(size_t(pw) + L::N), hi(size_t(pw) + L::N);
    auto load = [](const U* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    auto store = [](U* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); };
    for (int y = y0; y < y1; ++y) {
        const U* r0 = P + size_t(y) * rowStride;
        const U* r1 = r0 + rowStride;
        const U* r2 = r1 + rowStride;
        int c = 0;
        for (; c + L::N <= pw; c += L::N) {
            const __m128i a = load(r0 + c), b = load(r1 + c), d = load(r2 + c);
            const __m128i l1 = L::mn(a, b), h1 = L::mx(a, b);
            store(&lo[size_t(c)], L::mn(l1, d));
            const __m128i h2 = L::mx(l1, d);
            store(&mid[size_t(c)], L::mn(h1, h2));
            store(&hi[size_t(c)], L::mx(h1, h2));
        }
        for (; c < pw; ++c) {
            const U a = r0[c], b = r1[c], d = r2[c];
            lo[size_t(c)] = std::min(std::min(a, b), d);
            hi[size_t(c)] = std::max(std::max(a, b), d);
            mid[size_t(c)] = med3(a, b, d);
        }
        U* o = out + size_t(y) * size_t(W);
        int x = 0;
        for (; x + L::N <= W; x += L::N) {
            const __m128i maxLo = L::mx(L::mx(load(&lo[size_t(x)]), load(&lo[size_t(x) + 1])), load(&lo[size_t(x) + 2]));
            const __m128i minHi = L::mn(L::mn(load(&hi[size_t(x)]), load(&hi[size_t(x) + 1])), load(&hi[size_t(x) + 2]));
            const __m128i m0 = load(&mid[size_t(x)]), m1 = load(&mid[size_t(x) + 1]), m2 = load(&mid[size_t(x) + 2]);
            const __m128i medMid = L::mx(L::mn(m0, m1), L::mn(L::mx(m0, m1), m2));
            store(o + x, L::mx(L::mn(maxLo, medMid), L::mn(L::mx(maxLo, medMid), minHi)));
        }
        for (; x < W; ++x) {
            const size_t i = size_t(x);
            const U maxLo = std::max(std::max(lo[i], lo[i + 1]), lo[i + 2]);
            const U minHi = std::min(std::min(hi[i], hi[i + 1]), hi[i + 2]);
            o[x] = med3(maxLo, med3(mid[i], mid[i + 1], mid[i + 2]), minHi);
        }
        if (bp.cancelled())
            return;
    }
    bp.bandDone(y0, y1);
}

// ---------------------------------------------------------------------------
// Radius 2: every padded column of five rows is sorted once per row (a
// five-place sorting network); a window's 25 samples, its five sorted
// columns one after another, then go through a selection network, 16 or 8
// windows at once. The selection network is Batcher's odd-even merge sort
// of 32 places, with the 7 places past the samples taken as holding the
// largest value, reduced at compile time in three ways: a comparator that
// reaches those places, or that never exchanges anything when the columns
// come sorted (tried on every sorted column of zeros and ones, which by the
// zero-one principle covers all inputs), changes nothing and goes; then,
// going back from the middle place, a comparator neither of whose outputs
// leads to it goes, and one with a single such output keeps only its min or
// its max. The middle place gets the sample of rank 12, as after a full
// sort.

struct Comparator {
    uint8_t a, b;
    uint8_t keep; // bit 0: the min (into a) is used; bit 1: the max (into b)
};

constexpr int kMaxComparators = 160;

struct Network25 {
    Comparator c[kMaxComparators] = {};
    int count = 0;
};

constexpr Network25 batcher25()
{
    Network25 net;
    const int n = 32;
    for (int p = 1; p < n; p <<= 1)
        for (int k = p; k >= 1; k >>= 1)
            for (int j = k % p; j + k < n; j += 2 * k)
                for (int i = 0; i < (k < n - j - k ? k : n - j - k); ++i)
                    if ((i + j) / (2 * p) == (i + j + k) / (2 * p) && i + j + k < 25)
                        net.c[net.count++] = {uint8_t(i + j), uint8_t(i + j + k), 3};
    return net;
}

// Drops the comparators that never exchange on sorted columns (column c in
// places 5c .. 5c + 4, ascending): every pattern of zeros below ones per
// column, 6^5 inputs, run side by side as bits (place p holds bit t of
// pattern t's sample there).
constexpr int kPatterns = 7776;
constexpr int kPatternWords = (kPatterns + 63) / 64;

constexpr Network25 withoutIdleComparators(const Network25& full)
{
    uint64_t x[25][kPatternWords] = {};
    for (int pattern = 0; pattern < kPatterns; ++pattern) {
        int rest = pattern;
        for (int col = 0; col < 5; ++col, rest /= 6)
            for (int row = 5 - rest % 6; row < 5; ++row)
                x[col * 5 + row][pattern / 64] |= uint64_t(1) << (pattern % 64);
    }
    Network25 net;
    for (int i = 0; i < full.count; ++i) {
        const Comparator& c = full.c[i];
        bool exchanges = false;
        for (int w = 0; w < kPatternWords; ++w) {
            const uint64_t a = x[c.a][w], b = x[c.b][w];
            exchanges = exchanges || (a & ~b) != 0;
            x[c.a][w] = a & b;
            x[c.b][w] = a | b;
        }
        if (exchanges)
            net.c[net.count++] = c;
    }
    return net;
}

// Keeps what leads to place 12.
constexpr Network25 prunedToMiddle(const Network25& full)
{
    bool needed[25] = {};
    needed[12] = true;
    Network25 reversed;
    for (int i = full.count - 1; i >= 0; --i) {
        const Comparator& c = full.c[i];
        const uint8_t keep = uint8_t((needed[c.a] ? 1 : 0) | (needed[c.b] ? 2 : 0));
        if (!keep)
            continue;
        reversed.c[reversed.count++] = {c.a, c.b, keep};
        needed[c.a] = needed[c.b] = true;
    }
    Network25 net;
    for (int i = reversed.count - 1; i >= 0; --i)
        net.c[net.count++] = reversed.c[i];
    return net;
}

constexpr Network25 kMedian25 = prunedToMiddle(withoutIdleComparators(batcher25()));

template <typename L, int I>
inline void compareExchange(__m128i* v)
{
    constexpr Comparator c = kMedian25.c[I];
    const __m128i a = v[c.a], b = v[c.b];
    if constexpr ((c.keep & 1) != 0)
        v[c.a] = L::mn(a, b);
    if constexpr ((c.keep & 2) != 0)
        v[c.b] = L::mx(a, b);
}

template <typename L, size_t... I>
inline void median25(__m128i* v, std::index_sequence<I...>)
{
    (compareExchange<L, int(I)>(v), ...);
}

// Sorts five vectors lane by lane (nine comparators).
template <typename L>
inline void sort5(__m128i& a, __m128i& b, __m128i& c, __m128i& d, __m128i& e)
{
    auto cs = [](__m128i& x, __m128i& y) {
        const __m128i lo = L::mn(x, y);
        y = L::mx(x, y);
        x = lo;
    };
    cs(a, b);
    cs(d, e);
    cs(c, e);
    cs(c, d);
    cs(b, e);
    cs(a, d);
    cs(a, c);
    cs(b, d);
    cs(b, c);
}

template <typename U>
void median5Band(const U* P, size_t rowStride, int W, int y0, int y1, U* out, const BandProgress& bp)
{
    using L = Lanes<U>;
    const size_t pw = size_t(W) + 4;
    // The sorted columns of the current row: rank q of column c at
    // sorted[q * stride + c], with room for the last vector's reads.
    const size_t stride = pw + L::N;
    std::vector<U> sorted(5 * stride);
    auto load = [](const U* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    auto store = [](U* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); };
    for (int y = y0; y < y1; ++y) {
        const U* top = P + size_t(y) * rowStride;
        size_t c = 0;
        for (; c + L::N <= pw; c += L::N) {
            __m128i r0 = load(top + c), r1 = load(top + rowStride + c), r2 = load(top + 2 * rowStride + c),
                    r3 = load(top + 3 * rowStride + c), r4 = load(top + 4 * rowStride + c);
            sort5<L>(r0, r1, r2, r3, r4);
            store(&sorted[c], r0);
            store(&sorted[stride + c], r1);
            store(&sorted[2 * stride + c], r2);
            store(&sorted[3 * stride + c], r3);
            store(&sorted[4 * stride + c], r4);
        }
        for (; c < pw; ++c) {
            U col[5];
            for (int q = 0; q < 5; ++q)
                col[q] = top[size_t(q) * rowStride + c];
            std::sort(col, col + 5);
            for (int q = 0; q < 5; ++q)
                sorted[size_t(q) * stride + c] = col[q];
        }
        U* o = out + size_t(y) * size_t(W);
        int x = 0;
        for (; x + L::N <= W; x += L::N) {
            __m128i v[25];
            for (int wx = 0; wx < 5; ++wx)
                for (int q = 0; q < 5; ++q)
                    v[wx * 5 + q] = load(&sorted[size_t(q) * stride + size_t(x + wx)]);
            median25<L>(v, std::make_index_sequence<size_t(kMedian25.count)>());
            store(o + x, v[12]);
        }
        for (; x < W; ++x) {
            U w[25];
            for (int wy = 0; wy < 5; ++wy)
                for (int wx = 0; wx < 5; ++wx)
                    w[wy * 5 + wx] = top[size_t(wy) * rowStride + size_t(x + wx)];
            std::nth_element(w, w + 12, w + 25);
            o[x] = w[12];
        }
        if (bp.cancelled())
            return;
    }
    bp.bandDone(y0, y1);
}

// ---------------------------------------------------------------------------
// 8-bit levels, radius 2-127: a histogram per padded column (of the 2r + 1
// rows around the current one) moves down one row at a time; the window's
// histogram is the sum of 2r + 1 column histograms and moves right by one
// column added and one removed. Counts are kept in 16 coarse bins always
// and in the 16 fine bins of each coarse bin only when that bin is searched
// (each fine segment remembers where it was last brought up to date), so
// the cost per sample does not grow with the radius.

struct alignas(16) Bins16 {
    uint16_t n[16];
};

inline void addBins(Bins16& acc, const Bins16& plus, const Bins16& minus)
{
    __m128i* a = reinterpret_cast<__m128i*>(acc.n);
    const __m128i* p = reinterpret_cast<const __m128i*>(plus.n);
    const __m128i* m = reinterpret_cast<const __m128i*>(minus.n);
    a[0] = _mm_sub_epi16(_mm_add_epi16(a[0], p[0]), m[0]);
    a[1] = _mm_sub_epi16(_mm_add_epi16(a[1], p[1]), m[1]);
}

inline void addBins(Bins16& acc, const Bins16& plus)
{
    __m128i* a = reinterpret_cast<__m128i*>(acc.n);
    const __m128i* p = reinterpret_cast<const __m128i*>(plus.n);
    a[0] = _mm_add_epi16(a[0], p[0]);
    a[1] = _mm_add_epi16(a[1], p[1]);
}

void median8Band(const uint8_t* P, size_t rowStride, int W, int r, int y0, int y1, uint8_t* out,
                 const BandProgress& bp)
{
    const int d = 2 * r + 1;
    const int pw = W + 2 * r;
    const unsigned k = unsigned(d * d / 2);
    // Per column: its 16 coarse bins, then 16 fine segments of 16 levels.
    std::vector<Bins16> coarseCol(static_cast<size_t>(pw)), fineCol(static_cast<size_t>(pw) * 16);
    auto addSample = [&](int c, uint8_t v, int delta) {
        coarseCol[size_t(c)].n[v >> 4] = uint16_t(coarseCol[size_t(c)].n[v >> 4] + delta);
        Bins16& f = fineCol[size_t(c) * 16 + (v >> 4)];
        f.n[v & 15] = uint16_t(f.n[v & 15] + delta);
    };
    for (int py = y0; py < y0 + d; ++py)
        for (int c = 0; c < pw; ++c)
            addSample(c, P[size_t(py) * rowStride + size_t(c)], 1);

    for (int y = y0; y < y1; ++y) {
        if (y > y0) {
            const uint8_t* leaving = P + size_t(y - 1) * rowStride;
            const uint8_t* entering = P + size_t(y + 2 * r) * rowStride;
            for (int c = 0; c < pw; ++c) {
                addSample(c, leaving[c], -1);
                addSample(c, entering[c], 1);
            }
        }
        Bins16 coarse{};
        for (int c = 0; c < d; ++c)
            addBins(coarse, coarseCol[size_t(c)]);
        Bins16 fine[16];
        int fineAt[16];
        std::fill(fineAt, fineAt + 16, -d - 1);
        uint8_t* o = out + size_t(y) * size_t(W);
        for (int x = 0; x < W; ++x) {
            if (x > 0)
                addBins(coarse, coarseCol[size_t(x + 2 * r)], coarseCol[size_t(x - 1)]);
            unsigned below = 0;
            int i = 0;
            while (below + coarse.n[i] <= k)
                below += coarse.n[i++];
            Bins16& seg = fine[i];
            if (x - fineAt[i] > 2 * r) {
                seg = Bins16{};
                for (int c = x; c < x + d; ++c)
                    addBins(seg, fineCol[size_t(c) * 16 + size_t(i)]);
            } else {
                for (int s = fineAt[i] + 1; s <= x; ++s)
                    addBins(seg, fineCol[size_t(s + 2 * r) * 16 + size_t(i)], fineCol[size_t(s - 1) * 16 + size_t(i)]);
            }
            fineAt[i] = x;
            int j = 0;
            while (below + seg.n[j] <= k)
                below += seg.n[j++];
            o[x] = uint8_t(16 * i + j);
        }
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
// Up to 16384 levels, radius 9-127: the 8-bit scheme above with one more
// tier. A level v lies in super bin v >> 10 (16 of 1024 levels), mid bin
// v >> 5 (32 per super bin) and fine bin v. Every padded column of a tile
// keeps its counts at all three tiers (8-bit counts: a column holds at most
// 2r + 1 <= 255 samples) and moves down one row at a time; the window's
// super bins move right by one column added and one removed; the mid bins of
// a super bin and the fine bins of a mid bin are summed over the window only
// when that bin holds the median, and then brought up to date from where
// they were last (a segment further back than the window width is summed
// afresh). So the cost per sample does not grow with the radius.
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
// Below this radius the row histogram of medianHistogramBand is cheaper
// (measured on one thread, 16-bit levels of a noisy photo).
constexpr int kTieredFrom = 9;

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

// rankBin<32> for a segment that holds at most 255 samples in all: the
// counts packed to bytes, running totals in two vectors instead of four.
inline int rankBinSmall(const Counts32& seg, unsigned k, unsigned& below)
{
    const __m128i* c = reinterpret_cast<const __m128i*>(seg.n);
    __m128i lo = _mm_packus_epi16(c[0], c[1]);
    __m128i hi = _mm_packus_epi16(c[2], c[3]);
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

// Output columns [x0, x1) and rows [y0, y1) of the padded buffer P (rows
// rowStride samples apart); out has the rows of P without the padding.
void medianTieredTile(const uint16_t* P, size_t rowStride, int W, int r, int x0, int x1, int y0, int y1, uint16_t* out,
                      const BandProgress& bp)
{
    if (x1 <= x0 || y1 <= y0)
        return;
    const int d = 2 * r + 1;
    const size_t columns = size_t(x1 - x0) + 2 * size_t(r);
    const unsigned k = unsigned(d * d / 2);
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
    // Allocated before any count changes, so that a failed allocation
    // leaves the thread's counts zero.
    alignas(16) uint16_t super[kSuperBins];
    Counts32 mids[kSuperBins];
    int midAt[kSuperBins];
    std::vector<Counts32> fines(size_t(kSuperBins) * kMidBins);
    std::vector<int> fineAt(size_t(kSuperBins) * kMidBins);
    for (int py = y0; py < y0 + d; ++py)
        change(P + size_t(py) * rowStride, 1);
    int y = y0;
    for (; y < y1; ++y) {
        if (y > y0) {
            change(P + size_t(y - 1) * rowStride, -1);
            change(P + size_t(y + 2 * r) * rowStride, 1);
        }
        std::fill(super, super + kSuperBins, uint16_t(0));
        for (int c = 0; c < d; ++c)
            addCounts<kSuperBins>(super, superBase + size_t(c) * kSuperBins);
        std::fill(midAt, midAt + kSuperBins, -d - 1);
        std::fill(fineAt.begin(), fineAt.end(), -d - 1);
        // Brings the window sum of a segment (column c's copy at base + c x
        // 32) up to window x, from where it was last.
        // A segment whose bins hold at most 255 samples in all (small: the
        // samples the tier above counts in its bin) is summed afresh in 8
        // bits.
        // Summing afresh in 8 bits costs about a fifth of a step (two
        // columns widened to 16 bits), so it is taken for a segment more than
        // d / 5 steps behind.
        auto bringUp = [&](Counts32& seg, int& at, const uint8_t* base, int x, unsigned small) {
            if (x - at > 2 * r || (small <= 255 && 5 * (x - at) > d)) {
                if (small <= 255) {
                    __m128i lo = _mm_setzero_si128(), hi = _mm_setzero_si128();
                    for (int c = x; c < x + d; ++c) {
                        const uint8_t* p = base + size_t(c) * 32;
                        lo = _mm_add_epi8(lo, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
                        hi = _mm_add_epi8(hi, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)));
                    }
                    const __m128i z = _mm_setzero_si128();
                    __m128i* a = reinterpret_cast<__m128i*>(seg.n);
                    a[0] = _mm_unpacklo_epi8(lo, z);
                    a[1] = _mm_unpackhi_epi8(lo, z);
                    a[2] = _mm_unpacklo_epi8(hi, z);
                    a[3] = _mm_unpackhi_epi8(hi, z);
                } else {
                    seg = Counts32{};
                    for (int c = x; c < x + d; ++c)
                        addCounts<32>(seg.n, base + size_t(c) * 32);
                }
            } else {
                for (int c = at + 1; c <= x; ++c)
                    addCounts<32>(seg.n, base + size_t(c + 2 * r) * 32, base + size_t(c - 1) * 32);
            }
            at = x;
        };
        uint16_t* o = out + size_t(y) * size_t(W) + size_t(x0);
        for (int x = 0; x < x1 - x0; ++x) {
            if (x > 0)
                addCounts<kSuperBins>(super, superBase + size_t(x + 2 * r) * kSuperBins,
                                      superBase + size_t(x - 1) * kSuperBins);
            unsigned below = 0;
            const int s = rankBin<kSuperBins>(super, k, below);
            Counts32& mid = mids[s];
            bringUp(mid, midAt[s], midBase + size_t(s) * columns * kMidBins, x, super[s]);
            const int m = super[s] <= 255 ? rankBinSmall(mid, k, below) : rankBin<kMidBins>(mid.n, k, below);
            const size_t f = size_t(s) * kMidBins + size_t(m);
            Counts32& fine = fines[f];
            const unsigned inFine = mid.n[m];
            bringUp(fine, fineAt[f], fineBase + f * columns * kFineBins, x, inFine);
            const int level = inFine <= 255 ? rankBinSmall(fine, k, below) : rankBin<kFineBins>(fine.n, k, below);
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
    // The buffer as if it were padded by r alone.
    const U* P = buffer + size_t(pad - r) * rowStride + size_t(pad - r);
    if (r == 1) {
        forRowBands(H, maxThreads, [&](int y0, int y1) { median3Band(P, rowStride, W, y0, y1, out, bp); });
    } else if (r == 2) {
        forRowBands(H, maxThreads, [&](int y0, int y1) { median5Band(P, rowStride, W, y0, y1, out, bp); });
    } else if (sizeof(U) == 2 && r >= kTieredFrom && r <= 127 && levelCount <= kTieredLevels) {
        forTiles(W, H, kTileColumns, kTileRows, maxThreads, bp, [&](int x0, int x1, int y0, int y1) {
            medianTieredTile(reinterpret_cast<const uint16_t*>(P), rowStride, W, r, x0, x1, y0, y1,
                             reinterpret_cast<uint16_t*>(out), bp);
        });
    } else if (sizeof(U) == 1 && r <= 127) {
        forRowBands(H, maxThreads, [&](int y0, int y1) {
            median8Band(reinterpret_cast<const uint8_t*>(P), rowStride, W, r, y0, y1, reinterpret_cast<uint8_t*>(out),
                        bp);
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
