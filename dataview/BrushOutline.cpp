// The brush over the image: its outline and centre mark in the brush's
// view, in place of the system cursor.

#include "dataview/BrushTool.h"

#include "dataview/ImageWindow.h"
#include "gpu/FastViewport.h"

#include <QCursor>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace Vorla {

namespace {

constexpr double FullCircle = 6.2831854820251465;
constexpr double DegreesToRadians = 0.017453292519943295;

// Ids under which the constructor adds the shapes, 1 to centreMark and 2 to 5 to outline.
// UpdateOutline also indexes its shown array with them, so a new id needs a larger array and a
// wider loop there.
enum OutlineShape : int {
    CentreCross = 1,
    InnerEllipse = 2,
    OuterEllipse = 3,
    InnerRectangle = 4,
    OuterRectangle = 5,
};

} // namespace

void BrushTool::UpdateOutlineTransform(const QPoint& p)
{
    if (!Viewport())
        return;
    // The view's y axis points down, so the negated angle turns the outline counter-clockwise for
    // a positive rotate: at 90, c is 0 and s is -1, and the point (1, 0) goes to (0, -1), straight
    // up.
    const double a = -rotate * DegreesToRadians;
    const double c = std::cos(a);
    const double s = std::sin(a);
    // Row vectors: x' = x m11 + y m21 + m31, y' = x m12 + y m22 + m32.
    centreMark.SetTransform(GPU::DAffineTransform(1, 0, 0, 0, 1, 0, p.x(), p.y(), 1));
    outline.SetTransform(GPU::DAffineTransform(c, s, 0, -s, c, 0, p.x(), p.y(), 1));
}

void BrushTool::UpdateOutline()
{
    GPU::FastViewport* v = Viewport();
    if (!v)
        return;
    const double z = v->GetImageZoom();
    const double a = aspect;
    // Diameters in view pixels. Size 100 with innerSize 50 at zoom 0.5 gives D = 50 and Di = 25.
    const double D = size * z;
    const double Di = double(size) * innerSize / 100.0 * z;
    bool shown[6] = {false, false, false, false, false, false};
    bool centre = false;

    outline.BeginUpdate();
    if (ellipse) {
        const double R = D / 2;
        // An outline this small would hardly be visible, so the cross stands in for it.
        if (R <= 5) {
            centre = true;
        } else {
            const double Ry = R * a;
            outline.SetPie(OuterEllipse, GPU::DPoint(0, 0), false, R, a, 0, FullCircle);
            shown[OuterEllipse] = true;
            const double r = Di / 2;
            if (r <= 5) {
                centre = Ry > 4;
            } else if (Ry > 4) {
                // At least two pixels inside the outer ellipse.
                const double rx = std::min(R - 2, r);
                // The height is limited apart from the width, so the ratio is taken anew below.
                // With R = 50, a = 0.5 and innerSize 100, rx is 48 and ry is 23, not 24.
                const double ry = std::min(Ry - 2, r * a);
                outline.SetPie(InnerEllipse, GPU::DPoint(0, 0), false, rx, ry / rx, 0, FullCircle);
                shown[InnerEllipse] = true;
                centre = r > 32 && r * a > 4;
            }
        }
    } else {
        const double W = D / 2;
        if (W <= 5) {
            centre = true;
        } else {
            const double Hh = D * a / 2;
            const double H = std::max(3.0, D * a);
            outline.SetArea(OuterRectangle, false, -D / 2, -H / 2, D / 2 - 1, H / 2 - 1);
            shown[OuterRectangle] = true;
            const double ri = Di / 2;
            if (ri <= 5) {
                centre = Hh > 4;
            } else if (Hh > 4) {
                // One margin serves all four sides. With D = 100, a = 0.5 and Di = 50, Hh is 25
                // and m is 12.5, so the inner rectangle runs from -37.5 to 36.5 across and from
                // -12.5 to 11.5 down.
                const double m = std::max(2.0, Hh - ri * a);
                outline.SetArea(InnerRectangle, false, m - D / 2, m - H / 2, D / 2 - m - 1, H / 2 - m - 1);
                shown[InnerRectangle] = true;
                centre = ri > 32 && ri * a > 4;
            }
        }
    }
    // Hidden shapes are set too, or those left from an earlier size, zoom or form would stay on
    // screen.
    for (int id = InnerEllipse; id <= OuterRectangle; ++id)
        outline.SetShapeVisible(id, shown[id]);
    outline.EndUpdate();

    centreMark.BeginUpdate();
    centreMark.SetShapeVisible(CentreCross, centre);
    centreMark.EndUpdate();
}

void BrushTool::hideDecorations()
{
    outline.Show(false);
    centreMark.Show(false);
}

void BrushTool::UpdateCursor(DataView::ToolCursorState state)
{
    if (state == DataView::ToolCursorEnter) {
        if (!toolWindow || !IsActive())
            return;
        // Zoom or parameters may have changed while the pointer was away, so the shapes are
        // rebuilt before they are shown.
        UpdateOutline();
    }
    GPU::FastViewport* v = Viewport();
    if (!v)
        return;
    if (state == DataView::ToolCursorEnter || state == DataView::ToolCursorShown) {
        const bool inside = v->GetViewportMaxPos().contains(v->MapFromGlobal(QCursor::pos()));
        outline.Show(inside);
        centreMark.Show(inside);
        v->HideCursor();
    } else {
        hideDecorations();
        v->SetCursor(QCursor(Qt::ArrowCursor));
    }
}

} // namespace Vorla
