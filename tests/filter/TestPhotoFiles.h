#pragma once
// The photographs of the comparison and end-to-end tests, fetched on first
// use into the build tree by fetch_photo.sh (nothing fetched is committed).

#include <QImage>
#include <QString>

#include <cstdlib>

namespace TestPhotos {

// The named photograph ("flowers.jpg", "kites.jpg") in format, or a null
// image when it could not be fetched.
inline QImage photo(const char* name, QImage::Format format)
{
    const QString dir = QStringLiteral(CALMORA_BUILD_DIR "/test-data/photo");
    const QString cmd = QStringLiteral("'" CALMORA_SOURCE_DIR "/tests/filter/fetch_photo.sh' '%1'").arg(dir);
    if (std::system(cmd.toLocal8Bit().constData()) != 0)
        return QImage();
    return QImage(dir + "/" + name).convertToFormat(format);
}

} // namespace TestPhotos
