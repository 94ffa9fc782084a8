// Image reads the child asks of the plug-in (S2M_GetRectData), served by the
// plug-in's own request handler over the channel to the scripted fake child,
// for a 6000 x 4000 RGB image at 8 and 16 bits, in advanceState mode and in
// channel-port mode. A small host of our own stands behind the plug-in: an
// interleaved image for advanceState (all planes are handed over in place,
// plane subsets through a staging copy, as a host does) and one buffer per
// plane behind the channel ports, copied out row by row with the host
// stand-in's sample runs.
// Goals: a whole-image request at most 3x memcpy of the same bytes
// (BM_MemcpyWholeImage); one 64 x 64 tile of one plane at most 2x the empty
// round trip (BM_EmptyRoundTrip) plus the tile's memcpy (BM_MemcpyTile).

#include "RPC/RpcCodes.h"
#include "RPC/RpcMasterBroker.h"
#include "bench/FakeChildRun.h"
#include "host/SampleRuns.h"
#include "RPC/RpcSharedPath.h"
#include "platform/PIChannelPorts.h"
#include "platform/PIFilter.h"
#include "plugin/ProcessSelector.h"
#include "plugin/RectRequests.h"
#include "plugin/ThunkChild.h"
#include "plugin/ThunkState.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <sys/wait.h>
#include <vector>

using namespace Vorla::Thunk;

namespace {

constexpr int Width = 6000, Height = 4000, Planes = 3, Tile = 64;

using BenchFakeChild::Run;

// The host behind the plug-in.
struct Host {
    int bytes; // per sample
    std::vector<unsigned char> interleaved, staging;
    std::vector<std::vector<unsigned char>> planar;
    FilterRecord fr{};
    BigDocumentStruct big{};
    ChannelPortProcs procs{};
    ReadImageDocumentDesc doc{};
    ReadChannelDesc channels[Planes]{};

    static Host* current;

    explicit Host(int depth) : bytes(depth / 8) // 8 or 16 bits
    {
        current = this;
        size_t planeBytes = size_t(Width) * Height * bytes;
        interleaved.resize(planeBytes * Planes);
        for (size_t i = 0; i < interleaved.size(); ++i)
            interleaved[i] = (unsigned char)(i * 7);
        planar.assign(Planes, std::vector<unsigned char>(planeBytes, 1));
        staging.resize(planeBytes * Planes);
        fr.depth = depth;
        int16_t mode = depth == 16 ? kImageModeRGB48 : kImageModeRGBColor;
        fr.imageMode = mode;
        fr.planes = Planes;
        fr.imageSize = {int16_t(Height), int16_t(Width)};
        fr.wholeSize = fr.imageSize;
        big.imageSize32 = big.wholeSize32 = {Height, Width};
        fr.bigDocumentData = &big;
        fr.advanceState = &advanceState;
        procs.channelPortProcsVersion = kCurrentChannelPortProcsVersion;
        procs.numChannelPortProcs = kCurrentChannelPortProcsCount;
        procs.readPixelsProc = &readPixels;
        fr.channelPortProcs = &procs;
        for (int p = 0; p < Planes; ++p) {
            channels[p].port = reinterpret_cast<ChannelReadPort>(intptr_t(p + 1));
            channels[p].depth = depth;
            channels[p].next = p + 1 < Planes ? &channels[p + 1] : nullptr;
        }
        doc.imageMode = mode;
        doc.depth = depth;
        doc.targetCompositeChannels = channels;
        fr.documentInfo = &doc;
    }
    ~Host() { current = nullptr; }

    static OSErr advanceState()
    {
        Host& h = *current;
        FilterRecord& fr = h.fr;
        const VRect& r = h.big.inRect32;
        int lo = fr.inLoPlane, hi = fr.inHiPlane, n = hi - lo + 1;
        size_t pixel = size_t(Planes) * h.bytes, row = size_t(Width) * pixel;
        unsigned char* src = h.interleaved.data() + size_t(r.top) * row + size_t(r.left) * pixel;
        if (n == Planes) {
            fr.inData = src;
            fr.inRowBytes = int32_t(row);
            return 0;
        }
        size_t width = size_t(r.right - r.left), out = width * n * h.bytes;
        for (int y = 0; y < r.bottom - r.top; ++y) {
            const unsigned char* s = src + y * row + size_t(lo) * h.bytes;
            unsigned char* d = h.staging.data() + y * out;
            for (size_t x = 0; x < width; ++x)
                std::memcpy(d + x * n * h.bytes, s + x * pixel, size_t(n) * h.bytes);
        }
        fr.inData = h.staging.data();
        fr.inRowBytes = int32_t(out);
        return 0;
    }

    static OSErr readPixels(ChannelReadPort port, const PSScaling*, const VRect* r, const PixelMemoryDesc* dst,
                            VRect* wrote)
    {
        Host& h = *current;
        const std::vector<unsigned char>& plane = h.planar[size_t(intptr_t(port) - 1)];
        size_t b = size_t(h.bytes), col = size_t(dst->colBits / 8), rowBytes = size_t(dst->rowBits / 8);
        size_t width = size_t(r->right - r->left);
        for (int y = r->top; y < r->bottom; ++y) {
            const unsigned char* s = plane.data() + (size_t(y) * Width + size_t(r->left)) * b;
            unsigned char* d = static_cast<unsigned char*>(dst->data) + size_t(y - r->top) * rowBytes;
            host::copySampleRun(s, b, d, col, width, int(b));
        }
        *wrote = *r;
        return 0;
    }
};
Host* Host::current = nullptr;

std::string getrect(int x0, int y0, int x1, int y1, int first, int last, size_t bytes)
{
    return "getrect:" + std::to_string(x0) + ":" + std::to_string(y0) + ":" + std::to_string(x1) + ":" +
           std::to_string(y1) + ":" + std::to_string(first) + ":" + std::to_string(last) + ":0:" +
           std::to_string(bytes);
}

// Serves the child's requests, one per iteration.
void serve(benchmark::State& state, const std::string& steps, int depth, int portMode, size_t bytesPerRequest)
{
    Host host(depth);
    ThunkState& st = thunkState();
    st.record = &host.fr;
    st.aboutCall = false;
    st.channelPortMode = portMode;
    registerRectRequests();
    RequestHandler handler = findRequestHandler(S2M_GetRectData);
    Run run(steps);
    RpcMasterBroker& b = RpcMasterBroker::instance();
    if (!run.ok() || !handler) {
        state.SkipWithError("no child");
        st.record = nullptr;
        return;
    }
    for (auto _ : state) {
        // The child asks in answer to our last message; prompt it when the
        // last stream left the turn with us.
        if (b.message_code() != S2M_GetRectData && !b.send_message(5, nullptr, 0)) {
            state.SkipWithError("child gone");
            break;
        }
        if (b.message_code() != S2M_GetRectData) {
            state.SkipWithError("no request");
            break;
        }
        try {
            handler();
        } catch (...) {
            state.SkipWithError("request failed");
            break;
        }
    }
    st.record = nullptr;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytesPerRequest));
}

void BM_WholeImage(benchmark::State& state)
{
    int depth = int(state.range(0)), portMode = int(state.range(1));
    size_t bytes = size_t(Width) * Height * Planes * (depth / 8);
    serve(state, getrect(0, 0, Width, Height, 0, Planes - 1, bytes), depth, portMode, bytes);
}
BENCHMARK(BM_WholeImage)
    ->ArgNames({"depth", "portMode"})
    ->Args({8, 1})->Args({8, 2})->Args({16, 1})->Args({16, 2})
    ->UseRealTime()->MinTime(2)->Unit(benchmark::kMillisecond);

// Plane by plane, 64 x 64 tiles along the image (rows and columns vary).
void BM_Tile(benchmark::State& state)
{
    int depth = int(state.range(0)), portMode = int(state.range(1));
    size_t bytes = size_t(Tile) * Tile * (depth / 8);
    std::string steps;
    for (int p = 0; p < Planes; ++p)
        for (int i = 0; i < Width / Tile; ++i) {
            int x = i * Tile, y = (i % (Height / Tile)) * Tile;
            steps += (steps.empty() ? "" : ",") + getrect(x, y, x + Tile, y + Tile, p, p, bytes);
        }
    serve(state, steps, depth, portMode, bytes);
}
BENCHMARK(BM_Tile)
    ->ArgNames({"depth", "portMode"})
    ->Args({8, 1})->Args({8, 2})->Args({16, 1})->Args({16, 2})
    ->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_EmptyRoundTrip(benchmark::State& state)
{
    Run run("echo");
    if (!run.ok()) {
        state.SkipWithError("no child");
        return;
    }
    for (auto _ : state)
        if (!RpcMasterBroker::instance().send_message(5, nullptr, 0))
            state.SkipWithError("child gone");
}
BENCHMARK(BM_EmptyRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

void memcpyBytes(benchmark::State& state, size_t n)
{
    std::vector<unsigned char> src(n, 1), dst(n);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}

void BM_MemcpyWholeImage(benchmark::State& state)
{
    memcpyBytes(state, size_t(Width) * Height * Planes * size_t(state.range(0) / 8));
}
BENCHMARK(BM_MemcpyWholeImage)->ArgName("depth")->Arg(8)->Arg(16)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_MemcpyTile(benchmark::State& state) { memcpyBytes(state, size_t(Tile) * Tile * size_t(state.range(0) / 8)); }
BENCHMARK(BM_MemcpyTile)->ArgName("depth")->Arg(8)->Arg(16)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace
