#pragma once
// The outline of a mask pyramid in a fast viewport, drawn as lines with the
// viewport's hatch pattern; the pattern moves with the widget's animation
// stamp, so a shown outline asks for a frame after every one it was drawn in.

#include "gpu/DrawItemWO.h"
#include "gpu/MaskOutline.h"

namespace Vorla {
namespace GPU {

class SelectionDI : public DrawItemWO {
public:
    // The viewport is not kept.
    SelectionDI(FastViewport& viewport, DataStorage::DataPyramid* source, DPoint offset);
    ~SelectionDI() override;

    bool prepare(FastViewport& viewport, Detail::RectList& updateRegion, IRect clip, bool animationStepDue,
                 int* pendingRequests) override;
    bool intersects(const Detail::RectList& region) override;
    void draw(FastViewport& viewport, const Detail::RectList& region) override;
    bool usesVRAM() override { return false; }
    void releaseGPUObjects() override {}
    ClipperItem* clipper() override { return nullptr; }

    DataStorage::DataPyramid* source() override { return m_source; }
    DPoint offset() override { return m_offset; }
    void setOffset(DPoint offset) override { m_offset = offset; }
    int32_t blendMode() override { return 8; }
    void setBlendMode(int32_t) override {}
    float opacity() override { return 1.0f; }
    void setOpacity(float) override {}
    bool isVisible() override { return m_visible != 0; }
    void setVisible(bool visible) override { m_visible = visible ? 1 : 0; }
    uint32_t channels() override { return m_channels; }
    void setChannels(uint32_t mask) override { m_channels = mask; }
    bool isProfileIndependent() override { return true; }
    // Both rebuild the outline from the mask at the next prepare.
    void updateTextures(int32_t) override { m_outline.MarkDirty(); }
    void invalidate(int32_t) override { m_outline.MarkDirty(); }

    // The outline's bounds in mask pixels, without the offset; zero while
    // the outline waits to be rebuilt.
    DRect bounds() const { return m_outline.GetBounds(); }
    // The outline has not been added to an update region since the last
    // prepare began.
    bool isPending() const { return m_pending != 0; }
    const cMaskOutline& outline() const { return m_outline; }

    // Draws the buckets of outline that meet region with the viewport's
    // hatch pattern in white and marks them drawn.
    static void drawOutline(FastViewport& viewport, cMaskOutline& outline, const Detail::RectList& region);

private:
    DataStorage::DataPyramid* m_source;
    uint32_t m_channels = 0;
    DPoint m_offset;
    uint8_t m_visible = 1;
    uint8_t m_pending = 1;
    cMaskOutline m_outline;
};

} // namespace GPU
} // namespace Vorla
