#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QVector>
#include <QWidget>

#include <cstdint>

namespace Vorla::GUI {

// How strong the image's noise is: bins 1-20 of the noise estimate's two
// residual histograms (luminance, and both chroma channels together) as two
// smoothed, overlaid areas, grey for luminance and light red for colour
// noise, with black outlines. The further right a curve reaches, the
// stronger the noise. A passive widget: whoever owns the histograms writes
// luma, chroma and hasData, then calls rebuildChart() and update().
class HistogramView : public QWidget {
    Q_OBJECT
public:
    explicit HistogramView(QWidget* parent = nullptr);

    // Rebuilds the cached chart for the current size. Painting only copies
    // it, so this runs on data and size changes alone.
    void rebuildChart();
    const QPixmap& chartPixmap() const { return chart; }

    // The natural cubic spline through (k, y[k]) at unit spacing, sampled at
    // x = i * n / m for i = 0..m-1; positions past the last knot's segment
    // (the last n-th of the range) repeat the last value.
    static QVector<float> resampleSpline(const QVector<int>& y, int m);
    // The chart's filled areas for a widget of w x h: (w - 2) x (h - 2)
    // pixels, column x holding the smoothed samples a[x] (luminance) and
    // b[x] (colour noise) scaled so that maxValue fills h - 7 rows up from
    // the bottom row, overlaps in the mean of both colours and the top pixel
    // of each curve blended by its covered share. Null when w or h is below
    // 3; empty when h is below 7.
    QImage areaImage(const QVector<float>& a, const QVector<float>& b, int32_t maxValue, int w, int h) const;

    int32_t luma[256] = {};
    int32_t chroma[256] = {}; // both chroma channels counted
    bool hasData = false;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPixmap chart;
    // Area colours: fixed, not palette roles.
    QColor lumaColor;
    QColor chromaColor;
};

} // namespace Vorla::GUI
