// The AI tile cache end to end: the source read with its mirrored border,
// the model run through the model manager, the clamp, the blend into the
// result plane and the failure paths. The models are stand-ins of a test
// framework: an identity, a 3 x 3 box, a 5 x 5 Gaussian, a constant that
// grows with every run, a wrong element count, no output, a failing run and
// a slow identity.
#include "nn/NoiseCacheAI.h"

#include "datastorage/PixelPlane.h"
#include "datastorage/PlaneTransfer.h"
#include "datastorage/ProgressData.h"
#include "kernel/Locations.h"
#include "nn/BlendWeights.h"
#include "nn/Framework.h"
#include "nn/FrameworkStart.h"
#include "nn/ModelManager.h"
#include "platform/Alert.h"
#include "OnnxWriter.h"
#include "OrtLibrary.h"
#include "TileImage.h"
#include "support/LogCapture.h"

#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace Vorla;
using namespace Vorla::NN;
using DataStorage::PixelPlane;
using Rect = Detail::RectT<int>;

namespace {

constexpr ModelType kType = 14; // "LowNoise_v2"

// ---- Stand-in models ------------------------------------------------------

std::atomic<int> g_runs{0};

// Per sample of an interleaved [1, S, S, 3] image: out(y, x) = sum of the
// kernel over clamped neighbours.
void convolve(const float* in, float* out, int S, const std::vector<float>& k1)
{
    // The kernel length has to be odd, so that t + r runs over exactly 0 .. 2r: three weights give
    // r = 1, five give r = 2.
    const int r = static_cast<int>(k1.size()) / 2;
    // The 2D kernel is applied as two 1D passes, rows into tmp and then columns into out. Weights
    // of 1/3 in both passes multiply to 1/9 per pixel, which is the box that
    // worstBoxBlurDifference() computes directly.
    std::vector<float> tmp(static_cast<size_t>(S) * S * 3);
    auto cl = [S](int v) { return v < 0 ? 0 : (v >= S ? S - 1 : v); };
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x)
            for (int ch = 0; ch < 3; ++ch) {
                float s = 0.0f;
                for (int t = -r; t <= r; ++t)
                    s += k1[t + r] * in[(static_cast<size_t>(y) * S + cl(x + t)) * 3 + ch];
                tmp[(static_cast<size_t>(y) * S + x) * 3 + ch] = s;
            }
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x)
            for (int ch = 0; ch < 3; ++ch) {
                float s = 0.0f;
                // Reads tmp, not in: the column pass has to start from the finished row pass, so
                // the two loops cannot be merged.
                for (int t = -r; t <= r; ++t)
                    s += k1[t + r] * tmp[(static_cast<size_t>(cl(y + t)) * S + x) * 3 + ch];
                out[(static_cast<size_t>(y) * S + x) * 3 + ch] = s;
            }
}

// A model whose behaviour is picked by its kind text. Returning a string from run() reports a
// failure, returning a vector of tensors reports success, even when that vector is empty.
class StandInModel : public IModel {
public:
    explicit StandInModel(std::string kind) : kind_(std::move(kind)) {}
    const std::vector<Endpoint>& inputs() const override { return endpoints_; }
    const std::vector<Endpoint>& outputs() const override { return endpoints_; }
    RunResult run(const Tensor* inputs, uint64_t) override
    {
        // Counted before anything else, so failing runs count too and a waiting thread sees the
        // run as soon as it starts. The local n keeps this run's own number even if another run
        // begins meanwhile.
        const int n = ++g_runs;
        const Tensor& in = inputs[0];
        // Only one side is read from the [1, S, S, 3] shape; the code below takes the image to be
        // square.
        const int S = static_cast<int>(in.shape.dims[1]);
        // rfind with position 0 tests for the prefix only. The rest is the error: "fail:engine
        // refused the tile" returns "engine refused the tile".
        if (kind_.rfind("fail:", 0) == 0)
            return kind_.substr(5);
        std::vector<Tensor> out;
        if (kind_ == "nooutput")
            return out;
        if (kind_ == "wrongcount") {
            // Half of each side means a quarter of the samples: S = 64 would give 32 x 32 x 3 =
            // 3072 instead of 12288. The contents do not matter, since the count alone must make
            // the tile fail.
            out.emplace_back(TensorInfo{DataType::Float32, {1, S / 2, S / 2, 3}});
            return out;
        }
        out.emplace_back(in.info());
        const float* src = static_cast<const float*>(in.data());
        float* dst = static_cast<float*>(out[0].data_rw());
        const size_t count = static_cast<size_t>(S) * S * 3;
        if (kind_ == "identity" || kind_ == "slow") {
            // Long enough for DestroyingTheCacheWaitsForARunningPass to start deleting the cache
            // while this run is still asleep.
            if (kind_ == "slow")
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            std::copy_n(src, count, dst);
        } else if (kind_ == "box3") {
            convolve(src, dst, S, {1.0f / 3, 1.0f / 3, 1.0f / 3});
        } else if (kind_ == "gauss5") {
            // The weights add up to 16/16, so a flat area keeps its brightness and only variation
            // between pixels is reduced.
            convolve(src, dst, S, {1.0f / 16, 4.0f / 16, 6.0f / 16, 4.0f / 16, 1.0f / 16});
        } else if (kind_ == "counter") {
            // The value tells which run made a tile: 0.1 for the first after SetUp(), 0.2 for the
            // second. Three runs stay below 1, so the clamp does not alter them.
            std::fill_n(dst, count, 0.1f * n);
        } else if (kind_ == "overshoot") {
            // Samples are interleaved, so i % 3 is the channel: channel 0 lies above the range,
            // channel 1 below it and channel 2 is NaN.
            for (size_t i = 0; i < count; ++i)
                dst[i] = i % 3 == 0 ? 1.5f : (i % 3 == 1 ? -0.5f : std::nanf(""));
        }
        return out;
    }

private:
    std::string kind_;
    // Stays empty: both inputs() and outputs() hand out this list.
    std::vector<Endpoint> endpoints_;
};

// Makes the model named by the file's text. Its extension is this
// process's own, so parallel test processes never share a model file.
class StandInFramework : public FrameworkApi {
public:
    // Process 1234, for example, gets ".standin1234". modelExtension() returns a pointer into this
    // string, so that pointer is good only while the framework object lives.
    StandInFramework() : extension_(".standin" + std::to_string(getpid())) {}
    std::unique_ptr<IModel> createModel(RunMode, ByteView bytes, NamesList&, NamesList&, std::string_view) override
    {
        // The bytes carry no terminating zero, so the length is passed along; the string is the
        // model's own copy of the file's text.
        return std::make_unique<StandInModel>(
            std::string(reinterpret_cast<const char*>(bytes.data), bytes.size));
    }
    const std::string& gpuProviderText() const override { return provider_; }
    const char* modelExtension() const override { return extension_.c_str(); }
    // Leaves the bytes unchanged and reports success, so the plain kind text written by useModel()
    // stays readable.
    bool decrypt(std::vector<uint8_t>&) override { return true; }
    FrameworkKind kind() const override { return FrameworkKind::Onxxruntime; }

private:
    std::string extension_;
    std::string provider_;
};

// ---- Captured messages and alerts -----------------------------------------

struct Captured {
    // Guards alerts only. The log pointer is set and reset by SetUp() and TearDown() and read
    // without this lock.
    std::mutex mutex;
    std::unique_ptr<TestSupport::LogCapture> log;   // while a test runs
    std::vector<Platform::Alert> alerts;
};

// A function-local static is built on first use and outlives each test, so the alert hook can
// refer to it without holding a fixture. For the same reason TearDown() has to empty it.
Captured& captured()
{
    static Captured c;
    return c;
}

// Yields a copy, or an empty list when no capture is installed, so the counting helpers need no
// check of their own.
std::vector<TestSupport::LoggedMessage> capturedLines()
{
    return captured().log ? captured().log->messages() : std::vector<TestSupport::LoggedMessage>();
}

class NoiseCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        detail::setCurrentFramework(std::make_unique<StandInFramework>());
        captured().log = std::make_unique<TestSupport::LogCapture>();
        Platform::setAlertCaptureHook([](const Platform::Alert& a) {
            // An alert is raised on whichever thread runs the pass, so the list is locked here and
            // in alerts().
            std::lock_guard<std::mutex> lock(captured().mutex);
            captured().alerts.push_back(a);
        });
        // The counter is global and would otherwise carry on from the previous test, shifting the
        // values of the "counter" model and the expected run counts.
        g_runs = 0;
    }
    void TearDown() override
    {
        Platform::setAlertCaptureHook({});
        captured().log.reset();
        NN::release();
        // An empty path means that the test installed no model and there is nothing to delete.
        if (!modelPath_.empty())
            std::remove(modelPath_.c_str());
        std::lock_guard<std::mutex> lock(captured().mutex);
        captured().alerts.clear();
    }

    // The stand-in that the cache's model name loads from now on.
    void useModel(const std::string& kind)
    {
        // The file name is the same for each kind, so a model kept from the earlier text could
        // hide the new one. BadOutputsFailTheTile switches kinds within a single test.
        ManagerCore::instance().clear();
        const std::string name = std::string(modelName(kType)) + frameworkApi().modelExtension();
        // std::ofstream creates no missing folders, so the folder has to be there before the file
        // is opened below.
        Locations::writable(Dir::NN);
        modelPath_ = Locations::filePath(Dir::NN, QString::fromStdString(name)).toStdString();
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // a cache can load the file. Opening truncates, so a shorter kind leaves no tail of a
        // longer one.
        std::ofstream(modelPath_, std::ios::binary) << kind;
    }

    // Compares the whole text, so a caller must include the trailing newline where the message has
    // one.
    static int countLines(QtMsgType type, const std::string& text)
    {
        int n = 0;
        for (const auto& l : capturedLines())
            n += l.type == type && l.text.toStdString() == text;
        return n;
    }
    // For lines whose tail varies, such as tile numbers or error details. It counts messages of
    // any type.
    static int countPrefix(const std::string& prefix)
    {
        int n = 0;
        for (const auto& l : capturedLines())
            n += l.text.startsWith(QString::fromStdString(prefix));
        return n;
    }
    // Returns a copy made under the lock, so a test can look through it without holding the mutex.
    static std::vector<Platform::Alert> alerts()
    {
        std::lock_guard<std::mutex> lock(captured().mutex);
        return captured().alerts;
    }

    std::string modelPath_;
};

// ---- Images -----------------------------------------------------------------

using test::Image;
using test::maxDifference;
using test::readResult;

// A fixed seed makes the same image on each call within a build. The samples stay within 0 .. 1,
// so the cache's clamp leaves them alone and an identity model can be compared with the source.
Image randomImage(int W, int H, unsigned seed)
{
    Image img(W, H);
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(0.0f, 1.0f);
    for (float& v : img.px)
        v = d(gen);
    return img;
}

// The same format is named for the plane and for the source pixels, so the transfer is asked for
// no conversion.
PixelPlane planeOf(const Image& img)
{
    PixelPlane plane(NoiseCacheAI::bgrFloat(), ISize(img.W, img.H), {});
    DataStorage::tSetData<PixelPlane>(plane, Rect(0, 0, img.W, img.H), img.px.data(), 0, NoiseCacheAI::bgrFloat());
    return plane;
}

// Largest difference between `got` and a 3 x 3 box blur of `src` whose
// border pixels repeat the edge.
double worstBoxBlurDifference(const Image& src, const Image& got)
{
    const int W = src.W, H = src.H;
    auto cl = [](int v, int n) { return v < 0 ? 0 : (v >= n ? n - 1 : v); };
    double worst = 0.0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int ch = 0; ch < 3; ++ch) {
                double s = 0.0;
                // At the corner (0, 0) the clamped window counts the corner pixel four times, its
                // two edge neighbours twice each and the diagonal one once, nine in all. Mirroring
                // that repeats the edge gives the same outer ring for a radius of 1, so the cache
                // can be held to this result at the image border too.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        s += src.at(cl(x + dx, W), cl(y + dy, H), ch);
                worst = std::max(worst, std::abs(s / 9.0 - got.at(x, y, ch)));
            }
    return worst;
}

// In decibels for a peak value of 1: a mean squared error of 0.01 gives 20 dB, and halving the
// error amplitude adds about 6 dB. Identical images would divide by zero and yield infinity.
double psnr(const Image& a, const Image& ref)
{
    double se = 0.0;
    for (size_t i = 0; i < a.px.size(); ++i)
        se += (double(a.px[i]) - ref.px[i]) * (double(a.px[i]) - ref.px[i]);
    return 10.0 * std::log10(1.0 / (se / a.px.size()));
}

} // namespace

// ---- Results ----------------------------------------------------------------

TEST_F(NoiseCache, IdentityGivesTheSourceEverywhere)
{
    useModel("identity");
    // Several tiles with overlaps and shifted last tiles; an image smaller
    // than a tile (mostly mirrored input); one exactly one tile.
    for (const ISize size : {ISize(300, 200), ISize(40, 30), ISize(64, 64)}) {
        const Image src = randomImage(size.width, size.height, 3);
        const PixelPlane plane = planeOf(src);
        NoiseCacheAI cache(size, kType, 64, 32, 0);
        ASSERT_TRUE(cache.StartTileProcess(plane, Rect(0, 0, size.width, size.height), nullptr, nullptr));
        // The tolerance covers float rounding in the blend, where two equal samples are weighted
        // by 1 - w and w and added up again.
        EXPECT_LT(maxDifference(readResult(cache, size.width, size.height), src), 1e-6)
            << size.width << "x" << size.height;
    }
}

TEST_F(NoiseCache, BoxModelEqualsABlurOfTheEdgeRepeatedImage)
{
    useModel("box3");
    const int W = 300, H = 200;
    const Image src = randomImage(W, H, 5);
    NoiseCacheAI cache(ISize(W, H), kType, 64, 32, 0);
    // The temporary plane lives until the end of this statement, which is enough because
    // StartTileProcess() returns only when the pass is over.
    ASSERT_TRUE(cache.StartTileProcess(planeOf(src), Rect(0, 0, W, H), nullptr, nullptr));
    const Image got = readResult(cache, W, H);

    EXPECT_LT(worstBoxBlurDifference(src, got), 1e-6);
}

TEST_F(NoiseCache, OverlapsBlendNeighbouringTiles)
{
    // One row of three tiles (step 32, the last one shifted to [36, 100));
    // the model answers 0.1, 0.2, 0.3 for its first, second, third run.
    useModel("counter");
    const int W = 100, H = 64;
    NoiseCacheAI cache(ISize(W, H), kType, 64, 32, 0);
    // The expected values below hold only for this layout, with tiles at [0, 64), [32, 96) and
    // [36, 100).
    ASSERT_EQ(cache.columns(), 3);
    ASSERT_EQ(cache.rows(), 1);
    ASSERT_TRUE(cache.StartTileProcess(planeOf(randomImage(W, H, 1)), Rect(0, 0, W, H), nullptr, nullptr));
    const Image got = readResult(cache, W, H);
    const std::vector<float> w = blendWeights(32);
    // Each tile fades in over the 32 columns where the previous one ends. The third tile starts at
    // 36, but its first 28 columns go unused: its fade begins at 64, where the first tile ends. So
    // column 40 mixes 0.1 and 0.2 by w[8], and column 70 mixes 0.2 and 0.3 by w[6]. The numbers
    // also require the tiles to run from left to right.
    auto expected = [&](int x) -> float {
        if (x < 32)
            return 0.1f;
        if (x < 64)
            return 0.1f * (1.0f - w[x - 32]) + 0.2f * w[x - 32];
        if (x < 96)
            return 0.2f * (1.0f - w[x - 64]) + 0.3f * w[x - 64];
        return 0.3f;
    };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int ch = 0; ch < 3; ++ch)
                ASSERT_NEAR(got.at(x, y, ch), expected(x), 1e-6) << x << "," << y;
}

TEST_F(NoiseCache, OutputsAreClampedAndNaNBecomesZero)
{
    useModel("overshoot");
    const int W = 64, H = 64;
    NoiseCacheAI cache(ISize(W, H), kType, 64, 32, 0);
    ASSERT_TRUE(cache.StartTileProcess(planeOf(randomImage(W, H, 2)), Rect(0, 0, W, H), nullptr, nullptr));
    const Image got = readResult(cache, W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Exact comparison is right here, since clamping yields the bounds themselves. A NaN
            // that slipped through would fail as well, because it equals nothing.
            ASSERT_EQ(got.at(x, y, 0), 1.0f);
            ASSERT_EQ(got.at(x, y, 1), 0.0f);
            ASSERT_EQ(got.at(x, y, 2), 0.0f);
        }
}

TEST_F(NoiseCache, GaussianModelRemovesNoise)
{
    useModel("gauss5");
    const int W = 256, H = 192;
    Image clean(W, H), noisy(W, H);
    std::mt19937 gen(42);
    std::normal_distribution<float> noise(0.0f, 25.0f / 255.0f);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int ch = 0; ch < 3; ++ch) {
                // A slow wave between 0.25 and 0.75, with a period of about 209 pixels across and
                // 314 down. A 5 x 5 blur barely changes it, so what the model removes is almost
                // entirely noise.
                const float v = 0.5f + 0.25f * std::sin(x * 0.03f + ch) * std::cos(y * 0.02f);
                clean.at(x, y, ch) = v;
                noisy.at(x, y, ch) = std::min(1.0f, std::max(0.0f, v + noise(gen)));
            }
    NoiseCacheAI cache(ISize(W, H), kType, 64, 32, 0);
    ASSERT_TRUE(cache.StartTileProcess(planeOf(noisy), Rect(0, 0, W, H), nullptr, nullptr));
    const double before = psnr(noisy, clean);
    const double after = psnr(readResult(cache, W, H), clean);
    // The squared weights of the 1D kernel add up to 70/256, about 0.27, and to about 0.075 in 2D,
    // which is some 11 dB less noise for independent samples. A gain of 3 dB therefore leaves wide
    // room for clipping and blur loss.
    EXPECT_GE(after - before, 3.0) << before << " -> " << after;
}

TEST_F(NoiseCache, ASecondPassRunsNoModel)
{
    useModel("identity");
    const Image src = randomImage(300, 200, 9);
    const PixelPlane plane = planeOf(src);
    NoiseCacheAI cache(ISize(300, 200), kType, 64, 32, 0);
    ASSERT_TRUE(cache.StartTileProcess(plane, Rect(100, 50, 200, 120), nullptr, nullptr));
    const int runs = g_runs;
    // Without this check the comparison after the second pass would also hold if neither pass had
    // run a model.
    EXPECT_GT(runs, 0);
    ASSERT_TRUE(cache.StartTileProcess(plane, Rect(100, 50, 200, 120), nullptr, nullptr));
    EXPECT_EQ(g_runs.load(), runs);
    EXPECT_EQ(countPrefix("tile "), runs * 2); // "got result" once, "cached" once per tile
}

// ---- Mirroring ----------------------------------------------------------------

TEST(NoiseCacheMirror, RepeatsTheEdgeAndMirrorsCornersTwice)
{
    // A 3 x 2 valid block inside an 11 x 9 buffer: pads left 5, right 3,
    // top 4, bottom 3. Each sample holds 10 x valid row + valid column.
    const int width = 11, height = 9, left = 5, right = 3, top = 4, bottom = 3;
    // Valid samples lie between 0 and 12, so a pad sample that was never written still shows -1
    // and fails the comparison.
    std::vector<float> buf(width * height * 3, -1.0f);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            for (int ch = 0; ch < 3; ++ch)
                buf[((top + r) * width + left + c) * 3 + ch] = 10.0f * r + c;
    // The pads are passed as left, top, right, bottom, not in the order in which the constants are
    // declared.
    NoiseCacheAI::mirrorBorder(buf.data(), width, height, left, top, right, bottom);

    // 0, 1, .., n-1, n-1, .., 0, 0, 1, .. going outwards from each edge.
    auto reflect = [](int k, int n) {
        // The pattern repeats after 2n steps, so a pad may be wider than the valid block. For n =
        // 3, k = 0 .. 6 gives 0, 1, 2, 2, 1, 0, 0.
        const int m = k % (2 * n);
        return m < n ? m : 2 * n - 1 - m;
    };
    // Buffer rows 0 .. 3 map to valid rows 0, 1, 1, 0, and rows 6 .. 8 below the block to 1, 0, 0.
    // The bottom counts back from the last row, hence 1 - reflect().
    auto validRow = [&](int y) {
        if (y < top)
            return reflect(top - 1 - y, 2);
        if (y >= height - bottom)
            return 1 - reflect(y - (height - bottom), 2);
        return y - top;
    };
    // Columns 0 .. 4 map to 1, 2, 2, 1, 0, and columns 8 .. 10 to 2, 1, 0.
    auto validCol = [&](int x) {
        if (x < left)
            return reflect(left - 1 - x, 3);
        if (x >= width - right)
            return 2 - reflect(x - (width - right), 3);
        return x - left;
    };
    // Row and column are reflected independently, which covers the corners: buffer pixel (0, 0)
    // takes valid row 0 and column 1 and must hold 1.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(buf[(y * width + x) * 3 + 1], 10.0f * validRow(y) + validCol(x)) << x << "," << y;
    // The first pad row and column repeat the edge.
    EXPECT_EQ(buf[((top - 1) * width + left) * 3], 0.0f);
    EXPECT_EQ(buf[(top * width + left - 1) * 3], 0.0f);
}

// In a process of its own (the threadsafe style re-runs the program for
// this test alone), so that its mirroring is the process's first.
TEST(NoiseCacheMirror, FirstMirroringLogsTheTemporaryFolderOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto child = [] {
        TestSupport::LogCapture log;
        // EXPECT_EXIT matches its pattern against the child's stderr, so the captured warnings are
        // passed on to it.
        log.onMessage([](const TestSupport::LoggedMessage& m) {
            if (m.type == QtWarningMsg)
                std::fprintf(stderr, "%s\n", m.text.toUtf8().constData());
        });
        std::vector<float> buf(4 * 4 * 3, 0.0f);
        NoiseCacheAI::mirrorBorder(buf.data(), 4, 4, 1, 1, 1, 1);
        NoiseCacheAI::mirrorBorder(buf.data(), 4, 4, 1, 1, 1, 1);
        // The exit code carries the number of warnings out of the child process. Two mirrorings
        // must give 1; a warning for each call would give 2 and fail the test.
        std::exit(int(log.texts(QtWarningMsg).size()));
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(1), "Temp path = \"");
}

// ---- Failures -------------------------------------------------------------------

TEST_F(NoiseCache, AFailedRunWithAnErrorTextPointer)
{
    useModel("fail:engine refused the tile");
    NoiseCacheAI cache(ISize(100, 64), kType, 64, 32, 0);
    QString error;
    EXPECT_FALSE(cache.StartTileProcess(planeOf(randomImage(100, 64, 1)), Rect(0, 0, 100, 64), nullptr, &error));
    EXPECT_EQ(error.toStdString(), "run_nn failed (engine refused the tile)");
    // A lower bound, because the number of tiles tried before the pass gives up is not fixed here.
    EXPECT_GE(countLines(QtCriticalMsg, "NN::ManagerCore::instance()->run() failed: engine refused the tile\n"), 1);
    // A caller that supplies a text pointer receives the error there, so no alert may appear as
    // well.
    EXPECT_TRUE(alerts().empty());
    for (const auto& t : cache.tiles())
        EXPECT_EQ(t.done, 0);
}

TEST_F(NoiseCache, AFailedRunWithoutAPointerAlertsOncePerPass)
{
    useModel("fail:engine refused the tile");
    NoiseCacheAI cache(ISize(100, 64), kType, 64, 32, 0);
    DataStorage::BaseProgressData progress;
    EXPECT_FALSE(cache.StartTileProcess(planeOf(randomImage(100, 64, 1)), Rect(0, 0, 100, 64), &progress, nullptr));
    EXPECT_TRUE(progress.isCancelled());
    const auto a = alerts();
    // The layout has three tiles and the model refuses each run, yet the user may see only one
    // alert per pass.
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].title, "ERROR");
    EXPECT_EQ(a[0].text,
              "Probably, one of the third - party programs interferes with the operation of the neural network.");
    EXPECT_EQ(countLines(QtDebugMsg, "tile 0:0 - ERROR\n"), 1);
}

// Models sealed with another build's key: the user is told so, once a
// pass, instead of the engine message.
TEST_F(NoiseCache, AModelKeyMismatchIsNamed)
{
    const std::string text =
        "the AI models could not be opened: the key in /home/u/.config/VORLA/Calmora.conf does not match these files";
    useModel("fail:" + text);
    NoiseCacheAI cache(ISize(100, 64), kType, 64, 32, 0);
    DataStorage::BaseProgressData progress;
    EXPECT_FALSE(cache.StartTileProcess(planeOf(randomImage(100, 64, 1)), Rect(0, 0, 100, 64), &progress, nullptr));
    const auto a = alerts();
    ASSERT_EQ(a.size(), 1u);
    // The model's own text has to reach the alert unchanged, unlike the general wording expected
    // for other engine errors.
    EXPECT_EQ(a[0].text, text);
}

TEST_F(NoiseCache, BadOutputsFailTheTile)
{
    for (const std::string kind : {"wrongcount", "nooutput"}) {
        useModel(kind);
        NoiseCacheAI cache(ISize(64, 64), kType, 64, 32, 0);
        QString error;
        EXPECT_FALSE(cache.StartTileProcess(planeOf(randomImage(64, 64, 1)), Rect(0, 0, 64, 64), nullptr, &error))
            << kind;
        // The 15 characters are exactly the fixed part, "run_nn failed (". The detail that follows
        // differs between the two kinds and is left open.
        EXPECT_EQ(error.left(15).toStdString(), "run_nn failed (") << kind;
        EXPECT_EQ(cache.tiles()[0].done, 0) << kind;
        EXPECT_FALSE(cache.isBusy());
        EXPECT_GE(countPrefix("NN::ManagerCore::instance()->run() failed: "), 1) << kind;
    }
    // Without a progress record the pass still says it failed.
    NoiseCacheAI cache(ISize(64, 64), kType, 64, 32, 0);
    // The model file left by the last turn of the loop, "nooutput", is still installed and makes
    // this pass fail.
    EXPECT_FALSE(cache.StartTileProcess(planeOf(randomImage(64, 64, 1)), Rect(0, 0, 64, 64), nullptr, nullptr));
}

TEST_F(NoiseCache, TileSizeNotAMultipleOf16FailsEveryTileWithoutABox)
{
    useModel("identity");
    NoiseCacheAI cache(ISize(100, 60), kType, 40, 8, 0);
    EXPECT_FALSE(cache.StartTileProcess(planeOf(randomImage(100, 60, 1)), Rect(0, 0, 100, 60), nullptr, nullptr));
    // One line per tile: this failure is reported for each tile, not once for the pass.
    EXPECT_EQ(countLines(QtCriticalMsg, "NoiseCacheAI::RunNN(), mr size 176x176, TileSize = 40, MirrorSize = 64\n"),
              cache.columns() * cache.rows());
    EXPECT_TRUE(alerts().empty());
    // The size is refused before the engine is reached, so even a working model is not run.
    EXPECT_EQ(g_runs.load(), 0);
}

// ---- Lifetime -------------------------------------------------------------------

TEST_F(NoiseCache, DestroyingTheCacheWaitsForARunningPass)
{
    useModel("slow");
    const Image src = randomImage(300, 200, 4);
    const PixelPlane plane = planeOf(src);
    // Held by a raw pointer so that the test decides the moment of destruction, while the other
    // thread is still inside StartTileProcess().
    auto* cache = new NoiseCacheAI(ISize(300, 200), kType, 64, 32, 0);
    // Starts as true, so the false expected at the end can only come from the pass itself.
    std::atomic<bool> result{true};
    std::thread pass([&] { result = cache->StartTileProcess(plane, Rect(0, 0, 300, 200), nullptr, nullptr); });
    // The model raises the counter before it sleeps, so leaving this loop means that the first run
    // is under way.
    while (g_runs.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto start = std::chrono::steady_clock::now();
    delete cache; // the model is still running its first tile
    // The run sleeps for 300 ms. Asking for only 100 leaves 200 ms of slack for the time between
    // the start of the run and the delete.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    pass.join();
    EXPECT_FALSE(result.load());
    // The grid is nine columns wide, so a single run shows that the pass gave up its remaining
    // tiles once destruction began.
    EXPECT_EQ(g_runs.load(), 1);
}

TEST_F(NoiseCache, SwapExchangesEverything)
{
    useModel("identity");
    NoiseCacheAI slot;
    EXPECT_TRUE(slot.tiles().empty());
    EXPECT_EQ(slot.result.channelCount(), 0);
    {
        // The inner scope destroys this cache before the last checks, so they prove that slot
        // holds the state on its own.
        NoiseCacheAI built(ISize(300, 200), kType, 64, 32, 0);
        ASSERT_TRUE(built.StartTileProcess(planeOf(randomImage(300, 200, 6)), Rect(0, 0, 50, 50), nullptr, nullptr));
        slot.swap(built);
        EXPECT_TRUE(built.tiles().empty());
    }
    // Starts at 0, 32, .., 224 make eight tiles, which reach column 288. A ninth, shifted to 236,
    // covers the rest up to 300.
    EXPECT_EQ(slot.columns(), 9);
    EXPECT_EQ(slot.result.planeSize(), ISize(300, 200));
    // The finished state moves along with the pixels, so the new owner need not compute the first
    // tile again.
    EXPECT_EQ(slot.tiles()[0].done, 1);
    EXPECT_TRUE(slot.isAlive());
    EXPECT_EQ(slot.modelType(), kType);
}

// ---- The real engine with models written by the test model writer -------------

namespace {

// [1, h, w, 3] in and out, h and w dynamic; box3 and gauss5 average 3 x 3
// windows (once or twice: a 5 x 5 binomial-like kernel) in NCHW.
std::vector<uint8_t> engineModel(const std::string& kind)
{
    using namespace Vorla::NN::test;
    std::vector<Node> nodes;
    if (kind == "identity") {
        nodes.push_back({"Identity", {"x"}, {"y"}, {}});
    } else {
        const int passes = kind == "box3" ? 1 : 2;
        // AveragePool expects the channels ahead of height and width, so the image is reordered
        // here and put back after the last pass.
        nodes.push_back({"Transpose", {"x"}, {"n0"}, {}, {{"perm", {0, 3, 1, 2}}}});
        // The passes chain through n0, n1, n2. Pads of 1 with a stride of 1 keep h and w. With
        // count_include_pad at 0 a corner window is divided by its 4 real pixels instead of 9, so
        // the padding does not darken the border.
        for (int p = 0; p < passes; ++p)
            nodes.push_back({"AveragePool",
                             {"n" + std::to_string(p)},
                             {"n" + std::to_string(p + 1)},
                             {{"count_include_pad", 0}},
                             {{"kernel_shape", {3, 3}}, {"pads", {1, 1, 1, 1}}, {"strides", {1, 1}}}});
        nodes.push_back({"Transpose", {"n" + std::to_string(passes)}, {"y"}, {}, {{"perm", {0, 2, 3, 1}}}});
    }
    const std::vector<Dim> shape = {1, "h", "w", 3};
    std::vector<uint8_t> model = onnxModel(9, 19, nodes, {{"x", FLOAT, shape}}, {{"y", FLOAT, shape}});
    // A long document text ahead of the graph marks the file as plain.
    std::vector<uint8_t> file = Proto().bytes(6, std::string(1000, 'd')).data();
    // Protobuf parsers accept fields in any order and merge concatenated messages, so a single
    // field ahead of a complete model still reads as one model.
    file.insert(file.end(), model.begin(), model.end());
    return file;
}

} // namespace

// Runs the same cache against the real engine. SetUp() must finish loading the engine before
// install() is called, since the file's extension comes from the current framework.
class NoiseCacheEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_ENGINE();
        init(FrameworkKind::Onxxruntime, "", test::realEnginePath(), "");
        ASSERT_TRUE(waitInit());
    }
    void TearDown() override
    {
        NN::release();
        // GoogleTest calls TearDown() even when SetUp() skipped or failed; the path is then still
        // empty and no file is removed.
        if (!path_.empty())
            std::remove(path_.c_str());
    }
    // Writes the model under the name of a type of its own (each test case
    // uses another, so parallel test processes never share a file).
    ModelType install(ModelType type, const std::string& kind)
    {
        const std::string name = std::string(modelName(type)) + frameworkApi().modelExtension();
        Locations::writable(Dir::NN);
        path_ = Locations::filePath(Dir::NN, QString::fromStdString(name)).toStdString();
        const auto bytes = engineModel(kind);
        // As in useModel(), the temporary stream closes the file at the end of the statement,
        // before a cache can open it.
        std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return type;
    }
    std::string path_;
};

TEST_F(NoiseCacheEngine, IdentityModelGivesTheSource)
{
    const ModelType type = install(7, "identity");
    const Image src = randomImage(300, 200, 11);
    NoiseCacheAI cache(ISize(300, 200), type, 64, 32, 0);
    QString error;
    ASSERT_TRUE(cache.StartTileProcess(planeOf(src), Rect(0, 0, 300, 200), nullptr, &error)) << error.toStdString();
    EXPECT_LT(maxDifference(readResult(cache, 300, 200), src), 1e-6);
}

TEST_F(NoiseCacheEngine, BoxModelEqualsABlurOfTheEdgeRepeatedImage)
{
    const ModelType type = install(8, "box3");
    const int W = 300, H = 200;
    const Image src = randomImage(W, H, 12);
    NoiseCacheAI cache(ISize(W, H), type, 64, 32, 0);
    QString error;
    ASSERT_TRUE(cache.StartTileProcess(planeOf(src), Rect(0, 0, W, H), nullptr, &error)) << error.toStdString();
    const Image got = readResult(cache, W, H);
    EXPECT_LT(worstBoxBlurDifference(src, got), 1e-6);
}

TEST_F(NoiseCacheEngine, SmoothingModelRemovesNoise)
{
    // Type 9 belongs to this test alone, as 7 and 8 do to the two before it; a new engine test
    // needs another number.
    const ModelType type = install(9, "gauss5");
    const int W = 256, H = 192;
    Image clean(W, H), noisy(W, H);
    std::mt19937 gen(42);
    std::normal_distribution<float> noise(0.0f, 25.0f / 255.0f);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int ch = 0; ch < 3; ++ch) {
                const float v = 0.5f + 0.25f * std::sin(x * 0.03f + ch) * std::cos(y * 0.02f);
                clean.at(x, y, ch) = v;
                noisy.at(x, y, ch) = std::min(1.0f, std::max(0.0f, v + noise(gen)));
            }
    NoiseCacheAI cache(ISize(W, H), type, 64, 32, 0);
    ASSERT_TRUE(cache.StartTileProcess(planeOf(noisy), Rect(0, 0, W, H), nullptr, nullptr));
    EXPECT_GE(psnr(readResult(cache, W, H), clean) - psnr(noisy, clean), 3.0);
}
