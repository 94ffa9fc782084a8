/*
 * Converts a plane's colour channels to one, three or four float Lcc channels and back, with
 * formulas picked by the colour model that the channel mask implies. Both directions list their
 * channels in a fixed order, cut the rect into bands of whole tile rows and give each band a
 * converter, which hands a per-pixel lambda to a tile walker. The lambdas address channels by
 * position, so they must change together with the lists from modelChannels and lccChannels. The
 * bands share one progress record; a cancelled run keeps the tiles it has already written.
 */
#include "filter/LccConversion.h"

#include "datastorage/ChannelType.h"
#include "datastorage/DataChannel.h"
#include "datastorage/Tile.h"
#include "kernel/JobsPool.h"

#include <algorithm>
#include <cmath>

namespace Vorla {
namespace CalmoraFilter {

using DataStorage::DataChannel;
using DataStorage::PixelFormat;
using DataStorage::PixelPlane;
using DataStorage::ProgressData;
using DataStorage::Tile;

namespace {

// Size of every per-channel array here. CMYK uses all four entries on both sides.
constexpr int maxLcc = 4;

// ---------------------------------------------------------------------------
// Sample access per channel type. Reading divides (so 16-bit 32768 becomes
// exactly the float quotient 32768 / 65535); writing scales, rounds half away
// from zero, then clamps. A NaN writes 0.

template <int Type>
struct LccSample;

template <typename T, int Max>
struct IntegerSample {
    using type = T;
    static float read(T v) { return float(v) / float(Max); }
    static T write(float v)
    {
        // For 8 bits, 0.5 gives s = 127.5, then trunc(128.0) = 128.
        const float s = v * float(Max);
        const float r = s >= 0.0f ? std::trunc(s + 0.5f) : std::trunc(s - 0.5f);
        // Written as a negation because a NaN compares false with everything: the test r <= 0
        // would let it through to the integer cast, which is undefined for it.
        if (!(r > 0.0f))
            return 0;
        // The upper limit is tested before the cast, since converting a float beyond T's range is
        // undefined. For 8 bits, 1.2 gives r = 306 and comes out as 255.
        return r >= float(Max) ? T(Max) : T(r);
    }
};

template <>
struct LccSample<DataStorage::ChannelType_UInt8> : IntegerSample<uint8_t, 255> {};
template <>
struct LccSample<DataStorage::ChannelType_UInt16> : IntegerSample<uint16_t, 65535> {};
template <>
struct LccSample<DataStorage::ChannelType_Float> {
    using type = float;
    static float read(float v) { return v; }
    // Float output is limited to 0..1 like the integer types, so values above 1 do not survive a
    // trip through Lcc. A NaN fails both tests and ends as 0.
    static float write(float v) { return v >= 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f); }
};

// ---------------------------------------------------------------------------
// Pixel formulas (float, in this bracketing).

struct Ycc {
    // For RGB sources c1 and c2 are colour differences shifted by 0.5, so a neutral grey has both
    // at 0.5. The other models do not use this type.
    float l, c1, c2;
};

inline Ycc rgbToLcc(float r, float g, float b)
{
    // The weights of l add up to 1 and those of c1 and c2 to 0, which is why greys keep their
    // level and land on 0.5. Pure red (1, 0, 0) gives l = 0.299, c1 = 0.33126, c2 = 1.
    return {0.114f * b + (0.299f * r + 0.587f * g), 0.5f * b + (-0.16874f * r + -0.33126f * g) + 0.5f,
            -0.08131f * b + (0.5f * r + -0.41869f * g) + 0.5f};
}

struct Rgb {
    float r, g, b;
};

inline Rgb lccToRgb(float l, float c1, float c2)
{
    // Takes off the 0.5 shift that rgbToLcc added. The inverse is only as exact as its rounded
    // constants: red's (0.299, 0.33126, 1) returns r = 1 but b slightly below 0, and
    // LccSample::write clamps such overshoots.
    const float d1 = c1 - 0.5f;
    const float d2 = c2 - 0.5f;
    return {1.402f * d2 + l, -0.71414f * d2 + (-0.34414f * d1 + l), 1.772f * d1 + l};
}

// The model's colour channels in the order its formulas take them.
int modelChannels(ColorSpace model, DataStorage::ChannelId* ids)
{
    using namespace DataStorage;
    switch (model) {
    case ColorSpace_Gray:
        ids[0] = ChannelId_Gray;
        return 1;
    case ColorSpace_RGB:
        ids[0] = ChannelId_Red, ids[1] = ChannelId_Green, ids[2] = ChannelId_Blue;
        return 3;
    // Black is last here, while the CMYK lambdas pair it with the first Lcc channel.
    case ColorSpace_CMYK:
        ids[0] = ChannelId_Cyan, ids[1] = ChannelId_Magenta, ids[2] = ChannelId_Yellow, ids[3] = ChannelId_Black;
        return 4;
    case ColorSpace_LAB:
        ids[0] = ChannelId_L, ids[1] = ChannelId_A, ids[2] = ChannelId_B;
        return 3;
    // Indexed and unknown models have no formula, so they get no channels and the converters have
    // nothing to walk.
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// The converters: one tile cursor per channel on each side, switched once per
// tile; inside a tile the samples are addressed directly.

int tileCount(const Detail::RectT<int>& rect)
{
    // The start is rounded down and the end up, so partly covered tiles count as whole. With
    // 64-sample tiles, x from 10 to 130 gives 3 - 0 = 3 columns. The rounding down holds for
    // coordinates from 0 up, as integer division truncates toward zero.
    const int columns = (rect.x1 + Tile::Side - 1) / Tile::Side - rect.x0 / Tile::Side;
    const int rows = (rect.y1 + Tile::Side - 1) / Tile::Side - rect.y0 / Tile::Side;
    return columns * rows;
}

// The cursors stand on one tile at a time, so a walk belongs to a single thread; concurrent bands
// each build their own.
template <typename Src, typename Dst>
class TileWalk {
public:
    // Channels in the model's order on both sides.
    TileWalk(const DataChannel* const* in, int inCount, DataChannel* const* out, int outCount)
        : m_inCount(inCount), m_outCount(outCount)
    {
        for (int i = 0; i < inCount; ++i)
            m_in[i].reset(in[i]);
        for (int i = 0; i < outCount; ++i)
            m_out[i].reset(out[i]);
    }

    // pixel(inRows, outRows, column) converts one pixel; the row pointers
    // address element 0 of the current tile row. One step per tile on
    // progress, in a stage of its own unless the caller opened a shared one.
    template <typename Pixel>
    bool run(const Detail::RectT<int>& rect, ProgressData* progress, bool ownStage, Pixel pixel)
    {
        DataStorage::ProgressScope scope(ownStage ? progress : nullptr);
        if (progress && ownStage)
            progress->setTotal(tileCount(rect));
        const int tx0 = rect.x0 / Tile::Side, tx1 = (rect.x1 + Tile::Side - 1) / Tile::Side;
        const int ty0 = rect.y0 / Tile::Side, ty1 = (rect.y1 + Tile::Side - 1) / Tile::Side;
        const Src* inRow[maxLcc];
        Dst* outRow[maxLcc];
        for (int ty = ty0; ty < ty1; ++ty) {
            // ya and yb stay in plane coordinates, cut to the part of the rect inside this tile
            // row; xa and xb below are columns within the tile.
            const int ya = std::max(rect.y0, ty * Tile::Side), yb = std::min(rect.y1, (ty + 1) * Tile::Side);
            for (int tx = tx0; tx < tx1; ++tx) {
                if (progress)
                    progress->increment();
                for (int i = 0; i < m_inCount; ++i)
                    m_in[i].switchTo(tx, ty);
                for (int i = 0; i < m_outCount; ++i)
                    m_out[i].switchTo(tx, ty);
                const int xa = std::max(rect.x0, tx * Tile::Side) & (Tile::Side - 1);
                // The end is xa plus the clipped width, not the masked right edge, which would be
                // 0 for a tile filled to its border. For x from 10 to 130, tile 0 runs over 10..64
                // and tile 2 over 0..2.
                const int xb = xa + std::min(rect.x1, (tx + 1) * Tile::Side) - std::max(rect.x0, tx * Tile::Side);
                for (int y = ya; y < yb; ++y) {
                    // The mask turns the plane row into the row within the tile, and rows lie
                    // Tile::Side samples apart.
                    const int row = (y & (Tile::Side - 1)) * Tile::Side;
                    for (int i = 0; i < m_inCount; ++i)
                        inRow[i] = reinterpret_cast<const Src*>(m_in[i].data()) + row;
                    for (int i = 0; i < m_outCount; ++i)
                        outRow[i] = reinterpret_cast<Dst*>(m_out[i].data()) + row;
                    for (int x = xa; x < xb; ++x)
                        pixel(inRow, outRow, x);
                }
                // Looked at once per tile, after its last row, so cancelling never leaves a tile
                // half converted.
                if (progress && progress->isCancelled())
                    return false;
            }
        }
        return true;
    }

private:
    DataChannel::TileReadOnly m_in[maxLcc];
    DataChannel::TileReadWrite m_out[maxLcc];
    int m_inCount;
    int m_outCount;
};

// Reads samples of the given channel type and writes float Lcc. The type is fixed at compile time
// and the model is chosen once per run, so neither is tested per pixel.
template <int Type>
class ToLccConverter {
    using S = LccSample<Type>;
    using T = typename S::type;

public:
    ToLccConverter(ColorSpace model, const DataChannel* const* in, DataChannel* const* out, int lccCount)
        : m_walk(in, modelChannelCount(model), out, lccCount), m_model(model)
    {
    }

    bool run(const Detail::RectT<int>& rect, ProgressData* progress, bool ownStage = true)
    {
        switch (m_model) {
        case ColorSpace_Gray:
            return m_walk.run(rect, progress, ownStage, [](const T* const* in, float* const* out, int x) {
                out[0][x] = S::read(in[0][x]);
            });
        case ColorSpace_RGB:
            return m_walk.run(rect, progress, ownStage, [](const T* const* in, float* const* out, int x) {
                const Ycc v = rgbToLcc(S::read(in[0][x]), S::read(in[1][x]), S::read(in[2][x]));
                out[0][x] = v.l, out[1][x] = v.c1, out[2][x] = v.c2;
            });
        // Black goes to the first Lcc channel and the inks follow, all inverted so that no ink is
        // 1 and full ink is 0. A black of 0.25 gives out[0] = 0.75.
        case ColorSpace_CMYK:
            return m_walk.run(rect, progress, ownStage, [](const T* const* in, float* const* out, int x) {
                out[0][x] = 1.0f - S::read(in[3][x]);
                out[1][x] = 1.0f - S::read(in[0][x]);
                out[2][x] = 1.0f - S::read(in[1][x]);
                out[3][x] = 1.0f - S::read(in[2][x]);
            });
        // Lab already separates lightness from colour, so its channels are only rescaled to float.
        case ColorSpace_LAB:
            return m_walk.run(rect, progress, ownStage, [](const T* const* in, float* const* out, int x) {
                out[0][x] = S::read(in[0][x]), out[1][x] = S::read(in[1][x]), out[2][x] = S::read(in[2][x]);
            });
        default:
            return !(progress && progress->isCancelled());
        }
    }

private:
    static int modelChannelCount(ColorSpace model)
    {
        // modelChannels writes ids along with the count it returns, so it needs a scratch array
        // even when only the count is wanted.
        DataStorage::ChannelId ids[maxLcc];
        return modelChannels(model, ids);
    }
    // Declared, and therefore built, before m_model: its initialiser has to use the constructor's
    // model parameter, because m_model is not set yet.
    TileWalk<T, float> m_walk;
    ColorSpace m_model;
};

// The mirror of ToLccConverter: each case must undo the channel order and scaling of the same case
// there, and every sample goes through S::write, which rounds integers and clamps.
template <int Type>
class FromLccConverter {
    using S = LccSample<Type>;
    using T = typename S::type;

public:
    FromLccConverter(ColorSpace model, const DataChannel* const* lcc, int lccCount, DataChannel* const* out,
                     int outCount)
        : m_walk(lcc, lccCount, out, outCount), m_model(model)
    {
    }

    bool run(const Detail::RectT<int>& rect, ProgressData* progress, bool ownStage = true)
    {
        switch (m_model) {
        case ColorSpace_Gray:
            return m_walk.run(rect, progress, ownStage, [](const float* const* in, T* const* out, int x) {
                out[0][x] = S::write(in[0][x]);
            });
        case ColorSpace_RGB:
            return m_walk.run(rect, progress, ownStage, [](const float* const* in, T* const* out, int x) {
                const Rgb v = lccToRgb(in[0][x], in[1][x], in[2][x]);
                out[0][x] = S::write(v.r), out[1][x] = S::write(v.g), out[2][x] = S::write(v.b);
            });
        // Undoes both the inversion and the rotation: Lcc channel 0 returns to black at position
        // 3, and channels 1 to 3 to cyan, magenta and yellow.
        case ColorSpace_CMYK:
            return m_walk.run(rect, progress, ownStage, [](const float* const* in, T* const* out, int x) {
                out[3][x] = S::write(1.0f - in[0][x]);
                out[0][x] = S::write(1.0f - in[1][x]);
                out[1][x] = S::write(1.0f - in[2][x]);
                out[2][x] = S::write(1.0f - in[3][x]);
            });
        case ColorSpace_LAB:
            return m_walk.run(rect, progress, ownStage, [](const float* const* in, T* const* out, int x) {
                out[0][x] = S::write(in[0][x]), out[1][x] = S::write(in[1][x]), out[2][x] = S::write(in[2][x]);
            });
        default:
            return !(progress && progress->isCancelled());
        }
    }

private:
    TileWalk<float, T> m_walk;
    ColorSpace m_model;
};

// The channels' common sample type, 0 when they differ or there are none.
DataStorage::ChannelType commonType(const PixelPlane& plane, uint32_t mask)
{
    return plane.channelMask(mask) ? plane.pixelFormat(mask).commonType : 0;
}

int lccChannels(ColorSpace model, DataStorage::ChannelId* ids)
{
    const uint32_t mask = lccChannelMask(model);
    int n = 0;
    // Going upward puts the lowest Lcc id at position 0, the order in which the converters'
    // lambdas index them.
    for (DataStorage::ChannelId id = DataStorage::ChannelId_Lcc0; id <= DataStorage::ChannelId_Lcc3; ++id)
        if (mask & DataStorage::channelBit(id))
            ids[n++] = id;
    return n;
}

// Runs convert(band) over rect in bands of whole tile rows spread over the
// pool, in one progress stage opened here: stages opened by concurrent bands
// would interleave on the one record. Each pixel is converted on its own, so
// the split does not change a sample.
template <typename Convert>
bool overTileRows(const Detail::RectT<int>& rect, ProgressData* progress, Convert convert)
{
    // The total covers all bands, and the converters run with ownStage false, so they only add
    // their tiles to it.
    DataStorage::ProgressScope scope(progress);
    if (progress)
        progress->setTotal(tileCount(rect));
    const uint32_t rows0 = uint32_t(rect.y0 / Tile::Side);
    const uint32_t rows1 = uint32_t((rect.y1 + Tile::Side - 1) / Tile::Side);
    parallel_for(
        rows0, std::max(rows1, rows0 + 1),
        [&](uint32_t first, uint32_t end) {
            // The first and last tile rows are cut back to the rect. With 64-row tiles and y from
            // 10 to 200, the rows 0..4 split in two give the bands 10..128 and 128..200. No two
            // bands share a tile, so they can write at the same time.
            convert(Detail::RectT<int>(rect.x0, std::max(rect.y0, int(first) * Tile::Side), rect.x1,
                                       std::min(rect.y1, int(end) * Tile::Side)));
        },
        1, JobsPool::maxThreads());
    // What the bands' converters return is dropped; the outcome is read once from progress after
    // they have finished.
    return !(progress && progress->isCancelled());
}

template <int Type>
bool fromLcc(ColorSpace model, const DataChannel* const* lcc, int lccCount, DataChannel* const* out, int outCount,
             const Detail::RectT<int>& rect, ProgressData* progress)
{
    return overTileRows(rect, progress, [&](const Detail::RectT<int>& band) {
        // Built inside the band, because the tile cursors in it cannot be shared between threads.
        FromLccConverter<Type>(model, lcc, lccCount, out, outCount).run(band, progress, false);
    });
}

} // namespace

ColorSpace lccColorModel(uint32_t channelMask)
{
    using namespace DataStorage;
    // The colour bits must match a set exactly: RGB without blue, or with an extra colour channel,
    // is unknown. Channels outside ChannelMask_Color, do not affect the result.
    switch (channelMask & ChannelMask_Color) {
    case channelBit(ChannelId_Gray):
        return ColorSpace_Gray;
    case channelBit(ChannelId_Red) | channelBit(ChannelId_Green) | channelBit(ChannelId_Blue):
        return ColorSpace_RGB;
    case channelBit(ChannelId_Cyan) | channelBit(ChannelId_Magenta) | channelBit(ChannelId_Yellow) |
        channelBit(ChannelId_Black):
        return ColorSpace_CMYK;
    case channelBit(ChannelId_L) | channelBit(ChannelId_A) | channelBit(ChannelId_B):
        return ColorSpace_LAB;
    case channelBit(ChannelId_Index):
        return ColorSpace_Indexed;
    default:
        return ColorSpace_Unknown;
    }
}

uint32_t lccChannelMask(ColorSpace model)
{
    using DataStorage::channelBit;
    const uint32_t three = channelBit(18) | channelBit(19) | channelBit(20);
    if (model == ColorSpace_Gray)
        return channelBit(18);
    if (model == ColorSpace_CMYK)
        return three | channelBit(21);
    // RGB and Lab get three channels, but so do indexed and unknown models, so this mask alone
    // does not tell whether a conversion exists.
    return three;
}

DataStorage::PixelFormat lccFormat(ColorSpace model)
{
    return PixelFormat(lccChannelMask(model), DataStorage::ChannelType_Float);
}

bool convertToLcc(Detail::RectT<int> rect, const PixelPlane& source, PixelPlane& lcc, ProgressData* progress)
{
    const ISize size = source.planeSize();
    const ColorSpace model = lccColorModel(source.channelMask(DataStorage::ChannelMask_Color));
    const PixelFormat format = lccFormat(model);
    // A plane that already fits is kept, and with it the samples outside rect; otherwise it is
    // replaced, even when rect turns out empty below.
    if (lcc.planeSize() != size || !(lcc.pixelFormat() == format))
        lcc = PixelPlane(format, size, CMM::cProfile::ptr_t());

    rect = rect.intersected(size.rect());
    const DataStorage::ChannelType type = commonType(source, DataStorage::ChannelMask_Color);
    if (!rect.isEmpty()) {
        DataStorage::ChannelId ids[maxLcc];
        const DataChannel* in[maxLcc] = {};
        const int inCount = modelChannels(model, ids);
        for (int i = 0; i < inCount; ++i)
            in[i] = source.channel(ids[i]);
        DataChannel* out[maxLcc] = {};
        // Overwrites ids, so the source channels must have been looked up before this call.
        const int outCount = lccChannels(model, ids);
        // Taken once, before the bands start, so the threads share these channels and never ask
        // the plane for write access themselves.
        for (int i = 0; i < outCount; ++i)
            out[i] = lcc.channelForWrite(ids[i]);

        return overTileRows(rect, progress, [&](const Detail::RectT<int>& band) {
            switch (type) {
            case DataStorage::ChannelType_UInt8:
                ToLccConverter<DataStorage::ChannelType_UInt8>(model, in, out, outCount).run(band, progress, false);
                break;
            case DataStorage::ChannelType_UInt16:
                ToLccConverter<DataStorage::ChannelType_UInt16>(model, in, out, outCount).run(band, progress, false);
                break;
            case DataStorage::ChannelType_Float:
                ToLccConverter<DataStorage::ChannelType_Float>(model, in, out, outCount).run(band, progress, false);
                break;
            default:
                break;
            }
        });
    }
    return !(progress && progress->isCancelled());
}

bool convertFromLcc(Detail::RectT<int> rect, const PixelPlane& lcc, PixelPlane& out, ProgressData* progress)
{
    const uint32_t colourMask = out.channelMask(DataStorage::ChannelMask_Color);
    const DataStorage::ChannelType type = commonType(out, DataStorage::ChannelMask_Color);
    // Rejects mixed sample types and outputs without colour channels too, as commonType gives 0
    // for them. Nothing has been written to out yet.
    if (type != DataStorage::ChannelType_UInt8 && type != DataStorage::ChannelType_UInt16 &&
        type != DataStorage::ChannelType_Float)
        return false;
    const ColorSpace model = lccColorModel(colourMask);
    DataStorage::ChannelId ids[maxLcc];
    const int lccCount = lccChannels(model, ids);
    const uint32_t needed = lccChannelMask(model);
    // Extra channels in lcc do no harm, but each one the formulas read must exist. Indexed and
    // unknown models are let through because they read none.
    if (model != ColorSpace_Indexed && model != ColorSpace_Unknown && lcc.channelMask(needed) != needed)
        return false;

    // An output of another size holds rect alone: convert from a copy of
    // rect's Lcc data placed at (0, 0).
    const PixelPlane* from = &lcc;
    // Declared outside the block below because from may point to it until the conversion ends.
    PixelPlane moved;
    const ISize outSize = out.planeSize();
    if (lcc.planeSize() != outSize) {
        moved = PixelPlane(lcc.pixelFormat(), outSize, CMM::cProfile::ptr_t());
        moved.copyChannels(lcc, DataStorage::ChannelMask_All, rect, IPoint(0, 0));
        from = &moved;
        // The copy starts at (0, 0), so rect has to follow it. For a 100 x 50 output and a rect
        // from (200, 300) to (300, 350), the conversion then runs over (0, 0) to (100, 50).
        rect = outSize.rect();
    }
    rect = rect.intersected(outSize.rect());
    // Models without a formula leave out untouched and still count as success unless cancelled.
    if (rect.isEmpty() || model == ColorSpace_Indexed || model == ColorSpace_Unknown)
        return !(progress && progress->isCancelled());

    const DataChannel* in[maxLcc] = {};
    for (int i = 0; i < lccCount; ++i)
        in[i] = from->channel(ids[i]);
    DataChannel* dst[maxLcc] = {};
    // Reuses ids for the output side; the Lcc pointers in in[] were taken from its former contents
    // just above.
    const int outCount = modelChannels(model, ids);
    for (int i = 0; i < outCount; ++i)
        dst[i] = out.channelForWrite(ids[i]);

    switch (type) {
    case DataStorage::ChannelType_UInt8:
        return fromLcc<DataStorage::ChannelType_UInt8>(model, in, lccCount, dst, outCount, rect, progress);
    case DataStorage::ChannelType_UInt16:
        return fromLcc<DataStorage::ChannelType_UInt16>(model, in, lccCount, dst, outCount, rect, progress);
    // Only float can arrive here, since other types were turned away at the top.
    default:
        return fromLcc<DataStorage::ChannelType_Float>(model, in, lccCount, dst, outCount, rect, progress);
    }
}

} // namespace CalmoraFilter
} // namespace Vorla
