#pragma once
// The per-sample arithmetic shared by the blend processors: choosing the
// precision a blend is computed in, bringing samples to and from it, and
// the rounded blend of two samples by one weight.
//
// Integer blends are exact: the quotient is rounded by adding half the
// divisor before a truncating division. Float arithmetic is single
// precision; integer samples become floats by a product with the single
// float nearest 1/255 or 1/65535. Floats become integer samples as
// x x 255 + 0.5 (or x x 65535 + 0.5) truncated and saturated to the
// integer range, NaN giving 0.

#include "datastorage/BaseDataProcessing.h"
#include "datastorage/ChannelType.h"
#include "datastorage/Conversion.h"
#include "datastorage/Tile.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace Vorla {
namespace DataStorage {
namespace BlendMath {

// 16-bit when either source is 16-bit, float when both are float, else
// 8-bit. The destination plays no part.
constexpr ChannelType blendPrecision(ChannelType src1, ChannelType src2)
{
    return src1 == ChannelType_UInt16 || src2 == ChannelType_UInt16 ? ChannelType_UInt16
           : src1 == ChannelType_Float && src2 == ChannelType_Float ? ChannelType_Float
                                                                    : ChannelType_UInt8;
}

// 1/255 and 1/65535 rounded to single precision.
constexpr float kInv255 = 1.0f / 255.0f;
constexpr float kInv65535 = 1.0f / 65535.0f;

inline uint8_t floatTo8(float f)
{
    const float t = f * 255.0f + 0.5f;
    if (!(t > 0.0f))
        return 0;
    return t >= 255.0f ? uint8_t(255) : uint8_t(t);
}

inline uint16_t floatTo16(float f)
{
    const float t = f * 65535.0f + 0.5f;
    if (!(t > 0.0f))
        return 0;
    return t >= 65535.0f ? uint16_t(65535) : uint16_t(t);
}

// A sample of type S brought to precision P (8-bit, 16-bit or float).
template <ChannelType P, ChannelType S>
inline SampleT<P> toPrecision(SampleT<S> s)
{
    if constexpr (P == S) {
        return s;
    } else if constexpr (P == ChannelType_UInt8) {
        static_assert(S == ChannelType_Float, "an 8-bit blend takes 8-bit or float samples");
        return floatTo8(s);
    } else if constexpr (P == ChannelType_UInt16) {
        if constexpr (S == ChannelType_UInt8)
            return uint16_t(uint32_t(s) * 257u);
        else
            return floatTo16(s);
    } else {
        static_assert(P == S, "a float blend takes float samples");
    }
}

// A value of precision P brought to the destination type Out.
template <ChannelType Out, ChannelType P>
inline SampleT<Out> fromPrecision(SampleT<P> v)
{
    if constexpr (Out == P) {
        return v;
    } else if constexpr (P == ChannelType_UInt8) {
        if constexpr (Out == ChannelType_UInt16)
            return uint16_t(uint32_t(v) * 257u);
        else
            return float(v) * kInv255;
    } else if constexpr (P == ChannelType_UInt16) {
        if constexpr (Out == ChannelType_UInt8)
            return uint8_t((uint32_t(v) + 127u) / 257u);
        else
            return float(v) * kInv65535;
    } else {
        if constexpr (Out == ChannelType_UInt8)
            return floatTo8(v);
        else
            return floatTo16(v);
    }
}

// a x (1 - w) + b x w at precision P; w in that precision (full weight
// 255, 65535 or 1.0).
template <ChannelType P>
inline SampleT<P> blend(SampleT<P> a, SampleT<P> b, SampleT<P> w)
{
    // The divisions by 255 and 65535 are done as t / (2^k - 1) =
    // (t + 1 + (t >> k)) >> k, exact for every t these sums reach
    // (at most 65152 and 4294868992, checked exhaustively); the 8-bit form
    // stays within 16 bits, so the compiler can keep it in vector lanes.
    if constexpr (P == ChannelType_UInt8) {
        const uint16_t t = uint16_t(uint16_t(a * uint16_t(255 - w)) + uint16_t(b * w) + 127);
        return uint8_t(uint16_t(t + 1 + (t >> 8)) >> 8);
    } else if constexpr (P == ChannelType_UInt16) {
        const uint32_t t = uint32_t(a) * (65535u - w) + uint32_t(b) * w + 32767u;
        return uint16_t((t + 1u + (t >> 16)) >> 16);
    } else {
        const float rest = 1.0f - w;
        return a * rest + b * w;
    }
}

// The blend weight of a parameter x in precision P: 0 for x below 0 (and
// NaN), full above 1, else x x 255 + 0.5 or x x 65535 + 0.5 truncated, or
// x itself for float.
template <ChannelType P>
inline SampleT<P> weightOf(float x)
{
    if (!(x > 0.0f))
        return 0;
    const float c = x < 1.0f ? x : 1.0f;
    if constexpr (P == ChannelType_UInt8)
        return uint8_t(c * 255.0f + 0.5f);
    else if constexpr (P == ChannelType_UInt16)
        return uint16_t(c * 65535.0f + 0.5f);
    else
        return c;
}

template <ChannelType P>
constexpr SampleT<P> fullWeight()
{
    return P == ChannelType_UInt8 ? SampleT<P>(255) : P == ChannelType_UInt16 ? SampleT<P>(65535) : SampleT<P>(1);
}

// Calls f(i) for every element of a block, i the element's offset from the
// block's start: height rows of width elements, rows 64 elements apart.
template <class F>
inline void forEachBlockElement(const BlockExtent* extent, F&& f)
{
    const ptrdiff_t width = extent->width;
    for (int32_t y = 0; y < extent->height; ++y) {
        const ptrdiff_t row = ptrdiff_t(y) * Tile::Side;
        for (ptrdiff_t x = 0; x < width; ++x)
            f(row + x);
    }
}

// The weight precision of a masked blend: 16-bit when either source or the
// mask is 16-bit, float when all three are float, else 8-bit. Its blends by
// opacity x mask run at this precision; those by the mask alone or by one
// weight per block run at the sources' blendPrecision.
constexpr ChannelType maskWeightPrecision(ChannelType src1, ChannelType src2, ChannelType mask)
{
    return src1 == ChannelType_UInt16 || src2 == ChannelType_UInt16 || mask == ChannelType_UInt16 ? ChannelType_UInt16
           : src1 == ChannelType_Float && src2 == ChannelType_Float && mask == ChannelType_Float ? ChannelType_Float
                                                                                                 : ChannelType_UInt8;
}

// A weight times a mask value, both in precision P: (w x m + 127) / 255,
// (w x m + 32767) / 65535, or w x m (+0.0, so never a negative zero).
template <ChannelType P>
inline SampleT<P> weightTimesMask(SampleT<P> w, SampleT<P> m)
{
    // The same exact divisions as blend() below.
    if constexpr (P == ChannelType_UInt8) {
        const uint16_t t = uint16_t(uint16_t(w * m) + 127);
        return uint8_t(uint16_t(t + 1 + (t >> 8)) >> 8);
    } else if constexpr (P == ChannelType_UInt16) {
        const uint32_t t = uint32_t(w) * m + 32767u;
        return uint16_t((t + 1u + (t >> 16)) >> 16);
    } else {
        return w * m + 0.0f;
    }
}

// A blend result of precision P stored as Out; a float result of a float
// blend gets +0.0 added, so a negative zero is stored as +0.0.
template <ChannelType Out, ChannelType P>
inline SampleT<Out> storeMaskedBlend(SampleT<P> v)
{
    if constexpr (Out == ChannelType_Float && P == ChannelType_Float)
        return v + 0.0f;
    else
        return fromPrecision<Out, P>(v);
}

// The masked blend's three per-block loops; rows 64 elements apart in every
// block, each element read before it is written (a source may be the
// destination block itself).

// The mask alone weighs each pixel (full opacity): mask and sources at the
// sources' precision, blended there.
template <ChannelType Out, ChannelType Src1, ChannelType Src2, ChannelType Mask>
inline void blendRowsByMask(const BlockExtent* extent, SampleT<Out>* dst, const SampleT<Src1>* s1,
                            const SampleT<Src2>* s2, const SampleT<Mask>* mask)
{
    constexpr ChannelType D = blendPrecision(Src1, Src2);
    forEachBlockElement(extent, [&](ptrdiff_t i) {
        const SampleT<D> k = fromPrecision<D, Mask>(mask[i]);
        const SampleT<D> a = toPrecision<D, Src1>(s1[i]);
        const SampleT<D> b = toPrecision<D, Src2>(s2[i]);
        dst[i] = storeMaskedBlend<Out, D>(blend<D>(a, b, k));
    });
}

// One weight for the whole block, given in precision W and brought once to
// the sources' precision, where the sources are blended.
template <ChannelType Out, ChannelType Src1, ChannelType Src2, ChannelType W>
inline void blendRowsByBlockWeight(const BlockExtent* extent, SampleT<W> weight, SampleT<Out>* dst,
                                   const SampleT<Src1>* s1, const SampleT<Src2>* s2)
{
    constexpr ChannelType D = blendPrecision(Src1, Src2);
    const SampleT<D> k = fromPrecision<D, W>(weight);
    forEachBlockElement(extent, [&](ptrdiff_t i) {
        const SampleT<D> a = toPrecision<D, Src1>(s1[i]);
        const SampleT<D> b = toPrecision<D, Src2>(s2[i]);
        dst[i] = storeMaskedBlend<Out, D>(blend<D>(a, b, k));
    });
}

// Opacity x mask weighs each pixel: opacity, mask and sources at the weight
// precision, blended there.
template <ChannelType Out, ChannelType Src1, ChannelType Src2, ChannelType Mask>
inline void blendRowsByMaskOpacity(const BlockExtent* extent,
                                   SampleT<maskWeightPrecision(Src1, Src2, Mask)> opacity, SampleT<Out>* dst,
                                   const SampleT<Src1>* s1, const SampleT<Src2>* s2, const SampleT<Mask>* mask)
{
    constexpr ChannelType P = maskWeightPrecision(Src1, Src2, Mask);
    forEachBlockElement(extent, [&](ptrdiff_t i) {
        const SampleT<P> k = weightTimesMask<P>(opacity, toPrecision<P, Mask>(mask[i]));
        const SampleT<P> a = toPrecision<P, Src1>(s1[i]);
        const SampleT<P> b = toPrecision<P, Src2>(s2[i]);
        dst[i] = storeMaskedBlend<Out, P>(blend<P>(a, b, k));
    });
}

// Zero and full in a sample's own type: 0 and 255, 65535 or 1.0; floats
// compared exactly (-0.0 is zero, NaN neither zero nor full).
template <class T>
constexpr bool isZeroSample(T v)
{
    return v == T(0);
}
template <class T>
constexpr bool isFullSample(T v)
{
    if constexpr (std::is_same_v<T, uint8_t>)
        return v == 255;
    else if constexpr (std::is_same_v<T, uint16_t>)
        return v == 65535;
    else
        return v == 1.0f;
}

// The per-sample loop: height rows of width elements, rows 64 elements
// apart in all three blocks. Each element is read before it is written, so
// a source may be the destination itself (the same block, never one that
// overlaps it at a shift).
template <ChannelType Out, ChannelType Src1, ChannelType Src2, ChannelType P>
inline void blendRowsByWeight(const BlockExtent* extent, SampleT<P> w, SampleT<Out>* dst, const SampleT<Src1>* s1,
                              const SampleT<Src2>* s2)
{
    forEachBlockElement(extent, [&](ptrdiff_t i) {
        const SampleT<P> a = toPrecision<P, Src1>(s1[i]);
        const SampleT<P> b = toPrecision<P, Src2>(s2[i]);
        dst[i] = fromPrecision<Out, P>(blend<P>(a, b, w));
    });
}

} // namespace BlendMath
} // namespace DataStorage
} // namespace Vorla
