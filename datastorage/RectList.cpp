#include "datastorage/RectList.h"

#include <utility>

namespace Vorla {
namespace Detail {

namespace {

// Two rectangles that share a whole edge (same rows side by side, or same
// columns stacked) can be merged into one.
bool mergeable(const RectList::Rect& p, const RectList::Rect& c)
{
    if (p.y0 == c.y0 && p.y1 == c.y1 && (c.x0 == p.x1 || c.x1 == p.x0))
        return true;
    return p.x0 == c.x0 && p.x1 == c.x1 && (c.y0 == p.y1 || c.y1 == p.y0);
}

} // namespace

RectList& RectList::operator=(const Rect& r)
{
    RectList tmp(r);
    swap(tmp);
    return *this;
}

void RectList::clear()
{
    std::vector<Rect>().swap(m_rects);
    m_bounds = Rect();
    m_stale = 0;
}

void RectList::swap(RectList& other) noexcept
{
    m_rects.swap(other.m_rects);
    std::swap(m_bounds, other.m_bounds);
    std::swap(m_stale, other.m_stale);
}

void RectList::markChanged()
{
    if (m_rects.empty()) {
        m_bounds = Rect();
        m_stale = 0;
    } else {
        m_stale = 1;
    }
}

void RectList::refreshBounds() const
{
    m_stale = 0;
    if (m_rects.empty()) {
        m_bounds = Rect();
        return;
    }
    Rect b = m_rects.front();
    for (size_t i = 1; i < m_rects.size(); ++i)
        if (!m_rects[i].isEmpty())
            b = b.united(m_rects[i]);
    m_bounds = b;
}

RectList::Rect RectList::bounds() const
{
    if (m_stale)
        refreshBounds();
    return m_bounds;
}

// Each stored rectangle that overlaps the new one either swallows it, is
// swallowed (and removed), or cuts it into up to four pieces that are added
// on their own. Neighbours sharing a whole edge are merged and the walk
// starts over, so an absorbing rectangle ends up at the end of the list.
bool RectList::add(const Rect& r)
{
    if (r.isEmpty())
        return false;
    if (m_rects.empty()) {
        m_rects.push_back(r);
        m_bounds = r;
        m_stale = 0;
        return true;
    }
    m_stale = 1;
    Rect cur = r;
    size_t i = 0;
    while (i < m_rects.size()) {
        const Rect p = m_rects[i];
        if (p.overlaps(cur)) {
            const Rect u = p.united(cur);
            if (u == p)
                return false;
            if (u == cur) {
                erase(i);
                continue;
            }
            Rect pieces[4];
            const int n = Rect::subtract(cur, p, pieces);
            bool added = false;
            for (int k = 0; k < n; ++k)
                added = add(pieces[k]) || added;
            return added;
        }
        if (mergeable(p, cur)) {
            cur = p.united(cur);
            erase(i);
            i = 0;
            continue;
        }
        ++i;
    }
    m_rects.push_back(cur);
    return true;
}

bool RectList::unite(const RectList& other)
{
    if (&other == this || other.m_rects.empty())
        return false;
    if (m_rects.empty()) {
        m_rects.assign(other.m_rects.begin(), other.m_rects.end());
        m_bounds = other.m_bounds;
        m_stale = other.m_stale;
        return true;
    }
    bool added = false;
    for (const Rect& r : other.m_rects)
        added = add(r) || added;
    return added;
}

void RectList::clip(const Rect& r)
{
    if (m_rects.empty())
        return;
    if (r.isEmpty()) {
        clear();
        return;
    }
    RectList clipped;
    for (const Rect& p : m_rects) {
        const Rect q = p.intersected(r);
        if (!q.isEmpty())
            clipped.add(q);
    }
    swap(clipped);
}

RectList& RectList::adjust(int dx0, int dy0, int dx1, int dy1)
{
    if (m_rects.empty())
        return *this;
    if (m_rects.size() == 1) {
        // Moved directly; a shrink beyond the rectangle leaves it empty
        // in the list (the only way a region holds an empty rectangle).
        Rect& p = m_rects.front();
        p = Rect(p.x0 + dx0, p.y0 + dy0, p.x1 + dx1, p.y1 + dy1);
        m_bounds = p;
        m_stale = 0;
        return *this;
    }
    if (dx0 > 0 || dy0 > 0 || dx1 < 0 || dy1 < 0) {
        const Rect b = bounds();
        clip(Rect(b.x0 + dx0, b.y0 + dy0, b.x1 + dx1, b.y1 + dy1));
        dx0 = std::min(dx0, 0);
        dy0 = std::min(dy0, 0);
        dx1 = std::max(dx1, 0);
        dy1 = std::max(dy1, 0);
    }
    if ((dy1 > 0 || dx1 > 0 || dx0 < 0 || dy0 < 0) && !m_rects.empty()) {
        RectList grown;
        for (const Rect& p : m_rects)
            grown.add(Rect(p.x0 + dx0, p.y0 + dy0, p.x1 + dx1, p.y1 + dy1));
        swap(grown);
        m_stale = 1;
    }
    return *this;
}

// Walks from the last rectangle to the first; a cut rectangle's first
// remainder takes its place and the others go to the end of the list,
// beyond the part still to be walked.
bool RectList::subtractRect(const Rect& s)
{
    if (m_rects.empty() || s.isEmpty())
        return false;
    bool changed = false;
    for (size_t i = m_rects.size(); i-- > 0;) {
        const Rect p = m_rects[i];
        if (!p.overlaps(s))
            continue;
        changed = true;
        if (s.contains(p)) {
            erase(i);
            continue;
        }
        Rect pieces[4];
        const int n = Rect::subtract(p, p.intersected(s), pieces);
        m_rects[i] = pieces[0];
        for (int k = 1; k < n; ++k)
            m_rects.push_back(pieces[k]);
    }
    if (changed)
        markChanged();
    return changed;
}

RectList& RectList::subtract(const RectList& other)
{
    if (m_rects.empty() || other.m_rects.empty())
        return *this;
    if (&other == this) {
        clear();
        return *this;
    }
    for (const Rect& r : other.m_rects)
        subtractRect(r);
    return *this;
}

bool RectList::intersects(const Rect& r) const
{
    if (m_rects.empty() || r.isEmpty())
        return false;
    if (!bounds().overlaps(r))
        return false;
    for (const Rect& p : m_rects)
        if (p.overlaps(r))
            return true;
    return false;
}

} // namespace Detail
} // namespace Vorla
