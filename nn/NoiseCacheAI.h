#pragma once
// The AI denoise of a whole image, tile by tile: each tile is read with a
// 64-pixel border (mirrored outside the image), run through the model
// manager as one Float32 [1, S, S, 3] tensor of blue, green, red samples,
// clamped, and its centre blended into the result plane.

#include <vector>

#include "datastorage/PixelFormat.h"
#include "datastorage/PixelPlane.h"
#include "nn/ModelTypes.h"
#include "nn/SmartCache.h"

namespace Vorla {

class NoiseCacheAI : public SmartCache {
public:
    static constexpr int32_t MirrorSize = 64;

    // An empty cache that only serves as a slot to swap a built one into.
    NoiseCacheAI();
    NoiseCacheAI(ISize size, NN::ModelType type, int32_t tileSize, int32_t overlap, int32_t gridFlag);
    // Stops and waits for a running pass before the buffers go.
    ~NoiseCacheAI() override;

    bool RunNN(const DataStorage::PixelPlane& source, TileInfo& tile, int32_t column, int32_t row,
               QString* errorText) override;

    // Exchanges everything, flags included. Only while no pass runs on
    // either cache.
    void swap(NoiseCacheAI& other) noexcept;

    // Fills the pads around the valid block of an interleaved three-float
    // buffer by reflection with the edge repeated (0, 1, .., n-1, n-1, .., 0,
    // 0, 1, ..): rows first over the valid columns, then columns over all
    // rows, so the corners are reflected twice.
    static void mirrorBorder(float* buffer, int32_t width, int32_t height, int32_t left, int32_t top,
                             int32_t right, int32_t bottom);

    // Blue, green, red as 32-bit floats: the layout of every buffer here.
    static DataStorage::PixelFormat bgrFloat();

    NN::ModelType modelType() const { return m_modelType; }

    // W x H, blue, green, red floats; the merged result of finished tiles.
    DataStorage::PixelPlane result;

private:
    // Reports a failed model run: logged, then as the error text when the
    // caller gave a place for it, else shown to the user.
    static void reportRunFailure(const std::string& text, QString* errorText);

    NN::ModelType m_modelType = 0;
    // The work buffers (about 57 MB for 1024-pixel tiles), made by the first
    // tile a pass runs: a cache that never runs holds none.
    void makeBuffers();
    std::vector<float> m_input;   // S x S pixels
    std::vector<float> m_output;  // S x S pixels
    std::vector<float> m_tile;    // T x T pixels
    std::vector<float> m_sum;     // T x T pixels
};

} // namespace Vorla
