#pragma once
// The stand-in's document: planes interleaved per pixel, samples in the
// host's own encoding (8-bit 0-255; 16-bit 0-32768; CMYK inverted, so that
// the full value means no ink), colour planes first, then transparency.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

// Samples of a document come from pages of their own, offered to the system
// as huge pages: a document of tens of megabytes is then faulted in a few
// large pages rather than one small page at a time.
void* allocateSamples(size_t bytes);
void freeSamples(void* p, size_t bytes);

template <typename T>
struct SampleAllocator {
    using value_type = T;
    SampleAllocator() = default;
    template <typename U>
    SampleAllocator(const SampleAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t n) { return static_cast<T*>(allocateSamples(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { freeSamples(p, n * sizeof(T)); }
    template <typename U>
    bool operator==(const SampleAllocator<U>&) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!=(const SampleAllocator<U>&) const noexcept
    {
        return false;
    }
};

enum class ColorModel { Gray, RGB, CMYK };

struct HostImage {
    int width = 0;
    int height = 0;
    ColorModel model = ColorModel::Gray;
    int depth = 8;              // bits per sample: 8 or 16
    bool alpha = false;         // one transparency plane after the colour planes
    std::string icc;            // embedded ICC profile bytes, empty when none
    double xResolution = 72.0;  // pixels per inch
    double yResolution = 72.0;
    bool compressed = false;    // read from a compressed TIFF or a PNG: a TIFF written from it is LZW-compressed
    std::vector<uint8_t, SampleAllocator<uint8_t>> data; // rows top to bottom, pixels left to right, planes interleaved

    int colorPlanes() const { return model == ColorModel::Gray ? 1 : model == ColorModel::RGB ? 3 : 4; }
    int planes() const { return colorPlanes() + (alpha ? 1 : 0); }
    int bytesPerSample() const { return depth / 8; }
    size_t pixelBytes() const { return size_t(planes()) * bytesPerSample(); }
    size_t rowBytes() const { return size_t(width) * pixelBytes(); }

    // Allocates zeroed samples for the current size and layout; false when the
    // size is out of range.
    bool allocate(std::string* error);

    uint8_t* pixel(int x, int y) { return data.data() + size_t(y) * rowBytes() + size_t(x) * pixelBytes(); }
    const uint8_t* pixel(int x, int y) const
    {
        return data.data() + size_t(y) * rowBytes() + size_t(x) * pixelBytes();
    }
    // One sample as an integer in the host's encoding.
    uint32_t sample(int x, int y, int plane) const;
    void setSample(int x, int y, int plane, uint32_t value);
    // Full-scale value of a sample: 255 or 32768.
    uint32_t maxValue() const { return depth == 16 ? 32768u : 255u; }

    // The host image mode of this layout (1, 3, 4, 10, 11, 13).
    int16_t imageMode() const;
};

// Largest side and sample count the stand-in accepts from a file.
constexpr int kMaxImageSide = 300000;
constexpr uint64_t kMaxImageBytes = uint64_t(4) << 30;

// Whether an image of this many bytes may be allocated: at most
// kMaxImageBytes, and a third of the memory available.
bool fitsInMemory(uint64_t bytes, std::string* error);

// 16-bit file samples (0-65535) to host samples (0-32768) and back, rounded
// to nearest, so that a file the stand-in wrote reads back unchanged.
inline uint16_t fileToHost16(uint16_t v) { return uint16_t((uint32_t(v) * 32768u + 32767u) / 65535u); }
inline uint16_t hostToFile16(uint16_t h)
{
    if (h > 32768) h = 32768;
    return uint16_t((uint32_t(h) * 65535u + 16384u) / 32768u);
}

}  // namespace host
