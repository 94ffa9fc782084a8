// Writing a 24 MP 8-bit RGB document (a smooth picture with noise, as a
// denoised photograph still has some) as PNG: the stand-in's writer beside
// Qt's PNG writer at its default level, in the same run. Goal: the
// stand-in's write a small share of an end-to-end run (a run at most 0.25 s
// per megapixel), so at least 4 x faster than Qt's default. Also reading that
// file back (8-bit) and a 16-bit one into the stand-in's document, the first
// step of every run on a PNG.

#include "host/ImageFile.h"
#include "host/ImageNoise.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

const host::HostImage& document()
{
    static const host::HostImage image = [] {
        host::HostImage d = host::cleanPicture(kWidth, kHeight, 8);
        host::addGaussianNoise(d, 3.0 / 255.0, 5);
        return d;
    }();
    return image;
}

std::string outPath() { return std::string(CALMORA_BUILD_DIR) + "/bench_host_png.png"; }

void StandIn(benchmark::State& state)
{
    const host::HostImage& d = document();
    std::string error;
    for (auto _ : state)
        if (!host::writeImage(outPath(), d, &error))
            state.SkipWithError(error.c_str());
    if (std::FILE* f = std::fopen(outPath().c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        state.counters["bytes"] = double(std::ftell(f));
        std::fclose(f);
    }
    std::remove(outPath().c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.data.size()));
}
BENCHMARK(StandIn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void QtDefault(benchmark::State& state)
{
    const host::HostImage& d = document();
    QImage img(d.width, d.height, QImage::Format_RGB888);
    for (int y = 0; y < d.height; ++y)
        std::copy_n(d.pixel(0, y), d.rowBytes(), img.scanLine(y));
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        benchmark::DoNotOptimize(writer.write(img));
        state.counters["bytes"] = double(buffer.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.data.size()));
}
BENCHMARK(QtDefault)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Reads back the stand-in's own file of the document at the given depth.
void Read(benchmark::State& state)
{
    const int depth = int(state.range(0));
    host::HostImage d = host::cleanPicture(kWidth, kHeight, depth);
    host::addGaussianNoise(d, 3.0 / 255.0, 5);
    std::string error;
    const std::string path = std::string(CALMORA_BUILD_DIR) + "/bench_host_png_read.png";
    if (!host::writeImage(path, d, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        host::HostImage back;
        if (!host::readImage(path, back, &error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(back.data.data());
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.data.size()));
}
BENCHMARK(Read)->ArgName("depth")->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace
