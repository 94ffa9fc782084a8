#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

class QSvgRenderer;

// Image loaders of the styles: SVG and raster files at the interface scale.
// A size counts only when both components are above 0.
namespace Vorla::Style {

// The whole SVG rendered into a transparent ARGB32 image of size (the
// renderer's default size when size is invalid) times factor, truncated.
QPixmap renderSvgPixmap(QSvgRenderer& renderer, const QSize& size, double factor);

// A raster file: unchanged at factor exactly 1; otherwise scaled smoothly to
// size x factor (aspect ignored) or, without a valid size, to its height x
// factor (aspect kept). A missing file gives a null pixmap.
QPixmap loadRasterPixmap(const QString& path, const QSize& size, double factor);

// Loads path into pixmap: at the given size exactly, or without a valid size
// at the file's size times the interface scale. An SVG that does not load
// leaves pixmap as it was. True when pixmap is not null afterwards. The flag
// has no effect.
bool loadScaledPixmap(QPixmap& pixmap, const QString& path, const QSize& size, bool flag = false);
bool loadScaledPixmap(QPixmap& pixmap, const QString& path);

} // namespace Vorla::Style
