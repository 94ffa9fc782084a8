/*
 * Composes resource paths from the product name and gathers the files found into one QIcon, which
 * stays null when even the 16-pixel file is missing.
 */
#include "gui/ApplicationIcon.h"

#include "kernel/Product.h"

#include <QFile>

namespace Vorla::GUI {

QIcon loadApplicationIcon(bool removeBlanks)
{
    QIcon icon;
    const QString pattern = QStringLiteral(":/appicon/Resources/") + Vorla::Product::name() + QStringLiteral("_%1x%1.png");
    for (int size : {16, 24, 32, 48, 64, 96, 128, 256}) {
        // One arg() call fills both %1 places.
        QString file = pattern.arg(size);
        if (removeBlanks)
            file.remove(QLatin1Char(' '));
        if (!QFile::exists(file))
            break;
        icon.addFile(file, QSize(size, size), QIcon::Normal, QIcon::Off);
    }
    return icon;
}

} // namespace Vorla::GUI
