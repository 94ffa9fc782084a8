// The run context with the real engine, and the calculation thread over it.

#include "filter/CalcThread.h"
#include "filter/DenoiseContext.h"
#include "filter/EngineSetting.h"
#include "filter/MixAndSharp.h"

#include "datastorage/ChannelTransfer.h"
#include "nn/ModelManager.h"
#include "nn/ModelTypes.h"
#include "platform/Alert.h"
#include "kernel/Locations.h"
#include "nn/ModelKey.h"
#include "nn/OnnxWriter.h"
#include "support/LogCapture.h"

#include <QMutex>
#include <QRegExp>
#include <QSettings>
#include <QStringList>

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <cstdint>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>
#include <stdexcept>
#include <vector>

using namespace Vorla::DataStorage;
using Vorla::CalcThread;
using Vorla::IRect;
using Vorla::ISize;
using Vorla::NN::DenoiseContext;

namespace {

// One bit per channel id: bits 2, 3 and 4.
constexpr uint32_t kRgb = (1u << 2) | (1u << 3) | (1u << 4);

// Puts a patterned image into the context's source pyramid and gives it a fresh result plane of
// the same size and type. Tests that use the AI caches call prepareAiCaches() after this, as the
// float source is made from the loaded image.
void loadImage(DenoiseContext& ctx, ISize size)
{
    PixelPlane p(kRgb, ChannelType_UInt8, size, Vorla::CMM::cProfile::ptr_t());
    for (int id = 2; id <= 4; ++id) {
        std::vector<uint8_t> v(size_t(size.width) * size.height);
        // The id term shifts each channel by 13, so swapped channels would show. Example: i = 6,
        // id = 3 gives 42 + 39 + 11 = 92.
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = uint8_t((i * 7 + size_t(id) * 13 + (i % 5) * 11) % 256);
        setData(*p.channelForWrite(ChannelId(id)), size.rect(), v.data(), unsigned(size.width));
    }
    DataPyramid loaded(p);
    ctx.sourcePyramid.swap(loaded);
    ctx.result = PixelPlane(kRgb, ChannelType_UInt8, size, Vorla::CMM::cProfile::ptr_t());
}

std::vector<uint8_t> samples(const PixelPlane& p, int id)
{
    const DataChannel* c = p.channel(ChannelId(id));
    std::vector<uint8_t> v(size_t(c->size.width) * c->size.height);
    getData(*c, c->size.rect(), v.data(), unsigned(c->size.width));
    return v;
}

// Runs the thread once and waits for it.
void runOnce(CalcThread& t)
{
    t.start();
    // The limit is two minutes. A failed assertion here leaves only this helper, and the calling
    // test goes on.
    ASSERT_TRUE(t.wait(120000));
}

// The low-noise model as an enciphered identity with a throw-away key, in the
// program's NN folder.
void installIdentityLowNoiseModel()
{
    using namespace Vorla::NN::test;
    // Both callers run this helper before they construct a DenoiseContext, so the key and the file
    // are in place by then.
    configureModelKey(kKeyHex, kIvHex);
    // Named dimensions are free in ONNX, so the model takes any height and width; the three colour
    // channels come last.
    const std::vector<Dim> shape = {1, "h", "w", 3};
    const auto model = encrypt(onnxModel(9, 19, {{"Identity", {"x"}, {"y"}, {}}}, {{"x", FLOAT, shape}},
                                         {{"y", FLOAT, shape}}));
    Locations::writable(Dir::NN);
    const std::string path = Locations::filePath(Dir::NN, "LowNoise_v2.ox").toStdString();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a context can read it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(model.data()), std::streamsize(model.size()));
}

} // namespace

TEST(DenoiseContext, StartsTheEngineAndPreparesTheModels)
{
    REQUIRE_ENGINE();
    useEngine(enginePath());
    TestSupport::LogCapture lines;
    {
        // The inner scope destroys the context before the last check, which wants no sessions
        // left.
        DenoiseContext ctx;
        // Only the VRAM figure is left open, since it depends on the machine.
        EXPECT_EQ(lines.texts().filter(QRegExp("^RunMode =  CPU , GPU usable:  false , VRAM  \\d+$")).size(), 1)
            << lines.texts().join("|").toStdString();
        const auto sessions = Vorla::NN::ManagerCore::instance().sessions();
        ASSERT_EQ(sessions.size(), 3u);
        EXPECT_EQ(sessions[0].second, "HardNoise_v2");
        EXPECT_EQ(sessions[1].second, "JpegNoise_v2");
        EXPECT_EQ(sessions[2].second, "LowNoise_v2");
        EXPECT_EQ(sessions[0].first, Vorla::NN::RunMode::CPU);
        EXPECT_EQ(ctx.postFilter.enabled, 1);
        EXPECT_EQ(ctx.postFilter.plane, &ctx.post);

        loadImage(ctx, ISize(90, 70));
        ctx.prepareAiCaches();
        EXPECT_EQ(ctx.floatSource().channelMask(), kRgb);
        for (int id = 2; id <= 4; ++id)
            EXPECT_EQ(ctx.floatSource().channelType(ChannelId(id)), ChannelType_Float);
        EXPECT_FALSE(ctx.floatSource().profile());
        // Expected types by cache index, which is the index curAImode selects.
        const Vorla::NN::ModelType types[3] = {14, 5, 11};
        // These pointers are only compared after the second prepareAiCaches(), never dereferenced,
        // because that call replaces the caches.
        const Vorla::DataUtils::sCache* first[3];
        for (int i = 0; i < 3; ++i) {
            first[i] = ctx.aiCaches[i].get();
            EXPECT_EQ(ctx.aiCaches[i]->modelType(), types[i]);
            EXPECT_EQ(ctx.aiCaches[i]->tileSize(), 1024);
            EXPECT_EQ(ctx.aiCaches[i]->overlap(), 32);
        }
        // Float samples of the loaded image, in blue, green, red order.
        std::vector<float> bgr(3);
        // The rectangle covers the single pixel x = 1, y = 0, which is index 1 of the samples. For
        // id 4 the pattern gives 7 + 52 + 11 = 70, so about 0.2745 is expected.
        getData(*ctx.floatSource().channel(ChannelId(4)), IRect(1, 0, 2, 1), &bgr[0], 4);
        EXPECT_FLOAT_EQ(bgr[0], float(samples(PixelPlane(ctx.sourcePyramid), 4)[1]) / 255.0f);
        ctx.prepareAiCaches();
        for (int i = 0; i < 3; ++i)
            EXPECT_NE(ctx.aiCaches[i].get(), first[i]);
    }
    // exists() is asked first, so instance() is not called when the manager is already gone.
    EXPECT_FALSE(Vorla::NN::ManagerCore::exists() && !Vorla::NN::ManagerCore::instance().sessions().empty());
}

TEST(DenoiseContext, WithoutTheEngineAlertsAndThrows)
{
    useEngine(std::string(CALMORA_BUILD_DIR) + "/no-such-engine/libonnxruntime.so");
    std::vector<Vorla::Platform::Alert> alerts;
    // The hook holds a reference to the local list, so it is cleared below before the list goes
    // out of scope.
    Vorla::Platform::setAlertCaptureHook([&](const Vorla::Platform::Alert& a) { alerts.push_back(a); });
    try {
        DenoiseContext ctx;
        FAIL() << "constructed without an engine";
    } catch (const std::runtime_error& e) {
        // The exception text ends in a newline, the alert text does not.
        EXPECT_STREQ(e.what(), "NN::init() failed\n");
    }
    Vorla::Platform::setAlertCaptureHook({});
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "ERROR");
    EXPECT_EQ(alerts[0].text, "NN::init() failed");
}

// Runs one thread object through a sequence of passes. Each step builds on the stored result,
// cancel state and settings left by the one before, so the order of the blocks matters.
TEST(CalcThread, ReusesCancelsAndRecordsFailures)
{
    REQUIRE_ENGINE();
    useEngine(enginePath());
    TestSupport::LogCapture lines;
    DenoiseContext ctx;
    const ISize size(120, 90);
    loadImage(ctx, size);
    FltOption classic;
    classic.currMode = 1;

    CalcThread thread(&ctx);
    thread.setSettings(classic);
    runOnce(thread);
    EXPECT_FALSE(thread.failed());
    EXPECT_EQ(lines.countContaining("thread::run(0): filter"), 1);
    EXPECT_EQ(lines.countContaining("thread::run(): exit"), 1);
    const std::vector<uint8_t> first = samples(ctx.result, 3);

    lines.clear();
    // With the result emptied, getting the first samples back shows that the stored data was
    // copied in, not that the old plane was left alone.
    ctx.result = PixelPlane();
    runOnce(thread);
    EXPECT_EQ(lines.countContaining("thread::run(0): use PrevData"), 1);
    EXPECT_EQ(samples(ctx.result, 3), first);

    // Cancelled: no exit line, nothing stored; the same settings filter again.
    lines.clear();
    // Without this the run could be answered from the stored result and would never reach the
    // filter that the cancel has to stop.
    thread.resetPreviousResult();
    thread.setSettings(classic);
    // Set before the start, so the outcome does not depend on timing. The run does not clear it,
    // hence the progress reset further down.
    thread.setCancel();
    runOnce(thread);
    EXPECT_EQ(lines.countContaining("thread::run(): exit"), 0);
    EXPECT_FALSE(thread.failed());
    thread.progress().reset();
    lines.clear();
    runOnce(thread);
    EXPECT_EQ(lines.countContaining("thread::run(0): filter"), 1);
    EXPECT_EQ(lines.countContaining("thread::run(): exit"), 1);

    // A stage that fails without a cancel: a result plane of mixed sample
    // types cannot take the conversion back from Lcc. The failed flag, a
    // critical line, no exit line.
    lines.clear();
    PixelPlane mixed(kRgb, ChannelType_UInt8, size, Vorla::CMM::cProfile::ptr_t());
    mixed.addChannel(ChannelId(3), ChannelType_UInt16);
    ctx.result = mixed;
    // The changed setting keeps the run from reusing the stored classic result, so it has to reach
    // the failing conversion.
    FltOption other = classic;
    other.s_denoiseFilter.LmNoise = 40;
    thread.setSettings(other);
    runOnce(thread);
    EXPECT_TRUE(thread.failed());
    EXPECT_EQ(lines.countContaining("thread::run(): the classic pipeline failed"), 1);
    EXPECT_EQ(lines.countContaining("thread::run(): exit"), 0);
    // A uniform plane again, as the next step compares the result with the stored copy.
    ctx.result = PixelPlane(kRgb, ChannelType_UInt8, size, Vorla::CMM::cProfile::ptr_t());

    // A mode that computes nothing keeps the result plane and stores it.
    lines.clear();
    FltOption none = classic;
    none.currMode = 5;
    thread.setSettings(none);
    runOnce(thread);
    // The flag from the failed run before must be gone: it describes the latest run only.
    EXPECT_FALSE(thread.failed());
    EXPECT_EQ(lines.countContaining("thread::run(): exit"), 1);
    EXPECT_EQ(samples(thread.storedResult(), 3), samples(ctx.result, 3));
}

TEST(CalcThread, AiModeWithAnIdentityModelGivesTheSource)
{
    REQUIRE_ENGINE();
    useEngine(enginePath());
    installIdentityLowNoiseModel();

    TestSupport::LogCapture lines;
    DenoiseContext ctx;
    const ISize size(150, 100);
    loadImage(ctx, size);
    ctx.prepareAiCaches();
    // A copy taken before any run, used as the reference for all three comparisons below.
    const PixelPlane source(ctx.sourcePyramid);
    FltOption ai; // currMode 0, curAImode 0: low noise
    CalcThread thread(&ctx);
    thread.setSettings(ai);
    runOnce(thread);
    ASSERT_FALSE(thread.failed()) << lines.texts().join("|").toStdString();
    // Equality is exact, so the way to float and back must restore every sample: 70 becomes 70/255
    // and has to return as 70.
    for (int id = 2; id <= 4; ++id)
        EXPECT_EQ(samples(ctx.result, id), samples(source, id)) << id;

    // A model index outside 0-2 runs the first cache.
    ctx.result = PixelPlane(kRgb, ChannelType_UInt8, size, Vorla::CMM::cProfile::ptr_t());
    ai.curAImode = 7;
    thread.setSettings(ai);
    runOnce(thread);
    ASSERT_FALSE(thread.failed());
    // The index is corrected in the thread's settings too, so 7 reads back as 0.
    EXPECT_EQ(thread.currentSettings().curAImode, 0);
    EXPECT_EQ(samples(ctx.result, 3), samples(source, 3));

    // Post-processing sharpens the AI result by {1, amount, 20, refine}.
    ctx.result = PixelPlane(kRgb, ChannelType_UInt8, size, Vorla::CMM::cProfile::ptr_t());
    ai.postAI = 1;
    ai.ap_post_sharpen = 60;
    ai.ap_post_refineEdges = 30;
    thread.setSettings(ai);
    runOnce(thread);
    ASSERT_FALSE(thread.failed());
    s_denoiseSharp sharp;
    sharp.sharpenEnabled = 1;
    sharp.unsharpAmount = 60;
    sharp.unsharpRadius = 20;
    sharp.refineEdges = 30;
    PixelPlane expected(source);
    // Sharpens the copy in place, as both input and output, with the same values the thread should
    // derive from the options.
    ASSERT_TRUE(Vorla::CalmoraFilter::OnlySharp(sharp, size.rect(), expected, expected, nullptr));
    for (int id = 2; id <= 4; ++id)
        EXPECT_EQ(samples(ctx.result, id), samples(expected, id)) << id;
    // Guards the comparison above, which would also pass if neither side sharpened anything.
    EXPECT_NE(samples(ctx.result, 3), samples(source, 3));
}

TEST(DenoiseContext, DestructionWaitsForARunningPassBeforeTheFrameworkGoes)
{
    REQUIRE_ENGINE();
    useEngine(enginePath());
    installIdentityLowNoiseModel();

    auto ctx = std::make_unique<DenoiseContext>();
    // Larger than one 1024 tile in both directions, so the pass has several tiles to work through
    // while the context is destroyed.
    loadImage(*ctx, ISize(3000, 2000));
    ctx->prepareAiCaches();
    Vorla::DataUtils::sCache* cache = ctx->aiCaches[0].get();
    // -1 means the pass has not returned yet; 0 and 1 are its result.
    std::atomic<int> outcome{-1};
    std::thread pass([&] {
        outcome = cache->StartTileProcess(ctx->floatSource(), IRect(0, 0, 3000, 2000), nullptr, nullptr) ? 1 : 0;
    });
    // The second condition ends the loop if the pass finishes before isBusy() is ever seen true.
    // Once the cache is busy, the lambda has already read ctx for its arguments, so the reset
    // below does not race with that read.
    while (!cache->isBusy() && outcome.load() < 0)
        std::this_thread::yield();
    ctx.reset(); // waits for the pass, then releases the manager and the framework
    pass.join();
    // Either result will do; what counts is that the pass returned.
    EXPECT_GE(outcome.load(), 0);
    EXPECT_TRUE(!Vorla::NN::ManagerCore::exists() || Vorla::NN::ManagerCore::instance().sessions().empty());
}
