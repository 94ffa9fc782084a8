// The denoise stage over planes: per channel the kernel of its generation
// with the luminance or chroma strengths, the guide blended from the stage
// cache's median planes, megatile borders clipped at the image edge, and
// the channels it must leave alone.
#include "filter/DetailDenoise.h"

#include "datastorage/ChannelTransfer.h"
#include "filter/DenoiseKernels.h"
#include "support/LogCapture.h"

#include <QtGlobal>

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <vector>

using namespace Vorla;
using DataStorage::PixelPlane;
using DataStorage::ProgressData;
using Rect = Detail::RectT<int>;

namespace {

constexpr int W = 40, H = 40;
constexpr uint32_t kLcc = (1u << 18) | (1u << 19) | (1u << 20);

std::vector<float> randomSamples(unsigned seed, size_t n = size_t(W) * H)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(0.0f, 1.0f);
    std::vector<float> v(n);
    for (float& x : v)
        x = d(gen);
    return v;
}

void put(PixelPlane& plane, int id, const std::vector<float>& v)
{
    DataStorage::setData(*plane.channelForWrite(id), Rect(0, 0, W, H), v.data(), W * sizeof(float));
}

std::vector<float> get(const PixelPlane& plane, int id, const Rect& r = Rect(0, 0, W, H))
{
    std::vector<float> v(size_t(r.width()) * r.height());
    DataStorage::getData(*plane.channel(id), r, v.data(), r.width() * sizeof(float));
    return v;
}

// Source, guides and output over ids 18-20 (plus any extra ids).
struct Planes {
    PixelPlane source, output;
    CalmoraCache cache;
    std::vector<float> src[3], g1[3], g2[3];
    explicit Planes(uint32_t mask = kLcc)
        : source(mask, -3, ISize(W, H), {}), output(mask, -3, ISize(W, H), {})
    {
        cache.medianPlane = PixelPlane(mask, -3, ISize(W, H), {});
        cache.medianScratchPlane = PixelPlane(mask, -3, ISize(W, H), {});
        for (int c = 0; c < 3; ++c) {
            src[c] = randomSamples(10 + c);
            // Guides close to the source, so the weights vary.
            g1[c] = src[c];
            g2[c] = src[c];
            std::mt19937 gen(20 + c);
            std::normal_distribution<float> n(0.0f, 0.02f);
            for (size_t i = 0; i < g1[c].size(); ++i) {
                g1[c][i] += n(gen);
                g2[c][i] += n(gen);
            }
            put(source, 18 + c, src[c]);
            put(cache.medianPlane, 18 + c, g1[c]);
            put(cache.medianScratchPlane, 18 + c, g2[c]);
        }
    }
};

// The kernel of a generation applied directly to the buffers of one
// extended rectangle, as the stage must do for that channel.
std::vector<float> direct(bool v10, bool luminance, const s_denoiseFilter& p, const Planes& planes, int c,
                          const Rect& ext, const Rect& tile)
{
    auto crop = [&](const std::vector<float>& v) {
        std::vector<float> out;
        for (int y = ext.y0; y < ext.y1; ++y)
            for (int x = ext.x0; x < ext.x1; ++x)
                out.push_back(v[size_t(y) * W + x]);
        return out;
    };
    std::vector<float> s = crop(planes.src[c]), a = crop(planes.g1[c]), b = crop(planes.g2[c]), out(s.size());
    float* scratch = nullptr;
    const float* guide = Denoise::blendGuide(p.BlurLerp, a.data(), b.data(), s.size(), &scratch);
    if (v10) {
        const auto k = Denoise::nonLocalCoefficients(luminance, luminance ? p.LmNoise : p.CrNoise,
                                                     luminance ? p.LmSmooth : p.CrSmooth, p.patchRadius,
                                                     p.halfSizeBox);
        Denoise::denoiseNonLocal(k, ext.width(), ext.height(), tile.x0 - ext.x0, tile.y0 - ext.y0, tile.x1 - ext.x0,
                                 tile.y1 - ext.y0, s.data(), guide, scratch, out.data(), nullptr);
    } else {
        const auto k = Denoise::separableCoefficients(luminance, luminance ? p.LmNoise : p.CrNoise,
                                                      luminance ? p.LmSmooth : p.CrSmooth);
        Denoise::denoiseSeparable(k, ext.width(), ext.height(), s.data(), guide, scratch, out.data(), nullptr);
    }
    std::vector<float> t;
    for (int y = tile.y0; y < tile.y1; ++y)
        for (int x = tile.x0; x < tile.x1; ++x)
            t.push_back(out[size_t(y - ext.y0) * ext.width() + (x - ext.x0)]);
    return t;
}

class CancelOnFirstStep : public ProgressData {
public:
    void increment() override
    {
        ProgressData::increment();
        setCancel();
    }
};

} // namespace

// Whole image (the border clipped away on every side) and a middle
// rectangle (the border inside the image for v10, clipped for v7), with
// stronger chroma settings so that luminance and chroma differ.
TEST(DetailDenoiseStage, EachChannelGetsItsGenerationsKernel)
{
    s_denoiseFilter p;
    p.CrNoise = 70;
    p.CrSmooth = 60;
    p.BlurLerp = 65;
    for (bool v10 : {false, true}) {
        for (const Rect rect : {Rect(0, 0, W, H), Rect(12, 11, 29, 30)}) {
            Planes planes;
            ASSERT_TRUE(v10 ? runDenoiseMtpV10(planes.cache, p, rect, planes.source, planes.output, nullptr)
                            : runDenoiseMtpV7(planes.cache, p, rect, planes.source, planes.output, nullptr));
            const int border = v10 ? p.patchRadius + p.halfSizeBox : 10;
            const Rect ext = Rect(rect.x0 - border, rect.y0 - border, rect.x1 + border, rect.y1 + border)
                                 .intersected(Rect(0, 0, W, H));
            for (int c = 0; c < 3; ++c) {
                const auto want = direct(v10, c == 0, p, planes, c, ext, rect);
                const auto got = get(planes.output, 18 + c, rect);
                ASSERT_EQ(got, want) << (v10 ? "v10" : "v7") << " channel " << 18 + c << " rect " << rect.x0;
                // Outside the rectangle the output keeps its zeros.
                if (rect.x0 > 0) {
                    EXPECT_EQ(get(planes.output, 18 + c, Rect(0, 0, 1, 1))[0], 0.0f);
                }
            }
        }
    }
}

// Small megatiles: many per channel, read, computed and written back by
// the pool's workers in one stream across the channels. Each must come out
// as the kernel gives it over its own extended rectangle.
TEST(DetailDenoiseStage, SmallMegatilesOfEveryChannelComeOutAsTheKernelGivesThem)
{
    s_denoiseFilter p;
    p.CrNoise = 70;
    p.BlurLerp = 65;
    p.halfSizeBox = 3;
    for (const int size : {9, 16}) {
        for (const Rect rect : {Rect(0, 0, W, H), Rect(3, 5, 37, 33)}) {
            Planes planes;
            ASSERT_TRUE(Denoise::runNonLocalStage(planes.cache, p, rect, planes.source, planes.output, nullptr, size));
            Rect clipped;
            Megatiles::Layout grid;
            ASSERT_TRUE(Megatiles::plan(rect, ISize(W, H), size, clipped, grid));
            ASSERT_GE(grid.columns * grid.rows, 4);
            Megatiles::tiles(clipped, ISize(W, H), grid, p.patchRadius + p.halfSizeBox,
                             [&](const Rect& ext, const Rect& tile) {
                                 for (int c = 0; c < 3; ++c)
                                     EXPECT_EQ(get(planes.output, 18 + c, tile), direct(true, c == 0, p, planes, c, ext, tile))
                                         << "size " << size << " channel " << 18 + c << " tile " << tile.x0 << ","
                                         << tile.y0;
                                 return true;
                             });
        }
    }
}

TEST(DetailDenoiseStage, AlphaAndExtraChannelsAreLeftAlone)
{
    const uint32_t mask = kLcc | (1u << 13) | (1u << 14);
    Planes planes(mask);
    const std::vector<float> marker(size_t(W) * H, 0.25f);
    put(planes.output, 13, marker);
    put(planes.output, 14, marker);
    put(planes.source, 13, randomSamples(1));
    s_denoiseFilter p;
    ASSERT_TRUE(runDenoiseMtpV7(planes.cache, p, Rect(0, 0, W, H), planes.source, planes.output, nullptr));
    EXPECT_EQ(get(planes.output, 13), marker);
    EXPECT_EQ(get(planes.output, 14), marker);

    // A plane of alpha alone has nothing to denoise.
    PixelPlane alphaOnly(1u << 13, -3, ISize(W, H), {}), out(1u << 13, -3, ISize(W, H), {});
    CalmoraCache empty;
    EXPECT_TRUE(runDenoiseMtpV10(empty, p, Rect(0, 0, W, H), alphaOnly, out, nullptr));
}

TEST(DetailDenoiseStage, CancelStopsTheStage)
{
    s_denoiseFilter p;
    for (bool v10 : {false, true}) {
        Planes planes;
        CancelOnFirstStep progress;
        EXPECT_FALSE(v10 ? runDenoiseMtpV10(planes.cache, p, Rect(0, 0, W, H), planes.source, planes.output, &progress)
                         : runDenoiseMtpV7(planes.cache, p, Rect(0, 0, W, H), planes.source, planes.output, &progress));
        // The cancelled megatile is not written back.
        EXPECT_EQ(get(planes.output, 18), std::vector<float>(size_t(W) * H, 0.0f));
    }
}

TEST(DetailDenoiseStage, MissingGuideIsAnErrorNotACrash)
{
    TestSupport::LogCapture log;
    Planes planes;
    planes.cache.clearPlanes();
    s_denoiseFilter p;
    EXPECT_FALSE(runDenoiseMtpV10(planes.cache, p, Rect(0, 0, W, H), planes.source, planes.output, nullptr));
    const QStringList lines = log.criticals();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], "runDenoiseMtpV10: no guide or output for channel 18\n");
}
