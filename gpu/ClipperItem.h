#pragma once
// A clip region a viewport can apply while it draws: a rectangle in its own
// coordinates, a transform into viewport pixels, the cached viewport bounds
// of that rectangle and a list of owned clip children.

#include "gpu/Geometry.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <vector>

namespace Vorla {
namespace Detail {
class RectList;
}

namespace GPU {

class FastViewport;

// A part of a clip region, owned by its ClipperItem.
class ClipChild {
public:
    virtual ~ClipChild() = default;
    // Brings the child up to date before the clip is next used.
    virtual void refresh() = 0;
    // Makes the child's part of the clip effective for the drawing that follows.
    virtual void apply(FastViewport* viewport, const Detail::RectList& clip) = 0;
};

class ClipperItem : public QObject {
    Q_OBJECT
public:
    enum Flag : uint32_t {
        UseOwnBounds = 0x1,   // add its own bounds to update rectangles
        BoundsStale = 0x4,    // viewport bounds must be recomputed
        ChildrenStale = 0x8,  // children must be refreshed before the next use
    };

    ClipperItem();
    ~ClipperItem() override;

    // Adds the area the clip covers on screen to accumulator. Without
    // UseOwnBounds the fallback rectangle stands for that area.
    virtual void AddToUpdateRect(IRect& accumulator, const IRect& fallback);
    // Applies every child in list order.
    virtual void Apply(FastViewport* viewport, const Detail::RectList& clip);

    uint32_t flags() const { return m_flags; }
    void setFlags(uint32_t flags) { m_flags = flags; }
    const DRect& rect() const { return m_rect; }
    // A new rectangle or transform makes the bounds stale.
    void setRect(const DRect& rect);
    const DAffineTransform& transform() const { return m_transform; }
    void setTransform(const DAffineTransform& transform);
    // The cached bounds as they stand.
    const DRect& bounds() const { return m_bounds; }
    // Takes ownership; the child is refreshed before the next use.
    void addChild(std::unique_ptr<ClipChild> child);
    int childCount() const { return int(m_children.size()); }

signals:
    void Invalidate();

protected:
    // For regions that know their screen area directly: rect and bounds are
    // written together and never recomputed.
    void setRectAndBounds(const DRect& r);

private:
    uint32_t m_flags = BoundsStale | ChildrenStale;
    DRect m_rect;
    DRect m_bounds;
    DAffineTransform m_transform;
    std::vector<std::unique_ptr<ClipChild>> m_children;
};

} // namespace GPU
} // namespace Vorla
