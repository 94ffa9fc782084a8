/*
 * Checks the parts of the framework layer that need no engine: labels, the slot for the current
 * framework, the device figures derived from it, and the model names and tile sizes that depend on
 * those figures. A TestFramework of a chosen kind and provider text stands in the slot. Device
 * information is computed once and then kept, so cases that install a framework clear it on both
 * sides; otherwise one case would decide the answers of the next.
 */
#include <gtest/gtest.h>

#include "ErrorOf.h"

#include "support/NnLogCapture.h"
#include "TestFramework.h"
#include "nn/DeviceInfo.h"
#include "nn/Framework.h"
#include "nn/ModelTypes.h"

using namespace Vorla::NN;
using Vorla::NN::test::errorOf;
using Vorla::NN::test::TestFramework;

namespace {


// Installs a test framework as the current one for the length of a scope.
struct Installed {
    // Clears the kept device information before the new framework goes in, so the next query is
    // computed from this kind and provider.
    Installed(FrameworkKind kind, const std::string& provider)
    {
        detail::resetDeviceInfo();
        detail::setCurrentFramework(std::make_unique<TestFramework>(kind, provider));
    }
    // Empties the slot and clears the device information again, so later cases find neither.
    ~Installed()
    {
        detail::takeCurrentFramework().reset();
        detail::resetDeviceInfo();
    }
};

} // namespace

TEST(FrameworkInterfaces, LabelsNamesAndGpuUse)
{
    EXPECT_STREQ(frameworkKindLabel(FrameworkKind::None), "None");
    EXPECT_STREQ(frameworkKindLabel(FrameworkKind::Tensorflow), "Tensorflow");
    EXPECT_STREQ(frameworkKindLabel(FrameworkKind::Onxxruntime), "Onxxruntime");
    EXPECT_STREQ(frameworkKindLabel(FrameworkKind(7)), "");
    EXPECT_STREQ(frameworkKindLabel(FrameworkKind(-1)), "");
    EXPECT_STREQ(runModeName(RunMode::Unknown), "Unknown");
    EXPECT_STREQ(runModeName(RunMode::CPU), "CPU");
    EXPECT_STREQ(runModeName(RunMode::GPU), "GPU");
    EXPECT_STREQ(runModeName(RunMode(3)), "");

    EXPECT_FALSE(gpuUsable(TestFramework(FrameworkKind::Onxxruntime, "")));
    EXPECT_TRUE(gpuUsable(TestFramework(FrameworkKind::Onxxruntime, "X")));
    // Any non-empty provider text counts as a usable GPU, even a single space and even under the
    // None kind.
    EXPECT_TRUE(gpuUsable(TestFramework(FrameworkKind::None, " ")));
}

TEST(FrameworkInterfaces, DestructionLogsOncePerObject)
{
    TestSupport::NnLogCapture log;
    {
        TestFramework a(FrameworkKind::None, "");
        auto b = std::make_unique<TestFramework>(FrameworkKind::Onxxruntime, "");
        b.reset();
        EXPECT_EQ(log.count("~FrameworkApi\n"), 1u);
    }
    EXPECT_EQ(log.lines().size(), 2u);
    EXPECT_TRUE(log.contains(1, "~FrameworkApi\n"));
}

// Bytes are rounded to the nearest GiB with halves going up: 536870912 is exactly 0.5 GiB and
// gives 1, one byte less gives 0, and 1610612736 is 1.5 GiB and gives 2.
TEST(FrameworkSlot, MemoryFigures)
{
    EXPECT_EQ(bytesToGiB(3221225472), 3);
    EXPECT_EQ(bytesToGiB(536870911), 0);
    EXPECT_EQ(bytesToGiB(536870912), 1);
    EXPECT_EQ(bytesToGiB(1610612736), 2);
    EXPECT_EQ(deviceMemory(), 3221225472u);
}

TEST(FrameworkSlot, EmptySlotThrowsAndCachesNothing)
{
    EXPECT_EQ(errorOf([] { frameworkApi(); }), "FrameworkApi not inited!");
    EXPECT_EQ(errorOf([] { deviceInfo(); }), "FrameworkApi not inited!");
    EXPECT_EQ(errorOf([] { tileSize(5); }), "FrameworkApi not inited!");
    // Type 23 lies outside the known range but still throws, so the framework is looked up before
    // an unknown type is answered with 0.
    EXPECT_EQ(errorOf([] { tileSize(23); }), "FrameworkApi not inited!");

    // Nothing was kept by the failures: the first framework decides.
    Installed fw(FrameworkKind::Onxxruntime, "X");
    const DeviceInfo info = deviceInfo();
    EXPECT_EQ(info.kind, 2);
    EXPECT_TRUE(info.gpuUsable);
    EXPECT_EQ(info.memoryGiB, 3);
}

TEST(FrameworkSlot, DeviceInfoIsKeptOnceComputed)
{
    Installed fw(FrameworkKind::Onxxruntime, "");
    EXPECT_FALSE(deviceInfo().gpuUsable);
    // The framework is swapped without resetting the device information, which is why both answers
    // below still describe the first one.
    detail::takeCurrentFramework().reset();
    detail::setCurrentFramework(std::make_unique<TestFramework>(FrameworkKind::None, "X"));
    EXPECT_EQ(deviceInfo().kind, 2); // the first answer stands for the process
    EXPECT_FALSE(deviceInfo().gpuUsable);
}

TEST(ModelTypes, Names)
{
    EXPECT_EQ(modelName(14), "LowNoise_v2");
    EXPECT_EQ(modelName(5), "HardNoise_v2");
    EXPECT_EQ(modelName(11), "JpegNoise_v2");
    EXPECT_EQ(modelName(0), "Unknown");
    for (ModelType t = 0; t <= 22; ++t)
        EXPECT_FALSE(modelName(t).empty()) << t;
    // Out-of-range types give a view with a null data pointer, which sets them apart from type 0,
    // whose name is the real text Unknown.
    for (ModelType t : {23, -1, 1000}) {
        EXPECT_EQ(modelName(t).data(), nullptr) << t;
        EXPECT_EQ(modelName(t).size(), 0u) << t;
    }
}

TEST(ModelTypes, TileSizesUnderOnnxRuntime)
{
    for (const char* provider : {"", "X"}) {
        // A new scope for each provider resets the device information, so the sizes are worked out
        // afresh with and without a usable GPU.
        Installed fw(FrameworkKind::Onxxruntime, provider);
        for (ModelType t : {5, 11, 14})
            EXPECT_EQ(tileSize(t), 1024) << t << " provider '" << provider << "'";
        for (ModelType t : {0, 1, 7, 22, 23, -1})
            EXPECT_EQ(tileSize(t), 0) << t;
    }
}

TEST(ModelTypes, NoTilesUnderOtherFrameworks)
{
    for (FrameworkKind kind : {FrameworkKind::None, FrameworkKind::Tensorflow}) {
        Installed fw(kind, "X");
        for (ModelType t = -1; t <= 23; ++t)
            EXPECT_EQ(tileSize(t), 0) << t;
    }
}

// Among the pairs whose memory figure the device reaches, the largest tile size wins. With 4 GiB,
// the falling rule qualifies for both 768 and 512 and gives 768, though 512 comes last. Without a
// usable GPU or a qualifying pair, the CPU size of 256 applies.
TEST(ModelTypes, GpuRowSelection)
{
    const int16_t A = 512, B = 768;
    const TileRule rule{{{3, A}, {4, B}}, true, 256, true};
    const TileRule falling{{{3, B}, {4, A}}, true, 256, true};
    auto gpu = [](int gib) { return DeviceInfo{2, true, gib}; };

    EXPECT_EQ(selectTileSize(gpu(3), rule), A);
    EXPECT_EQ(selectTileSize(gpu(4), rule), B);
    EXPECT_EQ(selectTileSize(gpu(8), rule), B);
    EXPECT_EQ(selectTileSize(gpu(4), falling), B); // the larger, not the last
    EXPECT_EQ(selectTileSize(gpu(2), rule), 256);  // no pair qualifies: CPU size
    EXPECT_EQ(selectTileSize(DeviceInfo{2, false, 8}, rule), 256);
    // Kind 0 gives 0 although its GPU flag and 8 GiB would satisfy both pairs: the framework kind
    // is decided first.
    EXPECT_EQ(selectTileSize(DeviceInfo{0, true, 8}, rule), 0);
    // At 2 GiB the 3 GiB pair does not qualify and the rule's CPU size is 0, so no tile size
    // remains.
    EXPECT_EQ(selectTileSize(gpu(2), TileRule{{{3, A}}, true, 0, false}), 0);
    EXPECT_EQ(selectTileSize(gpu(3), TileRule{{}, false, 0, false}), 0);
}
