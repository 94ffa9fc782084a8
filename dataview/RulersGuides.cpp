/*
 * Finds the image or selection line nearest to a point on x and y separately, and returns the
 * offset that moves the point onto it. SnapPoint offers target rectangles one after another;
 * offerTarget splits a rectangle into an x and a y search, and searchAxis keeps the best line in
 * the two candidate records. The tolerance and the result pass by reference through these calls,
 * so an earlier target narrows the catch for a later one. The records are then turned into the
 * line mark in the master view, which stays until HideSnapMark or the next rebuild.
 */
#include "dataview/RulersGuides.h"

#include "dataview/ImageWindow.h"
#include "gpu/FastViewport.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace Vorla {
namespace DataView {

namespace {

// Catch distance and the extra length of a short mark, in screen pixels.
constexpr double kSnapDistance = 5.0;
constexpr double kShortMarkExtension = 50.0;
constexpr int kSnapMarkId = 1;

} // namespace

RulersGuides::RulersGuides(ImageWindow* owner) : window(owner)
{
    snapMark.Reset(2, false, 3, 1.0f);
    snapMark.SetDefaultColor(QColor(255, 0, 255, 255));
    snapMark.AddLines(nullptr, 0, true, kSnapMarkId);
    snapMark.UpdateBounds();
    // The view is remembered in a QPointer, which turns null if the view is destroyed first; the
    // destructor relies on this.
    if (GPU::FastViewport* master = window ? window->GetMasterViewport() : nullptr) {
        master->ConnectDecoration(&snapMark, 1);
        snapMarkViewport = master;
    }
}

RulersGuides::~RulersGuides()
{
    if (snapMarkViewport && snapMarkViewport->IsConnected(&snapMark))
        snapMarkViewport->DisconnectDecoration(&snapMark);
}

// The mask is cut to snapMask (255) first, so the skip bits 0x100 and 0x200 drop out. SnapCentres
// alone passes the zero test but matches no target, which gives false.
bool RulersGuides::CanSnap(int mask, GPU::FastViewport* viewport) const
{
    if (!snapEnabled)
        return false;
    mask &= snapMask;
    if (mask == 0)
        return false;
    if ((mask & SnapGrid) && gridShown)
        return true;
    if ((mask & SnapImage) && viewport) {
        const ISize base = viewport->GetBaseImageSize();
        if (base.width > 0 && base.height > 0)
            return true;
    }
    if ((mask & SnapGuides) && guidesShown && !guides.empty())
        return true;
    if ((mask & SnapRectangles) && !snapRectangles.empty())
        return true;
    if ((mask & SnapQuadrilateral) && !snapQuadrilateral.empty())
        return true;
    if ((mask & SnapSelection) && viewport) {
        const GPU::DRect s = viewport->GetSelectionBounds();
        if (s.x0 < s.x1 && s.y0 < s.y1)
            return true;
    }
    return false;
}

// Each axis keeps the nearest line seen so far and a tolerance that shrinks
// to its distance, so a later target wins only when it is strictly nearer.
// An equal distance widens the record over both coordinates while the later
// candidate places the point.
void RulersGuides::searchAxis(Candidate& rec, int32_t kind, double a0, double a1, double b0, double b1, double p,
                              bool centres, double& tolerance, double& result, int& snapped)
{
    const double lines[3] = {a0, a1, (a0 + a1) / 2.0};
    for (int i = 0; i < (centres ? 3 : 2); ++i) {
        const double c = lines[i];
        const double d = std::fabs(c - p);
        // Written as a negation so that a NaN distance is refused too.
        if (!(d <= tolerance))
            continue;
        result = c;
        // The first catch may lie exactly at the tolerance. With p = 12 and edges 10 and 14, both
        // at distance 2, edge 10 makes the record, then 14 ties: at0 is 10, at1 is 14 and result
        // is 14.
        if (rec.kind == Candidate::None || d < tolerance) {
            snapped = 1;
            tolerance = d;
            rec.at0 = rec.at1 = c;
            rec.from = b0;
            rec.to = b1;
            rec.distance = d;
            rec.kind = kind;
        } else {
            const double lo = std::min({rec.at0, rec.at1, c});
            const double hi = std::max({rec.at0, rec.at1, c});
            rec.at0 = lo;
            rec.at1 = hi;
        }
    }
}

void RulersGuides::offerTarget(const GPU::DRect& t, const GPU::DPoint& p, int mask, GPU::DPoint& tolerance,
                               GPU::DPoint& result, int snapped[2])
{
    const bool centres = (mask & SnapCentres) != 0;
    // A caught x is a vertical line, so its span comes from the target's y range; for y the roles
    // are swapped.
    if (!(mask & SnapSkipX))
        searchAxis(candidates[1], Candidate::Vertical, t.x0, t.x1, t.y0, t.y1, p.x, centres, tolerance.x, result.x,
                   snapped[0]);
    if (!(mask & SnapSkipY))
        searchAxis(candidates[0], Candidate::Horizontal, t.y0, t.y1, t.x0, t.x1, p.y, centres, tolerance.y,
                   result.y, snapped[1]);
}

GPU::DPoint RulersGuides::SnapPoint(const GPU::DPoint& p, int snapped[2], int mask)
{
    snapped[0] = 0;
    snapped[1] = 0;
    GPU::FastViewport* master = window ? window->GetMasterViewport() : nullptr;
    if (!master)
        return GPU::DPoint();
    // An early return here gives a zero offset with both flags 0 and leaves the mark as it was.
    const double zoom = master->GetImageZoom();
    // A view without a usable zoom would make the catch distance endless.
    if (!(zoom > 0.0) || !std::isfinite(zoom))
        return GPU::DPoint();
    // The catch distance is fixed on screen, so it shrinks in image pixels as the zoom grows: 2.5
    // at zoom 2, 10 at zoom 0.5.
    GPU::DPoint tolerance(kSnapDistance / zoom, kSnapDistance / zoom);
    candidates[0] = Candidate();
    candidates[1] = Candidate();
    GPU::DPoint r = p;

    if (mask & SnapImage) {
        const ISize base = master->GetBaseImageSize();
        offerTarget(GPU::DRect(0.0, 0.0, base.width, base.height), p, mask, tolerance, r, snapped);
    }
    // The grid and the rectangle list come next; both are dormant.
    if (mask & SnapRectangles)
        for (const GPU::DRect& rect : snapRectangles)
            offerTarget(rect, p, mask, tolerance, r, snapped);
    if (mask & SnapSelection)
        offerTarget(master->GetSelectionBounds(), p, mask, tolerance, r, snapped);
    // The quadrilateral and the guides would follow; both are dormant.

    // Each caught line reaches on to the snapped point.
    Candidate& xRec = candidates[1];
    Candidate& yRec = candidates[0];
    // This must follow the last target, because the x line is stretched to the final y and the y
    // line to the final x.
    if (xRec.kind != Candidate::None) {
        xRec.from = std::min(xRec.from, r.y);
        xRec.to = std::max(xRec.to, r.y);
    }
    if (yRec.kind != Candidate::None) {
        yRec.from = std::min(yRec.from, r.x);
        yRec.to = std::max(yRec.to, r.x);
    }
    if (snapEnabled)
        rebuildSnapMark(master, zoom, tolerance);
    return GPU::DPoint(r.x - p.x, r.y - p.y);
}

void RulersGuides::rebuildSnapMark(GPU::FastViewport* master, double zoom, const GPU::DPoint& tolerance)
{
    snapMarkPoints.clear();
    const double shortLength = kSnapDistance / zoom;
    const double extension = kShortMarkExtension / zoom;
    for (const Candidate& rec : candidates) {
        // A line is drawn at the smaller coordinate of a tie.
        const bool vertical = rec.kind == Candidate::Vertical;
        // A catch sets the tolerance to its own distance, so a caught record passes this
        // comparison.
        if (rec.kind == Candidate::None || !GPU::nearlyEqual(rec.distance, vertical ? tolerance.x : tolerance.y))
            continue;
        double from = rec.from;
        double to = rec.to;
        // A span under 5 screen pixels would hardly show, so it grows by 50 screen pixels at both
        // ends; at zoom 2 that is 25 image pixels each way.
        if (to - from < shortLength) {
            from -= extension;
            to += extension;
        }
        const GPU::DPoint a = vertical ? GPU::DPoint(rec.at0, from) : GPU::DPoint(from, rec.at0);
        const GPU::DPoint b = vertical ? GPU::DPoint(rec.at0, to) : GPU::DPoint(to, rec.at0);
        // The points are stored in viewport pixels, two per caught line, so they fit only the view
        // position at the time of this call.
        snapMarkPoints.push_back(master->MapImageToViewport(a, nullptr));
        snapMarkPoints.push_back(master->MapImageToViewport(b, nullptr));
    }
    snapMark.Show(true);
    snapMark.BeginUpdate();
    // With nothing caught the count is 0, which empties the lines registered under this id in the
    // constructor.
    snapMark.SetLines(kSnapMarkId, snapMarkPoints.data(), int(snapMarkPoints.size()));
    snapMark.EndUpdate();
}

void RulersGuides::HideSnapMark()
{
    snapMark.Show(false);
}

} // namespace DataView
} // namespace Vorla
