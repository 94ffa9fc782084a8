#include "datastorage/ChannelTransfer.h"
#include "datastorage/Conversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

using namespace Vorla::DataStorage;
using Vorla::IPoint;
using Vorla::IRect;
using Vorla::ISize;

TEST(ChannelTransfer, GetSetRoundTripAcrossSeamsForEveryType)
{
    std::mt19937 rng(7);
    for (ChannelType type : {-1, -2, -3, -4, 3}) {
        const int es = elementSizeOf(type);
        DataChannel c(ISize(300, 200), type);
        const IRect r(37, 21, 251, 190);
        const unsigned stride = unsigned(r.width() * es + 13);
        std::vector<unsigned char> in(stride * unsigned(r.height()));
        for (auto& b : in)
            b = uint8_t(rng());
        setData(c, r, in.data(), stride);
        std::vector<unsigned char> out(in.size(), 0xCD);
        getData(c, r, out.data(), stride);
        for (int y = 0; y < r.height(); ++y) {
            ASSERT_EQ(std::memcmp(out.data() + y * stride, in.data() + y * stride, size_t(r.width() * es)), 0)
                << type << " row " << y;
            for (unsigned k = unsigned(r.width() * es); k < stride; ++k)
                ASSERT_EQ(out[y * stride + k], 0xCD) << "padding stays untouched";
        }
        // Outside the rectangle the channel is still zero.
        std::vector<unsigned char> corner(size_t(es) * 37 * 21, 1);
        getData(c, IRect(0, 0, 37, 21), corner.data(), unsigned(37 * es));
        for (unsigned char b : corner)
            ASSERT_EQ(b, 0);
    }
}

TEST(ChannelTransfer, SetDataOverSharedTilesLeavesTheSharerAlone)
{
    // Tiles shared with another channel: those written whole and those
    // written in part get copies of their own; a part keeps the rest of what
    // the tile held, and the other channel keeps everything.
    DataChannel a(ISize(200, 130), ChannelType(-2));
    std::vector<uint16_t> ramp(200 * 130);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = uint16_t(i * 7 + 1);
    setData(a, a.size.rect(), ramp.data(), 200 * 2);
    DataChannel b(a);
    const IRect r(10, 0, 160, 128); // tiles 1 and 2 of rows 0 and 1 whole, the rest in part
    std::vector<uint16_t> fives(size_t(r.width()) * size_t(r.height()), 5);
    setData(b, r, fives.data(), unsigned(r.width() * 2));
    std::vector<uint16_t> seenA(ramp.size()), seenB(ramp.size());
    getData(a, a.size.rect(), seenA.data(), 200 * 2);
    getData(b, b.size.rect(), seenB.data(), 200 * 2);
    EXPECT_EQ(seenA, ramp);
    for (int y = 0; y < 130; ++y)
        for (int x = 0; x < 200; ++x) {
            const size_t i = size_t(y) * 200 + size_t(x);
            const bool inside = x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
            ASSERT_EQ(seenB[i], inside ? 5 : ramp[i]) << x << ", " << y;
        }
}

TEST(ChannelTransfer, CopyRectConvertsSharesAndClips)
{
    DataChannel src16(ISize(200, 130), -2);
    std::vector<uint16_t> ramp(200 * 130);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = uint16_t(i * 37);
    setData(src16, IRect(0, 0, 200, 130), ramp.data(), 400);

    DataChannel dst8(ISize(200, 130), -1);
    copyRect(dst8, src16, IRect(10, 5, 150, 120), IPoint(20, 7));
    std::vector<uint8_t> out(200 * 130);
    getData(dst8, IRect(0, 0, 200, 130), out.data(), 200);
    for (int y = 0; y < 130; ++y)
        for (int x = 0; x < 200; ++x) {
            const bool inside = x >= 20 && x < 160 && y >= 7 && y < 122;
            uint8_t expected = 0;
            if (inside) {
                const uint16_t s = ramp[size_t((y - 2) * 200 + (x - 10))];
                convertMemory(&expected, &s, -1, -2, 1);
            }
            ASSERT_EQ(out[size_t(y * 200 + x)], expected) << x << "," << y;
        }

    // 8-bit to 8-bit along tile seams shares whole tiles.
    DataChannel a(ISize(256, 128), -1), b(ISize(256, 128), -1);
    std::vector<uint8_t> bytes(256 * 128);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7 + 3);
    setData(a, IRect(0, 0, 256, 128), bytes.data(), 256);
    copyRect(b, a, IRect(64, 0, 192, 128), IPoint(0, 0));
    EXPECT_EQ(b.tileAt(0), a.tileAt(1));
    EXPECT_EQ(b.tileAt(1), a.tileAt(2));
    EXPECT_EQ(b.tileAt(4), a.tileAt(5));

    // A source partly outside the source and a target partly outside the
    // destination: only the part inside both moves.
    DataChannel c(ISize(100, 100), -1);
    copyRect(c, a, IRect(-10, -10, 40, 40), IPoint(80, 90));
    // Source (0..40, 0..40) lands at (90.., 100..): y is clipped away;
    // so nothing is written.
    uint8_t v = 1;
    EXPECT_TRUE(c.isUniform(&v));
    copyRect(c, a, IRect(-10, -10, 40, 40), IPoint(70, 60));
    // Source (0..40) x (0..40) goes to (80..100) x (70..100), cut to 20 x 30.
    std::vector<uint8_t> part(20 * 30);
    getData(c, IRect(80, 70, 100, 100), part.data(), 20);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(part[size_t(y * 20 + x)], bytes[size_t(y * 256 + x)]);
    EXPECT_TRUE(c.isUniform(IRect(0, 0, 80, 100), &v));
    EXPECT_TRUE(c.isUniform(IRect(80, 0, 100, 70), &v));

    // A uniform source tile becomes a fill, converted to the target type.
    DataChannel f(ISize(64, 64), -3);
    const float one = 1.0f;
    f.fillRect(IRect(0, 0, 64, 64), &one);
    DataChannel g(ISize(64, 64), -2);
    copyRect(g, f, IRect(0, 0, 10, 10), IPoint(3, 3));
    uint16_t w = 0;
    EXPECT_TRUE(g.isUniform(IRect(3, 3, 13, 13), &w));
    EXPECT_EQ(w, 65535);
}
