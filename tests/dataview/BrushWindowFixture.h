#pragma once
// A shown image window under Xvfb whose master view shows a target plane
// through the post filter, with a brush history: the set-up of the brush
// tests. The brush handlers are called as the window would call them.

#include "gpu/GpuTestSupport.h"

#include "dataview/BrushTool.h"
#include "dataview/BrushUndoRedo.h"
#include "dataview/ImageWindow.h"
#include "datastorage/ChannelId.h"
#include "datastorage/ChannelTransfer.h"
#include "datastorage/DataPyramid.h"
#include "datastorage/PixelPlane.h"
#include "filter/BasePostFilter.h"
#include "gpu/FastViewport.h"
#include "gpu/GPUWidget.h"
#include "kernel/SanitizerHandOff.h"
#include "styles/Style.h"

#include <QApplication>
#include <QStyleFactory>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace BrushTest {

using Vorla::BrushTool;
using Vorla::DataStorage::DataPyramid;
using Vorla::DataStorage::PixelPlane;
using Vorla::GPU::DPoint;
using Vorla::GPU::FastViewport;

#if defined(VORLA_TSAN)
// Mesa's software rasteriser and GLib's event loop hand data between
// threads inside uninstrumented code, which the thread sanitizer reports
// there: one rendering thread and Qt's own event dispatcher keep its
// reports to our code.
inline const bool quietThirdPartyThreads = [] {
    return qputenv("LP_NUM_THREADS", "0") && qputenv("QT_NO_GLIB", "1");
}();
#endif

constexpr uint32_t RGB = (1u << Vorla::DataStorage::ChannelId_Red) | (1u << Vorla::DataStorage::ChannelId_Green) |
                         (1u << Vorla::DataStorage::ChannelId_Blue);

class BrushWindowFixture : public ::testing::Test {
public:
    // Writes f(x, y) into channel id of an 8-bit plane.
    static void fill(PixelPlane& plane, int id, const std::function<uint8_t(int, int)>& f)
    {
        const Vorla::IRect r = plane.planeSize().rect();
        std::vector<uint8_t> v(size_t(r.width()) * size_t(r.height()));
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x)
                v[size_t(y * r.width() + x)] = f(x, y);
        setData(*plane.channelForWrite(Vorla::DataStorage::ChannelId(id)), r, v.data(), unsigned(r.width()));
    }

protected:
    virtual bool modern() const { return false; }
    // The brushes go here, before the window.
    virtual void releaseBrushes() {}

    void SetUp() override
    {
        GpuTest::ensureApp();
        // Classic: Fusion, as the image window's own tests; modern: the
        // program's default style.
        Vorla::Style::applyStyle(modern() ? Vorla::Style::createStyle(QStringLiteral("ModernDarkShadow"))
                                          : QStyleFactory::create(QStringLiteral("Fusion")),
                                 1.0);
        window = std::make_unique<Vorla::DataView::ImageWindow>();
        window->resize(500, 400);
        window->move(40, 40);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QApplication::setActiveWindow(window.get());
        QCoreApplication::processEvents();

        // A 256 x 192 gradient.
        PixelPlane gradient(RGB, Vorla::DataStorage::ChannelType_UInt8, Vorla::ISize{256, 192},
                            Vorla::CMM::cProfile::ptr_t());
        fill(gradient, Vorla::DataStorage::ChannelId_Red, [](int x, int) { return uint8_t(x); });
        fill(gradient, Vorla::DataStorage::ChannelId_Green, [](int, int y) { return uint8_t(y); });
        fill(gradient, Vorla::DataStorage::ChannelId_Blue, [](int x, int y) { return uint8_t((x + y) / 2); });
        showImage(gradient);
    }

    void TearDown() override
    {
        window->SetTool(nullptr);
        releaseBrushes();
        hideImage();
        Vorla::GPU::GPUWidget* gpu = window->GetGPUWidget();
        GpuTest::clearMonotoneCache(gpu);
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        post.detach();
        pyramid.reset();
    }

    // Makes plane the target (original keeps it as it is now) and shows it
    // in the master view at zoom 1 through the post filter.
    void showImage(const PixelPlane& plane)
    {
        hideImage();
        post.detach();
        target = plane;
        original = target;
        pyramid = std::make_unique<DataPyramid>(target.pixelFormat(), target.planeSize(),
                                                Vorla::CMM::cProfile::ptr_t());
        post.attach(&target, pyramid.get());
        post.processAll();
        master()->ConnectDataSource(pyramid.get(), DPoint(), 0);
        window->SetImageZoom(1.0, false);
        QCoreApplication::processEvents();
    }

    void hideImage()
    {
        if (!pyramid)
            return;
        if (master()->IsConnected(pyramid.get()))
            master()->DisconnectDataSource(pyramid.get());
        if (FastViewport* slave = window->GetSlaveViewport())
            if (slave->IsConnected(pyramid.get()))
                slave->DisconnectDataSource(pyramid.get());
    }

    void fill(int id, const std::function<uint8_t(int, int)>& f) { fill(target, id, f); }

    void link(BrushTool& b)
    {
        b.target = &target;
        b.postFilter = &post;
        b.undoRedo = &history;
    }

    FastViewport* master() const { return window->GetMasterViewport(); }

    // The view point of an image point of the brush's view.
    QPoint at(double x, double y, FastViewport* v = nullptr) const
    {
        const DPoint p = (v ? v : master())->MapImageToViewport(DPoint(x, y), nullptr);
        return QPoint(int(std::lround(p.x)), int(std::lround(p.y)));
    }
    QPoint global(const QPoint& viewPoint, FastViewport* v = nullptr) const
    {
        const Vorla::IRect r = (v ? v : master())->GetViewportRect();
        return window->GetGPUWidget()->mapToGlobal(viewPoint + QPoint(r.x0, r.y0));
    }

    static bool press(BrushTool& b, QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier,
                      Qt::MouseButton button = Qt::LeftButton, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        bool accepted = false;
        b.OnMousePress(p, buttons, mods, button, &accepted, 0, nullptr);
        return accepted;
    }
    static bool move(BrushTool& b, QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        bool accepted = false;
        b.OnMouseMove(p, Qt::LeftButton, mods, &accepted, 0, nullptr);
        return accepted;
    }
    static bool release(BrushTool& b, QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        bool accepted = false;
        b.OnMouseRelease(p, Qt::NoButton, mods, Qt::LeftButton, &accepted, 0, nullptr);
        return accepted;
    }
    static bool key(BrushTool& b, int k, Qt::KeyboardModifiers mods = Qt::NoModifier, bool down = true)
    {
        bool accepted = false;
        if (down)
            b.OnKeyPress(k, mods, false, &accepted, 0);
        else
            b.OnKeyRelease(k, mods, false, &accepted, 0);
        return accepted;
    }

    // Frames until the views rest, then the GPU widget's picture.
    QImage settle()
    {
        GpuTest::settleViews(window->GetGPUWidget(), {window->GetMasterViewport(), window->GetSlaveViewport()});
        return GpuTest::readBack(window->GetGPUWidget());
    }
    // The view's colour at the image point's pixel centre.
    QColor viewColour(const QImage& shot, double x, double y, FastViewport* v = nullptr)
    {
        const QPoint p = at(x + 0.5, y + 0.5, v);
        const Vorla::IRect r = (v ? v : master())->GetViewportRect();
        return shot.pixelColor(p.x() + r.x0, p.y() + r.y0);
    }

    std::unique_ptr<Vorla::DataView::ImageWindow> window;
    PixelPlane target;
    PixelPlane original;
    std::unique_ptr<DataPyramid> pyramid;
    Vorla::GUI::PostFilter::BasePostFilter post;
    Vorla::BrushUndoRedo history;
};

} // namespace BrushTest
