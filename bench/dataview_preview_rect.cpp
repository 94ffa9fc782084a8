// What the preview box costs while nothing else happens: its marching ants
// redraw the frame's bounding box on every 32-ms animation frame. A master
// view of 1920 x 1080 shows a 4000 x 3000 8-bit RGB image at 100 %, every
// tile converted, with a 1000 x 800 preview box (preview picture, frame and
// brackets) in the middle; the window is active, so the view's own timer
// drives the frames.
//
// Each iteration waits (asleep in the event loop) for the next frame of the
// GPU widget. The counters give, per frame, the GUI thread's busy time
// (every event it delivered, timed once per outermost delivery: the timer,
// the paint with its GL work and the buffer swap), its CPU time, and the
// busy time as a share of the 32-ms step. BM_EmptyFrame gives the same for
// frames in which the view draws nothing, the floor of any frame.
//
// Run under Xvfb by hand, with two rasteriser threads:
// LP_NUM_THREADS=2 xvfb-run -a -s '-screen 0 2400x1400x24'
// build/bench/bench_dataview_preview_rect
// Goal: gui_share at most 0.25.

#include "bench/ViewBenchSupport.h"
#include "dataview/ImageWindow.h"
#include "dataview/PreviewRectTool.h"
#include "datastorage/DataPyramid.h"
#include "datastorage/PixelPlane.h"
#include "gpu/FastViewport.h"
#include "gpu/GPUWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using namespace Vorla;
using namespace Vorla::DataStorage;
using Vorla::DataView::ImageWindow;
using Vorla::DataView::PreviewRectTool;
using Vorla::GPU::DPoint;
using Vorla::GPU::FastViewport;

namespace {

const ISize kImageSize(4000, 3000);
const ISize kViewSize(1920, 1080);
const IRect kBox(1500, 1100, 2500, 1900);
constexpr double kStepMs = 32.0;

// Times each event the GUI thread delivers, once per outermost delivery.
class TimingApp : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* e) override
    {
        if (depth++ > 0) {
            const bool r = QApplication::notify(receiver, e);
            --depth;
            return r;
        }
        timer.start();
        const bool r = QApplication::notify(receiver, e);
        busyNs += timer.nsecsElapsed();
        --depth;
        return r;
    }

    qint64 busyNs = 0;
    int depth = 0;
    QElapsedTimer timer;
};

int64_t threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct Scene {
    TimingApp* app = nullptr;
    std::unique_ptr<DataPyramid> image;
    std::unique_ptr<ImageWindow> window;
    std::unique_ptr<PreviewRectTool> tool;
    int frames = 0;
};

// Sleeps in the event loop until done() holds or the time runs out.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// Made on first use and never destroyed: widgets cannot outlive Qt's own
// statics at exit.
Scene& scene()
{
    static Scene& s = *new Scene;
    if (s.app)
        return s;
    s.app = ViewBench::makeApp<TimingApp>("dataview_preview_rect_bench");
    s.image = ViewBench::noiseImage(kImageSize);

    s.window = std::make_unique<ImageWindow>();
    s.window->setGeometry(0, 0, kViewSize.width + 20, kViewSize.height + 40);
    s.window->show();
    QObject::connect(s.window->GetGPUWidget(), &QOpenGLWidget::frameSwapped, [] { ++s.frames; });
    waitUntil([] { return s.window->windowHandle() && s.window->windowHandle()->isExposed(); });
    FastViewport* view = s.window->GetMasterViewport();
    view->ConnectDataSource(s.image.get(), DPoint(), 0);
    // Grow or shrink the window until the view has the size asked for.
    for (int i = 0; i < 4 && view->GetViewportSize() != kViewSize; ++i) {
        const ISize now = view->GetViewportSize();
        s.window->resize(s.window->width() + kViewSize.width - now.width,
                         s.window->height() + kViewSize.height - now.height);
        waitUntil([&] { return view->GetViewportSize() != now; }, 2000);
    }
    if (view->GetViewportSize() != kViewSize)
        std::fprintf(stderr, "view is %d x %d, not %d x %d (is the screen large enough?)\n",
                     view->GetViewportSize().width, view->GetViewportSize().height, kViewSize.width,
                     kViewSize.height);
    s.window->SetImagePivotZoom(DPoint(kImageSize.width / 2.0, kImageSize.height / 2.0), 1.0, false);

    s.tool = std::make_unique<PreviewRectTool>(0);
    s.window->SetTool(s.tool.get());
    s.tool->SetImageRect(kBox, false);
    PixelPlane preview(0x1Cu, ChannelType_UInt8, ISize(kBox.width(), kBox.height()), CMM::cProfile::ptr_t());
    const uint8_t green[3] = {40, 200, 70};
    preview.fill(preview.planeSize().rect(), green, preview.pixelFormat());
    s.tool->SetPreviewImage(preview);

    QApplication::setActiveWindow(s.window.get());
    waitUntil([view] {
        s.window->GetGPUWidget()->update();
        return ViewBench::tilesConverted(view);
    });
    // A few frames to let the preview's tiles settle.
    const int settled = s.frames + 10;
    waitUntil([settled] { return s.frames >= settled; }, 10000);
    return s;
}

// Waits for `iterations` frames and sets the counters.
void measureFrames(benchmark::State& state, Scene& s)
{
    const int frames0 = s.frames;
    s.app->busyNs = 0;
    const int64_t cpu0 = threadCpuNs();
    QElapsedTimer wall;
    wall.start();
    for (auto _ : state) {
        const int before = s.frames;
        if (!waitUntil([before, &s] { return s.frames > before; }, 5000)) {
            state.SkipWithError("no frame within 5 s");
            break;
        }
    }
    const double frames = std::max(1, s.frames - frames0);
    const double busyMs = s.app->busyNs / 1e6 / frames;
    state.counters["frames"] = frames;
    state.counters["frame_interval_ms"] = wall.nsecsElapsed() / 1e6 / frames;
    state.counters["gui_ms"] = busyMs;
    state.counters["gui_cpu_ms"] = (threadCpuNs() - cpu0) / 1e6 / frames;
    state.counters["gui_share"] = busyMs / kStepMs;
}

void BM_PreviewAntsIdle(benchmark::State& state)
{
    Scene& s = scene();
    s.window->SetTool(s.tool.get());
    measureFrames(state, s);
}
BENCHMARK(BM_PreviewAntsIdle)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

// The floor under it: the same window without the tool, a frame asked for
// every 32 ms in which the view has nothing to draw (the widget's
// composition and buffer swap alone).
void BM_EmptyFrame(benchmark::State& state)
{
    Scene& s = scene();
    s.window->SetTool(nullptr);
    waitUntil([&s] { return s.window->GetMasterViewport()->RepaintTimerId() == 0; }, 5000);
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&s] { s.window->GetGPUWidget()->update(); });
    ticker.start(int(kStepMs));
    measureFrames(state, s);
    ticker.stop();
    s.window->SetTool(s.tool.get());
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

} // namespace
