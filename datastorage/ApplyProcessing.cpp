#include "datastorage/ApplyProcessing.h"

#include "datastorage/Conversion.h"
#include "datastorage/Fill.h"
#include "datastorage/Tile.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <vector>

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

// What processPiece did with a piece.
enum class PieceOutcome {
    Other,   // nothing to remember (data read, computed, shared or converted)
    Skipped, // the object left it unchanged
    Filled,  // filled with one value
};

// The last whole tile whose inputs were all uniform: the input tiles it
// read and what it came to. A uniform tile holds one value, so a later
// tile whose input slots hold the same tile objects comes to the same
// result, and the walk gives it that result without cursors, classifying
// or computing: on a large uniform area a tile costs a few comparisons.
// The cache keeps an owner count of every tile it names, so that none is
// freed (and its address reused) while it is cached.
class UniformCache {
public:
    UniformCache() = default;
    UniformCache(const UniformCache&) = delete;
    UniformCache& operator=(const UniformCache&) = delete;
    ~UniformCache() { clear(); }

    void clear()
    {
        for (int k = 0; k < n; ++k)
            inputs[k]->dropOwner();
        if (result)
            result->dropOwner();
        n = 0;
        result = nullptr;
    }

    // Remembers inputs[0 .. count - 1] and the result (null: skipped).
    void set(int count, Tile* const* in, Tile* res)
    {
        for (int k = 0; k < count; ++k)
            in[k]->addOwner();
        if (res)
            res->addOwner();
        clear();
        n = count;
        std::copy(in, in + count, inputs);
        result = res;
    }

    // The end of the run of places from i (below end) where every input's
    // slot holds the cached input tile: i when place i does not.
    int matchingRun(int count, Tile* const* const* slots, int i, int end) const
    {
        if (n != count)
            return i;
        for (int k = 0; k < n && end > i; ++k) {
            const Tile* const* row = slots[k];
            const Tile* want = inputs[k];
            int j = i;
            while (j < end && row[j] == want)
                ++j;
            end = j;
        }
        return end;
    }

    bool valid() const { return n > 0; }
    Tile* filledWith() const { return result; }

private:
    int n = 0; // inputs remembered; 0: nothing cached
    Tile* inputs[MaxInputs] = {};
    Tile* result = nullptr;
};

// Walks the destination's tiles and processes each piece. The read cursors
// live from the first piece of a tile to its last, so that pieces of one
// tile share them.
class TileWalk {
public:
    TileWalk(BaseDataProcessing& fn, DataChannel& dst, const ProcessingSource* const* in, int n, const WorkRects& work)
        : fn(fn), dst(dst), in(in), n(n), work(work), trivial(fn.isTrivial()), des(dst.elementSize)
    {
        // Whole tiles of the inputs lie on whole tiles of the destination
        // only when the grids match; an input that is the destination
        // changes as the walk goes.
        cacheable = work.aligned;
        for (int k = 0; k < n; ++k)
            cacheable = cacheable && in[k]->channel != &dst;
        if (cacheable)
            for (int k = 0; k < n; ++k) {
                rowSlots[k].resize(size_t(in[k]->channel->tilesX));
                slotRows[k] = rowSlots[k].data();
            }
    }
    ~TileWalk() { releaseCursors(); }

    // The tiles of one work rectangle, rows outer; false when cancelled.
    bool walk(const IRect& R, BaseProgressData* progress)
    {
        // Tile columns whose squares lie wholly inside R.
        const int wx0 = Tile::indexOf(R.x0 + Tile::Mask), wx1 = Tile::indexOf(R.x1);
        for (int ty = Tile::indexOf(R.y0); ty <= Tile::indexOf(R.y1 - 1); ++ty) {
            const bool wholeRow = cacheable && ty * Tile::Side >= R.y0 && ty * Tile::Side + Tile::Side <= R.y1 &&
                                  wx1 > wx0;
            // Whole columns from here on have their input slots peeked; the
            // row is peeked once something is cached.
            int peeked = wx1;
            if (wholeRow && cache.valid()) {
                peekRow(ty, wx0, wx0, wx1);
                peeked = wx0;
            }
            for (int tx = Tile::indexOf(R.x0); tx <= Tile::indexOf(R.x1 - 1);) {
                if (tx >= peeked && tx < wx1) {
                    // The run of whole tiles from tx that match the cache.
                    int end = wx0 + cache.matchingRun(n, slotRows, tx - wx0, wx1 - wx0);
                    if (end > tx) {
                        bool cancelled = false;
                        if (progress)
                            for (int x = tx; x < end; ++x) {
                                progress->increment();
                                if (progress->isCancelled()) {
                                    end = x + 1;
                                    cancelled = true;
                                    break;
                                }
                            }
                        if (cache.filledWith())
                            dst.setTiles(ty * dst.tilesX + tx, end - tx, cache.filledWith());
                        if (cancelled)
                            return false;
                        tx = end;
                        continue;
                    }
                }
                const bool whole = wholeRow && tx >= wx0 && tx < wx1;
                processTile(R, tx, ty, whole);
                if (whole && peeked > tx + 1 && tx + 1 < wx1 && cache.valid()) {
                    peekRow(ty, wx0, tx + 1, wx1);
                    peeked = tx + 1;
                }
                if (progress) {
                    progress->increment();
                    if (progress->isCancelled())
                        return false;
                }
                ++tx;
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

    // The input tiles under whole destination tiles from .. to - 1 of row
    // ty, kept from place from - wx0 on (the grids match, so they are the
    // same tile numbers shifted).
    void peekRow(int ty, int wx0, int from, int to)
    {
        for (int k = 0; k < n; ++k) {
            const DataChannel* c = in[k]->channel;
            const int sx = Tile::indexOf(from * Tile::Side + work.offsets[k].x);
            const int sy = Tile::indexOf(ty * Tile::Side + work.offsets[k].y);
            c->peekTiles(sy * c->tilesX + sx, to - from, slotRows[k] + (from - wx0));
        }
    }

    // Cuts tile (tx, ty) into pieces that lie inside one tile of every
    // input, and processes those inside R. A whole tile with uniform inputs
    // that was skipped or filled becomes the cached one.
    void processTile(const IRect& R, int tx, int ty, bool whole)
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
            if (Q.isEmpty())
                continue;
            bool allUniform = false;
            const PieceOutcome o = processPiece(Q, t, allUniform);
            if (whole && allUniform && o != PieceOutcome::Other)
                remember(t, o);
        }
    }

    void remember(int t, PieceOutcome o)
    {
        Tile* read[MaxInputs];
        for (int k = 0; k < n; ++k)
            read[k] = cursors[k].tile();
        if (o == PieceOutcome::Skipped) {
            cache.set(n, read, nullptr);
            return;
        }
        const DataChannel::TileReadOnly result(&dst, t);
        if (result.tile() && result.tile()->stateNow() == Tile::StateUniform)
            cache.set(n, read, result.tile());
    }

    // Points p at each input's element for the piece's origin and u at the
    // uniform ones; false when an input has no data there.
    bool readInputs(const IRect& Q, const void** p, const void** u, bool& anyUniform, bool& allUniform)
    {
        allUniform = true;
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
            allUniform = allUniform && uniform[k];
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
    PieceOutcome copyInput(const IRect& Q, int t, int k, const void* const* p, const void* const* u)
    {
        const DataChannel* c = in[k]->channel;
        if (c == &dst && cursors[k].tileNumber() == t && in[k]->dx == 0 && in[k]->dy == 0) {
            DataChannel::TileReadWrite touch(&dst, t, 0);
            return PieceOutcome::Other;
        }
        if (u[k]) {
            const void* value = u[k];
            if (c->type != dst.type) {
                convertMemory(scratch, u[k], dst.type, c->type, 1);
                value = scratch;
            }
            fillPiece(Q, t, value);
            return PieceOutcome::Filled;
        }
        const bool full = Q.width() == Tile::Side && Q.height() == Tile::Side;
        if (c->type == dst.type && full) {
            dst.shareTile(t, c, cursors[k].tileNumber());
            return PieceOutcome::Other;
        }
        DataChannel::TileReadWrite wc(&dst, t, 0);
        if (wc.data())
            convertMemoryStrided(at(wc.data(), Q, des), p[k], dst.type, c->type, Q.width(), Q.height(), des,
                                 c->elementSize, Tile::Side * des, Tile::Side * c->elementSize);
        return PieceOutcome::Other;
    }

    // One piece of destination tile t: the shortcut the object picks for
    // uniform inputs, else every pixel. allUniform tells whether every
    // input's tile was uniform.
    PieceOutcome processPiece(const IRect& Q, int t, bool& allUniform)
    {
        const void* p[MaxInputs] = {};
        const void* u[MaxInputs] = {};
        bool anyUniform = false;
        if (!readInputs(Q, p, u, anyUniform, allUniform))
            return PieceOutcome::Other;

        if (trivial || anyUniform) {
            const TileShortcut s = classify(fn, n, u);
            if (s == TileShortcut_Skip)
                return PieceOutcome::Skipped;
            if (s == TileShortcut_Uniform) {
                const BlockExtent one{1, 1};
                process(fn, n, scratch, p, &one, t);
                fillPiece(Q, t, scratch);
                return PieceOutcome::Filled;
            }
            if (s >= 1 && s <= n)
                return copyInput(Q, t, s - 1, p, u);
        }

        // Per pixel; a full-width piece goes as one run.
        const int w = Q.width(), h = Q.height();
        const BlockExtent extent = w == Tile::Side ? BlockExtent{Tile::Side * h, 1} : BlockExtent{w, h};
        DataChannel::TileReadWrite wc(&dst, t, 0);
        if (wc.data())
            process(fn, n, at(wc.data(), Q, des), p, &extent, t);
        return PieceOutcome::Other;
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
    bool cacheable = false;
    UniformCache cache;
    // The input slots under the current row's whole tiles, per input.
    std::vector<Tile*> rowSlots[MaxInputs];
    Tile** slotRows[MaxInputs] = {};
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
