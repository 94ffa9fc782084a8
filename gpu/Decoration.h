#pragma once
// A decoration shows what is not image content over the image in a fast
// viewport: splitter line, snap mark, navigator frame, zoom and preview
// rectangles, brush outline, caption. It holds shapes in insertion order
// (which is draw and hit-test order), maps them into viewport pixels through
// one transform, remembers on an 8-pixel grid the screen area it covered last
// and reports every change through Repaint; it never draws by itself.
//
// A decoration must be disconnected from its viewport before it is destroyed.

#include "gpu/DecoShape.h"
#include "gpu/DrawItemGPU.h"
#include "gpu/Geometry.h"

#include <QColor>
#include <QObject>

#include <cstdint>
#include <vector>

namespace Vorla {
namespace DataStorage {
class PixelPlane;
}

namespace GPU {

class Decoration : public QObject, public DrawItemGPU {
    Q_OBJECT
    Q_INTERFACES(Vorla::GPU::DrawItemGPU)
public:
    enum Flag : uint32_t {
        Attached = 0x1,         // connected to a viewport
        UpdateLock = 0x4,       // between BeginUpdate and EndUpdate
        Shown = 0x8,
        HasVisibleShape = 0x10, // shown and at least one shape visible
        ViewBoundsStale = 0x20,
        ShapesStale = 0x40,     // shapes must be prepared again
    };

    Decoration();
    ~Decoration() override;

    // --- building and changing shapes (an id of 0 is ignored) -------------
    // For decorations that are not connected: starts over with no shapes,
    // the identity transform and fresh defaults. No signal.
    void Reset(int style, bool shown, int layer, float opacity);
    // Recomputes the has-visible-shape flag and the shape bounds. No signal.
    void UpdateBounds();
    void BeginUpdate();
    void EndUpdate();
    void Show(bool show);
    // Called by the viewport when it connects or disconnects the decoration.
    void SetAttached(bool attached);
    // Ids of the shapes under a viewport point, in list order.
    std::vector<int> HitTest(DPoint point, bool precise);
    DRect GetViewBounds();
    // After a monitor profile change: true when any shape's textures changed.
    bool UpdateTextures();

    void SetDefaultStyle(int style) { m_defaults.style = style; }
    void SetDefaultOpacity(float opacity) { m_defaults.opacity = opacity; }
    void SetDefaultColor(const QColor& colour) { m_defaults.colour = colour; }
    void SetDefaultStipple(int stipple) { m_defaults.stipple = stipple; }

    void SetShapeVisible(int id, bool visible);
    void SetShapeOpacity(int id, float opacity);
    void SetShapeColor(int id, const QColor& colour);
    void SetShapeStipple(int id, int stipple);

    void AddLine(bool visible, int id, double x0, double y0, double x1, double y1);
    void SetLine(int id, double x0, double y0, double x1, double y1);
    void AddLines(const DPoint* points, int count, bool visible, int id);
    void SetLines(int id, const DPoint* points, int count);
    // x1 and y1 are the last covered coordinates.
    void AddArea(bool filled, bool visible, int id, double x0, double y0, double x1, double y1);
    void SetArea(int id, bool filled, double x0, double y0, double x1, double y1);
    // Angles in radians.
    void AddPie(DPoint centre, bool filled, bool visible, int id, double radius, double aspect, double start,
                double end);
    void SetPie(int id, DPoint centre, bool filled, double radius, double aspect, double start, double end);

    // A copy of part of the plane (clipped to it) with hotSpot on the
    // shape's origin, in the current default style (see gpu/ShapeImage.h).
    void AddImage(const DataStorage::PixelPlane& plane, const IRect& part, DPoint hotSpot, bool visible, int id);
    void SetImage(int id, const DataStorage::PixelPlane& plane, const IRect& part, DPoint hotSpot);

    // --- state ------------------------------------------------------------
    uint32_t flags() const { return m_flags; }
    bool isAttached() const { return (m_flags & Attached) != 0; }
    bool hasVisibleShapes() const { return (m_flags & HasVisibleShape) != 0; }
    int layer() const { return m_layer; }
    const DRect& shapeBounds() const { return m_shapeBounds; }
    const DAffineTransform& transform() const { return m_transform; }
    const IRect& lastScreenRect() const { return m_lastScreenRect; }
    const ShapeDefaults& defaults() const { return m_defaults; }
    int shapeCount() const { return int(m_shapes.size()); }
    cDecoShape* shapeAt(int index) const { return m_shapes[size_t(index)]; }

    // --- drawing interface ------------------------------------------------
    bool prepare(FastViewport& viewport, Detail::RectList& updateRegion, IRect clip, bool animationStepDue,
                 int* pendingRequests) override;
    bool intersects(const Detail::RectList& region) override;
    void draw(FastViewport& viewport, const Detail::RectList& region) override;
    bool usesVRAM() override;
    void releaseGPUObjects() override;
    ClipperItem* clipper() override { return m_clipper; }

public slots:
    void SetTransform(DAffineTransform transform);

signals:
    void Repaint(bool full);

private:
    cDecoShape* findShape(int id) const;
    cDecoShape* findShape(int id, ShapeKind kind) const;
    void append(cDecoShape* shape);
    void deleteShapes();
    bool anyShapeVisible() const;
    void recomputeShapeBounds();
    void markGeometryChanged() { m_flags |= ViewBoundsStale | ShapesStale; }

    uint32_t m_flags = Shown | ViewBoundsStale | ShapesStale;
    int32_t m_layer = 0;
    DRect m_shapeBounds;
    DRect m_viewBounds;
    DAffineTransform m_transform;
    std::vector<cDecoShape*> m_shapes;
    ShapeDefaults m_defaults;
    IRect m_lastScreenRect;
    ClipperItem* m_clipper = nullptr;
};

} // namespace GPU
} // namespace Vorla
