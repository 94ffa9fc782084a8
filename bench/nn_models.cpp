// The project's three denoising models in the program's tile path: RunNN on
// one 1024 x 1024 tile (a 1152 x 1152 model input) for each, in
// seconds, with the multiply-accumulates of one tile as a counter. Goal: at
// most 1 s per tile with 8 workers.
//
// The models are the ones the build enciphered into the bundle
// (Calmora.app/Contents/Resources/<name>.ox), read with the installed key
// pair from the settings store as the program reads them. The counts come
// from the plain files (tools/denoise-models/onnx/<name>.onnx): every
// convolution's weight extents multiplied (out x in / group x kh x kw, i.e.
// MACs per output pixel) times the pixels it runs on. The networks convolve
// between one pixel unshuffle and one pixel shuffle by f (their last
// convolution gives the 3 f^2 channels the shuffle turns back into three
// colours, f = 2), all at stride 1, so each convolution runs on (1152 / f)^2
// pixels: GMAC = (1152 / f)^2 x sum(weight extents) / 1e9. The small
// element-wise and pooling steps around them are not counted.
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
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace Vorla;
using namespace Vorla::NN;

namespace {

constexpr int T = 1024, S = T + 2 * NoiseCacheAI::MirrorSize;

// ---- Multiply-accumulates from the plain ONNX file --------------------------

// A bounded reader of protocol-buffer fields: every length is checked
// against what is left.
struct Fields {
    const uint8_t* p;
    const uint8_t* end;
    bool bad = false;

    bool varint(uint64_t& v)
    {
        v = 0;
        for (int shift = 0; shift < 64 && p < end; shift += 7) {
            const uint8_t b = *p++;
            v |= uint64_t(b & 0x7f) << shift;
            if (!(b & 0x80))
                return true;
        }
        bad = true;
        return false;
    }
    // The next field: its number, wire type, and for length-delimited ones
    // the bytes (others are skipped, varints kept in value).
    bool next(uint32_t& field, uint32_t& wire, Fields& inner, uint64_t& value)
    {
        uint64_t key = 0;
        if (p >= end || !varint(key))
            return false;
        field = uint32_t(key >> 3);
        wire = uint32_t(key & 7);
        switch (wire) {
        case 0:
            return varint(value);
        case 1:
        case 5: {
            const size_t n = wire == 1 ? 8 : 4;
            if (size_t(end - p) < n)
                return bad = true, false;
            p += n;
            return true;
        }
        case 2: {
            uint64_t n = 0;
            if (!varint(n) || n > uint64_t(end - p))
                return bad = true, false;
            inner = Fields{p, p + n};
            p += n;
            return true;
        }
        default:
            return bad = true, false;
        }
    }
};

std::string text(const Fields& f) { return std::string(reinterpret_cast<const char*>(f.p), size_t(f.end - f.p)); }

struct ConvCount {
    double macsPerPixel = 0; // summed over the convolutions, per pixel they run on
    int64_t lastOutputChannels = 0;
    bool strideOne = true;
};

// Reads the graph's Conv nodes and the extents of their weights.
std::optional<ConvCount> countConvolutions(const std::vector<uint8_t>& file)
{
    Fields model{file.data(), file.data() + file.size()};
    Fields graph{nullptr, nullptr}, f{nullptr, nullptr};
    uint32_t field = 0, wire = 0;
    uint64_t value = 0;
    while (model.next(field, wire, f, value))
        if (field == 7 && wire == 2)
            graph = f;
    if (model.bad || !graph.p)
        return std::nullopt;

    std::vector<std::string> weights; // second input of every Conv, in order
    std::map<std::string, std::vector<int64_t>> extents;
    ConvCount count;
    while (graph.next(field, wire, f, value)) {
        if (wire != 2)
            continue;
        if (field == 1) { // node
            std::vector<std::string> inputs;
            std::string op;
            Fields a{nullptr, nullptr};
            while (f.next(field, wire, a, value)) {
                if (field == 1 && wire == 2)
                    inputs.push_back(text(a));
                else if (field == 4 && wire == 2)
                    op = text(a);
                else if (field == 5 && wire == 2) { // attribute: a stride other than 1?
                    std::string name;
                    std::vector<int64_t> ints;
                    Fields g{nullptr, nullptr};
                    while (a.next(field, wire, g, value)) {
                        if (field == 1 && wire == 2)
                            name = text(g);
                        else if (field == 8 && wire == 0)
                            ints.push_back(int64_t(value));
                        else if (field == 8 && wire == 2)
                            for (uint64_t v = 0; g.p < g.end && g.varint(v);)
                                ints.push_back(int64_t(v));
                    }
                    if (name == "strides")
                        for (int64_t s : ints)
                            count.strideOne = count.strideOne && s == 1;
                }
            }
            if (op == "Conv" && inputs.size() >= 2)
                weights.push_back(inputs[1]);
        } else if (field == 5) { // initializer
            std::string name;
            std::vector<int64_t> dims;
            Fields g{nullptr, nullptr};
            while (f.next(field, wire, g, value)) {
                if (field == 1 && wire == 0)
                    dims.push_back(int64_t(value));
                else if (field == 1 && wire == 2)
                    for (uint64_t v = 0; g.p < g.end && g.varint(v);)
                        dims.push_back(int64_t(v));
                else if (field == 8 && wire == 2)
                    name = text(g);
            }
            extents[name] = dims;
        }
    }
    if (graph.bad || weights.empty())
        return std::nullopt;
    for (size_t i = 0; i < weights.size(); ++i) {
        const auto it = extents.find(weights[i]);
        if (it == extents.end() || it->second.size() != 4)
            return std::nullopt;
        double product = 1;
        for (int64_t d : it->second)
            product *= double(d);
        count.macsPerPixel += product;
        if (i + 1 == weights.size())
            count.lastOutputChannels = it->second[0];
    }
    return count;
}

// GMAC of one S x S input; 0 when the file cannot be read or is not the
// shape described above.
double gmacPerTile(const std::string& name)
{
    std::ifstream in(CALMORA_SOURCE_DIR "/tools/denoise-models/onnx/" + name + ".onnx", std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto count = countConvolutions(file);
    if (!count || !count->strideOne || count->lastOutputChannels % 3)
        return 0;
    const int f = int(std::lround(std::sqrt(double(count->lastOutputChannels / 3))));
    if (f < 1 || 3 * f * f != count->lastOutputChannels || S % f)
        return 0;
    const double pixels = double(S / f) * double(S / f);
    return pixels * count->macsPerPixel / 1e9;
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
