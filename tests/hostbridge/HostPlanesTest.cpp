// Host plane load and store against a fake host record whose advanceState
// serves an in-memory document, and the row conversions against a plain
// reference.

#include "datastorage/ChannelTransfer.h"
#include "hostbridge/HostCalls.h"
#include "datastorage/CpuFeatures.h"
#include "hostbridge/HostPlanes.h"
#include "hostbridge/FakeHostDocument.h"
#include "support/LogCapture.h"

#include <QtGlobal>

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using namespace Vorla;
using namespace Vorla::DataStorage;

namespace {

// Two groups of tests share this file. The first moves planes between a DataChannel and FakeHost
// with loadPlane and putChannel; the fake logs the requested rectangles and counts calls, and can
// fail at a chosen one. Stored samples are compared only after host.commit(). The second group
// checks the row conversions those transfers depend on against plain formulas, once with vector
// code allowed and once with scalar code alone. Channel contents are compared as rows packed
// without padding, the layout this helper produces.
std::vector<uint8_t> channelBytes(const DataChannel& ch)
{
    std::vector<uint8_t> bytes(size_t(ch.size.width) * size_t(ch.size.height) * size_t(ch.elementSize));
    getData(ch, ch.size.rect(), bytes.data(), unsigned(ch.size.width * ch.elementSize));
    return bytes;
}

// The captured texts, each followed by a line end.
std::string joined(const TestSupport::LogCapture& log)
{
    std::string text;
    for (const QString& t : log.texts())
        text += t.toStdString() + "\n";
    return text;
}

// Takes top, left, bottom, right, whereas IRect is written left, top, right, bottom.
bool sameRect(const VRect& r, int top, int left, int bottom, int right)
{
    return r.top == top && r.left == left && r.bottom == bottom && r.right == right;
}

} // namespace

TEST(HostPlanes, LoadsTilesInOrderAndClips)
{
    FakeHost host(1, 130, 70, 1);
    fillPattern(host, 255);
    EXPECT_TRUE(hostImageRect() == IRect(0, 0, 130, 70));
    // The size is a placeholder: a successful load gives the channel the size of the loaded area.
    DataChannel ch(ISize(1, 1), ChannelType_UInt8);
    ASSERT_TRUE(loadPlane(&ch, 1, hostImageRect()));
    // 130 x 70 in tiles of 64 makes 3 columns and 2 rows, the last column 2 wide and the last row
    // 6 high. They are requested row by row.
    ASSERT_EQ(host.inRects.size(), 6u);
    const int expected[6][4] = {{0, 0, 64, 64},   {0, 64, 64, 128},   {0, 128, 64, 130},
                                {64, 0, 70, 64}, {64, 64, 70, 128}, {64, 128, 70, 130}};
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(sameRect(host.inRects[size_t(i)], expected[i][0], expected[i][1], expected[i][2], expected[i][3]))
            << i;
    EXPECT_TRUE(ch.size == ISize(130, 70));
    EXPECT_EQ(channelBytes(ch), host.planes[0]);

    // Clipped on both sides.
    host.inRects.clear();
    // The negative corner is cut to 0, 0, which leaves 20 x 30.
    ASSERT_TRUE(loadPlane(&ch, 1, IRect(-10, -5, 20, 30)));
    EXPECT_TRUE(ch.size == ISize(20, 30));
    EXPECT_TRUE(sameRect(host.inRects[0], 0, 0, 30, 20));
    // Cut at the far side: 130 - 100 = 30 columns and 70 - 50 = 20 rows, so the last sample is at
    // 129, 69.
    ASSERT_TRUE(loadPlane(&ch, 1, IRect(100, 50, 500, 500)));
    EXPECT_TRUE(ch.size == ISize(30, 20));
    std::vector<uint8_t> got = channelBytes(ch);
    EXPECT_EQ(got[0], *host.at(0, 100, 50));
    EXPECT_EQ(got.back(), *host.at(0, 129, 69));

    // Empty or wholly outside: false, no host call, channel unchanged.
    const int calls = host.calls;
    EXPECT_FALSE(loadPlane(&ch, 1, IRect(5, 5, 5, 40)));
    EXPECT_FALSE(loadPlane(&ch, 1, IRect(200, 0, 300, 10)));
    // This rectangle ends before the image starts, so nothing is left after clipping.
    EXPECT_FALSE(loadPlane(&ch, 1, IRect(-50, -50, -1, -1)));
    EXPECT_EQ(host.calls, calls);
    EXPECT_TRUE(ch.size == ISize(30, 20));
}

TEST(HostPlanes, FailingHostLeavesTheChannel)
{
    FakeHost host(3, 130, 70, 3);
    fillPattern(host, 255);
    DataChannel ch(ISize(10, 10), ChannelType_UInt8);
    const uint8_t seven = 7;
    ch.fillRect(ch.size.rect(), &seven);
    // Two of the six tiles have been served when the third call fails. The channel must still hold
    // its old size and its sevens, so a load may not touch it before all tiles are in.
    host.failAt = 3;
    EXPECT_FALSE(loadPlane(&ch, 3, hostImageRect()));
    EXPECT_EQ(host.calls, 3);
    EXPECT_TRUE(ch.size == ISize(10, 10));
    EXPECT_EQ(channelBytes(ch), std::vector<uint8_t>(100, 7));
    DataChannel whole(ISize(130, 70), ChannelType_UInt8);
    // The counter is cumulative, so it is reset for the store to be stopped at its own second
    // call.
    host.calls = 0;
    host.failAt = 2;
    EXPECT_FALSE(putChannel(&whole, 3, hostImageRect()));
    EXPECT_EQ(host.calls, 2);
}

TEST(HostPlanes, AbsentPlanesNeedNoHost)
{
    // Three colour planes and no transparency, so neither channel 13 nor channel 14 has a plane to
    // read or write.
    FakeHost host(11, 100, 80, 3);
    for (ChannelType type : {ChannelType_UInt8, ChannelType_UInt16, ChannelType_Float}) {
        DataChannel alpha(ISize(1, 1), type);
        ASSERT_TRUE(loadPlane(&alpha, 13, hostImageRect()));
        EXPECT_TRUE(alpha.size == ISize(100, 80));
        // The missing channel 13 is filled with the type's full value: 255, 65535 or 1.0. Each
        // tile is uniform, so the fill needs no storage per sample.
        for (int n = 0; n < alpha.tileCount(); ++n)
            EXPECT_TRUE(alpha.isTileUniform(n)) << "one pool tile, tile " << n;
        std::vector<uint8_t> full(size_t(alpha.elementSize));
        alpha.tileUniformValue(0, full.data());
        if (type == ChannelType_UInt8) {
            EXPECT_EQ(full[0], 255);
        } else if (type == ChannelType_UInt16) {
            EXPECT_EQ(full[0] | (full[1] << 8), 65535);
        } else {
            float f;
            std::memcpy(&f, full.data(), 4);
            EXPECT_EQ(f, 1.0f);
        }
        // Storing to a plane the host lacks counts as success, with nothing sent.
        EXPECT_TRUE(putChannel(&alpha, 13, hostImageRect()));
        DataChannel mask(ISize(1, 1), type);
        EXPECT_TRUE(loadPlane(&mask, 14, hostImageRect()));
        EXPECT_TRUE(putChannel(&mask, 14, hostImageRect()));
    }
    EXPECT_EQ(host.calls, 0);
}

TEST(HostPlanes, StoreBackLeavesEveryHostSample)
{
    struct Case {
        int16_t mode;
        int planes;
        // 16-bit host samples run up to 32768 and not 65535, so the pattern stays within that
        // range.
        uint32_t max;
        ChannelType type;
    } cases[] = {
        {1, 1, 255, ChannelType_UInt8},        {3, 3, 255, ChannelType_UInt8},
        {4, 4, 255, ChannelType_UInt8},        {9, 3, 255, ChannelType_UInt8},
        {10, 1, 32768, ChannelType_UInt16},    {11, 3, 32768, ChannelType_UInt16},
        {12, 3, 32768, ChannelType_UInt16},    {13, 4, 32768, ChannelType_UInt16},
        {16, 3, 1000, ChannelType_Float},      {17, 1, 1000, ChannelType_Float},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        FakeHost host(c.mode, 150, 90, c.planes);
        fillPattern(host, c.max);
        if (c.type == ChannelType_Float) { // host floats outside [0, 1] travel unchanged
            const float odd[2] = {1.5f, -0.25f};
            // Eight bytes set two neighbouring samples, at 3, 3 and 4, 3.
            std::memcpy(host.at(0, 3, 3), odd, 8);
        }
        const auto original = host.planes;
        PixelFormat format = hostPixelFormat(false);
        ASSERT_EQ(format.pixelSize, c.planes * elementSizeOf(c.type));
        std::vector<DataChannel> channels;
        const uint32_t mask = format.channelMask();
        // Bit n of the mask stands for channel n: a mask of 28 selects channels 2, 3 and 4.
        for (int id = 1; id < 32; ++id) {
            if (!(mask & (1u << id)))
                continue;
            channels.emplace_back(ISize(1, 1), c.type);
            ASSERT_TRUE(loadPlane(&channels.back(), id, hostImageRect()));
        }
        // Wipes the host's samples after loading, so any the store misses keep 0xEE and fail the
        // comparison.
        for (auto& plane : host.planes)
            std::fill(plane.begin(), plane.end(), 0xEE);
        // Walks the channels in the ascending order of ids in which the first loop added them; the
        // two loops must agree.
        size_t i = 0;
        for (int id = 1; id < 32; ++id) {
            if (!(mask & (1u << id)))
                continue;
            ASSERT_TRUE(putChannel(&channels[i++], id, hostImageRect()));
        }
        host.commit();
        EXPECT_TRUE(host.planes == original);
        EXPECT_EQ(host.outRects.size(), size_t(c.planes) * 6) << "3 x 2 tiles per plane";
    }
}

TEST(HostPlanes, InkAndBigDocuments)
{
    {
        // Ink is stored inverted by the host, so loading turns 0 into 65535 and 32768 into 0, and
        // storing turns them back.
        FakeHost host(13, 70, 70, 4);
        const uint16_t fullInk = 0;
        std::memcpy(host.at(0, 0, 0), &fullInk, 2);
        const uint16_t noInk = 32768;
        std::memcpy(host.at(0, 1, 0), &noInk, 2);
        DataChannel cyan(ISize(1, 1), ChannelType_UInt16);
        ASSERT_TRUE(loadPlane(&cyan, 5, hostImageRect()));
        std::vector<uint8_t> bytes = channelBytes(cyan);
        EXPECT_EQ(bytes[0] | (bytes[1] << 8), 65535) << "host 0 is full ink";
        EXPECT_EQ(bytes[2] | (bytes[3] << 8), 0);
        ASSERT_TRUE(putChannel(&cyan, 5, hostImageRect()));
        host.commit();
        uint16_t back;
        std::memcpy(&back, host.at(0, 0, 0), 2);
        EXPECT_EQ(back, 0);
        std::memcpy(&back, host.at(0, 1, 0), 2);
        EXPECT_EQ(back, 32768);
    }
    // 30001 is just over the ordinary limit, and 40000 also exceeds 32767, the largest signed
    // 16-bit coordinate.
    for (int side : {30001, 40000}) {
        SCOPED_TRACE(side);
        FakeHost host(1, side, 66, 1, true);
        fillPattern(host, 255);
        const auto original = host.planes[0];
        EXPECT_TRUE(hostImageRect() == IRect(0, 0, side, 66));
        DataChannel ch(ISize(1, 1), ChannelType_UInt8);
        ASSERT_TRUE(loadPlane(&ch, 1, hostImageRect()));
        EXPECT_EQ(channelBytes(ch), original);
        // The last tile starts at the last multiple of 64 below the side: 29952 for 30001 and
        // 39936 for 40000. Its rows are 64 and 65.
        EXPECT_TRUE(sameRect(host.inRects.back(), 64, (side - 1) / 64 * 64, 66, side));
        std::fill(host.planes[0].begin(), host.planes[0].end(), 0);
        ASSERT_TRUE(putChannel(&ch, 1, hostImageRect()));
        host.commit();
        EXPECT_EQ(host.planes[0], original);
        EXPECT_EQ(host.record.inRect.right, 0) << "the rectangles the store does not use are zero";
        EXPECT_EQ(host.big.inRect32.right, 0);
    }
}

TEST(HostPlanes, FormatsAndPlaneNumbers)
{
    // The masks name the channels of each mode: 2 is channel 1, 28 is 2 to 4, 480 is 5 to 8 and
    // 3584 is 9 to 11. The types -1, -2 and -3 are 8-bit, 16-bit and float.
    struct Case {
        int16_t mode;
        uint32_t mask;
        ChannelType type;
    } cases[] = {{1, 2, -1},   {3, 28, -1},   {4, 480, -1},  {9, 3584, -1}, {10, 2, -2},
                 {11, 28, -2}, {12, 3584, -2}, {13, 480, -2}, {16, 28, -3},  {17, 2, -3}};
    for (const Case& c : cases) {
        FakeHost host(c.mode, 8, 8, 1);
        PixelFormat f = hostPixelFormat(false);
        EXPECT_EQ(f.channelMask(), c.mask) << c.mode;
        EXPECT_EQ(f.entries[0].type, c.type) << c.mode;
        // Channel 13, bit 0x2000, joins the format when the caller asks for it or when the record
        // reports a transparency mask.
        EXPECT_EQ(hostPixelFormat(true).channelMask(), c.mask | 0x2000u) << c.mode;
        host.record.inTransparencyMask = 1;
        EXPECT_EQ(hostPixelFormat(false).channelMask(), c.mask | 0x2000u) << c.mode;
    }
    FakeHost host(4, 8, 8, 5);
    const int planes[][2] = {{5, 0}, {6, 1}, {7, 2}, {8, 3}, {13, 4}};
    for (auto& p : planes)
        EXPECT_EQ(hostPlaneIndex(p[0], true), p[1]);
    // Channel 14 follows the four colour planes, and moves from 4 to 5 when a transparency plane
    // lies between them.
    EXPECT_EQ(hostPlaneIndex(14, true), 4);
    host.record.inTransparencyMask = 1;
    EXPECT_EQ(hostPlaneIndex(14, true), 5);
    EXPECT_EQ(hostPlaneIndex(14, false), 4) << "writing looks at outTransparencyMask";
    // The death checks run the call in a process of its own, so the test continues after them.
    EXPECT_DEATH(hostPlaneIndex(12, true), "Unsupported channel: 12 for host plane");
    EXPECT_DEATH(hostPlaneIndex(15, false), "Unsupported channel: 15 for host plane");

    TestSupport::LogCapture log;
    // A mode without a known format gives a pixel size of 0 and a log line. Load and store then
    // refuse before calling the host.
    host.record.imageMode = 2;
    EXPECT_EQ(hostPixelFormat(false).pixelSize, 0);
    EXPECT_NE(joined(log).find("Unknown host bit depth: -1\n"), std::string::npos) << joined(log);
    DataChannel ch(ISize(4, 4), ChannelType_UInt8);
    EXPECT_FALSE(loadPlane(&ch, 1, IRect(0, 0, 8, 8)));
    EXPECT_NE(joined(log).find("Unknown host channel type: -1 bits\n"), std::string::npos) << joined(log);
    EXPECT_FALSE(putChannel(&ch, 1, IRect(0, 0, 8, 8)));
    EXPECT_EQ(host.calls, 0);
}

// ----- row conversions against a plain reference -----

namespace {

template <class T>
std::vector<T> allValues(uint32_t max)
{
    std::vector<T> v;
    // The counter is wider than T: a 16-bit one would wrap after 65535 and the loop would never
    // end.
    for (uint32_t x = 0; x <= max; ++x)
        v.push_back(T(x));
    return v;
}

// NaN is tested first, because min and max in this order would pass it through.
double clampUnit(double x) { return std::isnan(x) ? 0.0 : std::min(std::max(x, 0.0), 1.0); }

// A float to integer conversion: rounded to nearest, saturated, NaN 0; where
// the single-precision product lies within a hair of a halfway point either
// neighbour is right.
void expectRounded(double got, float x, double scale)
{
    const double v = clampUnit(x) * scale;
    const double ref = std::floor(v + 0.5);
    // For x = 0.5 and scale 255 the product is 127.5, so the reference is 128 and 127 is accepted
    // as well.
    if (std::fabs(v - std::floor(v) - 0.5) < 0.01)
        EXPECT_NEAR(got, ref, 1.0) << x;
    else
        EXPECT_EQ(got, ref) << x;
}

} // namespace

// Run with the vector converters and again with the scalar rules alone.
class HostRows : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { Vorla::forceScalarPathsForTesting(GetParam()); }
    // The switch applies to the whole process, so it is put back for the tests that follow.
    void TearDown() override { Vorla::forceScalarPathsForTesting(false); }
};
INSTANTIATE_TEST_SUITE_P(Paths, HostRows, ::testing::Values(false, true));

TEST_P(HostRows, ConversionsAgreeWithTheReference)
{
    // Integer sources, every value (the rows are long enough for the vector part).
    const std::vector<uint8_t> all8 = allValues<uint8_t>(255);
    const std::vector<uint16_t> all16 = allValues<uint16_t>(65535);
    // load picks the direction: host to program, or program to host. The buffer has four bytes per
    // sample, enough for the widest target, a float. A failed ASSERT leaves only this lambda, so
    // the remaining checks still run.
    auto check8 = [&](ChannelType to, bool load, auto reference) {
        std::vector<uint8_t> out(all8.size() * 4);
        ASSERT_TRUE(load ? convertHostRows(out.data(), all8.data(), to, -1, int(all8.size()))
                         : convertProgramRows(out.data(), all8.data(), to, -1, int(all8.size())));
        for (size_t i = 0; i < all8.size(); ++i) {
            double got = to == -1 ? out[i] : to == -2 ? reinterpret_cast<uint16_t*>(out.data())[i]
                                                        : reinterpret_cast<float*>(out.data())[i];
            // Integer results must match exactly; floats may differ by 1e-6.
            ASSERT_NEAR(got, reference(double(all8[i])), to == -3 ? 1e-6 : 0) << "8-bit " << i << " to " << to;
        }
    };
    // 257 maps 255 exactly onto 65535.
    check8(-2, true, [](double x) { return x * 257; });
    check8(-3, true, [](double x) { return x / 255; });
    check8(-1, false, [](double x) { return x; });
    // Adding 127 before dividing rounds to nearest: 128 becomes 4194431 / 255, cut to 16448, and
    // 255 becomes 32768.
    check8(-2, false, [](double x) { return std::floor((x * 32768 + 127) / 255); });
    check8(-3, false, [](double x) { return x / 255; });
    auto check16 = [&](ChannelType to, bool load, auto reference) {
        std::vector<uint8_t> out(all16.size() * 4);
        ASSERT_TRUE(load ? convertHostRows(out.data(), all16.data(), to, -2, int(all16.size()))
                         : convertProgramRows(out.data(), all16.data(), to, -2, int(all16.size())));
        for (size_t i = 0; i < all16.size(); ++i) {
            double got = to == -1 ? out[i] : to == -2 ? reinterpret_cast<uint16_t*>(out.data())[i]
                                                        : reinterpret_cast<float*>(out.data())[i];
            ASSERT_NEAR(got, reference(double(all16[i])), to == -3 ? 1e-6 : 0) << "16-bit " << i << " to " << to;
        }
    };
    // All 65536 inputs are tried although the host's scale ends at 32768, so larger ones must act
    // as 32768. The result is cut, not rounded: 16384 gives 127.5 and then 127.
    check16(-1, true, [](double x) { return std::floor(std::min(x, 32768.0) * 255 / 32768); });
    check16(-2, true, [](double x) { return std::floor(std::min(x, 32768.0) * 65535 / 32768); });
    check16(-3, true, [](double x) { return std::min(x, 32768.0) / 32768; });
    check16(-1, false, [](double x) { return std::floor((x + 127) / 257); });
    // Rounding here undoes the cut made on loading: host 16384 loads as 32767, and (32767 * 32768
    // + 32767) / 65535 cuts back to 16384.
    check16(-2, false, [](double x) { return std::floor((x * 32768 + 32767) / 65535); });
    check16(-3, false, [](double x) { return x / 65535; });

    // Float sources: saturating, NaN giving 0 (values off the halfway points).
    std::vector<float> floats;
    // Runs from about -0.30 to 1.30, so both ends of the unit range are crossed.
    for (int i = -300; i <= 1300; ++i)
        floats.push_back(float(i) / 997.0f);
    floats.push_back(std::nanf(""));
    floats.push_back(1.5f);
    floats.push_back(-0.25f);
    const int n = int(floats.size());
    std::vector<uint8_t> to8(static_cast<size_t>(n));
    std::vector<uint16_t> to16(static_cast<size_t>(n));
    ASSERT_TRUE(convertHostRows(to8.data(), floats.data(), -1, -3, n));
    for (int i = 0; i < n; ++i)
        expectRounded(to8[size_t(i)], floats[size_t(i)], 255);
    ASSERT_TRUE(convertHostRows(to16.data(), floats.data(), -2, -3, n));
    for (int i = 0; i < n; ++i)
        expectRounded(to16[size_t(i)], floats[size_t(i)], 65535);
    ASSERT_TRUE(convertProgramRows(to8.data(), floats.data(), -1, -3, n));
    for (int i = 0; i < n; ++i)
        expectRounded(to8[size_t(i)], floats[size_t(i)], 255);
    // Storing scales to the host's 32768, whereas loading the same floats above scaled to 65535.
    ASSERT_TRUE(convertProgramRows(to16.data(), floats.data(), -2, -3, n));
    for (int i = 0; i < n; ++i)
        expectRounded(to16[size_t(i)], floats[size_t(i)], 32768);

    // The named values.
    uint16_t host16[2] = {32768, 40000};
    uint16_t p16[2];
    uint8_t p8[2];
    float pf[2];
    convertHostRows(p16, host16, -2, -2, 2);
    convertHostRows(p8, host16, -1, -2, 2);
    convertHostRows(pf, host16, -3, -2, 2);
    EXPECT_EQ(p16[0], 65535);
    EXPECT_EQ(p16[1], 65535);
    EXPECT_EQ(p8[0], 255);
    EXPECT_EQ(p8[1], 255);
    EXPECT_EQ(pf[0], 1.0f);
    EXPECT_EQ(pf[1], 1.0f);
    const float odd[3] = {1.5f, -0.25f, std::nanf("")};
    uint16_t h16[3];
    convertProgramRows(h16, odd, -2, -3, 3);
    EXPECT_EQ(h16[0], 32768);
    EXPECT_EQ(h16[1], 0);
    EXPECT_EQ(h16[2], 0);
    float copy[3];
    // No clamping happens when the types agree. The third value is left unchecked, as NaN never
    // equals itself.
    convertHostRows(copy, odd, -3, -3, 3);
    EXPECT_EQ(copy[0], 1.5f) << "float to float copies";
    EXPECT_EQ(copy[1], -0.25f);

    // -4 and 3 are no channel types, and the functions report that by returning false.
    EXPECT_FALSE(convertHostRows(p8, host16, -4, -2, 1));
    EXPECT_FALSE(convertProgramRows(p8, host16, 3, -2, 1));
    EXPECT_FALSE(invertHostSamples(p8, -4, 1));
}

TEST_P(HostRows, EveryHostValueSurvivesALoadAndAStore)
{
    // 0 to 32768 inclusive, which is 32769 values.
    std::vector<uint16_t> host = allValues<uint16_t>(32768);
    const int n = int(host.size());
    for (bool ink : {false, true}) {
        std::vector<uint16_t> program(host.size()), back(host.size());
        ASSERT_TRUE(convertHostRows(program.data(), host.data(), -2, -2, n));
        if (ink)
            invertHostSamples(program.data(), -2, n);
        // The store inverts after converting, on the host's scale. Host 0 loads as 0, is inverted
        // to 65535, converts to 32768 and is inverted back to 0.
        ASSERT_TRUE(convertProgramRows(back.data(), program.data(), -2, -2, n));
        if (ink)
            invertProgramSamples(back.data(), -2, n);
        EXPECT_EQ(back, host) << (ink ? "through the CMYK inversion" : "plain");
    }
    std::vector<uint8_t> host8 = allValues<uint8_t>(255), program8(256), back8(256);
    convertHostRows(program8.data(), host8.data(), -1, -1, 256);
    // At 8 bits both inversions act on the same scale and cancel out, so they can follow each
    // other directly.
    invertHostSamples(program8.data(), -1, 256);
    invertProgramSamples(program8.data(), -1, 256);
    convertProgramRows(back8.data(), program8.data(), -1, -1, 256);
    EXPECT_EQ(back8, host8);
}
