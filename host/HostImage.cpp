/*
 * Allocates a document's samples and reads or writes them one at a time. Allocation checks the
 * sides and the depth, then the total size against a fixed limit and the memory available, and
 * only then touches the sample vector. The accessors do no range checks, so callers must pass
 * coordinates and planes within the image.
 */
#include "host/HostImage.h"

#include "platform/HugePages.h"

#include <unistd.h>

#include <fstream>

namespace host {

namespace {
// Below this the general allocator serves.
constexpr size_t kMappedFrom = size_t(4) << 20;
} // namespace

// The allocation and the release must pass the same byte count and threshold, since both are
// handed on to choose how the memory is treated.
void* allocateSamples(size_t bytes) { return Vorla::Platform::allocateBuffer(bytes, kMappedFrom); }

void freeSamples(void* p, size_t bytes) { Vorla::Platform::freeBuffer(p, bytes, kMappedFrom); }

bool HostImage::allocate(std::string* error)
{
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) {
        *error = "image size " + std::to_string(width) + " x " + std::to_string(height) + " is out of range";
        return false;
    }
    if (depth != 8 && depth != 16) {
        *error = "unsupported sample depth " + std::to_string(depth);
        return false;
    }
    // Multiplied in 64 bits: 300000 x 300000 pixels of 10 bytes are 900 billion bytes, far beyond
    // 32 bits.
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * uint64_t(pixelBytes());
    if (!fitsInMemory(bytes, error)) return false;
    data.assign(size_t(bytes), 0);
    return true;
}

namespace {

// MemAvailable of /proc/meminfo, else the physical memory; 0 when unknown.
uint64_t availableMemory()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    uint64_t kib = 0;
    std::string unit;
    // Reads name, number and unit together and stops at the first entry that lacks this form; the
    // shift turns KiB into bytes.
    while (meminfo >> key >> kib >> unit)
        if (key == "MemAvailable:") return kib << 10;
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : 0;
}

}  // namespace

bool fitsInMemory(uint64_t bytes, std::string* error)
{
    if (bytes > kMaxImageBytes) {
        *error = "image of " + std::to_string(bytes) + " bytes is too large";
        return false;
    }
    // A document passes through a few copies of this size (file, host
    // planes, the plug-in's buffers): refuse one that cannot fit three times.
    const uint64_t available = availableMemory();
    // An unknown amount (0) skips this test. With 3 GiB available, up to 1 GiB passes.
    if (available > 0 && bytes > available / 3) {
        *error = "image of " + std::to_string(bytes >> 20) + " MiB does not fit in the memory available (" +
                 std::to_string(available >> 20) + " MiB)";
        return false;
    }
    return true;
}

uint32_t HostImage::sample(int x, int y, int plane) const
{
    const uint8_t* p = pixel(x, y) + size_t(plane) * bytesPerSample();
    if (depth == 8) return *p;
    // Copied bytewise, as the sample's address is only a byte pointer.
    uint16_t v;
    __builtin_memcpy(&v, p, 2);
    return v;
}

void HostImage::setSample(int x, int y, int plane, uint32_t value)
{
    uint8_t* p = pixel(x, y) + size_t(plane) * bytesPerSample();
    if (depth == 8) {
        *p = uint8_t(value);
    } else {
        const uint16_t v = uint16_t(value);
        __builtin_memcpy(p, &v, 2);
    }
}

int16_t HostImage::imageMode() const
{
    switch (model) {
    case ColorModel::Gray: return depth == 16 ? 10 : 1;
    case ColorModel::RGB: return depth == 16 ? 11 : 3;
    case ColorModel::CMYK: return depth == 16 ? 13 : 4;
    }
    return 0;
}

}  // namespace host
