#pragma once
// A picture as a decoration shape: its own copy of the pixels in a display
// pyramid, placed with a hot spot on the shape's origin and drawn through
// its own texture grid with the tile pass of its style (numbered as the
// image items' blend modes):
//   1 checker pattern B where the picture has alpha, 2 and 7 the picture
//   at the shape's opacity, 3 the alpha as grey, 4 the alpha in three
//   levels, 5 and 6 the effect colour where the alpha is low (5) or high
//   (6), 8 only the outline of the picture's mask as moving ants (no
//   pixels are kept), 9 the mask in contrast to what lies below; 0 and any
//   other style draw nothing.
// Created and changed through Decoration::AddImage and SetImage.

#include "datastorage/DataPyramid.h"
#include "gpu/DecoShape.h"
#include "gpu/MaskOutline.h"
#include "gpu/TextureGrid.h"

namespace Vorla {
namespace DataStorage {
class PixelPlane;
}

namespace GPU {

class cShapeImage : public cDecoShape {
public:
    cShapeImage(Decoration* owner, int id, bool visible, const ShapeDefaults& d);
    ~cShapeImage() override;

    ShapeKind kind() const override { return ShapeImage; }
    // (-hx, -hy, w - hx, h - hy) while visible with content.
    DRect bounds() override;
    void hitTest(DPoint p, bool precise, std::vector<int>& ids) override;
    // Binds and updates the texture grid for the viewport (the outline's
    // view in style 8); true while tiles wait for their upload.
    bool prepare(FastViewport* viewport, const IRect& clip) override;
    void draw(FastViewport& viewport, const Detail::RectList& region) override;
    // After a monitor-profile change: reloads the textures unless they do
    // not depend on the display profile.
    bool updateTextures() override;
    bool usesVRAM() override { return m_grid.usesVRAM(); }
    void releaseTextures() override { m_grid.releaseTextures(); }
    int vertexCount() const override { return 0; }
    FPoint vertex(int) const override { return FPoint{}; }

    // Copies part of plane (clipped to it) with hotSpot landing on the
    // origin. An empty plane leaves no picture; replacing an old picture
    // also drops its pixels, textures and outline then.
    void setImage(const DataStorage::PixelPlane& plane, const IRect& part, DPoint hotSpot, bool replacing);

    // Content fails only in style 8 without pixels and without a polyline.
    bool hasContent() const;
    // A prepare succeeded since the last one began.
    bool isReady() const { return m_notReady == 0; }
    const DRect& imageRect() const { return m_imageRect; }
    DPoint hotSpot() const { return m_hotSpot; }
    DataStorage::DataPyramid& pyramid() { return m_pyramid; }
    cTextureGrid& grid() { return m_grid; }
    const cMaskOutline& outline() const { return m_outline; }

    // Transaction numbers of image shapes: one process-wide counter, one
    // step per use, never 0.
    static int32_t nextTransaction();
    // Sets the counter (tests).
    static void setTransactionCounterForTesting(int32_t value);

protected:
    void dropGeometry() override {}

private:
    // The working profile of the plane's colour model, null for none.
    static CMM::cProfile::ptr_t workingProfile(const DataStorage::PixelPlane& plane);

    DataStorage::DataPyramid m_pyramid;
    uint8_t m_notReady = 1;
    DRect m_imageRect;
    DPoint m_hotSpot;
    cTextureGrid m_grid;
    cMaskOutline m_outline;
};

} // namespace GPU
} // namespace Vorla
