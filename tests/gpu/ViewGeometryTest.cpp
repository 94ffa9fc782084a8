// View geometry driven through a recording stand-in for its viewport.

#include "gpu/ViewGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace Vorla;
using namespace Vorla::GPU;
using DataStorage::DataPyramid;

namespace {

// Stands in for the viewport: answers the geometry's questions from plain
// fields and writes every notification and request to a log.
class RecordingViewport : public ViewGeometryHost {
public:
    // The default zero size stands for having no base image; a test sets a real size before it
    // expects image behaviour.
    ISize base{0, 0};
    bool shown = true;
    // Sources are looked up by address alone, so a test can use made-up pointers as keys as long
    // as nobody dereferences them.
    std::map<const DataPyramid*, ISize> sizes;
    std::map<const DataPyramid*, DPoint> offsets;
    std::vector<SelectionExtent> selections;
    bool hasWidget = false;
    QPoint widgetOrigin; // global position of the widget's top-left corner

    // Shares one order across the different notifications, so a test can compare both which ones
    // came and in what sequence.
    std::vector<std::string> log;
    // Full repaints and caption placements are counted apart from the log, which keeps them out of
    // the expected sequences; take() does not reset them.
    int fullRepaints = 0;
    int captionPlacements = 0;

    ISize baseImageSize() const override { return base; }
    ISize sourceSize(const DataPyramid* s) const override
    {
        auto it = sizes.find(s);
        return it == sizes.end() ? ISize() : it->second;
    }
    DPoint itemOffset(const DataPyramid* s) const override
    {
        auto it = offsets.find(s);
        return it == offsets.end() ? DPoint() : it->second;
    }
    bool isShown() const override { return shown; }
    void selectionExtents(std::vector<SelectionExtent>& out) const override
    {
        // Appends to the caller's vector without clearing it, so whatever the caller already holds
        // in it stays.
        out.insert(out.end(), selections.begin(), selections.end());
    }
    // Without a widget this returns false and leaves local untouched, so the caller must work out
    // the position by itself.
    bool mapFromGlobal(const QPoint& global, QPoint& local) const override
    {
        if (!hasWidget)
            return false;
        local = global - widgetOrigin;
        return true;
    }
    void setFullRepaint() override { ++fullRepaints; }
    void repaint(int deferMS) override { log.push_back("Repaint " + std::to_string(deferMS)); }
    void placeCaption() override { ++captionPlacements; }
    void notifySetBaseImage() override { log.push_back("SetBaseImage"); }
    void notifyImageZoomed(double z) override
    {
        std::ostringstream s;
        // The stream's default precision is six significant digits, so a zoom of 0.1234567 would
        // be logged as 0.123457. Exact zoom values are therefore compared through the getters.
        s << "ImageZoomed " << z;
        log.push_back(s.str());
    }
    void notifyViewportMoved(DPoint p) override
    {
        std::ostringstream s;
        s << "ViewportMoved " << p.x << "," << p.y;
        log.push_back(s.str());
    }
    void notifyViewportSized(ISize size) override
    {
        log.push_back("ViewportSized " + std::to_string(size.width) + "x" + std::to_string(size.height));
    }
    // Hands over the log and leaves it empty, so each call returns just what was recorded since
    // the previous one.
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }
};

using Log = std::vector<std::string>;

// A viewport of the given size showing a base image, set up and ready
// (base-image state 1) with its notifications cleared.
struct ReadyView {
    // Must stay declared before g: members are built in declaration order, and g is constructed
    // with a reference to this viewport.
    RecordingViewport vp;
    ViewGeometry g{vp};
    ReadyView(ISize base, IRect rect)
    {
        vp.base = base;
        g.SetViewportRect(rect);
        g.UpdateBaseImage();
        // Drops the log of the set-up steps. The two counters keep what set-up added, so tests
        // that use them have to compare against a saved start value.
        vp.take();
    }
};

} // namespace

// ---------------------------------------------------------------------------
// Pivot: clamping, centring and the free axis

TEST(ViewGeometry, PivotIsClampedCentredOrFree)
{
    struct Case {
        const char* name;
        int baseWidth;
        int orientation;
        double pivotX;
        double offsetX;
        double appliedX;
    };
    // The view is 400 wide at zoom 1, so the wanted left edge is pivot - 200, limited to 0..600
    // for a 1000 wide image. Pivot 100 gives -100, clamped to 0, and the applied pivot becomes 0 +
    // 200. An image of 300 is narrower than the view and gets (300 - 400) / 2 = -50 whatever pivot
    // is asked for.
    const Case cases[] = {
        {"left edge", 1000, 0, 100, 0, 200},
        {"right edge", 1000, 0, 900, 600, 800},
        {"inside", 1000, 0, 500, 300, 500},
        {"narrow image is centred", 300, 0, 10, -50, 150},
        {"narrow image, other pivot", 300, 0, 290, -50, 150},
        {"free x axis", 1000, 1, 100, -100, 100},
        {"free y axis keeps x clamped", 1000, -1, 100, 0, 100},
    };
    for (const Case& c : cases) {
        RecordingViewport vp;
        vp.base = ISize(c.baseWidth, 1000);
        ViewGeometry g(vp);
        g.SetViewportRect(IRect(0, 0, 400, 300));
        // The orientation decides which axis goes unclamped, so it has to be set before the pivot
        // is applied: 1 frees x, while -1 leaves x clamped.
        g.SetSplitOrientation(c.orientation);
        g.ApplyImagePivot(DPoint(c.pivotX, 20), false);
        EXPECT_EQ(g.GetViewOffset().x, c.offsetX) << c.name;
        EXPECT_EQ(g.GetImagePivot().x, c.appliedX) << c.name;
        // The target takes over the applied pivot, not the requested one, so a clamped request
        // does not remain behind as a pending target.
        EXPECT_EQ(g.GetTargetPivot(), g.GetImagePivot()) << c.name;
    }
}

TEST(ViewGeometry, FreeAxisKeepsTheRequestedPivotOnBothAxes)
{
    RecordingViewport vp;
    vp.base = ISize(1000, 1000);
    ViewGeometry g(vp);
    g.SetViewportRect(IRect(0, 0, 400, 300));
    g.SetSplitOrientation(1);
    g.ApplyImagePivot(DPoint(100, 20), false);
    // On y the edge would be 20 - 150 = -130, which is clamped to 0. With clamping on both axes
    // the pivot would then read 150, but here the requested 20 is kept although the offset does
    // not match it.
    EXPECT_EQ(g.GetViewOffset(), DPoint(-100, 0)); // y still clamped
    EXPECT_EQ(g.GetImagePivot(), DPoint(100, 20));
}

TEST(ViewGeometry, OffsetsRoundHalfAwayFromZero)
{
    struct Case {
        double pivotX;
        double offsetX;
    };
    // With the free axis the edge is pivot - 200 unclamped.
    const Case cases[] = {{199.5, -1}, {200.5, 1}, {202.5, 3}, {197.5, -3}};
    // The edges before rounding are -0.5, 0.5, 2.5 and -2.5. Rounding half to even would give 0,
    // 0, 2 and -2, so each row tells the two rules apart.
    for (const Case& c : cases) {
        RecordingViewport vp;
        vp.base = ISize(1000, 1000);
        ViewGeometry g(vp);
        g.SetViewportRect(IRect(0, 0, 400, 300));
        g.SetSplitOrientation(1);
        g.ApplyImagePivot(DPoint(c.pivotX, 0), false);
        EXPECT_EQ(g.GetViewOffset().x, c.offsetX) << c.pivotX;
    }
}

TEST(ViewGeometry, ImageWithoutExtentGivesOffsetZeroAndTheViewCentre)
{
    RecordingViewport vp;
    ViewGeometry g(vp);
    // The rectangle starts at (10, 10) to show that the pivot is relative to the view: the
    // expected centre is (200, 150), half of 400 x 300, and not (210, 160).
    g.SetViewportRect(IRect(10, 10, 410, 310));
    g.ApplyImagePivot(DPoint(500, 500), false);
    EXPECT_EQ(g.GetViewOffset(), DPoint(0, 0));
    EXPECT_EQ(g.GetImagePivot(), DPoint(200, 150));
}

TEST(ViewGeometry, EmptyViewKeepsADistinctPivot)
{
    // A zero-sized view shows one point: b is raised by an ulp.
    RecordingViewport vp;
    vp.base = ISize(1000, 1000);
    ViewGeometry g(vp);
    // No viewport rectangle has been set, so half the view size is 0 and the offset equals the
    // pivot itself.
    g.ApplyImagePivot(DPoint(300, 300), false);
    EXPECT_EQ(g.GetViewOffset(), DPoint(300, 300));
    // The raised edge can shift the pivot by a rounding step, hence the comparison that allows a
    // few ulps instead of an exact one.
    EXPECT_DOUBLE_EQ(g.GetImagePivot().x, 300.0);
}

// ---------------------------------------------------------------------------
// Zoom quantisation

TEST(ViewGeometry, ZoomIsQuantisedFromItsXComponent)
{
    struct Case {
        const char* name;
        DPoint zoom;
        bool rangeTest;
        double target;
        double current;
    };
    // Both axes take the x value, so the 5 in the first two rows is ignored. The range test rounds
    // to three decimals and limits to 0.01..64. The last two rows show that target and scale are
    // separate values: 0.9999995 stores the target 0.999999 but a scale of 1, and 1e-9 stores the
    // target 0 while the scale stays above zero.
    const Case cases[] = {
        {"six decimals", {0.12345, 5}, false, 0.12345, 0.12345},
        {"three decimals", {0.12345, 5}, true, 0.123, 0.123},
        {"below minimum", {0.004, 0.004}, true, 0.01, 0.01},
        {"above maximum", {100, 100}, true, 64, 64},
        {"truncated to six decimals", {0.9999995, 0.9999995}, false, 0.999999, 1.0},
        {"tiny", {1e-9, 1e-9}, false, 0.0, 9.999999974752427e-7},
    };
    for (const Case& c : cases) {
        RecordingViewport vp;
        vp.base = ISize(1000, 1000);
        ViewGeometry g(vp);
        g.SetViewportRect(IRect(0, 0, 400, 300));
        // Starts from zoom 2 so that each row is a real zoom change. A request very close to the
        // current zoom is treated as a pan, which 0.9999995 could be if asked for from the initial
        // zoom of 1.
        g.ApplyImagePivotZoom(DPoint(500, 500), DPoint(2, 2), false);
        g.ApplyImagePivotZoom(DPoint(500, 500), c.zoom, c.rangeTest);
        EXPECT_EQ(g.GetTargetZoom(), DPoint(c.target, c.target)) << c.name;
        EXPECT_EQ(g.GetImageScale(), DPoint(c.current, c.current)) << c.name;
    }
}

TEST(ViewGeometry, NonFiniteRequestsLeaveTheViewAlone)
{
    RecordingViewport vp;
    vp.base = ISize(1000, 1000);
    ViewGeometry g(vp);
    g.SetViewportRect(IRect(0, 0, 400, 300));
    g.ApplyImagePivot(DPoint(500, 500), false);
    g.ApplyImagePivotZoom(DPoint(500, 500), DPoint(std::nan(""), 1), true);
    // One bad component rejects the whole request: the finite y of 3 is not applied either, or the
    // pivot's y would have moved to the clamped 150.
    g.ApplyImagePivot(DPoint(INFINITY, 3), false);
    EXPECT_EQ(g.GetImageScale(), DPoint(1, 1));
    EXPECT_EQ(g.GetImagePivot(), DPoint(500, 500));
}

// ---------------------------------------------------------------------------
// Notifications in the ready state

TEST(ViewGeometry, PanNotifiesOnceAndAnUnchangedPanNotAtAll)
{
    ReadyView v(ISize(1000, 800), IRect(0, 0, 400, 300));
    v.g.ApplyImagePivot(DPoint(600, 400), true);
    EXPECT_EQ(v.vp.take(), (Log{"ViewportMoved 600,400", "Repaint 1"}));
    v.g.ApplyImagePivot(DPoint(600, 400), true);
    EXPECT_EQ(v.vp.take(), Log{});
    // Without the change test the same pivot still repaints, unreported.
    v.g.ApplyImagePivot(DPoint(600, 400), false);
    EXPECT_EQ(v.vp.take(), Log{"Repaint 1"});
}

TEST(ViewGeometry, ZoomChangeReportsTheZoomAloneAndKeepsTheReportedPivot)
{
    ReadyView v(ISize(1000, 800), IRect(0, 0, 400, 300));
    const DPoint reported = v.g.GetReportedPivot();
    // At zoom 0.5 the image is 500 x 400. The pivot scales to (150, 150), the offset (-50, 0) is
    // clamped to (0, 0), and the view centre lands on (400, 300) in image coordinates. The pivot
    // may thus differ from the last reported one without a move being reported.
    v.g.ApplyImagePivotZoom(DPoint(300, 300), DPoint(0.5, 0.5), false);
    EXPECT_EQ(v.vp.take(), (Log{"ImageZoomed 0.5", "Repaint 1"}));
    EXPECT_EQ(v.g.GetReportedPivot(), reported);
    EXPECT_EQ(v.g.BaseImageState(), 1);
}

TEST(ViewGeometry, EqualZoomOnlyPans)
{
    ReadyView v(ISize(1000, 800), IRect(0, 0, 400, 300));
    // A difference of 5e-7 counts as the same zoom, so the request becomes a plain pan and the
    // scale stays exactly 1 instead of drifting by tiny steps.
    v.g.ApplyImagePivotZoom(DPoint(600, 400), DPoint(1.0000005, 1), false);
    EXPECT_EQ(v.vp.take(), (Log{"ViewportMoved 600,400", "Repaint 1"}));
    // With the flag set and both pivot and zoom unchanged, the call ends without even a repaint.
    v.g.ApplyImagePivotZoom(DPoint(600, 400), DPoint(1, 1), true);
    EXPECT_EQ(v.vp.take(), Log{});
    EXPECT_EQ(v.g.GetImageScale(), DPoint(1, 1));
}

TEST(ViewGeometry, NothingIsReportedBeforeTheFirstBaseImage)
{
    RecordingViewport vp;
    vp.base = ISize(1000, 800);
    ViewGeometry g(vp);
    g.SetViewportRect(IRect(0, 0, 400, 300));
    g.ApplyImagePivot(DPoint(600, 400), false);
    g.ApplyImagePivotZoom(DPoint(600, 400), DPoint(2, 2), false);
    // A size in the viewport is not enough: until UpdateBaseImage has run, neither moves, zooms,
    // sizes nor repaints are passed on, although the view itself changes, as the zoom of 2 shows.
    EXPECT_EQ(vp.take(), Log{});
    EXPECT_EQ(g.GetImageZoom(), 2.0);
}

// ---------------------------------------------------------------------------
// Base image and target view

TEST(ViewGeometry, BaseImageWaitsWhileHiddenAndAppliesWhenShown)
{
    RecordingViewport vp;
    vp.base = ISize(1000, 800);
    vp.shown = false;
    ViewGeometry g(vp);
    g.SetViewportRect(IRect(0, 0, 400, 300));
    // Stores the targets without applying them; they take effect when the base image is accepted.
    g.SetTargetPivotZoom(DPoint(500, 400), DPoint(0.5, 0.5));
    g.UpdateBaseImage();
    EXPECT_EQ(vp.take(), Log{});
    // State -1 marks an update that is still waiting.
    EXPECT_EQ(g.BaseImageState(), -1);

    // The viewport runs the waiting update when it is shown.
    vp.shown = true;
    g.UpdateBaseImage();
    // The new zoom and pivot are covered by this one notification; there is no separate zoom or
    // move report.
    EXPECT_EQ(vp.take(), Log{"SetBaseImage"});
    EXPECT_EQ(g.BaseImageState(), 1);
    EXPECT_EQ(g.GetImageScale(), DPoint(0.5, 0.5));
    // At zoom 0.5 the offset is (250 - 200, 200 - 150) = (50, 50), inside the limits of (100,
    // 100), so the target is met without clamping and nothing stays pending.
    EXPECT_EQ(g.GetImagePivot(), DPoint(500, 400));
    EXPECT_FALSE(g.IsTargetPending());
}

TEST(ViewGeometry, LosingTheBaseImageResetsTheViewWhateverTheState)
{
    ReadyView v(ISize(1000, 800), IRect(0, 0, 400, 300));
    v.g.ApplyImagePivotZoom(DPoint(600, 400), DPoint(2, 2), false);
    const DPoint target = v.g.GetTargetPivot();
    v.vp.take();
    // One extent of zero is enough to count as no image, even with a height of 50 left.
    v.vp.base = ISize(0, 50);
    // Hiding the viewport would delay a real image, but the loss of one is handled at once.
    v.vp.shown = false;
    v.g.UpdateBaseImage();
    EXPECT_EQ(v.vp.take(), Log{"SetBaseImage"});
    EXPECT_EQ(v.g.GetImageScale(), DPoint(1, 1));
    EXPECT_EQ(v.g.GetViewOffset(), DPoint(0, 0));
    // The reset pivot is the origin, unlike a pivot applied without an image, which gives the view
    // centre.
    EXPECT_EQ(v.g.GetImagePivot(), DPoint(0, 0));
    // The reported pivot gets (-1, -1), which differs from the reset pivot of (0, 0).
    EXPECT_EQ(v.g.GetReportedPivot(), DPoint(-1, -1));
    // The target outlives the reset, so it is still there for a later base image.
    EXPECT_EQ(v.g.GetTargetPivot(), target);
    // State 1 means that the last update has been carried out, not that there is an image to show.
    EXPECT_EQ(v.g.BaseImageState(), 1);
}

TEST(ViewGeometry, TargetPivotFollowsAResizedBaseImage)
{
    // The small view keeps clamping out of the way: a y of 50 is the lowest pivot a height of 100
    // allows, so the scaled and unscaled results below are exact.
    ReadyView v(ISize(500, 400), IRect(0, 0, 100, 100));
    v.g.ApplyImagePivot(DPoint(100, 50), false);
    ASSERT_EQ(v.g.GetTargetPivot(), DPoint(100, 50));

    // The applied target belongs to the 500 x 400 image. Doubling the size doubles it to (200,
    // 100), so the view stays on the same part of the picture.
    v.vp.base = ISize(1000, 800);
    v.g.UpdateBaseImage();
    EXPECT_EQ(v.g.GetImagePivot(), DPoint(200, 100));
    EXPECT_EQ(v.g.GetReferenceSize(), ISize(1000, 800));

    // A target set by the owner refers to no size and is applied unscaled.
    v.g.SetTargetPivot(DPoint(100, 50));
    v.vp.base = ISize(2000, 1600);
    v.g.UpdateBaseImage();
    // Scaling from 1000 x 800 to 2000 x 1600 would have given (200, 100) here.
    EXPECT_EQ(v.g.GetImagePivot(), DPoint(100, 50));
}

TEST(ViewGeometry, ResizeReappliesTheTargetsAndReportsOnlyTheSize)
{
    ReadyView v(ISize(1000, 800), IRect(0, 0, 400, 300));
    v.g.ApplyImagePivotZoom(DPoint(600, 400), DPoint(2, 2), false);
    v.vp.take();
    const int full = v.vp.fullRepaints;
    const int captions = v.vp.captionPlacements;

    // Setting the same rectangle again is no change: no notification, no full repaint and no new
    // caption position.
    v.g.SetViewportRect(IRect(0, 0, 400, 300));
    EXPECT_EQ(v.vp.take(), Log{});
    EXPECT_EQ(v.vp.fullRepaints, full);
    EXPECT_EQ(v.vp.captionPlacements, captions);

    v.g.SetViewportRect(IRect(10, 20, 610, 420));
    EXPECT_EQ(v.vp.take(), Log{"ViewportSized 600x400"});
    EXPECT_EQ(v.vp.fullRepaints, full + 1);
    EXPECT_EQ(v.vp.captionPlacements, captions + 1);
    EXPECT_EQ(v.g.GetImagePivot(), DPoint(600, 400));
    // The pivot stays in the centre of the larger view: 600 * 2 - 300 = 900 and 400 * 2 - 200 =
    // 600. Keeping the old offset of (1000, 650) would have shifted the picture.
    EXPECT_EQ(v.g.GetViewOffset(), DPoint(900, 600));
    EXPECT_EQ(v.g.BaseImageState(), 1);
}

TEST(ViewGeometry, TargetPendingComparesWithTheTolerance)
{
    ReadyView v(ISize(1000, 800), IRect(0, 0, 400, 300));
    EXPECT_FALSE(v.g.IsTargetPending());
    v.g.SetTargetZoom(DPoint(1.0000005, 1));
    EXPECT_FALSE(v.g.IsTargetPending());
    v.g.SetTargetPivot(DPoint(600, 400));
    // Setting a target records the wish and does not move the view; ApplyTargetPivotZoom has to be
    // called for that.
    EXPECT_TRUE(v.g.IsTargetPending());
    v.g.ApplyTargetPivotZoom();
    EXPECT_EQ(v.g.GetImagePivot(), DPoint(600, 400));
    EXPECT_FALSE(v.g.IsTargetPending());
}

// ---------------------------------------------------------------------------
// Fits

TEST(ViewGeometry, FitRectangleIntoView)
{
    ReadyView v(ISize(2000, 1000), IRect(0, 0, 500, 500));
    v.g.FitRect2Viewport(IRect(0, 0, 2000, 1000), true);
    // The smaller ratio wins so that the whole rectangle fits: 500 / 2000 = 0.25 against 500 /
    // 1000 = 0.5.
    EXPECT_EQ(v.g.GetImageZoom(), 0.25);
    EXPECT_EQ(v.g.GetImagePivot(), DPoint(1000, 500));
    EXPECT_EQ(v.vp.take(), (Log{"ImageZoomed 0.25", "Repaint 1"}));

    // Zero width fits by the height.
    v.g.FitRect2Viewport(IRect(100, 0, 100, 250), false);
    // The width gives no ratio, leaving 500 / 250 = 2.
    EXPECT_EQ(v.g.GetImageZoom(), 2.0);
    v.vp.take();

    // Both extents within the tolerance, or an inverted rectangle: nothing.
    v.g.FitRect2Viewport(IRect(5, 5, 5, 5), true);
    v.g.FitRect2Viewport(IRect(300, 10, 200, 50), true);
    // Inverted in y this time and with the other flag value, which makes no difference to the
    // rejection.
    v.g.FitRect2Viewport(IRect(10, 300, 50, 200), false);
    EXPECT_EQ(v.vp.take(), Log{});
    EXPECT_EQ(v.g.GetImageZoom(), 2.0);
}

TEST(ViewGeometry, FitOnAnEmptyViewShowsTheImageCentredAtZoomOne)
{
    RecordingViewport vp;
    vp.base = ISize(2000, 1000);
    ViewGeometry g(vp);
    // Moves away from zoom 1 and the centre first, so the checks below prove that the fit changed
    // both.
    g.ApplyImagePivotZoom(DPoint(10, 10), DPoint(0.5, 0.5), false);
    g.FitRect2Viewport(IRect(0, 0, 100, 100), true);
    // An empty view offers no usable ratio, since 0 / 100 would make the zoom 0. The result is
    // centred on the whole image, not on the requested rectangle, whose centre is (50, 50).
    EXPECT_EQ(g.GetImageScale(), DPoint(1, 1));
    EXPECT_DOUBLE_EQ(g.GetImagePivot().x, 1000.0);
    EXPECT_DOUBLE_EQ(g.GetImagePivot().y, 500.0);
}

TEST(ViewGeometry, FitImageUsesTheWholeBaseImage)
{
    ReadyView v(ISize(800, 400), IRect(0, 0, 200, 200));
    v.g.FitImage2Viewport(true);
    EXPECT_EQ(v.g.GetImageZoom(), 0.25);
    EXPECT_EQ(v.g.GetZoomedImageSize(), DPoint(200, 100));
    v.g.ResetImagePivotZoom();
    EXPECT_EQ(v.g.GetImageZoom(), 1.0);
    // The reset goes to the image centre at zoom 1, not back to the pivot that was in use before
    // the fit.
    EXPECT_EQ(v.g.GetImagePivot(), DPoint(400, 200));
}

// ---------------------------------------------------------------------------
// Mappings

TEST(ViewGeometry, MappingsUseZoomOffsetAndTheItemOffset)
{
    ReadyView v(ISize(1000, 800), IRect(0, 0, 400, 300));
    v.g.ApplyImagePivotZoom(DPoint(500, 400), DPoint(2, 2), false);
    const DPoint off = v.g.GetViewOffset();
    ASSERT_EQ(off, DPoint(800, 650));

    // An address used purely as a key for the offset lookup; there is no object behind it, so
    // nothing may read through it.
    auto* layer = reinterpret_cast<const DataPyramid*>(0x10);
    v.vp.offsets[layer] = DPoint(3, -4);
    EXPECT_EQ(v.g.MapImageToViewport(DPoint(500, 400), nullptr), DPoint(200, 150));
    // The item offset is in image units and is added before zooming: (500 + 3) * 2 - 800 = 206 and
    // (400 - 4) * 2 - 650 = 142.
    EXPECT_EQ(v.g.MapImageToViewport(DPoint(500, 400), layer), DPoint(206, 142));
    EXPECT_EQ(v.g.MapViewportToImage(DPoint(206, 142), layer), DPoint(500, 400));
    EXPECT_EQ(v.g.MapViewportToImagePixel(QPoint(-801, 1), nullptr), QPoint(0, 325)); // -0.5 truncates to 0
    // (-803 + 800) / 2 = -1.5 is cut to -1, where rounding down would give -2.
    EXPECT_EQ(v.g.MapViewportToImagePixel(QPoint(-803, 1), nullptr), QPoint(-1, 325));
    EXPECT_EQ(v.g.MapImageIRectToViewport(IRect(400, 325, 401, 326), nullptr), IRect(0, 0, 2, 2));
    EXPECT_EQ(v.g.GetViewportMaxPos(), QRect(0, 0, 400, 300));
    // QRect takes a width and height and its bottomRight() is inclusive, so the last position is
    // one less than the size.
    EXPECT_EQ(v.g.GetViewportMaxPos().bottomRight(), QPoint(399, 299));
}

TEST(ViewGeometry, DegenerateRectanglesMapToOneUlp)
{
    ReadyView v(ISize(1000, 800), IRect(0, 0, 400, 300));
    const DRect r = v.g.MapImageRectToViewport(DRect(10, 10, 10, 20), nullptr);
    // A width of zero would make the mapped rectangle empty, so the far edge is moved to the next
    // representable double. The raw variant below leaves the edges equal.
    EXPECT_EQ(r.x1, std::nextafter(r.x0, INFINITY));
    EXPECT_FALSE(r.isEmpty());
    const DRect raw = v.g.MapImageRectToViewportRaw(DRect(10, 10, 10, 20), nullptr);
    EXPECT_EQ(raw.x1, raw.x0);
    const DRect back = v.g.MapViewportRectToImage(DRect(5, 7, 9, 7), nullptr);
    EXPECT_EQ(back.y1, std::nextafter(back.y0, INFINITY));
}

TEST(ViewGeometry, VisibleImageRect)
{
    RecordingViewport vp;
    ViewGeometry g(vp);
    g.SetViewportRect(IRect(0, 0, 400, 300));
    // Clipping against a missing image leaves nothing, while the unclipped call still maps the
    // full view area at zoom 1.
    EXPECT_TRUE(g.GetVisibleImageRect(nullptr, true).isEmpty());
    EXPECT_EQ(g.GetVisibleImageRect(nullptr, false), DRect(0, 0, 400, 300));

    vp.base = ISize(1000, 200);
    g.UpdateBaseImage();
    g.ApplyImagePivot(DPoint(100, 100), false);
    // The image is 200 high in a view of 300, so it is centred at offset -50 and the view spans y
    // from -50 to 250. Clipping cuts that to 0..200.
    EXPECT_EQ(g.GetVisibleImageRect(nullptr, true), DRect(0, 0, 400, 200));
    auto* small = reinterpret_cast<const DataPyramid*>(0x20);
    vp.sizes[small] = ISize(50, 60);
    // A given source is clipped to its own size rather than to the base image.
    EXPECT_EQ(g.GetVisibleImageRect(small, true), DRect(0, 0, 50, 60));
}

TEST(ViewGeometry, SelectionBoundsUniteShiftAndClip)
{
    RecordingViewport vp;
    ViewGeometry g(vp);
    EXPECT_EQ(g.GetSelectionBounds(), DRect());

    // Each extent is shifted by its own offset before uniting: the first becomes (15, 15, 25, 25),
    // and with the third the union is (-30, 15, 25, 50). The empty one must be skipped, or its
    // offset would stretch the union to 100.
    vp.selections = {{DRect(10, 10, 20, 20), DPoint(5, 5)},
                     {DRect(), DPoint(100, 100)},
                     {DRect(-30, 40, 0, 50), DPoint(0, 0)}};
    // Without a base image the union clips to nothing.
    EXPECT_TRUE(g.GetSelectionBounds().isEmpty());

    vp.base = ISize(100, 45);
    // The base size is asked for on each call, so the clip to 100 x 45 works without
    // UpdateBaseImage.
    EXPECT_EQ(g.GetSelectionBounds(), DRect(0, 15, 25, 45));
}

TEST(ViewGeometry, GlobalPositionsMapThroughTheWidget)
{
    RecordingViewport vp;
    ViewGeometry g(vp);
    g.SetViewportRect(IRect(10, 20, 110, 120));
    // Without a widget the position is taken relative to the view rectangle alone: 50 - 10 and 50
    // - 20.
    EXPECT_EQ(g.MapFromGlobal(QPoint(50, 50)), QPoint(40, 30));
    vp.hasWidget = true;
    vp.widgetOrigin = QPoint(300, 200);
    // The widget first maps the point to (50, 50), and then the view origin of (10, 20) is
    // subtracted as before.
    EXPECT_EQ(g.MapFromGlobal(QPoint(350, 250)), QPoint(40, 30));
}
