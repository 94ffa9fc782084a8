// Brush masks, the coverage dabs and the smudge painting of one mouse move,
// against the 32-ms repaint step of the image view. Goals: a 500-px hard
// mask builds in at most 32 ms (the job thread waits for it when a stroke
// starts); the dabs of one mouse move (a 30-px segment) of a 100-px brush
// cost at most 3.2 ms; the smudge painting of one 15-px diagonal move of a
// 100-px or 300-px brush on a 16-bit RGB image fits the 32-ms step and does
// not grow with the image (24 MP at most 1.25 x the 1 MP figure).
#include "dataview/CoverageStroke.h"
#include "dataview/SmudgeStroke.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/PlaneTransfer.h"

#include <benchmark/benchmark.h>

#include <vector>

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

// One 15-px diagonal move of the smudge brush per iteration (read, walk
// and write back of the move's rectangle), zigzagging down the middle of a
// 16-bit RGB image. Arguments: brush size, image width and height.
void BM_SmudgeMove(benchmark::State& state)
{
    const int size = int(state.range(0));
    const ISize image(int(state.range(1)), int(state.range(2)));
    constexpr uint32_t rgb = (1u << DataStorage::ChannelId_Red) | (1u << DataStorage::ChannelId_Green) |
                             (1u << DataStorage::ChannelId_Blue);
    DataStorage::PixelPlane plane(rgb, DataStorage::ChannelType_UInt16, image, CMM::cProfile::ptr_t());
    // Some texture so that the tiles are not uniform.
    std::vector<uint16_t> row(size_t(image.width) * 3);
    for (size_t i = 0; i < row.size(); ++i)
        row[i] = uint16_t((i * 2654435761u) >> 16);
    for (int y = 0; y < image.height; ++y)
        DataStorage::tSetData<DataStorage::PixelPlane>(plane, IRect(0, y, image.width, y + 1), row.data(), 0,
                                                       DataStorage::PixelFormat(rgb, DataStorage::ChannelType_UInt16));
    BrushMask mask;
    mask.build(float(size) * 0.25f, float(size) * 0.5f);
    SmudgeStroke stroke;
    Detail::RectList batch;
    const float x0 = float(image.width) / 2.0f - 300.0f, y0 = float(image.height) / 2.0f - 300.0f;
    float x = x0, y = y0, dx = 10.6f;
    stroke.pickUp(x, y, size, plane, plane);
    for (auto _ : state) {
        const float nx = x + dx, ny = y + 10.6f;
        stroke.smudgeSegment(x, y, nx, ny, 0.5f, mask, plane, batch, nullptr);
        x = nx;
        y = ny;
        if (y > y0 + 600.0f) {
            y = y0;
            dx = -dx;
        }
        batch.clear();
    }
}
BENCHMARK(BM_SmudgeMove)
    ->Args({100, 1000, 1000})->Args({100, 6000, 4000})
    ->Args({300, 1000, 1000})->Args({300, 6000, 4000})
    ->Unit(benchmark::kMillisecond);

} // namespace

