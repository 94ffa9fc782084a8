// The brush mask: size of the square, core, falloff band, supersampled rims,
// shapes, the mirrored half of large masks, and bilinear placement.
#include "dataview/BrushMask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

using Vorla::BrushMask;

namespace {

BrushMask made(float R, float ri, float aspect = 1.0f, float rotation = 0.0f, bool ellipse = true)
{
    BrushMask m;
    m.aspect = aspect;
    m.rotation = rotation;
    m.ellipse = ellipse;
    m.build(ri, R);
    return m;
}

// Distance of a cell's centre from the square's centre.
float centreDistance(const BrushMask& m, int j, int i)
{
    const float c = float(m.width) * 0.5f;
    return std::hypot(float(j) + 0.5f - c, float(i) + 0.5f - c);
}

// The box of the non-zero cells: {x0, y0, x1, y1} inclusive.
std::array<int, 4> nonZeroBox(const BrushMask& m)
{
    std::array<int, 4> b{m.width, m.height, -1, -1};
    for (int i = 0; i < m.height; ++i)
        for (int j = 0; j < m.width; ++j)
            if (m.cell(j, i)) {
                b[0] = std::min(b[0], j);
                b[1] = std::min(b[1], i);
                b[2] = std::max(b[2], j);
                b[3] = std::max(b[3], i);
            }
    return b;
}

void expectTwoZeroBorders(const BrushMask& m)
{
    const auto b = nonZeroBox(m);
    EXPECT_GE(b[0], 2);
    EXPECT_GE(b[1], 2);
    EXPECT_LE(b[2], m.width - 3);
    EXPECT_LE(b[3], m.height - 3);
}

} // namespace

TEST(BrushMask, SoftRoundBrushOfHundredPixels)
{
    const BrushMask m = made(50, 25);
    ASSERT_EQ(m.width, 104);
    ASSERT_EQ(m.height, 104);
    EXPECT_EQ(m.extent[0], 100);
    EXPECT_EQ(m.extent[1], 100);
    for (int i = 0; i < m.height; ++i)
        for (int j = 0; j < m.width; ++j) {
            const float d = centreDistance(m, j, i);
            const int v = m.cell(j, i);
            if (d <= 25.0f) {
                ASSERT_EQ(v, 65535) << j << "," << i;
            } else if (d < 49.9f) {
                ASSERT_TRUE(v > 0 && v < 65535) << j << "," << i;
            } else if (d > 50.1f) {
                ASSERT_EQ(v, 0) << j << "," << i;
            }
        }
    // The falloff 2t^3 - 3t^2 + 1 half way through the band.
    const float d = centreDistance(m, 52 + 37, 52);
    const float t = (d - 25.0f) / 25.0f;
    EXPECT_NEAR(m.cell(52 + 37, 52), (2 * t * t * t - 3 * t * t + 1) * 65535.0f, 1.0f);
    expectTwoZeroBorders(m);
}

TEST(BrushMask, HardBrushesKeepABandAndSupersampleTheirRim)
{
    // Inner 100 %: a band of 2 pixels where aspect x radius reaches 10...
    const BrushMask big = made(50, 50);
    int partial = 0;
    for (int i = 0; i < big.height; ++i)
        for (int j = 0; j < big.width; ++j) {
            const float d = centreDistance(big, j, i);
            const int v = big.cell(j, i);
            if (d <= 47.2f) {
                ASSERT_EQ(v, 65535) << j << "," << i;
            } else if (d >= 50.8f) {
                ASSERT_EQ(v, 0) << j << "," << i;
            }
            partial += v > 0 && v < 65535;
        }
    EXPECT_GT(partial, 0);
    // ... and of min(R, 1) below that.
    const BrushMask small = made(4, 4);
    EXPECT_EQ(small.width, 12);
    for (int i = 0; i < small.height; ++i)
        for (int j = 0; j < small.width; ++j) {
            const float d = centreDistance(small, j, i);
            if (d <= 2.2f) {
                EXPECT_EQ(small.cell(j, i), 65535) << j << "," << i;
            } else if (d >= 4.8f) {
                EXPECT_EQ(small.cell(j, i), 0) << j << "," << i;
            }
        }
    EXPECT_GT(small.cell(6 + 3, 6), 0);
    EXPECT_LT(small.cell(6 + 3, 6), 65535);

    // A hard 40-px brush: rim cells between 0 and 65535, each an average of
    // 81 points, so not only the values of a direct evaluation.
    const BrushMask hard = made(20, 20);
    int rim = 0;
    for (uint16_t v : hard.cells)
        rim += v > 0 && v < 65535;
    EXPECT_GT(rim, 100);
}

TEST(BrushMask, ShapesAspectAndRotation)
{
    // A rotated rectangle gets room for its corners.
    const BrushMask rect = made(50, 25, 1.0f, 0.5235988f, false);
    EXPECT_EQ(rect.width, 145);
    expectTwoZeroBorders(rect);
    EXPECT_GT(rect.extent[0], 110); // the corners reach out diagonally
    // Unrotated, it is a square with corners rounded by the band.
    const BrushMask square = made(20, 10, 1.0f, 0.0f, false);
    EXPECT_EQ(square.width, 44);
    EXPECT_EQ(square.cell(22 + 9, 22 + 9), 65535);
    EXPECT_EQ(square.cell(22 + 19, 22), square.cell(22, 22 + 19));
    EXPECT_LT(square.cell(22 + 18, 22 + 18), square.cell(22 + 18, 22));

    // Aspect 0.5: a wide ellipse, half axes R and R / 2.
    const BrushMask wide = made(20, 10, 0.5f);
    EXPECT_NEAR(wide.extent[0], 40, 2);
    EXPECT_NEAR(wide.extent[1], 20, 2);
    const BrushMask tall = made(20, 10, 2.0f);
    EXPECT_NEAR(tall.extent[0], 20, 2);
    EXPECT_NEAR(tall.extent[1], 40, 2);
    // Rotated by a quarter turn the wide one becomes the tall one.
    const BrushMask turned = made(20, 10, 0.5f, 1.5707964f);
    EXPECT_EQ(turned.extent[0], tall.extent[0]);
    EXPECT_EQ(turned.extent[1], tall.extent[1]);

    // Radius below 1: the minor half-axis never drops under min(R, 1).
    const BrushMask tiny = made(0.5f, 0.0f, 0.1f);
    const BrushMask round = made(0.5f, 0.0f, 1.0f);
    EXPECT_EQ(tiny.cells, round.cells);
    EXPECT_GT(tiny.cell(tiny.width / 2, tiny.height / 2), 0);

    // No radius: an empty dab.
    const BrushMask none = made(0.0f, 0.0f);
    for (uint16_t v : none.cells)
        EXPECT_EQ(v, 0);
}

TEST(BrushMask, MirroredHalfAgreesWithFullComputation)
{
    struct Case {
        float R, ri, aspect, rotation;
        bool ellipse;
    };
    const Case cases[] = {
        {50, 25, 1.0f, 0.0f, true},   {60, 60, 0.6f, 0.4f, true},  {40.5f, 10, 2.5f, 1.1f, true},
        {45, 30, 1.0f, 0.3f, false},  {33, 33, 0.3f, 0.0f, false}, {70, 0, 1.4f, -0.7f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.R << " " << c.ri << " " << c.aspect << " " << c.rotation);
        const BrushMask half = made(c.R, c.ri, c.aspect, c.rotation, c.ellipse);
        BrushMask::computeAllRowsForTesting() = true;
        const BrushMask full = made(c.R, c.ri, c.aspect, c.rotation, c.ellipse);
        BrushMask::computeAllRowsForTesting() = false;
        ASSERT_EQ(half.cells.size(), full.cells.size());
        int worst = 0;
        for (size_t k = 0; k < half.cells.size(); ++k)
            worst = std::max(worst, std::abs(int(half.cells[k]) - int(full.cells[k])));
        EXPECT_LE(worst, 1);
        EXPECT_NEAR(half.extent[0], full.extent[0], 1);
        EXPECT_NEAR(half.extent[1], full.extent[1], 1);
    }
}

TEST(BrushMask, PlaceAndSample)
{
    // Odd side: an integer point lies between two cells.
    BrushMask odd = made(20.25f, 10);
    ASSERT_EQ(odd.width % 2, 1);
    odd.place(10.0f, 10.5f);
    EXPECT_EQ(odd.cx, 10);
    EXPECT_EQ(odd.sx, 1);
    EXPECT_EQ(odd.sy, -1);
    EXPECT_EQ(odd.w00, 5000);
    EXPECT_EQ(odd.w01, 5000);
    EXPECT_EQ(odd.w10 + odd.w11, 0);
    for (int j = 0; j < odd.width - 1; ++j) {
        const int row = odd.height / 2 + 3;
        ASSERT_EQ(odd.sample(j, row), (odd.cell(j, row) * 5000 + odd.cell(j + 1, row) * 5000 + 5000) / 10000) << j;
    }

    // Even side: an integer point samples the cells as they are.
    BrushMask even = made(20, 10);
    ASSERT_EQ(even.width % 2, 0);
    even.place(-3.0f, 7.0f);
    EXPECT_EQ(even.cx, -3);
    EXPECT_EQ(even.w00, 10000);
    for (int i = 0; i < even.height; ++i)
        for (int j = 0; j < even.width; ++j)
            ASSERT_EQ(even.sample(j, i), even.cell(j, i));
    // From half a pixel on, the centre moves to the next pixel.
    even.place(4.75f, 2.25f);
    EXPECT_EQ(even.cx, 5);
    EXPECT_EQ(even.sx, 1);
    EXPECT_EQ(even.cy, 2);
    EXPECT_EQ(even.sy, -1);
    EXPECT_EQ(even.w00, 7500 * 7500 / 10000);
    EXPECT_EQ(even.w11, 2500 * 2500 / 10000);
    // Reads one cell past the square read 0.
    EXPECT_GE(even.sample(even.width - 1, even.height - 1), 0);
    EXPECT_EQ(even.sample(-5, -5), 0);
}
