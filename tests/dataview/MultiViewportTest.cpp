// The multi-viewport on a shown GPU widget under Xvfb: two image views and
// the line view in one widget, placed here the way the image window's layout
// places them, with pictures whose pixels name their own image coordinates.

#include "gpu/GpuTestSupport.h"

#include "dataview/MultiViewport.h"
#include "datastorage/ChannelId.h"
#include "datastorage/DataPyramid.h"
#include "gpu/Decoration.h"
#include "gpu/FastViewport.h"
#include "gpu/GPUWidget.h"
#include "gpu/OGL.h"
#include "gpu/VirtualImage.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace Vorla;
using Vorla::DataStorage::ChannelType_UInt8;
using Vorla::DataStorage::DataPyramid;
using Vorla::DataView::MultiViewport;
using Vorla::GPU::DPoint;
using Vorla::GPU::DRect;
using Vorla::GPU::FastViewport;

namespace {

// A picture whose pixel (x, y) shows the point (x, y) × scale of the master
// picture: red and green the low bytes, blue the high nibbles.
std::unique_ptr<DataPyramid> coordinateImage(ISize size, int scale = 1)
{
    auto p = std::make_unique<DataPyramid>(0x1Cu, ChannelType_UInt8, size, CMM::cProfile::ptr_t());
    // Red and green carry the low bytes of x and y, and blue packs the high bits of both, x in the
    // upper nibble. With scale 1, pixel (300, 150) gets red 44, green 150 and blue 16. Each
    // coordinate times scale must stay below 4096, or its high part no longer fits its four bits
    // and the point can't be read back.
    GpuTest::fillChannel(*p, DataStorage::ChannelId_Red, size.rect(),
                         [=](int x, int y) { return uint8_t((x * scale) & 255); });
    GpuTest::fillChannel(*p, DataStorage::ChannelId_Green, size.rect(),
                         [=](int x, int y) { return uint8_t((y * scale) & 255); });
    GpuTest::fillChannel(*p, DataStorage::ChannelId_Blue, size.rect(),
                         [=](int x, int y) { return uint8_t(((x * scale) >> 8) << 4 | ((y * scale) >> 8)); });
    p->emitUpdated();
    return p;
}

// The image point a pixel of the read-back shows.
QPoint decode(QRgb c)
{
    // Undoes the packing of coordinateImage: red 44, green 150, blue 16 gives 1 × 256 + 44 = 300
    // and 0 × 256 + 150 = 150. This works only on pixels shown unblended, since the average of two
    // packed colours names neither of their points.
    return QPoint((qBlue(c) >> 4) * 256 + qRed(c), (qBlue(c) & 15) * 256 + qGreen(c));
}

// Spells a point out for the failure messages of EXPECT_DPOINT.
std::string text(const DPoint& p)
{
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

// Compares both coordinates and prints both whole points on a failure. The arguments are copied
// first, so an expression with side effects runs once, and the do-while makes the macro a single
// statement. The bound is inclusive: a tolerance of 0.0 demands equal values.
#define EXPECT_DPOINT(got, want, tolerance)                                                                        \
    do {                                                                                                           \
        const DPoint g_ = (got);                                                                                   \
        const DPoint w_ = (want);                                                                                  \
        EXPECT_NEAR(g_.x, w_.x, (tolerance)) << text(g_) << " want " << text(w_);                                  \
        EXPECT_NEAR(g_.y, w_.y, (tolerance)) << text(g_) << " want " << text(w_);                                  \
    } while (0)

// The image window's layout as far as it places the views: split types,
// the tab switch and the geometry of the view area.
class LayoutStandIn {
public:
    // Width and height are those of the whole view area, line included. The multi-viewport is held
    // by reference and must outlive every call made here.
    LayoutStandIn(MultiViewport& mv, int width, int height) : mv_(mv), w_(width), h_(height) {}

    // The tab last chosen through switchTab. It outlasts the other modes, so a return to tabs
    // shows the same tab again, while placeViews resets the multi-viewport's own index to 0 for a
    // single view.
    int tabIndex = 0;

    FastViewport* view(int i) const { return mv_.GetViewport(i); }

    // Changes the mode in a fixed order: mode and direction first, then the views, then the line,
    // then the signals. The source is the view whose point and zoom the others take over: the
    // shown tab when leaving tabs, otherwise view 0.
    void setSplitType(DataView::SplitType type, DataView::SplitDirection direction)
    {
        mv_.BeginUpdate();
        // Read before SetSplitType overwrites it; the choice of the source and the call of
        // LeaveDivided both depend on the mode being left.
        const DataView::SplitType old = mv_.GetSplitType();
        mv_.SetSplitType(type);
        mv_.SetSplitDirection(direction);
        int source = old == DataView::SplitTabs ? tabIndex : 0;
        if (old == DataView::SplitDivided && type != DataView::SplitDivided) {
            mv_.LeaveDivided();
            source = 0;
        }
        // A single view is always view 0 and tabs return to the remembered tab. The two-pane modes
        // show both views and just carry the multi-viewport's current index along.
        if (type == DataView::SplitSingle)
            placeViews(type, 0, source);
        else if (type == DataView::SplitTabs)
            placeViews(type, tabIndex, source);
        else
            placeViews(type, mv_.GetTabbedIndex(), source);
        const bool line = type == DataView::SplitDivided || type == DataView::SplitSideBySide;
        mv_.GetSplitterViewport()->setVisible(line);
        mv_.GetSplitterDecoration()->Show(line);
        // Done while the update counter is still raised, so the moves and zooms of the placement
        // pass no signals and set off no syncs of their own. The change is announced once, after
        // EndUpdate.
        mv_.ApplyPendingTargets();
        mv_.EndUpdate();
        mv_.EmitSetBaseImage();
        mv_.EmitViewportMoved();
        // The tab buttons change the window's layout, which places the views
        // on its next request.
        if (type == DataView::SplitTabs)
            place();
    }

    // Carries the point and zoom of the tab being left over to the new one. Here i must be 0 or 1,
    // since the other view is found as 1 - i, and view 1 must exist already, which a change to
    // tabs through setSplitType sees to.
    void switchTab(int i)
    {
        mv_.BeginUpdate();
        const int old = tabIndex;
        tabIndex = i;
        mv_.SetTabbedIndex(i);
        mv_.SyncViewportTargets(old, i);
        view(i)->setVisible(true);
        view(1 - i)->setVisible(false);
        mv_.ApplyPendingTargets();
        mv_.EndUpdate();
        mv_.EmitSetBaseImage();
        place();
    }

    // The view area (0, 0)-(w, h): one view, or two beside a 3-pixel line.
    void place()
    {
        // In these two modes one view fills the whole area, and only that view gets a new
        // rectangle; the hidden one keeps its old one until it is shown and placed.
        const DataView::SplitType type = mv_.GetSplitType();
        if (type == DataView::SplitSingle || type == DataView::SplitTabs) {
            mv_.GetTabbedViewport()->SetViewportRect(IRect(0, 0, w_, h_));
            return;
        }
        const bool swapped = mv_.IsSplitSwapped();
        // The divider position counts in divided mode only; side by side the panes are equal.
        const double p = type == DataView::SplitDivided ? mv_.GetDividerPosition() : 0.5;
        // The position is view 0's share in both cases. View 0 comes first (left or top) when
        // swapped, so the first pane gets p; otherwise view 1 comes first and gets the rest.
        const double share = swapped ? p : 1.0 - p;
        IRect first, line, second;
        ISize combined;
        if (mv_.GetSplitDirection() == DataView::SplitVertical) {
            const int a = GPU::roundHalfAway(share * (w_ - 3));
            first = IRect(0, 0, a, h_);
            line = IRect(a, 0, a + 3, h_);
            second = IRect(a + 3, 0, w_, h_);
            combined = ISize(w_ - 3, h_);
        } else {
            // The same split by height. For an odd remainder the half rounds away from zero: a
            // height of 300 leaves 297, and 148.5 becomes 149, with 148 for the second pane.
            const int a = GPU::roundHalfAway(share * (h_ - 3));
            first = IRect(0, 0, w_, a);
            line = IRect(0, a, w_, a + 3);
            second = IRect(0, a + 3, w_, h_);
            combined = ISize(w_, h_ - 3);
        }
        // Unswapped, view 1 is the left or top pane. The array below is indexed by view number,
        // not by position on the screen.
        const int firstIndex = swapped ? 0 : 1;
        const IRect rects[2] = {firstIndex == 0 ? first : second, firstIndex == 1 ? first : second};
        // Both halves get their targets before either rectangle changes, so the resizes below
        // already find targets that fit the new layout. Each target pairs the half's own size with
        // the combined view expressed in that half's coordinates.
        if (type == DataView::SplitDivided)
            for (int i = 0; i < 2; ++i) {
                const ISize size(rects[i].width(), rects[i].height());
                mv_.SetDividedTarget(i, size, mv_.GetCombinedRect(i, size, combined));
            }
        for (int i = 0; i < 2; ++i)
            view(i)->SetViewportRect(rects[i]);
        mv_.SetSplitterRect(line);
    }

private:
    void placeViews(DataView::SplitType type, int index, int source)
    {
        if (type != DataView::SplitSingle) {
            // View 1 is made on the first change to a two-view mode and kept from then on. A test
            // must therefore leave single mode once before it can show a picture in view 1.
            if (!view(1)) {
                auto* slave = new FastViewport();
                slave->setObjectName(QStringLiteral("ImageWindowSlaveViewport"));
                slave->setVisible(index == 1);
                slave->SetBackgroundColor(view(0)->GetBackgroundColor());
                // Hands the view over: the multi-viewport disposes of it when it is replaced.
                mv_.SetViewport(1, slave);
            }
            mv_.SetTabbedIndex(index);
            if (type == DataView::SplitTabs) {
                // The views are synced only if the tab to show is not the one the state comes
                // from. After divided mode the source is view 0, so a return to tab 1 goes through
                // here.
                if (index != source)
                    mv_.SyncViewportTargets(source, index);
                view(index)->setVisible(true);
                view(1 - index)->setVisible(false);
                // Leaves without calling place(); setSplitType does that for tabs after its
                // signals.
                return;
            }
            if (type == DataView::SplitSideBySide) {
                // No single destination is named here. Coming from tab 1 at zoom 3 with a picture
                // half the master's size, the master ends at 1.5.
                mv_.SyncViewportTargets(source, MultiViewport::kNoView);
            } else {
                // Both halves learn the direction of the split before divided mode starts from the
                // source view.
                const int orientation = mv_.GetSplitDirection() == DataView::SplitVertical ? 1 : -1;
                view(0)->SetSplitOrientation(orientation);
                view(1)->SetSplitOrientation(orientation);
                mv_.EnterDivided(source);
            }
            view(0)->setVisible(true);
            view(1)->setVisible(true);
        } else {
            mv_.SetTabbedIndex(0);
            // The source differs from 0 only when tab 1 was showing; view 0 then takes over its
            // point and zoom before it becomes the one visible view.
            if (source != 0)
                mv_.SyncViewportTargets(source, 0);
            view(0)->setVisible(true);
            if (view(1))
                view(1)->setVisible(false);
        }
        place();
    }

    MultiViewport& mv_;
    int w_;
    int h_;
};

// The GPU widget (w × h) sits 20 pixels inside its top-level window.
class MultiViewportTest : public ::testing::Test {
protected:
    // The margin gives the hit tests points that lie inside the window but outside the GPU widget.
    static constexpr int kMargin = 20;
    // Less the 3-pixel line this leaves 400 by 300, so equal panes come out at 200 and 150 whole
    // pixels. A derived fixture can choose another size.
    virtual QSize areaSize() const { return QSize(403, 303); }

    // The window is shown first, then the multi-viewport gets its widget, its master view and a
    // first placement. The signals are connected last, so that nothing from the set-up lands in
    // the event log.
    void SetUp() override
    {
        const QSize area = areaSize();
        window = std::make_unique<GpuTest::GpuWindow>(area);
        window->top()->resize(area + QSize(2 * kMargin, 2 * kMargin));
        gpu = window->gpu();
        gpu->setGeometry(kMargin, kMargin, area.width(), area.height());
        ASSERT_TRUE(window->show());
        mv = std::make_unique<MultiViewport>();
        mv->setObjectName(QStringLiteral("ImageWindowMuliViewport"));
        mv->SetGPUWidget(gpu);
        auto* master = new FastViewport();
        master->setObjectName(QStringLiteral("ImageWindowMasterViewport"));
        master->setVisible(true);
        mv->SetViewport(0, master);
        layout = std::make_unique<LayoutStandIn>(*mv, area.width(), area.height());
        layout->place();
        mv->GetSplitterViewport()->SetBackgroundColor(QColor(60, 60, 60));
        mv->GetSplitterDecoration()->SetShapeColor(1, QColor(230, 230, 230));

        // The log keeps only the names, in order of arrival. Tests clear it right before the
        // request they check.
        QObject::connect(mv.get(), &MultiViewport::SetBaseImage, [this] { events.push_back("base"); });
        QObject::connect(mv.get(), &MultiViewport::ImageZoomed, [this](double) { events.push_back("zoomed"); });
        QObject::connect(mv.get(), &MultiViewport::ViewportMoved, [this](const DPoint&) { events.push_back("moved"); });
        QObject::connect(mv.get(), &MultiViewport::ViewportSized, [this](const ISize&) { events.push_back("sized"); });
    }

    // Takes things down from the user to the used: the views, then the context's cache, then the
    // window, and the pictures last, because the views were connected to them by plain pointers.
    void TearDown() override
    {
        mv.reset();
        // Views can be waiting for a deferred delete, and no event loop runs between here and the
        // end of the window, so they are deleted by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A test may have destroyed the window itself, in which case there is no context left to
        // clean up. Otherwise the cache is cleared while its context is current.
        if (window && window->gpu()->MakeCurrent()) {
            window->gpu()->Context()->monotoneCache.Clear();
            window->gpu()->DoneCurrent();
        }
        window.reset();
        pyramids.clear();
    }

    FastViewport* master() const { return mv->GetViewport(0); }
    FastViewport* slave() const { return mv->GetViewport(1); }

    // Makes a coordinate picture and connects it to the view, which must exist. An earlier picture
    // is not disconnected. With scale 2 a half-size picture names the points of the full-size one,
    // so pixels read from both views compare directly.
    DataPyramid* show(int view, ISize size, int scale = 1)
    {
        pyramids.push_back(coordinateImage(size, scale));
        mv->GetViewport(view)->ConnectDataSource(pyramids.back().get(), DPoint(), 0);
        return pyramids.back().get();
    }

    // Frames until no view waits for a tile or a frame, then the picture.
    QImage settle()
    {
        // Counts frames in a row without pending work. A single quiet frame isn't enough, as a
        // later one may find new tiles to convert, so any busy frame sets the count back to 0 and
        // three in a row are needed.
        int quiet = 0;
        const bool done = GpuTest::pumpUntil(
            [&] {
                // Asks for a frame on each check; otherwise an idle widget might paint nothing and
                // the tiles would not be converted.
                gpu->update();
                bool idle = true;
                for (FastViewport* v : {master(), slave(), mv->GetSplitterViewport()}) {
                    // A hidden view paints nothing and converts no tile.
                    if (!v || !v->IsVisible())
                        continue;
                    // A view is idle when it has no repaint timer running and none of its image
                    // items has invalid tiles left.
                    idle = idle && v->RepaintTimerId() == 0;
                    for (GPU::DrawItemWO* item : v->Items())
                        if (auto* image = dynamic_cast<GPU::VirtualImage*>(item))
                            idle = idle && image->grid().invalidCount() == 0;
                }
                quiet = idle ? quiet + 1 : 0;
                return quiet >= 3;
            },
            20000);
        // ASSERT can't be used in a function that returns a value. After a timeout the test is
        // marked as failed, and the picture is still read back, which helps to see what was
        // missing.
        EXPECT_TRUE(done);
        EXPECT_TRUE(GpuTest::pumpFrames(gpu, 1));
        return GpuTest::readBack(gpu);
    }

    // The middle of a rectangle given in GPU widget coordinates, as a screen point. It needs the
    // widget, so it must be called before the window is destroyed.
    QPoint global(const IRect& viewRect) const
    {
        return gpu->mapToGlobal(QPoint((viewRect.x0 + viewRect.x1) / 2, (viewRect.y0 + viewRect.y1) / 2));
    }

    std::unique_ptr<GpuTest::GpuWindow> window;
    // Belongs to window and is valid only as long as that is.
    GPU::GPUWidget* gpu = nullptr;
    std::unique_ptr<MultiViewport> mv;
    std::unique_ptr<LayoutStandIn> layout;
    // Owns each picture shown, replaced ones included, until the test ends. The vector may grow
    // without moving the pictures, so pointers returned by show() stay valid.
    std::vector<std::unique_ptr<DataPyramid>> pyramids;
    std::vector<std::string> events;
};

// A view area whose fits come out at chosen zooms.
class MultiViewportFitTest : public MultiViewportTest {
protected:
    // Gives round results: a picture 2000 wide fits at 400 / 2000 = 0.2, and a rectangle 300 high
    // at 300 / 300 = 1.
    QSize areaSize() const override { return QSize(400, 300); }
};

} // namespace

// ---------------------------------------------------------------------------
// Set-up

TEST_F(MultiViewportTest, ViewsSplitterAndEffectScheme)
{
    EXPECT_EQ(mv->GetSplitterViewport()->objectName(), QStringLiteral("SplitterLine"));
    EXPECT_TRUE(mv->GetSplitterViewport()->IsHidden());
    GPU::Decoration* line = mv->GetSplitterDecoration();
    EXPECT_EQ(line->defaults().style, 2);
    EXPECT_EQ(line->layer(), 4);
    EXPECT_FALSE(line->flags() & GPU::Decoration::Shown);
    ASSERT_EQ(line->shapeCount(), 1);
    EXPECT_EQ(line->shapeAt(0)->id(), 1);
    EXPECT_TRUE(mv->GetSplitterViewport()->IsConnected(line));

    // The views are numbered 0 and 1; 2 stands for no view wherever an index is returned. Later
    // tests check ActiveIndex() against 2 to show that no view is left active after a request.
    EXPECT_EQ(mv->GetViewport(2), nullptr);
    EXPECT_EQ(mv->IndexOfViewport(master()), 0);
    EXPECT_EQ(mv->IndexOfViewport(nullptr), 2);
    EXPECT_EQ(mv->IndexOfViewport(mv->GetSplitterViewport()), 2);
    EXPECT_EQ(mv->ActiveIndex(), 2);

    // The line runs through the middle pixel of the line view.
    auto across = [&](double from, double to, double along) {
        // The bounds are in the line view's own coordinates, so the narrow axis runs from 0 to 3
        // whatever the place on the screen. The parameter along is a position on that narrow axis,
        // while from and to span the long one.
        const DRect b = line->shapeAt(0)->bounds();
        const bool vertical = mv->GetSplitDirection() == DataView::SplitVertical;
        const double lo = vertical ? b.x0 : b.y0, hi = vertical ? b.x1 : b.y1;
        const double start = vertical ? b.y0 : b.x0, end = vertical ? b.y1 : b.x1;
        return lo <= along && hi >= along && hi - lo <= 3 && start <= from && end >= to;
    };
    layout->setSplitType(DataView::SplitSideBySide, DataView::SplitVertical);
    EXPECT_EQ(mv->GetSplitterViewport()->GetViewportRect(), IRect(200, 0, 203, 303));
    EXPECT_TRUE(across(0, 303, 1));
    layout->setSplitType(DataView::SplitSideBySide, DataView::SplitHorizontal);
    EXPECT_EQ(mv->GetSplitterViewport()->GetViewportRect(), IRect(0, 150, 403, 153));
    EXPECT_TRUE(across(0, 403, 1));

    // The master's background colour goes to the slave; the slave's own
    // changes are not reported.
    std::vector<int> effects;
    QObject::connect(mv.get(), &MultiViewport::EffectSchemeChanged, [&](int e) { effects.push_back(e); });
    master()->SetBackgroundColor(QColor(200, 10, 10));
    EXPECT_EQ(slave()->GetBackgroundColor(), QColor(200, 10, 10));
    master()->SetEffectColor(QColor(0, 0, 255, 128));
    slave()->SetBackgroundColor(QColor(1, 2, 3));
    // The background change gives 0 and the effect colour 3. Neither the copy of the background to
    // the slave nor the slave's own change adds an entry.
    EXPECT_EQ(effects, (std::vector<int>{0, 3}));
    EXPECT_EQ(master()->GetBackgroundColor(), QColor(200, 10, 10));

    // A replaced view goes on the next event-loop turn; its signals no
    // longer reach the multi-viewport.
    QPointer<FastViewport> old = slave();
    auto* fresh = new FastViewport();
    mv->SetViewport(1, fresh);
    EXPECT_EQ(slave(), fresh);
    // The old view is detached from the widget at once, though the object itself lives on until
    // the deferred delete is processed below.
    EXPECT_EQ(old->GetGPUWidget(), nullptr);
    events.clear();
    emit old->ImageZoomed(3.0);
    EXPECT_TRUE(events.empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    // A view serves in one place only.
    mv->SetViewport(1, master());
    EXPECT_EQ(slave(), fresh);

    // Only an image window has a deferred update to restart.
    mv->EmitDefferedUpdate(true);
    mv->EmitDefferedUpdate(false);
}

// ---------------------------------------------------------------------------
// Divided mode: one continuous picture across the line

TEST_F(MultiViewportTest, DividedPictureIsContinuous)
{
    // The detour through tabs creates view 1, which has to exist before it can be given a picture.
    show(0, ISize(1000, 800));
    layout->setSplitType(DataView::SplitTabs, DataView::SplitVertical);
    show(1, ISize(1000, 800));
    layout->setSplitType(DataView::SplitSingle, DataView::SplitVertical);
    const int w = areaSize().width();
    const int h = areaSize().height();
    const DPoint pivot(500, 400);

    struct Case {
        DataView::SplitDirection direction;
        bool swapped;
        double zoom;
    };
    const Case cases[] = {
        {DataView::SplitVertical, false, 1.0},   {DataView::SplitVertical, false, 2.0},
        {DataView::SplitVertical, true, 1.0},    {DataView::SplitVertical, true, 2.0},
        {DataView::SplitHorizontal, false, 1.0}, {DataView::SplitHorizontal, false, 2.0},
        {DataView::SplitHorizontal, true, 1.0},  {DataView::SplitHorizontal, true, 2.0},
    };
    for (const Case& c : cases) {
        const bool vertical = c.direction == DataView::SplitVertical;
        SCOPED_TRACE(std::string(vertical ? "vertical" : "horizontal") + (c.swapped ? " swapped" : "") + " zoom " +
                     std::to_string(c.zoom));
        // Each case passes through single mode, so divided mode is properly left and then entered
        // anew with the case's direction and swap.
        layout->setSplitType(DataView::SplitSingle, c.direction);
        mv->SetSplitSwapped(c.swapped);
        layout->setSplitType(DataView::SplitDivided, c.direction);
        mv->SetImagePivotZoom(pivot, c.zoom, false);
        EXPECT_DPOINT(mv->GetImagePivot(), pivot, 1e-9);
        EXPECT_DOUBLE_EQ(mv->GetImageZoom(), c.zoom);

        // The combined view is the area less the line; its centre shows the
        // pivot, in both halves' terms.
        const ISize combined = vertical ? ISize(w - 3, h) : ISize(w, h - 3);
        EXPECT_EQ(mv->GetViewportSize(), combined);
        const DPoint centre(combined.width / 2.0, combined.height / 2.0);
        EXPECT_DPOINT(mv->MapImageToViewport(pivot, false), centre, 0.5);
        EXPECT_DPOINT(mv->MapViewportToImage(centre, false), pivot, 0.5 / c.zoom);
        // Own coordinates are the master's while the pointer's view (the tab
        // index) is the master; otherwise combined ones.
        const IRect masterCombined = mv->GetCombinedRect(0, master()->GetViewportSize(), combined);
        const DPoint own(centre.x + masterCombined.x0, centre.y + masterCombined.y0);
        EXPECT_DPOINT(mv->MapImageToViewport(pivot, true), own, 0.5);
        EXPECT_DPOINT(mv->MapViewportToImage(own, true), pivot, 0.5 / c.zoom);
        mv->SetTabbedIndex(1);
        EXPECT_DPOINT(mv->MapImageToViewport(pivot, true), centre, 0.5);
        mv->SetTabbedIndex(0);
        const DRect visible = mv->GetVisibleImageRect(false);
        // At zoom 2 a combined width of 400 shows 200 image points, from 500 - 100 = 400 on. The
        // start has a tolerance of one point because the view's offset is rounded to whole screen
        // pixels.
        EXPECT_NEAR(visible.width(), combined.width / c.zoom, 1e-9);
        EXPECT_NEAR(visible.x0, pivot.x - combined.width / 2.0 / c.zoom, 1.0);

        const QImage picture = settle();
        const IRect line = mv->GetSplitterViewport()->GetViewportRect();
        // Screen pixel q along an axis shows the image point its centre
        // maps to from the combined view's edge.
        auto expected = [&](int q, double p, int extent) {
            // The edge is the zoomed picture's pixel at the combined view's start, rounded to a
            // whole one. At zoom 2 with 400 across and pivot 500 it is 1000 - 200 = 800, so pixel
            // 0 shows floor(800.5 / 2) = 400. With 303 down and pivot 400 it is 648.5, rounded to
            // 649, and pixel 0 shows 324.
            const double edge = GPU::roundHalfAwayWhole(p * c.zoom - extent / 2.0);
            return int(std::floor((q + 0.5 + edge) / c.zoom));
        };
        int wrong = 0;
        // Stops after five wrong pixels, since a shifted half would otherwise report tens of
        // thousands.
        for (int y = 0; y < h && wrong < 5; ++y)
            for (int x = 0; x < w && wrong < 5; ++x) {
                // The line's pixels are skipped but not taken out of the count: x and y stay plain
                // screen positions beyond it. The line thus covers three pixels of the picture and
                // doesn't push the second half aside.
                if (x >= line.x0 && x < line.x1 && y >= line.y0 && y < line.y1)
                    continue;
                const QPoint got = decode(picture.pixel(x, y));
                const QPoint want(expected(x, pivot.x, combined.width), expected(y, pivot.y, combined.height));
                if (got != want) {
                    ++wrong;
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") shows (" << got.x() << ", " << got.y()
                                  << "), want (" << want.x() << ", " << want.y() << ")";
                }
            }
        EXPECT_EQ(wrong, 0);
        // Pixels d apart show points d / zoom apart, within one half and
        // across the line alike.
        auto at = [&](int q) {
            // Reads the coordinate along the split axis, halfway down or across the other one.
            const QPoint p = vertical ? decode(picture.pixel(q, h / 2)) : decode(picture.pixel(w / 2, q));
            return vertical ? p.x() : p.y();
        };
        const int a = vertical ? line.x0 : line.y0;
        // Pixels 199 and 203 lie on either side of the line. At zoom 2 they show 499 and 501, 4 /
        // 2 = 2 apart. The distances 4 and 8 are multiples of both zooms, so rounding down can't
        // change the differences.
        EXPECT_EQ(at(a + 3) - at(a - 1), int(4 / c.zoom));
        EXPECT_EQ(at(a - 1) - at(a - 9), int(8 / c.zoom));
        EXPECT_EQ(at(a + 11) - at(a + 3), int(8 / c.zoom));
        // The line itself shows no picture.
        EXPECT_EQ(QColor(picture.pixel(vertical ? a : w / 2, vertical ? h / 2 : a)), QColor(60, 60, 60));
        if (c.zoom == 2.0 && !c.swapped)
            GpuTest::writeScreenshot(picture, vertical ? QStringLiteral("multiviewport_divided_vertical")
                                                       : QStringLiteral("multiviewport_divided_horizontal"));
    }
    EXPECT_EQ(mv->ActiveIndex(), 2);
}

TEST_F(MultiViewportTest, DividedPivotIsClampedAndSmallPicturesCentred)
{
    show(0, ISize(1000, 800));
    layout->setSplitType(DataView::SplitTabs, DataView::SplitVertical);
    // The view with an image: the tab's own, in tabs mode no other.
    EXPECT_EQ(mv->GetImageViewportIndex(), 0);
    mv->SetTabbedIndex(1);
    EXPECT_EQ(mv->GetImageViewportIndex(), 2);
    EXPECT_FALSE(mv->HasImage());
    // Set on the multi-viewport alone, without placing any view, to see only the rule for the
    // index: side by side it finds the master's picture although index 1 is current. Mode and
    // index are put back before the layout, which reads the old mode, is used again.
    mv->SetSplitType(DataView::SplitSideBySide);
    EXPECT_EQ(mv->GetImageViewportIndex(), 0);
    mv->SetSplitType(DataView::SplitTabs);
    mv->SetTabbedIndex(0);
    show(1, ISize(1000, 800));
    layout->setSplitType(DataView::SplitDivided, DataView::SplitVertical);
    // Half the combined view (400 × 303) on each side of the pivot stays
    // inside the picture.
    mv->SetImagePivotZoom(DPoint(5000, -300), 1.0, false);
    // Half of 400 × 303 is 200 × 151.5, so in a picture of 1000 × 800 the pivot may run from 200
    // to 800 and from 151.5 to 648.5. Here x 5000 falls back to 800 and y -300 rises to 151.5.
    EXPECT_DPOINT(mv->GetImagePivot(), DPoint(800, 151.5), 1e-9);
    EXPECT_DPOINT(mv->GetSharedPivot(), DPoint(800, 151.5), 1e-9);
    mv->SetImagePivot(DPoint(-10, 5000));
    EXPECT_DPOINT(mv->GetImagePivot(), DPoint(200, 648.5), 1e-9);
    // Requests no view can take change nothing (the clamp divides by the
    // zoom); with the range test a zero zoom is the smallest.
    const double nan = std::nan("");
    for (const DPoint& scale : {DPoint(0, 0), DPoint(-2, -2), DPoint(nan, nan), DPoint(INFINITY, INFINITY)}) {
        mv->SetImagePivotScale(DPoint(500, 400), scale, false);
        EXPECT_DPOINT(mv->GetImagePivot(), DPoint(200, 648.5), 1e-9);
        EXPECT_DOUBLE_EQ(mv->GetImageZoom(), 1.0);
    }
    mv->SetImagePivot(DPoint(nan, 3));
    EXPECT_DPOINT(mv->GetImagePivot(), DPoint(200, 648.5), 1e-9);
    mv->SetImageZoom(0.0, true);
    EXPECT_DOUBLE_EQ(mv->GetImageZoom(), 0.01);
    // Leaves the smallest zoom, at which the whole picture fits the view, for zoom 1 with the
    // pivot clamped to (200, 648.5) again. The first screen pixel then shows x 200 - 200 = 0 and y
    // 648.5 - 151.5 = 497.
    mv->SetImagePivotZoom(DPoint(-10, 5000), 1.0, false);
    QImage picture = settle();
    EXPECT_EQ(decode(picture.pixel(0, 0)), QPoint(0, 497));

    // At 0.25 the picture (250 × 200) is smaller than the combined view:
    // centred on it, whatever pivot is asked for. (Smaller levels average
    // the coordinates, so only the picture's extent is checked.)
    mv->SetImagePivotZoom(DPoint(0, 0), 0.25, false);
    EXPECT_DPOINT(mv->GetImagePivot(), DPoint(500, 400), 1e-9);
    EXPECT_DOUBLE_EQ(mv->GetImageZoom(), 0.25);
    mv->SetImagePivot(DPoint(900, 10));
    EXPECT_DPOINT(mv->GetImagePivot(), DPoint(500, 400), 1e-9);
    picture = settle();
    GpuTest::writeScreenshot(picture, QStringLiteral("multiviewport_divided_small_picture"));
    // The combined centre (200) shows x 500: the picture runs from x 75 to
    // 325 on the screen, in a one-pixel frame.
    EXPECT_EQ(QColor(picture.pixel(73, 150)), master()->GetBackgroundColor());
    EXPECT_NE(QColor(picture.pixel(76, 150)), master()->GetBackgroundColor());
    EXPECT_NE(QColor(picture.pixel(323, 150)), master()->GetBackgroundColor());
    EXPECT_EQ(QColor(picture.pixel(326, 150)), master()->GetBackgroundColor());
    // The line view: its background, and the line through its middle pixel.
    EXPECT_EQ(QColor(picture.pixel(200, 20)), QColor(60, 60, 60));
    EXPECT_EQ(QColor(picture.pixel(201, 20)), QColor(230, 230, 230));
    EXPECT_EQ(QColor(picture.pixel(202, 280)), QColor(60, 60, 60));
}

TEST_F(MultiViewportTest, DividedFollowsNewImages)
{
    show(0, ISize(1000, 800));
    layout->setSplitType(DataView::SplitTabs, DataView::SplitVertical);
    DataPyramid* slaveImage = show(1, ISize(1000, 800));
    layout->setSplitType(DataView::SplitDivided, DataView::SplitVertical);
    mv->SetImagePivotZoom(DPoint(790, 500), 1.0, false);
    // Counts what the two views send themselves. The multi-viewport must pass on as many as they
    // send, no fewer and no more; how many that is stays open, apart from at least one.
    int viewSignals = 0;
    for (FastViewport* v : {master(), slave()})
        QObject::connect(v, &FastViewport::SetBaseImage, [&] { ++viewSignals; });

    // A smaller master picture: the shared pivot is clamped to it and the
    // slave shows the same point at the combined centre.
    events.clear();
    // The new picture is connected before the old one is disconnected, so the view is never
    // without an image during the exchange.
    DataPyramid* old = master()->Items().front()->source();
    pyramids.push_back(coordinateImage(ISize(500, 400)));
    master()->ConnectDataSource(pyramids.back().get(), DPoint(), 0);
    master()->DisconnectDataSource(old);
    // Zoom 1 stays, and in a picture of 500 × 400 the pivot can reach at most 500 - 200 = 300 and
    // 400 - 151.5 = 248.5, so the old (790, 500) is pulled back to that corner.
    EXPECT_DPOINT(mv->GetImagePivot(), DPoint(300, 248.5), 1e-9);
    // The combined centre in the slave's own coordinates. It may lie outside the slave's pane, but
    // the mapping to the image holds there too.
    const IRect slaveCombined = mv->GetCombinedRect(1, slave()->GetViewportSize(), mv->GetViewportSize());
    const DPoint slaveCentre((slaveCombined.x0 + slaveCombined.x1) / 2.0, (slaveCombined.y0 + slaveCombined.y1) / 2.0);
    // The slave's picture is twice the master's.
    EXPECT_DPOINT(slave()->MapViewportToImage(slaveCentre, nullptr), DPoint(600, 497), 1.0);
    EXPECT_NEAR(slave()->GetImageZoom(), 0.5, 1e-9);
    EXPECT_EQ(std::count(events.begin(), events.end(), "base"), viewSignals);
    EXPECT_GE(viewSignals, 1);

    // A new slave picture (half the master's size) is synced from the master.
    events.clear();
    viewSignals = 0;
    pyramids.push_back(coordinateImage(ISize(250, 200)));
    slave()->ConnectDataSource(pyramids.back().get(), DPoint(), 0);
    slave()->DisconnectDataSource(slaveImage);
    // The new slave picture has half the master's width, so it needs twice the zoom for the same
    // size on the screen, and the shared point (300, 248.5) becomes (150, 124.25).
    EXPECT_NEAR(slave()->GetImageZoom(), 2.0, 1e-9);
    EXPECT_DPOINT(slave()->MapViewportToImage(slaveCentre, nullptr), DPoint(150, 124.25), 0.5);
    EXPECT_DPOINT(mv->GetImagePivot(), DPoint(300, 248.5), 1e-9);
    EXPECT_EQ(std::count(events.begin(), events.end(), "base"), viewSignals);
    EXPECT_GE(viewSignals, 1);
    EXPECT_EQ(mv->ActiveIndex(), 2);
}

// ---------------------------------------------------------------------------
// Tabs and side by side: the same point at the same on-screen size

TEST_F(MultiViewportTest, TabsActOnTheShownViewAndTheOtherFollows)
{
    show(0, ISize(800, 600));
    layout->setSplitType(DataView::SplitTabs, DataView::SplitVertical);
    // Half the size but with scale 2, so that both pictures name the same points in the master's
    // coordinates.
    show(1, ISize(400, 300), 2);
    layout->switchTab(1);
    EXPECT_EQ(mv->GetCurrentIndex(), 1);
    EXPECT_EQ(mv->GetTabbedViewport(), slave());

    mv->SetImagePivotZoom(DPoint(150, 100), 2.0);
    EXPECT_DOUBLE_EQ(slave()->GetImageZoom(), 2.0);
    EXPECT_DOUBLE_EQ(mv->GetImageZoom(), 2.0);
    // Compared with the slave's actual pivot and not with (150, 100), because the view rounds its
    // offset and the pivot may shift by a fraction.
    EXPECT_DPOINT(mv->GetImagePivot(), slave()->GetImagePivot(), 0.0);
    QImage picture = settle();
    const QPoint slaveCentre = decode(picture.pixel(201, 151));
    layout->switchTab(0);
    EXPECT_DOUBLE_EQ(master()->GetImageZoom(), 1.0);
    EXPECT_DPOINT(master()->GetImagePivot(), DPoint(slave()->GetImagePivot().x * 2, slave()->GetImagePivot().y * 2),
                  1e-9);
    picture = settle();
    const QPoint masterCentre = decode(picture.pixel(201, 151));
    // A slave pixel stands for two master points in each direction, so the two readings can differ
    // by a point or so per axis.
    EXPECT_LE((slaveCentre - masterCentre).manhattanLength(), 2);

    // A fit on the slave's tab: the slave's zoom stays twice the master's.
    layout->switchTab(1);
    mv->Fit2Viewport();
    // The width decides: 403 / 400 = 1.0075 is less than 303 / 300 = 1.01. The master's picture is
    // twice as wide and so gets half of it, 0.50375.
    EXPECT_DOUBLE_EQ(slave()->GetImageZoom(), 1.0075);
    layout->switchTab(0);
    EXPECT_DOUBLE_EQ(master()->GetImageZoom(), 0.50375);
    EXPECT_DPOINT(master()->GetImagePivot(), DPoint(slave()->GetImagePivot().x * 2, slave()->GetImagePivot().y * 2),
                  1e-9);
    EXPECT_EQ(mv->ActiveIndex(), 2);
}

TEST_F(MultiViewportTest, TabsDividedTabsKeepsPointAndSize)
{
    show(0, ISize(800, 600));
    layout->setSplitType(DataView::SplitTabs, DataView::SplitVertical);
    show(1, ISize(400, 300), 2);

    // From the master's tab. (Pivots on whole screen pixels: the view's
    // offsets are rounded, and each placement may move the picture by up to
    // one screen pixel.)
    const DPoint p0(420.75, 333.75);
    // At zoom 2 the view's left edge falls on 841.5 - 201.5 = 640 and its top on 667.5 - 151.5 =
    // 516, both whole, so nothing is rounded and the pivot comes back exactly.
    mv->SetImagePivotZoom(p0, 2.0);
    EXPECT_DPOINT(mv->GetImagePivot(), p0, 1e-9);
    layout->setSplitType(DataView::SplitDivided, DataView::SplitVertical);
    EXPECT_DPOINT(mv->GetImagePivot(), p0, 1e-9);
    EXPECT_DOUBLE_EQ(mv->GetImageZoom(), 2.0);
    EXPECT_DOUBLE_EQ(slave()->GetImageZoom(), 4.0);
    const QImage picture = settle();
    // The combined view is 400 wide, so the edge is now 841.5 - 200 = 641.5, rounded to 642. Pixel
    // 205 shows floor((205.5 + 642) / 2) = 423, and row 151 shows floor((151.5 + 516) / 2) = 333.
    EXPECT_EQ(decode(picture.pixel(205, 151)), QPoint(423, 333));
    layout->setSplitType(DataView::SplitTabs, DataView::SplitVertical);
    // One screen pixel at zoom 2 is half an image point, the most the placement may shift the
    // pivot.
    EXPECT_DPOINT(mv->GetImagePivot(), p0, 0.5 + 1e-9);
    EXPECT_DOUBLE_EQ(mv->GetImageZoom(), 2.0);

    // From the slave's tab, whose picture is half the size.
    layout->switchTab(1);
    // Chosen like p0: 150.125 × 4 - 201.5 = 399 and 120.125 × 4 - 151.5 = 329 are whole pixels.
    const DPoint p1(150.125, 120.125);
    mv->SetImagePivotZoom(p1, 4.0);
    EXPECT_DPOINT(mv->GetImagePivot(), p1, 1e-9);
    layout->setSplitType(DataView::SplitDivided, DataView::SplitVertical);
    // In divided mode the pivot and zoom are given in the master's terms, so the slave's point
    // doubles and its zoom of 4 halves.
    EXPECT_DPOINT(mv->GetImagePivot(), DPoint(p1.x * 2, p1.y * 2), 1e-9);
    EXPECT_DOUBLE_EQ(mv->GetImageZoom(), 2.0);
    EXPECT_DOUBLE_EQ(master()->GetImageZoom(), 2.0);
    layout->setSplitType(DataView::SplitTabs, DataView::SplitVertical);
    // The layout remembered tab 1 through divided mode. The state comes back from view 0 and is
    // synced to the slave, which therefore has its own pivot and zoom 4 again.
    EXPECT_EQ(mv->GetTabbedViewport(), slave());
    EXPECT_DPOINT(mv->GetImagePivot(), p1, 0.25 + 1e-9);
    EXPECT_DOUBLE_EQ(mv->GetImageZoom(), 4.0);
}

TEST_F(MultiViewportTest, SideBySideSyncsFromTheSourceView)
{
    show(0, ISize(800, 600));
    layout->setSplitType(DataView::SplitTabs, DataView::SplitVertical);
    show(1, ISize(400, 300), 2);
    layout->switchTab(1);
    mv->SetImagePivotZoom(DPoint(150, 120), 3.0);
    layout->setSplitType(DataView::SplitSideBySide, DataView::SplitVertical);
    EXPECT_DOUBLE_EQ(slave()->GetImageZoom(), 3.0);
    EXPECT_DOUBLE_EQ(master()->GetImageZoom(), 1.5);
    // Each view rounds its own offset: a screen pixel apart at most.
    EXPECT_DPOINT(master()->GetImagePivot(), DPoint(slave()->GetImagePivot().x * 2, slave()->GetImagePivot().y * 2),
                  1.0 / 1.5);
    // Both views show the same point at their centres.
    const QImage picture = settle();
    GpuTest::writeScreenshot(picture, QStringLiteral("multiviewport_side_by_side"));
    const IRect m = master()->GetViewportRect();
    const IRect s = slave()->GetViewportRect();
    const QPoint atMaster = decode(picture.pixel((m.x0 + m.x1) / 2, (m.y0 + m.y1) / 2));
    const QPoint atSlave = decode(picture.pixel((s.x0 + s.x1) / 2, (s.y0 + s.y1) / 2));
    EXPECT_LE((atMaster - atSlave).manhattanLength(), 4);

    // A request moves the master; the slave follows at once.
    mv->SetImagePivotZoom(DPoint(500, 400), 1.0);
    EXPECT_DOUBLE_EQ(slave()->GetImageZoom(), 2.0);
    // At the slave's zoom of 2, rounding the offset to a whole screen pixel moves the pivot by up
    // to 0.25 image points.
    EXPECT_DPOINT(slave()->GetImagePivot(), DPoint(master()->GetImagePivot().x / 2, master()->GetImagePivot().y / 2),
                  0.25 + 1e-9);
}

// ---------------------------------------------------------------------------
// Fits

TEST_F(MultiViewportFitTest, FitRectangles)
{
    show(0, ISize(2000, 1024));
    const DPoint startPivot(1000, 512);
    struct Case {
        const char* name;
        IRect rect;
        // Whether the range test is asked for. With it the zoom is rounded to three decimals and
        // kept between 0.01 and 64; without it the zoom is cut to six decimals and has no lower
        // limit of 0.01.
        bool test;
        double zoom; // 0: unchanged
    };
    // The smaller of width and height ratio wins, and a side of zero is left out. For 3240 × 100
    // in 400 × 300 the ratios are 0.1234567... and 3, giving 0.123 with the test and 0.123456
    // without. For 100000 × 10 the ratio 0.004 is raised to 0.01 only with the test, and 2 × 2
    // asks for 150 and gets 64.
    const Case cases[] = {
        {"zero width fits by the height", IRect(100, 100, 100, 400), true, 1.0},
        {"zero height fits by the width", IRect(100, 100, 900, 100), false, 0.5},
        {"both zero", IRect(50, 50, 50, 50), true, 0.0},
        {"negative width", IRect(300, 0, 100, 100), true, 0.0},
        {"negative height", IRect(0, 300, 100, 100), false, 0.0},
        {"three decimals with the range test", IRect(0, 0, 3240, 100), true, 0.123},
        {"six decimals cut without it", IRect(0, 0, 3240, 100), false, 0.123456},
        {"below the range", IRect(0, 0, 100000, 10), true, 0.01},
        {"below the range without the test", IRect(0, 0, 100000, 10), false, 0.004},
        {"above the range", IRect(10, 10, 12, 12), true, 64.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // None of the cases results in 1.7, so a zoom still at 1.7 afterwards shows that the
        // request was ignored. The pivot and the empty log confirm it.
        mv->SetImagePivotZoom(startPivot, 1.7, false);
        const DPoint before = mv->GetImagePivot();
        events.clear();
        mv->FitRect2Viewport(c.rect, c.test);
        if (c.zoom == 0.0) {
            EXPECT_DOUBLE_EQ(mv->GetImageZoom(), 1.7);
            EXPECT_DPOINT(mv->GetImagePivot(), before, 0.0);
            EXPECT_TRUE(events.empty());
        } else {
            EXPECT_DOUBLE_EQ(mv->GetImageZoom(), c.zoom);
        }
    }

    // A view without width has no zoom that fits anything.
    mv->SetImagePivotZoom(startPivot, 1.7, false);
    // Set on the view directly, past the layout, which would never make a pane this narrow.
    master()->SetViewportRect(IRect(0, 0, 0, 300));
    for (bool test : {true, false}) {
        mv->FitRect2Viewport(IRect(0, 0, 100, 100), test);
        mv->FitWidth2Viewport(test);
        mv->Fit2Viewport(test);
        EXPECT_DOUBLE_EQ(mv->GetImageZoom(), 1.7);
    }
    master()->SetViewportRect(IRect(0, 0, 400, 300));

    // The filled fit uses no range test whatever it is asked: 300 / 1024.
    mv->Reset();
    EXPECT_DOUBLE_EQ(mv->GetImageZoom(), 1.0);
    EXPECT_DPOINT(mv->GetImagePivot(), startPivot, 1e-9);
    mv->FitFilled2Viewport(true);
    const double withTest = mv->GetImageZoom();
    const DPoint pivotWithTest = mv->GetImagePivot();
    mv->Reset();
    mv->FitFilled2Viewport(false);
    // Filling takes the larger ratio: 300 / 1024 = 0.29296875 against 400 / 2000 = 0.2. Six
    // decimals are cut, not rounded, which would give 0.292969.
    EXPECT_DOUBLE_EQ(withTest, 0.292968);
    EXPECT_DOUBLE_EQ(mv->GetImageZoom(), withTest);
    EXPECT_DPOINT(mv->GetImagePivot(), pivotWithTest, 0.0);

    mv->FitWidth2Viewport(true);
    EXPECT_DOUBLE_EQ(mv->GetImageZoom(), 0.2);
    mv->Fit2Viewport(false);
    // Fitting the whole picture takes the smaller ratio, here the width's, so the result equals
    // the fit by width.
    EXPECT_DOUBLE_EQ(mv->GetImageZoom(), 0.2);
    mv->FitHeight2Viewport(true);
    // The same ratio as in the filled fit, 0.29296875, but with the range test it is rounded to
    // three decimals, up to 0.293.
    EXPECT_DOUBLE_EQ(mv->GetImageZoom(), 0.293);
}

TEST_F(MultiViewportFitTest, DividedFitUsesTheCombinedView)
{
    show(0, ISize(2000, 1024));
    layout->setSplitType(DataView::SplitDivided, DataView::SplitHorizontal);
    EXPECT_EQ(mv->GetViewportSize(), ISize(400, 297));
    mv->Fit2Viewport(true);
    // The combined ratios are 400 / 2000 = 0.2 and 297 / 1024 = 0.29, so the width decides. A fit
    // to one half, only 148 or 149 high, would come out near 0.145.
    EXPECT_DOUBLE_EQ(mv->GetImageZoom(), 0.2);
    EXPECT_DPOINT(mv->GetImagePivot(), DPoint(1000, 512), 1e-9);
}

// ---------------------------------------------------------------------------
// Signals: one per request, no echoes

TEST_F(MultiViewportTest, OneSignalPerRequestAndNoEchoes)
{
    show(0, ISize(1000, 800));
    layout->setSplitType(DataView::SplitTabs, DataView::SplitVertical);
    show(1, ISize(500, 400), 2);
    for (DataView::SplitType type : {DataView::SplitDivided, DataView::SplitSideBySide}) {
        SCOPED_TRACE(int(type));
        // Going through single mode makes each type start from the same state.
        layout->setSplitType(DataView::SplitSingle, DataView::SplitVertical);
        layout->setSplitType(type, DataView::SplitVertical);
        mv->SetImagePivotZoom(DPoint(500, 400), 1.0);

        events.clear();
        mv->SetImagePivotZoom(DPoint(480, 390), 2.0);
        // Pivot and zoom both change, but one request gives one signal, and the zoom's stands for
        // both. The slave's following move adds nothing.
        EXPECT_EQ(events, std::vector<std::string>{"zoomed"});
        EXPECT_DOUBLE_EQ(slave()->GetImageZoom(), 4.0);

        events.clear();
        mv->SetImagePivot(DPoint(470, 380));
        EXPECT_EQ(events, std::vector<std::string>{"moved"});

        // A slave resize brings the master in line; the master's own move
        // is dropped, so only the resize is reported.
        mv->BeginUpdate();
        // Moves the master alone while nothing follows, so the two views are out of step on
        // purpose. The resize of the slave below has to bring the master back.
        master()->ApplyImagePivot(DPoint(300, 300), true);
        mv->EndUpdate();
        const DPoint stray = master()->GetImagePivot();
        events.clear();
        IRect r = slave()->GetViewportRect();
        r.x1 -= 2;
        slave()->SetViewportRect(r);
        EXPECT_EQ(events, std::vector<std::string>{"sized"});
        EXPECT_FALSE(master()->GetImagePivot().nearlyEquals(stray));
        EXPECT_EQ(mv->ActiveIndex(), 2);
        r.x1 += 2;
        slave()->SetViewportRect(r);

        // With the update counter raised nothing passes and nothing follows.
        mv->BeginUpdate();
        events.clear();
        mv->SetImageZoom(3.0);
        EXPECT_TRUE(events.empty());
        EXPECT_DOUBLE_EQ(master()->GetImageZoom(), 3.0);
        // Still the 4.0 that belongs to the master's earlier zoom of 2; in step it would be 6.
        EXPECT_DOUBLE_EQ(slave()->GetImageZoom(), 4.0);
        mv->EndUpdate();
    }
    // In tabs mode the shown view's signals pass straight on, in order.
    layout->setSplitType(DataView::SplitTabs, DataView::SplitVertical);
    events.clear();
    mv->SetImagePivotZoom(DPoint(400, 300), 1.5);
    mv->SetImagePivot(DPoint(420, 300));
    EXPECT_EQ(events, (std::vector<std::string>{"zoomed", "moved"}));
}

// ---------------------------------------------------------------------------
// Hit testing

TEST_F(MultiViewportTest, ViewportAtAGlobalPoint)
{
    show(0, ISize(1000, 800));
    layout->setSplitType(DataView::SplitDivided, DataView::SplitVertical);
    settle();
    const IRect line = mv->GetSplitterViewport()->GetViewportRect();
    // Only the master has a picture, yet the slave's pane is found too: a view needs to be
    // visible, not filled. The second argument decides whether the line view counts as a hit.
    EXPECT_EQ(mv->ViewportAt(global(master()->GetViewportRect()), false), master());
    EXPECT_EQ(mv->ViewportAt(global(slave()->GetViewportRect()), true), slave());
    EXPECT_EQ(mv->ViewportAt(global(line), false), nullptr);
    EXPECT_EQ(mv->ViewportAt(global(line), true), mv->GetSplitterViewport());
    // Inside the window, beside the GPU widget.
    EXPECT_EQ(mv->ViewportAt(gpu->mapToGlobal(QPoint(-5, 100)), true), nullptr);
    EXPECT_EQ(mv->ViewportAt(gpu->mapToGlobal(QPoint(areaSize().width() + 5, 100)), true), nullptr);

    // A hidden view is not found.
    layout->setSplitType(DataView::SplitTabs, DataView::SplitVertical);
    settle();
    EXPECT_EQ(mv->ViewportAt(global(master()->GetViewportRect()), true), master());
    // Both tabs cover the same area, so the same screen point now belongs to the slave.
    layout->switchTab(1);
    EXPECT_EQ(mv->ViewportAt(global(master()->GetViewportRect()), true), slave());
}

// ---------------------------------------------------------------------------
// The GPU widget dies first

TEST_F(MultiViewportTest, WidgetDestroyedFirst)
{
    show(0, ISize(1000, 800));
    layout->setSplitType(DataView::SplitTabs, DataView::SplitVertical);
    show(1, ISize(1000, 800));
    layout->setSplitType(DataView::SplitDivided, DataView::SplitVertical);
    mv->SetImagePivotZoom(DPoint(500, 400), 2.0);
    // Worked out beforehand, as the mapping to the screen needs the widget that the next line
    // destroys.
    const QPoint inside = global(master()->GetViewportRect());
    window.reset();

    EXPECT_EQ(mv->GetGPUWidget(), nullptr);
    for (FastViewport* v : {master(), slave(), mv->GetSplitterViewport()})
        EXPECT_EQ(v->GetGPUWidget(), nullptr);
    // Without a widget the getters fall back to neutral values, a zero pivot and sizes but a zoom
    // and scale of 1, even though the views still exist and had pictures.
    EXPECT_EQ(mv->GetImagePivot(), DPoint(0, 0));
    EXPECT_EQ(mv->GetImageScale(), DPoint(1, 1));
    EXPECT_EQ(mv->GetImageZoom(), 1.0);
    EXPECT_EQ(mv->GetViewportSize(), ISize(0, 0));
    EXPECT_EQ(mv->GetBaseImageSize(), ISize(0, 0));
    EXPECT_TRUE(mv->GetImageRect().isEmpty());
    EXPECT_TRUE(mv->GetVisibleImageRect(true).isEmpty());
    EXPECT_EQ(mv->GetZoomedImageSize(), DPoint(0, 0));
    EXPECT_FALSE(mv->HasImage());
    EXPECT_EQ(mv->MapImageToViewport(DPoint(5, 5), false), DPoint(0, 0));
    EXPECT_TRUE(mv->MapViewportRectToImage(DRect(0, 0, 10, 10), true).isEmpty());
    EXPECT_EQ(mv->ViewportAt(inside, true), nullptr);

    // None of the calls from here on has a widget to work on. They are made to show that each
    // returns, whether it is a request, a step of the mode change or a signal sent by a view.
    mv->SetImageZoom(3.0);
    mv->SetImagePivot(DPoint(1, 1));
    mv->Reset();
    mv->Fit2Viewport(true);
    mv->FitFilled2Viewport();
    mv->FitRect2Viewport(IRect(0, 0, 10, 10));
    mv->Repaint(5);
    mv->EmitDefferedUpdate(true);
    mv->SetMouseTracking(true);
    mv->EnterDivided(1);
    mv->SetDividedTarget(0, ISize(100, 100), IRect(0, 0, 100, 100));
    mv->SyncViewportTargets(0, 2);
    mv->LeaveDivided();
    mv->ApplyPendingTargets();
    mv->EmitViewportMoved();
    emit master()->ImageZoomed(2.0);
    emit slave()->ViewportSized(ISize(10, 10));
    EXPECT_EQ(mv->ActiveIndex(), 2);
    // Destroyed here, after its widget, the reverse of the usual order. TearDown then finds
    // neither the multi-viewport nor the window and only clears the pictures.
    mv.reset();
}
