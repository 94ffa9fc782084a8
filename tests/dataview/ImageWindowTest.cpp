// The image window on a shown GPU widget under Xvfb: its controls and their
// geometry, split modes, tabs, captions, the splitter line, the deferred
// update, scroll bars, the zoom box and the floating progress strip.

#include "ViewTestSupport.h"

#include "dataview/AbstractTool.h"
#include "dataview/ImageWindow.h"
#include "dataview/ImageWindowLayout.h"
#include "dataview/MultiViewport.h"
#include "datastorage/ChannelId.h"
#include "datastorage/DataPyramid.h"
#include "gpu/FastViewport.h"
#include "gpu/GPUWidget.h"
#include "gpu/OGL.h"
#include "gui/VorlaStyledPushBTab.h"
#include "styles/BaseStyle.h"
#include "support/LogCapture.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>
#include <QTranslator>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace Vorla;
using Vorla::DataStorage::ChannelType_UInt8;
using Vorla::DataStorage::DataPyramid;
using Vorla::DataView::AbstractTool;
using Vorla::DataView::ImageWindow;
using Vorla::DataView::ImageWindowLayout;
using Vorla::DataView::MultiViewport;
using Vorla::GPU::DPoint;
using Vorla::GPU::FastViewport;

namespace {

// A modern style of the family with 15-pixel scroll bars.
class ModernTestStyle : public Vorla::Style::BaseStyle {
public:
    bool isModern() const override { return true; }
    int pixelMetric(PixelMetric m, const QStyleOption* o = nullptr, const QWidget* w = nullptr) const override
    {
        // Fixing the extent at 15 keeps the pixel positions expected below independent of the base
        // style's own scroll bar size. Other metrics pass through.
        return m == PM_ScrollBarExtent ? 15 : Vorla::Style::BaseStyle::pixelMetric(m, o, w);
    }
};

// Records what the window tells its tool.
class RecordingTool : public AbstractTool {
public:
    // The mask is returned unchanged by ViewportMask(). The tests use 1 for the ordinary tool and
    // 3 for the temporary one.
    explicit RecordingTool(int mask = 1) : mask_(mask) {}
    int ViewportMask() override { return mask_; }
    void UpdateCursor(Vorla::DataView::ToolCursorState state) override { log.push_back("cursor" + std::to_string(state)); }
    void OnSplitModeChanged(int type) override { log.push_back("split" + std::to_string(type)); }
    void OnTabbedIndexChanged(int index) override
    {
        // The entry is written before the base method runs, so whatever the base call sets off
        // comes later in the log. Entries are a word plus the number passed, such as "tab0", which
        // lets a test compare the order of calls as plain strings.
        log.push_back("tab" + std::to_string(index));
        AbstractTool::OnTabbedIndexChanged(index);
    }
    void OnDeferredUpdate() override { log.push_back("deferred"); }
    std::vector<std::string> log;

private:
    int mask_;
};

// Built from two corner points, a QRect includes both of them: inclusive(484, 1, 498, 383) is 15
// wide and 383 high.
QRect inclusive(int x0, int y0, int x1, int y1) { return QRect(QPoint(x0, y0), QPoint(x1, y1)); }

// Each test gets a fresh, exposed window of 500 by 400 in single view without an image. Tests that
// need a picture call showImages(), and those that need a second view set a split mode first.
class ImageWindowTest : public ::testing::Test {
protected:
    // SetUp() runs after the fixture is constructed, so its call reaches the override in the
    // derived fixture.
    virtual bool modern() const { return false; }

    void SetUp() override
    {
        GpuTest::ensureApp();
        // The style is set before the window exists, so the window is laid out with it from the
        // start. QApplication takes ownership of the style object.
        if (modern())
            QApplication::setStyle(new ModernTestStyle);
        else
            QApplication::setStyle(new ViewTest::ClassicTestStyle);
        window = std::make_unique<ImageWindow>();
        window->resize(500, 400);
        window->show();
        // The views are drawn by the GPU widget, so the tests start only once the window is really
        // exposed. Events are then processed to let pending layout work finish before positions
        // are read.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QApplication::setActiveWindow(window.get());
        QCoreApplication::processEvents();
        // Both pointers are borrowed from the window and are valid only until TearDown() resets
        // it.
        lay = window->GetLayout();
        mv = window->GetMultiViewport();
    }

    void TearDown() override
    {
        // TearDown() also runs after a failed SetUp(), hence the check for a window that was not
        // made.
        GPU::GPUWidget* gpu = window ? window->GetGPUWidget() : nullptr;
        // The order matters here. The cache is cleared while the GPU widget still exists, then the
        // window goes, then objects waiting in deleteLater() are destroyed so that none reach the
        // next test. The pyramids go last because the viewports were given plain pointers to them.
        GpuTest::clearMonotoneCache(gpu);
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        pyramids.clear();
    }

    void showImages(ISize size = ISize{600, 450})
    {
        pyramids.push_back(ViewTest::testImage(size, 40));
        window->GetMasterViewport()->ConnectDataSource(pyramids.back().get(), DPoint(), 0);
        // The slave viewport gets an image only if it already exists, so a test that wants both
        // pictures must set a split mode before calling this. The vector may grow safely, since
        // moving a unique_ptr leaves the pyramid at its address.
        if (FastViewport* slave = window->GetSlaveViewport()) {
            pyramids.push_back(ViewTest::testImage(size, 200));
            slave->ConnectDataSource(pyramids.back().get(), DPoint(), 0);
        }
        QCoreApplication::processEvents();
    }

    // Frames until no shown view waits for a tile, then the window's picture.
    QImage settle()
    {
        // The slave entry is null as long as no split mode has been set, as in the progress strip
        // screenshot.
        GpuTest::settleViews(window->GetGPUWidget(), {window->GetMasterViewport(), window->GetSlaveViewport()});
        return window->grab().toImage();
    }

    QRect viewRect(FastViewport* v) const
    {
        // Only the top left corner is taken from the viewport's rectangle. Width and height come
        // from GetViewportSize(), and the result is in the GPU widget's coordinates.
        const ISize s = v->GetViewportSize();
        const IRect r = v->GetViewportRect();
        return QRect(r.x0, r.y0, s.width, s.height);
    }

    std::unique_ptr<ImageWindow> window;
    ImageWindowLayout* lay = nullptr;
    MultiViewport* mv = nullptr;
    // Members are destroyed in reverse order, which would free the images before the window.
    // TearDown() therefore resets the window itself first.
    std::vector<std::unique_ptr<DataPyramid>> pyramids;
};

class ImageWindowModernTest : public ImageWindowTest {
protected:
    bool modern() const override { return true; }
};

} // namespace

// ---------------------------------------------------------------------------
// Construction and geometry

TEST_F(ImageWindowTest, ControlsAndTheirSettings)
{
    EXPECT_EQ(window->objectName(), QStringLiteral("ImageWindow"));
    GPU::GPUWidget* gpu = window->GetGPUWidget();
    ASSERT_NE(gpu, nullptr);
    EXPECT_EQ(gpu->objectName(), QStringLiteral("ImageWindowGPU"));
    EXPECT_EQ(mv->objectName(), QStringLiteral("ImageWindowMuliViewport"));
    ASSERT_NE(window->GetMasterViewport(), nullptr);
    EXPECT_EQ(window->GetMasterViewport()->objectName(), QStringLiteral("ImageWindowMasterViewport"));
    EXPECT_TRUE(window->GetMasterViewport()->IsVisible());
    EXPECT_EQ(window->GetSlaveViewport(), nullptr);
    // With the GPU widget as focus proxy, giving the window focus hands it to the picture.
    EXPECT_EQ(window->focusProxy(), gpu);
    EXPECT_EQ(window->focusPolicy(), Qt::WheelFocus);
    EXPECT_TRUE(gpu->hasMouseTracking());
    EXPECT_TRUE(window->hasMouseTracking());
    EXPECT_TRUE(window->autoFillBackground());

    QDoubleSpinBox* zoom = lay->ZoomBox();
    EXPECT_EQ(zoom->objectName(), QStringLiteral("ZoomBox"));
    EXPECT_DOUBLE_EQ(zoom->minimum(), 1.0);
    EXPECT_DOUBLE_EQ(zoom->maximum(), 6400.0);
    EXPECT_EQ(zoom->decimals(), 1);
    EXPECT_EQ(zoom->suffix(), QStringLiteral("%"));
    EXPECT_EQ(zoom->buttonSymbols(), QAbstractSpinBox::NoButtons);
    EXPECT_EQ(zoom->width(), 60);
    EXPECT_TRUE(zoom->property("GlobalSliderModeDisable").toBool());
    EXPECT_TRUE(zoom->property("boxBorder").toBool());
    EXPECT_TRUE(zoom->property("unBoldFont").toBool());
    EXPECT_EQ(lay->VertScroll()->objectName(), QStringLiteral("VertScroll"));
    EXPECT_EQ(lay->HorzScroll()->objectName(), QStringLiteral("HorzScroll"));
    EXPECT_TRUE(lay->VertScroll()->property("noScrollRightBorder").toBool());
    EXPECT_TRUE(lay->HorzScroll()->property("noDownBorder").toBool());
    EXPECT_EQ(lay->InfoBar()->objectName(), QStringLiteral("InfoBarLayout"));
    EXPECT_EQ(lay->Joint()->objectName(), QStringLiteral("ScrollBarsJoint"));

    QButtonGroup* group = window->TabGroup();
    EXPECT_EQ(group->id(lay->TabButton(0)), 0);
    EXPECT_EQ(group->id(lay->TabButton(1)), 1);
    EXPECT_EQ(lay->TabButton(0)->text(), QStringLiteral("After"));
    EXPECT_EQ(lay->TabButton(1)->text(), QStringLiteral("Before"));
    EXPECT_TRUE(lay->TabButton(0)->isChecked());
    // On Qt 5's font scale 75 is bold and 50 is normal, so the current tab is the bold one.
    EXPECT_EQ(lay->TabButton(0)->font().weight(), 75);
    EXPECT_EQ(lay->TabButton(1)->font().weight(), 50);
    // The tab buttons exist and keep their state in single view too; they are just not shown.
    EXPECT_FALSE(lay->TabButton(0)->isVisible());
    // The hint is stated relative to the scroll bar's own hint, so the check holds for whatever
    // extent the style gives.
    EXPECT_EQ(lay->sizeHint().width(), lay->VertScroll()->sizeHint().width() + 131);
    EXPECT_EQ(lay->sizeHint().height(), lay->InfoBar()->sizeHint().height() + 131);
}

TEST_F(ImageWindowTest, ClassicGeometry)
{
    // In a window of 500 by 400 the scroll bar covers columns 484 to 498 and leaves column 499
    // free at the edge. The GPU widget ends at column 482 and row 382, so column 483 and row 383
    // stay empty between it and the bars.
    EXPECT_EQ(lay->VertScroll()->geometry(), inclusive(484, 1, 498, 383));
    EXPECT_EQ(lay->Joint()->geometry(), inclusive(484, 384, 498, 398));
    EXPECT_EQ(lay->InfoBar()->geometry(), inclusive(1, 384, 483, 398));
    EXPECT_EQ(window->GetGPUWidget()->geometry(), inclusive(1, 1, 482, 382));
    EXPECT_EQ(viewRect(window->GetMasterViewport()), QRect(0, 0, 482, 382));

    // The column and row beside the GPU widget show the window background.
    const QImage shot = window->grab().toImage();
    const QColor bg = window->palette().color(QPalette::Window);
    EXPECT_EQ(shot.pixelColor(483, 200), bg);
    EXPECT_EQ(shot.pixelColor(200, 383), bg);
}

TEST_F(ImageWindowModernTest, ModernGeometry)
{
    // The modern frame lets its parts reach past the window and overlap: the scroll bar starts at
    // row -1, the joint ends at column 500 where the window's last is 499, and scroll bar, joint
    // and info bar share the pixel (485, 385).
    EXPECT_EQ(lay->VertScroll()->geometry(), inclusive(485, -1, 499, 385));
    EXPECT_EQ(lay->Joint()->geometry(), inclusive(485, 385, 500, 399));
    EXPECT_EQ(lay->InfoBar()->geometry(), inclusive(0, 385, 485, 399));
    EXPECT_EQ(window->GetGPUWidget()->geometry(), inclusive(1, 0, 483, 383));
}

TEST_F(ImageWindowTest, DividedTabsAndSplitterDrag)
{
    // A view area 403 wide: W = 403 from a GPU widget 403 + 1 wide.
    // Classic frame: the view area is the window width less 18.
    window->resize(421, 300);
    QCoreApplication::processEvents();
    // Every position below is worked out from this width, so the test stops here if it is
    // different.
    ASSERT_EQ(window->GetGPUWidget()->width(), 403);
    window->SetSplitMode(2, 0);
    ASSERT_NE(window->GetSlaveViewport(), nullptr);
    EXPECT_EQ(window->GetSlaveViewport()->objectName(), QStringLiteral("ImageWindowSlaveViewport"));
    EXPECT_EQ(viewRect(window->GetSlaveViewport()).left(), 0);
    EXPECT_EQ(viewRect(window->GetSlaveViewport()).width(), 200);
    EXPECT_EQ(viewRect(mv->GetSplitterViewport()), QRect(200, 0, 3, viewRect(window->GetSlaveViewport()).height()));
    EXPECT_EQ(viewRect(window->GetMasterViewport()).left(), 203);
    EXPECT_EQ(viewRect(window->GetMasterViewport()).right(), 402);

    // Swapping turns 0.3 into 0.7: the line stays, the pictures change sides.
    lay->SetDividerPosition(0.3);
    // The line's place is kept from before the swap, to show that changing the position from 0.3
    // to 0.7 does not move it on screen.
    const QRect line = viewRect(mv->GetSplitterViewport());
    window->SetSplitSwapped(true);
    EXPECT_NEAR(mv->GetDividerPosition(), 0.7, 1e-9);
    EXPECT_EQ(viewRect(mv->GetSplitterViewport()), line);
    EXPECT_EQ(viewRect(window->GetMasterViewport()).left(), 0);
    EXPECT_EQ(viewRect(window->GetSlaveViewport()).left(), line.right() + 1);

    // Dragging to the far left stops at 0.1 swapped, 0.9 not swapped.
    lay->BeginSplitterDrag(QPoint(line.center().x(), 10));
    // EndSplitterDrag() applies its own point, so the line moves even without a DragSplitter()
    // call in between.
    lay->EndSplitterDrag(QPoint(-1000, 10));
    EXPECT_DOUBLE_EQ(mv->GetDividerPosition(), 0.1);
    window->SetSplitSwapped(false);
    lay->BeginSplitterDrag(QPoint(200, 10));
    lay->DragSplitter(QPoint(-1000, 10));
    // DragSplitter() moves the line straight away, while the drag stays active until
    // EndSplitterDrag().
    EXPECT_DOUBLE_EQ(mv->GetDividerPosition(), 0.9);
    EXPECT_TRUE(lay->IsDraggingSplitter());
    lay->EndSplitterDrag(QPoint(-1000, 10));
    EXPECT_FALSE(lay->IsDraggingSplitter());
    // Changes within the threshold are ignored; out of range clamps.
    lay->SetDividerPosition(5.0);
    // 5.0 clamps to 0.9, which is already the position, so nothing changes.
    EXPECT_DOUBLE_EQ(mv->GetDividerPosition(), 0.9);

    // Tabs mode, 501 wide: 250 and 251.
    window->resize(501, 300);
    window->SetSplitMode(1, 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(lay->TabButton(0)->isVisible());
    // Button 1, "Before", stands on the left although its id is the higher one. Of the odd width
    // 501 it gets 250, and button 0 takes the extra pixel.
    EXPECT_EQ(lay->TabButton(1)->geometry().left(), 0);
    EXPECT_EQ(lay->TabButton(1)->width(), 250);
    EXPECT_EQ(lay->TabButton(0)->width(), 251);
}

TEST_F(ImageWindowTest, SplitModeSignalsTabsAndTool)
{
    // The tool is a local and dies before the fixture's window, so it must be detached again at
    // the end of the test.
    RecordingTool tool(1);
    window->SetTool(&tool);
    EXPECT_EQ(window->GetTool(), &tool);
    EXPECT_TRUE(window->IsToolActive(&tool));
    EXPECT_EQ(tool.GetWindow(), window.get());

    QSignalSpy mode(window.get(), &ImageWindow::SplitModeChanged);
    QSignalSpy direction(window.get(), &ImageWindow::SplitDirectionChanged);
    QSignalSpy tabs(window.get(), &ImageWindow::SplitTabbedIndexChanged);
    // The type is 0 already and only the direction changes, so only the direction signal is sent.
    window->SetSplitMode(0, 1);
    EXPECT_EQ(mode.count(), 0);
    EXPECT_EQ(direction.count(), 1);

    // Outside tabs mode only the bold font and the checked state move.
    window->SetSplitMode(2, 0);
    EXPECT_EQ(mode.count(), 1);
    window->SetTabbedIndex(1, true);
    EXPECT_EQ(tabs.count(), 0);
    EXPECT_TRUE(lay->TabButton(1)->isChecked());
    EXPECT_EQ(lay->TabButton(1)->font().weight(), 75);
    EXPECT_EQ(lay->TabButton(0)->font().weight(), 50);
    window->SetSplitMode(1, 0);
    // The index 1 chosen outside tabs mode was kept and takes effect now: index 1 shows the slave
    // viewport, index 0 the master.
    EXPECT_TRUE(window->GetSlaveViewport()->IsVisible());
    EXPECT_FALSE(window->GetMasterViewport()->IsVisible());

    // A tab click in tabs mode switches the view and tells the tool.
    tool.log.clear();
    QTest::mouseClick(lay->TabButton(0), Qt::LeftButton);
    EXPECT_EQ(window->GetTabbedIndex(), 0);
    EXPECT_TRUE(window->GetMasterViewport()->IsVisible());
    EXPECT_FALSE(window->GetSlaveViewport()->IsVisible());
    ASSERT_EQ(tabs.count(), 1);
    EXPECT_EQ(tabs.at(0).at(0).toInt(), 0);
    // The log was emptied just before the click, so this compares the full list of calls it
    // caused, in order: first the new index, then a cursor update.
    EXPECT_EQ(tool.log, (std::vector<std::string>{"tab0", "cursor1"}));

    // While a temporary tool is in force a tab click and a new type are refused.
    RecordingTool hand(3);
    // The temporary tool stands in front of the normal one without replacing it, so IsToolActive()
    // is true for the hand alone until the temporary tool is set back to null.
    window->TestSetTemporaryTool(&hand);
    QTest::mouseClick(lay->TabButton(1), Qt::LeftButton);
    EXPECT_EQ(window->GetTabbedIndex(), 0);
    // The refusal covers the button as well as the index, so the checked tab still matches the
    // view on screen.
    EXPECT_TRUE(lay->TabButton(0)->isChecked());
    window->SetSplitMode(3, 0);
    EXPECT_EQ(window->GetSplitType(), 1);
    EXPECT_TRUE(window->IsToolActive(&hand));
    EXPECT_FALSE(window->IsToolActive(&tool));
    window->TestSetTemporaryTool(nullptr);
    window->SetTool(nullptr);
    // Removing the tool also clears the tool's pointer back to the window.
    EXPECT_EQ(tool.GetWindow(), nullptr);
}

TEST_F(ImageWindowTest, CaptionsFollowTheTable)
{
    struct Case {
        int direction;
        bool swapped;
        int master;
        int slave;
    };
    // Swapping exchanges the two values of a direction: for direction 0 the master has 0x42 and
    // the slave 0x41, and swapped it is the other way round. Types 2 and 3 use the same table.
    const Case cases[] = {{0, false, 0x42, 0x41}, {0, true, 0x41, 0x42}, {1, false, 0x41, 0x21}, {1, true, 0x21, 0x41}};
    for (int type : {2, 3}) {
        for (const Case& c : cases) {
            // Going back to type 0 first gives each case the same start and makes the later call a
            // real change of type, with the swap already in place.
            window->SetSplitMode(0, 0);
            window->SetSplitSwapped(c.swapped);
            window->SetSplitMode(type, c.direction);
            EXPECT_EQ(window->GetMasterViewport()->GetCaptionStyle().align, c.master)
                << type << " " << c.direction << " " << c.swapped;
            EXPECT_EQ(window->GetSlaveViewport()->GetCaptionStyle().align, c.slave)
                << type << " " << c.direction << " " << c.swapped;
            EXPECT_EQ(window->GetMasterViewport()->GetCaptionText(), QStringLiteral("After"));
            EXPECT_EQ(window->GetSlaveViewport()->GetCaptionText(), QStringLiteral("Before"));
            EXPECT_FALSE(mv->GetSplitterViewport()->IsHidden());
        }
    }
    // The loop above has already created the slave viewport, and it stays in types 0 and 1, so it
    // can be asked for its caption here.
    for (int type : {0, 1}) {
        window->SetSplitMode(type, 0);
        EXPECT_TRUE(window->GetMasterViewport()->GetCaptionText().isEmpty()) << type;
        EXPECT_TRUE(window->GetSlaveViewport()->GetCaptionText().isEmpty()) << type;
        EXPECT_TRUE(mv->GetSplitterViewport()->IsHidden()) << type;
    }
}

TEST_F(ImageWindowTest, RetranslateChangesTabsAndCaptions)
{
    class TestTranslator : public QTranslator {
    public:
        // A translator that loaded no file counts as empty, and Qt sends no language change for an
        // empty one.
        bool isEmpty() const override { return false; }
        QString translate(const char* context, const char* source, const char*, int) const override
        {
            // A null string tells Qt that this translator has no entry. Only the ImageWindow
            // context gets the brackets, so the checks also show that tabs and captions look up
            // their texts there.
            if (QByteArray(context) != "ImageWindow")
                return QString();
            return QStringLiteral("<%1>").arg(QString::fromUtf8(source));
        }
    } translator;
    window->SetSplitMode(2, 0);
    QCoreApplication::installTranslator(&translator);
    lay->RetranslateTabs();
    // Button and caption texts are stored when they are set, so the translator can be taken out
    // before they are checked.
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(lay->TabButton(0)->text(), QStringLiteral("<After>"));
    EXPECT_EQ(lay->TabButton(1)->text(), QStringLiteral("<Before>"));
    EXPECT_EQ(window->GetMasterViewport()->GetCaptionText(), QStringLiteral("<After>"));
    EXPECT_EQ(window->GetSlaveViewport()->GetCaptionText(), QStringLiteral("<Before>"));
}

// ---------------------------------------------------------------------------
// Deferred update, scroll bars and zoom box

TEST_F(ImageWindowTest, DeferredUpdateOncePerSettledChange)
{
    RecordingTool tool(1);
    window->SetTool(&tool);
    showImages();
    window->SetImageZoom(1.0);
    QSignalSpy updates(window.get(), &ImageWindow::DefferedUpdate);
    // The image and the zoom have scheduled a report of their own. It is awaited and cleared so
    // that it does not count below.
    ASSERT_TRUE(updates.wait(2000));
    updates.clear();
    // wait() returns false when no signal came. The 700 ms are longer than the longest interval
    // used in this test, 500 ms, so a pending report would have shown up.
    EXPECT_FALSE(updates.wait(700)) << "an unchanged view reports nothing";

    // Ten pivot moves in a burst give one report, about 30 ms after the last.
    for (int i = 0; i < 10; ++i)
        window->SetImagePivot(DPoint{250.0 + i, 200.0});
    // Each move differs by one from the last, from 250 to 259, so none is dropped as unchanged.
    // They restart a single timer instead of queueing ten reports.
    EXPECT_EQ(window->UpdateTimerInterval(), 30);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(updates.wait(2000));
    // The clock starts only after the last move and timers may fire slightly early, so the limit
    // is 20 and not the full 30 ms.
    EXPECT_GE(clock.elapsed(), 20);
    EXPECT_FALSE(updates.wait(300));
    EXPECT_EQ(updates.count(), 1);
    EXPECT_NE(std::find(tool.log.begin(), tool.log.end(), "deferred"), tool.log.end());
    // The box shows percent, so a zoom of 1.0 reads 100.0.
    EXPECT_DOUBLE_EQ(lay->ZoomBox()->value(), 100.0);

    // A view change reported on its own: 100 ms; the multi-viewport's
    // requests: 100 ms for a click, else 30 ms; a resize with an image 500.
    window->GetMasterViewport()->ApplyImagePivot(DPoint{260.0, 210.0}, true);
    EXPECT_EQ(window->UpdateTimerInterval(), 100);
    mv->EmitDefferedUpdate(false);
    // A new request replaces the interval whether it is shorter or longer than the running one:
    // 100, then 30, then 100 again.
    EXPECT_EQ(window->UpdateTimerInterval(), 30);
    mv->EmitDefferedUpdate(true);
    EXPECT_EQ(window->UpdateTimerInterval(), 100);
    window->resize(480, 380);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->UpdateTimerInterval(), 500);
    window->SetTool(nullptr);
}

TEST_F(ImageWindowTest, ResizeWithoutImageSchedulesNothing)
{
    window->resize(450, 350);
    QCoreApplication::processEvents();
    // The interval is 0 until something is scheduled, so a resize without an image has not touched
    // the timer.
    EXPECT_EQ(window->UpdateTimerInterval(), 0);
}

TEST_F(ImageWindowTest, ScrollBarsFollowAndMoveThePivot)
{
    QScrollBar* h = lay->HorzScroll();
    QScrollBar* v = lay->VertScroll();
    // Without an image both bars are empty.
    EXPECT_EQ(h->maximum(), 0);
    EXPECT_EQ(v->maximum(), 0);
    showImages(ISize{1000, 800});
    window->SetImageZoom(2.0);
    const ISize view = mv->GetViewportSize();
    // The bars count in hundredths of a screen pixel. An image 1000 wide at zoom 2.0 covers 2000
    // pixels, so a view 482 wide would give 200000 - 48200 = 151800 as the maximum.
    EXPECT_EQ(h->maximum(), 2000 * 100 - view.width * 100);
    EXPECT_EQ(v->maximum(), 1600 * 100 - view.height * 100);
    EXPECT_EQ(h->pageStep(), view.width * 100);
    // In these units 200 is a step of two screen pixels.
    EXPECT_EQ(h->singleStep(), 200);
    const DPoint before = window->GetImagePivot();
    h->setValue(h->value() + 100);
    // 100 units are one screen pixel, which at zoom 2.0 is 0.5 of an image pixel. The tolerance of
    // 0.005 is exactly one bar unit at this zoom.
    EXPECT_NEAR(window->GetImagePivot().x - before.x, 0.5, 0.005);
    EXPECT_NEAR(window->GetImagePivot().y, before.y, 0.005);

    // While the slider is held no update is scheduled; the release does.
    emit h->sliderPressed();
    // The pressed and released signals are emitted by hand in place of a mouse drag, as setValue()
    // alone does not look like a held slider.
    h->setValue(h->value() + 500);
    emit h->sliderReleased();
    EXPECT_EQ(window->UpdateTimerInterval(), 30);
}

TEST_F(ImageWindowTest, ZoomBoxTypingAndDragSteps)
{
    showImages();
    window->SetImageZoom(1.0);
    QDoubleSpinBox* box = lay->ZoomBox();
    QSignalSpy zoomed(window.get(), &ImageWindow::ImageZoomed);
    // The box keeps one decimal, so it holds 100.1 at most after this. A difference that small
    // from the current 100 % must not count as a new zoom.
    box->setValue(100.05);
    emit box->editingFinished();
    EXPECT_EQ(zoomed.count(), 0);
    EXPECT_DOUBLE_EQ(window->GetImageZoom(), 1.0);
    box->setValue(150.0);
    // Typing is completed by editingFinished, which is emitted by hand because no key is pressed
    // here.
    emit box->editingFinished();
    EXPECT_NEAR(window->GetImageZoom(), 1.5, 1e-9);

    struct Case {
        int steps;
        double want;
    };
    // Steps up add 7 points each without compounding: one gives 107, ten give 170. A step down is
    // not the mirror image, taking 6.12 and not 7.
    for (const Case c : {Case{1, 107.0}, Case{10, 170.0}, Case{-1, 93.88}}) {
        // Box and zoom both go back to 100 %, or each case would build on the result of the one
        // before.
        box->setValue(100.0);
        window->SetImageZoom(1.0);
        window->TestZoomBoxStep(c.steps);
        // The tolerance covers rounding to the box's one decimal, at most 0.05, as when 93.88 is
        // shown as 93.9.
        EXPECT_NEAR(box->value(), c.want, 0.051) << c.steps;
        EXPECT_NEAR(window->GetImageZoom() * 100.0, c.want, 0.051) << c.steps;
    }
}

// ---------------------------------------------------------------------------
// Progress strip

TEST_F(ImageWindowTest, ProgressWidgetFloatsOverThePicture)
{
    struct Strip : QWidget {
        // The hinted height can be changed during the test. At 10 it is below the 24 that the
        // strip gets at least; at 30 it is used as it is.
        int h = 10;
        QSize sizeHint() const override { return QSize(100, h); }
    };
    auto strip = std::make_unique<Strip>();
    window->SetProgressWidget(strip.get(), 0);
    EXPECT_EQ(window->GetProgressWidget(), strip.get());
    // The strip is turned into a frameless window of its own above the GPU widget, so its place is
    // given in global coordinates.
    EXPECT_EQ(strip->windowFlags() & (Qt::Tool | Qt::FramelessWindowHint), Qt::Tool | Qt::FramelessWindowHint);
    ASSERT_TRUE(GpuTest::pumpUntil([&] { return strip->isVisible(); }, 3000));
    GPU::GPUWidget* gpu = window->GetGPUWidget();
    // The strip is placed as its show reaches the window's filter, which
    // under load may come a little after it became visible.
    const QRect placed(gpu->mapToGlobal(QPoint(0, 0)), QSize(gpu->width(), 24));
    // The result of this wait is not checked, because the comparison after it fails with both
    // rectangles printed.
    GpuTest::pumpUntil([&] { return strip->geometry() == placed; }, 3000);
    EXPECT_EQ(strip->geometry(), placed);
    strip->h = 30;
    // Changing the hint alone does not resize the strip, so the new height is applied by asking
    // for it directly.
    lay->RepositionProgress();
    EXPECT_EQ(strip->height(), 30);

    window->hide();
    EXPECT_FALSE(strip->isVisible());
    // The property marks a strip that was hidden together with the window, and the next show of
    // the window brings it back.
    EXPECT_EQ(strip->property("ReshowProgress").toInt(), 1);
    window->show();
    EXPECT_TRUE(strip->isVisible());

    // Replacing it hides the old one and clears its flag.
    Strip other;
    other.h = 30;
    window->SetProgressWidget(&other, 0);
    EXPECT_FALSE(strip->isVisible());
    // With the flag gone, showing the window later does not bring the replaced strip back.
    EXPECT_FALSE(strip->property("ReshowProgress").isValid());

    // A widget inside another layout is refused.
    QWidget holder;
    auto* box = new QVBoxLayout(&holder);
    auto* inLayout = new QLabel(QStringLiteral("x"));
    box->addWidget(inLayout);
    TestSupport::LogCapture log("lib.dv");
    window->SetProgressWidget(inLayout, 0);
    // The refusal also drops the strip that was set before, so the window is left with none.
    EXPECT_EQ(window->GetProgressWidget(), nullptr);
    EXPECT_EQ(log.criticals(), QStringList{QStringLiteral("ProgressWidget has parent layout")});
    // The strips are locals and go before the window does, so it must not keep one.
    window->SetProgressWidget(nullptr, 0);
}

// ---------------------------------------------------------------------------
// Screenshots

TEST_F(ImageWindowTest, Screenshots)
{
    window->resize(640, 420);
    // Tabs mode is entered first only to create the slave viewport, so that showImages() gives
    // both views a picture. The shots then start from single view.
    window->SetSplitMode(1, 0);
    showImages();
    window->SetSplitMode(0, 0);
    window->Fit2Viewport();
    struct Shot {
        int type;
        int direction;
        const char* name;
    };
    const Shot shots[] = {{0, 0, "image_window_single"},
                          {1, 0, "image_window_tabs"},
                          {2, 0, "image_window_divided_vertical"},
                          {2, 1, "image_window_divided_horizontal"},
                          {3, 0, "image_window_side_by_side"}};
    for (const Shot& s : shots) {
        window->SetSplitMode(s.type, s.direction);
        // The type has just changed, so the tiles of the new view sizes must arrive before the
        // picture is taken.
        const QImage image = settle();
        // The picture is not compared with a reference. The test only asks that writeScreenshot()
        // returns a name that is not empty.
        EXPECT_FALSE(GpuTest::writeScreenshot(image, QString::fromLatin1(s.name)).isEmpty());
    }
}

TEST_F(ImageWindowModernTest, Screenshots)
{
    window->resize(640, 420);
    // The split comes before showImages() here too, so that both halves have an image.
    window->SetSplitMode(2, 0);
    showImages();
    window->Fit2Viewport();
    EXPECT_FALSE(GpuTest::writeScreenshot(settle(), QStringLiteral("image_window_modern_divided")).isEmpty());
    window->SetSplitMode(1, 0);
    // Images and zoom are carried over from the divided view; only the mode has changed.
    EXPECT_FALSE(GpuTest::writeScreenshot(settle(), QStringLiteral("image_window_modern_tabs")).isEmpty());
}

TEST_F(ImageWindowTest, ProgressStripScreenshot)
{
    window->resize(640, 420);
    showImages();
    window->Fit2Viewport();
    QWidget strip;
    auto* row = new QHBoxLayout(&strip);
    row->addWidget(new QLabel(QStringLiteral("Working...")));
    strip.setAutoFillBackground(true);
    window->SetProgressWidget(&strip, 0);
    ASSERT_TRUE(GpuTest::pumpUntil([&] { return strip.isVisible(); }, 3000));
    // The strip's layout request asks for a new place; a direct one here.
    window->GetLayout()->RepositionProgress();
    settle();
    // The picture comes from the screen and not from the widgets, so the display gets time to draw
    // the strip.
    QTest::qWait(100);
    // The strip is a separate window and would be missing from window->grab(), so the whole screen
    // is taken and the window's area cut out. The area is in global coordinates, which match the
    // picture's pixels at a device pixel ratio of 1.
    const QImage root = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
    EXPECT_FALSE(GpuTest::writeScreenshot(root.copy(area), QStringLiteral("image_window_progress")).isEmpty());
    // The strip is on the stack and must be detached before it is destroyed.
    window->SetProgressWidget(nullptr, 0);
}
