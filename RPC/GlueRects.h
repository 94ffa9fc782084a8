#pragma once
// The image rectangles the filter asks for with advanceState: three holders
// (in, out, mask) that keep the pixels fetched from the host for the whole
// process, so that later requests inside them need no transfer.

#include "RPC/ServiceMsgs.h"
#include "platform/PIFilter.h"

#include <cstdint>
#include <vector>

// left, top, right, bottom; right and bottom exclusive.
struct GlueRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(const GlueRect& r) const
    {
        return left <= r.left && top <= r.top && right >= r.right && bottom >= r.bottom;
    }
    bool operator==(const GlueRect& r) const
    {
        return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
    }
};

struct RectHolder {
    GlueRect rect;
    int32_t lo = -1, hi = -1;
    int32_t elementSize = 0; // 0: the image mode's bytes per channel
    std::vector<unsigned char> buf;

    bool haveData(const GlueRect& r, int32_t l, int32_t h) const { return lo <= l && hi >= h && rect.contains(r); }
    int32_t width() const { return rect.right - rect.left; }
    // The sample size in bytes: the element size, else the mode's.
    int32_t sampleSize() const;

    // Describes new contents and sizes the buffer (old bytes kept at the
    // front, the rest zero).
    static void setRect(RectHolder& holder, const GlueRect& rect, int32_t lo, int32_t hi, int32_t elementSize);
};

namespace Vorla::Glue {

RectHolder& rectHolder(int number);
// Makes holder `number` hold at least `rect` with planes lo..hi, fetching
// from the host when needed. False when nothing could be fetched.
bool loadRectData(int number, const GlueRect& rect, int32_t lo, int32_t hi);
// Sends the out holder's pixels to the host when the filter has moved on
// (or always with `force`); empties the holder after a send.
bool saveOutRectData(bool force);
// The rectangle the plug-in's expansion would fetch for a request.
GlueRect expandedRect(const GlueRect& request, int32_t lo, int32_t hi);

} // namespace Vorla::Glue

// Fetches what the record's rectangles ask for and points inData, outData
// and maskData at it.
bool fixPointers();
// Brings a holder's samples into the other side's byte order.
void fixBuffer(RectHolder& holder);
int16 glueAdvanceState();
