/*
 * Owns a list of shapes that share one transform, finds which of them a point hits, and tells the
 * viewport which pixels to repaint. Setters change shapes and mark cached state as stale; prepare
 * then rebuilds the vertices and reports the old and new screen areas, and draw uses the result.
 * The union of the shape bounds is refreshed only by UpdateBounds and EndUpdate, so a series of
 * additions or changes has to finish with one of them before hit tests and prepare see it.
 */
#include "gpu/Decoration.h"

#include "datastorage/RectList.h"
#include "gpu/FastViewport.h"
#include "gpu/GPUWidget.h"
#include "gpu/ShapeImage.h"

namespace Vorla {
namespace GPU {

Decoration::Decoration() : QObject(nullptr) {}

Decoration::~Decoration()
{
    deleteShapes();
}

// The list owns its shapes through raw pointers; a pointer obtained from findShape is dangling
// after this.
void Decoration::deleteShapes()
{
    for (cDecoShape* s : m_shapes)
        delete s;
    m_shapes.clear();
}

// ---------------------------------------------------------------------------
// Building

void Decoration::Reset(int style, bool shown, int layer, float opacity)
{
    // The assignment also clears the attached, locked and visible-shape flags, so no Repaint is
    // emitted until SetAttached is called again. The last screen rectangle is kept, which lets the
    // next prepare withdraw what is still on screen.
    m_flags = (shown ? uint32_t(Shown) : 0u) | ViewBoundsStale | ShapesStale;
    m_layer = layer;
    m_defaults = ShapeDefaults();
    m_defaults.style = style;
    m_defaults.opacity = opacity;
    m_shapeBounds = DRect();
    deleteShapes();
    m_transform = DAffineTransform();
}

// Id 0 stands for no shape, as the Add methods refuse it. Duplicate ids are not prevented; the
// shape added first is the one found.
cDecoShape* Decoration::findShape(int id) const
{
    if (id == 0)
        return nullptr;
    for (cDecoShape* s : m_shapes)
        if (s->id() == id)
            return s;
    return nullptr;
}

// Matching the kind is what makes the static_casts in the setters valid. A line and a rectangle
// may share an id and are still found separately.
cDecoShape* Decoration::findShape(int id, ShapeKind kind) const
{
    if (id == 0)
        return nullptr;
    for (cDecoShape* s : m_shapes)
        if (s->id() == id && s->kind() == kind)
            return s;
    return nullptr;
}

// Takes ownership. List order is also drawing and hit order. No flag is set, so the new shape has
// no effect on the bounds until UpdateBounds.
void Decoration::append(cDecoShape* shape)
{
    m_shapes.push_back(shape);
}

bool Decoration::anyShapeVisible() const
{
    for (const cDecoShape* s : m_shapes)
        if (s->isVisible())
            return true;
    return false;
}

void Decoration::recomputeShapeBounds()
{
    DRect u;
    for (cDecoShape* s : m_shapes)
        u = u.united(s->bounds()); // empty bounds are skipped
    m_shapeBounds = u;
}

// Recomputes unconditionally, unlike EndUpdate, and emits no Repaint. The visible-shape flag needs
// both a shown decoration and a visible shape; HitTest, prepare and intersects rely on it.
void Decoration::UpdateBounds()
{
    if ((m_flags & Shown) && anyShapeVisible())
        m_flags |= HasVisibleShape;
    else
        m_flags &= ~uint32_t(HasVisibleShape);
    recomputeShapeBounds();
    // The view bounds and vertices follow the recomputed shape bounds, also
    // for shapes added since the last prepare.
    markGeometryChanged();
}

// The lock is a flag, not a counter: with nested calls the first EndUpdate releases it. It only
// silences the signals of Show and SetTransform; the changes themselves apply at once.
void Decoration::BeginUpdate()
{
    m_flags |= UpdateLock;
}

void Decoration::EndUpdate()
{
    m_flags &= ~uint32_t(UpdateLock);
    if ((m_flags & Shown) && anyShapeVisible())
        m_flags |= HasVisibleShape;
    else
        m_flags &= ~uint32_t(HasVisibleShape);
    // Additions alone do not set this flag, so once GetViewBounds has cleared it they need
    // UpdateBounds to be counted.
    if (m_flags & ViewBoundsStale)
        recomputeShapeBounds();
    // Emitted even if nothing changed in between. The argument is true when nothing was on screen
    // after the last prepare.
    if (m_flags & Attached)
        emit Repaint(m_lastScreenRect.isEmpty());
}

void Decoration::Show(bool show)
{
    if (show == ((m_flags & Shown) != 0))
        return;
    if (show) {
        m_flags |= Shown;
        if (anyShapeVisible())
            m_flags |= HasVisibleShape;
    } else {
        // Without the visible-shape flag the next prepare only withdraws the area drawn before.
        m_flags &= ~uint32_t(Shown | HasVisibleShape);
    }
    m_flags |= ViewBoundsStale;
    if ((m_flags & Attached) && !(m_flags & UpdateLock))
        emit Repaint(true);
}

void Decoration::SetTransform(DAffineTransform transform)
{
    // The decision to repaint rests on the flags as they were before the change. The shape bounds
    // need no update, being independent of the transform.
    const uint32_t before = m_flags;
    m_transform = transform;
    markGeometryChanged();
    if ((before & Attached) && (before & HasVisibleShape) && !(before & UpdateLock))
        emit Repaint(false);
}

void Decoration::SetAttached(bool attached)
{
    if (attached)
        m_flags |= Attached;
    else
        m_flags &= ~uint32_t(Attached);
}

bool Decoration::UpdateTextures()
{
    bool changed = false;
    // The call stands left of the || so that every shape is updated; the other way round the loop
    // would skip the rest after the first change.
    for (cDecoShape* s : m_shapes)
        changed = s->updateTextures() || changed;
    if (changed)
        markGeometryChanged();
    return changed;
}

// The visible-shape flag and the bounds follow only at the next UpdateBounds or EndUpdate.
void Decoration::SetShapeVisible(int id, bool visible)
{
    cDecoShape* s = findShape(id);
    if (!s || s->isVisible() == visible)
        return;
    s->setVisible(visible);
    markGeometryChanged();
}

// Opacity, colour and stipple are read when drawing, so these three setters leave vertices and
// bounds valid. They emit no Repaint either.
void Decoration::SetShapeOpacity(int id, float opacity)
{
    if (cDecoShape* s = findShape(id))
        s->setOpacity(opacity);
}

void Decoration::SetShapeColor(int id, const QColor& colour)
{
    if (cDecoShape* s = findShape(id))
        s->setColour(colour);
}

void Decoration::SetShapeStipple(int id, int stipple)
{
    if (cDecoShape* s = findShape(id))
        s->setStipple(stipple);
}

void Decoration::AddLine(bool visible, int id, double x0, double y0, double x1, double y1)
{
    if (id != 0)
        append(new cShapeLine(this, id, visible, m_defaults, x0, y0, x1, y1));
}

// An unknown id, or one that belongs to another kind of shape, is ignored.
void Decoration::SetLine(int id, double x0, double y0, double x1, double y1)
{
    if (auto* s = static_cast<cShapeLine*>(findShape(id, ShapeLine))) {
        s->setLine(x0, y0, x1, y1);
        markGeometryChanged();
    }
}

void Decoration::AddLines(const DPoint* points, int count, bool visible, int id)
{
    if (id != 0)
        append(new cShapeLines(this, id, visible, m_defaults, points, count));
}

void Decoration::SetLines(int id, const DPoint* points, int count)
{
    if (auto* s = static_cast<cShapeLines*>(findShape(id, ShapeLines))) {
        s->setPoints(points, count);
        markGeometryChanged();
    }
}

// The caller gives the last covered pixel, the shape stores the edge after it: 0 to 9 becomes 0 to
// 10, ten pixels wide. SetArea converts in the same way.
void Decoration::AddArea(bool filled, bool visible, int id, double x0, double y0, double x1, double y1)
{
    if (id != 0)
        append(new cShapeArea(this, id, visible, m_defaults, filled, x0, y0, x1 + 1.0, y1 + 1.0));
}

void Decoration::SetArea(int id, bool filled, double x0, double y0, double x1, double y1)
{
    if (auto* s = static_cast<cShapeArea*>(findShape(id, ShapeArea))) {
        s->setArea(filled, x0, y0, x1 + 1.0, y1 + 1.0);
        markGeometryChanged();
    }
}

void Decoration::AddPie(DPoint centre, bool filled, bool visible, int id, double radius, double aspect,
                        double start, double end)
{
    if (id != 0)
        append(new cShapePie(this, id, visible, m_defaults, centre, filled, radius, aspect, start, end));
}

void Decoration::SetPie(int id, DPoint centre, bool filled, double radius, double aspect, double start, double end)
{
    if (auto* s = static_cast<cShapePie*>(findShape(id, ShapePie))) {
        s->setPie(centre, filled, radius, aspect, start, end);
        markGeometryChanged();
    }
}

void Decoration::AddImage(const DataStorage::PixelPlane& plane, const IRect& part, DPoint hotSpot, bool visible,
                          int id)
{
    if (id == 0)
        return;
    auto* shape = new cShapeImage(this, id, visible, m_defaults);
    shape->setImage(plane, part, hotSpot, false);
    append(shape);
}

void Decoration::SetImage(int id, const DataStorage::PixelPlane& plane, const IRect& part, DPoint hotSpot)
{
    if (auto* s = static_cast<cShapeImage*>(findShape(id, ShapeImage))) {
        s->setImage(plane, part, hotSpot, true);
        markGeometryChanged();
    }
}

// ---------------------------------------------------------------------------
// View bounds and hit test

DRect Decoration::GetViewBounds()
{
    // Maps the bounds only when asked for after a change. It starts from the stored union and does
    // not query the shapes again.
    if (m_flags & ViewBoundsStale) {
        m_flags &= ~uint32_t(ViewBoundsStale);
        m_viewBounds = m_shapeBounds.isEmpty() ? DRect() : m_transform.mapRect(m_shapeBounds);
    }
    return m_viewBounds;
}

// The point is in view coordinates and is mapped back once for all shapes. Tolerances therefore
// count in shape units: at scale 2, 3.5 units are 7 on screen. The ids come in the order the
// shapes were added.
std::vector<int> Decoration::HitTest(DPoint point, bool precise)
{
    std::vector<int> ids;
    if (!(m_flags & HasVisibleShape))
        return ids;
    const DRect vb = GetViewBounds();
    if (vb.isEmpty())
        return ids;
    if (!(point.x >= vb.x0 && point.x < vb.x1 && point.y >= vb.y0 && point.y < vb.y1))
        return ids;
    // A transform without inverse (a zero scale) shows nothing to hit.
    DAffineTransform inverse;
    if (!m_transform.inverted(inverse))
        return ids;
    const DPoint p = inverse.map(point);
    for (cDecoShape* s : m_shapes)
        s->hitTest(p, precise, ids);
    return ids;
}

// ---------------------------------------------------------------------------
// Drawing interface

bool Decoration::prepare(FastViewport& viewport, Detail::RectList& updateRegion, IRect clip, bool,
                         int* pendingRequests)
{
    if (!(m_flags & HasVisibleShape) || GetViewBounds().isEmpty()) {
        // Only the area drawn last time is withdrawn.
        if (m_lastScreenRect.isEmpty())
            return false;
        // An old area outside this clip stays remembered, so a later prepare can still withdraw
        // it.
        const IRect old = m_lastScreenRect.intersected(clip);
        if (old.isEmpty())
            return false;
        updateRegion.add(old);
        m_lastScreenRect = IRect();
        return true;
    }

    if (m_flags & ShapesStale) {
        bool uploadsRemain = false;
        // As in UpdateTextures, the call comes first so that no shape is skipped. While uploads
        // remain the stale flag stays set, which repeats this loop in the next prepare.
        for (cDecoShape* s : m_shapes)
            uploadsRemain = s->prepare(&viewport, clip) || uploadsRemain;
        // Pictures still uploading are prepared again in a frame soon.
        if (uploadsRemain)
            viewport.Repaint(1);
        else
            m_flags &= ~uint32_t(ShapesStale);
    }

    const IRect cover = coverPixels(GetViewBounds());
    IRect fresh;
    // The far edges of cover are inclusive, hence the <= against them; intersects adds one to them
    // for the same reason.
    if (cover.x0 < clip.x1 && cover.y0 < clip.y1 && clip.x0 <= cover.x1 && clip.y0 <= cover.y1) {
        fresh = alignToGrid8(cover);
        // The union with the previous area makes sure a decoration that moved is also erased at
        // its old place.
        m_lastScreenRect = m_lastScreenRect.isEmpty() ? fresh : m_lastScreenRect.united(fresh);
        if (pendingRequests) {
            for (const cDecoShape* s : m_shapes)
                if (s->style() == DecorationStyleHatch)
                    *pendingRequests += 1;
        }
    }

    // Old and new area are both repainted.
    IRect added;
    if (!m_lastScreenRect.isEmpty()) {
        added = m_lastScreenRect.intersected(clip);
        if (!added.isEmpty())
            updateRegion.add(added);
    }
    const bool result = !added.isEmpty() || !fresh.isEmpty();
    // Only the new area is remembered. It is empty when the decoration missed the clip, and then
    // the next prepare has nothing old to withdraw.
    m_lastScreenRect = fresh;
    return result;
}

bool Decoration::intersects(const Detail::RectList& region)
{
    if (!(m_flags & HasVisibleShape))
        return false;
    const DRect vb = GetViewBounds();
    if (vb.isEmpty())
        return false;
    const IRect c = coverPixels(vb);
    return region.intersects(IRect(c.x0, c.y0, c.x1 + 1, c.y1 + 1));
}

// Later shapes are drawn over earlier ones, from the vertices of the last prepare.
void Decoration::draw(FastViewport& viewport, const Detail::RectList& region)
{
    for (cDecoShape* s : m_shapes)
        s->draw(viewport, region);
}

bool Decoration::usesVRAM()
{
    for (cDecoShape* s : m_shapes)
        if (s->usesVRAM())
            return true;
    return false;
}

// Marking the geometry makes the next prepare build everything anew. With the screen rectangle
// cleared, an EndUpdate before that emits Repaint with true.
void Decoration::releaseGPUObjects()
{
    for (cDecoShape* s : m_shapes)
        s->releaseTextures();
    markGeometryChanged();
    m_lastScreenRect = IRect();
}

} // namespace GPU
} // namespace Vorla
