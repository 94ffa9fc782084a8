// Snapping: the image window's snapping service and the tools' snapping
// helpers, on a shown window under Xvfb (the mark is read back).

#include "ViewToolFixture.h"

#include "dataview/RulersGuides.h"
#include "gpu/DecoShape.h"

#include <algorithm>

using namespace ViewToolTest;
using Vorla::DataView::RulersGuides;
using Vorla::GPU::Decoration;

namespace {

class SnappingTest : public Fixture {
protected:
    RulersGuides& rulers() { return *window->GetRulersGuides(); }

    DPoint snap(DPoint p, int mask, int snapped[2]) { return rulers().SnapPoint(p, snapped, mask); }

    // The mark's segments in image coordinates of the master view.
    std::vector<DPoint> markInImage()
    {
        std::vector<DPoint> out;
        for (const DPoint& v : rulers().SnapMarkPoints())
            out.push_back(master()->MapViewportToImage(v, nullptr));
        return out;
    }

    static void expectNear(const DPoint& a, const DPoint& b, const char* what)
    {
        EXPECT_NEAR(a.x, b.x, 1e-9) << what;
        EXPECT_NEAR(a.y, b.y, 1e-9) << what;
    }
};

} // namespace

TEST_F(SnappingTest, MarkSetUpAndLifetime)
{
    ASSERT_NE(window->GetRulersGuides(), nullptr);
    EXPECT_EQ(rulers().GetSnapMask(), 255);
    Decoration& mark = rulers().SnapMark();
    EXPECT_EQ(mark.layer(), 3);
    EXPECT_FALSE(mark.flags() & Decoration::Shown);
    EXPECT_TRUE(mark.isAttached());
    ASSERT_EQ(mark.shapeCount(), 1);
    EXPECT_EQ(mark.shapeAt(0)->kind(), Vorla::GPU::ShapeLines);
    EXPECT_EQ(mark.shapeAt(0)->id(), 1);
    EXPECT_TRUE(mark.shapeAt(0)->isVisible());
    EXPECT_EQ(mark.shapeAt(0)->style(), 2);
    EXPECT_EQ(mark.shapeAt(0)->opacity(), 1.0f);
    EXPECT_EQ(mark.shapeAt(0)->colour(), QColor(255, 0, 255, 255));
    const auto& decorations = master()->Decorations();
    EXPECT_NE(std::find(decorations.begin(), decorations.end(), &mark), decorations.end());

    // A snap shows the mark (empty when nothing was caught); only
    // HideSnapMark hides it.
    showImage();
    int snapped[2] = {9, 9};
    snap(DPoint(150, 100), 15, snapped);
    EXPECT_EQ(snapped[0], 0);
    EXPECT_EQ(snapped[1], 0);
    EXPECT_TRUE(mark.flags() & Decoration::Shown);
    EXPECT_TRUE(rulers().SnapMarkPoints().empty());
    rulers().HideSnapMark();
    EXPECT_FALSE(mark.flags() & Decoration::Shown);

    // The window takes the mark out of its view before the views go.
    window.reset();
}

TEST_F(SnappingTest, CanSnapByTargets)
{
    // An empty window without a selection offers nothing.
    EXPECT_FALSE(rulers().CanSnap(15, master()));
    showImage();
    struct Case {
        int mask;
        bool expected;
    };
    // The dormant targets (grid, guides, further rectangles, quadrilateral)
    // never offer anything; neither does the selection while there is none.
    for (const Case& c : {Case{15, true}, Case{1, true}, Case{0, false}, Case{0x2 | 0x8 | 0x20 | 0x40, false},
                          Case{0x4, false}, Case{0x400, false}})
        EXPECT_EQ(rulers().CanSnap(c.mask, master()), c.expected) << std::hex << c.mask;
    showSelection(ISize(300, 200), IRect(40, 50, 120, 90));
    EXPECT_TRUE(rulers().CanSnap(0x4, master()));
    EXPECT_FALSE(rulers().CanSnap(15, nullptr));
}

TEST_F(SnappingTest, CatchDistanceIsFiveScreenPixels)
{
    showImage();
    for (double zoom : {1.0, 4.0}) {
        window->SetImageZoom(zoom, true);
        ASSERT_DOUBLE_EQ(master()->GetImageZoom(), zoom);
        const double t = 5.0 / zoom;
        struct Case {
            DPoint p;
            DPoint offset;
            int sx, sy;
        };
        const Case cases[] = {
            {DPoint(t, 100), DPoint(-t, 0), 1, 0},                 // left edge, 5 px
            {DPoint(5.01 / zoom, 100), DPoint(0, 0), 0, 0},        // 5.01 px: free
            {DPoint(300 + t, 100), DPoint(-t, 0), 1, 0},           // right edge from outside
            {DPoint(150, 200 - t), DPoint(0, t), 0, 1},            // bottom edge
            {DPoint(150, 200 - 5.01 / zoom), DPoint(0, 0), 0, 0},
            {DPoint(-t, -t), DPoint(t, t), 1, 1},                  // the corner
        };
        for (const Case& c : cases) {
            int snapped[2] = {0, 0};
            const DPoint offset = snap(c.p, 15, snapped);
            expectNear(offset, c.offset, "offset");
            EXPECT_EQ(snapped[0], c.sx) << c.p.x << "," << c.p.y << " at " << zoom;
            EXPECT_EQ(snapped[1], c.sy) << c.p.x << "," << c.p.y << " at " << zoom;
        }
    }
}

TEST_F(SnappingTest, NearerTargetWinsAndTheMarkFollowsIt)
{
    showImage();
    const DRect sel = showSelection(ISize(300, 200), IRect(3, 60, 120, 140));
    ASSERT_FALSE(sel.isEmpty());
    const double left = sel.x0;
    ASSERT_GT(left, 0.0);
    ASSERT_LT(left, 5.0);

    // Between the image's left edge (0) and the selection's: the nearer one.
    {
        const double px = left * 0.75; // nearer the selection
        int snapped[2] = {0, 0};
        const DPoint offset = snap(DPoint(px, 100), 15, snapped);
        EXPECT_NEAR(px + offset.x, left, 1e-9);
        EXPECT_EQ(snapped[0], 1);
        // The vertical mark: the selection's left edge from its top to its
        // bottom (the point lies inside that span).
        const std::vector<DPoint> m = markInImage();
        ASSERT_EQ(m.size(), 2u);
        expectNear(m[0], DPoint(left, sel.y0), "top");
        expectNear(m[1], DPoint(left, sel.y1), "bottom");
    }
    {
        const double px = left * 0.25; // nearer the image edge
        int snapped[2] = {0, 0};
        const DPoint offset = snap(DPoint(px, 180), 15, snapped);
        EXPECT_NEAR(px + offset.x, 0.0, 1e-9);
        EXPECT_EQ(snapped[0], 1);
        // The image's left edge runs 0..200; y 180 is within.
        const std::vector<DPoint> m = markInImage();
        ASSERT_EQ(m.size(), 2u);
        expectNear(m[0], DPoint(0, 0), "top");
        expectNear(m[1], DPoint(0, 200), "bottom");
    }
    // A point below the image: the line runs on to the snapped point.
    {
        int snapped[2] = {0, 0};
        snap(DPoint(-1, 230), 15, snapped);
        const std::vector<DPoint> m = markInImage();
        ASSERT_EQ(m.size(), 2u);
        EXPECT_NEAR(m[0].y, 0.0, 1e-9);
        EXPECT_NEAR(m[1].y, 230.0, 1e-9);
    }
}

TEST_F(SnappingTest, ShortEdgeMarkIsLengthenedByFiftyScreenPixels)
{
    showImage();
    window->SetImageZoom(2.0, true);
    // A selection one image pixel high: 2 screen pixels at zoom 2.
    const DRect sel = showSelection(ISize(300, 200), IRect(100, 80, 160, 81));
    ASSERT_LT((sel.y1 - sel.y0) * 2.0, 5.0);
    int snapped[2] = {0, 0};
    // Close to the selection's left edge, vertically inside its span.
    const double y = (sel.y0 + sel.y1) / 2.0;
    snap(DPoint(sel.x0 + 1.0, y), 0x4, snapped);
    EXPECT_EQ(snapped[0], 1);
    const std::vector<DPoint> m = markInImage();
    // Two lines: the vertical one at the left edge (short) and the
    // horizontal one caught for y; the vertical comes second.
    ASSERT_EQ(m.size(), 4u);
    expectNear(m[2], DPoint(sel.x0, sel.y0 - 25.0), "lengthened top");
    expectNear(m[3], DPoint(sel.x0, sel.y1 + 25.0), "lengthened bottom");
}

TEST_F(SnappingTest, CentreLinesSkippedAxesAndTies)
{
    showImage();
    int snapped[2] = {0, 0};
    // 0x80: the image's centre lines catch as well.
    DPoint offset = snap(DPoint(152, 98), 0x81, snapped);
    expectNear(offset, DPoint(-2, 2), "centres");
    offset = snap(DPoint(152, 98), 0x1, snapped);
    expectNear(offset, DPoint(0, 0), "no centres");
    // 0x100 leaves x alone, 0x200 y.
    offset = snap(DPoint(2, 3), 0x101, snapped);
    expectNear(offset, DPoint(0, -3), "skip x");
    EXPECT_EQ(snapped[0], 0);
    offset = snap(DPoint(2, 3), 0x201, snapped);
    expectNear(offset, DPoint(-2, 0), "skip y");
    EXPECT_EQ(snapped[1], 0);

    // A tie between x 0 and x 4: the later candidate places the point, the
    // mark is drawn at the smaller coordinate.
    window->SetImageZoom(0.5, true);
    const DRect sel = showSelection(ISize(300, 200), IRect(4, 60, 120, 140));
    const double mid = sel.x0 / 2.0;
    offset = snap(DPoint(mid, 100), 0x5, snapped);
    EXPECT_NEAR(mid + offset.x, sel.x0, 1e-9);
    const std::vector<DPoint> m = markInImage();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_NEAR(m[0].x, 0.0, 1e-9);
}

TEST_F(SnappingTest, ThroughAToolWheelNudgesTheSnappedAxis)
{
    showImage();
    SnapOnlyTool tool;
    window->SetTool(&tool);
    ASSERT_TRUE(tool.CanSnap());

    DPoint offset = tool.SnapPoint(DPoint(2, 100));
    EXPECT_EQ(tool.SnappedX(), 1);
    EXPECT_EQ(tool.SnappedY(), 0);
    expectNear(offset, DPoint(-2, 0), "plain");
    // One notch away from the user: the point sits one pixel off the edge,
    // against the sign of the delta; never more than five.
    tool.AccumulateWheel(120);
    expectNear(tool.SnapPoint(DPoint(2, 100)), DPoint(-3, 0), "one notch");
    for (int i = 0; i < 8; ++i)
        tool.AccumulateWheel(-120);
    expectNear(tool.SnapPoint(DPoint(2, 100)), DPoint(3, 0), "at most five");
    EXPECT_DOUBLE_EQ(tool.WheelOffsetX(), -5.0);

    // Once x is no longer snapped its offset is gone, also when it snaps
    // again later.
    tool.SnapPoint(DPoint(150, 100));
    EXPECT_EQ(tool.SnappedX(), 0);
    EXPECT_DOUBLE_EQ(tool.WheelOffsetX(), 0.0);
    expectNear(tool.SnapPoint(DPoint(2, 100)), DPoint(-2, 0), "dropped");

    // Both axes snapped: the wheel changes nothing.
    tool.SnapPoint(DPoint(2, 2));
    tool.AccumulateWheel(120);
    EXPECT_DOUBLE_EQ(tool.WheelOffsetX(), 0.0);
    EXPECT_DOUBLE_EQ(tool.WheelOffsetY(), 0.0);
    window->SetTool(nullptr);
}

TEST_F(SnappingTest, MarkIsMagentaInTheMasterViewWhileTheToolWorksInTheSlave)
{
    showImage();
    window->SetSplitMode(Vorla::DataView::SplitSideBySide, Vorla::DataView::SplitVertical);
    FastViewport* slave = window->GetSlaveViewport();
    ASSERT_NE(slave, nullptr);
    std::unique_ptr<DataPyramid> slaveImage = greyImage(ISize(300, 200));
    slave->ConnectDataSource(slaveImage.get(), DPoint(), 0);
    window->GetMultiViewport()->SetTabbedIndex(1);
    ASSERT_EQ(window->GetActiveViewport(), slave);
    // The whole picture in each view.
    window->SetImagePivotZoom(DPoint(150, 100), 0.5, true);

    SnapOnlyTool tool;
    window->SetTool(&tool);
    tool.SnapPoint(DPoint(3, 150));
    Decoration& mark = rulers().SnapMark();
    const auto& inSlave = slave->Decorations();
    EXPECT_EQ(std::find(inSlave.begin(), inSlave.end(), &mark), inSlave.end());
    const std::vector<DPoint>& points = rulers().SnapMarkPoints();
    ASSERT_EQ(points.size(), 2u);

    // The mark's column in the master view, read back in widget pixels.
    const QImage shot = settle();
    const IRect view = master()->GetViewportRect();
    const int x = view.x0 + int(std::lround(points[0].x));
    int rows = 0;
    int magenta = 0;
    for (int y = view.y0 + int(points[0].y) + 2; y < view.y0 + int(points[1].y) - 2; ++y, ++rows)
        for (int dx = -1; dx <= 1; ++dx) {
            const QColor c = shot.pixelColor(x + dx, y);
            if (c.red() == 255 && c.green() == 0 && c.blue() == 255) {
                ++magenta;
                break;
            }
        }
    EXPECT_GT(rows, 80);
    EXPECT_EQ(magenta, rows);
    GpuTest::writeScreenshot(shot, QStringLiteral("snap_mark_master"));
    window->SetTool(nullptr);
    slave->DisconnectDataSource(slaveImage.get());
}
