// The zoom tool on a shown image window: click zoom, the held zoom, the
// zoom rectangle with snapping and fit, the Control pan and the keys.

#include "ViewToolFixture.h"

#include "dataview/RulersGuides.h"
#include "dataview/ZoomTool.h"
#include "gpu/DecoShape.h"

using namespace ViewToolTest;
using Vorla::DataView::ZoomTool;
using Vorla::GPU::Decoration;

namespace {

// At zoom 0.2 the 2000 x 1500 picture covers viewport (41, 41)-(441, 341)
// of the 482 x 382 view; from zoom 0.66 on it covers the whole view, so the
// pivot moves freely.
constexpr int kLeft = 41;
constexpr int kTop = 41;
constexpr int kRight = 441;
constexpr int kBottom = 341;
const DPoint kCentre(1000, 750);

class ZoomToolTest : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        if (HasFatalFailure())
            return;
        showImage(ISize(2000, 1500));
        window->SetImagePivotZoom(kCentre, 0.2, true);
        ASSERT_EQ(window->MapImageRectToViewport(window->GetImageRect()), IRect(kLeft, kTop, kRight, kBottom));
        window->SetTool(&tool);
        ASSERT_TRUE(tool.IsActive());
    }

    // The moving hatch keeps asking for frames, so the view never settles:
    // a few frames, then the picture.
    QImage animatedFrame()
    {
        GpuTest::pumpFrames(window->GetGPUWidget(), 4);
        return GpuTest::readBack(window->GetGPUWidget());
    }

    bool rectShown() { return (tool.ZoomRect().flags() & Decoration::Shown) != 0; }
    bool markShown() { return (window->GetRulersGuides()->SnapMark().flags() & Decoration::Shown) != 0; }
    DRect rectArea() { return static_cast<Vorla::GPU::cShapeArea*>(tool.ZoomRect().shapeAt(0))->rect(); }

    // A drag from a to b that shows the rectangle.
    void dragRect(QPoint a, QPoint b)
    {
        press(tool, a);
        move(tool, b);
        ASSERT_TRUE(rectShown());
    }

    struct View {
        DPoint pivot;
        double zoom;
    };
    View view() const { return View{window->GetImagePivot(), window->GetImageZoom()}; }
    void setView(const View& v) { window->SetImagePivotZoom(v.pivot, v.zoom, true); }
    // The view the window's own fit makes of the image rectangle, from v.
    View fitted(const View& v, const IRect& r)
    {
        const View now = view();
        setView(v);
        window->FitRect2Viewport(r, true);
        const View out = view();
        setView(now);
        return out;
    }
    void expectUnchanged(const View& v)
    {
        EXPECT_EQ(window->GetImagePivot(), v.pivot);
        EXPECT_DOUBLE_EQ(window->GetImageZoom(), v.zoom);
    }

    ZoomTool tool;
};

} // namespace

TEST_F(ZoomToolTest, SetUpAndCursors)
{
    EXPECT_EQ(tool.ViewportMask(), 3);
    EXPECT_EQ(tool.SnapMask(), 15);
    EXPECT_EQ(tool.parent(), nullptr);
    Decoration& r = tool.ZoomRect();
    EXPECT_EQ(r.layer(), 4);
    EXPECT_FALSE(rectShown());
    ASSERT_EQ(r.shapeCount(), 1);
    EXPECT_EQ(r.shapeAt(0)->kind(), Vorla::GPU::ShapeArea);
    EXPECT_EQ(r.shapeAt(0)->id(), 1);
    EXPECT_EQ(r.shapeAt(0)->style(), 8);
    EXPECT_EQ(r.shapeAt(0)->colour(), QColor(Qt::white));
    // The area keeps exclusive edges: (0, 0, -1, -1) as last covered pixels.
    EXPECT_EQ(rectArea(), DRect(0, 0, 0, 0));
    EXPECT_FALSE(static_cast<Vorla::GPU::cShapeArea*>(r.shapeAt(0))->isFilled());
    EXPECT_EQ(tool.ZoomRectViewport(), nullptr);

    EXPECT_EQ(shownCursor(), namedCursor("ZoomIn.png"));
    keyPress(tool, Qt::Key_Alt);
    EXPECT_EQ(shownCursor(), namedCursor("ZoomOut.png"));
    window->SetImageZoom(0.01, true);
    EXPECT_EQ(shownCursor(), namedCursor("ZoomNone.png"));
    keyRelease(tool, Qt::Key_Alt);
    EXPECT_EQ(shownCursor(), namedCursor("ZoomIn.png"));
    keyPress(tool, Qt::Key_Control);
    EXPECT_EQ(shownCursor(), cursorImage(Vorla::DataView::loadCursor("HandOpen.png", -1, -1)));
    press(tool, QPoint(200, 200));
    EXPECT_EQ(shownCursor(), cursorImage(Vorla::DataView::loadCursor("HandClose.png", -1, -1)));
    release(tool, QPoint(200, 200));
    keyRelease(tool, Qt::Key_Control);
    window->SetImageZoom(64.0, true);
    EXPECT_EQ(shownCursor(), namedCursor("ZoomNone.png"));
}

TEST_F(ZoomToolTest, ClickZoomsAtTheReleasePosition)
{
    struct Case {
        bool alt;
        double to;
    };
    for (const Case& c : {Case{false, 1.25}, Case{true, 0.66}}) {
        window->SetImagePivotZoom(kCentre, 1.0, true);
        if (c.alt)
            keyPress(tool, Qt::Key_Alt);
        // A short drag (under 20 pixels on both axes) is a click at its end.
        const QPoint end(215, 170);
        const DPoint under = imageAt(end);
        EXPECT_TRUE(press(tool, QPoint(200, 160)));
        move(tool, end);
        EXPECT_FALSE(rectShown());
        EXPECT_TRUE(release(tool, end));
        EXPECT_DOUBLE_EQ(window->GetImageZoom(), c.to);
        // The view lands on whole screen pixels.
        const DPoint after = imageAt(end);
        EXPECT_NEAR(after.x, under.x, 1.0 / c.to);
        EXPECT_NEAR(after.y, under.y, 1.0 / c.to);
        EXPECT_EQ(window->UpdateTimerInterval(), 30);
        if (c.alt)
            keyRelease(tool, Qt::Key_Alt);
    }
    // A double click acts as a second press.
    window->SetImagePivotZoom(kCentre, 0.5, true);
    press(tool, QPoint(200, 160));
    release(tool, QPoint(200, 160));
    EXPECT_TRUE(doubleClick(tool, QPoint(200, 160)));
    EXPECT_TRUE(release(tool, QPoint(200, 160)));
    EXPECT_DOUBLE_EQ(window->GetImageZoom(), 1.0);
    // Only the left button, and only over an image.
    EXPECT_FALSE(press(tool, QPoint(200, 160), Qt::NoModifier, Qt::RightButton));
}

TEST_F(ZoomToolTest, HeldPressZoomsUntilTheRelease)
{
    for (bool alt : {false, true}) {
        window->SetImagePivotZoom(kCentre, 1.0, true);
        if (alt)
            keyPress(tool, Qt::Key_Alt);
        // Moves during the hold draw no rectangle.
        checkHeldZoom(tool, QPoint(180, 150), !alt, [&] { return tool.IsHoldZooming(); },
                      [&](int i) { move(tool, QPoint(180 + 30 * i, 150 + 30 * i)); });
        EXPECT_FALSE(rectShown());
        if (alt)
            keyRelease(tool, Qt::Key_Alt);
    }
}

TEST_F(ZoomToolTest, RectangleAppearsAfterTwentyPixelsAndIsFitted)
{
    const QImage before = settle();
    press(tool, QPoint(120, 130));
    move(tool, QPoint(139, 149));
    EXPECT_FALSE(rectShown());
    move(tool, QPoint(260, 149));
    ASSERT_TRUE(rectShown());
    EXPECT_EQ(tool.ZoomRectViewport(), master());
    move(tool, QPoint(260, 230));
    EXPECT_EQ(rectArea(), DRect(120, 130, 260, 230));

    // Read back: the outline is drawn in the view with the hatch.
    const QImage shown = animatedFrame();
    const IRect v = master()->GetViewportRect();
    int changed = 0;
    int total = 0;
    for (int x = 125; x < 255; ++x)
        for (int y : {130, 229}) {
            ++total;
            if (shown.pixel(v.x0 + x, v.y0 + y) != before.pixel(v.x0 + x, v.y0 + y))
                ++changed;
        }
    EXPECT_GT(changed, total * 3 / 4);
    // Inside, the picture is untouched.
    EXPECT_EQ(shown.pixel(v.x0 + 190, v.y0 + 180), before.pixel(v.x0 + 190, v.y0 + 180));

    // The release fits the rectangle with the window's fit (range test on).
    const View start = view();
    const IRect expected = window->MapViewportRectToImage(IRect(120, 130, 260, 230));
    EXPECT_TRUE(release(tool, QPoint(260, 230)));
    EXPECT_FALSE(rectShown());
    EXPECT_FALSE(markShown());
    const View after = view();
    const View oracle = fitted(start, expected);
    EXPECT_GT(after.zoom, 0.5);
    EXPECT_EQ(after.zoom, oracle.zoom);
    EXPECT_EQ(after.pivot, oracle.pivot);
    const DRect visible = window->GetVisibleImageRect(false);
    EXPECT_LE(visible.x0, expected.x0 + 1.0);
    EXPECT_GE(visible.x1, expected.x1 - 1.0);
    EXPECT_LE(visible.y0, expected.y0 + 1.0);
    EXPECT_GE(visible.y1, expected.y1 - 1.0);
    // A rectangle zoom restarts the update timer as a click zoom does.
    EXPECT_EQ(window->UpdateTimerInterval(), 30);
}

TEST_F(ZoomToolTest, RectangleIsClippedToTheImage)
{
    // From inside the picture to beyond its bottom-right corner.
    const View start = view();
    dragRect(QPoint(200, 150), QPoint(460, 360));
    const IRect clipped = window->MapViewportRectToImage(IRect(200, 150, kRight, kBottom));
    const IRect whole = window->MapViewportRectToImage(IRect(200, 150, 460, 360));
    release(tool, QPoint(460, 360));
    const View after = view();
    const View oracle = fitted(start, clipped);
    EXPECT_EQ(after.pivot, oracle.pivot);
    EXPECT_EQ(after.zoom, oracle.zoom);
    EXPECT_NE(fitted(start, whole).pivot, after.pivot);
}

TEST_F(ZoomToolTest, RectangleOutsideTheImageOrEmptyChangesNoView)
{
    const View v = view();
    // Wholly in the background above and left of the picture.
    dragRect(QPoint(2, 2), QPoint(30, 35));
    EXPECT_TRUE(release(tool, QPoint(30, 35)));
    expectUnchanged(v);
    EXPECT_FALSE(rectShown());

    // Back on the press point after the rectangle appeared: empty bounds.
    dragRect(QPoint(150, 150), QPoint(250, 250));
    move(tool, QPoint(150, 150));
    EXPECT_TRUE(rectShown());
    EXPECT_TRUE(tool.ZoomRect().GetViewBounds().isEmpty());
    EXPECT_TRUE(release(tool, QPoint(150, 150)));
    expectUnchanged(v);
    EXPECT_FALSE(rectShown());
}

TEST_F(ZoomToolTest, RectangleCornersSnapAndTheWheelNudgesTheMovingOne)
{
    // 3 screen pixels right of the left edge: the press point snaps onto it.
    press(tool, QPoint(kLeft + 3, 150));
    EXPECT_EQ(tool.PressPoint(), DPoint(kLeft, 150));
    // 2 screen pixels left of the right edge: the corner snaps as well.
    move(tool, QPoint(kRight - 2, 250));
    ASSERT_TRUE(rectShown());
    EXPECT_EQ(rectArea(), DRect(kLeft, 150, kRight, 250));
    EXPECT_TRUE(markShown());
    EXPECT_EQ(tool.SnappedX(), 1);
    EXPECT_EQ(tool.SnappedY(), 0);

    // A notch moves the corner one image pixel (a fifth of a screen pixel)
    // off the edge; five notches at most.
    EXPECT_TRUE(wheel(tool, QPoint(kRight - 2, 250), 120));
    EXPECT_NEAR(rectArea().x1, kRight - 0.2, 1e-9);
    for (int i = 0; i < 7; ++i)
        wheel(tool, QPoint(kRight - 2, 250), 120);
    EXPECT_NEAR(rectArea().x1, kRight - 1.0, 1e-9);
    // Away from the edge the offset is dropped.
    move(tool, QPoint(300, 250));
    EXPECT_EQ(tool.SnappedX(), 0);
    EXPECT_DOUBLE_EQ(tool.WheelOffsetX(), 0.0);

    // Escape drops the drag with its rectangle and mark.
    EXPECT_TRUE(keyPress(tool, Qt::Key_Escape));
    EXPECT_FALSE(rectShown());
    EXPECT_FALSE(markShown());
    EXPECT_FALSE(tool.IsPressed());
    EXPECT_FALSE(keyPress(tool, Qt::Key_Escape));
    // No wheel without a press.
    EXPECT_FALSE(wheel(tool, QPoint(300, 250), 120));
}

TEST_F(ZoomToolTest, ControlPansIncrementallyUntilTheButtonIsReleased)
{
    window->SetImagePivotZoom(kCentre, 1.0, true);
    EXPECT_TRUE(keyPress(tool, Qt::Key_Control));
    EXPECT_TRUE(tool.IsPanning());
    // Alt is refused while Control pans.
    EXPECT_FALSE(keyPress(tool, Qt::Key_Alt));
    const DPoint start = window->GetImagePivot();
    press(tool, QPoint(200, 200));
    EXPECT_TRUE(move(tool, QPoint(190, 196)));
    EXPECT_DOUBLE_EQ(window->GetImagePivot().x, start.x + 10.0);
    EXPECT_DOUBLE_EQ(window->GetImagePivot().y, start.y + 4.0);
    // Releasing Control keeps the pan going until the button is released.
    EXPECT_TRUE(keyRelease(tool, Qt::Key_Control));
    EXPECT_TRUE(tool.IsPanning());
    move(tool, QPoint(185, 196));
    EXPECT_DOUBLE_EQ(window->GetImagePivot().x, start.x + 15.0);
    // The wheel does not nudge a pan.
    EXPECT_FALSE(wheel(tool, QPoint(185, 196), 120));
    EXPECT_TRUE(release(tool, QPoint(185, 196)));
    EXPECT_FALSE(tool.IsPanning());
    EXPECT_FALSE(markShown());
    // Moves with another button set, or none, are not the tool's.
    press(tool, QPoint(185, 196));
    EXPECT_FALSE(move(tool, QPoint(150, 150), Qt::LeftButton | Qt::RightButton));
    EXPECT_FALSE(move(tool, QPoint(150, 150), Qt::NoButton));
    EXPECT_TRUE(move(tool, QPoint(150, 150)));
    keyPress(tool, Qt::Key_Escape);
}

TEST_F(ZoomToolTest, ControlTurnsARectangleDragIntoAPanFromThePointer)
{
    window->SetImagePivotZoom(kCentre, 1.0, true);
    dragRect(QPoint(150, 150), QPoint(250, 230));
    EXPECT_TRUE(keyPress(tool, Qt::Key_Control));
    EXPECT_FALSE(rectShown());
    const DPoint start = window->GetImagePivot();
    move(tool, QPoint(240, 230));
    EXPECT_DOUBLE_EQ(window->GetImagePivot().x, start.x + 10.0);
    EXPECT_DOUBLE_EQ(window->GetImagePivot().y, start.y);
    EXPECT_TRUE(release(tool, QPoint(240, 230)));
    EXPECT_FALSE(rectShown());
    EXPECT_DOUBLE_EQ(window->GetImageZoom(), 1.0);
    keyRelease(tool, Qt::Key_Control);
}

TEST_F(ZoomToolTest, AutoRepeatedKeysAreIgnored)
{
    EXPECT_FALSE(keyPress(tool, Qt::Key_Alt, true));
    EXPECT_FALSE(tool.IsZoomOut());
    EXPECT_FALSE(keyPress(tool, Qt::Key_Control, true));
    EXPECT_FALSE(tool.HasPanKey());
    keyPress(tool, Qt::Key_Alt);
    EXPECT_FALSE(keyRelease(tool, Qt::Key_Alt, true));
    EXPECT_TRUE(tool.IsZoomOut());
    EXPECT_TRUE(keyRelease(tool, Qt::Key_Alt));
    press(tool, QPoint(200, 200));
    EXPECT_FALSE(keyPress(tool, Qt::Key_Escape, true));
    EXPECT_TRUE(tool.IsPressed());
    keyPress(tool, Qt::Key_Escape);
}

TEST_F(ZoomToolTest, HoldReleaseAndToolChangeLeaveNoMarkBehind)
{
    // A press by the edge shows the mark; a held zoom's release hides it.
    press(tool, QPoint(kLeft + 2, 150));
    EXPECT_TRUE(markShown());
    ASSERT_TRUE(GpuTest::pumpUntil([&] { return tool.IsHoldZooming(); }, 3000));
    release(tool, QPoint(kLeft + 2, 150));
    EXPECT_FALSE(markShown());

    // Changing the tool during a hold stops the zoom.
    window->SetImagePivotZoom(kCentre, 0.2, true);
    press(tool, QPoint(200, 150));
    ASSERT_TRUE(GpuTest::pumpUntil([&] { return tool.IsHoldZooming(); }, 3000));
    window->SetTool(nullptr);
    EXPECT_FALSE(tool.IsHoldZooming());
    const double zoom = window->GetImageZoom();
    wait(200);
    EXPECT_DOUBLE_EQ(window->GetImageZoom(), zoom);

    // ... and in the middle of a rectangle drag leaves neither rectangle nor
    // mark, and no press for the next time.
    window->SetTool(&tool);
    dragRect(QPoint(kLeft + 2, 150), QPoint(300, 250));
    EXPECT_TRUE(markShown());
    window->SetTool(nullptr);
    EXPECT_FALSE(rectShown());
    EXPECT_FALSE(markShown());
    EXPECT_EQ(tool.ZoomRectViewport(), nullptr);
    EXPECT_FALSE(tool.ZoomRect().isAttached());
    window->SetTool(&tool);
    EXPECT_FALSE(move(tool, QPoint(320, 260)));
    EXPECT_FALSE(release(tool, QPoint(320, 260)));
}

TEST_F(ZoomToolTest, ScreenshotOfTheRectangleAndTheSnapMark)
{
    press(tool, QPoint(150, 120));
    move(tool, QPoint(kRight - 2, 250));
    ASSERT_TRUE(rectShown());
    ASSERT_TRUE(markShown());
    // A few frames apart the hatch has moved on.
    const QImage first = animatedFrame();
    wait(150);
    const QImage second = animatedFrame();
    EXPECT_NE(first, second);
    const IRect v = master()->GetViewportRect();
    // The mark runs down the right edge, beside the rectangle's outline.
    int magenta = 0;
    for (int dx = -1; dx <= 1; ++dx)
        if (second.pixelColor(v.x0 + kRight + dx, v.y0 + 300) == QColor(255, 0, 255))
            ++magenta;
    EXPECT_EQ(magenta, 1);
    EXPECT_FALSE(GpuTest::writeScreenshot(second, QStringLiteral("zoom_tool_rectangle")).isEmpty());
    keyPress(tool, Qt::Key_Escape);
}
