// The hand tool on a shown image window: pan, Control and Alt click zoom,
// the held zoom, its keys and cursors.

#include "ViewToolFixture.h"

#include "dataview/MoveTool.h"

using namespace ViewToolTest;
using Vorla::DataView::MoveTool;

namespace {

class MoveToolTest : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        if (HasFatalFailure())
            return;
        // Large enough that no zoom of the cases shows it whole (a whole picture
        // is centred, which moves the pivot).
        showImage(ISize(2000, 1500));
        window->SetTool(&tool);
        ASSERT_TRUE(tool.IsActive());
    }

    MoveTool tool;
};

} // namespace

TEST_F(MoveToolTest, ShapeAndCursors)
{
    EXPECT_EQ(tool.ViewportMask(), 3);
    EXPECT_EQ(tool.SnapMask(), 15);
    EXPECT_EQ(tool.parent(), nullptr);
    // Attached: the open hand; pressed: the closed one.
    EXPECT_EQ(shownCursor(), cursorImage(Vorla::DataView::loadCursor("HandOpen.png", -1, -1)));
    press(tool, QPoint(100, 100));
    EXPECT_EQ(shownCursor(), cursorImage(Vorla::DataView::loadCursor("HandClose.png", -1, -1)));
    release(tool, QPoint(100, 100));
    EXPECT_TRUE(keyPress(tool, Qt::Key_Control));
    EXPECT_EQ(shownCursor(), namedCursor("ZoomIn.png"));
    // The cursor follows the zoom only in a zoom mode.
    window->SetImageZoom(64.0, true);
    EXPECT_EQ(shownCursor(), namedCursor("ZoomNone.png"));
    keyRelease(tool, Qt::Key_Control);
    EXPECT_EQ(shownCursor(), cursorImage(Vorla::DataView::loadCursor("HandOpen.png", -1, -1)));
    window->SetImageZoom(1.0, true);
    EXPECT_EQ(shownCursor(), cursorImage(Vorla::DataView::loadCursor("HandOpen.png", -1, -1)));
}

TEST_F(MoveToolTest, PanIsAbsoluteFromThePress)
{
    const DPoint start = window->GetImagePivot();
    EXPECT_TRUE(press(tool, QPoint(200, 200)));
    for (int i = 1; i <= 40; ++i)
        move(tool, QPoint(200 - i, 200 - (i % 3)));
    EXPECT_TRUE(move(tool, QPoint(170, 190)));
    EXPECT_DOUBLE_EQ(window->GetImagePivot().x, start.x + 30.0);
    EXPECT_DOUBLE_EQ(window->GetImagePivot().y, start.y + 10.0);
    // The wheel is taken while the button is down, and only then.
    EXPECT_TRUE(wheel(tool, QPoint(170, 190), 120));
    EXPECT_TRUE(release(tool, QPoint(170, 190)));
    EXPECT_FALSE(wheel(tool, QPoint(170, 190), 120));

    // A click without a move neither moves the view nor restarts the timer.
    wait(150);
    ASSERT_EQ(window->UpdateTimerInterval(), 0);
    const DPoint before = window->GetImagePivot();
    press(tool, QPoint(50, 60));
    EXPECT_TRUE(release(tool, QPoint(50, 60)));
    EXPECT_EQ(window->GetImagePivot(), before);
    EXPECT_EQ(window->UpdateTimerInterval(), 0);
    // Other buttons are not the tool's.
    EXPECT_FALSE(press(tool, QPoint(50, 60), Qt::NoModifier, Qt::RightButton));
}

TEST_F(MoveToolTest, ControlAndAltClickStepTheLadderAboutThePoint)
{
    struct Case {
        int key;
        double from;
        double to;
    };
    for (const Case& c : {Case{Qt::Key_Control, 1.0, 1.25}, Case{Qt::Key_Alt, 1.0, 0.66},
                          Case{Qt::Key_Control, 0.7, 1.0}}) {
        window->SetImageZoom(c.from, true);
        ASSERT_DOUBLE_EQ(window->GetImageZoom(), c.from);
        EXPECT_TRUE(keyPress(tool, c.key));
        const QPoint p(120, 310);
        const DPoint under = imageAt(p);
        EXPECT_TRUE(press(tool, p));
        EXPECT_TRUE(release(tool, p));
        EXPECT_DOUBLE_EQ(window->GetImageZoom(), c.to);
        // The view lands on whole screen pixels.
        const DPoint after = imageAt(p);
        EXPECT_NEAR(after.x, under.x, 1.0 / c.to);
        EXPECT_NEAR(after.y, under.y, 1.0 / c.to);
        EXPECT_EQ(window->UpdateTimerInterval(), 30);
        EXPECT_TRUE(keyRelease(tool, c.key));
        EXPECT_EQ(tool.ZoomMode(), 0);
    }
}

TEST_F(MoveToolTest, ZoomClickAtTheEndOfTheLadderChangesNothing)
{
    struct Case {
        int key;
        double zoom;
    };
    for (const Case& c : {Case{Qt::Key_Control, 64.0}, Case{Qt::Key_Alt, 0.01}}) {
        window->SetImageZoom(c.zoom, true);
        ASSERT_DOUBLE_EQ(window->GetImageZoom(), c.zoom);
        keyPress(tool, c.key);
        const DPoint pivot = window->GetImagePivot();
        press(tool, QPoint(100, 100));
        release(tool, QPoint(100, 100));
        EXPECT_DOUBLE_EQ(window->GetImageZoom(), c.zoom);
        EXPECT_EQ(window->GetImagePivot(), pivot);
        EXPECT_EQ(shownCursor(), namedCursor("ZoomNone.png"));
        keyRelease(tool, c.key);
    }
}

TEST_F(MoveToolTest, HeldZoomRunsUntilTheRelease)
{
    for (int key : {Qt::Key_Control, Qt::Key_Alt}) {
        window->SetImageZoom(1.0, true);
        keyPress(tool, key);
        checkHeldZoom(tool, QPoint(150, 120), key == Qt::Key_Control, [&] { return tool.IsHoldZooming(); });
        keyRelease(tool, key);
    }
}

TEST_F(MoveToolTest, KeysEnterAndLeaveTheZoomModes)
{
    // Either key ends either mode; Escape ends everything.
    EXPECT_TRUE(keyPress(tool, Qt::Key_Control));
    EXPECT_EQ(tool.ZoomMode(), 1);
    EXPECT_FALSE(keyPress(tool, Qt::Key_Alt));
    EXPECT_EQ(tool.ZoomMode(), 1);
    EXPECT_TRUE(keyRelease(tool, Qt::Key_Alt));
    EXPECT_EQ(tool.ZoomMode(), 0);
    EXPECT_FALSE(keyRelease(tool, Qt::Key_Control));
    EXPECT_TRUE(keyPress(tool, Qt::Key_Alt));
    EXPECT_EQ(tool.ZoomMode(), -1);
    EXPECT_TRUE(keyPress(tool, Qt::Key_Escape));
    EXPECT_EQ(tool.ZoomMode(), 0);
    EXPECT_TRUE(keyRelease(tool, Qt::Key_Escape));

    // No zoom mode while a pan is in progress.
    press(tool, QPoint(100, 100));
    EXPECT_FALSE(keyPress(tool, Qt::Key_Control));
    EXPECT_EQ(tool.ZoomMode(), 0);
    // Escape drops the pan's press.
    EXPECT_TRUE(keyPress(tool, Qt::Key_Escape));
    EXPECT_FALSE(tool.IsPressed());
    EXPECT_FALSE(release(tool, QPoint(100, 100)));

    // Auto-repeated keys are neither handled nor accepted.
    for (int key : {Qt::Key_Control, Qt::Key_Alt, Qt::Key_Escape}) {
        EXPECT_FALSE(keyPress(tool, key, true)) << key;
        EXPECT_EQ(tool.ZoomMode(), 0);
    }
    keyPress(tool, Qt::Key_Control);
    EXPECT_FALSE(keyRelease(tool, Qt::Key_Control, true));
    EXPECT_EQ(tool.ZoomMode(), 1);
    EXPECT_FALSE(keyRelease(tool, Qt::Key_Escape, true));
    keyRelease(tool, Qt::Key_Control);
}

TEST_F(MoveToolTest, ReleasingTheKeyDuringAZoomPressEndsThePress)
{
    // An earlier pan leaves its start behind.
    press(tool, QPoint(300, 300));
    move(tool, QPoint(250, 280));
    release(tool, QPoint(250, 280));
    keyPress(tool, Qt::Key_Control);
    press(tool, QPoint(100, 100));
    keyRelease(tool, Qt::Key_Control);
    const DPoint pivot = window->GetImagePivot();
    const double zoom = window->GetImageZoom();
    // Moves and the release do not pan from the old start or zoom.
    EXPECT_FALSE(move(tool, QPoint(110, 105)));
    EXPECT_FALSE(release(tool, QPoint(110, 105)));
    EXPECT_EQ(window->GetImagePivot(), pivot);
    EXPECT_DOUBLE_EQ(window->GetImageZoom(), zoom);
}

TEST_F(MoveToolTest, DoubleClickIsASecondPressAndATabChangeStopsTheHold)
{
    keyPress(tool, Qt::Key_Control);
    press(tool, QPoint(100, 100));
    release(tool, QPoint(100, 100));
    EXPECT_DOUBLE_EQ(window->GetImageZoom(), 1.25);
    EXPECT_TRUE(doubleClick(tool, QPoint(100, 100)));
    EXPECT_TRUE(release(tool, QPoint(100, 100)));
    EXPECT_DOUBLE_EQ(window->GetImageZoom(), 1.5);

    // Changing the tool during a held zoom stops the zoom.
    press(tool, QPoint(100, 100));
    ASSERT_TRUE(GpuTest::pumpUntil([&] { return tool.IsHoldZooming(); }, 3000));
    window->SetTool(nullptr);
    EXPECT_FALSE(tool.IsHoldZooming());
    EXPECT_FALSE(tool.IsPressed());
    EXPECT_EQ(tool.ZoomMode(), 0);
    const double zoom = window->GetImageZoom();
    wait(200);
    EXPECT_DOUBLE_EQ(window->GetImageZoom(), zoom);
}
