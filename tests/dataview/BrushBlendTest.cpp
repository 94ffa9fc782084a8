// The denoise and history brushes' blends on planes: which alpha counts as
// partly transparent, the coverage-weighted blend of the colour channels
// and the alpha-weighted blend of two layers, against the blend formulas.

#include "dataview/BrushBlend.h"

#include "datastorage/ChannelId.h"
#include "datastorage/ChannelTransfer.h"
#include "datastorage/PixelFormat.h"
#include "datastorage/PixelPlane.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace Vorla;
using namespace Vorla::DataStorage;

namespace {

// The tests fill planes and a 16-bit coverage channel from per-pixel functions, run a blend over a
// rectangle, then read samples back and compare them with the formula worked out in doubles.
// Samples pass through write and read in the channel type's own scale, so expected values must use
// that scale too, with fullOf giving its top. Each blend test starts working as a copy of backup,
// so whatever a blend must leave alone is checked against backup. The random colours come from
// fixed seeds, so a failure repeats with the same pixels.
constexpr uint32_t RGBA = (1u << ChannelId_Red) | (1u << ChannelId_Green) | (1u << ChannelId_Blue) |
                          (1u << ChannelId_Alpha);
const ChannelId Colours[3] = {ChannelId_Red, ChannelId_Green, ChannelId_Blue};

// Any type other than the two integer ones gets 1.0, double included.
double fullOf(ChannelType type)
{
    return type == ChannelType_UInt8 ? 255.0 : type == ChannelType_UInt16 ? 65535.0 : 1.0;
}

// Writes f(x, y) (in the type's own scale) into a channel.
void write(DataChannel& c, const std::function<double(int, int)>& f)
{
    const IRect r = c.size.rect();
    const size_t n = size_t(r.width()) * size_t(r.height());
    // The rows are packed without padding, which is why a sample's index is y * width + x and the
    // stride given to setData is width times the element size.
    std::vector<uint8_t> bytes(n * size_t(c.elementSize));
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x) {
            const size_t i = size_t(y * r.width() + x);
            const double v = f(x, y);
            // The integer casts drop the fraction: an alpha of 255 * 5 / 10 = 127.5 is stored as
            // 127. Tests therefore take their inputs back from the channel with read instead of
            // calling f again. f must stay within the type's range, since converting an
            // out-of-range double to an integer type is undefined.
            if (c.type == ChannelType_UInt8)
                bytes[i] = uint8_t(v);
            else if (c.type == ChannelType_UInt16)
                reinterpret_cast<uint16_t*>(bytes.data())[i] = uint16_t(v);
            else if (c.type == ChannelType_Float)
                reinterpret_cast<float*>(bytes.data())[i] = float(v);
            else
                reinterpret_cast<double*>(bytes.data())[i] = v;
        }
    setData(c, r, bytes.data(), unsigned(r.width() * c.elementSize));
}

double read(const DataChannel& c, int x, int y)
{
    // Eight bytes hold the widest sample, a double, and the alignment is what the casts below
    // need.
    alignas(8) uint8_t v[8];
    getData(c, IRect(x, y, x + 1, y + 1), v, unsigned(c.elementSize));
    if (c.type == ChannelType_UInt8)
        return v[0];
    if (c.type == ChannelType_UInt16)
        return *reinterpret_cast<uint16_t*>(v);
    if (c.type == ChannelType_Float)
        return *reinterpret_cast<float*>(v);
    return *reinterpret_cast<double*>(v);
}

DataChannel::ptr_t channelOf(ChannelType type, ISize size, const std::function<double(int, int)>& f)
{
    DataChannel::ptr_t c(new DataChannel(size, type));
    write(*c, f);
    return c;
}

// A 128 x 96 RGBA plane of the type with seeded random colours and the
// given alpha.
PixelPlane layer(ChannelType type, unsigned seed, const std::function<double(int, int)>& alpha)
{
    PixelPlane p(RGBA, type, ISize{128, 96}, CMM::cProfile::ptr_t());
    std::mt19937 rng(seed);
    const double full = fullOf(type);
    for (ChannelId id : Colours) {
        std::vector<double> v(128 * 96);
        // The modulus is full + 1 so that the top value can occur too, and float colours run from
        // 0 to 1 in steps of 0.001. A double plane would get only 0 and 1 here, because its full
        // is 1.
        for (double& e : v)
            e = type == ChannelType_Float ? double(rng() % 1001) / 1000.0 : double(rng() % (unsigned(full) + 1));
        write(*p.channelForWrite(id), [&](int x, int y) { return v[size_t(y * 128 + x)]; });
    }
    write(*p.channelForWrite(ChannelId_Alpha), alpha);
    return p;
}

// Coverage over the 128 x 96 image: columns of 0, full and steps between.
DataChannel::ptr_t coverageRamp()
{
    // The first two bands guarantee pixels for the exact checks at no and at full coverage. From
    // column 32 on the value changes with both x and y and wraps at 65536: (32, 0) gives 16544,
    // while (127, 95) gives 78104 - 65536 = 12568.
    return channelOf(ChannelType_UInt16, ISize{128, 96}, [](int x, int y) {
        if (x < 16)
            return 0.0;
        if (x < 32)
            return 65535.0;
        return double((x * 517 + y * 131) % 65536);
    });
}

} // namespace

TEST(BrushBlend, PartialAlpha)
{
    const ISize s{70, 70};
    struct Case {
        std::string name;
        DataChannel::ptr_t alpha;
        bool partial;
    };
    // A missing alpha channel counts as opaque. 65280 is 255 * 256, so its high byte alone would
    // look opaque, yet it must count as partial. The single hole sits in the last pixel of the 70
    // x 70 channel, where a scan that ends early would miss it. A double channel is reported as
    // partial even when filled with 1.0.
    const std::vector<Case> cases = {
        {"none", nullptr, false},
        {"8-bit opaque", channelOf(ChannelType_UInt8, s, [](int, int) { return 255.0; }), false},
        {"8-bit 254", channelOf(ChannelType_UInt8, s, [](int, int) { return 254.0; }), true},
        {"16-bit opaque", channelOf(ChannelType_UInt16, s, [](int, int) { return 65535.0; }), false},
        {"16-bit 65280", channelOf(ChannelType_UInt16, s, [](int, int) { return 65280.0; }), true},
        {"float opaque", channelOf(ChannelType_Float, s, [](int, int) { return 1.0; }), false},
        {"float half", channelOf(ChannelType_Float, s, [](int, int) { return 0.5; }), true},
        {"8-bit one hole", channelOf(ChannelType_UInt8, s, [](int x, int y) { return x == 69 && y == 69 ? 0 : 255; }),
         true},
        {"double opaque", channelOf(ChannelType_Double, s, [](int, int) { return 1.0; }), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BrushBlend::isPartialAlpha(c.alpha.get()), c.partial) << c.name;
}

// working = backup (1 - w) + source w, w = strength x coverage / 65535, in
// the 16-bit precision a 16-bit coverage brings: integers exact at coverage
// 0 and at full coverage with strength 1, within one unit elsewhere; only r
// and only the colour channels change.
TEST(BrushBlend, ColoursFollowTheCoverageTimesTheStrength)
{
    for (ChannelType type : {ChannelType_UInt8, ChannelType_UInt16, ChannelType_Float}) {
        for (float strength : {1.0f, 0.37f}) {
            SCOPED_TRACE(std::to_string(type) + " strength " + std::to_string(strength));
            // The alphas are there to be ignored: backup's is 0 or 1 in the type's scale and
            // source's is 0 throughout. A blend that weighted the colours by alpha would miss the
            // plain formula below.
            const PixelPlane backup = layer(type, 1, [](int x, int) { return x % 3 == 0 ? 0.0 : 1.0; });
            const PixelPlane source = layer(type, 2, [](int, int) { return 0.0; });
            PixelPlane working = backup;
            const DataChannel::ptr_t coverage = coverageRamp();
            // The rectangle ends at row 64 of 96, so the rows below it show whether the blend
            // writes outside.
            const IRect r(0, 0, 128, 64);
            ASSERT_TRUE(BrushBlend::blendColours(working, backup, BrushBlend::planeSource(source), *coverage, r,
                                                 strength));
            for (ChannelId id : Colours)
                for (int y = 0; y < 96; y += 3)
                    for (int x = 0; x < 128; ++x) {
                        const double b = read(*backup.channel(id), x, y);
                        const double s = read(*source.channel(id), x, y);
                        const double got = read(*working.channel(id), x, y);
                        if (y >= 64) {
                            ASSERT_EQ(got, b);
                            continue;
                        }
                        const double c = read(*coverage, x, y);
                        if (type == ChannelType_Float) {
                            // Float samples blend at the coverage's 16 bits.
                            const double w = strength * c / 65535.0;
                            ASSERT_NEAR(got, b * (1 - w) + s * w, 2.0 / 65535) << x << "," << y;
                        } else if (c == 0) {
                            // No coverage gives backup exactly at either strength. Full coverage
                            // gives source exactly only at strength 1, since at 0.37 a backup of
                            // 100 and a source of 200 still mix to 137.
                            ASSERT_EQ(got, b) << x << "," << y;
                        } else if (c == 65535 && strength == 1.0f) {
                            ASSERT_EQ(got, s) << x << "," << y;
                        } else {
                            const double w = strength * c / 65535.0;
                            ASSERT_NEAR(got, b * (1 - w) + s * w, 1.0) << x << "," << y;
                        }
                    }
            // Row 7 lies inside r, where the colours do get blended, so an alpha written along
            // with them would show here.
            for (int x = 0; x < 128; x += 5)
                ASSERT_EQ(read(*working.channel(ChannelId_Alpha), x, 7), read(*backup.channel(ChannelId_Alpha), x, 7));
        }
    }
}

// The layered blend: mask 0 -> colour 1, full weight ->
// colour 2, alpha 2 zero -> colour 1, alpha 1 zero -> colour 2, else
// (c1 a1 (1 - w) + c2 a2 w) / (a1 (1 - w) + a2 w) at 16 bits; then alpha =
// a1 (1 - w) + a2 w.
TEST(BrushBlend, LayersAreWeightedByTheirAlphas)
{
    for (ChannelType type : {ChannelType_UInt8, ChannelType_UInt16}) {
        SCOPED_TRACE(type);
        const double full = fullOf(type);
        // Alphas of 0 or from half to full: the colours, premultiplied at
        // their own depth, then come back within a few units.
        const PixelPlane backup =
            layer(type, 5, [&](int x, int y) { return (x + y) % 5 == 0 ? 0.0 : full * (5 + (x * 7 + y) % 6) / 10; });
        const PixelPlane source =
            layer(type, 6, [&](int x, int y) { return (x * 3 + y) % 7 == 0 ? 0.0 : full * (5 + (x + y * 5) % 6) / 10; });
        PixelPlane working = backup;
        const DataChannel::ptr_t coverage = coverageRamp();
        const float strength = 0.8f;
        const IRect r(0, 0, 128, 96);
        ASSERT_TRUE(
            BrushBlend::blendLayers(working, backup, BrushBlend::planeSource(source), *coverage, r, strength));
        const double tolerance = type == ChannelType_UInt8 ? 3.0 : 4.0;
        // The strength is first rounded to 16 bits: 0.8 becomes 52428. At full coverage w is then
        // 0.8, and at a coverage of 16544 it is about 0.202.
        const double opacity16 = std::round(strength * 65535.0);
        for (int y = 0; y < 96; y += 2)
            for (int x = 0; x < 128; ++x) {
                const double m = read(*coverage, x, y);
                const double w = opacity16 * m / 65535.0 / 65535.0;
                const double a1 = read(*backup.channel(ChannelId_Alpha), x, y);
                const double a2 = read(*source.channel(ChannelId_Alpha), x, y);
                for (ChannelId id : Colours) {
                    const double c1 = read(*backup.channel(id), x, y);
                    const double c2 = read(*source.channel(id), x, y);
                    double want;
                    // This case must come first. With both alphas zero, or with no coverage over a
                    // zero a1, the quotient below would be 0 / 0, and colour 1 is the answer
                    // there.
                    if (m == 0 || a2 == 0)
                        want = c1;
                    else if (a1 == 0)
                        want = c2;
                    else
                        want = (c1 * a1 * (1 - w) + c2 * a2 * w) / (a1 * (1 - w) + a2 * w);
                    ASSERT_NEAR(read(*working.channel(id), x, y), want, tolerance) << x << "," << y << " id " << id;
                }
                // Alpha follows the plain blend even where the colour is taken whole from one
                // layer. Over a source alpha of 0 with w = 0.8, the colour stays colour 1 but an
                // alpha of 255 falls to 51.
                ASSERT_NEAR(read(*working.channel(ChannelId_Alpha), x, y), a1 * (1 - w) + a2 * w, 1.0)
                    << x << "," << y;
            }
    }
}

// Without an alpha channel on both sides the colours blend plainly.
TEST(BrushBlend, LayersWithoutAlphaBlendTheColours)
{
    const PixelPlane backup = layer(ChannelType_UInt8, 8, [](int, int) { return 255.0; });
    PixelPlane source = layer(ChannelType_UInt8, 9, [](int, int) { return 0.0; });
    PixelPlane plain(RGBA & ~(1u << ChannelId_Alpha), ChannelType_UInt8, ISize{128, 96}, CMM::cProfile::ptr_t());
    // Only the colours are copied over. Source's alpha is 0, and had it come along, the layered
    // blend would keep backup's colours and the comparison below would fail.
    plain.copyChannels(source, RGBA & ~(1u << ChannelId_Alpha), plain.planeSize().rect(), IPoint{0, 0});
    PixelPlane working = backup;
    const DataChannel::ptr_t full = channelOf(ChannelType_UInt16, ISize{128, 96}, [](int, int) { return 65535.0; });
    ASSERT_TRUE(BrushBlend::blendLayers(working, backup, BrushBlend::planeSource(plain), *full, IRect(0, 0, 128, 96),
                                        1.0f));
    for (ChannelId id : Colours)
        EXPECT_EQ(read(*working.channel(id), 40, 40), read(*plain.channel(id), 40, 40));
    // With no source alpha to mix in, backup's alpha has to stay as it was.
    EXPECT_EQ(read(*working.channel(ChannelId_Alpha), 40, 40), 255.0);
}

// A colour channel of a type the blends do not take (double): nothing is
// blended, and the caller hears of it.
TEST(BrushBlend, TypesWithoutABlendBlendNothing)
{
    TestSupport::LogCapture log;
    PixelFormat format;
    // Red can be blended and stands before the double channel. A blend that worked through the
    // channels and gave up at green would already have changed red.
    format.append(ChannelId_Red, ChannelType_UInt8);
    format.append(ChannelId_Green, ChannelType_Double);
    PixelPlane backup(format, ISize{80, 80}, CMM::cProfile::ptr_t());
    PixelPlane source(format, ISize{80, 80}, CMM::cProfile::ptr_t());
    write(*source.channelForWrite(ChannelId_Red), [](int, int) { return 200.0; });
    write(*source.channelForWrite(ChannelId_Green), [](int, int) { return 0.5; });
    PixelPlane working = backup;
    const DataChannel::ptr_t full = channelOf(ChannelType_UInt16, ISize{80, 80}, [](int, int) { return 65535.0; });
    EXPECT_FALSE(BrushBlend::blendColours(working, backup, BrushBlend::planeSource(source), *full,
                                          IRect(0, 0, 80, 80), 1.0f));
    EXPECT_FALSE(BrushBlend::blendLayers(working, backup, BrushBlend::planeSource(source), *full,
                                         IRect(0, 0, 80, 80), 1.0f));
    // Both calls wrote to the same working plane, so these reads cover the two of them. Backup was
    // never filled and is expected to read 0, while a blend at full weight would have left 200 in
    // red and 0.5 in green.
    EXPECT_EQ(read(*working.channel(ChannelId_Red), 10, 10), 0.0);
    EXPECT_EQ(read(*working.channel(ChannelId_Green), 10, 10), 0.0);
}
