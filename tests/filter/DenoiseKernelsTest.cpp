// The two denoise kernels against plain double-precision references that
// follow the steps of each pass literally (no running sums, no rings), and
// the non-local kernel's 128-bit and 256-bit builds against each other.

#include "filter/DenoiseKernels.h"

#include "filter/DenoiseKernelsAvx2.h"
#include "datastorage/CpuFeatures.h"

#include "datastorage/ProgressData.h"
#include "kernel/JobsPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

using namespace Vorla::Denoise;
using Vorla::DataStorage::ProgressData;

namespace {

std::vector<float> randomPlane(int n, unsigned seed, float lo, float hi)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(lo, hi);
    std::vector<float> v(n);
    for (float& x : v)
        x = dist(gen);
    return v;
}

// Smooth ramp plus noise: close patches get real weight, so the references
// are exercised away from the all-or-nothing extremes.
std::vector<float> noisyRamp(int W, int H, unsigned seed, float sigma)
{
    std::mt19937 gen(seed);
    std::normal_distribution<float> noise(0.0f, sigma);
    std::vector<float> v(static_cast<size_t>(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            v[y * W + x] = 0.2f + 0.6f * x / W + 0.1f * std::sin(y * 0.3f) + noise(gen);
    return v;
}

double refE(double x)
{
    const double k = std::round(x);
    if (k > 99)
        return 0.0;
    return std::exp(-0.1 * k);
}

int clampi(int v, int n)
{
    return std::min(std::max(v, 0), n - 1);
}

// ---- Separable reference ---------------------------------------------------

// One line: every pixel pair (x, min(x + d, n - 1)) with the five-sample
// (fewer on short lines) patch distance computed afresh.
std::vector<double> refLine(const SeparableCoefficients& c, const std::vector<double>& g,
                            const std::vector<double>& v, bool clamp)
{
    const int n = static_cast<int>(g.size());
    const int m = std::min(n - 1, 2);
    std::vector<double> ws(n, 0.0), vs(n, 0.0);
    for (int d = 0; d <= std::min(8, n - 1); ++d) {
        auto q = [&](int y) {
            const double e = g[y] - g[std::min(y + d, n - 1)];
            return e * e;
        };
        for (int x = 0; x < n; ++x) {
            double D = 0.0;
            for (int t = -m; t <= m; ++t)
                D += q(clampi(x + t, n));
            const double w = c.spatial[d] * refE(10.0 * D * c.range);
            const int p = std::min(x + d, n - 1);
            ws[x] += w;
            vs[x] += w * v[p];
            ws[p] += w;
            vs[p] += w * v[x];
        }
    }
    std::vector<double> out(n);
    for (int x = 0; x < n; ++x) {
        double r = vs[x] / ws[x];
        if (clamp)
            r = std::min(std::max(r, 0.0), 1.0);
        out[x] = r;
    }
    return out;
}

std::vector<double> refSeparable(const SeparableCoefficients& c, int W, int H, const std::vector<float>& S,
                                 const std::vector<float>& G)
{
    std::vector<double> rows(W * H), cols(W * H);
    for (int y = 0; y < H; ++y) {
        std::vector<double> g(W), v(W);
        for (int x = 0; x < W; ++x) {
            g[x] = G[y * W + x];
            v[x] = S[y * W + x];
        }
        const auto r = refLine(c, g, v, false);
        for (int x = 0; x < W; ++x)
            rows[y * W + x] = r[x];
    }
    for (int x = 0; x < W; ++x) {
        std::vector<double> g(H), v(H);
        for (int y = 0; y < H; ++y) {
            g[y] = G[y * W + x];
            v[y] = rows[y * W + x];
        }
        const auto r = refLine(c, g, v, true);
        for (int y = 0; y < H; ++y)
            cols[y * W + x] = r[y];
    }
    std::vector<double> out = cols;
    if (H < 13 || W < 13)
        return out;
    auto g = [&](int r, int cc) { return static_cast<double>(G[r * W + cc]); };
    for (int i = 6; i <= H - 7; ++i) {
        for (int j = 6; j <= W - 7; ++j) {
            double ws = 0.0, vs = 0.0;
            for (int t = 0; t <= 10; ++t) {
                const double sw = c.spatial[std::abs(t - 5)];
                // anti-diagonal tap and its patch along the anti-diagonal
                const int ar = i + 5 - t, ac = j - 5 + t;
                double dA = 0.0, dB = 0.0;
                for (int s = -1; s <= 1; ++s) {
                    const double e = g(i + s, j - s) - g(ar + s, ac - s);
                    dA += e * e;
                }
                const int br = i - 5 + t, bc = j - 5 + t;
                for (int s = -1; s <= 1; ++s) {
                    const double e = g(i + s, j + s) - g(br + s, bc + s);
                    dB += e * e;
                }
                const double wA = refE(10.0 * dA * c.range) * sw;
                const double wB = refE(10.0 * dB * c.range) * sw;
                ws += wA + wB;
                vs += wA * cols[ar * W + ac] + wB * cols[br * W + bc];
            }
            out[i * W + j] = std::min(std::max(vs / ws, 0.0), 1.0);
        }
    }
    return out;
}

// ---- Non-local reference ---------------------------------------------------

std::vector<double> refNonLocal(const NonLocalCoefficients& c, int W, int H, int tx0, int ty0, int tx1, int ty1,
                                const std::vector<float>& S, const std::vector<float>& G, bool clampRows = true)
{
    const int o = c.patchRadius, m = c.searchRadius;
    auto row = [&](int r) { return clampRows ? clampi(r, H) : r; };
    std::vector<double> out(W * H, 0.0);
    for (int k = ty0; k < ty1; ++k) {
        for (int l = tx0; l < tx1; ++l) {
            double ws = 0.0, vs = 0.0;
            for (int i = -m; i <= m; ++i) {
                for (int j = -m; j <= m; ++j) {
                    const int r = row(k + i);
                    double D = 0.0;
                    for (int u = -o; u <= o; ++u)
                        for (int v = -o; v <= o; ++v) {
                            const double e = static_cast<double>(S[row(r + u) * W + clampi(l + v + j, W)]) -
                                             G[row(k + u) * W + clampi(l + v, W)];
                            D += e * e;
                        }
                    const double w = std::exp(-c.range * D) * std::exp(-(i * i + j * j) * c.spatial);
                    ws += w;
                    vs += w * S[r * W + clampi(l + j, W)];
                }
            }
            out[k * W + l] = ws > 0.0 ? vs / ws : G[k * W + l];
        }
    }
    return out;
}

struct Tile {
    int x0, y0, x1, y1;
};

// The non-local kernel over tile t of a W x H buffer on 128-bit vectors and,
// where the processor has AVX2, on 256-bit ones too, which must give the
// same weights and results bit for bit. Returns the result buffer.
std::vector<float> nonLocalBothBuilds(const NonLocalCoefficients& c, int W, int H, Tile t, const std::vector<float>& S,
                                      const std::vector<float>& G)
{
    struct Run {
        std::vector<float> weights, out;
    };
    auto run = [&](bool avx2) {
        allowNonLocalAvx2(avx2);
        Run r{std::vector<float>(W * H), std::vector<float>(W * H)};
        EXPECT_TRUE(denoiseNonLocal(c, W, H, t.x0, t.y0, t.x1, t.y1, S.data(), G.data(), r.weights.data(),
                                    r.out.data(), nullptr));
        allowNonLocalAvx2(true);
        return r;
    };
    const Run narrow = run(false);
    if (Vorla::hasAvx2()) {
        const Run wide = run(true);
        const size_t bytes = sizeof(float) * W * H;
        EXPECT_EQ(std::memcmp(wide.weights.data(), narrow.weights.data(), bytes), 0)
            << "weights, " << W << "x" << H << " tile " << t.x0 << "," << t.y0 << "," << t.x1 << "," << t.y1
            << " radii " << c.patchRadius << "/" << c.searchRadius;
        EXPECT_EQ(std::memcmp(wide.out.data(), narrow.out.data(), bytes), 0)
            << "results, " << W << "x" << H << " tile " << t.x0 << "," << t.y0 << "," << t.x1 << "," << t.y1
            << " radii " << c.patchRadius << "/" << c.searchRadius;
    }
    return narrow.out;
}

// Cancels itself at the first step and counts the steps taken afterwards.
class CancelOnFirstStep : public ProgressData {
public:
    void increment() override
    {
        ProgressData::increment();
        if (steps.fetch_add(1) == 0)
            setCancel();
    }
    std::atomic<int> steps{0};
};

} // namespace

TEST(DenoiseGuide, BlendsByBlurLerp)
{
    const std::vector<float> a = {0.0f, 0.25f, 1.0f, 0.7f};
    const std::vector<float> b = {1.0f, 0.75f, 0.0f, 0.1f};
    struct Case {
        int lerp;
        bool firstIsGuide;
    };
    for (const Case& cs : {Case{100, true}, Case{0, false}, Case{80, true}, Case{30, true}}) {
        std::vector<float> g1 = a, g2 = b;
        float* scratch = nullptr;
        float* guide = blendGuide(cs.lerp, g1.data(), g2.data(), a.size(), &scratch);
        EXPECT_EQ(guide, cs.firstIsGuide ? g1.data() : g2.data()) << cs.lerp;
        EXPECT_EQ(scratch, cs.firstIsGuide ? g2.data() : g1.data()) << cs.lerp;
        const double p = (100.0 - cs.lerp) / 100.0;
        for (size_t i = 0; i < a.size(); ++i) {
            // 100 and 0 copy the medians bit for bit; others blend.
            const float want = cs.lerp == 100 ? a[i]
                             : cs.lerp == 0   ? b[i]
                                              : a[i] + static_cast<float>(static_cast<float>(b[i] - a[i]) * p);
            EXPECT_EQ(guide[i], want) << cs.lerp << " at " << i;
        }
        if (cs.lerp == 100) {
            EXPECT_EQ(g2, b);
        }
    }
    // 80 %: 0.8 of the first median and 0.2 of the second.
    std::vector<float> g1 = {0.0f}, g2 = {1.0f};
    float* scratch = nullptr;
    EXPECT_FLOAT_EQ(blendGuide(80, g1.data(), g2.data(), 1, &scratch)[0], 0.2f);
}

TEST(DenoiseSeparable, TableWeight)
{
    EXPECT_EQ(tableWeight(0.0), 1.0);
    EXPECT_EQ(tableWeight(0.49), 1.0);
    EXPECT_EQ(tableWeight(0.5), std::exp(-0.1));        // halves away from zero
    EXPECT_EQ(tableWeight(99.49), std::exp(-9.9));
    EXPECT_EQ(tableWeight(99.5), 0.0);
    EXPECT_EQ(tableWeight(1e300), 0.0);                  // no integer overflow
    EXPECT_EQ(tableWeight(std::numeric_limits<double>::infinity()), 0.0);
    EXPECT_EQ(tableWeight(std::nan("")), 0.0);
}

TEST(DenoiseSeparable, DefaultCoefficients)
{
    auto T = [](int k) { return std::exp(-0.1 * k); };
    const SeparableCoefficients lum = separableCoefficients(true, 30, 30);
    const int lk[] = {0, 2, 8, 18, 31, 49, 70, 96};
    for (int d = 0; d < 8; ++d)
        EXPECT_DOUBLE_EQ(lum.spatial[d], T(lk[d])) << d;
    EXPECT_EQ(lum.spatial[8], 0.0);
    EXPECT_NEAR(lum.range, 142.59, 0.005);

    const SeparableCoefficients chroma = separableCoefficients(false, 30, 30);
    const int ck[] = {0, 0, 1, 1, 2, 3, 5, 7, 9};
    for (int d = 0; d < 9; ++d)
        EXPECT_DOUBLE_EQ(chroma.spatial[d], T(ck[d])) << d;
    EXPECT_NEAR(chroma.range, 9.0012, 0.00005);

    // LmNoise 0: s = 0.1, a = 50: only the centre carries weight.
    const SeparableCoefficients sharp = separableCoefficients(true, 0, 30);
    EXPECT_EQ(sharp.spatial[0], 1.0);
    for (int d = 1; d < 9; ++d)
        EXPECT_EQ(sharp.spatial[d], 0.0) << d;
}

// Sizes cover: lines shorter than the 9 offsets, no diagonal pass below 13
// in either direction, and a full 40 x 40 buffer. Sources run past 0..1 so
// that clamping (columns, diagonals) and its absence (rows) show.
TEST(DenoiseSeparable, MatchesReference)
{
    struct Size {
        int W, H;
    };
    for (const Size sz : {Size{40, 40}, Size{1, 7}, Size{2, 3}, Size{5, 20}, Size{12, 30}, Size{30, 12},
                          Size{13, 13}, Size{8, 1}}) {
        for (bool luminance : {true, false}) {
            const int n = sz.W * sz.H;
            const auto S = randomPlane(n, 7u + n, -0.2f, 1.2f);
            auto G = noisyRamp(sz.W, sz.H, 11u + n, 0.02f);
            const SeparableCoefficients c = separableCoefficients(luminance, 30, 30);
            std::vector<float> scratch(n), out(n);
            ASSERT_TRUE(denoiseSeparable(c, sz.W, sz.H, S.data(), G.data(), scratch.data(), out.data(), nullptr));
            const auto ref = refSeparable(c, sz.W, sz.H, S, G);
            double worst = 0.0;
            for (int i = 0; i < n; ++i)
                worst = std::max(worst, std::abs(out[i] - ref[i]));
            EXPECT_LT(worst, 1e-5) << sz.W << "x" << sz.H << (luminance ? " lum" : " chroma");
        }
    }
}

TEST(DenoiseSeparable, CentreOnlyWeightsReturnTheSource)
{
    const int W = 20, H = 20;
    const auto S = randomPlane(W * H, 3, -0.5f, 1.5f);
    const auto G = randomPlane(W * H, 4, 0.0f, 1.0f);
    const SeparableCoefficients c = separableCoefficients(true, 0, 30);
    std::vector<float> scratch(W * H), out(W * H);
    ASSERT_TRUE(denoiseSeparable(c, W, H, S.data(), G.data(), scratch.data(), out.data(), nullptr));
    for (int i = 0; i < W * H; ++i)
        EXPECT_EQ(out[i], std::min(std::max(S[i], 0.0f), 1.0f)) << i;
}

TEST(DenoiseSeparable, ProgressAndCancel)
{
    const int W = 20, H = 15;
    const auto S = randomPlane(W * H, 5, 0.0f, 1.0f);
    std::vector<float> scratch(W * H), out(W * H);
    const SeparableCoefficients c = separableCoefficients(true, 30, 30);

    ProgressData progress;
    ASSERT_TRUE(denoiseSeparable(c, W, H, S.data(), S.data(), scratch.data(), out.data(), &progress));
    EXPECT_EQ(progress.total.load(), W + 2 * H - 10);
    EXPECT_EQ(progress.done.load(), H + W + (H - 12)); // rows, columns, diagonal rows

    CancelOnFirstStep cancelling;
    EXPECT_FALSE(denoiseSeparable(c, W, H, S.data(), S.data(), scratch.data(), out.data(), &cancelling));
    EXPECT_EQ(cancelling.steps.load(), 1); // stopped after the first row
}

TEST(DenoiseNonLocal, DefaultCoefficients)
{
    const NonLocalCoefficients lum = nonLocalCoefficients(true, 30, 30, 2, 6);
    EXPECT_NEAR(lum.spatial, 0.05041, 1e-12);
    EXPECT_NEAR(lum.range, 50.41, 1e-9);
    const NonLocalCoefficients chroma = nonLocalCoefficients(false, 30, 30, 2, 6);
    EXPECT_NEAR(chroma.spatial, 0.0336067, 1e-7);
    EXPECT_NEAR(chroma.range, 40.328, 1e-9);
}

// Tiles in the middle and flush with each buffer edge (a megatile at the
// image border, whose extended rectangle is clipped), tiles narrower than a
// vector and widths no multiple of 4 or 8 (scalar heads and tails), over
// patch radii 1-3 and search radii 1-8: edge rows, block rows and columns
// whose partners are clamped at either side all occur.
TEST(DenoiseNonLocal, MatchesReference)
{
    struct Case {
        int W, H;
        Tile t;
        int patch, search;
    };
    for (const Case cs : {Case{40, 40, {8, 8, 32, 32}, 2, 6}, Case{40, 40, {0, 0, 32, 32}, 2, 6},
                          Case{40, 40, {8, 8, 40, 40}, 2, 6}, Case{40, 40, {0, 0, 40, 40}, 2, 6},
                          Case{40, 40, {0, 30, 5, 40}, 2, 6}, Case{45, 43, {0, 0, 45, 43}, 1, 1},
                          Case{45, 43, {3, 2, 42, 41}, 3, 8}, Case{45, 43, {10, 5, 15, 38}, 1, 4},
                          Case{45, 43, {42, 0, 45, 43}, 2, 3}, Case{45, 43, {0, 12, 3, 30}, 3, 2},
                          Case{45, 43, {19, 0, 45, 20}, 2, 8}, Case{45, 43, {1, 21, 30, 43}, 1, 7},
                          Case{37, 41, {5, 3, 34, 38}, 3, 5}}) {
        const auto S = noisyRamp(cs.W, cs.H, 21, 0.05f);
        const auto G = noisyRamp(cs.W, cs.H, 22, 0.02f);
        const Tile t = cs.t;
        for (bool luminance : {true, false}) {
            const NonLocalCoefficients c = nonLocalCoefficients(luminance, 30, 30, cs.patch, cs.search);
            const auto out = nonLocalBothBuilds(c, cs.W, cs.H, t, S, G);
            const auto ref = refNonLocal(c, cs.W, cs.H, t.x0, t.y0, t.x1, t.y1, S, G);
            double worst = 0.0;
            for (int y = t.y0; y < t.y1; ++y)
                for (int x = t.x0; x < t.x1; ++x)
                    worst = std::max(worst, std::abs(out[y * cs.W + x] - ref[y * cs.W + x]));
            EXPECT_LT(worst, 1e-5) << cs.W << "x" << cs.H << " tile " << t.x0 << "," << t.y0 << "," << t.x1 << ","
                                   << t.y1 << " radii " << cs.patch << "/" << cs.search;
        }
    }
}

// Rows at least patchRadius + searchRadius from the top and bottom never
// reach past the buffer, so row clamping changes nothing there.
TEST(DenoiseNonLocal, InteriorRowsNeedNoClamping)
{
    const int W = 24, H = 30;
    const auto S = noisyRamp(W, H, 31, 0.05f);
    const auto G = noisyRamp(W, H, 32, 0.03f);
    const NonLocalCoefficients c = nonLocalCoefficients(true, 30, 30, 2, 6);
    std::vector<float> weights(W * H), out(W * H);
    ASSERT_TRUE(denoiseNonLocal(c, W, H, 0, 8, W, H - 8, S.data(), G.data(), weights.data(), out.data(), nullptr));
    const auto ref = refNonLocal(c, W, H, 0, 8, W, H - 8, S, G, /*clampRows=*/false);
    for (int y = 8; y < H - 8; ++y)
        for (int x = 0; x < W; ++x)
            ASSERT_NEAR(out[y * W + x], ref[y * W + x], 1e-5) << x << "," << y;
}

// Weights that underflow to 0 everywhere fall back to the guide's sample.
TEST(DenoiseNonLocal, ZeroWeightGivesTheGuide)
{
    const int W = 10, H = 10;
    std::vector<float> S(W * H, 1.0f), G(W * H, 0.0f), weights(W * H), out(W * H);
    G[5 * W + 5] = 0.25f;
    NonLocalCoefficients c = nonLocalCoefficients(true, 30, 30, 2, 6);
    c.range = 1e6; // D = 25 everywhere: exp(-2.5e7) is 0
    ASSERT_TRUE(denoiseNonLocal(c, W, H, 0, 0, W, H, S.data(), G.data(), weights.data(), out.data(), nullptr));
    for (int i = 0; i < W * H; ++i)
        ASSERT_EQ(out[i], G[i]) << i;
}

TEST(DenoiseNonLocal, ProgressAndCancel)
{
    const int W = 64, H = 300;
    const auto S = noisyRamp(W, H, 41, 0.05f);
    std::vector<float> G = S, weights(W * H), out(W * H);
    const NonLocalCoefficients c = nonLocalCoefficients(true, 30, 30, 2, 2);

    ProgressData progress;
    ASSERT_TRUE(denoiseNonLocal(c, W, H, 0, 10, W, 290, S.data(), G.data(), weights.data(), out.data(), &progress));
    EXPECT_EQ(progress.total.load(), 25 * 280);
    EXPECT_EQ(progress.done.load(), 25 * 280);

    // Rows 10..290 make five chunks of grain 64: every worker stops after the
    // row it is on when the cancel lands, so at most one step follows per
    // other worker.
    CancelOnFirstStep cancelling;
    EXPECT_FALSE(denoiseNonLocal(c, W, H, 0, 10, W, 290, S.data(), G.data(), weights.data(), out.data(),
                                 &cancelling, 4));
    EXPECT_GE(cancelling.steps.load(), 1);
    EXPECT_LE(cancelling.steps.load(), 4);
}

// Buffers no larger than the search window: every width and height 1-9, and
// tiles that end closer to the buffer's left edge than the search radius
// (the partner of every tile column lies left of the buffer for the widest
// offsets). Each against the reference; under the address sanitizer this
// also shows any read or write past the buffers.
TEST(DenoiseSmallPlanes, NonLocalMatchesReferenceOnEverySizeUpTo9)
{
    struct Radii {
        int patch, search;
    };
    for (const Radii r : {Radii{2, 6}, Radii{1, 3}, Radii{3, 10}}) {
        const NonLocalCoefficients c = nonLocalCoefficients(true, 30, 30, r.patch, r.search);
        for (int W = 1; W <= 9; ++W) {
            for (int H = 1; H <= 9; ++H) {
                const int n = W * H;
                // Exactly sized buffers, so that the sanitizer sees any overrun.
                const auto S = noisyRamp(W, H, 51u + n, 0.05f);
                const auto G = noisyRamp(W, H, 52u + n, 0.02f);
                const auto out = nonLocalBothBuilds(c, W, H, {0, 0, W, H}, S, G);
                const auto ref = refNonLocal(c, W, H, 0, 0, W, H, S, G);
                for (int i = 0; i < n; ++i)
                    ASSERT_NEAR(out[i], ref[i], 1e-5) << W << "x" << H << " radii " << r.patch << "/" << r.search
                                                      << " at " << i;
            }
        }
    }
}

TEST(DenoiseSmallPlanes, NarrowTilesAtTheLeftEdgeOfAWiderBuffer)
{
    const int W = 30, H = 12;
    const auto S = noisyRamp(W, H, 61, 0.05f);
    const auto G = noisyRamp(W, H, 62, 0.02f);
    const NonLocalCoefficients c = nonLocalCoefficients(false, 30, 30, 2, 6);
    for (int tx1 = 1; tx1 <= 7; ++tx1) {
        const auto out = nonLocalBothBuilds(c, W, H, {0, 2, tx1, 9}, S, G);
        const auto ref = refNonLocal(c, W, H, 0, 2, tx1, 9, S, G);
        for (int y = 2; y < 9; ++y)
            for (int x = 0; x < tx1; ++x)
                ASSERT_NEAR(out[y * W + x], ref[y * W + x], 1e-5) << "tile width " << tx1 << " at " << x << "," << y;
        // Nothing outside the tile is written.
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                if (y < 2 || y >= 9 || x >= tx1) {
                    ASSERT_EQ(out[y * W + x], 0.0f) << "tile width " << tx1 << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(DenoiseSmallPlanes, SeparableMatchesReferenceOnEverySizeUpTo9)
{
    for (bool luminance : {true, false}) {
        const SeparableCoefficients c = separableCoefficients(luminance, 30, 30);
        for (int W = 1; W <= 9; ++W) {
            for (int H = 1; H <= 9; ++H) {
                const int n = W * H;
                const auto S = randomPlane(n, 71u + n, -0.2f, 1.2f);
                const auto G = noisyRamp(W, H, 72u + n, 0.02f);
                std::vector<float> scratch(n), out(n);
                ASSERT_TRUE(denoiseSeparable(c, W, H, S.data(), G.data(), scratch.data(), out.data(), nullptr));
                const auto ref = refSeparable(c, W, H, S, G);
                for (int i = 0; i < n; ++i)
                    ASSERT_NEAR(out[i], ref[i], 1e-5) << W << "x" << H << (luminance ? " lum" : " chroma") << " at " << i;
            }
        }
    }
}
