// The denoise brush's bilateral smoothing: the weight tables, the two
// passes over 8-bit, 16-bit and float blocks against a plain reference,
// and the smoothing of a plane rectangle.

#include "dataview/BilateralSmooth.h"

#include "datastorage/ChannelId.h"
#include "datastorage/ChannelTransfer.h"
#include "datastorage/PixelFormat.h"
#include "datastorage/PixelPlane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace Vorla;
using namespace Vorla::DataStorage;

namespace {

// The filter as the formulas state it, in doubles.
int refLevel(double v, ChannelType type)
{
    if (type == ChannelType_UInt8)
        return int(v);
    if (type == ChannelType_UInt16)
        return int(v) / 257;
    if (std::isnan(v))
        return 0;
    return int(std::clamp(v * 255.0, -1048576.0, 1048576.0));
}

std::vector<double> reference(const std::vector<double>& in, int w, int h, ChannelType type)
{
    auto ws = [](int d) { return std::exp(-0.5 * (d / 5.0) * (d / 5.0)); };
    auto wr = [](int i) { return std::exp(-0.5 * (i / 10.0) * (i / 10.0)); };
    int cutoff = 256;
    for (int i = 0; i < 256; ++i)
        if (wr(i) <= 0.00001) {
            cutoff = i;
            break;
        }
    std::vector<int> level(in.size());
    for (size_t i = 0; i < in.size(); ++i)
        level[i] = refLevel(in[i], type);
    std::vector<double> hor(in.size()), out(in.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 0, n = 0;
            for (int k = std::max(x - 10, 0); k <= std::min(x + 10, w - 1); ++k) {
                const int d = std::abs(level[y * w + k] - level[y * w + x]);
                if (d >= cutoff)
                    continue;
                s += ws(k - x) * wr(d) * in[y * w + k];
                n += ws(k - x) * wr(d);
            }
            hor[y * w + x] = s / n;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 0, n = 0;
            for (int k = std::max(y - 10, 0); k <= std::min(y + 10, h - 1); ++k) {
                const int d = std::abs(level[k * w + x] - level[y * w + x]);
                if (d >= cutoff)
                    continue;
                s += ws(k - y) * wr(d) * hor[k * w + x];
                n += ws(k - y) * wr(d);
            }
            out[y * w + x] = s / n;
        }
    return out;
}

// Runs the filter over a block given as doubles in the type's range.
std::vector<double> runBlock(const std::vector<double>& in, int w, int h, ChannelType type)
{
    const BilateralParams params;
    std::vector<float> scratch(in.size());
    std::vector<int> levels(in.size());
    std::vector<double> out(in.size());
    auto run = [&](auto sample) {
        using T = decltype(sample);
        std::vector<T> a(in.size()), b(in.size());
        for (size_t i = 0; i < in.size(); ++i)
            a[i] = T(in[i]);
        EXPECT_TRUE(bilateralBlock(params, type, a.data(), b.data(), scratch.data(), levels.data(), w, h));
        for (size_t i = 0; i < in.size(); ++i)
            out[i] = double(b[i]);
    };
    if (type == ChannelType_UInt8)
        run(uint8_t());
    else if (type == ChannelType_UInt16)
        run(uint16_t());
    else
        run(float());
    return out;
}

struct BlockCase {
    std::string name;
    ChannelType type;
    int w, h;
    std::function<double(int, int)> f;
};

} // namespace

TEST(BilateralSmooth, WeightTables)
{
    const BilateralParams p;
    EXPECT_EQ(p.cutoff, 48);
    EXPECT_FLOAT_EQ(p.spatial[BilateralParams::Radius], 1.0f);
    EXPECT_NEAR(p.spatial[0], std::exp(-2.0), 1e-6);
    EXPECT_NEAR(p.spatial[20], std::exp(-2.0), 1e-6);
    EXPECT_FLOAT_EQ(p.range[0], 1.0f);
    EXPECT_GT(p.range[47], 0.00001f);
    EXPECT_LE(p.range[48], 0.00001f);
    // A range sigma whose weights never fall that low: no cut-off.
    EXPECT_EQ(BilateralParams(1000.0f, 5.0f).cutoff, 256);
}

TEST(BilateralSmooth, Levels)
{
    EXPECT_EQ(bilateralLevel(uint8_t(200)), 200);
    EXPECT_EQ(bilateralLevel(uint16_t(257 * 98 - 1)), 97);
    EXPECT_EQ(bilateralLevel(uint16_t(257 * 98)), 98);
    EXPECT_EQ(bilateralLevel(0.5f), 127);
    EXPECT_EQ(bilateralLevel(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(bilateralLevel(5.0f), 1275);
    EXPECT_EQ(bilateralLevel(std::numeric_limits<float>::infinity()), 1 << 20);
    EXPECT_EQ(bilateralLevel(-1.0e30f), -(1 << 20));
}

// Each block against the reference: integers within one unit (float sums
// may fall on the other side of a half), floats within 1e-4.
TEST(BilateralSmooth, BlocksMatchThePlainReference)
{
    std::mt19937 rng(7);
    std::vector<double> noise8(40 * 30), noise16(40 * 30), noiseF(40 * 30);
    for (double& v : noise8)
        v = 100 + int(rng() % 41) - 20;
    for (double& v : noise16)
        v = 30000 + int(rng() % 10001) - 5000;
    for (double& v : noiseF)
        v = 0.4 + (rng() % 1000) / 5000.0;
    const std::vector<BlockCase> cases = {
        {"flat 8-bit", ChannelType_UInt8, 30, 20, [](int, int) { return 77.0; }},
        {"noise 8-bit", ChannelType_UInt8, 40, 30, [&](int x, int y) { return noise8[y * 40 + x]; }},
        {"step 8-bit", ChannelType_UInt8, 32, 24, [](int x, int) { return x < 16 ? 50.0 : 150.0; }},
        {"noise 16-bit", ChannelType_UInt16, 40, 30, [&](int x, int y) { return noise16[y * 40 + x]; }},
        {"noise float", ChannelType_Float, 40, 30, [&](int x, int y) { return noiseF[y * 40 + x]; }},
        {"thin 8-bit", ChannelType_UInt8, 1, 25, [&](int, int y) { return noise8[y]; }},
        {"wide float", ChannelType_Float, 25, 1, [&](int x, int) { return noiseF[x]; }},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> in(size_t(c.w * c.h));
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                in[size_t(y * c.w + x)] = c.f(x, y);
        const std::vector<double> got = runBlock(in, c.w, c.h, c.type);
        const std::vector<double> want = reference(in, c.w, c.h, c.type);
        const double tolerance = c.type == ChannelType_Float ? 1e-4 : 1.0;
        int exact = 0;
        for (size_t i = 0; i < in.size(); ++i) {
            const double expected = c.type == ChannelType_Float ? want[i] : std::round(want[i]);
            ASSERT_NEAR(got[i], expected, tolerance) << "at " << i;
            exact += got[i] == expected;
        }
        if (c.type != ChannelType_Float) {
            EXPECT_GE(exact, int(in.size()) * 99 / 100);
        }
    }
}

TEST(BilateralSmooth, EdgesAndOutliersSurvive)
{
    // Flat stays flat; a step of 100 levels stays a step.
    EXPECT_EQ(runBlock(std::vector<double>(600, 77.0), 30, 20, ChannelType_UInt8), std::vector<double>(600, 77.0));
    std::vector<double> step(32 * 24);
    for (int i = 0; i < 32 * 24; ++i)
        step[size_t(i)] = i % 32 < 16 ? 50.0 : 150.0;
    EXPECT_EQ(runBlock(step, 32, 24, ChannelType_UInt8), step);

    // A pixel 48 or more levels away from all its neighbours keeps its
    // value, and they keep theirs; at 30 it is pulled in.
    for (const int diff : {48, 60, 30}) {
        SCOPED_TRACE(diff);
        std::vector<double> in(21 * 21, 100.0);
        in[10 * 21 + 10] = 100.0 + diff;
        const std::vector<double> out = runBlock(in, 21, 21, ChannelType_UInt8);
        if (diff >= 48) {
            EXPECT_EQ(out, in);
        } else {
            EXPECT_LT(out[10 * 21 + 10], 100.0 + diff);
        }
    }

    // 16-bit differences count in levels of 257: a pixel 48 levels above
    // its neighbours keeps its value; one unit lower it lies 47 levels
    // above (by 256 it would still be 48) and is pulled in.
    for (const double high : {25700.0 + 257 * 48, 25700.0 + 257 * 48 - 1}) {
        SCOPED_TRACE(high);
        std::vector<double> in(21 * 21, 25700.0);
        in[10 * 21 + 10] = high;
        const std::vector<double> out = runBlock(in, 21, 21, ChannelType_UInt16);
        EXPECT_EQ(out == in, high == 25700.0 + 257 * 48);
    }
}

// A NaN and a value far outside 0..1 in a float block: the run finishes,
// the far value keeps itself and is kept out of its neighbours, the NaN
// weighs as level 0, and the results match the reference's rules.
TEST(BilateralSmooth, FloatBlocksWithNaNAndFarValuesAreDefined)
{
    const int w = 40, h = 30;
    std::vector<double> in(size_t(w * h));
    std::mt19937 rng(3);
    for (double& v : in)
        v = 0.5 + (rng() % 100) / 2000.0;
    in[5 * w + 5] = std::numeric_limits<double>::quiet_NaN();
    in[20 * w + 30] = 5.0;
    in[25 * w + 10] = -1.0e30;
    const std::vector<double> got = runBlock(in, w, h, ChannelType_Float);
    const std::vector<double> want = reference(in, w, h, ChannelType_Float);
    for (size_t i = 0; i < got.size(); ++i) {
        if (std::isnan(want[i])) {
            EXPECT_TRUE(std::isnan(got[i])) << i;
            continue;
        }
        ASSERT_NEAR(got[i], want[i], 1e-4 * std::max(1.0, std::fabs(want[i]))) << i;
    }
    EXPECT_FLOAT_EQ(float(got[20 * w + 30]), 5.0f);
    EXPECT_FLOAT_EQ(float(got[25 * w + 10]), -1.0e30f);
    EXPECT_NEAR(got[20 * w + 31], 0.525, 0.03);
    // 0.5 and more is level 127 and more: the NaN (level 0) is outside every
    // neighbour's range, so only the NaN itself stays undefined.
    EXPECT_EQ(std::count_if(got.begin(), got.end(), [](double v) { return std::isnan(v); }), 1);
}

TEST(BilateralSmooth, OtherTypesAreRefused)
{
    const BilateralParams params;
    double in[4] = {1, 2, 3, 4}, out[4] = {};
    float scratch[4];
    int levels[4];
    EXPECT_FALSE(bilateralBlock(params, ChannelType_Double, in, out, scratch, levels, 2, 2));
    EXPECT_EQ(out[0], 0.0);
}

// denoiseRect reads the rectangle grown by 10 pixels, writes only the
// rectangle, leaves alpha alone and stops at a colour channel it cannot
// smooth.
TEST(BilateralSmooth, DenoiseRectWritesOnlyTheRectangleOfTheColourChannels)
{
    const ISize size{150, 100};
    PixelFormat format;
    format.append(ChannelId_Red, ChannelType_UInt8);
    format.append(ChannelId_Green, ChannelType_UInt8);
    format.append(ChannelId_Blue, ChannelType_Double);
    format.append(ChannelId_Alpha, ChannelType_UInt8);
    PixelPlane source(format, size, CMM::cProfile::ptr_t());
    std::mt19937 rng(11);
    auto noisy = [&](ChannelId id, int elementSize) {
        std::vector<uint8_t> v(size_t(size.width * size.height) * size_t(elementSize));
        for (uint8_t& b : v)
            b = uint8_t(90 + rng() % 30);
        setData(*source.channelForWrite(id), size.rect(), v.data(), unsigned(size.width * elementSize));
        return v;
    };
    const std::vector<uint8_t> red = noisy(ChannelId_Red, 1);
    noisy(ChannelId_Green, 1);
    noisy(ChannelId_Blue, 8);
    const std::vector<uint8_t> alpha = noisy(ChannelId_Alpha, 1);

    PixelPlane smoothed = source;
    const IRect r(64, 0, 128, 64);
    denoiseRect(source, smoothed, r);

    auto read = [](const PixelPlane& p, ChannelId id, const IRect& q) {
        std::vector<uint8_t> v(size_t(q.width() * q.height()) * size_t(p.channel(id)->elementSize));
        getData(*p.channel(id), q, v.data(), unsigned(q.width() * p.channel(id)->elementSize));
        return v;
    };
    // Red: r smoothed from (54, 0)-(138, 74), the rest as it was.
    const IRect grown(54, 0, 138, 74);
    std::vector<double> block;
    for (int y = grown.y0; y < grown.y1; ++y)
        for (int x = grown.x0; x < grown.x1; ++x)
            block.push_back(red[size_t(y * size.width + x)]);
    const std::vector<double> want = runBlock(block, grown.width(), grown.height(), ChannelType_UInt8);
    const std::vector<uint8_t> got = read(smoothed, ChannelId_Red, size.rect());
    int changed = 0;
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const uint8_t v = got[size_t(y * size.width + x)];
            if (r.contains(IRect(x, y, x + 1, y + 1))) {
                ASSERT_EQ(v, want[size_t((y - grown.y0) * grown.width() + x - grown.x0)]) << x << "," << y;
                changed += v != red[size_t(y * size.width + x)];
            } else {
                ASSERT_EQ(v, red[size_t(y * size.width + x)]) << x << "," << y;
            }
        }
    EXPECT_GT(changed, 1000);
    // Green (before the double channel) is smoothed; blue (double) ends the
    // run; alpha is not touched.
    EXPECT_NE(read(smoothed, ChannelId_Green, r), read(source, ChannelId_Green, r));
    EXPECT_EQ(read(smoothed, ChannelId_Blue, size.rect()), read(source, ChannelId_Blue, size.rect()));
    EXPECT_EQ(read(smoothed, ChannelId_Alpha, size.rect()), alpha);
}
