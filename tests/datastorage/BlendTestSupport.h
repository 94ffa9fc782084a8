#pragma once
// Shared by the blend tests: iteration over every member of a blend family,
// sample tables per type, reference arithmetic written apart from the
// library's, the scalar-path switch, log capture and channel helpers.

#include "datastorage/ApplyProcessing.h"
#include "datastorage/ChannelTransfer.h"
#include "datastorage/Conversion.h"
#include "datastorage/CpuFeatures.h"
#include "datastorage/UniformTilePool.h"
#include "support/LogCapture.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <type_traits>
#include <utility>
#include <vector>

namespace BlendTest {

using namespace Vorla::DataStorage;

template <ChannelType T>
using Code = std::integral_constant<ChannelType, T>;

// ---- Every member of a family ----

constexpr size_t pow3(size_t n) { return n == 0 ? 1 : 3 * pow3(n - 1); }

// Code at position pos of combination i among n positions; the last
// position varies fastest, -1 before -2 before -3.
constexpr ChannelType codeOf(size_t i, size_t pos, size_t n) { return ChannelType(-1 - int(i / pow3(n - 1 - pos) % 3)); }

template <size_t N, size_t I, class F, size_t... P>
void callWithCodes(F& f, std::index_sequence<P...>)
{
    f(Code<codeOf(I, P, N)>()...);
}

template <size_t N, class F, size_t... I>
void forEachImpl(F& f, std::index_sequence<I...>)
{
    (callWithCodes<N, I>(f, std::make_index_sequence<N>()), ...);
}

// Calls f(Code<c1>(), ..., Code<cN>()) for all 3^N combinations of -1, -2, -3.
template <size_t N, class F>
void forEachTypeCombination(F&& f)
{
    forEachImpl<N>(f, std::make_index_sequence<pow3(N)>());
}

// ---- Sample tables ----

// Values per type: every 8-bit value; 16-bit edges and random values;
// float edges (out of range, infinities, NaN, signed zero), optionally every
// 8-bit step, and random values inside and around [0, 1].
template <ChannelType T>
std::vector<SampleT<T>> sampleValues(bool every8BitStep, std::mt19937& rng)
{
    std::vector<SampleT<T>> v;
    if constexpr (T == -1) {
        for (int i = 0; i < 256; ++i)
            v.push_back(uint8_t(i));
    } else if constexpr (T == -2) {
        for (int e : {0, 1, 127, 128, 255, 256, 257, 32767, 32768, 65278, 65279, 65534, 65535})
            v.push_back(uint16_t(e));
        for (int i = 0; i < 300; ++i)
            v.push_back(uint16_t(rng()));
    } else {
        const float inf = std::numeric_limits<float>::infinity();
        for (float e : {0.0f, -0.0f, 1.0f, 0.5f, 0.5f / 255, 0.5f / 65535, 1.002f, -0.1f, 2.0f, 1e-30f, -inf, inf,
                        std::numeric_limits<float>::quiet_NaN()})
            v.push_back(e);
        if (every8BitStep)
            for (int i = 0; i < 256; ++i)
                v.push_back(float(i) * 0.003921569f);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f), wide(-0.5f, 1.5f);
        for (int i = 0; i < 150; ++i)
            v.push_back(unit(rng));
        for (int i = 0; i < 30; ++i)
            v.push_back(wide(rng));
    }
    return v;
}

// The first entries of sampleValues: the edges alone.
template <ChannelType T>
std::vector<SampleT<T>> edgeValues()
{
    std::mt19937 unused(0);
    std::vector<SampleT<T>> v = sampleValues<T>(false, unused);
    if constexpr (T == -1)
        return {0, 1, 2, 3, 127, 128, 129, 254, 255};
    else
        v.resize(13);
    return v;
}

// ---- Reference arithmetic ----

// How a float becomes an integer sample: the per-sample loops compute
// x x full + 0.5 and truncate; the vector kernels round x x full to nearest
// with ties to even. Both saturate to [0, full], NaN giving 0.
enum class FloatRounding { HalfUp, TiesToEven };

// The single floats nearest 1/255 (0x3B808081) and 1/65535 (65537 x 2^-32).
inline float c255()
{
    const uint32_t bits = 0x3B808081u;
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
inline float c65535() { return std::ldexp(65537.0f, -32); }

inline uint32_t refQuantise(float x, float full, FloatRounding rounding = FloatRounding::HalfUp)
{
    if (rounding == FloatRounding::HalfUp) {
        const float t = x * full + 0.5f;
        return std::isnan(t) ? 0u : uint32_t(std::min(std::max(t, 0.0f), full));
    }
    const float t = x * full;
    return std::isnan(t) ? 0u : uint32_t(std::nearbyint(std::min(std::max(t, 0.0f), full)));
}

// A sample taken at an integer precision of full value 255 or 65535.
inline uint32_t refAt(uint8_t s, uint32_t full, FloatRounding) { return full == 255 ? s : uint32_t(s) * 257u; }
inline uint32_t refAt(uint16_t s, uint32_t full, FloatRounding) { return full == 65535 ? s : (uint32_t(s) + 127) / 257; }
inline uint32_t refAt(float s, uint32_t full, FloatRounding r) { return refQuantise(s, float(full), r); }

// A sample taken as a float.
inline float refAsFloat(uint8_t s) { return float(s) * c255(); }
inline float refAsFloat(uint16_t s) { return float(s) * c65535(); }
inline float refAsFloat(float s) { return s; }

// (a (full - k) + b k) / full rounded half up.
inline uint32_t refBlend(uint32_t a, uint32_t b, uint32_t k, uint32_t full)
{
    return uint32_t((uint64_t(a) * (full - k) + uint64_t(b) * k + full / 2) / full);
}

// (1 - k) a + k b, each step rounded to single precision.
inline float refLerp(float a, float b, float k)
{
    volatile float rest = 1.0f - k;
    volatile float pa = rest * a;
    volatile float pb = k * b;
    return pa + pb;
}

// 16-bit when either is 16-bit, float when both are float, else 8-bit.
constexpr ChannelType refPrecision(ChannelType a, ChannelType b)
{
    if (a == -2 || b == -2)
        return -2;
    return a == -3 && b == -3 ? -3 : -1;
}

constexpr ChannelType refPrecision(ChannelType a, ChannelType b, ChannelType c)
{
    if (a == -2 || b == -2 || c == -2)
        return -2;
    return a == -3 && b == -3 && c == -3 ? -3 : -1;
}

constexpr uint32_t fullOf(ChannelType p) { return p == -1 ? 255u : 65535u; }

// An integer blend result of precision P stored as Out.
template <ChannelType Out>
SampleT<Out> refStoreInteger(uint32_t v, ChannelType p)
{
    if constexpr (Out == -3)
        return float(v) * (p == -1 ? c255() : c65535());
    else if constexpr (Out == -1)
        return SampleT<Out>(p == -1 ? v : (v + 127) / 257);
    else
        return SampleT<Out>(p == -1 ? v * 257 : v);
}

// A float blend result stored as Out; the loops add +0.0 to stored floats.
template <ChannelType Out>
SampleT<Out> refStoreFloat(float v, FloatRounding r)
{
    if constexpr (Out == -3)
        return r == FloatRounding::HalfUp ? v + 0.0f : v;
    else
        return SampleT<Out>(refQuantise(v, float(fullOf(Out)), r));
}

// The masked blend of one pixel. mode 1: by the mask alone at the sources'
// precision; 2: by w x m at the weight precision, brought to the sources'
// precision (m is then the block's first mask value); 0: by w x m at the
// weight precision. w is the stored weight in the weight precision. r is
// the rounding of the path that blends; the block weight of mode 2 is
// formed by the processor itself, always with its loop's rounding.
template <ChannelType Out, ChannelType S1, ChannelType S2, ChannelType M>
SampleT<Out> maskedBlendReference(int mode, SampleT<S1> s1, SampleT<S2> s2, SampleT<M> m,
                                  SampleT<refPrecision(S1, S2, M)> w, FloatRounding r = FloatRounding::HalfUp)
{
    constexpr ChannelType Wp = refPrecision(S1, S2, M), D = refPrecision(S1, S2);
    // Opacity x mask at the weight precision.
    auto product = [&](FloatRounding pr) -> SampleT<Wp> {
        if constexpr (Wp == -3) {
            const float floatZero = pr == FloatRounding::HalfUp ? 0.0f : -0.0f; // +0.0 added by the loop only
            return w * m + floatZero;
        } else {
            const uint32_t full = fullOf(Wp);
            return SampleT<Wp>((uint64_t(w) * refAt(m, full, pr) + full / 2) / full);
        }
    };
    if (mode == 0) {
        const SampleT<Wp> k = product(r);
        if constexpr (Wp == -3) {
            return refStoreFloat<Out>(refLerp(s1, s2, k), r);
        } else {
            const uint32_t full = fullOf(Wp);
            return refStoreInteger<Out>(refBlend(refAt(s1, full, r), refAt(s2, full, r), k, full), Wp);
        }
    }
    if constexpr (D == -3) {
        float k;
        if (mode == 1) {
            k = refAsFloat(m);
        } else {
            const SampleT<Wp> W = product(FloatRounding::HalfUp);
            k = refAsFloat(W);
        }
        return refStoreFloat<Out>(refLerp(s1, s2, k), r);
    } else {
        const uint32_t full = fullOf(D);
        uint32_t k;
        if (mode == 1) {
            k = refAt(m, full, r);
        } else {
            const SampleT<Wp> W = product(FloatRounding::HalfUp);
            k = refAt(W, full, r);
        }
        return refStoreInteger<Out>(refBlend(refAt(s1, full, r), refAt(s2, full, r), k, full), D);
    }
}

// Equal samples; floats bit for bit (any NaN equals any NaN), or with the
// sign of a zero left free.
template <class T>
bool sameSample(T a, T b, bool zeroSignFree = false)
{
    if constexpr (std::is_floating_point_v<T>) {
        if (zeroSignFree && a == 0 && b == 0)
            return true;
        return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
    } else {
        return a == b;
    }
}

// ---- Switches ----

// The scalar loops for the scope.
struct ScalarOnly {
    ScalarOnly() { Vorla::forceScalarPathsForTesting(true); }
    ~ScalarOnly() { Vorla::forceScalarPathsForTesting(false); }
};

// ---- Channels ----

template <class T>
DataChannel channelOf(Vorla::ISize size, ChannelType type, const std::vector<T>& values)
{
    DataChannel c(size, type);
    setData(c, size.rect(), values.data(), unsigned(size.width * int(sizeof(T))));
    return c;
}

template <class T>
std::vector<T> pixelsOf(const DataChannel& c)
{
    std::vector<T> v(size_t(c.size.width) * size_t(c.size.height));
    getData(c, c.size.rect(), v.data(), unsigned(c.size.width * int(sizeof(T))));
    return v;
}

// The pooled uniform tile of a value.
inline Tile* poolTileOf(int elementSize, const void* value)
{
    Tile* slot = nullptr;
    UniformTilePool::instance()->uniformTile(&slot, elementSize, value);
    Tile* t = slot;
    t->dropOwner();
    return t;
}

inline ProcessingTarget wholeOf(DataChannel& c)
{
    ProcessingTarget t;
    t.channel = &c;
    t.region = Vorla::Detail::RectList(c.size.rect());
    return t;
}

} // namespace BlendTest
