// Decorations: flags, emitted, screen areas and hit tests, without a viewport.

#include "gpu/Decoration.h"

#include "datastorage/RectList.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Vorla;
using namespace Vorla::GPU;

namespace {

// Decorations of vector shapes never touch the viewport they are prepared
// for (only pictures use it); any object will do as the reference.
struct PrepareHarness {
    alignas(16) unsigned char storage[64] = {};
    FastViewport& viewport() { return *reinterpret_cast<FastViewport*>(storage); }
};

// Collects the argument of every Repaint signal in order, true for a full repaint. The connected
// lambda holds the recorder's own address, so a recorder must not be copied or moved once it is
// connected.
struct Recorder {
    std::vector<bool> emitted;
    explicit Recorder(Decoration& d)
    {
        QObject::connect(&d, &Decoration::Repaint, [this](bool full) { emitted.push_back(full); });
    }
};

struct Frame {
    bool result;
    Detail::RectList dirty;
    int animated;
};

// Runs one frame with a fresh dirty list and animation count. What carries over from one call to
// the next is kept in the decoration, so a second call shows what a frame finds when nothing has
// changed since.
Frame prepareOnce(Decoration& d, IRect clip = IRect(0, 0, 200, 200))
{
    PrepareHarness h;
    Frame f{false, {}, 0};
    f.result = d.prepare(h.viewport(), f.dirty, clip, false, &f.animated);
    return f;
}

} // namespace

TEST(Decoration, StartsShownWithStaleGeometryAndDefaults)
{
    Decoration d;
    // 0x8 is the shown state. 0x20 and 0x40 mark stale geometry: a prepare after UpdateBounds
    // clears them, and changing a shape's visibility sets them again.
    EXPECT_EQ(d.flags(), 0x8u | 0x20u | 0x40u);
    EXPECT_EQ(d.layer(), 0);
    EXPECT_EQ(d.defaults().style, 2);
    EXPECT_EQ(d.defaults().opacity, 1.0f);
    EXPECT_EQ(d.defaults().colour, QColor(0, 0, 0, 255));
    EXPECT_EQ(d.defaults().stipple, 0x1FFFF);
    EXPECT_EQ(d.defaults().width, 1.0);
    EXPECT_EQ(d.clipper(), nullptr);
    EXPECT_FALSE(d.usesVRAM());
    EXPECT_FALSE(d.UpdateTextures());

    // Without shapes there is never an area or a hit.
    EXPECT_FALSE(prepareOnce(d).result);
    EXPECT_TRUE(d.HitTest(DPoint(0, 0), false).empty());
}

TEST(Decoration, CastByInterfaceNameGivesTheDrawItemBase)
{
    Decoration d;
    QObject* o = &d;
    void* base = o->qt_metacast("DrawItemGPU");
    // The decoration has more than one base, so the DrawItemGPU part may lie at another address
    // than the QObject. The pointer has to be cast to that base before it becomes void, or the
    // comparison could fail for a correct cast.
    EXPECT_EQ(base, static_cast<void*>(static_cast<DrawItemGPU*>(&d)));
    EXPECT_EQ(qobject_cast<DrawItemGPU*>(o), static_cast<DrawItemGPU*>(&d));
}

TEST(Decoration, AddedShapesTakeTheDefaults)
{
    Decoration d;
    d.SetDefaultStyle(8);
    d.SetDefaultOpacity(0.5f);
    d.SetDefaultColor(Qt::white);
    d.SetDefaultStipple(0x10F0F);
    d.AddLine(true, -1, 0, 0, 1, 1);
    d.AddLine(true, 0, 0, 0, 1, 1); // id 0 cannot be addressed and is not added
    ASSERT_EQ(d.shapeCount(), 1);
    const cDecoShape* s = d.shapeAt(0);
    EXPECT_EQ(s->style(), 8);
    EXPECT_EQ(s->opacity(), 0.5f);
    EXPECT_EQ(s->colour(), QColor(Qt::white));
    EXPECT_EQ(s->stipple(), 0x10F0F);
    EXPECT_EQ(s->width(), 1.0);
    EXPECT_EQ(d.flags(), 0x8u | 0x20u | 0x40u); // adding changes no flag
}

TEST(Decoration, IdsAddressTheFirstMatchingShapeAndOnlyNegativeIdsHit)
{
    Decoration d;
    d.AddArea(false, true, -5, 0, 0, 9, 9);
    d.AddArea(false, true, -5, 0, 0, 9, 9);
    d.AddArea(false, true, 5, 0, 0, 9, 9);
    d.UpdateBounds();

    // Id 0 addresses nothing, so the first shape must stay visible.
    d.SetShapeVisible(0, false);
    EXPECT_TRUE(d.shapeAt(0)->isVisible());

    d.SetShapeColor(-5, Qt::red);
    EXPECT_EQ(d.shapeAt(0)->colour(), QColor(Qt::red));
    EXPECT_EQ(d.shapeAt(1)->colour(), QColor(Qt::black));
    // Three rectangles lie under the point. The two that share id -5 are both reported, the one
    // with id 5 is not.
    EXPECT_EQ(d.HitTest(DPoint(4, 4), false), (std::vector<int>{-5, -5}));

    // Kind-specific setters skip shapes of another kind with the same id.
    d.AddLine(true, -7, 0, 0, 1, 1);
    d.SetArea(-7, false, 0, 0, 3, 3);
    EXPECT_EQ(static_cast<cShapeArea*>(d.shapeAt(0))->rect(), DRect(0, 0, 10, 10));
}

TEST(Decoration, ShapeVisibilityMarksTheGeometryStale)
{
    Decoration d;
    d.AddLine(true, -1, 0, 0, 10, 0);
    d.UpdateBounds();
    prepareOnce(d);
    // The frame has cleared both stale bits, so the checks that follow show which call sets them
    // again.
    EXPECT_EQ(d.flags() & 0x60u, 0u);
    d.SetShapeVisible(-1, true); // unchanged
    EXPECT_EQ(d.flags() & 0x60u, 0u);
    d.SetShapeVisible(-1, false);
    EXPECT_EQ(d.flags() & 0x60u, 0x60u);
    d.SetShapeOpacity(-1, 0.25f);
    d.SetShapeStipple(-1, 0x3FFFF);
    EXPECT_EQ(d.shapeAt(0)->opacity(), 0.25f);
    EXPECT_EQ(d.shapeAt(0)->stipple(), 0x3FFFF);
}

TEST(Decoration, FilledByAddAndEndUpdateIsDrawnAndHit)
{
    Decoration d;
    d.SetAttached(true);
    Recorder r(d);
    d.AddLine(true, -3, 10, 10, 50, 10);
    // EndUpdate also works without a matching BeginUpdate: it takes in the shapes just added and,
    // as the decoration is attached, reports once. Nothing has been drawn yet, so the repaint is a
    // full one.
    d.EndUpdate();
    EXPECT_EQ(r.emitted, std::vector<bool>{true});
    EXPECT_TRUE(d.hasVisibleShapes());
    EXPECT_TRUE(prepareOnce(d).result);
    EXPECT_EQ(d.HitTest(DPoint(20, 10), true), std::vector<int>{-3});

    d.Show(false);
    EXPECT_TRUE(d.HitTest(DPoint(20, 10), true).empty());
    EXPECT_EQ(d.flags() & 0x18u, 0u);
}

TEST(Decoration, HidingWithdrawsTheLastAreaOnce)
{
    Decoration d;
    d.AddLine(true, -1, 0, 0, 10, 0);
    d.UpdateBounds();
    const Frame first = prepareOnce(d);
    EXPECT_TRUE(first.result);
    // The line's bounds are (-0.5, -0.5, 11.5, 1.5). The low edge is floor -1, less 1, which snaps
    // down to -8; the high ones are ceil 12, snapped to 8, plus 8 = 16, and ceil 2, snapped to 0,
    // plus 8 = 8. The stored area is not cut to the clip, but the dirty area is, so that one
    // starts at 0.
    EXPECT_EQ(d.lastScreenRect(), IRect(-8, -8, 16, 8));
    EXPECT_EQ(first.dirty.bounds(), IRect(0, 0, 16, 8));

    d.Show(false);
    // The first frame after hiding still reports the old area, so that what was drawn there gets
    // painted over. It then forgets the area, and the next frame has nothing to do.
    const Frame hidden = prepareOnce(d);
    EXPECT_TRUE(hidden.result);
    EXPECT_EQ(hidden.dirty.bounds(), IRect(0, 0, 16, 8));
    EXPECT_TRUE(d.lastScreenRect().isEmpty());
    EXPECT_FALSE(prepareOnce(d).result);
}

TEST(Decoration, ScreenAreaLiesOnTheEightPixelGrid)
{
    struct Case {
        double x0, x1; // view bounds on x (x1 exclusive)
        int left, right;
    };
    // The left edge is the floor less 1, snapped down to a multiple of 8; the right edge is the
    // ceiling, snapped down, plus 8. So 9.5 gives 8 and -2.5 gives -8. An edge already on the grid
    // still gains a cell: 0 goes to -8 and 8 goes to 16.
    const Case cases[] = {{9.5, 10.0, 8, 16}, {-2.5, 3.0, -8, 8}, {0.0, 8.0, -8, 16}};
    for (const Case& c : cases) {
        Decoration d;
        // AddArea takes the last covered pixel and adds 1 to it, so 1 is taken off here to arrive
        // at the exclusive edge of the case.
        d.AddArea(true, true, -1, c.x0, 20, c.x1 - 1.0, 29);
        d.UpdateBounds();
        EXPECT_EQ(d.GetViewBounds().x0, c.x0);
        EXPECT_TRUE(prepareOnce(d, IRect(-100, -100, 100, 100)).result);
        EXPECT_EQ(d.lastScreenRect().x0, c.left) << c.x0;
        EXPECT_EQ(d.lastScreenRect().x1, c.right) << c.x0;
    }
}

TEST(Decoration, MovingReportsOldAndNewArea)
{
    Decoration d;
    d.AddArea(true, true, -1, 20, 20, 29, 29);
    d.UpdateBounds();
    prepareOnce(d);
    d.SetTransform(DAffineTransform::scaling(1, 1, 100, 0));
    const Frame moved = prepareOnce(d);
    EXPECT_TRUE(moved.result);
    // Old (16..32) and new (112..136) columns both repainted.
    EXPECT_TRUE(moved.dirty.intersects(IRect(16, 16, 32, 32)));
    EXPECT_TRUE(moved.dirty.intersects(IRect(112, 16, 136, 32)));
    // x runs from 120 to 130 after the shift: 119 snaps to 112, and 130 snaps to 128, plus 8 =
    // 136.
    EXPECT_EQ(d.lastScreenRect(), IRect(112, 16, 136, 32));

    // Outside the clip there is no new area, and the old one is withdrawn.
    d.SetTransform(DAffineTransform::scaling(1, 1, 500, 0));
    const Frame away = prepareOnce(d);
    EXPECT_TRUE(away.result);
    EXPECT_TRUE(d.lastScreenRect().isEmpty());
    EXPECT_FALSE(prepareOnce(d).result);
}

TEST(Decoration, HatchShapesCountAsAnimatedVisibleOrNot)
{
    Decoration d;
    d.SetDefaultStyle(8);
    d.AddLine(true, -1, 0, 0, 10, 0);
    d.AddLine(false, -2, 0, 0, 10, 0);
    // A shape takes the default style at the moment it is added. Going back to 2 leaves the first
    // two lines at 8, so two are counted although one of them is hidden.
    d.SetDefaultStyle(2);
    d.AddLine(true, -3, 0, 0, 10, 0);
    d.UpdateBounds();
    EXPECT_EQ(prepareOnce(d).animated, 2);
}

TEST(Decoration, SignalsFollowAttachmentLockAndState)
{
    Decoration d;
    d.AddArea(false, true, -1, 0, 0, 9, 9);
    d.UpdateBounds();
    Recorder r(d);

    // Not attached: nothing is reported.
    d.SetTransform(DAffineTransform::scaling(2, 2));
    d.Show(false);
    d.EndUpdate();
    // The calls above did change the decoration, but without an attachment no signal leaves it.
    EXPECT_TRUE(r.emitted.empty());

    d.SetAttached(true);
    d.Show(false); // unchanged
    EXPECT_TRUE(r.emitted.empty());
    // Showing asks for a full repaint; the change of transform below asks only for a partial one.
    d.Show(true);
    EXPECT_EQ(r.emitted, std::vector<bool>{true});
    r.emitted.clear();

    d.SetTransform(DAffineTransform());
    EXPECT_EQ(r.emitted, std::vector<bool>{false});
    r.emitted.clear();

    // A batch reports once, at its end: fully while nothing was drawn yet.
    d.BeginUpdate();
    d.SetTransform(DAffineTransform::scaling(2, 2));
    d.Show(false);
    d.Show(true);
    EXPECT_TRUE(r.emitted.empty());
    d.EndUpdate();
    EXPECT_EQ(r.emitted, std::vector<bool>{true});
    r.emitted.clear();

    // Once a frame has been prepared there is a drawn state to start from, so the next batch ends
    // with a partial repaint.
    prepareOnce(d);
    d.BeginUpdate();
    d.SetTransform(DAffineTransform());
    d.EndUpdate();
    EXPECT_EQ(r.emitted, std::vector<bool>{false});
    r.emitted.clear();

    // Reset starts over silently.
    d.Reset(9, false, 4, 0.5f);
    EXPECT_TRUE(r.emitted.empty());
    // The second argument of Reset is the shown state. With false, 0x8 is missing and only the two
    // stale bits are left.
    EXPECT_EQ(d.flags(), 0x20u | 0x40u);
    EXPECT_EQ(d.shapeCount(), 0);
    EXPECT_EQ(d.layer(), 4);
    EXPECT_EQ(d.defaults().style, 9);
    EXPECT_EQ(d.defaults().opacity, 0.5f);
    EXPECT_TRUE(d.transform().isIdentity());
    EXPECT_TRUE(d.shapeBounds().isEmpty());
}

TEST(Decoration, HitTestEdgesAndTransforms)
{
    Decoration d;
    d.AddArea(false, true, -1, 0, 0, 9, 9);
    d.UpdateBounds();
    // The last pixel, 9, is covered up to but not including 10, so 9.9 hits and 10 misses on
    // either axis.
    EXPECT_EQ(d.HitTest(DPoint(9.9, 5), false), std::vector<int>{-1});
    EXPECT_TRUE(d.HitTest(DPoint(10, 5), false).empty());
    EXPECT_TRUE(d.HitTest(DPoint(5, 10), false).empty());

    // Viewport points are mapped back through the inverse transform.
    d.SetTransform(DAffineTransform::scaling(2, 2, 100, 100));
    // (118, 110) maps back to ((118 - 100) / 2, (110 - 100) / 2) = (9, 5), close to the right edge
    // of the outline. (110, 110) maps to (5, 5), the hollow middle, which the precise test
    // refuses.
    EXPECT_EQ(d.HitTest(DPoint(118, 110), true), std::vector<int>{-1});
    EXPECT_TRUE(d.HitTest(DPoint(110, 110), true).empty());

    // A transform without inverse hits nothing.
    d.SetTransform(DAffineTransform::scaling(0, 2));
    EXPECT_TRUE(d.HitTest(DPoint(0, 5), false).empty());
    // This matrix sends (x, y) to (x + y, x + y). The view bounds are then 20 wide and not empty,
    // so the miss below is due to the lack of an inverse and not to an empty area.
    d.SetTransform(DAffineTransform(1, 1, 0, 1, 1, 0, 0, 0, 1));
    EXPECT_FALSE(d.GetViewBounds().isEmpty());
    EXPECT_TRUE(d.HitTest(DPoint(5, 5), false).empty());
}

TEST(Decoration, IntersectsTestsTheWidenedViewBounds)
{
    Decoration d;
    d.AddArea(true, true, -1, 10, 10, 19, 19);
    d.UpdateBounds();
    // Test rectangle (9, 9, 21, 21).
    EXPECT_TRUE(d.intersects(Detail::RectList(IRect(20, 20, 30, 30))));
    // The area covers 10 to 20 and is widened by 1 on each side. A rectangle starting at 20
    // therefore still meets it, and one starting at 21, the exclusive edge, does not.
    EXPECT_FALSE(d.intersects(Detail::RectList(IRect(21, 0, 30, 30))));
    d.Show(false);
    EXPECT_FALSE(d.intersects(Detail::RectList(IRect(0, 0, 30, 30))));
}

TEST(Decoration, ReleasingGpuObjectsRebuildsTheWholeArea)
{
    Decoration d;
    d.AddArea(true, true, -1, 10, 10, 19, 19);
    d.UpdateBounds();
    prepareOnce(d);
    ASSERT_FALSE(d.lastScreenRect().isEmpty());
    // Releasing forgets the last screen area as well as marking the geometry stale. The next frame
    // therefore treats the decoration as newly drawn, reports its whole area and builds the
    // vertices anew: four corners and the closing one.
    d.releaseGPUObjects();
    EXPECT_EQ(d.flags() & 0x60u, 0x60u);
    EXPECT_TRUE(d.lastScreenRect().isEmpty());
    const Frame f = prepareOnce(d);
    EXPECT_TRUE(f.result);
    EXPECT_EQ(f.dirty.bounds(), IRect(8, 8, 24, 24));
    EXPECT_EQ(d.shapeAt(0)->vertexCount(), 5);
}
