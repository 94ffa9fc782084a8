// The brush base on a real image window under Xvfb: events to stroke jobs,
// batches on the job thread, the target, backup and working planes with
// the post filter and the history, the outline decorations and the
// settings panel. A test brush paints a known colour over each dab's
// 64-pixel tile and records its hooks.

#include "BrushWindowFixture.h"
#include "gpu/GpuTestSupport.h"

#include "dataview/BrushTool.h"
#include "dataview/BrushUndoRedo.h"
#include "dataview/ImageWindow.h"
#include "datastorage/ChannelId.h"
#include "datastorage/ChannelTransfer.h"
#include "datastorage/DataPyramid.h"
#include "datastorage/PixelPlane.h"
#include "filter/BasePostFilter.h"
#include "gpu/DecoShape.h"
#include "gpu/FastViewport.h"
#include "gpu/GPUWidget.h"
#include "gpu/OGL.h"
#include "gui/PowerParam.h"
#include "gui/VorlaParam.h"
#include "gui/VorlaSlider.h"
#include "kernel/SanitizerHandOff.h"
#include "styles/Style.h"
#include "support/LogCapture.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace Vorla;
using Vorla::DataStorage::ChannelType_UInt8;
using Vorla::DataStorage::DataPyramid;
using Vorla::DataStorage::PixelPlane;
using Vorla::DataView::ImageWindow;
using Vorla::GPU::DPoint;
using Vorla::GPU::FastViewport;

namespace {

// Red, green, blue, in the order painted() compares them. The tests expect the unpainted image to
// read (x, y, (x + y) / 2), so no untouched pixel can pass for paint: red 250 with green 30 would
// come with blue 140, not 20.
const uint8_t Paint[3] = {250, 30, 20};

// What the hooks saw, in order.
struct Call {
    // The hooks fill this by position in brace lists, so a field added in the middle shifts the
    // later values; the coordinates are in image pixels, as the jobs carry them.
    char what;       // 'P' point, 'S' segment, 'C' commit
    double x0, y0;   // point, or the segment's start
    double x1, y1;   // the segment's end
    bool final;      // commit
    float size;      // the stroke's size as the hook read it
};

// Paints each dab's 64-pixel tile with Paint into the working plane.
class TestBrush : public BrushTool {
public:
    // The index picks the view the brush works in. The tests see it again as a bit in
    // ViewportMask(): index 0 gives 1, index 1 gives 2.
    explicit TestBrush(int viewportIndex = 0) : BrushTool(viewportIndex) {}
    // The hooks run on the job thread and use this class's overrides, mutex and list. stop() has
    // to be called here, because by the time the base destructor runs those members are already
    // destroyed.
    ~TestBrush() override { stop(); }

    // Writes the limits straight into the base class's fields. A size set earlier is not clamped
    // again here; the new range shows at the next setBrushSize().
    void setRange(int lo, int hi)
    {
        minSize = lo;
        maxSize = hi;
    }

    // Returns a copy made under the lock, so a test can walk it while the job thread goes on
    // recording. For a complete list call waitIdle() first.
    std::vector<Call> calls()
    {
        std::lock_guard<std::mutex> lock(callsMutex);
        return recorded;
    }
    // Call it between strokes with the brush idle, or calls of a batch still running land in the
    // fresh list. The lock matters for recorded; reports is filled on the GUI thread.
    void clearRecords()
    {
        std::lock_guard<std::mutex> lock(callsMutex);
        recorded.clear();
        reports.clear();
    }

    // Reports as the GUI thread received them.
    std::vector<int> reports;
    // A segment hook waits while this is set (and the context enabled).
    std::atomic<bool> holdSegment{false};
    // Tells a test that the job thread has entered the segment hook. It drops back to false before
    // the segment is recorded and painted, so false does not mean that the segment is done.
    std::atomic<bool> inSegment{false};

    using BrushTool::mask;
    using BrushTool::stroke;
    using BrushTool::UpdateOutline;
    using BrushTool::working;
    using BrushTool::strokeRegion;

protected:
    // Records first and paints second, so the list keeps the order of the calls even where the dab
    // falls outside the plane and paints nothing.
    void ApplyPoint(const BrushJob& job) override
    {
        record({'P', job.x, job.y, 0, 0, false, stroke.size});
        paintTile(job.x, job.y);
    }
    void ApplySegment(const BrushJob& from, const BrushJob& to) override
    {
        inSegment = true;
        // Polls every 2 ms until the test lets go or the context is disabled. The second condition
        // matters: a test disables the brush while the hold is still set, and a hook that ignored
        // this would keep the batch from ending.
        while (holdSegment && isEnabled())
            QThread::msleep(2);
        inSegment = false;
        record({'S', from.x, from.y, to.x, to.y, false, stroke.size});
        const double length = std::hypot(to.x - from.x, to.y - from.y);
        // Dabs follow at 16 pixels or a little more, and always under 32, half a tile. From (20,
        // 20) to (90, 30) the length is 70.7, so int(4.4) gives 4 steps of about 17.7 pixels. The
        // lower bound of 1 makes a segment of no length still paint its end.
        const int steps = std::max(1, int(length / 16));
        // Starts at 1 because the segment's start was already painted as the end of the call
        // before it; the last step lands exactly on the end point.
        for (int i = 1; i <= steps; ++i)
            paintTile(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
    }
    // Paints nothing; a commit closes each batch, and its flag tells the batch that ends the
    // stroke from those before it.
    void CommitStroke(bool final) override { record({'C', 0, 0, 0, 0, final, stroke.size}); }
    void SignalFromWorkThread(int tag, const void* info) override
    {
        // Noted before the base class handles the report, so the list shows the order of arrival
        // whatever the handling sets off. In the tests below a stroke opens with -1, an unfinished
        // batch gives -4, a normal end -2 and an abort -3.
        reports.push_back(tag);
        BrushTool::SignalFromWorkThread(tag, info);
    }
    QWidget* GetContextUI() override
    {
        // While a panel is open it is handed back as it is; building a second one would leave two
        // sets of rows for the same settings.
        if (panel)
            return panel;
        QWidget* frame = MakeContextFrame();
        if (!frame)
            return nullptr;
        // The rows go in between MakeContextFrame() and FinishContextFrame(), which closes the
        // set-up of the frame they were added to.
        AddSizeRow(frame);
        AddHardnessRow(frame);
        FinishContextFrame(frame);
        return frame;
    }
    void Retranslate() override
    {
        // The base class goes first so that the row texts set here are the ones that stay. The
        // rows are tested for null because the brush can be asked for new texts with no rows
        // built.
        BrushTool::Retranslate();
        if (sizeRow)
            sizeRow->setText(QStringLiteral("Brush size, px"));
        if (hardnessRow)
            hardnessRow->setText(QStringLiteral("Hardness, %"));
    }

private:
    void record(const Call& c)
    {
        std::lock_guard<std::mutex> lock(callsMutex);
        recorded.push_back(c);
    }
    // Replaces a real dab shape with a whole tile, so a test can name the exact pixels to expect:
    // a dab at (100, 70) fills x and y from 64 up to, not including, 128.
    void paintTile(double x, double y)
    {
        // floor() before the cast keeps negative positions apart: x = -10 gives tile -64, while a
        // plain cast would round towards zero and paint tile 0.
        const int tx = int(std::floor(x / 64)) * 64;
        const int ty = int(std::floor(y / 64)) * 64;
        const IRect tile = IRect(tx, ty, tx + 64, ty + 64).intersected(working.planeSize().rect());
        // A dab wholly outside the plane has nothing to fill and must not add an empty rectangle
        // to the region.
        if (tile.isEmpty())
            return;
        working.fill(tile, Paint, working.pixelFormat());
        // The region has to name every pixel written to the working plane, as the drag test
        // compares target and working plane over the region gathered for the stroke.
        batchRegion.add(tile);
    }

    std::mutex callsMutex;
    std::vector<Call> recorded;
};

// Copies one channel of r into a tightly packed buffer, row after row with a stride of the width.
// It holds one byte per pixel, so it suits 8-bit channels, and r has to lie within the plane.
std::vector<uint8_t> readChannel(const PixelPlane& plane, int id, const IRect& r)
{
    std::vector<uint8_t> v(size_t(r.width()) * size_t(r.height()));
    getData(*plane.channel(DataStorage::ChannelId(id)), r, v.data(), unsigned(r.width()));
    return v;
}

// Equal over r in all three colour channels.
bool samePixels(const PixelPlane& a, const PixelPlane& b, const IRect& r)
{
    for (int id : {DataStorage::ChannelId_Red, DataStorage::ChannelId_Green, DataStorage::ChannelId_Blue})
        if (readChannel(a, id, r) != readChannel(b, id, r))
            return false;
    return true;
}

// Every pixel of r has the paint colour.
bool painted(const PixelPlane& p, const IRect& r)
{
    // Walks Paint in step with the channel list, so the list has to stay in the order red, green,
    // blue.
    int i = 0;
    for (int id : {DataStorage::ChannelId_Red, DataStorage::ChannelId_Green, DataStorage::ChannelId_Blue}) {
        for (uint8_t v : readChannel(p, id, r))
            if (v != Paint[i])
                return false;
        ++i;
    }
    return true;
}

// Compares screen colours, where drawing may round: each channel may be off by 2. For (150, 100,
// 125) a pixel of (148, 102, 125) passes and one with red 153 fails.
bool nearColour(const QColor& c, int r, int g, int b)
{
    return std::abs(c.red() - r) <= 2 && std::abs(c.green() - g) <= 2 && std::abs(c.blue() - b) <= 2;
}

// Gives each test a brush for the master view that is linked but not yet attached. Calling
// SetTool() is left to the test, so that the state before the first attach can be tested too.
class BrushToolTest : public BrushTest::BrushWindowFixture {
protected:
    void SetUp() override
    {
        BrushWindowFixture::SetUp();
        brush = std::make_unique<TestBrush>(0);
        link(*brush);
    }
    // Lets the base fixture drop the brush. A test may have reset the pointer itself already; a
    // second reset() does nothing.
    void releaseBrushes() override { brush.reset(); }

    std::unique_ptr<TestBrush> brush;
};

// A type of its own because TEST_F picks the fixture by class; the tests under it run with the
// other answer from modern() and are otherwise set up alike.
class BrushToolModernTest : public BrushToolTest {
protected:
    bool modern() const override { return true; }
};

} // namespace

// ---------------------------------------------------------------------------
// Strokes

TEST_F(BrushToolTest, ClickPaintsOneDabAndRecordsOneStep)
{
    window->SetTool(brush.get());
    // Both jobs in one batch: queued while the context is off.
    brush->setEnabled(false);
    EXPECT_TRUE(press(*brush, at(100, 70)));
    EXPECT_TRUE(release(*brush, at(100, 70)));
    brush->setEnabled(true);
    // The checks below rely on waitIdle() coming back after the hooks have run and after their
    // reports have reached the GUI thread.
    brush->waitIdle();

    const std::vector<Call> calls = brush->calls();
    // One point for the press, one for the release at the same place, and a single commit, because
    // both jobs were in one batch. ASSERT guards the indexing that follows.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].what, 'P');
    // at() gives a whole widget pixel, so mapping it back to the image can miss the wanted point
    // by half a pixel; hence 0.51 here and in the tests below.
    EXPECT_NEAR(calls[0].x0, 100, 0.51);
    EXPECT_EQ(calls[1].what, 'P');
    EXPECT_EQ(calls[2].what, 'C');
    EXPECT_TRUE(calls[2].final);
    // The stroke begins and ends within one batch, so no -4 comes between the two reports.
    EXPECT_EQ(brush->reports, (std::vector<int>{-1, -2}));
    EXPECT_FALSE(brush->isStrokeOpen());
    ASSERT_EQ(history.steps().size(), 1u);
    EXPECT_TRUE(history.canUndo());

    const IRect tile(64, 64, 128, 128);
    EXPECT_TRUE(painted(target, tile));
    // Read back from the pyramid the view draws from, to show that the paint went past the target
    // through the post filter.
    PixelPlane shown(*pyramid);
    EXPECT_TRUE(painted(shown, tile));
    // The strip just left of the tile has to be untouched over the whole height of 192 pixels.
    EXPECT_TRUE(samePixels(target, original, IRect(0, 0, 64, 192)));
    const QImage shot = settle();
    EXPECT_TRUE(nearColour(viewColour(shot, 100, 70), Paint[0], Paint[1], Paint[2]));
    EXPECT_TRUE(nearColour(viewColour(shot, 20, 20), 20, 20, 20));
}

TEST_F(BrushToolTest, DragRunsBatchesAndUndoRedoRestoreTheTarget)
{
    window->SetTool(brush.get());
    // Four batches: each one's jobs queue while the context is off.
    auto batch = [&](const std::function<void()>& events) {
        brush->setEnabled(false);
        events();
        brush->setEnabled(true);
        brush->waitIdle();
    };
    // The press alone makes a full batch, yet the stroke has to stay open until a release is
    // handled.
    batch([&] { press(*brush, at(20, 20)); });
    EXPECT_TRUE(brush->isStrokeOpen());
    batch([&] { move(*brush, at(90, 30)); });
    batch([&] {
        move(*brush, at(150, 100));
        move(*brush, at(200, 150));
    });
    batch([&] { release(*brush, at(200, 150)); });

    // Three batches that leave the stroke open report -4 each; the fourth holds the release and
    // reports -2 instead.
    EXPECT_EQ(brush->reports, (std::vector<int>{-1, -4, -4, -4, -2}));
    const std::vector<Call> calls = brush->calls();
    std::string kinds;
    for (const Call& c : calls)
        kinds += c.what;
    // By batch: PC for the press, SC for one move, SSC for two moves sharing a commit, PC for the
    // release.
    EXPECT_EQ(kinds, "PCSCSSCPC");
    // The segment leading each batch starts at the previous batch's last
    // point.
    EXPECT_NEAR(calls[2].x0, 20, 0.51);
    EXPECT_NEAR(calls[2].x1, 90, 0.51);
    // Index 4 is the first segment of the third batch and index 5 the second, which takes up at
    // 150 where the first ended.
    EXPECT_NEAR(calls[4].x0, 90, 0.51);
    EXPECT_NEAR(calls[5].x0, 150, 0.51);
    EXPECT_FALSE(calls[1].final);
    EXPECT_TRUE(calls[8].final);

    const Detail::RectList region = brush->strokeRegion;
    ASSERT_FALSE(region.isEmpty());
    for (const IRect& r : region)
        EXPECT_TRUE(samePixels(target, brush->working, r));
    // Makes sure that the stroke changed something; without it the undo check further down would
    // also pass for a brush that paints nothing.
    EXPECT_FALSE(samePixels(target, original, target.planeSize().rect()));
    ASSERT_EQ(history.steps().size(), 1u);

    // Undo restores the target exactly; the view follows through the post
    // filter. Redo paints it again.
    Detail::RectList changed;
    // undo() and redo() alter the target and hand back the region they touched; the pyramid and
    // the view stay as they were until that region goes through the post filter.
    ASSERT_TRUE(history.undo(target, changed));
    post.updateRegion(changed);
    EXPECT_TRUE(samePixels(target, original, target.planeSize().rect()));
    QImage shot = settle();
    EXPECT_TRUE(nearColour(viewColour(shot, 150, 100), 150, 100, 125));
    ASSERT_TRUE(history.redo(target, changed));
    post.updateRegion(changed);
    // The second segment ended at (150, 100), which lies in the tile starting at (128, 64).
    EXPECT_TRUE(painted(target, IRect(128, 64, 192, 128)));
    shot = settle();
    EXPECT_TRUE(nearColour(viewColour(shot, 150, 100), Paint[0], Paint[1], Paint[2]));
}

TEST_F(BrushToolTest, ShiftLinesAndAxisLock)
{
    window->SetTool(brush.get());
    // Each case in one batch: its jobs queue while the context is off.
    auto run = [&](const std::function<void()>& events) {
        // The old records go while the brush is idle, so the list returned holds this case's calls
        // alone. The end point of the last stroke is kept by the brush, and the next case builds
        // on it.
        brush->clearRecords();
        brush->setEnabled(false);
        events();
        brush->setEnabled(true);
        brush->waitIdle();
        return brush->calls();
    };

    // Shift before any stroke has ended: an ordinary stroke at the click.
    std::vector<Call> c = run([&] {
        press(*brush, at(30, 30), Qt::ShiftModifier);
        release(*brush, at(30, 30), Qt::ShiftModifier);
    });
    ASSERT_GE(c.size(), 1u);
    EXPECT_EQ(c[0].what, 'P');
    EXPECT_NEAR(c[0].x0, 30, 0.51);
    EXPECT_EQ(c[1].what, 'P');

    // After it: the first segment runs from the previous end to the click,
    // and the stroke goes on from there.
    c = run([&] {
        press(*brush, at(130, 60), Qt::ShiftModifier);
        move(*brush, at(140, 90));
        release(*brush, at(140, 90));
    });
    ASSERT_GE(c.size(), 3u);
    // The point hook gets the old end (30, 30), not the click. The line to (130, 60) follows as a
    // segment, and the move then starts from the click.
    EXPECT_EQ(c[0].what, 'P');
    EXPECT_NEAR(c[0].x0, 30, 0.51);
    EXPECT_EQ(c[1].what, 'S');
    EXPECT_NEAR(c[1].x0, 30, 0.51);
    EXPECT_NEAR(c[1].x1, 130, 0.51);
    EXPECT_NEAR(c[1].y1, 60, 0.51);
    EXPECT_EQ(c[2].what, 'S');
    EXPECT_NEAR(c[2].x0, 130, 0.51);

    // Shift while dragging locks to the farther axis of the first movement.
    c = run([&] {
        press(*brush, at(100, 100));
        move(*brush, at(110, 103), Qt::ShiftModifier); // farther along x: y held
        move(*brush, at(130, 140), Qt::ShiftModifier);
        release(*brush, at(135, 150), Qt::ShiftModifier);
    });
    // Point, two segments, point, commit. The first move went 10 across and 3 down, so y stays at
    // 100 from there on, even for the release at (135, 150), which arrives as (135, 100).
    ASSERT_EQ(c.size(), 5u);
    EXPECT_NEAR(c[1].y1, 100, 0.51);
    EXPECT_NEAR(c[2].x1, 130, 0.51);
    EXPECT_NEAR(c[2].y1, 100, 0.51);
    EXPECT_NEAR(c[3].x0, 135, 0.51);
    EXPECT_NEAR(c[3].y0, 100, 0.51);

    // Equal distances lock the vertical; releasing Shift first frees it.
    c = run([&] {
        press(*brush, at(100, 100));
        move(*brush, at(105, 105), Qt::ShiftModifier);
        move(*brush, at(120, 140), Qt::ShiftModifier);
        // A key event carries no position, so the real pointer is put where the last move ended
        // before Shift is let go.
        QCursor::setPos(global(at(120, 140)));
        key(*brush, Qt::Key_Shift, Qt::NoModifier, false);
        move(*brush, at(125, 150));
        release(*brush, at(125, 150));
    });
    // Point, three segments, point, commit: letting go of Shift makes no call of its own. The
    // first move is 5 by 5, a tie, so x is held at 100 until Shift is up.
    ASSERT_EQ(c.size(), 6u);
    EXPECT_NEAR(c[1].x1, 100, 0.51);
    EXPECT_NEAR(c[1].y1, 105, 0.51);
    EXPECT_NEAR(c[2].x1, 100, 0.51);
    EXPECT_NEAR(c[2].y1, 140, 0.51);
    EXPECT_NEAR(c[3].x1, 125, 0.51);
    EXPECT_NEAR(c[3].y1, 150, 0.51);
}

TEST_F(BrushToolTest, NoImageNoWindowAndEarlyJobs)
{
    // Before the first attach there is no thread: a job is dropped.
    BrushJob job;
    job.kind = BrushJob::Start;
    brush->post(&job);
    QPoint p(10, 10);
    bool accepted = false;
    // Calls the handler directly, since the brush has no viewport yet. The press must be left
    // unaccepted.
    brush->OnMousePress(p, Qt::LeftButton, Qt::NoModifier, Qt::LeftButton, &accepted, 0, nullptr);
    EXPECT_FALSE(accepted);
    window->SetTool(brush.get());
    // Attaching starts the thread; a job kept from before would run now and show up in the calls.
    brush->waitIdle();
    EXPECT_TRUE(brush->calls().empty());
    EXPECT_EQ(brush->ViewportMask(), 1);

    // Without an image nothing is posted or accepted.
    master()->DisconnectDataSource(pyramid.get());
    EXPECT_FALSE(press(*brush, QPoint(50, 50)));
    EXPECT_FALSE(move(*brush, QPoint(60, 50)));
    EXPECT_FALSE(release(*brush, QPoint(60, 50)));
    brush->waitIdle();
    EXPECT_TRUE(brush->calls().empty());
    master()->ConnectDataSource(pyramid.get(), DPoint(), 0);
}

TEST_F(BrushToolTest, SlaveViewBrush)
{
    window->SetSplitMode(2, 0);
    FastViewport* slave = window->GetSlaveViewport();
    ASSERT_NE(slave, nullptr);
    // The second view needs its own connection to the image; without it, events there would be
    // refused as in the test without an image.
    slave->ConnectDataSource(pyramid.get(), DPoint(), 0);
    QCoreApplication::processEvents();
    TestBrush b(1);
    link(b);
    EXPECT_EQ(b.ViewportMask(), 2);
    window->SetTool(&b);
    EXPECT_EQ(b.Viewport(), slave);
    EXPECT_TRUE(slave->IsConnected(&b.OutlineDecoration()));
    EXPECT_FALSE(master()->IsConnected(&b.OutlineDecoration()));

    const QPoint p = at(40, 50, slave);
    b.setEnabled(false);
    press(b, p);
    release(b, p);
    b.setEnabled(true);
    b.waitIdle();
    const std::vector<Call> calls = b.calls();
    ASSERT_FALSE(calls.empty());
    // Maps the same widget pixel through the slave view, so the result has to agree exactly and
    // needs no half-pixel tolerance.
    const DPoint expected = slave->MapViewportToImage(DPoint(p.x(), p.y()), nullptr);
    EXPECT_DOUBLE_EQ(calls[0].x0, expected.x);
    EXPECT_DOUBLE_EQ(calls[0].y0, expected.y);
    EXPECT_TRUE(painted(target, IRect(0, 0, 64, 64)));
    const QImage shot = settle();
    EXPECT_TRUE(nearColour(viewColour(shot, 40, 50, slave), Paint[0], Paint[1], Paint[2]));
    window->SetTool(nullptr);
    EXPECT_FALSE(slave->IsConnected(&b.OutlineDecoration()));
}

TEST_F(BrushToolTest, DetachWaitsForTheBatchAndAttachReenables)
{
    window->SetTool(brush.get());
    press(*brush, at(20, 20));
    // Lets the press finish as its own batch, so the move below starts a new one and its segment
    // is the call that gets held.
    brush->waitIdle();
    // Set before the move is sent; set later, the segment could already have run through the hook.
    brush->holdSegment = true;
    move(*brush, at(80, 20));
    ASSERT_TRUE(GpuTest::pumpUntil([&] { return brush->inSegment.load(); }));
    // The timer fires in this thread's event loop. The hold is therefore lifted during
    // SetTool(nullptr) below, which has to keep handling events while it waits for the batch.
    QTimer::singleShot(100, [&] { brush->holdSegment = false; });
    QElapsedTimer clock;
    clock.start();
    window->SetTool(nullptr);
    // Less than the 100 ms of the timer, because a coarse timer may fire about 5 % early and the
    // clock starts a moment after it.
    EXPECT_GE(clock.elapsed(), 80);
    EXPECT_FALSE(brush->isBusy());
    // The held stroke was ended as a release ends it, and recorded.
    EXPECT_FALSE(brush->isStrokeOpen());
    EXPECT_EQ(brush->reports.back(), -2);
    EXPECT_EQ(history.steps().size(), 1u);
    EXPECT_FALSE(master()->IsConnected(&brush->OutlineDecoration()));

    brush->setEnabled(false);
    EXPECT_FALSE(brush->isEnabled());
    // Attaching turns the context on again, even though it was switched off by hand while the
    // brush was detached.
    window->SetTool(brush.get());
    EXPECT_TRUE(brush->isEnabled());
}

TEST_F(BrushToolTest, DisablingMidStrokeAbortsAndRestores)
{
    window->SetTool(brush.get());
    press(*brush, at(20, 20));
    brush->waitIdle();
    // The first dab is already in the target, so the abort has something real to take back.
    ASSERT_TRUE(painted(target, IRect(0, 0, 64, 64)));
    brush->holdSegment = true;
    move(*brush, at(150, 20));
    ASSERT_TRUE(GpuTest::pumpUntil([&] { return brush->inSegment.load(); }));
    // Disabling comes before the hold is lifted on purpose: the hook has to leave its wait because
    // isEnabled() turned false. It still paints its segment after that, and the abort has to undo
    // this too.
    brush->setEnabled(false);
    brush->holdSegment = false;

    EXPECT_EQ(brush->reports.back(), -3);
    EXPECT_FALSE(brush->isStrokeOpen());
    EXPECT_TRUE(samePixels(target, original, target.planeSize().rect()));
    // The view's image has to be restored along with the target, and an aborted stroke must leave
    // no undo step.
    PixelPlane shown(*pyramid);
    EXPECT_TRUE(samePixels(shown, original, target.planeSize().rect()));
    EXPECT_TRUE(history.steps().empty());
    brush->setEnabled(true);
}

TEST_F(BrushToolTest, ParametersAndMaskRebuilds)
{
    // A second brush that is neither linked nor attached is enough here, as the setters clamp
    // without a window. The size is held to the range, the inner size to 0 to 100 percent.
    TestBrush b;
    b.setRange(10, 500);
    b.setBrushSize(0);
    EXPECT_EQ(b.brushSize(), 10);
    b.setBrushSize(900);
    EXPECT_EQ(b.brushSize(), 500);
    b.setInnerSize(150);
    EXPECT_EQ(b.innerBrushSize(), 100);
    b.setInnerSize(-3);
    EXPECT_EQ(b.innerBrushSize(), 0);
    EXPECT_EQ(brush->brushSize(), 100);
    EXPECT_EQ(brush->innerBrushSize(), 50);
    EXPECT_TRUE(brush->isEllipse());

    window->SetTool(brush.get());
    auto click = [&] {
        brush->setEnabled(false);
        press(*brush, at(30, 30));
        release(*brush, at(30, 30));
        brush->setEnabled(true);
        brush->waitIdle();
    };
    // The first stroke builds the mask: size 100 gives an outer radius of 50, and the inner size
    // of 50 percent gives 25.
    click();
    EXPECT_EQ(brush->maskBuildCount(), 1);
    EXPECT_FLOAT_EQ(brush->mask.outerRadius, 50.0f);
    EXPECT_FLOAT_EQ(brush->mask.innerRadius, 25.0f);
    click();
    // A second stroke with the same settings has to reuse the mask, so the count stays.
    EXPECT_EQ(brush->maskBuildCount(), 1);
    brush->setIsEllipse(false);
    click();
    EXPECT_EQ(brush->maskBuildCount(), 2);
    EXPECT_FALSE(brush->mask.ellipse);
    brush->SetRotate(30);
    click();
    EXPECT_EQ(brush->maskBuildCount(), 3);
    // The brush takes degrees and the mask stores radians: 30 becomes about 0.5236.
    EXPECT_NEAR(brush->mask.rotation, 30 * 3.141592653589793 / 180, 1e-6);
    click();
    EXPECT_EQ(brush->maskBuildCount(), 3);
    brush->setInnerSize(51); // 100 x 51 / 100 rounds to 51, the mask has 50
    click();
    EXPECT_EQ(brush->maskBuildCount(), 4);
}

TEST_F(BrushToolTest, SizeChangeDuringADragAppliesFromTheNextStroke)
{
    window->SetTool(brush.get());
    press(*brush, at(20, 20));
    brush->waitIdle();
    for (int i = 0; i < 20; ++i) {
        // The sizes run through 100, 110 and 120 during the drag and stop at 110 (19 % 3 is 1),
        // while each hook must still read the 100 the stroke began with.
        move(*brush, at(20 + i * 5, 20 + i * 3));
        brush->setBrushSize(100 + 10 * (i % 3)); // the bracket keys' way
        QCoreApplication::processEvents();
    }
    release(*brush, at(120, 80));
    brush->waitIdle();
    for (const Call& c : brush->calls())
        EXPECT_FLOAT_EQ(c.size, 100.0f);
    // The mask too belongs to the stroke: half of 100, not of the 110 set last.
    EXPECT_FLOAT_EQ(brush->mask.outerRadius, 50.0f);

    brush->setBrushSize(300);
    brush->clearRecords();
    press(*brush, at(50, 50));
    release(*brush, at(50, 50));
    brush->waitIdle();
    ASSERT_FALSE(brush->calls().empty());
    EXPECT_FLOAT_EQ(brush->calls()[0].size, 300.0f);
    EXPECT_FLOAT_EQ(brush->mask.outerRadius, 150.0f);
}

TEST_F(BrushToolTest, DestroyingAnAttachedBrushMidStroke)
{
    // Counted before attaching, because the view may have decorations of its own. The brush adds
    // two, the outline and the centre mark.
    const size_t decorations = master()->Decorations().size();
    window->SetTool(brush.get());
    EXPECT_EQ(master()->Decorations().size(), decorations + 2);
    press(*brush, at(20, 20));
    brush->waitIdle();
    // Leaves jobs queued and the stroke open, so the brush is destroyed with its thread still
    // busy.
    for (int i = 0; i < 10; ++i)
        move(*brush, at(20 + i * 10, 20));
    brush.reset();
    EXPECT_EQ(window->GetTool(), nullptr);
    EXPECT_EQ(master()->Decorations().size(), decorations);
    // Deferred deletions are run at once and then a frame is drawn, which would reach into a
    // decoration left behind by the brush.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
}

// ---------------------------------------------------------------------------
// Outline

namespace {

// An id that no shape has also counts as invisible, so a wrong id would slip through a check for
// false.
bool visible(GPU::Decoration& d, int id)
{
    for (int i = 0; i < d.shapeCount(); ++i)
        if (d.shapeAt(i)->id() == id)
            return d.shapeAt(i)->isVisible();
    return false;
}

} // namespace

TEST_F(BrushToolTest, OutlineShapesFollowSizeZoomAndShape)
{
    GPU::Decoration& outline = brush->OutlineDecoration();
    GPU::Decoration& cross = brush->CentreMarkDecoration();
    // Built hidden with all shapes invisible.
    EXPECT_EQ(outline.shapeCount(), 4);
    EXPECT_EQ(outline.layer(), 4);
    EXPECT_FALSE(outline.flags() & GPU::Decoration::Shown);
    EXPECT_FALSE(visible(cross, 1));

    window->SetTool(brush.get());
    struct Case {
        double zoom;
        int size, inner;
        bool ellipse;
        bool outer, innerShape, centre;
    };
    // R is the outer radius on screen, size / 2 x zoom, and r is R x inner / 100. At zoom 0.1 size
    // 100 gives R = 5, which is too small to draw, while size 120 gives R = 6 and is drawn.
    const Case cases[] = {
        {0.1, 100, 50, true, false, false, true},   // R = 5: the centre mark only
        {1.0, 100, 50, true, true, true, false},    // r = 25: both, no mark
        {1.0, 100, 10, true, true, false, true},    // r = 5: outer and mark
        {1.0, 100, 100, true, true, true, true},    // r = 50 > 32: mark
        {0.1, 120, 50, true, true, false, true},    // R = 6, r = 3, Ry = 6
        {0.1, 100, 50, false, false, false, true},  // W = 5
        {1.0, 100, 50, false, true, true, false},
        {1.0, 100, 8, false, true, false, true},
    };
    for (const Case& c : cases) {
        window->SetImageZoom(c.zoom, false);
        brush->setIsEllipse(c.ellipse);
        brush->setInnerSize(c.inner);
        brush->setBrushSize(c.size);
        SCOPED_TRACE(testing::Message() << c.zoom << " " << c.size << " " << c.inner << " " << c.ellipse);
        // Ids 2 and 3 are the inner and outer ellipse, 4 and 5 the inner and outer rectangle. The
        // pair of the other shape has to be hidden in each case.
        EXPECT_EQ(visible(outline, c.ellipse ? 3 : 5), c.outer);
        EXPECT_EQ(visible(outline, c.ellipse ? 2 : 4), c.innerShape);
        EXPECT_FALSE(visible(outline, c.ellipse ? 5 : 3));
        EXPECT_FALSE(visible(outline, c.ellipse ? 4 : 2));
        EXPECT_EQ(visible(cross, 1), c.centre);
    }

    // Inner 100: the inner ellipse stays two pixels inside the outer one.
    window->SetImageZoom(1.0, false);
    brush->setIsEllipse(true);
    brush->SetAspectY(0.5f);
    brush->setInnerSize(100);
    brush->setBrushSize(100);
    GPU::DRect inner, outer;
    for (int i = 0; i < outline.shapeCount(); ++i) {
        if (outline.shapeAt(i)->id() == 2)
            inner = outline.shapeAt(i)->bounds();
        if (outline.shapeAt(i)->id() == 3)
            outer = outline.shapeAt(i)->bounds();
    }
    // Half of 100 across, and half of that again down because of the aspect of 0.5. An inner size
    // of 100 percent would cover the outer line, so the inner bounds are 50 - 2 and 25 - 2.
    EXPECT_NEAR(outer.x1, 50, 1e-9);
    EXPECT_NEAR(outer.y1, 25, 1e-9);
    EXPECT_NEAR(inner.x1, 48, 1e-9);
    EXPECT_NEAR(inner.y1, 23, 1e-9);
}

TEST_F(BrushToolTest, OutlineFollowsThePointerAndHidesTheCursor)
{
    GPU::GPUWidget* gpu = window->GetGPUWidget();
    // Puts the real pointer outside the view first; with the pointer inside, attaching could show
    // the outline before the enter event.
    QCursor::setPos(global(QPoint(5, 5)) - QPoint(100, 100));
    window->SetTool(brush.get());
    EXPECT_FALSE(brush->OutlineDecoration().flags() & GPU::Decoration::Shown);

    QPoint p = at(100, 80);
    QCursor::setPos(global(p));
    brush->OnEnter(p);
    EXPECT_TRUE(brush->OutlineDecoration().flags() & GPU::Decoration::Shown);
    EXPECT_TRUE(brush->CentreMarkDecoration().flags() & GPU::Decoration::Shown);
    EXPECT_EQ(gpu->cursor().shape(), Qt::BlankCursor);
    QPoint q = at(120, 90);
    move(*brush, q);
    // m31 and m32 hold the shift, in whole widget pixels, so the comparison can be exact.
    EXPECT_DOUBLE_EQ(brush->OutlineDecoration().transform().m31, q.x());
    EXPECT_DOUBLE_EQ(brush->OutlineDecoration().transform().m32, q.y());
    EXPECT_DOUBLE_EQ(brush->CentreMarkDecoration().transform().m31, q.x());

    // Rotation turns the outline by -rotate degrees; the mark only moves.
    QCursor::setPos(global(q));
    brush->SetRotate(90);
    const GPU::DAffineTransform t = brush->OutlineDecoration().transform();
    // For -90 degrees the cosine is 0 and the sine -1, which gives m11 = 0, m12 = -1 and m21 = 1.
    EXPECT_NEAR(t.m11, 0, 1e-12);
    EXPECT_NEAR(t.m12, -1, 1e-12);
    EXPECT_NEAR(t.m21, 1, 1e-12);
    EXPECT_DOUBLE_EQ(t.m31, q.x());
    EXPECT_DOUBLE_EQ(brush->CentreMarkDecoration().transform().m11, 1.0);
    brush->SetRotate(0);

    QPoint out(0, 0);
    brush->OnLeave(out);
    EXPECT_FALSE(brush->OutlineDecoration().flags() & GPU::Decoration::Shown);
    EXPECT_EQ(gpu->cursor().shape(), Qt::ArrowCursor);

    // The screenshot: the outline over the image, no system cursor. The
    // window routes the real pointer's moves to the tool too: put it there.
    brush->setBrushSize(90);
    QCursor::setPos(global(p));
    brush->OnEnter(p);
    move(*brush, p);
    const QImage shot = settle();
    const QString path = GpuTest::writeScreenshot(shot, QStringLiteral("brush_outline"));
    EXPECT_FALSE(path.isEmpty());
    EXPECT_EQ(gpu->cursor().shape(), Qt::BlankCursor);
    // The outline's contrast line crosses the image at the outer radius.
    bool differs = false;
    for (int dx = -2; dx <= 2 && !differs; ++dx)
        differs = !nearColour(viewColour(shot, 100 + 45 + dx, 80), 145 + dx, 80, (145 + dx + 80) / 2);
    EXPECT_TRUE(differs);
}

// ---------------------------------------------------------------------------
// Settings panel

TEST_F(BrushToolTest, RightClickAndMenuKeysOpenThePanel)
{
    window->SetTool(brush.get());
    const QPoint p = at(100, 80);
    QCursor::setPos(global(p));
    struct Case {
        Qt::KeyboardModifiers mods;
        Qt::MouseButtons buttons;
        bool opens;
    };
    // A modifier or a second button held down keeps the panel shut. The row that opens it has to
    // come last, since the panel stays open and would spoil the null check of a row after it.
    const Case cases[] = {
        {Qt::ShiftModifier, Qt::RightButton, false},
        {Qt::ControlModifier, Qt::RightButton, false},
        {Qt::AltModifier, Qt::RightButton, false},
        {Qt::NoModifier, Qt::RightButton | Qt::LeftButton, false},
        {Qt::NoModifier, Qt::RightButton, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(press(*brush, p, c.mods, Qt::RightButton, c.buttons), c.opens);
        QCoreApplication::processEvents();
        EXPECT_EQ(brush->contextPanel() != nullptr, c.opens);
    }
    QWidget* panel = brush->contextPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->property("ContextUI").toBool());
    EXPECT_EQ(panel->parentWidget(), window.get());
    EXPECT_EQ(panel->windowFlags() & (Qt::Popup | Qt::FramelessWindowHint), Qt::Popup | Qt::FramelessWindowHint);
    EXPECT_EQ(panel->minimumWidth(), 200);
    // Two pixels up and left of the pointer, so the pointer lies inside the panel from the start.
    EXPECT_EQ(panel->pos(), global(p) - QPoint(2, 2));
    QTest::keyClick(panel, Qt::Key_Return);
    // The closed panel goes by a deferred deletion, which a plain processEvents() does not run;
    // sending these events by hand makes contextPanel() null at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(brush->contextPanel(), nullptr);

    // The menu key and Shift+F10 inside the view open it; outside not.
    EXPECT_TRUE(key(*brush, Qt::Key_Menu));
    QCoreApplication::processEvents();
    ASSERT_NE(brush->contextPanel(), nullptr);
    QTest::keyClick(brush->contextPanel(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(key(*brush, Qt::Key_F10, Qt::ShiftModifier));
    QCoreApplication::processEvents();
    ASSERT_NE(brush->contextPanel(), nullptr);
    QTest::keyClick(brush->contextPanel(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // F10 without Shift is refused though the pointer is still inside the view, so the refusal is
    // due to the key alone.
    EXPECT_FALSE(key(*brush, Qt::Key_F10));
    QCursor::setPos(global(QPoint(-30, 10)));
    EXPECT_FALSE(key(*brush, Qt::Key_Menu));
    QCoreApplication::processEvents();
    EXPECT_EQ(brush->contextPanel(), nullptr);

    // Detached there is no panel.
    window->SetTool(nullptr);
    TestBrush loose;
    QMetaObject::invokeMethod(&loose, "ExecContextUI");
    EXPECT_EQ(loose.contextPanel(), nullptr);
}

TEST_F(BrushToolTest, PanelFitsOnTheScreen)
{
    window->SetTool(brush.get());
    const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        QPoint cursor;
        bool pulledLeft, pulledUp;
    };
    const Case cases[] = {
        {QPoint(a.left() + 5, a.top() + 5), false, false},
        {QPoint(a.right() - 3, a.top() + 40), true, false},
        {QPoint(a.left() + 40, a.bottom() - 3), false, true},
        {QPoint(a.right() - 3, a.bottom() - 3), true, true},
    };
    for (const Case& c : cases) {
        QCursor::setPos(c.cursor);
        QMetaObject::invokeMethod(brush.get(), "ExecContextUI");
        QWidget* panel = brush->contextPanel();
        ASSERT_NE(panel, nullptr);
        // The panel takes the larger of its size hint and its minimum, so the expected position is
        // worked out from the same figure.
        const int w = std::max(panel->sizeHint().width(), panel->minimumWidth());
        const int h = std::max(panel->sizeHint().height(), panel->minimumHeight());
        const QPoint p = c.cursor - QPoint(2, 2);
        // A panel that would cross the edge is placed against it, whatever the pointer's exact
        // place. With a right edge of 1023 and a width of 200, x is 822.
        EXPECT_EQ(panel->x(), c.pulledLeft ? a.right() - w - 1 : p.x());
        EXPECT_EQ(panel->y(), c.pulledUp ? a.bottom() - h - 1 : p.y());
        // Closed and deleted before the next case, because an open panel would be handed back
        // instead of one placed at the new pointer.
        QTest::keyClick(panel, Qt::Key_Return);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

namespace {

// Where a press grabs the slider's handle (a press beside it would page).
QPoint handleCentre(QSlider* slider)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.subControls = QStyle::SC_All;
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
}

// Opens the brush's panel at a point of the view and returns it.
QWidget* openPanel(TestBrush& b)
{
    QMetaObject::invokeMethod(&b, "ExecContextUI");
    QWidget* panel = b.contextPanel();
    if (panel && !QTest::qWaitForWindowExposed(panel))
        return nullptr;
    return panel;
}

} // namespace

TEST_F(BrushToolTest, PanelRowsCommitAndEscapeRestores)
{
    window->SetTool(brush.get());
    QCursor::setPos(global(at(60, 60)));
    QWidget* panel = openPanel(*brush);
    ASSERT_NE(panel, nullptr);
    auto* size = panel->findChild<PowerParam*>();
    auto* hardness = panel->findChild<VorlaParam*>();
    ASSERT_NE(size, nullptr);
    ASSERT_NE(hardness, nullptr);
    EXPECT_EQ(size->value(), 100);
    EXPECT_EQ(hardness->value(), 50);
    auto* button = panel->findChild<QPushButton*>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Default"));

    // A committed value reaches the brush once.
    int sizeCalls = 0;
    QObject::connect(size, &PowerParam::valueChanged, [&](int) { ++sizeCalls; });
    // Typing into the spin box is followed by two ends of editing. The second has no new value to
    // pass on, which is why one signal is expected.
    size->spinBox()->setValue(140);
    size->ParamBoxEndEditing();
    size->ParamBoxEndEditing();
    EXPECT_EQ(brush->brushSize(), 140);
    EXPECT_EQ(sizeCalls, 1);

    // A slider dragged without pause reaches the brush at its release; one
    // held still for 200 ms commits then, once.
    // (Timing checks only hold when the machine kept up: a pause of 200 ms
    // or more between steps is a rest.)
    VorlaSlider* slider = hardness->slider();
    QPoint grip = handleCentre(slider);
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, grip);
    QElapsedTimer clock;
    bool keptUp = true;
    // Steps of about 50 ms stay well under the 200 ms rest, so the brush must still have 50 when
    // the loop ends.
    for (int v : {60, 64, 68, 72}) {
        clock.start();
        slider->setValue(v);
        QTest::qWait(50);
        // One slow step is enough to drop the check below: at 180 ms or more the rest may have
        // passed and committed a value rightly.
        keptUp = keptUp && clock.elapsed() < 180;
    }
    if (keptUp) {
        EXPECT_EQ(brush->innerBrushSize(), 50);
    }
    grip = handleCentre(slider);
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, grip);
    EXPECT_EQ(brush->innerBrushSize(), 72);
    int hardCalls = 0;
    // Connected after the first drag, so it counts the commits of the second one alone.
    QObject::connect(hardness, QOverload<int>::of(&VorlaParam::valueChanged), [&](int) { ++hardCalls; });
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, grip);
    clock.start();
    slider->setValue(30);
    QTest::qWait(100);
    if (clock.elapsed() < 180) {
        EXPECT_EQ(brush->innerBrushSize(), 72);
    }
    EXPECT_TRUE(GpuTest::pumpUntil([&] { return brush->innerBrushSize() == 30; }));
    EXPECT_GE(clock.elapsed(), 180); // coarse timers fire up to 5 % early
    QTest::qWait(100);
    // The value 30 was committed by the rest already, so this release must not send it again; the
    // count stays at 1.
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, handleCentre(slider));
    EXPECT_EQ(brush->innerBrushSize(), 30);
    EXPECT_EQ(hardCalls, 1);

    // Escape brings back both values the panel opened with.
    QTest::keyClick(panel, Qt::Key_Escape);
    // Back to the values from the opening of the panel, not to the last commit: size 140 and the
    // inner sizes 72 and 30 had all reached the brush.
    EXPECT_EQ(brush->brushSize(), 100);
    EXPECT_EQ(brush->innerBrushSize(), 50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(brush->contextPanel(), nullptr);

    // Return keeps the edits; the next opening builds a new panel.
    panel = openPanel(*brush);
    ASSERT_NE(panel, nullptr);
    panel->findChild<PowerParam*>()->setValue(200);
    panel->findChild<PowerParam*>()->spinBox()->setValue(210);
    panel->findChild<PowerParam*>()->ParamBoxEndEditing();
    QTest::keyClick(panel, Qt::Key_Return);
    EXPECT_EQ(brush->brushSize(), 210);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Closing keeps them too; Default sets 100 and 50 and shows them.
    panel = openPanel(*brush);
    ASSERT_NE(panel, nullptr);
    panel->findChild<QPushButton*>()->click();
    EXPECT_EQ(brush->brushSize(), 100);
    EXPECT_EQ(panel->findChild<PowerParam*>()->value(), 100);
    panel->findChild<VorlaParam*>()->spinBox()->setValue(20);
    panel->findChild<VorlaParam*>()->ParamBoxEndEditing();
    // Hides the panel without a key, as a popup goes away when the user clicks elsewhere. The
    // committed 20 stays, and the panel is deleted as after Return.
    panel->hide();
    EXPECT_EQ(brush->innerBrushSize(), 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(brush->contextPanel(), nullptr);
}

namespace {

// ASSERT leaves this helper and not the test that called it, so calling it as the test's last step
// keeps a failure from running on.
void panelScreenshot(TestBrush& b, const QString& name)
{
    QWidget* panel = openPanel(b);
    ASSERT_NE(panel, nullptr);
    QCoreApplication::processEvents();
    // grab() renders the panel itself, so the picture does not depend on what else is on the
    // screen.
    EXPECT_FALSE(GpuTest::writeScreenshot(panel->grab().toImage(), name).isEmpty());
    QTest::keyClick(panel, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

TEST_F(BrushToolTest, PanelScreenshotClassic)
{
    window->SetTool(brush.get());
    QCursor::setPos(global(at(60, 60)));
    panelScreenshot(*brush, QStringLiteral("brush_panel_classic"));
}

TEST_F(BrushToolModernTest, PanelScreenshotModern)
{
    window->SetTool(brush.get());
    QCursor::setPos(global(at(60, 60)));
    panelScreenshot(*brush, QStringLiteral("brush_panel_modern"));
}
