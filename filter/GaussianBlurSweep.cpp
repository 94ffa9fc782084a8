// The strip sweep: one axis of the blur over a channel, strip by strip,
// with the result written transposed.
//
// A strip is one tile column of the source: up to 64 lines side by side,
// stored as rows of 64 floats. Before the box passes, its tiles are sorted
// by what the tile store already knows (uniform or not), without reading
// samples:
//   U0  the tile is uniform, and part of a run of one value;
//   U1  U0 eroded by the tiles all passes reach: every pass sees only the
//       run's value there, so the output is that value and is not computed;
//   U2  U1 eroded by one pass's reach: no computed tile row ever reads it,
//       so it is not even filled.
// Rows of U0 tiles outside U2 are filled with the value instead of being
// read; U1 tile rows come out as shared uniform tiles.

#include "filter/BlurBuffers.h"
#include "datastorage/Tile.h"
#include "filter/GaussianBlur.h"

#include "datastorage/ChannelTransfer.h"

#include "kernel/JobsPool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Vorla {

using DataStorage::Tile;

using DataStorage::DataChannel;
using DataStorage::ProgressData;

namespace {

constexpr float kSame = 1e-6f;
constexpr int32_t kRowBytes = Tile::Side * sizeof(float);
// The thread count of a strip's channel copies: the calling thread alone.
constexpr uint32_t kOwnThread = 1;
// From this many bytes of destination, a sweep writes whole tiles with
// stores that bypass the caches: nothing reads them again soon enough to
// find them there, and the lines are not first read in for writing (a
// third of the sweep's memory traffic).
constexpr size_t kStreamBytes = size_t(32) << 20;

inline int32_t floorTileIndex(int32_t v) { return Tile::indexOf(v); }
inline int32_t ceilTileIndex(int32_t v) { return Tile::indexOf(v + Tile::Mask); }
inline int32_t roundUp4(int32_t v) { return ((v - 1) / 4) * 4 + 4; }

// Fills rows [row0, row1) of a strip buffer (rows 64 floats) for width lanes.
void fillRows(float* buffer, int32_t row0, int32_t row1, int32_t width, float value)
{
    for (int32_t k = row0; k < row1; ++k)
        std::fill_n(buffer + size_t(k) * Tile::Side, width, value);
}

// The tile's uniform float value, when it has one.
bool uniformTile(const DataChannel& channel, int32_t tx, int32_t ty, float* value)
{
    if (tx < 0 || ty < 0 || tx >= channel.tilesX || ty >= channel.tilesY)
        return false;
    const int n = ty * channel.tilesX + tx;
    if (!channel.isTileUniform(n))
        return false;
    channel.tileUniformValue(n, value);
    return true;
}

} // namespace

void GaussianBlur::erodeTileMarks(uint8_t* dst, const uint8_t* src, int32_t count, int32_t n)
{
    // Distance to the nearest unmarked position, from both sides.
    int32_t sinceUnmarked = n + 1;
    for (int32_t i = 0; i < count; ++i) {
        sinceUnmarked = src[i] ? sinceUnmarked + 1 : 0;
        dst[i] = sinceUnmarked > n ? 1 : 0;
    }
    int32_t untilUnmarked = n + 1;
    for (int32_t i = count - 1; i >= 0; --i) {
        untilUnmarked = src[i] ? untilUnmarked + 1 : 0;
        if (untilUnmarked <= n)
            dst[i] = 0;
    }
}

void GaussianBlur::loadRows(const DataChannel& src, const DataChannel* srcWeight, BlurBuffers& buffers,
                            const IRect& rect, size_t offset)
{
    if (rect.isEmpty())
        return;
    // Strips are what the sweep spreads over the pool: each strip's copies
    // run on its own thread (kOwnThread).
    float* a = buffers.a.data() + offset;
    DataStorage::getData(src, rect, a, kRowBytes, kOwnThread);
    if (!srcWeight)
        return;
    float* b = buffers.b.data() + offset;
    DataStorage::getData(*srcWeight, rect, b, kRowBytes, kOwnThread);
    for (int32_t k = 0; k < rect.height(); ++k) {
        float* av = a + size_t(k) * Tile::Side;
        const float* bv = b + size_t(k) * Tile::Side;
        for (int32_t c = 0; c < rect.width(); ++c)
            av[c] *= bv[c];
    }
}

namespace {

// The first half of loadStrip: the strip's uniform marks and values, from
// what the tile store knows. Returns whether any tile is marked (U0).
bool markStrip(const DataChannel& src, const DataChannel* srcWeight, BlurBuffers& buffers,
               const GaussianBlur::Axis& axis, int32_t tileX, int32_t ty0, int32_t ty1)
{
    const int32_t tiles = ty1 - ty0;
    uint8_t* u0 = buffers.uniformMarks.data();
    uint8_t* u1 = buffers.allPassMarks.data();
    uint8_t* u2 = buffers.innerMarks.data();
    float* values = buffers.values.data();

    // Candidates and their runs, top to bottom.
    bool any = false;
    for (int32_t k = 0; k < tiles; ++k) {
        const int32_t ty = ty0 + k;
        float v = 0.0f;
        bool candidate;
        if (!srcWeight) {
            candidate = uniformTile(src, tileX, ty, &v);
        } else {
            float w = 0.0f;
            candidate = uniformTile(*srcWeight, tileX, ty, &w);
            if (candidate && w != 0.0f) {
                candidate = uniformTile(src, tileX, ty, &v);
                v *= w;
            }
        }
        u0[k] = 0;
        if (candidate && (k == 0 || !u0[k - 1] || std::fabs(v - values[k - 1]) <= kSame)) {
            u0[k] = 1;
            values[k] = v;
            any = true;
        }
    }

    if (!any) {
        std::fill_n(u1, tiles, uint8_t(0));
        std::fill_n(u2, tiles, uint8_t(0));
        return false;
    }
    GaussianBlur::erodeTileMarks(u1, u0, tiles, axis.allPassReach);
    GaussianBlur::erodeTileMarks(u2, u1, tiles, axis.onePassReach);
    return true;
}

// The second half, for tile row k: filled with its run's value (U0), read,
// or left alone (U2).
void loadStripRows(const DataChannel& src, const DataChannel* srcWeight, BlurBuffers& buffers, int32_t k,
                   const IRect& strip)
{
    const int32_t row0 = Tile::Side * k;
    const int32_t row1 = std::min(row0 + Tile::Side, strip.height());
    if (buffers.innerMarks[size_t(k)])
        return;
    if (buffers.uniformMarks[size_t(k)])
        fillRows(buffers.a.data(), row0, row1, strip.width(), buffers.values[size_t(k)]);
    else
        GaussianBlur::loadRows(src, srcWeight, buffers, IRect(strip.x0, strip.y0 + row0, strip.x1, strip.y0 + row1),
                               size_t(row0) * Tile::Side);
}

} // namespace

void GaussianBlur::loadStrip(const DataChannel& src, const DataChannel* srcWeight, BlurBuffers& buffers,
                             const Axis& axis, int32_t tileX, int32_t ty0, int32_t ty1, const IRect& strip)
{
    if (!markStrip(src, srcWeight, buffers, axis, tileX, ty0, ty1)) {
        loadRows(src, srcWeight, buffers, strip, 0);
        return;
    }
    for (int32_t k = 0; k < ty1 - ty0; ++k)
        loadStripRows(src, srcWeight, buffers, k, strip);
}

void GaussianBlur::normalizedBlur(DataChannel& dst, const DataChannel* dstWeight, BlurBuffers& buffers,
                                  const IRect& rect, size_t offset, int32_t stride, bool clamp)
{
    if (rect.isEmpty())
        return;
    float* b = buffers.b.data() + offset;
    const unsigned rowBytes = unsigned(stride) * sizeof(float);
    if (dstWeight) {
        float* a = buffers.a.data() + offset;
        DataStorage::getData(*dstWeight, rect, a, rowBytes, kOwnThread);
        for (int32_t k = 0; k < rect.height(); ++k) {
            float* bv = b + size_t(k) * stride;
            const float* av = a + size_t(k) * stride;
            for (int32_t c = 0; c < rect.width(); ++c)
                if (std::fabs(av[c]) > kSame)
                    bv[c] /= av[c];
        }
    }
    if (clamp) {
        for (int32_t k = 0; k < rect.height(); ++k) {
            float* bv = b + size_t(k) * stride;
            for (int32_t c = 0; c < rect.width(); ++c)
                bv[c] = std::min(std::max(bv[c], 0.0f), 1.0f);
        }
    }
    DataStorage::setData(dst, rect, b, rowBytes, kOwnThread);
}

namespace {

// The tile (tx, ty) of dst, written whole from B (rows stride floats apart,
// clamped when asked) with streaming stores. False when the tile cannot be
// written (the caller copies it the ordinary way then).
bool streamTile(DataChannel& dst, int32_t tx, int32_t ty, const float* b, int32_t stride, bool clamp)
{
#if defined(__SSE2__)
    DataChannel::TileReadWrite cursor(&dst, -1, 1);
    cursor.switchToForOverwrite(tx, ty);
    auto* t = reinterpret_cast<float*>(cursor.data());
    if (!t || (reinterpret_cast<uintptr_t>(t) & 15) != 0)
        return false;
    const __m128 lo = _mm_setzero_ps(), hi = _mm_set1_ps(1.0f);
    for (int32_t y = 0; y < Tile::Side; ++y) {
        const float* in = b + size_t(y) * size_t(stride);
        float* out = t + size_t(y) * Tile::Side;
        for (int32_t c = 0; c < Tile::Side; c += 4) {
            __m128 v = _mm_loadu_ps(in + c);
            if (clamp)   // as std::min(std::max(v, 0), 1): a NaN stays
                v = _mm_min_ps(hi, _mm_max_ps(lo, v));
            _mm_stream_ps(out + c, v);
        }
    }
    // Ordered before the tile's release (its uniform check, other threads).
    _mm_sfence();
    return true;
#else
    (void)dst, (void)tx, (void)ty, (void)b, (void)stride, (void)clamp;
    return false;
#endif
}

// Tile row k of a finished strip (buffer B, transposed with stride) into
// dst: storeStrip's work for one block, which the three passes side by
// side also store one at a time.
void storeStripBlock(DataChannel& dst, const DataChannel* dstWeight, BlurBuffers& buffers, int32_t tileX,
                     int32_t ty0, int32_t k, const IRect& strip, const IRect& target, IPoint offset, int32_t stride,
                     bool clamp, bool stream)
{
    // Strip line j lands on destination row 64 x (tileX + offset.y) + j;
    // strip position p of tile row k on column 64 x (ty0 + k + offset.x) + p - 64k.
    const int32_t dty = tileX + offset.y;
    const int32_t dtx = ty0 + k + offset.x;
    const int32_t positions = std::min(Tile::Side, strip.height() - Tile::Side * k);
    const IRect area(Tile::Side * dtx, Tile::Side * dty, Tile::Side * dtx + positions,
                     Tile::Side * dty + strip.width());
    const IRect part = area.intersected(target);
    if (part.isEmpty())
        return;
    const size_t at = size_t(part.y0 - Tile::Side * dty) * size_t(stride) +
                      size_t(Tile::Side * k + part.x0 - Tile::Side * dtx);

    if (!buffers.allPassMarks[size_t(k)]) {
        if (stream && !dstWeight && part == area && positions == Tile::Side && strip.width() == Tile::Side &&
            streamTile(dst, dtx, dty, buffers.b.data() + at, stride, clamp))
            return;
        GaussianBlur::normalizedBlur(dst, dstWeight, buffers, part, at, stride, clamp);
        return;
    }

    float v = buffers.values[size_t(k)];
    if (dstWeight) {
        float w = 0.0f;
        if (!uniformTile(*dstWeight, dtx, dty, &w)) {
            // The weight varies: divide per sample.
            float* b = buffers.b.data() + at;
            for (int32_t y = 0; y < part.height(); ++y)
                std::fill_n(b + size_t(y) * stride, part.width(), v);
            GaussianBlur::normalizedBlur(dst, dstWeight, buffers, part, at, stride, clamp);
            return;
        }
        if (std::fabs(w) > kSame)
            v /= w;
    }
    if (clamp)
        v = std::min(std::max(v, 0.0f), 1.0f);
    const int n = dty * dst.tilesX + dtx;
    if (dtx < dst.tilesX && dty < dst.tilesY && part == dst.tileRect(n))
        dst.setTileUniform(n, &v);
    else
        dst.fillRect(part, &v);
}

} // namespace

void GaussianBlur::storeStrip(DataChannel& dst, const DataChannel* dstWeight, BlurBuffers& buffers, int32_t tileX,
                              int32_t ty0, int32_t ty1, const IRect& strip, const IRect& dstRect, IPoint offset,
                              int32_t stride, bool clamp, bool stream)
{
    const IRect target = dstRect.intersected(dst.size.rect());
    for (int32_t k = 0; k < ty1 - ty0; ++k)
        storeStripBlock(dst, dstWeight, buffers, tileX, ty0, k, strip, target, offset, stride, clamp, stream);
}

bool GaussianBlur::applyTiles(const DataChannel& src, DataChannel& dst, const DataChannel* srcWeight,
                              const DataChannel* dstWeight, const Axis& axis, BlurBuffers& buffers,
                              const IRect& srcRect, const IRect& dstRect, const IRect& bounds, IPoint offset,
                              ProgressData* progress, bool clamp)
{
    if (progress && progress->isCancelled())
        return false;
    const IRect area = srcRect.intersected(bounds);
    if (area.isEmpty() || dstRect.isEmpty())
        return true;

    const int32_t tx0 = floorTileIndex(area.x0);
    const int32_t ty0 = floorTileIndex(area.y0);
    const int32_t tx1 = std::max(ceilTileIndex(area.x1), tx0 + 1);
    const int32_t ty1 = std::max(ceilTileIndex(area.y1), ty0 + 1);
    // The transposed rows are one cache line longer than they need: rows a
    // power of two apart would all fall into the same cache sets, and the
    // last pass stores into 64 of them at a time.
    const int32_t stride = roundUp4(bounds.height()) + Tile::Side / 4;
    // Strip rows start at 64 x ty0 (bounds start at a tile corner); the
    // strip is count rows long and lands with the stride of the bounds.
    const int32_t r0 = std::max(Tile::Side * ty0, bounds.y0);
    const int32_t r1 = std::min(Tile::Side * ty1, bounds.y1);
    const int32_t count = r1 - r0;
    buffers.reserve(std::max(stride, roundUp4(count)), ty1 - ty0);

    const int32_t passes = axis.passes;
    if (progress)
        progress->setTotal((tx1 - tx0) * (ty1 - ty0) * passes);
    const LinePass linePass = cpuHasSse() ? &GaussianBlur::blurLinesSse : &GaussianBlur::blurLinesPlain;

    // Block k of one pass from in to out (the last pass transposed): uniform
    // runs are filled or skipped, and the running sums start at the pass's
    // first computed block. False when cancelled.
    auto passBlock = [&](const BlurBuffers& buf, const float* in, float* out, float* sums, bool& started,
                         int32_t k, int32_t width, bool last) {
        if (buf.allPassMarks[size_t(k)]) {
            if (!last && !buf.innerMarks[size_t(k)])
                fillRows(out, Tile::Side * k, std::min(Tile::Side * k + Tile::Side, count), width,
                         buf.values[size_t(k)]);
        } else {
            if (!started) {
                startSums(in, sums, axis, Tile::Side * k, count, Tile::Side, Tile::Side);
                started = true;
            }
            linePass(in, out, sums, axis, k, count, width, Tile::Side, last ? stride : Tile::Side, last);
        }
        if (progress) {
            if (progress->isCancelled())
                return false;
            progress->increment();
        }
        return true;
    };

    // Three passes run side by side along the strip, each lag blocks behind
    // the one before, so that the blocks in work stay in the processor's
    // caches instead of each pass streaming the whole strip through memory:
    // A -> C -> A -> B (transposed). Every pass computes exactly what it
    // computes on its own, in the same order. The lag covers a pass's reach
    // ahead into its input (radius positions) and, for the middle pass
    // writing back into A, the first pass's reach behind (radius + 1).
    //
    // Unweighted, the strip's rows also come in and go out block by block
    // (blockwise): a block is read into A just before the first pass reaches
    // it and stored as soon as the last pass has written it. Read whole
    // first and stored whole last, a strip's buffers (a megabyte each for
    // 4096 rows) went through memory twice more, which is what eight
    // threads wait on. The weighted loads and stores use A and B as scratch
    // for the weights, so they keep to whole strips. A strip that has
    // stored a block when the blur is cancelled runs to its end (no strip is
    // stored in part).
    const int32_t lag = 1 + (axis.radius + 1 + Tile::Side - 1) / Tile::Side;
    const int32_t ahead = (axis.radius + Tile::Side - 1) / Tile::Side;
    const int32_t tiles = ty1 - ty0;
    const IRect target = dstRect.intersected(dst.size.rect());
    const bool blockwise = !srcWeight && !dstWeight;
    const bool stream = size_t(target.width()) * size_t(target.height()) * sizeof(float) >= kStreamBytes;
    auto threePasses = [&](BlurBuffers& buf, int32_t width, int32_t tx, const IRect& strip) {
        BlurBuffers::growScratch(buf.c, buf.a.size());
        const float* in[3] = {buf.a.data(), buf.c.data(), buf.a.data()};
        float* out[3] = {buf.c.data(), buf.a.data(), buf.b.data()};
        alignas(16) float sums[3][Tile::Side];
        bool started[3] = {false, false, false};
        int32_t loaded = 0;
        bool storing = false;
        bool cancel = false;
        for (int32_t step = 0; step < tiles + 2 * lag; ++step) {
            if (blockwise)
                for (; loaded < std::min(tiles, step + ahead + 1); ++loaded)
                    loadStripRows(src, srcWeight, buf, loaded, strip);
            for (int32_t p = 0; p < 3; ++p) {
                const int32_t k = step - p * lag;
                if (k >= 0 && k < tiles && !passBlock(buf, in[p], out[p], sums[p], started[p], k, width, p == 2)) {
                    if (!storing)
                        return false;
                    cancel = true;
                }
            }
            const int32_t done = step - 2 * lag;
            if (blockwise && done >= 0 && done < tiles) {
                storeStripBlock(dst, dstWeight, buf, tx, ty0, done, strip, target, offset, stride, clamp, stream);
                storing = true;
            }
        }
        return !cancel;
    };

    // Any other number of passes, one after the other; the last pass writes
    // B after an odd number of passes, A otherwise, so A and B swap then.
    auto passesInTurn = [&](BlurBuffers& buf, int32_t width) {
        for (int32_t p = 0; p < passes; ++p) {
            const float* in = (p & 1) ? buf.b.data() : buf.a.data();
            float* out = (p & 1) ? buf.a.data() : buf.b.data();
            bool started = false;
            for (int32_t k = 0; k < tiles; ++k)
                if (!passBlock(buf, in, out, buf.sums.data(), started, k, width, p == passes - 1))
                    return false;
        }
        if ((passes & 1) == 0)
            std::swap(buf.a, buf.b);
        return true;
    };

    // One strip, start to end, with the work space of the thread running it.
    auto runStrip = [&](BlurBuffers& buf, int32_t tx) {
        const int32_t c0 = std::max(Tile::Side * tx, bounds.x0);
        const int32_t c1 = std::min(Tile::Side * tx + Tile::Side, bounds.x1);
        const int32_t width = c1 - c0;
        if (width <= 0)
            return true;
        const IRect strip(c0, r0, c1, r1);
        if (passes == 3 && blockwise) {
            markStrip(src, srcWeight, buf, axis, tx, ty0, ty1);
            return threePasses(buf, width, tx, strip);
        }
        loadStrip(src, srcWeight, buf, axis, tx, ty0, ty1, strip);
        if (!(passes == 3 ? threePasses(buf, width, tx, strip) : passesInTurn(buf, width)))
            return false;
        storeStrip(dst, dstWeight, buf, tx, ty0, ty1, strip, dstRect, offset, stride, clamp, stream);
        return true;
    };

    // Strips are independent (each writes tiles of its own), so they are
    // spread over the pool: each thread takes the next strip as it comes
    // free, with a work space of its own (the calling thread uses the
    // caller's, the others their thread's, kept from one blur to the next).
    // One job per worker wanted; the calling thread takes strips only until
    // every job has started. A pool as wide as the CPUs binds each worker to
    // a CPU of its own, and the calling thread is not bound: running strips
    // beside a full set of workers, it shared one worker's CPU while the CPU
    // of the worker left without a job stayed idle (in most sweeps, for the
    // whole sweep). Until the workers come, it keeps the strips moving.
    const uint32_t threads = std::min<uint32_t>(JobsPool::maxThreads(), uint32_t(tx1 - tx0));
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int32_t> next(tx0);
    std::atomic<bool> stopped(false);
    std::atomic<uint32_t> started(0);
    auto runStrips = [&](BlurBuffers& buf, bool untilStarted) {
        for (;;) {
            if (untilStarted && started.load(std::memory_order_relaxed) == threads)
                return;
            const int32_t tx = next.fetch_add(1, std::memory_order_relaxed);
            if (tx >= tx1 || stopped.load(std::memory_order_relaxed))
                return;
            if (!runStrip(buf, tx)) {
                stopped = true;
                return;
            }
        }
    };
    if (threads <= 1) {
        runStrips(buffers, false);
    } else {
        JobsPool& pool = JobsPool::instance();
        const int group = pool.enqueueRange(
            [&](uint64_t, uint64_t) {
                started.fetch_add(1, std::memory_order_relaxed);
                if (std::this_thread::get_id() == caller)
                    runStrips(buffers, false);
                else
                    runStrips(BlurBuffers::ofThread(std::max(stride, roundUp4(count)), ty1 - ty0), false);
            },
            0, threads, 1);
        try {
            runStrips(buffers, true);
        } catch (...) {
            pool.recordException(group);
        }
        // Rethrows the first exception of any thread once every job is done.
        pool.waitGroup(group);
    }
    if (stopped)
        return false;
    return true;
}

} // namespace Vorla
