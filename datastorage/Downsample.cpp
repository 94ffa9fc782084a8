/*
 * Halves a rectangle of a tiled channel, working through one source tile at a time. The two public
 * functions differ only in the operator they hand to dispatch, which checks the arguments before a
 * tile is opened and picks the sample type. reduce then maps each source tile onto a quarter of a
 * destination tile, and either fills that block from a uniform value or runs reducePiece over the
 * samples.
 */
#include "datastorage/Downsample.h"

#include "datastorage/Fill.h"
#include "datastorage/Tile.h"

#include <cmath>
#include <cstdint>

namespace Vorla {
namespace DataStorage {

namespace {

// The sample as an unsigned 32-bit number for the sampling choice: integer
// samples as they are; floating-point ones truncated toward zero through a
// 64-bit integer, with NaN as 0 and values beyond the 64-bit range held at
// its ends, so every input has a defined result.
inline uint32_t selector(uint8_t v) { return v; }
inline uint32_t selector(uint16_t v) { return v; }
inline uint32_t selector(double v)
{
    if (!(v == v))
        return 0;
    // The literal rounds to 2^63, the first double an int64_t cannot hold, so the test has to be
    // >= and not >.
    if (v >= 9223372036854775807.0)
        return uint32_t(uint64_t(INT64_MAX));
    if (v <= -9223372036854775808.0)
        return uint32_t(uint64_t(INT64_MIN));
    // Only the low 32 bits survive: -1.5 truncates to -1 and gives 0xFFFFFFFF.
    return uint32_t(uint64_t(int64_t(v)));
}
inline uint32_t selector(float v) { return selector(double(v)); }

// Has no general definition, so a sample type without a specialization fails to compile.
template <typename T>
struct Average;

template <>
struct Average<uint8_t> {
    static uint8_t block(uint8_t tl, uint8_t tr, uint8_t bl, uint8_t br)
    {
        // Summing in 32 bits keeps four samples of 255 from wrapping. Samples 1, 2, 2, 1 give (6 +
        // 2) >> 2 = 2, the mean 1.5 rounded up.
        return uint8_t((uint32_t(tl) + tr + bl + br + 2) >> 2);
    }
    static uint8_t pair(uint8_t a, uint8_t b) { return uint8_t((uint32_t(a) + b + 1) >> 1); }
};

template <>
struct Average<uint16_t> {
    static uint16_t block(uint16_t tl, uint16_t tr, uint16_t bl, uint16_t br)
    {
        return uint16_t((uint32_t(tl) + tr + bl + br + 2) >> 2);
    }
    static uint16_t pair(uint16_t a, uint16_t b) { return uint16_t((uint32_t(a) + b + 1) >> 1); }
};

template <>
struct Average<float> {
    static float block(float tl, float tr, float bl, float br) { return (((tl + tr) + bl) + br) * 0.25f; }
    static float pair(float a, float b) { return (a + b) * 0.5f; }
};

template <>
struct Average<double> {
    static double block(double tl, double tr, double bl, double br) { return (((tl + tr) + bl) + br) * 0.25; }
    static double pair(double a, double b) { return (a + b) * 0.5; }
};

template <typename T>
struct Sample {
    static T block(T tl, T tr, T bl, T br)
    {
        // Samples of 8 or 16 bits leave bits 16-17 clear, so k is 1. With floating-point samples
        // 65536, 0, 0, 0 the bits read 1, so k is 0 and picks tl.
        const unsigned k = (((selector(tl) ^ selector(tr) ^ selector(bl) ^ selector(br)) >> 16) & 3u) ^ 1u;
        const T four[4] = {tl, tr, bl, br};
        return four[k];
    }
    static T pair(T a, T b)
    {
        // With two candidates only bit 16 counts; integer samples therefore give b, the right or
        // lower one.
        const unsigned k = (((selector(a) ^ selector(b)) >> 16) & 1u) ^ 1u;
        return k ? b : a;
    }
};

// Reduces the piece (lx0, ly0)-(lx1, ly1) of one source tile, in tile
// coordinates with even lx0 and ly0, into the destination tile at
// (dx0, dy0). Rows are 64 samples apart in both tiles.
template <typename T, typename Op>
void reducePiece(T* dst, const T* src, int lx0, int ly0, int lx1, int ly1, int dx0, int dy0)
{
    // Whole 2 x 2 blocks end at the even limits. With lx0 = 0 and lx1 = 5 the blocks start at 0
    // and 2, and column 4 is left for the pair step.
    const int evenX1 = lx1 & ~1;
    const int evenY1 = ly1 & ~1;
    int dy = dy0;
    for (int y = ly0; y < evenY1; y += 2, ++dy) {
        const T* top = src + y * Tile::Side;
        const T* bottom = top + Tile::Side;
        T* out = dst + dy * Tile::Side + dx0;
        int x = lx0;
        for (; x < evenX1; x += 2)
            *out++ = Op::block(top[x], top[x + 1], bottom[x], bottom[x + 1]);
        if (lx1 & 1)
            *out = Op::pair(top[x], bottom[x]);
    }
    // dy carries on from the loop above, so this row lands directly below the last full one.
    if (ly1 & 1) {
        const T* row = src + (ly1 - 1) * Tile::Side;
        T* out = dst + dy * Tile::Side + dx0;
        int x = lx0;
        for (; x < evenX1; x += 2)
            *out++ = Op::pair(row[x], row[x + 1]);
        if (lx1 & 1)
            *out = row[x];
    }
}

template <typename T, template <typename> class Op>
void reduce(DataChannel& dst, const DataChannel& src, const IRect& srcRect)
{
    DataChannel::TileReadWrite out(&dst, -1, 0);
    const int r0 = srcRect.y0 / Tile::Side;
    // Rounded up so that a partly covered last tile is visited: y1 = 65 gives two tile rows.
    const int r1 = (srcRect.y1 + Tile::Side - 1) / Tile::Side;
    const int c0 = srcRect.x0 / Tile::Side;
    const int c1 = (srcRect.x1 + Tile::Side - 1) / Tile::Side;
    for (int r = r0; r < r1; ++r) {
        for (int c = c0; c < c1; ++c) {
            const int tileX = c * Tile::Side;
            const int tileY = r * Tile::Side;
            const IRect piece = IRect(tileX, tileY, tileX + Tile::Side, tileY + Tile::Side).intersected(srcRect);
            if (piece.isEmpty())
                continue;
            // Source columns 2k and 2k + 1 share destination column k, and rows pair the same way.
            out.switchTo(c / 2 + (r / 2) * dst.tilesX);
            T* dstTile = reinterpret_cast<T*>(out.data());
            if (!dstTile)
                continue;
            // Halved channel coordinates, wrapped to the destination tile: piece.x0 = 192 gives 96
            // & 63 = 32, the right half.
            const int bx0 = (piece.x0 / 2) & (Tile::Side - 1);
            const int by0 = (piece.y0 / 2) & (Tile::Side - 1);
            // The end rounds up to match what reducePiece writes: a piece from 0 to 5 yields 3
            // columns, two blocks and one pair.
            const int bw = (piece.x1 + 1) / 2 - piece.x0 / 2;
            const int bh = (piece.y1 + 1) / 2 - piece.y0 / 2;
            const int n = c + r * src.tilesX;
            // The stored value goes straight into the block, with no read cursor opened; four
            // equal integer samples reduce to themselves under either operator.
            if (src.isTileUniform(n)) {
                T value;
                src.tileUniformValue(n, &value);
                fillMemoryRect(dstTile + by0 * Tile::Side + bx0, &value, sizeof(T), unsigned(bw), bh,
                               int(Tile::Side * sizeof(T)));
                continue;
            }
            DataChannel::TileReadOnly in(&src, n);
            const T* srcTile = reinterpret_cast<const T*>(in.data());
            if (!srcTile)
                continue;
            reducePiece<T, Op<T>>(dstTile, srcTile, piece.x0 - tileX, piece.y0 - tileY, piece.x1 - tileX,
                                  piece.y1 - tileY, bx0, by0);
        }
    }
}

// The rectangles correspond, lie inside their channels, and the two
// channels share a sample type the reductions know.
bool checkArguments(const DataChannel& dst, const DataChannel& src, const IRect& dstRect, const IRect& srcRect)
{
    // Admits the types between the two bounds in enum order. The default case of dispatch depends
    // on this, as it treats whatever it does not name as double.
    if (dst.type != src.type || src.type > ChannelType_UInt8 || src.type < ChannelType_Double)
        return false;
    // For example, a source of (2, 0)-(7, 5) requires a destination of (1, 0)-(4, 3).
    const IRect expected(srcRect.x0 / 2, srcRect.y0 / 2, (srcRect.x1 + 1) / 2, (srcRect.y1 + 1) / 2);
    if (dstRect != expected)
        return false;
    // Empty rectangles succeed before the parity and containment tests, so they may start at odd
    // coordinates.
    if (srcRect.isEmpty())
        return true;
    // Even starts, together with the even tile side, keep a 2 x 2 block from straddling two tiles;
    // reduce relies on this to read one source tile at a time.
    return (srcRect.x0 & 1) == 0 && (srcRect.y0 & 1) == 0 && src.size.rect().contains(srcRect)
           && dst.size.rect().contains(dstRect);
}

template <template <typename> class Op>
bool dispatch(DataChannel& dst, const DataChannel& src, const IRect& dstRect, const IRect& srcRect)
{
    if (!checkArguments(dst, src, dstRect, srcRect))
        return false;
    if (srcRect.isEmpty())
        return true;
    switch (src.type) {
    case ChannelType_UInt8:
        reduce<uint8_t, Op>(dst, src, srcRect);
        break;
    case ChannelType_UInt16:
        reduce<uint16_t, Op>(dst, src, srcRect);
        break;
    case ChannelType_Float:
        reduce<float, Op>(dst, src, srcRect);
        break;
    default:
        reduce<double, Op>(dst, src, srcRect);
        break;
    }
    return true;
}

} // namespace

bool downsampleAverage(DataChannel& dst, const DataChannel& src, const IRect& dstRect, const IRect& srcRect)
{
    return dispatch<Average>(dst, src, dstRect, srcRect);
}

bool downsampleSample(DataChannel& dst, const DataChannel& src, const IRect& dstRect, const IRect& srcRect)
{
    return dispatch<Sample>(dst, src, dstRect, srcRect);
}

} // namespace DataStorage
} // namespace Vorla
