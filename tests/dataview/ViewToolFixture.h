#pragma once
// A shown image window with a picture, for the snapping, move-tool and
// zoom-tool cases: the tool handlers are called directly, the way the
// window's input routing calls them, and the view is read back under Xvfb.

#include "ViewTestSupport.h"

#include "gpu/GpuTestSupport.h"

#include "dataview/AbstractTool.h"
#include "dataview/ImageWindow.h"
#include "dataview/MultiViewport.h"
#include "datastorage/ChannelId.h"
#include "datastorage/DataPyramid.h"
#include "gpu/FastViewport.h"
#include "gpu/GPUWidget.h"
#include "gpu/OGL.h"
#include "gpu/ZoomSteps.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace ViewToolTest {

using Vorla::IRect;
using Vorla::ISize;
using Vorla::DataStorage::DataPyramid;
using Vorla::DataView::AbstractTool;
using Vorla::DataView::ImageWindow;
using Vorla::GPU::DPoint;
using Vorla::GPU::DRect;
using Vorla::GPU::FastViewport;

// A tool that only snaps, for calling the snapping helpers of the base.
class SnapOnlyTool : public AbstractTool {
public:
    explicit SnapOnlyTool(int snapMask = 15) : mask_(snapMask) {}
    int SnapMask() override { return mask_; }
    void UpdateCursor(Vorla::DataView::ToolCursorState) override {}

private:
    int mask_;
};

// A dark grey picture with a darker grid every 25 pixels, so the magenta
// mark and the white hatch stand out.
inline std::unique_ptr<DataPyramid> greyImage(ISize size)
{
    using namespace Vorla::DataStorage;
    auto p = std::make_unique<DataPyramid>(0x1Cu, ChannelType_UInt8, size, Vorla::CMM::cProfile::ptr_t());
    const auto grey = [](int x, int y) { return uint8_t((x % 25 == 0 || y % 25 == 0) ? 40 : 90); };
    for (int id : {ChannelId_Red, ChannelId_Green, ChannelId_Blue})
        GpuTest::fillChannel(*p, id, size.rect(), grey);
    p->emitUpdated();
    return p;
}

// A selection mask: full inside r, empty elsewhere.
inline std::unique_ptr<DataPyramid> selectionMask(ISize size, const IRect& r)
{
    using namespace Vorla::DataStorage;
    auto p = std::make_unique<DataPyramid>(ChannelType_UInt8, size);
    GpuTest::fillChannel(*p, ChannelId_Alpha, size.rect(), [&](int x, int y) {
        return uint8_t(x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1 ? 255 : 0);
    });
    p->emitUpdated();
    return p;
}

// The image of a cursor, for comparing cursors by what they show.
inline QImage cursorImage(const QCursor& c) { return c.pixmap().toImage(); }

inline QImage namedCursor(const char* name)
{
    return cursorImage(Vorla::DataView::loadCursor(name, 6, 6));
}

class Fixture : public ::testing::Test {
protected:
    // The application object comes first: tools load their cursors when
    // they are made.
    Fixture() { GpuTest::ensureApp(); }

    void SetUp() override
    {
        GpuTest::ensureApp();
        QApplication::setStyle(new ViewTest::ClassicTestStyle);
        window = std::make_unique<ImageWindow>();
        window->resize(500, 400);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QApplication::setActiveWindow(window.get());
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        if (window && window->GetTool())
            window->SetTool(nullptr);
        Vorla::GPU::GPUWidget* gpu = window ? window->GetGPUWidget() : nullptr;
        GpuTest::clearMonotoneCache(gpu);
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        connected.clear();
    }

    FastViewport* master() const { return window->GetMasterViewport(); }

    // Shows a picture of the size in the master view at zoom 1, centred.
    void showImage(ISize size = ISize(300, 200))
    {
        connected.push_back(greyImage(size));
        master()->ConnectDataSource(connected.back().get(), DPoint(), 0);
        QCoreApplication::processEvents();
        window->SetImagePivotZoom(DPoint(size.width / 2.0, size.height / 2.0), 1.0, true);
        QCoreApplication::processEvents();
    }

    // Connects a selection (mask r) to the master view and waits until a
    // frame measured its outline.
    DRect showSelection(ISize size, const IRect& r)
    {
        connected.push_back(selectionMask(size, r));
        master()->ConnectDataSource(connected.back().get(), DPoint(), 8);
        GpuTest::pumpUntil(
            [&] {
                window->GetGPUWidget()->update();
                return !master()->GetSelectionBounds().isEmpty();
            },
            10000);
        return master()->GetSelectionBounds();
    }

    // Frames until no shown view waits, then the widget's picture.
    QImage settle()
    {
        GpuTest::settleViews(window->GetGPUWidget(), {window->GetMasterViewport(), window->GetSlaveViewport()});
        return GpuTest::readBack(window->GetGPUWidget());
    }

    // Waits for ms milliseconds, running timers.
    static void wait(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // --- the tool's handlers, as the window calls them --------------------------
    static bool press(AbstractTool& tool, QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier,
                      Qt::MouseButton button = Qt::LeftButton)
    {
        bool accepted = false;
        tool.OnMousePress(pos, button, mods, button, &accepted, 0, nullptr);
        return accepted;
    }
    static bool doubleClick(AbstractTool& tool, QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        bool accepted = false;
        tool.OnMouseDblClick(pos, Qt::LeftButton, mods, Qt::LeftButton, &accepted, 0, nullptr);
        return accepted;
    }
    static bool move(AbstractTool& tool, QPoint pos, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        bool accepted = false;
        tool.OnMouseMove(pos, buttons, Qt::NoModifier, &accepted, 0, nullptr);
        return accepted;
    }
    static bool release(AbstractTool& tool, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
    {
        bool accepted = false;
        tool.OnMouseRelease(pos, Qt::NoButton, Qt::NoModifier, button, &accepted, 0, nullptr);
        return accepted;
    }
    static bool wheel(AbstractTool& tool, QPoint pos, int delta)
    {
        bool accepted = false;
        tool.OnWheel(pos, Qt::LeftButton, Qt::NoModifier, delta, Qt::Vertical, &accepted, 0);
        return accepted;
    }
    static bool keyPress(AbstractTool& tool, int key, bool autoRepeat = false)
    {
        bool accepted = false;
        tool.OnKeyPress(key, Qt::NoModifier, autoRepeat, &accepted, 0);
        return accepted;
    }
    static bool keyRelease(AbstractTool& tool, int key, bool autoRepeat = false)
    {
        bool accepted = false;
        tool.OnKeyRelease(key, Qt::NoModifier, autoRepeat, &accepted, 0);
        return accepted;
    }

    // A press at p held until the continuous zoom runs (holding tells):
    // nothing in the first quarter second, then small steps all one way
    // with the pressed image point staying put, and a release that stops it
    // without a click step. duringHold(i) runs after each of four samples.
    void checkHeldZoom(AbstractTool& tool, QPoint p, bool zoomIn, const std::function<bool()>& holding,
                       const std::function<void(int)>& duringHold = {})
    {
        const double start = window->GetImageZoom();
        const DPoint under = imageAt(p);
        press(tool, p);
        wait(250);
        EXPECT_DOUBLE_EQ(window->GetImageZoom(), start);
        ASSERT_TRUE(GpuTest::pumpUntil(holding, 3000));
        std::vector<double> zooms;
        for (int i = 0; i < 4; ++i) {
            wait(120);
            zooms.push_back(window->GetImageZoom());
            if (duringHold)
                duringHold(i);
        }
        for (size_t i = 1; i < zooms.size(); ++i)
            if (zoomIn)
                EXPECT_GT(zooms[i], zooms[i - 1]);
            else
                EXPECT_LT(zooms[i], zooms[i - 1]);
        EXPECT_LT(std::fabs(zooms.back() - start), 0.3);
        // Within the whole screen pixels the view lands on.
        const DPoint now = imageAt(p);
        EXPECT_NEAR(now.x, under.x, 1.5);
        EXPECT_NEAR(now.y, under.y, 1.5);
        const double last = window->GetImageZoom();
        EXPECT_TRUE(release(tool, p));
        EXPECT_FALSE(holding());
        EXPECT_DOUBLE_EQ(window->GetImageZoom(), last);
        wait(100);
        EXPECT_DOUBLE_EQ(window->GetImageZoom(), last);
    }

    // The image point under a viewport point of the active view.
    DPoint imageAt(QPoint p) const { return window->MapViewportToImage(DPoint(p.x(), p.y())); }

    QImage shownCursor() const { return cursorImage(window->GetGPUWidget()->cursor()); }

    std::unique_ptr<ImageWindow> window;
    std::vector<std::unique_ptr<DataPyramid>> connected;
};

} // namespace ViewToolTest
