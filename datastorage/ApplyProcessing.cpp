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
    return tile + Tile::elementIndex(q) * size_t(es);
}

// What one call works on: the target region cut to where the destination
// and every input have pixels, and where each input lies.
struct WorkRects {
    Detail::RectList rects;
    IRect bounds;      // of rects
    bool cut = false;  // rects lie inside the target region, not equal to it
    IPoint offsets[MaxInputs];
    IRect inputRects[MaxInputs]; // bounds in each input's coordinates
    bool aligned = true;         // every input's tile grid matches the destination's
};

// Checks the sample types and collects the work rectangles; false when
// nothing is left to process.
bool collectWorkRects(BaseDataProcessing& fn, const ProcessingTarget& target, const ProcessingSource* const* in,
                      int n, WorkRects& w)
{
    const DataChannel& dst = *target.channel;
    const ChannelType t0 = fn.argumentType(0);
    if (t0 != dst.type)
        typeMismatch(0, dst.type, t0);
    if (target.region.isEmpty())
        return false;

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
        return false;

    w.rects = Detail::RectList(target.region);
    const IRect start = w.rects.bounds();
    if (start != wb) {
        w.cut = true;
        w.rects.adjust(wb.x0 - start.x0, wb.y0 - start.y0, wb.x1 - start.x1, wb.y1 - start.y1);
    }
    w.bounds = w.rects.bounds();
    if (w.bounds.isEmpty() || w.rects.isEmpty())
        return false;

    for (int k = 0; k < n; ++k) {
        w.offsets[k] = IPoint(-in[k]->dx, -in[k]->dy);
        w.inputRects[k] = w.bounds.translated(w.offsets[k].x, w.offsets[k].y);
        if (((w.bounds.x0 - in[k]->dx) & Tile::Mask) != (w.bounds.x0 & Tile::Mask) ||
            ((w.bounds.y0 - in[k]->dy) & Tile::Mask) != (w.bounds.y0 & Tile::Mask))
            w.aligned = false;
    }
    return true;
}

// Destination tiles the rectangles touch, counted per rectangle: the
// progress total.
int tileCount(const Detail::RectList& rects)
{
    int total = 0;
    for (const IRect& r : rects) {
        if (r.isEmpty())
            continue;
        total += (Tile::indexOf(r.x1 + Tile::Mask) - Tile::indexOf(r.x0)) *
                 (Tile::indexOf(r.y1 + Tile::Mask) - Tile::indexOf(r.y0));
    }
    return total;
}

// Walks the destination's tiles and processes each piece. The read cursors
// live from the first piece of a tile to its last, so that pieces of one
// tile share them.
class TileWalk {
public:
    TileWalk(BaseDataProcessing& fn, DataChannel& dst, const ProcessingSource* const* in, int n, const WorkRects& work)
        : fn(fn), dst(dst), in(in), n(n), work(work), trivial(fn.isTrivial()), des(dst.elementSize)
    {
    }
    ~TileWalk() { releaseCursors(); }

    // The tiles of one work rectangle, rows outer; false when cancelled.
    bool walk(const IRect& R, BaseProgressData* progress)
    {
        for (int ty = Tile::indexOf(R.y0); ty <= Tile::indexOf(R.y1 - 1); ++ty)
            for (int tx = Tile::indexOf(R.x0); tx <= Tile::indexOf(R.x1 - 1); ++tx) {
                processTile(R, tx, ty);
                if (progress) {
                    progress->increment();
                    if (progress->isCancelled())
                        return false;
                }
            }
        return true;
    }

private:
    void releaseCursors()
    {
        for (int k = 0; k < n; ++k)
            cursors[k] = DataChannel::TileReadOnly();
    }

    // Cuts tile (tx, ty) into pieces that lie inside one tile of every
    // input, and processes those inside R.
    void processTile(const IRect& R, int tx, int ty)
    {
        const int t = ty * dst.tilesX + tx;
        releaseCursors();
        const IRect P = Tile::square(tx, ty).intersected(work.bounds);
        int count = 0;
        if (work.aligned)
            pieces[count++] = P;
        else
            splitBySourceTiles(P, pieces, count, work.bounds, work.inputRects, work.offsets, n);
        for (int i = 0; i < count; ++i) {
            IRect Q = pieces[i];
            if (!Q.isEmpty())
                Q = Q.intersected(R);
            if (!Q.isEmpty())
                processPiece(Q, t);
        }
    }

    // Points p at each input's element for the piece's origin and u at the
    // uniform ones; false when an input has no data there.
    bool readInputs(const IRect& Q, const void** p, const void** u, bool& anyUniform)
    {
        for (int k = 0; k < n; ++k) {
            const DataChannel* c = in[k]->channel;
            const int sx = Q.x0 + work.offsets[k].x, sy = Q.y0 + work.offsets[k].y;
            const int tn = Tile::indexOf(sy) * c->tilesX + Tile::indexOf(sx);
            if (cursors[k].tile() && cursors[k].tileNumber() == tn) {
                uniform[k] = uniform[k] && c != &dst;
            } else {
                cursors[k] = DataChannel::TileReadOnly(c, tn);
                uniform[k] = cursors[k].tile() && cursors[k].tile()->refreshState() != 0;
            }
            if (!cursors[k].data())
                return false;
            p[k] = cursors[k].data() + Tile::elementIndex(sx, sy) * size_t(c->elementSize);
            u[k] = uniform[k] ? p[k] : nullptr;
            anyUniform = anyUniform || uniform[k];
        }
        return true;
    }

    // Fills the piece with one value: a whole tile becomes a uniform tile.
    void fillPiece(const IRect& Q, int t, const void* value)
    {
        if (Q.width() == Tile::Side && Q.height() == Tile::Side) {
            dst.setTileUniform(t, value);
        } else {
            DataChannel::TileReadWrite wc(&dst, t, 0);
            if (wc.data())
                fillMemoryRect(at(wc.data(), Q, des), value, unsigned(des), unsigned(Q.width()), Q.height(),
                               Tile::Side * des);
        }
    }

    // The result is input k as it stands: touched in place, filled with its
    // uniform value, shared or converted.
    void copyInput(const IRect& Q, int t, int k, const void* const* p, const void* const* u)
    {
        const DataChannel* c = in[k]->channel;
        if (c == &dst && cursors[k].tileNumber() == t && in[k]->dx == 0 && in[k]->dy == 0) {
            DataChannel::TileReadWrite touch(&dst, t, 0);
            return;
        }
        if (u[k]) {
            const void* value = u[k];
            if (c->type != dst.type) {
                convertMemory(scratch, u[k], dst.type, c->type, 1);
                value = scratch;
            }
            fillPiece(Q, t, value);
            return;
        }
        const bool full = Q.width() == Tile::Side && Q.height() == Tile::Side;
        if (c->type == dst.type && full) {
            dst.shareTile(t, c, cursors[k].tileNumber());
            return;
        }
        DataChannel::TileReadWrite wc(&dst, t, 0);
        if (wc.data())
            convertMemoryStrided(at(wc.data(), Q, des), p[k], dst.type, c->type, Q.width(), Q.height(), des,
                                 c->elementSize, Tile::Side * des, Tile::Side * c->elementSize);
    }

    // One piece of destination tile t: the shortcut the object picks for
    // uniform inputs, else every pixel.
    void processPiece(const IRect& Q, int t)
    {
        const void* p[MaxInputs] = {};
        const void* u[MaxInputs] = {};
        bool anyUniform = false;
        if (!readInputs(Q, p, u, anyUniform))
            return;

        if (trivial || anyUniform) {
            const TileShortcut s = classify(fn, n, u);
            if (s == TileShortcut_Skip)
                return;
            if (s == TileShortcut_Uniform) {
                const BlockExtent one{1, 1};
                process(fn, n, scratch, p, &one, t);
                fillPiece(Q, t, scratch);
                return;
            }
            if (s >= 1 && s <= n) {
                copyInput(Q, t, s - 1, p, u);
                return;
            }
        }

        // Per pixel; a full-width piece goes as one run.
        const int w = Q.width(), h = Q.height();
        const BlockExtent extent = w == Tile::Side ? BlockExtent{Tile::Side * h, 1} : BlockExtent{w, h};
        DataChannel::TileReadWrite wc(&dst, t, 0);
        if (wc.data())
            process(fn, n, at(wc.data(), Q, des), p, &extent, t);
    }

    BaseDataProcessing& fn;
    DataChannel& dst;
    const ProcessingSource* const* in;
    const int n;
    const WorkRects& work;
    const bool trivial;
    const int des;
    DataChannel::TileReadOnly cursors[MaxInputs];
    bool uniform[MaxInputs] = {};
    IRect pieces[(MaxInputs + 1) * (MaxInputs + 1)]; // of the current tile
    unsigned char scratch[8];
};

// What the work rectangles leave of the target region gets the fill value.
void fillOutside(const ProcessingTarget& target, const Detail::RectList& rects)
{
    DataChannel& dst = *target.channel;
    unsigned char value[8] = {target.fillValue};
    if (dst.type != ChannelType_UInt8)
        convertMemory(value, &target.fillValue, dst.type, ChannelType_UInt8, 1);
    Detail::RectList rest(target.region);
    rest.subtract(rects);
    for (const IRect& r : rest)
        dst.fillRect(r, value);
}

void apply(BaseDataProcessing& fn, ProcessingTarget& target, const ProcessingSource* const* in, int n,
           BaseProgressData* progress)
{
    if (progress && progress->isCancelled())
        return;
    WorkRects w;
    if (!collectWorkRects(fn, target, in, n, w))
        return;

    if (progress) {
        const int total = tileCount(w.rects);
        ProgressLocker lock(progress);
        progress->total.store(total, std::memory_order_relaxed);
        progress->done.store(0, std::memory_order_relaxed);
    }

    {
        TileWalk walk(fn, *target.channel, in, n, w);
        for (const IRect& R : w.rects) {
            if (R.isEmpty())
                continue;
            if (!walk.walk(R, progress))
                return;
        }
    }

    if (w.cut && target.fillOutside == 1)
        fillOutside(target, w.rects);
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
