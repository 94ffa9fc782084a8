// The noise histogram view: the spline, the filled areas, the cached chart
// and what a paint leaves on screen.

#include "GuiTestSupport.h"

#include "gui/HistogramView.h"

#include <QPainter>

#include <gtest/gtest.h>

using Vorla::GUI::HistogramView;

namespace {

const QRgb kLuma = qRgba(190, 190, 190, 255);
const QRgb kChroma = qRgba(255, 150, 150, 255);
const QRgb kMix = qRgba(222, 170, 170, 255);

class Histogram : public ::testing::Test {
protected:
    void SetUp() override { GuiTest::app(); }

    // A view of w x h holding the histograms.
    void fill(HistogramView& view, const std::vector<std::pair<int, int>>& luma,
              const std::vector<std::pair<int, int>>& chroma)
    {
        std::fill(std::begin(view.luma), std::end(view.luma), 0);
        std::fill(std::begin(view.chroma), std::end(view.chroma), 0);
        for (const auto& [bin, count] : luma)
            view.luma[bin] = count;
        for (const auto& [bin, count] : chroma)
            view.chroma[bin] = count;
        view.hasData = true;
        view.rebuildChart();
    }
};

QImage chartImage(const HistogramView& view)
{
    return view.chartPixmap().toImage().convertToFormat(QImage::Format_ARGB32);
}

bool fullyTransparent(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

TEST_F(Histogram, SplineSamplesMatchHandComputedValues)
{
    struct Case {
        QVector<int> y;
        int m;
        std::vector<float> expected;
    };
    const std::vector<Case> cases = {
        // Natural spline through (0,0), (1,3), (2,0): 2.0625 halfway; the
        // last third of the range repeats the last value.
        {{0, 3, 0}, 6, {0.0f, 2.0625f, 3.0f, 2.0625f, 0.0f, 0.0f}},
        // Four knots: second derivatives -21.6 and 14.4 inside.
        {{0, 6, 0, 0}, 8, {0.0f, 4.35f, 6.0f, 3.45f, 0.0f, -0.9f, 0.0f, 0.0f}},
        // A constant stays constant; two knots are a straight line.
        {{5, 5, 5, 5, 5}, 3, {5.0f, 5.0f, 5.0f}},
        {{2, 4}, 4, {2.0f, 3.0f, 4.0f, 4.0f}},
        {{7}, 2, {7.0f, 7.0f}},
        {{}, 2, {0.0f, 0.0f}},
        {{1, 2, 3}, 0, {}},
    };
    for (const Case& c : cases) {
        const QVector<float> got = HistogramView::resampleSpline(c.y, c.m);
        ASSERT_EQ(size_t(got.size()), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(got[int(i)], c.expected[i], 1e-4) << "sample " << i << " of " << c.y.size() << " knots";
    }
}

TEST_F(Histogram, AreasFillUpToTheirHeights)
{
    HistogramView view;
    const int w = 12, h = 57; // areas of 50 rows at most
    // Luminance at the maximum over the left half, colour noise at a fifth
    // everywhere.
    QVector<float> a(w - 1, 0.0f), b(w - 1, 20.0f);
    for (int x = 0; x < 5; ++x)
        a[x] = 100.0f;
    const QImage image = view.areaImage(a, b, 100, w, h);
    ASSERT_EQ(image.size(), QSize(w - 2, h - 2));
    // The tallest value fills h - 7 rows up from the bottom row h - 3.
    EXPECT_EQ(image.pixel(2, h - 3), kMix);
    EXPECT_EQ(image.pixel(2, h - 3 - 9), kMix);
    EXPECT_EQ(image.pixel(2, h - 3 - 10), kLuma);
    EXPECT_EQ(image.pixel(2, h - 3 - (h - 8)), kLuma);
    EXPECT_EQ(image.pixel(2, h - 3 - (h - 7)), 0u);
    EXPECT_EQ(image.pixel(2, 0), 0u);
    EXPECT_EQ(image.pixel(7, h - 3), kChroma);
    EXPECT_EQ(image.pixel(7, h - 3 - 9), kChroma);
    EXPECT_EQ(image.pixel(7, h - 3 - 10), 0u);
    // Larger values are cut at the maximum.
    a[0] = 500.0f;
    EXPECT_EQ(view.areaImage(a, b, 100, w, h).pixel(0, 4), 0u);
    EXPECT_EQ(view.areaImage(a, b, 100, w, h).pixel(0, 5), kLuma);
}

TEST_F(Histogram, ACurvesTopPixelIsBlendedByItsCoveredShare)
{
    HistogramView view;
    const int w = 4, h = 67; // 60 rows at the maximum of 101
    // Luminance at the maximum, colour noise at 40 of 101: 23.76 rows.
    const QVector<float> a(w - 1, 101.0f), b(w - 1, 40.0f);
    const QImage image = view.areaImage(a, b, 101, w, h);
    const int top = h - 3 - 23;
    EXPECT_EQ(image.pixel(1, top + 1), kMix);
    // 0.7624 of the mixed colour over the luminance grey.
    EXPECT_EQ(image.pixel(1, top), qRgba(214, 175, 175, 255));
    EXPECT_EQ(image.pixel(1, top - 1), kLuma);

    // Over nothing, the share becomes the pixel's opacity: 2.5 of 5 rows.
    const QVector<float> half(w - 1, 50.0f), none(w - 1, 0.0f);
    const QImage alone = view.areaImage(half, none, 100, w, 12);
    EXPECT_EQ(alone.pixel(0, 9 - 1), kLuma);
    EXPECT_EQ(alone.pixel(0, 9 - 2), qRgba(190, 190, 190, 128));
    EXPECT_EQ(alone.pixel(0, 9 - 3), 0u);
}

TEST_F(Histogram, SmallSizes)
{
    HistogramView view;
    const QVector<float> full(20, 100.0f);
    EXPECT_TRUE(view.areaImage(full, full, 100, 2, 40).isNull());
    EXPECT_TRUE(view.areaImage(full, full, 100, 20, 2).isNull());
    const QImage low = view.areaImage(full, full, 100, 20, 6);
    ASSERT_EQ(low.size(), QSize(18, 4));
    EXPECT_TRUE(fullyTransparent(low));

    view.resize(2, 40);
    fill(view, {{1, 100}}, {});
    EXPECT_TRUE(view.chartPixmap().isNull());
    // Six pixels high: the outlines only, no area colour.
    view.resize(40, 6);
    fill(view, {{1, 100}, {2, 80}}, {{1, 100}});
    const QImage image = chartImage(view);
    ASSERT_EQ(image.size(), QSize(38, 4));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            EXPECT_TRUE(qAlpha(p) == 0 || (qRed(p) == 0 && qGreen(p) == 0 && qBlue(p) == 0)) << x << "," << y;
        }
}

TEST_F(Histogram, ChartFromTheHistograms)
{
    HistogramView view;
    view.resize(101, 57);
    view.show();
    // Before data: a blank chart of the widget's size.
    EXPECT_EQ(view.chartPixmap().size(), QSize(101, 57));
    EXPECT_TRUE(fullyTransparent(chartImage(view)));

    // Nothing positive in bins 1-20, or one chroma count (halved to 0).
    fill(view, {{0, 5000}, {3, -4}, {21, 900}}, {{0, 70}, {200, 4}});
    EXPECT_TRUE(fullyTransparent(chartImage(view)));
    fill(view, {}, {{1, 1}});
    EXPECT_TRUE(fullyTransparent(chartImage(view)));

    // Luminance and colour noise equal over all twenty bins: one mixed area.
    std::vector<std::pair<int, int>> luma, chroma;
    for (int bin = 1; bin <= 20; ++bin) {
        luma.push_back({bin, 100});
        chroma.push_back({bin, 200});
    }
    fill(view, luma, chroma);
    QImage image = chartImage(view);
    ASSERT_EQ(image.size(), QSize(99, 55));
    EXPECT_EQ(image.pixel(50, 54), kMix);
    EXPECT_EQ(image.pixel(50, 20), kMix);
    EXPECT_EQ(image.pixel(50, 2), 0u);
    // The outline at the top of the area is dark.
    EXPECT_LT(qRed(image.pixel(50, 5)), 150);

    // Bin 0 and bins above 20 change nothing.
    auto withOutliers = luma;
    withOutliers.push_back({0, 1000000});
    withOutliers.push_back({21, 1000000});
    withOutliers.push_back({255, 1000000});
    auto chromaOutliers = chroma;
    chromaOutliers.push_back({0, 1000000});
    chromaOutliers.push_back({30, 1000000});
    fill(view, withOutliers, chromaOutliers);
    EXPECT_EQ(chartImage(view), image);

    // Luminance alone is grey, colour noise alone light red.
    fill(view, luma, {});
    EXPECT_EQ(chartImage(view).pixel(50, 40), kLuma);
    fill(view, {}, chroma);
    EXPECT_EQ(chartImage(view).pixel(50, 40), kChroma);

    // A new size rebuilds the chart for it.
    view.resize(61, 40);
    EXPECT_EQ(view.chartPixmap().size(), QSize(59, 38));
    EXPECT_EQ(chartImage(view).pixel(30, 30), kChroma);
}

// What a paint leaves: the frame in the window colour, darker left and top,
// lighter right and bottom, and the chart inside it.
TEST_F(Histogram, PaintDrawsTheFrameAndTheChart)
{
    HistogramView view;
    view.resize(40, 30);
    QPalette palette = view.palette();
    palette.setColor(QPalette::Window, QColor(100, 100, 100));
    view.setPalette(palette);
    const QColor dark = QColor(100, 100, 100).darker(200);
    const QColor light = QColor(100, 100, 100).lighter(200);

    auto render = [&view] {
        QImage image(view.size(), QImage::Format_ARGB32);
        image.fill(qRgba(0, 0, 255, 255));
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    QImage image = render();
    EXPECT_EQ(QColor(image.pixel(0, 15)), dark);
    EXPECT_EQ(QColor(image.pixel(20, 0)), dark);
    EXPECT_EQ(QColor(image.pixel(39, 15)), light);
    EXPECT_EQ(QColor(image.pixel(20, 29)), light);
    // Without data only the frame is drawn.
    for (int y = 1; y < 29; ++y)
        for (int x = 1; x < 39; ++x)
            ASSERT_EQ(image.pixel(x, y), qRgba(0, 0, 255, 255)) << x << "," << y;

    std::vector<std::pair<int, int>> luma;
    for (int bin = 1; bin <= 20; ++bin)
        luma.push_back({bin, 10});
    fill(view, luma, {});
    image = render();
    EXPECT_EQ(image.pixel(20, 27), kLuma);
    EXPECT_EQ(image.pixel(20, 3), qRgba(0, 0, 255, 255));
    EXPECT_EQ(QColor(image.pixel(20, 29)), light);
}

} // namespace
