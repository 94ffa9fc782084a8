#pragma once
// A small writer of single-image TIFF files with LZW compression: 8 or 16
// bits per sample, chunky samples, gray (min-is-black), RGB or separated
// (CMYK), any further samples marked as unspecified extra samples. It keeps
// an image library out of the host's process. Little-endian; samples are
// written as they lie in memory.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Vorla::Platform {

enum class TiffColorSpace { Gray, RGB, CMYK };

struct TiffImage {
    int width = 0;
    int height = 0;
    int bitsPerSample = 8;   // 8 or 16
    int channels = 1;        // at least the colour space's count
    TiffColorSpace space = TiffColorSpace::Gray;
    const unsigned char* data = nullptr;
    size_t rowBytes = 0;     // distance between rows in `data`
};

// LZW-encodes `bytes` as one TIFF strip: a clear code first, the end code
// last, codes packed most significant bit first.
std::vector<unsigned char> lzwEncode(const unsigned char* bytes, size_t count);

// Writes the image to the open descriptor (positioned at 0). False with a
// reason when the image cannot be described or the writes fail.
bool writeTiff(int fd, const TiffImage& image, std::string* error);

} // namespace Vorla::Platform
