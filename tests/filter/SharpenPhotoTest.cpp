// Sharpening, halftone restoration and the noise estimate on real
// photographs: the unsharp mask against one built from OpenCV's Gaussian
// blur, a screened copy of the photograph descreened, and the estimate of
// the colour photograph with more and more noise.

#include "support/TestData.h"
#include "filter/MixAndSharp.h"
#include "filter/NoiseEstimate.h"
#include "filter/RestoreHalftone.h"

#include "datastorage/ChannelTransfer.h"
#include "TestPhotos.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <complex>
#include <cstdio>
#include <random>
#include <vector>

using namespace Vorla::DataStorage;
using Vorla::ISize;
using namespace Vorla::CalmoraFilter;

namespace {

// Reads m as 32-bit floats, so it must be CV_32F. The row stride is passed in bytes from m.step,
// which also covers a Mat whose rows are padded.
PixelPlane planeOf(const cv::Mat& m, ChannelId id)
{
    const ISize size(m.cols, m.rows);
    PixelPlane p(channelBit(id), ChannelType_Float, size, Vorla::CMM::cProfile::ptr_t());
    setData(*p.channelForWrite(id), size.rect(), m.ptr<float>(0), unsigned(m.step));
    return p;
}

// The reverse of planeOf: the channel must exist in p, as its pointer is used unchecked, and is
// read as floats.
cv::Mat matOf(const PixelPlane& p, ChannelId id)
{
    const ISize size = p.planeSize();
    cv::Mat m(size.height, size.width, CV_32F);
    getData(*p.channel(id), size.rect(), m.ptr<float>(0), unsigned(m.step));
    return m;
}

// Magnitude of the image's component at (fx, fy) cycles per pixel.
double magnitudeAt(const cv::Mat& m, double fx, double fy)
{
    // One term of the discrete Fourier transform, summed directly. It is not divided by the pixel
    // count, so compare it only between images of equal size.
    std::complex<double> sum = 0;
    for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x)
            sum += double(m.at<float>(y, x)) * std::polar(1.0, -2 * M_PI * (fx * x + fy * y));
    return std::abs(sum);
}

double psnr(const cv::Mat& a, const cv::Mat& b)
{
    cv::Mat d;
    cv::absdiff(a, b, d);
    // The peak value is 1.0: a difference of 0.1 everywhere gives a mean square of 0.01, hence 20
    // dB. Identical images give infinity.
    const double mse = cv::mean(d.mul(d))[0];
    return 10 * std::log10(1.0 / mse);
}

} // namespace

TEST(SharpenPhoto, UnsharpMaskMatchesOneFromAnIndependentBlur)
{
    const cv::Mat photo = TestPhotos::grayPhoto();
    if (photo.empty())
        SKIP_WITHOUT_DATA() << "no test photograph: apt-get download of scribus-data failed";
    const ISize size(photo.cols, photo.rows);
    const PixelPlane lum = planeOf(photo, ChannelId_Lcc0);
    PixelPlane out(channelBit(1), ChannelType_Float, size, Vorla::CMM::cProfile::ptr_t());
    s_denoiseSharp sharp;
    sharp.sharpenEnabled = 1;
    sharp.unsharpAmount = 100;
    // Radius 20 is compared with a Gaussian of sigma 2.0 below, and amount 100 with a factor of
    // 1.0.
    sharp.unsharpRadius = 20;
    sharp.refineEdges = 0;
    // The same plane goes in for both image arguments, so the expected image can be built from the
    // photograph alone.
    ASSERT_TRUE(MixAndSharp(100, sharp, size.rect(), lum, lum, out, nullptr));

    cv::Mat blurred, expected, diff;
    // An empty kernel size lets OpenCV derive it from sigma; the border mode repeats the edge
    // pixels.
    cv::GaussianBlur(photo, blurred, cv::Size(0, 0), 2.0, 2.0, cv::BORDER_REPLICATE);
    expected = photo + 1.0 * (photo - blurred);
    // Overshoot is cut to 0..1: a pixel of 0.9 with a blurred value of 0.6 gives 1.2 and becomes
    // 1.0, while 0.8 with 0.7 gives 0.9 and stays.
    cv::min(cv::max(expected, 0.0), 1.0, expected);
    cv::absdiff(matOf(out, 1), expected, diff);
    const double mean = cv::mean(diff)[0];
    std::printf("unsharp 100 %%, sigma 2: mean abs difference %.5f\n", mean);
    // A mean limit, a little under one 8-bit step (1/255 is about 0.0039); single pixels may
    // differ by more.
    EXPECT_LE(mean, 3e-3);
}

TEST(HalftonePhoto, AScreenedPhotographIsDescreened)
{
    const cv::Mat photo = TestPhotos::grayPhoto();
    if (photo.empty())
        SKIP_WITHOUT_DATA() << "no test photograph: apt-get download of scribus-data failed";
    // A clustered-dot screen of 4 x 4 pixels: each pixel black or white.
    static const int order[4][4] = {{12, 5, 6, 13}, {4, 0, 1, 7}, {11, 3, 2, 8}, {15, 10, 9, 14}};
    // The ranks 0 to 15 give thresholds from 0.03125 to 0.96875. A flat grey of 0.5 exceeds those
    // of ranks 0 to 7, so 8 of the 16 pixels turn white and the tile's average keeps the grey.
    cv::Mat screened(photo.size(), CV_32F);
    for (int y = 0; y < photo.rows; ++y)
        for (int x = 0; x < photo.cols; ++x)
            screened.at<float>(y, x) = photo.at<float>(y, x) > (float(order[y % 4][x % 4]) + 0.5f) / 16.0f ? 1.0f : 0.0f;
    const ISize size(photo.cols, photo.rows);
    PixelPlane restored;
    ASSERT_TRUE(RestoreHalftone(2.0f, size.rect(), planeOf(screened, 1), restored, nullptr));
    const cv::Mat result = matOf(restored, 1);

    // The screen repeats every 4 pixels, so its base frequency is 0.25 cycles per pixel across,
    // down and on the diagonal. A drop of 20 dB means a tenth of the magnitude.
    for (const auto& [fx, fy] : {std::pair{0.25, 0.0}, std::pair{0.0, 0.25}, std::pair{0.25, 0.25}}) {
        const double before = magnitudeAt(screened, fx, fy), after = magnitudeAt(result, fx, fy);
        const double drop = 20 * std::log10(before / after);
        std::printf("screen component (%g, %g): %.1f dB lower\n", fx, fy, drop);
        EXPECT_GE(drop, 20.0) << fx << ", " << fy;
    }
    const double screenedPsnr = psnr(screened, photo), restoredPsnr = psnr(result, photo);
    std::printf("PSNR against the photograph: screened %.2f dB, restored %.2f dB\n", screenedPsnr, restoredPsnr);
    // Guards against passing by blur alone: the result must also be closer to the photograph, and
    // 5 dB is about a third of the squared error.
    EXPECT_GE(restoredPsnr, screenedPsnr + 5.0);
}

TEST(NoiseEstimatePhoto, LuminanceSmoothingRisesWithTheNoise)
{
    const QImage img = TestPhotos::photo("kites.jpg", QImage::Format_RGB888);
    if (img.isNull())
        SKIP_WITHOUT_DATA() << "no test photograph: apt-get download of scribus-data failed";
    const ISize size(img.width(), img.height());
    // Below zero, so that an estimate of 0 for the photograph without added noise still counts as
    // a rise.
    int32_t previous = -1;
    for (double sigma : {0.0, 5.0, 10.0, 20.0}) {
        // Seeded anew for each level, so the levels share one random sequence and differ only in
        // strength.
        std::mt19937 rng(11);
        std::normal_distribution<double> noise(0.0, sigma);
        PixelPlane p(channelBit(2) | channelBit(3) | channelBit(4), ChannelType_UInt8, size,
                     Vorla::CMM::cProfile::ptr_t());
        for (int c = 0; c < 3; ++c) {
            std::vector<uint8_t> v(size_t(size.width) * size.height);
            for (int y = 0; y < size.height; ++y)
                for (int x = 0; x < size.width; ++x) {
                    // Three bytes per pixel in RGB888. Asking for each scan line separately allows
                    // for the padding Qt may put at the end of a row.
                    const double s = img.constScanLine(y)[3 * x + c] + (sigma > 0 ? noise(rng) : 0.0);
                    // Clamped before the cast, as 260 would otherwise wrap round to 4 and turn a
                    // highlight black.
                    v[size_t(y) * size.width + x] = uint8_t(std::lround(std::min(255.0, std::max(0.0, s))));
                }
            setData(*p.channelForWrite(ChannelId(2 + c)), size.rect(), v.data(), unsigned(size.width));
        }
        s_denoiseFilter e;
        ASSERT_TRUE(estimateNoiseLevels(centredAnalysisRect(size, 512), p, nullptr, e, nullptr));
        std::printf("sigma %g: LmNoise %d LmSmooth %d CrNoise %d CrSmooth %d\n", sigma, e.LmNoise, e.LmSmooth,
                    e.CrNoise, e.CrSmooth);
        // Strictly greater: two noise levels with the same estimate fail.
        EXPECT_GT(e.LmSmooth, previous) << "sigma " << sigma;
        previous = e.LmSmooth;
    }
}
