// Display conversion of one 128 x 128 texture tile; items are pixels. The
// view converts at least 5 tiles per thirtieth of a second, so goal: every
// path at most 1/150 s (6.7 ms) per tile, with a real colour transform
// through a dirty display copy; a clean display copy and the direct reads
// far below that.
#include "gpu/DisplayConversion.h"

#include "bench/PyramidBenchSupport.h"
#include "cmm/Profile.h"
#include "datastorage/FormatCodes.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace Vorla;
using namespace Vorla::DataStorage;
using Vorla::CMM::cProfile;
using Vorla::CMM::cXForm;
using Entry = Vorla::GPU::cTextureGrid::sCacheEntry;
namespace FC = Vorla::DataStorage::FormatCode;

namespace {

const ISize ImageSize(1024, 768);
const IRect Tile(256, 128, 384, 256);

void run(benchmark::State& state, Entry& e, const std::function<void()>& before = {})
{
    std::vector<uint8_t> texels(128 * 128 * 4);
    for (auto _ : state) {
        if (before)
            before();
        e.convertTile(0, Tile, texels.data(), 128 * 4);
        benchmark::DoNotOptimize(texels.data());
    }
    state.SetItemsProcessed(state.iterations() * 128 * 128);
}

void BM_Direct8BitRGB(benchmark::State& state)
{
    DataPyramid p(0x1Cu, ChannelType_UInt8, ImageSize, cProfile::ptr_t());
    for (ChannelId id = 2; id <= 4; ++id)
        PyramidBench::fillNoise<uint8_t>(p, id, uint32_t(id), ImageSize);
    Entry e(&p, 0x1C, cProfile::ptr_t());
    run(state, e);
}
BENCHMARK(BM_Direct8BitRGB);

void BM_Single16BitInk(benchmark::State& state)
{
    DataPyramid p(0x1E0u, ChannelType_UInt16, ImageSize, cProfile::ptr_t());
    PyramidBench::fillNoise<uint16_t>(p, ChannelId_Magenta, 7, ImageSize);
    Entry e(&p, channelBit(ChannelId_Magenta), cProfile::ptr_t());
    run(state, e);
}
BENCHMARK(BM_Single16BitInk);

// A 16-bit RGB image through a real transform between two RGB profiles,
// its display copy wholly dirty (first sight) or clean (repaint).
void displayCopy(benchmark::State& state, bool dirty)
{
    const cProfile::ptr_t image = cProfile::createSRGB();
    const cProfile::ptr_t monitor = cProfile::createSRGB();
    DataPyramid p(0x1Cu, ChannelType_UInt16, ImageSize, image);
    for (ChannelId id = 2; id <= 4; ++id)
        PyramidBench::fillNoise<uint16_t>(p, id, uint32_t(id), ImageSize);
    Entry e(&p, 0x1C, cProfile::ptr_t());
    // What the set-up does when the profile manager hands out the transform.
    e.transform = cXForm::CreateTransform(image.get(), e.sourceCode, monitor.get(), e.displayCode, 0,
                                          cXForm::UseBBC);
    e.converter = Vorla::GPU::cTextureGrid::createDisplayConverter(e.transform);
    if (!e.converter) {
        state.SkipWithError("no display converter");
        return;
    }
    e.state = Entry::StateDisplayCopy;
    e.dirtyRegions.resize(ImageSize, e.textureFormat, cProfile::ptr_t(), -1);
    std::vector<uint8_t> texels(128 * 128 * 4);
    e.convertTile(0, Tile, texels.data(), 128 * 4);
    run(state, e, [&e, dirty] {
        if (dirty)
            e.dirtyRegions.invalidate(channelBit(ChannelId_Red));
    });
}
void BM_DisplayCopyDirty(benchmark::State& state) { displayCopy(state, true); }
void BM_DisplayCopyClean(benchmark::State& state) { displayCopy(state, false); }
BENCHMARK(BM_DisplayCopyDirty);
BENCHMARK(BM_DisplayCopyClean);

void BM_IndexedThroughPalette(benchmark::State& state)
{
    std::vector<uint32_t> colours(256);
    for (size_t i = 0; i < colours.size(); ++i)
        colours[i] = 0xFF000000u | uint32_t(i * 0x010203);
    DataPyramid p(DataPalette::ptr_t(new DataPalette(colours.data(), colours.size())), ImageSize, cProfile::ptr_t());
    PyramidBench::fillNoise<uint8_t>(p, ChannelId_Index, 5, ImageSize);
    Entry e(&p, 0x1000, cProfile::ptr_t());
    run(state, e);
}
BENCHMARK(BM_IndexedThroughPalette);

} // namespace
