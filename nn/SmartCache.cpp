/*
 * Runs a network over an image tile by tile, so that a request computes just the tiles near it
 * that are not done yet. The constructor lays out the overlapping grid, StartTileProcess walks the
 * part under a rectangle, and blendTile fades a tile's edges so that neighbours add up. Two atomic
 * flags tie passes to shutdown: a pass holds m_busy while it runs and looks at m_alive before each
 * tile, and stopAndWait clears m_alive and waits for m_busy. One pass at a time may use an object.
 */
#include "nn/SmartCache.h"

#include <QtGlobal>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <thread>

#include "datastorage/ProgressData.h"
#include "nn/BlendWeights.h"

namespace Vorla {

SmartCache::SmartCache() = default;

SmartCache::SmartCache(int32_t width, int32_t height, int32_t tileSize, int32_t overlap, int32_t gridFlag)
    : m_tileSize(tileSize),
      m_overlap(overlap),
      m_step(tileSize - overlap),
      m_weights(NN::blendWeights(overlap)),
      m_image(0, 0, width, height),
      m_gridFlag(gridFlag)
{
    // The smallest count of steps that covers the extent less one overlap.
    auto count = [&](int32_t extent) {
        // Width 1000 with tiles of 256 and an overlap of 32 has step 224: (1000 + 224 - 32 - 1) /
        // 224 = 5 columns, the last starting at 896. The fourth ends at 928, inside the image, so
        // its right-hand overlap is complete.
        int32_t n = (extent + m_step - m_overlap - 1) / m_step;
        if (extent - m_step * (n - 1) <= m_overlap)
            --n;
        return std::max(n, 1);
    };
    m_columns = count(width);
    m_rows = count(height);

    m_tiles.resize(static_cast<size_t>(m_columns) * m_rows);
    for (int32_t r = 0; r < m_rows; ++r) {
        for (int32_t c = 0; c < m_columns; ++c) {
            TileInfo& t = m_tiles[static_cast<size_t>(r) * m_columns + c];
            t.tile = Detail::RectT<int>(c * m_step, r * m_step, c * m_step + m_tileSize, r * m_step + m_tileSize);
            t.set = t.tile.intersected(m_image);
            t.done = 0;
        }
    }
    // The last column and row see T real pixels wherever the image allows;
    // their set rectangles stay on the regular grid.
    if (m_gridFlag == 0) {
        for (int32_t r = 0; r < m_rows; ++r) {
            TileInfo& t = m_tiles[static_cast<size_t>(r) * m_columns + (m_columns - 1)];
            // For that width the last tile moves from 896..1152 to 744..1000, while set stays
            // 896..1000. An image narrower than a tile gets a negative start: 200 - 256 = -56.
            t.tile.x0 = width - m_tileSize;
            t.tile.x1 = width;
        }
        for (int32_t c = 0; c < m_columns; ++c) {
            TileInfo& t = m_tiles[static_cast<size_t>(m_rows - 1) * m_columns + c];
            t.tile.y0 = height - m_tileSize;
            t.tile.y1 = height;
        }
    }
}

SmartCache::~SmartCache()
{
    stopAndWait();
}

void SmartCache::stopAndWait()
{
    // Cleared before the wait, so that a running pass stops at its next tile instead of going
    // through the rest. The wait can still last as long as the tile in progress. Nothing here sets
    // the flag back to 1.
    m_alive.store(0);
    while (m_busy.load() != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// Each atomic is exchanged by separate loads and stores, so the whole is not one atomic step: no
// pass may be running on either object.
void SmartCache::swapState(SmartCache& other) noexcept
{
    if (this == &other)
        return;
    auto swapAtomic = [](std::atomic<uint8_t>& a, std::atomic<uint8_t>& b) {
        const uint8_t t = a.load();
        a.store(b.load());
        b.store(t);
    };
    swapAtomic(m_alive, other.m_alive);
    std::swap(m_tileSize, other.m_tileSize);
    std::swap(m_overlap, other.m_overlap);
    std::swap(m_step, other.m_step);
    std::swap(m_columns, other.m_columns);
    std::swap(m_rows, other.m_rows);
    m_weights.swap(other.m_weights);
    swapAtomic(m_busy, other.m_busy);
    std::swap(m_image, other.m_image);
    std::swap(m_gridFlag, other.m_gridFlag);
    m_tiles.swap(other.m_tiles);
}

namespace {

// Clears the busy flag on every way out of a pass.
class BusyGuard {
public:
    explicit BusyGuard(std::atomic<uint8_t>& flag) : m_flag(flag)
    {
        const uint8_t was = m_flag.exchange(1);
        assert(was == 0 && "two passes over one tile cache at once");
        (void)was;
    }
    ~BusyGuard() { m_flag.store(0); }
    // A copy's destructor would clear the flag while the pass still runs.
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    std::atomic<uint8_t>& m_flag;
};

} // namespace

bool SmartCache::StartTileProcess(const DataStorage::PixelPlane& source, const Detail::RectT<int>& rect,
                                  DataStorage::BaseProgressData* progress, QString* errorText)
{
    BusyGuard busy(m_busy);

    // An empty request, or one wholly outside the image, visits nothing.
    int32_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    const Detail::RectT<int> clipped = rect.intersected(m_image);
    if (!rect.isEmpty() && !clipped.isEmpty() && m_step > 0) {
        // Include the neighbour whose overlap reaches the rectangle.
        c0 = clipped.x0 / m_step;
        // With step 224 and overlap 32, x = 230 lies in column 1 by division, but its remainder 6
        // is within the overlap, so column 0 is needed too. For x = 300 the remainder is 76 and
        // column 1 is enough.
        if (clipped.x0 % m_step <= m_overlap)
            --c0;
        c0 = std::max(c0, 0);
        c1 = std::min(clipped.x1 / m_step + 1, m_columns);
        r0 = clipped.y0 / m_step;
        if (clipped.y0 % m_step <= m_overlap)
            --r0;
        r0 = std::max(r0, 0);
        r1 = std::min(clipped.y1 / m_step + 1, m_rows);
    }

    qDebug("StartTileProcess [%d,%d, %d,%d] - tiles [%d,%d, %d,%d] from %dx%d, tile_step %d\n", rect.x0, rect.y0,
           rect.x1, rect.y1, c0, r0, c1, r1, m_columns, m_rows, m_step);

    if (progress)
        progress->setTotal((r1 - r0 > 0 && c1 - c0 > 0) ? (r1 - r0) * (c1 - c0) : 0);

    bool failed = false;
    for (int32_t r = r0; r < r1; ++r) {
        for (int32_t c = c0; c < c1; ++c) {
            if (m_alive.load() != 1)
                return false;
            TileInfo& t = m_tiles[static_cast<size_t>(r) * m_columns + c];
            if (t.done) {
                qDebug("tile %d:%d - cached\n", c, r);
                if (progress)
                    progress->increment();
                continue;
            }
            if (RunNN(source, t, c, r, errorText)) {
                // Set on success only, so a failed tile is tried again by the next pass over it.
                t.done = 1;
                qDebug("tile %d:%d - got result\n", c, r);
            } else {
                qDebug("tile %d:%d - ERROR\n", c, r);
                // Without a progress record the loop goes on to the remaining tiles; with one, the
                // cancel check below can end it here.
                failed = true;
                if (progress)
                    progress->setCancel();
            }
            if (progress) {
                if (progress->isCancelled())
                    return false;
                progress->increment();
            }
        }
    }
    // A failed tile fails the pass, with or without a progress record.
    return !failed;
}

// Weights the tile in place, then adds it to sum, so the tile's own values are lost. Both buffers
// hold three floats per pixel in rows of T pixels; the set area begins at (dx0, dy0) in tile and
// at (0, 0) in sum.
void SmartCache::blendTile(float* tile, float* sum, const TileInfo& info, int32_t column, int32_t row) const
{
    const int T = m_tileSize;
    const int ov = m_overlap;
    const int dx0 = info.set.x0 - info.tile.x0, dx1 = info.set.x1 - info.tile.x0;
    const int dy0 = info.set.y0 - info.tile.y0, dy1 = info.set.y1 - info.tile.y0;
    const float* w = m_weights.data();

    auto scaleRow = [&](int y, float f) {
        float* p = tile + (static_cast<size_t>(y) * T + dx0) * 3;
        for (int x = dx0; x < dx1; ++x, p += 3) {
            p[0] *= f;
            p[1] *= f;
            p[2] *= f;
        }
    };
    auto scaleColumn = [&](int x, float f) {
        for (int y = dy0; y < dy1; ++y) {
            float* p = tile + (static_cast<size_t>(y) * T + x) * 3;
            p[0] *= f;
            p[1] *= f;
            p[2] *= f;
        }
    };
    // At the same image pixel one tile is scaled by w[i] and its neighbour by 1 - w[i], which add
    // up to 1. In corners the row and column factors multiply. Sides on the grid's outer border
    // have no partner and keep full weight.
    if (row > 0)
        for (int i = 0; i < ov; ++i)
            scaleRow(dy0 + i, w[i]);
    if (row != m_rows - 1)
        for (int i = 0; i < ov; ++i)
            scaleRow(dy1 - ov + i, 1.0f - w[i]);
    if (column > 0)
        for (int i = 0; i < ov; ++i)
            scaleColumn(dx0 + i, w[i]);
    if (column != m_columns - 1)
        for (int i = 0; i < ov; ++i)
            scaleColumn(dx1 - ov + i, 1.0f - w[i]);

    const int sw = info.set.width(), sh = info.set.height();
    for (int y = 0; y < sh; ++y) {
        float* s = sum + static_cast<size_t>(y) * T * 3;
        const float* t = tile + (static_cast<size_t>(y + dy0) * T + dx0) * 3;
        for (int i = 0; i < sw * 3; ++i) {
            const float v = s[i] + t[i];
            // Clamped after each addition, so a sum such as 0.7 + 0.4 is stored as 1.
            s[i] = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        }
    }
}

} // namespace Vorla
