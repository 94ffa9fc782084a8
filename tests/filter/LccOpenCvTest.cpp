// Lcc of a real photograph against OpenCV's float RGB to YCrCb conversion:
// L ~ Y, c1 ~ Cb, c2 ~ Cr.
#include "support/TestData.h"
#include "filter/LccConversion.h"

#include "datastorage/ChannelTransfer.h"
#include "TestPhotos.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace Vorla::DataStorage;
using Vorla::ISize;

// The photograph is laid out twice from the same bytes, as three separate 8-bit planes for
// convertToLcc and as one interleaved float image for cvtColor, so a difference comes from the
// conversions and not from the loading.
TEST(LccPhoto, MatchesOpenCvYCrCb)
{
    const QImage img = TestPhotos::photo("kites.jpg", QImage::Format_RGB888);
    if (img.isNull())
        SKIP_WITHOUT_DATA() << "no test photograph: apt-get download of scribus-data failed";

    const ISize size(img.width(), img.height());
    PixelPlane rgb(channelBit(2) | channelBit(3) | channelBit(4), ChannelType_UInt8, size,
                   Vorla::CMM::cProfile::ptr_t());
    cv::Mat rgbF(size.height, size.width, CV_32FC3);
    std::vector<uint8_t> planes[3];
    for (auto& p : planes)
        p.resize(size_t(size.width) * size_t(size.height));
    for (int y = 0; y < size.height; ++y) {
        // QImage pads its rows to a multiple of four bytes, so the row start has to come from
        // constScanLine: at width 101 the pixels take 303 bytes but the row takes 304.
        const uchar* row = img.constScanLine(y);
        for (int x = 0; x < size.width; ++x)
            for (int c = 0; c < 3; ++c) {
                planes[c][size_t(y) * size_t(size.width) + size_t(x)] = row[3 * x + c];
                // OpenCV's float conversion expects channels from 0 to 1 and centres chroma on
                // 0.5, hence the division by 255.
                rgbF.ptr<float>(y)[3 * x + c] = float(row[3 * x + c]) / 255.0f;
            }
    }
    for (int c = 0; c < 3; ++c)
        setData(*rgb.channelForWrite(2 + c), size.rect(), planes[c].data(), unsigned(size.width));

    PixelPlane lcc;
    ASSERT_TRUE(Vorla::CalmoraFilter::convertToLcc(size.rect(), rgb, lcc, nullptr));
    cv::Mat ycrcb;
    cv::cvtColor(rgbF, ycrcb, cv::COLOR_RGB2YCrCb);

    // OpenCV's channel order is Y, Cr, Cb.
    const int opencvChannel[3] = {0, 2, 1};
    for (int k = 0; k < 3; ++k) {
        std::vector<float> got(size_t(size.width) * size_t(size.height));
        getData(*lcc.channel(18 + k), size.rect(), got.data(), unsigned(size.width * sizeof(float)));
        double worst = 0;
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                worst = std::max(worst, std::fabs(double(got[size_t(y) * size_t(size.width) + size_t(x)]) -
                                                  ycrcb.ptr<float>(y)[3 * x + opencvChannel[k]]));
        // The largest deviation in the picture decides. 5e-4 is about an eighth of one 8-bit step
        // (1/255, or 0.0039).
        EXPECT_LE(worst, 5e-4) << "Lcc channel " << 18 + k;
    }
}
