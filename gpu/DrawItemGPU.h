#pragma once
// What a fast viewport asks of everything it draws. Each frame it lets every
// item prepare (compute its screen area and add what changed to the update
// region), asks whether the item meets the region being repainted, and then
// lets it draw with the viewport's GL context current.

#include "datastorage/Rect.h"
#include "kernel/NotCopyable.h"

#include <QtPlugin>

namespace Vorla {
namespace Detail {
class RectList;
}

namespace GPU {

class ClipperItem;
class FastViewport;

class DrawItemGPU : public NotCopyable {
public:
    virtual ~DrawItemGPU() = default;

    // Computes the item's screen geometry for this frame and adds the
    // viewport rectangles that must be repainted. False: the item is not
    // drawn in this frame. An item that wants another frame adds 1 to
    // *pendingRequests.
    virtual bool prepare(FastViewport& viewport, Detail::RectList& updateRegion, IRect clip,
                         bool animationStepDue, int* pendingRequests) = 0;
    // Whether drawing the item is needed for this region.
    virtual bool intersects(const Detail::RectList& region) = 0;
    // Draws the item's parts that meet the region.
    virtual void draw(FastViewport& viewport, const Detail::RectList& region) = 0;
    // The item holds GL textures.
    virtual bool usesVRAM() = 0;
    // Drops GL objects; the next prepare rebuilds them.
    virtual void releaseGPUObjects() = 0;
    // The item's clip region, or null.
    virtual ClipperItem* clipper() = 0;

protected:
    DrawItemGPU() = default;
};

} // namespace GPU
} // namespace Vorla

Q_DECLARE_INTERFACE(Vorla::GPU::DrawItemGPU, "DrawItemGPU")
