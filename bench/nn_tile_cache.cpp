// The AI tile cache's own cost around one model run: StartTileProcess on one
// fresh 1024 x 1024 tile (a 1152 x 1152 model input) with a 5 x 5 smoothing
// model, against a run of the same model on the same input straight through
// the model manager and the engine's C API. Goal: the cache's overhead
// (mirroring, copies in and out, conversion, clamp, blend, plane reads and
// writes) at most 10 % of the engine run. A second pass over the finished
// tile is reported beside them (milliseconds expected).
#include "datastorage/PixelPlane.h"
#include "datastorage/PlaneTransfer.h"
#include "kernel/Locations.h"
#include "nn/Framework.h"
#include "nn/FrameworkStart.h"
#include "nn/ModelManager.h"
#include "nn/NoiseCacheAI.h"
#include "tests/nn/OnnxWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace Vorla;
using namespace Vorla::NN;

namespace {

constexpr int T = 1024, S = T + 128;
constexpr ModelType kType = 10; // a type no product model uses

// Two 3 x 3 averages in NCHW between transposes: a 5 x 5 smoothing.
std::vector<uint8_t> smoothingModel()
{
    using namespace Vorla::NN::test;
    std::vector<Node> nodes = {
        {"Transpose", {"x"}, {"a"}, {}, {{"perm", {0, 3, 1, 2}}}},
        {"AveragePool", {"a"}, {"b"}, {{"count_include_pad", 0}}, {{"kernel_shape", {3, 3}}, {"pads", {1, 1, 1, 1}}}},
        {"AveragePool", {"b"}, {"c"}, {{"count_include_pad", 0}}, {{"kernel_shape", {3, 3}}, {"pads", {1, 1, 1, 1}}}},
        {"Transpose", {"c"}, {"y"}, {}, {{"perm", {0, 2, 3, 1}}}},
    };
    const std::vector<Dim> shape = {1, "h", "w", 3};
    std::vector<uint8_t> model = onnxModel(9, 19, nodes, {{"x", FLOAT, shape}}, {{"y", FLOAT, shape}});
    std::vector<uint8_t> file = Proto().bytes(6, std::string(1000, 'd')).data();
    file.insert(file.end(), model.begin(), model.end());
    return file;
}

// Starts the engine of the build's bundle and installs the model once.
bool ready()
{
    static const bool ok = [] {
        init(FrameworkKind::Onxxruntime, "", std::string(CALMORA_BUILD_DIR) + "/Calmora.app/Contents/Frameworks/libonnxruntime.so", "");
        if (!waitInit())
            return false;
        const std::string name = std::string(modelName(kType)) + frameworkApi().modelExtension();
        Locations::writable(Dir::NN);
        const std::string path = Locations::filePath(Dir::NN, QString::fromStdString(name)).toStdString();
        const auto bytes = smoothingModel();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        // One run ahead, so that no timed run pays for loading the model.
        std::vector<float> input(size_t(S) * S * 3, 0.5f);
        const Tensor tensor(TensorInfo{DataType::Float32, {1, S, S, 3}}, input.data());
        return ManagerCore::instance().run(RunMode::CPU, modelName(kType), &tensor, 1).index() == 1;
    }();
    return ok;
}

const DataStorage::PixelPlane& source()
{
    static const DataStorage::PixelPlane plane = [] {
        DataStorage::PixelPlane p(NoiseCacheAI::bgrFloat(), ISize(T, T), {});
        std::vector<float> px(size_t(T) * T * 3);
        std::mt19937 gen(3);
        std::uniform_real_distribution<float> d(0.0f, 1.0f);
        for (float& v : px)
            v = d(gen);
        DataStorage::tSetData<DataStorage::PixelPlane>(p, IRect(0, 0, T, T), px.data(), 0, NoiseCacheAI::bgrFloat());
        return p;
    }();
    return plane;
}

void EngineRun(benchmark::State& state)
{
    if (!ready()) {
        state.SkipWithError("no engine in the bundle");
        return;
    }
    std::vector<float> input(size_t(S) * S * 3, 0.5f);
    const Tensor tensor(TensorInfo{DataType::Float32, {1, S, S, 3}}, input.data());
    for (auto _ : state) {
        RunResult r = ManagerCore::instance().run(RunMode::CPU, modelName(kType), &tensor, 1);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(EngineRun)->Unit(benchmark::kMillisecond)->UseRealTime();

void FreshTile(benchmark::State& state)
{
    if (!ready()) {
        state.SkipWithError("no engine in the bundle");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto cache = std::make_unique<NoiseCacheAI>(ISize(T, T), kType, T, 32, 0);
        state.ResumeTiming();
        if (!cache->StartTileProcess(source(), IRect(0, 0, T, T), nullptr, nullptr))
            state.SkipWithError("pass failed");
        state.PauseTiming();
        cache.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(FreshTile)->Unit(benchmark::kMillisecond)->UseRealTime();

void FinishedTile(benchmark::State& state)
{
    if (!ready()) {
        state.SkipWithError("no engine in the bundle");
        return;
    }
    NoiseCacheAI cache(ISize(T, T), kType, T, 32, 0);
    cache.StartTileProcess(source(), IRect(0, 0, T, T), nullptr, nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.StartTileProcess(source(), IRect(0, 0, T, T), nullptr, nullptr));
}
BENCHMARK(FinishedTile)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
