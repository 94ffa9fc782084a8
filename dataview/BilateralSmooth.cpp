/*
 * Smooths blocks of pixels while keeping edges, by weighing neighbours with two precomputed
 * tables, one for distance and one for difference in level. denoiseRect copies a grown rectangle
 * of each colour channel into packed buffers, bilateralBlock picks the sample type, and smooth
 * runs a horizontal and then a vertical pass. Both passes compare levels taken from the untouched
 * input, so these are computed first. Scratch and level buffers belong to the caller and are
 * reused from channel to channel.
 */
#include "dataview/BilateralSmooth.h"

#include "datastorage/ChannelId.h"
#include "datastorage/ChannelTransfer.h"
#include "datastorage/PixelPlane.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Vorla {

using namespace DataStorage;

namespace {

// Float levels are held inside this bound before differencing.
constexpr double LevelLimit = double(1 << 20);

template <typename T>
T fromSum(float v);

template <>
uint8_t fromSum<uint8_t>(float v)
{
    // Rounding comes before the clamp, so 254.5 becomes 255 and nothing outside the byte range
    // reaches the narrowing cast.
    return uint8_t(std::clamp(std::lround(v), 0L, 255L));
}

template <>
uint16_t fromSum<uint16_t>(float v)
{
    return uint16_t(std::clamp(std::lround(v), 0L, 65535L));
}

template <>
float fromSum<float>(float v)
{
    // There is no clamp here, so values below 0 or above 1 survive the smoothing.
    return v;
}

// The horizontal pass must fill h for the whole block before the vertical pass starts, because the
// vertical one reads up to Radius rows above and below. In and out hold packed rows without
// padding.
template <typename T>
void smooth(const BilateralParams& p, const T* in, T* out, float* h, int* level, int width, int height)
{
    constexpr int R = BilateralParams::Radius;
    const size_t count = size_t(width) * size_t(height);
    for (size_t i = 0; i < count; ++i)
        level[i] = bilateralLevel(in[i]);

    // Horizontal.
    for (int y = 0; y < height; ++y) {
        const size_t row = size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            const int c = level[row + size_t(x)];
            // At the borders the window is cut rather than padded: at x = 3 in a wide row it
            // covers 0..13, which uses the spatial entries 7..20.
            const int k0 = std::max(x - R, 0);
            const int k1 = std::min(x + R, width - 1);
            float sum = 0.0f;
            float weights = 0.0f;
            for (int k = k0; k <= k1; ++k) {
                const int d = std::abs(level[row + size_t(k)] - c);
                // The cut-off is at most 256, so this test also keeps d inside the range table.
                if (d >= p.cutoff)
                    continue;
                const float w = p.spatial[k - x + R] * p.range[d];
                sum += w * float(in[row + size_t(k)]);
                weights += w;
            }
            // Dividing by the weights really used makes up for cut windows and skipped taps. The
            // centre tap has difference 0 and weight 1, so with the default sigmas the divisor is
            // at least 1.
            h[row + size_t(x)] = sum / weights;
        }
    }
    // Vertical, over the horizontal result, weighed by the input.
    for (int y = 0; y < height; ++y) {
        const int k0 = std::max(y - R, 0);
        const int k1 = std::min(y + R, height - 1);
        for (int x = 0; x < width; ++x) {
            const int c = level[size_t(y) * size_t(width) + size_t(x)];
            float sum = 0.0f;
            float weights = 0.0f;
            for (int k = k0; k <= k1; ++k) {
                const size_t at = size_t(k) * size_t(width) + size_t(x);
                const int d = std::abs(level[at] - c);
                if (d >= p.cutoff)
                    continue;
                const float w = p.spatial[k - y + R] * p.range[d];
                sum += w * h[at];
                weights += w;
            }
            // The only rounding happens here; the horizontal result stays in float so that errors
            // do not add up over two passes.
            out[size_t(y) * size_t(width) + size_t(x)] = fromSum<T>(sum / weights);
        }
    }
}

} // namespace

BilateralParams::BilateralParams(float rangeSigma, float spatialSigma)
{
    for (int d = -Radius; d <= Radius; ++d) {
        const float t = float(d) / spatialSigma;
        // With sigma 5 the outermost taps, d = -10 and 10, give t = 2 in size and a weight of
        // about 0.135.
        spatial[d + Radius] = std::exp(-0.5f * t * t);
    }
    cutoff = Levels;
    for (int i = 0; i < Levels; ++i) {
        const float t = float(i) / rangeSigma;
        range[i] = std::exp(-0.5f * t * t);
        // Only the first hit is stored, since cutoff then no longer equals Levels. For sigma 10, i
        // = 47 gives about 0.000016 and i = 48 about 0.0000099, so the cut-off is 48.
        if (cutoff == Levels && range[i] <= 0.00001f)
            cutoff = i;
    }
}

int bilateralLevel(uint8_t v) { return v; }

// 65535 / 257 is 255, so the full 16-bit range maps onto the same levels as 8-bit data and one
// range table serves both.
int bilateralLevel(uint16_t v) { return v / 257; }

int bilateralLevel(float v)
{
    // NaN has to be caught first: it passes through a clamp unchanged, and converting it to int is
    // undefined.
    if (std::isnan(v))
        return 0;
    return int(std::clamp(double(v) * 255.0, -LevelLimit, LevelLimit));
}

bool bilateralBlock(const BilateralParams& params, ChannelType type, const void* in, void* out, float* scratch,
                    int* levels, int width, int height)
{
    // An empty block touches no buffer but still reports whether the type is supported.
    if (width <= 0 || height <= 0)
        return type == ChannelType_UInt8 || type == ChannelType_UInt16 || type == ChannelType_Float;
    switch (type) {
    case ChannelType_UInt8:
        smooth(params, static_cast<const uint8_t*>(in), static_cast<uint8_t*>(out), scratch, levels, width, height);
        return true;
    case ChannelType_UInt16:
        smooth(params, static_cast<const uint16_t*>(in), static_cast<uint16_t*>(out), scratch, levels, width,
               height);
        return true;
    case ChannelType_Float:
        smooth(params, static_cast<const float*>(in), static_cast<float*>(out), scratch, levels, width, height);
        return true;
    default:
        return false;
    }
}

void denoiseRect(const PixelPlane& source, PixelPlane& destination, const IRect& r)
{
    const IRect sourceRect = source.planeSize().rect();
    const IRect target = r.intersected(sourceRect);
    if (target.isEmpty())
        return;
    const BilateralParams params;
    constexpr int Grow = BilateralParams::Radius;
    // With this margin every target pixel sees its full window except where the source itself
    // ends. The margin pixels have cut windows of their own, so they are computed but not written.
    const IRect read =
        IRect(target.x0 - Grow, target.y0 - Grow, target.x1 + Grow, target.y1 + Grow).intersected(sourceRect);
    const int w = read.width();
    const int h = read.height();
    const size_t count = size_t(w) * size_t(h);
    std::vector<uint8_t> in;
    std::vector<uint8_t> out;
    std::vector<float> scratch(count);
    std::vector<int> levels(count);

    for (ChannelId id = ChannelId_Gray; id <= ChannelId_Index; ++id) {
        const DataChannel::ptr_t channel = source.channelRef(id);
        if (!channel)
            continue;
        const ChannelType type = channel->type;
        if (type != ChannelType_UInt8 && type != ChannelType_UInt16 && type != ChannelType_Float)
            break;
        const size_t element = size_t(channel->elementSize);
        in.resize(count * element);
        out.resize(count * element);
        getData(*channel, read, in.data(), unsigned(size_t(w) * element));
        bilateralBlock(params, type, in.data(), out.data(), scratch.data(), levels.data(), w, h);
        DataChannel* written = destination.channelForWrite(id);
        // The target was clipped to the source only, so the sizes must agree before the same
        // rectangle is used on the destination channel.
        if (!written || written->type != type || written->size != channel->size)
            continue;
        // Byte offset of the target's first pixel in the grown block. With a margin of 10 on the
        // left and top, w = 50 and 2-byte samples it is (10 x 50 + 10) x 2 = 1020; the row stride
        // stays that of the whole block.
        const size_t first = (size_t(target.y0 - read.y0) * size_t(w) + size_t(target.x0 - read.x0)) * element;
        setData(*written, target, out.data() + first, unsigned(size_t(w) * element));
    }
}

} // namespace Vorla
