#pragma once
// The shapes a decoration holds: lines, segment lists, rectangles and
// elliptic arcs. Each computes its bounds, tests a point and turns its
// geometry into viewport vertices through its decoration's transform.
// Shapes are created and changed only through their decoration.

#include "gpu/Geometry.h"

#include <QColor>

#include <array>
#include <cstdint>
#include <vector>

namespace Vorla {
namespace Detail {
class RectList;
}

namespace GPU {

class Decoration;
class FastViewport;

enum ShapeKind : int32_t {
    ShapeLine = 2,
    ShapeLines = 3,
    ShapeArea = 5,
    ShapePie = 6,
    ShapeImage = 8,
};

// How a shape is drawn: 2 and 7 in its colour, 8 with the viewport's moving
// hatch pattern, 9 in contrast to what lies below; other values draw nothing
// for vector shapes.
enum DecorationStyle : int32_t {
    DecorationStyleColored = 2,
    DecorationStyleColoredAlt = 7,
    DecorationStyleHatch = 8,
    DecorationStyleContrast = 9,
};

// Attributes a new shape takes from its decoration.
struct ShapeDefaults {
    int32_t style = DecorationStyleColored;
    float opacity = 1.0f;
    QColor colour = QColor(0, 0, 0, 255);
    int32_t stipple = 0x1FFFF; // bits 0-15 pattern, bits 16-23 repeat factor (0 means 1)
    double width = 1.0;
};

class cDecoShape {
public:
    cDecoShape(Decoration* owner, int id, bool visible, const ShapeDefaults& defaults);
    virtual ~cDecoShape();
    cDecoShape(const cDecoShape&) = delete;
    cDecoShape& operator=(const cDecoShape&) = delete;

    virtual ShapeKind kind() const = 0;
    // Bounds in shape coordinates; all zero for an invisible shape.
    virtual DRect bounds() = 0;
    // Appends the id when the point (in shape coordinates) hits the shape.
    virtual void hitTest(DPoint p, bool precise, std::vector<int>& ids) = 0;
    // Computes the viewport vertices for the clip rectangle (image shapes:
    // updates their textures for the viewport, which may be null for vector
    // shapes). True when texture uploads remain (image shapes only).
    virtual bool prepare(FastViewport* viewport, const IRect& clip) = 0;
    virtual void draw(FastViewport& viewport, const Detail::RectList& region) = 0;
    virtual bool updateTextures() { return false; }
    virtual bool usesVRAM() { return false; }
    virtual void releaseTextures() {}

    Decoration* owner() const { return m_owner; }
    int id() const { return m_id; }
    bool isVisible() const { return m_visible != 0; }
    // Clears the vertices and cached bounds.
    void setVisible(bool visible);
    int32_t style() const { return m_style; }
    float opacity() const { return m_opacity; }
    void setOpacity(float opacity) { m_opacity = opacity; }
    const QColor& colour() const { return m_colour; }
    void setColour(const QColor& colour) { m_colour = colour; }
    int32_t stipple() const { return m_stipple; }
    void setStipple(int32_t stipple) { m_stipple = stipple; }
    double width() const { return m_width; }

    // Viewport vertices of the last prepare.
    virtual int vertexCount() const = 0;
    virtual FPoint vertex(int i) const = 0;

protected:
    // Drops prepared vertices and cached bounds after a change of geometry.
    virtual void dropGeometry() = 0;
    // Hit-test preconditions: a negative id, visible, and p inside the
    // bounds [x0, x1) x [y0, y1).
    bool hitCandidate(const DPoint& p);
    // Preconditions of prepare: visible, non-empty bounds meeting the clip
    // (mapped through the owner's transform unless that is the identity).
    bool meetsClip(const IRect& clip);
    const DAffineTransform& ownerTransform() const;
    // Visible and of a style that draws (2 to 9).
    bool drawable() const;
    // The colour with its alpha times the opacity.
    QColor fadedColour() const;
    // Draws vertices as lines in the shape's style: a strip, or independent
    // segments.
    void drawLines(FastViewport& viewport, const FPoint* points, int count, bool strip, double width) const;

private:
    Decoration* m_owner;
    int32_t m_id;
    uint8_t m_visible;
    int32_t m_style;
    float m_opacity;
    QColor m_colour;
    int32_t m_stipple;
    double m_width;
};

class cShapeLine : public cDecoShape {
public:
    cShapeLine(Decoration* owner, int id, bool visible, const ShapeDefaults& d, double x0, double y0, double x1,
               double y1);
    ShapeKind kind() const override { return ShapeLine; }
    DRect bounds() override;
    void hitTest(DPoint p, bool precise, std::vector<int>& ids) override;
    bool prepare(FastViewport* viewport, const IRect& clip) override;
    void draw(FastViewport& viewport, const Detail::RectList& region) override;
    int vertexCount() const override { return m_count; }
    FPoint vertex(int i) const override { return m_vertices[size_t(i)]; }

    void setLine(double x0, double y0, double x1, double y1);

protected:
    void dropGeometry() override;

private:
    double m_x0, m_y0, m_x1, m_y1;
    std::array<FPoint, 2> m_vertices{};
    int m_count = 0;
    DRect m_bounds;
    bool m_boundsValid = false;
};

// Independent segments: points 0-1, 2-3 and so on; an odd last point is
// never drawn or hit.
class cShapeLines : public cDecoShape {
public:
    cShapeLines(Decoration* owner, int id, bool visible, const ShapeDefaults& d, const DPoint* points, int count);
    ShapeKind kind() const override { return ShapeLines; }
    DRect bounds() override;
    void hitTest(DPoint p, bool precise, std::vector<int>& ids) override;
    bool prepare(FastViewport* viewport, const IRect& clip) override;
    void draw(FastViewport& viewport, const Detail::RectList& region) override;
    int vertexCount() const override { return m_count; }
    FPoint vertex(int i) const override { return m_vertices[size_t(i)]; }

    void setPoints(const DPoint* points, int count);
    const std::vector<DPoint>& points() const { return m_points; }

protected:
    void dropGeometry() override;

private:
    std::vector<DPoint> m_points;
    std::vector<FPoint> m_vertices;
    int m_count = 0;
    DRect m_bounds;
    bool m_boundsValid = false;
};

// A rectangle with exclusive right and bottom edges, outlined or filled.
class cShapeArea : public cDecoShape {
public:
    cShapeArea(Decoration* owner, int id, bool visible, const ShapeDefaults& d, bool filled, double x0, double y0,
               double x1, double y1);
    ShapeKind kind() const override { return ShapeArea; }
    DRect bounds() override;
    void hitTest(DPoint p, bool precise, std::vector<int>& ids) override;
    bool prepare(FastViewport* viewport, const IRect& clip) override;
    void draw(FastViewport& viewport, const Detail::RectList& region) override;
    int vertexCount() const override { return m_count; }
    FPoint vertex(int i) const override { return m_vertices[size_t(i)]; }

    void setArea(bool filled, double x0, double y0, double x1, double y1);
    bool isFilled() const { return m_filled != 0; }
    DRect rect() const { return DRect(m_x0, m_y0, m_x1, m_y1); }

protected:
    void dropGeometry() override;

private:
    uint8_t m_filled;
    double m_x0, m_y0, m_x1, m_y1;
    std::array<FPoint, 5> m_vertices{};
    int m_count = 0;
};

// An elliptic arc: horizontal radius r, vertical radius aspect x r, angles
// in radians growing counter-clockwise on screen.
class cShapePie : public cDecoShape {
public:
    static constexpr int kVertexSlots = 252;

    cShapePie(Decoration* owner, int id, bool visible, const ShapeDefaults& d, DPoint centre, bool filled,
              double radius, double aspect, double start, double end);
    ShapeKind kind() const override { return ShapePie; }
    DRect bounds() override;
    void hitTest(DPoint p, bool precise, std::vector<int>& ids) override;
    bool prepare(FastViewport* viewport, const IRect& clip) override;
    void draw(FastViewport& viewport, const Detail::RectList& region) override;
    int vertexCount() const override { return m_count; }
    FPoint vertex(int i) const override { return m_vertices[size_t(i)]; }
    FPoint centreVertex() const { return m_centreVertex; }

    void setPie(DPoint centre, bool filled, double radius, double aspect, double start, double end);
    bool isFilled() const { return m_filled != 0; }

protected:
    void dropGeometry() override;

private:
    DPoint arcPoint(double angle) const;

    uint8_t m_filled;
    DPoint m_centre;
    double m_radius, m_aspect, m_start, m_end;
    FPoint m_centreVertex;
    std::array<FPoint, kVertexSlots> m_vertices{};
    int m_count = 0;
    DRect m_bounds;
    bool m_boundsValid = false;
};

} // namespace GPU
} // namespace Vorla
