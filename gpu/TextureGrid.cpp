/*
 * Shows one pyramid level as a window of square texture tiles, converting only tiles that are
 * waiting and, once a pass has proved slow, only a limited number per paint. reload or invalidate
 * marks tiles as waiting, bindSource attaches the shared entry that converts pixels for the
 * display, and update lays out the window and uploads. That order matters: bindSource acts only on
 * a pending reload, and update needs a valid entry. m_pending points into m_nodes, so it is
 * cleared whenever the nodes are replaced. The last functions fill repeating pattern textures.
 */
#include "gpu/TextureGrid.h"

#include "datastorage/ChannelId.h"
#include "datastorage/DataPyramid.h"
#include "datastorage/Fill.h"
#include "gpu/DisplayConversion.h"
#include "gpu/TextureFormat.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Vorla {
namespace GPU {

using Entry = cTextureGrid::sCacheEntry;
using DataStorage::ChannelMask_Color;

namespace {

// One thirtieth of a second in clock ticks (microseconds): the conversion
// time a paint may spend.
constexpr int64_t kFrameTicks = 33333;
// Limits for the tiles converted in one paint: the lower one keeps a slow machine making progress,
// the upper one keeps a very fast measurement from inflating the budget.
constexpr int32_t kMaxBudget = 500;
constexpr int32_t kMinBudget = 5;
// Texture objects a scroll keeps for the tiles it uncovers.
constexpr int32_t kMaxSpares = 256;
// The texture format of the tiles of an entry that cannot be shown.
constexpr int32_t kUnsupportedTileFormat = 1;

// ---------------------------------------------------------------- the clock

std::atomic<cTextureGrid::ClockFunction> g_clock{nullptr};

// All time measurements go through here, so a test clock can steer the budget.
int64_t now()
{
    const cTextureGrid::ClockFunction clock = g_clock.load(std::memory_order_relaxed);
    return clock ? clock() : cTextureGrid::monotonicMicroseconds();
}

// ---------------------------------------------------------------- the entry cache

// Every grid that shows one pyramid with one channel selection shares one
// entry, so the transform is made once and one display copy serves them
// all. Made on first use; the exit handler releases every entry, after
// which the cache is gone for good.
struct EntryCache {
    std::vector<Entry::ptr_t> entries;
};

// The pointer is null both before first use and after exit; g_cacheGone tells the two apart, so
// that a late caller does not make a second cache.
std::atomic<EntryCache*> g_cache{nullptr};
std::atomic<bool> g_cacheGone{false};

QMutex& cacheMutex()
{
    static QMutex mutex;
    return mutex;
}

void releaseCacheAtExit()
{
    EntryCache* cache = nullptr;
    {
        QMutexLocker lock(&cacheMutex());
        cache = g_cache.exchange(nullptr);
        g_cacheGone = true;
    }
    // Deleted after the lock is released, so that destroying the entries does not run under the
    // mutex.
    delete cache;
}

// The cache, made on first use; null once the exit handler ran.
EntryCache* entryCache()
{
    if (EntryCache* cache = g_cache.load(std::memory_order_acquire))
        return cache;
    QMutexLocker lock(&cacheMutex());
    // Checked again under the lock, because another thread may have made the cache since the test
    // above.
    if (!g_cache.load() && !g_cacheGone.load()) {
        // The mutex above is made first, so it outlives the handler.
        g_cache = new EntryCache();
        std::atexit(&releaseCacheAtExit);
    }
    return g_cache.load();
}

// ---------------------------------------------------------------- channel classes

int bitCount(uint32_t v) { return __builtin_popcount(v); }

// The colour family a channel mask belongs to: 0 none or a mixture, 1 grey,
// 2 RGB, 3 CMYK, 4 Lab, 5 indexed.
int colourClass(uint32_t mask)
{
    // Each test asks whether the mask has no bit outside one family, so part of a family is enough
    // to belong to it. A mask of 0x2 and 0x1000 together fails them all and is a mixture.
    const uint32_t x = mask & ChannelMask_Color;
    if (x == 0)
        return 0;
    if (!(x & 0x1FE2))
        return 2;
    if (!(x & 0x11FE))
        return 4;
    if (!(x & 0x1E1E))
        return 3;
    if (x == 0x2)
        return 1;
    if (x == 0x1000)
        return 5;
    return 0;
}

int floorLog2Capped(int32_t size, int cap)
{
    // Returns the power of two itself, not its exponent: size 100 with cap 128 gives 64, 500 gives
    // 128, and sizes below 2 give 1.
    int cell = 1;
    while (cell < cap && size >= cell * 2)
        cell *= 2;
    return cell;
}

// Fills the texels of a locked tile outside its valid width x height by
// repeating the last valid column to the right and then the last valid row
// downwards, so that linear filtering at the tile's edge blends the image
// with itself and a single-colour tile stays single-coloured.
void padTile(uint8_t* pixels, int rowBytes, int rows, int texelBytes, int validWidth, int validHeight)
{
    if (validWidth <= 0 || validHeight <= 0 || texelBytes <= 0)
        return;
    // Columns are counted from the row size, so the whole locked row is filled. With 3 x 2 valid
    // texels in a 4 x 4 tile, column 3 of the first two rows repeats column 2, and rows 2 and 3
    // then copy row 1.
    const int columns = rowBytes / texelBytes;
    if (validWidth < columns)
        for (int y = 0; y < validHeight; ++y) {
            uint8_t* row = pixels + size_t(y) * size_t(rowBytes);
            fillMemoryRect(row + size_t(validWidth) * texelBytes, row + size_t(validWidth - 1) * texelBytes,
                           unsigned(texelBytes), unsigned(columns - validWidth), 1, rowBytes);
        }
    // The last valid row was widened above, so copying it whole also fills the corner.
    const uint8_t* last = pixels + size_t(validHeight - 1) * size_t(rowBytes);
    for (int y = validHeight; y < rows; ++y)
        std::memcpy(pixels + size_t(y) * size_t(rowBytes), last, size_t(rowBytes));
}

} // namespace

// ---------------------------------------------------------------- clock and test hooks

int64_t cTextureGrid::monotonicMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void cTextureGrid::setClockForTesting(ClockFunction clock)
{
    g_clock = clock;
}

std::vector<cTextureGrid::sCacheEntry*> cTextureGrid::cachedEntriesForTesting()
{
    // The pointers are not owned and last only as long as their entries; the list is empty while
    // there is no cache.
    std::vector<sCacheEntry*> out;
    if (EntryCache* cache = g_cache.load())
        for (const Entry::ptr_t& e : cache->entries)
            out.push_back(e.get());
    return out;
}

// ---------------------------------------------------------------- binding

cTextureGrid::cTextureGrid() = default;

cTextureGrid::~cTextureGrid()
{
    releaseEntry();
}

// The held entry leaves the cache when only the cache and this grid hold
// it. After the exit handler released the cache the grid only lets go of
// its own reference.
void cTextureGrid::releaseEntry()
{
    if (!m_entry)
        return;
    // The two references are the cache's and m_entry. With more, another grid still uses the entry
    // and it stays listed; the last grid to leave removes it.
    if (m_entry->useCount() <= 2)
        if (EntryCache* cache = g_cache.load()) {
            auto& list = cache->entries;
            const auto it = std::find(list.begin(), list.end(), m_entry);
            if (it != list.end())
                list.erase(it);
        }
    m_entry.reset();
}

bool cTextureGrid::bindSource(DataStorage::DataPyramid* pyramid, uint32_t channelMask,
                              const CMM::cProfile::ptr_t& monitorProfile)
{
    // Plain repaints end here. A changed pyramid, channel mask or monitor profile has no effect
    // until reload or invalidate sets the flag.
    if (!m_reloadPending)
        return isValid();
    EntryCache* cache = entryCache();
    if (!cache)
        return isValid();
    // Cleared only once a cache is at hand, so a failed attempt is repeated at the next call.
    m_reloadPending = 0;

    const uint32_t levelMask =
        pyramid && pyramid->levelCount() > 0 ? pyramid->levels()[0].channelMask(ChannelMask_Color) : 0;
    // A request from the level's own colour family is honoured; one from another family falls back
    // to all of the level's colour channels. On an RGB level a single RGB channel is shown alone,
    // while a CMYK mask shows the full RGB picture.
    const uint32_t mask =
        colourClass(levelMask) == colourClass(channelMask) ? channelMask & ChannelMask_Color : levelMask;
    const bool single = bitCount(mask) == 1;

    Entry::ptr_t found;
    for (const Entry::ptr_t& e : cache->entries)
        if (e->pyramid == pyramid && (e->mask == mask || (single && bitCount(e->mask) == 1))) {
            found = e;
            break;
        }

    if (!found) {
        releaseEntry();
        m_entry = Entry::ptr_t(new Entry(pyramid, mask, monitorProfile));
        cache->entries.push_back(m_entry);
        return isValid();
    }
    if (found != m_entry) {
        // found holds its own reference to the new entry, so letting go of the old one first
        // cannot affect it.
        releaseEntry();
        m_entry = found;
    }
    // Grids reloaded with the same transaction share the work: the first sets the source, and the
    // others find the number already there. Transaction 0 never matches and always sets it.
    if (m_transaction == 0 || m_transaction != m_entry->transaction || mask != m_entry->mask)
        m_entry->setSource(m_transaction, mask, monitorProfile);
    return isValid();
}

int32_t cTextureGrid::kind() const
{
    return m_entry ? m_entry->kind : Entry::KindUnsupported;
}

bool cTextureGrid::isValid() const
{
    // Callers rely on this before they touch the entry or its levels.
    return m_entry && m_entry->pyramid && m_entry->pyramid->levelCount() > 0 &&
           m_entry->kind != Entry::KindUnsupported;
}

bool cTextureGrid::isProfileIndependent() const
{
    // Both codes must be 0. An invalid grid answers false, so a profile change reloads it rather
    // than skipping it.
    return isValid() && m_entry->sourceCode == 0 && m_entry->displayCode == 0;
}

bool cTextureGrid::usesVRAM() const
{
    for (const sNodeInfo& node : m_nodes)
        if (node.texture && node.texture->IsCreated())
            return true;
    return false;
}

// ---------------------------------------------------------------- layout

IRect cTextureGrid::tileRect(int32_t column, int32_t row) const
{
    // In level pixels, cut to the level: with a level one and a half tiles wide, column 1 is half
    // a tile and column 2 is empty.
    const IRect tile(column * kTileSize, row * kTileSize, column * kTileSize + kTileSize, row * kTileSize + kTileSize);
    return tile.intersected(m_levelRect);
}

bool cTextureGrid::sameLayout(const IRect& window, int32_t level, int32_t minMode, int32_t magMode) const
{
    // Scale and position are left out because they change only the quads, never the texels.
    return window == m_tileWindow && level == m_level && minMode == m_minFilterMode && magMode == m_magFilterMode;
}

int32_t cTextureGrid::update(const IRect& window, int32_t level, const DPoint& scale, const DAffineTransform& transform,
                             int32_t minFilterMode, int32_t magFilterMode, bool uniformTest)
{
    if (!isValid() || level < 0 || level >= m_entry->pyramid->levelCount())
        return 0;
    // Must come first: the conversion reads the window, level rectangle and waiting list set up
    // here.
    relayout(window, level, scale, transform, minFilterMode, magFilterMode);
    return convertWithinBudget(uniformTest);
}

void cTextureGrid::relayout(const IRect& window, int32_t level, const DPoint& scale, const DAffineTransform& transform,
                            int32_t minMode, int32_t magMode)
{
    const IRect levelRect = m_entry->pyramid->levels()[size_t(level)].size.rect();
    const IRect bounds = outerPixels(transform.mapRect(DRect(levelRect)));

    if (sameLayout(window, level, minMode, magMode)) {
        // Nothing moved: the quads stay and with them the drawn marks, so tiles already painted
        // are not added to the update region again.
        if (levelRect == m_levelRect && scale == m_scale && bounds == m_screenBounds)
            return;
        m_levelRect = levelRect;
        m_scale = scale;
        m_screenBounds = bounds;
        computeQuads(transform);
        return;
    }
    m_levelRect = levelRect;
    m_screenBounds = bounds;

    // First layout: there is nothing to reuse. The waiting count is set before buildPending, which
    // compares it with the budget.
    if (m_nodes.columns() < 1 || m_nodes.rows() < 1) {
        m_tileWindow = window;
        m_level = level;
        m_scale = scale;
        m_minFilterMode = minMode;
        m_magFilterMode = magMode;
        m_nodes.resize(window.width(), window.height());
        for (sNodeInfo& node : m_nodes)
            node.texture = std::make_unique<GLTexture>();
        computeQuads(transform);
        m_invalidCount = int32_t(m_nodes.size());
        buildPending(0, 0);
        return;
    }
    // Filter modes can be changed on existing textures, so the converted texels stay valid.
    // Textures with min mode 3 keep their own modes.
    if (minMode != m_minFilterMode || magMode != m_magFilterMode) {
        m_minFilterMode = minMode;
        m_magFilterMode = magMode;
        for (sNodeInfo& node : m_nodes)
            if (node.texture && node.texture->minFilterMode != 3) {
                node.texture->SetMinFilterMode(minMode);
                node.texture->SetMagFilterMode(magMode);
            }
        // Only the filters changed, so no tile needs converting. Otherwise the window or level
        // changed as well and is handled below.
        if (window == m_tileWindow && level == m_level) {
            m_scale = scale;
            computeQuads(transform);
            return;
        }
    }
    m_scale = scale;
    // Saved because scrollNodes overwrites m_tileWindow and the scroll distance is needed
    // afterwards.
    const IRect oldWindow = m_tileWindow;
    if (level == m_level && window.overlaps(oldWindow)) {
        scrollNodes(window);
        computeQuads(transform);
        // The distance is old minus new: going from columns 0-3 to 1-4 gives -1, which makes
        // buildPending start at the right edge, where the new column appeared.
        buildPending(oldWindow.x0 - window.x0, oldWindow.y0 - window.y0);
    } else {
        replaceNodes(window, level);
        computeQuads(transform);
        buildPending(0, 0);
    }
}

// A scroll keeps the converted tiles of both windows and recycles the
// textures of the tiles that left the window for those it uncovered.
void cTextureGrid::scrollNodes(const IRect& window)
{
    MatrixDynamic<sNodeInfo> old;
    old.swap(m_nodes);
    m_pending.clear();
    const IRect oldWindow = m_tileWindow;
    m_nodes.resize(window.width(), window.height());
    const int32_t newCount = int32_t(m_nodes.size());
    // The most textures worth recycling; each kept tile lowers it. A 4 x 4 window moved by one
    // column keeps 12 of 16 and leaves 4, just what the new column needs. It can drop below 0 in a
    // large window, and then nothing is recycled.
    int32_t spare = std::min({newCount, int32_t(old.size()), kMaxSpares});

    m_invalidCount = newCount;
    const IRect both = window.intersected(oldWindow);
    for (int32_t r = both.y0; r < both.y1; ++r)
        for (int32_t c = both.x0; c < both.x1; ++c) {
            sNodeInfo& from = old(c - oldWindow.x0, r - oldWindow.y0);
            sNodeInfo& to = m_nodes(c - window.x0, r - window.y0);
            to = std::move(from);
            // A tile still waiting moves along with its texture and stays counted in
            // m_invalidCount.
            if (!(to.flags & NodeConverted))
                continue;
            if (to.texture && to.texture->IsCreated()) {
                --m_invalidCount;
                --spare;
            } else {
                // A converted tile without a GL texture is waiting again.
                to.flags = 0;
            }
        }

    std::vector<std::unique_ptr<GLTexture>> spares;
    for (int32_t r = oldWindow.y0; r < oldWindow.y1; ++r)
        for (int32_t c = oldWindow.x0; c < oldWindow.x1; ++c) {
            if (c >= window.x0 && c < window.x1 && r >= window.y0 && r < window.y1)
                continue;
            sNodeInfo& node = old(c - oldWindow.x0, r - oldWindow.y0);
            if (!node.texture)
                continue;
            if (node.texture->IsCreated() && int32_t(spares.size()) < spare) {
                spares.push_back(std::move(node.texture));
            } else {
                node.flags = 0;
                // Gives up the GL name now; the object itself goes with the old matrix.
                node.texture->ReleaseName();
            }
        }

    if (m_invalidCount > 0) {
        size_t next = 0;
        // Nodes without a texture object take a spare first and a new object only when the spares
        // run out.
        for (sNodeInfo& node : m_nodes) {
            if (!node.texture) {
                if (next < spares.size())
                    node.texture = std::move(spares[next++]);
                else
                    node.texture = std::make_unique<GLTexture>();
            } else if (!node.texture->IsCreated() && next < spares.size()) {
                // The tile has an object but no GL texture, so it trades with a spare; the unused
                // object ends up in spares and is destroyed with them.
                node.texture.swap(spares[next++]);
            }
        }
    }
    m_tileWindow = window;
    // The old nodes and the spares left over go here, with their GL names.
}

// Another level or a window that does not meet the old one: every tile is
// waiting, and the texture objects are handed over in order.
void cTextureGrid::replaceNodes(const IRect& window, int32_t level)
{
    MatrixDynamic<sNodeInfo> old;
    old.swap(m_nodes);
    m_pending.clear();
    m_nodes.resize(window.width(), window.height());
    m_level = level;
    const size_t handed = std::min(m_nodes.size(), old.size());
    for (size_t i = 0; i < handed; ++i) {
        // The old texels are worthless, but uploadTile can write into a texture of matching format
        // instead of creating a new one. The cleared flags make sure it does.
        m_nodes[i].texture = std::move(old[i].texture);
        m_nodes[i].flags = 0;
    }
    for (size_t i = handed; i < old.size(); ++i) {
        old[i].flags = 0;
        if (old[i].texture)
            old[i].texture->ReleaseName();
    }
    for (size_t i = 0; i < m_nodes.size(); ++i)
        if (!m_nodes[i].texture)
            m_nodes[i].texture = std::make_unique<GLTexture>();
    m_tileWindow = window;
    m_invalidCount = int32_t(m_nodes.size());
}

// The viewport quad of every tile: corners mapped and rounded to whole
// pixels, and the pixels they touch.
void cTextureGrid::computeQuads(const DAffineTransform& transform)
{
    for (int32_t j = 0; j < m_nodes.rows(); ++j)
        for (int32_t i = 0; i < m_nodes.columns(); ++i) {
            sNodeInfo& node = m_nodes(i, j);
            // New quads mean the tile must be painted again, so addUpdateRegion has to see it as
            // not drawn.
            node.flags &= ~NodeDrawn;
            const IRect r = tileRect(m_tileWindow.x0 + i, m_tileWindow.y0 + j);
            // The window may reach past the level; the empty screen rectangle keeps such a tile
            // out of the update region.
            if (r.isEmpty()) {
                node.screenRect = IRect();
                node.size = ISize();
                for (FPoint& p : node.corners)
                    p = FPoint();
                continue;
            }
            node.size = ISize(r.width(), r.height());
            // Clockwise from the top left. Neighbouring tiles map and round the same shared
            // points, so no gap opens between them.
            const DPoint points[4] = {DPoint(r.x0, r.y0), DPoint(r.x1, r.y0), DPoint(r.x1, r.y1), DPoint(r.x0, r.y1)};
            double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            for (int k = 0; k < 4; ++k) {
                const DPoint p = transform.map(points[k]);
                const double x = roundHalfAwayWhole(p.x);
                const double y = roundHalfAwayWhole(p.y);
                node.corners[k] = FPoint{float(x), float(y)};
                x0 = k == 0 ? x : std::min(x0, x);
                y0 = k == 0 ? y : std::min(y0, y);
                x1 = k == 0 ? x : std::max(x1, x);
                y1 = k == 0 ? y : std::max(y1, y);
            }
            IRect s = outerPixels(DRect(x0, y0, x1, y1));
            // A tile shrunk to no width or height still covers one pixel, or it would count as
            // empty and never be repainted.
            if (s.x1 == s.x0)
                ++s.x1;
            if (s.y1 == s.y0)
                ++s.y1;
            node.screenRect = s;
        }
}

// The waiting tiles nearest the focus first: the window's centre, or the
// edge a scroll by (dx, dy) tiles uncovered.
void cTextureGrid::buildPending(int32_t dx, int32_t dy)
{
    m_pending.clear();
    // Without a budget, or when the budget covers everything, no list is needed: an empty list
    // sends convertWithinBudget to its full pass.
    if (m_budget < 0 || m_budget >= m_invalidCount)
        return;
    const IRect& w = m_tileWindow;
    // A positive distance uncovers the top or left edge, a negative one the bottom or right.
    // Without a scroll, rows 0 to 4 with end 5 give row 2.
    const int32_t focusRow = dy < 0 ? w.y1 - 1 : dy > 0 ? w.y0 : (w.y0 + w.y1) / 2;
    const int32_t focusColumn = dx < 0 ? w.x1 - 1 : dx > 0 ? w.x0 : (w.x0 + w.x1) / 2;
    for (int32_t r = w.y0; r < w.y1; ++r)
        for (int32_t c = w.x0; c < w.x1; ++c) {
            sNodeInfo& node = m_nodes(c - w.x0, r - w.y0);
            const IRect rect = tileRect(c, r);
            if (rect.isEmpty() || (node.flags & NodeConverted))
                continue;
            // The distance is squared and counted in tiles. The node pointer holds only until
            // m_nodes is resized.
            const PendingTile tile{(r - focusRow) * (r - focusRow) + (c - focusColumn) * (c - focusColumn), rect, &node};
            const auto before = [](const PendingTile& a, const PendingTile& b) {
                if (a.distance != b.distance)
                    return a.distance < b.distance;
                if (a.rect.y0 != b.rect.y0)
                    return a.rect.y0 < b.rect.y0;
                return a.rect.x0 < b.rect.x0;
            };
            // Inserting in place keeps the list sorted; equal distances go top to bottom, then
            // left to right, so the order is repeatable.
            m_pending.insert(std::lower_bound(m_pending.begin(), m_pending.end(), tile, before), tile);
        }
}

// ---------------------------------------------------------------- conversion

bool cTextureGrid::uploadTile(sNodeInfo& node, const IRect& rect, bool uniformTest)
{
    if (!node.texture)
        node.texture = std::make_unique<GLTexture>();
    GLTexture& texture = *node.texture;
    const int32_t format = m_entry->kind == Entry::KindUnsupported ? kUnsupportedTileFormat : m_entry->kind;
    TextureLock lock;
    const IRect whole(0, 0, texture.width, texture.height);
    bool locked;
    // A texture with the right format is written in place; any other is set up again at full tile
    // size, which also applies the current filter modes.
    if (texture.IsCreated() && texture.format == format && texture.state == 0) {
        locked = texture.LockRect(lock, &whole, uniformTest);
    } else {
        texture.Setup(kTileSize, kTileSize, format, 1, false, m_minFilterMode, m_magFilterMode);
        locked = texture.LockAll(lock, uniformTest);
    }
    if (!locked)
        return false;
    // Padding has to happen before Unlock, while the pixels can still be written.
    if (m_entry->convertTile(m_level, rect, lock.pixels, lock.rowBytes)) {
        if (lock.mode != kLockNoConversion)
            padTile(lock.pixels, lock.rowBytes, lock.rows, TextureFormatBytes(texture.format), rect.width(),
                    rect.height());
    } else {
        lock.mode = kLockNoConversion;
    }
    texture.Unlock(lock);
    // Also clears the drawn mark, so the fresh tile enters the next update region. A tile whose
    // conversion failed is marked too and is not tried again until something invalidates it.
    node.flags = NodeConverted;
    ++m_uploadCount;
    return true;
}

int32_t cTextureGrid::convertWithinBudget(bool uniformTest)
{
    if (m_invalidCount <= 0) {
        m_invalidCount = 0;
        return 0;
    }
    const int64_t t0 = now();
    // The limited pass, nearest tiles first. An empty list falls through to the full pass below,
    // even with a budget.
    if (!m_pending.empty() && m_budget >= 0) {
        const int32_t n = std::min<int32_t>(m_budget, int32_t(m_pending.size()));
        for (int32_t i = 0; i < n; ++i)
            uploadTile(*m_pending[size_t(i)].node, m_pending[size_t(i)].rect, uniformTest);
        const int64_t elapsed = now() - t0;
        // Only a batch that used the whole budget adjusts it; the test of elapsed also avoids a
        // division by zero.
        if (n == m_budget && elapsed > 0) {
            // Tiles per thirtieth of a second: 10 tiles in 20000 microseconds give 333330 / 20000
            // = 16.
            int64_t rate = std::min<int64_t>(int64_t(n) * kFrameTicks / elapsed, kMaxBudget);
            if (rate < 6)
                rate = kMinBudget;
            const int32_t r = int32_t(rate);
            // A moderate slowdown is averaged in: budget 20 and rate 14 give 17. A rate under
            // half, such as 8, leaves the budget alone, and a higher rate is taken over at once.
            if (r >= m_budget / 2 && r < m_budget)
                m_budget = (r + m_budget) / 2;
            else if (r > m_budget)
                m_budget = r;
        }
        m_pending.erase(m_pending.begin(), m_pending.begin() + n);
        m_invalidCount = std::max(0, m_invalidCount - n);
        // invalidate raises the count without extending the list, so the list can run short. With
        // budget 10, 10 listed and 30 waiting, 30 exceeds 15 and the list is rebuilt; a smaller
        // remainder is left to the full pass.
        if (m_budget >= int32_t(m_pending.size()) && m_invalidCount > m_budget * 3 / 2)
            buildPending(0, 0);
        return m_invalidCount;
    }

    for (int32_t r = m_tileWindow.y0; r < m_tileWindow.y1; ++r)
        for (int32_t c = m_tileWindow.x0; c < m_tileWindow.x1; ++c) {
            sNodeInfo& node = m_nodes(c - m_tileWindow.x0, r - m_tileWindow.y0);
            const IRect rect = tileRect(c, r);
            // Tiles beyond the level are counted as waiting but never uploaded; resetting the
            // count after the loop accounts for them.
            if (!rect.isEmpty() && !(node.flags & NodeConverted))
                uploadTile(node, rect, uniformTest);
        }
    const int64_t elapsed = now() - t0;
    // Starts the budget only after a pass longer than one frame: 60 tiles in 100000 microseconds
    // give 19. While passes stay fast, every waiting tile is converted at once.
    if (m_budget == -1 && elapsed > kFrameTicks) {
        int64_t rate = std::min<int64_t>(int64_t(m_invalidCount) * kFrameTicks / elapsed, kMaxBudget);
        if (rate < 6)
            rate = kMinBudget;
        m_budget = int32_t(rate);
    }
    m_invalidCount = 0;
    return 0;
}

// ---------------------------------------------------------------- invalidation

void cTextureGrid::markAllWaiting()
{
    // Textures stay for reuse. With the list cleared, the next update converts everything in a
    // full pass unless a new layout builds a list first.
    m_invalidCount = int32_t(m_nodes.size());
    m_pending.clear();
    for (sNodeInfo& node : m_nodes)
        node.flags = 0;
}

void cTextureGrid::releaseTextures()
{
    // The tiles must count as waiting, since a converted mark without a GL texture would leave
    // them blank.
    markAllWaiting();
    for (sNodeInfo& node : m_nodes)
        if (node.texture)
            node.texture->ReleaseName();
}

void cTextureGrid::reload(int32_t transaction)
{
    // The entry is not touched here; the next bindSource compares the transaction and refreshes
    // it.
    m_reloadPending = 1;
    m_transaction = transaction;
    markAllWaiting();
}

void cTextureGrid::invalidate(int32_t transaction)
{
    // There is no usable entry to compare regions with, so the work is left to the next
    // bindSource.
    if (!isValid()) {
        m_reloadPending = 1;
        m_transaction = transaction;
        return;
    }
    // A pending reload will refresh the entry anyway and needs only the newer number. Otherwise
    // the entry takes it at once, and just the changed tiles are redone.
    if (m_reloadPending)
        m_transaction = transaction;
    else
        m_entry->setTransaction(transaction);
    if (m_level < 0 || m_nodes.isEmpty())
        return;

    // Level 0 pixels per level pixel, in 64 bits so that the rounding below cannot overflow.
    const int64_t f = int64_t(1) << std::min(m_level, 30);
    const auto tileStart = [f](int32_t v) { return int32_t(int64_t(v) / f / kTileSize); };
    const auto tileEnd = [f](int32_t v) {
        // Ends round up so that a partly touched level pixel or tile is included: at level 2,
        // pixels 100 to 201 become 25 to 51.
        const int64_t levelEdge = (int64_t(v) + f - 1) / f;
        return int32_t((levelEdge + kTileSize - 1) / kTileSize);
    };
    const Detail::RectList region = m_entry->pyramid->updateRegion();
    for (const IRect& u : region) {
        const int32_t c0 = tileStart(u.x0);
        const int32_t r0 = tileStart(u.y0);
        const int32_t c1 = std::max(tileEnd(u.x1), c0 + 1);
        const int32_t r1 = std::max(tileEnd(u.y1), r0 + 1);
        // Cutting to the window also keeps the node indices in range.
        const IRect range = IRect(c0, r0, c1, r1).intersected(m_tileWindow);
        for (int32_t r = range.y0; r < range.y1; ++r)
            for (int32_t c = range.x0; c < range.x1; ++c) {
                sNodeInfo& node = m_nodes(c - m_tileWindow.x0, r - m_tileWindow.y0);
                // A tile already waiting is not counted again, so overlapping rectangles do not
                // inflate m_invalidCount.
                if (node.flags & NodeConverted) {
                    node.flags = 0;
                    ++m_invalidCount;
                }
            }
    }
}

void cTextureGrid::addUpdateRegion(Detail::RectList& region, const IRect& clip) const
{
    for (const sNodeInfo& node : m_nodes) {
        // Skips tiles outside the level and tiles painted since their last change; waiting tiles
        // are included.
        if (node.screenRect.isEmpty() || (node.flags & NodeDrawn))
            continue;
        const IRect r = node.screenRect.intersected(clip);
        if (!r.isEmpty())
            region.add(r);
    }
}

// ---------------------------------------------------------------- pattern textures

namespace {

// Sets the texture up as a 256 x 256 repeating pattern and writes
// texel(x, y) as 32-bit QColor::rgba() values.
template <typename Texel>
void fillPattern(GLTexture& texture, Texel texel)
{
    constexpr int kSide = 256;
    // Format 7 stores blue, green, red, alpha, which is how a QColor::rgba() value lies in
    // little-endian memory.
    texture.Setup(kSide, kSide, 7, 0, false, 0, 0);
    TextureLock lock;
    if (!texture.LockAll(lock, false))
        return;
    for (int y = 0; y < lock.rows; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(lock.pixels + size_t(y) * size_t(lock.rowBytes));
        for (int x = 0; x < kSide; ++x)
            row[x] = texel(x, y);
    }
    texture.Unlock(lock);
}

} // namespace

void fillCheckerTexture(GLTexture& texture, int32_t size, const QColor& a, const QColor& b)
{
    // The pattern repeats after two cells, so a power of two up to 128 always fits the 256 pixels
    // without a seam.
    const int cell = floorLog2Capped(size, 128);
    const uint32_t ca = a.rgba();
    const uint32_t cb = b.rgba();
    // Size 10 gives cells of 8: pixel (0, 0) gets b, (8, 0) gets a and (8, 8) gets b again.
    fillPattern(texture, [&](int x, int y) { return ((y & cell) != 0) != ((x & cell) != 0) ? ca : cb; });
}

void fillHatchTexture(GLTexture& texture, int32_t size, const QColor& a, const QColor& b)
{
    const int stripe = floorLog2Capped(size, 64);
    const uint32_t ca = a.rgba();
    const uint32_t cb = b.rgba();
    // The value depends on y - x only, which makes the stripes diagonal; adding 255 keeps it from
    // going negative. With stripes of 8, (0, 0) gives 255 and colour b, (8, 0) gives 247 and
    // colour a.
    fillPattern(texture, [&](int x, int y) { return ((y + 255 - x) & stripe) == 0 ? ca : cb; });
}

} // namespace GPU
} // namespace Vorla
