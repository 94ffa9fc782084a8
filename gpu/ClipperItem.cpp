/*
 * Keeps a clip's viewport bounds and children up to date lazily: setters only raise stale flags,
 * and AddToUpdateRect does the pending work. Apply refreshes nothing itself, so AddToUpdateRect
 * has to run first after a change.
 */
#include "gpu/ClipperItem.h"

namespace Vorla {
namespace GPU {

ClipperItem::ClipperItem() : QObject(nullptr) {}

ClipperItem::~ClipperItem() = default;

void ClipperItem::setRect(const DRect& rect)
{
    m_rect = rect;
    m_flags |= BoundsStale;
}

void ClipperItem::setTransform(const DAffineTransform& transform)
{
    m_transform = transform;
    m_flags |= BoundsStale;
}

void ClipperItem::setRectAndBounds(const DRect& r)
{
    m_rect = r;
    m_bounds = r;
}

void ClipperItem::addChild(std::unique_ptr<ClipChild> child)
{
    if (!child)
        return;
    m_children.push_back(std::move(child));
    m_flags |= ChildrenStale;
}

void ClipperItem::AddToUpdateRect(IRect& accumulator, const IRect& fallback)
{
    if (m_rect.isEmpty())
        return;
    // Recomputed even when the fallback will be used, because the emptiness test below needs
    // current bounds.
    if (m_flags & BoundsStale) {
        m_flags &= ~uint32_t(BoundsStale);
        m_bounds = m_transform.mapRect(m_rect);
    }
    // Leaving here keeps ChildrenStale set, so the refresh waits until the clip covers something.
    if (m_bounds.isEmpty())
        return;
    if (m_flags & ChildrenStale) {
        m_flags &= ~uint32_t(ChildrenStale);
        for (const auto& child : m_children)
            child->refresh();
    }
    const IRect add = (m_flags & UseOwnBounds) ? alignToGrid8(coverPixels(m_bounds)) : fallback;
    // An empty accumulator is replaced, not united, so its position cannot stretch the result.
    if (accumulator.isEmpty())
        accumulator = add;
    else if (!add.isEmpty())
        accumulator = accumulator.united(add);
}

void ClipperItem::Apply(FastViewport* viewport, const Detail::RectList& clip)
{
    for (const auto& child : m_children)
        child->apply(viewport, clip);
}

} // namespace GPU
} // namespace Vorla
