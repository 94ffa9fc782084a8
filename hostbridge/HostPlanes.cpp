/*
 * Moves single image planes between the host's buffers and the program's tiled channels,
 * converting the samples on the way. loadPlane and putChannel work tile by tile: they put a
 * rectangle and a plane number in the current FilterRecord, call hostAdvanceState, and then read
 * or fill the buffer the host has left there, row by row through convertHostRows or
 * convertProgramRows. The record is the shared state, so its rectangle and plane must be set
 * before the advance, and its data pointer and row stride used only after it. The record's image
 * mode decides the host's sample type and how planes are numbered, and ink rows are inverted in
 * both directions.
 */
#include "hostbridge/HostPlanes.h"

#include "datastorage/Conversion.h"
#include "datastorage/CpuFeatures.h"
#include "datastorage/Tile.h"
#include "hostbridge/HostCalls.h"

#include <QLoggingCategory>
#include <emmintrin.h>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace Vorla;
using namespace Vorla::DataStorage;

namespace {

// ----- image modes -----

// The program's view of a host image mode; sample size and colour planes
// come from the mode's row in kImageModeLayouts.
struct HostMode {
    int16_t mode;
    uint32_t mask;        // channel ids of the colour planes
    ChannelType type;     // the host's sample type as a channel type
    // Serves the error messages only; conversions go by `type`.
    int bits() const { return 8 * imageModeSampleBytes(mode); }
    int colourPlanes() const { return imageModeColourPlanes(mode); }
};

constexpr uint32_t kGrayIds = channelBit(ChannelId_Gray);
constexpr uint32_t kRGBIds = channelBit(ChannelId_Red) | channelBit(ChannelId_Green) | channelBit(ChannelId_Blue);
constexpr uint32_t kCMYKIds = channelBit(ChannelId_Cyan) | channelBit(ChannelId_Magenta) |
                              channelBit(ChannelId_Yellow) | channelBit(ChannelId_Black);
constexpr uint32_t kLabIds = channelBit(ChannelId_L) | channelBit(ChannelId_A) | channelBit(ChannelId_B);

// Gray, RGB, CMYK and Lab exist in 8 and 16 bits, but float only for RGB and gray. A mode without
// a row here makes hostMode return null, which loading and storing refuse.
constexpr HostMode kModes[] = {
    {kImageModeGrayScale, kGrayIds, ChannelType_UInt8}, {kImageModeRGBColor, kRGBIds, ChannelType_UInt8},
    {kImageModeCMYKColor, kCMYKIds, ChannelType_UInt8}, {kImageModeLabColor, kLabIds, ChannelType_UInt8},
    {kImageModeGray16, kGrayIds, ChannelType_UInt16},   {kImageModeRGB48, kRGBIds, ChannelType_UInt16},
    {kImageModeLab48, kLabIds, ChannelType_UInt16},     {kImageModeCMYK64, kCMYKIds, ChannelType_UInt16},
    {kImageModeRGB96, kRGBIds, ChannelType_Float},      {kImageModeGray32, kGrayIds, ChannelType_Float},
};

constexpr uint32_t kAlphaBit = channelBit(ChannelId_Alpha);
// The host's layer mask travels as the program's first extra channel.
constexpr int kLayerMask = ChannelId_Extra1;

// Looks the mode up afresh at each call, because the current record changes between selectors. A
// non-null result also proves that there is a current record, and the callers rely on that.
const HostMode* hostMode()
{
    const FilterRecord* r = currentFilterRecord();
    if (!r)
        return nullptr;
    for (const HostMode& m : kModes)
        if (m.mode == r->imageMode)
            return &m;
    return nullptr;
}

int modeBits(const HostMode* m) { return m ? m->bits() : -1; }

// Relies on the four ink ids being consecutive, from cyan to black.
bool isInk(int channelId) { return channelId >= ChannelId_Cyan && channelId <= ChannelId_Black; }

// ----- the record's rectangles, in the 16-bit or the 32-bit form -----

VRect longRect(const IRect& r) { return VRect{r.y0, r.x0, r.y1, r.x1}; }

bool fitsShort(const IRect& r)
{
    auto fits = [](int v) { return v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max(); };
    return fits(r.x0) && fits(r.y0) && fits(r.x1) && fits(r.y1);
}

// A rectangle that does not fit becomes an empty one instead of wrapping: 40000 cast to 16 bits
// would read as -25536. The 32-bit form still carries the true values when the host supplies it.
// Both forms list y before x.
PIRect shortRect(const IRect& r)
{
    if (!fitsShort(r))
        return PIRect{};
    return PIRect{int16(r.y0), int16(r.x0), int16(r.y1), int16(r.x1)};
}

enum class Which { In, Out, Mask };

// Writes the 16-bit form and, where the host gave a big-document structure, the 32-bit form too,
// so that the two never describe different requests while the coordinates fit in 16 bits.
void setRect(FilterRecord* fr, Which which, const IRect& r)
{
    const PIRect s = shortRect(r);
    const VRect l = longRect(r);
    BigDocumentStruct* big = fr->bigDocumentData;
    switch (which) {
    case Which::In:
        fr->inRect = s;
        if (big)
            big->inRect32 = l;
        break;
    case Which::Out:
        fr->outRect = s;
        if (big)
            big->outRect32 = l;
        break;
    case Which::Mask:
        fr->maskRect = s;
        if (big)
            big->maskRect32 = l;
        break;
    }
}

ISize documentSize(const FilterRecord* fr)
{
    // The 32-bit size is preferred, since the 16-bit one cannot hold a side above 32767.
    if (const BigDocumentStruct* big = fr->bigDocumentData)
        return ISize(big->wholeSize32.h, big->wholeSize32.v);
    return ISize(int16_t(fr->wholeSize.h), int16_t(fr->wholeSize.v));
}

// Step 3 of a transfer: a non-empty rectangle is clipped to the document.
IRect clipToDocument(const IRect& rect, ISize doc)
{
    if (rect.isEmpty())
        return rect;
    // A rectangle wholly outside comes out inverted, not empty: x from 120 to 150 in a document
    // 100 wide gives x0 120 and x1 100. The callers therefore test for a width or height of zero
    // or less.
    return IRect(std::max(rect.x0, 0), std::max(rect.y0, 0), std::min(rect.x1, doc.width), std::min(rect.y1, doc.height));
}

// Gives the tile at row r, column c in document coordinates, cut off at the area's far edges. If
// Side were 256, an area 600 wide would have a column 2 running from offset 512 to 600.
IRect tileOf(const IRect& area, int r, int c)
{
    const int w = area.width(), h = area.y1 - area.y0;
    return IRect(area.x0 + Tile::Side * c, area.y0 + Tile::Side * r, area.x0 + std::min(Tile::Side * c + Tile::Side, w),
                 area.y0 + std::min(Tile::Side * r + Tile::Side, h));
}

// ----- samples -----

template <class T>
T saturate(float v, float max)
{
    // Written as a negated test because comparisons with NaN are false: `v <= 0` would let NaN
    // through to the cast, where the result is undefined.
    if (!(v > 0.0f)) // NaN and negatives
        return T(0);
    // Infinity stops here as well, so the cast below only sees values that fit in T.
    if (v >= max)
        return T(max);
    // The cast truncates, so callers add 0.5 beforehand to round: 0.5 x 255 + 0.5 is 128.0 and
    // gives 128.
    return T(v);
}

// Reciprocals of 255 and 65535, so that scaling to 0..1 is one multiplication per sample.
constexpr float kInv255 = 0.003921569f;
constexpr float kInv65535 = 1.5259022e-05f;

// White is 32768 in the host's 16-bit samples, not 65535; larger words are cut to it before
// scaling.
uint32_t hostWord(uint16_t x) { return std::min<uint32_t>(x, 32768u); }

// dst and src may be the same buffer when the sample types are equal, as the inversion below does.
// A count of zero does nothing.
template <class Dst, class Src, class F>
void eachSample(void* dst, const void* src, int count, F f)
{
    Dst* d = static_cast<Dst*>(dst);
    const Src* s = static_cast<const Src*>(src);
    for (int i = 0; i < count; ++i)
        d[i] = f(s[i]);
}

// The vector converter takes the leading groups of 16 samples.
template <ChannelType From, ChannelType To>
int vectorPart(void* dst, const void* src, int count)
{
    // The result is the number of samples done, and the caller's scalar loop goes on from there:
    // of 37 samples, 32 are done here and 5 are left. Without SSE2 it is 0 and the scalar loop
    // does the whole row. In the calls below, -1 stands for 8-bit, -2 for 16-bit and -3 for float
    // samples.
    if (hasSSE2() <= 0)
        return 0;
    return convertRowSSE<From, To>(count, static_cast<SampleT<To>*>(dst), static_cast<const SampleT<From>*>(src));
}

// n counts samples of T, not bytes.
template <class T>
T* advance(void* p, int n)
{
    return static_cast<T*>(p) + n;
}
template <class T>
const T* advance(const void* p, int n)
{
    return static_cast<const T*>(p) + n;
}

// The host's 16-bit words and the program's, eight at a time; exact, so the
// results equal the per-sample rules. Return how many samples they took.
int hostWordsToProgram(uint16_t* dst, const uint16_t* src, int count)
{
    if (hasSSE2() <= 0)
        return 0;
    const __m128i full = _mm_set1_epi16(short(0x8000));
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi16(-1);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        // SSE2 has no unsigned 16-bit minimum, so it is built from a saturating subtraction: for
        // 40000 the excess is 7232 and 32768 remains, for 100 the excess is 0 and 100 remains.
        const __m128i m = _mm_sub_epi16(x, _mm_subs_epu16(x, full));            // min(x, 32768)
        // All ones, which is -1 in 16 bits, where m is not zero, and 0 where it is.
        const __m128i notZero = _mm_xor_si128(_mm_cmpeq_epi16(m, zero), ones);
        // Gives 2m - 1, or 0 for 0, modulo 65536. For m = 32768 the doubling wraps to 0 and adding
        // -1 gives 65535, the right white; m = 16384 gives 32767.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_add_epi16(_mm_add_epi16(m, m), notZero));
    }
    return i;
}

int programWordsToHost(uint16_t* dst, const uint16_t* src, int count)
{
    if (hasSSE2() <= 0)
        return 0;
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    // Stops before an incomplete group, leaving up to 7 samples to the caller's scalar loop.
    for (; i + 8 <= count; i += 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        // The averaging instruction keeps the carry bit, so 65535 gives 32768 instead of wrapping
        // to 0.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_avg_epu16(x, zero)); // (x + 1) >> 1
    }
    return i;
}

bool knownType(ChannelType t) { return t == ChannelType_UInt8 || t == ChannelType_UInt16 || t == ChannelType_Float; }

} // namespace

// ----- geometry and format -----

IRect hostImageRect()
{
    const FilterRecord* fr = currentFilterRecord();
    if (!fr)
        return IRect();
    return documentSize(fr).rect();
}

PixelFormat hostPixelFormat(bool withAlpha)
{
    const HostMode* m = hostMode();
    if (!m) {
        qCritical("Unknown host bit depth: %d", -1);
        return PixelFormat();
    }
    uint32_t mask = m->mask;
    // The record can be used without a test because hostMode found a mode in it.
    if (withAlpha || currentFilterRecord()->inTransparencyMask != 0)
        mask |= kAlphaBit;
    // The type is the host's, but not its range: 16-bit channels here run to 65535, and the row
    // converters rescale from and to the host's 32768.
    return PixelFormat(mask, m->type);
}

int16_t hostPlaneIndex(int channelId, bool input)
{
    const HostMode* m = hostMode();
    // Transparency follows the colour planes, and the layer mask follows transparency if there is
    // any. With three colour planes alpha is plane 3, and the mask is plane 4 with transparency or
    // 3 without.
    const int colour = m ? m->colourPlanes() : 0;
    switch (channelId) {
    case ChannelId_Gray: case ChannelId_Red: case ChannelId_Cyan: case ChannelId_L: return 0;
    case ChannelId_Green: case ChannelId_Magenta: case ChannelId_A: return 1;
    case ChannelId_Blue: case ChannelId_Yellow: case ChannelId_B: return 2;
    case ChannelId_Black: return 3;
    case ChannelId_Alpha: return int16_t(colour);
    case kLayerMask: {
        const FilterRecord* fr = currentFilterRecord();
        // Input and output are asked separately, because the record may have transparency on one
        // side only, which moves the mask's plane.
        const bool transparency = fr && (input ? fr->inTransparencyMask : fr->outTransparencyMask) != 0;
        return int16_t(colour + (transparency ? 1 : 0));
    }
    default:
        // qFatal ends the process, so the return below serves only to complete the function.
        qFatal("Unsupported channel: %d for host plane", channelId);
    }
    return -1;
}

// ----- rows -----

namespace {

// Both types must be known; the side a row comes from is reported first.
bool knownTypes(ChannelType programType, ChannelType hostType, bool programFirst)
{
    // One message at most is written. When both types are unknown, programFirst chooses which is
    // named: the program's for convertHostRows, the host's for convertProgramRows.
    const bool programKnown = knownType(programType), hostKnown = knownType(hostType);
    if (!programKnown && (programFirst || hostKnown)) {
        qCCritical(lib_adobeplugin, "Unknown vorla channel type: %d", int(programType));
        return false;
    }
    if (!hostKnown) {
        qCCritical(lib_adobeplugin, "Unknown host channel type: %d", int(hostType));
        return false;
    }
    return true;
}

// Rows that need no conversion (none, or the same 8-bit or float type) are
// done here; the host's 16-bit words always need one.
bool copiedAsIs(void* dst, const void* src, ChannelType hostType, ChannelType programType, int count)
{
    // True means that the row is finished, so an empty row counts as success and the converters
    // never see a count below 1.
    if (count <= 0)
        return true;
    // Equal 16-bit types are still refused here: copied unchanged, the host's white of 32768 would
    // be only half of the program's 65535.
    if (programType != hostType || hostType == ChannelType_UInt16)
        return false;
    std::memcpy(dst, src, size_t(count) * size_t(elementSizeOf(hostType)));
    return true;
}

} // namespace

bool convertHostRows(void* dst, const void* src, ChannelType programType, ChannelType hostType, int count)
{
    // Both converters take the destination's sample type first and the source's second, so the
    // order of program and host is swapped between them.
    if (!knownTypes(programType, hostType, true))
        return false;
    if (copiedAsIs(dst, src, hostType, programType, count))
        return true;
    // The checks above leave only known types, and equal ones only for 16 bits, so each bare
    // `else` below stands for a single type. `done` stays 0 where there is no vector path.
    int done = 0;
    if (hostType == ChannelType_UInt8) {
        if (programType == ChannelType_UInt16) {
            done = vectorPart<-1, -2>(dst, src, count);
            // 65535 is 255 x 257, so multiplying by 257 is exact at both ends: 255 gives 65535 and
            // 128 gives 32896.
            eachSample<uint16_t, uint8_t>(advance<uint16_t>(dst, done), advance<uint8_t>(src, done), count - done,
                                          [](uint8_t x) { return uint16_t(x * 257u); });
        } else {
            done = vectorPart<-1, -3>(dst, src, count);
            eachSample<float, uint8_t>(advance<float>(dst, done), advance<uint8_t>(src, done), count - done,
                                       [](uint8_t x) { return float(x) * kInv255; });
        }
    } else if (hostType == ChannelType_UInt16) {
        if (programType == ChannelType_UInt8) {
            // Truncates instead of rounding: 32768 gives 255, and 16384 gives 127 from 127.5.
            eachSample<uint8_t, uint16_t>(dst, src, count, [](uint16_t x) { return uint8_t((hostWord(x) * 255u) >> 15); });
        } else if (programType == ChannelType_UInt16) {
            // (m x 65535) >> 15 for m = min(x, 32768) is 2m - 1 for m > 0, 0 for 0.
            done = hostWordsToProgram(static_cast<uint16_t*>(dst), static_cast<const uint16_t*>(src), count);
            eachSample<uint16_t, uint16_t>(advance<uint16_t>(dst, done), advance<uint16_t>(src, done), count - done,
                                           [](uint16_t x) {
                                               const uint32_t m = hostWord(x);
                                               return uint16_t(2u * m - (m != 0 ? 1u : 0u));
                                           });
        } else {
            // 1/32768 is a power of two, so the product is exact and white becomes 1.0.
            eachSample<float, uint16_t>(dst, src, count, [](uint16_t x) { return float(hostWord(x)) * (1.0f / 32768.0f); });
        }
    } else {
        if (programType == ChannelType_UInt8) {
            done = vectorPart<-3, -1>(dst, src, count);
            // Values outside 0..1 are clamped by saturate, and NaN becomes 0.
            eachSample<uint8_t, float>(advance<uint8_t>(dst, done), advance<float>(src, done), count - done,
                                       [](float x) { return saturate<uint8_t>(x * 255.0f + 0.5f, 255.0f); });
        } else {
            done = vectorPart<-3, -2>(dst, src, count);
            eachSample<uint16_t, float>(advance<uint16_t>(dst, done), advance<float>(src, done), count - done,
                                        [](float x) { return saturate<uint16_t>(x * 65535.0f + 0.5f, 65535.0f); });
        }
    }
    return true;
}

bool convertProgramRows(void* dst, const void* src, ChannelType hostType, ChannelType programType, int count)
{
    if (!knownTypes(programType, hostType, false))
        return false;
    if (copiedAsIs(dst, src, hostType, programType, count))
        return true;
    int done = 0;
    if (hostType == ChannelType_UInt8) {
        if (programType == ChannelType_UInt16) {
            done = vectorPart<-2, -1>(dst, src, count);
            // Undoes the widening by 257 exactly: 128 was widened to 32896, and (32896 + 127) /
            // 257 gives 128 again. 65535 gives 255.
            eachSample<uint8_t, uint16_t>(advance<uint8_t>(dst, done), advance<uint16_t>(src, done), count - done,
                                          [](uint16_t x) { return uint8_t((x + 127u) / 257u); });
        } else {
            done = vectorPart<-3, -1>(dst, src, count);
            eachSample<uint8_t, float>(advance<uint8_t>(dst, done), advance<float>(src, done), count - done,
                                       [](float x) { return saturate<uint8_t>(x * 255.0f + 0.5f, 255.0f); });
        }
    } else if (hostType == ChannelType_UInt16) {
        // Rounded to nearest, so that every host value survives a load and a store.
        if (programType == ChannelType_UInt8) {
            // The product is at most 255 x 32768 = 8355840, which fits in 32 bits, and 255 gives
            // exactly 32768. 128 gives 16448.
            eachSample<uint16_t, uint8_t>(dst, src, count, [](uint8_t x) { return uint16_t((x * 32768u + 127u) / 255u); });
        } else if (programType == ChannelType_UInt16) {
            // floor((x x 32768 + 32767) / 65535) is (x + 1) >> 1 for every 16-bit x.
            done = programWordsToHost(static_cast<uint16_t*>(dst), static_cast<const uint16_t*>(src), count);
            // Inverse of the 2m - 1 used on loading: a host value of 20000 is loaded as 39999 and
            // stored as 20000 again. The sum is made in 32 bits, so 65535 does not wrap.
            eachSample<uint16_t, uint16_t>(advance<uint16_t>(dst, done), advance<uint16_t>(src, done), count - done,
                                           [](uint16_t x) { return uint16_t((x + 1u) >> 1); });
        } else {
            eachSample<uint16_t, float>(dst, src, count, [](float x) {
                const float v = x > 0.0f ? std::min(x, 1.0f) : 0.0f; // NaN gives 0
                // v is within 0..1 by now, so the result stays within 0..32768; 0.5 gives 16384.
                return uint16_t(v * 32768.0f + 0.5f);
            });
        }
    } else {
        if (programType == ChannelType_UInt8) {
            done = vectorPart<-1, -3>(dst, src, count);
            eachSample<float, uint8_t>(advance<float>(dst, done), advance<uint8_t>(src, done), count - done,
                                       [](uint8_t x) { return float(x) * kInv255; });
        } else {
            done = vectorPart<-2, -3>(dst, src, count);
            eachSample<float, uint16_t>(advance<float>(dst, done), advance<uint16_t>(src, done), count - done,
                                        [](uint16_t x) { return float(x) * kInv65535; });
        }
    }
    return true;
}

namespace {

// full - x for every sample; 16-bit samples modulo 65536.
bool invertSamples(void* samples, ChannelType type, int count, uint32_t full16)
{
    switch (type) {
    case ChannelType_UInt8:
        eachSample<uint8_t, uint8_t>(samples, samples, count, [](uint8_t x) { return uint8_t(255 - x); });
        return true;
    case ChannelType_UInt16:
        // full16 is the white of the side the samples belong to. A host word above 32768 would
        // wrap round, but convertProgramRows produces none.
        eachSample<uint16_t, uint16_t>(samples, samples, count, [full16](uint16_t x) { return uint16_t(full16 - x); });
        return true;
    case ChannelType_Float:
        // Not clamped: a value above 1.0 turns negative, so inverting a second time brings it
        // back, apart from rounding.
        eachSample<float, float>(samples, samples, count, [](float x) { return 1.0f - x; });
        return true;
    default:
        qCCritical(lib_adobeplugin, "Unknown vorla channel type: %d", int(type));
        return false;
    }
}

} // namespace

bool invertHostSamples(void* samples, ChannelType programType, int count)
{
    // Meant for rows that came from the host but are already converted, hence the program's type
    // and its white of 65535.
    return invertSamples(samples, programType, count, 65535u);
}

bool invertProgramSamples(void* samples, ChannelType hostType, int count)
{
    // The counterpart for storing: the rows are already in the host's type, so 16-bit white is
    // 32768.
    return invertSamples(samples, hostType, count, 32768u);
}

// ----- planes -----

bool loadPlane(DataChannel* channel, int channelId, const IRect& rect)
{
    const HostMode* m = hostMode();
    if (!m || !channel) {
        qCCritical(lib_adobeplugin, "Unknown host channel type: %d bits", modeBits(m));
        return false;
    }
    FilterRecord* fr = currentFilterRecord();
    // Cleared so that the coming advances ask for input only and no rectangle is left from an
    // earlier transfer.
    setRect(fr, Which::Mask, IRect());
    setRect(fr, Which::Out, IRect());
    // One plane per request, so the samples of a row lie next to each other in the host's buffer,
    // as the row converters expect.
    fr->inLoPlane = fr->inHiPlane = hostPlaneIndex(channelId, true);

    const IRect area = clipToDocument(rect, documentSize(fr));
    const int w = area.width(), h = area.y1 - area.y0;
    // Nothing left inside the document counts as a failure, and the channel keeps its content.
    if (w <= 0 || h <= 0)
        return false;

    // The plane is built aside and swapped in only at the end, so a failure or a cancelled advance
    // halfway leaves the caller's channel as it was.
    DataChannel fresh(ISize(w, h), channel->type);
    // A plane the host does not have is filled in without calling the host.
    const bool absent = (channelId == ChannelId_Alpha && fr->inTransparencyMask == 0) ||
                        (channelId == kLayerMask && fr->inLayerMasks == 0);
    if (absent) {
        // Opaque alpha or a white mask, in the channel's own type.
        const uint8_t full8 = 255;
        const uint16_t full16 = 65535;
        const float fullF = 1.0f;
        // fillRect gets an untyped pointer, so the value must have the channel's own sample type.
        // An unknown type falls through to the float here but is refused before the fill.
        const void* full = channel->type == ChannelType_UInt8    ? static_cast<const void*>(&full8)
                           : channel->type == ChannelType_UInt16 ? static_cast<const void*>(&full16)
                                                                 : static_cast<const void*>(&fullF);
        if (!knownType(channel->type)) {
            qCCritical(lib_adobeplugin, "Unknown vorla channel type: %d", int(channel->type));
            return false;
        }
        fresh.fillRect(fresh.size.rect(), full);
    } else {
        const size_t element = size_t(fresh.elementSize);
        for (int r = 0; r < fresh.tilesY; ++r) {
            for (int c = 0; c < fresh.tilesX; ++c) {
                // The area is cut in the same grid as `fresh`, which has the area's size, so tile
                // r, c of one fills tile r, c of the other.
                const IRect tile = tileOf(area, r, c);
                setRect(fr, Which::In, tile);
                // Any nonzero result, such as the user's cancel, abandons the load.
                if (hostAdvanceState() != 0)
                    return false;
                // Fetched again after each advance, because the host may hand out another buffer
                // for each tile.
                const auto* hostRows = static_cast<const unsigned char*>(fr->inData);
                if (!hostRows)
                    return false;
                DataChannel::TileReadWrite cursor(&fresh, r * fresh.tilesX + c, 0);
                const int tw = tile.width();
                for (int y = 0; y < tile.y1 - tile.y0; ++y) {
                    // Rows in a tile are a full Side apart even at the right edge, where only tw
                    // samples are used; the host's rows are inRowBytes apart.
                    unsigned char* tileRow = cursor.data() + size_t(y) * Tile::Side * element;
                    const unsigned char* hostRow = hostRows + ptrdiff_t(y) * ptrdiff_t(fr->inRowBytes);
                    if (!convertHostRows(tileRow, hostRow, fresh.type, m->type, tw))
                        return false;
                    // Ink runs the opposite way in the host, so 0 becomes full and full becomes 0.
                    // This comes after the conversion because the inversion works in the program's
                    // type.
                    if (isInk(channelId))
                        invertHostSamples(tileRow, fresh.type, tw);
                }
            }
        }
    }
    channel->swap(fresh);
    qCDebug(lib_adobeplugin, "loadPlane: done");
    return true;
}

bool putChannel(const DataChannel* channel, int channelId, const IRect& rect)
{
    FilterRecord* fr = currentFilterRecord();
    // With no such plane to write to there is nothing to do, and that counts as success. The test
    // comes before the mode is checked, so an unsupported mode does not matter here.
    if (fr && ((channelId == kLayerMask && fr->outLayerMasks == 0) ||
               (channelId == ChannelId_Alpha && fr->outTransparencyMask == 0)))
        return true;
    const HostMode* m = hostMode();
    if (!m || !channel) {
        qCCritical(lib_adobeplugin, "Unknown host bit depth: %d", modeBits(m));
        return false;
    }
    setRect(fr, Which::Mask, IRect());
    setRect(fr, Which::In, IRect());
    // The plane number is taken for output, whose transparency may differ from the input's.
    fr->outLoPlane = fr->outHiPlane = hostPlaneIndex(channelId, false);

    IRect area = clipToDocument(rect, documentSize(fr));
    if (!area.isEmpty()) {
        // The channel's first sample goes to the area's top-left corner, so the area must not
        // reach beyond the channel's size: from x0 = 100 with a channel 512 wide, x1 is at most
        // 612.
        area.x1 = std::min(area.x1, area.x0 + channel->size.width);
        area.y1 = std::min(area.y1, area.y0 + channel->size.height);
    }
    const int w = area.width(), h = area.y1 - area.y0;
    if (w <= 0 || h <= 0)
        return false;

    const size_t element = size_t(channel->elementSize);
    // Tiles needed for the area, which may be fewer than the channel has.
    const int tilesX = Tile::countFor(w), tilesY = Tile::countFor(h);
    for (int r = 0; r < tilesY; ++r) {
        for (int c = 0; c < tilesX; ++c) {
            const IRect tile = tileOf(area, r, c);
            setRect(fr, Which::Out, tile);
            // A failure here can come after earlier tiles were already handed to the host; unlike
            // loading, storing has no copy to fall back on.
            if (hostAdvanceState() != 0)
                return false;
            // The buffer belongs to the rectangle just requested and has to be filled before the
            // next advance.
            auto* hostRows = static_cast<unsigned char*>(fr->outData);
            if (!hostRows)
                return false;
            // Indexed by the channel's own column count: in a channel four tiles wide, row 1
            // starts at tile 4 even if the area covers only three columns.
            DataChannel::TileReadOnly cursor(channel, r * channel->tilesX + c);
            const int tw = tile.width();
            for (int y = 0; y < tile.y1 - tile.y0; ++y) {
                const unsigned char* tileRow = cursor.data() + size_t(y) * Tile::Side * element;
                unsigned char* hostRow = hostRows + ptrdiff_t(y) * ptrdiff_t(fr->outRowBytes);
                if (!convertProgramRows(hostRow, tileRow, m->type, channel->type, tw))
                    return false;
                // Inverts in place in the host's buffer, after the conversion, and so with the
                // host's type and white.
                if (isInk(channelId))
                    invertProgramSamples(hostRow, m->type, tw);
            }
        }
    }
    qDebug("putChannel: done");
    return true;
}
