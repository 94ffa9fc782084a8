#include "datastorage/ApplyProcessing.h"

#include "datastorage/Conversion.h"
#include "datastorage/Fill.h"
#include "datastorage/Tile.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>

namespace Vorla {
namespace DataStorage {

namespace {

constexpr int MaxInputs = 5;

inline int floorDiv64(int v) { return Tile::indexOf(v); }

[[noreturn]] void typeMismatch(int index, ChannelType channelType, ChannelType fnType)
{
    qFatal("Different type of argument%d ( DataChannel: %d, Function: %d )\n", index, int(channelType), int(fnType));
    std::abort();
}

TileShortcut classify(BaseDataProcessing& fn, int n, const void* const* u)
{
    switch (n) {
    case 1:
        return fn.classifyTile(u[0]);
    case 2:
        return fn.classifyTile(u[0], u[1]);
    case 3:
        return fn.classifyTile(u[0], u[1], u[2]);
    case 4:
        return fn.classifyTile(u[0], u[1], u[2], u[3]);
    default:
        return fn.classifyTile(u[0], u[1], u[2], u[3], u[4]);
    }
}

void process(BaseDataProcessing& fn, int n, void* dst, const void* const* p, const BlockExtent* e, int t)
{
    switch (n) {
    case 1:
        fn.processBlock(dst, p[0], e, t);
        break;
    case 2:
        fn.processBlock(dst, p[0], p[1], e, t);
        break;
    case 3:
        fn.processBlock(dst, p[0], p[1], p[2], e, t);
        break;
    case 4:
        fn.processBlock(dst, p[0], p[1], p[2], p[3], e, t);
        break;
    default:
        fn.processBlock(dst, p[0], p[1], p[2], p[3], p[4], e, t);
    }
}

// The destination element at a piece's origin inside the write cursor's
// tile.
inline unsigned char* at(unsigned char* tile, const IRect& q, int es)
{
    return tile + Tile::elementIndex(q.x0, q.y0) * size_t(es);
}

void apply(BaseDataProcessing& fn, ProcessingTarget& target, const ProcessingSource* const* in, int n,
           BaseProgressData* progress)
{
    if (progress && progress->isCancelled())
        return;
    DataChannel& dst = *target.channel;
    const ChannelType t0 = fn.argumentType(0);
    if (t0 != dst.type)
        typeMismatch(0, dst.type, t0);
    if (target.region.isEmpty())
        return;

    // Working bounds: the region's bounds where the destination and every
    // input have pixels.
    const IRect rb = target.region.bounds();
    IRect wb(std::max(rb.x0, 0), std::max(rb.y0, 0), std::min(rb.x1, dst.size.width),
             std::min(rb.y1, dst.size.height));
    for (int k = 0; k < n; ++k) {
        const DataChannel& c = *in[k]->channel;
        const ChannelType tk = fn.argumentType(uint32_t(k + 1));
        if (tk != c.type)
            typeMismatch(k + 1, c.type, tk);
        wb.x0 = std::max(wb.x0, in[k]->dx);
        wb.y0 = std::max(wb.y0, in[k]->dy);
        wb.x1 = std::min(wb.x1, in[k]->dx + c.size.width);
        wb.y1 = std::min(wb.y1, in[k]->dy + c.size.height);
    }
    if (wb.isEmpty())
        return;

    Detail::RectList work(target.region);
    bool cut = false;
    const IRect wbStart = work.bounds();
    if (wbStart != wb) {
        cut = true;
        work.adjust(wb.x0 - wbStart.x0, wb.y0 - wbStart.y0, wb.x1 - wbStart.x1, wb.y1 - wbStart.y1);
    }
    wb = work.bounds();
    if (wb.isEmpty() || work.isEmpty())
        return;

    IPoint offs[MaxInputs];
    IRect inputRects[MaxInputs];
    bool aligned = true;
    for (int k = 0; k < n; ++k) {
        offs[k] = IPoint(-in[k]->dx, -in[k]->dy);
        inputRects[k] = wb.translated(offs[k].x, offs[k].y);
        if (((wb.x0 - in[k]->dx) & Tile::Mask) != (wb.x0 & Tile::Mask) ||
            ((wb.y0 - in[k]->dy) & Tile::Mask) != (wb.y0 & Tile::Mask))
            aligned = false;
    }

    if (progress) {
        int total = 0;
        for (const IRect& r : work) {
            if (r.isEmpty())
                continue;
            total += (floorDiv64(r.x1 + Tile::Mask) - floorDiv64(r.x0)) *
                     (floorDiv64(r.y1 + Tile::Mask) - floorDiv64(r.y0));
        }
        ProgressLocker lock(progress);
        progress->total.store(total, std::memory_order_relaxed);
        progress->done.store(0, std::memory_order_relaxed);
    }

    const bool trivial = fn.isTrivial();
    const int des = dst.elementSize;
    DataChannel::TileReadOnly cursors[MaxInputs];
    bool uniform[MaxInputs] = {};
    IRect pieces[(MaxInputs + 1) * (MaxInputs + 1)];
    unsigned char scratch[8];

    for (const IRect& R : work) {
        if (R.isEmpty())
            continue;
        for (int ty = floorDiv64(R.y0); ty <= floorDiv64(R.y1 - 1); ++ty)
            for (int tx = floorDiv64(R.x0); tx <= floorDiv64(R.x1 - 1); ++tx) {
                const int t = ty * dst.tilesX + tx;
                for (int k = 0; k < n; ++k)
                    cursors[k] = DataChannel::TileReadOnly();
                const IRect P = Tile::square(tx, ty).intersected(wb);
                int count = 0;
                if (aligned)
                    pieces[count++] = P;
                else
                    splitBySourceTiles(P, pieces, count, wb, inputRects, offs, n);

                for (int i = 0; i < count; ++i) {
                    IRect Q = pieces[i];
                    if (!Q.isEmpty())
                        Q = Q.intersected(R);
                    if (Q.isEmpty())
                        continue;
                    const int w = Q.width(), h = Q.height();
                    const bool full = w == Tile::Side && h == Tile::Side;

                    const void* p[MaxInputs] = {};
                    const void* u[MaxInputs] = {};
                    bool anyUniform = false;
                    bool missing = false;
                    for (int k = 0; k < n; ++k) {
                        const DataChannel* c = in[k]->channel;
                        const int sx = Q.x0 + offs[k].x, sy = Q.y0 + offs[k].y;
                        const int tn = floorDiv64(sy) * c->tilesX + floorDiv64(sx);
                        if (cursors[k].tile() && cursors[k].tileNumber() == tn) {
                            uniform[k] = uniform[k] && c != &dst;
                        } else {
                            cursors[k] = DataChannel::TileReadOnly(c, tn);
                            uniform[k] = cursors[k].tile() && cursors[k].tile()->refreshState() != 0;
                        }
                        if (!cursors[k].data()) {
                            missing = true;
                            break;
                        }
                        p[k] = cursors[k].data() + Tile::elementIndex(sx, sy) * size_t(c->elementSize);
                        u[k] = uniform[k] ? p[k] : nullptr;
                        anyUniform = anyUniform || uniform[k];
                    }
                    if (missing)
                        continue;

                    if (trivial || anyUniform) {
                        const TileShortcut s = classify(fn, n, u);
                        if (s == TileShortcut_Skip)
                            continue;
                        if (s == TileShortcut_Uniform) {
                            const BlockExtent one{1, 1};
                            process(fn, n, scratch, p, &one, t);
                            if (full) {
                                dst.setTileUniform(t, scratch);
                            } else {
                                DataChannel::TileReadWrite wc(&dst, t, 0);
                                if (wc.data())
                                    fillMemoryRect(at(wc.data(), Q, des), scratch, unsigned(des), unsigned(w), h,
                                                   Tile::Side * des);
                            }
                            continue;
                        }
                        if (s >= 1 && s <= n) {
                            const int k = s - 1;
                            const DataChannel* c = in[k]->channel;
                            if (c == &dst && cursors[k].tileNumber() == t && in[k]->dx == 0 && in[k]->dy == 0) {
                                DataChannel::TileReadWrite touch(&dst, t, 0);
                                continue;
                            }
                            if (u[k]) {
                                const void* value = u[k];
                                if (c->type != dst.type) {
                                    convertMemory(scratch, u[k], dst.type, c->type, 1);
                                    value = scratch;
                                }
                                if (full) {
                                    dst.setTileUniform(t, value);
                                } else {
                                    DataChannel::TileReadWrite wc(&dst, t, 0);
                                    if (wc.data())
                                        fillMemoryRect(at(wc.data(), Q, des), value, unsigned(des), unsigned(w), h,
                                                       Tile::Side * des);
                                }
                                continue;
                            }
                            if (c->type == dst.type && full) {
                                dst.shareTile(t, c, cursors[k].tileNumber());
                                continue;
                            }
                            DataChannel::TileReadWrite wc(&dst, t, 0);
                            if (wc.data())
                                convertMemoryStrided(at(wc.data(), Q, des), p[k], dst.type, c->type, w, h, des,
                                                     c->elementSize, Tile::Side * des, Tile::Side * c->elementSize);
                            continue;
                        }
                    }

                    // Per pixel; a full-width piece goes as one run.
                    const BlockExtent extent = w == Tile::Side ? BlockExtent{Tile::Side * h, 1} : BlockExtent{w, h};
                    DataChannel::TileReadWrite wc(&dst, t, 0);
                    if (wc.data())
                        process(fn, n, at(wc.data(), Q, des), p, &extent, t);
                }

                if (progress) {
                    progress->increment();
                    if (progress->isCancelled()) {
                        for (int k = 0; k < n; ++k)
                            cursors[k] = DataChannel::TileReadOnly();
                        return;
                    }
                }
            }
    }
    for (int k = 0; k < n; ++k)
        cursors[k] = DataChannel::TileReadOnly();

    if (cut && target.fillOutside == 1) {
        unsigned char value[8] = {target.fillValue};
        if (dst.type != ChannelType_UInt8)
            convertMemory(value, &target.fillValue, dst.type, ChannelType_UInt8, 1);
        Detail::RectList rest(target.region);
        rest.subtract(work);
        for (const IRect& r : rest)
            dst.fillRect(r, value);
    }
}

} // namespace

void applyProcessing(BaseDataProcessing* fn, ProcessingTarget* target, const ProcessingSource* in1,
                     const ProcessingSource* in2, BaseProgressData* progress)
{
    const ProcessingSource* in[] = {in1, in2};
    apply(*fn, *target, in, 2, progress);
}

void applyProcessing(BaseDataProcessing* fn, ProcessingTarget* target, const ProcessingSource* in1,
                     const ProcessingSource* in2, const ProcessingSource* in3, BaseProgressData* progress)
{
    const ProcessingSource* in[] = {in1, in2, in3};
    apply(*fn, *target, in, 3, progress);
}

void applyProcessing(BaseDataProcessing* fn, ProcessingTarget* target, const ProcessingSource* in1,
                     const ProcessingSource* in2, const ProcessingSource* in3, const ProcessingSource* in4,
                     const ProcessingSource* in5, BaseProgressData* progress)
{
    const ProcessingSource* in[] = {in1, in2, in3, in4, in5};
    apply(*fn, *target, in, 5, progress);
}

} // namespace DataStorage
} // namespace Vorla
