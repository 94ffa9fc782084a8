// A small filter plug-in module for the host stand-in's tests. What it does
// is chosen by the environment variable CALMORA_TEST_FILTER, a comma-
// separated list of words:
//   copy | invert          pixel operation of Start (none: selectors only)
//   ports                  move the pixels through readPixels/writeBasePixels
//   continue               move them tile by tile through Start and Continue
//   big                    use bigDocumentData's 32-bit rectangles
//   write-descriptor       write one key of every type at Start
//   read-descriptor        print every key of the recorded descriptor at Start
//   report                 print what the record offers at Start
//   mask                   print checksums of the mask through maskData and the selection port
//   abort                  call abortProc until it answers true (at most 100 times), progressProc 7 times
//   fail                   Start fails with an error string
//   suites                 acquire the host's suites and call each function once
// Every line it prints starts with "filter: ".

#include "platform/PIFilter.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Tile edge in pixels. An image 100 pixels wide is cut into columns of 37, 37 and 26.
constexpr int kTile = 37;
// Key under which exerciseSuites looks up the error text in the descriptor that a failed Play
// returns.
constexpr DescriptorKeyID kKeyMessageForTests = 0x4D736765;   // 'Msge'   // odd on purpose: the last tile of a row or column is partial

// An unset variable gives an empty set, so the filter then just answers selectors. Words are split
// at commas without trimming: in "copy, big" the second word keeps its leading space and matches
// nothing.
std::set<std::string> words()
{
    std::set<std::string> out;
    // getenv answers null for an unset variable, and a string must not be built from null.
    const char* env = std::getenv("CALMORA_TEST_FILTER");
    std::stringstream in(env ? env : "");
    for (std::string w; std::getline(in, w, ',');) out.insert(w);
    return out;
}

// Declared apart from its definition to carry the format attribute, which lets the compiler check
// the arguments against the format string.
void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void say(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::fputs("filter: ", stdout);
    std::vprintf(format, ap);
    std::fputc('\n', stdout);
    // Flushed per line, so what was printed still reaches the reader if a later host call crashes
    // the process.
    std::fflush(stdout);
    va_end(ap);
}

// Spells a four-character code with its highest byte first: 0x4D736765 becomes "Msge".
std::string code(uint32 c)
{
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i) s[i] = char(c >> (24 - 8 * i));
    return s;
}

int bytesPerSample(const FilterRecord* r) { return r->depth == 16 ? 2 : 1; }
// 16-bit samples run from 0 to 32768 here, not to 65535, so inverting has to subtract from 32768.
uint32 maxValue(const FilterRecord* r) { return r->depth == 16 ? 32768u : 255u; }

// Reads a sample in the machine's byte order. memcpy is used because p need not be aligned for a
// uint16.
uint32 load(const uint8* p, int bps)
{
    if (bps == 1) return *p;
    uint16 v;
    std::memcpy(&v, p, 2);
    return v;
}

// Counterpart of load. The value is cut to the sample size, so callers pass nothing larger than
// the sample can hold.
void store(uint8* p, int bps, uint32 v)
{
    if (bps == 1) {
        *p = uint8(v);
    } else {
        const uint16 w = uint16(v);
        std::memcpy(p, &w, 2);
    }
}

// Copies or inverts one rectangle of interleaved samples.
void process(const FilterRecord* r, bool invert, int width, int height, int samplesPerPixel)
{
    const int bps = bytesPerSample(r);
    for (int y = 0; y < height; ++y) {
        // Rows are found through the host's row strides, which may be larger than the samples need
        // and may differ between input and output.
        const uint8* in = static_cast<const uint8*>(r->inData) + size_t(y) * r->inRowBytes;
        uint8* out = static_cast<uint8*>(r->outData) + size_t(y) * r->outRowBytes;
        for (int i = 0; i < width * samplesPerPixel; ++i) {
            const uint32 v = load(in + i * bps, bps);
            // The clamp keeps the unsigned subtraction from wrapping when a 16-bit sample exceeds
            // 32768: 40000 inverts to 0. An 8-bit 200 inverts to 55. A plain copy passes v on
            // unclamped.
            store(out + i * bps, bps, invert ? maxValue(r) - std::min(v, maxValue(r)) : v);
        }
    }
}

// Walks an image in tiles, left to right and then top to bottom. The position is the single number
// index, so a walk can be resumed by setting it, as requestTile does.
struct Tiles {
    int width, height;
    int index = 0;
    bool next(VRect& t)
    {
        // Both counts round up so that a partial tile is included: 100x50 pixels give (100+36)/37
        // = 3 across and (50+36)/37 = 2 down.
        const int across = (width + kTile - 1) / kTile, down = (height + kTile - 1) / kTile;
        // Also ends the walk at once for an empty image. It must come before the divisions below,
        // because across is 0 when the width is 0.
        if (index >= across * down) return false;
        const int tx = index % across, ty = index / across;
        ++index;
        // The order is top, left, bottom, right. For 100x50 the last index, 5, gives tx 2 and ty
        // 1, hence {37, 74, 50, 100} after clipping to the image.
        t = VRect{ty * kTile, tx * kTile, std::min(height, ty * kTile + kTile), std::min(width, tx * kTile + kTile)};
        return true;
    }
};

// The 16-bit rectangles hold coordinates up to 32767; larger ones need the 32-bit rectangles.
PIRect narrow(const VRect& r) { return PIRect{int16(r.top), int16(r.left), int16(r.bottom), int16(r.right)}; }

// Asks for the same rectangle as input and output, which lets process walk both buffers with one
// width and height.
void setRects(FilterRecord* r, const VRect& t, bool big)
{
    if (big) {
        r->bigDocumentData->inRect32 = t;
        r->bigDocumentData->outRect32 = t;
    } else {
        r->inRect = narrow(t);
        r->outRect = narrow(t);
    }
    // Plane ranges include both ends: three planes are 0 to 2. Asking for all of them in one go
    // gives the interleaved layout that process expects with r->planes samples per pixel.
    r->inLoPlane = r->outLoPlane = 0;
    r->inHiPlane = r->outHiPlane = int16(r->planes - 1);
}

// Empty rectangles tell the host that nothing more is wanted. Both the 16-bit and the 32-bit set
// are cleared, whichever was in use.
void clearRects(FilterRecord* r)
{
    r->inRect = r->outRect = r->maskRect = PIRect{0, 0, 0, 0};
    if (r->bigDocumentData) {
        r->bigDocumentData->inRect32 = r->bigDocumentData->outRect32 = r->bigDocumentData->maskRect32 =
            VRect{0, 0, 0, 0};
    }
}

// The 32-bit size is preferred whenever the host offers it, even if the rectangles used are the
// 16-bit ones.
int width(const FilterRecord* r)
{
    return r->bigDocumentData ? r->bigDocumentData->imageSize32.h : r->imageSize.h;
}
int height(const FilterRecord* r)
{
    return r->bigDocumentData ? r->bigDocumentData->imageSize32.v : r->imageSize.v;
}

// Does the whole image inside one Start call: sets a tile's rectangles, lets advanceState supply
// the buffers, then processes them. The first error from the host ends the walk and is returned.
OSErr pixelsThroughAdvanceState(FilterRecord* r, bool invert, bool big)
{
    if (!r->advanceState) return kPIParamErr;
    // Set before the first request, since it announces that the 32-bit rectangles are the ones to
    // read.
    if (big) r->bigDocumentData->PluginUsing32BitCoordinates = 1;
    Tiles tiles{width(r), height(r)};
    for (VRect t; tiles.next(t);) {
        setRects(r, t, big);
        // inData, outData and the row strides belong to the rectangles just set, so this call has
        // to stand between setRects and process.
        if (OSErr err = r->advanceState()) return err;
        process(r, invert, t.right - t.left, t.bottom - t.top, r->planes);
    }
    // Without this the last tile would still be requested when Start returns, and the host could
    // go on to call Continue, which fails here for want of a state.
    clearRects(r);
    return kPINoErr;
}

// The channel descriptor of plane p: colour planes from the composite list,
// then the transparency.
ReadChannelDesc* channel(FilterRecord* r, int p)
{
    ReadChannelDesc* d = r->documentInfo->targetCompositeChannels;
    for (int i = 0; d && i < p; ++i) d = d->next;
    // Past the end of the composite list the transparency stands in: with three colour channels, p
    // = 3 yields it. The test p > 0 keeps it from being taken for plane 0 when the list is empty.
    return d ? d : (r->documentInfo->targetTransparency && p > 0 ? r->documentInfo->targetTransparency : nullptr);
}

// Reads the planes of a tile into one interleaved buffer, inverts that buffer if asked, and writes
// the planes back. Processing in memory means that process and the record's rectangles are not
// involved.
OSErr pixelsThroughPorts(FilterRecord* r, bool invert)
{
    if (!r->channelPortProcs || !r->documentInfo) return kPIParamErr;
    const int bps = bytesPerSample(r);
    Tiles tiles{width(r), height(r)};
    for (VRect t; tiles.next(t);) {
        const int w = t.right - t.left, h = t.bottom - t.top;
        std::vector<uint8> buffer(size_t(w) * h * r->planes * bps);
        // One interleaved buffer, as the plug-in's channel-port mode fills it.
        for (int p = 0; p < r->planes; ++p) {
            ReadChannelDesc* d = p < r->planes ? channel(r, p) : nullptr;
            if (!d) return kPIParamErr;
            // Strides and depth are in bits, while the start address moves by bytes. For a tile 37
            // wide with three 16-bit planes, a row is 37*3*2*8 = 1776 bits, a pixel step 48, and
            // plane 1 starts 2 bytes in.
            PixelMemoryDesc m{buffer.data() + p * bps, w * r->planes * bps * 8, r->planes * bps * 8, 0, bps * 8};
            // Equal source and destination rectangles mean the pixels are read without scaling.
            PSScaling scaling{t, t};
            VRect wrote{};
            if (OSErr err = r->channelPortProcs->readPixelsProc(d->port, &scaling, &t, &m, &wrote)) return err;
        }
        if (invert)
            for (size_t i = 0; i < buffer.size() / bps; ++i)
                store(buffer.data() + i * bps, bps, maxValue(r) - std::min(load(buffer.data() + i * bps, bps), maxValue(r)));
        for (int p = 0; p < r->planes; ++p) {
            PixelMemoryDesc m{buffer.data() + p * bps, w * r->planes * bps * 8, r->planes * bps * 8, 0, bps * 8};
            // channel cannot answer null here, because the read loop has already returned for a
            // plane without a channel. Reading uses port, writing uses writePort.
            if (OSErr err = r->channelPortProcs->writeBasePixelsProc(channel(r, p)->writePort, &t, &m)) return err;
        }
    }
    return kPINoErr;
}

// Start asks for the first tile; each Continue processes the tile the host
// filled and asks for the next one, or for nothing when all are done.
struct ContinueState {
    // Number of the tile that is currently requested, counted from 0 in the order of Tiles.
    int index = 0;
};

// Requests the tile numbered state->index without moving the index; only the local Tiles advances.
// Start therefore requests tile 0, and the first Continue processes it, raises the index to 1 and
// calls this again.
OSErr requestTile(FilterRecord* r, ContinueState* state)
{
    Tiles tiles{width(r), height(r)};
    tiles.index = state->index;
    VRect t;
    if (!tiles.next(t)) {
        // The empty rectangles end the host's series of Continue calls.
        clearRects(r);
        return kPINoErr;
    }
    setRects(r, t, false);
    return kPINoErr;
}

// Builds a descriptor through the host's write procs and leaves it in the record in place of the
// old one. readDescriptor can print these keys when the host plays the descriptor back.
void writeDescriptor(FilterRecord* r)
{
    PIDescriptorParameters* dp = r->descriptorParameters;
    if (!dp || !dp->writeDescriptorProcs) {
        say("no descriptor procs");
        return;
    }
    WriteDescriptorProcs* w = dp->writeDescriptorProcs;
    PIWriteDescriptor token = w->openWriteDescriptorProc();
    const char text[] = "noise level\nsecond line";
    // sizeof counts the NUL, so the handle has 24 bytes for 23 characters. The line break inside
    // the text checks that it survives the round trip.
    Handle h = r->handleProcs->newProc(int32(sizeof text));   // with its terminating NUL
    std::memcpy(r->handleProcs->lockProc(h, false), text, sizeof text);
    r->handleProcs->unlockProc(h);
    w->putTextProc(token, piFourCC('k', 'T', 'x', 't'), h);
    // The filter allocated this handle and disposes it itself once the text has been put.
    r->handleProcs->disposeProc(h);
    w->putBooleanProc(token, piFourCC('k', 'B', 'o', 'o'), true);
    // Floats are passed by address, hence the named variables. -12.625 and 42.5 are exact in
    // binary, so they print unchanged after a round trip.
    const double d = -12.625;
    w->putFloatProc(token, piFourCC('k', 'D', 'b', 'l'), &d);
    w->putEnumeratedProc(token, piFourCC('k', 'E', 'n', 'm'), piFourCC('M', 'o', 'd', 'e'), piFourCC('F', 'a', 's', 't'));
    w->putIntegerProc(token, piFourCC('k', 'L', 'n', 'g'), -123456);
    const double u = 42.5;
    w->putUnitFloatProc(token, piFourCC('k', 'U', 'n', 't'), piFourCC('#', 'P', 'x', 'l'), &u);
    // A Pascal string: the length byte 5, then the characters. The escape ends before the s, which
    // is no hexadecimal digit.
    const unsigned char pascal[] = "\x05short";
    w->putStringProc(token, piFourCC('k', 'S', 't', 'r'), pascal);
    PIDescriptorHandle result = nullptr;
    const OSErr err = w->closeWriteDescriptorProc(token, &result);
    // The old handle is released before its pointer is overwritten; afterwards nothing in the
    // record would lead to it.
    if (dp->descriptor && r->handleProcs) r->handleProcs->disposeProc(dp->descriptor);
    dp->descriptor = result;
    dp->recordInfo = kRecordInfoDialogRequired;
    say("wrote descriptor: %d", err);
}

// Goes through the keys until getKeyProc answers false and prints one line for each. The results
// of the single get calls are not examined; the code from closing is printed at the end.
void readDescriptor(FilterRecord* r)
{
    PIDescriptorParameters* dp = r->descriptorParameters;
    if (!dp || !dp->descriptor) {
        say("no descriptor to read");
        return;
    }
    ReadDescriptorProcs* rp = dp->readDescriptorProcs;
    PIReadDescriptor token = rp->openReadDescriptorProc(dp->descriptor, nullptr);
    DescriptorKeyID key;
    DescType type;
    int32 flags;
    while (rp->getKeyProc(token, &key, &type, &flags)) {
        // A type that no branch below handles prints as "?".
        char value[320] = "?";
        if (type == kDescTypeInteger) {
            int32 v = 0;
            rp->getIntegerProc(token, &v);
            std::snprintf(value, sizeof value, "%d", v);
        } else if (type == kDescTypeFloat) {
            double v = 0;
            rp->getFloatProc(token, &v);
            std::snprintf(value, sizeof value, "%g", v);
        } else if (type == kDescTypeBoolean) {
            Boolean v = 0;
            rp->getBooleanProc(token, &v);
            std::snprintf(value, sizeof value, "%d", v);
        } else if (type == kDescTypeEnum) {
            DescriptorEnumID v = 0;
            rp->getEnumeratedProc(token, &v);
            std::snprintf(value, sizeof value, "%s", code(v).c_str());
        } else if (type == kDescTypeUnitFloat) {
            DescriptorUnitID unit = 0;
            double v = 0;
            rp->getUnitFloatProc(token, &unit, &v);
            std::snprintf(value, sizeof value, "%s %g", code(unit).c_str(), v);
        } else if (type == kDescTypeText) {
            Handle h = nullptr;
            rp->getTextProc(token, &h);
            const int32 size = r->handleProcs->getSizeProc(h);
            // The characters are copied while the handle is locked, since the pointer may become
            // invalid once it is unlocked. The filter then disposes the handle.
            std::string text(r->handleProcs->lockProc(h, false), size_t(size));
            r->handleProcs->unlockProc(h);
            r->handleProcs->disposeProc(h);
            // Replacing line breaks keeps the output at one line per key: "noise level|second
            // line".
            for (char& c : text)
                if (c == '\n') c = '|';
            // Longer text is cut to 319 characters, and printing stops at the first NUL.
            std::snprintf(value, sizeof value, "%s", text.c_str());
        }
        say("key %s %s %s", code(key).c_str(), code(type).c_str(), value);
    }
    say("read descriptor closed: %d", rp->closeReadDescriptorProc(token));
}

// Prints which optional parts of the record are present, as 0 or 1, followed by the image's
// values, so a test can compare them as text.
void report(FilterRecord* r)
{
    say("hostSig %s", code(r->hostSig).c_str());
    say("ps10 %d bigdoc %d ports %d docinfo %d advanceState %d", r->hostVersion10Data != nullptr,
        r->bigDocumentData != nullptr, r->channelPortProcs != nullptr, r->documentInfo != nullptr,
        r->advanceState != nullptr);
    say("handles %d resources %d properties %d obsolete %d colorservices %d descriptors %d spbasic %d",
        r->handleProcs != nullptr, r->resourceProcs != nullptr, r->propertyProcs != nullptr,
        r->getPropertyObsolete != nullptr, r->colorServices != nullptr, r->descriptorParameters != nullptr,
        r->sSPBasic != nullptr);
    say("imageMode %d depth %d planes %d size %dx%d transparency %d haveMask %d", r->imageMode, r->depth, r->planes,
        r->imageSize.h, r->imageSize.v, r->inTransparencyMask, r->haveMask);
    say("floatCoord %d,%d", r->floatCoord.h, r->floatCoord.v);
    if (r->documentInfo) {
        int n = 0;
        for (ReadChannelDesc* d = r->documentInfo->targetCompositeChannels; d; d = d->next) ++n;
        say("channels %d transparency %d selection %d", n, r->documentInfo->targetTransparency != nullptr,
            r->documentInfo->selection != nullptr);
    }
    std::string icc;
    if (r->iCCprofileData && r->handleProcs) {
        const int32 size = r->handleProcs->getSizeProc(r->iCCprofileData);
        icc.assign(r->handleProcs->lockProc(r->iCCprofileData, false), size_t(size));
        r->handleProcs->unlockProc(r->iCCprofileData);
    }
    // The size field and the handle's real size are printed side by side so that a mismatch shows.
    // The profile is printed as text up to its first NUL.
    say("icc size %d handle %d bytes %s canUse %d", r->iCCprofileSize, int(icc.size()), icc.c_str(),
        r->canUseICCProfiles);
    if (r->propertyProcs || r->getPropertyObsolete) {
        // The getter in the property suite is preferred; the older direct pointer serves when the
        // suite is absent.
        GetPropertyProc get = r->propertyProcs ? r->propertyProcs->getPropertyProc : r->getPropertyObsolete;
        Handle title = nullptr;
        const OSErr err = get(kPIHostSig8BIM, kPropertyTitle, 0, nullptr, &title);
        std::string text;
        if (err == 0 && title && r->handleProcs) {
            text.assign(r->handleProcs->lockProc(title, false), size_t(r->handleProcs->getSizeProc(title)));
            r->handleProcs->unlockProc(title);
            r->handleProcs->disposeProc(title);
        }
        say("title %d %s", err, text.c_str());
    }
}

// Order matters to this sum: bytes 1, 2 give 1*31+2 = 33, while 2, 1 give 63. Padding after the w
// samples of a row is skipped, so buffers with different strides but equal pixels agree. Overflow
// wraps harmlessly, as the type is unsigned.
uint32 checksum(const uint8* data, int32 rowBytes, int w, int h)
{
    uint32 sum = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) sum = sum * 31 + data[size_t(y) * rowBytes + x];
    return sum;
}

// Gets the same mask in two ways, through maskData and through the selection's port, so that the
// two checksums can be compared.
void maskChecksums(FilterRecord* r)
{
    const int w = width(r), h = height(r);
    // Asks for the whole mask in one request, as one 16-bit rectangle.
    r->maskRect = PIRect{0, 0, int16(h), int16(w)};
    const OSErr err = r->advanceState ? r->advanceState() : kPIParamErr;
    if (err == 0 && r->maskData)
        say("maskData %u rowBytes %d", checksum(static_cast<uint8*>(r->maskData), r->maskRowBytes, w, h),
            r->maskRowBytes);
    else
        say("maskData none (%d)", err);
    // Emptied again so that pixel requests later in the same Start do not ask for the mask as
    // well.
    r->maskRect = PIRect{0, 0, 0, 0};
    if (r->documentInfo && r->documentInfo->selection && r->channelPortProcs) {
        std::vector<uint8> buffer(size_t(w) * h);
        VRect all{0, 0, h, w};
        PSScaling scaling{all, all};
        // One 8-bit sample per pixel in tightly packed rows, so the row stride passed to checksum
        // is w.
        PixelMemoryDesc m{buffer.data(), w * 8, 8, 0, 8};
        const OSErr e = r->channelPortProcs->readPixelsProc(r->documentInfo->selection->port, &scaling, &all, &m,
                                                            nullptr);
        say("selection %u (%d)", checksum(buffer.data(), w, w, h), e);
    }
}

// Receives the filter record through the data pointer given to SuspendHistory. The nonzero 7 makes
// it visible in the "suspend history" line whether the callback's result is handed back.
SPErr historyCallback(void* data)
{
    auto* record = static_cast<FilterRecord*>(data);
    say("history callback: abort %d", record->abortProc());
    return 7;
}

// Prints the host's answer and returns null on an error, which callers test before use. The cast
// is unchecked, so Suite must be the type that belongs to this name and version.
template <typename Suite>
const Suite* acquire(FilterRecord* r, const char* name, int32 version)
{
    const void* suite = nullptr;
    const SPErr err = r->sSPBasic->AcquireSuite(name, version, &suite);
    say("acquire %s %d: %d", name, version, err);
    return err == 0 ? static_cast<const Suite*>(suite) : nullptr;
}

// Each block below runs only if the suites it needs were acquired, so a host lacking one still
// gets the others exercised.
void exerciseSuites(FilterRecord* r)
{
    if (!r->sSPBasic) {
        say("no basic suite");
        return;
    }
    const void* none = nullptr;
    say("unknown suite: %d", r->sSPBasic->AcquireSuite(kPSHandleSuite, 1, &none));
    auto* ad = acquire<PSActionDescriptorProcs>(r, kPSActionDescriptorSuite, 2);
    auto* ar = acquire<PSActionReferenceProcs>(r, kPSActionReferenceSuite, 2);
    auto* ac = acquire<PSActionControlProcs>(r, kPSActionControlSuite, 2);
    auto* ui = acquire<PSUIHooksSuite1>(r, kPSUIHooksSuite, 1);
    auto* zs = acquire<ASZStringSuite1>(r, kASZStringSuite, 1);
    if (ad) {
        PIActionDescriptor d = nullptr;
        say("make %d", ad->Make(&d));
        char text[] = "hello";
        // A braced list is evaluated from left to right, so the keys are put in the order written.
        const SPErr puts[] = {
            ad->PutInteger(d, piFourCC('k', 'I', 'n', 't'), -7),
            ad->PutFloat(d, piFourCC('k', 'F', 'l', 't'), 2.5),
            ad->PutUnitFloat(d, piFourCC('k', 'U', 'n', 't'), piFourCC('#', 'P', 'x', 'l'), 3.5),
            ad->PutString(d, piFourCC('k', 'S', 't', 'r'), text),
            ad->PutBoolean(d, piFourCC('k', 'B', 'o', 'o'), 1),
            ad->PutEnumerated(d, piFourCC('k', 'E', 'n', 'm'), piFourCC('M', 'o', 'd', 'e'), piFourCC('F', 'a', 's', 't'))};
        say("puts %d %d %d %d %d %d", puts[0], puts[1], puts[2], puts[3], puts[4], puts[5]);
        int32 i = 0;
        double f = 0;
        uint32 length = 0;
        // Deliberately too small for "hello" and its NUL, to show what the host does with a short
        // buffer.
        char buffer[4] = {};
        DescriptorEnumTypeID type = 0;
        DescriptorEnumID value = 0;
        Boolean has = 0;
        const SPErr e1 = ad->GetInteger(d, piFourCC('k', 'I', 'n', 't'), &i);
        const SPErr e2 = ad->GetFloat(d, piFourCC('k', 'F', 'l', 't'), &f);
        const SPErr e3 = ad->GetStringLength(d, piFourCC('k', 'S', 't', 'r'), &length);
        const SPErr e4 = ad->GetString(d, piFourCC('k', 'S', 't', 'r'), buffer, sizeof buffer);
        const SPErr e5 = ad->GetEnumerated(d, piFourCC('k', 'E', 'n', 'm'), &type, &value);
        const SPErr e6 = ad->HasKey(d, piFourCC('k', 'B', 'o', 'o'), &has);
        say("gets %d %d %d %d %d %d: %d %g %u %s %s %s %d", e1, e2, e3, e4, e5, e6, i, f, length, buffer,
            code(type).c_str(), code(value).c_str(), has);
        // This key was never put, so the line shows the host's code for a missing key.
        say("missing key: %d", ad->GetInteger(d, piFourCC('n', 'o', 'n', 'e'), &i));
        ASZString z = nullptr;
        say("zstring %d", ad->GetZString(d, piFourCC('k', 'S', 't', 'r'), &z));
        if (zs) {
            // The first result is stored before the second call because the order in which
            // function arguments are evaluated is not fixed. The same holds for the two Free calls
            // below.
            const SPErr first = zs->Release(z);
            say("release zstring %d, again %d", first, zs->Release(z));
        }
        if (ac) {
            PIActionDescriptor result = nullptr;
            const SPErr err = ac->Play(&result, piFourCC('G', 's', 'n', 'B'), d, 3);
            char message[80] = "";
            // The text is fetched only after a failure; otherwise message stays empty.
            if (err) ad->GetString(result, kKeyMessageForTests, message, sizeof message);
            say("play %d %s", err, message);
            if (result) ad->Free(result);
        }
        const SPErr freed = ad->Free(d);
        say("free %d, again %d", freed, ad->Free(d));
    }
    if (ar && ac) {
        PIActionReference ref = nullptr;
        const SPErr made = ar->Make(&ref);
        const SPErr index = ar->PutIndex(ref, piFourCC('L', 'y', 'r', ' '), 2);
        const SPErr property = ar->PutProperty(ref, piFourCC('D', 'c', 'm', 'n'), kPropertyTitle);
        const SPErr enumerated =
            ar->PutEnumerated(ref, piFourCC('D', 'c', 'm', 'n'), piFourCC('O', 'r', 'd', 'n'), piFourCC('T', 'r', 'g', 't'));
        say("reference %d %d %d %d", made, index, property, enumerated);
        PIActionDescriptor result = nullptr;
        const SPErr err = ac->Get(&result, ref);
        char title[80] = "";
        if (!err && ad) ad->GetString(result, kPropertyTitle, title, sizeof title);
        say("get %d %s", err, title);
        if (result && ad) ad->Free(result);
        // A four-character string is compared with a longer one. The first id is printed as
        // characters, the second only by whether its top bit is set, so the output does not depend
        // on its exact number.
        DescriptorTypeID id1 = 0, id2 = 0;
        char four[] = "Gsnb", longer[] = "gaussianBlur";
        const SPErr e1 = ac->StringIDToTypeID(four, &id1);
        const SPErr e2 = ac->StringIDToTypeID(longer, &id2);
        say("ids %d %d %s %d", e1, e2, code(id1).c_str(), (id2 & 0x80000000u) != 0);
        // r travels as the data pointer and comes back in historyCallback. ref is still needed
        // here, so it is freed afterwards.
        say("suspend history %d", ac->SuspendHistory(ref, historyCallback, r, nullptr));
        say("reference free %d", ar->Free(ref));
    }
    if (ui && zs) {
        ASZString name = nullptr;
        say("plugin name %d", ui->GetPluginName(static_cast<SPPluginRef>(r->plugInRef), &name));
        say("plugin name release %d", zs->Release(name));
        // The address of a local variable is a reference the host never gave out, which shows how
        // it answers an unknown plug-in.
        say("foreign plugin ref %d", ui->GetPluginName(reinterpret_cast<SPPluginRef>(&name), &name));
    }
    // This list has to name the same suites and versions as the acquire calls above. It is gone
    // through whether or not each of them succeeded.
    for (const auto& [name, version] : {std::pair<const char*, int32>{kPSActionDescriptorSuite, 2},
                                        {kPSActionReferenceSuite, 2}, {kPSActionControlSuite, 2},
                                        {kPSUIHooksSuite, 1}, {kASZStringSuite, 1}})
        r->sSPBasic->ReleaseSuite(name, version);
}

}  // namespace

// The words are read again at each call, so the variable must keep its value from Start to the
// last Continue, which needs invert too.
PI_EXPORT_ENTRYPOINT
{
    const std::set<std::string> mode = words();
    const bool invert = mode.count("invert") != 0;
    const bool pixels = invert || mode.count("copy") != 0;
    *result = kPINoErr;

    if (selector == kFilterSelectorAbout) {
        // Returns before the record is touched, because in the filter interface About does not
        // come with a FilterRecord.
        say("selector %d", selector);
        return;
    }
    FilterRecord* r = filterRecord;
    if (r->descriptorParameters)
        say("selector %d playInfo %d recordInfo %d descriptor %d", selector, r->descriptorParameters->playInfo,
            r->descriptorParameters->recordInfo, r->descriptorParameters->descriptor != nullptr);
    else
        say("selector %d", selector);

    // The data word carries the Continue state across calls.
    auto* state = reinterpret_cast<ContinueState*>(*data);
    switch (selector) {
    case kFilterSelectorParameters:
        break;
    case kFilterSelectorPrepare:
        r->bufferSpace = 0;
        break;
    case kFilterSelectorStart:
        // The order matters: reading comes before writing, so read-descriptor prints what the host
        // supplied and not what this call has just written.
        if (mode.count("report")) report(r);
        if (mode.count("read-descriptor")) readDescriptor(r);
        if (mode.count("write-descriptor")) writeDescriptor(r);
        if (mode.count("mask")) maskChecksums(r);
        if (mode.count("suites")) exerciseSuites(r);
        if (mode.count("abort")) {
            // n is the number of the call that answered true. If 100 calls all answer false, the
            // loop ends with n at 101 and that is printed.
            int n = 1;
            while (n <= 100 && !r->abortProc()) ++n;
            for (int i = 0; i < 7; ++i) r->progressProc(i, 7);
            say("abort answered true at call %d", n);
        }
        if (mode.count("fail")) {
            // Static because the host reads the string after this function has returned. It is a
            // Pascal string whose first byte is the length, here 17.
            static unsigned char text[256];
            const char message[] = "test failure text";
            text[0] = uint8(sizeof message - 1);
            std::memcpy(text + 1, message, sizeof message - 1);
            r->errorString = text;
            *result = -30;
            return;
        }
        if (pixels) {
            // ports wins over continue when both are given, and big matters only when neither is.
            if (mode.count("ports")) {
                *result = pixelsThroughPorts(r, invert);
            } else if (mode.count("continue")) {
                // Owned through the data word from here on and deleted in Finish.
                state = new ContinueState;
                *data = reinterpret_cast<intptr_t>(state);
                *result = requestTile(r, state);
            } else {
                *result = pixelsThroughAdvanceState(r, invert, mode.count("big") != 0);
            }
        }
        break;
    case kFilterSelectorContinue:
        // Start creates a state only for the pixel modes with continue, so without one there is no
        // tile to process.
        if (!state) {
            *result = kPIParamErr;
            break;
        }
        // outRect still holds the tile that requestTile set, so its size is that of the buffers
        // the host has filled.
        process(r, invert, r->outRect.right - r->outRect.left, r->outRect.bottom - r->outRect.top, r->planes);
        ++state->index;
        *result = requestTile(r, state);
        break;
    case kFilterSelectorFinish:
        // Deleting null is harmless when no state was made. Clearing the word keeps a later call
        // from using the freed state.
        delete state;
        *data = 0;
        break;
    default:
        *result = kPIParamErr;
    }
}
