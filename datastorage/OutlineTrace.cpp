#include "datastorage/OutlineTrace.h"

#include "datastorage/Tile.h"

#include <algorithm>
#include <cmath>

namespace Vorla {
namespace DataStorage {

namespace {

// The row lists of the walk: 0, the x positions where the state flips
// (outside before W.x0), W.x1 when the row ends inside, W.x1 + 1. Read from
// position 1 in pairs they give the inside runs, from position 0 the
// outside runs.
using RowList = std::vector<int32_t>;

class Tracer {
public:
    Tracer(const IRect& r, const IRect& w, std::vector<EdgeSegment>& out)
        : R(r), W(w), end(w.x1 + 1), columns(size_t(w.width()) + 1, -1), out(out)
    {
    }

    RowList emptyRow() const { return RowList{0, end}; }

    // Compares row cur's inside runs with the rows above and below.
    void compareRow(const RowList& above, const RowList& cur, const RowList& below, int32_t y)
    {
        size_t fromAbove = 0, fromBelow = 0;
        for (size_t k = 1; k + 1 < cur.size(); k += 2) {
            const int32_t a = cur[k], b = cur[k + 1];
            compareRun(a, b, above, fromAbove, y, 1);
            compareRun(a, b, below, fromBelow, y + 1, 0);
        }
    }

private:
    // The inside run [a, b) against the outside runs of an adjacent row, at
    // edge height c with direction d (1: that row is above). first is the
    // first outside run that may still meet a run at or right of a.
    void compareRun(int32_t a, int32_t b, const RowList& adjacent, size_t& first, int32_t c, int32_t d)
    {
        while (first + 1 < adjacent.size() && adjacent[first + 1] <= a)
            first += 2;
        for (size_t k = first; k + 1 < adjacent.size() && adjacent[k] < b; k += 2) {
            const int32_t p = std::max(a, adjacent[k]), q = std::min(b, adjacent[k + 1]);
            if (q - p < 1)
                continue;
            endpoint(p, c, d);
            endpoint(q, c, 1 - d);
            if (c >= R.y0 && c <= R.y1) {
                const int32_t hp = std::max(p, R.x0), hq = std::min(q, R.x1);
                if (hq > hp)
                    out.push_back(EdgeSegment{hp, c, hq, c, d ? 2 : 3});
            }
        }
    }

    // A horizontal edge ends at column boundary x, height c: it starts a
    // vertical edge there, or ends the one that started at h.
    void endpoint(int32_t x, int32_t c, int32_t kind)
    {
        int32_t& h = columns[size_t(x - W.x0)];
        if (h == -1) {
            h = c;
            return;
        }
        if (h == c)
            kind += 2;
        if (x >= R.x0 && x <= R.x1) {
            if (h == c) {
                if (c >= R.y0 && c <= R.y1)
                    out.push_back(EdgeSegment{x, c, x, c, kind});
            } else {
                const int32_t y0 = std::max(h, R.y0), y1 = std::min(c, R.y1);
                if (y1 > y0)
                    out.push_back(EdgeSegment{x, y0, x, y1, kind});
            }
        }
        h = -1;
    }

    const IRect R, W;
    const int32_t end;
    std::vector<int32_t> columns; // start height of an open vertical edge per column boundary, or -1
    std::vector<EdgeSegment>& out;
};

// The row lists of one tile row of W (rows y0 .. y1), read tile by tile.
std::vector<RowList> tileRowLists(const DataChannel& channel, const IRect& W, int ty, uint8_t threshold)
{
    const int32_t y0 = std::max(W.y0, ty * Tile::Side), y1 = std::min(W.y1, ty * Tile::Side + Tile::Side);
    const size_t rows = size_t(y1 - y0);
    const size_t reserve = W.width() / 3 < 4 ? 3 : size_t(W.width() / 3);
    std::vector<RowList> lists(rows);
    std::vector<char> inside(rows, 0);
    for (RowList& l : lists) {
        l.reserve(reserve);
        l.push_back(0);
    }
    DataChannel::TileReadOnly cursor(&channel, -1);
    for (int tx = Tile::indexOf(W.x0); tx <= Tile::indexOf(W.x1 - 1); ++tx) {
        const int32_t x0 = std::max(W.x0, tx * Tile::Side), x1 = std::min(W.x1, tx * Tile::Side + Tile::Side);
        cursor.switchTo(tx, ty);
        const uint8_t* data = cursor.data();
        if (!data)
            continue;
        if (cursor.tile()->stateNow() == Tile::StateUniform) {
            const char state = data[0] > threshold;
            for (size_t r = 0; r < rows; ++r)
                if (inside[r] != state) {
                    lists[r].push_back(x0);
                    inside[r] = state;
                }
            continue;
        }
        for (size_t r = 0; r < rows; ++r) {
            const uint8_t* row = data + size_t((y0 + int32_t(r)) & Tile::Mask) * Tile::Side;
            char state = inside[r];
            for (int32_t x = x0; x < x1; ++x)
                if ((row[x & Tile::Mask] > threshold) != bool(state)) {
                    lists[r].push_back(x);
                    state = !state;
                }
            inside[r] = state;
        }
    }
    for (size_t r = 0; r < rows; ++r) {
        if (inside[r])
            lists[r].push_back(W.x1);
        lists[r].push_back(W.x1 + 1);
    }
    return lists;
}

} // namespace

void traceOutline(const DataChannel& channel, const IRect& rect, int32_t threshold, std::vector<EdgeSegment>& out)
{
    out.clear();
    out.reserve(1024);
    if (channel.type != ChannelType_UInt8)
        return;
    const IRect R = rect.intersected(channel.size.rect());
    if (R.isEmpty())
        return;
    const IRect W = IRect(R.x0 - 1, R.y0 - 1, R.x1 + 1, R.y1 + 1).intersected(channel.size.rect());
    const uint8_t limit = uint8_t(threshold & 0xFF);
    Tracer tracer(R, W, out);

    // rows[k] is row baseY + k: the rows still needed, from the one above
    // the next row to compare.
    std::vector<RowList> rows{tracer.emptyRow()};
    int32_t baseY = W.y0 - 1;
    int32_t next = W.y0;
    const int lastTileRow = Tile::indexOf(W.y1 - 1);
    for (int ty = Tile::indexOf(W.y0); ty <= lastTileRow; ++ty) {
        std::vector<RowList> band = tileRowLists(channel, W, ty, limit);
        for (RowList& l : band)
            rows.push_back(std::move(l));
        if (ty == lastTileRow)
            rows.push_back(tracer.emptyRow());
        // Every row with both neighbours read is compared.
        for (; next + 1 < baseY + int32_t(rows.size()) && next < W.y1; ++next) {
            const size_t k = size_t(next - baseY);
            tracer.compareRow(rows[k - 1], rows[k], rows[k + 1], next);
        }
        const size_t drop = size_t(next - 1 - baseY);
        rows.erase(rows.begin(), rows.begin() + std::ptrdiff_t(drop));
        baseY += int32_t(drop);
    }
}

int outlineToPolylines(std::vector<EdgeSegment>& segments, std::vector<OutlineVertex>& out)
{
    out.clear();
    out.reserve(segments.size() > 7 ? segments.size() / 2 : 3);
    for (EdgeSegment& s : segments)
        s.kind &= ~EdgeUsed;

    struct End {
        int32_t x, y;
        uint32_t segment;
        bool isStart;
    };
    const auto before = [](const End& a, const End& b) {
        if (a.y != b.y)
            return a.y < b.y;
        if (a.x != b.x)
            return a.x < b.x;
        return a.segment < b.segment;
    };
    std::vector<End> ends;
    ends.reserve(segments.size() * 2);
    for (uint32_t i = 0; i < segments.size(); ++i) {
        ends.push_back(End{segments[i].x0, segments[i].y0, i, true});
        ends.push_back(End{segments[i].x1, segments[i].y1, i, false});
    }
    std::sort(ends.begin(), ends.end(), before);

    int count = 0;
    for (uint32_t i = 0; i < segments.size(); ++i) {
        if (segments[i].kind & EdgeUsed)
            continue;
        segments[i].kind |= EdgeUsed;
        const size_t separator = out.size();
        out.push_back(OutlineVertex{SeparatorX, SeparatorX, SeparatorFlag});
        out.push_back(OutlineVertex{segments[i].x0, segments[i].y0, segments[i].kind & ~EdgeUsed});
        ++count;
        int32_t x = segments[i].x1, y = segments[i].y1;
        uint32_t last = i;
        for (;;) {
            auto e = std::lower_bound(ends.begin(), ends.end(), End{x, y, 0, true}, before);
            while (e != ends.end() && e->x == x && e->y == y && (segments[e->segment].kind & EdgeUsed))
                ++e;
            if (e == ends.end() || e->x != x || e->y != y)
                break;
            EdgeSegment& s = segments[e->segment];
            s.kind |= EdgeUsed;
            out.push_back(OutlineVertex{x, y, s.kind & ~EdgeUsed});
            x = e->isStart ? s.x1 : s.x0;
            y = e->isStart ? s.y1 : s.y0;
            last = e->segment;
        }
        out.push_back(OutlineVertex{x, y, segments[last].kind & ~EdgeUsed});

        // Far edges onto their inside pixels; the moves add up at corners.
        for (size_t k = separator + 1; k + 1 < out.size(); ++k) {
            const int32_t f = out[k].flags;
            if (!(f & EdgeMoveToInside))
                continue;
            if (f & EdgeMoveAlongY) {
                --out[k].y;
                --out[k + 1].y;
            } else {
                --out[k].x;
                --out[k + 1].x;
            }
        }
        out[separator].y = int32_t(out.size());
    }
    for (EdgeSegment& s : segments)
        s.kind &= ~EdgeUsed;
    return count;
}

namespace {

// The square root of v rounded half up, exactly.
int64_t roundedRoot(int64_t v)
{
    int64_t r = int64_t(std::sqrt(double(v)));
    while (r * r > v)
        --r;
    while ((r + 1) * (r + 1) <= v)
        ++r;
    // r + 1/2 <= sqrt(v) exactly when (2r + 1)^2 <= 4v.
    return (2 * r + 1) * (2 * r + 1) <= 4 * v ? r + 1 : r;
}

// Emits the kept vertices of [i, j) of in (vertex j itself is not emitted).
void simplifyRange(std::vector<OutlineVertex>& out, const std::vector<OutlineVertex>& in, size_t i, size_t j)
{
    while (j - i >= 2) {
        const OutlineVertex& A = in[i];
        const OutlineVertex& B = in[j];
        bool near = true;
        if (A.x == B.x && A.y == B.y) {
            for (size_t k = i + 1; k < j && near; ++k) {
                const int64_t dx = in[k].x - A.x, dy = in[k].y - A.y;
                near = dx * dx + dy * dy < 2;
            }
        } else {
            const int64_t Dx = B.x - A.x, Dy = B.y - A.y;
            const int64_t L = roundedRoot(Dx * Dx + Dy * Dy);
            for (size_t k = i + 1; k < j && near; ++k) {
                const int64_t cross = Dx * (int64_t(A.y) - in[k].y) + (int64_t(in[k].x) - A.x) * Dy;
                near = (cross < 0 ? -cross : cross) <= L;
            }
        }
        if (near) {
            out.push_back(A);
            return;
        }
        const size_t m = (i + j) / 2;
        simplifyRange(out, in, i, m);
        i = m;
    }
    out.push_back(in[i]);
}

} // namespace

int simplifyPolylines(std::vector<OutlineVertex>& out, const std::vector<OutlineVertex>& in, int count)
{
    out.clear();
    int written = 0;
    size_t at = 0;
    for (int n = 0; (count <= 0 || n < count) && at < in.size(); ++n) {
        // A well-formed separator ends past itself and inside the list.
        const OutlineVertex& separator = in[at];
        if (separator.flags != SeparatorFlag || separator.y <= int32_t(at) || size_t(separator.y) > in.size())
            break;
        const size_t first = at + 1, last = size_t(separator.y) - 1;
        at = size_t(separator.y);
        if (last <= first)
            continue; // no vertex or a single one: nothing to draw
        const size_t opened = out.size();
        out.push_back(OutlineVertex{SeparatorX, SeparatorX, SeparatorFlag});
        simplifyRange(out, in, first, last);
        out.push_back(in[last]);
        out[opened].y = int32_t(out.size());
        ++written;
    }
    return written;
}

} // namespace DataStorage
} // namespace Vorla
