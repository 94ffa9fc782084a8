/*
 * Lets code that drives a host through advanceState run against planes held in memory. The
 * constructor registers the object and its record as current, because advanceState takes no
 * argument and has to find its host through current(). Each successful advance() first commits the
 * output of the previous one, then serves one plane for the requested rectangles. Callers
 * therefore call it once more, or commit(), before they look at planes, and keep one host alive at
 * a time.
 */
#pragma once
// A fake host record whose advanceState serves an in-memory document: one
// vector of samples per plane, rows handed out wider than their samples, and
// output committed at the next call (or at commit()).

#include "hostbridge/HostCalls.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Must not be copied or moved: current() and the record point into the object itself.
struct FakeHost {
    FilterRecord record{};
    BigDocumentStruct big{};
    int width = 0, height = 0, bytes = 1;
    std::vector<std::vector<uint8_t>> planes; // host samples, one vector per plane
    std::vector<VRect> inRects, outRects;     // as requested, (top, left, bottom, right)
    int calls = 0;
    // 0 never fails, since calls is already 1 at the first comparison.
    int failAt = 0; // this call (from 1) answers an error
    std::vector<uint8_t> inBuffer, outBuffer;
    VRect pendingOut{};
    // -1 means that no output is waiting to be committed.
    int pendingPlane = -1;

    FakeHost(int16_t mode, int w, int h, int planeCount, bool bigDocument = false)
    {
        width = w;
        height = h;
        // Modes from 16 up take 4 bytes per sample, 10 to 15 take 2, lower ones 1.
        bytes = mode >= 16 ? 4 : mode >= 10 ? 2 : 1;
        planes.assign(size_t(planeCount), std::vector<uint8_t>(size_t(w) * size_t(h) * size_t(bytes), 0));
        std::memset(static_cast<void*>(&record), 0, sizeof record);
        record.imageMode = mode;
        record.planes = int16(planeCount);
        if (bigDocument) {
            record.bigDocumentData = &big;
            big.wholeSize32 = VPoint{h, w}; // the 16-bit size stays empty, as the emulated record leaves it
        } else {
            record.wholeSize = PIPoint{int16(h), int16(w)};
        }
        record.advanceState = &FakeHost::advance;
        current() = this;
        setCurrentFilterRecord(&record);
    }
    ~FakeHost()
    {
        setCurrentFilterRecord(nullptr);
        current() = nullptr;
    }

    // Returns a reference so that the constructor and destructor can assign the pointer.
    static FakeHost*& current()
    {
        static FakeHost* host = nullptr;
        return host;
    }

    // The 32-bit rectangle wins if the record has the big block and the rectangle is not all zero;
    // otherwise the 16-bit one counts.
    VRect requested(const PIRect& s, const VRect& l) const
    {
        const bool zero = l.top == 0 && l.left == 0 && l.bottom == 0 && l.right == 0;
        if (record.bigDocumentData && !zero)
            return l;
        return VRect{s.top, s.left, s.bottom, s.right};
    }

    static bool empty(const VRect& r) { return r.bottom <= r.top || r.right <= r.left; }

    // With width 10 and 2 bytes, x 3 and y 2 lie at (20+3)*2 = 46. Nothing is checked against the
    // bounds.
    uint8_t* at(int plane, int x, int y) { return planes[size_t(plane)].data() + (size_t(y) * width + x) * bytes; }

    // Output samples reach the document at the next call or at commit().
    void commit()
    {
        if (pendingPlane < 0)
            return;
        const int w = pendingOut.right - pendingOut.left;
        // Has to match the row stride that advance() hands out.
        const size_t rowBytes = size_t(w) * bytes + 8;
        for (int y = pendingOut.top; y < pendingOut.bottom; ++y)
            std::memcpy(at(pendingPlane, pendingOut.left, y),
                        outBuffer.data() + size_t(y - pendingOut.top) * rowBytes, size_t(w) * bytes);
        pendingPlane = -1;
    }

    static OSErr advance()
    {
        FakeHost& h = *current();
        ++h.calls;
        // Fails before committing, so waiting output stays waiting.
        if (h.calls == h.failAt)
            return -108;
        // Comes first because outBuffer is refilled below, and so that the input already shows the
        // earlier output.
        h.commit();
        const VRect in = h.requested(h.record.inRect, h.big.inRect32);
        const VRect out = h.requested(h.record.outRect, h.big.outRect32);
        h.record.inData = h.record.outData = nullptr;
        if (!empty(in)) {
            h.inRects.push_back(in);
            const int w = in.right - in.left;
            const size_t rowBytes = size_t(w) * h.bytes + 8; // rows wider than the samples
            h.inBuffer.assign(rowBytes * size_t(in.bottom - in.top), 0xCD);
            for (int y = in.top; y < in.bottom; ++y)
                std::memcpy(h.inBuffer.data() + size_t(y - in.top) * rowBytes, h.at(h.record.inLoPlane, in.left, y),
                            size_t(w) * h.bytes);
            h.record.inData = h.inBuffer.data();
            h.record.inRowBytes = int32(rowBytes);
        }
        if (!empty(out)) {
            h.outRects.push_back(out);
            const int w = out.right - out.left;
            // Filled with a marker, not with the document's pixels: samples the caller leaves
            // unwritten reach the document as 0xCD.
            h.outBuffer.assign((size_t(w) * h.bytes + 8) * size_t(out.bottom - out.top), 0xCD);
            h.record.outData = h.outBuffer.data();
            h.record.outRowBytes = int32(size_t(w) * h.bytes + 8);
            h.pendingOut = out;
            h.pendingPlane = h.record.outLoPlane;
        }
        return 0;
    }
};

inline void fillPattern(FakeHost& host, uint32_t maxValue)
{
    for (size_t p = 0; p < host.planes.size(); ++p)
        for (int y = 0; y < host.height; ++y)
            for (int x = 0; x < host.width; ++x) {
                // With maxValue 255, x 30, y 5 and plane 1 give 210+65+31 = 306, which wraps to
                // 50.
                const uint32_t v = uint32_t(x * 7 + y * 13 + int(p) * 31) % (maxValue + 1);
                if (host.bytes == 1)
                    *host.at(int(p), x, y) = uint8_t(v);
                else if (host.bytes == 2) {
                    const uint16_t w = uint16_t(v);
                    std::memcpy(host.at(int(p), x, y), &w, 2);
                } else {
                    // Floats are scaled to 0 to 1, so maxValue must not be 0 here.
                    const float f = float(v) / float(maxValue);
                    std::memcpy(host.at(int(p), x, y), &f, 4);
                }
            }
}

} // namespace
