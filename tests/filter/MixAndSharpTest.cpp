// The path of the last stage without mixing or sharpening, and the refusal
// of what is not built yet.

#include "filter/LccConversion.h"
#include "filter/MixAndSharp.h"

#include "datastorage/ChannelTransfer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace Vorla::DataStorage;
using Vorla::IRect;
using Vorla::ISize;
using namespace Vorla::CalmoraFilter;

namespace {

constexpr uint32_t kRgb = (1u << 2) | (1u << 3) | (1u << 4);

PixelPlane rgb8(ISize size, int seed)
{
    PixelPlane p(kRgb, ChannelType_UInt8, size, Vorla::CMM::cProfile::ptr_t());
    for (int id = 2; id <= 4; ++id) {
        std::vector<uint8_t> v(size_t(size.width) * size.height);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = uint8_t((i * 37 + size_t(id * seed)) % 251);
        setData(*p.channelForWrite(ChannelId(id)), size.rect(), v.data(), unsigned(size.width));
    }
    return p;
}

std::vector<uint8_t> samples(const PixelPlane& p, int id)
{
    const DataChannel* c = p.channel(ChannelId(id));
    std::vector<uint8_t> v(size_t(c->size.width) * c->size.height);
    getData(*c, c->size.rect(), v.data(), unsigned(c->size.width));
    return v;
}

} // namespace

TEST(MixAndSharp, WithoutMixingOrSharpeningConvertsOneInputBack)
{
    const ISize size(70, 50);
    const PixelPlane a = rgb8(size, 3), b = rgb8(size, 11);
    PixelPlane lccA, lccB;
    ASSERT_TRUE(convertToLcc(size.rect(), a, lccA, nullptr));
    ASSERT_TRUE(convertToLcc(size.rect(), b, lccB, nullptr));
    s_denoiseSharp noSharp;
    noSharp.unsharpAmount = 0;
    noSharp.refineEdges = 0;

    for (int amount : {0, 100}) {
        PixelPlane out(kRgb, ChannelType_UInt8, size, Vorla::CMM::cProfile::ptr_t());
        ASSERT_TRUE(MixAndSharp(amount, noSharp, size.rect(), lccA, lccB, out, nullptr));
        for (int id = 2; id <= 4; ++id)
            EXPECT_EQ(samples(out, id), samples(amount == 0 ? a : b, id)) << amount;
    }

    // Blending and sharpening are refused, and nothing is written.
    s_denoiseSharp sharp = noSharp;
    sharp.unsharpAmount = 40;
    PixelPlane untouched(kRgb, ChannelType_UInt8, size, Vorla::CMM::cProfile::ptr_t());
    EXPECT_FALSE(MixAndSharp(50, noSharp, size.rect(), lccA, lccB, untouched, nullptr));
    EXPECT_FALSE(MixAndSharp(100, sharp, size.rect(), lccA, lccB, untouched, nullptr));
    EXPECT_FALSE(OnlySharp(sharp, size.rect(), a, untouched, nullptr));
    for (uint8_t v : samples(untouched, 2))
        ASSERT_EQ(v, 0);

    // Sharpening switched off: OnlySharp copies the rectangle.
    sharp.sharpenEnabled = 0;
    ASSERT_TRUE(OnlySharp(sharp, IRect(0, 0, 10, 10), a, untouched, nullptr));
    EXPECT_EQ(samples(untouched, 3)[size_t(9 * size.width + 9)], samples(a, 3)[size_t(9 * size.width + 9)]);
    EXPECT_EQ(samples(untouched, 3)[size_t(10 * size.width)], 0);
}
