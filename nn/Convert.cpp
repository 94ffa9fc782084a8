/*
 * Converts a tensor's elements from one numeric type to another. convert_n_to compares the counts,
 * copies equal types byte for byte and otherwise switches on the destination type; convertFrom
 * then switches on the source type and enters one convertLoop, which applies convertOne to each
 * element. Binary16 and bfloat16 destinations leave that path: they fetch each element through
 * convert_element_n_to_float and encode the result. The Traits specialisations supply the full
 * scales and the kind by which the branches are picked at compile time. No state is kept between
 * calls.
 */
#include "nn/Convert.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <type_traits>

#include <fmt/format.h>

#include "nn/HalfFloat.h"

namespace Vorla::NN {

namespace {

// ---------------------------------------------------------------------------
// Element traits. "Short" integers are 8 to 32 bits wide and rescale in exact
// 64-bit integer arithmetic; "wide" ones (64 bits) go through a double scaled
// by 2^-63 or 2^-64. M is the full scale, m the minimum of the type.

enum class Kind { Short, Wide, Float, Half, BHalf };

// Declared without a body, so using a DataType that has no specialisation, such as Error, stops
// the build instead of converting with a wrong scale.
template <DataType T> struct Traits;

#define NN_SHORT(T, C, MAXV, MINV)                                  \
    template <> struct Traits<DataType::T> {                        \
        using type = C;                                             \
        static constexpr Kind kind = Kind::Short;                   \
        static constexpr int64_t Mi = MAXV;                         \
        static constexpr double M = static_cast<double>(MAXV);      \
        static constexpr double m = static_cast<double>(MINV);      \
        static constexpr bool isSigned = std::is_signed_v<C>;       \
    };
NN_SHORT(Int8, int8_t, 127, -128)
NN_SHORT(UInt8, uint8_t, 255, 0)
NN_SHORT(Int16, int16_t, 32767, -32768)
NN_SHORT(UInt16, uint16_t, 65535, 0)
NN_SHORT(Int32, int32_t, 2147483647LL, -2147483648LL)
NN_SHORT(UInt32, uint32_t, 4294967295LL, 0)
#undef NN_SHORT

template <> struct Traits<DataType::Int64> {
    using type = int64_t;
    static constexpr Kind kind = Kind::Wide;
    static constexpr double scale = 0x1p-63;
    // One above the largest int64_t, which a double cannot represent: 2^63 - 1 would round to 2^63
    // anyway. limitToInteger therefore has to test with >= before it casts.
    static constexpr double M = 0x1p63;
    static constexpr double m = -0x1p63;
    static constexpr bool isSigned = true;
};
template <> struct Traits<DataType::UInt64> {
    using type = uint64_t;
    static constexpr Kind kind = Kind::Wide;
    static constexpr double scale = 0x1p-64;
    static constexpr double M = 0x1p64;
    static constexpr double m = 0.0;
    static constexpr bool isSigned = false;
};
template <> struct Traits<DataType::Float32> {
    using type = float;
    static constexpr Kind kind = Kind::Float;
};
template <> struct Traits<DataType::Float64> {
    using type = double;
    static constexpr Kind kind = Kind::Float;
};
template <> struct Traits<DataType::Float16> {
    using type = uint16_t;
    static constexpr Kind kind = Kind::Half;
};
template <> struct Traits<DataType::BFloat16> {
    using type = uint16_t;
    static constexpr Kind kind = Kind::BHalf;
};

// UInt16, Float16 and BFloat16 share uint16_t, so the element type alone cannot tell them apart;
// the DataType has to be passed as a template argument throughout.
template <DataType T> using Elem = typename Traits<T>::type;

// The value of a float-kind element as a double, exactly.
template <DataType S>
inline double floatValue(Elem<S> x)
{
    if constexpr (Traits<S>::kind == Kind::Half)
        return decodeHalfDouble(x);
    else if constexpr (Traits<S>::kind == Kind::BHalf)
        return decodeBFloat16Double(x);
    else
        return static_cast<double>(x);
}

// The normalised float of one element.
template <DataType S>
inline float normalised(Elem<S> x)
{
    // Short integers are divided in double because a float cannot hold every 32-bit value. Full
    // scale maps to 1, and a signed minimum goes slightly past -1: Int8 -128 / 127 is about
    // -1.0079.
    constexpr Kind k = Traits<S>::kind;
    if constexpr (k == Kind::Short)
        return static_cast<float>(static_cast<double>(x) / Traits<S>::M);
    else if constexpr (k == Kind::Wide)
        return static_cast<float>(static_cast<double>(x) * Traits<S>::scale);
    else if constexpr (k == Kind::Half)
        return decodeHalf(x);
    else if constexpr (k == Kind::BHalf)
        return decodeBFloat16(x);
    else
        return static_cast<float>(x);
}

// A double already scaled to the destination integer's range, limited to it
// and truncated. NaN gives 0; a value at or above 2^63 (2^64) gives the wide
// types' maximum.
template <DataType D>
inline Elem<D> limitToInteger(double v)
{
    using T = Traits<D>;
    // NaN fails both range tests below and would reach the cast, which is undefined for it, so it
    // is caught first.
    if (!(v == v))
        return 0;
    if (v <= T::m)
        return std::numeric_limits<Elem<D>>::min();
    if (v >= T::M)
        return std::numeric_limits<Elem<D>>::max();
    // v now lies strictly between m and M, so the cast is defined and drops the fraction: 0.5 into
    // UInt8 arrives as 127.5 and gives 127, -0.5 into Int8 arrives as -63.5 and gives -63.
    return static_cast<Elem<D>>(v);
}

template <DataType S, DataType D>
inline Elem<D> convertOne(Elem<S> x)
{
    constexpr Kind ks = Traits<S>::kind;
    constexpr Kind kd = Traits<D>::kind;
    if constexpr (kd == Kind::Half) {
        return encodeHalf(normalised<S>(x));
    } else if constexpr (kd == Kind::BHalf) {
        return encodeBFloat16(normalised<S>(x));
    } else if constexpr (kd == Kind::Float) {
        if constexpr (ks == Kind::Short)
            return static_cast<Elem<D>>(static_cast<double>(x) / Traits<S>::M);
        else if constexpr (ks == Kind::Wide)
            return static_cast<Elem<D>>(static_cast<double>(x) * Traits<S>::scale);
        else if constexpr (ks == Kind::Half) {
            if constexpr (D == DataType::Float32)
                return decodeHalf(x);
            else
                return decodeHalfDouble(x);
        } else if constexpr (ks == Kind::BHalf) {
            if constexpr (D == DataType::Float32)
                return decodeBFloat16(x);
            else
                return decodeBFloat16Double(x);
        } else
            return static_cast<Elem<D>>(x);
    } else if constexpr (ks == Kind::Float || ks == Kind::Half || ks == Kind::BHalf) {
        // Float into any integer: limited, then truncated.
        return limitToInteger<D>(floatValue<S>(x) * Traits<D>::M);
    } else if constexpr (ks == Kind::Short && kd == Kind::Short) {
        // Exact: every product of two full scales fits in 64 bits. The
        // quotient is stored as its low bits, so negatives wrap in unsigned
        // destinations. A signed minimum lands just below the destination's
        // full scale (Int8 -128 gives -33025 at 16 bits); a signed
        // destination keeps its minimum there instead of wrapping to a large
        // positive value.
        int64_t r = static_cast<int64_t>(x) * Traits<D>::Mi / Traits<S>::Mi;
        // Int8 -128 into Int16 computes -128 * 32767 / 127 = -33025, which is raised to -32768;
        // left alone, its low 16 bits would read 32511.
        if constexpr (Traits<D>::isSigned) {
            if (r < static_cast<int64_t>(Traits<D>::m))
                r = static_cast<int64_t>(Traits<D>::m);
        }
        // The narrowing keeps r modulo a power of two: Int8 -1 into UInt8 gives -1 * 255 / 127 =
        // -2, stored as 254.
        return static_cast<Elem<D>>(static_cast<uint64_t>(r));
    } else if constexpr (ks == Kind::Wide && kd == Kind::Short) {
        // The scaled source lies within -1..1, so v cannot exceed M and needs no upper limit.
        // Int64's minimum gives exactly -1, hence -127 for Int8, not -128.
        const double v = static_cast<double>(x) * Traits<S>::scale * Traits<D>::M;
        // Negatives become 0 here, unlike the short-to-short branch, where they wrap.
        if constexpr (!Traits<D>::isSigned) {
            if (v < 0.0)
                return 0;
        }
        return static_cast<Elem<D>>(static_cast<int64_t>(v));
    } else if constexpr (ks == Kind::Short && kd == Kind::Wide) {
        // Full scale gives exactly 2^63 or 2^64, which does not fit the type, so limitToInteger
        // has to turn it into the maximum. Int8 -128 falls below -2^63 and becomes Int64's
        // minimum.
        return limitToInteger<D>(static_cast<double>(x) / Traits<S>::M * Traits<D>::M);
    } else {
        static_assert(ks == Kind::Wide && kd == Kind::Wide);
        // Values near the top round up to full scale as doubles and are limited back: Int64's
        // maximum becomes 2^63, is scaled to 1 and gives UInt64's maximum. A negative Int64 into
        // UInt64 gives 0.
        return limitToInteger<D>(static_cast<double>(x) * Traits<S>::scale * Traits<D>::M);
    }
}

// One loop per source and destination pair, plain enough to vectorise.
template <DataType S, DataType D>
void convertLoop(const void* source, void* dest, int64_t n)
{
    // __restrict promises that the two buffers do not overlap, which lets the loop vectorise
    // without overlap checks; converting a tensor into its own storage would break that promise.
    const Elem<S>* __restrict s = static_cast<const Elem<S>*>(source);
    Elem<D>* __restrict d = static_cast<Elem<D>*>(dest);
    for (int64_t i = 0; i < n; ++i)
        d[i] = convertOne<S, D>(s[i]);
}

template <DataType D>
void convertFrom(const Tensor& source, void* dest, int64_t n)
{
    const void* s = source.data();
    switch (source.type) {
    case DataType::Int8: return convertLoop<DataType::Int8, D>(s, dest, n);
    case DataType::UInt8: return convertLoop<DataType::UInt8, D>(s, dest, n);
    case DataType::Int16: return convertLoop<DataType::Int16, D>(s, dest, n);
    case DataType::UInt16: return convertLoop<DataType::UInt16, D>(s, dest, n);
    case DataType::Int32: return convertLoop<DataType::Int32, D>(s, dest, n);
    case DataType::UInt32: return convertLoop<DataType::UInt32, D>(s, dest, n);
    case DataType::Int64: return convertLoop<DataType::Int64, D>(s, dest, n);
    case DataType::UInt64: return convertLoop<DataType::UInt64, D>(s, dest, n);
    case DataType::Float32: return convertLoop<DataType::Float32, D>(s, dest, n);
    case DataType::Float64: return convertLoop<DataType::Float64, D>(s, dest, n);
    case DataType::Float16: return convertLoop<DataType::Float16, D>(s, dest, n);
    case DataType::BFloat16: return convertLoop<DataType::BFloat16, D>(s, dest, n);
    // Reached before any element is touched, so a bad source type throws here even when n is 0.
    default:
        throw std::runtime_error(fmt::format("convert_n_to(), source DataType {:s} [{:d}]",
                                             DataTypeName(source.type), code(source.type)));
    }
}

// Binary16 and bfloat16 destinations take every element through the
// normalised float, so an invalid source fails only on its first element.
template <typename Encode>
void convertThroughFloat(const Tensor& source, uint16_t* dest, int64_t n, Encode encode)
{
    // The type switch inside convert_element_n_to_float is repeated for each element; the encoder
    // is a parameter so that both 16-bit formats share this loop. A Float64 source is rounded
    // twice, first to float and then to 16 bits.
    for (int64_t i = 0; i < n; ++i)
        dest[i] = encode(convert_element_n_to_float(source.data(), source.type, i));
}

// index counts elements, not bytes, and is not checked against the length of the data.
template <DataType S>
float elementAsFloat(const void* data, int64_t index)
{
    return normalised<S>(static_cast<const Elem<S>*>(data)[index]);
}

} // namespace

float convert_element_n_to_float(const void* data, DataType type, int64_t index)
{
    switch (type) {
    case DataType::Int8: return elementAsFloat<DataType::Int8>(data, index);
    case DataType::UInt8: return elementAsFloat<DataType::UInt8>(data, index);
    case DataType::Int16: return elementAsFloat<DataType::Int16>(data, index);
    case DataType::UInt16: return elementAsFloat<DataType::UInt16>(data, index);
    case DataType::Int32: return elementAsFloat<DataType::Int32>(data, index);
    case DataType::UInt32: return elementAsFloat<DataType::UInt32>(data, index);
    case DataType::Int64: return elementAsFloat<DataType::Int64>(data, index);
    case DataType::UInt64: return elementAsFloat<DataType::UInt64>(data, index);
    case DataType::Float32: return elementAsFloat<DataType::Float32>(data, index);
    case DataType::Float64: return elementAsFloat<DataType::Float64>(data, index);
    case DataType::Float16: return elementAsFloat<DataType::Float16>(data, index);
    case DataType::BFloat16: return elementAsFloat<DataType::BFloat16>(data, index);
    default:
        throw std::runtime_error(fmt::format("convert_element_n_to_float(), DataType {:s} [{:d}]",
                                             DataTypeName(type), code(type)));
    }
}

void convert_n_to(const Tensor& source, void* dest, const TensorInfo& destInfo)
{
    // Only the counts are compared, so [2, 3] may be written as [6]. The test comes before any
    // write, which leaves dest untouched on a mismatch.
    const int64_t n = source.shape.elementCount();
    if (n != destInfo.shape.elementCount())
        throw std::runtime_error(fmt::format("Tensor {:s}, attempt to save as {:s}",
                                             describe(source), describe(destInfo)));
    // Equal types must not reach the loops: UInt32 into UInt32 could multiply 4294967295 by
    // itself, which overflows int64_t. Error into Error has element size 0 and returns from here
    // without a throw.
    if (source.type == destInfo.type) {
        // memcpy needs valid pointers even for a size of 0, so empty tensors skip the call.
        const int64_t bytes = n * elementSize(source.type);
        if (bytes > 0)
            std::memcpy(dest, source.data(), static_cast<size_t>(bytes));
        return;
    }
    switch (destInfo.type) {
    case DataType::Int8: return convertFrom<DataType::Int8>(source, dest, n);
    case DataType::UInt8: return convertFrom<DataType::UInt8>(source, dest, n);
    case DataType::Int16: return convertFrom<DataType::Int16>(source, dest, n);
    case DataType::UInt16: return convertFrom<DataType::UInt16>(source, dest, n);
    case DataType::Int32: return convertFrom<DataType::Int32>(source, dest, n);
    case DataType::UInt32: return convertFrom<DataType::UInt32>(source, dest, n);
    case DataType::Int64: return convertFrom<DataType::Int64>(source, dest, n);
    case DataType::UInt64: return convertFrom<DataType::UInt64>(source, dest, n);
    case DataType::Float32: return convertFrom<DataType::Float32>(source, dest, n);
    case DataType::Float64: return convertFrom<DataType::Float64>(source, dest, n);
    case DataType::Float16:
        return convertThroughFloat(source, static_cast<uint16_t*>(dest), n, encodeHalf);
    case DataType::BFloat16:
        return convertThroughFloat(source, static_cast<uint16_t*>(dest), n, encodeBFloat16);
    default:
        throw std::runtime_error(fmt::format("convert_n() {:s} [{:d}] => {:s} [{:d}]",
                                             DataTypeName(source.type), code(source.type),
                                             DataTypeName(destInfo.type), code(destInfo.type)));
    }
}

} // namespace Vorla::NN
