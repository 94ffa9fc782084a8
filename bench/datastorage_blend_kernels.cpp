// The blend row kernels on their own, for the three families (one weight,
// the mask alone, opacity x mask) and the members <-1,-1,-1,-1>,
// <-2,-2,-2,-2>, <-3,-3,-3,-3>, <-1,-3,-3,-1> and <-1,-1,-1,-2> (the last
// code is the weight's precision in the first family, the mask's type in
// the other two):
//   hot:  one 64 x 64 tile processed over and over, its planes in the
//         caches;
//   cold: one pass over separately allocated tiles whose planes together
//         exceed 256 MiB, each plane a tile of the storage's own (Tile),
//         allocated channel by channel as an apply meets them;
// each with the aligned loop on streaming stores ("streaming"), the aligned
// loop on ordinary stores ("plain") and the unaligned loop ("unaligned",
// run on the same aligned planes), beside a plain scalar loop of the
// member's formula ("scalar", integer division, no intrinsics), and beside
// two copies that read and write as many bytes as the member's cold pass:
// memcpy from one large buffer to another ("memcpy"), and memcpy tile by
// tile from one channel's tiles into another's ("tileMemcpy", the same
// memory as the pass, met in the same tile-sized pieces).
// Pixel rates are items per second; bandwidth (bytes per second) counts the
// bytes read plus the bytes written (the copies: twice the bytes copied).
// Goals for every member: cold, at least 80% of memcpy's bandwidth; hot, at
// least 3x the scalar loop's pixel rate. Ordinary stores replace streaming
// ones in the kernels unless streaming is at least as fast cold and at most
// 10% slower hot for every member shown.
//
// On the cold goal: a pass over tile-sized planes spread through memory
// cannot stream as one long buffer does. Each plane is a fresh stream the
// hardware prefetcher must find again (a pass with no arithmetic at all
// loses 30-60% to that against the large memcpy), while memcpy's
// string-move copies keep their speed on tile-sized pieces. So tileMemcpy
// shows what tile memory allows a copy, and the large memcpy is the
// ceiling; the planes from the storage's tile memory, one channel after
// another, are what the kernels meet in an apply (malloc'd planes, set by
// set, cost the kernels up to a further 40% cold).

#include "datastorage/BlendKernelCore.h"
#include "datastorage/BlendKernels.h"
#include "datastorage/Tile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Vorla::DataStorage;
using BlendSimd::WalkKind;

namespace {

constexpr int kSide = 64;
constexpr size_t kTileSamples = size_t(kSide) * kSide;
constexpr size_t kColdBytes = size_t(256) << 20;

enum class Family { Weight, Mask, MaskOpacity };
enum class Loop { Streaming, Plain, Unaligned, Scalar };

const char* familyName(Family f)
{
    return f == Family::Weight ? "weight" : f == Family::Mask ? "mask" : "maskOpacity";
}

const char* loopName(Loop l)
{
    return l == Loop::Streaming ? "streaming" : l == Loop::Plain ? "plain" : l == Loop::Unaligned ? "unaligned" : "scalar";
}

// ---- The scalar formulas ----

namespace Plain {

constexpr float kInv255 = 1.0f / 255.0f;
constexpr float kInv65535 = 1.0f / 65535.0f;

inline uint32_t quantise(float x, float full)
{
    const float p = x * full;
    if (!(p > 0.0f))
        return 0;
    return p >= full ? uint32_t(full) : uint32_t(p + 0.5f);
}

// A sample of type S brought to precision P.
template <ChannelType P, ChannelType S>
inline SampleT<P> into(SampleT<S> x)
{
    if constexpr (P == S)
        return x;
    else if constexpr (P == -1)
        return S == -2 ? SampleT<P>((uint32_t(x) + 127) / 257) : SampleT<P>(quantise(float(x), 255.0f));
    else if constexpr (P == -2)
        return S == -1 ? SampleT<P>(uint32_t(x) * 257) : SampleT<P>(quantise(float(x), 65535.0f));
    else
        return float(x) * (S == -1 ? kInv255 : kInv65535);
}

template <ChannelType P>
inline SampleT<P> blend(SampleT<P> a, SampleT<P> b, SampleT<P> w)
{
    if constexpr (P == -1)
        return uint8_t((uint32_t(a) * (255 - w) + uint32_t(b) * w + 127) / 255);
    else if constexpr (P == -2)
        return uint16_t((uint32_t(a) * (65535 - w) + uint32_t(b) * w + 32767) / 65535);
    else
        return (1.0f - w) * a + w * b;
}

template <ChannelType P>
inline SampleT<P> product(SampleT<P> o, SampleT<P> m)
{
    if constexpr (P == -1)
        return uint8_t((uint32_t(o) * m + 127) / 255);
    else if constexpr (P == -2)
        return uint16_t((uint32_t(o) * m + 32767) / 65535);
    else
        return m * o;
}

template <class F>
inline void overBlock(F&& f)
{
    for (size_t y = 0; y < kTileSamples; y += kSide)
        for (size_t x = y; x < y + kSide; ++x)
            f(x);
}

template <ChannelType Out, ChannelType S1, ChannelType S2, ChannelType W>
void byWeight(SampleT<W> weight, SampleT<Out>* d, const SampleT<S1>* a, const SampleT<S2>* b)
{
    constexpr ChannelType D = BlendMath::blendPrecision(S1, S2);
    const SampleT<D> w = into<D, W>(weight);
    overBlock([&](size_t i) { d[i] = into<Out, D>(blend<D>(into<D, S1>(a[i]), into<D, S2>(b[i]), w)); });
}

template <ChannelType Out, ChannelType S1, ChannelType S2, ChannelType M>
void byMask(SampleT<Out>* d, const SampleT<S1>* a, const SampleT<S2>* b, const SampleT<M>* m)
{
    constexpr ChannelType D = BlendMath::blendPrecision(S1, S2);
    overBlock([&](size_t i) {
        d[i] = into<Out, D>(blend<D>(into<D, S1>(a[i]), into<D, S2>(b[i]), into<D, M>(m[i])));
    });
}

template <ChannelType Out, ChannelType S1, ChannelType S2, ChannelType M>
void byMaskOpacity(SampleT<BlendMath::maskWeightPrecision(S1, S2, M)> o, SampleT<Out>* d, const SampleT<S1>* a,
                   const SampleT<S2>* b, const SampleT<M>* m)
{
    constexpr ChannelType W = BlendMath::maskWeightPrecision(S1, S2, M);
    overBlock([&](size_t i) {
        const SampleT<W> w = product<W>(o, into<W, M>(m[i]));
        d[i] = into<Out, W>(blend<W>(into<W, S1>(a[i]), into<W, S2>(b[i]), w));
    });
}

} // namespace Plain

// ---- Planes ----

// One plane: a tile of the storage's own memory (64-byte aligned, from the
// slabs of its element size), filled with values spread over the type's
// range.
template <class T>
struct Plane {
    std::unique_ptr<Tile> tile;
    T* get() const { return reinterpret_cast<T*>(tile->data); }
};

template <class T>
Plane<T> plane(unsigned seed)
{
    Plane<T> p{std::make_unique<Tile>(int(sizeof(T)))};
    T* d = p.get();
    for (size_t i = 0; i < kTileSamples; ++i) {
        const unsigned v = unsigned(i * 2654435761u + seed * 40503u) >> 16;
        if constexpr (std::is_same_v<T, float>)
            d[i] = float(v) / 65535.0f;
        else
            d[i] = T(v);
    }
    return p;
}

template <ChannelType Out, ChannelType S1, ChannelType S2, ChannelType M>
struct TileSet {
    Plane<SampleT<Out>> out;
    Plane<SampleT<S1>> s1;
    Plane<SampleT<S2>> s2;
    Plane<SampleT<M>> m;
};

template <ChannelType Out, ChannelType S1, ChannelType S2, ChannelType M>
TileSet<Out, S1, S2, M> tileSet()
{
    return {plane<SampleT<Out>>(0), plane<SampleT<S1>>(1), plane<SampleT<S2>>(2), plane<SampleT<M>>(3)};
}

// Bytes a pixel reads and writes in a family: the mask (or nothing, for the
// uniform-weight family) besides the two sources and the output.
template <ChannelType Out, ChannelType S1, ChannelType S2, ChannelType M>
size_t pixelBytes(Family f)
{
    return sizeof(SampleT<Out>) + sizeof(SampleT<S1>) + sizeof(SampleT<S2>) +
           (f == Family::Weight ? 0 : sizeof(SampleT<M>));
}

// The cold tiles of the member last asked for: kept between the runs of
// its benchmarks, dropped when another member's are needed.
struct ColdCache {
    std::string key;
    std::shared_ptr<void> sets;
};
ColdCache& coldCache()
{
    static ColdCache c;
    return c;
}

template <ChannelType Out, ChannelType S1, ChannelType S2, ChannelType M>
std::vector<TileSet<Out, S1, S2, M>>& coldSets()
{
    using Sets = std::vector<TileSet<Out, S1, S2, M>>;
    const std::string key = std::to_string(Out) + std::to_string(S1) + std::to_string(S2) + std::to_string(M);
    ColdCache& c = coldCache();
    if (c.key != key) {
        c.sets.reset();
        const size_t setBytes = kTileSamples * (sizeof(SampleT<Out>) + sizeof(SampleT<S1>) + sizeof(SampleT<S2>) +
                                                sizeof(SampleT<M>));
        auto sets = std::make_shared<Sets>(kColdBytes / setBytes + 1);
        // Channel by channel: each plane's tiles one after another.
        for (auto& t : *sets)
            t.out = plane<SampleT<Out>>(0);
        for (auto& t : *sets)
            t.s1 = plane<SampleT<S1>>(1);
        for (auto& t : *sets)
            t.s2 = plane<SampleT<S2>>(2);
        for (auto& t : *sets)
            t.m = plane<SampleT<M>>(3);
        c.sets = sets;
        c.key = key;
    }
    return *static_cast<Sets*>(c.sets.get());
}

// ---- One tile through a family ----

template <ChannelType W>
SampleT<W> halfWeight()
{
    return W == -1 ? SampleT<W>(128) : W == -2 ? SampleT<W>(32768) : SampleT<W>(0.5f);
}

template <WalkKind Kind, ChannelType Out, ChannelType S1, ChannelType S2, ChannelType M>
inline void kernelOnTile(Family f, const TileSet<Out, S1, S2, M>& t)
{
    static const BlockExtent extent{kSide, kSide};
    constexpr ChannelType Wo = BlendMath::maskWeightPrecision(S1, S2, M);
    if (f == Family::Weight)
        sseBlendByWeightImpl<Out, S1, S2, M, Kind>(&extent, BlendSimd::kStep, halfWeight<M>(), t.out.get(),
                                                   t.s1.get(), t.s2.get());
    else if (f == Family::Mask)
        sseBlendByMaskImpl<Out, S1, S2, M, Kind>(&extent, BlendSimd::kStep, t.out.get(), t.s1.get(), t.s2.get(),
                                                 t.m.get());
    else
        sseBlendByMaskOpacityImpl<Out, S1, S2, M, Kind>(&extent, BlendSimd::kStep, halfWeight<Wo>(), t.out.get(),
                                                        t.s1.get(), t.s2.get(), t.m.get());
}

template <ChannelType Out, ChannelType S1, ChannelType S2, ChannelType M>
inline void scalarOnTile(Family f, const TileSet<Out, S1, S2, M>& t)
{
    constexpr ChannelType Wo = BlendMath::maskWeightPrecision(S1, S2, M);
    if (f == Family::Weight)
        Plain::byWeight<Out, S1, S2, M>(halfWeight<M>(), t.out.get(), t.s1.get(), t.s2.get());
    else if (f == Family::Mask)
        Plain::byMask<Out, S1, S2, M>(t.out.get(), t.s1.get(), t.s2.get(), t.m.get());
    else
        Plain::byMaskOpacity<Out, S1, S2, M>(halfWeight<Wo>(), t.out.get(), t.s1.get(), t.s2.get(), t.m.get());
}

template <ChannelType Out, ChannelType S1, ChannelType S2, ChannelType M>
inline void onTile(Family f, Loop l, const TileSet<Out, S1, S2, M>& t)
{
    switch (l) {
    case Loop::Streaming:
        kernelOnTile<WalkKind::AlignedStreaming>(f, t);
        break;
    case Loop::Plain:
        kernelOnTile<WalkKind::AlignedPlain>(f, t);
        break;
    case Loop::Unaligned:
        kernelOnTile<WalkKind::UnalignedOnly>(f, t);
        break;
    case Loop::Scalar:
        scalarOnTile(f, t);
        break;
    }
    benchmark::DoNotOptimize(t.out.get());
    benchmark::ClobberMemory();
}

template <ChannelType Out, ChannelType S1, ChannelType S2, ChannelType M>
void hot(benchmark::State& state, Family f, Loop l)
{
    const TileSet<Out, S1, S2, M> t = tileSet<Out, S1, S2, M>();
    onTile(f, l, t);
    for (auto _ : state)
        onTile(f, l, t);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kTileSamples));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTileSamples * pixelBytes<Out, S1, S2, M>(f)));
}

template <ChannelType Out, ChannelType S1, ChannelType S2, ChannelType M>
void cold(benchmark::State& state, Family f, Loop l)
{
    const auto& sets = coldSets<Out, S1, S2, M>();
    for (auto _ : state)
        for (const auto& t : sets)
            onTile(f, l, t);
    const int64_t pixels = int64_t(state.iterations()) * int64_t(sets.size() * kTileSamples);
    state.SetItemsProcessed(pixels);
    state.SetBytesProcessed(pixels * int64_t(pixelBytes<Out, S1, S2, M>(f)));
}

// memcpy of half the bytes a cold pass of the member reads and writes.
template <ChannelType Out, ChannelType S1, ChannelType S2, ChannelType M>
void copy(benchmark::State& state, Family f)
{
    const size_t sets = coldSets<Out, S1, S2, M>().size();
    const size_t bytes = sets * kTileSamples * pixelBytes<Out, S1, S2, M>(f) / 2;
    std::vector<char> src(bytes, 1), dst(bytes, 2);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes) * 2);
}

// The same bytes copied tile by tile, each memcpy one tile of the member's
// output type, from one channel's tiles into another's.
template <ChannelType Out, ChannelType S1, ChannelType S2, ChannelType M>
void tileCopy(benchmark::State& state, Family f)
{
    using T = SampleT<Out>;
    const size_t sets = coldSets<Out, S1, S2, M>().size();
    const size_t tileBytes = kTileSamples * sizeof(T);
    const size_t tiles = sets * kTileSamples * pixelBytes<Out, S1, S2, M>(f) / 2 / tileBytes;
    std::vector<Plane<T>> from, to;
    for (size_t i = 0; i < tiles; ++i)
        from.push_back(plane<T>(1));
    for (size_t i = 0; i < tiles; ++i)
        to.push_back(plane<T>(2));
    for (auto _ : state) {
        for (size_t i = 0; i < tiles; ++i)
            std::memcpy(to[i].get(), from[i].get(), tileBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(tiles * tileBytes) * 2);
}

template <ChannelType Out, ChannelType S1, ChannelType S2, ChannelType M>
void registerMember()
{
    const std::string member = "<" + std::to_string(Out) + "," + std::to_string(S1) + "," + std::to_string(S2) +
                               "," + std::to_string(M) + ">";
    for (Family f : {Family::Weight, Family::Mask, Family::MaskOpacity}) {
        const std::string base = std::string(familyName(f)) + member;
        for (Loop l : {Loop::Streaming, Loop::Plain, Loop::Unaligned, Loop::Scalar})
            benchmark::RegisterBenchmark((base + "/hot/" + loopName(l)).c_str(), hot<Out, S1, S2, M>, f, l)
                ->MinTime(0.3);
        for (Loop l : {Loop::Streaming, Loop::Plain, Loop::Unaligned, Loop::Scalar})
            benchmark::RegisterBenchmark((base + "/cold/" + loopName(l)).c_str(), cold<Out, S1, S2, M>, f, l)
                ->MinTime(0.5)
                ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((base + "/cold/memcpy").c_str(), copy<Out, S1, S2, M>, f)
            ->MinTime(0.5)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((base + "/cold/tileMemcpy").c_str(), tileCopy<Out, S1, S2, M>, f)
            ->MinTime(0.5)
            ->Unit(benchmark::kMillisecond);
    }
}

const bool registered = [] {
    registerMember<-1, -1, -1, -1>();
    registerMember<-2, -2, -2, -2>();
    registerMember<-3, -3, -3, -3>();
    registerMember<-1, -3, -3, -1>();
    registerMember<-1, -1, -1, -2>();
    return true;
}();

} // namespace
