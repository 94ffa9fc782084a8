// The project's own denoising models (tools/denoise-models/onnx): each file
// run directly through the engine against the training side's own output,
// and the program's tile path against a direct run of the same file on the
// same mirrored input. A case runs once its model file is in the tree and is
// skipped before.
#include "support/Photos.h"
#include "support/TestData.h"
#include "nn/NoiseCacheAI.h"

#include "datastorage/PixelPlane.h"
#include "datastorage/PlaneTransfer.h"
#include "kernel/Locations.h"
#include "nn/Convert.h"
#include "nn/Framework.h"
#include "nn/FrameworkStart.h"
#include "nn/ModelManager.h"
#include "ModelKey.h"
#include "OrtLibrary.h"
#include "TileImage.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace Vorla;
using namespace Vorla::NN;
using DataStorage::PixelPlane;
using Rect = Detail::RectT<int>;

namespace {

struct ModelCase {
    ModelType type;
    const char* name;
};

void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.name; }

const ModelCase kModels[] = {{14, "LowNoise_v2"}, {5, "HardNoise_v2"}, {11, "JpegNoise_v2"}};

std::string modelFolder() { return CALMORA_SOURCE_DIR "/tools/denoise-models/onnx/"; }

bool exists(const std::string& path) { return std::ifstream(path).good(); }

// The whole file, or nothing when it cannot be read or exceeds the limit.
std::optional<std::vector<uint8_t>> readFile(const std::string& path, size_t limit)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return std::nullopt;
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<uint64_t>(size) > limit)
        return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
        return std::nullopt;
    return bytes;
}

using test::Image;
using test::maxDifference;
using test::readResult;

// The training side's reference pair: little-endian int32 height and width,
// then the input and the output, each H x W x 3 float32 (blue, green, red).
// Refuses anything but exactly that size.
bool readReference(const std::string& path, Image& input, Image& output, std::string* error)
{
    const auto bytes = readFile(path, 64u << 20);
    if (!bytes || bytes->size() < 8) {
        *error = "cannot read " + path;
        return false;
    }
    auto word = [&](size_t at) {
        const uint8_t* p = bytes->data() + at;
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
               static_cast<uint32_t>(p[3]) << 24;
    };
    const int32_t H = static_cast<int32_t>(word(0)), W = static_cast<int32_t>(word(4));
    if (H < 1 || W < 1 || H > 4096 || W > 4096 ||
        bytes->size() != 8 + 2 * static_cast<size_t>(H) * static_cast<size_t>(W) * 3 * 4) {
        *error = "malformed reference " + path;
        return false;
    }
    input = Image(W, H);
    output = Image(W, H);
    const size_t n = input.px.size();
    for (size_t i = 0; i < n; ++i) {
        uint32_t a = word(8 + 4 * i), b = word(8 + 4 * (n + i));
        std::memcpy(&input.px[i], &a, 4);
        std::memcpy(&output.px[i], &b, 4);
    }
    return true;
}

// A held-out photograph as red, green, blue floats in [0, 1]; empty when it
// could not be fetched.
Image heldOutPhoto(const char* name)
{
    const std::string dir = TestPhotos::heldOutPhotoDir();
    if (dir.empty())
        return {};
    const QImage img = QImage(QString::fromStdString(dir) + "/" + name + ".png").convertToFormat(QImage::Format_RGB888);
    if (img.isNull())
        return {};
    Image out(img.width(), img.height());
    for (int y = 0; y < img.height(); ++y) {
        const uchar* row = img.constScanLine(y);
        for (int x = 0; x < img.width() * 3; ++x)
            out.px[static_cast<size_t>(y) * img.width() * 3 + x] = row[x] / 255.0f;
    }
    return out;
}

// The photograph as the program holds a document: red, green, blue channels.
PixelPlane rgbPlane(const Image& rgb)
{
    const DataStorage::ChannelId ids[] = {2, 3, 4};
    const DataStorage::PixelFormat format(ids, 3, DataStorage::ChannelType(-3));
    PixelPlane plane(format, ISize(rgb.W, rgb.H), {});
    DataStorage::tSetData<PixelPlane>(plane, Rect(0, 0, rgb.W, rgb.H), rgb.px.data(), 0, format);
    return plane;
}

// The region [x0, x0 + w) x [y0, y0 + h) of the image extended by
// reflection with the edge repeated (.., 1, 0, 0, 1, .., n-1, n-1, ..), in
// blue, green, red order.
Image mirroredBgr(const Image& rgb, int x0, int y0, int w, int h)
{
    auto reflect = [](int u, int n) {
        const int m = ((u % (2 * n)) + 2 * n) % (2 * n);
        return m < n ? m : 2 * n - 1 - m;
    };
    Image out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int ch = 0; ch < 3; ++ch)
                out.at(x, y, ch) = rgb.at(reflect(x0 + x, rgb.W), reflect(y0 + y, rgb.H), 2 - ch);
    return out;
}

Image crop(const Image& img, int x0, int y0, int w, int h)
{
    Image out(w, h);
    for (int y = 0; y < h; ++y)
        std::copy_n(&img.px[(static_cast<size_t>(y0 + y) * img.W + x0) * 3], static_cast<size_t>(w) * 3,
                    &out.px[static_cast<size_t>(y) * w * 3]);
    return out;
}

class DenoiseModel : public ::testing::TestWithParam<ModelCase> {
protected:
    void SetUp() override
    {
        plainPath_ = modelFolder() + GetParam().name + ".onnx";
        if (!exists(plainPath_))
            GTEST_SKIP() << GetParam().name << " is not in the tree yet (" << plainPath_ << ")";
        SKIP_WITHOUT_ENGINE();
        init(FrameworkKind::Onxxruntime, "", test::realEnginePath(), "");
        ASSERT_TRUE(waitInit());
        const auto bytes = readFile(plainPath_, 64u << 20);
        ASSERT_TRUE(bytes) << plainPath_;
        plain_ = *bytes;
    }
    void TearDown() override
    {
        NN::release();
        if (!sealedPath_.empty())
            std::remove(sealedPath_.c_str());
    }

    // The file run straight through the engine, clamped to [0, 1] as the
    // program clamps.
    Image directRun(const Image& bgr)
    {
        NamesList inputs, outputs;
        std::unique_ptr<IModel> model =
            frameworkApi().createModel(RunMode::CPU, {plain_.data(), plain_.size()}, inputs, outputs, GetParam().name);
        EXPECT_TRUE(model);
        if (!model)
            return {};
        const TensorInfo info{DataType::Float32, {1, bgr.H, bgr.W, 3}};
        const Tensor input(info, bgr.px.data());
        RunResult result = model->run(&input, 1);
        EXPECT_EQ(result.index(), 1u) << (result.index() == 0 ? std::get<0>(result) : "");
        if (result.index() != 1 || std::get<1>(result).empty())
            return {};
        Image out(bgr.W, bgr.H);
        convert_n_to(std::get<1>(result)[0], out.px.data(), info);
        return out;
    }

    // The program's copy: enciphered with a throw-away pair of the test's own
    // settings, under the model's name in this test program's NN folder
    // (which no other test program shares; its cases run side by side, so each
    // writes its own temporary file and renames it over the same bytes).
    void installSealed()
    {
        using namespace Vorla::NN::test;
        configureModelKey(kKeyHex, kIvHex);
        const auto sealed = encrypt(plain_);
        Locations::writable(Dir::NN);
        const std::string path =
            Locations::filePath(Dir::NN, QString::fromStdString(std::string(GetParam().name) + ".ox")).toStdString();
        const std::string part = path + "." + std::to_string(::getpid()) + ".part";
        std::ofstream(part, std::ios::binary)
            .write(reinterpret_cast<const char*>(sealed.data()), static_cast<std::streamsize>(sealed.size()));
        ASSERT_EQ(std::rename(part.c_str(), path.c_str()), 0) << path;
        sealedPath_ = path;
    }

    std::string plainPath_;
    std::string sealedPath_;
    std::vector<uint8_t> plain_;
};

} // namespace

TEST_P(DenoiseModel, EngineOutputMatchesTheTrainingSideWithin1e5)
{
    const std::string path = modelFolder() + GetParam().name + ".reference.bin";
    if (!exists(path))
        GTEST_SKIP() << "no reference pair " << path;
    Image input, expected;
    std::string error;
    ASSERT_TRUE(readReference(path, input, expected, &error)) << error;
    const Image got = directRun(input);
    ASSERT_EQ(got.px.size(), expected.px.size());
    const double worst = maxDifference(got, expected);
    std::printf("%s: max |engine - torch| = %.3g\n", GetParam().name, worst);
    EXPECT_LE(worst, 1e-5);
}

// An image smaller than a tile is one tile of the program's size that ends
// at the image's far edges (the last column and row see T real pixels where
// the image allows), so the model sees the region from W - T - 64 to W + 64,
// mirrored, and the result is that run's output at the image's place. The
// document is red, green, blue; the model's input is blue, green, red.
TEST_P(DenoiseModel, ProgramTileMatchesADirectRunOnTheSameMirroredInput)
{
    const Image photo = heldOutPhoto("astronaut");
    if (photo.px.empty())
        SKIP_WITHOUT_DATA() << "no held-out photograph: apt-get download of python3-skimage failed";
    installSealed();
    const int T = tileSize(GetParam().type);
    ASSERT_EQ(T, 1024);
    const int M = NoiseCacheAI::MirrorSize;
    ASSERT_LE(photo.W, T);
    ASSERT_LE(photo.H, T);

    NoiseCacheAI cache(ISize(photo.W, photo.H), GetParam().type, T, 32, 0);
    QString error;
    ASSERT_TRUE(cache.StartTileProcess(rgbPlane(photo), Rect(0, 0, photo.W, photo.H), nullptr, &error))
        << error.toStdString();
    const Image got = readResult(cache, photo.W, photo.H);

    const int x0 = photo.W - T - M, y0 = photo.H - T - M;
    Image direct = directRun(mirroredBgr(photo, x0, y0, T + 2 * M, T + 2 * M));
    ASSERT_FALSE(direct.px.empty());
    for (float& v : direct.px)
        v = std::clamp(v, 0.0f, 1.0f);
    const double worst = maxDifference(got, crop(direct, -x0, -y0, photo.W, photo.H));
    std::printf("%s: max |tile - direct| = %.3g\n", GetParam().name, worst);
    EXPECT_LE(worst, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Models, DenoiseModel, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<ModelCase>& info) { return info.param.name; });

// Small tiles over a photograph that is not square: six tiles whose borders
// and overlaps fall inside the picture. The models are local (receptive
// radius well below the 64-pixel border) and shift-equivariant in steps of
// eight (the multi-scale networks, whose deepest level works at an eighth of
// the resolution) or four (JpegNoise, whose branch works at a quarter), and
// every tile origin is a multiple of eight here, so the blended result equals
// one run over the whole mirrored picture: a seam, a shifted tile or a wrong
// blend weight shows as a difference.
class DenoiseModelTiles : public DenoiseModel {};

TEST_P(DenoiseModelTiles, SmallTilesBlendIntoOneWholeRun)
{
    const Image photo = heldOutPhoto("coffee");
    if (photo.px.empty())
        SKIP_WITHOUT_DATA() << "no held-out photograph: apt-get download of python3-skimage failed";
    installSealed();
    const int M = NoiseCacheAI::MirrorSize;
    NoiseCacheAI cache(ISize(photo.W, photo.H), GetParam().type, 256, 32, 0);
    QString error;
    ASSERT_TRUE(cache.StartTileProcess(rgbPlane(photo), Rect(0, 0, photo.W, photo.H), nullptr, &error))
        << error.toStdString();
    const Image got = readResult(cache, photo.W, photo.H);

    Image direct = directRun(mirroredBgr(photo, -M, -M, photo.W + 2 * M, photo.H + 2 * M));
    ASSERT_FALSE(direct.px.empty());
    for (float& v : direct.px)
        v = std::clamp(v, 0.0f, 1.0f);
    const double worst = maxDifference(got, crop(direct, M, M, photo.W, photo.H));
    std::printf("%s: max |tiles - whole| = %.3g\n", GetParam().name, worst);
    EXPECT_LE(worst, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(LowAndJpeg, DenoiseModelTiles, ::testing::Values(kModels[0], kModels[2]),
                         [](const ::testing::TestParamInfo<ModelCase>& info) { return info.param.name; });
