/*
 * Drives tGetData and tSetData, which move pixels between a plane's separate channels and an
 * interleaved buffer laid out by a PixelFormat. The tests transfer a rectangle of seeded random
 * samples or known bytes, then compare the buffer or the plane with single samples, with saved
 * data or with a reference channel. Several buffers are preset to 0xEE so that bytes the transfer
 * must leave alone can be told apart. A stride of 0 stands for packed rows, and writing to a
 * shared channel has to detach it first.
 */
#include "datastorage/PlaneTransfer.h"
#include "PlaneSamples.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Vorla::DataStorage;
using namespace PlaneSamples;
using Vorla::IRect;
using Vorla::ISize;
using Vorla::CMM::cProfile;

namespace {

const PixelFormat rgb8(0x1Cu, ChannelType_UInt8);

} // namespace

TEST(PlaneTransfer, ClippedReadKeepsTheRequestedLayout)
{
    PixelPlane p(0x1Cu, ChannelType_UInt8, ISize(100, 50), cProfile::ptr_t());
    randomise(p, 1);
    std::vector<uint8_t> buf(20 * 20 * 3, 0xEE);
    // The buffer describes the whole requested rectangle, including the part outside the plane:
    // plane (0, 0) arrives at buffer (10, 10), byte (10 * 20 + 10) * 3 = 630, and the clipped-off
    // pixels keep 0xEE.
    tGetData(p, IRect(-10, -10, 10, 10), buf.data(), 0, rgb8);
    for (int by = 0; by < 20; ++by)
        for (int bx = 0; bx < 20; ++bx) {
            const uint8_t* px = &buf[size_t(by * 20 + bx) * 3];
            for (int k = 0; k < 3; ++k) {
                if (bx >= 10 && by >= 10)
                    EXPECT_EQ(px[k], sampleAt(*p.channel(2 + k), bx - 10, by - 10)[0]) << bx << "," << by;
                else
                    EXPECT_EQ(px[k], 0xEE) << bx << "," << by;
            }
        }
}

// Placeholders and absent channels keep their bytes, except a missing
// alpha channel, which reads as opaque in the entry's type.
TEST(PlaneTransfer, MissingAlphaReadsOpaqueOtherGapsKeepTheirBytes)
{
    PixelPlane p(0x1Cu, ChannelType_UInt8, ISize(100, 20), cProfile::ptr_t());
    randomise(p, 2);
    struct Case {
        ChannelType type;
        std::vector<uint8_t> opaque;
    };
    const float one = 1.0f;
    const Case cases[] = {{ChannelType_UInt8, {255}},
                          {ChannelType_UInt16, {0xFF, 0xFF}},
                          {ChannelType_Float, bytesAt(reinterpret_cast<const uint8_t*>(&one), 4)}};
    for (const Case& c : cases) {
        // Three present channels, a placeholder, absent channel 14 and the absent alpha channel
        // 13. As floats they sit at offsets 0, 4, 8, 12, 16 and 20 in a 24-byte pixel.
        const ChannelId ids[] = {4, 3, 2, 0, 14, 13};
        const PixelFormat f(ids, 6, c.type);
        const IRect r(60, 3, 70, 8); // across the seam at x = 64
        std::vector<uint8_t> buf(size_t(r.width() * r.height() * f.pixelSize), 0xEE);
        tGetData(p, r, buf.data(), 0, f);
        const int es = elementSizeOf(c.type);
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x) {
                const uint8_t* px = &buf[size_t(((y - r.y0) * r.width() + (x - r.x0)) * f.pixelSize)];
                for (int i = 0; i < 3; ++i)
                    EXPECT_EQ(bytesAt(px + f.offsets[i], es), sampleAs(*p.channel(ids[i]), x, y, c.type));
                EXPECT_EQ(bytesAt(px + f.offsets[3], es), std::vector<uint8_t>(size_t(es), 0xEE));
                EXPECT_EQ(bytesAt(px + f.offsets[4], es), std::vector<uint8_t>(size_t(es), 0xEE));
                EXPECT_EQ(bytesAt(px + f.offsets[5], es), c.opaque) << c.type;
            }
    }
}

// Writes random pixels across tile seams with a padded stride and checks
// every sample against a one-sample conversion, then reads them back the
// same way, for every plane type and several buffer layouts.
TEST(PlaneTransfer, WritesAndReadsAcrossSeamsForEveryTypeAndLayout)
{
    // This layout packs 2 + 1 + 4 + 1 = 8 bytes with the float at offset 3, so samples may be
    // unaligned and have to be moved bytewise, as memcpy does below.
    const PixelFormat::Entry mixed[]
        = {{4, ChannelType_UInt16}, {0, ChannelType_UInt8}, {2, ChannelType_Float}, {3, ChannelType_UInt8}, {-1, 0}};
    const ChannelId bgr[] = {4, 3, 2};
    const PixelFormat layouts[] = {PixelFormat(bgr, 3, ChannelType_Float), PixelFormat(mixed),
                                   PixelFormat(0x1Cu, ChannelType_UInt8), PixelFormat(0x1Cu, ChannelType_Double)};
    std::mt19937 rng(3);
    for (ChannelType planeType : {ChannelType_UInt8, ChannelType_UInt16, ChannelType_Float, ChannelType_Double}) {
        for (const PixelFormat& f : layouts) {
            PixelPlane p(0x1Cu, planeType, ISize(200, 150), cProfile::ptr_t());
            // Crosses the tile seams at 64 and 128 in both directions and leaves a margin to check
            // for stray writes.
            const IRect r(30, 20, 170, 140);
            // Seven bytes of padding end each row, so a transfer that ignored the stride would
            // drift. The mixed layout gives 140 * 8 + 7 = 1127.
            const unsigned stride = unsigned(r.width() * f.pixelSize + 7);
            std::vector<uint8_t> in(size_t(stride) * size_t(r.height()));
            {
                const std::vector<uint8_t> noise = randomSamples(ChannelType_UInt8, in.size(), rng);
                in = noise;
                // Each entry gets a valid sample of its type.
                for (int y = 0; y < r.height(); ++y)
                    for (int x = 0; x < r.width(); ++x)
                        for (int i = 0; i < f.count; ++i) {
                            // Random bytes could form a NaN or a value outside 0..1 in a
                            // floating-point entry, so each entry is overwritten with a valid
                            // sample; the noise remains in the row padding.
                            const std::vector<uint8_t> s = randomSamples(f.entries[i].type, 1, rng);
                            std::memcpy(&in[size_t(y) * stride + size_t(x * f.pixelSize + f.offsets[i])], s.data(),
                                        s.size());
                        }
            }
            tSetData(p, r, in.data(), stride, f);
            std::vector<uint8_t> out(in.size(), 0xEE);
            tGetData(p, r, out.data(), stride, f);
            for (int y = r.y0; y < r.y1; y += 3)
                for (int x = r.x0; x < r.x1; x += 3) {
                    const size_t at = size_t(y - r.y0) * stride + size_t((x - r.x0) * f.pixelSize);
                    for (int i = 0; i < f.count; ++i) {
                        const ChannelId id = f.entries[i].id;
                        const ChannelType t = f.entries[i].type;
                        const int es = elementSizeOf(t);
                        // The placeholder's bytes in out must stay 0xEE even though in held random
                        // data there, since no channel carries them.
                        if (id == 0) {
                            EXPECT_EQ(bytesAt(&out[at + size_t(f.offsets[i])], es),
                                      std::vector<uint8_t>(size_t(es), 0xEE));
                            continue;
                        }
                        const DataChannel& c = *p.channel(id);
                        // Writes may take the vector converter's rounding.
                        const uint8_t* s = &in[at + size_t(f.offsets[i])];
                        const std::vector<uint8_t> got = sampleAt(c, x, y);
                        ASSERT_TRUE(got == converted(s, t, planeType) || got == convertedInRun(s, t, planeType))
                            << planeType << " entry " << i << " at " << x << "," << y;
                        // The read is compared with what the plane now stores, not with the input,
                        // because a write into a narrower type has already lost precision.
                        ASSERT_EQ(bytesAt(&out[at + size_t(f.offsets[i])], es), sampleAs(c, x, y, t));
                    }
                }
            // Outside the rectangle nothing changed.
            EXPECT_TRUE(p.channel(2)->isUniform(IRect(0, 0, 200, 20), nullptr));
            EXPECT_TRUE(p.channel(2)->isUniform(IRect(170, 0, 200, 150), nullptr));
        }
    }
}

// The AI caches' copy (float B, G, R) of 8- and 16-bit planes survives a
// round trip exactly.
TEST(PlaneTransfer, FloatBgrCopyRoundTripsIntegerPlanes)
{
    const ChannelId bgr[] = {4, 3, 2};
    const PixelFormat f(bgr, 3, ChannelType_Float);
    for (ChannelType t : {ChannelType_UInt8, ChannelType_UInt16}) {
        PixelPlane p(0x1Cu, t, ISize(150, 130), cProfile::ptr_t());
        randomise(p, 4);
        const PixelPlane before(p);
        std::vector<float> buf(150 * 130 * 3);
        // A float has 24 significant bits, enough for a 16-bit sample to come back unchanged after
        // scaling to 0..1.
        tGetData(p, p.size.rect(), buf.data(), 0, f);
        tSetData(p, p.size.rect(), buf.data(), 0, f);
        for (ChannelId id : {2, 3, 4})
            for (int y = 0; y < 130; y += 7)
                for (int x = 0; x < 150; x += 5)
                    ASSERT_EQ(sampleAt(*p.channel(id), x, y), sampleAt(*before.channel(id), x, y));
    }
}

TEST(PlaneTransfer, ConstantWrittenTileEndsAsPoolTile)
{
    PixelPlane p(0x1Cu, ChannelType_UInt8, ISize(128, 128), cProfile::ptr_t());
    randomise(p, 5);
    std::vector<uint8_t> grey(64 * 64 * 3, 77);
    // The plane has 2 by 2 tiles counted row by row, so this rectangle is exactly tile 3.
    tSetData(p, IRect(64, 64, 128, 128), grey.data(), 0, rgb8);
    DataChannel reference(ISize(64, 64), ChannelType_UInt8);
    const uint8_t v = 77;
    reference.fillRect(reference.size.rect(), &v);
    for (ChannelId id : {2, 3, 4}) {
        // Equal results mean that both channels hold the same shared tile for 77, not two tiles
        // with equal contents. Tile 0 was not written and stays random.
        EXPECT_EQ(p.channel(id)->tileAt(3), reference.tileAt(0)) << id;
        EXPECT_FALSE(p.channel(id)->isTileUniform(0));
    }
}

TEST(PlaneTransfer, WriteNamingAbsentChannelsKeepsTheChannelSet)
{
    PixelPlane p(0x1Cu, ChannelType_UInt8, ISize(70, 10), cProfile::ptr_t());
    const ChannelId ids[] = {2, 13, 5};
    const PixelFormat f(ids, 3, ChannelType_UInt8);
    std::vector<uint8_t> buf(70 * 10 * 3, 9);
    // Entries 13 and 5 have no channel here and are passed over, though they still take up bytes:
    // channel 2 reads offset 0 of each 3-byte pixel.
    tSetData(p, p.size.rect(), buf.data(), 0, f);
    EXPECT_EQ(p.channelMask(), 0x1Cu);
    EXPECT_EQ(p.channelCount(), 3);
    uint8_t v = 0;
    EXPECT_TRUE(p.channel(2)->isUniform(&v));
    EXPECT_EQ(v, 9);
}

// Many workers write into a plane whose channels are shared with another:
// each channel is detached once, so no tile's write is lost, and the other
// plane keeps its samples.
TEST(PlaneTransfer, ParallelWritesDetachASharedChannelOnce)
{
    // This makes 10 by 16 tiles, 160 in total, whose writes depend on the same three channels
    // being detached.
    PixelPlane a(0x1Cu, ChannelType_UInt8, ISize(640, 1024), cProfile::ptr_t());
    randomise(a, 6);
    PixelPlane b(a);
    const DataChannel* original = a.channel(3);
    std::vector<uint8_t> before(640 * 1024 * 3);
    tGetData(a, a.size.rect(), before.data(), 0, rgb8);
    std::vector<uint8_t> buf(before.size());
    for (size_t i = 0; i < buf.size(); ++i)
        buf[i] = uint8_t(i * 31 + 7);
    tSetData(b, b.size.rect(), buf.data(), 0, rgb8);
    EXPECT_EQ(a.channel(3), original);
    EXPECT_NE(b.channel(3), original);
    std::vector<uint8_t> back(buf.size());
    tGetData(b, b.size.rect(), back.data(), 0, rgb8);
    // A tile written into a detached copy that was then replaced would come back with old samples
    // and fail this comparison.
    EXPECT_EQ(back, buf);
    std::vector<uint8_t> old(buf.size());
    tGetData(a, a.size.rect(), old.data(), 0, rgb8);
    EXPECT_EQ(old, before);
}
