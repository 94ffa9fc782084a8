// Brush latency on the image window: an image window of 1400 x 900 whose
// master view shows a 16-bit RGB result at 100 % through the post filter,
// a retouching brush of size 100 attached (the smudge brush also at 300). Each iteration paints one
// scripted stroke: a press, then N = 200 mouse moves 15 image pixels apart
// (one dab each) in a zigzag over the middle of the view, then the release,
// every event sent through the window's event filter with events pumped
// after each until the brush's flush and the view's next paint have run.
//
// Per move: move_to_progress_ms, from the mouse event to the end of the
// brush's flush (OnStrokeProgress: target and display pyramid updated), and
// move_to_view_ms, to the end of the master view's next paint (the view
// updated); both as medians over the stroke. first_batch_ms: the press to
// the end of its flush (backup, coverage reset, first painting). The same
// stroke runs on a 1000 x 1000 image as the reference.
//
// Run under Xvfb by hand: xvfb-run -a -s '-screen 0 1920x1080x24'
// build/bench/bench_dataview_brush_latency [--benchmark_filter=denoise]
// (the brushes: denoise, history, smudge100, smudge300)
// Goals: on 24 MP the median move-to-view at most 1.25 x the 1 MP figure
// (the cost follows the stroke, not the image) and at most the view's
// 32-ms repaint step; the first batch at most 2 x that step.

#include "bench/PyramidBenchSupport.h"
#include "dataview/BrushUndoRedo.h"
#include "dataview/DenoiseTool.h"
#include "dataview/HistoryTool.h"
#include "dataview/SmudgeTool.h"
#include "dataview/ImageWindow.h"
#include "datastorage/DataPyramid.h"
#include "datastorage/PixelPlane.h"
#include "filter/BasePostFilter.h"
#include "gpu/FastViewport.h"
#include "gpu/GPUWidget.h"
#include "gpu/OGL.h"
#include "gpu/VirtualImage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Vorla;
using namespace Vorla::DataStorage;
using Vorla::DataView::ImageWindow;
using Vorla::GPU::DPoint;
using Vorla::GPU::FastViewport;

namespace {

constexpr uint32_t kRGB = (1u << ChannelId_Red) | (1u << ChannelId_Green) | (1u << ChannelId_Blue);
constexpr int kMoves = 200;
constexpr double kStep = 15.0;

// When the brush's flushes end, on the GUI thread's clock.
struct FlushClock {
    QElapsedTimer clock;
    int flushes = 0;
    qint64 lastFlushNs = 0;
};

// A brush whose flushes are timed.
template <class Brush>
class Timed : public Brush {
public:
    explicit Timed(FlushClock& c) : Brush(0), flush(c) {}
    ~Timed() override { this->stop(); }

protected:
    void OnStrokeProgress() override
    {
        Brush::OnStrokeProgress();
        ++flush.flushes;
        flush.lastFlushNs = flush.clock.nsecsElapsed();
    }
    void OnStrokeFinished() override
    {
        Brush::OnStrokeFinished();
        ++flush.flushes;
        flush.lastFlushNs = flush.clock.nsecsElapsed();
    }

private:
    FlushClock& flush;
};

bool converted(FastViewport* v)
{
    for (auto* item : v->Items())
        if (static_cast<GPU::VirtualImage*>(item)->grid().invalidCount() != 0)
            return false;
    return v->RepaintTimerId() == 0;
}

bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// The window, made once; images are swapped in per benchmark.
struct Scene {
    std::unique_ptr<ImageWindow> window;
    int frames = 0;
    qint64 lastFrameNs = 0;
    FlushClock flush;
};

Scene& scene()
{
    static Scene* s = nullptr;
    if (s)
        return *s;
    GPU::SetDefaultSurfaceFormat();
    static int argc = 1;
    static char name[] = "dataview_brush_latency_bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    s = new Scene;
    s->flush.clock.start();
    s->window = std::make_unique<ImageWindow>();
    s->window->setGeometry(0, 0, 1400, 900);
    s->window->show();
    pumpUntil([] { return s->window->windowHandle() && s->window->windowHandle()->isExposed(); });
    // Connected after the views' own painting: it runs at the frame's end.
    QObject::connect(s->window->GetGPUWidget(), &GPU::GPUWidget::PaintGPU, [] {
        ++s->frames;
        s->lastFrameNs = s->flush.clock.nsecsElapsed();
    });
    return *s;
}

// One image shown in the window with its post filter, history and brush
// sources.
struct Image {
    ISize size;
    PixelPlane result;
    PixelPlane unfiltered;
    std::unique_ptr<DataPyramid> display;
    std::unique_ptr<DataPyramid> sourcePyramid;
    GUI::PostFilter::BasePostFilter post;
    BrushUndoRedo history;
};

PixelPlane noisePlane(ISize size, uint32_t seed)
{
    DataPyramid p(kRGB, ChannelType_UInt16, size, CMM::cProfile::ptr_t());
    for (ChannelId id = ChannelId_Red; id <= ChannelId_Blue; ++id)
        PyramidBench::fillNoise<uint16_t>(p, id, seed + uint32_t(id), size);
    return PixelPlane(p);
}

std::unique_ptr<Image> showImage(Scene& s, ISize size)
{
    auto image = std::make_unique<Image>();
    image->size = size;
    image->result = noisePlane(size, 1);
    image->unfiltered = noisePlane(size, 7);
    image->sourcePyramid = std::make_unique<DataPyramid>(image->unfiltered);
    image->display = std::make_unique<DataPyramid>(kRGB, ChannelType_UInt16, size, CMM::cProfile::ptr_t());
    image->post.attach(&image->result, image->display.get());
    image->post.processAll();
    FastViewport* view = s.window->GetMasterViewport();
    view->ConnectDataSource(image->display.get(), DPoint(), 0);
    s.window->SetImageZoom(1.0);
    s.window->SetImagePivot(DPoint(size.width / 2.0, size.height / 2.0));
    pumpUntil([&] {
        s.window->GetGPUWidget()->update();
        return converted(view);
    });
    return image;
}

void hideImage(Scene& s, Image& image)
{
    s.window->SetTool(nullptr);
    s.window->GetMasterViewport()->DisconnectDataSource(image.display.get());
    image.post.detach();
}

// The stroke's points in image coordinates: rows of 50 moves across the
// middle of the view, 100 pixels apart, alternating direction.
std::vector<DPoint> strokePoints(ISize size)
{
    const double x0 = size.width / 2.0 - 375.0;
    const double y0 = size.height / 2.0 - 200.0;
    std::vector<DPoint> points;
    for (int i = 0; i <= kMoves; ++i) {
        const int row = i / 51;
        const int column = i % 51;
        const double x = row % 2 == 0 ? x0 + column * kStep : x0 + (50 - column) * kStep;
        points.emplace_back(x, y0 + row * 100.0);
    }
    return points;
}

void sendMouse(ImageWindow* window, QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons)
{
    GPU::GPUWidget* gpu = window->GetGPUWidget();
    QMouseEvent e(type, QPointF(at), QPointF(gpu->mapToGlobal(at)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(gpu, &e);
}

QPoint widgetPoint(ImageWindow* window, const DPoint& image)
{
    FastViewport* view = window->GetMasterViewport();
    const DPoint p = view->MapImageToViewport(image, nullptr);
    const IRect r = view->GetViewportRect();
    return QPoint(int(p.x) + r.x0, int(p.y) + r.y0);
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct BrushKind {
    const char* name;
    std::function<std::unique_ptr<BrushTool>(FlushClock&, Image&)> make;
    int size = 100;
};

const std::vector<BrushKind>& brushKinds()
{
    static const std::vector<BrushKind> kinds = {
        {"denoise",
         [](FlushClock& c, Image&) -> std::unique_ptr<BrushTool> { return std::make_unique<Timed<DenoiseTool>>(c); }},
        {"history",
         [](FlushClock& c, Image& image) -> std::unique_ptr<BrushTool> {
             auto b = std::make_unique<Timed<HistoryTool>>(c);
             b->sourceImage = image.sourcePyramid.get();
             b->result = &image.result;
             return b;
         }},
        {"smudge100",
         [](FlushClock& c, Image&) -> std::unique_ptr<BrushTool> { return std::make_unique<Timed<SmudgeTool>>(c); },
         100},
        {"smudge300",
         [](FlushClock& c, Image&) -> std::unique_ptr<BrushTool> { return std::make_unique<Timed<SmudgeTool>>(c); },
         300},
    };
    return kinds;
}

void BM_BrushLatency(benchmark::State& state, const BrushKind& kind, ISize size)
{
    Scene& s = scene();
    std::unique_ptr<Image> image = showImage(s, size);
    PixelPlane target = image->result;
    image->post.detach();
    image->post.attach(&target, image->display.get());
    std::unique_ptr<BrushTool> brush = kind.make(s.flush, *image);
    brush->target = &target;
    brush->postFilter = &image->post;
    brush->undoRedo = &image->history;
    brush->setBrushSize(kind.size);
    s.window->SetTool(brush.get());

    const std::vector<DPoint> points = strokePoints(size);
    std::vector<double> toProgress, toView, firstBatch;
    bool timedOut = false;
    int missedFrames = 0;
    for (auto _ : state) {
        // Press: the first batch.
        int flushes = s.flush.flushes;
        qint64 t0 = s.flush.clock.nsecsElapsed();
        sendMouse(s.window.get(), QEvent::MouseButtonPress, widgetPoint(s.window.get(), points[0]), Qt::LeftButton);
        timedOut |= !pumpUntil([&] { return s.flush.flushes > flushes; });
        firstBatch.push_back((s.flush.lastFlushNs - t0) / 1e6);
        for (int i = 1; i <= kMoves; ++i) {
            flushes = s.flush.flushes;
            t0 = s.flush.clock.nsecsElapsed();
            sendMouse(s.window.get(), QEvent::MouseMove, widgetPoint(s.window.get(), points[size_t(i)]),
                      Qt::LeftButton);
            timedOut |= !pumpUntil([&] { return s.flush.flushes > flushes; });
            // The first frame that ends after the flush (it may already have
            // run while the flush was awaited).
            // Now and then the view paints no frame after a flush (the
            // frame that was already due took the change, or none was
            // needed); such moves count as missed, not as slow.
            const qint64 flushed = s.flush.lastFlushNs;
            toProgress.push_back((flushed - t0) / 1e6);
            if (pumpUntil([&] { return s.lastFrameNs >= flushed; }, 250))
                toView.push_back((s.lastFrameNs - t0) / 1e6);
            else
                ++missedFrames;
        }
        flushes = s.flush.flushes;
        sendMouse(s.window.get(), QEvent::MouseButtonRelease, widgetPoint(s.window.get(), points.back()),
                  Qt::NoButton);
        timedOut |= !pumpUntil([&] { return s.flush.flushes > flushes; });
        // The next stroke starts from the same picture.
        state.PauseTiming();
        brush->waitIdle();
        Detail::RectList changed;
        while (image->history.undo(target, changed))
            image->post.updateRegion(changed);
        image->history.clear();
        state.ResumeTiming();
    }
    state.counters["move_to_progress_ms"] = median(toProgress);
    state.counters["move_to_view_ms"] = median(toView);
    state.counters["first_batch_ms"] = median(firstBatch);
    state.counters["timed_out"] = timedOut ? 1 : 0;
    state.counters["moves_without_frame"] = double(missedFrames) / double(state.iterations());
    s.window->SetTool(nullptr);
    brush.reset();
    hideImage(s, *image);
}

const bool registered = [] {
    for (const BrushKind& kind : brushKinds()) {
        for (const auto& [label, size] : {std::pair<const char*, ISize>{"1MP", ISize(1000, 1000)},
                                          std::pair<const char*, ISize>{"24MP", ISize(6000, 4000)}}) {
            const std::string name = std::string("BM_BrushLatency/") + kind.name + "/" + label;
            benchmark::RegisterBenchmark(name.c_str(), [&kind, size = size](benchmark::State& st) {
                BM_BrushLatency(st, kind, size);
            })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(3);
        }
    }
    return true;
}();

} // namespace
