// The newer generation's 8-bit medians against OpenCV's median blur
// (replicated borders), and its float medians against OpenCV's float median
// blur of the quantised levels.
#include "filter/Median.h"

#include "MedianTestSupport.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <cmath>

using namespace MedianTest;
using Vorla::ISize;
using Vorla::CalmoraFilter::makeMedian_v10;

namespace {

const uint32_t grey = channelBit(1);

// Counts unequal samples instead of asserting on them, so a failure reports one number. got must
// be packed without row padding and have the dimensions of want.
size_t differences(const std::vector<uint8_t>& got, const cv::Mat& want)
{
    size_t n = 0;
    for (int y = 0; y < want.rows; ++y)
        for (int x = 0; x < want.cols; ++x)
            n += got[size_t(y) * size_t(want.cols) + size_t(x)] != want.at<uint8_t>(y, x);
    return n;
}

} // namespace

// 3000 x 2000: three by two megatiles, so seams and borders both count.
TEST(MedianOpenCv, EightBitPairsEqualMedianBlur)
{
    const ISize size(3000, 2000);
    const std::vector<uint8_t> in = noisy8(size.width, size.height, 11);
    PixelPlane p = planeOf(grey, ChannelType_UInt8, size);
    writeChannel(p, 1, in);
    // This cv::Mat borrows the vector's memory without copying, so in must outlive src. The
    // constructor wants a non-const pointer; medianBlur only reads its source.
    const cv::Mat src(size.height, size.width, CV_8UC1, const_cast<uint8_t*>(in.data()));
    // Radii go in pairs (1, 2), (3, 4), (5, 6) and (7, 8), which gives OpenCV kernel sizes 3 to
    // 17.
    for (int r = 1; r <= 7; r += 2) {
        const int r2 = r + 1;
        PixelPlane a = planeOf(grey, ChannelType_UInt8, size), b = planeOf(grey, ChannelType_UInt8, size);
        ASSERT_TRUE(makeMedian_v10(size.rect(), p, r, a, r2, b, nullptr));
        cv::Mat wantA, wantB;
        cv::medianBlur(src, wantA, 2 * r + 1);
        cv::medianBlur(src, wantB, 2 * r2 + 1);
        EXPECT_EQ(differences(readChannel<uint8_t>(a, 1), wantA), 0u) << "radius " << r;
        EXPECT_EQ(differences(readChannel<uint8_t>(b, 1), wantB), 0u) << "radius " << r2;
    }
}

TEST(MedianOpenCv, FloatPairEqualsMedianBlurOfTheLevels)
{
    const ISize size(1800, 300);
    const std::vector<uint8_t> seed = noisy8(size.width, size.height, 12);
    std::vector<float> in(seed.size());
    // noisy8 ends at 244, so the largest numerator is 244 * 64 + 60 = 15676, inside the levels 0
    // to 16383.
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = (float(seed[i]) * 64.0f + float(i % 61)) / 16383.0f;
    // OpenCV's float median of the levels, scaled as the stage scales them.
    cv::Mat levels(size.height, size.width, CV_32FC1);
    // Levels are taken from the float samples, not from the integers behind them, because dividing
    // and multiplying by 16383 can land just under a whole number, which truncation then lowers by
    // one.
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            levels.at<float>(y, x) = std::trunc(in[size_t(y) * size_t(size.width) + size_t(x)] * 16383.0f);
    PixelPlane p = planeOf(grey, ChannelType_Float, size), a = planeOf(grey, ChannelType_Float, size),
               b = planeOf(grey, ChannelType_Float, size);
    writeChannel(p, 1, in);
    ASSERT_TRUE(makeMedian_v10(size.rect(), p, 1, a, 2, b, nullptr));
    // Radius 1 is kernel size 3 and radius 2 is 5. OpenCV's medianBlur takes float images at these
    // two sizes only.
    for (auto [plane, ksize] : {std::pair<PixelPlane*, int>{&a, 3}, {&b, 5}}) {
        cv::Mat want;
        cv::medianBlur(levels, want, ksize);
        const std::vector<float> got = readChannel<float>(*plane, 1);
        size_t wrong = 0;
        // Exact equality is meant: the median is a whole level, and dividing it by the same float
        // constant gives the same bits.
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                wrong += got[size_t(y) * size_t(size.width) + size_t(x)] != want.at<float>(y, x) / 16383.0f;
        EXPECT_EQ(wrong, 0u) << "ksize " << ksize;
    }
}
