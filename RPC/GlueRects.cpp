/*
 * Keeps the pixels a filter works on in three process-wide holders and trades them with the host
 * through the slave broker. A call to glueAdvanceState first lets saveOutRectData send output the
 * filter has moved on from, then has fixPointers load the mask, out and in rectangles and aim the
 * record's data pointers into the holders. The host is asked only when a holder lacks the wanted
 * area or planes, and such a request is enlarged so that neighbouring ones can be met locally.
 * Saving must come before loading, because a load reuses the out holder's buffer.
 */
#include "RPC/GlueRects.h"

#include "RPC/GlueAPI.h"
#include "RPC/RpcCodes.h"
#include "RPC/RpcLog.h"
#include "RPC/RpcSlaveBroker.h"
#include "RPC/ServiceMsgs.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

// Indexed by the RPC_ rectangle numbers without a range check. The record's inData, outData and
// maskData point straight into these buffers, so a resize in setRect can leave them stale until
// point() runs again.
RectHolder holders[3];

// The holder must already describe the transfer: its rectangle may be larger than the one the
// filter asked for. Planes are narrowed to a signed byte, so they have to stay below 128.
RectDataMsg request(const RectHolder& h, int number)
{
    RectDataMsg m;
    m.x0 = h.rect.left;
    m.y0 = h.rect.top;
    m.y1 = h.rect.bottom;
    m.x1 = h.rect.right;
    m.firstPlane = static_cast<int8_t>(h.lo);
    m.lastPlane = static_cast<int8_t>(h.hi);
    m.rectNumber = static_cast<uint8_t>(number);
    return m;
}

GlueRect fromShort(const PIRect& r) { return {r.left, r.top, r.right, r.bottom}; }
GlueRect fromLong(const VRect& r) { return {r.left, r.top, r.right, r.bottom}; }
bool allZero(const VRect& r) { return r.top == 0 && r.left == 0 && r.bottom == 0 && r.right == 0; }

// The record's request: the 32-bit rectangle of a big document when it is set.
GlueRect requested(const PIRect& small, const VRect* big)
{
    // Only four zero edges count as unset. A 32-bit rectangle with just one edge set is still
    // taken, and is then treated as empty.
    return big && !allZero(*big) ? fromLong(*big) : fromShort(small);
}

// The factors are widened to 64 bits so that setRect can compare the true product with its limit.
// For example, 100 by 50 pixels with planes 0 to 2 and two-byte samples give 100 * 50 * 3 * 2 =
// 30000.
uint64_t byteCount(const RectHolder& h)
{
    if (h.rect.empty() || h.hi < h.lo)
        return 0;
    return uint64_t(h.rect.right - h.rect.left) * uint64_t(h.rect.bottom - h.rect.top) * uint64_t(h.hi - h.lo + 1) *
           uint64_t(h.sampleSize());
}

// A fetched rectangle grows in steps of the program's tile side, so that
// its edges meet the tiles it is stored into.
constexpr int64_t kFetchStep = 64;
// The mask relies on the step being a power of two: 65 + 63 = 128 stays 128, while 64 + 63 = 127
// drops to 64. The sum is made in 64 bits so that it cannot overflow.
int32_t roundUpToStep(int32_t v) { return int32_t((int64_t(v) + kFetchStep - 1) & ~(kFetchStep - 1)); }
// Rounds towards minus infinity: 100 gives 64 and -1 gives -64.
int32_t roundDownToStep(int32_t v) { return int32_t(int64_t(v) & ~(kFetchStep - 1)); }

} // namespace

int32_t RectHolder::sampleSize() const
{
    return elementSize ? elementSize : imageModeSampleBytes(Vorla::Glue::filterRecord()->imageMode);
}

void RectHolder::setRect(RectHolder& h, const GlueRect& rect, int32_t lo, int32_t hi, int32_t elementSize)
{
    h.rect = rect;
    h.lo = lo;
    h.hi = hi;
    h.elementSize = elementSize;
    // byteCount reads the fields just set, so they come first. A size of 0 empties the buffer,
    // which the load and save code takes to mean that there is nothing to transfer.
    uint64_t size = byteCount(h);
    SLAVE_ASSERT(size <= std::numeric_limits<unsigned>::max(), "RectHolder::setRect",
                 "buf_.size() <= std::numeric_limits<unsigned>::max()");
    h.buf.resize(size, 0);
    log_trace("RectHolder::setRect() done\n    rect_ = (%d,%d,%d,%d) %d:%d [%d]\n", rect.left, rect.top, rect.right,
              rect.bottom, lo, hi, int(h.buf.size()));
}

namespace Vorla::Glue {

RectHolder& rectHolder(int number) { return holders[number]; }

// Grows a request to the right and downwards only, first in width, then in height, within the
// broker's block limit. Take a limit of 1000000 bytes, one byte per pixel and bounds of 2000 by
// 2000: a request from 0,0 to 100,100 is aligned to 128 by 128, 1000000 / 128 allows 7812 columns,
// cut to 2000, and 1000000 / 2000 allows 500 rows, rounded down to 448. The fetch then runs from
// 0,0 to 2000,448.
GlueRect expandedRect(const GlueRect& req, int32_t lo, int32_t hi)
{
    const FilterRecord* r = filterRecord();
    const BigDocumentStruct* big = r->bigDocumentData;
    int32_t wsH, wsV, isH, isV, fcH, fcV;
    GlueRect filter;
    if (big) {
        wsH = big->wholeSize32.h, wsV = big->wholeSize32.v, isH = big->imageSize32.h, isV = big->imageSize32.v;
        fcH = big->floatCoord32.h, fcV = big->floatCoord32.v;
        filter = allZero(big->filterRect32) ? fromShort(r->filterRect) : fromLong(big->filterRect32);
    } else {
        wsH = r->wholeSize.h, wsV = r->wholeSize.v, isH = r->imageSize.h, isV = r->imageSize.v;
        fcH = r->floatCoord.h, fcV = r->floatCoord.v;
        filter = fromShort(r->filterRect);
    }
    // A negative floating coordinate shifts the bounds: with -10 and a whole width of 200 they run
    // from 10 to 210. Positive coordinates count as 0.
    GlueRect bounds;
    if (wsH != 0 || wsV != 0)
        bounds = {-std::min(fcH, 0), -std::min(fcV, 0), wsH - std::min(fcH, 0), wsV - std::min(fcV, 0)};
    else if (isH != 0 || isV != 0)
        bounds = {0, 0, isH, isV};
    else
        bounds = filter;
    if (!bounds.contains(req))
        return req;

    // The divisions below need non-zero divisors. A zero pixel size is turned away here, and
    // loadRectData has already dealt with empty rectangles.
    const uint64_t pixel = uint64_t(imageModeSampleBytes(r->imageMode)) * uint64_t(std::max(hi - lo + 1, 0));
    const uint64_t limit = RpcSlaveBroker::max_data_size();
    if (pixel == 0)
        return req;
    const int32_t alignedRight = std::min(roundUpToStep(req.right), bounds.right);
    const int32_t alignedBottom = std::min(roundUpToStep(req.bottom), bounds.bottom);
    const uint64_t alignedHeight = uint64_t(alignedBottom - req.top);
    if (uint64_t(alignedRight - req.left) * alignedHeight * pixel >= limit)
        return req;

    // The aligned area was just found to be below the limit, so this quotient is at least the
    // aligned width and the right edge cannot fall short of the request.
    const uint64_t columns = limit / (alignedHeight * pixel);
    int32_t right;
    if (int64_t(req.left) + int64_t(columns) >= bounds.right) {
        right = bounds.right;
    } else {
        right = req.left + int32_t(columns);
        int32_t rounded = roundDownToStep(right);
        if (rounded >= req.right)
            right = rounded;
    }
    const uint64_t rows = limit / (uint64_t(right - req.left) * pixel);
    int32_t bottom = alignedBottom;
    if (rows > alignedHeight) {
        if (int64_t(req.top) + int64_t(rows) >= bounds.bottom) {
            bottom = bounds.bottom;
        } else {
            int32_t rounded = roundDownToStep(req.top + int32_t(rows));
            if (rounded >= req.bottom)
                bottom = rounded;
        }
    }
    GlueRect fetched{req.left, req.top, right, bottom};
    if (!fetched.contains(req)) {
        log_trace(" checkLoadRectData : logic error\n");
        return req;
    }
    log_trace("checkLoadRectData: expand rect from [%d,%d:%d,%d] to [%d,%d:%d,%d]\n", req.left, req.top, req.right,
              req.bottom, fetched.left, fetched.top, fetched.right, fetched.bottom);
    return fetched;
}

bool loadRectData(int number, const GlueRect& rect, int32_t lo, int32_t hi)
{
    if (rect.empty())
        return true;
    RectHolder& h = holders[number];
    if (h.haveData(rect, lo, hi))
        return true;
    RectHolder::setRect(h, expandedRect(rect, lo, hi), lo, hi, number == RPC_MaskRect ? 1 : 0);
    log_trace("Vorla::Glue::loadRectData( %d ) : [%d,%d,%d,%d] [%d:%d]\n", number, h.rect.left, h.rect.top,
              h.rect.right, h.rect.bottom, lo, hi);
    // Nothing to transfer (no planes, or a mode without a sample size): no request.
    if (h.buf.empty())
        return false;
    // The message and the number of bytes to receive both come from the holder, which is why
    // setRect had to run first.
    RectDataMsg m = request(h, number);
    RpcSlaveBroker::send_msg(S2M_GetRectData, &m);
    SLAVE_ASSERT(RpcSlaveBroker::message_code() == M2S_DataStream, "loadRectData", "message_code() == M2S_DataStream");
    if (!RpcSlaveBroker::receive_data_block(h.buf.data(), h.buf.size()))
        return false;
    // Swapping once on arrival lets the filter read native samples, and later hits in haveData
    // need no further swap.
    fixBuffer(h);
    return true;
}

bool saveOutRectData(bool force)
{
    const FilterRecord* r = filterRecord();
    const BigDocumentStruct* big = r->bigDocumentData;
    GlueRect want = requested(r->outRect, big ? &big->outRect32 : nullptr);
    RectHolder& h = holders[RPC_OutRect];
    if (h.rect.empty())
        return true;
    // While the wanted area still lies in the holder, the filter may go on writing there, so the
    // send is put off. With 0,0 to 128,128 held, a move to 64,0 to 128,64 sends nothing, but a
    // move to 128,0 to 256,128 does.
    if (!force && (want == h.rect || want.empty() || h.haveData(want, r->outLoPlane, r->outHiPlane)))
        return true;
    log_trace("Vorla::Glue::saveOutRectData() : [%d,%d,%d,%d] [%d:%d]\n", h.rect.left, h.rect.top, h.rect.right,
              h.rect.bottom, h.lo, h.hi);
    // An out holder without bytes cannot be sent.
    if (h.buf.empty()) {
        log_trace("Vorla::Glue::saveOutRectData() : nothing to send\n");
        return false;
    }
    RectDataMsg m = request(h, RPC_OutRect);
    RpcSlaveBroker::send_msg(S2M_SetRectData, &m);
    SLAVE_ASSERT(RpcSlaveBroker::message_code() == M2S_ClearToSend, "saveOutRectData",
                 "message_code() == M2S_ClearToSend");
    // The swap happens in place. After a successful send the holder is emptied, so the swapped
    // bytes are not handed to the filter again.
    fixBuffer(h);
    if (!RpcSlaveBroker::send_data_block(h.buf.data(), h.buf.size())) {
        log_error("Vorla::Glue::saveOutRectData() : send_data_block() failed\n");
        return false;
    }
    SLAVE_ASSERT(RpcSlaveBroker::message_code() == M2S_Void, "saveOutRectData", "message_code() == M2S_Void");
    // An empty rectangle makes the next save return at once and the next non-empty out request
    // fetch afresh.
    RectHolder::setRect(h, GlueRect{}, 0, 0, 0);
    return true;
}

} // namespace Vorla::Glue

using namespace Vorla::Glue;

namespace {

// Points one of the record's buffers at its holder's pixels.
void point(int number, const GlueRect& want, int32_t lo, void*& data, int32& rowBytes, int32* columnBytes,
           int32* planeBytes)
{
    if (want.empty()) {
        data = nullptr;
        rowBytes = 0;
        if (columnBytes)
            *columnBytes = 0;
        if (planeBytes)
            *planeBytes = 0;
        return;
    }
    const RectHolder& h = holders[number];
    const int32_t s = h.sampleSize();
    const int32_t p = h.hi - h.lo + 1;
    // Offset in whole pixels from the holder's corner. In a holder 128 wide starting at 0,0, a
    // wanted corner at left 5, top 2 gives 2 * 128 + 5 = 261.
    const int64_t pixels = int64_t(want.top - h.rect.top) * h.width() + (want.left - h.rect.left);
    // The mask must return here, because its columnBytes and planeBytes arguments are null and are
    // written without a test below.
    if (number == RPC_MaskRect) {
        rowBytes = h.width();
        data = const_cast<unsigned char*>(h.buf.data()) + (pixels * p - h.lo) * h.elementSize;
        return;
    }
    *planeBytes = imageModeSampleBytes(filterRecord()->imageMode);
    *columnBytes = s * p;
    rowBytes = h.width() * s * p;
    // Samples are interleaved by plane. With planes 0 to 2 held at one byte each, pixel 261 and a
    // first wanted plane of 1 give byte 1 + 261 * 3 = 784.
    data = const_cast<unsigned char*>(h.buf.data()) + ((lo - h.lo) + pixels * p) * s;
}

} // namespace

bool fixPointers()
{
    FilterRecord* r = filterRecord();
    const BigDocumentStruct* big = r->bigDocumentData;
    GlueRect in = requested(r->inRect, big ? &big->inRect32 : nullptr);
    GlueRect out = requested(r->outRect, big ? &big->outRect32 : nullptr);
    GlueRect mask = requested(r->maskRect, big ? &big->maskRect32 : nullptr);
    // All three loads run before a pointer is set, since a load can resize a buffer and move its
    // bytes. The mask is requested as the single plane 0.
    if (!loadRectData(RPC_MaskRect, mask, 0, 0) || !loadRectData(RPC_OutRect, out, r->outLoPlane, r->outHiPlane) ||
        !loadRectData(RPC_InRect, in, r->inLoPlane, r->inHiPlane))
        return false;
    if (!mask.empty())
        SLAVE_ASSERT(holders[RPC_MaskRect].haveData(mask, 0, 0), "fixPointers",
                     "rectData[ RPC_MaskRect ].haveData( maskR, 0, 0 )");
    if (!in.empty())
        SLAVE_ASSERT(holders[RPC_InRect].haveData(in, r->inLoPlane, r->inHiPlane), "fixPointers",
                     "rectData[ RPC_InRect ].haveData( inR, filterRecord->inLoPlane, filterRecord->inHiPlane )");
    if (!out.empty())
        SLAVE_ASSERT(holders[RPC_OutRect].haveData(out, r->outLoPlane, r->outHiPlane), "fixPointers",
                     "rectData[ RPC_OutRect ].haveData( outR, filterRecord->outLoPlane, filterRecord->outHiPlane )");
    point(RPC_MaskRect, mask, 0, r->maskData, r->maskRowBytes, nullptr, nullptr);
    point(RPC_InRect, in, r->inLoPlane, r->inData, r->inRowBytes, &r->inColumnBytes, &r->inPlaneBytes);
    point(RPC_OutRect, out, r->outLoPlane, r->outData, r->outRowBytes, &r->outColumnBytes, &r->outPlaneBytes);
    return true;
}

// Reversing bytes is its own inverse, so the same routine serves fetched and outgoing pixels. It
// must run exactly once per transfer.
void fixBuffer(RectHolder& h)
{
    if (!RpcSlaveBroker::foreign_byte_order())
        return;
    const int bpc = h.elementSize ? h.elementSize : imageModeSampleBytes(filterRecord()->imageMode);
    unsigned char* b = h.buf.data();
    const size_t n = h.buf.size();
    if (bpc == 1)
        return;
    if (bpc == 2) {
        for (size_t i = 0; i + 1 < n; i += 2)
            std::swap(b[i], b[i + 1]);
    } else if (bpc == 4) {
        // Swaps the outer and then the inner pair, so bytes 1 2 3 4 become 4 3 2 1. The loop
        // condition leaves an incomplete last sample alone.
        for (size_t i = 0; i + 3 < n; i += 4) {
            std::swap(b[i], b[i + 3]);
            std::swap(b[i + 1], b[i + 2]);
        }
    } else {
        throw std::runtime_error("fixBuffer() : unexpected bytesPerChannel");
    }
}

int16 glueAdvanceState()
{
    // Output goes first: fixPointers may describe the out holder anew and overwrite pixels the
    // host has not yet received.
    if (!saveOutRectData(false)) {
        log_trace("glueAdvanceState() : syncRectsSave error\n");
        return -50;
    }
    if (!fixPointers()) {
        log_trace("glueAdvanceState() : syncRectsLoad error\n");
        return -50;
    }
    return 0;
}
