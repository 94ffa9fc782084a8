// The stand-in's general services: abort test and progress, buffers,
// resources, properties and colour services.

#include "host/HostHandles.h"
#include "host/HostSession.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace host {
namespace {

// ----- abort and progress -----

Boolean testAbort()
{
    // Each call is counted before the comparison, so abortAfter is the number of calls answered
    // with false. With 2, calls one and two return false and the third and later ones true; 0
    // aborts at once and a negative value not at all.
    Session* s = currentSession();
    if (!s) return false;
    ++s->abortCalls;
    return s->options.abortAfter >= 0 && s->abortCalls > s->options.abortAfter;
}

// The two progress values are ignored; only the number of calls reaches the final report.
void progress(int32, int32)
{
    if (Session* s = currentSession()) ++s->progressCalls;
}

// ----- buffers: the identifier is the block itself -----

OSErr bufferAllocate64(int64 size, BufferID* id)
{
    // A negative size must be refused before the cast to size_t, which would turn it into a huge
    // one.
    if (!id || size < 0) return kPIParamErr;
    // malloc(0) may return null, which would look like a lack of memory, so an empty buffer gets
    // one byte.
    void* block = std::malloc(size_t(size) ? size_t(size) : 1);
    if (!block) return kPIMemFullErr;
    *id = static_cast<BufferID>(block);
    return kPINoErr;
}
OSErr bufferAllocate(int32 size, BufferID* id) { return bufferAllocate64(size, id); }
// Locking only converts the identifier to a pointer. The block does not move, so that address
// holds until bufferFree, whatever the lock state.
Ptr bufferLock(BufferID id, Boolean) { return reinterpret_cast<Ptr>(id); }
void bufferUnlock(BufferID) {}
void bufferFree(BufferID id) { std::free(id); }
// A fixed answer of 256 MiB that does not shrink as buffers are allocated.
int32 bufferSpace() { return 0x10000000; }
int32 bufferReserve(int32) { return 0; }
int64 bufferSpace64() { return 0x10000000; }

// Filled by position, so the order has to follow the fields of BufferProcs.
BufferProcs buffers = {kCurrentBufferProcsVersion, kCurrentBufferProcsCount, bufferAllocate, bufferLock, bufferUnlock,
                       bufferFree, bufferSpace, bufferReserve, bufferAllocate64, bufferSpace64};

// ----- resources: indexes count from 1 per type -----

std::vector<std::pair<ResType, Handle>>::iterator findResource(Session& s, ResType type, int16 index)
{
    // seen grows only on entries of the wanted type. In a list A, B, A, index 2 of type A is the
    // third entry. An index of 0 or less matches nothing, since counting starts at 1.
    int16 seen = 0;
    for (auto it = s.resources.begin(); it != s.resources.end(); ++it)
        if (it->first == type && ++seen == index) return it;
    return s.resources.end();
}

int16 resourceCount(ResType type)
{
    Session* s = currentSession();
    if (!s) return 0;
    return int16(std::count_if(s->resources.begin(), s->resources.end(),
                               [&](const auto& r) { return r.first == type; }));
}

Handle resourceGet(ResType type, int16 index)
{
    Session* s = currentSession();
    if (!s) return nullptr;
    auto it = findResource(*s, type, index);
    // This is the stored handle itself, not a copy, so it stays the host's property and is gone
    // after resourceDelete or releaseServices.
    return it == s->resources.end() ? nullptr : it->second;
}

void resourceDelete(ResType type, int16 index)
{
    Session* s = currentSession();
    if (!s) return;
    auto it = findResource(*s, type, index);
    if (it == s->resources.end()) return;
    // The handle is disposed before its entry goes. Later resources of the type then move down by
    // one, so a caller deleting several should start with the highest index.
    disposeHandle(it->second);
    s->resources.erase(it);
}

OSErr resourceAdd(ResType type, Handle data)
{
    Session* s = currentSession();
    if (!s || !isHandle(data)) return kPIParamErr;
    // The bytes are copied, so the caller keeps its own handle and may change or dispose it
    // afterwards.
    Handle copy = newHandle(handleBytes(data));
    if (!copy) return kPIMemFullErr;
    s->resources.emplace_back(type, copy);
    return kPINoErr;
}

ResourceProcs resources = {kCurrentResourceProcsVersion, kCurrentResourceProcsCount, resourceCount, resourceGet,
                           resourceDelete, resourceAdd};

// ----- properties -----

OSErr getProperty(PIType, PIType key, int32 index, intptr_t* simple, Handle* complex)
{
    Session* s = currentSession();
    if (!s) return kPIParamErr;
    const auto id = std::make_pair(key, index);
    // Complex values are looked up first and win over a simple value under the same key and index.
    // The title is answered for each index: a value set by the plug-in if there is one, else the
    // session's title. The handle returned is new and belongs to the caller.
    if (auto it = s->complexProperties.find(id); it != s->complexProperties.end() || key == kPropertyTitle) {
        if (!complex) return kPIParamErr;
        *complex = newHandle(it != s->complexProperties.end() ? it->second : s->title);
        return *complex ? kPINoErr : kPIMemFullErr;
    }
    if (auto it = s->simpleProperties.find(id); it != s->simpleProperties.end()) {
        if (!simple) return kPIParamErr;
        *simple = it->second;
        return kPINoErr;
    }
    return kPIParamErr;
}

OSErr setProperty(PIType, PIType key, int32 index, intptr_t simple, Handle complex)
{
    Session* s = currentSession();
    if (!s) return kPIParamErr;
    const auto id = std::make_pair(key, index);
    // A non-null handle makes the property complex, and its bytes are copied; with null the simple
    // value is stored.
    if (complex) {
        if (!isHandle(complex)) return kPIParamErr;
        s->complexProperties[id] = handleBytes(complex);
    } else {
        s->simpleProperties[id] = simple;
    }
    return kPINoErr;
}

PropertyProcs properties = {kCurrentPropertyProcsVersion, kCurrentPropertyProcsCount, getProperty, setProperty};

// ----- colour services -----

// Colours travel as four components; RGB, gray and CMYK are 0-255 (CMYK as
// ink), HSB and HSL as hue 0-359 and saturation, brightness or lightness 0-255.
struct Rgb {
    double r, g, b;   // 0-1
};

bool toRgb(int16 space, const int16* c, Rgb& out)
{
    // Clamping first keeps out-of-range components from giving a colour outside 0 to 1.
    auto unit = [](int16 v) { return std::clamp(v, int16(0), int16(255)) / 255.0; };
    switch (space) {
    case kColorSpaceRGB: out = {unit(c[0]), unit(c[1]), unit(c[2])}; return true;
    // Gray arrives as ink, so 0 is white and 255 black.
    case kColorSpaceGray: out = {1 - unit(c[0]), 1 - unit(c[0]), 1 - unit(c[0])}; return true;
    case kColorSpaceCMYK: {
        const double k = unit(c[3]);
        // Black dims what each ink lets through: full cyan without black gives red 0, green 1 and
        // blue 1.
        out = {(1 - unit(c[0])) * (1 - k), (1 - unit(c[1])) * (1 - k), (1 - unit(c[2])) * (1 - k)};
        return true;
    }
    case kColorSpaceHSB: {
        // A negative hue becomes 0 and 360 wraps to 0. Dividing by 60 leaves the sector in the
        // whole part and the position inside it in the fraction. Hue 90 at full saturation and
        // brightness gives i = 1 and f = 0.5, hence red 0.5, green 1 and blue 0.
        const double h = std::fmod(std::max<int16>(c[0], 0), 360) / 60.0, sat = unit(c[1]), val = unit(c[2]);
        const int i = int(h);
        const double f = h - i, p = val * (1 - sat), q = val * (1 - sat * f), t = val * (1 - sat * (1 - f));
        const Rgb table[6] = {{val, t, p}, {q, val, p}, {p, val, t}, {p, q, val}, {t, p, val}, {val, p, q}};
        out = table[i % 6];
        return true;
    }
    // A space without a case fails here, which colorServices reports as a parameter error.
    default: return false;
    }
}

bool fromRgb(int16 space, const Rgb& in, int16* c)
{
    // Clamping before rounding absorbs small floating-point overshoots, so the result stays within
    // 0 to 255.
    auto byte = [](double v) { return int16(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    switch (space) {
    case kColorSpaceRGB:
        c[0] = byte(in.r), c[1] = byte(in.g), c[2] = byte(in.b), c[3] = 0;
        return true;
    case kColorSpaceGray:
        // gray is stored as ink, like the host's gray picker
        c[0] = byte(1 - (0.299 * in.r + 0.587 * in.g + 0.114 * in.b)), c[1] = c[2] = c[3] = 0;
        return true;
    case kColorSpaceCMYK: {
        const double k = 1 - std::max({in.r, in.g, in.b});
        // For pure black k is 1 and the divisor would be 0; using 1 instead gives no coloured ink
        // and full black.
        const double d = k < 1 ? 1 - k : 1;
        c[0] = byte((1 - in.r - k) / d), c[1] = byte((1 - in.g - k) / d), c[2] = byte((1 - in.b - k) / d);
        c[3] = byte(k);
        return true;
    }
    case kColorSpaceHSB: {
        const double mx = std::max({in.r, in.g, in.b}), mn = std::min({in.r, in.g, in.b}), d = mx - mn;
        double h = 0;
        // A gray has no hue; skipping the branch leaves 0 and avoids dividing by zero.
        if (d > 0) {
            // Adding 6 before fmod keeps the hue non-negative when blue exceeds green: magenta
            // gives -1 + 6 = 5, which is 300 degrees.
            if (mx == in.r) h = std::fmod((in.g - in.b) / d + 6, 6);
            else if (mx == in.g) h = (in.b - in.r) / d + 2;
            else h = (in.r - in.g) / d + 4;
        }
        // The modulo catches a hue such as 359.6, which rounds to 360 and must be reported as 0.
        c[0] = int16(std::lround(h * 60)) % 360, c[1] = byte(mx > 0 ? d / mx : 0), c[2] = byte(mx), c[3] = 0;
        return true;
    }
    default: return false;
    }
}

// The document's colour at a point, in the document's own space.
bool samplePoint(const Session& s, const PIPoint& point, int16& space, int16* c)
{
    // Sampling reads the target, so output already taken in from the plug-in shows in the result.
    const HostImage& image = s.target;
    if (point.h < 0 || point.v < 0 || point.h >= image.width || point.v >= image.height) return false;
    for (int p = 0; p < 4; ++p) {
        // Components past the colour planes are zeroed, which also keeps an alpha plane from being
        // passed off as a colour.
        if (p >= image.colorPlanes()) {
            c[p] = 0;
            continue;
        }
        uint32_t v = image.sample(point.h, point.v, p);
        if (image.depth == 16) v = (std::min(v, 32768u) * 255u + 16384u) / 32768u;
        // The host keeps CMYK and the gray picker's values as ink.
        c[p] = int16(image.model == ColorModel::RGB ? v : 255 - v);
    }
    space = image.model == ColorModel::RGB ? kColorSpaceRGB
            : image.model == ColorModel::Gray ? kColorSpaceGray
                                              : kColorSpaceCMYK;
    return true;
}

OSErr colorServices(ColorServicesInfo* info)
{
    Session* s = currentSession();
    // The size is checked before other fields are read, so a caller's shorter structure is not
    // read or written past its end.
    if (!s || !info || info->infoSize < int32(sizeof(ColorServicesInfo))) return kPIParamErr;
    int16 space = info->sourceSpace;
    int16 c[4];
    // Work is done on a local copy, so a call that fails leaves the caller's colour as it was.
    std::memcpy(c, info->colorComponents, sizeof c);
    switch (info->selector) {
    case kColorServicesChooseColor:   // no picker here: the colour given is taken as chosen
    case kColorServicesConvertColor: break;
    case kColorServicesSamplePoint:
        if (!info->selectorParameter.globalSamplePoint ||
            !samplePoint(*s, *info->selectorParameter.globalSamplePoint, space, c))
            return kPIParamErr;
        break;
    case kColorServicesGetSpecialColor: {
        const int32 id = info->selectorParameter.specialColorID;
        if (id != kSpecialColorForeground && id != kSpecialColorBackground) return kPIParamErr;
        const PIRGBColor& rgb = id == kSpecialColorForeground ? s->record.foreground : s->record.background;
        space = kColorSpaceRGB;
        // The record's colours have 16 bits per component; the upper byte is kept, so 0xFFFF
        // becomes 255.
        c[0] = int16(rgb.red >> 8), c[1] = int16(rgb.green >> 8), c[2] = int16(rgb.blue >> 8), c[3] = 0;
        break;
    }
    default: return kPIParamErr;
    }
    const int16 resultSpace = info->resultSpace == kColorSpaceChosen ? space : info->resultSpace;
    // Equal spaces skip the conversion, so the components come back exactly as they were, without
    // clamping or rounding.
    if (resultSpace != space) {
        Rgb rgb;
        if (!toRgb(space, c, rgb) || !fromRgb(resultSpace, rgb, c)) return kPIParamErr;
    }
    // Tells the caller the actual space when it asked for kColorSpaceChosen.
    info->resultSpace = resultSpace;
    std::memcpy(info->colorComponents, c, sizeof c);
    info->resultGamutInfoValid = 1;
    info->resultInGamut = 1;
    return kPINoErr;
}

}  // namespace

TestAbortProc abortProc() { return testAbort; }
ProgressProc progressProc() { return progress; }
BufferProcs* bufferProcs() { return &buffers; }
ResourceProcs* resourceProcs() { return &resources; }
PropertyProcs* propertyProcs() { return &properties; }
GetPropertyProc getPropertyProc() { return getProperty; }
ColorServicesProc colorServicesProc() { return colorServices; }

void releaseServices(Session& s)
{
    // Frees the copies made by resourceAdd. This has to happen before the leftover handles are
    // counted, or they would be blamed on the plug-in.
    for (auto& r : s.resources) disposeHandle(r.second);
    s.resources.clear();
}

}  // namespace host
