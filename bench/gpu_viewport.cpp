// Frames of a fast viewport on the current GL renderer: a 1920 x 1080 GPU
// widget showing a 4000 x 3000 8-bit RGB image at zoom 1 with every tile
// converted. Each iteration pans by 7 pixels back and forth (the same tiles
// stay in view, so nothing converts) and runs one frame: the decision, the
// drawing and glFinish; every quad is recomputed and the whole view drawn.
// The reference draws the same textured quads with the checker-underlay
// pass alone. Run under Xvfb by hand (xvfb-run -a -s '-screen 0
// 1920x1080x24') with LP_NUM_THREADS 2 and 8.
// Goal: with 8 threads a pan frame within one 60 Hz frame (16.7 ms) and
// within 1.25x of the bare draw.

#include "bench/PyramidBenchSupport.h"
#include "datastorage/DataPyramid.h"
#include "gpu/FastViewport.h"
#include "gpu/GPUWidget.h"
#include "gpu/OGL.h"
#include "gpu/VirtualImage.h"

#include <QtGui/qopengl.h>

#include <QApplication>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Vorla;
using namespace Vorla::DataStorage;
using namespace Vorla::GPU;

namespace {

const ISize kImageSize(4000, 3000);

struct Scene {
    GPUWidget* widget = nullptr;
    std::unique_ptr<DataPyramid> image;
    std::unique_ptr<FastViewport> viewport;
    VirtualImage* item = nullptr;
};

// The widget, the image and the viewport, made on first use; the widget's
// context stays current. Null widget without a context.
Scene& scene()
{
    static Scene s;
    if (s.widget)
        return s;
    SetDefaultSurfaceFormat();
    static int argc = 1;
    static char name[] = "gpu_viewport_bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    auto* top = new QWidget();
    top->resize(1920, 1080);
    auto* widget = new GPUWidget(top);
    widget->setGeometry(0, 0, 1920, 1080);
    top->show();
    while (!top->windowHandle() || !top->windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QApplication::setActiveWindow(top);

    s.image = std::make_unique<DataPyramid>(0x1Cu, ChannelType_UInt8, kImageSize, CMM::cProfile::ptr_t());
    for (ChannelId id = 2; id <= 4; ++id)
        PyramidBench::fillNoise<uint8_t>(*s.image, id, uint32_t(id), kImageSize);
    s.image->emitUpdated();

    s.viewport = std::make_unique<FastViewport>();
    s.viewport->SetGPUWidget(widget);
    s.viewport->SetViewportRect(IRect(0, 0, 1920, 1080));
    s.viewport->show();
    s.viewport->ConnectDataSource(s.image.get(), DPoint(), 0);
    s.viewport->ApplyImagePivotZoom(DPoint(2000, 1500), DPoint(1, 1), false);
    s.item = static_cast<VirtualImage*>(s.viewport->Items().front());
    if (!widget->MakeCurrent())
        return s;
    s.widget = widget;
    return s;
}

// One frame as the widget runs it.
void frame(GPUWidget* widget)
{
    int paints = 0;
    int present = 0;
    emit widget->TestPaintGPU(true, &paints, &present);
    if (paints > 0)
        emit widget->PaintGPU();
    glFinish();
}

// The scene with every tile of the view converted; null without a context.
Scene* converted(benchmark::State& state)
{
    Scene& s = scene();
    if (!s.widget) {
        state.SkipWithError("no GL context");
        return nullptr;
    }
    for (int i = 0; i < 50 && s.item->grid().invalidCount() != 0; ++i)
        frame(s.widget);
    return &s;
}

void BM_PanFrame(benchmark::State& state)
{
    Scene* scene = converted(state);
    if (!scene)
        return;
    Scene& s = *scene;
    int step = 0;
    for (auto _ : state) {
        const double dx = (step++ & 1) ? -7.0 : 7.0;
        s.viewport->ApplyImagePivot(DPoint(2000 + dx, 1500), true);
        frame(s.widget);
    }
    state.counters["quads"] = double(s.item->grid().nodes().size());
}
BENCHMARK(BM_PanFrame)->Unit(benchmark::kMillisecond);

// The same quads with the checker-underlay pass and nothing else.
void BM_BareDraw(benchmark::State& state)
{
    Scene* scene = converted(state);
    if (!scene)
        return;
    Scene& s = *scene;
    glViewport(0, 0, 1920, 1080);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1920, 1080, 0, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    auto& nodes = s.item->grid().nodes();
    for (auto _ : state) {
        if (s.widget->BeginCheckerUnderlay(s.viewport->CheckerTextureA())) {
            const FPoint origin = nodes[0].corners[0];
            for (auto& node : nodes)
                if (node.texture && node.texture->IsCreated())
                    s.widget->DrawCheckerUnderlayTile(node.corners, origin, node.size, node.texture.get());
            s.widget->EndCheckerUnderlay();
        }
        glFinish();
    }
    state.counters["quads"] = double(nodes.size());
}
BENCHMARK(BM_BareDraw)->Unit(benchmark::kMillisecond);

} // namespace
