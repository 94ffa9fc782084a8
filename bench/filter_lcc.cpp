// convertToLcc of a 4096 x 4096 8-bit RGB plane against OpenCV's RGB to
// YCrCb conversion of the same pixels as float32 (goal: within 3 x).
#include "datastorage/ChannelTransfer.h"
#include "datastorage/PixelPlane.h"
#include "filter/LccConversion.h"

#include <opencv2/imgproc.hpp>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

using namespace Vorla::DataStorage;

namespace {

constexpr int side = 4096;

// The fixed seed gives the same samples on every run; each keeps only the low 8 bits of a
// generator output.
std::vector<uint8_t> noise(unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(size_t(side) * side);
    for (auto& s : v)
        s = uint8_t(rng());
    return v;
}

// Takes c from 0 to 2. All three planes, 16 MiB each, are built on the first call, so that call
// must stay outside a timed loop.
const std::vector<uint8_t>& channelData(int c)
{
    static const std::vector<uint8_t> data[3] = {noise(1), noise(2), noise(3)};
    return data[c];
}

void BM_ConvertToLcc(benchmark::State& state)
{
    PixelPlane rgb(channelBit(2) | channelBit(3) | channelBit(4), ChannelType_UInt8, Vorla::ISize(side, side),
                   Vorla::CMM::cProfile::ptr_t());
    // Channel ids start at 2, so c = 0, 1, 2 fills ids 2, 3, 4, matching the mask above.
    for (int c = 0; c < 3; ++c)
        setData(*rgb.channelForWrite(2 + c), Vorla::IRect(0, 0, side, side), channelData(c).data(), side);
    PixelPlane lcc;
    Vorla::CalmoraFilter::convertToLcc(Vorla::IRect(0, 0, side, side), rgb, lcc, nullptr); // destination made
    for (auto _ : state)
        benchmark::DoNotOptimize(Vorla::CalmoraFilter::convertToLcc(Vorla::IRect(0, 0, side, side), rgb, lcc, nullptr));
    state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
}
// Wall time is reported because CPU time would by default cover the main thread only, missing work
// done on other threads.
BENCHMARK(BM_ConvertToLcc)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCvRgbToYCrCbFloat(benchmark::State& state)
{
    cv::Mat rgb(side, side, CV_32FC3);
    // Interleaves the planes, scaled to 0..1: x = 1, c = 2 lands at float 5 of its row.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            for (int c = 0; c < 3; ++c)
                rgb.ptr<float>(y)[3 * x + c] = channelData(c)[size_t(y) * side + size_t(x)] / 255.0f;
    // Starts empty, so the first timed conversion also allocates it; later ones reuse the buffer.
    cv::Mat out;
    for (auto _ : state) {
        cv::cvtColor(rgb, out, cv::COLOR_RGB2YCrCb);
        benchmark::DoNotOptimize(out.data);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
}
BENCHMARK(BM_OpenCvRgbToYCrCbFloat)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
