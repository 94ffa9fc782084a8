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
// colours, f = 2), at stride 1, so each convolution runs on (1152 / f)^2
// pixels: GMAC = (1152 / f)^2 x sum(weight extents) / 1e9. A network may
// have one quarter-resolution branch besides: a convolution of stride 2 and
// those after it up to the one giving four times the strided one's input
// channels (which a shuffle turns back) run on a quarter of those pixels.
// The small element-wise and pooling steps around them are not counted.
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

struct Conv {
    std::string weight; // name of the weight initialiser
    int64_t stride = 1; // 1 or 2 in both directions, else 0
    double macsPerPixel = 0; // out x in / group x kh x kw
    int64_t in = 0, out = 0;
};

// Reads the graph's Conv nodes, their strides and the extents of their weights
// (stored weights may reach a convolution through a Cast or an Identity).
std::optional<std::vector<Conv>> readConvolutions(const std::vector<uint8_t>& file)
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

    std::vector<Conv> convs; // in graph order
    std::map<std::string, std::vector<int64_t>> extents;
    std::map<std::string, std::string> passedOn; // Cast or Identity output -> its input
    while (graph.next(field, wire, f, value)) {
        if (wire != 2)
            continue;
        if (field == 1) { // node
            std::vector<std::string> inputs, outputs;
            std::string op;
            std::vector<int64_t> strides;
            Fields a{nullptr, nullptr};
            while (f.next(field, wire, a, value)) {
                if (field == 1 && wire == 2)
                    inputs.push_back(text(a));
                else if (field == 2 && wire == 2)
                    outputs.push_back(text(a));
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
                        strides = ints;
                }
            }
            if ((op == "Cast" || op == "Identity") && inputs.size() == 1 && outputs.size() == 1)
                passedOn[outputs[0]] = inputs[0];
            if (op == "Conv" && inputs.size() >= 2) {
                Conv c;
                c.weight = inputs[1];
                for (int64_t s : strides)
                    if (s != strides.front() || (s != 1 && s != 2))
                        c.stride = 0;
                if (c.stride && !strides.empty())
                    c.stride = strides.front();
                convs.push_back(c);
            }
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
    if (graph.bad || convs.empty())
        return std::nullopt;
    for (Conv& c : convs) {
        for (int hops = 0; hops < 8 && !extents.count(c.weight) && passedOn.count(c.weight); ++hops)
            c.weight = passedOn[c.weight];
        const auto it = extents.find(c.weight);
        if (it == extents.end() || it->second.size() != 4)
            return std::nullopt;
        c.macsPerPixel = 1;
        for (int64_t d : it->second)
            c.macsPerPixel *= double(d);
        c.out = it->second[0];
        c.in = it->second[1];
    }
    return convs;
}

// GMAC of one S x S input; 0 when the file cannot be read or is not the
// shape described above.
double gmacPerTile(const std::string& name)
{
    std::ifstream in(CALMORA_SOURCE_DIR "/tools/denoise-models/onnx/" + name + ".onnx", std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto convs = readConvolutions(file);
    if (!convs)
        return 0;
    const int64_t last = convs->back().out;
    const int f = int(std::lround(std::sqrt(double(last / 3))));
    if (f < 1 || 3 * f * f != last || S % f)
        return 0;
    const double pixels = double(S / f) * double(S / f);
    double macs = 0;
    int64_t branchIn = 0; // input channels of the open branch's strided convolution
    for (const Conv& c : *convs) {
        if (c.stride == 2 && !branchIn)
            branchIn = c.in;
        else if (c.stride != 1)
            return 0;
        macs += (branchIn ? pixels / 4 : pixels) * c.macsPerPixel;
        if (branchIn && c.stride == 1 && c.out == 4 * branchIn)
            branchIn = 0;
    }
    return branchIn ? 0 : macs / 1e9;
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
