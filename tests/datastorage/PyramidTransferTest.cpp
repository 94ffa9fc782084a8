/*
 * Moves pixels between raw buffers, planes and pyramid levels and compares the result, sample by
 * sample, with values worked out separately. The tests mostly fill small planes or pyramids with
 * seeded random data, transfer a rectangle with an offset, and map target pixels back to their
 * source by undoing that offset. When a whole source matches its target, the same channel object
 * is expected on both sides; otherwise a copy with equal samples is expected. Some pyramid tests
 * also watch the signals sent and the pending update region, so they emit earlier updates before
 * the step under test.
 */
#include "ChannelSamples.h"
#include "PlaneSamples.h"
#include "PyramidTestSupport.h"
#include "SwapProcessing.h"
#include "datastorage/DataPyramid.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/PlaneTransfer.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Vorla::DataStorage;
using namespace PlaneSamples;
using namespace PyramidTest;
using SwapTest::makeSwapProcessing;
using Vorla::IPoint;
using Vorla::IRect;
using Vorla::ISize;
using Vorla::CMM::cProfile;

namespace {

// Each call makes a separate object. Two results do not count as the same profile in the sharing
// tests below, so a test that wants a match has to pass one pointer to both sides.
cProfile::ptr_t newProfile() { return cProfile::ptr_t(new cProfile()); }

// The pixel at (x, y) of the plane in format (through tGetData).
std::vector<uint8_t> pixelOf(const PixelPlane& p, int x, int y, const PixelFormat& f)
{
    std::vector<uint8_t> px(size_t(f.pixelSize));
    // A stride of 0 is enough here because the rectangle is one row high, so no second row is ever
    // addressed.
    tGetData(p, IRect(x, y, x + 1, y + 1), px.data(), 0, f);
    return px;
}

// The pixel at (x, y) of level 0 in format (through getPixels).
std::vector<uint8_t> pixelOf(DataPyramid& p, int x, int y, const PixelFormat& f)
{
    std::vector<uint8_t> px(size_t(f.pixelSize));
    // Reads through level 0 of the pyramid, again as a single row with stride 0.
    p.levels()[0].getPixels(IRect(x, y, x + 1, y + 1), px.data(), 0, f);
    return px;
}

// Runs the processing on exactly one pixel. outBytes is the size of a pixel in the output format,
// which may differ from the size of the input pixel.
std::vector<uint8_t> processed(const Vorla::CMM::cProcessing& proc, const std::vector<uint8_t>& in, int outBytes)
{
    std::vector<uint8_t> out(static_cast<size_t>(outBytes));
    proc.process(in.data(), out.data(), 1);
    return out;
}

} // namespace

// Every written pixel is the processing's output for the buffer's pixel,
// whatever the sample type; pixels outside the clipped rectangle stay.
TEST(PlaneSetData, WritesExactlyTheProcessedPixels)
{
    // The mask has one bit per channel id: 0x1C holds channels 2, 3 and 4, and 0x201C adds channel
    // 13. It has to agree with the format code, since the same pixels are written and read back in
    // that format.
    struct Case {
        CMMFormat code;
        uint32_t mask;
        ChannelType type;
    };
    for (const Case& c :
         {Case{FormatCode::RGBA8, 0x201Cu, ChannelType_UInt8}, Case{FormatCode::RGB16, 0x1Cu, ChannelType_UInt16},
          Case{FormatCode::RGBF, 0x1Cu, ChannelType_Float}}) {
        const auto swap = makeSwapProcessing(c.code, c.code);
        const PixelFormat f = fromCMMFormat(c.code);
        PixelPlane p(c.mask, c.type, ISize(150, 100), cProfile::ptr_t());
        // Starts five columns left of the plane, so the write is clipped there and plane column 0
        // must take buffer column 5.
        const IRect r(-5, 30, 140, 95);
        // Five spare bytes per row show up any code that assumes packed rows. For RGBA8 the stride
        // is 145 * 4 + 5 = 585.
        const unsigned stride = unsigned(r.width() * f.pixelSize + 5);
        std::mt19937 rng(7);
        std::vector<uint8_t> buf(size_t(stride) * size_t(r.height()));
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x) {
                // The odd stride leaves some rows unaligned for 16-bit and float samples, so the
                // samples are copied in as bytes.
                const std::vector<uint8_t> s = randomSamples(c.type, size_t(f.count), rng);
                std::memcpy(&buf[size_t(y) * stride + size_t(x * f.pixelSize)], s.data(), s.size());
            }
        p.setData(r, buf.data(), stride, *swap.processing);
        // Every row is checked but only every third column, which still gives 5000 pixels per
        // format.
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 150; x += 3) {
                // No lower bound on x is needed, because the rectangle already begins left of the
                // plane.
                const bool inside = x < 140 && y >= 30 && y < 95;
                // A pixel that was never written is expected to read as zero in all its channels.
                std::vector<uint8_t> expect(size_t(f.pixelSize), 0);
                if (inside) {
                    // The offset is taken from the unclipped rectangle. For RGBA8, plane pixel (0,
                    // 30) is buffer row 0, column 5, byte 20.
                    const uint8_t* in = &buf[size_t(y - r.y0) * stride + size_t((x - r.x0) * f.pixelSize)];
                    expect = processed(*swap.processing, bytesAt(in, f.pixelSize), f.pixelSize);
                }
                ASSERT_EQ(pixelOf(p, x, y, f), expect) << c.code << " at " << x << "," << y;
            }
    }
}

// convertTiles with a processing passed in: every level-0 pixel of the
// destination rectangle is the processed plane pixel, whichever path
// (uniform tile, whole rows, row by row) produced it; nothing else changes.
TEST(DataPyramid, ConvertTilesEqualsProcessingEachPixel)
{
    // planeType has to fit the input format and pyramidType the output format. src may reach
    // outside the plane; pos is where the unclipped corner of src lands in level 0.
    struct Case {
        ChannelType planeType, pyramidType;
        CMMFormat in, out;
        IRect src;
        IPoint pos;
    };
    // The first case keeps the tiles of both sides aligned. The second shifts by (27, 16) and is
    // cut at the right and bottom. The third shifts by (10, 64) and is clipped on the source side
    // as well, so its target is (10, 104, 260, 200).
    const Case cases[] = {
        {ChannelType_UInt8, ChannelType_UInt8, FormatCode::RGB8, FormatCode::RGB8, IRect(0, 0, 300, 200), IPoint(0, 0)},
        {ChannelType_UInt8, ChannelType_UInt8, FormatCode::RGB8, FormatCode::RGB8, IRect(10, 5, 290, 190),
         IPoint(37, 21)},
        {ChannelType_UInt16, ChannelType_UInt8, FormatCode::RGB16, FormatCode::RGB8, IRect(-30, 40, 250, 230),
         IPoint(-20, 104)},
    };
    for (const Case& c : cases) {
        PixelPlane plane(0x1Cu, c.planeType, ISize(300, 200), cProfile::ptr_t());
        randomise(plane, 8);
        plane.fill(IRect(64, 64, 128, 128), nullptr, PixelFormat(0x1Cu, c.planeType)); // one uniform tile
        DataPyramid p(0x1Cu, c.pyramidType, ISize(300, 200), cProfile::ptr_t());
        // Announces what is pending from construction, so that the region checked at the end of
        // the loop body comes from the conversion.
        p.emitUpdated();
        const auto swap = makeSwapProcessing(c.in, c.out);
        p.convertTiles(plane, *swap.processing, c.src, c.pos);

        const PixelFormat fin = fromCMMFormat(c.in), fout = fromCMMFormat(c.out);
        // Clipping happens twice: first to the plane in source coordinates, then, after the shift,
        // to level 0. Doing only the second would expect pixels from source positions that do not
        // exist.
        const IRect s = c.src.intersected(plane.size.rect());
        // The shift comes from the unclipped corner of src, so clipping the left or top edge must
        // not move the image.
        const int dx = c.pos.x - c.src.x0, dy = c.pos.y - c.src.y0;
        const IRect d = s.translated(dx, dy).intersected(IRect(0, 0, 300, 200));
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x) {
                std::vector<uint8_t> expect(size_t(fout.pixelSize), 0);
                // Undoes the shift to find the source. In the third case pyramid pixel (10, 104)
                // comes from plane pixel (0, 40).
                if (x >= d.x0 && x < d.x1 && y >= d.y0 && y < d.y1)
                    expect = processed(*swap.processing, pixelOf(plane, x - dx, y - dy, fin), fout.pixelSize);
                ASSERT_EQ(pixelOf(p, x, y, fout), expect) << "pos " << c.pos.x << " at " << x << "," << y;
            }
        // The region may be larger than the converted rectangle, because it can be aligned
        // outward, so only containment is required.
        EXPECT_TRUE(p.updateRegion().bounds().contains(d));
    }
    // The aligned copy turned the uniform source tile into a pool tile.
    PixelPlane plane(0x1Cu, ChannelType_UInt8, ISize(300, 200), cProfile::ptr_t());
    // The three values differ, so a tile filled from the wrong channel would not match the
    // reference.
    const uint8_t grey[3] = {10, 20, 30};
    plane.fill(IRect(64, 64, 128, 128), grey, PixelFormat(0x1Cu, ChannelType_UInt8));
    DataPyramid p(0x1Cu, ChannelType_UInt8, ISize(300, 200), cProfile::ptr_t());
    const auto swap = makeSwapProcessing(FormatCode::RGB8, FormatCode::RGB8);
    p.convertTiles(plane, *swap.processing, plane.size.rect(), IPoint());
    // A separate channel filled with the same value gives the tile to compare with. Equal tiles
    // here mean shared storage rather than equal contents alone.
    DataChannel reference(ISize(64, 64), ChannelType_UInt8);
    reference.fillRect(reference.size.rect(), &grey[2]);
    // A width of 300 needs five tiles of 64, so the tile at column 1, row 1 has index 1 * 5 + 1 =
    // 6.
    EXPECT_EQ(p.levels()[0].slot(2)->tileAt(6), reference.tileAt(0));
}

// Sharing needs the full rectangle at offset zero, the same mask and the same profile. In that
// case copyChannels sends Updated itself and leaves no pending region; otherwise it sends nothing
// and leaves the region for the caller to announce.
TEST(DataPyramid, CopyChannelsOfAWholeMatchingPlaneSharesAndAnnounces)
{
    const cProfile::ptr_t profile = newProfile();
    DataPyramid p(0x1Cu, ChannelType_UInt8, ISize(100, 100), profile);
    p.emitUpdated();
    PixelPlane plane(0x1Cu, ChannelType_UInt8, ISize(100, 100), profile);
    randomise(plane, 9);
    // The recorder's connections hold a plain pointer to it until the pyramid is destroyed, so it
    // must stay alive for as long as the pyramid can emit. It is attached after the first
    // emitUpdated so as not to record that one.
    Recorder rec(p);
    p.copyChannels(plane, 0x1Cu, IRect(0, 0, 100, 100), IPoint());
    EXPECT_EQ(rec.names(), "Updated");
    for (ChannelId id : {2, 3, 4})
        EXPECT_EQ(p.levels()[0].slot(id), plane.channel(id));
    EXPECT_TRUE(p.updateRegion().isEmpty());

    // Any condition missing: a copy through copyRect, announced by the caller.
    struct Case {
        const char* what;
        uint32_t mask;
        IPoint pos;
        cProfile::ptr_t profile;
    };
    // Each case breaks one condition and keeps the others. Mask 0x0C covers only channels 2 and 3,
    // which is why the loop below leaves out channel 4.
    for (const Case& c : {Case{"moved", 0x1Cu, IPoint(1, 0), profile}, Case{"mask", 0x0Cu, IPoint(), profile},
                          Case{"profile", 0x1Cu, IPoint(), newProfile()}}) {
        PixelPlane other(0x1Cu, ChannelType_UInt8, ISize(100, 100), c.profile);
        randomise(other, 10);
        // Drops the events of earlier steps, including the emitUpdated that ends each round.
        rec.events.clear();
        p.copyChannels(other, c.mask, IRect(0, 0, 100, 100), c.pos);
        EXPECT_EQ(rec.names(), "") << c.what;
        EXPECT_FALSE(p.updateRegion().isEmpty()) << c.what;
        for (ChannelId id : {2, 3}) {
            EXPECT_NE(p.levels()[0].slot(id), other.channel(id)) << c.what;
            // In the moved case the source sample at x = 50 must appear at x = 51.
            EXPECT_EQ(sampleAt(*p.levels()[0].slot(id), 50 + c.pos.x, 40), sampleAt(*other.channel(id), 50, 40));
        }
        // Lets the next case start without a pending region; otherwise its check for a non-empty
        // region would pass on leftovers.
        p.emitUpdated();
    }
}

// The requested mask 0x203C names channels 2, 3, 4, 5 and 13. The plane lacks 5 and the pyramid
// lacks 5 and 13, so only 2, 3 and 4 are copied. With the offset of -10, pyramid pixel (89, 89) is
// the last one written, and the ten columns and rows beyond it must stay zero.
TEST(DataPyramid, CopyChannelsClipsToLevelZeroAndSkipsChannelsEitherSideLacks)
{
    DataPyramid p(0x1Cu, ChannelType_UInt8, ISize(100, 100), cProfile::ptr_t());
    PixelPlane plane(0x201Cu, ChannelType_UInt8, ISize(100, 100), cProfile::ptr_t());
    randomise(plane, 11);
    p.copyChannels(plane, 0x203Cu, IRect(0, 0, 100, 100), IPoint(-10, -10));
    // The query covers ids 1 to 17, so a channel added by the copy would show up here.
    EXPECT_EQ(p.channelMask(0x3FFFE), 0x1Cu);
    for (ChannelId id : {2, 3, 4}) {
        const DataChannel& c = *p.levels()[0].slot(id);
        EXPECT_EQ(sampleAt(c, 0, 0), sampleAt(*plane.channel(id), 10, 10));
        EXPECT_EQ(sampleAt(c, 89, 89), sampleAt(*plane.channel(id), 99, 99));
        EXPECT_TRUE(c.isUniform(IRect(90, 0, 100, 100), nullptr));
        EXPECT_TRUE(c.isUniform(IRect(0, 90, 100, 100), nullptr));
        EXPECT_EQ(sampleAt(c, 95, 95)[0], 0);
    }
    EXPECT_EQ(p.updateRegion().bounds(), IRect(0, 0, 100, 100)); // (0, 0, 90, 90) aligned outward
}

// The sample types differ, so the channels cannot be shared and the values are converted from 16
// to 8 bits. The target is (20, 5, 100, 75), and the checked points are its first pixel, its last
// pixel and a tile corner. Pyramid pixel (99, 74) comes from plane pixel (89, 79).
TEST(DataPyramid, ConvertFromSameModelAndProfileCopiesEveryChannel)
{
    const cProfile::ptr_t profile = newProfile();
    DataPyramid p(0x201Cu, ChannelType_UInt8, ISize(120, 90), profile);
    p.emitUpdated();
    PixelPlane plane(0x201Cu, ChannelType_UInt16, ISize(120, 90), profile);
    randomise(plane, 12);
    Recorder rec(p);
    p.convertFrom(plane, IRect(10, 10, 90, 80), IPoint(20, 5));
    EXPECT_EQ(rec.names(), "");
    for (ChannelId id : {2, 3, 4, 13})
        for (auto [x, y] : {std::pair<int, int>(20, 5), {99, 74}, {64, 64}})
            EXPECT_EQ(sampleAt(*p.levels()[0].slot(id), x, y),
                      sampleAs(*plane.channel(id), x - 10, y + 5, ChannelType_UInt8))
                << id;
    // Columns 0 to 19 lie left of the target, so the extra channel must be untouched there too.
    EXPECT_TRUE(p.levels()[0].slot(13)->isUniform(IRect(0, 0, 20, 90), nullptr));
}

TEST(PyramidLevel, GetPixelsReadsLevelsOpaqueAlphaAndKeepsOutsideBytes)
{
    DataPyramid p(0x1Cu, ChannelType_UInt8, ISize(300, 200), cProfile::ptr_t());
    for (ChannelId id : {2, 3, 4})
        writeRandom(p.channelForWrite(id), uint32_t(id));
    // Reduced from level 0 independently of the pyramid, so it can reveal a level 2 that was not
    // brought up to date. Three levels are needed to reach index 2.
    const std::vector<DataChannel> red = directLevels(*p.levels()[0].slot(2), 3, true);

    const float one = 1.0f;
    const std::vector<std::vector<uint8_t>> opaque
        = {{255}, {0xFF, 0xFF}, bytesAt(reinterpret_cast<const uint8_t*>(&one), 4)};
    const ChannelType types[] = {ChannelType_UInt8, ChannelType_UInt16, ChannelType_Float};
    for (int t = 0; t < 3; ++t) {
        // Covers the kinds of channel a format can ask for: 4, 3 and 2 exist, 13 is absent and
        // must read as opaque, and 0 and 17 must leave the caller's bytes alone.
        const ChannelId ids[] = {4, 3, 2, 13, 0, 17};
        const PixelFormat f(ids, 6, types[t]);
        const int es = elementSizeOf(types[t]);
        // Level 2 (75 x 50) through a rectangle reaching left and above.
        DataPyramid::Level& l2 = p.levels()[2];
        const IRect r(-6, -2, 40, 30);
        const int stride = r.width() * f.pixelSize + 3;
        // The filler 0xEE marks bytes that getPixels must not write.
        std::vector<uint8_t> buf(size_t(stride) * size_t(r.height()), 0xEE);
        l2.getPixels(r, buf.data(), stride, f);
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x) {
                const uint8_t* px = &buf[size_t((y - r.y0) * stride + (x - r.x0) * f.pixelSize)];
                // Only the left and top can be outside, as 40 and 30 are within the level's 75 x
                // 50.
                const bool inside = x >= 0 && y >= 0;
                for (int i = 0; i < 6; ++i) {
                    std::vector<uint8_t> expect(size_t(es), 0xEE);
                    if (inside && i == 2)
                        expect = sampleAs(red[2], x, y, types[t]);
                    else if (inside && i == 3)
                        expect = opaque[size_t(t)];
                    else if (inside && i < 2)
                        expect = sampleAs(*l2.slot(ids[i]), x, y, types[t]);
                    ASSERT_EQ(bytesAt(px + f.offsets[i], es), expect) << t << " " << i << " at " << x << "," << y;
                }
            }
    }
}

// Looks up each index in the palette passed in, never in the pyramid's own. The two tables differ
// in their top byte for every index, so a colour from the wrong one cannot match by chance.
TEST(PyramidLevel, GetPaletteColorsUsesTheCallersPalette)
{
    uint32_t own[256], shown[256];
    for (int i = 0; i < 256; ++i) {
        own[i] = 0xFF000000u | uint32_t(i);
        shown[i] = 0x80000000u | uint32_t(i * 0x010203);
    }
    DataPyramid p(DataPalette::ptr_t(new DataPalette(own, 256)), ISize(130, 70), cProfile::ptr_t());
    DataChannel* index = p.channelForWrite(ChannelId_Index);
    writeRandom(index, 13);
    const uint8_t three = 3;
    // Makes the first tile uniform while the others stay random, so both kinds of tile are read.
    // Index 3 must give 0x80030609.
    index->fillRect(IRect(0, 0, 64, 64), &three);
    const DataPalette converted(shown, 256);
    const IRect r(0, 0, 130, 70);
    const int stride = 130 * 4 + 8;
    std::vector<uint8_t> buf(size_t(stride) * 70, 0xEE);
    p.levels()[0].getPaletteColors(r, reinterpret_cast<uint32_t*>(buf.data()), stride, &converted);
    for (int y = 0; y < 70; ++y) {
        for (int x = 0; x < 130; ++x) {
            uint32_t v;
            std::memcpy(&v, &buf[size_t(y * stride + x * 4)], 4);
            const uint8_t idx = sampleAt(*index, x, y)[0];
            ASSERT_EQ(v, shown[idx]) << x << "," << y;
            if (x < 64 && y < 64) {
                ASSERT_EQ(v, shown[3]);
            }
        }
        // The first padding byte of each row, at offset 520 of 528, must survive.
        EXPECT_EQ(buf[size_t(y * stride + 130 * 4)], 0xEE);
    }
}

// A plane built from a level holds the level's own channel objects. They must already be reduced
// from level 0 at that point, which the comparison with directLevels shows.
TEST(PixelPlane, PlanesFromLevelsShareUpToDateChannels)
{
    const cProfile::ptr_t profile = newProfile();
    DataPyramid p(0x1Cu, ChannelType_UInt16, ISize(300, 200), profile);
    for (ChannelId id : {2, 3, 4}) {
        std::mt19937 rng(static_cast<uint32_t>(id));
        DataChannel* c = p.channelForWrite(id);
        const std::vector<uint8_t> s = randomSamples(ChannelType_UInt16, 300 * 200, rng);
        // The stride is in bytes: 300 samples of two bytes.
        setData(*c, c->size.rect(), s.data(), 600);
    }
    DataPyramid::Level& l1 = p.levels()[1];
    const PixelPlane plane(l1);
    EXPECT_EQ(plane.planeSize(), ISize(150, 100));
    EXPECT_EQ(plane.channelMask(), 0x1Cu);
    EXPECT_EQ(plane.channelType(0), ChannelType_UInt16);
    EXPECT_EQ(plane.profile(), profile);
    for (ChannelId id : {2, 3, 4}) {
        EXPECT_EQ(plane.channel(id), l1.slot(id));
        EXPECT_EQ(samplesOf<uint16_t>(*plane.channel(id)),
                  samplesOf<uint16_t>(directLevels(*p.levels()[0].slot(id), 2, true)[1]));
    }

    // A plane made from a whole pyramid takes its level 0, and a later assignment replaces the
    // channels. Assigning a pyramid without levels must leave no channels, a zero size and no
    // profile.
    PixelPlane whole(p);
    EXPECT_EQ(whole.channel(3), p.levels()[0].slot(3));
    whole = l1;
    EXPECT_EQ(whole.channel(3), l1.slot(3));
    DataPyramid none;
    whole = none;
    EXPECT_EQ(whole.channelMask(), 0u);
    EXPECT_EQ(whole.planeSize(), ISize(0, 0));
    EXPECT_FALSE(whole.profile());
}

TEST(PixelPlane, CopyChannelsAndConvertFromALevel)
{
    DataPyramid p(0x201Cu, ChannelType_UInt8, ISize(200, 130), cProfile::ptr_t());
    for (ChannelId id : {2, 3, 4, 13})
        writeRandom(p.channelForWrite(id), uint32_t(id) + 20);
    DataPyramid::Level& l0 = p.levels()[0];

    // The whole matching level is shared.
    PixelPlane plane(0x201Cu, ChannelType_UInt8, ISize(200, 130), cProfile::ptr_t());
    plane.copyChannels(l0, 0x201Cu, l0.size.rect(), IPoint());
    EXPECT_EQ(plane.channel(13), l0.slot(13));

    // Part of a level: copied, sample types converted, from an up-to-date
    // coarser level.
    PixelPlane part(0x201Cu, ChannelType_UInt16, ISize(100, 65), cProfile::ptr_t());
    DataPyramid::Level& l1 = p.levels()[1];
    // The shift is (-15, -7), so plane pixel (0, 3) comes from level pixel (15, 10). The target
    // begins at x = -5 and is clipped there.
    part.convertFrom(l1, IRect(10, 10, 100, 65), IPoint(-5, 3));
    const std::vector<DataChannel> levels = directLevels(*l0.slot(2), 2, true);
    const DataChannel& red1 = levels[1];
    EXPECT_NE(part.channel(2), l1.slot(2));
    for (auto [x, y] : {std::pair<int, int>(0, 3), {84, 57}, {40, 60}}) {
        EXPECT_EQ(sampleAt(*part.channel(2), x, y), sampleAs(red1, x + 15, y + 7, ChannelType_UInt16));
        EXPECT_EQ(sampleAt(*part.channel(13), x, y), sampleAs(*l1.slot(13), x + 15, y + 7, ChannelType_UInt16));
    }
    // Rows 0 to 2 lie above the target and must stay uniform.
    EXPECT_TRUE(part.channel(2)->isUniform(IRect(0, 0, 100, 3), nullptr));
}

// The first conversion changes the sample type, so it has to copy. Its target is (0, 7, 150, 97)
// after clipping, and its last pixel (149, 96) comes from (164, 99).
TEST(PixelPlane, ConvertFromEqualColoursAndProfileIsAPlainCopy)
{
    const cProfile::ptr_t profile = newProfile();
    PixelPlane src(0x201Cu, ChannelType_UInt16, ISize(200, 120), profile);
    randomise(src, 14);
    PixelPlane dst(0x201Cu, ChannelType_UInt8, ISize(150, 100), profile);
    dst.convertFrom(src, IRect(10, 10, 200, 100), IPoint(-5, 7));
    for (ChannelId id : {2, 3, 4, 13})
        for (auto [x, y] : {std::pair<int, int>(0, 7), {149, 96}, {64, 64}})
            EXPECT_EQ(sampleAt(*dst.channel(id), x, y), sampleAs(*src.channel(id), x + 15, y + 3, ChannelType_UInt8));
    EXPECT_TRUE(dst.channel(4)->isUniform(IRect(0, 0, 150, 7), nullptr));

    // Same size, type and profile with no shift, so the channel object itself is shared.
    PixelPlane same(0x201Cu, ChannelType_UInt16, ISize(200, 120), profile);
    same.convertFrom(src, src.size.rect(), IPoint());
    EXPECT_EQ(same.channel(3), src.channel(3));
}
