// Brush masks and the coverage dabs of one mouse move, against the 32-ms
// repaint step of the image view. Goals: a 500-px hard mask builds in at
// most 32 ms (the job thread waits for it when a stroke starts); the dabs of
// one mouse move (a 30-px segment) of a 100-px brush cost at most 3.2 ms.
#include "dataview/CoverageStroke.h"

#include <benchmark/benchmark.h>

using namespace Vorla;

namespace {

// Arguments: brush size in pixels, inner size in percent (100 = hard).
void BM_BuildMask(benchmark::State& state)
{
    const float size = float(state.range(0));
    const float inner = float(state.range(1));
    BrushMask mask;
    for (auto _ : state) {
        mask.build(size * 0.5f * inner * 0.01f, size * 0.5f);
        benchmark::DoNotOptimize(mask.cells.data());
    }
}
BENCHMARK(BM_BuildMask)
    ->Args({100, 50})->Args({100, 100})
    ->Args({500, 50})->Args({500, 100})
    ->Args({1000, 50})->Args({1000, 100})
    ->Unit(benchmark::kMillisecond);

// One 30-px move per iteration, zigzag rows of moves across a large image;
// the coverage is cleared (untimed) when the rows run out.
void BM_MouseMove(benchmark::State& state)
{
    const float size = float(state.range(0));
    const ISize image(4000, 4000);
    BrushMask mask;
    mask.build(size * 0.25f, size * 0.5f);
    const StrokeParameters parameters{size, 50.0f, 1.0f};
    CoverageStroke stroke;
    stroke.reset(image);
    Detail::RectList batch;
    const CoverageStroke::EnabledTest enabled = [] { return true; };
    const float margin = size;
    float x = margin, y = margin, dy = 7.0f;
    for (auto _ : state) {
        stroke.stampSegment(x, y, x + 30.0f, y + dy, mask, parameters, batch, enabled);
        x += 30.0f;
        y += dy;
        dy = -dy;
        if (x > float(image.width) - margin) {
            x = margin;
            y += size;
            if (y > float(image.height) - margin) {
                state.PauseTiming();
                stroke.reset(image);
                stroke.dirtyRegion.clear();
                batch.clear();
                y = margin;
                state.ResumeTiming();
            }
        }
    }
}
BENCHMARK(BM_MouseMove)->Arg(20)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

} // namespace
