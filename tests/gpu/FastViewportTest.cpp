// The fast viewport on a shown GPU widget under Xvfb: the order and
// visibility rules of its items and decorations, its reactions to the
// pyramids' signals and to the monitor profile, the effect scheme, the
// repaint timer and the release of GPU objects.

#include "ViewportTestSupport.h"
#include "datastorage/DataPalette.h"
#include "datastorage/DataPyramid.h"
#include "datastorage/ProfileManager.h"
#include "gpu/Decoration.h"
#include "gpu/FastViewport.h"
#include "gpu/OGL.h"
#include "gpu/SelectionDI.h"
#include "gpu/VirtualImage.h"
#include "support/LogCapture.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTimerEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace Vorla;
using namespace Vorla::GPU;
using Vorla::DataStorage::ChannelType_UInt8;
using Vorla::DataStorage::DataPyramid;

namespace {

// The repaint clock, set by hand.
int64_t g_ms = 0;
// Installed by passing its address, with no context of its own, which is why the time lives in a
// global. Time stands still until a test assigns g_ms.
int64_t fakeClock() { return g_ms; }

using GpuTest::fillChannel;

// Builds an image of one flat colour that the caller owns. The channel mask and the filled
// channels have to agree: an opaque colour gives mask 0x1C with red, green and blue, while any
// other alpha adds bit 0x2000 and a fill of the alpha channel.
std::unique_ptr<DataPyramid> rgbImage(ISize size, QColor c, const CMM::cProfile::ptr_t& profile = {})
{
    // A QColor made from three numbers has alpha 255, so QColor(10, 20, 30) takes the
    // three-channel path and QColor(255, 0, 0, 128) the four-channel one.
    const bool alpha = c.alpha() != 255;
    auto p = std::make_unique<DataPyramid>(alpha ? 0x201Cu : 0x1Cu, ChannelType_UInt8, size, profile);
    fillChannel(*p, DataStorage::ChannelId_Red, size.rect(), [&](int, int) { return uint8_t(c.red()); });
    fillChannel(*p, DataStorage::ChannelId_Green, size.rect(), [&](int, int) { return uint8_t(c.green()); });
    fillChannel(*p, DataStorage::ChannelId_Blue, size.rect(), [&](int, int) { return uint8_t(c.blue()); });
    if (alpha)
        fillChannel(*p, DataStorage::ChannelId_Alpha, size.rect(), [&](int, int) { return uint8_t(c.alpha()); });
    // One announcement after the last channel, so the pyramid never announces a colour that is
    // half filled.
    p->emitUpdated();
    return p;
}

// A one-channel image without a colour profile, the counterpart to the profiled colour image in
// the monitor profile test.
std::unique_ptr<DataPyramid> greyImage(ISize size)
{
    auto p = std::make_unique<DataPyramid>(0x2u, ChannelType_UInt8, size, CMM::cProfile::ptr_t());
    // The cast wraps at 256. A 100 by 100 image ends at 99 + 99 = 198 and stays a plain diagonal
    // ramp; from a sum of 256 on the values would start again at 0.
    fillChannel(*p, DataStorage::ChannelId_Gray, size.rect(), [](int x, int y) { return uint8_t(x + y); });
    p->emitUpdated();
    return p;
}

// A mask whose rectangle r is set.
std::unique_ptr<DataPyramid> maskImage(ISize size, const IRect& r)
{
    // This constructor takes no channel mask and no profile, and the mask values go into the alpha
    // channel.
    auto p = std::make_unique<DataPyramid>(ChannelType_UInt8, size);
    // The right and bottom edges are excluded: IRect(20, 30, 60, 70) sets columns 20 to 59 and
    // rows 30 to 69.
    fillChannel(*p, DataStorage::ChannelId_Alpha, size.rect(), [&](int x, int y) {
        return uint8_t(x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1 ? 255 : 0);
    });
    p->emitUpdated();
    return p;
}

// Adds image and decoration factories and list snapshots to the shared fixture. The tests work
// with raw pointers: pyramids are handed to keep(), decorations to the vector below, so both
// outlive the viewport's use of them.
class FastViewportTest : public GpuTest::ViewportFixture {
protected:
    // Each call makes a new pyramid, so a test can tell items apart by their source pointer even
    // when size and colour are equal.
    DataPyramid* rgb(ISize size = ISize(200, 100), QColor c = QColor(10, 20, 30))
    {
        return keep(rgbImage(size, c));
    }
    // Makes a decoration in the given layer, not yet connected. The vector stores unique pointers,
    // so the returned pointer stays valid when later calls make the vector grow.
    Decoration* decoration(int layer, bool withLine = false)
    {
        decorations.push_back(std::make_unique<Decoration>());
        Decoration* d = decorations.back().get();
        d->Reset(2, true, layer, 1.0f);
        // The line gives the decoration a visible shape. Tests ask for it where that matters, such
        // as the full repaint on disconnecting or the shapes that prepare builds.
        if (withLine) {
            d->AddLine(true, 1, 10, 10, 50, 50);
            d->EndUpdate();
        }
        return d;
    }

    // Lets at least one frame answer the viewport's requests, then more
    // until its timer stops.
    bool settle()
    {
        // The order matters: a viewport whose timer is not running yet would pass the second
        // condition at once, so one frame is forced first. If that frame never comes, the result
        // is false and the second wait is skipped.
        return GpuTest::pumpFrames(vp->GetGPUWidget(), 1) && GpuTest::pumpUntil([&] {
            if (vp->RepaintTimerId() == 0)
                return true;
            // Asks for another frame and keeps waiting, since it is the end of a frame that
            // decides whether the timer goes on. Tests rely on the state reached here: no timer,
            // no pending requests and no full repaint pending.
            gpu->update();
            return false;
        });
    }

    // Snapshots of the item list in its own order. Comparing a whole vector checks the order and
    // the number of items in one step.
    std::vector<int> modes() const
    {
        std::vector<int> out;
        for (DrawItemWO* item : vp->Items())
            out.push_back(item->blendMode());
        return out;
    }
    std::vector<DataPyramid*> sources() const
    {
        std::vector<DataPyramid*> out;
        for (DrawItemWO* item : vp->Items())
            out.push_back(item->source());
        return out;
    }
    std::vector<bool> visibility() const
    {
        std::vector<bool> out;
        for (DrawItemWO* item : vp->Items())
            out.push_back(item->isVisible());
        return out;
    }

    // Prepares one item inside a bracket with the context current.
    bool prepareItem(DrawItemWO* item, Detail::RectList& region, int* pending)
    {
        // EXPECT and not ASSERT, because GoogleTest's fatal assertions can be used only in
        // functions that return void.
        EXPECT_TRUE(gpu->MakeCurrent());
        // The target rectangle comes from the viewport and not from the widget, so a test that
        // enlarges the viewport prepares more tiles than the widget could show.
        const ISize s = vp->GetViewportSize();
        // The region and the pending counter belong to the caller and are not reset here, so a
        // test that wants the result of a single call passes fresh ones.
        const bool result = item->prepare(*vp, region, IRect(0, 0, s.width, s.height), false, pending);
        gpu->DoneCurrent();
        return result;
    }

    // Destroyed after the tear-down has disconnected them.
    std::vector<std::unique_ptr<Decoration>> decorations;
};

} // namespace

// ---------------------------------------------------------------------------
// Construction

TEST_F(FastViewportTest, StartsWithTheDefaultSchemeAndName)
{
    // A viewport of its own, without a widget, because the fixture's viewport already has one and
    // would not show the initial state.
    FastViewport fresh;
    EXPECT_EQ(fresh.objectName(), QStringLiteral("FastViewport"));
    EXPECT_TRUE(fresh.IsHidden());
    EXPECT_FALSE(fresh.IsVisible());
    EXPECT_EQ(fresh.GetGPUWidget(), nullptr);
    EXPECT_TRUE(fresh.FullRepaintPending());
    // The tests meet three values of this state: 0 before any base image update, -1 while an
    // update waits for the viewport to be shown, and 1 once it has run.
    EXPECT_EQ(fresh.Geometry().BaseImageState(), 0);
    EXPECT_EQ(fresh.GetBackgroundColor(), QColor(136, 136, 136, 255));
    EXPECT_EQ(fresh.GetCheckerPatternA(), (FillPattern{QColor(214, 214, 214, 255), QColor(255, 255, 255, 255), 8}));
    EXPECT_EQ(fresh.GetCheckerPatternB(), (FillPattern{QColor(240, 240, 200, 255), QColor(15, 15, 15, 255), 4}));
    EXPECT_EQ(fresh.GetEffectColor(), QColor(255, 0, 0, 128));
    EXPECT_EQ(fresh.GetHatchPattern(), (FillPattern{QColor(255, 255, 255, 255), QColor(0, 0, 0, 255), 4}));
    // Creating the textures needs a current GL context, so the constructor leaves them to
    // UpdatePatternTextures.
    EXPECT_FALSE(fresh.PatternTexturesValid());
}

// ---------------------------------------------------------------------------
// Item and decoration order

TEST_F(FastViewportTest, ItemsKeepTheirClassOrder)
{
    // Connected in mixed order on purpose. Modes 4, 6 and 3 share a class and keep their order of
    // connection, so 3 ends up behind 6: the mode's number alone does not sort the list. Mode 0
    // stays in front, and 8 and 9 follow in classes above.
    for (int mode : {0, 9, 4, 6, 8, 3})
        vp->ConnectDataSource(rgb(), DPoint(), mode);
    EXPECT_EQ(modes(), (std::vector<int>{0, 4, 6, 3, 8, 9}));
    // The mode also chooses the item's type: index 4 holds mode 8, a selection item, and index 5
    // holds mode 9, which is an ordinary image again.
    EXPECT_NE(dynamic_cast<SelectionDI*>(vp->Items()[4]), nullptr);
    EXPECT_NE(dynamic_cast<VirtualImage*>(vp->Items()[5]), nullptr);

    // where 0 puts an item in front of its class.
    DataPyramid* front = rgb();
    // The base item at index 0 is of another class, so the front of this class is index 1, ahead
    // of mode 4 which was connected earlier.
    vp->ConnectDataSource(front, DPoint(), 5, 0);
    EXPECT_EQ(modes(), (std::vector<int>{0, 5, 4, 6, 3, 8, 9}));
    EXPECT_EQ(sources()[1], front);
}

TEST_F(FastViewportTest, ItemsPlacedRelativeToAnother)
{
    DataPyramid* a = rgb();
    DataPyramid* b = rgb();
    DataPyramid* c = rgb();
    DataPyramid* d = rgb();
    DataPyramid* e = rgb();
    vp->ConnectDataSource(a, DPoint(), 2);
    vp->ConnectDataSource(b, DPoint(), 2);
    // Same class: right before (where 0) or right after (where 1).
    vp->ConnectDataSource(c, DPoint(), 2, 0, b);
    EXPECT_EQ(sources(), (std::vector<DataPyramid*>{a, c, b}));
    // Right after a means between a and c, not at the end of the class: a, c, b becomes a, d, c,
    // b.
    vp->ConnectDataSource(d, DPoint(), 2, 1, a);
    EXPECT_EQ(sources(), (std::vector<DataPyramid*>{a, d, c, b}));
    // Another class decides by the classes alone: mode 7 lies above class
    // 2, so it goes in front of its own class, here the end.
    vp->ConnectDataSource(e, DPoint(), 7, 1, a);
    EXPECT_EQ(sources(), (std::vector<DataPyramid*>{a, d, c, b, e}));
}

// Layers sort in ascending order, and equal layers keep their order of connection: 4, 1, 4, 2
// becomes 1, 2, 4, 4 with the earlier 4 in front.
TEST_F(FastViewportTest, DecorationsSortByLayerThenConnection)
{
    Decoration* first4 = decoration(4);
    Decoration* one = decoration(1);
    Decoration* second4 = decoration(4);
    Decoration* two = decoration(2);
    for (Decoration* d : {first4, one, second4, two})
        vp->ConnectDecoration(d);
    EXPECT_EQ(vp->Decorations(), (std::vector<Decoration*>{one, two, first4, second4}));
    for (Decoration* d : {first4, one, second4, two})
        EXPECT_TRUE(d->isAttached());

    // relativeTo in the same layer: before with where 0, after with 1.
    Decoration* before = decoration(4);
    Decoration* after = decoration(4);
    // Without a reference both newcomers would follow second4. Here one lands directly before
    // second4 and the other directly behind first4, so the two meet in the middle as after,
    // before.
    vp->ConnectDecoration(before, 0, second4);
    vp->ConnectDecoration(after, 1, first4);
    EXPECT_EQ(vp->Decorations(), (std::vector<Decoration*>{one, two, first4, after, before, second4}));
}

// ---------------------------------------------------------------------------
// Base items

TEST_F(FastViewportTest, OnlyOneBaseItemIsVisible)
{
    // The spy counts announcements from here on, which separates a real change of the base image
    // from a mere change in the item list.
    QSignalSpy setBase(vp.get(), &FastViewport::SetBaseImage);
    DataPyramid* first = rgb(ISize(200, 100));
    DataPyramid* second = rgb(ISize(400, 300));
    vp->ConnectDataSource(first, DPoint(), 0);
    EXPECT_EQ(setBase.count(), 1);
    EXPECT_EQ(vp->GetBaseImageSize(), ISize(200, 100));

    // The second waits hidden, without a base-image update.
    vp->ConnectDataSource(second, DPoint(), 0);
    EXPECT_EQ(visibility(), (std::vector<bool>{true, false}));
    EXPECT_EQ(setBase.count(), 1);

    // Showing a waiting base item hides the current one in the same call, and the exchange is
    // announced once: the count goes from 1 to 2, not to 3.
    vp->SetDataSourceVisible(second, true, true);
    EXPECT_EQ(visibility(), (std::vector<bool>{false, true}));
    EXPECT_EQ(setBase.count(), 2);
    EXPECT_EQ(vp->GetBaseImageSize(), ISize(400, 300));

    // Hiding it shows the first base item of the list again.
    vp->SetDataSourceVisible(second, false, true);
    EXPECT_EQ(visibility(), (std::vector<bool>{true, false}));
    EXPECT_EQ(setBase.count(), 3);
    EXPECT_EQ(vp->GetBaseImageSize(), ISize(200, 100));
}

TEST_F(FastViewportTest, HidingTheOnlyBaseItemEmptiesTheGeometry)
{
    // Both rounds expect the same result. Emptying the geometry takes effect at once even on a
    // hidden viewport, unlike an update that takes in a new base image, which waits for show().
    for (bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        // Clears the previous round before the spy exists, so the announcement it causes is not
        // counted.
        vp->DisconnectAll();
        // The viewport has to be shown while the image is connected, otherwise the base image
        // update would wait and there would be no geometry to empty.
        vp->setVisible(true);
        DataPyramid* base = rgb(ISize(1000, 800));
        vp->ConnectDataSource(base, DPoint(), 0);
        // Moves pivot and scale away from their defaults, so that the zeros and the scale of 1
        // checked below prove a reset.
        vp->ApplyImagePivotZoom(DPoint(700, 500), DPoint(2, 2), false);
        vp->setVisible(shown);
        QSignalSpy setBase(vp.get(), &FastViewport::SetBaseImage);
        vp->SetDataSourceVisible(base, false, true);
        EXPECT_EQ(setBase.count(), 1);
        EXPECT_EQ(vp->GetBaseImageSize(), ISize(0, 0));
        EXPECT_EQ(vp->GetImageScale(), DPoint(1, 1));
        EXPECT_EQ(vp->Geometry().GetViewOffset(), DPoint(0, 0));
        EXPECT_EQ(vp->GetImagePivot(), DPoint(0, 0));
    }
}

TEST_F(FastViewportTest, DisconnectingTheVisibleBaseShowsTheNext)
{
    DataPyramid* first = rgb(ISize(200, 100));
    DataPyramid* second = rgb(ISize(400, 300));
    vp->ConnectDataSource(first, DPoint(), 0);
    vp->ConnectDataSource(second, DPoint(), 0);
    QSignalSpy setBase(vp.get(), &FastViewport::SetBaseImage);
    // The second base item was hidden when it was connected. Removing the first shows it and
    // announces the change once, with no empty state announced in between.
    vp->DisconnectDataSource(first);
    EXPECT_EQ(sources(), (std::vector<DataPyramid*>{second}));
    EXPECT_EQ(visibility(), (std::vector<bool>{true}));
    EXPECT_EQ(setBase.count(), 1);
    EXPECT_EQ(vp->GetBaseImageSize(), ISize(400, 300));
}

TEST_F(FastViewportTest, BaseImageUpdateWaitsUntilTheViewportIsShown)
{
    vp->hide();
    QSignalSpy setBase(vp.get(), &FastViewport::SetBaseImage);
    vp->ConnectDataSource(rgb(ISize(1000, 800)), DPoint(), 0);
    // Even a direct call only marks the update as waiting while the viewport is hidden: nothing is
    // announced and the state stays -1.
    vp->UpdateBaseImage();
    EXPECT_EQ(setBase.count(), 0);
    EXPECT_EQ(vp->Geometry().BaseImageState(), -1);

    // The target is remembered while no base image has been taken in. The postponed update applies
    // it on show(), which is why zoom 2 and pivot (600, 400) appear afterwards in place of a
    // default view.
    vp->SetTargetPivotZoom(DPoint(600, 400), DPoint(2, 2));
    vp->show();
    EXPECT_EQ(setBase.count(), 1);
    EXPECT_EQ(vp->Geometry().BaseImageState(), 1);
    EXPECT_EQ(vp->GetImageZoom(), 2.0);
    EXPECT_EQ(vp->GetImagePivot(), DPoint(600, 400));
}

TEST_F(FastViewportTest, WidgetHideMakesTheUpdateWaitAndShowRunsIt)
{
    vp->ConnectDataSource(rgb(ISize(1000, 800)), DPoint(), 0);
    ASSERT_EQ(vp->Geometry().BaseImageState(), 1);
    // Starts the repaint timer, so that the check after hiding the window has a running timer to
    // see stopped.
    vp->Repaint(1);
    // This hides the window and not the viewport. The viewport's own hidden flag stays clear, yet
    // the update falls back from done (1) to waiting (-1) and runs again when the window returns.
    window->hide();
    EXPECT_EQ(vp->Geometry().BaseImageState(), -1);
    EXPECT_EQ(vp->RepaintTimerId(), 0);

    QSignalSpy setBase(vp.get(), &FastViewport::SetBaseImage);
    ASSERT_TRUE(window->show());
    EXPECT_EQ(setBase.count(), 1);
    EXPECT_EQ(vp->Geometry().BaseImageState(), 1);
}

// ---------------------------------------------------------------------------
// Connecting, disconnecting and destroying

TEST_F(FastViewportTest, ConnectingTwiceLogsOnceAndChangesNothing)
{
    DataPyramid* p = rgb();
    Decoration* d = decoration(1);
    vp->ConnectDataSource(p, DPoint(), 2);
    vp->ConnectDecoration(d);
    // Created after the valid connections, so only the repeated ones are captured.
    TestSupport::LogCapture spy;
    // The different mode shows that a repeated connect does not act as an update: the item keeps
    // mode 2.
    vp->ConnectDataSource(p, DPoint(), 5);
    vp->ConnectDecoration(d);
    EXPECT_EQ(spy.count("Attempt connect data source twice\n"), 1);
    EXPECT_EQ(spy.count("Attempt connect decoration twice\n"), 1);
    ASSERT_EQ(spy.messages().size(), 2u);
    EXPECT_EQ(spy.messages()[0].category, QStringLiteral("lib.dv"));
    EXPECT_EQ(modes(), (std::vector<int>{2}));
    EXPECT_EQ(vp->Decorations().size(), 1u);
}

TEST_F(FastViewportTest, MisuseIsLogged)
{
    TestSupport::LogCapture spy;
    DataPyramid* stranger = rgb();
    Decoration* loose = decoration(1);
    // The cast picks the overload; a bare nullptr would fit both the pyramid and the decoration
    // version and not compile.
    EXPECT_FALSE(vp->IsConnected(static_cast<DataPyramid*>(nullptr)));
    EXPECT_FALSE(vp->IsConnected(static_cast<Decoration*>(nullptr)));
    // A null source is refused through the same check, which is why the text of IsConnected stands
    // twice in the expected list, and no item is made.
    vp->ConnectDataSource(nullptr, DPoint(), 0);
    vp->DisconnectDataSource(stranger);
    vp->DisconnectDecoration(loose);
    EXPECT_TRUE(vp->Items().empty());
    const std::vector<QString> expected = {
        "FastViewport::IsConnected(DataPyramid==nullptr)\n", "FastViewport::IsConnected(Decoration==nullptr)\n",
        "FastViewport::IsConnected(DataPyramid==nullptr)\n", "Data source not connected to this viewport\n",
        "Decoration not connected to this viewport\n"};
    // Fatal, because the loop below indexes the messages by the expected count.
    ASSERT_EQ(spy.messages().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(spy.messages()[i].text, expected[i]);
        EXPECT_EQ(spy.messages()[i].type, QtWarningMsg);
        EXPECT_EQ(spy.messages()[i].category, QStringLiteral("lib.dv"));
    }
}

TEST_F(FastViewportTest, DecorationOfAnotherViewportIsNotConnectedHere)
{
    FastViewport other;
    Decoration* d = decoration(1);
    // isAttached tells whether the decoration is connected to some viewport, IsConnected whether
    // it is connected to this one.
    other.ConnectDecoration(d);
    EXPECT_TRUE(other.IsConnected(d));
    EXPECT_FALSE(vp->IsConnected(d));
    // A connected decoration must not be destroyed, and this viewport ends with the test, so the
    // two are separated by hand.
    other.DisconnectDecoration(d);
    EXPECT_FALSE(d->isAttached());
    EXPECT_FALSE(other.IsConnected(d));
}

TEST_F(FastViewportTest, DisconnectAllEmptiesBothLists)
{
    DataPyramid* base = rgb();
    vp->ConnectDataSource(base, DPoint(), 0);
    vp->ConnectDataSource(rgb(), DPoint(), 8);
    Decoration* d = decoration(1, true);
    vp->ConnectDecoration(d);
    QSignalSpy setBase(vp.get(), &FastViewport::SetBaseImage);
    // Two items and a decoration go, but there is one announcement, that of the vanished base
    // image with size (0, 0).
    vp->DisconnectAll();
    EXPECT_TRUE(vp->Items().empty());
    EXPECT_TRUE(vp->Decorations().empty());
    EXPECT_FALSE(d->isAttached());
    EXPECT_EQ(setBase.count(), 1);
    EXPECT_EQ(vp->GetBaseImageSize(), ISize(0, 0));

    // The sources are no longer watched: their signals reach nothing.
    TestSupport::LogCapture spy;
    // Silence is the proof here: had the signal still reached the viewport, the slot would have
    // found no item for its sender and logged that the source is not connected.
    emit base->Updated(3);
    EXPECT_TRUE(spy.messages().empty());

    // Without a visible base item nothing is announced.
    vp->ConnectDataSource(rgb(), DPoint(), 2);
    // Restarts the count at zero, since the spy still holds the announcement of the first
    // DisconnectAll.
    setBase.clear();
    vp->DisconnectAll();
    EXPECT_EQ(setBase.count(), 0);
}

TEST_F(FastViewportTest, DisconnectingFirstMakesDestructionSilent)
{
    TestSupport::LogCapture spy;
    auto p = rgbImage(ISize(64, 64), QColor(1, 2, 3));
    Decoration d;
    vp->ConnectDataSource(p.get(), DPoint(), 0);
    vp->ConnectDecoration(&d);
    // This is the required order for owners: disconnect first, then destroy. The two death tests
    // below show what the reverse order does.
    vp->DisconnectDataSource(p.get());
    vp->DisconnectDecoration(&d);
    p.reset();
    EXPECT_TRUE(spy.messages().empty());
}

using FastViewportDeathTest = FastViewportTest;

// The suite is an alias of the same fixture. GoogleTest runs suites whose name ends in DeathTest
// before the others.
TEST_F(FastViewportDeathTest, DestroyingAConnectedPyramidEndsTheProcess)
{
    // In this style the child process starts the test program anew and runs this test up to the
    // death statement, which avoids continuing in a plain fork while other threads of the GUI or
    // the driver may hold locks.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process, so the fixture's viewport in this process never sees
    // the connection. The text is matched against what the child writes to stderr.
    EXPECT_DEATH(
        {
            auto p = rgbImage(ISize(64, 64), QColor(1, 2, 3));
            vp->ConnectDataSource(p.get(), DPoint(), 2);
            p.reset();
        },
        "Data source destroyed before disconnect from viewport");
}

TEST_F(FastViewportDeathTest, DestroyingAConnectedDecorationEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The decoration is owned by the block and not by the fixture's vector, because the vector is
    // emptied after the disconnecting tear-down and could not show this order.
    EXPECT_DEATH(
        {
            auto d = std::make_unique<Decoration>();
            vp->ConnectDecoration(d.get());
            d.reset();
        },
        "Decoration destroyed before disconnect from viewport");
}

// ---------------------------------------------------------------------------
// Reactions to the sources

TEST_F(FastViewportTest, SourceUpdatesAskForARepaint)
{
    struct Case {
        const char* name;
        int delay;
    };
    // The delay of a source update depends on the viewport's object name: 1 under the default
    // name, 500 for the navigator, which therefore follows changes in a lazier rhythm.
    for (const Case& c : {Case{"FastViewport", 1}, Case{"NavigatorViewport", 500}}) {
        SCOPED_TRACE(c.name);
        vp->DisconnectAll();
        vp->setObjectName(QLatin1String(c.name));
        DataPyramid* p = rgb();
        vp->ConnectDataSource(p, DPoint(), 2);
        // Connecting asks for a full repaint itself. It has to be answered first, or the counts
        // below would include it.
        ASSERT_TRUE(settle());
        emit p->Updated(7);
        EXPECT_EQ(vp->PendingRequests(), 1);
        EXPECT_EQ(vp->RepaintDelay(), c.delay);
        EXPECT_NE(vp->RepaintTimerId(), 0);
        // An update of the data does not force the whole view to be drawn, in contrast to a
        // recreated source or a changed profile.
        EXPECT_FALSE(vp->FullRepaintPending());
    }
}

TEST_F(FastViewportTest, HiddenItemUpdatesAskNothing)
{
    DataPyramid* p = rgb();
    vp->ConnectDataSource(p, DPoint(), 2);
    // Visibility is checked when the signal arrives: the hidden item stays connected, but its
    // updates neither count as a request nor start the timer.
    vp->SetDataSourceVisible(p, false, false);
    ASSERT_TRUE(settle());
    emit p->Updated(7);
    EXPECT_EQ(vp->PendingRequests(), 0);
    EXPECT_EQ(vp->RepaintTimerId(), 0);
}

TEST_F(FastViewportTest, RecreatedBaseRunsTheBaseImageUpdate)
{
    DataPyramid* base = rgb(ISize(300, 200));
    vp->ConnectDataSource(base, DPoint(), 0);
    ASSERT_TRUE(settle());
    QSignalSpy setBase(vp.get(), &FastViewport::SetBaseImage);
    // Resizing recreates the source. The viewport takes in the new size at once, inside this call,
    // and the base image update and the full repaint share a single request.
    base->resize(ISize(600, 400));
    EXPECT_EQ(setBase.count(), 1);
    EXPECT_EQ(vp->GetBaseImageSize(), ISize(600, 400));
    EXPECT_TRUE(vp->FullRepaintPending());
    EXPECT_EQ(vp->PendingRequests(), 1);

    // A palette or profile change reloads and repaints in full.
    ASSERT_TRUE(settle());
    // The size is unchanged, so the base image is not announced again and the count stays 1. The
    // tiles, however, hold converted colours and are marked for reloading.
    emit base->ProfileChanged(9);
    EXPECT_EQ(setBase.count(), 1);
    EXPECT_TRUE(vp->FullRepaintPending());
    EXPECT_EQ(vp->PendingRequests(), 1);
    auto* item = static_cast<VirtualImage*>(vp->Items()[0]);
    EXPECT_TRUE(item->grid().reloadPending());
}

TEST_F(FastViewportTest, SignalsFromElsewhereAreLogged)
{
    TestSupport::LogCapture spy;
    // Invoked by name and not by a signal, so the slot has no sender and cannot tell which item is
    // meant. The direct connection runs it before the call returns, which keeps the messages in
    // order.
    QMetaObject::invokeMethod(vp.get(), "SourceUpdated", Qt::DirectConnection, Q_ARG(int, 1));
    QMetaObject::invokeMethod(vp.get(), "SourceRecreated", Qt::DirectConnection, Q_ARG(int, 1));
    QMetaObject::invokeMethod(vp.get(), "SourceFullRepaint", Qt::DirectConnection, Q_ARG(int, 1));
    // A pyramid that is not connected: its signal reaches the slot through
    // a connection of its own.
    DataPyramid* stranger = rgb();
    // The string form looks up signal and slot by name at run time, as the calls above do. Now
    // there is a sender, but no item belongs to it, which leads to a different message.
    QObject::connect(stranger, SIGNAL(PaletteChanged(int)), vp.get(), SLOT(SourceFullRepaint(int)));
    QObject::connect(stranger, SIGNAL(Updated(int)), vp.get(), SLOT(SourceUpdated(int)));
    emit stranger->PaletteChanged(2);
    emit stranger->Updated(2);

    // The full repaint slot shares its text for a missing sender with the recreated slot, and
    // reports an unconnected source under lib.ds where the update slot uses lib.dv.
    const std::vector<std::pair<QString, QString>> expected = {
        {"lib.dv", "Can't determine updated source sender\n"},
        {"lib.dv", "Can't determine recreated source sender\n"},
        {"lib.dv", "Can't determine recreated source sender\n"},
        {"lib.ds", "Data source not connected to this viewport\n"},
        {"lib.dv", "Data source not connected to this viewport\n"}};
    ASSERT_EQ(spy.messages().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(spy.messages()[i].category, expected[i].first);
        EXPECT_EQ(spy.messages()[i].text, expected[i].second);
    }
}

TEST_F(FastViewportTest, DecorationRepaintAsksForAFrame)
{
    Decoration* d = decoration(1, true);
    vp->ConnectDecoration(d);
    EXPECT_TRUE(vp->FullRepaintPending());
    ASSERT_TRUE(settle());
    EXPECT_FALSE(vp->FullRepaintPending());

    // The flag of the signal decides the extent: false asks for a frame and leaves the full
    // repaint flag alone, true sets it as well. Either way it is one request.
    emit d->Repaint(false);
    EXPECT_FALSE(vp->FullRepaintPending());
    EXPECT_EQ(vp->PendingRequests(), 1);
    ASSERT_TRUE(settle());
    emit d->Repaint(true);
    EXPECT_TRUE(vp->FullRepaintPending());
    EXPECT_EQ(vp->PendingRequests(), 1);

    // Disconnecting a decoration with visible shapes repaints in full.
    ASSERT_TRUE(settle());
    vp->DisconnectDecoration(d);
    EXPECT_TRUE(vp->FullRepaintPending());
    EXPECT_EQ(vp->PendingRequests(), 1);
    EXPECT_FALSE(d->isAttached());
}

// ---------------------------------------------------------------------------
// Widget, visibility and cursor

TEST_F(FastViewportTest, CursorAndVisibilityFollowTheWidget)
{
    FastViewport loose;
    // Without a widget there is nowhere to put a cursor, so these two calls just have to return.
    loose.SetCursor(QCursor(Qt::CrossCursor));
    loose.HideCursor();
    loose.show();
    // The two queries are not opposites. IsHidden reports the viewport's own flag, while IsVisible
    // also needs a widget that is shown, so here and with a hidden window both are false.
    EXPECT_FALSE(loose.IsVisible());
    EXPECT_FALSE(loose.IsHidden());

    vp->SetCursor(QCursor(Qt::CrossCursor));
    EXPECT_EQ(gpu->cursor().shape(), Qt::CrossCursor);
    vp->HideCursor();
    EXPECT_EQ(gpu->cursor().shape(), Qt::BlankCursor);

    EXPECT_TRUE(vp->IsVisible());
    window->hide();
    EXPECT_FALSE(vp->IsVisible());
    EXPECT_FALSE(vp->IsHidden());
    ASSERT_TRUE(window->show());
    vp->hide();
    EXPECT_FALSE(vp->IsVisible());
    EXPECT_TRUE(vp->IsHidden());
}

TEST_F(FastViewportTest, ScreenChangeAsksForAFullRepaint)
{
    // A viewport starts with a full repaint pending, so it has to be drawn once before a screen
    // change can be seen to ask for one.
    ASSERT_TRUE(settle());
    ASSERT_FALSE(vp->FullRepaintPending());
    emit gpu->ScreenChanged();
    EXPECT_TRUE(vp->FullRepaintPending());
}

TEST_F(FastViewportTest, ChangingTheWidgetMovesTheConnections)
{
    GpuTest::GpuWindow second(QSize(160, 120));
    ASSERT_TRUE(second.show());
    vp->SetGPUWidget(second.gpu());
    EXPECT_EQ(vp->GetGPUWidget(), second.gpu());
    ASSERT_TRUE(settle());
    ASSERT_FALSE(vp->FullRepaintPending());
    // The old widget's signals no longer arrive; the new one's do.
    emit gpu->ScreenChanged();
    EXPECT_FALSE(vp->FullRepaintPending());
    emit second.gpu()->ScreenChanged();
    EXPECT_TRUE(vp->FullRepaintPending());
    // The second window is local to the test, so the viewport lets go of its widget before the
    // window is destroyed.
    vp->SetGPUWidget(nullptr);
    EXPECT_EQ(vp->GetGPUWidget(), nullptr);
    EXPECT_FALSE(vp->IsVisible());
}

// ---------------------------------------------------------------------------
// Effect scheme

TEST_F(FastViewportTest, EffectSchemeSettersSignalChanges)
{
    QSignalSpy changed(vp.get(), &FastViewport::EffectSchemeChanged);
    ASSERT_TRUE(settle());

    // Equal values do nothing.
    vp->SetBackgroundColor(QColor(136, 136, 136, 255));
    vp->SetCheckerPatternA(vp->GetCheckerPatternA());
    vp->SetEffectColor(vp->GetEffectColor());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(vp->PendingRequests(), 0);

    // A new value on a hidden viewport is announced without a repaint.
    vp->hide();
    vp->SetBackgroundColor(QColor(1, 2, 3));
    ASSERT_EQ(changed.count(), 1);
    // Takes the entry out of the spy as it reads it, so the list is empty again for the four
    // changes below.
    EXPECT_EQ(changed.takeFirst().at(0).toInt(), 0);
    EXPECT_EQ(vp->PendingRequests(), 0);
    EXPECT_EQ(vp->RepaintTimerId(), 0);
    EXPECT_EQ(vp->GetBackgroundColor(), QColor(1, 2, 3));

    // Shown, every item repaints in full and names itself.
    vp->show();
    ASSERT_TRUE(settle());
    const FillPattern p{QColor(1, 1, 1), QColor(2, 2, 2), 3};
    vp->SetCheckerPatternA(p);
    vp->SetCheckerPatternB(p);
    vp->SetEffectColor(QColor(0, 0, 255, 0));
    vp->SetHatchPattern(p);
    // The argument of each signal names the changed entry: 0 background, 1 and 2 the checkers, 3
    // the effect colour, 4 the hatch. Each change counts as its own request, while the full
    // repaint is a single flag that they share.
    ASSERT_EQ(changed.count(), 4);
    EXPECT_EQ(changed[0].at(0).toInt(), 1);
    EXPECT_EQ(changed[1].at(0).toInt(), 2);
    EXPECT_EQ(changed[2].at(0).toInt(), 3);
    EXPECT_EQ(changed[3].at(0).toInt(), 4);
    EXPECT_TRUE(vp->FullRepaintPending());
    EXPECT_EQ(vp->PendingRequests(), 4);
    EXPECT_EQ(vp->GetHatchPattern(), p);
}

TEST_F(FastViewportTest, PatternTexturesFollowTheirPatterns)
{
    // The context stays current to the end of the test, because updating the textures and reading
    // one back both need it.
    ASSERT_TRUE(gpu->MakeCurrent());
    vp->UpdatePatternTextures();
    EXPECT_TRUE(vp->PatternTexturesValid());
    for (GLTexture* t : {vp->CheckerTextureA(), vp->CheckerTextureB(), vp->HatchTexture()}) {
        EXPECT_TRUE(t->IsCreated());
        EXPECT_EQ(t->width, 256);
    }
    // Checker A: cells of 8, (0, 0) colour 2, (8, 0) colour 1.
    const std::vector<uint8_t> a = GpuTest::readTextureBGRA(vp->CheckerTextureA()->Name(), 0);
    // Turns a position into a byte offset, with four bytes per pixel in the order blue, green,
    // red, alpha. For (8, 0) the pixel starts at byte 32 and its red value is byte 34.
    auto at = [&](int x, int y) { return QColor(a[size_t((y * 256 + x) * 4 + 2)], a[size_t((y * 256 + x) * 4 + 1)], a[size_t((y * 256 + x) * 4)]); };
    EXPECT_EQ(at(0, 0), QColor(255, 255, 255));
    EXPECT_EQ(at(7, 7), QColor(255, 255, 255));
    EXPECT_EQ(at(8, 0), QColor(214, 214, 214));
    // One cell right and one down from the origin: both steps switch the colour, so it is colour 2
    // again.
    EXPECT_EQ(at(8, 8), QColor(255, 255, 255));

    // Validity is one answer for the three textures together: changing a single pattern turns it
    // false until the next update.
    vp->SetCheckerPatternB(FillPattern{QColor(1, 1, 1), QColor(2, 2, 2), 3});
    EXPECT_FALSE(vp->PatternTexturesValid());
    vp->UpdatePatternTextures();
    EXPECT_TRUE(vp->PatternTexturesValid());
    gpu->DoneCurrent();
}

// ---------------------------------------------------------------------------
// Monitor profile

TEST_F(FastViewportTest, MonitorProfileChangeReloadsOnlyProfileDependentItems)
{
    auto* manager = DataStorage::cManagerCMM_Profile::instance();
    ASSERT_NE(manager, nullptr);
    const QString screenName = manager->screenProfileName(gpu);
    // The profile is looked up under the name of the screen that shows the widget, the same name
    // under which the test replaces it below.
    EXPECT_EQ(vp->MonitorProfile(), manager->profile(screenName));

    DataPyramid* colour = keep(rgbImage(ISize(100, 100), QColor(200, 100, 50), CMM::cProfile::createSRGB()));
    DataPyramid* grey = keep(greyImage(ISize(100, 100)));
    vp->ConnectDataSource(colour, DPoint(), 0);
    vp->ConnectDataSource(grey, DPoint(), 2);
    auto* colourItem = static_cast<VirtualImage*>(vp->Items()[0]);
    auto* greyItem = static_cast<VirtualImage*>(vp->Items()[1]);
    Detail::RectList region;
    int pending = 0;
    // Both items are prepared before their dependence on the profile is read, and settle() then
    // answers the open requests, so that a reload flagged later must come from the profile change.
    ASSERT_TRUE(prepareItem(colourItem, region, &pending));
    ASSERT_TRUE(prepareItem(greyItem, region, &pending));
    EXPECT_FALSE(colourItem->isProfileIndependent());
    EXPECT_TRUE(greyItem->isProfileIndependent());
    ASSERT_TRUE(settle());

    // An old profile that is not the stored one: nothing.
    const CMM::cProfile::ptr_t other = CMM::cProfile::createSRGB();
    // The old profile passed here does not match the one the viewport holds, so the message
    // concerns another screen's profile and is ignored. Q_ARG hands the type over as text, hence
    // the full names.
    QMetaObject::invokeMethod(vp.get(), "MonitorProfileChanged", Qt::DirectConnection,
                              Q_ARG(Vorla::CMM::cProfile::ptr_t, other),
                              Q_ARG(Vorla::CMM::cProfile::ptr_t, CMM::cProfile::createSRGB()));
    EXPECT_NE(vp->MonitorProfile(), other);
    EXPECT_FALSE(colourItem->grid().reloadPending());
    EXPECT_EQ(vp->PendingRequests(), 0);

    // The profile manager replaces the screen's profile.
    manager->addProfile(screenName, other);
    // The grey image does not depend on the monitor profile and keeps its tiles. Only the colour
    // item converts again, but the view is repainted in full with one request.
    EXPECT_EQ(vp->MonitorProfile(), other);
    EXPECT_TRUE(colourItem->grid().reloadPending());
    EXPECT_FALSE(greyItem->grid().reloadPending());
    EXPECT_TRUE(vp->FullRepaintPending());
    EXPECT_EQ(vp->PendingRequests(), 1);
}

// ---------------------------------------------------------------------------
// Repaint timer

TEST_F(FastViewportTest, RepaintRequestsShareOneTimer)
{
    struct Case {
        const char* name;
        int first;
        int second;
        int delay;
        int interval;
    };
    // A later request replaces the running timer only if it is clearly more urgent: 60 against a
    // running 100 leaves the timer alone, 40 restarts it. The columns are the two requests, then
    // the delay and interval in force.
    const Case cases[] = {
        {"1 then 1: one timer", 1, 1, 1, 0},
        {"100 then 60: the first serves both", 100, 60, 100, 50},
        {"100 then 40: restarted", 100, 40, 40, 20},
        {"500 then 1: restarted", 500, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(settle());
        vp->Repaint(c.first);
        EXPECT_NE(vp->RepaintTimerId(), 0);
        vp->Repaint(c.second);
        EXPECT_NE(vp->RepaintTimerId(), 0);
        // Sharing a timer does not merge the requests; both stay counted until a frame answers
        // them.
        EXPECT_EQ(vp->PendingRequests(), 2);
        EXPECT_EQ(vp->RepaintDelay(), c.delay);
        // The interval is half the delay in whole numbers: 100 gives 50, 40 gives 20, and 1 gives
        // 0.
        EXPECT_EQ(vp->RepaintTimerInterval(), c.interval);
    }
}

TEST_F(FastViewportTest, RepaintNeedsAShownViewport)
{
    ASSERT_TRUE(settle());
    vp->hide();
    // A request on a hidden viewport is dropped and not kept for later: it is not even counted.
    // The same holds below for a viewport that is shown but has no widget.
    vp->Repaint(1);
    EXPECT_EQ(vp->PendingRequests(), 0);
    EXPECT_EQ(vp->RepaintTimerId(), 0);
    FastViewport loose;
    loose.show();
    loose.Repaint(1);
    EXPECT_EQ(loose.PendingRequests(), 0);
}

TEST_F(FastViewportTest, TimerTicksAdvanceTheClockInFrameSteps)
{
    ASSERT_TRUE(settle());
    FastViewport::setClockForTesting(&fakeClock);
    // The time at which the timer below starts, so the later times read as 20 and 70 ms after it.
    g_ms = 1000;
    // A request, then a frame that leaves it pending: the follow-up timer
    // has delay 32.
    vp->Repaint(1);
    vp->RestartRepaintTimer();
    ASSERT_EQ(vp->RepaintDelay(), 32);
    ASSERT_EQ(vp->RepaintTimerInterval(), 16);
    const int timer = vp->RepaintTimerId();
    ASSERT_NE(timer, 0);
    const uint64_t ticks = vp->AnimationTicks();
    const int64_t frames = gpu->FrameCount();

    // Too early: nothing.
    g_ms = 1020;
    // The event is made by hand with the running timer's id and delivered directly. The event loop
    // does not run in between, so the real timer cannot add a tick of its own. At 20 ms the delay
    // of 32 has not passed, so nothing moves.
    QTimerEvent early(timer);
    QCoreApplication::sendEvent(vp.get(), &early);
    EXPECT_EQ(vp->AnimationTicks(), ticks);
    EXPECT_FALSE(vp->AnimationStepDue());

    g_ms = 1070;
    QTimerEvent due(timer);
    QCoreApplication::sendEvent(vp.get(), &due);
    // 70 ms hold two whole steps of 32, so the clock advances by 64 and the remaining 6 ms are
    // carried over to the next tick instead of being lost. That keeps the animation in step when
    // ticks come late.
    EXPECT_EQ(vp->AnimationTicks(), ticks + 2);
    EXPECT_TRUE(vp->AnimationStepDue());
    EXPECT_EQ(vp->RepaintClockElapsed(), 6);
    // With an active window the tick asks the widget for a frame.
    EXPECT_TRUE(GpuTest::pumpUntil([&] { return gpu->FrameCount() > frames; }));
}

TEST_F(FastViewportTest, RestartAfterAFrame)
{
    // Nothing moves g_ms in this test, so time stands still and the outcome depends on the pending
    // delay alone.
    FastViewport::setClockForTesting(&fakeClock);
    struct Case {
        const char* name;
        int defer; // the request before the frame; -1 for none
        int delay;
        int interval;
    };
    // A restarted timer runs with delay 32 and interval 16; a kept one
    // still shows its own.
    const Case cases[] = {
        {"nothing pending: stopped", -1, 0, -1},
        {"delay 1: restarted at 32", 1, 32, 16},
        {"delay 40: kept", 40, 40, 20},
        {"delay 100: restarted at 32", 100, 32, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(settle());
        if (c.defer >= 0)
            vp->Repaint(c.defer);
        // Stands in for the end of a frame that leaves the request unanswered.
        vp->RestartRepaintTimer();
        EXPECT_FALSE(vp->AnimationStepDue());
        if (c.defer < 0) {
            EXPECT_EQ(vp->RepaintTimerId(), 0);
            // With the timer stopped there is no delay or interval to compare.
            continue;
        }
        EXPECT_NE(vp->RepaintTimerId(), 0);
        EXPECT_EQ(vp->RepaintDelay(), c.delay);
        EXPECT_EQ(vp->RepaintTimerInterval(), c.interval);
    }
}

TEST_F(FastViewportTest, InTheBackgroundARepaintIsAnUpdateAtOnce)
{
    ASSERT_TRUE(settle());
    // An application without an active window counts as being in the background, and the viewport
    // then treats urgent requests differently.
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    const int64_t frames = gpu->FrameCount();
    // The request goes straight to the widget as an update, so it leaves no timer and no pending
    // count behind; the new frame is the one visible effect.
    vp->Repaint(1);
    EXPECT_EQ(vp->RepaintTimerId(), 0);
    EXPECT_EQ(vp->PendingRequests(), 0);
    EXPECT_TRUE(GpuTest::pumpUntil([&] { return gpu->FrameCount() > frames; }));
    // A patient request still waits for its timer.
    vp->Repaint(100);
    EXPECT_NE(vp->RepaintTimerId(), 0);
}

// ---------------------------------------------------------------------------
// Release of GPU objects

TEST_F(FastViewportTest, CleanupReleasesEverythingButOnlyWhenAskedForAll)
{
    DataPyramid* p = rgb(ISize(300, 200));
    vp->ConnectDataSource(p, DPoint(), 0);
    Decoration* d = decoration(1, true);
    vp->ConnectDecoration(d);
    auto* item = static_cast<VirtualImage*>(vp->Items()[0]);
    Detail::RectList region;
    int pending = 0;
    ASSERT_TRUE(prepareItem(item, region, &pending));
    // The helper above gave the context back when it finished, so it is made current again. It
    // then stays current through both releases, which delete GL objects.
    ASSERT_TRUE(gpu->MakeCurrent());
    vp->UpdatePatternTextures();
    // Builds the decoration's shapes and thereby clears its stale flag, which the release has to
    // set again.
    d->prepare(*vp, region, IRect(0, 0, 320, 240), false, &pending);
    ASSERT_TRUE(item->usesVRAM());
    ASSERT_FALSE(d->flags() & Decoration::ShapesStale);

    // With true the viewport keeps its tiles, pattern textures and shapes; the call with false
    // below is the one that gives them up.
    gpu->ReleaseGPUObjects(true);
    EXPECT_TRUE(item->usesVRAM());
    EXPECT_TRUE(vp->PatternTexturesValid());
    EXPECT_FALSE(d->flags() & Decoration::ShapesStale);

    gpu->ReleaseGPUObjects(false);
    EXPECT_FALSE(item->usesVRAM());
    EXPECT_FALSE(vp->PatternTexturesValid());
    EXPECT_FALSE(vp->CheckerTextureA()->IsCreated());
    EXPECT_FALSE(vp->HatchTexture()->IsCreated());
    // The decoration is marked stale, so its next prepare builds the shapes anew instead of using
    // released ones.
    EXPECT_TRUE(d->flags() & Decoration::ShapesStale);
    gpu->DoneCurrent();
}

// ---------------------------------------------------------------------------
// The image item

TEST_F(FastViewportTest, BaseImageTakesNoOffset)
{
    DataPyramid* p = rgb();
    TestSupport::LogCapture spy;
    // A base item defines the image's origin, so an offset is dropped and logged as critical, and
    // the item is still usable. These items are built directly and do not enter the viewport's
    // list.
    VirtualImage base(*vp, p, DPoint(3, 0), 0, 1.0f);
    EXPECT_EQ(base.offset(), DPoint(0, 0));
    ASSERT_EQ(spy.messages().size(), 1u);
    EXPECT_EQ(spy.messages()[0].type, QtCriticalMsg);
    EXPECT_EQ(spy.messages()[0].category, QStringLiteral("lib.dv"));
    EXPECT_EQ(spy.messages()[0].text, QStringLiteral("At base image, offset not allowed\n"));

    VirtualImage layer(*vp, p, DPoint(3, 0), 2, 0.5f);
    EXPECT_EQ(layer.offset(), DPoint(3, 0));
    layer.setOffset(DPoint(0, -4));
    EXPECT_EQ(layer.offset(), DPoint(0, -4));
    // Turning a layer into a base item applies the same rule later: the offset (0, -4) is cleared
    // and logged, the second message in the count below.
    layer.setBlendMode(0);
    EXPECT_EQ(layer.offset(), DPoint(0, 0));
    // An offset this close to zero passes for none: it is stored without a message, so rounding
    // noise from a caller does no harm.
    base.setOffset(DPoint(0, 1e-7));
    EXPECT_EQ(base.offset(), DPoint(0, 1e-7));
    EXPECT_EQ(spy.messages().size(), 2u);

    // The rest only stores.
    EXPECT_EQ(layer.channels(), 0x1Cu);
    layer.setChannels(0x4);
    layer.setOpacity(0.25f);
    layer.setVisible(false);
    EXPECT_EQ(layer.channels(), 0x4u);
    EXPECT_EQ(layer.opacity(), 0.25f);
    EXPECT_FALSE(layer.isVisible());
    EXPECT_EQ(layer.clipper(), nullptr);
    EXPECT_EQ(layer.source(), p);
}

TEST_F(FastViewportTest, ItemOffsetMovesTheMapping)
{
    vp->ConnectDataSource(rgb(ISize(1000, 800)), DPoint(), 0);
    DataPyramid* layer = rgb(ISize(100, 100));
    vp->ConnectDataSource(layer, DPoint(10, 20), 2);
    // A null source maps by the base image alone. The difference of the two results cancels the
    // position of the image in the view and leaves the item's offset, at zoom 1 in whole viewport
    // pixels.
    const DPoint a = vp->MapImageToViewport(DPoint(0, 0), nullptr);
    const DPoint b = vp->MapImageToViewport(DPoint(0, 0), layer);
    EXPECT_EQ(b.x - a.x, 10.0);
    EXPECT_EQ(b.y - a.y, 20.0);
}

TEST_F(FastViewportTest, FilterModesFollowTheZoomAndSmoothing)
{
    struct Case {
        double z;
        int smoothing;
        int paletteFlag; // -1: no palette
        int min;
        int mag;
    };
    // Enlarging (z above 1) concerns the last column and reducing (z below 1) the one before it;
    // at exactly 1 both stay 0. Smoothing 1 filters at 1.5 but not at 3.0, where it takes
    // smoothing 2. When reducing, a palette's flag replaces the usual 1: flag 2 gives 2 and flag 0
    // gives 0.
    const Case cases[] = {
        {1.5, 1, -1, 0, 1}, {3.0, 1, -1, 0, 0}, {3.0, 2, -1, 0, 1}, {1.0, 1, -1, 0, 0}, {2.0, 0, -1, 0, 0},
        {0.8, 1, -1, 1, 0}, {0.8, 0, -1, 0, 0}, {0.8, 1, 2, 2, 0},  {0.8, 1, 0, 0, 0},
    };
    DataStorage::DataPalette palette;
    for (const Case& c : cases) {
        palette.flag = uint8_t(c.paletteFlag < 0 ? 0 : c.paletteFlag);
        // Starts with a value that no case expects, so a result left unwritten would fail the
        // comparison.
        int32_t min = -1;
        int32_t mag = -1;
        VirtualImage::filterModes(c.z, c.smoothing, c.paletteFlag < 0 ? nullptr : &palette, min, mag);
        EXPECT_EQ(min, c.min) << "z " << c.z << " smoothing " << c.smoothing;
        EXPECT_EQ(mag, c.mag) << "z " << c.z << " smoothing " << c.smoothing;
    }
}

TEST_F(FastViewportTest, PrepareChoosesLevelAndFilters)
{
    DataPyramid* p = rgb(ISize(1000, 800));
    // The expected filters follow the table of the previous test for smoothing 1, so a different
    // default would make them wrong.
    ASSERT_EQ(p->smoothing(), 1);
    vp->ConnectDataSource(p, DPoint(), 0);
    auto* item = static_cast<VirtualImage*>(vp->Items()[0]);
    struct Case {
        double zoom;
        int level;
        int min;
        int mag;
    };
    // Zoom 0.4 is below one half, so the half-size level 1 is enough; the others use full size.
    // The image then measures 400 by 320 on screen and still covers the 320 by 240 view, as the
    // bounds below require. The case of 1.0 must stay last for the check after the loop.
    for (const Case& c : {Case{1.5, 0, 0, 1}, Case{3.0, 0, 0, 0}, Case{0.4, 1, 1, 0}, Case{1.0, 0, 0, 0}}) {
        SCOPED_TRACE(c.zoom);
        vp->ApplyImagePivotZoom(DPoint(500, 400), DPoint(c.zoom, c.zoom), false);
        Detail::RectList region;
        int pending = 0;
        ASSERT_TRUE(prepareItem(item, region, &pending));
        EXPECT_EQ(item->grid().level(), c.level);
        EXPECT_EQ(item->grid().minFilterMode(), c.min);
        EXPECT_EQ(item->grid().magFilterMode(), c.mag);
        EXPECT_EQ(pending, 0);
        // The whole viewport is covered and was added to the region.
        EXPECT_EQ(item->screenBounds(), IRect(0, 0, 320, 240));
        EXPECT_EQ(region.bounds(), IRect(0, 0, 320, 240));
    }
    EXPECT_EQ(item->grid().scale(), DPoint(1.0, 1.0));
}

TEST_F(FastViewportTest, PrepareOfASmallImageCoversOnlyItsPixels)
{
    DataPyramid* p = rgb(ISize(200, 100));
    vp->ConnectDataSource(p, DPoint(), 0);
    auto* item = static_cast<VirtualImage*>(vp->Items()[0]);
    Detail::RectList region;
    int pending = 0;
    ASSERT_TRUE(prepareItem(item, region, &pending));
    // Centred: offset (-60, -70).
    EXPECT_EQ(item->screenBounds(), IRect(60, 70, 260, 170));
    // The first rectangle overlaps the image's corner by 10 by 10 pixels. The second ends at x 60,
    // where the image begins, and touching edges do not count because right edges are excluded.
    EXPECT_TRUE(item->intersects(Detail::RectList(IRect(250, 160, 300, 200))));
    EXPECT_FALSE(item->intersects(Detail::RectList(IRect(0, 0, 60, 240))));

    // Hidden or not shown: no geometry.
    item->setVisible(false);
    EXPECT_FALSE(prepareItem(item, region, &pending));
    EXPECT_TRUE(item->screenBounds().isEmpty());
    EXPECT_FALSE(item->intersects(Detail::RectList(IRect(0, 0, 320, 240))));
}

TEST_F(FastViewportTest, WaitingTilesAskForAnotherFrame)
{
    // Every conversion pass seems slow, so the budget falls to its minimum
    // of five tiles per frame.
    static int64_t slow = 0;
    // Each reading of this clock jumps ahead by 1000000, so any two readings around a pass seem
    // far apart. The counter is static because a lambda without captures can still use it.
    cTextureGrid::setClockForTesting([] { return slow += 1000000; });
    // A viewport larger than its widget shows more tiles.
    vp->SetViewportRect(IRect(0, 0, 640, 480));
    DataPyramid* p = rgb(ISize(2000, 2000));
    vp->ConnectDataSource(p, DPoint(), 0);
    vp->ApplyImagePivot(DPoint(1000, 1000), false);
    auto* item = static_cast<VirtualImage*>(vp->Items()[0]);
    Detail::RectList region;
    int pending = 0;
    // The first pass measures the false speed and brings the budget down; the frames counted below
    // then run at the fixed budget of five.
    ASSERT_TRUE(prepareItem(item, region, &pending));
    ASSERT_EQ(item->grid().budget(), 5);

    // A pan to tiles not shown before: they wait and convert five a frame
    // (no frame of the viewport's own runs in between).
    vp->ApplyImagePivot(DPoint(400, 400), false);
    int frames = 0;
    // The limit ends the loop should tiles never stop waiting.
    while (frames < 20) {
        // While tiles wait, prepare asks the viewport for another frame, which raises the count by
        // exactly one. A pass that leaves it unchanged has converted the last tiles; it is counted
        // as a frame too.
        const int before = vp->PendingRequests();
        ASSERT_TRUE(prepareItem(item, region, &pending));
        ++frames;
        if (vp->PendingRequests() == before)
            break;
        EXPECT_EQ(vp->PendingRequests(), before + 1);
    }
    const int tiles = int(item->grid().nodes().size());
    EXPECT_GT(tiles, 10);
    // Rounds up the division by five: 12 tiles need 14 / 5 = 3 frames. The check for more than 10
    // tiles makes sure that at least three frames were needed.
    EXPECT_EQ(frames, (tiles + 4) / 5);
    EXPECT_EQ(pending, 0);
}

// ---------------------------------------------------------------------------
// The selection item

TEST_F(FastViewportTest, SelectionAsksForAFrameWhileItsOutlineIsShown)
{
    DataPyramid* mask = keep(maskImage(ISize(100, 100), IRect(20, 30, 60, 70)));
    vp->ConnectDataSource(rgb(ISize(100, 100)), DPoint(), 0);
    vp->ConnectDataSource(mask, DPoint(5, 6), 8);
    auto* selection = dynamic_cast<SelectionDI*>(vp->Items()[1]);
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(selection->blendMode(), 8);
    EXPECT_EQ(selection->opacity(), 1.0f);
    EXPECT_TRUE(selection->isProfileIndependent());
    EXPECT_FALSE(selection->usesVRAM());
    // Before the first prepare there is no outline, so the item has nothing to draw even if the
    // whole view is repainted.
    EXPECT_FALSE(selection->intersects(Detail::RectList(IRect(0, 0, 320, 240))));

    for (int frame = 0; frame < 3; ++frame) {
        Detail::RectList region;
        int pending = 0;
        EXPECT_TRUE(prepareItem(selection, region, &pending));
        // The outline is animated, so each frame asks for the next one; the counter is new in each
        // round and shows that this does not end after the first.
        EXPECT_EQ(pending, 1);
        EXPECT_FALSE(region.isEmpty());
        // While shown, the item is drawn even for an empty repaint region.
        EXPECT_TRUE(selection->intersects(Detail::RectList()));
    }
    // These bounds are in the mask's own pixels, without the item's offset, so they must enclose
    // columns 20 to 60. The viewport's version below is shifted by (5, 6).
    const DRect b = selection->bounds();
    EXPECT_FALSE(b.isEmpty());
    EXPECT_LE(b.x0, 20.0);
    EXPECT_GE(b.x1, 60.0);
    // The viewport's selection bounds carry the item's offset.
    EXPECT_EQ(vp->GetSelectionBounds(), DRect(b.x0 + 5, b.y0 + 6, b.x1 + 5, b.y1 + 6));

    // Hidden: no frames asked for and not drawn.
    vp->SetDataSourceVisible(mask, false, false);
    Detail::RectList region;
    int pending = 0;
    prepareItem(selection, region, &pending);
    EXPECT_EQ(pending, 0);
    EXPECT_FALSE(selection->intersects(Detail::RectList(IRect(0, 0, 320, 240))));
    EXPECT_EQ(vp->GetSelectionBounds(), DRect());
}

TEST_F(FastViewportTest, InvalidatedSelectionReportsItsOldOutline)
{
    DataPyramid* mask = keep(maskImage(ISize(100, 100), IRect(20, 30, 60, 70)));
    vp->ConnectDataSource(rgb(ISize(100, 100)), DPoint(), 0);
    vp->ConnectDataSource(mask, DPoint(), 8);
    auto* selection = static_cast<SelectionDI*>(vp->Items()[1]);
    Detail::RectList first;
    int pending = 0;
    ASSERT_TRUE(prepareItem(selection, first, &pending));
    // Kept before the mask changes, because the item forgets its outline on the update and this
    // area could not be asked for later.
    const IRect oldArea = first.bounds();

    // The mask moves far away; the update invalidates the outline.
    fillChannel(*mask, DataStorage::ChannelId_Alpha, IRect(0, 0, 100, 100),
         [](int x, int y) { return uint8_t(x >= 80 && y >= 80 ? 255 : 0); });
    // The signal reaches the item at once: its bounds are empty before any new prepare. The new
    // outline is traced by the next prepare, and its left edge lies near 80.
    mask->emitUpdated();
    EXPECT_EQ(selection->bounds(), DRect());
    Detail::RectList next;
    ASSERT_TRUE(prepareItem(selection, next, &pending));
    EXPECT_GE(selection->bounds().x0, 79.0);
    // The old outline's area is repainted with the new one.
    Detail::RectList missing = first;
    // Takes the new region away from the old one. Nothing may be left over, otherwise pixels of
    // the old outline would stay on screen.
    missing.subtract(next);
    EXPECT_TRUE(missing.isEmpty());
    EXPECT_EQ(next.bounds().united(oldArea), next.bounds());
}

// ---------------------------------------------------------------------------
// Drawing an item by hand

TEST_F(FastViewportTest, BaseImageDrawsOverCheckerA)
{
    // A half-transparent red image at zoom 1 in the top-left corner.
    DataPyramid* p = keep(rgbImage(ISize(400, 300), QColor(255, 0, 0, 128)));
    vp->ConnectDataSource(p, DPoint(), 0);
    // At zoom 1 the 400 by 300 image is larger than the 320 by 240 view, so every pixel sampled
    // below lies on the image and image and checker both start at the view's corner.
    vp->ApplyImagePivot(DPoint(0, 0), false);
    auto* item = static_cast<VirtualImage*>(vp->Items()[0]);

    bool drawn = false;
    // Raises both counters, so the widget takes the frame as one that has something to paint and
    // to present.
    QObject::connect(gpu, &GPUWidget::TestPaintGPU, [](bool, int* paints, int* present) {
        ++*paints;
        ++*present;
    });
    // The lambda refers to local variables and the connection has no receiver that would end it,
    // so it must be cut before the test returns.
    QObject::connect(gpu, &GPUWidget::PaintGPU, [&] {
        glViewport(0, 0, gpu->width(), gpu->height());
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Bottom and top are swapped so that y grows downwards, matching the viewport's
        // coordinates with (0, 0) at the top left.
        glOrtho(0, gpu->width(), gpu->height(), 0, 0, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Neither checker colour is black, so a spot that was not drawn would stand out in the
        // comparison.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        vp->UpdatePatternTextures();
        // Each paint (the read-back paints again) draws the whole view.
        Detail::RectList region;
        int pending = 0;
        const Detail::RectList whole(IRect(0, 0, 320, 240));
        // Preparing comes before drawing in each paint, since it sets the tiles and screen
        // rectangles that intersects and draw use.
        if (item->prepare(*vp, region, IRect(0, 0, 320, 240), false, &pending) && item->intersects(whole)) {
            item->draw(*vp, whole);
            drawn = true;
        }
    });
    ASSERT_TRUE(GpuTest::pumpFrames(gpu, 1));
    const QImage image = GpuTest::readBack(gpu);
    // The null arguments drop each connection of this signal on the widget. This happens before
    // the next fatal check, so an early return there leaves no lambda pointing at dead variables.
    QObject::disconnect(gpu, &GPUWidget::PaintGPU, nullptr, nullptr);
    QObject::disconnect(gpu, &GPUWidget::TestPaintGPU, nullptr, nullptr);
    ASSERT_TRUE(drawn);
    GpuTest::writeScreenshot(image, QStringLiteral("fast_viewport_base_over_checker"));

    // Red at half alpha over white (255) and grey (214) cells.
    auto expect = [&](int x, int y, int under) {
        const QColor got(image.pixel(x, y));
        // Blending with alpha 128 of 255; adding 127 rounds to the nearest value. Over white this
        // gives red 255 and green 127, over the grey of 214 red 235 and green 107. The tolerance
        // of 3 leaves room for the driver's rounding.
        const int r = (255 * 128 + under * 127 + 127) / 255;
        const int g = (under * 127 + 127) / 255;
        EXPECT_NEAR(got.red(), r, 3) << x << ", " << y;
        EXPECT_NEAR(got.green(), g, 3) << x << ", " << y;
        EXPECT_NEAR(got.blue(), g, 3) << x << ", " << y;
    };
    expect(3, 3, 255);
    expect(12, 3, 214);
    expect(12, 12, 255);
    // Cells are 8 pixels wide: 203 lies in column 25 and 131 in row 16, an odd sum, so the grey
    // colour is underneath. It checks that the pattern still keeps its phase far from the corner.
    expect(203, 131, 214);
    // Tiles got their drawn bit.
    for (const auto& node : item->grid().nodes()) {
        // Nodes without a screen rectangle lie outside the view and need not have been drawn.
        if (!node.screenRect.isEmpty()) {
            EXPECT_TRUE(node.flags & cTextureGrid::NodeDrawn);
        }
    }
}
