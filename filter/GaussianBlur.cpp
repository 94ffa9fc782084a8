#include "filter/GaussianBlur.h"

#include "datastorage/ChannelTransfer.h"
#include "datastorage/Tile.h"
#include "filter/BlurBuffers.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace Vorla {

using DataStorage::Tile;

GaussianBlur::GaussianBlur(int32_t passes, float sigmaX, float sigmaY) { setup(passes, sigmaX, sigmaY); }

void GaussianBlur::setup(int32_t passes, float sigmaX, float sigmaY)
{
    x = setupAxis(passes, sigmaX);
    y = setupAxis(passes, sigmaY);
}

GaussianBlur::Axis GaussianBlur::setupAxis(int32_t passes, float sigma, float* mixture)
{
    // Box widths from the variance of n boxes: width^2 = 12 s^2 / n + 1,
    // rounded to an even width g, with the fraction h between the odd
    // neighbours g - 1 and g + 1 that keeps the variance. In single
    // precision, in this order.
    const float f = sigma * 12.0f * sigma / float(passes) + 1.0f;
    const int32_t t = int32_t(std::sqrt(f));
    const int32_t g = t + (t & 1);
    const float wide = float(g + 1) * float(g + 1);
    const float narrow = float(g - 1) * float(g - 1);
    const float h = (wide - f) / (wide - narrow);

    Axis a;
    a.radius = g / 2;
    a.passes = passes;
    a.innerWeight = h / float(g - 1);
    a.outerWeight = (1.0f - h) / float(g + 1);
    a.summedWeight = a.innerWeight + a.outerWeight;
    a.onePassReach = g / 128 + 1;
    a.allPassReach = a.radius * passes / Tile::Side + 1;
    a.noOp = std::fabs(sigma) <= 1e-6f ? 1 : 0;
    if (mixture)
        *mixture = h;
    return a;
}

using DataStorage::DataChannel;
using DataStorage::PixelPlane;
using DataStorage::ProgressData;

namespace {

inline int32_t floorToTile(int32_t v) { return Tile::alignDown(v); }
inline int32_t ceilToTile(int32_t v) { return Tile::alignUp(v); }

// Bounds as the sweeps need them: limited to the channels' extents, with a
// start on a tile corner.
IRect usableBounds(const IRect& bounds, ISize a, ISize b)
{
    IRect r = bounds.intersected(a.rect()).intersected(b.rect());
    if (!r.isEmpty() && ((r.x0 & Tile::Mask) != 0 || (r.y0 & Tile::Mask) != 0))
        throw std::invalid_argument("GaussianBlur: bounds must start at a tile corner");
    return r;
}

void requireFloat(const DataChannel& channel, int id)
{
    if (channel.type != DataStorage::ChannelType_Float)
        throw std::invalid_argument("GaussianBlur: channel " + std::to_string(id) + " is not 32-bit float");
}

bool cancelled(const ProgressData* progress) { return progress && progress->isCancelled(); }

// The calling thread's kept work space, reserved for strips within bounds
// b over the tiles of the aligned region al (the sweeps grow it further
// when a transposed strip needs more).
BlurBuffers& callerBuffers(const IRect& b, const IRect& al)
{
    const IRect tiles(al.x0 / Tile::Side, al.y0 / Tile::Side, Tile::countFor(al.x1), Tile::countFor(al.y1));
    return BlurBuffers::ofThread(BlurBuffers::lineLength(ISize(b.width(), b.height())),
                                 std::max(tiles.width(), tiles.height()));
}

} // namespace

void GaussianBlur::blurRegions(const IRect& rect, const IRect& bounds, IRect* grown, IRect* aligned) const
{
    const int32_t mx = x.passes * x.radius;
    const int32_t my = y.passes * y.radius;
    const IRect e = IRect(rect.x0 - mx, rect.y0 - my, rect.x1 + mx, rect.y1 + my).intersected(bounds);
    if (grown)
        *grown = e;
    if (aligned)
        *aligned = IRect(floorToTile(e.x0), floorToTile(e.y0), ceilToTile(e.x1), ceilToTile(e.y1)).intersected(bounds);
}

bool GaussianBlur::apply(const DataChannel& src, DataChannel& dst, const DataChannel* srcWeight,
                         const DataChannel* dstWeight, DataChannel& temp, const GaussianBlur& blur, BlurBuffers& buffers,
                         const IRect& rect, const IRect& bounds, ProgressData* progress, bool clamp)
{
    if (blur.x.passes < 1 || blur.y.passes < 1)
        throw std::invalid_argument("GaussianBlur: a blur needs at least one pass per axis");
    const IRect r = rect.intersected(bounds);
    if (r.isEmpty())
        return true;
    IRect e, al;
    blur.blurRegions(r, bounds, &e, &al);
    const ISize tempSize(al.height(), al.width());
    if (temp.size != tempSize || temp.type != DataStorage::ChannelType_Float)
        throw std::invalid_argument("GaussianBlur: the temporary channel does not fit the blurred region");

    DataStorage::ProgressScope scope(progress);
    // Sweep 1 along y: aligned (x, y) lands at temporary (y - ay0, x - ax0).
    if (cancelled(progress))
        return false;
    if (progress)
        progress->setStageWeight(0.5);
    if (!applyTiles(src, temp, srcWeight, nullptr, blur.y, buffers, e, tempSize.rect(), bounds,
                    IPoint(-al.y0 / Tile::Side, -al.x0 / Tile::Side), progress, false))
        return false;

    // Sweep 2 along the temporary rows, i.e. the image's x, over the
    // temporary columns that hold R's rows; (u, v) lands at (v + ax0, u + ay0).
    if (cancelled(progress))
        return false;
    if (progress)
        progress->setStageWeight(0.5);
    const IRect rows(r.y0 - al.y0, 0, r.y1 - al.y0, tempSize.height);
    return applyTiles(temp, dst, nullptr, dstWeight, blur.x, buffers, rows, r, tempSize.rect(),
                      IPoint(al.x0 / Tile::Side, al.y0 / Tile::Side), progress, clamp);
}

void GaussianBlur::blurPlaneSingle(const DataChannel& src, DataChannel& dst, Sigma sigma, const IRect& rect,
                                   const IRect& bounds, ProgressData* progress, bool clamp)
{
    const IRect b = usableBounds(bounds, src.size, dst.size);
    const IRect r = rect.intersected(b);
    if (r.isEmpty())
        return;
    if (sigma.x <= 0.0f && sigma.y <= 0.0f) {
        if (&src != &dst)
            DataStorage::copyRect(dst, src, r, IPoint(r.x0, r.y0));
        return;
    }
    requireFloat(src, 0);
    requireFloat(dst, 0);
    const GaussianBlur blur(3, sigma.x, sigma.y);
    IRect al;
    blur.blurRegions(r, b, nullptr, &al);
    DataChannel::ptr_t temp(new DataChannel(ISize(al.height(), al.width()), DataStorage::ChannelType_Float));
    BlurBuffers& buffers = callerBuffers(b, al);
    apply(src, dst, nullptr, nullptr, *temp, blur, buffers, r, b, progress, clamp);
}

void GaussianBlur::blurPlane(const PixelPlane& src, PixelPlane& dst, Sigma sigma, const IRect& rect,
                             uint32_t channelMask, const IRect& bounds, ProgressData* progress, bool clamp,
                             bool alphaWeighted)
{
    const IRect b = usableBounds(bounds, src.planeSize(), dst.planeSize());
    const IRect r = rect.intersected(b);
    if (sigma.x <= 0.0f && sigma.y <= 0.0f) {
        if (&src != &dst && !r.isEmpty())
            dst.copyChannels(src, channelMask, r, IPoint(r.x0, r.y0));
        return;
    }
    if (r.isEmpty())
        return;

    const GaussianBlur blur(3, sigma.x, sigma.y);
    IRect e, al;
    blur.blurRegions(r, b, &e, &al);

    constexpr uint32_t alphaBit = 1u << DataStorage::ChannelId_Alpha;
    const uint32_t common = src.channelMask(channelMask) & dst.channelMask(channelMask);
    const bool bothAlpha = src.hasChannel(DataStorage::ChannelId_Alpha) && dst.hasChannel(DataStorage::ChannelId_Alpha);
    bool weighted = alphaWeighted && bothAlpha && (common & ~alphaBit) != 0;
    bool copyAlpha = false;
    uint32_t mask = common;
    const DataChannel::ptr_t srcAlpha = src.channelRef(DataStorage::ChannelId_Alpha);
    if (weighted) {
        unsigned char value[8];
        if (srcAlpha->isUniform(e, value)) {
            // A uniform alpha changes nothing: blur colour as it is.
            weighted = false;
            copyAlpha = &src != &dst;
        }
        // Weighted or copied, the destination alpha is not blurred as colour.
        mask &= ~alphaBit;
    }

    // Every selected channel must be float before anything is written.
    int channels = 0;
    for (int id = 1; id < PixelPlane::SlotCount; ++id) {
        if (!(mask & (1u << id)))
            continue;
        requireFloat(*src.channel(DataStorage::ChannelId(id)), id);
        requireFloat(*dst.channel(DataStorage::ChannelId(id)), id);
        ++channels;
    }

    DataChannel::ptr_t temp(new DataChannel(ISize(al.height(), al.width()), DataStorage::ChannelType_Float));
    BlurBuffers& buffers = callerBuffers(b, al);

    // With weighting, the source alpha (as float) weights every sample read,
    // and the blurred alpha divides every sample written.
    DataChannel::ptr_t srcWeight;
    DataChannel::ptr_t dstWeight;
    if (weighted) {
        const ISize size = src.planeSize();
        if (srcAlpha->type == DataStorage::ChannelType_Float) {
            srcWeight = srcAlpha;
        } else {
            srcWeight = new DataChannel(size, DataStorage::ChannelType_Float);
            DataStorage::copyRect(*srcWeight, *srcAlpha, e, IPoint(e.x0, e.y0));
        }
        dstWeight = new DataChannel(size, DataStorage::ChannelType_Float);
        DataStorage::copyRect(*dstWeight, *srcAlpha, e, IPoint(e.x0, e.y0));
    }

    DataStorage::ProgressScope scope(progress);
    const double share = 1.0 / double(channels + (weighted ? 1 : 0));
    if (weighted) {
        if (cancelled(progress))
            return;
        if (progress)
            progress->setStageWeight(share);
        if (!apply(*dstWeight, *dstWeight, nullptr, nullptr, *temp, blur, buffers, r, b, progress, clamp))
            return;
    }
    for (int id = 1; id < PixelPlane::SlotCount; ++id) {
        if (!(mask & (1u << id)))
            continue;
        if (cancelled(progress))
            return;
        if (progress)
            progress->setStageWeight(share);
        const DataChannel::ptr_t in = src.channelRef(DataStorage::ChannelId(id));
        DataChannel* out = dst.channelForWrite(DataStorage::ChannelId(id));
        if (!apply(*in, *out, srcWeight.get(), dstWeight.get(), *temp, blur, buffers, r, b, progress, clamp))
            return;
    }
    if (weighted)
        DataStorage::copyRect(*dst.channelForWrite(DataStorage::ChannelId_Alpha), *dstWeight, r, IPoint(r.x0, r.y0));
    else if (copyAlpha)
        DataStorage::copyRect(*dst.channelForWrite(DataStorage::ChannelId_Alpha), *srcAlpha, r, IPoint(r.x0, r.y0));
}

// ---------------------------------------------------------------------------
// 8-bit buffers

namespace {

inline int32_t roundUpTo4(int32_t v) { return ((v + 3) / 4) * 4; }

// The passes of one axis over a block of up to 64 parallel lines: src to
// dst through the two strip buffers, the last pass written to dst with
// dstStride (transposed when asked). Lines lie next to each other in src,
// positions srcStride floats apart.
void blurBlock(const float* src, int32_t srcStride, float* dst, int32_t dstStride, bool transposeLast,
               const GaussianBlur::Axis& axis, BlurBuffers& buffers, int32_t lines, int32_t count,
               GaussianBlur::LinePass linePass)
{
    const int32_t blocks = (count + Tile::Side - 1) / Tile::Side;
    for (int32_t p = 0; p < axis.passes; ++p) {
        const bool first = p == 0;
        const bool last = p == axis.passes - 1;
        const float* in = first ? src : ((p & 1) ? buffers.b.data() : buffers.a.data());
        const int32_t inStride = first ? srcStride : Tile::Side;
        float* out = last ? dst : ((p & 1) ? buffers.a.data() : buffers.b.data());
        const int32_t outStride = last ? dstStride : Tile::Side;
        GaussianBlur::startSums(in, buffers.sums.data(), axis, 0, count, lines, inStride);
        for (int32_t k = 0; k < blocks; ++k)
            linePass(in, out, buffers.sums.data(), axis, k, count, lines, inStride, outStride, last && transposeLast);
    }
}

} // namespace

void GaussianBlur::blurInterleaved(uint8_t* buffer, int32_t width, int32_t height, int32_t stride)
{
    if (!buffer || width <= 0 || height <= 0)
        return;
    const GaussianBlur blur(3, 1.5f, 1.5f);
    // The image as floats, rows w4 apart; the vector passes touch up to three
    // samples beyond a row and up to a whole block of rows beyond the last.
    const int32_t w4 = roundUpTo4(width);
    const int32_t rows = ((height + Tile::Side - 1) / Tile::Side) * Tile::Side;
    AlignedFloatVector image;
    image.append(size_t(w4) * size_t(rows));
    BlurBuffers buffers(ISize(width, height), IRect(0, 0, (width + Tile::Side - 1) / Tile::Side,
                                                    (height + Tile::Side - 1) / Tile::Side));
    float* f = image.data();
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = buffer + ptrdiff_t(y) * stride;
        float* out = f + size_t(y) * size_t(w4);
        for (int32_t x = 0; x < width; ++x)
            out[x] = float(row[x]);
    }
    const LinePass linePass = cpuHasSse() ? &GaussianBlur::blurLinesSse : &GaussianBlur::blurLinesPlain;

    // Along the rows: 64 rows turned into strip columns, blurred, and the
    // last pass turned back into place.
    for (int32_t y0 = 0; y0 < height; y0 += Tile::Side) {
        const int32_t lines = std::min(Tile::Side, height - y0);
        float* block = f + size_t(y0) * size_t(w4);
        transposeBlock(block, buffers.a.data(), 0, lines, width, w4, Tile::Side);
        blurBlock(buffers.a.data(), Tile::Side, block, w4, true, blur.x, buffers, lines, width, linePass);
    }
    // Along the columns: 64 neighbouring columns are parallel lines already.
    for (int32_t x0 = 0; x0 < width; x0 += Tile::Side) {
        const int32_t lines = std::min(Tile::Side, width - x0);
        blurBlock(f + x0, w4, f + x0, w4, false, blur.y, buffers, lines, height, linePass);
    }

    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = buffer + ptrdiff_t(y) * stride;
        const float* in = f + size_t(y) * size_t(w4);
        for (int32_t x = 0; x < width; ++x)
            row[x] = uint8_t(std::clamp(std::floor(in[x] + 0.5f), 0.0f, 255.0f));
    }
}

} // namespace Vorla
