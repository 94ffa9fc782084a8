/*
 * Checks what setupAxis derives from sigma, without blurring an image. A table pins radius and
 * weights for three passes, then the taps are added up to check their total and variance, and the
 * last test covers the reach in tiles and the identity axis that a sigma near zero gives.
 */
#include "filter/GaussianBlur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Vorla::GaussianBlur;

TEST(GaussianBlurSetup, ThreePassTable)
{
    // h is the share of the box of 2r - 1 samples; the rest goes to the box of 2r + 1. At sigma 2,
    // r is 2 and h is 0.5, so inner is 0.5 / 3 = 0.1666667 and outer 0.5 / 5 = 0.1.
    struct Case {
        float sigma;
        int g, radius;
        float h, inner, outer;
    } cases[] = {
        {0.5f, 2, 1, 0.875f, 0.875f, 0.0416667f}, {1.0f, 2, 1, 0.5f, 0.5f, 0.1666667f},
        {1.5f, 4, 2, 0.9375f, 0.3125f, 0.0125f},  {2.0f, 4, 2, 0.5f, 0.1666667f, 0.1f},
        {5.0f, 10, 5, 0.5f, 0.0555556f, 0.0454545f}, {0.0f, 2, 1, 1.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        float h = -1;
        const GaussianBlur::Axis a = GaussianBlur::setupAxis(3, c.sigma, &h);
        EXPECT_EQ(a.radius, c.radius) << c.sigma;
        EXPECT_EQ(a.radius * 2, c.g) << c.sigma;
        EXPECT_NEAR(h, c.h, 1e-6) << c.sigma;
        EXPECT_NEAR(a.innerWeight, c.inner, 1e-6) << c.sigma;
        EXPECT_NEAR(a.outerWeight, c.outer, 1e-6) << c.sigma;
        EXPECT_EQ(a.summedWeight, a.innerWeight + a.outerWeight);
        EXPECT_EQ(a.passes, 3);
        EXPECT_EQ(a.noOp, c.sigma == 0.0f ? 1 : 0) << c.sigma;
    }
}

TEST(GaussianBlurSetup, KernelIsNormalisedWithTheGaussianVariance)
{
    // One pass: 2r - 1 taps of summedWeight and two of outerWeight. Taps
    // add to 1; n passes have variance sigma^2 (exact for the mixture).
    for (float sigma : {0.5f, 1.0f, 2.0f, 3.3f, 10.0f, 40.0f}) {
        const GaussianBlur::Axis a = GaussianBlur::setupAxis(3, sigma);
        const int r = a.radius;
        double sum = 0, var = 0;
        for (int k = -r; k <= r; ++k) {
            // Only the two end taps lie outside the narrower box. At sigma 2: 3 * 0.2666667 + 2 *
            // 0.1 = 1.
            const double w = std::abs(k) == r ? a.outerWeight : a.summedWeight;
            sum += w;
            var += w * k * k;
        }
        EXPECT_NEAR(sum, 1.0, 1e-5) << sigma;
        EXPECT_NEAR(var * 3, double(sigma) * sigma, 1e-3 * sigma * sigma + 1e-6) << sigma;
    }
}

TEST(GaussianBlurSetup, ReachesAndAxes)
{
    const GaussianBlur b(3, 20.0f, 1e-7f);
    // sigma 20: f = 1601, t = 40, g = 40, r = 20: one pass reaches 1 tile,
    // three passes (60 samples) 1 tile.
    EXPECT_EQ(b.x.radius, 20);
    EXPECT_EQ(b.x.onePassReach, 1);
    EXPECT_EQ(b.x.allPassReach, 1);
    EXPECT_EQ(b.x.noOp, 0);
    EXPECT_EQ(b.y.noOp, 1) << "|sigma| <= 1e-6";
    // Radius 1 with an outer weight of 0 leaves one tap of weight 1.
    EXPECT_EQ(b.y.radius, 1);
    EXPECT_EQ(b.y.innerWeight, 1.0f) << "identity kernel";
    const GaussianBlur::Axis wide = GaussianBlur::setupAxis(3, 80.0f);
    // f = 25601, t = 160, r = 80: one pass 160 / 128 + 1 = 2, all 240 / 64 + 1 = 4.
    EXPECT_EQ(wide.onePassReach, 2);
    EXPECT_EQ(wide.allPassReach, 4);
    EXPECT_EQ(GaussianBlur::setupAxis(3, -2.0f).radius, 2) << "the sign of sigma does not matter";
}
