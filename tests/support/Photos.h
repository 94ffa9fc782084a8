#pragma once
// Photographs for the comparison and end-to-end tests, fetched on first use
// into the build tree (nothing fetched is committed). Header only: it needs
// Qt's image classes, which only the tests that use it link.
//
//   photo("flowers.jpg", ...), photo("kites.jpg", ...): scribus-data's
//     1024 x 767 grey and 378 x 504 colour photographs (fetch_photo.sh);
//   heldOutPhotoDir(): python3-skimage's astronaut, coffee, chelsea and
//     motorcycle_left, which the denoising models never see in training
//     (fetch_heldout_photos.sh).

#include "support/TestData.h"

#include <QImage>
#include <QString>

#include <string>

namespace TestPhotos {

// The named photograph in `format`, or a null image when it could not be
// fetched.
inline QImage photo(const char* name, QImage::Format format)
{
    const std::string dir = CALMORA_BUILD_DIR "/test-data/photo";
    if (!testdata::fetch("tests/support/fetch_photo.sh", dir))
        return QImage();
    return QImage(QString::fromStdString(dir) + "/" + name).convertToFormat(format);
}

// The folder of the held-out photographs (<name>.png), or "" when they could
// not be fetched.
inline std::string heldOutPhotoDir()
{
    const std::string dir = CALMORA_BUILD_DIR "/test-data/heldout";
    return testdata::fetch("tests/support/fetch_heldout_photos.sh", dir) ? dir : std::string();
}

} // namespace TestPhotos
