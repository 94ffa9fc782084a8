// The project's three denoising models in the program's tile path: RunNN on
// one 1024 x 1024 tile (a 1152 x 1152 model input) for each, in
// seconds, with the multiply-accumulates of one tile as a counter. Goal: at
// most 1.2 s per tile with 8 workers on a quiet machine.
//
// The models are the ones the build enciphered into the bundle
// (Calmora.app/Contents/Resources/<name>.ox), read with the installed key
// pair from the settings store as the program reads them. The counts come
// from the plain files (tools/denoise-models/onnx/<name>.onnx), each
// convolution at the resolution of its output, for the single-level and the
// multi-scale layouts (ModelMacs.h).
#include "bench/ModelMacs.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/PlaneTransfer.h"
#include "kernel/Locations.h"
#include "nn/Framework.h"
#include "nn/FrameworkStart.h"
#include "nn/ModelManager.h"
#include "nn/NoiseCacheAI.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

using namespace Vorla;
using namespace Vorla::NN;

namespace {

constexpr int T = 1024, S = T + 2 * NoiseCacheAI::MirrorSize;

// ---- Multiply-accumulates from the plain ONNX file --------------------------

// GMAC of one S x S input (0 when the plain file cannot be read or is not
// one of the layouts ModelMacs.h knows).
double gmacPerTile(const std::string& name)
{
    std::ifstream in(CALMORA_SOURCE_DIR "/tools/denoise-models/onnx/" + name + ".onnx", std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ModelMacs::gmacPerInput(file, S);
}

// ---- The tile run -------------------------------------------------------------

bool engineReady()
{
    static const bool ok = [] {
        init(FrameworkKind::Onxxruntime, "",
             std::string(CALMORA_BUILD_DIR) + "/Calmora.app/Contents/Frameworks/libonnxruntime.so", "");
        return waitInit();
    }();
    return ok;
}

// The bundle's enciphered model, copied into this program's NN folder
// under its own name; empty text on success.
std::string installModel(const std::string& name)
{
    namespace fs = std::filesystem;
    const fs::path from = fs::path(CALMORA_BUILD_DIR) / "Calmora.app/Contents/Resources" / (name + ".ox");
    if (!fs::exists(from))
        return "no " + from.string() + " (commit the model and build)";
    Locations::writable(Dir::NN);
    const fs::path to = Locations::filePath(Dir::NN, QString::fromStdString(name + ".ox")).toStdString();
    std::error_code error;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    return error ? "cannot copy " + from.string() + ": " + error.message() : std::string();
}

const DataStorage::PixelPlane& source()
{
    static const DataStorage::PixelPlane plane = [] {
        DataStorage::PixelPlane p(NoiseCacheAI::bgrFloat(), ISize(T, T), {});
        std::vector<float> px(size_t(T) * T * 3);
        std::mt19937 gen(5);
        std::normal_distribution<float> noise(0.0f, 0.05f);
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x)
                for (int c = 0; c < 3; ++c)
                    px[(size_t(y) * T + x) * 3 + c] =
                        std::fmin(1.0f, std::fmax(0.0f, 0.5f + 0.3f * std::sin(x * 0.02f + c) * std::cos(y * 0.015f) +
                                                            noise(gen)));
        DataStorage::tSetData<DataStorage::PixelPlane>(p, IRect(0, 0, T, T), px.data(), 0, NoiseCacheAI::bgrFloat());
        return p;
    }();
    return plane;
}

void RunNNTile(benchmark::State& state)
{
    const ModelType type = ModelType(state.range(0));
    const std::string name(modelName(type));
    state.SetLabel(name);
    if (!engineReady()) {
        state.SkipWithError("no engine in the bundle");
        return;
    }
    if (const std::string error = installModel(name); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    NoiseCacheAI cache(ISize(T, T), type, T, 32, 0);
    SmartCache::TileInfo tile = cache.tiles().at(0);
    QString error;
    // One run ahead: no timed run pays for loading and preparing the model.
    if (!cache.RunNN(source(), tile, 0, 0, &error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    for (auto _ : state)
        if (!cache.RunNN(source(), tile, 0, 0, &error))
            state.SkipWithError(error.toStdString().c_str());
    const double gmac = gmacPerTile(name);
    state.counters["GMAC_per_tile"] = gmac;
    state.counters["GMAC_per_s"] = benchmark::Counter(gmac, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(RunNNTile)
    ->Arg(14)
    ->Arg(5)
    ->Arg(11)
    ->Unit(benchmark::kSecond)
    ->MeasureProcessCPUTime() // the engine's workers included: CPU / real = threads busy
    ->UseRealTime()
    ->MinTime(5.0);

} // namespace
