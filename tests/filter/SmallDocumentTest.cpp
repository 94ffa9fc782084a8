// The classic pipeline on documents no larger than its windows (median
// radius, search window, sharpening blur) and around the sizes it cuts
// channels and megatiles at: every stage on every width and height 1-9, and
// widths and heights 63-65 and 1023-1025, 8 and 16 bits, both generations.
// Run in the address-sanitizer build, any read or write past a buffer stops
// the run; in any build a flat document must come back flat, and a noisy one
// the same twice and within its own range.

#include "filter/FilterCore.h"

#include "datastorage/ChannelTransfer.h"
#include "support/LogCapture.h"

#include <QtGlobal>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

using namespace Vorla::DataStorage;
using Vorla::IPoint;
using Vorla::IRect;
using Vorla::ISize;
using Vorla::CalmoraFilter::FilterCore;

namespace {

constexpr int kRgb[] = {2, 3, 4};
constexpr uint32_t kRgbMask = (1u << 2) | (1u << 3) | (1u << 4);

struct Settings {
    const char* name;
    FltOption option;
};

// The default settings of each generation, and the largest windows the
// controls allow: median radii 3 and 4, search radius 20, halftone blur 5 px,
// full sharpening and edge refinement.
std::vector<Settings> settingsCases()
{
    FltOption standard;
    standard.currMode = 1;
    FltOption widest = standard;
    widest.s_denoiseFilter.BlurLerp = 0;
    widest.s_denoiseFilter.halfSizeBox = 20;
    widest.s_denoiseFilter.htBoxRestore = 1;
    widest.s_denoiseFilter.htBlurRadius = 50;
    widest.s_denoiseSharp.unsharpAmount = 100;
    widest.s_denoiseSharp.refineEdges = 100;
    FltOption old = widest;
    old.chkUseOldAlg = 1;
    return {{"default", standard}, {"widest", widest}, {"older generation", old}};
}

int maxSample(ChannelType type) { return type == ChannelType_UInt8 ? 255 : 65535; }

// One channel's samples, row by row, widened to 32 bits.
std::vector<int> samples(const PixelPlane& p, int id)
{
    const DataChannel* c = p.channel(ChannelId(id));
    const size_t n = size_t(c->size.width) * size_t(c->size.height);
    std::vector<int> v(n);
    if (c->type == ChannelType_UInt8) {
        std::vector<uint8_t> s(n);
        getData(*c, c->size.rect(), s.data(), unsigned(c->size.width));
        std::copy(s.begin(), s.end(), v.begin());
    } else {
        std::vector<uint16_t> s(n);
        getData(*c, c->size.rect(), s.data(), unsigned(c->size.width * 2));
        std::copy(s.begin(), s.end(), v.begin());
    }
    return v;
}

void setSamples(PixelPlane& p, int id, const std::vector<int>& v)
{
    DataChannel* c = p.channelForWrite(ChannelId(id));
    if (c->type == ChannelType_UInt8) {
        const std::vector<uint8_t> s(v.begin(), v.end());
        setData(*c, c->size.rect(), s.data(), unsigned(c->size.width));
    } else {
        const std::vector<uint16_t> s(v.begin(), v.end());
        setData(*c, c->size.rect(), s.data(), unsigned(c->size.width * 2));
    }
}

// A smooth colour ramp with seeded noise; flat when noise is 0.
PixelPlane document(ISize size, ChannelType type, double noise, unsigned seed)
{
    PixelPlane p(kRgbMask, type, size, Vorla::CMM::cProfile::ptr_t());
    std::mt19937 rng(seed);
    std::normal_distribution<double> n(0.0, noise);
    const int top = maxSample(type);
    for (int id : kRgb) {
        std::vector<int> v(size_t(size.width) * size_t(size.height));
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
                double s = 0.2 + 0.15 * id;
                if (noise > 0.0)
                    s += 0.1 * (x % 7) / 7.0 + 0.1 * (y % 5) / 5.0 + n(rng);
                v[size_t(y) * size.width + x] = int(std::lround(std::clamp(s, 0.0, 1.0) * top));
            }
        setSamples(p, id, v);
    }
    return p;
}

PixelPlane filtered(const PixelPlane& source, const FltOption& settings)
{
    CalmoraCache cache;
    PixelPlane result(kRgbMask, source.channelType(ChannelId(2)), source.planeSize(), Vorla::CMM::cProfile::ptr_t());
    EXPECT_TRUE(FilterCore(cache, settings, source.planeSize().rect(), source, result, nullptr));
    return result;
}

std::string describe(const char* settings, ISize size, ChannelType type)
{
    std::ostringstream s;
    s << settings << ", " << size.width << "x" << size.height << ", "
      << (type == ChannelType_UInt8 ? "8" : "16") << " bit";
    return s.str();
}

// A flat document comes back flat (the colour conversion may move it by one
// step), every sample within range by construction.
void expectFlatStaysFlat(ISize size, ChannelType type, const Settings& s)
{
    SCOPED_TRACE(describe(s.name, size, type));
    const PixelPlane flat = document(size, type, 0.0, 1);
    const PixelPlane result = filtered(flat, s.option);
    for (int id : kRgb) {
        const std::vector<int> in = samples(flat, id), out = samples(result, id);
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_NEAR(out[i], in[i], type == ChannelType_UInt8 ? 1 : 2) << "channel " << id << " sample " << i;
    }
}

// A noisy document gives the same result twice (nothing uninitialised is
// read), and without sharpening every sample stays within the range of the
// document's own samples, give or take what the colour conversion adds.
void expectNoisyIsSteady(ISize size, ChannelType type, const Settings& s)
{
    SCOPED_TRACE(describe(s.name, size, type));
    const PixelPlane noisy = document(size, type, 0.08, unsigned(size.width * 131 + size.height));
    const PixelPlane first = filtered(noisy, s.option), second = filtered(noisy, s.option);
    const bool sharpened = s.option.s_denoiseSharp.unsharpAmount > 0 || s.option.s_denoiseSharp.refineEdges > 0;
    // Luminance and chroma are averaged with weights of their own: back in
    // the host's channels that may reach a little past their range.
    const int slack = maxSample(type) / 16;
    for (int id : kRgb) {
        const std::vector<int> in = samples(noisy, id), a = samples(first, id), b = samples(second, id);
        ASSERT_EQ(a, b) << "channel " << id;
        if (sharpened)
            continue;
        const auto [lo, hi] = std::minmax_element(in.begin(), in.end());
        for (size_t i = 0; i < a.size(); ++i) {
            ASSERT_GE(a[i], *lo - slack) << "channel " << id << " sample " << i;
            ASSERT_LE(a[i], *hi + slack) << "channel " << id << " sample " << i;
        }
    }
}

// The filter's log lines are kept out of the test's output.
class SmallDocuments : public ::testing::Test {
protected:
    TestSupport::LogCapture quiet;
};

} // namespace

TEST_F(SmallDocuments, EverySizeUpTo9)
{
    for (const Settings& s : settingsCases())
        for (ChannelType type : {ChannelType_UInt8, ChannelType_UInt16})
            for (int w = 1; w <= 9; ++w)
                for (int h = 1; h <= 9; ++h) {
                    expectFlatStaysFlat(ISize(w, h), type, s);
                    expectNoisyIsSteady(ISize(w, h), type, s);
                }
}

TEST_F(SmallDocuments, AroundTheChannelTileSize)
{
    for (const Settings& s : settingsCases())
        for (ChannelType type : {ChannelType_UInt8, ChannelType_UInt16})
            for (int w = 63; w <= 65; ++w)
                for (int h : {1, 63, 64, 65}) {
                    expectFlatStaysFlat(ISize(w, h), type, s);
                    expectFlatStaysFlat(ISize(h, w), type, s);
                    expectNoisyIsSteady(ISize(w, h), type, s);
                }
}

// The widest search window adds nothing at these sizes but time.
TEST_F(SmallDocuments, AroundTheMegatileSize)
{
    for (const Settings& s : settingsCases()) {
        if (std::string(s.name) == "widest")
            continue;
        for (ChannelType type : {ChannelType_UInt8, ChannelType_UInt16})
            for (int w = 1023; w <= 1025; ++w)
                for (int h : {1, 5}) {
                    expectFlatStaysFlat(ISize(w, h), type, s);
                    expectFlatStaysFlat(ISize(h, w), type, s);
                    expectNoisyIsSteady(ISize(w, h), type, s);
                }
    }
}
