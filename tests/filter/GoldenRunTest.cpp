// The classic pipeline's results, pinned: hashes of every stage's output on
// a fixed noisy image (2 x 2 megatiles, so megatile seams and image edges are
// both covered) at 8 and 16 bits, and of the whole run without the dialog
// through the host stand-in (8-bit PNG, 16-bit TIFF). Work on the speed of
// the stages must leave these hashes alone; a change that alters results on
// purpose states its measured difference and records the new hashes.
//
// With CALMORA_GOLDEN_DUMP set to a folder, each stage's samples are written
// there as <name>.raw, or, when that file is already there, compared with it:
// the largest and the mean absolute difference are printed (float stages in
// 8-bit code values, i.e. x 255). That is how a changed stage is measured
// against the build before the change.

#include "filter/FilterCore.h"

#include "datastorage/ChannelTransfer.h"
#include "host/ImageFile.h"
#include "host/ImageNoise.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

using namespace Vorla::DataStorage;
using Vorla::ISize;

namespace {

constexpr int kWidth = 1700, kHeight = 1300;
constexpr uint32_t kRgb = (1u << 2) | (1u << 3) | (1u << 4);
constexpr uint32_t kLcc = (1u << 18) | (1u << 19) | (1u << 20);

uint64_t fnv1a(const void* data, size_t bytes, uint64_t h = 14695981039346656037ull)
{
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < bytes; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

std::string hex(uint64_t h)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, h);
    return text;
}

// Every sample of the plane's channels in mask, channel after channel, as
// doubles in code values of the plane's type (floats x 255).
struct Samples {
    std::vector<uint8_t> raw;
    std::vector<double> values;
};

Samples samplesOf(const PixelPlane& plane, uint32_t mask)
{
    Samples s;
    for (int id = 0; id < 32; ++id) {
        if (!(mask & (1u << id)))
            continue;
        const DataChannel* c = plane.channel(ChannelId(id));
        if (!c)
            continue;
        const ChannelType type = plane.channelType(ChannelId(id));
        const size_t n = size_t(c->size.width) * c->size.height;
        const size_t element = size_t(elementSizeOf(type));
        std::vector<uint8_t> buffer(n * element);
        getData(*c, c->size.rect(), buffer.data(), unsigned(c->size.width * element));
        for (size_t i = 0; i < n; ++i) {
            double v = 0;
            if (type == ChannelType_UInt8)
                v = buffer[i];
            else if (type == ChannelType_UInt16) {
                uint16_t u;
                std::memcpy(&u, &buffer[i * 2], 2);
                v = u;
            } else {
                float f;
                std::memcpy(&f, &buffer[i * 4], 4);
                v = double(f) * 255.0;
            }
            s.values.push_back(v);
        }
        s.raw.insert(s.raw.end(), buffer.begin(), buffer.end());
    }
    return s;
}

// Writes or compares the dump of one stage when CALMORA_GOLDEN_DUMP is set.
void dumpOrCompare(const std::string& name, const std::vector<double>& values)
{
    const char* dir = std::getenv("CALMORA_GOLDEN_DUMP");
    if (!dir || !*dir)
        return;
    const std::string path = std::string(dir) + "/" + name + ".raw";
    if (!std::filesystem::exists(path)) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * sizeof(double)));
        return;
    }
    std::vector<double> before(values.size());
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(before.data()), std::streamsize(before.size() * sizeof(double)));
    ASSERT_EQ(size_t(in.gcount()), before.size() * sizeof(double)) << path;
    double largest = 0, sum = 0;
    size_t differing = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        const double d = std::fabs(values[i] - before[i]);
        largest = std::max(largest, d);
        sum += d;
        differing += d != 0 ? 1 : 0;
    }
    std::printf("[golden] %-24s max |diff| %.6g, mean |diff| %.6g, %zu of %zu samples differ\n", name.c_str(), largest,
                sum / double(values.size()), differing, values.size());
}

std::string stageHash(const std::string& name, const PixelPlane& plane, uint32_t mask)
{
    const Samples s = samplesOf(plane, mask);
    dumpOrCompare(name, s.values);
    return hex(fnv1a(s.raw.data(), s.raw.size()));
}

// A smooth RGB picture with noise from a fixed-seed generator of our own
// (no library distribution, so the image is the same everywhere).
PixelPlane noisyPlane(ChannelType type)
{
    PixelPlane p(kRgb, type, ISize(kWidth, kHeight), Vorla::CMM::cProfile::ptr_t());
    uint64_t state = 0x9E3779B97F4A7C15ull;
    auto uniform = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return double(state >> 11) / double(1ull << 53);
    };
    const double full = type == ChannelType_UInt8 ? 255.0 : 65535.0;
    for (int id = 2; id <= 4; ++id) {
        std::vector<uint16_t> v16(size_t(kWidth) * kHeight);
        std::vector<uint8_t> v8(v16.size());
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const double base = 0.2 + 0.12 * id + 0.25 * std::sin(x / 37.0 + id) * std::cos(y / 53.0) +
                                    ((x / 211 + y / 157) % 2 ? 0.1 : -0.1);
                const double noise = (uniform() + uniform() + uniform() - 1.5) * 0.12;
                const double s = std::min(1.0, std::max(0.0, base + noise));
                v16[size_t(y) * kWidth + x] = uint16_t(std::lround(s * full));
                v8[size_t(y) * kWidth + x] = uint8_t(std::lround(s * 255.0));
            }
        if (type == ChannelType_UInt8)
            setData(*p.channelForWrite(ChannelId(id)), IRect(0, 0, kWidth, kHeight), v8.data(), unsigned(kWidth));
        else
            setData(*p.channelForWrite(ChannelId(id)), IRect(0, 0, kWidth, kHeight), v16.data(),
                    unsigned(kWidth * 2));
    }
    return p;
}

struct StageHashes {
    const char* lcc;
    const char* median1;
    const char* median2;
    const char* denoise;
    const char* result;
};

void expectStages(ChannelType type, const StageHashes& golden)
{
    const std::string tag = type == ChannelType_UInt8 ? "8bit" : "16bit";
    const PixelPlane source = noisyPlane(type);
    FltOption settings;
    settings.currMode = 1;
    CalmoraCache cache;
    PixelPlane result(kRgb, type, ISize(kWidth, kHeight), Vorla::CMM::cProfile::ptr_t());
    ASSERT_TRUE(Vorla::CalmoraFilter::FilterCore(cache, settings, IRect(0, 0, kWidth, kHeight), source, result,
                                                 nullptr));
    EXPECT_EQ(stageHash("stage_lcc_" + tag, cache.lccPlane, kLcc), golden.lcc);
    EXPECT_EQ(stageHash("stage_median1_" + tag, cache.medianPlane, kLcc), golden.median1);
    EXPECT_EQ(stageHash("stage_median2_" + tag, cache.medianScratchPlane, kLcc), golden.median2);
    EXPECT_EQ(stageHash("stage_denoise_" + tag, cache.denoisePlane, kLcc), golden.denoise);
    EXPECT_EQ(stageHash("stage_result_" + tag, result, kRgb), golden.result);
}

TEST(GoldenRun, ClassicStagesAt8Bit)
{
    expectStages(ChannelType_UInt8, {"40f3d7f86be6b015", "700ea1bdadc41693", "dfe66d30d5df92a6", "969b982112fc6d2c",
                                     "f87d991f6a6a2f65"});
}

TEST(GoldenRun, ClassicStagesAt16Bit)
{
    expectStages(ChannelType_UInt16, {"7cf9aad81177f257", "e267419edf519d22", "98b3ac6aea3d3726", "23f501c247748814",
                                      "025609bd86995589"});
}

// The whole run through the host stand-in, the real plug-in and the real
// program, with the recorded classic settings and no dialog.
std::string hostRun(int depth, const std::string& extension)
{
    const std::string root = TestSupport::testRoot();
    const std::string d = std::to_string(depth);
    host::HostImage noisy = host::cleanPicture(kWidth, kHeight, depth);
    host::addGaussianNoise(noisy, 20.0 / 255.0, 42);
    const std::string in = root + "/golden-in" + d + extension;
    const std::string out = root + "/golden-out" + d + extension;
    std::string error;
    EXPECT_TRUE(host::writeImage(in, noisy, &error)) << error;
    const std::string cmd = std::string(HOST_EXE) + " --plugin '" PLUGIN_BUNDLE "' --in '" + in + "' --out '" + out +
                            "' --no-dialog --descriptor '" CLASSIC_DESCRIPTOR "' > '" + root + "/golden-host" + d +
                            ".out' 2>&1 < /dev/null";
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << TestSupport::slurp(root + "/golden-host" + d + ".out");
    host::HostImage image;
    if (!host::readImage(out, image, &error)) {
        ADD_FAILURE() << error;
        return std::string();
    }
    std::vector<double> values(size_t(image.width) * image.height * size_t(image.planes()));
    for (int y = 0, i = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            for (int c = 0; c < image.planes(); ++c)
                values[size_t(i++)] = image.sample(x, y, c);
    dumpOrCompare("host_" + d + "bit", values);
    return hex(fnv1a(image.data.data(), image.data.size()));
}

TEST(GoldenRun, HostRunOfAn8BitPng)
{
    EXPECT_EQ(hostRun(8, ".png"), "681f4876456ef806");
}

TEST(GoldenRun, HostRunOfA16BitTiff)
{
    EXPECT_EQ(hostRun(16, ".tif"), "95d130ab74569e9c");
}

} // namespace
