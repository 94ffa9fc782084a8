/*
 * Draws two smoothed noise curves with filled areas inside a one-pixel frame. rebuildChart takes
 * its bins from the two histograms, has resampleSpline stretch them to pixel columns and areaImage
 * fill the areas, then strokes the outlines on top. The result is kept in a pixmap that paintEvent
 * merely copies, so a change of data, colours or size shows only after rebuildChart has run.
 */
#include "gui/HistogramView.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace Vorla::GUI {

namespace {

// Bins 1-20 are drawn: bin 0 holds the noise-free pixels and dwarfs the rest.
constexpr int kBins = 20;

int roundHalfUp(double v)
{
    return std::clamp(static_cast<int>(std::floor(v + 0.5)), 0, 255);
}

// x with coverage a laid over z; z counts as present only when opaque.
QRgb blendOver(QRgb x, QRgb z, double a)
{
    const double ax = qAlpha(x) / 255.0 * a;
    const double zp = qAlpha(z) == 255 ? 1.0 : 0.0;
    const double r = ax + zp - ax * zp;
    if (r <= 0.0)
        return 0;
    // Dividing by r undoes the coverage weighting: an opaque colour at half coverage over nothing
    // keeps its channels and gets alpha 128.
    auto channel = [&](int xc, int zc) { return roundHalfUp((xc * ax + zc * (1.0 - ax) * zp) / r); };
    return qRgba(channel(qRed(x), qRed(z)), channel(qGreen(x), qGreen(z)), channel(qBlue(x), qBlue(z)),
                 roundHalfUp(r * 255.0));
}

// Curve height in pixels of a smoothed sample, in single precision.
float curveHeight(float sample, int32_t maxValue, int h)
{
    // The spline can swing above the largest bin, hence the cap. With h = 107 and a maximum of
    // 200, a sample of 50 is 25 pixels high and the maximum 100. maxValue must not be zero.
    const float m = static_cast<float>(maxValue);
    return std::min(m, sample) * static_cast<float>(h - 7) / m;
}

} // namespace

HistogramView::HistogramView(QWidget* parent)
    : QWidget(parent)
    , lumaColor(190, 190, 190, 255)
    , chromaColor(255, 150, 150, 255)
{
    rebuildChart();
}

// Runs a natural cubic spline through the samples, spaced one apart, and reads it at m evenly
// spaced points. Empty input gives m zeros.
QVector<float> HistogramView::resampleSpline(const QVector<int>& y, int m)
{
    QVector<float> out;
    const int n = y.size();
    if (m <= 0)
        return out;
    if (n == 0) {
        out.fill(0.0f, m);
        return out;
    }
    // d: slopes of the segments; c: half the second derivative at each knot
    // (zero at both ends); b, e: linear and cubic coefficients of segment k,
    // written around its right knot.
    QVector<float> d(n, 0.0f), c(n, 0.0f), b(n, 0.0f), e(n, 0.0f);
    for (int k = 1; k < n; ++k)
        d[k] = static_cast<float>(y[k] - y[k - 1]);
    if (n > 1)
        d[0] = d[1];
    if (n > 2) {
        // c[k-1] + 4 c[k] + c[k+1] = 3 (d[k+1] - d[k]), k = 1..n-2, solved as
        // c[k] = p[k] c[k+1] + q[k].
        QVector<float> p(n, 0.0f), q(n, 0.0f);
        p[1] = -0.25f;
        q[1] = 0.75f * (d[2] - d[1]);
        // p stays between -1/3 and 0, so the divisor stays above 3 and cannot vanish.
        for (int k = 2; k <= n - 2; ++k) {
            const float den = 4.0f + p[k - 1];
            p[k] = -1.0f / den;
            q[k] = (3.0f * (d[k + 1] - d[k]) - q[k - 1]) / den;
        }
        // Runs backwards because each value needs its right neighbour; the first one uses the zero
        // in c[n-1].
        for (int k = n - 2; k >= 1; --k)
            c[k] = p[k] * c[k + 1] + q[k];
    }
    for (int k = 1; k < n; ++k) {
        e[k] = (c[k] - c[k - 1]) / 3.0f;
        b[k] = (2.0f * c[k] + c[k - 1]) / 3.0f + d[k];
    }
    out.reserve(m);
    for (int i = 0; i < m; ++i) {
        const float x = static_cast<float>(i) * static_cast<float>(n) / static_cast<float>(m);
        // g is the knot to the right of x, so t lies in [-1, 0). With n = 20 and m = 200, i = 5
        // gives x = 0.5, g = 1 and t = -0.5; from i = 190 on, g is 20 and the last sample repeats.
        const int g = static_cast<int>(std::floor(x)) + 1;
        if (g < n) {
            const float t = x - static_cast<float>(g);
            out.append(static_cast<float>(y[g]) + b[g] * t + c[g] * t * t + e[g] * t * t * t);
        } else {
            out.append(static_cast<float>(y[n - 1]));
        }
    }
    return out;
}

QImage HistogramView::areaImage(const QVector<float>& a, const QVector<float>& b, int32_t maxValue, int w,
                                int h) const
{
    // One sample is read for each of the w - 2 columns; rebuildChart passes w - 1, one more than
    // needed.
    if (w <= 2 || h <= 2 || maxValue < 1 || a.size() < w - 2 || b.size() < w - 2)
        return QImage();
    QImage image(w - 2, h - 2, QImage::Format_ARGB32);
    image.fill(0);
    // Indexed by coverage: bit 0 colour noise, bit 1 luminance noise.
    const QRgb chromaRgb = chromaColor.rgba();
    const QRgb lumaRgb = lumaColor.rgba();
    const QRgb colours[4] = {
        0, chromaRgb, lumaRgb,
        qRgba((qRed(chromaRgb) + qRed(lumaRgb)) / 2, (qGreen(chromaRgb) + qGreen(lumaRgb)) / 2,
              (qBlue(chromaRgb) + qBlue(lumaRgb)) / 2, 255)};
    if (h <= 6)
        return image;
    for (int x = 0; x <= w - 3; ++x) {
        const double hA = curveHeight(a[x], maxValue, h);
        const double hB = curveHeight(b[x], maxValue, h);
        // The covered share of the curve's topmost pixel: a height of 2.3 gives 0.3, a whole
        // number gives 1.
        const double fA = hA - std::ceil(hA) + 1.0;
        const double fB = hB - std::ceil(hB) + 1.0;
        auto colourAt = [&](int j) { return colours[(j < hB ? 1 : 0) + (j < hA ? 2 : 0)]; };
        const int rows = std::max(1, h - 6);
        for (int j = 0; j < rows; ++j) {
            QRgb pixel = colourAt(j);
            if (j < h - 7) {
                // Where a curve's top crosses this row, its covered share of
                // the pixel is laid over what lies above it.
                const QRgb above = colourAt(j + 1);
                if (above != pixel) {
                    double cover = (hA > j && hA <= j + 1) ? fA : 0.0;
                    // With both tops in one pixel the shares combine without counting the overlap
                    // twice: two halves cover 0.75.
                    if (hB > j && hB <= j + 1)
                        cover = cover + fB - cover * fB;
                    pixel = blendOver(pixel, above, cover);
                }
            }
            // j counts upwards, while image rows count down from the top; j = 0 is the bottom row,
            // h - 3.
            image.setPixel(x, h - 3 - j, pixel);
        }
    }
    return image;
}

void HistogramView::rebuildChart()
{
    const int w = width();
    const int h = height();
    QPixmap blank(std::max(w, 0), std::max(h, 0));
    blank.fill(Qt::transparent);
    if (!hasData) {
        chart = blank;
        return;
    }

    // Chroma counts both chroma channels: halved, it compares with luminance.
    QVector<int> seriesA(kBins), seriesB(kBins);
    int32_t maxValue = 0;
    for (int k = 0; k < kBins; ++k) {
        seriesA[k] = luma[k + 1];
        seriesB[k] = chroma[k + 1] / 2;
        maxValue = std::max({maxValue, seriesA[k], seriesB[k]});
    }
    // With every drawn bin at zero there is no scale, and curveHeight would divide by zero.
    if (maxValue < 1) {
        chart = blank;
        return;
    }
    const QVector<float> a = resampleSpline(seriesA, w - 1);
    const QVector<float> b = resampleSpline(seriesB, w - 1);

    if (w <= 2 || h <= 2) {
        chart = QPixmap();
        return;
    }
    QPixmap pixmap = QPixmap::fromImage(areaImage(a, b, maxValue, w, h));
    {
        // The inner block ends the painter before the pixmap is copied into chart.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(Qt::black, 0.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (const QVector<float>* series : {&a, &b}) {
            QPolygonF line;
            line.reserve(w - 2);
            for (int x = 0; x <= w - 3; ++x)
                line << QPointF(x, static_cast<float>(h - 2) - curveHeight((*series)[x], maxValue, h));
            painter.drawPolyline(line);
        }
    }
    chart = pixmap;
}

void HistogramView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The samples are laid out per pixel column, so a new size needs a new chart.
    rebuildChart();
}

void HistogramView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!chart.isNull())
        painter.drawPixmap(1, 1, chart);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int w = width();
    const int h = height();
    const QColor window = palette().color(QPalette::Window);
    // Dark lines at the top and left with light ones opposite make the view look sunken.
    painter.setPen(QPen(window.darker(200), 1));
    painter.drawLine(0, 0, 0, h - 1);
    painter.drawLine(0, 0, w - 1, 0);
    painter.setPen(QPen(window.lighter(200), 1));
    painter.drawLine(w - 1, 0, w - 1, h - 1);
    painter.drawLine(0, h - 1, w - 1, h - 1);
}

} // namespace Vorla::GUI
