#pragma once
// A grid of overlapping square tiles over an image, each computed at most
// once, with the merged result kept by the subclass. A later request for
// any rectangle reuses every tile an earlier request finished.

#include <QString>

#include <atomic>
#include <cstdint>
#include <vector>

#include "datastorage/Rect.h"

namespace Vorla {
namespace DataStorage {
class BaseProgressData;
class PixelPlane;
} // namespace DataStorage

class SmartCache {
public:
    struct TileInfo {
        int32_t done = 0;          // 1 once the tile's result is merged
        Detail::RectT<int> tile;   // the T x T pixels the tile computes
        Detail::RectT<int> set;    // the pixels it contributes to
    };

    // An empty cache: no grid. Only serves as a slot to swap into.
    SmartCache();
    // The grid over width x height. The caller guarantees 0 <= overlap <
    // tileSize and an image of at least one pixel each way. With gridFlag 0
    // the last column and row are moved back to end at the image's edge.
    SmartCache(int32_t width, int32_t height, int32_t tileSize, int32_t overlap, int32_t gridFlag);
    // Waits for a running pass to end (see stopAndWait).
    virtual ~SmartCache();
    SmartCache(const SmartCache&) = delete;
    SmartCache& operator=(const SmartCache&) = delete;

    // Computes every tile of rect not done yet. progress may be null; so may
    // errorText, in which case failures are shown to the user. Returns true
    // when every tile was visited and none failed. Two passes over one cache
    // must never run at once.
    virtual bool StartTileProcess(const DataStorage::PixelPlane& source, const Detail::RectT<int>& rect,
                                  DataStorage::BaseProgressData* progress, QString* errorText);
    // Computes one tile and merges it into the result; true on success.
    virtual bool RunNN(const DataStorage::PixelPlane& source, TileInfo& tile, int32_t column, int32_t row,
                       QString* errorText) = 0;

    int32_t tileSize() const { return m_tileSize; }
    int32_t overlap() const { return m_overlap; }
    int32_t step() const { return m_step; }
    int32_t columns() const { return m_columns; }
    int32_t rows() const { return m_rows; }
    const std::vector<TileInfo>& tiles() const { return m_tiles; }
    const std::vector<float>& weights() const { return m_weights; }
    bool isAlive() const { return m_alive.load() == 1; }
    bool isBusy() const { return m_busy.load() != 0; }

protected:
    // Multiplies the tile buffer's margins that neighbours share by the
    // rising or falling weights and adds its set rectangle into the sum
    // buffer (both T x T pixels of three floats), clamped to 0..1.
    void blendTile(float* tile, float* sum, const TileInfo& info, int32_t column, int32_t row) const;
    // Clears alive, then waits (polling every 20 ms) until no pass runs.
    void stopAndWait();
    // Exchanges the whole grid state, flags included.
    void swapState(SmartCache& other) noexcept;

private:
    std::atomic<uint8_t> m_alive{1};
    int32_t m_tileSize = 0;
    int32_t m_overlap = 0;
    int32_t m_step = 0;
    int32_t m_columns = 0;
    int32_t m_rows = 0;
    std::vector<float> m_weights;
    std::atomic<uint8_t> m_busy{0};
    Detail::RectT<int> m_image;
    int32_t m_gridFlag = 0;
    std::vector<TileInfo> m_tiles;
};

} // namespace Vorla
