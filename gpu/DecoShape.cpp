/*
 * Holds the geometry of the decoration shapes: each keeps its coordinates in shape space, maps
 * them through its decoration's transform in prepare, and hands the resulting vertices to the
 * viewport's widget in draw. A prepare has to come first, because draw reads only the stored
 * vertices and their count and does nothing while that count is zero. Bounds and hit tests work in
 * shape coordinates and need no prepare. Changing the geometry calls dropGeometry, which resets
 * the count and any cached bounds, so stale vertices are never drawn.
 */
#include "gpu/DecoShape.h"

#include "gpu/Decoration.h"
#include "gpu/FastViewport.h"
#include "gpu/GPUWidget.h"

#include <algorithm>
#include <cmath>

namespace Vorla {
namespace GPU {

namespace {

// Degrees per radian as the angle of a rectangle's first edge is measured.
constexpr double kDegreesPerRadian = 57.295780181884766;
// A sweep below a full turn less 0.05 rad is an open arc, tested against its chord.
constexpr double kOpenArcSweep = 6.233185307179586;
// Precise tests of rectangle edges and arc rings.
constexpr double kEdgeTolerance = 3.5;

// The floor decides for thin lines: width 1 gives 2.25 and is raised to 3.5, while width 10 gives
// 6.75. Both terms meet at width 3.5.
double lineTolerance(double width)
{
    return std::max(width / 2.0 + 1.75, kEdgeTolerance);
}

double distance(const DPoint& a, const DPoint& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Distance from p to the segment a-b; a zero-length segment is its point.
double segmentDistance(const DPoint& p, const DPoint& a, const DPoint& b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    if (len2 == 0.0)
        return distance(p, a);
    // The position of p's foot along the segment, 0 at a and 1 at b. Outside that range the
    // nearest point is an end: for a (0,0), b (10,0) and p (13,4), t is 1.3 and the distance is 5,
    // measured to b.
    const double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2;
    if (t < 0.0)
        return distance(p, a);
    if (t > 1.0)
        return distance(p, b);
    // The cross product is the area of the parallelogram on a-b and a-p; divided by the length of
    // a-b it gives the perpendicular distance. For p (5,4) and the segment (0,0)-(10,0) that is 40
    // / 10 = 4.
    return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / std::sqrt(len2);
}

// x from min to max + 1 (and y likewise), widened by half the line width.
DRect pointBounds(const DPoint* points, size_t count, double width)
{
    // Without points there is no first one to start the minimum and maximum from.
    if (count == 0)
        return DRect();
    double minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (size_t i = 1; i < count; ++i) {
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
    // The extra 1.0 gives even a horizontal line or a single point an area. A line from (0,5) to
    // (10,5) of width 1 ends up as x -0.5 to 11.5 and y 4.5 to 6.5.
    DRect r(minX, minY, maxX + 1.0, maxY + 1.0);
    // At coordinates such as 1e17 adding 1.0 is lost in rounding and both sides coincide; nextUp
    // parts them again so the rectangle does not count as empty.
    if (r.x1 == r.x0)
        r.x1 = nextUp(r.x0);
    if (r.y1 == r.y0)
        r.y1 = nextUp(r.y0);
    if (!r.isEmpty()) {
        const double h = width / 2.0;
        r = DRect(r.x0 - h, r.y0 - h, r.x1 + h, r.y1 + h);
    }
    return r;
}

// Rounds before narrowing to float, so that the vertices lie on whole viewport coordinates.
FPoint roundedVertex(const DPoint& p)
{
    return FPoint{float(roundHalfAway(p.x)), float(roundHalfAway(p.y))};
}

// Only the sign matters to the caller: points on opposite sides of the line o-a give opposite
// signs, points on it give zero.
double cross(const DPoint& o, const DPoint& a, const DPoint& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Needs static storage, since ownerTransform returns a reference to it for a shape without a
// decoration.
const DAffineTransform kIdentity;

} // namespace

// ---------------------------------------------------------------------------
// Base

cDecoShape::cDecoShape(Decoration* owner, int id, bool visible, const ShapeDefaults& d)
    : m_owner(owner)
    , m_id(id)
    , m_visible(visible ? 1 : 0)
    , m_style(d.style)
    , m_opacity(d.opacity)
    , m_colour(d.colour)
    , m_stipple(d.stipple)
    , m_width(d.width)
{
}

cDecoShape::~cDecoShape() = default;

// A vector shape that is shown again has no vertices and draws nothing until the next prepare.
void cDecoShape::setVisible(bool visible)
{
    m_visible = visible ? 1 : 0;
    dropGeometry();
}

const DAffineTransform& cDecoShape::ownerTransform() const
{
    return m_owner ? m_owner->transform() : kIdentity;
}

// Shapes with a positive id are drawn like others but never answer a hit. The box also limits the
// precise tests: around a thin horizontal line it ends sooner than the 3.5 tolerance would reach.
bool cDecoShape::hitCandidate(const DPoint& p)
{
    if (m_id >= 0 || !isVisible())
        return false;
    const DRect b = bounds();
    return p.x >= b.x0 && p.x < b.x1 && p.y >= b.y0 && p.y < b.y1;
}

// Styles 3 to 6 pass this range check, but drawLines ignores them in its default case.
bool cDecoShape::drawable() const
{
    return m_visible && m_style >= DecorationStyleColored && m_style <= DecorationStyleContrast;
}

// Works on a copy, so repeated calls do not fade the stored colour further: alpha 0.5 with opacity
// 0.5 gives 0.25 each time. The clamp is needed because setOpacity accepts any value and setAlphaF
// expects 0 to 1.
QColor cDecoShape::fadedColour() const
{
    QColor c = m_colour;
    c.setAlphaF(std::clamp(c.alphaF() * double(m_opacity), 0.0, 1.0));
    return c;
}

void cDecoShape::drawLines(FastViewport& viewport, const FPoint* points, int count, bool strip, double width) const
{
    GPUWidget* widget = viewport.GetGPUWidget();
    // A single vertex makes no line, and without a widget there is nothing to draw on.
    if (!widget || count < 2)
        return;
    switch (m_style) {
    case DecorationStyleColored:
    case DecorationStyleColoredAlt:
        widget->DrawLinesColored(points, count, strip, fadedColour(), m_stipple, float(width));
        break;
    // Opacity, stipple and width have no effect in this style; the colour is passed unfaded.
    case DecorationStyleHatch:
        widget->DrawLinesPattern(points, count, strip, viewport.HatchTexture(), m_colour);
        break;
    // Colour and opacity play no part here, only the stipple and the width.
    case DecorationStyleContrast:
        widget->DrawLinesContrast(points, count, strip, m_stipple, float(width));
        break;
    default:
        break;
    }
}

// The comparisons are strict, so touching is not meeting: bounds that end at x 100 miss a clip
// that starts at x 100. Empty bounds are turned away before the transform is applied.
bool cDecoShape::meetsClip(const IRect& clip)
{
    if (!isVisible())
        return false;
    const DRect b = bounds();
    if (b.isEmpty())
        return false;
    const DAffineTransform& t = ownerTransform();
    if (t.isIdentity())
        return b.x1 > clip.x0 && b.x0 < clip.x1 && b.y1 > clip.y0 && b.y0 < clip.y1;
    const DRect m = t.mapRect(b);
    return m.x0 < clip.x1 && m.y0 < clip.y1 && clip.x0 < m.x1 && clip.y0 < m.y1;
}

// ---------------------------------------------------------------------------
// Line

cShapeLine::cShapeLine(Decoration* owner, int id, bool visible, const ShapeDefaults& d, double x0, double y0,
                       double x1, double y1)
    : cDecoShape(owner, id, visible, d), m_x0(x0), m_y0(y0), m_x1(x1), m_y1(y1)
{
}

// Only the shape's own caches are reset here. The decoration has to mark its geometry changed as
// well, or it will not prepare the shape again.
void cShapeLine::setLine(double x0, double y0, double x1, double y1)
{
    m_x0 = x0;
    m_y0 = y0;
    m_x1 = x1;
    m_y1 = y1;
    dropGeometry();
}

void cShapeLine::dropGeometry()
{
    m_count = 0;
    m_boundsValid = false;
}

DRect cShapeLine::bounds()
{
    if (!isVisible())
        return DRect();
    // The cache is in shape coordinates, so it stays valid when the decoration's transform
    // changes; only dropGeometry ends it.
    if (!m_boundsValid) {
        const DPoint p[2] = {DPoint(m_x0, m_y0), DPoint(m_x1, m_y1)};
        m_bounds = pointBounds(p, 2, width());
        m_boundsValid = true;
    }
    return m_bounds;
}

// The coarse test accepts the whole bounding box. For a line from (0,0) to (100,100) the point
// (90,10) hits coarsely, but not precisely, as it lies about 57 away from the line.
void cShapeLine::hitTest(DPoint p, bool precise, std::vector<int>& ids)
{
    if (!hitCandidate(p))
        return;
    if (precise && segmentDistance(p, DPoint(m_x0, m_y0), DPoint(m_x1, m_y1)) > lineTolerance(width()))
        return;
    ids.push_back(id());
}

// The count is zeroed before the clip test, so a line that has left the clip is not drawn from its
// previous vertices. The result is false in both cases because a line has no textures to upload.
bool cShapeLine::prepare(FastViewport*, const IRect& clip)
{
    m_count = 0;
    if (!meetsClip(clip))
        return false;
    const DAffineTransform& t = ownerTransform();
    m_vertices[0] = roundedVertex(t.map(DPoint(m_x0, m_y0)));
    m_vertices[1] = roundedVertex(t.map(DPoint(m_x1, m_y1)));
    m_count = 2;
    return false;
}

// Vector shapes are drawn with the fixed-function passes; until those are
// available there is nothing to draw.
void cShapeLine::draw(FastViewport& viewport, const Detail::RectList&)
{
    if (drawable() && m_count == 2)
        drawLines(viewport, m_vertices.data(), 2, true, width());
}

// ---------------------------------------------------------------------------
// Segment list

cShapeLines::cShapeLines(Decoration* owner, int id, bool visible, const ShapeDefaults& d, const DPoint* points,
                         int count)
    : cDecoShape(owner, id, visible, d)
{
    if (points && count > 0)
        m_points.assign(points, points + count);
}

// The points are copied, so the caller's array may go away afterwards. A null pointer or a count
// below one empties the list; the shape then stays in its decoration with empty bounds.
void cShapeLines::setPoints(const DPoint* points, int count)
{
    if (points && count > 0)
        m_points.assign(points, points + count);
    else
        m_points.clear();
    dropGeometry();
}

void cShapeLines::dropGeometry()
{
    m_count = 0;
    m_vertices.clear();
    m_boundsValid = false;
}

DRect cShapeLines::bounds()
{
    if (!isVisible())
        return DRect();
    if (!m_boundsValid) {
        // Only whole segments count.
        m_bounds = pointBounds(m_points.data(), m_points.size() & ~size_t(1), width());
        m_boundsValid = true;
    }
    return m_bounds;
}

void cShapeLines::hitTest(DPoint p, bool precise, std::vector<int>& ids)
{
    if (!hitCandidate(p))
        return;
    if (precise) {
        const double tolerance = lineTolerance(width());
        bool hit = false;
        // Writing i + 1 < size instead of i < size - 1 keeps an empty list from wrapping around
        // the unsigned size. With five points the pairs 0-1 and 2-3 are tested and point 4 is left
        // out.
        for (size_t i = 0; i + 1 < m_points.size() && !hit; i += 2)
            hit = segmentDistance(p, m_points[i], m_points[i + 1]) <= tolerance;
        if (!hit)
            return;
    }
    ids.push_back(id());
}

bool cShapeLines::prepare(FastViewport*, const IRect& clip)
{
    m_count = 0;
    m_vertices.clear();
    if (!meetsClip(clip))
        return false;
    const DAffineTransform& t = ownerTransform();
    m_vertices.reserve(m_points.size());
    // Every point is mapped, an odd last one included, so vertexCount can be odd; draw rounds it
    // down to whole pairs, for example 5 to 4.
    for (const DPoint& p : m_points)
        m_vertices.push_back(roundedVertex(t.map(p)));
    m_count = int(m_vertices.size());
    return false;
}

// No count check is needed, since drawLines returns for fewer than two vertices.
void cShapeLines::draw(FastViewport& viewport, const Detail::RectList&)
{
    // An odd last point belongs to no segment.
    if (drawable())
        drawLines(viewport, m_vertices.data(), m_count & ~1, false, width());
}

// ---------------------------------------------------------------------------
// Rectangle

cShapeArea::cShapeArea(Decoration* owner, int id, bool visible, const ShapeDefaults& d, bool filled, double x0,
                       double y0, double x1, double y1)
    : cDecoShape(owner, id, visible, d), m_filled(filled ? 1 : 0), m_x0(x0), m_y0(y0), m_x1(x1), m_y1(y1)
{
}

// Right and bottom are expected as exclusive edges, one past the last covered pixel; Decoration
// adds that one before calling.
void cShapeArea::setArea(bool filled, double x0, double y0, double x1, double y1)
{
    m_filled = filled ? 1 : 0;
    m_x0 = x0;
    m_y0 = y0;
    m_x1 = x1;
    m_y1 = y1;
    dropGeometry();
}

// There are no cached bounds to drop, because bounds builds them from the coordinates on each
// call.
void cShapeArea::dropGeometry()
{
    m_count = 0;
}

DRect cShapeArea::bounds()
{
    return isVisible() ? rect() : DRect();
}

void cShapeArea::hitTest(DPoint p, bool precise, std::vector<int>& ids)
{
    if (!hitCandidate(p))
        return;
    // The precise test looks at the four edges only, for filled rectangles too, so a point deep
    // inside one is hit by the coarse test alone. A rectangle stored as 0 to 10 is tested along an
    // outline from 0 to 9.
    if (precise) {
        // The outline runs through the last covered pixel.
        const double r = m_x1 - 1.0;
        const double b = m_y1 - 1.0;
        const DPoint c[4] = {DPoint(m_x0, m_y0), DPoint(r, m_y0), DPoint(r, b), DPoint(m_x0, b)};
        bool hit = false;
        for (int i = 0; i < 4 && !hit; ++i)
            hit = segmentDistance(p, c[i], c[(i + 1) % 4]) <= kEdgeTolerance;
        if (!hit)
            return;
    }
    ids.push_back(id());
}

bool cShapeArea::prepare(FastViewport*, const IRect& clip)
{
    m_count = 0;
    if (!meetsClip(clip))
        return false;
    const DAffineTransform& t = ownerTransform();
    // The order runs round the rectangle, so corners 0 and 1 span the first edge, whose direction
    // is measured below.
    const DPoint corners[4] = {DPoint(m_x0, m_y0), DPoint(m_x1, m_y0), DPoint(m_x1, m_y1), DPoint(m_x0, m_y1)};
    int cx[4];
    int cy[4];
    for (int i = 0; i < 4; ++i) {
        const DPoint q = t.map(corners[i]);
        cx[i] = roundHalfAway(q.x);
        cy[i] = roundHalfAway(q.y);
    }
    if (!m_filled) {
        // An outline passes through the last covered pixel: the corners on
        // the far sides move in by one pixel, which sides depending on how
        // the transform turns the first edge.
        int angle = 0;
        const double dx = double(cx[1]) - double(cx[0]);
        const double dy = double(cy[1]) - double(cy[0]);
        const double len = std::sqrt(dx * dx + dy * dy);
        // Rounding to whole degrees leaves no gaps between the integer ranges that follow: 89.6
        // counts as 90. If the first edge has shrunk to a point, the angle stays 0.
        if (len > 0.0)
            angle = roundHalfAway(std::atan2(dy / len, dx / len) * kDegreesPerRadian);
        // Without rotation a rectangle stored as 0 to 10 both ways becomes (0,0), (9,0), (9,9),
        // (0,9).
        if (angle >= 0 && angle <= 89) {
            cx[1] -= 1;
            cx[2] -= 1;
            cy[2] -= 1;
            cy[3] -= 1;
        } else if (angle >= 90 && angle <= 179) {
            cx[2] -= 1;
            cx[3] -= 1;
            cy[3] -= 1;
            cy[0] -= 1;
        } else if (angle >= -90 && angle <= -1) {
            cx[0] -= 1;
            cx[1] -= 1;
            cy[1] -= 1;
            cy[2] -= 1;
        } else {
            cx[3] -= 1;
            cx[0] -= 1;
            cy[0] -= 1;
            cy[1] -= 1;
        }
    }
    for (int i = 0; i < 4; ++i)
        m_vertices[size_t(i)] = FPoint{float(cx[i]), float(cy[i])};
    // Repeating the first corner closes the outline, which is drawn as a strip.
    m_vertices[4] = m_vertices[0];
    m_count = 5;
    return false;
}

void cShapeArea::draw(FastViewport& viewport, const Detail::RectList&)
{
    if (!drawable() || m_count != 5)
        return;
    const bool coloured = style() == DecorationStyleColored || style() == DecorationStyleColoredAlt;
    // Only the coloured styles can fill. A filled rectangle in hatch or contrast style goes on to
    // drawLines and appears as an outline.
    if (m_filled && coloured) {
        if (GPUWidget* widget = viewport.GetGPUWidget())
            widget->FillQuadColored(m_vertices.data(), fadedColour());
        return;
    }
    // The outline is one wide, whatever width() holds.
    drawLines(viewport, m_vertices.data(), 5, true, 1.0);
}

// ---------------------------------------------------------------------------
// Elliptic arc

cShapePie::cShapePie(Decoration* owner, int id, bool visible, const ShapeDefaults& d, DPoint centre, bool filled,
                     double radius, double aspect, double start, double end)
    : cDecoShape(owner, id, visible, d)
    , m_filled(filled ? 1 : 0)
    , m_centre(centre)
    , m_radius(radius)
    , m_aspect(aspect)
    , m_start(start)
    , m_end(end)
{
}

void cShapePie::setPie(DPoint centre, bool filled, double radius, double aspect, double start, double end)
{
    m_filled = filled ? 1 : 0;
    m_centre = centre;
    m_radius = radius;
    m_aspect = aspect;
    m_start = start;
    m_end = end;
    dropGeometry();
}

void cShapePie::dropGeometry()
{
    m_count = 0;
    m_boundsValid = false;
}

// With centre (0,0), radius 10 and aspect 0.5, angle 0 gives (10,0) and a quarter turn gives
// (0,-5), above the centre.
DPoint cShapePie::arcPoint(double angle) const
{
    // y grows downwards: growing angles turn counter-clockwise on screen.
    return DPoint(m_centre.x + std::cos(angle) * m_radius, m_centre.y - std::sin(angle) * m_aspect * m_radius);
}

DRect cShapePie::bounds()
{
    if (!isVisible())
        return DRect();
    if (!m_boundsValid) {
        // The self-comparison is false only for NaN, which the first test lets through. Such a
        // radius, or one not above zero, leaves empty bounds, so the arc is neither prepared nor
        // hit.
        if (m_radius <= 0.0 || !(m_radius == m_radius)) {
            m_bounds = DRect();
        } else {
            // The box spans the whole ellipse even for a short arc, so the clip test may pass an
            // arc whose visible part lies outside.
            const double ry = m_aspect * m_radius;
            m_bounds = DRect(m_centre.x - m_radius, m_centre.y - ry, m_centre.x + m_radius, m_centre.y + ry);
            if (m_bounds.x1 == m_bounds.x0)
                m_bounds.x1 = nextUp(m_bounds.x0);
            if (m_bounds.y1 == m_bounds.y0)
                m_bounds.y1 = nextUp(m_bounds.y0);
        }
        m_boundsValid = true;
    }
    return m_bounds;
}

void cShapePie::hitTest(DPoint p, bool precise, std::vector<int>& ids)
{
    // Written as a negation so that NaN angles are refused together with empty and reversed
    // sweeps.
    if (!hitCandidate(p) || !(m_end > m_start))
        return;
    const double dx = p.x - m_centre.x;
    // Dividing by the aspect stretches the ellipse into a circle of the horizontal radius. With
    // radius 10 and aspect 0.5, the point 5 above the centre gets o = 10 and lies on the ring. The
    // tolerance applies after stretching, so here it is 1.75 units vertically.
    const double dy = (p.y - m_centre.y) / m_aspect;
    const double o = std::sqrt(dx * dx + dy * dy);
    const bool onRing = precise ? (o >= m_radius - kEdgeTolerance && o <= m_radius + kEdgeTolerance) : o <= m_radius;
    if (!onRing)
        return;
    // Near a full turn the chord shrinks to almost nothing and its direction no longer separates
    // the sides, so the test is left out.
    if (m_end - m_start < kOpenArcSweep) {
        // The point must lie on the arc's side of the chord.
        const DPoint s = arcPoint(m_start);
        const DPoint e = arcPoint(m_end);
        // The arc's middle shows which side counts. For a quarter arc of radius 10 it gives a
        // positive sign and the centre a negative one, so the centre is not hit.
        const DPoint m = arcPoint((m_start + m_end) / 2.0);
        const bool arcSide = cross(s, e, m) >= 0.0;
        const bool pointSide = cross(s, e, p) >= 0.0;
        if (arcSide != pointSide)
            return;
    }
    ids.push_back(id());
}

bool cShapePie::prepare(FastViewport*, const IRect& clip)
{
    m_count = 0;
    if (!meetsClip(clip))
        return false;
    const DAffineTransform& t = ownerTransform();
    const DPoint o = t.map(DPoint(0.0, 0.0));
    const DPoint ux = t.map(DPoint(1.0, 0.0));
    // Mapping the origin too and measuring from it removes the translation. The scale is taken
    // along the x axis only.
    const double scale = distance(ux, o);
    // The count grows with the square root of the radius on screen: 150 gives 125 segments and 600
    // gives 250. It does not depend on the sweep, and the limits are 6 and 250.
    int segments = roundHalfAway(std::sqrt(std::fabs(scale * m_radius) / 600.0) * 250.0);
    if (segments < 7)
        segments = 6;
    else if (segments > 250)
        segments = 250;
    const double step = (m_end - m_start) / segments;
    // Both ends are included, so 250 segments give 251 vertices; with the closing vertex below
    // they fill the 252 slots exactly. Unlike other shapes the vertices stay unrounded.
    for (int k = 0; k <= segments; ++k) {
        const DPoint q = t.map(arcPoint(m_start + k * step));
        m_vertices[size_t(k)] = FPoint{float(q.x), float(q.y)};
    }
    m_count = segments + 1;
    const FPoint first = m_vertices[0];
    const FPoint last = m_vertices[size_t(segments)];
    // A full turn ends on the pixel it began on and needs no closing vertex. An open arc gets its
    // first vertex again, which draws the chord.
    if (roundHalfAway(last.x) != roundHalfAway(first.x) || roundHalfAway(last.y) != roundHalfAway(first.y))
        m_vertices[size_t(m_count++)] = first;
    m_centreVertex = roundedVertex(t.map(m_centre));
    return false;
}

void cShapePie::draw(FastViewport& viewport, const Detail::RectList&)
{
    if (!drawable() || m_count == 0)
        return;
    const bool coloured = style() == DecorationStyleColored || style() == DecorationStyleColoredAlt;
    // The fan spreads from the mapped centre, so a filled arc covers the wedge up to the centre.
    // Other styles draw the outline only.
    if (m_filled && coloured) {
        if (GPUWidget* widget = viewport.GetGPUWidget())
            widget->FillFanColored(m_centreVertex, m_vertices.data(), m_count, fadedColour());
        return;
    }
    drawLines(viewport, m_vertices.data(), m_count, true, 1.0);
}

} // namespace GPU
} // namespace Vorla
