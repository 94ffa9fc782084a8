#include "plugin/RectRequests.h"

#include "RPC/RpcCodes.h"
#include "RPC/RpcLog.h"
#include "RPC/RpcMasterBroker.h"
#include "RPC/ServiceMsgs.h"
#include "plugin/Interleave.h"
#include "plugin/ProcessSelector.h"
#include "plugin/ThunkState.h"
#include "platform/HugePages.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace Vorla::Thunk {

namespace {

RpcMasterBroker& broker() { return RpcMasterBroker::instance(); }

[[noreturn]] void fail(int line) { failRequest(__FILE__, line); }

struct Geometry {
    VPoint floatCoord, wholeSize, imageSize;
};

Geometry geometryOf(const FilterRecord& fr)
{
    if (const BigDocumentStruct* big = fr.bigDocumentData)
        return {big->floatCoord32, big->wholeSize32, big->imageSize32};
    return {{fr.floatCoord.v, fr.floatCoord.h}, {fr.wholeSize.v, fr.wholeSize.h}, {fr.imageSize.v, fr.imageSize.h}};
}

void clearRects(FilterRecord& fr)
{
    fr.inRect = fr.outRect = fr.maskRect = PIRect{};
    if (BigDocumentStruct* big = fr.bigDocumentData)
        big->inRect32 = big->outRect32 = big->maskRect32 = VRect{};
}

PIRect narrow(const VRect& r) { return {int16_t(r.top), int16_t(r.left), int16_t(r.bottom), int16_t(r.right)}; }

// The host's channel of plane p, or none.
const ReadChannelDesc* channelFor(const FilterRecord& fr, int rectNumber, int p, int n, bool reading)
{
    const ReadImageDocumentDesc* doc = fr.documentInfo;
    if (!doc)
        return nullptr;
    if (rectNumber == RPC_MaskRect)
        return doc->selection;
    if (p < n) {
        const ReadChannelDesc* c = doc->targetCompositeChannels;
        for (int i = 0; c && i < p; ++i)
            c = c->next;
        return c;
    }
    bool transparency = reading ? fr.inTransparencyMask != 0 : fr.outTransparencyMask != 0;
    return p == n && transparency ? doc->targetTransparency : nullptr;
}

// A request is used with the host only when its rectangle lies inside the
// image and its planes inside the host's planes: anything else would make the
// host read or write outside its buffers.
void requireInside(const FilterRecord& fr, const VRect& r, const RectDataMsg& req, const char* text)
{
    Geometry g = geometryOf(fr);
    bool mask = req.rectNumber == RPC_MaskRect;
    bool planesOk = mask ? (req.firstPlane == 0 && req.lastPlane == 0)
                         : (req.firstPlane >= 0 && req.firstPlane <= req.lastPlane && req.lastPlane < fr.planes);
    bool rectOk = r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= g.imageSize.h &&
                  r.bottom <= g.imageSize.v;
    if (!planesOk || !rectOk) {
        log_error("Bad rectangle request\n%s", text);
        fail(__LINE__);
    }
}

struct Layout {
    int b, n, planes;
    uint32_t rowBytes, rows;
};

Layout layoutOf(const FilterRecord& fr, const RectDataMsg& req)
{
    Layout l;
    l.b = bytesPerSample(fr.depth, fr.imageMode, req.rectNumber == RPC_MaskRect);
    l.n = colourPlanes(fr.imageMode);
    l.planes = req.lastPlane - req.firstPlane + 1;
    l.rowBytes = uint32_t(int64_t(l.b) * (int64_t(req.x1) - req.x0) * l.planes);
    l.rows = uint32_t(int64_t(req.y1) - req.y0);
    if (l.b <= 0) { // a depth field below -7: no sample size to work with
        log_error("Bad rectangle request\nbytes per sample %d\n", l.b);
        fail(__LINE__);
    }
    return l;
}

// The pixels of the channel-port writes of one entry call, and of reads
// whose rows do not fit a block of the channel (reads otherwise go straight
// into the channel). Not zero-filled: every byte is read from the host or
// received from the child before it is sent or written (a read that covers
// less than the rectangle is redone over zeros). The buffer is kept at the
// largest request's size until the entry call returns (releaseRectBuffer):
// a child that reads the image again and again would otherwise fault in
// fresh memory for every request, which costs more than the host's copy
// itself. It is mapped on its own,
// 2 MB aligned and offered as huge pages: the host's first pass over a
// whole image's buffer would otherwise fault in thousands of small pages
// (about 200 ms for 72 MB here, against 50 ms in huge pages).
class PixelBuffer {
public:
    ~PixelBuffer() { release(); }

    unsigned char* take(size_t bytes)
    {
        if (!m_data || bytes > m_capacity) {
            release();
            map(bytes);
        }
        return m_data;
    }
    unsigned char* data() const { return m_data; }
    void release()
    {
        Vorla::Platform::unmapPages(m_data, m_capacity);
        m_data = nullptr;
        m_capacity = 0;
    }

private:
    void map(size_t bytes)
    {
        m_data = static_cast<unsigned char*>(Vorla::Platform::mapHugePages(bytes));
        if (!m_data)
            throw std::bad_alloc();
        m_capacity = bytes;
    }

    unsigned char* m_data = nullptr;
    size_t m_capacity = 0;
};

PixelBuffer& pixelBuffer()
{
    static PixelBuffer buffer;
    return buffer;
}

// Where the host writes a read: plane j's sample at (row, column) lies at
// base + j * planeStride + row * rowBytes + column * colBytes.
struct PlaneMemory {
    unsigned char* base;
    size_t planeStride;
    uint32_t rowBytes, colBytes;
    size_t bytes; // the whole area, to clear
};

// The request's planes interleaved, rows l.rowBytes apart: as the child
// takes them.
PlaneMemory interleavedMemory(unsigned char* pixels, const Layout& l, uint32_t rows)
{
    return {pixels, size_t(l.b), l.rowBytes, uint32_t(l.planes * l.b), size_t(l.rowBytes) * rows};
}

PixelMemoryDesc memoryFor(const PlaneMemory& m, const Layout& l, int j)
{
    PixelMemoryDesc pm{};
    pm.data = m.base + size_t(j) * m.planeStride;
    pm.rowBits = int32_t(m.rowBytes * 8);
    pm.colBits = int32_t(m.colBytes * 8);
    pm.bitOffset = 0;
    pm.depth = l.b * 8;
    return pm;
}

// Reads area from the host's channel ports into m. False when the host
// filled less than the area of some plane.
bool readPlanes(const FilterRecord& fr, const RectDataMsg& req, const Layout& l, const VRect& area,
                const PlaneMemory& m)
{
    bool whole = true;
    for (int p = req.firstPlane; p <= req.lastPlane; ++p) {
        const ReadChannelDesc* channel = channelFor(fr, req.rectNumber, p, l.n, true);
        if (!channel) {
            log_error("Vorla::Thunk::processSelector() : S2M_GetRectData failed (rNum: %d, plane: %d)\n",
                      req.rectNumber, p);
            fail(__LINE__);
        }
        PSScaling scaling{area, area};
        VRect asked = area, wrote{};
        PixelMemoryDesc pm = memoryFor(m, l, p - req.firstPlane);
        OSErr err = fr.channelPortProcs->readPixelsProc(channel->port, &scaling, &asked, &pm, &wrote);
        if (err != 0) {
            log_error("Vorla::Thunk::processSelector() : S2M_GetRectData failed (readPixelProc return %d)\n", err);
            fail(__LINE__);
        }
        whole = whole && wrote.top == area.top && wrote.left == area.left && wrote.bottom == area.bottom &&
                wrote.right == area.right;
    }
    return whole;
}

// As readPlanes; where the host fills less than the area, the read is
// done again over zeros, so that what it leaves out is sent as zeros.
void readRect(const FilterRecord& fr, const RectDataMsg& req, const Layout& l, const VRect& area,
              const PlaneMemory& m)
{
    if (readPlanes(fr, req, l, area, m))
        return;
    std::memset(m.base, 0, m.bytes);
    readPlanes(fr, req, l, area, m);
}

// The rows a read into the channel takes from the host at a time: a plane
// after another into a small staging buffer that stays in the processor's
// cache, then interleaved into the channel. Hosts keep planes apart, and
// their copies run far faster along a plane than scattered into pixels.
constexpr size_t kStagingBytes = size_t(256) << 10;

std::vector<unsigned char>& stagingBuffer()
{
    static std::vector<unsigned char> buffer;
    return buffer;
}

// Reads area into out, interleaved as the child takes it (rows l.rowBytes
// apart).
void readIntoChannel(const FilterRecord& fr, const RectDataMsg& req, const Layout& l, const VRect& area,
                     unsigned char* out)
{
    const size_t planeRow = size_t(area.right - area.left) * size_t(l.b);
    const int32_t chunkRows = int32_t(std::max<size_t>(1, kStagingBytes / (planeRow * size_t(l.planes))));
    std::vector<unsigned char>& staging = stagingBuffer();
    for (int32_t top = area.top; top < area.bottom; top += chunkRows) {
        const int32_t rows = std::min(chunkRows, area.bottom - top);
        const size_t planeBytes = planeRow * size_t(rows);
        if (staging.size() < planeBytes * size_t(l.planes))
            staging.resize(planeBytes * size_t(l.planes));
        const PlaneMemory planar{staging.data(), planeBytes, uint32_t(planeRow), uint32_t(l.b),
                                 planeBytes * size_t(l.planes)};
        readRect(fr, req, l, VRect{top, area.left, top + rows, area.right}, planar);
        const unsigned char* planes[64];
        if (l.planes <= 64) {
            for (int k = 0; k < l.planes; ++k)
                planes[k] = staging.data() + size_t(k) * planeBytes;
            interleavePlanes(out + size_t(top - area.top) * l.rowBytes, planes, l.planes, l.b,
                             size_t(area.right - area.left) * size_t(rows));
        } else {
            readRect(fr, req, l, VRect{top, area.left, top + rows, area.right},
                     interleavedMemory(out + size_t(top - area.top) * l.rowBytes, l, uint32_t(rows)));
        }
    }
}

FilterRecord& requireRecord()
{
    ThunkState& st = thunkState();
    if (!st.record || st.aboutCall) {
        log_error("Vorla::Thunk::processSelector() : no data to send");
        fail(__LINE__);
    }
    return *st.record;
}

void requireAdvanceState(const FilterRecord& fr)
{
    if (!fr.advanceState) {
        log_error("Host doesn't support advanceState() callback");
        fail(__LINE__);
    }
}

void getRectData()
{
    RectDataMsg req;
    broker().load_message(&req);
    FilterRecord& fr = requireRecord();
    Geometry g = geometryOf(fr);
    char text[512];
    std::snprintf(text, sizeof text,
                  "S2M_GetRectData (%s) [rNum=%d] [%d,%d,%d,%d] [%d:%d] : (%d,%d) [%d,%d] [%d,%d]\n",
                  fr.bigDocumentData ? "bigData" : "smallData", req.rectNumber, req.x0, req.y0, req.x1, req.y1,
                  req.firstPlane, req.lastPlane, g.floatCoord.h, g.floatCoord.v, g.wholeSize.h, g.wholeSize.v,
                  g.imageSize.h, g.imageSize.v);
    log_trace("%s", text);
    if (req.y1 < req.y0 || req.x1 < req.x0) {
        log_error("Bad rectangle request\n%s", text);
        fail(__LINE__);
    }
    Layout l = layoutOf(fr, req);
    VRect rect{req.y0, req.x0, req.y1, req.x1};

    if (thunkState().channelPortMode == 2) {
        requireInside(fr, rect, req, text);
        bool sent;
        if (l.rowBytes <= RpcMsgPad::MaxDataSize) {
            // Whole rows per block, which the host reads straight into the
            // channel: no copy of the image on this side.
            const uint32_t rowsPerBlock = RpcMsgPad::MaxDataSize / l.rowBytes;
            sent = broker().send_data_stream(
                uint64_t(l.rowBytes) * l.rows, rowsPerBlock * l.rowBytes,
                [&](unsigned char* out, uint64_t offset, uint32_t length) {
                    const int32_t top = rect.top + int32_t(offset / l.rowBytes);
                    readIntoChannel(fr, req, l, VRect{top, rect.left, top + int32_t(length / l.rowBytes), rect.right},
                                    out);
                });
        } else {
            PixelBuffer& buffer = pixelBuffer();
            buffer.take(size_t(l.rowBytes) * l.rows);
            readRect(fr, req, l, rect, interleavedMemory(buffer.data(), l, l.rows));
            sent = broker().send_data_block_rows(buffer.data(), l.rowBytes, l.rows, l.rowBytes);
        }
        if (!sent) {
            log_error("Vorla::Thunk::processSelector(): Error sending data block");
            fail(__LINE__);
        }
        return;
    }

    if (req.rectNumber > RPC_MaskRect) {
        log_error("Vorla::Thunk::processSelector(): Unexpected rect number %d", req.rectNumber);
        fail(__LINE__);
    }
    clearRects(fr);
    // Reads move only by a negative offset of the floating selection.
    if (g.floatCoord.h < 0) {
        rect.left -= g.floatCoord.h;
        rect.right -= g.floatCoord.h;
    }
    if (g.floatCoord.v < 0) {
        rect.top -= g.floatCoord.v;
        rect.bottom -= g.floatCoord.v;
    }
    requireInside(fr, rect, req, text);
    requireAdvanceState(fr);
    BigDocumentStruct* big = fr.bigDocumentData;
    switch (req.rectNumber) {
    case RPC_InRect:
        fr.inRect = narrow(rect);
        if (big)
            big->inRect32 = rect;
        fr.inLoPlane = req.firstPlane;
        fr.inHiPlane = req.lastPlane;
        break;
    case RPC_OutRect:
        fr.outRect = narrow(rect);
        if (big)
            big->outRect32 = rect;
        fr.outLoPlane = req.firstPlane;
        fr.outHiPlane = req.lastPlane;
        break;
    default:
        fr.maskRect = narrow(rect);
        if (big)
            big->maskRect32 = rect;
        break;
    }
    OSErr err = fr.advanceState();
    clearRects(fr);
    if (err != 0) {
        log_error("Vorla::Thunk::processSelector() : S2M_GetRectData failed (advanceState return %d)\n", err);
        fail(__LINE__);
    }
    void* data = req.rectNumber == RPC_InRect ? fr.inData : req.rectNumber == RPC_OutRect ? fr.outData : fr.maskData;
    int32_t stride = req.rectNumber == RPC_InRect ? fr.inRowBytes : req.rectNumber == RPC_OutRect ? fr.outRowBytes : fr.maskRowBytes;
    if (!data || stride < 0) {
        log_error("Vorla::Thunk::processSelector() : no data to send");
        fail(__LINE__);
    }
    if (!broker().send_data_block_rows(data, l.rowBytes, l.rows, uint32_t(stride))) {
        log_error("Vorla::Thunk::processSelector(): Error sending data block");
        fail(__LINE__);
    }
}

void setRectData()
{
    RectDataMsg req;
    broker().load_message(&req);
    FilterRecord& fr = requireRecord();
    log_trace("S2M_SetRectData [rNum=%d] [%d,%d,%d,%d] [%d:%d]\n", req.rectNumber, req.x0, req.y0, req.x1, req.y1,
              req.firstPlane, req.lastPlane);
    if (req.rectNumber != RPC_OutRect) {
        log_error("S2M_SetRectData: unexpected rect # %d", req.rectNumber);
        fail(__LINE__);
    }
    char text[256];
    std::snprintf(text, sizeof text, "S2M_SetRectData [rNum=%d] [%d,%d,%d,%d] [%d:%d]\n", req.rectNumber, req.x0,
                  req.y0, req.x1, req.y1, req.firstPlane, req.lastPlane);
    if (req.y1 < req.y0 || req.x1 < req.x0) {
        log_error("Bad rectangle request\n%s", text);
        fail(__LINE__);
    }
    Layout l = layoutOf(fr, req);
    VRect rect{req.y0, req.x0, req.y1, req.x1};

    if (thunkState().channelPortMode == 2) {
        requireInside(fr, rect, req, text);
        PixelBuffer& buffer = pixelBuffer();
        buffer.take(size_t(l.rowBytes) * l.rows);
        broker().send_message(M2S_ClearToSend, nullptr, 0);
        if (!broker().receive_data_block_rows(buffer.data(), l.rowBytes, l.rows, l.rowBytes)) {
            log_error("Vorla::Thunk::processSelector() : S2M_SetRectData/receive_data_block failed\n");
            fail(__LINE__);
        }
        for (int p = req.firstPlane; p <= req.lastPlane; ++p) {
            const ReadChannelDesc* channel = channelFor(fr, 1, p, l.n, false);
            if (!channel) {
                log_error("Vorla::Thunk::processSelector() : S2M_SetRectData failed (rNum: %d, plane: %d)\n", 1, p);
                fail(__LINE__);
            }
            PixelMemoryDesc pm = memoryFor(interleavedMemory(buffer.data(), l, l.rows), l, p - req.firstPlane);
            OSErr err = fr.channelPortProcs->writeBasePixelsProc(channel->writePort, &rect, &pm);
            if (err != 0) {
                log_error("Vorla::Thunk::processSelector() : S2M_SetRectData failed (writeBasePixels return %d)\n",
                          err);
                fail(__LINE__);
            }
        }
        broker().send_message(M2S_Void, nullptr, 0);
        return;
    }

    // Writes move by the floating selection's offset, whatever its sign.
    Geometry g = geometryOf(fr);
    rect.left -= g.floatCoord.h;
    rect.right -= g.floatCoord.h;
    rect.top -= g.floatCoord.v;
    rect.bottom -= g.floatCoord.v;
    requireInside(fr, rect, req, text);
    requireAdvanceState(fr);
    BigDocumentStruct* big = fr.bigDocumentData;
    if (big) {
        fr.outRect = PIRect{};
        big->inRect32 = big->maskRect32 = VRect{};
        big->outRect32 = rect;
    }
    fr.outRect = narrow(rect);
    fr.inRect = fr.maskRect = PIRect{};
    fr.outLoPlane = req.firstPlane;
    fr.outHiPlane = req.lastPlane;
    OSErr err = fr.advanceState();
    if (big)
        big->outRect32 = VRect{};
    fr.outRect = PIRect{};
    if (err != 0) {
        log_error("Vorla::Thunk::processSelector() : S2M_SetRectData failed (advanceState return %d), %s\n", err,
                  big ? "bigDocumentData present" : "no bigDocumentData");
        fail(__LINE__);
    }
    if (!fr.outData || fr.outRowBytes < 0) {
        log_error("Vorla::Thunk::processSelector() : no data to send");
        fail(__LINE__);
    }
    broker().send_message(M2S_ClearToSend, nullptr, 0);
    if (!broker().receive_data_block_rows(fr.outData, l.rowBytes, l.rows, uint32_t(fr.outRowBytes))) {
        log_error("Vorla::Thunk::processSelector() : S2M_SetRectData/receive_data_block failed\n");
        fail(__LINE__);
    }
    broker().send_message(M2S_Void, nullptr, 0);
}

} // namespace

int bytesPerSample(int32_t depth, int16_t imageMode, bool mask)
{
    if (mask)
        return 1;
    if (depth < -7 || depth > 7)
        return depth / 8;
    if (int bytes = imageModeSampleBytes(imageMode))
        return bytes;
    log_trace("*** Unknown bytes_per_channel: imageMode = %d ***\n", imageMode);
    return 1;
}

int colourPlanes(int16_t imageMode) { return imageModeColourPlanes(imageMode); }

void releaseRectBuffer()
{
    pixelBuffer().release();
    std::vector<unsigned char>().swap(stagingBuffer());
}

void registerRectRequests()
{
    registerRequestHandler(S2M_GetRectData, &getRectData);
    registerRequestHandler(S2M_SetRectData, &setRectData);
}

} // namespace Vorla::Thunk
