#pragma once
// The snapping service of an image window. A tool that drags a point or a
// rectangle corner asks it whether snapping is possible and moves the point
// onto the nearest edge (or, on request, centre line) of the image or of the
// selection within 5 screen pixels; a magenta mark in the master view then
// shows the line that caught the point.
//
// The object also stands for the window's rulers, guides and grid. Their
// display switches are off from construction and nothing turns them on, so
// the targets grid (0x2), guides (0x8), rectangle list (0x20) and
// quadrilateral (0x40) never catch a point. GUI thread only.

#include "gpu/Decoration.h"
#include "gpu/Geometry.h"

#include <QPointer>

#include <cstdint>
#include <vector>

namespace Vorla {
namespace GPU {
class FastViewport;
}
namespace DataView {

class ImageWindow;

class RulersGuides {
public:
    // Snap target bits of CanSnap and SnapPoint.
    enum SnapTarget : int32_t {
        SnapImage = 0x1,          // the base image rectangle of the master view
        SnapGrid = 0x2,           // only while the grid is shown
        SnapSelection = 0x4,      // the selection bounds of the master view
        SnapGuides = 0x8,         // only while guides are shown
        SnapRectangles = 0x20,    // a list of further rectangles
        SnapQuadrilateral = 0x40, // a further quadrilateral
        SnapCentres = 0x80,       // also the centre line of each rectangle
        SnapSkipX = 0x100,        // leave x alone
        SnapSkipY = 0x200,        // leave y alone
    };

    // Sets up the snap mark and connects it to the window's master view.
    explicit RulersGuides(ImageWindow* window);
    ~RulersGuides();
    RulersGuides(const RulersGuides&) = delete;
    RulersGuides& operator=(const RulersGuides&) = delete;

    // Whether any target of the mask can catch a point in the view.
    bool CanSnap(int mask, GPU::FastViewport* viewport) const;
    int GetSnapMask() const { return snapMask; }
    // The offset that moves the image point onto the nearest target of the
    // mask within 5 screen pixels per axis; snapped[0] and snapped[1] tell
    // whether x and y were caught. Shows the snap mark, empty when nothing
    // was caught.
    GPU::DPoint SnapPoint(const GPU::DPoint& imagePoint, int snapped[2], int mask);
    void HideSnapMark();

    // For tests: the mark and the viewport points it was last given.
    GPU::Decoration& SnapMark() { return snapMark; }
    const std::vector<GPU::DPoint>& SnapMarkPoints() const { return snapMarkPoints; }

private:
    // The line caught so far for one axis, in image coordinates: at0..at1
    // on the snapped axis (one coordinate, or the range of a tie), from..to
    // across it.
    struct Candidate {
        enum Kind : int32_t { Horizontal = 0, Vertical = 1, None = 2 };
        double at0 = 0.0, at1 = 0.0, from = 0.0, to = 0.0;
        double distance = 0.0;
        int32_t kind = None;
    };

    // Offers one target rectangle to the x and y searches.
    void offerTarget(const GPU::DRect& target, const GPU::DPoint& p, int mask, GPU::DPoint& tolerance,
                     GPU::DPoint& result, int snapped[2]);
    // The search on one axis: the target's edges a0 and a1 (and its centre
    // line), the span b0..b1 a caught edge covers, the point's coordinate p.
    static void searchAxis(Candidate& rec, int32_t kind, double a0, double a1, double b0, double b1, double p,
                           bool centres, double& tolerance, double& result, int& snapped);
    void rebuildSnapMark(GPU::FastViewport* master, double zoom, const GPU::DPoint& tolerance);

    ImageWindow* window;
    bool snapEnabled = true;
    int32_t snapMask = 255;
    GPU::Decoration snapMark;
    QPointer<GPU::FastViewport> snapMarkViewport;
    std::vector<GPU::DPoint> snapMarkPoints;
    // [0] serves y, [1] serves x.
    Candidate candidates[2];

    // The dormant displays: switched off for good, their target lists empty.
    bool gridShown = false;
    bool guidesShown = false;
    std::vector<double> guides;
    std::vector<GPU::DRect> snapRectangles;
    std::vector<GPU::DPoint> snapQuadrilateral;
};

} // namespace DataView
} // namespace Vorla
