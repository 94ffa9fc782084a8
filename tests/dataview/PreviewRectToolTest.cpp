// The preview box tool on a shown image window in tabs mode, its slave view
// showing a grey picture, with a navigator beside it, under Xvfb: the frame
// and navigator decorations, the brackets, drags kept inside the image,
// double-click centring, what is reported and when, activation, auto-scroll
// with the real pointer, and the picture read back.

#include "ViewToolFixture.h"

#include "dataview/Navigator.h"
#include "dataview/PreviewRectTool.h"
#include "datastorage/PixelPlane.h"
#include "gpu/DecoShape.h"
#include "gpu/ShapeImage.h"
#include "gpu/VirtualImage.h"
#include "support/LogCapture.h"

#include <QPainter>
#include <QSignalSpy>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace Vorla;
using Vorla::DataStorage::PixelPlane;
using Vorla::DataView::Navigator;
using Vorla::DataView::PreviewRectTool;
using Vorla::GPU::Decoration;
using Vorla::GPU::DPoint;
using Vorla::GPU::FastViewport;
using Vorla::DataView::AbstractTool;
using Vorla::DataView::ImageWindow;

namespace {

constexpr uint32_t RGB = (1u << DataStorage::ChannelId_Red) | (1u << DataStorage::ChannelId_Green) |
                         (1u << DataStorage::ChannelId_Blue);
// The preview picture's colour, far from the grey of the image.
const uint8_t Green[3] = {40, 200, 70};

PixelPlane previewPlane(ISize size)
{
    PixelPlane p(RGB, DataStorage::ChannelType_UInt8, size, CMM::cProfile::ptr_t());
    p.fill(size.rect(), Green, p.pixelFormat());
    return p;
}

bool isGreen(const QColor& c)
{
    return std::abs(c.red() - Green[0]) <= 3 && std::abs(c.green() - Green[1]) <= 3 &&
           std::abs(c.blue() - Green[2]) <= 3;
}

bool isGrey(const QColor& c) { return c.red() == c.green() && c.green() == c.blue() && c.red() < 128; }

GPU::cShapeImage* previewShape(Decoration& d) { return static_cast<GPU::cShapeImage*>(d.shapeAt(0)); }
GPU::cShapeArea* frameShape(Decoration& d) { return static_cast<GPU::cShapeArea*>(d.shapeAt(1)); }
GPU::cShapeLines* bracketShape(Decoration& d) { return static_cast<GPU::cShapeLines*>(d.shapeAt(2)); }

bool shown(Decoration& d) { return (d.flags() & Decoration::Shown) != 0; }

class PreviewRectToolTest : public ViewToolTest::Fixture {
protected:
    void SetUp() override
    {
        ViewToolTest::Fixture::SetUp();
        window->move(0, 0);
        nav = std::make_unique<Navigator>();
        nav->resize(250, 230);
        nav->move(520, 0);
        nav->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(nav.get()));
        QApplication::setActiveWindow(window.get());
        tool = std::make_unique<PreviewRectTool>(1);
        spy = std::make_unique<QSignalSpy>(tool.get(), &PreviewRectTool::effectRectChanged);
    }

    void TearDown() override
    {
        window->SetTool(nullptr);
        spy.reset();
        tool.reset();
        if (nav)
            GpuTest::clearMonotoneCache(nav->GetGPUWidget());
        nav.reset();
        ViewToolTest::Fixture::TearDown();
    }

    FastViewport* slave() const { return window->GetSlaveViewport(); }

    // Tabs mode showing the slave view with a grey picture of the size (the
    // master a darker one), the navigator a half-size copy; zoom and pivot
    // as given; the tool becomes the window's.
    void showImage(ISize size, double zoom, DPoint pivot)
    {
        window->SetSplitMode(1, 0);
        window->SetTabbedIndex(1, true);
        ASSERT_NE(slave(), nullptr);
        connected.push_back(ViewToolTest::greyImage(size));
        master()->ConnectDataSource(connected.back().get(), DPoint(), 0);
        connected.push_back(ViewToolTest::greyImage(size));
        slave()->ConnectDataSource(connected.back().get(), DPoint(), 0);
        connected.push_back(ViewToolTest::greyImage(ISize(size.width / 2, size.height / 2)));
        nav->GetViewport()->ConnectDataSource(connected.back().get(), DPoint(), 0);
        window->SetNavigator(nav.get());
        ASSERT_TRUE(GpuTest::pumpUntil([&] { return nav->IsFitted() && window->HasImage(); }));
        window->SetImagePivotZoom(pivot, zoom, false);
        QCoreApplication::processEvents();
        ASSERT_TRUE(slave()->IsVisible());
        ASSERT_DOUBLE_EQ(slave()->GetImageZoom(), zoom);
        window->SetTool(tool.get());
    }

    // The slave view's point on the centre of image pixel (x, y).
    QPoint at(double x, double y) const
    {
        const DPoint p = slave()->MapImageToViewport(DPoint(x + 0.5, y + 0.5), nullptr);
        return QPoint(int(std::floor(p.x)), int(std::floor(p.y)));
    }
    // The screen colour of image pixel (x, y) in a read-back of the window.
    QColor colourAt(const QImage& shot, double x, double y) const
    {
        const QPoint p = at(x, y);
        const IRect r = slave()->GetViewportRect();
        return shot.pixelColor(p.x() + r.x0, p.y() + r.y0);
    }
    QPoint global(const QPoint& viewPoint) const
    {
        const IRect r = slave()->GetViewportRect();
        return window->GetGPUWidget()->mapToGlobal(viewPoint + QPoint(r.x0, r.y0));
    }

    // The marching ants keep asking for frames, so the views never rest:
    // frames until the image's tiles and the frame's picture are on the
    // card, then two more, then the widget's picture.
    QImage settle()
    {
        GPU::GPUWidget* gpu = window->GetGPUWidget();
        EXPECT_TRUE(GpuTest::pumpUntil(
            [&] {
                gpu->update();
                for (auto* item : slave()->Items())
                    if (static_cast<GPU::VirtualImage*>(item)->grid().invalidCount() != 0)
                        return false;
                const Decoration& f = tool->FrameDecoration();
                return !shown(tool->FrameDecoration()) || !(f.flags() & Decoration::ShapesStale);
            },
            20000));
        EXPECT_TRUE(GpuTest::pumpFrames(gpu, 2));
        return GpuTest::readBack(gpu);
    }

    static bool rightPress(AbstractTool& t, QPoint pos) { return press(t, pos, Qt::NoModifier, Qt::RightButton); }

    // The preview picture is drawn over the rectangle's pixels, and the
    // image shows two pixels beyond it where no bracket runs.
    void expectPreviewOn(const IRect& r)
    {
        const QImage shot = settle();
        const double cx = (r.x0 + r.x1) / 2.0;
        const double cy = (r.y0 + r.y1) / 2.0;
        EXPECT_TRUE(isGreen(colourAt(shot, cx, cy))) << colourAt(shot, cx, cy).name().toStdString();
        EXPECT_TRUE(isGreen(colourAt(shot, r.x0 + 2, r.y0 + 2)));
        EXPECT_TRUE(isGreen(colourAt(shot, r.x1 - 3, r.y1 - 3)));
        EXPECT_FALSE(isGreen(colourAt(shot, r.x0 - 4, cy)));
        EXPECT_FALSE(isGreen(colourAt(shot, r.x1 + 3, cy)));
        EXPECT_FALSE(isGreen(colourAt(shot, cx, r.y0 - 4)));
        EXPECT_FALSE(isGreen(colourAt(shot, cx, r.y1 + 3)));
    }

    // The transform that maps a shape point of the rectangle into view v
    // at the scale pair.
    static void expectPlaced(Decoration& d, FastViewport* v, DPoint scale, const IRect& r)
    {
        const DPoint o = v->MapImageToViewport(DPoint(0, 0), nullptr);
        const GPU::DAffineTransform& t = d.transform();
        EXPECT_DOUBLE_EQ(t.m11, scale.x);
        EXPECT_DOUBLE_EQ(t.m22, scale.y);
        EXPECT_DOUBLE_EQ(t.m31, r.x0 * scale.x + o.x);
        EXPECT_DOUBLE_EQ(t.m32, r.y0 * scale.y + o.y);
        EXPECT_EQ(t.m12, 0.0);
        EXPECT_EQ(t.m21, 0.0);
        EXPECT_EQ(t.m13, 0.0);
        EXPECT_EQ(t.m23, 0.0);
        EXPECT_EQ(t.m33, 1.0);
    }
    void expectNavigatorPlaced(const IRect& r)
    {
        FastViewport* v = nav->GetViewport();
        const DPoint s = v->GetImageScale();
        const DPoint ratio = nav->ImageRatio();
        expectPlaced(tool->NavigatorDecoration(), v, DPoint(s.x / ratio.x, s.y / ratio.y), r);
    }

    QRect reported(int i) const { return spy->at(i).at(0).toRect(); }

    std::unique_ptr<Navigator> nav;
    std::unique_ptr<PreviewRectTool> tool;
    std::unique_ptr<QSignalSpy> spy;
};

} // namespace

TEST_F(PreviewRectToolTest, DecorationsAndMasks)
{
    Decoration& f = tool->FrameDecoration();
    ASSERT_EQ(f.shapeCount(), 3);
    EXPECT_EQ(f.layer(), 2);
    EXPECT_FALSE(shown(f));
    EXPECT_EQ(f.defaults().colour, QColor(Qt::white));
    const struct {
        int id;
        GPU::ShapeKind kind;
        int style;
        bool visible;
    } shapes[] = {{2, GPU::ShapeImage, 2, false}, {1, GPU::ShapeArea, 8, true}, {3, GPU::ShapeLines, 9, true}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f.shapeAt(i)->id(), shapes[i].id);
        EXPECT_EQ(f.shapeAt(i)->kind(), shapes[i].kind);
        EXPECT_EQ(f.shapeAt(i)->style(), shapes[i].style);
        EXPECT_EQ(f.shapeAt(i)->isVisible(), shapes[i].visible);
        EXPECT_EQ(f.shapeAt(i)->colour(), QColor(Qt::white));
    }
    EXPECT_FALSE(frameShape(f)->isFilled());
    EXPECT_TRUE(bracketShape(f)->points().empty());
    EXPECT_EQ(previewShape(f)->pyramid().levelCount(), 0);

    Decoration& n = tool->NavigatorDecoration();
    ASSERT_EQ(n.shapeCount(), 1);
    EXPECT_EQ(n.layer(), 2);
    EXPECT_FALSE(shown(n));
    EXPECT_EQ(n.shapeAt(0)->id(), 1);
    EXPECT_EQ(n.shapeAt(0)->kind(), GPU::ShapeArea);
    EXPECT_EQ(n.shapeAt(0)->style(), 2);
    EXPECT_EQ(n.shapeAt(0)->stipple(), 0x13333);
    EXPECT_EQ(n.shapeAt(0)->colour(), QColor(Qt::white));
    EXPECT_FALSE(static_cast<GPU::cShapeArea*>(n.shapeAt(0))->isFilled());

    // Slave view only, or master view only; any other index is the master.
    EXPECT_EQ(tool->ViewportMask(), 2);
    EXPECT_EQ(PreviewRectTool(0).ViewportMask(), 1);
    EXPECT_EQ(PreviewRectTool(7).ViewportMask(), 1);
    EXPECT_EQ(tool->SnapMask(), 15);
    EXPECT_TRUE(tool->GetActive());
    EXPECT_TRUE(tool->GetImageRect().isEmpty());
    EXPECT_EQ(tool->MoveCursor().hotSpot(), QPoint(1, 1));
    EXPECT_EQ(ViewToolTest::cursorImage(tool->MoveCursor()),
              ViewToolTest::cursorImage(Vorla::DataView::loadCursor("move_select_16x16.png", 1, 1)));
}

TEST_F(PreviewRectToolTest, BracketsNeedARectangleLargeAgainstTheZoom)
{
    showImage(ISize(1000, 800), 1.0, DPoint(500, 400));
    struct Case {
        int w, h;
        double zoom;
        bool brackets;
    };
    // min(0.15 w, 0.15 h) must exceed 10 x zoom.
    const Case cases[] = {{100, 60, 1.0, false}, {100, 80, 1.0, true}, {100, 80, 2.0, false},
                          {150, 140, 2.0, true}, {100, 66, 1.0, false}, {100, 67, 1.0, true}};
    int shift = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " at " << c.zoom);
        window->SetImageZoom(c.zoom, false);
        ASSERT_DOUBLE_EQ(slave()->GetImageZoom(), c.zoom);
        // A new rectangle each time: an equal one changes nothing.
        ++shift;
        tool->SetImageRect(IRect(100 + shift, 100, 100 + shift + c.w, 100 + c.h), false);
        EXPECT_EQ(!bracketShape(tool->FrameDecoration())->points().empty(), c.brackets);
    }

    // 100 x 80 at zoom 1: mw 15, mh 12, two pixels outside the frame.
    window->SetImageZoom(1.0, false);
    tool->SetImageRect(IRect(10, 20, 110, 100), false);
    const std::vector<DPoint> expected = {
        {-2, 12},  {-2, -2},  {-2, -2},  {15, -2},  {85, -2},  {101, -2}, {101, -2}, {101, 12},
        {101, 68}, {101, 81}, {101, 81}, {85, 81},  {15, 81},  {-2, 81},  {-2, 81},  {-2, 68},
    };
    const std::vector<DPoint>& points = bracketShape(tool->FrameDecoration())->points();
    ASSERT_EQ(points.size(), expected.size());
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(points[i].x, expected[i].x, 1e-9) << i;
        EXPECT_NEAR(points[i].y, expected[i].y, 1e-9) << i;
    }
    EXPECT_EQ(frameShape(tool->FrameDecoration())->rect(), GPU::DRect(0, 0, 100, 80));
    // Shrinking below the threshold removes them.
    tool->SetImageRect(IRect(10, 20, 110, 80), false);
    EXPECT_TRUE(bracketShape(tool->FrameDecoration())->points().empty());
    EXPECT_EQ(frameShape(tool->FrameDecoration())->rect(), GPU::DRect(0, 0, 100, 60));

    // Without a view the threshold is 10.
    PreviewRectTool loose(1);
    loose.SetImageRect(IRect(0, 0, 100, 80), false);
    EXPECT_FALSE(bracketShape(loose.FrameDecoration())->points().empty());
    loose.SetImageRect(IRect(0, 0, 100, 60), false);
    EXPECT_TRUE(bracketShape(loose.FrameDecoration())->points().empty());
}

TEST_F(PreviewRectToolTest, FrameStaysOnItsPixelsThroughZoomPanAndResize)
{
    showImage(ISize(1000, 800), 1.0, DPoint(300, 250));
    const IRect r(200, 150, 400, 300);
    tool->SetImageRect(r, false);
    tool->SetPreviewImage(previewPlane(ISize(200, 150)));
    EXPECT_TRUE(slave()->IsConnected(&tool->FrameDecoration()));
    EXPECT_FALSE(master()->IsConnected(&tool->FrameDecoration()));
    EXPECT_TRUE(shown(tool->FrameDecoration()));
    EXPECT_TRUE(previewShape(tool->FrameDecoration())->isVisible());
    expectPlaced(tool->FrameDecoration(), slave(), slave()->GetImageScale(), r);
    expectPreviewOn(r);

    window->SetImagePivotZoom(DPoint(300, 225), 1.5, false);
    expectPlaced(tool->FrameDecoration(), slave(), DPoint(1.5, 1.5), r);
    expectPreviewOn(r);

    window->SetImagePivot(DPoint(310, 230), false);
    expectPlaced(tool->FrameDecoration(), slave(), DPoint(1.5, 1.5), r);
    expectPreviewOn(r);

    window->resize(560, 430);
    ASSERT_TRUE(GpuTest::pumpUntil([&] { return slave()->GetViewportSize().width > 500; }));
    expectPlaced(tool->FrameDecoration(), slave(), DPoint(1.5, 1.5), r);
    expectPreviewOn(r);
    // The navigator's frame stays on the same image area.
    expectNavigatorPlaced(r);
}

TEST_F(PreviewRectToolTest, PressAndReleaseInPlaceReportNothing)
{
    showImage(ISize(1000, 800), 1.0, DPoint(300, 250));
    const IRect r(200, 150, 400, 300);
    tool->SetImageRect(r, false);
    tool->SetPreviewImage(previewPlane(ISize(200, 150)));
    GPU::cShapeImage* preview = previewShape(tool->FrameDecoration());
    TestSupport::LogCapture log("lib.dv");

    // Left: the preview hides while the button is held, the move cursor
    // shows; the release in place changes nothing and shows it again.
    EXPECT_TRUE(press(*tool, at(300, 200)));
    EXPECT_TRUE(log.contains(QStringLiteral("OnMousePress() enter")));
    EXPECT_EQ(tool->GetDragState(), 1);
    EXPECT_FALSE(preview->isVisible());
    EXPECT_EQ(shownCursor(), ViewToolTest::cursorImage(tool->MoveCursor()));
    EXPECT_TRUE(isGrey(colourAt(settle(), 300, 200)));
    // A move shorter than the drag distance moves nothing.
    EXPECT_TRUE(move(*tool, at(300, 200) + QPoint(QApplication::startDragDistance() - 1, 0)));
    EXPECT_EQ(tool->GetImageRect(), r);
    EXPECT_TRUE(release(*tool, at(300, 200)));
    EXPECT_TRUE(log.contains(QStringLiteral("OnMouseRelease() enter")));
    EXPECT_EQ(tool->GetDragState(), 0);
    EXPECT_EQ(tool->GetImageRect(), r);
    EXPECT_EQ(spy->count(), 0);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_TRUE(tool->HasPreview());
    EXPECT_EQ(shownCursor(), ViewToolTest::cursorImage(QCursor(Qt::ArrowCursor)));
    EXPECT_TRUE(isGreen(colourAt(settle(), 300, 200)));

    // Right: hides the preview until the release, without a drag.
    EXPECT_TRUE(rightPress(*tool, at(300, 200)));
    EXPECT_EQ(tool->GetDragState(), 0);
    EXPECT_FALSE(preview->isVisible());
    EXPECT_FALSE(move(*tool, at(250, 180), Qt::RightButton));
    EXPECT_EQ(tool->GetImageRect(), r);
    EXPECT_TRUE(release(*tool, at(250, 180), Qt::RightButton));
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(spy->count(), 0);

    // Outside the rectangle a press arms the click and nothing else.
    EXPECT_FALSE(press(*tool, at(100, 100)));
    EXPECT_TRUE(tool->IsClickArmed());
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(tool->GetDragState(), 0);
    release(*tool, at(100, 100));
    EXPECT_FALSE(tool->IsClickArmed());
    EXPECT_EQ(spy->count(), 0);
}

TEST_F(PreviewRectToolTest, DragsStayInsideTheImage)
{
    // The whole 1000 x 800 image at a quarter: a view pixel is four image
    // pixels, and the pointer never leaves the view.
    showImage(ISize(1000, 800), 0.25, DPoint(500, 400));
    struct Case {
        IRect start;
        int dx, dy; // image pixels, multiples of 4
        IRect expected;
    };
    const Case cases[] = {
        {IRect(102, 300, 302, 400), -132, 0, IRect(0, 300, 200, 400)},    // to x0 -30
        {IRect(102, 300, 302, 400), 748, 0, IRect(800, 300, 1000, 400)},  // to x0 850
        {IRect(102, 300, 302, 400), 0, 520, IRect(102, 700, 302, 800)},   // to y1 920
        {IRect(102, 300, 302, 400), -200, -400, IRect(0, 0, 200, 100)},   // both axes
        {IRect(0, 300, 1200, 400), 40, 0, IRect(-200, 300, 1000, 400)},   // wider than the image
        {IRect(300, 300, 1500, 400), -100, 0, IRect(-200, 300, 1000, 400)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start.x0 << " by " << c.dx << ", " << c.dy);
        spy->clear();
        tool->SetImageRect(c.start, false);
        tool->SetPreviewImage(previewPlane(ISize(c.start.width(), c.start.height())));
        const QPoint p = at(std::clamp((c.start.x0 + c.start.x1) / 2, 0, 999), (c.start.y0 + c.start.y1) / 2);
        ASSERT_TRUE(press(*tool, p));
        const QPoint to = p + QPoint(c.dx / 4, c.dy / 4);
        EXPECT_TRUE(move(*tool, to));
        EXPECT_EQ(tool->GetDragState(), 2);
        EXPECT_EQ(tool->GetImageRect(), c.expected);
        // Nothing is reported during the drag; the frame follows.
        EXPECT_EQ(spy->count(), 0);
        expectPlaced(tool->FrameDecoration(), slave(), slave()->GetImageScale(), c.expected);
        expectNavigatorPlaced(c.expected);
        EXPECT_FALSE(tool->IsAutoScrolling());
        EXPECT_TRUE(release(*tool, to));
        EXPECT_EQ(tool->GetImageRect(), c.expected);
        ASSERT_EQ(spy->count(), 1);
        const QRect q = reported(0);
        EXPECT_EQ(q.left(), c.expected.x0);
        EXPECT_EQ(q.top(), c.expected.y0);
        EXPECT_EQ(q.right(), c.expected.x1 - 1);
        EXPECT_EQ(q.bottom(), c.expected.y1 - 1);
        EXPECT_EQ(tool->GetReportedRect(), c.expected);
        // The old preview belongs to the old place: it goes until the next.
        EXPECT_FALSE(tool->HasPreview());
        EXPECT_FALSE(previewShape(tool->FrameDecoration())->isVisible());
    }
    tool->SetPreviewImage(previewPlane(ISize(1200, 100)));
    EXPECT_TRUE(previewShape(tool->FrameDecoration())->isVisible());
}

TEST_F(PreviewRectToolTest, DoubleClickCentresTheRectangleOnThePointer)
{
    showImage(ISize(2000, 2000), 1.0, DPoint(500, 400));
    tool->SetImageRect(IRect(1500, 1500, 1700, 1600), false);
    tool->SetPreviewImage(previewPlane(ISize(200, 100)));
    TestSupport::LogCapture log("lib.dv");

    // A right double click, or one inside the rectangle, does nothing.
    bool accepted = false;
    QPoint p = at(500, 400);
    tool->OnMouseDblClick(p, Qt::RightButton, Qt::NoModifier, Qt::RightButton, &accepted, 0, nullptr);
    EXPECT_TRUE(log.contains(QStringLiteral("OnMouseDblClick() enter")));
    EXPECT_FALSE(accepted);
    EXPECT_EQ(tool->GetImageRect(), IRect(1500, 1500, 1700, 1600));

    EXPECT_TRUE(doubleClick(*tool, at(500, 400)));
    EXPECT_EQ(tool->GetImageRect(), IRect(400, 350, 600, 450));
    EXPECT_EQ(tool->GetDragState(), 0);
    ASSERT_EQ(spy->count(), 1);
    EXPECT_EQ(reported(0), QRect(QPoint(400, 350), QPoint(599, 449)));
    EXPECT_FALSE(tool->HasPreview());
    expectPlaced(tool->FrameDecoration(), slave(), DPoint(1, 1), IRect(400, 350, 600, 450));
    expectNavigatorPlaced(IRect(400, 350, 600, 450));
    // The release that follows reports nothing more.
    release(*tool, at(500, 400));
    EXPECT_EQ(spy->count(), 1);

    doubleClick(*tool, at(450, 400));
    EXPECT_EQ(tool->GetImageRect(), IRect(400, 350, 600, 450));
    release(*tool, at(450, 400));
    EXPECT_EQ(spy->count(), 1);

    // Near the corner, centring is corrected into the image.
    doubleClick(*tool, at(30, 1990));
    EXPECT_EQ(tool->GetImageRect(), IRect(0, 1900, 200, 2000));
    ASSERT_EQ(spy->count(), 2);

    // Outside the image: the whole picture is small in the view.
    window->SetImageZoom(0.125, false);
    const QPoint corner(1, 1);
    const QPoint pixel = slave()->MapViewportToImagePixel(corner, nullptr);
    ASSERT_TRUE(pixel.x() < 0 || pixel.y() < 0);
    doubleClick(*tool, corner);
    EXPECT_EQ(tool->GetImageRect(), IRect(0, 1900, 200, 2000));
    EXPECT_EQ(spy->count(), 2);
}

TEST_F(PreviewRectToolTest, SetImageRectNeverReportsAndKeepsAnEqualRectangle)
{
    showImage(ISize(1000, 800), 1.0, DPoint(300, 250));
    const IRect r(200, 150, 400, 300);
    tool->SetImageRect(r, false);
    tool->SetPreviewImage(previewPlane(ISize(200, 150)));
    GPU::cShapeImage* preview = previewShape(tool->FrameDecoration());
    ASSERT_TRUE(preview->isVisible());

    // Current and reported: nothing changes, not even the preview.
    tool->SetImageRect(r, false);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(tool->GetImageRect(), r);

    // Another rectangle: the preview's visibility is the flag.
    const IRect moved(210, 150, 410, 300);
    tool->SetImageRect(moved, false);
    EXPECT_FALSE(preview->isVisible());
    EXPECT_TRUE(tool->HasPreview());
    expectPlaced(tool->FrameDecoration(), slave(), DPoint(1, 1), moved);
    expectNavigatorPlaced(moved);
    tool->SetImageRect(r, true);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(tool->GetReportedRect(), r);

    // An empty rectangle only hides the frame.
    tool->SetImageRect(IRect(), false);
    EXPECT_FALSE(shown(tool->FrameDecoration()));
    EXPECT_EQ(tool->GetImageRect(), r);
    tool->SetImageRect(r, false);
    EXPECT_TRUE(shown(tool->FrameDecoration()));
    EXPECT_EQ(spy->count(), 0);

    // An empty plane removes the preview.
    tool->SetPreviewImage(PixelPlane());
    EXPECT_FALSE(tool->HasPreview());
    EXPECT_FALSE(preview->isVisible());
    EXPECT_FALSE(isGreen(colourAt(settle(), 300, 200)));
}

TEST_F(PreviewRectToolTest, SetActiveHidesShowsAndClears)
{
    showImage(ISize(1000, 800), 1.0, DPoint(300, 250));
    const IRect r(200, 150, 400, 300);
    tool->SetImageRect(r, false);
    Decoration& f = tool->FrameDecoration();
    Decoration& n = tool->NavigatorDecoration();
    ASSERT_TRUE(shown(f));
    ASSERT_TRUE(shown(n));
    ASSERT_TRUE(nav->GetViewport()->IsConnected(&n));

    tool->SetActive(false, false);
    EXPECT_FALSE(shown(f));
    EXPECT_FALSE(shown(n));
    EXPECT_FALSE(press(*tool, at(300, 200)));
    EXPECT_FALSE(tool->IsClickArmed());
    tool->SetActive(false, true); // no change of the flag: nothing
    EXPECT_EQ(tool->GetImageRect(), r);

    tool->SetActive(true, false);
    EXPECT_TRUE(shown(f));
    EXPECT_TRUE(shown(n));
    EXPECT_EQ(tool->GetImageRect(), r);
    expectPlaced(f, slave(), DPoint(1, 1), r);
    expectNavigatorPlaced(r);

    // Switching off ends a drag and its scroll.
    ASSERT_TRUE(press(*tool, at(300, 200)));
    move(*tool, at(330, 200));
    ASSERT_EQ(tool->GetDragState(), 2);
    tool->SetActive(false, true);
    EXPECT_EQ(tool->GetDragState(), 0);
    EXPECT_FALSE(tool->IsAutoScrolling());
    EXPECT_TRUE(tool->GetImageRect().isEmpty());
    EXPECT_FALSE(shown(f));
    // Back on without a rectangle: no stale frame.
    tool->SetActive(true, false);
    EXPECT_FALSE(shown(f));
    EXPECT_FALSE(shown(n));
    EXPECT_FALSE(press(*tool, at(300, 200)));
    EXPECT_EQ(spy->count(), 0);
}

TEST_F(PreviewRectToolTest, DraggingPastTheEdgeScrollsAndTheRectangleFollows)
{
    showImage(ISize(2000, 2000), 1.0, DPoint(1000, 1000));
    const IRect r(900, 950, 1100, 1050);
    tool->SetImageRect(r, false);
    const QPoint p = at(1000, 1000);
    const QPoint pressPixel = slave()->MapViewportToImagePixel(p, nullptr);
    ASSERT_TRUE(press(*tool, p));
    const ISize view = slave()->GetViewportSize();
    const QPoint outside(view.width + 30, p.y());
    QCursor::setPos(global(outside));
    ASSERT_TRUE(GpuTest::pumpUntil([&] { return QCursor::pos() == global(outside); }, 3000));
    const double pivot0 = window->GetImagePivot().x;
    EXPECT_TRUE(move(*tool, outside));
    EXPECT_TRUE(tool->IsAutoScrolling());
    EXPECT_GT(tool->AutoScrollStep().x, 0.0);

    ASSERT_TRUE(GpuTest::pumpUntil([&] { return window->GetImagePivot().x > pivot0 + 40; }, 5000));
    // The rectangle keeps its offset from the pixel under the pointer.
    const QPoint under = slave()->MapViewportToImagePixel(outside, nullptr);
    const int dx = under.x() - pressPixel.x();
    EXPECT_EQ(tool->GetImageRect(), IRect(r.x0 + dx, r.y0, r.x1 + dx, r.y1));
    EXPECT_GT(dx, 200);
    expectPlaced(tool->FrameDecoration(), slave(), DPoint(1, 1), tool->GetImageRect());

    EXPECT_TRUE(release(*tool, outside));
    EXPECT_FALSE(tool->IsAutoScrolling());
    const double pivot1 = window->GetImagePivot().x;
    wait(100);
    EXPECT_DOUBLE_EQ(window->GetImagePivot().x, pivot1);
    ASSERT_EQ(spy->count(), 1);
    EXPECT_EQ(reported(0).left(), tool->GetImageRect().x0);
}

TEST_F(PreviewRectToolTest, DragThroughTheWindowsInput)
{
    showImage(ISize(1000, 800), 1.0, DPoint(300, 250));
    tool->SetImageRect(IRect(200, 150, 400, 300), false);
    QWindow* win = window->windowHandle();
    const auto inWin = [&](const QPoint& viewPoint) {
        const IRect v = slave()->GetViewportRect();
        return window->GetGPUWidget()->mapTo(window.get(), viewPoint + QPoint(v.x0, v.y0));
    };
    QTest::mouseMove(win, inWin(at(300, 200)));
    QTest::mousePress(win, Qt::LeftButton, Qt::NoModifier, inWin(at(300, 200)));
    EXPECT_EQ(tool->GetDragState(), 1);
    QTest::mouseMove(win, inWin(at(320, 210)));
    QTest::mouseMove(win, inWin(at(340, 220)));
    EXPECT_EQ(tool->GetImageRect(), IRect(240, 170, 440, 320));
    QTest::mouseRelease(win, Qt::LeftButton, Qt::NoModifier, inWin(at(340, 220)));
    ASSERT_EQ(spy->count(), 1);
    EXPECT_EQ(reported(0), QRect(QPoint(240, 170), QPoint(439, 319)));
}

TEST_F(PreviewRectToolTest, AttachingConnectsAndChangingToolEndsADrag)
{
    // Single mode: no slave view yet, nothing to connect.
    window->SetTool(tool.get());
    EXPECT_EQ(tool->Viewport(), nullptr);
    tool->SetImageRect(IRect(200, 150, 400, 300), false);
    window->SetTool(nullptr);

    showImage(ISize(1000, 800), 1.0, DPoint(300, 250));
    EXPECT_TRUE(slave()->IsConnected(&tool->FrameDecoration()));
    EXPECT_TRUE(shown(tool->FrameDecoration()));
    expectPlaced(tool->FrameDecoration(), slave(), DPoint(1, 1), IRect(200, 150, 400, 300));
    EXPECT_EQ(shownCursor(), ViewToolTest::cursorImage(QCursor(Qt::ArrowCursor)));

    // A tool change in the middle of a drag ends it: no move without a
    // button after the tool comes back.
    ASSERT_TRUE(press(*tool, at(300, 200)));
    move(*tool, at(320, 200));
    ASSERT_EQ(tool->GetDragState(), 2);
    window->SetTool(nullptr);
    EXPECT_FALSE(slave()->IsConnected(&tool->FrameDecoration()));
    EXPECT_FALSE(nav->GetViewport()->IsConnected(&tool->NavigatorDecoration()));
    EXPECT_EQ(tool->GetDragState(), 0);
    EXPECT_FALSE(tool->IsClickArmed());
    window->SetTool(tool.get());
    const IRect now = tool->GetImageRect();
    EXPECT_FALSE(move(*tool, at(360, 200), Qt::NoButton));
    EXPECT_EQ(tool->GetImageRect(), now);
    EXPECT_EQ(spy->count(), 0);

    // A tool attached before the window's first split finds the slave view
    // when it appears.
    auto late = std::make_unique<PreviewRectTool>(1);
    late->SetImageRect(IRect(100, 100, 300, 200), false);
    auto other = std::make_unique<ImageWindow>();
    other->resize(400, 300);
    other->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(other.get()));
    other->SetTool(late.get());
    ASSERT_EQ(other->GetSlaveViewport(), nullptr);
    other->SetSplitMode(1, 0);
    other->SetTabbedIndex(1, true);
    ASSERT_NE(other->GetSlaveViewport(), nullptr);
    EXPECT_TRUE(other->GetSlaveViewport()->IsConnected(&late->FrameDecoration()));

    // A tool destroyed while attached leaves the window and its views.
    const Decoration* lateFrame = &late->FrameDecoration();
    late.reset();
    EXPECT_EQ(other->GetTool(), nullptr);
    const std::vector<Decoration*>& left = other->GetSlaveViewport()->Decorations();
    EXPECT_EQ(std::find(left.begin(), left.end(), lateFrame), left.end());
    GpuTest::clearMonotoneCache(other->GetGPUWidget());
}

TEST_F(PreviewRectToolTest, NavigatorHatchIsHalvedOncePerAttachment)
{
    showImage(ISize(1000, 800), 1.0, DPoint(300, 250));
    const int full = master()->GetHatchPattern().size;
    ASSERT_GE(full, 2);
    FastViewport* nv = nav->GetViewport();
    EXPECT_EQ(nv->GetHatchPattern().size, full / 2);
    EXPECT_EQ(nv->GetHatchPattern().color1, master()->GetHatchPattern().color1);
    EXPECT_EQ(nv->GetHatchPattern().color2, master()->GetHatchPattern().color2);
    // The navigator hidden and shown again, and a change of tool.
    nav->hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(tool->GetNavigator(), nullptr);
    EXPECT_EQ(nv->GetHatchPattern().size, full);
    nav->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(tool->GetNavigator(), nav.get());
    EXPECT_EQ(nv->GetHatchPattern().size, full / 2);
    window->SetTool(nullptr);
    window->SetTool(tool.get());
    EXPECT_EQ(nv->GetHatchPattern().size, full / 2);
}

TEST_F(PreviewRectToolTest, ReadBackAndScreenshot)
{
    showImage(ISize(1000, 800), 1.0, DPoint(300, 250));
    const IRect r(150, 120, 400, 320);
    tool->SetImageRect(r, false);
    tool->SetPreviewImage(previewPlane(ISize(250, 200)));
    ASSERT_FALSE(bracketShape(tool->FrameDecoration())->points().empty());
    const QImage first = settle();

    // Inside: the preview picture.
    EXPECT_TRUE(isGreen(colourAt(first, 275, 220)));
    // The brackets: contrast lines two pixels outside each corner, none in
    // the middle of a side.
    for (const QPoint corner : {QPoint(r.x0 - 2, r.y0 - 2), QPoint(r.x1 + 1, r.y0 - 2), QPoint(r.x1 + 1, r.y1 + 1),
                                QPoint(r.x0 - 2, r.y1 + 1), QPoint(r.x0 - 2, r.y0 + 10), QPoint(r.x0 + 10, r.y1 + 1)}) {
        SCOPED_TRACE(testing::Message() << corner.x() << ", " << corner.y());
        const QColor c = colourAt(first, corner.x(), corner.y());
        EXPECT_FALSE(isGrey(c) && c.red() < 100) << c.name().toStdString();
    }
    EXPECT_TRUE(isGrey(colourAt(first, (r.x0 + r.x1) / 2, r.y0 - 2)));
    EXPECT_TRUE(isGrey(colourAt(first, r.x0 - 2, (r.y0 + r.y1) / 2)));

    // The ants move: the frame's top edge differs between reads at least
    // 100 ms apart (the window is active, the view's timer draws).
    const auto edge = [&](const QImage& shot) {
        std::vector<QRgb> row;
        for (int x = r.x0; x < r.x1; ++x)
            row.push_back(colourAt(shot, x, r.y0).rgb());
        return row;
    };
    const std::vector<QRgb> before = edge(first);
    int light = 0;
    for (QRgb c : before)
        light += qGray(c) > 160 ? 1 : 0;
    EXPECT_GT(light, 0);
    EXPECT_LT(light, int(before.size()));
    wait(100);
    EXPECT_TRUE(GpuTest::pumpUntil(
        [&] {
            window->GetGPUWidget()->update();
            return edge(GpuTest::readBack(window->GetGPUWidget())) != before;
        },
        5000));

    // The navigator: a dashed white rectangle around the same image area.
    GpuTest::settleViews(nav->GetGPUWidget(), {nav->GetViewport()});
    const QImage navShot = GpuTest::readBack(nav->GetGPUWidget());
    FastViewport* nv = nav->GetViewport();
    const IRect nr = nv->GetViewportRect();
    const DPoint ratio = nav->ImageRatio();
    const DPoint topLeft = nv->MapImageToViewport(DPoint(r.x0 / ratio.x, r.y0 / ratio.y), nullptr);
    const DPoint bottomRight = nv->MapImageToViewport(DPoint(r.x1 / ratio.x, r.y1 / ratio.y), nullptr);
    int white = 0;
    int other = 0;
    const int y = int(std::floor(topLeft.y)) + nr.y0;
    for (int x = int(std::ceil(topLeft.x)) + 1; x < int(std::floor(bottomRight.x)) - 1; ++x) {
        const QColor c = navShot.pixelColor(x + nr.x0, y);
        (c.red() > 240 && c.green() > 240 && c.blue() > 240 ? white : other) += 1;
    }
    EXPECT_GT(white, 5);
    EXPECT_GT(other, 5);
    EXPECT_EQ(nv->GetHatchPattern().size, master()->GetHatchPattern().size / 2);

    // One picture: the window and the navigator beside it.
    QImage both(first.width() + navShot.width() + 10, std::max(first.height(), navShot.height()),
                QImage::Format_RGB32);
    both.fill(Qt::black);
    QPainter painter(&both);
    painter.drawImage(0, 0, first);
    painter.drawImage(first.width() + 10, 0, navShot);
    painter.end();
    EXPECT_FALSE(GpuTest::writeScreenshot(both, QStringLiteral("preview_rect_tool")).isEmpty());
}
