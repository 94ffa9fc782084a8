/*
 * Turns image files into pixmaps, SVG files through a renderer and the rest through Qt's raster
 * loader, told apart by the file extension. The path-based loader first settles one factor, 1 when
 * the caller gives a size and the interface scale otherwise, and passes it with the size to the
 * helper for that kind of file.
 */
#include "styles/StyleImages.h"

#include "styles/Style.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace Vorla::Style {

QPixmap renderSvgPixmap(QSvgRenderer& renderer, const QSize& size, double factor)
{
    const QSize base = !size.isEmpty() ? size : renderer.defaultSize();
    // Truncated, not rounded: 15 x 15 at 1.25 is 18.75 and becomes 18 x 18.
    const QSize target(int(base.width() * factor), int(base.height() * factor));
    // Reached when the SVG has no usable default size or a tiny factor truncates a side to 0.
    if (target.isEmpty())
        return QPixmap();
    QImage image(target, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    renderer.render(&painter);
    painter.end();
    return QPixmap::fromImage(image);
}

QPixmap loadRasterPixmap(const QString& path, const QSize& size, double factor)
{
    QPixmap pixmap(path);
    if (factor == 1.0 || pixmap.isNull())
        return pixmap;
    if (!size.isEmpty())
        return pixmap.scaled(int(size.width() * factor), int(size.height() * factor), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
    return pixmap.scaledToHeight(int(pixmap.height() * factor), Qt::SmoothTransformation);
}

bool loadScaledPixmap(QPixmap& pixmap, const QString& path, const QSize& size, bool /*flag*/)
{
    const double factor = !size.isEmpty() ? 1.0 : scaleFactor();
    if (!path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        pixmap = loadRasterPixmap(path, size, factor);
    } else {
        QSvgRenderer renderer;
        if (!renderer.load(path))
            return false;
        pixmap = renderSvgPixmap(renderer, size, factor);
    }
    return !pixmap.isNull();
}

bool loadScaledPixmap(QPixmap& pixmap, const QString& path)
{
    return loadScaledPixmap(pixmap, path, QSize());
}

} // namespace Vorla::Style
