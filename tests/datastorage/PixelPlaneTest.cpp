/*
 * Tests PixelPlane, a set of tiled sample channels under one size, profile and palette. The
 * helpers write a known ramp or a single sample straight into a channel, and the tests read
 * samples back after the plane has been copied, resized, filled or copied into. The state that
 * runs through them is sharing: a copied plane points at the same channels until channelForWrite
 * or channelForOverwrite gives it a private one. Comparing channel pointers therefore shows
 * whether data is shared or detached.
 */
#include "datastorage/ChannelTransfer.h"
#include "datastorage/PixelPlane.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace Vorla::DataStorage;
using Vorla::IPoint;
using Vorla::IRect;
using Vorla::ISize;
using Vorla::CMM::cProfile;
using Vorla::Detail::RectList;

namespace {

// Reads one sample through a one-pixel rectangle. T must be at least as large as the channel's
// element, since getData delivers the stored type without converting; v starts at zero so that
// bytes left unwritten are defined.
template <typename T>
T at(const DataChannel* c, int x, int y)
{
    T v{};
    getData(*c, IRect(x, y, x + 1, y + 1), &v, sizeof(T));
    return v;
}

// Writes one sample in the channel's own type, so T has to match it. The channel should come from
// channelForWrite, or the write would also show in planes that share it.
template <typename T>
void put(DataChannel* c, int x, int y, T v)
{
    setData(*c, IRect(x, y, x + 1, y + 1), &v, sizeof(T));
}

// Writes x + 1000 * y (low 8 bits) into every sample of an 8-bit channel.
void writeRamp(DataChannel* c, uint8_t salt)
{
    std::vector<uint8_t> buf(size_t(c->size.width) * size_t(c->size.height));
    for (int y = 0; y < c->size.height; ++y)
        for (int x = 0; x < c->size.width; ++x)
            buf[size_t(y) * size_t(c->size.width) + size_t(x)] = uint8_t(x * 7 + y * 13 + salt);
    setData(*c, c->size.rect(), buf.data(), unsigned(c->size.width));
}

// The value writeRamp stores at (x, y), wrapped to 8 bits; both formulas must stay the same. For
// example, ramp(69, 69, 2) is 483 + 897 + 2 = 1382, which wraps to 102.
uint8_t ramp(int x, int y, uint8_t salt) { return uint8_t(x * 7 + y * 13 + salt); }

bool allZero(const DataChannel* c)
{
    // Eight bytes have room for a double, and the zero start keeps the bytes beyond a narrower
    // element out of the comparison.
    uint64_t v = 0; // the channel writes its element size of bytes
    return c->isUniform(&v) && v == 0;
}

} // namespace

TEST(PixelPlane, MaskConstructorAndTypeBookkeeping)
{
    PixelPlane p(0x1Cu, ChannelType_UInt8, ISize(100, 50), cProfile::ptr_t());
    EXPECT_EQ(p.channelCount(), 3);
    EXPECT_EQ(p.channelType(0), ChannelType_UInt8);
    // Tiles are 64 samples wide and high, and a partly used tile counts whole: 100 needs 2 and 50
    // needs 1.
    EXPECT_EQ(p.tilesX, 2);
    EXPECT_EQ(p.tilesY, 1);
    EXPECT_EQ(p.channelMask(), 0x1Cu);
    for (ChannelId id : {2, 3, 4}) {
        ASSERT_NE(p.channel(id), nullptr);
        EXPECT_EQ(p.channel(id)->size, ISize(100, 50));
        EXPECT_TRUE(allZero(p.channel(id)));
    }
    EXPECT_EQ(p.channel(5), nullptr);
    EXPECT_EQ(p.channelType(5), 0);

    PixelPlane q(p);
    q.addChannel(13, ChannelType_Float);
    EXPECT_EQ(q.channelCount(), 4);
    // Id 0 asks for the plane's own type field, which turns to 0 once the channel types differ.
    EXPECT_EQ(q.channelType(0), 0);
    q.addChannel(2, ChannelType_Float); // never comes back from 0
    q.addChannel(3, ChannelType_Float);
    q.addChannel(4, ChannelType_Float);
    EXPECT_EQ(q.channelType(0), 0);

    put<uint8_t>(p.channelForWrite(2), 3, 4, 255);
    const DataChannel* before = p.channel(2);
    p.addChannel(2, ChannelType_UInt8); // same type: nothing
    EXPECT_EQ(p.channel(2), before);
    // Adding an existing id with another type converts its samples instead of clearing them: 255
    // in 8 bits becomes 1.0 as a float.
    p.addChannel(2, ChannelType_Float);
    EXPECT_EQ(p.channelCount(), 3);
    EXPECT_EQ(p.channelType(2), ChannelType_Float);
    EXPECT_EQ(p.channelType(0), 0);
    EXPECT_FLOAT_EQ(at<float>(p.channel(2), 3, 4), 1.0f);

    // The first channel of an empty plane sets the type field.
    PixelPlane e;
    e.addChannel(13, ChannelType_UInt16);
    EXPECT_EQ(e.channelType(0), ChannelType_UInt16);
    e.addChannel(14, ChannelType_UInt16);
    EXPECT_EQ(e.channelType(0), ChannelType_UInt16);
}

TEST(PixelPlane, FormatConstructorSkipsPlaceholdersAndStartsTypeAtZero)
{
    const PixelFormat::Entry pairs[] = {{2, -1}, {0, -1}, {13, -2}, {-1, 0}};
    cProfile::ptr_t profile(new cProfile);
    // Entry 0 makes no channel, so three entries give two channels. A size of 70 by 65 runs just
    // past one tile each way, which gives 2 by 2 tiles.
    PixelPlane p{PixelFormat(pairs), ISize(70, 65), profile};
    EXPECT_EQ(p.channelCount(), 2);
    EXPECT_EQ(p.channelMask(), (1u << 2) | (1u << 13));
    EXPECT_EQ(p.channelType(2), -1);
    EXPECT_EQ(p.channelType(13), -2);
    EXPECT_EQ(p.channelType(0), 0);
    EXPECT_EQ(p.profile(), profile);
    EXPECT_EQ(p.tilesX, 2);
    EXPECT_EQ(p.tilesY, 2);
    const PixelFormat f = p.pixelFormat(ChannelMask_All);
    ASSERT_EQ(f.count, 2);
    EXPECT_EQ(f.entries[0].id, 2);
    EXPECT_EQ(f.entries[1].id, 13);
    EXPECT_EQ(f.entries[1].type, -2);
    EXPECT_EQ(p.pixelFormat(ChannelMask_Color).count, 1);
}

TEST(PixelPlane, CopiesShareChannelsAndWritersDetach)
{
    PixelPlane a(0x201Cu, ChannelType_UInt8, ISize(100, 50), cProfile::ptr_t());
    PixelPlane b(a);
    EXPECT_NE(a.tag, b.tag);
    for (ChannelId id : {2, 3, 4, 13}) {
        EXPECT_EQ(a.channel(id), b.channel(id));
        EXPECT_EQ(a.channel(id)->useCount(), 2);
    }
    // Detaching works per channel: b gets its own copy of channel 2, the use count of a's falls
    // back to 1, and channel 3 stays shared.
    DataChannel* red = b.channelForWrite(2);
    ASSERT_NE(red, nullptr);
    EXPECT_NE(red, a.channel(2));
    EXPECT_EQ(a.channel(2)->useCount(), 1);
    EXPECT_EQ(a.channel(3), b.channel(3));
    put<uint8_t>(red, 10, 10, 77);
    EXPECT_EQ(at<uint8_t>(b.channel(2), 10, 10), 77);
    EXPECT_EQ(at<uint8_t>(a.channel(2), 10, 10), 0);
    EXPECT_EQ(b.channelForWrite(2), red); // private now: kept

    EXPECT_EQ(b.channelForWrite(5), nullptr);
    EXPECT_EQ(b.channelForOverwrite(5), nullptr);
    EXPECT_FALSE(b.hasChannel(5));
    EXPECT_EQ(b.channelCount(), 4);

    // Overwrite of a shared channel: a new zero channel, the other plane's
    // content untouched.
    put<uint8_t>(a.channelForWrite(3), 1, 1, 9);
    PixelPlane c(a);
    DataChannel* green = c.channelForOverwrite(3);
    EXPECT_NE(green, a.channel(3));
    EXPECT_TRUE(allZero(green));
    EXPECT_EQ(at<uint8_t>(a.channel(3), 1, 1), 9);

    // Assignment shares; self-assignment keeps everything.
    PixelPlane d;
    d = a;
    EXPECT_EQ(d.channel(4), a.channel(4));
    const DataChannel* keep = d.channel(4);
    d = static_cast<const PixelPlane&>(d);
    EXPECT_EQ(d.channel(4), keep);
}

TEST(PixelPlane, MoveAndSwap)
{
    DataPalette::ptr_t palette(new DataPalette);
    PixelPlane a(0x1000u, ChannelType_UInt8, ISize(30, 20), cProfile::ptr_t());
    a.setPalette(palette);
    const int tagA = a.tag;
    PixelPlane b(std::move(a));
    // The moved-from plane is reset to an empty one but keeps its tag, since a tag belongs to the
    // object and not to its contents.
    EXPECT_EQ(a.planeSize(), ISize(0, 0));
    EXPECT_EQ(a.channelMask(), 0u);
    EXPECT_EQ(a.channelCount(), 0);
    EXPECT_FALSE(a.palette());
    EXPECT_EQ(a.tag, tagA);
    EXPECT_EQ(b.planeSize(), ISize(30, 20));
    EXPECT_EQ(b.palette(), palette);

    PixelPlane c(0x2u, ChannelType_UInt16, ISize(5, 5), cProfile::ptr_t());
    const int tagB = b.tag;
    const int tagC = c.tag;
    b.swap(c);
    EXPECT_EQ(b.tag, tagB);
    EXPECT_EQ(c.tag, tagC);
    EXPECT_EQ(b.channelMask(), 0x2u);
    EXPECT_EQ(b.channelType(0), ChannelType_UInt16);
    EXPECT_EQ(c.channelMask(), 0x1000u);
    EXPECT_EQ(c.tilesX, 1);
    EXPECT_EQ(c.palette(), palette);
    EXPECT_FALSE(b.palette());
    b.swap(b);
    EXPECT_EQ(b.channelMask(), 0x2u);

    PixelPlane d;
    d = std::move(c);
    EXPECT_EQ(d.channelMask(), 0x1000u);
    EXPECT_EQ(c.channelMask(), 0u);
}

TEST(PixelPlane, Resize)
{
    PixelPlane p(0x6u, ChannelType_UInt8, ISize(128, 64), cProfile::ptr_t());
    writeRamp(p.channelForWrite(1), 1);
    writeRamp(p.channelForWrite(2), 2);
    PixelPlane shared(p);

    // Grows from 2 to 4 tiles across. The probes at x = 0, 64 and 127 reach both old tiles, and
    // the area from 128 on must be zero.
    p.resize(ISize(256, 64), true);
    EXPECT_EQ(p.planeSize(), ISize(256, 64));
    EXPECT_EQ(p.tilesX, 4);
    for (ChannelId id : {1, 2}) {
        const DataChannel* c = p.channel(id);
        ASSERT_EQ(c->size, ISize(256, 64));
        for (int y : {0, 33, 63})
            for (int x : {0, 64, 127})
                EXPECT_EQ(at<uint8_t>(c, x, y), ramp(x, y, uint8_t(id))) << id << " " << x << "," << y;
        EXPECT_TRUE(c->isUniform(IRect(128, 0, 256, 64), nullptr));
        EXPECT_EQ(at<uint8_t>(c, 200, 5), 0);
    }
    EXPECT_EQ(shared.channel(1)->size, ISize(128, 64)); // the copy keeps its channels
    EXPECT_EQ(p.channelCount(), 2);
    EXPECT_EQ(p.channelType(0), ChannelType_UInt8);

    // The same size shares; keep false zero-fills.
    const DataChannel* same = p.channel(1);
    p.resize(ISize(256, 64), false);
    // The size check wins over keep being false: the channel is still the same object, samples
    // included.
    EXPECT_EQ(p.channel(1), same);
    p.resize(ISize(64, 64), false);
    EXPECT_TRUE(allZero(p.channel(1)));
    EXPECT_TRUE(allZero(p.channel(2)));

    // A width that is not a multiple of 64 keeps whole edge tiles.
    PixelPlane q(0x2u, ChannelType_UInt8, ISize(100, 10), cProfile::ptr_t());
    DataChannel* c = q.channelForWrite(1);
    ASSERT_NE(c, nullptr);
    // Write into the edge tile's spare samples directly through a cursor.
    {
        // The block ends the cursor before resize reads the channel. Tile 1 covers x = 64 to 127,
        // of which 64 to 99 are valid, so index 5 * 64 + 50 is row 5, column 50, or x = 114.
        DataChannel::TileReadWrite w(c, 1, 1);
        w.data()[5 * 64 + 50] = 42; // pixel (114, 5), outside the old width
        w.data()[0] = 1;            // pixel (64, 0): the valid part is not uniform
    }
    // Widening to 128 brings the spare samples into view; tiles are taken over whole and not
    // cleared past the old width.
    q.resize(ISize(128, 10), true);
    EXPECT_EQ(at<uint8_t>(q.channel(1), 114, 5), 42);
    EXPECT_EQ(at<uint8_t>(q.channel(1), 64, 0), 1);
}

TEST(PixelPlane, CopyChannelsRectangleClipsAndConverts)
{
    PixelPlane src(0x6u, ChannelType_UInt8, ISize(100, 80), cProfile::ptr_t());
    writeRamp(src.channelForWrite(1), 1);
    writeRamp(src.channelForWrite(2), 2);
    src.addChannel(5, ChannelType_UInt8);
    PixelPlane dst(0x16u, ChannelType_UInt16, ISize(60, 50), cProfile::ptr_t()); // 1, 2, 4

    // Source (10, 5)-(50, 45) to (40, -10): lands on (40, 0)-(60, 30), from
    // the source's (10, 15)-(30, 45).
    dst.copyChannels(src, 0xFFFFu, IRect(10, 5, 50, 45), IPoint(40, -10));
    const DataChannel* gray = dst.channel(1);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 60; ++x) {
            const bool inside = x >= 40 && y < 30;
            // Destination (40, 0) comes from source (10, 15): the ramp there is 70 + 195 + 1 =
            // 266, wrapped to 10. Widening to 16 bits multiplies by 257, which gives 2570 and maps
            // 255 onto 65535.
            const uint16_t expect = inside ? uint16_t(ramp(x - 40 + 10, y + 15, 1) * 257) : 0;
            ASSERT_EQ(at<uint16_t>(gray, x, y), expect) << x << "," << y;
        }
    EXPECT_EQ(at<uint16_t>(dst.channel(2), 45, 3), uint16_t(ramp(15, 18, 2) * 257));
    EXPECT_TRUE(allZero(dst.channel(4))); // absent in the source
    EXPECT_FALSE(dst.hasChannel(5));      // absent in the destination

    // A mask leaves other channels alone; an empty rectangle copies nothing.
    PixelPlane dst2(0x6u, ChannelType_UInt8, ISize(60, 50), cProfile::ptr_t());
    dst2.copyChannels(src, 0x4u, IRect(0, 0, 60, 50), IPoint(0, 0));
    EXPECT_TRUE(allZero(dst2.channel(1)));
    EXPECT_EQ(at<uint8_t>(dst2.channel(2), 59, 49), ramp(59, 49, 2));
    dst2.copyChannels(src, 0x2u, IRect(5, 5, 5, 20), IPoint(0, 0));
    EXPECT_TRUE(allZero(dst2.channel(1)));
}

TEST(PixelPlane, CopyChannelsWholePlane)
{
    cProfile::ptr_t profile(new cProfile);
    PixelPlane src(0x1Cu, ChannelType_UInt8, ISize(70, 70), profile);
    writeRamp(src.channelForWrite(2), 2);
    const IRect whole(0, 0, 70, 70);

    struct Case {
        const char* name;
        cProfile::ptr_t profile;
        uint32_t planeMask;
        uint32_t copyMask;
        ChannelType type;
        bool palette;
        bool shares;
    };
    // The first row meets the conditions for sharing, and each later row breaks one of them: the
    // same profile object, a mask that covers the channels, equal channel sets, equal types and
    // matching palettes. When one fails, samples are copied and the destination keeps its own
    // channel objects.
    const Case cases[] = {
        {"all conditions", profile, 0x1C, 0x1C, -1, false, true},
        {"other profile object", cProfile::ptr_t(new cProfile), 0x1C, 0x1C, -1, false, false},
        {"no profile", cProfile::ptr_t(), 0x1C, 0x1C, -1, false, false},
        {"mask narrower", profile, 0x1C, 0x0C, -1, false, false},
        {"destination has fewer channels", profile, 0x0C, 0x1C, -1, false, false},
        {"other type", profile, 0x1C, 0x1C, -2, false, false},
        {"palette on one side", profile, 0x1C, 0x1C, -1, true, false},
    };
    for (const Case& c : cases) {
        PixelPlane dst(c.planeMask, c.type, ISize(70, 70), c.profile);
        if (c.palette)
            dst.setPalette(DataPalette::ptr_t(new DataPalette));
        dst.copyChannels(src, c.copyMask, whole, IPoint(0, 0));
        EXPECT_EQ(dst.channel(2) == src.channel(2), c.shares) << c.name;
        // The copy leaves the destination's profile as it was, so the profiles match only when the
        // row was given the source's own object.
        EXPECT_EQ(dst.profile() == src.profile(), c.shares || c.profile == profile) << c.name;
        if (dst.hasChannel(2) && (c.copyMask & 4u)) {
            const uint32_t scale = c.type == -2 ? 257u : 1u;
            // An 8-bit channel fills just the first byte of the uint16_t, so the mask keeps the
            // low byte, which is that byte on a little-endian machine. At (69, 69) the ramp is
            // 102, and as 16 bits 102 * 257 = 26214.
            EXPECT_EQ(at<uint16_t>(dst.channel(2), 69, 69) & (c.type == -2 ? 0xFFFF : 0xFF),
                      ramp(69, 69, 2) * scale)
                << c.name;
        }
    }

    // The region form: one rectangle equal to the source at offset 0 shares.
    PixelPlane dst(0x1Cu, ChannelType_UInt8, ISize(70, 70), profile);
    dst.copyChannels(src, 0x1Cu, RectList(whole), IPoint(0, 0));
    EXPECT_EQ(dst.channel(2), src.channel(2));
}

TEST(PixelPlane, CopyChannelsRegion)
{
    PixelPlane src(0x2u, ChannelType_UInt8, ISize(100, 100), cProfile::ptr_t());
    writeRamp(src.channelForWrite(1), 3);
    PixelPlane dst(0x2u, ChannelType_UInt8, ISize(50, 50), cProfile::ptr_t());
    RectList region;
    region.add(IRect(0, 0, 10, 10));
    region.add(IRect(60, 60, 80, 70));
    region.add(IRect(200, 200, 210, 210)); // lands outside
    // Here the point is an offset added to each rectangle, while the single-rectangle form takes
    // it as the position of the top-left corner. (60, 60)-(80, 70) lands on (30, 30)-(50, 40), and
    // the first rectangle falls at negative coordinates.
    dst.copyChannels(src, 0x2u, region, IPoint(-30, -30));
    const DataChannel* c = dst.channel(1);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x) {
            const bool inside = x >= 30 && x < 50 && y >= 30 && y < 40;
            ASSERT_EQ(at<uint8_t>(c, x, y), inside ? ramp(x + 30, y + 30, 3) : 0) << x << "," << y;
        }

    // Bounds wholly outside: nothing, not even a detach.
    PixelPlane shared(dst);
    dst.copyChannels(src, 0x2u, RectList(IRect(0, 0, 10, 10)), IPoint(100, 0));
    EXPECT_EQ(dst.channel(1), shared.channel(1));
}

TEST(PixelPlane, FillConvertsTheComponent)
{
    PixelPlane p(0x201Cu, ChannelType_UInt8, ISize(80, 80), cProfile::ptr_t());
    put<uint8_t>(p.channelForWrite(13), 0, 0, 5);
    const PixelFormat rgb16(0x1Cu, ChannelType_UInt16);
    // The values are in the format's 16-bit type and are narrowed on the way in: 65535 becomes
    // 255, and 32896, which is 128 * 257, becomes 128.
    const uint16_t pixel[3] = {65535, 32896, 0};
    p.fill(IRect(-10, 10, 70, 20), pixel, rgb16);
    EXPECT_EQ(at<uint8_t>(p.channel(2), 0, 10), 255);
    EXPECT_EQ(at<uint8_t>(p.channel(3), 69, 19), 128);
    EXPECT_EQ(at<uint8_t>(p.channel(2), 70, 10), 0);
    EXPECT_EQ(at<uint8_t>(p.channel(2), 0, 20), 0);
    EXPECT_EQ(at<uint8_t>(p.channel(13), 0, 0), 5); // not named by the format

    // A null pixel fills zeros; placeholders and absent ids are skipped.
    const PixelFormat::Entry pairs[] = {{0, -1}, {2, -1}, {9, -1}, {-1, 0}};
    p.fill(IRect(0, 10, 10, 11), nullptr, PixelFormat(pairs));
    EXPECT_EQ(at<uint8_t>(p.channel(2), 0, 10), 0);
    EXPECT_EQ(at<uint8_t>(p.channel(2), 10, 10), 255);
    EXPECT_FALSE(p.hasChannel(9));

    // An empty rectangle leaves shared channels shared.
    PixelPlane copy(p);
    p.fill(IRect(5, 5, 5, 50), pixel, rgb16);
    // The rectangle has to be found empty before a channel is made private, since a detach would
    // make these pointers differ.
    EXPECT_EQ(copy.channel(2), p.channel(2));
}
