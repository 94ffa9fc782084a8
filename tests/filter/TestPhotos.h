#pragma once
// The photographs of the comparison tests, also as OpenCV matrices.

#include "support/Photos.h"

#include <opencv2/core.hpp>

namespace TestPhotos {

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
