// The blur on a real photograph against an independent Gaussian blur
// (OpenCV's, float32, kernel size from sigma, replicated border).

#include "support/TestData.h"
#include "filter/GaussianBlur.h"

#include "datastorage/ChannelTransfer.h"
#include "TestPhotos.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>

using Vorla::GaussianBlur;
using Vorla::ISize;
using Vorla::DataStorage::ChannelType_Float;
using Vorla::DataStorage::DataChannel;

TEST(GaussianBlurPhoto, MatchesAnIndependentGaussianBlur)
{
    const cv::Mat photo = TestPhotos::grayPhoto();
    if (photo.empty())
        SKIP_WITHOUT_DATA() << "no test photograph: apt-get download of scribus-data failed";
    const ISize size(photo.cols, photo.rows);
    DataChannel::ptr_t channel(new DataChannel(size, ChannelType_Float));
    Vorla::DataStorage::setData(*channel, size.rect(), photo.ptr<float>(0), unsigned(photo.step));
    for (float sigma : {1.0f, 2.0f, 5.0f}) {
        DataChannel::ptr_t out(new DataChannel(size, ChannelType_Float));
        GaussianBlur::blurPlaneSingle(*channel, *out, {sigma, sigma}, size.rect(), size.rect(), nullptr, false);
        cv::Mat ours(photo.rows, photo.cols, CV_32F);
        Vorla::DataStorage::getData(*out, size.rect(), ours.ptr<float>(0), unsigned(ours.step));
        cv::Mat theirs;
        cv::GaussianBlur(photo, theirs, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
        cv::Mat diff;
        cv::absdiff(ours, theirs, diff);
        const double meanDiff = cv::mean(diff)[0];
        // Each box pass repeats its own input's edge samples, where a blur of
        // the edge-replicated source would repeat the source's: the two part
        // within all passes' reach of the border (up to 0.08 next to a bright
        // border row), so the sample-wise bound holds inside that margin.
        const int margin = 3 * GaussianBlur::setupAxis(3, sigma).radius;
        const cv::Rect inner(margin, margin, photo.cols - 2 * margin, photo.rows - 2 * margin);
        double maxDiff = 0;
        cv::minMaxLoc(diff(inner), nullptr, &maxDiff);
        EXPECT_LE(meanDiff, 2e-3) << "sigma " << sigma;
        EXPECT_LE(maxDiff, 2e-2) << "sigma " << sigma;
        double maxAll = 0;
        cv::minMaxLoc(diff, nullptr, &maxAll);
        std::printf("sigma %g: mean %.5f, max inside %.5f, max with border %.5f\n", sigma, meanDiff, maxDiff, maxAll);
        RecordProperty("sigma" + std::to_string(int(sigma)) + "_mean", std::to_string(meanDiff));
    }
}
