// Colour-converting copies between planes and into pyramids, through real
// transforms between two RGB profiles.

#include "PlaneSamples.h"
#include "cmm/ColorMath.h"
#include "cmm/Profile.h"
#include "cmm/ToneCurve.h"
#include "datastorage/ColorProcessingFactory.h"
#include "datastorage/DataPyramid.h"
#include "datastorage/FormatCodes.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/PlaneTransfer.h"
#include "datastorage/ChannelTransfer.h"
#include "datastorage/TileConversion.h"

#include <gtest/gtest.h>

using namespace Vorla::DataStorage;
using namespace PlaneSamples;
using Vorla::IPoint;
using Vorla::IRect;
using Vorla::ISize;
using Vorla::CMM::cProcessing;
using Vorla::CMM::cProfile;

namespace {

// An RGB profile with the sRGB primaries and a pure gamma.
cProfile::ptr_t gammaRGB(float gamma)
{
    // 6504 K is the colour temperature of D65, the white of sRGB. With primaries and white in line
    // with sRGB, the tone curve is what sets this profile apart, so converting from sRGB really
    // changes values.
    Vorla::CMM::sCIExyY white;
    Vorla::CMM::WhitePointFromTemp(6504, white);
    const Vorla::CMM::sCIExyYTriple primaries{{0.64f, 0.33f, 1.0f}, {0.30f, 0.60f, 1.0f}, {0.15f, 0.06f, 1.0f}};
    const float g[1] = {gamma};
    const Vorla::CMM::sToneCurve c = Vorla::CMM::BuildParametricCurve(1024, 1, g);
    const Vorla::CMM::sToneCurve curves[3] = {c, c, c};
    return cProfile::createRGB(&white, &primaries, curves);
}

// Reads one pixel as packed bytes in format f, which decides the channels, their order and their
// type. The stride may be 0 since there is no second row to step to.
std::vector<uint8_t> planePixel(const PixelPlane& p, int x, int y, const PixelFormat& f)
{
    std::vector<uint8_t> px(size_t(f.pixelSize));
    tGetData(p, IRect(x, y, x + 1, y + 1), px.data(), 0, f);
    return px;
}

// The same for a pyramid, read from level 0, whose coordinates are those of the source plane in
// these tests.
std::vector<uint8_t> levelPixel(DataPyramid& p, int x, int y, const PixelFormat& f)
{
    std::vector<uint8_t> px(size_t(f.pixelSize));
    p.levels()[0].getPixels(IRect(x, y, x + 1, y + 1), px.data(), 0, f);
    return px;
}

// An 8-bit R, G, B, A plane of random samples whose tile (1, 1) is one
// colour, in profile.
PixelPlane sourcePlane(const cProfile::ptr_t& profile)
{
    // 200 × 150 makes 4 × 3 tiles of 64, with cut-off tiles at the right and bottom. The fill must
    // come after randomise, and its format has no alpha: tile (1, 1) is uniform in R, G and B but
    // stays random in alpha.
    PixelPlane p(0x201Cu, ChannelType_UInt8, ISize(200, 150), profile);
    randomise(p, 31);
    const uint8_t colour[3] = {200, 90, 30};
    p.fill(IRect(64, 64, 128, 128), colour, PixelFormat(0x1Cu, ChannelType_UInt8));
    return p;
}

// The processing a transfer should use, with its own input and output formats; these keep their
// defaults when there is no processing.
struct Expectation {
    cProcessing::ptr_t processing;
    PixelFormat in, out;
};

Expectation expectationFor(const PixelPlane& src, const PixelFormat& target, const cProfile::ptr_t& targetProfile)
{
    Expectation e;
    // Only the colour channels go through a processing; the tests check alpha separately, as a
    // plain copy.
    e.processing = createProcessing(src.pixelFormat(ChannelMask_Color), src.profile(), target, targetProfile);
    if (e.processing) {
        e.in = fromCMMFormat(e.processing->inputFormat());
        e.out = fromCMMFormat(e.processing->outputFormat());
    }
    return e;
}

// Converts a single pixel, so the expected bytes do not depend on tiles, uniform shortcuts or
// threads. The input must be packed as e.in.
std::vector<uint8_t> processed(const Expectation& e, const std::vector<uint8_t>& in)
{
    std::vector<uint8_t> out(static_cast<size_t>(e.out.pixelSize));
    e.processing->process(in.data(), out.data(), 1);
    return out;
}

} // namespace

// The plane's copy spreads its rows of destination tiles over the pool (three
// here; in the offset copy each source tile row feeds two of them), so this
// also runs under TSan.
TEST(ColourTransfer, PlaneConvertFromBetweenTwoRgbProfiles)
{
    const cProfile::ptr_t srgb = cProfile::createSRGB(), gamma = gammaRGB(1.8f);
    ASSERT_TRUE(srgb && gamma);
    const PixelPlane src = sourcePlane(srgb);
    // The second position shifts the copy off the tile grid and clips it at the left and bottom:
    // destination (0, 13) takes source (7, 0), and rows 0 to 12 receive nothing.
    for (IPoint pos : {IPoint(0, 0), IPoint(-7, 13)}) {
        PixelPlane dst(0x201Cu, ChannelType_UInt16, ISize(200, 150), gamma);
        dst.convertFrom(src, src.size.rect(), pos);
        const Expectation e = expectationFor(src, dst.pixelFormat(ChannelMask_Color), gamma);
        ASSERT_TRUE(e.processing);
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x) {
                const int sx = x - pos.x, sy = y - pos.y;
                const bool inside = sx >= 0 && sy >= 0 && sx < 200 && sy < 150;
                // Outside the copied part the new plane is still zero; 6 bytes are three 16-bit
                // samples.
                const std::vector<uint8_t> want
                    = inside ? processed(e, planePixel(src, sx, sy, e.in)) : std::vector<uint8_t>(size_t(6), 0);
                ASSERT_EQ(planePixel(dst, x, y, e.out), want) << pos.x << " at " << x << "," << y;
                // Alpha is copied, only its sample type converted.
                const std::vector<uint8_t> alpha
                    = inside ? sampleAs(*src.channel(13), sx, sy, ChannelType_UInt16) : std::vector<uint8_t>(2, 0);
                ASSERT_EQ(sampleAt(*dst.channel(13), x, y), alpha);
            }
        // Without an offset, the uniform source tile covers exactly one destination tile, index 1
        // × 4 + 1 = 5 with four tiles to a row. It must be stored as uniform, and share its tile
        // with any other channel filled with that value, which the reference shows.
        if (pos == IPoint(0, 0))
            for (ChannelId id : {2, 3, 4}) {
                uint16_t v = 0;
                ASSERT_TRUE(dst.channel(id)->isTileUniform(1 * 4 + 1));
                dst.channel(id)->tileUniformValue(5, &v);
                DataChannel reference(ISize(64, 64), ChannelType_UInt16);
                reference.fillRect(IRect(0, 0, 64, 64), &v);
                EXPECT_EQ(dst.channel(id)->tileAt(5), reference.tileAt(0)) << id;
            }
    }
}

TEST(ColourTransfer, PyramidConvertFromBetweenTwoRgbProfilesAndWithOneProfile)
{
    const cProfile::ptr_t srgb = cProfile::createSRGB(), gamma = gammaRGB(1.8f);
    const PixelPlane src = sourcePlane(srgb);
    DataPyramid p(0x201Cu, ChannelType_UInt8, ISize(200, 150), gamma);
    // Comes before the conversion, so that the update region read at the end belongs to the
    // conversion alone.
    p.emitUpdated();
    // The position equals the corner of the rectangle, so pixels keep their coordinates. All four
    // edges lie off the tile grid.
    p.convertFrom(src, IRect(10, 5, 190, 140), IPoint(10, 5));
    const Expectation e = expectationFor(src, p.levels()[0].pixelFormat(ChannelMask_Color), gamma);
    ASSERT_TRUE(e.processing);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) {
            const bool inside = x >= 10 && y >= 5 && x < 190 && y < 140;
            ASSERT_EQ(levelPixel(p, x, y, e.out),
                      inside ? processed(e, planePixel(src, x, y, e.in)) : std::vector<uint8_t>(3, 0))
                << x << "," << y;
            ASSERT_EQ(sampleAt(*p.levels()[0].slot(13), x, y),
                      inside ? sampleAt(*src.channel(13), x, y) : std::vector<uint8_t>(1, 0));
        }
    // 190 is aligned up to 192, while 140 would go past the height and is cut to 150.
    EXPECT_EQ(p.updateRegion().bounds(), IRect(0, 0, 192, 150)); // (10, 5, 190, 140) aligned outward

    // Against a pyramid of the plane's own profile object nothing is
    // converted: the whole plane is handed over.
    DataPyramid same(0x201Cu, ChannelType_UInt8, ISize(200, 150), srgb);
    same.convertFrom(src, src.size.rect(), IPoint());
    // Compares the channel objects themselves: the pyramid holds the plane's channel, not a copy
    // with equal samples.
    EXPECT_EQ(same.levels()[0].slot(3), src.channel(3));
}

// A plane wider than one piece of tiles (pieces of eight tiles of one tile
// row go over the pool): rectangles off the tile grid on both sides land
// exactly as one worker puts them.
TEST(ColourTransfer, ConvertTilesOverThePoolMatchesOneWorker)
{
    const cProfile::ptr_t srgb = cProfile::createSRGB(), gamma = gammaRGB(1.8f);
    ASSERT_TRUE(srgb && gamma);
    // 1300 samples span 21 tiles, so a full row splits into pieces of 8, 8 and 5.
    PixelPlane src(0x1Cu, ChannelType_UInt8, ISize(1300, 200), srgb);
    randomise(src, 5);
    const cProcessing::ptr_t p = Transfer::transferProcessing(src.pixelFormat(ChannelMask_Color), srgb,
                                                              PixelFormat(0x1Cu, ChannelType_UInt16), gamma);
    ASSERT_TRUE(p);
    // refs owns the channels while channels holds the plain pointers handed to convertTiles, so
    // refs has to live until the last call below.
    DataChannel::ptr_t refs[PixelFormat::MaxEntries];
    const DataChannel* channels[PixelFormat::MaxEntries] = {};
    Transfer::inputChannels(*p, [&](ChannelId id) { return src.channelRef(id); }, refs, channels);
    struct Case {
        IRect srcRect;
        IPoint pos;
    };
    // One case on the grid; one shifted by (66, 6), so that source and destination seams fall
    // apart; and a strip two rows high that moves from row 70 to row 130.
    for (const Case& c : {Case{IRect(0, 0, 1300, 200), IPoint(0, 0)}, Case{IRect(5, 3, 1290, 190), IPoint(71, 9)},
                          Case{IRect(600, 70, 1201, 72), IPoint(3, 130)}}) {
        SCOPED_TRACE(c.pos.x);
        PixelPlane one(0x1Cu, ChannelType_UInt16, ISize(1400, 220), gamma);
        PixelPlane pool(0x1Cu, ChannelType_UInt16, ISize(1400, 220), gamma);
        // The last argument is the number of workers: 1 gives the reference result, and 0 in the
        // second call leaves the work to the pool.
        Transfer::convertTiles(*p, channels, c.srcRect, c.pos,
                               [&](const IRect&, ChannelId id) { return one.channelForWrite(id); }, 1);
        Transfer::convertTiles(*p, channels, c.srcRect, c.pos,
                               [&](const IRect&, ChannelId id) { return pool.channelForWrite(id); }, 0);
        for (ChannelId id : {2, 3, 4}) {
            // The whole planes are compared, not just the destination rectangle, so a stray write
            // by either run shows up.
            std::vector<uint16_t> a(1400 * 220), b(1400 * 220);
            getData(*one.channel(id), IRect(0, 0, 1400, 220), a.data(), 1400 * 2);
            getData(*pool.channel(id), IRect(0, 0, 1400, 220), b.data(), 1400 * 2);
            ASSERT_EQ(a, b) << "channel " << id;
            // Something was written, and only inside the destination rectangle.
            const IRect dst = c.srcRect.translated(c.pos.x - c.srcRect.x0, c.pos.y - c.srcRect.y0);
            // Equal planes could both be empty, so samples other than zero are counted. A random
            // source sample may itself convert to 0, which is why more than half of the rectangle
            // is asked for, not all of it.
            size_t outside = 0, inside = 0;
            for (int y = 0; y < 220; ++y)
                for (int x = 0; x < 1400; ++x)
                    (dst.contains(IRect(x, y, x + 1, y + 1)) ? inside : outside) += b[size_t(y) * 1400 + size_t(x)] != 0;
            EXPECT_EQ(outside, 0u);
            EXPECT_GT(inside, size_t(dst.width()) * size_t(dst.height()) / 2);
        }
    }
}
