#pragma once
// Reads a TIFF file back with libtiff, for checking what our writer wrote.

#include <cstdint>
#include <string>
// libtiff's old integer names clash in spelling with the host interface's.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <tiffio.h>
#pragma GCC diagnostic pop
#include <vector>

namespace tiffcheck {

struct TiffContent {
    bool ok = false;
    uint32_t width = 0, height = 0;
    uint16_t bits = 0, samples = 0, compression = 0, photometric = 0, planar = 0;
    std::vector<unsigned char> pixels; // rows one after the other, as stored
};

inline TiffContent readTiff(const std::string& path)
{
    TiffContent c;
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif)
        return c;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &c.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &c.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &c.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &c.samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &c.compression);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &c.photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &c.planar);
    const tmsize_t line = TIFFScanlineSize(tif);
    c.pixels.resize(size_t(line) * c.height);
    c.ok = true;
    for (uint32_t y = 0; y < c.height; ++y)
        if (TIFFReadScanline(tif, c.pixels.data() + size_t(line) * y, y, 0) < 0)
            c.ok = false;
    TIFFClose(tif);
    return c;
}

} // namespace tiffcheck
