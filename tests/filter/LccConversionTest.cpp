/*
 * Checks the conversion between pixel planes and the float Lcc planes the filter works on, in both
 * directions and for each colour model used here. The tests fill small planes with known values,
 * call convertToLcc and convertFromLcc on a rectangle, and read single pixels back. The two calls
 * treat their destination differently: convertToLcc creates or replaces its output when format or
 * size do not fit, while convertFromLcc writes into a plane whose channels and sample type the
 * caller has already chosen. The tests share no state, so they can run in any order.
 */
#include "filter/LccConversion.h"

#include "datastorage/ChannelTransfer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace Vorla::DataStorage;
using Vorla::ColorSpace;
using Vorla::IRect;
using Vorla::ISize;
using Vorla::CalmoraFilter::convertFromLcc;
using Vorla::CalmoraFilter::convertToLcc;

namespace {

PixelPlane plane(uint32_t mask, ChannelType type, ISize size)
{
    return PixelPlane(mask, type, size, Vorla::CMM::cProfile::ptr_t());
}

// Builds a channel mask from ids. In these tests 1 is grey, 2 to 4 are RGB, 5 to 8 CMYK, 9 to 11
// Lab, 12 indexed, 13 alpha and 18 to 21 the Lcc channels.
uint32_t bits(std::initializer_list<int> ids)
{
    uint32_t m = 0;
    for (int id : ids)
        m |= channelBit(id);
    return m;
}

// T must be the channel's own sample type, because the buffer and its row stride are sized by it.
// Since T is deduced from the value, an integer literal needs the type spelled out, as in
// fillChannel<uint8_t>(lab, 9, 51); otherwise int samples would be handed to an 8-bit channel.
template <typename T>
void fillChannel(PixelPlane& p, ChannelId id, T value)
{
    DataChannel* c = p.channelForWrite(id);
    std::vector<T> buf(size_t(c->size.width) * size_t(c->size.height), value);
    setData(*c, c->size.rect(), buf.data(), unsigned(c->size.width * sizeof(T)));
}

// Returns the samples of r packed row after row, without padding. The channel must exist in the
// plane, as its pointer is dereferenced unchecked, and T must match its sample type.
template <typename T>
std::vector<T> read(const PixelPlane& p, ChannelId id, IRect r)
{
    std::vector<T> buf(size_t(r.width()) * size_t(r.height()));
    getData(*p.channel(id), r, buf.data(), unsigned(r.width() * sizeof(T)));
    return buf;
}

template <typename T>
T pixel(const PixelPlane& p, ChannelId id, int x = 0, int y = 0)
{
    // Rectangles exclude their right and bottom edges, so x + 1 and y + 1 select exactly one
    // sample.
    return read<T>(p, id, IRect(x, y, x + 1, y + 1))[0];
}

// A one-pixel float Lcc plane of the RGB model holding (l, c1, c2).
PixelPlane lccPixel(float l, float c1, float c2)
{
    PixelPlane p(bits({18, 19, 20}), ChannelType_Float, ISize(1, 1), Vorla::CMM::cProfile::ptr_t());
    fillChannel(p, 18, l);
    fillChannel(p, 19, c1);
    fillChannel(p, 20, c2);
    return p;
}

} // namespace

TEST(LccConversion, RgbPixels)
{
    struct Case {
        float r, g, b, l, c1, c2;
    };
    // Neutral pixels have both colour channels at 0.5, so black and white differ in L alone. Pure
    // red has L = 0.299, its weight in the luma sum, and drives C2 to its upper end of 1; pure
    // blue has L = 0.114 and does the same to C1.
    const Case cases[] = {
        {1, 1, 1, 1, 0.5f, 0.5f},
        {1, 0, 0, 0.299f, 0.33126f, 1.0f},
        {0, 0, 0, 0, 0.5f, 0.5f},
        {0, 0, 1, 0.114f, 1.0f, 0.41869f},
    };
    for (const Case& c : cases) {
        PixelPlane rgb = plane(bits({2, 3, 4}), ChannelType_Float, ISize(3, 2));
        fillChannel(rgb, 2, c.r);
        fillChannel(rgb, 3, c.g);
        fillChannel(rgb, 4, c.b);
        // Left empty on purpose: convertToLcc has to set up the channels and the float type
        // itself, which the mask and type checks below confirm.
        PixelPlane lcc;
        ASSERT_TRUE(convertToLcc(IRect(0, 0, 3, 2), rgb, lcc, nullptr));
        EXPECT_EQ(lcc.channelMask(), bits({18, 19, 20}));
        EXPECT_EQ(lcc.channelType(18), ChannelType_Float);
        // (2, 1) is the last pixel of the 3 x 2 plane, so a conversion that stops a column or a
        // row early fails here.
        EXPECT_NEAR(pixel<float>(lcc, 18, 2, 1), c.l, 1e-6f);
        EXPECT_NEAR(pixel<float>(lcc, 19, 2, 1), c.c1, 1e-6f);
        EXPECT_NEAR(pixel<float>(lcc, 20, 2, 1), c.c2, 1e-6f);
        PixelPlane back = plane(bits({2, 3, 4}), ChannelType_Float, ISize(3, 2));
        ASSERT_TRUE(convertFromLcc(IRect(0, 0, 3, 2), lcc, back, nullptr));
        // The tolerance is ten times wider than above because the errors of both directions add
        // up.
        EXPECT_NEAR(pixel<float>(back, 2, 1, 1), c.r, 1e-5f);
        EXPECT_NEAR(pixel<float>(back, 3, 1, 1), c.g, 1e-5f);
        EXPECT_NEAR(pixel<float>(back, 4, 1, 1), c.b, 1e-5f);
    }
}

// Every 8-bit RGB triple once: 4096 x 4096 pixels, many tile rows in parallel.
TEST(LccConversion, EveryEightBitRgbValueRoundTrips)
{
    const ISize size(4096, 4096);
    PixelPlane rgb = plane(bits({2, 3, 4}), ChannelType_UInt8, size);
    for (int c = 0; c < 3; ++c) {
        std::vector<uint8_t> buf(size_t(size.width) * size_t(size.height));
        // The pixel index itself is the colour: its top byte goes to channel 2, the middle one to
        // 3 and the lowest to 4. Index 0x123456 gives 0x12, 0x34 and 0x56, and the 2^24 pixels
        // cover each triple exactly once.
        for (size_t i = 0; i < buf.size(); ++i)
            buf[i] = uint8_t(i >> (16 - 8 * c));
        setData(*rgb.channelForWrite(2 + c), size.rect(), buf.data(), unsigned(size.width));
    }
    PixelPlane lcc;
    ASSERT_TRUE(convertToLcc(size.rect(), rgb, lcc, nullptr));
    PixelPlane back = plane(bits({2, 3, 4}), ChannelType_UInt8, size);
    ASSERT_TRUE(convertFromLcc(size.rect(), lcc, back, nullptr));
    for (int c = 0; c < 3; ++c) {
        const std::vector<uint8_t> got = read<uint8_t>(back, 2 + c, size.rect());
        // Mismatches are counted and checked once per channel; an expectation per pixel could
        // print millions of failures.
        size_t wrong = 0;
        for (size_t i = 0; i < got.size(); ++i)
            wrong += got[i] != uint8_t(i >> (16 - 8 * c));
        EXPECT_EQ(wrong, 0u) << "channel " << 2 + c;
    }
}

TEST(LccConversion, GreyCmykLabAndIndexed)
{
    PixelPlane grey = plane(bits({1, 13}), ChannelType_UInt16, ISize(70, 3));
    fillChannel<uint16_t>(grey, 1, 32768);
    PixelPlane lcc;
    ASSERT_TRUE(convertToLcc(IRect(0, 0, 70, 3), grey, lcc, nullptr));
    EXPECT_EQ(lcc.channelMask(), bits({18})) << "alpha does not enter";
    // 16-bit samples are divided by 65535, not 65536, so 32768 becomes slightly more than 0.5. The
    // comparison is exact.
    EXPECT_EQ(pixel<float>(lcc, 18, 69, 2), 32768.0f / 65535.0f);

    // Inks are inverted on the way in: no ink (0) becomes 1 and full ink (255) becomes 0, in all
    // four channels. The same lcc is passed on from the grey case, so its single channel has to be
    // replaced by four.
    for (uint8_t v : {uint8_t(0), uint8_t(255)}) {
        PixelPlane cmyk = plane(bits({5, 6, 7, 8}), ChannelType_UInt8, ISize(2, 2));
        for (int id = 5; id <= 8; ++id)
            fillChannel(cmyk, id, v);
        ASSERT_TRUE(convertToLcc(IRect(0, 0, 2, 2), cmyk, lcc, nullptr));
        EXPECT_EQ(lcc.channelMask(), bits({18, 19, 20, 21}));
        for (int id = 18; id <= 21; ++id)
            EXPECT_EQ(pixel<float>(lcc, id, 1, 1), v ? 0.0f : 1.0f);
    }
    // Which ink goes where: L = 1 - K, then C, M, Y; and back.
    PixelPlane cmyk = plane(bits({5, 6, 7, 8}), ChannelType_UInt8, ISize(1, 1));
    // Four different values, so that swapped channels cannot go unnoticed. K = 200 gives L =
    // 55/255, about 0.216. Channel 20, which takes M, is covered by the way back.
    const uint8_t inks[4] = {10, 60, 110, 200};
    for (int i = 0; i < 4; ++i)
        fillChannel(cmyk, 5 + i, inks[i]);
    ASSERT_TRUE(convertToLcc(IRect(0, 0, 1, 1), cmyk, lcc, nullptr));
    EXPECT_EQ(pixel<float>(lcc, 18), 1.0f - 200.0f / 255.0f);
    EXPECT_EQ(pixel<float>(lcc, 19), 1.0f - 10.0f / 255.0f);
    EXPECT_EQ(pixel<float>(lcc, 21), 1.0f - 110.0f / 255.0f);
    PixelPlane inkBack = plane(bits({5, 6, 7, 8}), ChannelType_UInt8, ISize(1, 1));
    ASSERT_TRUE(convertFromLcc(IRect(0, 0, 1, 1), lcc, inkBack, nullptr));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pixel<uint8_t>(inkBack, 5 + i), inks[i]);

    PixelPlane lab = plane(bits({9, 10, 11}), ChannelType_UInt8, ISize(1, 1));
    fillChannel<uint8_t>(lab, 9, 51);
    fillChannel<uint8_t>(lab, 10, 128);
    fillChannel<uint8_t>(lab, 11, 255);
    ASSERT_TRUE(convertToLcc(IRect(0, 0, 1, 1), lab, lcc, nullptr));
    EXPECT_EQ(pixel<float>(lcc, 18), 51.0f / 255.0f);
    // Lab samples are only scaled, not recentred: the 8-bit middle value 128 becomes 128/255,
    // about 0.502, and not 0.5.
    EXPECT_EQ(pixel<float>(lcc, 19), 128.0f / 255.0f);
    EXPECT_EQ(pixel<float>(lcc, 20), 1.0f);

    PixelPlane indexed = plane(bits({12}), ChannelType_UInt8, ISize(5, 5));
    fillChannel<uint8_t>(indexed, 12, 7);
    ASSERT_TRUE(convertToLcc(IRect(0, 0, 5, 5), indexed, lcc, nullptr));
    EXPECT_EQ(lcc.channelMask(), bits({18, 19, 20}));
    // An indexed source still yields a full three-channel plane, but the index value 7 does not
    // reach it: the channels are uniform, and the one read below is zero.
    for (int id = 18; id <= 20; ++id)
        EXPECT_TRUE(lcc.channel(id)->isUniform(nullptr)) << id;
    EXPECT_EQ(pixel<float>(lcc, 19, 4, 4), 0.0f);
}

TEST(LccConversion, WritingRoundsAndClamps)
{
    struct Case {
        float in;
        uint8_t u8;
        uint16_t u16;
        float f;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Without the clamp, 1.2 would scale to 306, which wraps to 50 in 8 bits. 2/255 scales to 514
    // at 16 bits because 65535 / 255 = 257. NaN needs its own row, since it fails every ordered
    // comparison and can slip through a clamp; it has to come out as 0, for float output too.
    const Case cases[] = {
        {1.2f, 255, 65535, 1.0f},
        {-0.01f, 0, 0, 0.0f},
        {0.5f, 128, 32768, 0.5f}, // 127.5 and 32767.5 round away from zero
        {2.0f / 255.0f, 2, 514, 2.0f / 255.0f},
        {nan, 0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        // Grey output: L alone.
        PixelPlane lcc(bits({18}), ChannelType_Float, ISize(1, 1), Vorla::CMM::cProfile::ptr_t());
        fillChannel(lcc, 18, c.in);
        PixelPlane g8 = plane(bits({1}), ChannelType_UInt8, ISize(1, 1));
        PixelPlane g16 = plane(bits({1}), ChannelType_UInt16, ISize(1, 1));
        PixelPlane gf = plane(bits({1}), ChannelType_Float, ISize(1, 1));
        ASSERT_TRUE(convertFromLcc(IRect(0, 0, 1, 1), lcc, g8, nullptr));
        ASSERT_TRUE(convertFromLcc(IRect(0, 0, 1, 1), lcc, g16, nullptr));
        ASSERT_TRUE(convertFromLcc(IRect(0, 0, 1, 1), lcc, gf, nullptr));
        EXPECT_EQ(pixel<uint8_t>(g8, 1), c.u8) << c.in;
        EXPECT_EQ(pixel<uint16_t>(g16, 1), c.u16) << c.in;
        EXPECT_EQ(pixel<float>(gf, 1), c.f) << c.in;
    }
}

TEST(LccConversion, RefusedOutputsWriteNothing)
{
    // Three channels only, which is enough for RGB but not for the CMYK output below.
    const PixelPlane lcc = lccPixel(0.5f, 0.5f, 0.5f);
    PixelPlane d = plane(bits({2, 3, 4}), ChannelType_Double, ISize(1, 1));
    // A marker value: the return value alone would not show whether samples were written before
    // the refusal. The outputs below are marked the same way.
    fillChannel(d, 2, 0.25);
    EXPECT_FALSE(convertFromLcc(IRect(0, 0, 1, 1), lcc, d, nullptr));
    EXPECT_EQ(pixel<double>(d, 2), 0.25);

    // A CMYK output needs the fourth Lcc channel.
    PixelPlane cmyk = plane(bits({5, 6, 7, 8}), ChannelType_UInt8, ISize(1, 1));
    fillChannel<uint8_t>(cmyk, 5, 9);
    EXPECT_FALSE(convertFromLcc(IRect(0, 0, 1, 1), lcc, cmyk, nullptr));
    EXPECT_EQ(pixel<uint8_t>(cmyk, 5), 9);

    // Indexed output: nothing to write, not an error.
    PixelPlane indexed = plane(bits({12}), ChannelType_UInt8, ISize(1, 1));
    fillChannel<uint8_t>(indexed, 12, 3);
    EXPECT_TRUE(convertFromLcc(IRect(0, 0, 1, 1), lcc, indexed, nullptr));
    EXPECT_EQ(pixel<uint8_t>(indexed, 12), 3);
}

TEST(LccConversion, DestinationReuseAndOutputsOfAnotherSize)
{
    const ISize size(200, 150);
    PixelPlane rgb = plane(bits({2, 3, 4}), ChannelType_UInt8, size);
    for (int id = 2; id <= 4; ++id)
        fillChannel<uint8_t>(rgb, id, 255);

    // A destination of the Lcc format and size keeps its data outside rect.
    PixelPlane lcc(Vorla::CalmoraFilter::lccFormat(Vorla::ColorSpace_RGB), size, Vorla::CMM::cProfile::ptr_t());
    fillChannel(lcc, 18, 0.25f);
    // The channel's address is kept to tell reuse from a new plane with equal contents.
    const DataChannel* before = lcc.channel(18);
    const IRect rect(70, 65, 140, 130);
    ASSERT_TRUE(convertToLcc(rect, rgb, lcc, nullptr));
    EXPECT_EQ(lcc.channel(18), before) << "reused, not replaced";
    // The rectangle covers columns 70 to 139 and rows 65 to 129. The four reads sit on both sides
    // of its left and right edges: outside, the old 0.25 stays; inside, white gives L = 1.
    EXPECT_EQ(pixel<float>(lcc, 18, 69, 65), 0.25f);
    EXPECT_EQ(pixel<float>(lcc, 18, 140, 129), 0.25f);
    EXPECT_EQ(pixel<float>(lcc, 18, 70, 65), 1.0f);
    EXPECT_EQ(pixel<float>(lcc, 18, 139, 129), 1.0f);

    // Another format, or another size, is replaced by a zero plane.
    PixelPlane grey(bits({18}), ChannelType_Float, size, Vorla::CMM::cProfile::ptr_t());
    fillChannel(grey, 18, 0.25f);
    ASSERT_TRUE(convertToLcc(rect, rgb, grey, nullptr));
    EXPECT_EQ(grey.channelMask(), bits({18, 19, 20}));
    EXPECT_EQ(pixel<float>(grey, 18, 0, 0), 0.0f);
    PixelPlane small(Vorla::CalmoraFilter::lccFormat(Vorla::ColorSpace_RGB), ISize(10, 10),
                     Vorla::CMM::cProfile::ptr_t());
    ASSERT_TRUE(convertToLcc(rect, rgb, small, nullptr));
    // The replacement takes the size of the whole source, 200 x 150, not that of the 70 x 65
    // rectangle, so coordinates stay the same in both planes.
    EXPECT_EQ(small.planeSize(), size);

    // An output the size of rect receives rect at (0, 0).
    PixelPlane crop = plane(bits({2, 3, 4}), ChannelType_UInt8, ISize(rect.width(), rect.height()));
    ASSERT_TRUE(convertFromLcc(rect, lcc, crop, nullptr));
    // Proves the offset: lcc still has L = 0.25 at its own origin, so only reading from (70, 65)
    // finds the white pixels.
    EXPECT_EQ(pixel<uint8_t>(crop, 2, 0, 0), 255);
    EXPECT_EQ(pixel<uint8_t>(crop, 4, rect.width() - 1, rect.height() - 1), 255);
}

TEST(LccConversion, CancelledRecordReportsFalse)
{
    PixelPlane rgb = plane(bits({2, 3, 4}), ChannelType_UInt8, ISize(300, 300));
    ProgressData progress;
    // Cancelled before the first call, so both directions must notice a cancel that is already set
    // when they start.
    progress.setCancel();
    PixelPlane lcc;
    EXPECT_FALSE(convertToLcc(IRect(0, 0, 300, 300), rgb, lcc, &progress));
    EXPECT_FALSE(convertFromLcc(IRect(0, 0, 300, 300), lcc, rgb, &progress));

    ProgressData fine;
    EXPECT_TRUE(convertToLcc(IRect(0, 0, 300, 300), rgb, lcc, &fine));
    // A completed conversion must bring the record to the full fraction of 1.
    EXPECT_NEAR(fine.currentFraction(), 1.0, 1e-9);
}
