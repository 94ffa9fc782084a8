// What the navigator costs the image window while it pans: an image window
// of 1400 x 900 and a navigator of 250 x 200 over one 6000 x 4000 8-bit RGB
// image at 100 %, every tile of both views converted. Each iteration pans
// the window by 20 screen pixels (SetImagePivot, back and forth) and pumps
// events until both widgets have painted a frame.
//
// BM_PanWithNavigator splits the GUI thread's time of a step: the
// navigator's part (its answer to the window's move, i.e. OnSyncVRect with
// the frame and shade decorations, and every event delivered to the
// navigator's widgets and view, its frame included) against the window's
// own part (the rest of the SetImagePivot call and the events of the
// window's widgets and views). BM_PanWithoutNavigator runs the same loop
// with no navigator attached.
//
// Run under Xvfb by hand: xvfb-run -a -s '-screen 0 1920x1080x24'
// build/bench/bench_dataview_navigator
// Goals: navigator / window at most 0.25; the loop with a navigator at most
// 1.25 x the loop without.

#include "bench/ViewBenchSupport.h"
#include "dataview/ImageWindow.h"
#include "dataview/MultiViewport.h"
#include "dataview/Navigator.h"
#include "datastorage/DataPyramid.h"
#include "gpu/FastViewport.h"
#include "gpu/GPUWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

using namespace Vorla;
using namespace Vorla::DataStorage;
using Vorla::DataView::ImageWindow;
using Vorla::DataView::Navigator;
using Vorla::GPU::DPoint;
using Vorla::GPU::FastViewport;

namespace {

const ISize kImageSize(6000, 4000);

// Times each event the GUI thread delivers, once per outermost delivery,
// charged to the navigator when the receiver belongs to it.
class TimingApp : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* e) override
    {
        if (depth > 0 || !navigator) {
            ++depth;
            const bool r = QApplication::notify(receiver, e);
            --depth;
            return r;
        }
        ++depth;
        timer.start();
        const bool r = QApplication::notify(receiver, e);
        const qint64 ns = timer.nsecsElapsed();
        --depth;
        (belongsToNavigator(receiver) ? navigatorNs : windowNs) += ns;
        return r;
    }

    bool belongsToNavigator(QObject* o) const
    {
        if (o == navigator->GetViewport())
            return true;
        if (auto* w = qobject_cast<QWidget*>(o))
            return w->window() == navigator;
        if (auto* win = qobject_cast<QWindow*>(o))
            return win == navigator->windowHandle();
        return false;
    }

    Navigator* navigator = nullptr;
    qint64 navigatorNs = 0;
    qint64 windowNs = 0;
    int depth = 0;
    QElapsedTimer timer;
};

struct Scene {
    TimingApp* app = nullptr;
    std::unique_ptr<DataPyramid> image;
    std::unique_ptr<ImageWindow> window;
    std::unique_ptr<Navigator> navigator;
    int windowFrames = 0;
    int navigatorFrames = 0;
    // Time of the navigator's answer to the window's move, taken by two
    // slots connected around the navigator's own.
    qint64 syncNs = 0;
    QElapsedTimer syncTimer;
    QMetaObject::Connection beforeSync;
    QMetaObject::Connection afterSync;
};

// Attaches the navigator between the two timing slots.
void attachNavigator(Scene& s)
{
    DataView::MultiViewport* mv = s.window->GetMultiViewport();
    s.window->SetNavigator(nullptr);
    QObject::disconnect(s.beforeSync);
    QObject::disconnect(s.afterSync);
    s.beforeSync = QObject::connect(mv, &DataView::MultiViewport::ViewportMoved, [&s] { s.syncTimer.start(); });
    s.window->SetNavigator(s.navigator.get());
    s.afterSync = QObject::connect(mv, &DataView::MultiViewport::ViewportMoved,
                                   [&s] { s.syncNs += s.syncTimer.nsecsElapsed(); });
}

bool converted(FastViewport* v) { return ViewBench::tilesConverted(v) && v->RepaintTimerId() == 0; }

void pumpUntil(const std::function<bool()>& done, int timeoutMs = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Made on first use and never destroyed: widgets cannot outlive Qt's own
// statics at exit.
Scene& scene()
{
    static Scene& s = *new Scene;
    if (s.app)
        return s;
    s.app = ViewBench::makeApp<TimingApp>("dataview_navigator_bench");
    s.image = ViewBench::noiseImage(kImageSize);

    s.window = std::make_unique<ImageWindow>();
    s.window->setGeometry(0, 0, 1400, 900);
    s.window->show();
    s.navigator = std::make_unique<Navigator>();
    s.navigator->setGeometry(1420, 0, 250, 200);
    s.navigator->show();
    QObject::connect(s.window->GetGPUWidget(), &GPU::GPUWidget::PaintGPU, [] { ++s.windowFrames; });
    QObject::connect(s.navigator->GetGPUWidget(), &GPU::GPUWidget::PaintGPU, [] { ++s.navigatorFrames; });
    pumpUntil([] {
        return s.window->windowHandle() && s.window->windowHandle()->isExposed() &&
               s.navigator->windowHandle() && s.navigator->windowHandle()->isExposed();
    });
    s.window->GetMasterViewport()->ConnectDataSource(s.image.get(), DPoint(), 0);
    s.navigator->GetViewport()->ConnectDataSource(s.image.get(), DPoint(), 0);
    attachNavigator(s);
    s.window->SetImageZoom(1.0);
    s.window->SetImagePivot(DPoint(3000, 2000));
    pumpUntil([] {
        s.window->GetGPUWidget()->update();
        s.navigator->GetGPUWidget()->update();
        return converted(s.window->GetMasterViewport()) && converted(s.navigator->GetViewport());
    });
    return s;
}

// One step: pan, then pump until each widget that should paint has.
void step(Scene& s, int i, bool withNavigator)
{
    const int windowBefore = s.windowFrames;
    const int navigatorBefore = s.navigatorFrames;
    const double dx = (i & 1) ? -20.0 : 20.0;
    const DPoint p = s.window->GetImagePivot();
    s.window->SetImagePivot(DPoint(p.x + dx, p.y));
    pumpUntil(
        [&] { return s.windowFrames > windowBefore && (!withNavigator || s.navigatorFrames > navigatorBefore); },
        5000);
}

void BM_PanWithNavigator(benchmark::State& state)
{
    Scene& s = scene();
    attachNavigator(s);
    s.app->navigator = s.navigator.get();
    s.app->navigatorNs = s.app->windowNs = s.syncNs = 0;
    qint64 panNs = 0;
    int i = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        const qint64 syncBefore = s.syncNs;
        const int windowBefore = s.windowFrames;
        const int navigatorBefore = s.navigatorFrames;
        const DPoint p = s.window->GetImagePivot();
        s.window->SetImagePivot(DPoint(p.x + ((i++ & 1) ? -20.0 : 20.0), p.y));
        panNs += t.nsecsElapsed() - (s.syncNs - syncBefore);
        pumpUntil([&] { return s.windowFrames > windowBefore && s.navigatorFrames > navigatorBefore; }, 5000);
    }
    s.app->navigator = nullptr;
    const double n = double(state.iterations());
    const double navigatorMs = (s.app->navigatorNs + s.syncNs) / 1e6 / n;
    const double windowMs = (s.app->windowNs + panNs) / 1e6 / n;
    state.counters["navigator_ms"] = navigatorMs;
    state.counters["window_ms"] = windowMs;
    state.counters["navigator_share"] = windowMs > 0 ? navigatorMs / windowMs : 0.0;
}
BENCHMARK(BM_PanWithNavigator)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_PanWithoutNavigator(benchmark::State& state)
{
    Scene& s = scene();
    // Shown but not attached: it paints nothing while the window pans.
    s.window->SetNavigator(nullptr);
    int i = 0;
    for (auto _ : state)
        step(s, i++, false);
}
BENCHMARK(BM_PanWithoutNavigator)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace
