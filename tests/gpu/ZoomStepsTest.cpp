/*
 * Checks the zoom ladder and the slider scale built on it: stepping to a neighbouring level,
 * mapping a zoom to a position from 0 to 1, and mapping it back. Zoom 1.0 sits at the middle of
 * the slider, with nine equal intervals below it and fourteen above, each interpolated linearly.
 * The last test chains both mappings to model a drag in the zoom box.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "gpu/ZoomSteps.h"

using namespace Vorla::DataView;

namespace {

const double ladder[] = {0.01, 0.05, 0.1, 0.15, 0.2, 0.25, 0.33, 0.5, 0.66, 1.0, 1.25, 1.5,
                         1.75, 2.0, 3.0, 4.0, 5.0, 6.0, 8.0, 10.0, 12.0, 16.0, 32.0, 64.0};

struct Case {
    double in;
    double out;
};

} // namespace

TEST(ZoomSteps, StepUpAndDown)
{
    // A zoom just short of a level counts as being on it: 0.999 is taken as 1.0 and goes up to
    // 1.25, while 0.998 still goes to 1.0.
    const Case up[] = {{1.0, 1.25}, {0.5, 0.66}, {0.7, 1.0}, {0.999, 1.25}, {0.998, 1.0},
                       {64, 64},    {100, 64},   {0.0, 0.01}, {-5, 0.01},   {32, 64}};
    for (const Case& c : up)
        EXPECT_EQ(zoomStepUp(c.in), c.out) << "up from " << c.in;
    // From above the ladder a step enters at its top, so 1000 gives 64 and not 32. 1.0005 counts
    // as 1.0 and therefore gives 0.66.
    const Case down[] = {{1.0, 0.66}, {1.25, 1.0}, {0.7, 0.66}, {0.01, 0.01}, {0.001, 0.01},
                         {64, 32},    {1000, 64},  {0.05, 0.01}, {1.0005, 0.66}};
    for (const Case& c : down)
        EXPECT_EQ(zoomStepDown(c.in), c.out) << "down from " << c.in;
    // Walking the whole ladder up and back visits every level in turn.
    double z = 0.01;
    for (int i = 1; i < 24; ++i)
        EXPECT_EQ(z = zoomStepUp(z), ladder[i]);
    for (int i = 22; i >= 0; --i)
        EXPECT_EQ(z = zoomStepDown(z), ladder[i]);
}

TEST(ZoomSteps, SliderPositionOfZoom)
{
    // 0.225 is halfway between levels 4 and 5, hence 4.5 / 18. 48 is halfway between levels 22 and
    // 23, which is 13.5 intervals above level 9, hence 0.5 + 13.5 / 28.
    const Case cases[] = {{0.01, 0.0},   {0.5, 7.0 / 18}, {1.0, 0.5}, {2.0, 0.5 + 4.0 / 28},
                          {64, 1.0},     {0.005, 0.0},    {100, 1.0}, {0.225, 4.5 / 18},
                          {48, 0.5 + 13.5 / 28}, {-1, 0.0}};
    for (const Case& c : cases)
        EXPECT_NEAR(zoomToSliderPosition(c.in), c.out, 1e-12) << "zoom " << c.in;
    EXPECT_EQ(zoomToSliderPosition(1.0), 0.5);
    EXPECT_EQ(zoomToSliderPosition(std::numeric_limits<double>::quiet_NaN()), 0.0);
    EXPECT_EQ(zoomToSliderPosition(std::numeric_limits<double>::infinity()), 1.0);
    // Every ladder level sits on its interval boundary.
    for (int i = 0; i < 24; ++i) {
        const double expected = i <= 9 ? i / 18.0 : 0.5 + (i - 9) / 28.0;
        EXPECT_NEAR(zoomToSliderPosition(ladder[i]), expected, 1e-12) << "level " << i;
    }
}

TEST(ZoomSteps, ZoomOfSliderPosition)
{
    EXPECT_NEAR(sliderPositionToZoom(0.25), 0.225, 1e-12);
    EXPECT_EQ(sliderPositionToZoom(0.0), 0.01);
    EXPECT_EQ(sliderPositionToZoom(-3.0), 0.01);
    EXPECT_EQ(sliderPositionToZoom(1.0), 64.0);
    EXPECT_EQ(sliderPositionToZoom(7.0), 64.0);
    EXPECT_EQ(sliderPositionToZoom(0.5), 1.0);
    EXPECT_EQ(sliderPositionToZoom(std::numeric_limits<double>::quiet_NaN()), 0.01);
    // Just below 1 the position still falls into the last interval.
    const double nearTop = sliderPositionToZoom(std::nextafter(1.0, 0.0));
    EXPECT_GT(nearTop, 32.0);
    EXPECT_LE(nearTop, 64.0);
    EXPECT_GE(sliderPositionToZoom(1e-300), 0.01);
}

TEST(ZoomSteps, RoundTripOverTheWholeRange)
{
    auto check = [](double z) {
        const double back = sliderPositionToZoom(zoomToSliderPosition(z));
        // The tolerance scales with the zoom, because a fixed one would be too loose at 0.01 or
        // too strict at 64.
        EXPECT_NEAR(back, z, 1e-9 * z) << "zoom " << z;
    };
    for (double level : ladder)
        check(level);
    // A dense geometric sweep over [0.01, 64].
    const int n = 20000;
    for (int i = 0; i <= n; ++i)
        check(0.01 * std::pow(6400.0, double(i) / n));
    // And the positions map back to themselves.
    for (int i = 0; i <= 1000; ++i) {
        const double p = i / 1000.0;
        EXPECT_NEAR(zoomToSliderPosition(sliderPositionToZoom(p)), p, 1e-12) << "position " << p;
    }
}

TEST(ZoomSteps, ZoomBoxDragMovesOnePercentAlongTheScale)
{
    auto drag = [](double boxValue, int n) {
        return 100.0 * sliderPositionToZoom(zoomToSliderPosition(boxValue / 100.0) + n * 0.01);
    };
    // Position 0.51 lies 0.01 * 28 = 0.28 into the interval from 1.0 to 1.25, giving 1.07. Ten
    // steps cover 2.8 intervals: 1.5 + 0.8 * 0.25 = 1.7. Downwards an interval is 1/18 wide, so
    // one step gives 1 - 0.18 * 0.34 = 0.9388.
    EXPECT_NEAR(drag(100, 1), 107.0, 1e-9);
    EXPECT_NEAR(drag(100, 10), 170.0, 1e-9);
    EXPECT_NEAR(drag(100, -1), 93.88, 1e-9);
    // Dragging far past either end stops at the range limits.
    EXPECT_EQ(drag(100, 100), 6400.0);
    EXPECT_EQ(drag(100, -100), 1.0);
}
