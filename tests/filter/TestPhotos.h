#pragma once
// The photographs of the comparison tests, fetched on first use into the
// build tree by fetch_photo.sh (nothing fetched is committed).

#include <QImage>
#include <QString>

#include <opencv2/core.hpp>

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

// The grey photograph (flowers.jpg) as floats in [0, 1], or an empty matrix.
inline cv::Mat grayPhoto()
{
    const QImage img = photo("flowers.jpg", QImage::Format_Grayscale8);
    if (img.isNull())
        return {};
    cv::Mat m(img.height(), img.width(), CV_32F);
    for (int y = 0; y < img.height(); ++y) {
        const uchar* row = img.constScanLine(y);
        for (int x = 0; x < img.width(); ++x)
            m.at<float>(y, x) = float(row[x]) / 255.0f;
    }
    return m;
}

} // namespace TestPhotos
