#include "dataview/SmudgeStroke.h"

#include "datastorage/PixelPlane.h"
#include "datastorage/PlaneTransfer.h"
#include "datastorage/Tile.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>

namespace Vorla {

using DataStorage::ChannelType;
using DataStorage::PixelFormat;
using DataStorage::PixelPlane;
using DataStorage::Tile;

namespace {

// Coordinates further out than this are not image points; they are refused
// rather than overflowing the integer rectangles.
constexpr float CoordinateLimit = 1.0e8f;

bool usable(float v) { return std::isfinite(v) && std::fabs(v) <= CoordinateLimit; }

// The segment buffer is kept from one segment to the next up to this size
// (a 300-pixel brush's diagonal moves in premultiplied RGBA need about 4 MB).
constexpr size_t KeptSegmentBytes = size_t(16) << 20;

// Below this alpha a premultiplied colour is left as it is.
constexpr float LeastAlpha = 0.000001f;

// The mask's centre cell on one axis for a brush of the given side.
int maskCentre(int side, int maskSide)
{
    const float t = float(side) * 0.5f;
    const float whole = std::trunc(t);
    return int(whole) + (maskSide % 2 == 0 && t - whole >= 0.5f ? 1 : 0);
}

} // namespace

// ---------------------------------------------------------------------------
// Format

bool SmudgeStroke::alphaVaries(const PixelPlane& backup)
{
    const DataStorage::DataChannel* alpha = backup.channel(DataStorage::ChannelId_Alpha);
    return alpha && !alpha->isUniform(nullptr);
}

PixelFormat SmudgeStroke::strokeFormat(const PixelPlane& backup, bool premultiplied)
{
    uint32_t mask = backup.channelMask(DataStorage::ChannelMask_All);
    if (!premultiplied)
        mask &= ~DataStorage::channelBit(DataStorage::ChannelId_Alpha);
    // 8-bit and 16-bit images are smudged in 16 bits, float and double ones
    // in their own type; premultiplied colours need float.
    ChannelType type = DataStorage::ChannelType_UInt16;
    for (int id = 1; id <= DataStorage::ChannelId_Max; ++id) {
        if (!(mask & DataStorage::channelBit(id)))
            continue;
        const ChannelType t = backup.channelType(id);
        if (!DataStorage::isSampleType(t))
            return PixelFormat();
        if (t == DataStorage::ChannelType_Double)
            type = t;
        else if (t == DataStorage::ChannelType_Float && type != DataStorage::ChannelType_Double)
            type = t;
    }
    if (premultiplied)
        type = DataStorage::ChannelType_Float;
    return PixelFormat(mask, type);
}

// ---------------------------------------------------------------------------
// Premultiplied colours

// Runs f(colour, alpha) on every colour channel of count float pixels.
template <typename F>
void SmudgeStroke::forEachColour(unsigned char* pixels, size_t count, F f) const
{
    const int alpha = format.position(DataStorage::ChannelId_Alpha);
    if (alpha < 0)
        return;
    auto* v = reinterpret_cast<float*>(pixels);
    const int channels = format.count;
    for (size_t i = 0; i < count; ++i, v += channels)
        for (int c = 0; c < channels; ++c)
            if (DataStorage::channelBit(format.entries[c].id) & DataStorage::ChannelMask_Color)
                f(v[c], v[alpha]);
}

void SmudgeStroke::premultiply(unsigned char* pixels, size_t count) const
{
    forEachColour(pixels, count, [](float& colour, float alpha) { colour *= alpha; });
}

void SmudgeStroke::unpremultiply(unsigned char* pixels, size_t count) const
{
    forEachColour(pixels, count, [](float& colour, float alpha) {
        if (alpha >= LeastAlpha)
            colour /= alpha;
    });
}

// A fully transparent pixel has no colour to premultiply back: its colour
// would come out as 0. Those the segment leaves transparent get their own
// colour back, so that the stroke's rectangle does not clear the colour
// under transparent pixels that the brush never reached.
void SmudgeStroke::keepTransparentColours(size_t count)
{
    transparent.clear();
    const int alpha = format.position(DataStorage::ChannelId_Alpha);
    if (alpha < 0)
        return;
    const auto* v = reinterpret_cast<const float*>(segment.data());
    const int channels = format.count;
    for (size_t i = 0; i < count; ++i, v += channels)
        if (v[alpha] < LeastAlpha)
            transparent.push_back(i);
    transparentColours.resize(transparent.size() * size_t(channels));
    const auto* pixels = reinterpret_cast<const float*>(segment.data());
    for (size_t t = 0; t < transparent.size(); ++t)
        std::copy_n(pixels + transparent[t] * size_t(channels), channels,
                    transparentColours.begin() + std::ptrdiff_t(t * size_t(channels)));
}

void SmudgeStroke::restoreTransparentColours()
{
    const int alpha = format.position(DataStorage::ChannelId_Alpha);
    if (alpha < 0)
        return;
    auto* pixels = reinterpret_cast<float*>(segment.data());
    const int channels = format.count;
    for (size_t t = 0; t < transparent.size(); ++t) {
        float* v = pixels + transparent[t] * size_t(channels);
        if (v[alpha] >= LeastAlpha)
            continue;
        const float* kept = transparentColours.data() + t * size_t(channels);
        for (int c = 0; c < channels; ++c)
            if (DataStorage::channelBit(format.entries[c].id) & DataStorage::ChannelMask_Color)
                v[c] = kept[c];
    }
    transparent.clear();
}

// ---------------------------------------------------------------------------
// Pick-up

void SmudgeStroke::pickUp(float x, float y, int size, const PixelPlane& backup, const PixelPlane& working)
{
    ready = false;
    if (!usable(x) || !usable(y) || size <= 0)
        return;
    firstStep = true;
    startX = int32_t(x);
    startY = int32_t(y);
    premultiplied = alphaVaries(backup);
    format = strokeFormat(backup, premultiplied);
    if (format.count <= 0)
        return;

    squareSize = size;
    const size_t cells = size_t(size) * size_t(size);
    carried.assign(cells * size_t(format.pixelSize), 0);
    valid.assign(cells, 0);
    ready = true;

    const int32_t x0 = startX - size / 2;
    const int32_t y0 = startY - size / 2;
    const IRect square(x0, y0, x0 + size, y0 + size);
    const IRect inside = square.intersected(working.planeSize().rect());
    if (inside.isEmpty())
        return;
    // Only the part inside the image is read; the rest stays zero and
    // invalid until the brush carries it over the image.
    DataStorage::tGetData<PixelPlane>(working, square, carried.data(), 0, format);
    if (premultiplied)
        premultiply(carried.data(), cells);
    for (int32_t row = inside.y0; row < inside.y1; ++row)
        std::fill_n(valid.begin() + std::ptrdiff_t(size_t(row - y0) * size_t(size) + size_t(inside.x0 - x0)),
                    inside.width(), uint8_t(1));
}

// ---------------------------------------------------------------------------
// Segments

void SmudgeStroke::smudgeSegment(float x0, float y0, float x1, float y1, float strength, const BrushMask& mask,
                                 PixelPlane& working, Detail::RectList& batch, const EnabledTest& enabled)
{
    if (!ready || !usable(x0) || !usable(y0) || !usable(x1) || !usable(y1))
        return;
    if (x1 == x0 && y1 == y0) {
        firstStep = false;
        return;
    }
    if (x1 == x0)
        x1 = std::nextafter(x1, std::numeric_limits<float>::infinity());
    else if (y1 == y0)
        y1 = std::nextafter(y1, std::numeric_limits<float>::infinity());

    const ISize image = working.planeSize();
    const float h = float(squareSize) * 0.5f;
    const IRect rect = IRect(int32_t(std::min(x0, x1) - h), int32_t(std::min(y0, y1) - h),
                             int32_t(std::max(x0, x1) + h + 1.0f), int32_t(std::max(y0, y1) + h + 1.0f))
                           .intersected(image.rect());
    if (rect.isEmpty()) {
        firstStep = false;
        return;
    }

    const int32_t sx = firstStep ? startX : int32_t(x0);
    const int32_t sy = firstStep ? startY : int32_t(y0);
    const int32_t ex = int32_t(x1);
    const int32_t ey = int32_t(y1);
    if (sx == ex && sy == ey) {
        // A movement within one pixel: the start stays for the next one.
        firstStep = true;
        startX = ex;
        startY = ey;
        return;
    }
    const ChannelType type = format.entries[0].type;
    if (type != DataStorage::ChannelType_UInt16 && type != DataStorage::ChannelType_Float) {
        // Double images are not smudged.
        firstStep = false;
        return;
    }

    const size_t pixels = size_t(rect.width()) * size_t(rect.height());
    segment.resize(pixels * size_t(format.pixelSize));
    DataStorage::tGetData<PixelPlane>(working, rect, segment.data(), 0, format);
    if (premultiplied) {
        keepTransparentColours(pixels);
        premultiply(segment.data(), pixels);
    }

    bool completed = true;
    if (type == DataStorage::ChannelType_UInt16)
        walk<uint16_t>(sx, sy, ex, ey, strength, mask, rect, enabled, &completed);
    else
        walk<float>(sx, sy, ex, ey, strength, mask, rect, enabled, &completed);
    if (!completed) {
        firstStep = false;
        return;
    }

    if (premultiplied) {
        unpremultiply(segment.data(), pixels);
        restoreTransparentColours();
    }
    DataStorage::tSetData<PixelPlane>(working, rect, segment.data(), 0, format);
    batch.add(IRect(Tile::alignDown(rect.x0), Tile::alignDown(rect.y0), Tile::alignUp(rect.x1), Tile::alignUp(rect.y1))
                  .intersected(image.rect()));
    firstStep = false;
    // A long jump (a Shift line across the image) may have needed a buffer
    // the size of the image: it is not kept for the ordinary moves.
    if (segment.capacity() > KeptSegmentBytes)
        std::vector<unsigned char>().swap(segment);
}

// Bresenham's line from (sx, sy) to (ex, ey), without the start and with
// the end: one smudge step at every cell.
template <typename T>
void SmudgeStroke::walk(int sx, int sy, int ex, int ey, float strength, const BrushMask& mask, const IRect& rect,
                        const EnabledTest& enabled, bool* completed)
{
    const int percent = std::clamp(int(std::lround(strength * 100.0f)), 0, 100);
    // The mask cell of square cell (k, j) is (k + columnOffset, j + rowOffset).
    const int columnOffset = mask.width / 2 - maskCentre(squareSize, mask.width);
    const int rowOffset = mask.height / 2 - maskCentre(squareSize, mask.height);
    const int dx = ex - sx, dy = ey - sy;
    const int stepX = dx < 0 ? -1 : 1, stepY = dy < 0 ? -1 : 1;
    const int64_t ax = std::abs(int64_t(dx)), ay = std::abs(int64_t(dy));
    int x = sx, y = sy;
    auto one = [&]() {
        if (enabled && !enabled()) {
            *completed = false;
            return false;
        }
        step<T>(x, y, percent, mask, columnOffset, rowOffset, rect);
        return true;
    };
    if (2 * ay < 2 * ax) {
        int64_t err = 2 * ay - ax;
        while (x != ex) {
            const bool across = err >= 0;
            if (across)
                y += stepY;
            x += stepX;
            if (!one())
                return;
            err += 2 * ay - (across ? 2 * ax : 0);
        }
    } else {
        int64_t err = 2 * ax - ay;
        while (y != ey) {
            const bool across = err >= 0;
            if (across)
                x += stepX;
            y += stepY;
            if (!one())
                return;
            err += 2 * ax - (across ? 2 * ay : 0);
        }
    }
}

namespace {

// One channel of a valid carried cell p over the image's q, with the carried
// share of percent and mask value m.
inline void mix(uint16_t& p, uint16_t& q, uint32_t percent, uint32_t m)
{
    // p x m + q x (65535 - m) reaches 65535 x 65535: unsigned 32 bits hold it.
    const uint32_t carried = (uint32_t(p) * percent + uint32_t(q) * (100u - percent)) / 100u;
    p = uint16_t(carried);
    q = uint16_t((carried * m + uint32_t(q) * (65535u - m)) / 65535u);
}

inline void mix(float& p, float& q, uint32_t percent, uint32_t m)
{
    const float carried = (p * float(percent) + q * float(100u - percent)) / 100.0f;
    p = carried;
    q = (carried * float(m) + q * float(65535u - m)) / 65535.0f;
}

} // namespace

// The brush square centred on cell (cx, cy), cut to the segment's
// rectangle: each pixel under the mask takes the carried colour in the
// mask's proportion, after the carried colour has taken the image's share.
template <typename T>
void SmudgeStroke::step(int cx, int cy, int percent, const BrushMask& mask, int columnOffset, int rowOffset,
                        const IRect& rect)
{
    const int n = squareSize;
    const int fx0 = cx - n / 2, fy0 = cy - n / 2;
    const IRect foot = IRect(fx0, fy0, fx0 + n, fy0 + n).intersected(rect);
    if (foot.isEmpty())
        return;
    // Square cells (k, j) inside the footprint and the mask.
    const int k0 = std::max(foot.x0 - fx0, -columnOffset);
    const int k1 = std::min(foot.x1 - fx0, mask.width - columnOffset);
    const int j0 = std::max(foot.y0 - fy0, -rowOffset);
    const int j1 = std::min(foot.y1 - fy0, mask.height - rowOffset);
    if (k0 >= k1 || j0 >= j1)
        return;

    const int channels = format.count;
    const ptrdiff_t rowPixels = rect.width();
    T* carriedCells = reinterpret_cast<T*>(carried.data());
    T* image = reinterpret_cast<T*>(segment.data());
    const uint32_t share = uint32_t(percent);
    for (int j = j0; j < j1; ++j) {
        const uint16_t* maskRow = mask.cells.data() + ptrdiff_t(j + rowOffset) * mask.width;
        const ptrdiff_t cell0 = ptrdiff_t(j) * n;
        const ptrdiff_t pixel0 = ptrdiff_t(fy0 + j - rect.y0) * rowPixels + (fx0 - rect.x0);
        for (int k = k0; k < k1; ++k) {
            const uint32_t m = maskRow[k + columnOffset];
            if (m == 0)
                continue;
            T* p = carriedCells + (cell0 + k) * channels;
            T* q = image + (pixel0 + k) * channels;
            uint8_t& isValid = valid[size_t(cell0 + k)];
            if (isValid) {
                for (int c = 0; c < channels; ++c)
                    mix(p[c], q[c], share, m);
            } else {
                // A cell that enters the image takes the colour it meets.
                std::copy(q, q + channels, p);
                isValid = 1;
            }
        }
    }
}

void SmudgeStroke::release()
{
    std::vector<unsigned char>().swap(carried);
    std::vector<uint8_t>().swap(valid);
    std::vector<unsigned char>().swap(segment);
    std::vector<size_t>().swap(transparent);
    std::vector<float>().swap(transparentColours);
    ready = false;
    firstStep = false;
    squareSize = 0;
}

} // namespace Vorla
