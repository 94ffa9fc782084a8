/*
 * Exercises the pyramid of halved levels kept over a picture's channels: how many levels a size
 * gives, which change signals go out with which numbers, and how coarser levels are rebuilt. Many
 * tests follow one path: a write through channelForWrite marks 64-pixel squares as changed,
 * emitUpdated announces and empties that region, and reading a level brings its outdated tiles up
 * to date. Tests that count signals therefore flush pending updates first, or the setup would show
 * up in the result. Transaction numbers come from one counter shared between pyramids. The
 * threaded tests cover allowed sharing as well as uses that must end the process.
 */
#include "datastorage/ChannelTransfer.h"
#include "ChannelSamples.h"
#include "PyramidTestSupport.h"
#include "datastorage/DataPyramid.h"
#include "datastorage/Downsample.h"
#include "datastorage/PixelPlane.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace Vorla::DataStorage;
using Vorla::IPoint;
using Vorla::IRect;
using Vorla::ISize;
using Vorla::CMM::cProfile;
using Vorla::Detail::RectList;
using namespace PyramidTest;

namespace {

// Each entry of validMasks stands for one tile and holds one bit per channel id, so the sum of bit
// id over the entries is the number of tiles that are up to date for that channel.
int validTiles(const DataPyramid::Level& level, ChannelId id)
{
    int n = 0;
    for (uint32_t m : level.validMasks)
        n += (m >> id) & 1u;
    return n;
}

} // namespace

TEST(DataPyramid, LevelCountsAndSizes)
{
    struct Case {
        ISize size;
        int levels;
    };
    // Sides are halved, rounding up, until both fit in 64. 129 goes to 65 and then 33, which makes
    // three levels, while 128 needs a single halving. An empty size gives 0 levels, but a negative
    // side beside a positive one still counts by the positive one: 100 to 50 is two levels.
    for (const Case& c : {Case{{0, 0}, 0}, Case{{64, 64}, 1}, Case{{65, 1}, 2}, Case{{128, 128}, 2}, Case{{129, 129}, 3},
                          Case{{256, 256}, 3}, Case{{4096, 4096}, 7}, Case{{-5, 100}, 2}, Case{{1, 1}, 1}})
        EXPECT_EQ(pyramidLevelCount(c.size), c.levels) << c.size.width << "x" << c.size.height;

    DataPyramid p(ChannelType_UInt8, ISize(100, 3));
    ASSERT_EQ(p.levelCount(), 2);
    EXPECT_EQ(p.levels()[0].size, ISize(100, 3));
    // Height 3 halves to 2, not 1: odd sides round up so that the last row keeps a pixel to stand
    // for it.
    EXPECT_EQ(p.levels()[1].size, ISize(50, 2));
    EXPECT_EQ(p.levels()[1].index, 1);
    EXPECT_EQ(p.levels()[1].validMasks.size(), 1u);
    // Without a channel list the pyramid holds the single channel 13.
    EXPECT_EQ(p.levels()[0].channelMask(0x3FFFE), 1u << 13);
    EXPECT_EQ(p.smoothing(), 1);

    // pyramidLevelCount gives 0 for this size, yet constructing from it yields one 64 x 64 level.
    // Only a default-constructed pyramid has no levels, and its accessors then return null or 0
    // instead of failing.
    DataPyramid z(ChannelType_UInt8, ISize(0, 0));
    ASSERT_EQ(z.levelCount(), 1);
    EXPECT_EQ(z.levels()[0].size, ISize(64, 64));

    DataPyramid none;
    EXPECT_EQ(none.levelCount(), 0);
    EXPECT_EQ(none.channel(13), nullptr);
    EXPECT_EQ(none.channelForWrite(13), nullptr);
    EXPECT_EQ(none.channelMask(0x3FFFE), 0u);
}

TEST(DataPyramid, EmitUpdatedAndTransactionNumbers)
{
    DataPyramid p(0x1Cu, ChannelType_UInt8, ISize(100, 70), cProfile::ptr_t());
    Recorder rec(p);
    EXPECT_EQ(p.updateRegion().bounds(), IRect(0, 0, 100, 70)); // construction emits nothing
    EXPECT_TRUE(rec.events.empty());
    p.emitUpdated();
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(rec.events[0].name, "Updated");
    EXPECT_EQ(rec.events[0].region, std::vector<IRect>{IRect(0, 0, 100, 70)});
    EXPECT_TRUE(p.updateRegion().isEmpty());
    p.emitUpdated(); // nothing, and no number used
    ASSERT_EQ(rec.events.size(), 1u);
    p.setProfile(cProfile::ptr_t(new cProfile));
    ASSERT_EQ(rec.events.size(), 2u);
    // The numbers are consecutive although emitUpdated was called in between, which shows that a
    // call with nothing to announce leaves the counter alone.
    EXPECT_EQ(rec.events[1].transaction, rec.events[0].transaction + 1);

    // The next number drawn is 0xFFFFFFFF, seen as -1 through the signal's int. The one after it
    // would wrap to 0, which is skipped, so 1 follows.
    DataPyramid::setTransactionCounterForTesting(0xFFFFFFFEu);
    p.setProfile(cProfile::ptr_t());
    p.setProfile(cProfile::ptr_t(new cProfile));
    ASSERT_EQ(rec.events.size(), 4u);
    EXPECT_EQ(rec.events[2].transaction, -1);
    EXPECT_EQ(rec.events[3].transaction, 1);
}

TEST(DataPyramid, EmittersOnSeveralThreadsNeverShareANumber)
{
    constexpr int Threads = 4, Rounds = 2000;
    // One list per thread: each handler runs on the thread that emits and appends only to its own
    // list, so no lock is needed. The lists are read after the joins.
    std::vector<std::vector<int>> seen(Threads);
    // Profiles are made here: their constructor reads the clock through the
    // C library's time-zone state, which is not the subject of this test.
    const cProfile::ptr_t a(new cProfile), b(new cProfile);
    std::vector<std::thread> threads;
    for (int i = 0; i < Threads; ++i)
        threads.emplace_back([&seen, &a, &b, i] {
            DataPyramid p(ChannelType_UInt8, ISize(10, 10));
            QObject::connect(&p, &DataPyramid::ProfileChanged, [&seen, i](int t) { seen[size_t(i)].push_back(t); });
            // The pyramid starts without a profile and the two profiles alternate, b first, so
            // every call is a real change and draws one number. Setting the same profile twice
            // would announce nothing and spoil the count below.
            for (int r = 0; r < Rounds; ++r)
                p.setProfile(r & 1 ? a : b);
        });
    for (std::thread& t : threads)
        t.join();
    std::set<int> all;
    for (const auto& v : seen)
        all.insert(v.begin(), v.end());
    // A number handed out twice, within a thread or across threads, would collapse in the set and
    // leave fewer than 4 * 2000 = 8000 entries.
    EXPECT_EQ(all.size(), size_t(Threads * Rounds));
    EXPECT_EQ(all.count(0), 0u);
}

TEST(DataPyramid, SwapAnnouncesRecreatedWithOneNumber)
{
    DataPyramid a(ChannelType_UInt8, ISize(100, 100));
    DataPyramid b(0x1Cu, ChannelType_UInt16, ISize(300, 20), cProfile::ptr_t());
    Recorder ra(a), rb(b);
    a.swap(b);
    ASSERT_EQ(ra.names(), "Recreated");
    ASSERT_EQ(rb.names(), "Recreated");
    EXPECT_EQ(ra.events[0].transaction, rb.events[0].transaction);
    // Each side announces the whole area it has now, not the one it gave away: a has taken over
    // the 300 x 20 picture. The announcement covers everything, so no update stays pending on
    // either side.
    EXPECT_EQ(ra.events[0].region, std::vector<IRect>{IRect(0, 0, 300, 20)});
    EXPECT_EQ(rb.events[0].region, std::vector<IRect>{IRect(0, 0, 100, 100)});
    EXPECT_TRUE(a.updateRegion().isEmpty());
    EXPECT_TRUE(b.updateRegion().isEmpty());
    // The level records now in a came from b, so their back pointers have to be redirected. A
    // stale owner would send later marks to the wrong pyramid.
    for (const DataPyramid::Level& l : a.levels())
        EXPECT_EQ(l.owner, &a);
    EXPECT_EQ(a.channelMask(0x3FFFE), 0x1Cu);
}

TEST(DataPyramid, LevelForScale)
{
    DataPyramid three(ChannelType_UInt8, ISize(256, 256)), two(ChannelType_UInt8, ISize(128, 1)),
        one(ChannelType_UInt8, ISize(64, 64)), none;
    struct Case {
        const DataPyramid* p;
        double scale;
        int level;
        double after;
    };
    // The scale is passed by reference and comes back as what remains to be applied to the chosen
    // level. 0.3 picks level 1 and leaves 0.6. 0.01 would go deeper, but three levels end at index
    // 2, leaving 0.01 * 4 = 0.04. 0.5000005 still counts as a half, so rounding noise in a
    // caller's scale does not force the larger level. With no levels the answer is 0 and the scale
    // is untouched.
    const Case cases[] = {
        {&three, 1.0, 0, 1.0},       {&three, 2.0, 0, 2.0},   {&three, 0.5, 1, 1.0},
        {&three, 0.5000005, 1, 1.000001}, {&three, 0.3, 1, 0.6}, {&one, 0.3, 0, 0.3},
        {&two, 0.25, 1, 0.5},        {&three, 0.01, 2, 0.04}, {&none, 0.3, 0, 0.3},
    };
    for (const Case& c : cases) {
        double s = c.scale;
        EXPECT_EQ(c.p->levelForScale(s), c.level) << c.scale;
        EXPECT_NEAR(s, c.after, 1e-12) << c.scale;
    }
}

TEST(DataPyramid, LevelsFollowLevelZeroLazily)
{
    // Run once for a palette index channel and once for a colour channel, because the two are
    // reduced differently: the last argument of directLevels below changes with the mode.
    for (bool indexed : {false, true}) {
        const uint32_t colors[2] = {0xFF000000u, 0xFFFFFFFFu};
        DataPyramid p = indexed ? DataPyramid(DataPalette::ptr_t(new DataPalette(colors, 2)), ISize(300, 200),
                                              cProfile::ptr_t())
                                : DataPyramid(channelBit(2), ChannelType_UInt8, ISize(300, 200), cProfile::ptr_t());
        const ChannelId id = indexed ? ChannelId_Index : ChannelId_Red;
        ASSERT_EQ(p.levelCount(), 4);
        writeRandom(p.channelForWrite(id), indexed ? 5 : 6);
        p.emitUpdated();

        // Read one tile of level 1: only that tile is rebuilt there.
        DataPyramid::Level& l1 = p.levels()[1];
        // The rectangle lies inside the tile from (64, 0) to (128, 64), so exactly one tile
        // becomes valid. Level 2 is not touched, since a read does not build levels coarser than
        // the one asked for.
        l1.channel(IRect(70, 10, 80, 20), id);
        EXPECT_EQ(validTiles(l1, id), 1);
        EXPECT_EQ(validTiles(p.levels()[2], id), 0);

        // The reference is computed straight from level 0, independent of the pyramid's own tile
        // bookkeeping. Level 1 already has one valid tile at this point, so the loop also checks
        // that a partly built level is completed correctly.
        const std::vector<DataChannel> expect = directLevels(*p.levels()[0].slot(id), 4, !indexed);
        for (int k = 1; k < 4; ++k) {
            DataPyramid::Level& l = p.levels()[size_t(k)];
            const DataChannel* c = l.channel(l.size.rect(), id);
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(samplesOf<uint8_t>(*c), samplesOf<uint8_t>(expect[size_t(k)])) << k << " " << indexed;
            EXPECT_EQ(validTiles(l, id), int(l.validMasks.size()));
        }

        // A later write marks only its area; reading again follows it.
        const uint8_t v = 200;
        p.channelForWrite(IRect(130, 130, 131, 131), id)->fillRect(IRect(130, 130, 131, 131), &v);
        // One pixel at 130 marks its whole 64-pixel square, 128 to 192. On level 1 that square
        // becomes 64 to 96, which falls into a single tile, so one of its six tiles loses its
        // valid bit.
        EXPECT_EQ(p.updateRegion().bounds(), IRect(128, 128, 192, 192));
        EXPECT_EQ(validTiles(p.levels()[1], id), int(p.levels()[1].validMasks.size()) - 1);
        const std::vector<DataChannel> again = directLevels(*p.levels()[0].slot(id), 4, !indexed);
        // Level 3 is read before levels 1 and 2 are, so the change has to be carried through the
        // outdated tiles in between. Reading only level 3's own old pixels would miss it.
        DataPyramid::Level& l3 = p.levels()[3];
        EXPECT_EQ(samplesOf<uint8_t>(*l3.channel(l3.size.rect(), id)), samplesOf<uint8_t>(again[3]));
        EXPECT_EQ(samplesOf<uint8_t>(*p.levels()[1].channel(IRect(0, 0, 150, 100), id)),
                  samplesOf<uint8_t>(again[1]));
    }
}

TEST(DataPyramid, MarkingAPendingAreaStopsAtLevelZero)
{
    DataPyramid p(ChannelType_UInt8, ISize(256, 256));
    // Reading level 0 clears what is pending there. Otherwise the mark further down would find its
    // area already pending and stop before it reached the coarser levels.
    p.channel(13);
    for (int k = 1; k < p.levelCount(); ++k)
        p.levels()[size_t(k)].channel(p.levels()[size_t(k)].size.rect(), 13);
    p.emitUpdated();
    DataPyramid::Level& l0 = p.levels()[0];
    l0.markChanged(IRect(10, 10, 20, 20), 13);
    // Level 1 is 128 x 128 with four tiles and loses one. Level 2 is a single tile and loses it,
    // since a mark travels through all coarser levels.
    EXPECT_EQ(validTiles(p.levels()[1], 13), 3);
    EXPECT_EQ(validTiles(p.levels()[2], 13), 0);
    p.emitUpdated();
    // Pretend level 1 was rebuilt without level 0 being read: the area is
    // still pending there, so marking it again stops at level 0.
    p.levels()[1].validMasks[0] = 1u << 13;
    l0.markChanged(IRect(0, 0, 5, 5), 13);
    // The update region still grows, because emitUpdated had emptied it: stopping early saves the
    // walk down the levels but must not lose the announcement.
    EXPECT_EQ(p.updateRegion().bounds(), IRect(0, 0, 64, 64));
    EXPECT_EQ(p.levels()[1].validMasks[0], 1u << 13);
}

TEST(DataPyramid, WritesDetachFromASharedPlane)
{
    PixelPlane plane(0x1Cu, ChannelType_UInt8, ISize(100, 100), cProfile::ptr_t());
    DataPyramid p;
    Recorder rec(p);
    p = plane;
    EXPECT_EQ(rec.names(), "Recreated");
    // Assigning a plane shares its channel objects instead of copying pixels, so the pointers are
    // equal until one side asks to write.
    ASSERT_EQ(p.levels()[0].slot(2), plane.channel(2));
    DataChannel* red = p.channelForWrite(2);
    EXPECT_NE(red, plane.channel(2));
    const uint8_t v = 9;
    red->fillRect(IRect(0, 0, 10, 10), &v);
    // Starts at 1 so that the 0 expected below must have been read from the plane, not left over.
    uint8_t got = 1;
    getData(*plane.channel(2), IRect(5, 5, 6, 6), &got, 1);
    EXPECT_EQ(got, 0);
}

TEST(DataPyramid, AssignmentNotifications)
{
    cProfile::ptr_t profile(new cProfile);
    DataPyramid a(0x1Cu, ChannelType_UInt8, ISize(200, 100), profile);
    writeRandom(a.channelForWrite(2), 1);
    DataPyramid b(0x1Cu, ChannelType_UInt8, ISize(200, 100), profile);
    Recorder rec(b);
    b = a; // same geometry: in place
    a.emitUpdated();
    b.emitUpdated();
    rec.events.clear();

    // Nothing pending and every tile shared: nothing at all.
    b.channel(2); // reading level 0 leaves nothing pending there
    ASSERT_TRUE(b.levels()[0].staleRegion.isEmpty());
    // Self-assignment, assignment of shared tiles, resizing to the present size and setting the
    // present profile must all stay silent, so listeners do not redraw for nothing.
    b = b;
    b = a;
    b.resize(ISize(200, 100));
    b.setProfile(profile);
    EXPECT_EQ(rec.names(), "");

    // One differing tile: exactly its square.
    const uint8_t v = 77;
    // a still shares its tiles with b here, so the write detaches a's channel first and b keeps
    // the old pixels until the assignment.
    a.channelForWrite(IRect(70, 70, 71, 71), 3)->fillRect(IRect(70, 70, 71, 71), &v);
    a.emitUpdated();
    b = a;
    ASSERT_EQ(rec.names(), "Updated");
    // The tile around (70, 70) spans 64 to 128 both ways, cut at the picture's height of 100.
    EXPECT_EQ(rec.events[0].region, std::vector<IRect>{IRect(64, 64, 128, 100)});
    EXPECT_EQ(b.levels()[0].slot(3), a.levels()[0].slot(3));
    DataPyramid::Level& b1 = b.levels()[1];
    uint8_t got = 0;
    getData(*b1.channel(IRect(35, 35, 36, 36), 3), IRect(35, 35, 36, 36), &got, 1);
    // Pixel (35, 35) of level 1 averages the four pixels 70 to 71 in both directions, of which one
    // is 77 and the rest 0. 77 / 4 is 19 with remainder 1, so the result is 19; a remainder of 2
    // or more would round up.
    EXPECT_EQ(got, 77 / 4 + (77 % 4 >= 2 ? 1 : 0));

    rec.events.clear();
    DataPyramid c(0x1Cu, ChannelType_UInt8, ISize(200, 100), cProfile::ptr_t(new cProfile));
    c.emitUpdated();
    b = c;
    EXPECT_EQ(rec.names(), "ProfileChanged");
    EXPECT_EQ(b.profile(), c.profile());

    // Palettes: an equal copy counts as unchanged, another one is announced.
    const uint32_t colors[3] = {1, 2, 3}, other[3] = {1, 2, 4};
    DataPyramid i1(DataPalette::ptr_t(new DataPalette(colors, 3)), ISize(64, 64), profile);
    DataPyramid i2(DataPalette::ptr_t(new DataPalette(colors, 3)), ISize(64, 64), profile);
    DataPyramid i3(DataPalette::ptr_t(new DataPalette(other, 3)), ISize(64, 64), profile);
    i1.emitUpdated();
    i2.emitUpdated();
    // As with b above, level 0 is read so that nothing is pending there and the silence below
    // depends on the palette comparison.
    i1.channel(12);
    Recorder ri(i1);
    i1 = i2;
    EXPECT_EQ(ri.names(), "");
    i1 = i3;
    EXPECT_EQ(ri.names(), "PaletteChanged");
    EXPECT_EQ(i1.palette(), i3.palette());

    // Another geometry rebuilds.
    ri.events.clear();
    // i1 is a 64 x 64 index picture and a is 200 x 100 in colour, so nothing can be kept. The
    // palette has to go too, or it would remain beside channels that may not have one.
    i1 = a;
    EXPECT_EQ(ri.names(), "Recreated");
    EXPECT_FALSE(i1.palette());
    EXPECT_EQ(i1.smoothing(), 1);
}

TEST(DataPyramid, PlaneAssignment)
{
    PixelPlane plane(0x1Cu, ChannelType_UInt8, ISize(130, 60), cProfile::ptr_t());
    DataPyramid p(0x1Cu, ChannelType_UInt8, ISize(130, 60), cProfile::ptr_t());
    p.emitUpdated();
    Recorder rec(p);
    writeRandom(plane.channelForWrite(4), 3);
    p = plane;
    ASSERT_EQ(rec.names(), "Updated");
    EXPECT_EQ(p.levels()[0].slot(4), plane.channel(4));
    // Channel 2 was never written, but its pointer is taken over as well: after the assignment the
    // pyramid shares every channel checked here with the plane.
    EXPECT_EQ(p.levels()[0].slot(2), plane.channel(2));
    // The assignment announces its own changes, so a following emitUpdated would have nothing left
    // to send.
    EXPECT_TRUE(p.updateRegion().isEmpty());
    DataPyramid::Level& l1 = p.levels()[1];
    EXPECT_EQ(samplesOf<uint8_t>(*l1.channel(l1.size.rect(), 4)),
              samplesOf<uint8_t>(directLevels(*plane.channel(4), 2, true)[1]));

    rec.events.clear();
    // One more column is enough to count as another geometry, even though the number of levels
    // stays the same.
    p = PixelPlane(0x1Cu, ChannelType_UInt8, ISize(131, 60), cProfile::ptr_t());
    EXPECT_EQ(rec.names(), "Recreated");
    EXPECT_EQ(p.levels()[0].size, ISize(131, 60));

    rec.events.clear();
    p = PixelPlane();
    EXPECT_EQ(rec.names(), "Recreated");
    EXPECT_EQ(p.levelCount(), 0);

    // Resizing a pyramid without levels makes a mask pyramid.
    p.resize(ISize(10, 10));
    EXPECT_EQ(p.channelMask(0x3FFFE), 1u << 13);
    EXPECT_EQ(p.levels()[0].channelType(0), ChannelType_UInt8);
}

TEST(DataPyramidDeathTest, ChannelListValidation)
{
    const uint32_t colors[1] = {0};
    DataPalette::ptr_t palette(new DataPalette(colors, 1));
    // Both entries must have one type. The message names the type of the first entry, -1, which
    // the second entry's -2 does not match.
    const PixelFormat::Entry mixed[] = {{2, -1}, {3, -2}, {-1, 0}};
    // The planes are built outside the death statements because a plane accepts these layouts.
    // Only the pyramid's constructor rejects them, and that is the part expected to end the
    // process.
    PixelPlane with17(1u << 17, ChannelType_UInt8, ISize(8, 8), cProfile::ptr_t());
    EXPECT_DEATH(DataPyramid p(with17), "Unsupported ChannelId: 17\n");
    EXPECT_DEATH(DataPyramid p(1u << 12, ChannelType_UInt8, ISize(8, 8), cProfile::ptr_t()),
                 "For indexed mode, palette must be defined\n");
    PixelPlane rgbWithPalette(0x4u, ChannelType_UInt8, ISize(8, 8), cProfile::ptr_t());
    rgbWithPalette.setPalette(palette);
    EXPECT_DEATH(DataPyramid p(rgbWithPalette), "Unsupported ChannelId: 2 with palette\n");
    EXPECT_DEATH(DataPyramid p(ChannelType(3), ISize(8, 8)), "Unsupported ChannelType: 3\n");
    PixelPlane index16(1u << 12, ChannelType_UInt16, ISize(8, 8), cProfile::ptr_t());
    index16.setPalette(palette);
    EXPECT_DEATH(DataPyramid p(index16), "Palette supported only 8bit channel type\n");
    EXPECT_DEATH(DataPyramid p(PixelFormat(mixed), ISize(8, 8), cProfile::ptr_t()), "Expected ChannelType: -1\n");
}

TEST(DataPyramid, ConcurrentReadersRebuildEachTileOnce)
{
    DataPyramid p(channelBit(2), ChannelType_UInt8, ISize(500, 300), cProfile::ptr_t());
    writeRandom(p.channelForWrite(2), 11);
    p.emitUpdated();
    // Computed before the threads start, from level 0 alone, so the pyramid's coarser levels are
    // still unbuilt when the readers race for them.
    const std::vector<DataChannel> expect = directLevels(*p.levels()[0].slot(2), p.levelCount(), true);
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&p, i] {
            // Different threads start from different levels and corners.
            for (int k = 0; k < p.levelCount(); ++k) {
                // Thread i begins at level i. The one that starts at the coarsest level needs
                // finer tiles that the others are rebuilding at the same moment. Odd threads ask
                // only for the right half, so requests overlap without being equal.
                DataPyramid::Level& l = p.levels()[size_t((k + i) % p.levelCount())];
                const IRect r = i & 1 ? IRect(l.size.width / 2, 0, l.size.width, l.size.height) : l.size.rect();
                l.channel(r, 2);
            }
        });
    for (std::thread& t : readers)
        t.join();
    for (int k = 1; k < p.levelCount(); ++k) {
        DataPyramid::Level& l = p.levels()[size_t(k)];
        EXPECT_EQ(samplesOf<uint8_t>(*l.channel(l.size.rect(), 2)), samplesOf<uint8_t>(expect[size_t(k)])) << k;
    }
}

// The update region, palette and profile may be read on one thread while
// another writes level 0, announces it and changes the profile.
TEST(DataPyramid, RecordReadersBesideAWriter)
{
    DataPyramid p(channelBit(2), ChannelType_UInt8, ISize(256, 256), cProfile::ptr_t());
    const cProfile::ptr_t profiles[2] = {cProfile::createSRGB(), cProfile::createXYZ()};
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done.load()) {
            // The region is held in a local for both checks. Asking the pyramid twice could give
            // two different states, because the writer may announce in between.
            const RectList region = p.updateRegion();
            EXPECT_TRUE(IRect(0, 0, 256, 256).contains(region.bounds()) || region.isEmpty());
            const cProfile::ptr_t profile = p.profile();
            // Null is allowed because the reader may look before the writer has set its first
            // profile.
            EXPECT_TRUE(!profile || profile == profiles[0] || profile == profiles[1]);
            EXPECT_FALSE(p.palette());
        }
    });
    const uint8_t value = 7;
    for (int round = 0; round < 2000; ++round) {
        // The four top tiles are written in turn, so the region the reader sees keeps changing
        // while staying inside the picture.
        p.channelForWrite(IRect(64 * (round % 4), 0, 64 * (round % 4) + 64, 64), 2)
            ->fillRect(IRect(64 * (round % 4), 0, 64 * (round % 4) + 64, 64), &value);
        p.emitUpdated();
        p.setProfile(profiles[round % 2]);
    }
    // Must come before the join, since the reader loops until it sees the flag.
    done = true;
    reader.join();
    // The last round is 1999, an odd number, so profiles[1] is the one that stays.
    EXPECT_EQ(p.profile(), profiles[1]);
}

// Restructuring is one thread's business at a time: while one thread
// restructures a pyramid (here: inside the swap's announcement), a second
// thread that uses or restructures it ends the process with the fault named.
TEST(DataPyramidDeathTest, AnotherThreadDuringARestructuring)
{
    // The threadsafe style runs the test program anew for each death check instead of only
    // forking, which matters because the statement starts threads of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* what;
        std::function<void(DataPyramid&)> second;
        const char* message;
    };
    // Plain use and a second restructuring have separate messages, so each case also checks which
    // of the two rules was reported.
    const Case cases[] = {
        {"read", [](DataPyramid& p) { (void)p.levelCount(); }, "DataPyramid: used while another thread restructures it"},
        {"profile", [](DataPyramid& p) { (void)p.profile(); }, "DataPyramid: used while another thread restructures it"},
        {"resize", [](DataPyramid& p) { p.resize(ISize(10, 10)); }, "DataPyramid: restructured by two threads at once"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DEATH(
            {
                DataPyramid p(channelBit(2), ChannelType_UInt8, ISize(100, 100), cProfile::ptr_t());
                DataPyramid q(channelBit(2), ChannelType_UInt8, ISize(50, 50), cProfile::ptr_t());
                QObject::connect(&p, &DataPyramid::Recreated, [&] {
                    // The handler runs inside p.swap on the thread that called it, so p is still
                    // being restructured when the second thread touches it. Joining here keeps the
                    // swap open until that call has been made.
                    std::thread other([&] { c.second(p); });
                    other.join();
                });
                p.swap(q);
            },
            c.message);
    }
    // The same steps on the restructuring thread itself are fine.
    DataPyramid p(channelBit(2), ChannelType_UInt8, ISize(100, 100), cProfile::ptr_t());
    DataPyramid q(channelBit(2), ChannelType_UInt8, ISize(50, 50), cProfile::ptr_t());
    int seen = 0;
    QObject::connect(&p, &DataPyramid::Recreated, [&] { seen = p.levelCount(); });
    p.swap(q);
    // q's 50 x 50 picture has one level where p had two, so the handler already sees the new
    // structure while the swap is still announcing it.
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(p.size(), ISize(50, 50));
}
