// Halftone restoration: descreening blur, second blur and resharpening.

#include "filter/RestoreHalftone.h"

#include "datastorage/ChannelTransfer.h"
#include "PlaneSamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace Vorla::DataStorage;
using Vorla::IRect;
using Vorla::ISize;
using Vorla::CalmoraFilter::halftoneMargin;
using Vorla::CalmoraFilter::RestoreHalftone;
using namespace PlaneSamples;

namespace {

constexpr uint32_t kRgb = (1u << 2) | (1u << 3) | (1u << 4);

// An 8-bit RGB plane with value(x, y, id) in every colour channel.
template <typename F>
PixelPlane rgb8(ISize size, F value)
{
    PixelPlane p(kRgb, ChannelType_UInt8, size, Vorla::CMM::cProfile::ptr_t());
    for (int id = 2; id <= 4; ++id) {
        std::vector<uint8_t> v(size_t(size.width) * size.height);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                v[size_t(y) * size.width + x] = uint8_t(value(x, y, id));
        setData(*p.channelForWrite(ChannelId(id)), size.rect(), v.data(), unsigned(size.width));
    }
    return p;
}

} // namespace

TEST(RestoreHalftone, UniformImageComesBackAsFloatColourOnly)
{
    const ISize size(150, 100);
    PixelPlane src = rgb8(size, [](int, int, int id) { return 40 * id; });
    src.addChannel(ChannelId_Alpha, ChannelType_UInt8);
    PixelPlane dst;
    ASSERT_TRUE(RestoreHalftone(1.0f, size.rect(), src, dst, nullptr));
    EXPECT_EQ(dst.planeSize(), size);
    EXPECT_EQ(dst.channelMask(), kRgb); // the alpha channel is not carried over
    for (int id = 2; id <= 4; ++id) {
        ASSERT_EQ(dst.channelType(ChannelId(id)), ChannelType_Float);
        for (float v : floats(dst, id))
            ASSERT_NEAR(v, float(40 * id) / 255.0f, 1e-6f) << id;
    }
}

TEST(RestoreHalftone, PartialRectangleKeepsItsMargin)
{
    // Inside the margin the destination holds the descreened image (its
    // outer pixels darkened by the zeros beyond), outside it the zeros of a
    // fresh plane.
    struct Case {
        float strength;
        int margin;
    } cases[] = {{1.0f, 6}, {0.5f, 5}, {2.0f, 9}};
    const ISize size(120, 90);
    const PixelPlane src = rgb8(size, [](int x, int y, int) { return 100 + (x + y) % 3; });
    const IRect r(40, 30, 70, 60);
    for (const Case& c : cases) {
        EXPECT_EQ(halftoneMargin(c.strength), c.margin) << c.strength;
        PixelPlane dst;
        ASSERT_TRUE(RestoreHalftone(c.strength, r, src, dst, nullptr));
        const std::vector<float> v = floats(dst, 3);
        const int row = 45;
        EXPECT_GT(v[size_t(row) * size.width + (r.x0 - c.margin)], 0.1f) << c.strength;
        EXPECT_EQ(v[size_t(row) * size.width + (r.x0 - c.margin - 1)], 0.0f) << c.strength;
        EXPECT_GT(v[size_t(r.y1 + c.margin - 1) * size.width + 50], 0.1f) << c.strength;
        EXPECT_EQ(v[size_t(r.y1 + c.margin) * size.width + 50], 0.0f) << c.strength;
    }
    // At a corner the margin is clipped at the border.
    PixelPlane dst;
    ASSERT_TRUE(RestoreHalftone(1.0f, IRect(0, 0, 10, 10), src, dst, nullptr));
    EXPECT_GT(floats(dst, 2)[0], 0.3f);
}

TEST(RestoreHalftone, OnePixelScreenBecomesFlatAndEdgesStayInRange)
{
    const ISize size(128, 96);
    // A checkerboard of one-pixel dots in the left half, a hard step from
    // black to white in the right half.
    const PixelPlane src = rgb8(size, [](int x, int y, int) {
        if (x < 64)
            return (x + y) % 2 ? 255 : 0;
        return x < 96 ? 0 : 255;
    });
    PixelPlane dst;
    ASSERT_TRUE(RestoreHalftone(2.0f, size.rect(), src, dst, nullptr));
    const std::vector<float> v = floats(dst, 2);
    // Away from the image border, where the repeated edge samples break
    // the pattern.
    float lo = 1, hi = 0;
    for (int y = 8; y < size.height - 8; ++y)
        for (int x = 8; x < 48; ++x) {
            lo = std::min(lo, v[size_t(y) * size.width + x]);
            hi = std::max(hi, v[size_t(y) * size.width + x]);
        }
    EXPECT_GT(lo, 0.47f) << hi;
    EXPECT_LT(hi, 0.53f) << lo;
    // The step is softened but still a step, its overshoot clamped.
    for (float s : v)
        ASSERT_TRUE(s >= 0.0f && s <= 1.0f) << s;
    const size_t row = size_t(50) * size.width;
    EXPECT_NEAR(v[row + 80], 0.0f, 1e-5f);
    EXPECT_NEAR(v[row + 110], 1.0f, 1e-5f);
    EXPECT_GT(v[row + 96], 0.3f);
    EXPECT_LT(v[row + 95], 0.7f);
}

TEST(RestoreHalftone, CancelledLeavesTheDestinationAsItWas)
{
    const ISize size(100, 80);
    const PixelPlane src = rgb8(size, [](int x, int y, int) { return (x * 7 + y) % 256; });
    PixelPlane dst = rgb8(size, [](int, int, int) { return 9; });
    CancelAtFirstStep progress;
    EXPECT_FALSE(RestoreHalftone(1.0f, size.rect(), src, dst, &progress));
    EXPECT_TRUE(progress.isCancelled());
    ASSERT_EQ(dst.channelType(ChannelId(2)), ChannelType_UInt8);
    for (uint8_t b : bytes(dst, 2))
        ASSERT_EQ(b, 9);
}
