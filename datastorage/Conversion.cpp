/*
 * Converts or copies blocks of samples between four sample types, packed or spaced out by byte
 * steps. The two entry points that take run-time types first let equal types take a plain copy,
 * then look up one kernel per ordered type pair, and log and return false if there is none. The
 * kernel sends samples that lie side by side to convertRun, which tries the row converter and
 * finishes one by one; spaced samples go singly through One. No state is kept between calls.
 */
#include "datastorage/Conversion.h"

#include "datastorage/CpuFeatures.h"
#include "datastorage/DsLog.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace Vorla {
namespace DataStorage {

namespace {

// ---------------------------------------------------------------------------
// One sample, outside the fast path. These are the reference formulas: the
// row converters give the same results except on exact float halves.

constexpr float kInv255f = 1.0f / 255.0f;
// The row converters multiply by the same float reciprocals; dividing here instead could change
// the last bit and make the tail of a run differ from its start.
constexpr float kInv65535f = 1.0f / 65535.0f;
constexpr double kInv255d = 1.0 / 255.0;
constexpr double kInv65535d = 1.0 / 65535.0;

// t = v + 0.5 truncated toward zero, limited to 0..max; NaN gives 0.
template <typename F>
inline unsigned saturateHalfUp(F t, unsigned max)
{
    // The negated test also catches NaN, for which t > 0 is false; testing t <= 0 would let it
    // through to the cast, where the result is undefined.
    if (!(t > F(0)))
        return 0;
    // The limit must come before the cast, since converting a value beyond the range of unsigned
    // is undefined; infinity ends here too.
    if (t >= F(max))
        return max;
    return unsigned(t);
}

// Declared without a body, so a pair that has no specialisation below, equal types included, fails
// to compile. The source comes first, then the destination.
template <ChannelType S, ChannelType D>
struct One;

template <>
struct One<-1, -2> {
    // 65535 / 255 is exactly 257, so 255 gives 65535 and 128 gives 32896, the byte repeated in
    // both halves.
    static uint16_t conv(uint8_t x) { return uint16_t(x * 257u); }
};
template <>
struct One<-1, -3> {
    static float conv(uint8_t x) { return float(x) * kInv255f; }
};
template <>
struct One<-1, -4> {
    static double conv(uint8_t x) { return double(x) * kInv255d; }
};
template <>
struct One<-2, -1> {
    // Undoes the multiplication by 257 exactly: 32896 + 127 = 33023, and 33023 / 257 gives 128.
    // The step from 0 to 1 lies between 129 and 130. The sum is wider than 16 bits, so 65535 does
    // not wrap and gives 255.
    static uint8_t conv(uint16_t x) { return uint8_t((x + 127u) / 257u); }
};
template <>
struct One<-2, -3> {
    static float conv(uint16_t x) { return float(x) * kInv65535f; }
};
template <>
struct One<-2, -4> {
    static double conv(uint16_t x) { return double(x) * kInv65535d; }
};
template <>
struct One<-3, -1> {
    static uint8_t conv(float x)
    {
        // An x of 0.5 gives 127.5 here and 128.0 after the addition, so 128.
        const float v = x * 255.0f;
        return uint8_t(saturateHalfUp(v + 0.5f, 255));
    }
};
template <>
struct One<-3, -2> {
    static uint16_t conv(float x)
    {
        const float v = x * 65535.0f;
        return uint16_t(saturateHalfUp(v + 0.5f, 65535));
    }
};
template <>
struct One<-3, -4> {
    // Adding 0.0 turns a negative zero into a positive one under default rounding and leaves other
    // numbers alone; nothing is limited to 0..1.
    static double conv(float x) { return double(x) + 0.0; }
};
template <>
struct One<-4, -1> {
    static uint8_t conv(double x) { return uint8_t(saturateHalfUp(x * 255.0 + 0.5, 255)); }
};
template <>
struct One<-4, -2> {
    static uint16_t conv(double x) { return uint16_t(saturateHalfUp(x * 65535.0 + 0.5, 65535)); }
};
template <>
struct One<-4, -3> {
    static float conv(double x) { return float(x + 0.0); }
};

template <typename T>
inline T loadAt(const unsigned char* p)
{
    // Steps and strides are the caller's choice, so the address may not be aligned for T; copying
    // the bytes avoids a misaligned access.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
inline void storeAt(unsigned char* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

// A packed run: the leading multiple of 16 through the row converter when
// the processor allows it, the rest one by one.
template <ChannelType S, ChannelType D>
void convertRun(unsigned char* dst, const unsigned char* src, int64_t count)
{
    using Src = SampleT<S>;
    using Dst = SampleT<D>;
    int64_t i = 0;
    if (hasSSE2() > 0) {
        while (count - i >= 16) {
            // The row converter counts in int while a whole block may hold more samples; 2^30 fits
            // and is a multiple of 16, so a full chunk leaves no remainder.
            const int chunk = int(std::min<int64_t>(count - i, int64_t(1) << 30));
            const int n = convertRowSSE<S, D>(chunk, reinterpret_cast<Dst*>(dst + i * int64_t(sizeof(Dst))),
                                              reinterpret_cast<const Src*>(src + i * int64_t(sizeof(Src))));
            // Pairs without a vector converter return 0; without this exit the loop would never
            // advance.
            if (n == 0)
                break;
            i += n;
        }
    }
    // Of 100 samples the vector loop takes 96 and this one the last 4; without SSE2 it takes them
    // all.
    for (; i < count; ++i)
        storeAt<Dst>(dst + i * int64_t(sizeof(Dst)), One<S, D>::conv(loadAt<Src>(src + i * int64_t(sizeof(Src)))));
}

// Expects a positive width and height, which the caller checks: a negative one would become a huge
// size_t.
void copyStrided(unsigned char* dst, const unsigned char* src, int elementSize, int width, int height, int dstStep,
                 int srcStep, int dstRowStride, int srcRowStride)
{
    const size_t rowBytes = size_t(width) * size_t(elementSize);
    if (dstStep == elementSize && srcStep == elementSize) {
        if (dstRowStride == int64_t(rowBytes) && srcRowStride == int64_t(rowBytes)) {
            std::memcpy(dst, src, rowBytes * size_t(height));
            return;
        }
        // Bytes between the rows stay untouched.
        for (int r = 0; r < height; ++r)
            std::memcpy(dst + ptrdiff_t(r) * dstRowStride, src + ptrdiff_t(r) * srcRowStride, rowBytes);
        return;
    }
    for (int r = 0; r < height; ++r) {
        unsigned char* d = dst + ptrdiff_t(r) * dstRowStride;
        const unsigned char* s = src + ptrdiff_t(r) * srcRowStride;
        for (int i = 0; i < width; ++i)
            std::memcpy(d + ptrdiff_t(i) * dstStep, s + ptrdiff_t(i) * srcStep, size_t(elementSize));
    }
}

// Packed samples can reach the vector converters, spaced ones never do, so a float that lands on
// an exact half may round differently through the layout alone.
template <ChannelType S, ChannelType D>
void stridedBytes(void* dstV, const void* srcV, int width, int height, int dstStep, int srcStep, int dstRowStride,
                  int srcRowStride)
{
    using Src = SampleT<S>;
    using Dst = SampleT<D>;
    if (width <= 0 || height <= 0)
        return;
    auto* dst = static_cast<unsigned char*>(dstV);
    const auto* src = static_cast<const unsigned char*>(srcV);
    if (dstStep == int(sizeof(Dst)) && srcStep == int(sizeof(Src))) {
        // A block without gaps runs as one row: 10 x 8 samples make 80, all fit for the vector
        // loop, while rows of 10 taken singly would never reach 16.
        if (dstRowStride == width * int(sizeof(Dst)) && srcRowStride == width * int(sizeof(Src))) {
            convertRun<S, D>(dst, src, int64_t(width) * height);
            return;
        }
        for (int r = 0; r < height; ++r)
            convertRun<S, D>(dst + ptrdiff_t(r) * dstRowStride, src + ptrdiff_t(r) * srcRowStride, width);
        return;
    }
    for (int r = 0; r < height; ++r) {
        unsigned char* d = dst + ptrdiff_t(r) * dstRowStride;
        const unsigned char* s = src + ptrdiff_t(r) * srcRowStride;
        for (int i = 0; i < width; ++i)
            storeAt<Dst>(d + ptrdiff_t(i) * dstStep, One<S, D>::conv(loadAt<Src>(s + ptrdiff_t(i) * srcStep)));
    }
}

using StridedFn = void (*)(void*, const void*, int, int, int, int, int, int);

// Takes the destination first, whereas VORLA_PAIR takes the source first. Equal types get null, so
// copyable has to be asked before.
StridedFn kernelFor(ChannelType dst, ChannelType src)
{
#define VORLA_PAIR(S, D)                                                                                               \
    if (src == S && dst == D)                                                                                          \
        return &stridedBytes<S, D>;
    VORLA_PAIR(-1, -2)
    VORLA_PAIR(-1, -3)
    VORLA_PAIR(-1, -4)
    VORLA_PAIR(-2, -1)
    VORLA_PAIR(-2, -3)
    VORLA_PAIR(-2, -4)
    VORLA_PAIR(-3, -1)
    VORLA_PAIR(-3, -2)
    VORLA_PAIR(-3, -4)
    VORLA_PAIR(-4, -1)
    VORLA_PAIR(-4, -2)
    VORLA_PAIR(-4, -3)
#undef VORLA_PAIR
    return nullptr;
}

// Equal types copy; equal positive raw types copy their raw elements.
bool copyable(ChannelType dst, ChannelType src) { return dst == src && (isSampleType(src) || src > 0); }

bool unsupported(ChannelType dst, ChannelType src)
{
    if (dsLogCategory().isCriticalEnabled())
        qCCritical(dsLogCategory(), "can't convert memory for src type: %d, dst type: %d\n", int(src), int(dst));
    return false;
}

} // namespace

template <ChannelType Src, ChannelType Dst>
void convertStrided(SampleT<Dst>* dst, const SampleT<Src>* src, int width, int height, int dstStep, int srcStep,
                    int dstRowStride, int srcRowStride)
{
    stridedBytes<Src, Dst>(dst, src, width, height, dstStep, srcStep, dstRowStride, srcRowStride);
}

#define VORLA_INSTANTIATE(S, D)                                                                                        \
    template void convertStrided<S, D>(SampleT<D>*, const SampleT<S>*, int, int, int, int, int, int);
// The template's body is visible only here, so the pairs other files may use must be instantiated:
// four types in 12 ordered pairs, none with itself.
VORLA_INSTANTIATE(-1, -2)
VORLA_INSTANTIATE(-1, -3)
VORLA_INSTANTIATE(-1, -4)
VORLA_INSTANTIATE(-2, -1)
VORLA_INSTANTIATE(-2, -3)
VORLA_INSTANTIATE(-2, -4)
VORLA_INSTANTIATE(-3, -1)
VORLA_INSTANTIATE(-3, -2)
VORLA_INSTANTIATE(-3, -4)
VORLA_INSTANTIATE(-4, -1)
VORLA_INSTANTIATE(-4, -2)
VORLA_INSTANTIATE(-4, -3)
#undef VORLA_INSTANTIATE

bool convertMemory(void* dst, const void* src, ChannelType dstType, ChannelType srcType, int count)
{
    if (copyable(dstType, srcType)) {
        if (count > 0)
            std::memcpy(dst, src, size_t(count) * size_t(elementSizeOf(srcType)));
        return true;
    }
    const StridedFn fn = kernelFor(dstType, srcType);
    // Checked before the count, so an unsupported pair fails even when there is nothing to
    // convert.
    if (!fn)
        return unsupported(dstType, srcType);
    // One row: the row strides play no part.
    if (count > 0)
        fn(dst, src, count, 1, elementSizeOf(dstType), elementSizeOf(srcType), 0, 0);
    return true;
}

bool convertMemoryStrided(void* dst, const void* src, ChannelType dstType, ChannelType srcType, int width, int height,
                          int dstStep, int srcStep, int dstRowStride, int srcRowStride)
{
    if (copyable(dstType, srcType)) {
        // copyStrided has no test of its own for an empty block, unlike the kernels called below.
        if (width > 0 && height > 0)
            copyStrided(static_cast<unsigned char*>(dst), static_cast<const unsigned char*>(src),
                        elementSizeOf(srcType), width, height, dstStep, srcStep, dstRowStride, srcRowStride);
        return true;
    }
    const StridedFn fn = kernelFor(dstType, srcType);
    if (!fn)
        return unsupported(dstType, srcType);
    fn(dst, src, width, height, dstStep, srcStep, dstRowStride, srcRowStride);
    return true;
}

} // namespace DataStorage
} // namespace Vorla
