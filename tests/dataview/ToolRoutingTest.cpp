// The tool contract and the image window's input routing on a shown window
// under Xvfb: a recording tool logs every call the window makes; mouse input
// goes through the window system's path (so the application's button state
// follows it), keys, wheel and tablet events are sent to the GPU widget and
// pass the application's filter like real ones.

#include "ViewTestSupport.h"

#include "dataview/AbstractTool.h"
#include "dataview/ImageWindow.h"
#include "dataview/ImageWindowLayout.h"
#include "dataview/MoveTool.h"
#include "dataview/MultiViewport.h"
#include "datastorage/ChannelId.h"
#include "datastorage/DataPyramid.h"
#include "gpu/FastViewport.h"
#include "gpu/GPUWidget.h"
#include "gpu/OGL.h"
#include "gui/VorlaStyledPushBTab.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMenu>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTabletEvent>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace Vorla;
using Vorla::DataStorage::ChannelType_UInt8;
using Vorla::DataStorage::DataPyramid;
using Vorla::DataView::AbstractTool;
using Vorla::DataView::ImageWindow;
using Vorla::DataView::MoveTool;
using Vorla::DataView::TabletSample;
using Vorla::DataView::ToolCursorState;
using Vorla::GPU::DPoint;
using Vorla::GPU::FastViewport;

namespace {

// Formats a point the way the expected log lines spell it, so QPoint(201, 150) becomes "201,150".
std::string pt(const QPoint& p) { return std::to_string(p.x()) + "," + std::to_string(p.y()); }

// Logs every call with its arguments; accepts mouse, wheel and key events
// on demand and runs the auto-scroll tick from its timer.
class LogTool : public QObject, public AbstractTool {
public:
    // The mask selects the views the tool covers: 1 is the master, 2 the slave, 3 both. The tests
    // use 4 for a tool that covers neither.
    explicit LogTool(int mask = 1) : mask_(mask) {}
    int ViewportMask() override { return mask_; }
    // Tells the window whether Space may start a pan while this tool has a button held down.
    bool AllowsPanWhileDragging() override { return allowPan; }
    void UpdateCursor(ToolCursorState state) override
    {
        // The state is logged as a plain number, which is where "cursor1" and "cursor2" in the
        // expectations come from.
        log.push_back("cursor" + std::to_string(state));
        // Every state but Restore sets the pointing hand, and Restore puts the widget's cursor
        // back in force. Both branches check the window, so a detached tool does nothing here.
        if (GetWindow() && state != Vorla::DataView::ToolCursorRestore)
            GetWindow()->GetGPUWidget()->SetCursor(Qt::PointingHandCursor);
        else if (GetWindow())
            GetWindow()->GetGPUWidget()->ReapplyCursor();
    }
    void OnTabbedIndexChanged(int index) override
    {
        // Logged before the base class runs, so anything the base calls on the tool in response
        // appears after it in the log.
        log.push_back("tab" + std::to_string(index));
        AbstractTool::OnTabbedIndexChanged(index);
    }
    void OnEnter(QPoint& p) override { log.push_back("enter " + pt(p)); }
    void OnLeave(QPoint& p) override { log.push_back("leave " + pt(p)); }
    void OnMousePress(QPoint& p, Qt::MouseButtons B, Qt::KeyboardModifiers M, Qt::MouseButton b, bool* accepted,
                      int64_t, const TabletSample* s) override
    {
        button("press", p, B, M, b, accepted, s);
    }
    void OnMouseRelease(QPoint& p, Qt::MouseButtons B, Qt::KeyboardModifiers M, Qt::MouseButton b, bool* accepted,
                        int64_t, const TabletSample* s) override
    {
        button("release", p, B, M, b, accepted, s);
    }
    void OnMouseDblClick(QPoint& p, Qt::MouseButtons B, Qt::KeyboardModifiers M, Qt::MouseButton b, bool* accepted,
                         int64_t, const TabletSample* s) override
    {
        button("dblclick", p, B, M, b, accepted, s);
    }
    void OnMouseMove(QPoint& p, Qt::MouseButtons B, Qt::KeyboardModifiers M, bool* accepted, int64_t,
                     const TabletSample* s) override
    {
        button("move", p, B, M, Qt::NoButton, accepted, s);
    }
    void OnWheel(QPoint& p, Qt::MouseButtons B, Qt::KeyboardModifiers M, int delta, Qt::Orientation o,
                 bool* accepted, int64_t) override
    {
        // The flag is read before the handler overwrites it below. That lets one test prove that
        // the window passes in false on every call.
        dirty = dirty || *accepted;
        log.push_back("wheel " + pt(p) + " B" + std::to_string(int(B)) + " M" + std::to_string(int(M)) + " d"
                      + std::to_string(delta) + (o == Qt::Horizontal ? " h" : " v"));
        *accepted = accept;
    }
    void OnKeyPress(int key, Qt::KeyboardModifiers M, bool repeat, bool* accepted, int64_t) override
    {
        dirty = dirty || *accepted;
        log.push_back("keypress " + std::to_string(key) + " M" + std::to_string(int(M)) + (repeat ? " r" : ""));
        *accepted = accept;
    }
    void OnKeyRelease(int key, Qt::KeyboardModifiers M, bool repeat, bool* accepted, int64_t) override
    {
        dirty = dirty || *accepted;
        log.push_back("keyrelease " + std::to_string(key) + " M" + std::to_string(int(M)) + (repeat ? " r" : ""));
        *accepted = accept;
    }

    // Only the calls whose text starts with one of the words.
    std::vector<std::string> only(std::initializer_list<const char*> words) const
    {
        // Keeps the order of the log. A word has to match at the start of a line, so "press" does
        // not pick up "keypress".
        std::vector<std::string> out;
        for (const std::string& line : log)
            for (const char* w : words)
                if (line.rfind(w, 0) == 0)
                    out.push_back(line);
        return out;
    }
    // Writes the inherited snap state directly, which lets the wheel offsets be tested without a
    // real snap.
    void setSnapped(int x, int y)
    {
        snappedX = x;
        snappedY = y;
    }

    std::vector<std::string> log;
    // The answer given to every mouse, wheel and key call. A test switches it to make the tool
    // consume the event.
    bool accept = false;
    bool allowPan = false;
    // An accepted flag that was already set when the window called.
    bool dirty = false;
    // Negative until a sample arrives, since a real pressure is not below zero.
    float lastPressure = -1.0f;

protected:
    void timerEvent(QTimerEvent* e) override
    {
        // The auto-scroll timer runs on this object and its ticks come in here. The callback logs
        // "scrolled" so that a test can count the steps.
        if (IsAutoScrollTimer(e->timerId()))
            AutoScrollTick(this, GetWindow(), [this] { log.push_back("scrolled"); });
    }

private:
    // Shared by the four mouse handlers. A line reads like "release 202,150 B0 M0 b1": position,
    // buttons still held, modifiers, and the button that changed.
    void button(const char* op, QPoint& p, Qt::MouseButtons B, Qt::KeyboardModifiers M, Qt::MouseButton b,
                bool* accepted, const TabletSample* s)
    {
        dirty = dirty || *accepted;
        std::string line = std::string(op) + " " + pt(p) + " B" + std::to_string(int(B)) + " M"
                           + std::to_string(int(M));
        // A move has no changed button, so its line ends after the modifiers.
        if (b != Qt::NoButton)
            line += " b" + std::to_string(int(b));
        // The sample part appears only when the window passed one, so a test can tell a missing
        // sample from one with zero pressure.
        if (s) {
            line += " s" + std::to_string(s->pressure);
            lastPressure = s->pressure;
        }
        log.push_back(line);
        *accepted = accept;
    }

    int mask_;
};

// Records the events that got past the application's filter to an object.
class Seen : public QObject {
public:
    // Qt runs filters on the application object before those on the receiver, so an event consumed
    // there does not get recorded here. Returning false lets the rest go on to the widget.
    bool eventFilter(QObject*, QEvent* e) override
    {
        types.push_back(e->type());
        return false;
    }
    bool saw(QEvent::Type t) const { return std::find(types.begin(), types.end(), t) != types.end(); }
    std::vector<QEvent::Type> types;
};

// Where the pointer rests in most cases, in GPU widget pixels.
const QPoint kP(200, 150);

// The pointer and modifiers the window reads when the hand tool starts and
// ends.
QPoint g_pointer;
Qt::KeyboardModifiers g_modifiers;

// Puts a line edit above an image window in one top-level widget and drives the window with
// synthetic input. Each input helper clears the seen list first, so passed() speaks of the last
// action alone. Choose the split mode before showImages(), which fills the views that exist at
// that moment.
class ToolRoutingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GpuTest::ensureApp();
        QApplication::setStyle(new ViewTest::ClassicTestStyle);
        top = std::make_unique<QWidget>();
        auto* box = new QVBoxLayout(top.get());
        box->setContentsMargins(0, 0, 0, 0);
        // Gives the focus tests a second widget that can hold the focus, and puts something other
        // than the view above the view.
        edit = new QLineEdit(top.get());
        box->addWidget(edit);
        window = new ImageWindow(top.get());
        box->addWidget(window);
        top->resize(500, 430);
        top->move(40, 40);
        top->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(top.get()));
        // focusWidget() reports a widget only while its window is active, and several tests depend
        // on it.
        QApplication::setActiveWindow(top.get());
        QCoreApplication::processEvents();
        gpu = window->GetGPUWidget();
        mv = window->GetMultiViewport();
        // Installed on the GPU widget itself, so it records what is left after the application's
        // filter has run.
        gpu->installEventFilter(&seen);
        // The two globals outlive a test, so they are reset before anything can read them.
        g_pointer = QPoint();
        g_modifiers = Qt::NoModifier;
        // Replaces the window's queries for the real pointer and keyboard, which synthetic events
        // do not move. The lambdas capture nothing because the values are globals.
        ImageWindow::TestSetInputQueries([] { return g_pointer; }, [] { return g_modifiers; });
    }

    void TearDown() override
    {
        // Takes the replaced queries out again, so that no later window reads this fixture's
        // globals.
        ImageWindow::TestSetInputQueries(nullptr, nullptr);
        GpuTest::clearMonotoneCache(gpu);
        // Detaches the tool while both sides still exist: the fixture's tools are destroyed after
        // the window.
        if (window)
            window->SetTool(nullptr);
        // Destroys the line edit, the image window and the GPU widget with it, as they are its
        // children. The raw pointers to them dangle from here on.
        top.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Freed after the window, whose viewports were connected to the data by raw pointer.
        pyramids.clear();
        tools.clear();
    }

    // A tool that outlives the window.
    LogTool& makeTool(int mask)
    {
        // The vector holds pointers, so a reference handed out earlier stays valid when another
        // tool is added and the vector grows.
        tools.push_back(std::make_unique<LogTool>(mask));
        return *tools.back();
    }

    // A recording tool of the views in the mask, set on the window, with an
    // empty log and the pointer resting at kP.
    LogTool& useTool(int mask)
    {
        LogTool& tool = makeTool(mask);
        window->SetTool(&tool);
        // Moves the pointer into the view first, so that the enter and cursor calls this causes
        // are dropped when the log is cleared below.
        moveTo(kP);
        // Synthetic moves do not change what the pointer query returns, so the two are set to the
        // same place by hand.
        g_pointer = gpu->mapToGlobal(kP);
        tool.log.clear();
        return tool;
    }

    void showImages(ISize size = ISize{600, 450})
    {
        pyramids.push_back(ViewTest::testImage(size, 40));
        window->GetMasterViewport()->ConnectDataSource(pyramids.back().get(), DPoint(), 0);
        // The slave viewport is null while the split mode has a single view; then one image is
        // enough.
        if (FastViewport* slave = window->GetSlaveViewport()) {
            pyramids.push_back(ViewTest::testImage(size, 200));
            slave->ConnectDataSource(pyramids.back().get(), DPoint(), 0);
        }
        QCoreApplication::processEvents();
        window->SetImageZoom(1.0, false);
        // Centres the image, so for 600 x 450 the pivot is (300, 225). At zoom 1 a pivot
        // difference equals a distance in screen pixels, which the pan and wheel tests rely on.
        window->SetImagePivot(DPoint(size.width / 2.0, size.height / 2.0), false);
        QCoreApplication::processEvents();
    }

    // Mouse input through the window system's path, at GPU widget positions.
    QWindow* win() const { return top->windowHandle(); }
    // Mouse input is delivered to the native window, so positions have to be relative to the
    // top-level widget. The line edit above pushes the view down, which makes the two differ.
    QPoint inWin(const QPoint& p) const { return gpu->mapTo(top.get(), p); }
    void press(Qt::MouseButton b, const QPoint& p, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        seen.types.clear();
        QTest::mousePress(win(), b, m, inWin(p));
    }
    void release(Qt::MouseButton b, const QPoint& p, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        seen.types.clear();
        QTest::mouseRelease(win(), b, m, inWin(p));
    }
    void moveTo(const QPoint& p)
    {
        seen.types.clear();
        QTest::mouseMove(win(), inWin(p));
    }
    // Key events straight to the GPU widget (through the application filter).
    void key(bool down, int k, Qt::KeyboardModifiers m = Qt::NoModifier, bool repeat = false)
    {
        seen.types.clear();
        // Sent straight to the widget, so the key arrives whether or not the view has the focus.
        QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, k, m, QString(), repeat);
        QApplication::sendEvent(gpu, &e);
    }
    void wheel(const QPoint& p, QPoint angle, Qt::KeyboardModifiers m = Qt::NoModifier,
               QPoint pixel = QPoint())
    {
        seen.types.clear();
        // Angles are in eighths of a degree, so 120 is one notch of an ordinary wheel. The pixel
        // delta stays null unless a test asks for a pixel-only scroll.
        QWheelEvent e(QPointF(p), QPointF(gpu->mapToGlobal(p)), pixel, angle, Qt::NoButton, m, Qt::NoScrollPhase,
                      false);
        QApplication::sendEvent(gpu, &e);
    }
    void tablet(QEvent::Type type, const QPoint& p, double pressure)
    {
        // The changed button and the held buttons follow the event type: a press has left in both,
        // a release has it only as the changed button, and a move has neither.
        QTabletEvent e(type, QPointF(p), QPointF(gpu->mapToGlobal(p)), QTabletEvent::Stylus, QTabletEvent::Pen,
                       pressure, 10, 0, 0.0, 0.0, 0, Qt::NoModifier, 1,
                       type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton,
                       type == QEvent::TabletPress ? Qt::LeftButton : Qt::NoButton);
        QApplication::sendEvent(gpu, &e);
    }
    // Whether the last action's event of the type reached the GPU widget (it
    // was not consumed by the window's filter).
    bool passed(QEvent::Type t) const { return seen.saw(t); }
    QPoint centreOf(FastViewport* v) const
    {
        // The rectangle is in GPU widget pixels, so its centre can go to moveTo() and press() as
        // it is.
        const IRect r = v->GetViewportRect();
        return QPoint((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
    }
    QPoint splitterCentre() const { return centreOf(mv->GetSplitterViewport()); }

    // Owns the whole widget tree; the raw pointers below refer to widgets inside it.
    std::unique_ptr<QWidget> top;
    QLineEdit* edit = nullptr;
    ImageWindow* window = nullptr;
    GPU::GPUWidget* gpu = nullptr;
    DataView::MultiViewport* mv = nullptr;
    Seen seen;
    std::vector<std::unique_ptr<DataPyramid>> pyramids;
    std::vector<std::unique_ptr<LogTool>> tools;
};

} // namespace

// ---------------------------------------------------------------------------
// The tool contract

TEST_F(ToolRoutingTest, AcceptedFlagStartsFalseAndAcceptingToolsConsume)
{
    showImages();
    LogTool& tool = makeTool(1);
    window->SetTool(&tool);
    moveTo(kP);
    // Runs the same input twice, first with a tool that declines everything and then with one that
    // accepts. Whether the event reaches the widget has to flip with it.
    for (bool accept : {false, true}) {
        tool.accept = accept;
            press(Qt::LeftButton, kP);
        // An accepted event is consumed by the filter and does not reach the GPU widget.
        EXPECT_EQ(passed(QEvent::MouseButtonPress), !accept);
        moveTo(kP + QPoint(3, 2));
        EXPECT_EQ(passed(QEvent::MouseMove), !accept);
        release(Qt::LeftButton, kP + QPoint(3, 2));
        EXPECT_EQ(passed(QEvent::MouseButtonRelease), !accept);
        key(true, Qt::Key_A);
        EXPECT_EQ(passed(QEvent::KeyPress), !accept);
        key(false, Qt::Key_A);
        EXPECT_EQ(passed(QEvent::KeyRelease), !accept);
        // Taken before the wheel turn: a declined turn scrolls the view and changes y, an accepted
        // one leaves it alone.
        const DPoint pivot = window->GetImagePivot();
        wheel(kP, QPoint(0, 120));
        EXPECT_EQ(passed(QEvent::Wheel), !accept);
        // An accepted wheel leaves the view to the tool.
        EXPECT_EQ(window->GetImagePivot().y == pivot.y, accept);
    }
    EXPECT_FALSE(tool.dirty);
    // These two make sure the tool was called at all; otherwise the check of the flag above would
    // pass on an empty log.
    EXPECT_FALSE(tool.only({"press"}).empty());
    EXPECT_FALSE(tool.only({"wheel"}).empty());
}

TEST_F(ToolRoutingTest, EventsReachTheToolOnlyInTheViewsItCovers)
{
    // In tabs mode one view shows at a time, and at first it is the master, which a tool with mask
    // 2 does not cover.
    window->SetSplitMode(1, 0);
    showImages();
    LogTool& slaveOnly = makeTool(2);
    window->SetTool(&slaveOnly);
    press(Qt::LeftButton, kP);
    release(Qt::LeftButton, kP);
    key(true, Qt::Key_A);
    wheel(kP, QPoint(0, 120));
    EXPECT_TRUE(slaveOnly.only({"press", "release", "keypress", "wheel", "enter", "move"}).empty());

    // Bringing the slave's tab to the front is enough for the same input to reach the tool.
    window->SetTabbedIndex(1, true);
    slaveOnly.log.clear();
    press(Qt::LeftButton, kP);
    release(Qt::LeftButton, kP);
    key(true, Qt::Key_A);
    EXPECT_EQ(slaveOnly.only({"press", "release", "keypress"}).size(), 3u);
}

TEST_F(ToolRoutingTest, MovingBetweenDividedViewsLeavesOneAndEntersTheOther)
{
    window->SetSplitMode(2, 0);
    showImages();
    LogTool& tool = makeTool(3);
    window->SetTool(&tool);
    FastViewport* master = window->GetMasterViewport();
    FastViewport* slave = window->GetSlaveViewport();
    const QPoint inSlave = centreOf(slave);
    const QPoint inMaster = centreOf(master);
    moveTo(inSlave);
    EXPECT_EQ(window->GetHoverViewport(), slave);
    tool.log.clear();
    moveTo(inMaster);
    // The tool gets positions relative to the view it enters, so the expected point is mapped into
    // the master and not taken in widget pixels.
    const QPoint local = master->MapFromGlobal(gpu->mapToGlobal(inMaster));
    // The old view is left before the new one is entered. This leave carries 0,0 and not a pointer
    // position.
    EXPECT_EQ(tool.only({"enter", "leave"}), (std::vector<std::string>{"leave 0,0", "enter " + pt(local)}));
    // Outside tabs mode the active view follows the pointer.
    EXPECT_EQ(mv->GetTabbedIndex(), 0);
    moveTo(inSlave);
    EXPECT_EQ(mv->GetTabbedIndex(), 1);
    // During a left drag the hover view stays.
    press(Qt::LeftButton, inSlave);
    // The pointer is over the master now, but the held button ties the input to the view where the
    // press happened.
    moveTo(inMaster);
    EXPECT_EQ(mv->GetTabbedIndex(), 1);
    EXPECT_EQ(window->GetHoverViewport(), slave);
    release(Qt::LeftButton, inMaster);
    // The release alone brings the active view up to date; no further move is needed.
    EXPECT_EQ(mv->GetTabbedIndex(), 0);

    // A tool of the master alone hears nothing of the slave.
    LogTool& masterOnly = makeTool(1);
    window->SetTool(&masterOnly);
    masterOnly.log.clear();
    // Starts from the master, where the drag ended, so the leave comes first again.
    moveTo(inSlave);
    moveTo(inMaster);
    // The master-only tool hears the pointer leave the master and come back.
    EXPECT_EQ(masterOnly.only({"enter", "leave"}), (std::vector<std::string>{"leave 0,0", "enter " + pt(local)}));
}

TEST_F(ToolRoutingTest, TabChangeUpdatesTheCursorOfSingleViewTools)
{
    window->SetSplitMode(1, 0);
    showImages();
    for (int mask : {1, 3}) {
        // The tool is local to the loop body, so it has to be taken off the window before the body
        // ends.
        LogTool tool(mask);
        window->SetTool(&tool);
        tool.log.clear();
        window->SetTabbedIndex(1, true);
        window->SetTabbedIndex(0, true);
        // Tab 1 shows a view that mask 1 does not cover, which gives "cursor2", and going back
        // gives "cursor1". A tool that covers both views sees no difference between the tabs.
        const std::vector<std::string> expected = mask == 3
                                                      ? std::vector<std::string>{}
                                                      : std::vector<std::string>{"cursor2", "cursor1"};
        EXPECT_EQ(tool.only({"cursor"}), expected) << "mask " << mask;
        window->SetTool(nullptr);
    }
}

TEST_F(ToolRoutingTest, AttachSavesAndDetachRestoresTheCursor)
{
    // Set before the tool is attached, because this is the cursor the window has to remember.
    gpu->SetCursor(Qt::CrossCursor);
    LogTool& tool = makeTool(1);
    window->SetTool(&tool);
    // Stands in for a tool changing the cursor while it is attached; detaching has to undo it.
    gpu->SetCursor(Qt::PointingHandCursor);
    window->SetTool(nullptr);
    EXPECT_EQ(gpu->cursor().shape(), Qt::CrossCursor);

    // A tool of neither view saves nothing, so its detach restores nothing.
    LogTool& elsewhere = makeTool(4);
    window->SetTool(&elsewhere);
    // Since nothing was saved at attach, the wait cursor set meanwhile has to survive the detach.
    gpu->SetCursor(Qt::WaitCursor);
    window->SetTool(nullptr);
    EXPECT_EQ(gpu->cursor().shape(), Qt::WaitCursor);
}

// ---------------------------------------------------------------------------
// Space: the temporary hand tool

TEST_F(ToolRoutingTest, SpaceIsPassedOnWhileTheCurrentToolDrags)
{
    showImages();
    LogTool& tool = makeTool(1);
    window->SetTool(&tool);
    // The held button counts as a drag of the tool. As allowPan is false, Space must not take the
    // input away from it.
    press(Qt::LeftButton, kP);
    key(true, Qt::Key_Space);
    // The key is not consumed, so the widget still receives it and no pan starts.
    EXPECT_TRUE(passed(QEvent::KeyPress));
    EXPECT_FALSE(window->IsTemporaryToolInForce());
    release(Qt::LeftButton, kP);
}

// With no tool set there is no drag to protect, so Space may start the pan even though the left
// button is already down.
TEST_F(ToolRoutingTest, SpaceWithoutToolPansAtOnceFromThePointer)
{
    showImages();
    moveTo(kP);
    // The pan takes its starting point from the pointer query and not from the last mouse event.
    g_pointer = gpu->mapToGlobal(kP);
    press(Qt::LeftButton, kP);
    const DPoint pivot = window->GetImagePivot();
    key(true, Qt::Key_Space);
    EXPECT_FALSE(passed(QEvent::KeyPress));
    ASSERT_TRUE(window->IsTemporaryToolInForce());
    // The hand tool takes over the button that is already held, so the next move pans without a
    // new press.
    EXPECT_TRUE(window->GetHandTool()->IsPressed());
    EXPECT_EQ(window->GetHandTool()->GetWindow(), window);
    EXPECT_TRUE(window->GetHandTool()->IsActive());
    moveTo(kP + QPoint(-30, -20));
    // The image follows the pointer, so the pivot moves the other way: -30 pixels on screen add 30
    // image pixels at zoom 1.
    EXPECT_DOUBLE_EQ(window->GetImagePivot().x, pivot.x + 30);
    EXPECT_DOUBLE_EQ(window->GetImagePivot().y, pivot.y + 20);
    // Auto-repeat changes nothing; the release ends the pan.
    key(true, Qt::Key_Space, Qt::NoModifier, true);
    EXPECT_TRUE(window->IsTemporaryToolInForce());
    release(Qt::LeftButton, kP + QPoint(-30, -20));
    key(false, Qt::Key_Space);
    EXPECT_FALSE(window->IsTemporaryToolInForce());
    // Ending the pan also detaches the hand tool from the window.
    EXPECT_EQ(window->GetHandTool()->GetWindow(), nullptr);
}

// A press and a release that both fall within the pan cancel out, so the tool hears of neither and
// carries on with no button held.
TEST_F(ToolRoutingTest, ClickDuringSpaceIsHiddenFromTheTool)
{
    showImages();
    LogTool& tool = useTool(1);
    key(true, Qt::Key_Space);
    press(Qt::LeftButton, kP);
    release(Qt::LeftButton, kP);
    key(false, Qt::Key_Space);
    moveTo(kP + QPoint(1, 0));
    EXPECT_TRUE(tool.only({"press", "release"}).empty());
    EXPECT_EQ(tool.only({"move"}), (std::vector<std::string>{"move 201,150 B0 M0"}));
}

TEST_F(ToolRoutingTest, ButtonReleasedDuringSpaceStaysHeldUntilItsNextPress)
{
    showImages();
    LogTool& tool = useTool(1);
    // Without this the held button would keep Space from starting the pan.
    tool.allowPan = true;
    press(Qt::LeftButton, kP);
    key(true, Qt::Key_Space);
    ASSERT_TRUE(window->IsTemporaryToolInForce());
    // The tool saw this button go down but is not told that it came up, because the release
    // belongs to the pan.
    release(Qt::LeftButton, kP);
    key(false, Qt::Key_Space);
    tool.log.clear();
    moveTo(kP + QPoint(2, 0));
    // The tool is still shown button 1 as held, although no button is down. Its view of the button
    // stays consistent until it can be given a proper release.
    EXPECT_EQ(tool.only({"move"}), (std::vector<std::string>{"move 202,150 B1 M0"}));
    press(Qt::LeftButton, kP + QPoint(2, 0));
    EXPECT_TRUE(passed(QEvent::MouseButtonPress));
    // For the tool the button is down already, so a second press would be out of step; it is held
    // back from the tool but still reaches the widget.
    EXPECT_TRUE(tool.only({"press"}).empty());
    release(Qt::LeftButton, kP + QPoint(2, 0));
    // Only this release ends the drag for the tool, so each press it heard is matched by one
    // release.
    EXPECT_EQ(tool.only({"release"}), (std::vector<std::string>{"release 202,150 B0 M0 b1"}));
}

TEST_F(ToolRoutingTest, ModifierChangesDuringSpaceAreHiddenFromTheTool)
{
    showImages();
    LogTool& tool = useTool(1);
    // A move straight to the view with the modifiers held.
    auto moveWith = [&](Qt::KeyboardModifiers m) {
        // The modifiers are put into the event by hand, so the log shows which ones the window
        // hides from the tool.
        QMouseEvent e(QEvent::MouseMove, QPointF(kP), QPointF(gpu->mapToGlobal(kP)), Qt::NoButton, Qt::NoButton, m);
        QApplication::sendEvent(gpu, &e);
    };
    // Pressed during Space and released after it: the tool never sees
    // Shift, and its release is swallowed.
    key(true, Qt::Key_Space);
    key(true, Qt::Key_Shift, Qt::ShiftModifier);
    // The window asks for the modifiers when the pan ends, so the query has to agree with the key
    // event just sent.
    g_modifiers = Qt::ShiftModifier;
    key(false, Qt::Key_Space, Qt::ShiftModifier);
    tool.log.clear();
    moveWith(Qt::ShiftModifier);
    key(false, Qt::Key_Shift);
    // The release goes on to the widget, but the tool is not told, since it did not hear of the
    // press either.
    EXPECT_TRUE(passed(QEvent::KeyRelease));
    moveWith(Qt::NoModifier);
    // Shift was really held for the first of these moves, yet both report no modifier.
    EXPECT_EQ(tool.log, (std::vector<std::string>{"move 200,150 B0 M0", "move 200,150 B0 M0"}));

    // Held at Space and released during it: the tool still sees Shift until
    // its next press, which is swallowed.
    g_modifiers = Qt::ShiftModifier;
    key(true, Qt::Key_Space, Qt::ShiftModifier);
    key(false, Qt::Key_Shift);
    // The query now says that Shift is up, while the tool last knew it as held. The window has to
    // bridge that difference.
    g_modifiers = Qt::NoModifier;
    key(false, Qt::Key_Space);
    tool.log.clear();
    moveWith(Qt::NoModifier);
    key(true, Qt::Key_Shift, Qt::ShiftModifier);
    // The tool already takes Shift as held, so this press is kept from it and passed on to the
    // widget.
    EXPECT_TRUE(passed(QEvent::KeyPress));
    moveWith(Qt::ShiftModifier);
    key(false, Qt::Key_Shift);
    const std::string shift = std::to_string(int(Qt::ShiftModifier));
    // Qt reports a modifier key's own modifier as changing with the event.
    const std::string released =
        std::to_string(int(QKeyEvent(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier).modifiers()));
    // Shift shows in both moves: during the first it was really up, during the second it was down
    // again. After that the release is reported normally, and the tool is back in step.
    EXPECT_EQ(tool.log, (std::vector<std::string>{"move 200,150 B0 M" + shift, "move 200,150 B0 M" + shift,
                                                  "keyrelease " + std::to_string(Qt::Key_Shift) + " M" + released}));
}

TEST_F(ToolRoutingTest, SpacePanStartAndEndTellTheTool)
{
    showImages();
    LogTool& tool = useTool(1);
    key(true, Qt::Key_Space);
    // Starting the pan tells the tool nothing beyond the cursor change: it gets no leave.
    EXPECT_EQ(tool.log, (std::vector<std::string>{"cursor2"}));
    EXPECT_FALSE(tool.IsActive());
    // While the pan lasts the hand tool counts as the active one, and the current tool stays
    // attached but inactive.
    EXPECT_TRUE(window->IsToolActive(window->GetHandTool()));
    // The pointer moved inside the view meanwhile: enter, cursor, move.
    g_pointer = gpu->mapToGlobal(kP + QPoint(10, 5));
    tool.log.clear();
    key(false, Qt::Key_Space);
    const QPoint p = window->GetMasterViewport()->MapFromGlobal(g_pointer);
    // The window sent no move for the new position, so the pan's end has to supply it. The enter
    // comes first, then the cursor, then a move to the point where the pointer is now.
    EXPECT_EQ(tool.log, (std::vector<std::string>{"enter " + pt(p), "cursor1", "move " + pt(p) + " B0 M0"}));

    // The pointer left the view during the pan: cursor, move, leave.
    moveTo(kP);
    g_pointer = gpu->mapToGlobal(kP);
    key(true, Qt::Key_Space);
    // Over the line edit above the view.
    const QPoint outside(150, -10);
    // Clears the hover view the way the pointer leaving the widget would.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(gpu, &leave);
    ASSERT_EQ(window->GetHoverViewport(), nullptr);
    g_pointer = gpu->mapToGlobal(outside);
    tool.log.clear();
    key(false, Qt::Key_Space);
    const QPoint q = window->GetMasterViewport()->MapFromGlobal(g_pointer);
    // The tool first gets its cursor and a last move, and then the leave. Unlike the leave between
    // two views, this one carries the real position, which lies above the view.
    EXPECT_EQ(tool.log, (std::vector<std::string>{"cursor1", "move " + pt(q) + " B0 M0", "leave " + pt(q)}));
}

TEST_F(ToolRoutingTest, SetToolAndTabOrSplitChangesDuringSpace)
{
    window->SetSplitMode(1, 0);
    showImages();
    LogTool& first = makeTool(1);
    LogTool& second = makeTool(1);
    window->SetTool(&first);
    g_pointer = gpu->mapToGlobal(kP);
    key(true, Qt::Key_Space);
    ASSERT_TRUE(window->IsTemporaryToolInForce());
    // A tab click and a new split type change nothing.
    QTest::mouseClick(window->GetLayout()->TabButton(1), Qt::LeftButton);
    // Both the window's index and the tab buttons have to stay put. The click may not leave the
    // second tab checked while the first view is showing.
    EXPECT_EQ(window->GetTabbedIndex(), 0);
    EXPECT_TRUE(window->GetLayout()->TabButton(0)->isChecked());
    EXPECT_FALSE(window->GetLayout()->TabButton(1)->isChecked());
    window->SetSplitMode(2, 0);
    // The split type remains 1, so the request made during the pan is ignored.
    EXPECT_EQ(window->GetSplitType(), 1);

    // SetTool ends the pan without carry-over: the Space release passes on.
    window->SetTool(&second);
    // The new tool takes over at once: the hand tool is detached and the second tool is active
    // without waiting for Space to come up.
    EXPECT_FALSE(window->IsTemporaryToolInForce());
    EXPECT_EQ(window->GetHandTool()->GetWindow(), nullptr);
    EXPECT_EQ(second.GetWindow(), window);
    EXPECT_TRUE(window->IsToolActive(&second));
    key(false, Qt::Key_Space);
    // No pan is left for this release to end, so it is treated as an ordinary key.
    EXPECT_TRUE(passed(QEvent::KeyRelease));
}

// ---------------------------------------------------------------------------
// Wheel

TEST_F(ToolRoutingTest, AltWheelZoomsAboutThePointer)
{
    // Large enough that the image still exceeds the 500 x 430 window at zoom 0.66, where it
    // measures 1056 x 792.
    showImages(ISize{1600, 1200});
    moveTo(kP);
    struct Case {
        int delta;
        double zoom;
    };
    // From 1.0 one notch goes up to 1.25 or down to 0.66. The factors are not reciprocal, so the
    // zoom follows fixed levels and not one ratio.
    for (const Case& c : {Case{120, 1.25}, Case{-120, 0.66}}) {
        window->SetImageZoom(1.0, false);
        // The image point under the pointer, which the zoom has to keep in place.
        const DPoint under = window->MapViewportToImage(DPoint(kP.x(), kP.y()));
        wheel(kP, QPoint(0, c.delta), Qt::AltModifier);
        EXPECT_TRUE(passed(QEvent::Wheel));
        EXPECT_DOUBLE_EQ(window->GetImageZoom(), c.zoom);
        // The view places the image on whole screen pixels.
        const DPoint now = window->MapViewportToImage(DPoint(kP.x(), kP.y()));
        // The tolerance is one screen pixel expressed in image pixels: 0.8 at zoom 1.25 and about
        // 1.52 at zoom 0.66.
        EXPECT_NEAR(now.x, under.x, 1.0 / c.zoom);
        EXPECT_NEAR(now.y, under.y, 1.0 / c.zoom);
    }
    // 64 is the upper end of the zoom. Another notch changes neither the zoom nor the pivot, and
    // the event still passes on.
    window->SetImageZoom(64.0, false);
    const DPoint pivot = window->GetImagePivot();
    wheel(kP, QPoint(0, 120), Qt::AltModifier);
    EXPECT_TRUE(passed(QEvent::Wheel));
    EXPECT_DOUBLE_EQ(window->GetImageZoom(), 64.0);
    EXPECT_DOUBLE_EQ(window->GetImagePivot().x, pivot.x);
}

TEST_F(ToolRoutingTest, WheelScrollsTwentyScreenPixels)
{
    showImages();
    // At zoom 2 the twenty screen pixels of a notch are ten image pixels, which gives the expected
    // pivot steps.
    window->SetImageZoom(2.0, false);
    moveTo(kP);
    struct Case {
        QPoint angle;
        Qt::KeyboardModifiers mods;
        double dx, dy;
    };
    // Horizontal turns move vertically too: only Control picks the axis.
    for (const Case& c : {Case{{0, 120}, Qt::NoModifier, 0, -10}, Case{{0, -120}, Qt::NoModifier, 0, 10},
                          Case{{0, 120}, Qt::ControlModifier, -10, 0}, Case{{-240, 0}, Qt::NoModifier, 0, 10}}) {
        const DPoint before = window->GetImagePivot();
        // The turn's size does not matter, only its sign: the row with -240 moves by the same ten
        // pixels as the one with -120.
        wheel(kP, c.angle, c.mods);
        EXPECT_TRUE(passed(QEvent::Wheel));
        EXPECT_DOUBLE_EQ(window->GetImagePivot().x - before.x, c.dx);
        EXPECT_DOUBLE_EQ(window->GetImagePivot().y - before.y, c.dy);
    }
    // A pixel-only scroll (no wheel turn) does nothing and passes on.
    const DPoint before = window->GetImagePivot();
    // Alt is held, so this would zoom if the pixel delta counted as a wheel turn.
    wheel(kP, QPoint(0, 0), Qt::AltModifier, QPoint(0, 7));
    EXPECT_TRUE(passed(QEvent::Wheel));
    EXPECT_DOUBLE_EQ(window->GetImagePivot().y, before.y);
    EXPECT_DOUBLE_EQ(window->GetImageZoom(), 2.0);
}

TEST_F(ToolRoutingTest, WheelOverEmptyViewOrSplitterIsConsumed)
{
    // No image is connected yet. There is nothing to scroll, but the wheel must not fall through
    // to the widget.
    moveTo(kP);
    wheel(kP, QPoint(0, 120));
    EXPECT_FALSE(passed(QEvent::Wheel));

    window->SetSplitMode(2, 0);
    showImages();
    const QPoint line = splitterCentre();
    moveTo(line);
    const DPoint pivot = window->GetImagePivot();
    wheel(line, QPoint(0, 120));
    EXPECT_FALSE(passed(QEvent::Wheel));
    // Over the splitter the event is consumed as well, and the images on both sides stay where
    // they are.
    EXPECT_DOUBLE_EQ(window->GetImagePivot().y, pivot.y);
}

// ---------------------------------------------------------------------------
// Press-to-compare

TEST_F(ToolRoutingTest, PressShowsTheOtherTabWhileHeld)
{
    window->SetSplitMode(1, 0);
    showImages();
    moveTo(kP);
    // Off: nothing.
    press(Qt::LeftButton, kP);
    // Comparing has to be switched on first, so a plain press leaves the tab alone.
    EXPECT_EQ(window->GetTabbedIndex(), 0);
    release(Qt::LeftButton, kP);

    window->SetTabSwitchOnPress(true);
    press(Qt::LeftButton, kP);
    // The press that starts the comparison is consumed.
    EXPECT_FALSE(passed(QEvent::MouseButtonPress));
    EXPECT_EQ(window->GetTabbedIndex(), 1);
    EXPECT_EQ(mv->GetTabbedIndex(), 1);
    const DPoint pivot = window->GetImagePivot();
    wheel(kP, QPoint(0, 120));
    // While the other tab is held in view the wheel is consumed without scrolling, so both images
    // are seen at the same place.
    EXPECT_FALSE(passed(QEvent::Wheel));
    EXPECT_DOUBLE_EQ(window->GetImagePivot().y, pivot.y);
    release(Qt::LeftButton, kP);
    // The release returns to the tab that was showing before the press.
    EXPECT_EQ(window->GetTabbedIndex(), 0);

    // Another button also held: no comparison.
    press(Qt::RightButton, kP);
    press(Qt::LeftButton, kP);
    // The right button was down first, so the left press does not start a comparison.
    EXPECT_EQ(window->GetTabbedIndex(), 0);
    release(Qt::LeftButton, kP);
    release(Qt::RightButton, kP);
    EXPECT_EQ(window->GetTabbedIndex(), 0);
}

// ---------------------------------------------------------------------------
// Tablet samples

TEST_F(ToolRoutingTest, MousePressCarriesTheTabletSampleOnce)
{
    showImages();
    LogTool& tool = makeTool(1);
    window->SetTool(&tool);
    moveTo(kP);
    // The tablet event comes first and is remembered; the mouse press that follows at the same
    // point picks up its pressure.
    tablet(QEvent::TabletPress, kP, 0.5);
    press(Qt::LeftButton, kP);
    EXPECT_FLOAT_EQ(tool.lastPressure, 0.5f);
    release(Qt::LeftButton, kP);
    // Back to the marker value, so a pressure left from the first press cannot be mistaken for a
    // new one.
    tool.lastPressure = -1;
    tool.log.clear();
    press(Qt::LeftButton, kP);
    EXPECT_EQ(tool.only({"press"}).size(), 1u);
    // The sample was used up by the first press. With no tablet near, a second press carries none
    // at all.
    EXPECT_EQ(tool.only({"press"})[0].find(" s"), std::string::npos) << tool.only({"press"})[0];
    release(Qt::LeftButton, kP);

    // A tablet near: an unmatched press gets the default sample.
    QTabletEvent near(QEvent::TabletEnterProximity, QPointF(), QPointF(), QTabletEvent::Stylus, QTabletEvent::Pen,
                      0.0, 0, 0, 0.0, 0.0, 0, Qt::NoModifier, 1, Qt::NoButton, Qt::NoButton);
    // With a tablet near, a press without a tablet event of its own gets a default sample instead
    // of none.
    QApplication::sendEvent(gpu, &near);
    EXPECT_EQ(window->GetDefaultTabletSample().device, int(QTabletEvent::Stylus));
    tablet(QEvent::TabletPress, kP, 0.25);
    press(Qt::LeftButton, kP);
    EXPECT_FLOAT_EQ(tool.lastPressure, 0.25f);
    release(Qt::LeftButton, kP);
    press(Qt::LeftButton, kP);
    // The 0.25 sample went to the press before, so this one reports the default, which is full
    // pressure.
    EXPECT_FLOAT_EQ(tool.lastPressure, 1.0f);
    release(Qt::LeftButton, kP);
    const TabletSample& d = window->GetDefaultTabletSample();
    // The proximity event had zero tilt and rotation, so the 60 and 360 are not taken from it but
    // belong to the default sample.
    EXPECT_EQ(d.xTilt, 60);
    EXPECT_FLOAT_EQ(d.rotation, 360.0f);
    EXPECT_EQ(d.pointerType, int(QTabletEvent::Pen));
}

// ---------------------------------------------------------------------------
// The splitter line

TEST_F(ToolRoutingTest, SplitterDragResetAndCursor)
{
    window->SetSplitMode(2, 0);
    showImages();
    LogTool& tool = makeTool(3);
    window->SetTool(&tool);
    const QPoint line = splitterCentre();
    moveTo(kP);
    // Remembered in order to check at the end that leaving the line brings the same cursor back.
    const Qt::CursorShape before = gpu->cursor().shape();
    moveTo(line);
    EXPECT_EQ(gpu->cursor().shape(), Qt::SplitHCursor);
    press(Qt::LeftButton, line);
    EXPECT_FALSE(passed(QEvent::MouseButtonPress));
    // Dragging to either end stops at the limits 0.9 and 0.1. The position grows as the line moves
    // left, so the left end gives the larger value.
    moveTo(QPoint(0, line.y()));
    EXPECT_FALSE(passed(QEvent::MouseMove));
    EXPECT_DOUBLE_EQ(mv->GetDividerPosition(), 0.9);
    moveTo(QPoint(gpu->width() - 1, line.y()));
    EXPECT_DOUBLE_EQ(mv->GetDividerPosition(), 0.1);
    release(Qt::LeftButton, QPoint(gpu->width() - 1, line.y()));
    // The tool covers both views, but the line between them belongs to neither, so the whole drag
    // stays hidden from it.
    EXPECT_TRUE(tool.only({"press"}).empty());

    // The drag moved the line, so its centre has to be worked out again before it can be clicked.
    const QPoint moved = splitterCentre();
    moveTo(moved);
    QTest::mouseDClick(win(), Qt::LeftButton, Qt::NoModifier, inWin(moved));
    EXPECT_NEAR(mv->GetDividerPosition(), 0.5, 1e-6);
    moveTo(kP);
    EXPECT_EQ(gpu->cursor().shape(), before);
}

TEST_F(ToolRoutingTest, SplitterMenuSetsTheDivider)
{
    window->SetSplitMode(2, 0);
    showImages();
    const QPoint line = splitterCentre();
    moveTo(line);
    QStringList texts;
    // The menu runs its own event loop inside the press below, so whatever operates it has to be
    // scheduled beforehand.
    QTimer::singleShot(100, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions())
            texts << a->text() + "=" + a->data().toString();
        // Entry 3 counts from zero and is the 66% one, which sets the divider to 0.66.
        menu->setActiveAction(menu->actions().at(3));
        QTest::keyClick(menu, Qt::Key_Return);
    });
    press(Qt::RightButton, line);
    EXPECT_FALSE(passed(QEvent::MouseButtonPress));
    release(Qt::RightButton, line);
    EXPECT_EQ(texts, QStringList({"25%=25", "33%=33", "50%=50", "66%=66", "75%=75"}));
    EXPECT_NEAR(mv->GetDividerPosition(), 0.66, 1e-9);

    // With another button held no menu opens, and the press is consumed.
    bool opened = false;
    // Closes a menu that should not have opened, so that a failure gets reported and does not
    // leave the test stuck in the menu's loop.
    QTimer::singleShot(100, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            opened = true;
            popup->close();
        }
    });
    const QPoint moved = splitterCentre();
    moveTo(moved);
    // The middle button has no action on the line, yet its press is consumed too; held down, it
    // blocks the menu for the right press that follows.
    press(Qt::MiddleButton, moved);
    EXPECT_FALSE(passed(QEvent::MouseButtonPress));
    press(Qt::RightButton, moved);
    EXPECT_FALSE(passed(QEvent::MouseButtonPress));
    // Longer than the timer's 100 ms, so the timer has run before the flag is checked and before
    // the flag goes out of scope.
    QTest::qWait(200);
    EXPECT_FALSE(opened);
    release(Qt::RightButton, moved);
    release(Qt::MiddleButton, moved);
}

TEST_F(ToolRoutingTest, DoubleClickGoesUnmaskedOrCompares)
{
    window->SetSplitMode(1, 0);
    showImages();
    LogTool& tool = useTool(1);
    QTest::mouseDClick(win(), Qt::LeftButton, Qt::ShiftModifier, inWin(kP));
    // The number after M is Shift (0x02000000), so the tool receives a double-click with its real
    // modifiers.
    EXPECT_EQ(tool.only({"dblclick"}), (std::vector<std::string>{"dblclick 200,150 B1 M33554432 b1"}));
    EXPECT_EQ(window->GetTabbedIndex(), 0);

    // Not accepted, with press-to-compare on: the other tab while held.
    window->SetTabSwitchOnPress(true);
    press(Qt::LeftButton, kP);
    release(Qt::LeftButton, kP);
    // Built by hand so that the button stays down afterwards and the comparison can be observed
    // before the release.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(kP), QPointF(gpu->mapToGlobal(kP)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(gpu, &dbl);
    EXPECT_FALSE(passed(QEvent::MouseButtonDblClick));
    // The tool declined the double-click, so the window uses it the way it uses a press and shows
    // the other tab.
    EXPECT_EQ(window->GetTabbedIndex(), 1);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(kP), QPointF(gpu->mapToGlobal(kP)), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(gpu, &up);
    EXPECT_EQ(window->GetTabbedIndex(), 0);
}

TEST_F(ToolRoutingTest, MovesOverPopupsReachTheTool)
{
    showImages();
    LogTool& tool = useTool(1);
    QWidget popup(nullptr, Qt::Popup);
    // Twenty pixels beyond the window's lower right corner, so the popup does not cover the view.
    popup.setGeometry(QRect(top->geometry().bottomRight() + QPoint(20, 20), QSize(60, 40)));
    popup.show();
    ASSERT_EQ(window->PopupCount(), 1);
    // A popup holds the mouse: moves over the view arrive at the popup.
    const QPoint over = kP + QPoint(7, 3);
    // The event is addressed to the popup, with a local position to match. The window has to
    // recover the place in the view from the global one.
    QMouseEvent move(QEvent::MouseMove, QPointF(popup.mapFromGlobal(gpu->mapToGlobal(over))),
                     QPointF(gpu->mapToGlobal(over)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&popup, &move);
    // The popup got the event, but the tool sees an ordinary move at (200 + 7, 150 + 3) in the
    // view.
    EXPECT_EQ(tool.only({"move"}), (std::vector<std::string>{"move 207,153 B0 M0"}));
    EXPECT_EQ(window->GetHoverViewport(), window->GetMasterViewport());

    // Off the view, the view is left; over the popup itself its cursor is
    // refreshed and left as it was.
    const QPoint away = popup.geometry().center();
    QMouseEvent off(QEvent::MouseMove, QPointF(popup.mapFromGlobal(away)), QPointF(away), Qt::NoButton,
                    Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&popup, &off);
    EXPECT_EQ(window->GetHoverViewport(), nullptr);
    EXPECT_EQ(tool.only({"leave"}), (std::vector<std::string>{"leave 0,0"}));
    // The first event made the window leave the view; the second finds no view hovered, which is
    // when only the popup's own cursor is handled.
    QApplication::sendEvent(&popup, &off);
    EXPECT_EQ(popup.cursor().shape(), Qt::ArrowCursor);
    popup.hide();
}

TEST_F(ToolRoutingTest, AltReleaseOnTheMenuBarReachesTheTool)
{
    showImages();
    LogTool& tool = useTool(1);
    auto* bar = new QMenuBar(top.get());
    bar->addMenu(QStringLiteral("File"));
    bar->show();
    bar->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(bar));
    // The tool has to accept the key for the focus to be expected back on the view.
    tool.accept = true;
    QKeyEvent alt(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    // Sent to the menu bar, which has the focus, and not to the view. The window has to notice the
    // release there and pass it to the tool.
    QApplication::sendEvent(bar, &alt);
    // Qt reports a modifier key's own modifier as changing with the event.
    EXPECT_EQ(tool.only({"keyrelease"}),
              (std::vector<std::string>{"keyrelease " + std::to_string(Qt::Key_Alt) + " M"
                                        + std::to_string(int(alt.modifiers()))}));
    // With the key accepted the focus goes from the menu bar back to the view.
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(gpu));
}

TEST_F(ToolRoutingTest, ScreenshotAfterSpacePanAndDividerDrag)
{
    window->SetSplitMode(2, 0);
    showImages();
    const QPoint line = splitterCentre();
    moveTo(line);
    press(Qt::LeftButton, line);
    moveTo(line + QPoint(-80, 0));
    release(Qt::LeftButton, line + QPoint(-80, 0));
    // Worked out after the divider has moved, since the master's centre moved with it.
    const QPoint inMaster = centreOf(window->GetMasterViewport());
    moveTo(inMaster);
    g_pointer = gpu->mapToGlobal(inMaster);
    const DPoint pivot = window->GetImagePivot();
    key(true, Qt::Key_Space);
    press(Qt::LeftButton, inMaster);
    moveTo(inMaster + QPoint(40, 30));
    release(Qt::LeftButton, inMaster + QPoint(40, 30));
    key(false, Qt::Key_Space);
    // The press and drag happen during Space, so they pan: 40 pixels to the right take 40 off the
    // pivot at zoom 1.
    EXPECT_DOUBLE_EQ(window->GetImagePivot().x, pivot.x - 40);
    EXPECT_DOUBLE_EQ(window->GetImagePivot().y, pivot.y - 30);
    // Waits until the window's update timer is idle, so the shot does not catch a picture still
    // being refined.
    QTRY_COMPARE(window->UpdateTimerInterval(), 0);
    GpuTest::pumpFrames(gpu, 3);
    const QImage shot = top->grab().toImage();
    EXPECT_FALSE(GpuTest::writeScreenshot(shot, QStringLiteral("tool_routing_divided_after_pan")).isEmpty());
}

// ---------------------------------------------------------------------------
// Focus, popups and the progress strip

TEST_F(ToolRoutingTest, MovesTakeTheFocusOnlyInTheCentre)
{
    showImages();
    // The outer tenth on each side is a border in which moves do not take the focus.
    const int w = gpu->width();
    const int h = gpu->height();
    // Unprotected, protected by the line edit itself, by an ancestor.
    for (QWidget* mark : {static_cast<QWidget*>(nullptr), static_cast<QWidget*>(edit), top.get()}) {
        if (mark)
            mark->setProperty("_ProtectFocus_", 1);
        edit->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edit));
        // One pixel short of a tenth of the width: 49 in a view 500 pixels wide.
        moveTo(QPoint(w / 10 - 1, h / 2));
        EXPECT_EQ(QApplication::focusWidget(), edit);
        moveTo(QPoint(w / 2, h - h / 10));
        EXPECT_EQ(QApplication::focusWidget(), edit);
        moveTo(QPoint(w / 2, h / 2));
        // In the middle the view takes the focus unless the focused widget or one of its ancestors
        // carries the property.
        EXPECT_EQ(QApplication::focusWidget(), mark ? static_cast<QWidget*>(edit) : static_cast<QWidget*>(gpu));
        // An invalid QVariant removes a dynamic property, so the next pass starts unprotected.
        if (mark)
            mark->setProperty("_ProtectFocus_", QVariant());
    }
}

TEST_F(ToolRoutingTest, PopupsAreCountedAndNeverBelowZero)
{
    QWidget popup(nullptr, Qt::Popup);
    QWidget tool(nullptr, Qt::Tool);
    QWidget dialog(nullptr, Qt::Dialog);
    popup.resize(50, 50);
    tool.resize(50, 50);
    dialog.resize(50, 50);
    dialog.show();
    // Showing a dialog does not count; the pop-up and the tool window shown next each add one.
    EXPECT_EQ(window->PopupCount(), 0);
    tool.show();
    EXPECT_EQ(window->PopupCount(), 1);
    popup.show();
    EXPECT_EQ(window->PopupCount(), 2);
    popup.hide();
    tool.hide();
    EXPECT_EQ(window->PopupCount(), 0);
    QHideEvent extra;
    // A hide event with no show before it. The count is already zero and must not turn negative,
    // or the next pop-up would be missed.
    QApplication::sendEvent(&tool, &extra);
    EXPECT_EQ(window->PopupCount(), 0);
}

TEST_F(ToolRoutingTest, ProgressStripFollowsTheWindow)
{
    auto* strip = new QWidget(top.get());
    auto* row = new QHBoxLayout(strip);
    row->addWidget(new QLabel(QStringLiteral("Working"), strip));
    window->SetProgressWidget(strip, 0);
    QTRY_VERIFY(strip->isVisible());
    // The strip is compared in screen coordinates with the view's top left corner, so it is placed
    // as a window of its own over the picture.
    QTRY_COMPARE(strip->geometry().topLeft(), gpu->mapToGlobal(QPoint(0, 0)));
    top->move(top->pos() + QPoint(60, 35));
    // Waits for the move of the top-level window to arrive in Qt first; the strip's target is
    // taken from that position.
    QTRY_COMPARE(gpu->mapToGlobal(QPoint(0, 0)), QPoint(top->geometry().topLeft() + gpu->mapTo(top.get(), QPoint())));
    QTRY_COMPARE(strip->geometry().topLeft(), gpu->mapToGlobal(QPoint(0, 0)));
    window->SetProgressWidget(nullptr, 0);
}

// ---------------------------------------------------------------------------
// Auto-scroll and the snapping helpers of the tool base

TEST_F(ToolRoutingTest, AutoScrollSteps)
{
    showImages();
    LogTool& tool = makeTool(1);
    window->SetTool(&tool);
    const ISize s = window->GetMasterViewport()->GetViewportSize();
    // On the right edge itself: no horizontal step, and nothing else.
    EXPECT_FALSE(tool.UpdateAutoScroll(&tool, window, QPoint(s.width, 100)));
    // The pointer has to be beyond the edge, not on it, for a scroll to begin.
    EXPECT_FALSE(tool.IsAutoScrolling());
    // Speeds by distance beyond the edge.
    struct Case {
        QPoint pos;
        double sx, sy;
    };
    // The step grows with the distance past the edge: 5 pixels give 2, 20 give 6 and 60 give 18.
    // Beyond the left or top edge the sign is negative, and each axis is worked out by itself.
    for (const Case& c : {Case{{s.width + 5, 100}, 2, 0}, Case{{s.width + 20, 100}, 6, 0},
                          Case{{s.width + 60, 100}, 18, 0}, Case{{-5, -60}, -2, -18}}) {
        EXPECT_TRUE(tool.UpdateAutoScroll(&tool, window, c.pos));
        EXPECT_DOUBLE_EQ(tool.AutoScrollStep().x, c.sx) << pt(c.pos);
        EXPECT_DOUBLE_EQ(tool.AutoScrollStep().y, c.sy) << pt(c.pos);
        EXPECT_TRUE(tool.IsAutoScrolling());
    }
    // Back inside: stopped.
    EXPECT_FALSE(tool.UpdateAutoScroll(&tool, window, QPoint(10, 10)));
    EXPECT_FALSE(tool.IsAutoScrolling());
    // Stopping also clears the step, so a later start cannot use an old speed.
    EXPECT_DOUBLE_EQ(tool.AutoScrollStep().x, 0.0);
}

TEST_F(ToolRoutingTest, AutoScrollStopsAtTheEdges)
{
    // A narrow, tall image: its left and right edges already show with
    // room to spare, so a pointer beyond the right edge gives no room and
    // stops a running scroll.
    showImages(ISize{400, 900});
    LogTool& tool = makeTool(1);
    window->SetTool(&tool);
    FastViewport* master = window->GetMasterViewport();
    ISize s = master->GetViewportSize();
    // Switched on by hand, so the check below can tell a scroll that was stopped from one that had
    // not started.
    tool.EnableAutoScroll(&tool, true);
    EXPECT_FALSE(tool.UpdateAutoScroll(&tool, window, QPoint(s.width + 30, 100)));
    EXPECT_FALSE(tool.IsAutoScrolling());

    // An image that fits the view leaves the scroll state alone.
    window->SetImageZoom(0.25, false);
    tool.EnableAutoScroll(&tool, true);
    EXPECT_FALSE(tool.UpdateAutoScroll(&tool, window, QPoint(s.width + 60, 100)));
    // Returning false does not mean stopped in this case, so callers have to ask IsAutoScrolling()
    // for the state.
    EXPECT_TRUE(tool.IsAutoScrolling());
    tool.EnableAutoScroll(&tool, false);
    EXPECT_FALSE(tool.IsAutoScrolling());
}

TEST_F(ToolRoutingTest, AutoScrollTickStopsOnceAnEdgeIsInside)
{
    // Divided with a vertical line: the views scroll freely across the line.
    window->SetSplitMode(2, 0);
    showImages();
    LogTool& tool = makeTool(1);
    window->SetTool(&tool);
    // Makes the master the active view, as the scroll room below is worked out from its edges.
    mv->SetTabbedIndex(0);
    FastViewport* master = window->GetMasterViewport();
    const ISize s = master->GetViewportSize();
    // The image's rectangle in viewport pixels; x1 is where its right edge lies at the moment.
    auto edges = [&] { return master->MapImageIRectToViewport(IRect(0, 0, 600, 450), nullptr); };
    auto putRightEdgeAt = [&](int x) {
        const DPoint p = window->GetImagePivot();
        // At zoom 1 raising the pivot moves the image left by the same amount. With the edge at
        // 550 and 251 wanted, the pivot goes up by 299.
        window->SetImagePivot(DPoint(p.x + (edges().x1 - x), p.y), false);
        ASSERT_EQ(edges().x1, x);
    };
    // One step brings the right edge 2 pixels inside: the scroll stops
    // although the bottom could still move.
    putRightEdgeAt(s.width + 1);
    ASSERT_TRUE(tool.UpdateAutoScroll(&tool, window, QPoint(s.width + 60, s.height + 60)));
    // Sixty pixels beyond the edge would give 18, but the step is cut to the room left: one hidden
    // pixel plus two of margin makes 3. Downwards there is more room, so y keeps the full 18.
    EXPECT_DOUBLE_EQ(tool.AutoScrollStep().x, 3.0);
    EXPECT_DOUBLE_EQ(tool.AutoScrollStep().y, 18.0);
    const double y = window->GetImagePivot().y;
    // Called directly: no events are processed between the start and this line, so exactly one
    // step is taken.
    tool.AutoScrollTick(&tool, window);
    EXPECT_EQ(edges().x1, s.width - 2);
    EXPECT_DOUBLE_EQ(window->GetImagePivot().y, y + 18.0);
    EXPECT_FALSE(tool.IsAutoScrolling());
    EXPECT_DOUBLE_EQ(tool.AutoScrollStep().x, 0.0);

    // Driven by the timer, the view scrolls until the right edge is in.
    putRightEdgeAt(s.width + 100);
    tool.log.clear();
    ASSERT_TRUE(tool.UpdateAutoScroll(&tool, window, QPoint(s.width + 60, 100)));
    QTRY_VERIFY(!tool.IsAutoScrolling());
    // With the edge 100 pixels outside and 2 of margin there are 102 to cover. At 18 a step that
    // takes five full steps and a shorter sixth.
    EXPECT_GE(tool.only({"scrolled"}).size(), 6u);
    EXPECT_LE(edges().x1 + 2, s.width);
}

// Uses a tool that was not attached to any window, so each helper has to cope without one.
TEST(ToolBase, WheelOffsetsAndDetachedSnapping)
{
    GpuTest::ensureApp();
    LogTool tool;
    EXPECT_FALSE(tool.CanSnap());
    // Without a window there is nothing to snap to, and the offset comes back as zero.
    const DPoint none = tool.SnapPoint(DPoint(3, 4));
    EXPECT_EQ(none.x, 0.0);
    EXPECT_EQ(none.y, 0.0);
    tool.HideSnapMark();
    EXPECT_FALSE(tool.IsActive());
    EXPECT_EQ(tool.GetActiveViewport(), nullptr);

    struct Case {
        int sx, sy;
        double ox, oy;
    };
    // A wheel turn moves the point along an axis only when that axis alone is snapped. With both
    // or neither snapped the offsets stay zero.
    for (const Case& c : {Case{0, 0, 0, 0}, Case{1, 1, 0, 0}, Case{1, 0, 1, 0}, Case{0, 1, 0, 1}}) {
        tool.ResetSnap();
        tool.setSnapped(c.sx, c.sy);
        // One notch of 120 counts as one step.
        tool.AccumulateWheel(120);
        EXPECT_EQ(tool.WheelOffsetX(), c.ox);
        EXPECT_EQ(tool.WheelOffsetY(), c.oy);
    }
    for (int i = 0; i < 8; ++i)
        tool.AccumulateWheel(-120);
    // The last case left y at 1. Eight notches down would give -7, but the offset is held at -5.
    EXPECT_EQ(tool.WheelOffsetY(), -5.0);
}

// ---------------------------------------------------------------------------
// The hand tool

TEST_F(ToolRoutingTest, HandToolPansAbsolutelyFromThePress)
{
    showImages();
    window->SetImageZoom(1.5, false);
    // A local object, so the window has to let go of it at the end of the test before it is
    // destroyed.
    MoveTool hand;
    window->SetTool(&hand);
    moveTo(kP);
    EXPECT_EQ(gpu->cursor().shape(), Qt::BitmapCursor);
    const DPoint start = window->GetImagePivot();
    press(Qt::LeftButton, kP);
    EXPECT_TRUE(hand.IsPressed());
    // The last move is 60 right and 30 down of the press point. At zoom 1.5 that is 40 and 20
    // image pixels.
    for (int i = 1; i <= 60; ++i)
        moveTo(kP + QPoint(i, i / 2));
    EXPECT_DOUBLE_EQ(window->GetImagePivot().x, start.x - 60 / 1.5);
    EXPECT_DOUBLE_EQ(window->GetImagePivot().y, start.y - 30 / 1.5);
    for (int i = 59; i >= 0; --i)
        moveTo(kP + QPoint(i, i / 2));
    // Compared exactly: each position is worked out from the press point and not added to the
    // previous one, so 120 moves leave no rounding error.
    EXPECT_EQ(window->GetImagePivot().x, start.x);
    EXPECT_EQ(window->GetImagePivot().y, start.y);
    // The update timer has to run down while the button is still held, without waiting for the
    // release.
    QTRY_COMPARE(window->UpdateTimerInterval(), 0);
    release(Qt::LeftButton, kP);
    EXPECT_FALSE(hand.IsPressed());
    EXPECT_EQ(window->UpdateTimerInterval(), 0);
    EXPECT_EQ(window->GetImagePivot().x, start.x);
    window->SetTool(nullptr);
}
