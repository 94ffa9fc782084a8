#pragma once
// One pyramid level shown as a grid of 128 x 128 textures. Only the tiles
// of the visible window have nodes; each holds the texture of its tile and
// the four viewport corners of its quad. Tiles are converted to 8-bit
// texels by a conversion state shared by every grid that shows the same
// image with the same channel selection (gpu/DisplayConversion.h), a few
// per paint under a time budget, nearest to where the eye is first.
//
// GUI thread only, with the viewport's GL context current wherever
// textures are touched.

#include "cmm/ColorProcessing.h"
#include "cmm/Profile.h"
#include "cmm/XForm.h"
#include "datastorage/Rect.h"
#include "datastorage/RectList.h"
#include "gpu/GLTexture.h"
#include "gpu/Geometry.h"
#include "gpu/MatrixDynamic.h"
#include "kernel/RefCounted.h"

#include <QColor>

#include <cstdint>
#include <memory>
#include <vector>

namespace Vorla {
namespace DataStorage {
class DataPyramid;
}

namespace GPU {

class cTextureGrid {
public:
    // The shared conversion state of one (pyramid, channel selection).
    struct sCacheEntry;

    // Level pixels per tile side.
    static constexpr int32_t kTileSize = 128;

    // Node flag bits.
    enum : int32_t {
        NodeConverted = 0x1, // the texture holds the tile's current pixels
        NodeDrawn = 0x2,     // drawn since the last geometry or content change
    };

    // One tile of the window. A node owns its texture and is moved, never
    // copied; a move carries the texture and the converted bit only.
    struct sNodeInfo {
        int32_t flags = 0;
        // The tile's 128 x 128 texture, possibly recycled from another
        // node; null only in a window whose every tile is converted and
        // that took no recycled texture.
        std::unique_ptr<GLTexture> texture;
        // Viewport corners (x0, y0), (x1, y0), (x1, y1), (x0, y1), whole
        // pixels.
        FPoint corners[4];
        // The pixels the quad touches; all zero for a tile outside the level.
        IRect screenRect;
        // Valid level pixels of the tile.
        ISize size;

        sNodeInfo() = default;
        sNodeInfo(sNodeInfo&& other) noexcept : flags(other.flags & NodeConverted), texture(std::move(other.texture)) {}
        sNodeInfo& operator=(sNodeInfo&& other) noexcept
        {
            flags = other.flags & NodeConverted;
            texture = std::move(other.texture);
            return *this;
        }
        sNodeInfo(const sNodeInfo&) = delete;
        sNodeInfo& operator=(const sNodeInfo&) = delete;
    };

    // A waiting tile in conversion order.
    struct PendingTile {
        int32_t distance = 0; // squared, in tiles, from the focus tile
        IRect rect;           // level pixels, clipped to the level
        sNodeInfo* node = nullptr;
    };

    cTextureGrid();
    // Lets go of the entry and destroys the nodes with their textures.
    ~cTextureGrid();
    cTextureGrid(const cTextureGrid&) = delete;
    cTextureGrid& operator=(const cTextureGrid&) = delete;

    // Finds or makes the shared entry for the pyramid and channels when a
    // reload is pending. True when an entry is held, the pyramid has a
    // level and the image can be shown.
    bool bindSource(DataStorage::DataPyramid* pyramid, uint32_t channelMask,
                    const CMM::cProfile::ptr_t& monitorProfile);
    // Lays the nodes out over tileWindow (tile units) of level, for the
    // view's scale relative to that level and the transform from level
    // pixels to viewport pixels, then converts and uploads waiting tiles
    // within the time budget. Returns the tiles still waiting: while it is
    // not 0 the owner paints again soon.
    int32_t update(const IRect& tileWindow, int32_t level, const DPoint& scale, const DAffineTransform& transform,
                   int32_t minFilterMode, int32_t magFilterMode, bool uniformTest);
    // Adds the screen rectangle of every node not drawn since it changed,
    // clipped to clip, to region.
    void addUpdateRegion(Detail::RectList& region, const IRect& clip) const;

    // The entry's texture kind; 8 without an entry.
    int32_t kind() const;
    bool isValid() const;
    // Valid and shown without a colour transform, so a new monitor profile
    // changes nothing.
    bool isProfileIndependent() const;
    bool usesVRAM() const;
    // Deletes the GL textures (the texture objects stay) and marks every
    // tile waiting.
    void releaseTextures();
    // Marks every tile waiting and makes the next bind look the source up
    // again with this transaction number; textures are kept for reuse.
    void reload(int32_t transaction);
    // Marks the converted tiles that the pyramid's last update touched.
    void invalidate(int32_t transaction);

    // The nodes of the window, row-major; the draw code sets NodeDrawn.
    MatrixDynamic<sNodeInfo>& nodes() { return m_nodes; }
    const MatrixDynamic<sNodeInfo>& nodes() const { return m_nodes; }

    const IRect& levelRect() const { return m_levelRect; }
    const IRect& tileWindow() const { return m_tileWindow; }
    int32_t level() const { return m_level; }
    const DPoint& scale() const { return m_scale; }
    const IRect& screenBounds() const { return m_screenBounds; }
    int32_t minFilterMode() const { return m_minFilterMode; }
    int32_t magFilterMode() const { return m_magFilterMode; }
    int32_t invalidCount() const { return m_invalidCount; }
    const std::vector<PendingTile>& pending() const { return m_pending; }
    int32_t budget() const { return m_budget; }
    bool reloadPending() const { return m_reloadPending != 0; }
    int32_t transaction() const { return m_transaction; }
    sCacheEntry* entry() const { return m_entry.get(); }
    // Tiles converted and handed to their textures since the grid was made.
    int64_t uploadCount() const { return m_uploadCount; }

    // A new display converter holding a reference to transform, chosen by
    // the source code the transform was made for: into 8-bit B, G, R, A
    // when that code has extra channels, else into 8-bit B, G, R. Null for
    // a null transform and for a source the display cannot convert.
    static CMM::cProcessing::ptr_t createDisplayConverter(const CMM::cXForm::ptr_t& transform);

    // The conversion budget's clock: monotonic microseconds.
    using ClockFunction = int64_t (*)();
    static int64_t monotonicMicroseconds();
    // Test hook: replaces the budget's clock; null restores the monotonic
    // one.
    static void setClockForTesting(ClockFunction clock);
    // The entries the process-wide cache holds, in order (tests).
    static std::vector<sCacheEntry*> cachedEntriesForTesting();

private:
    bool sameLayout(const IRect& window, int32_t level, int32_t minMode, int32_t magMode) const;
    void relayout(const IRect& window, int32_t level, const DPoint& scale, const DAffineTransform& transform,
                  int32_t minMode, int32_t magMode);
    void scrollNodes(const IRect& window);
    void replaceNodes(const IRect& window, int32_t level);
    void computeQuads(const DAffineTransform& transform);
    void buildPending(int32_t dx, int32_t dy);
    IRect tileRect(int32_t column, int32_t row) const;
    bool uploadTile(sNodeInfo& node, const IRect& rect, bool uniformTest);
    int32_t convertWithinBudget(bool uniformTest);
    void markAllWaiting();
    void releaseEntry();

    IRect m_levelRect;
    IRect m_tileWindow;
    int32_t m_level = -1;
    DPoint m_scale;
    IRect m_screenBounds;
    int32_t m_minFilterMode = 3;
    int32_t m_magFilterMode = 0;
    MatrixDynamic<sNodeInfo> m_nodes;
    int32_t m_invalidCount = 0;
    std::vector<PendingTile> m_pending;
    int32_t m_budget = -1;
    uint8_t m_reloadPending = 1;
    int32_t m_transaction = -1;
    RefPtr<sCacheEntry> m_entry;
    int64_t m_uploadCount = 0;
};

// A 256 x 256 repeating checker of cells 2^floor(log2 size) texels wide
// (1 for sizes up to 1, at most 128); the cell at the origin is b.
void fillCheckerTexture(GLTexture& texture, int32_t size, const QColor& a, const QColor& b);
// A 256 x 256 repeating pattern of diagonal stripes 2^floor(log2 size)
// texels wide (at most 64), alternately a and b.
void fillHatchTexture(GLTexture& texture, int32_t size, const QColor& a, const QColor& b);

} // namespace GPU
} // namespace Vorla
