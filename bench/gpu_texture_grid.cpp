// Texture grid updates on the current GL renderer: a window of 8 x 8 tiles
// of 128 x 128 pixels converted and uploaded in one pass after an update of
// the whole image; items are tiles (run under Xvfb by hand:
// xvfb-run -a -s '-screen 0 1920x1080x24', LP_NUM_THREADS 2 and 8, and the
// worker pool at 2 and 8 through VORLA_OVERRIDE_THREADS).
// Goals: 8-bit RGB without a transform within 2x of a bare upload per tile
// (bench_gpu_textures); 16-bit RGB through a transform between two profiles
// within 1.3x of a bare upload plus the converter's time for 16384 pixels
// of the same pair (bench_colour_converters).

#include "bench/GpuBenchSupport.h"
#include "bench/PyramidBenchSupport.h"
#include "cmm/Profile.h"
#include "cmm/XForm.h"
#include "datastorage/DataPyramid.h"
#include "gpu/DisplayConversion.h"
#include "gpu/TextureGrid.h"

#include <benchmark/benchmark.h>


using namespace Vorla;
using namespace Vorla::DataStorage;
using namespace Vorla::GPU;
using Vorla::CMM::cProfile;
using Vorla::CMM::cXForm;
using Entry = cTextureGrid::sCacheEntry;

namespace {

constexpr int kTiles = 8;
const ISize kImageSize(kTiles * 128, kTiles * 128);
const IRect kWindow(0, 0, kTiles, kTiles);

// Every pass: the whole image updated, then one update of the grid.
void run(benchmark::State& state, cTextureGrid& grid)
{
    const DAffineTransform identity;
    int transaction = 1;
    grid.update(kWindow, 0, DPoint(1, 1), identity, 0, 0, false);
    for (auto _ : state) {
        grid.invalidate(++transaction);
        grid.update(kWindow, 0, DPoint(1, 1), identity, 0, 0, false);
        glFinish();
    }
    const int64_t tiles = state.iterations() * kTiles * kTiles;
    state.SetItemsProcessed(tiles);
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(tiles) * 128 * 128 / 1e6, benchmark::Counter::kIsRate);
}

void BM_Direct8BitRGB(benchmark::State& state)
{
    if (!GpuBench::sharedWidget()) {
        state.SkipWithError("no GL context");
        return;
    }
    DataPyramid p(0x1Cu, ChannelType_UInt8, kImageSize, cProfile::ptr_t());
    for (ChannelId id = 2; id <= 4; ++id)
        PyramidBench::fillNoise<uint8_t>(p, id, uint32_t(id), kImageSize);
    cTextureGrid grid;
    if (!grid.bindSource(&p, 0x1C, cProfile::ptr_t()) || grid.entry()->state != Entry::StateDirect) {
        state.SkipWithError("no direct entry");
        return;
    }
    run(state, grid);
}
BENCHMARK(BM_Direct8BitRGB)->Unit(benchmark::kMillisecond);

// A 16-bit RGB image whose profile is not the monitor's: through the
// display copy, wholly dirty after every update.
void BM_Transform16BitRGB(benchmark::State& state)
{
    if (!GpuBench::sharedWidget()) {
        state.SkipWithError("no GL context");
        return;
    }
    const cProfile::ptr_t image = cProfile::createSRGB();
    const cProfile::ptr_t monitor = cProfile::createSRGB();
    DataPyramid p(0x1Cu, ChannelType_UInt16, kImageSize, image);
    for (ChannelId id = 2; id <= 4; ++id)
        PyramidBench::fillNoise<uint16_t>(p, id, uint32_t(id), kImageSize);
    cTextureGrid grid;
    if (!grid.bindSource(&p, 0x1C, cProfile::ptr_t())) {
        state.SkipWithError("no entry");
        return;
    }
    // What the set-up does when the profile manager hands out the transform.
    Entry& e = *grid.entry();
    e.transform = cXForm::CreateTransform(image.get(), e.sourceCode, monitor.get(), e.displayCode, 0,
                                          cXForm::UseBBC);
    e.converter = cTextureGrid::createDisplayConverter(e.transform);
    if (!e.converter) {
        state.SkipWithError("no display converter");
        return;
    }
    e.state = Entry::StateDisplayCopy;
    e.dirtyRegions.resize(kImageSize, e.textureFormat, cProfile::ptr_t(), -1);
    run(state, grid);
}
BENCHMARK(BM_Transform16BitRGB)->Unit(benchmark::kMillisecond);

} // namespace
