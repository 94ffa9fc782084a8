/*
 * Checks the states of the filter cache: initial, filled, reset and with only its planes cleared.
 * fill() gives the fields that expectInitial() looks at values different from their initial ones,
 * so a reset that missed one of them would show. The last test captures the line logged on
 * destruction.
 */
#include "filter/CalmoraCache.h"
#include "support/LogCapture.h"

#include <QtGlobal>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using Vorla::DataStorage::PixelPlane;

namespace {

// Compares raw bytes, padding included. The reference is cleared with memset because a
// default-constructed s_denoiseFilter is not zero: its LmNoise is 30.
bool zeroSettings(const s_denoiseFilter& s)
{
    static const s_denoiseFilter zero = [] {
        s_denoiseFilter z;
        std::memset(static_cast<void*>(&z), 0, sizeof z);
        return z;
    }();
    return std::memcmp(&s, &zero, sizeof s) == 0;
}

bool emptyPlane(const PixelPlane& p)
{
    return p.channelCount() == 0 && p.planeSize() == Vorla::ISize();
}

// The radii and the halftone strength start at -1, not 0, while the settings start as zero bytes.
void expectInitial(const CalmoraCache& c)
{
    EXPECT_EQ(c.flag, 0);
    EXPECT_TRUE(c.lccRect.isEmpty());
    EXPECT_EQ(c.medianRadiusA, -1);
    EXPECT_EQ(c.medianRadiusB, -1);
    EXPECT_EQ(c.lccHalftoneStrength, -1);
    EXPECT_TRUE(zeroSettings(c.denoiseSettings));
    for (const PixelPlane* p : {&c.lccPlane, &c.medianPlane, &c.medianScratchPlane, &c.denoisePlane})
        EXPECT_TRUE(emptyPlane(*p));
}

void fill(CalmoraCache& c)
{
    const PixelPlane plane(0x1C0000u, -3, Vorla::ISize(10, 8), {}); // ids 18-20, float
    c.flag = 1;
    c.lccRect = Vorla::Detail::RectT<int>(1, 2, 3, 4);
    c.lccPlane = plane;
    c.lccHalftone = 1;
    c.lccHalftoneStrength = 12;
    c.medianPlane = plane;
    c.medianScratchPlane = plane;
    c.medianGeneration = 1;
    c.medianRadiusA = 1;
    c.medianRadiusB = 2;
    c.denoisePlane = plane;
    c.denoiseSettings = s_denoiseFilter();
}

} // namespace

TEST(CalmoraCache, StartsEmptyAndResetsThere)
{
    CalmoraCache cache;
    expectInitial(cache);
    fill(cache);
    cache.reset();
    expectInitial(cache);
}

TEST(CalmoraCache, ClearPlanesKeepsTheParameters)
{
    CalmoraCache cache;
    fill(cache);
    cache.clearPlanes();
    for (const PixelPlane* p : {&cache.lccPlane, &cache.medianPlane, &cache.medianScratchPlane, &cache.denoisePlane})
        EXPECT_TRUE(emptyPlane(*p));
    EXPECT_EQ(cache.lccRect, Vorla::Detail::RectT<int>(1, 2, 3, 4));
    EXPECT_EQ(cache.lccHalftoneStrength, 12);
    EXPECT_EQ(cache.medianRadiusA, 1);
    EXPECT_EQ(cache.medianRadiusB, 2);
    // 30 comes from the default settings stored by fill(); a full reset would leave 0 here.
    EXPECT_EQ(cache.denoiseSettings.LmNoise, 30);
}

TEST(CalmoraCache, DestructorLogsItsLine)
{
    // Declared outside the capture's scope so that the messages outlive it.
    std::vector<TestSupport::LoggedMessage> messages;
    {
        TestSupport::LogCapture log;
        {
            // The cache dies in its own scope while the capture is still active. Exactly one
            // message also means that construction and filling log nothing.
            CalmoraCache cache;
            fill(cache);
        }
        messages = log.messages();
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].type, QtDebugMsg);
    EXPECT_EQ(messages[0].text, "CalmoraCache() exec\n");
}
