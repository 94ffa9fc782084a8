// Binding texture grids to images: the channel selection a grid shows, the
// process-wide entry cache that grids of one image share, and the grid's
// verdicts. Nothing here touches GL.
#include "gpu/DisplayConversion.h"
#include "gpu/TextureGrid.h"

#include "support/LogCapture.h"
#include "datastorage/ChannelId.h"
#include "datastorage/ConverterTestSupport.h"
#include "datastorage/DataPyramid.h"
#include "datastorage/ProfileManager.h"
#include "datastorage/XFormManager.h"
#include "kernel/Product.h"
#include "kernel/VorlaApplication.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

using namespace Vorla;
using namespace Vorla::DataStorage;
using Vorla::CMM::cProfile;
using Vorla::CMM::cXForm;
using Vorla::GPU::cTextureGrid;
using Entry = cTextureGrid::sCacheEntry;

namespace {

int g_argc = 1;
char g_arg0[] = "gpu_texture_grid_binding";
char* g_argv[] = {g_arg0, nullptr};

cXForm::ptr_t copyBuilder(const cProfile::ptr_t&, CMMFormat sourceFormat, const cProfile::ptr_t&,
                          CMMFormat targetFormat, int32_t, int32_t, const cProfile::ptr_t&, int32_t)
{
    return ConverterTest::makeCopyXForm(sourceFormat, targetFormat, /*invert=*/false).xform;
}

class TextureGridBinding : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = std::make_unique<VorlaApplication>(g_argc, g_argv, Vorla::Product::name());
        previous = cManagerCMM_XForm::setBuilder(&copyBuilder);
        monitor = cProfile::createSRGB();
    }
    void TearDown() override
    {
        cManagerCMM_XForm::setBuilder(previous);
        app.reset();
    }

    static bool cached(const Entry* e)
    {
        const auto list = cTextureGrid::cachedEntriesForTesting();
        return std::find(list.begin(), list.end(), e) != list.end();
    }

    std::unique_ptr<VorlaApplication> app;
    cManagerCMM_XForm::Builder previous = nullptr;
    cProfile::ptr_t monitor;
};

constexpr uint32_t kGray = 0x2, kRed = 0x4, kGreen = 0x8, kBlue = 0x10, kRGB = 0x1C, kCyan = 0x20;

} // namespace

// The colour family of the request must match the image's; otherwise the
// grid shows all of the image's colour channels.
TEST_F(TextureGridBinding, EffectiveChannelSelection)
{
    struct Case {
        const char* name;
        uint32_t channels;
        uint32_t request;
        uint32_t mask;
        int kind;
    };
    const Case cases[] = {
        {"RGB as asked", kRGB, kRGB, kRGB, Entry::KindBGR},
        {"one RGB channel", kRGB, kGreen, kGreen, Entry::KindGray},
        {"alpha bits are dropped", kRGB | 0x2000, kRGB | 0x2000, kRGB, Entry::KindBGRA},
        {"RGB asked of grey", kGray, kRGB, kGray, Entry::KindGray},
        {"nothing asked of RGB", kRGB, 0, kRGB, Entry::KindBGR},
        {"cyan asked of RGB", kRGB, kCyan, kRGB, Entry::KindBGR},
        {"a mixture asked of RGB", kRGB, kRed | kCyan, kRGB, Entry::KindBGR},
        {"grey asked of grey", kGray, kGray, kGray, Entry::KindGray},
        {"CMYK asked of CMYK", 0x1E0, 0x1E0, 0x1E0, Entry::KindBGR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataPyramid p(c.channels, ChannelType_UInt8, ISize(40, 30), cProfile::ptr_t());
        cTextureGrid grid;
        EXPECT_TRUE(grid.bindSource(&p, c.request, monitor));
        ASSERT_NE(grid.entry(), nullptr);
        EXPECT_EQ(grid.entry()->mask, c.mask);
        EXPECT_EQ(grid.kind(), c.kind);
        EXPECT_FALSE(grid.reloadPending());
    }
}

TEST_F(TextureGridBinding, GridsOfOneImageShareOneEntry)
{
    DataPyramid p(kRGB, ChannelType_UInt8, ISize(40, 30), cProfile::ptr_t());
    DataPyramid other(kRGB, ChannelType_UInt8, ISize(40, 30), cProfile::ptr_t());
    auto master = std::make_unique<cTextureGrid>();
    auto slave = std::make_unique<cTextureGrid>();
    auto third = std::make_unique<cTextureGrid>();
    ASSERT_TRUE(master->bindSource(&p, kRed, monitor));
    Entry* shared = master->entry();
    ASSERT_TRUE(slave->bindSource(&p, kBlue, monitor));
    // A single channel re-targets the single-channel entry.
    EXPECT_EQ(slave->entry(), shared);
    EXPECT_EQ(shared->mask, kBlue);
    // Without a reload nothing is looked up again.
    EXPECT_TRUE(master->bindSource(&p, kGreen, monitor));
    EXPECT_EQ(shared->mask, kBlue);
    master->reload(7);
    EXPECT_TRUE(master->bindSource(&p, kGreen, monitor));
    EXPECT_EQ(master->entry(), shared);
    EXPECT_EQ(shared->mask, kGreen);
    EXPECT_EQ(shared->transaction, 7);

    // All channels need an entry of their own; another image another one.
    ASSERT_TRUE(third->bindSource(&p, kRGB, monitor));
    EXPECT_NE(third->entry(), shared);
    cTextureGrid elsewhere;
    ASSERT_TRUE(elsewhere.bindSource(&other, kRed, monitor));
    EXPECT_NE(elsewhere.entry(), shared);
    EXPECT_TRUE(cached(shared));
    EXPECT_TRUE(cached(third->entry()));

    // The last grid to let go removes the entry from the cache; the others
    // keep their order.
    Entry* whole = third->entry();
    third.reset();
    EXPECT_FALSE(cached(whole));
    master.reset();
    EXPECT_TRUE(cached(shared));
    EXPECT_EQ(shared->useCount(), 2);
    slave.reset();
    EXPECT_FALSE(cached(shared));
    EXPECT_TRUE(cached(elsewhere.entry()));

    // Moving to another image lets go of the old entry.
    cTextureGrid mover;
    ASSERT_TRUE(mover.bindSource(&p, kRGB, monitor));
    mover.reload(3);
    ASSERT_TRUE(mover.bindSource(&other, kRGB, monitor));
    EXPECT_EQ(mover.entry()->pyramid, &other);
    for (const Entry* e : cTextureGrid::cachedEntriesForTesting())
        EXPECT_NE(e->pyramid, &p);
}

// A bind sets the shared entry up again when the grid's transaction is 0 (a
// new monitor profile), differs from the entry's or the selection changed.
TEST_F(TextureGridBinding, SetUpAgainOnlyWhenAsked)
{
    const cProfile::ptr_t imageProfile = cProfile::createSRGB();
    DataPyramid p(kRGB, ChannelType_UInt8, ISize(40, 30), imageProfile);
    cTextureGrid a, b;
    ASSERT_TRUE(a.bindSource(&p, kRGB, monitor));
    Entry* e = a.entry();
    EXPECT_EQ(e->transaction, 0);
    const cXForm::ptr_t transform = e->transform;
    ASSERT_TRUE(transform);
    EXPECT_FALSE(a.isProfileIndependent());

    // The second grid (transaction -1) sets it up with its own number.
    ASSERT_TRUE(b.bindSource(&p, kRGB, monitor));
    EXPECT_EQ(e->transaction, -1);
    b.reload(5);
    ASSERT_TRUE(b.bindSource(&p, kRGB, monitor));
    EXPECT_EQ(e->transaction, 5);
    // Same number, same selection: left alone (every set-up clears this).
    e->channelSubset = 9;
    b.reload(5);
    ASSERT_TRUE(b.bindSource(&p, kRGB, monitor));
    EXPECT_EQ(e->channelSubset, 9);
    // Transaction 0 always sets it up again, for the new monitor profile.
    const cProfile::ptr_t newMonitor = cProfile::createSRGB();
    b.reload(0);
    ASSERT_TRUE(b.bindSource(&p, kRGB, newMonitor));
    EXPECT_EQ(e->transaction, 0);
    EXPECT_EQ(e->channelSubset, 0);
    EXPECT_NE(e->transform, transform);
    // Colour images depend on the monitor profile even when they are shown
    // without a transform; grey does not.
    DataPyramid same(kRGB, ChannelType_UInt8, ISize(40, 30), monitor);
    cTextureGrid c;
    ASSERT_TRUE(c.bindSource(&same, kRGB, monitor));
    EXPECT_FALSE(c.isProfileIndependent());
    DataPyramid grey(kGray, ChannelType_UInt8, ISize(40, 30), imageProfile);
    cTextureGrid d;
    ASSERT_TRUE(d.bindSource(&grey, kGray, monitor));
    EXPECT_TRUE(d.isProfileIndependent());
}

TEST_F(TextureGridBinding, ImagesThatCannotBeShown)
{
    TestSupport::LogCapture log("lib.dv");
    cTextureGrid unbound;
    EXPECT_EQ(unbound.kind(), Entry::KindUnsupported);
    EXPECT_FALSE(unbound.isValid());
    EXPECT_FALSE(unbound.isProfileIndependent());
    EXPECT_TRUE(unbound.reloadPending());
    EXPECT_EQ(unbound.transaction(), -1);
    EXPECT_EQ(unbound.level(), -1);
    EXPECT_EQ(unbound.minFilterMode(), 3);
    EXPECT_EQ(unbound.budget(), -1);
    EXPECT_EQ(unbound.nodes().columns(), 0);

    // Red and green without blue: kind 8.
    DataPyramid partial(kRed | kGreen, ChannelType_UInt8, ISize(40, 30), cProfile::ptr_t());
    cTextureGrid grid;
    EXPECT_FALSE(grid.bindSource(&partial, kRGB, monitor));
    EXPECT_EQ(grid.kind(), Entry::KindUnsupported);
    EXPECT_NE(grid.entry(), nullptr);
    // Invalidating a grid that shows nothing asks for a reload.
    grid.invalidate(12);
    EXPECT_TRUE(grid.reloadPending());
    EXPECT_EQ(grid.transaction(), 12);

    // A pyramid without levels.
    DataPyramid empty;
    ASSERT_EQ(empty.levelCount(), 0);
    cTextureGrid none;
    EXPECT_FALSE(none.bindSource(&empty, kRGB, monitor));
    EXPECT_FALSE(none.isValid());
    none.invalidate(4);
    EXPECT_TRUE(none.reloadPending());
    EXPECT_EQ(none.transaction(), 4);
    EXPECT_EQ(none.update(IRect(0, 0, 1, 1), 0, GPU::DPoint(1, 1), GPU::DAffineTransform(), 0, 0, false), 0);
    EXPECT_TRUE(log.contains("Unsupported channel set format"));
}

// A grid that outlives the cache (a static or leaked view) is destroyed
// after the cache's exit handler ran: it only lets go of its own entry.
TEST(TextureGridCache, GridDestroyedAfterTheExitHandlerEndsCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static DataPyramid* pyramid = new DataPyramid(kGray, ChannelType_UInt8, ISize(40, 30), cProfile::ptr_t());
            static cTextureGrid* grid = new cTextureGrid();
            static cTextureGrid* other = new cTextureGrid();
            // Registered before the cache exists, so it runs after the
            // cache's handler.
            std::atexit([] {
                delete grid;
                delete other;
                delete pyramid;
            });
            if (!grid->bindSource(pyramid, kGray, cProfile::ptr_t()) ||
                !other->bindSource(pyramid, kGray, cProfile::ptr_t()) || grid->entry() != other->entry())
                std::_Exit(3);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
