// Pixels between the document and the plug-in: advanceState's in, out and
// mask buffers, and the channel ports with their channel descriptors.

#include "host/HostSession.h"
#include "host/SampleRuns.h"

#include <cstdio>
#include <cstring>

namespace host {
namespace {

// The plug-in sets this flag in the big-document data, so it is consulted only if the record
// offered that data. It is read anew for each request, and all three rectangles follow it.
bool uses32(const Session& s) { return s.record.bigDocumentData && s.big.PluginUsing32BitCoordinates != 0; }

VRect widen(const PIRect& r) { return VRect{r.top, r.left, r.bottom, r.right}; }

PlaneRequest inRequest(const Session& s)
{
    return PlaneRequest{uses32(s) ? s.big.inRect32 : widen(s.record.inRect), s.record.inLoPlane, s.record.inHiPlane};
}
PlaneRequest outRequest(const Session& s)
{
    return PlaneRequest{uses32(s) ? s.big.outRect32 : widen(s.record.outRect), s.record.outLoPlane,
                        s.record.outHiPlane};
}
// The plane range is fixed at 0-0, so only the first plane of the mask is served.
PlaneRequest maskRequest(const Session& s)
{
    return PlaneRequest{uses32(s) ? s.big.maskRect32 : widen(s.record.maskRect), 0, 0};
}

std::string describe(const char* what, const PlaneRequest& r)
{
    char b[160];
    std::snprintf(b, sizeof b, "%s (top %d, left %d, bottom %d, right %d) planes %d-%d", what, r.rect.top,
                  r.rect.left, r.rect.bottom, r.rect.right, r.lo, r.hi);
    return b;
}

// Bottom and right are exclusive while the last plane is inclusive: an RGB image without alpha
// accepts planes 0-2 and refuses 3. Callers test for an empty request first.
bool inside(const HostImage& image, const PlaneRequest& r)
{
    return r.rect.top >= 0 && r.rect.left >= 0 && r.rect.bottom <= image.height && r.rect.right <= image.width &&
           r.lo >= 0 && r.lo <= r.hi && r.hi < image.planes();
}

// Copies a rectangle's plane range out of the image, planes interleaved.
void gather(const HostImage& image, const PlaneRequest& r, std::vector<uint8_t>& buffer, int32& rowBytes)
{
    const size_t bps = size_t(image.bytesPerSample());
    // Bytes taken from each pixel: planes 0-2 at 16 bits give 3 x 2 = 6.
    const size_t run = size_t(r.hi - r.lo + 1) * bps;
    const size_t width = size_t(r.rect.right - r.rect.left);
    // Rows are packed without padding, which scatter relies on: 100 pixels of 6 bytes make a row
    // of 600.
    rowBytes = int32(width * run);
    buffer.assign(size_t(rowBytes) * size_t(r.rect.bottom - r.rect.top), 0);
    for (int y = r.rect.top; y < r.rect.bottom; ++y) {
        uint8_t* dst = buffer.data() + size_t(y - r.rect.top) * size_t(rowBytes);
        for (int x = r.rect.left; x < r.rect.right; ++x, dst += run)
            std::memcpy(dst, image.pixel(x, y) + size_t(r.lo) * bps, run);
    }
}

// The reverse of gather. It works out the row length again from the request, so the buffer must
// have been gathered for the same rectangle and planes.
void scatter(HostImage& image, const PlaneRequest& r, const std::vector<uint8_t>& buffer)
{
    const size_t bps = size_t(image.bytesPerSample());
    const size_t run = size_t(r.hi - r.lo + 1) * bps;
    const size_t rowBytes = size_t(r.rect.right - r.rect.left) * run;
    for (int y = r.rect.top; y < r.rect.bottom; ++y) {
        const uint8_t* src = buffer.data() + size_t(y - r.rect.top) * rowBytes;
        for (int x = r.rect.left; x < r.rect.right; ++x, src += run)
            std::memcpy(image.pixel(x, y) + size_t(r.lo) * bps, src, run);
    }
}

OSErr advanceState()
{
    Session* s = currentSession();
    if (!s) return kPIParamErr;
    // Counted before the comparison, so a setting of 1 fails the first call. That failure returns
    // before fillRequested, leaving any pending output uncommitted.
    ++s->advanceStateCalls;
    if (s->advanceStateCalls == s->options.failAdvanceAt) {
        std::printf("host: advanceState call %ld fails as told\n", s->advanceStateCalls);
        std::fflush(stdout);
        return kPIMemFullErr;
    }
    std::string error;
    if (!fillRequested(*s, &error)) {
        std::printf("host: advanceState refused: %s\n", error.c_str());
        std::fflush(stdout);
        return kPIParamErr;
    }
    return kPINoErr;
}

// ----- channel ports -----

const Port* port(PIChannelPort p)
{
    Session* s = currentSession();
    if (!s) return nullptr;
    // The handle is matched by address against the session's ports and is not read through before
    // a match, so an unknown one gives null.
    for (const auto& candidate : s->ports)
        if (reinterpret_cast<PIChannelPort>(candidate.get()) == p) return candidate.get();
    return nullptr;
}

// 8-bit and 16-bit host samples into each other, rounded to nearest.
uint32_t convertDepth(uint32_t v, int from, int to)
{
    if (from == to) return v;
    // 255 maps to exactly 32768, and 128 gives 16448, which the formula below turns back into 128.
    if (from == 8) return (v * 32768u + 127u) / 255u;
    // Without the limit 65535 would become 510, which no longer fits an 8-bit sample.
    if (v > 32768u) v = 32768u;
    return (v * 255u + 16384u) / 32768u;
}

struct PlaneView {
    HostImage* image;
    int plane;
};

// Composite ports lead to the target, not the source, so a read through a port sees what has
// already been written. The view points into the session and owns nothing.
PlaneView planeOf(Session& s, const Port& p)
{
    if (p.kind == Port::Selection) return PlaneView{&s.mask, 0};
    return PlaneView{&s.target, p.plane};
}

// Checks a pixel-memory description; the sample at (row, column) of the
// rectangle lies at bit rowBits * row + colBits * column + bitOffset.
bool usableMemory(const PixelMemoryDesc* m)
{
    // All three bit distances must be whole bytes, because address() divides their sum by 8. The
    // extent of the caller's memory is not part of the description checked here.
    return m && m->data && (m->depth == 8 || m->depth == 16) && m->rowBits % 8 == 0 && m->colBits % 8 == 0 &&
           m->bitOffset % 8 == 0;
}

uint8_t* address(const PixelMemoryDesc* m, int row, int column)
{
    // Summed in 64 bits: a row of 2,400,000 bits passes the 32-bit signed range before row 1000.
    const int64_t bits = int64_t(m->rowBits) * row + int64_t(m->colBits) * column + m->bitOffset;
    return static_cast<uint8_t*>(m->data) + bits / 8;
}

// Whole rows are copied a plane at a time when the caller's samples have the
// image's depth (no conversion) and lie forward along the row.
bool sameDepthRuns(const HostImage& image, const PixelMemoryDesc* m)
{
    // copySampleRun receives the step as an unsigned size, so a zero or negative step is left to
    // the loop that goes sample by sample.
    return m->depth == image.depth && m->colBits > 0;
}

// Samples above the full value (32768) are stored as the full value.
void clampRun16(uint8_t* p, size_t step, size_t count, uint16_t full)
{
    // The step is the distance between samples of one plane, so the planes interleaved with it
    // stay untouched.
    for (size_t x = 0; x < count; ++x, p += step) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        if (v > full) std::memcpy(p, &full, 2);
    }
}

// Empty rectangles pass, but inverted ones do not; the callers turn right minus left into an
// unsigned count, which would wrap if negative.
bool insidePlane(const HostImage& image, const VRect& r)
{
    return r.top >= 0 && r.left >= 0 && r.top <= r.bottom && r.left <= r.right && r.bottom <= image.height &&
           r.right <= image.width;
}

bool sameRect(const VRect& a, const VRect& b)
{
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// Reads one plane of a port into the caller's memory, whose origin stands for the top left corner
// of writeRect. Matching depths are copied in row runs, and other layouts are converted sample by
// sample.
OSErr readPixels(ChannelReadPort readPort, const PSScaling* scaling, const VRect* writeRect,
                 const PixelMemoryDesc* destination, VRect* wroteRect)
{
    Session* s = currentSession();
    const Port* p = port(readPort);
    if (!s || !p || !writeRect || !usableMemory(destination)) return kPIParamErr;
    // A scaling whose two rectangles agree is accepted and then ignored; writeRect alone decides
    // what is read.
    if (scaling && !sameRect(scaling->sourceRect, scaling->destinationRect)) {
        std::printf("host: readPixels refused: scaling is not supported\n");
        std::fflush(stdout);
        return kPIParamErr;
    }
    PlaneView view = planeOf(*s, *p);
    if (!insidePlane(*view.image, *writeRect)) return kPIParamErr;
    VRect half = *writeRect;
    if (s->options.shortReads) { // a host that fills less than asked, and says so
        // The whole rectangle was checked above; here an odd height rounds down, so rows 10 to 15
        // become 10 to 12. From here on writeRect points to the shortened copy, and wroteRect
        // reports it.
        half.bottom = half.top + (half.bottom - half.top) / 2;
        writeRect = &half;
    }
    if (sameDepthRuns(*view.image, destination)) {
        const int b = view.image->bytesPerSample();
        const size_t count = size_t(writeRect->right - writeRect->left);
        for (int y = writeRect->top; y < writeRect->bottom; ++y)
            copySampleRun(view.image->pixel(writeRect->left, y) + size_t(view.plane) * size_t(b),
                          view.image->pixelBytes(), address(destination, y - writeRect->top, 0),
                          size_t(destination->colBits / 8), count, b);
        if (wroteRect) *wroteRect = *writeRect;
        return kPINoErr;
    }
    for (int y = writeRect->top; y < writeRect->bottom; ++y) {
        for (int x = writeRect->left; x < writeRect->right; ++x) {
            // Equal depths also come here when the column step is not positive; the value then
            // passes through unchanged.
            const uint32_t v = convertDepth(view.image->sample(x, y, view.plane), view.image->depth, destination->depth);
            uint8_t* d = address(destination, y - writeRect->top, x - writeRect->left);
            if (destination->depth == 8) {
                *d = uint8_t(v);
            } else {
                const uint16_t w = uint16_t(v);
                std::memcpy(d, &w, 2);
            }
        }
    }
    if (wroteRect) *wroteRect = *writeRect;
    return kPINoErr;
}

// Writes one plane straight into the target, without the pending output buffer. Only composite
// ports qualify, which includes transparency but not the selection.
OSErr writeBasePixels(ChannelWritePort writePort, const VRect* writeRect, const PixelMemoryDesc* source)
{
    Session* s = currentSession();
    const Port* p = port(writePort);
    if (!s || !p || p->kind != Port::Composite || !writeRect || !usableMemory(source)) return kPIParamErr;
    PlaneView view = planeOf(*s, *p);
    if (!insidePlane(*view.image, *writeRect)) return kPIParamErr;
    if (sameDepthRuns(*view.image, source)) {
        const int b = view.image->bytesPerSample();
        const size_t count = size_t(writeRect->right - writeRect->left), step = view.image->pixelBytes();
        for (int y = writeRect->top; y < writeRect->bottom; ++y) {
            uint8_t* row = view.image->pixel(writeRect->left, y) + size_t(view.plane) * size_t(b);
            copySampleRun(address(source, y - writeRect->top, 0), size_t(source->colBits / 8), row, step, count, b);
            // The run copy takes 16-bit values as they are, so the limit is applied to the image
            // row afterwards. The slower path below limits each value before storing it.
            if (b == 2) clampRun16(row, step, count, uint16_t(view.image->maxValue()));
        }
        return kPINoErr;
    }
    for (int y = writeRect->top; y < writeRect->bottom; ++y) {
        for (int x = writeRect->left; x < writeRect->right; ++x) {
            const uint8_t* d = address(source, y - writeRect->top, x - writeRect->left);
            uint32_t v;
            if (source->depth == 8) {
                v = *d;
            } else {
                uint16_t w;
                std::memcpy(&w, d, 2);
                v = w;
            }
            // convertDepth leaves equal depths alone, so a 16-bit value above 32768 is limited
            // only by this minimum.
            view.image->setSample(x, y, view.plane,
                                  std::min(convertDepth(v, source->depth, view.image->depth), view.image->maxValue()));
        }
    }
    return kPINoErr;
}

// One port handle serves both directions, so the write port is checked and handed back as it is.
// Reads through it therefore return the pixels already written.
OSErr readPortForWritePort(ChannelReadPort* readPort, ChannelWritePort writePort)
{
    if (!readPort || !port(writePort)) return kPIParamErr;
    *readPort = writePort;
    return kPINoErr;
}

ChannelPortProcs portProcs = {kCurrentChannelPortProcsVersion, kCurrentChannelPortProcsCount, readPixels,
                              writeBasePixels, readPortForWritePort};

// Adds the plane to the first constant of the model, so those constants must be consecutive and in
// plane order.
int16 channelTypeOf(ColorModel model, int plane)
{
    switch (model) {
    case ColorModel::Gray: return kChannelTypeGray;
    case ColorModel::RGB: return int16(kChannelTypeRed + plane);
    case ColorModel::CMYK: return int16(kChannelTypeCyan + plane);
    }
    return kChannelTypeUnspecified;
}

}  // namespace

AdvanceStateProc advanceStateProc() { return advanceState; }
ChannelPortProcs* channelPortProcs() { return &portProcs; }

// Uses the request saved when the buffer was filled, because the plug-in may since have put its
// next rectangle into the record. Clearing the flag makes a second call do nothing.
void commitOut(Session& s)
{
    if (!s.outPending) return;
    scatter(s.target, s.pendingOut, s.outBuffer);
    s.outPending = false;
}

// Finishes the previous step and sets up the next: earlier output is stored, the requests are
// checked, and the buffers and record fields are filled for each one that is not empty.
bool fillRequested(Session& s, std::string* error)
{
    FilterRecord& r = s.record;
    // Must come before the output buffer is gathered again, or the plug-in's last results would be
    // overwritten. It also happens when the new request is then refused.
    commitOut(s);
    // An empty or refused request thus leaves null pointers and zero steps rather than those of
    // the previous call.
    r.inData = r.outData = r.maskData = nullptr;
    r.inRowBytes = r.outRowBytes = r.maskRowBytes = 0;
    r.inColumnBytes = r.inPlaneBytes = r.outColumnBytes = r.outPlaneBytes = 0;

    const PlaneRequest in = inRequest(s), out = outRequest(s), mask = maskRequest(s);
    // All three requests are checked before any buffer is filled, so a refusal does not leave the
    // record half set up.
    if (!in.empty() && !inside(s.source, in)) {
        *error = describe("input rectangle", in) + " lies outside the document";
        return false;
    }
    if (!out.empty() && !inside(s.target, out)) {
        *error = describe("output rectangle", out) + " lies outside the document";
        return false;
    }
    // Without a mask the rectangle is ignored, and maskData stays null.
    if (!mask.empty() && s.haveMask && !inside(s.mask, mask)) {
        *error = describe("mask rectangle", mask) + " lies outside the document";
        return false;
    }
    // Used for the output steps as well, so source and target must have the same depth.
    const int bps = s.source.bytesPerSample();
    if (!in.empty()) {
        gather(s.source, in, s.inBuffer, r.inRowBytes);
        r.inData = s.inBuffer.data();
        // For planes 0-2 at 16 bits the column step is 6 and the plane step 2.
        r.inColumnBytes = (in.hi - in.lo + 1) * bps;
        r.inPlaneBytes = bps;
    }
    if (!out.empty()) {
        // Filled from the target's present samples, so whatever the plug-in leaves alone is
        // written back unchanged.
        gather(s.target, out, s.outBuffer, r.outRowBytes);
        r.outData = s.outBuffer.data();
        r.outColumnBytes = (out.hi - out.lo + 1) * bps;
        r.outPlaneBytes = bps;
        s.pendingOut = out;
        s.outPending = true;
    }
    if (!mask.empty() && s.haveMask) {
        gather(s.mask, mask, s.maskBuffer, r.maskRowBytes);
        r.maskData = s.maskBuffer.data();
    }
    return true;
}

// A mask rectangle counts even when the session has no mask.
bool anyRequest(const Session& s)
{
    return !inRequest(s).empty() || !outRequest(s).empty() || !maskRequest(s).empty();
}

// Rebuilds the ports and channel descriptors from the source's layout. The session owns both, and
// the document info holds plain pointers to them, so a rebuild ends the life of all earlier ones.
// The record's image mode and resolutions must be set beforehand, as they are copied from there.
void buildDocumentInfo(Session& s)
{
    const HostImage& image = s.source;
    s.channelDescs.clear();
    s.ports.clear();
    auto makeChannel = [&](Port::Kind kind, int plane, int16 type, const char* name, int depth) {
        auto p = std::make_unique<Port>();
        p->kind = kind;
        p->plane = plane;
        auto d = std::make_unique<ReadChannelDesc>();
        *d = ReadChannelDesc{};
        d->minVersion = 0;
        d->maxVersion = 1;
        // The handle is the port's own address, which port() later looks for. Each port is
        // allocated separately, so the address holds while the vector grows.
        d->port = reinterpret_cast<PIChannelPort>(p.get());
        // The selection gets no write port, in keeping with writeBasePixels, which refuses it.
        d->writePort = kind == Port::Composite ? d->port : nullptr;
        d->bounds = VRect{0, 0, image.height, image.width};
        d->depth = depth;
        d->tileSize = VPoint{kHostTileSide, kHostTileSide};
        d->tileOrigin = VPoint{0, 0};
        d->target = 1;
        d->shown = 1;
        d->channelType = type;
        d->name = name;
        ReadChannelDesc* raw = d.get();
        s.ports.push_back(std::move(p));
        s.channelDescs.push_back(std::move(d));
        return raw;
    };
    static const char* const names[3][4] = {
        {"Gray", "", "", ""}, {"Red", "Green", "Blue", ""}, {"Cyan", "Magenta", "Yellow", "Black"}};
    const int modelIndex = image.model == ColorModel::Gray ? 0 : image.model == ColorModel::RGB ? 1 : 2;

    ReadImageDocumentDesc& doc = s.documentInfo;
    doc = ReadImageDocumentDesc{};
    doc.minVersion = 0;
    doc.maxVersion = 2;
    doc.imageMode = s.record.imageMode;
    doc.depth = image.depth;
    doc.bounds = VRect{0, 0, image.height, image.width};
    doc.hResolution = s.record.imageHRes;
    doc.vResolution = s.record.imageVRes;
    ReadChannelDesc* previous = nullptr;
    // Chains the colour channels in plane order through their next pointers, with the first one as
    // the head.
    for (int p = 0; p < image.colorPlanes(); ++p) {
        ReadChannelDesc* d = makeChannel(Port::Composite, p, channelTypeOf(image.model, p), names[modelIndex][p],
                                         image.depth);
        if (previous) previous->next = d;
        else doc.targetCompositeChannels = d;
        previous = d;
    }
    // Transparency stays out of the chain. Its plane follows the colours, so in an RGB image it is
    // plane 3.
    if (image.alpha)
        doc.targetTransparency =
            makeChannel(Port::Composite, image.colorPlanes(), kChannelTypeTransparency, "Transparency", image.depth);
    // Announced as 8 bits whatever the document's depth.
    if (s.haveMask) doc.selection = makeChannel(Port::Selection, 0, kChannelTypeSelection, "Selection", 8);
}

}  // namespace host
