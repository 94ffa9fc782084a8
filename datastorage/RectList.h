#pragma once
// A region: a list of pairwise non-overlapping rectangles with a lazily
// computed bounding box. A plain value, owned by its caller; even reading
// it from two threads needs the caller's own exclusion, because bounds(),
// intersects() and adjust() refresh the cached box.

#include "datastorage/Rect.h"

#include <vector>

namespace Vorla {
namespace Detail {

class RectList {
public:
    using Rect = RectT<int>;
    using const_iterator = std::vector<Rect>::const_iterator;

    RectList() = default;
    explicit RectList(const Rect& r) { add(r); }
    RectList(const RectList&) = default;
    RectList(RectList&&) noexcept = default;
    RectList& operator=(const RectList&) = default;
    RectList& operator=(RectList&&) noexcept = default;
    RectList& operator=(const Rect& r);

    // The bounding box, recomputed first when stale.
    Rect bounds() const;

    // Adds the part of r not yet covered. True when any area was added.
    bool add(const Rect& r);
    // Adds every rectangle of other. True when any area was added.
    bool unite(const RectList& other);
    // Intersects the region with r.
    void clip(const Rect& r);
    // Moves the region's edges: x0 by dx0, y0 by dy0, x1 by dx1, y1 by dy1.
    // With several rectangles an inward move only trims the outer box.
    RectList& adjust(int dx0, int dy0, int dx1, int dy1);
    // Removes r's area. True when anything changed.
    bool subtractRect(const Rect& r);
    // Removes every rectangle of other (no merging afterwards).
    RectList& subtract(const RectList& other);
    // True when some rectangle overlaps r (touching edges do not count).
    bool intersects(const Rect& r) const;

    // Replaces the rectangles by a copy of [first, last) without any test.
    template <typename It>
    void assign(It first, It last)
    {
        m_rects.assign(first, last);
        markChanged();
    }
    // Appends one rectangle without any test.
    void pushBack(const Rect& r)
    {
        m_rects.push_back(r);
        m_stale = 1;
    }

    void clear();
    void swap(RectList& other) noexcept;

    bool isEmpty() const { return m_rects.empty(); }
    int size() const { return int(m_rects.size()); }
    const Rect& operator[](int i) const { return m_rects[size_t(i)]; }
    const std::vector<Rect>& rects() const { return m_rects; }
    const_iterator begin() const { return m_rects.begin(); }
    const_iterator end() const { return m_rects.end(); }

    // The cache as it stands, without refreshing it.
    const Rect& cachedBounds() const { return m_bounds; }
    bool isStale() const { return m_stale != 0; }

private:
    void markChanged();
    void refreshBounds() const;
    void erase(size_t i) { m_rects.erase(m_rects.begin() + std::ptrdiff_t(i)); }

    std::vector<Rect> m_rects;
    mutable Rect m_bounds;
    mutable uint8_t m_stale = 0;
};

} // namespace Detail
} // namespace Vorla
