// Runs the classic pipeline over one noisy picture with many noise levels
// and prints, for each, the error of the result against the clean picture.
// The stage cache keeps the colour conversion and the median guides between
// the runs, so only the denoise is computed again. Used by fit.py and
// fit_guide.py.
//
//   calmora_levels_probe <clean.png> <noisy.png>
//   stdin:  lines "LmNoise LmSmooth CrNoise CrSmooth [LmAmount [BlurLerp
//           [halfSizeBox]]]" (the values left out keep the recorded 100, 80
//           and 6)
//   stdout: per line "<luminance MSE> <chroma MSE> <RGB MSE>", in units of
//           the full range squared (Lcc for the first two)

#include "datastorage/ChannelTransfer.h"
#include "datastorage/PixelPlane.h"
#include "filter/CalmoraCache.h"
#include "filter/FilterCore.h"
#include "filter/FltOption.h"

#include <QImage>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace Vorla::DataStorage;
using Vorla::ISize;
using namespace Vorla::CalmoraFilter;

namespace {

constexpr uint32_t kRgb = (1u << 2) | (1u << 3) | (1u << 4);

std::vector<uint8_t> rgbOf(const QImage& img)
{
    const QImage rgb = img.convertToFormat(QImage::Format_RGB888);
    std::vector<uint8_t> v(size_t(rgb.width()) * rgb.height() * 3);
    for (int y = 0; y < rgb.height(); ++y)
        std::copy_n(rgb.constScanLine(y), size_t(rgb.width()) * 3, v.data() + size_t(y) * rgb.width() * 3);
    return v;
}

PixelPlane planeOf(const std::vector<uint8_t>& rgb, ISize size)
{
    PixelPlane p(kRgb, ChannelType_UInt8, size, Vorla::CMM::cProfile::ptr_t());
    std::vector<uint8_t> c(size_t(size.width) * size.height);
    for (int id = 2; id <= 4; ++id) {
        for (size_t i = 0; i < c.size(); ++i)
            c[i] = rgb[i * 3 + size_t(id - 2)];
        setData(*p.channelForWrite(ChannelId(id)), size.rect(), c.data(), unsigned(size.width));
    }
    return p;
}

std::vector<uint8_t> rgbOf(const PixelPlane& p)
{
    const ISize size = p.planeSize();
    std::vector<uint8_t> v(size_t(size.width) * size.height * 3), c(size_t(size.width) * size.height);
    for (int id = 2; id <= 4; ++id) {
        getData(*p.channel(ChannelId(id)), size.rect(), c.data(), unsigned(size.width));
        for (size_t i = 0; i < c.size(); ++i)
            v[i * 3 + size_t(id - 2)] = c[i];
    }
    return v;
}

void lcc(const uint8_t* px, double out[3])
{
    const double r = px[0] / 255.0, g = px[1] / 255.0, b = px[2] / 255.0;
    out[0] = 0.114 * b + 0.299 * r + 0.587 * g;
    out[1] = 0.5 * b - 0.16874 * r - 0.33126 * g;
    out[2] = -0.08131 * b + 0.5 * r - 0.41869 * g;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: calmora_levels_probe <clean.png> <noisy.png>\n");
        return 2;
    }
    const QImage cleanImg(argv[1]), noisyImg(argv[2]);
    if (cleanImg.isNull() || noisyImg.isNull() || cleanImg.size() != noisyImg.size()) {
        std::fprintf(stderr, "calmora_levels_probe: cannot read the pictures, or their sizes differ\n");
        return 1;
    }
    const ISize size(cleanImg.width(), cleanImg.height());
    const std::vector<uint8_t> clean = rgbOf(cleanImg);
    const PixelPlane noisy = planeOf(rgbOf(noisyImg), size);
    CalmoraCache cache;
    FltOption settings;
    settings.currMode = 1;
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream in(line);
        s_denoiseFilter& f = settings.s_denoiseFilter;
        if (!(in >> f.LmNoise >> f.LmSmooth >> f.CrNoise >> f.CrSmooth))
            continue;
        const FltOption defaults;
        int32_t extra[3] = {defaults.LmAmount, defaults.s_denoiseFilter.BlurLerp,
                            defaults.s_denoiseFilter.halfSizeBox};
        for (int32_t& v : extra) {
            int32_t read = 0;
            if (!(in >> read))
                break;
            v = read;
        }
        settings.LmAmount = extra[0];
        f.BlurLerp = extra[1];
        f.halfSizeBox = extra[2];
        PixelPlane result(kRgb, ChannelType_UInt8, size, Vorla::CMM::cProfile::ptr_t());
        if (!FilterCore(cache, settings, size.rect(), noisy, result, nullptr)) {
            std::fprintf(stderr, "calmora_levels_probe: the filter failed\n");
            return 1;
        }
        const std::vector<uint8_t> out = rgbOf(result);
        double eL = 0, eC = 0, eRgb = 0;
        for (size_t i = 0; i < out.size(); i += 3) {
            double a[3], b[3];
            lcc(&out[i], a);
            lcc(&clean[i], b);
            eL += (a[0] - b[0]) * (a[0] - b[0]);
            eC += (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]);
            for (int k = 0; k < 3; ++k)
                eRgb += (out[i + k] - double(clean[i + k])) * (out[i + k] - double(clean[i + k])) / 65025.0;
        }
        const double n = double(out.size() / 3);
        std::printf("%.9g %.9g %.9g\n", eL / n, eC / (2 * n), eRgb / (3 * n));
        std::fflush(stdout);
    }
    return 0;
}
