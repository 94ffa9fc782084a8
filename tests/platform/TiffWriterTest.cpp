// The LZW TIFF writer, read back with libtiff.

#include "platform/TiffWriter.h"
#include "platform/TiffReadBack.h"
#include "support/TestFiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <unistd.h>

using Vorla::Platform::TiffColorSpace;
using Vorla::Platform::TiffImage;

namespace {

using TestSupport::testRoot;

// Noise hardly compresses, Flat repeats one byte, and Ramp changes slowly along and between rows,
// so the encoder meets short and long matches.
enum class Fill { Noise, Flat, Ramp };

// One image to write, with the photometric value libtiff should report for it: 1 for gray, 2 for
// RGB and 5 for CMYK.
struct Case {
    const char* name;
    TiffColorSpace space;
    int bits, channels, width, height;
    Fill fill;
    size_t padding; // bytes after each row in memory
    uint16_t photometric;
};

// Builds the image as it lies in memory, where rowBytes may exceed the bytes the samples need.
std::vector<unsigned char> makePixels(const Case& c, size_t rowBytes)
{
    // Padding keeps the value 0xEE, so a writer that ran past the end of a row would put foreign
    // bytes into the file and fail the row comparison.
    std::vector<unsigned char> p(rowBytes * size_t(c.height), 0xEE);
    // The fixed seed gives the same noise on each run, which keeps a failure repeatable.
    std::mt19937 random(7);
    // Bytes of samples in a row, without padding: 300 pixels of 3 channels at 8 bits make 900,
    // while that case's rowBytes is 905.
    const size_t row = size_t(c.width) * size_t(c.channels) * size_t(c.bits / 8);
    // The ramp holds a value for three bytes and wraps at 256: in row 0, bytes 0 to 2 are 0, byte
    // 765 is 255 and byte 768 is 0 again. Row 1 starts at 1.
    for (int y = 0; y < c.height; ++y)
        for (size_t i = 0; i < row; ++i)
            p[size_t(y) * rowBytes + i] = c.fill == Fill::Noise  ? uint8_t(random())
                                          : c.fill == Fill::Flat ? uint8_t(0x5A)
                                                                 : uint8_t((i / 3 + size_t(y)) & 0xFF);
    return p;
}

} // namespace

TEST(TiffWriter, ReadsBackWithLibtiff)
{
    const Case cases[] = {
        {"gray8 noise", TiffColorSpace::Gray, 8, 1, 37, 23, Fill::Noise, 0, 1},
        {"rgb8 ramp padded", TiffColorSpace::RGB, 8, 3, 300, 200, Fill::Ramp, 5, 2},
        {"cmyk8 flat", TiffColorSpace::CMYK, 8, 4, 1000, 300, Fill::Flat, 0, 5},
        {"gray16 noise", TiffColorSpace::Gray, 16, 1, 129, 64, Fill::Noise, 2, 1},
        {"rgb16 noise, many strips", TiffColorSpace::RGB, 16, 3, 700, 90, Fill::Noise, 0, 2},
        {"cmyk16 ramp", TiffColorSpace::CMYK, 16, 4, 64, 64, Fill::Ramp, 0, 5},
        {"rgb8 with an extra sample", TiffColorSpace::RGB, 8, 4, 50, 40, Fill::Noise, 0, 2},
        {"one pixel", TiffColorSpace::Gray, 8, 1, 1, 1, Fill::Flat, 0, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t row = size_t(c.width) * size_t(c.channels) * size_t(c.bits / 8);
        std::vector<unsigned char> pixels = makePixels(c, row + c.padding);
        TiffImage image;
        image.width = c.width;
        image.height = c.height;
        image.bitsPerSample = c.bits;
        image.channels = c.channels;
        image.space = c.space;
        image.data = pixels.data();
        image.rowBytes = row + c.padding;
        std::string path = testRoot() + "/t" + std::to_string(n++) + ".tiff";
        // Truncation matters if the path already exists: old bytes past the new end would
        // otherwise stay in the file.
        int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        std::string error;
        ASSERT_TRUE(Vorla::Platform::writeTiff(fd, image, &error)) << error;
        ::close(fd);
        tiffcheck::TiffContent t = tiffcheck::readTiff(path);
        ASSERT_TRUE(t.ok);
        EXPECT_EQ(t.width, uint32_t(c.width));
        EXPECT_EQ(t.height, uint32_t(c.height));
        EXPECT_EQ(t.bits, c.bits);
        EXPECT_EQ(t.samples, c.channels);
        // 5 is TIFF's number for LZW; the planar value 1 below means that a pixel's samples are
        // stored side by side.
        EXPECT_EQ(t.compression, 5);
        EXPECT_EQ(t.photometric, c.photometric);
        EXPECT_EQ(t.planar, 1);
        // The file holds no padding, so the size is row times height. It is asserted first because
        // the memcmp below relies on it to stay inside the buffer.
        ASSERT_EQ(t.pixels.size(), row * size_t(c.height));
        // The two sides step differently: by row in the file's pixels, by row plus padding in
        // memory. For the padded case, row 2 starts at 1800 in one and 1810 in the other.
        for (int y = 0; y < c.height; ++y)
            ASSERT_EQ(0, std::memcmp(t.pixels.data() + row * size_t(y), pixels.data() + (row + c.padding) * size_t(y),
                                     row))
                << "row " << y;
    }
}

// Long inputs cross every code width and several table clears; the code
// width switch must match the reader's at each of them.
TEST(TiffWriter, LzwCodeWidthsAndClears)
{
    for (size_t size : {size_t(255), size_t(600), size_t(5000), size_t(300000)}) {
        std::vector<unsigned char> bytes(size);
        // Seeded with the length, so the sequence differs between sizes but repeats between runs.
        std::mt19937 random{unsigned(size)};
        for (size_t i = 0; i < size; ++i)
            bytes[i] = uint8_t(random() % 7); // a few symbols: many codes, long strings
        // Colour space, depth and channels stay at TiffImage's defaults. The comparison with bytes
        // below holds only while these come to one byte per pixel.
        TiffImage image;
        image.width = int(size);
        image.height = 1;
        image.data = bytes.data();
        image.rowBytes = size;
        std::string path = testRoot() + "/lzw" + std::to_string(size) + ".tiff";
        int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(Vorla::Platform::writeTiff(fd, image, nullptr));
        ::close(fd);
        tiffcheck::TiffContent t = tiffcheck::readTiff(path);
        ASSERT_TRUE(t.ok) << size;
        EXPECT_EQ(t.pixels, bytes) << size;
    }
}

TEST(TiffWriter, RefusesWhatItCannotDescribe)
{
    unsigned char pixels[64] = {};
    // A 4 by 4 image with one channel, using 16 of the 64 bytes. The cases change a copy of it, so
    // a refusal comes from that change: rowBytes 3, for example, is one less than the 4 a row
    // needs.
    TiffImage base;
    base.width = 4;
    base.height = 4;
    base.channels = 1;
    base.data = pixels;
    base.rowBytes = 4;
    struct {
        const char* name;
        void (*change)(TiffImage&);
    } cases[] = {
        {"empty", [](TiffImage& i) { i.width = 0; }},
        {"12 bits", [](TiffImage& i) { i.bitsPerSample = 12; }},
        {"RGB with two channels", [](TiffImage& i) { i.space = TiffColorSpace::RGB; i.channels = 2; }},
        {"short rows", [](TiffImage& i) { i.rowBytes = 3; }},
        {"no data", [](TiffImage& i) { i.data = nullptr; }},
    };
    for (auto& c : cases) {
        TiffImage image = base;
        c.change(image);
        std::string error;
        // A descriptor that accepts writes, so the failure has to come from the image description
        // and no file is left behind.
        int fd = ::open("/dev/null", O_WRONLY);
        EXPECT_FALSE(Vorla::Platform::writeTiff(fd, image, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        ::close(fd);
    }
}
