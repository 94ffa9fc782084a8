#pragma once
// An application object for the style tests.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <ostream>

// Colours print as their names in test failure messages.
inline void PrintTo(const QColor& c, std::ostream* os) { *os << c.name(QColor::HexArgb).toStdString(); }

namespace StyleTest {

// The process's application object, made on first use.
inline QApplication* app()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return existing;
    static int argc = 1;
    static char name[] = "styles_test";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
}

// Shows the widget, lets it settle for settleMs and writes what it shows to
// <build>/screenshots/<name>.png; true when the file was written.
inline bool saveScreenshot(QWidget* widget, const QString& name, int settleMs = 200)
{
    const QString dir = QStringLiteral(CALMORA_BUILD_DIR "/screenshots");
    QDir().mkpath(dir);
    widget->show();
    QElapsedTimer shown;
    shown.start();
    while (shown.elapsed() < settleMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const QPixmap image = widget->grab();
    return !image.isNull() && image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Drawing probes: an image filled with a colour no element draws, drawn on
// by draw, then read pixel by pixel.
inline QColor probeBackground() { return QColor(1, 2, 3); }

inline QImage render(const QSize& size, const std::function<void(QPainter*)>& draw,
                     QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(size, format);
    image.fill(probeBackground());
    QPainter painter(&image);
    draw(&painter);
    painter.end();
    return image;
}

// The bounding box of every pixel that differs from the background.
inline QRect paintedBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != probeBackground())
                box |= QRect(x, y, 1, 1);
    return box;
}

inline bool untouched(const QImage& image) { return paintedBox(image).isNull(); }

inline QColor at(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

// The number of pixels of exactly that colour.
inline int countColour(const QImage& image, const QColor& c)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == c;
    return n;
}

// Equal colours but for the rounding of blends.
inline bool near(const QColor& a, const QColor& b, int tolerance = 1)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace StyleTest
