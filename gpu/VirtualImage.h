#pragma once
// A pyramid shown in a fast viewport through a texture grid, with one of ten
// blend modes drawn by the widget's tile passes:
//   0 over checker pattern A (the viewport's base image; no offset),
//   1 checker pattern B where the image has alpha, times the opacity,
//   2 and 7 the image with its alpha times the opacity,
//   3 the alpha as grey, 4 the alpha in three levels,
//   5 and 6 the effect colour where the mask is low (5) or high (6),
//   8 as 6, 9 the mask in contrast to what lies below.
// Any other mode draws nothing.

#include "gpu/DrawItemWO.h"
#include "gpu/TextureGrid.h"

namespace Vorla {
namespace DataStorage {
class DataPalette;
}

namespace GPU {

class VirtualImage : public DrawItemWO {
public:
    // The viewport is not kept.
    VirtualImage(FastViewport& viewport, DataStorage::DataPyramid* source, DPoint offset, int32_t blendMode,
                 float opacity);
    ~VirtualImage() override;

    bool prepare(FastViewport& viewport, Detail::RectList& updateRegion, IRect clip, bool animationStepDue,
                 int* pendingRequests) override;
    bool intersects(const Detail::RectList& region) override;
    void draw(FastViewport& viewport, const Detail::RectList& region) override;
    bool usesVRAM() override { return m_grid.usesVRAM(); }
    void releaseGPUObjects() override { m_grid.releaseTextures(); }
    ClipperItem* clipper() override { return nullptr; }

    DataStorage::DataPyramid* source() override { return m_source; }
    DPoint offset() override { return m_offset; }
    void setOffset(DPoint offset) override;
    int32_t blendMode() override { return m_blendMode; }
    void setBlendMode(int32_t mode) override;
    float opacity() override { return m_opacity; }
    void setOpacity(float opacity) override { m_opacity = opacity; }
    bool isVisible() override { return m_visible != 0; }
    void setVisible(bool visible) override { m_visible = visible ? 1 : 0; }
    uint32_t channels() override { return m_channels; }
    // Stored only; the grid takes it at its next reload.
    void setChannels(uint32_t mask) override { m_channels = mask; }
    bool isProfileIndependent() override { return m_grid.isProfileIndependent(); }
    void updateTextures(int32_t transaction) override { m_grid.reload(transaction); }
    void invalidate(int32_t transaction) override { m_grid.invalidate(transaction); }

    // Viewport pixels covered by the visible part of the image in the last
    // prepare.
    const IRect& screenBounds() const { return m_screenBounds; }
    cTextureGrid& grid() { return m_grid; }

    // Draws the converted tiles of grid that meet region with the pass of
    // blend mode mode (numbered as above) and marks them drawn.
    static void drawTiles(FastViewport& viewport, cTextureGrid& grid, int32_t mode, float opacity,
                          const Detail::RectList& region);

    // Texture filters for the zoom relative to the level shown: linear
    // minification below 1 when the source smooths (an indexed source by
    // its palette's flag), linear magnification between 1 and 2 or when
    // bit 1 of the smoothing flag asks for it.
    static void filterModes(double levelZoom, int32_t smoothing, const DataStorage::DataPalette* palette,
                            int32_t& minFilterMode, int32_t& magFilterMode);

private:
    // A base image cannot be offset.
    void enforceBaseOffset();

    DataStorage::DataPyramid* m_source;
    uint32_t m_channels = 0;
    DPoint m_offset;
    int32_t m_blendMode;
    float m_opacity;
    cTextureGrid m_grid;
    uint8_t m_visible = 1;
    IRect m_screenBounds;
};

} // namespace GPU
} // namespace Vorla
