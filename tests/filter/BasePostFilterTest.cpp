/*
 * Copies a plane filled with 200 into a fresh pyramid through the filter, and counts the pyramid's
 * Updated signals to tell which calls really copied. The filter does nothing until attach() and
 * again after detach(), so the calls run in that order.
 */
#include "filter/BasePostFilter.h"

#include "datastorage/ChannelTransfer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace Vorla::DataStorage;
using Vorla::IRect;
using Vorla::ISize;
using Vorla::GUI::PostFilter::BasePostFilter;

namespace {

// Bit n stands for channel id n, so this mask (0x1C) holds ids 2 to 4.
constexpr uint32_t kRgb = (1u << 2) | (1u << 3) | (1u << 4);

std::vector<uint8_t> level0(DataPyramid& p, int id)
{
    const DataChannel* c = p.channel(ChannelId(id));
    std::vector<uint8_t> v(size_t(c->size.width) * c->size.height);
    getData(*c, c->size.rect(), v.data(), unsigned(c->size.width));
    return v;
}

} // namespace

TEST(BasePostFilter, CopiesClippedRectanglesAndAnnouncesThem)
{
    const ISize size(200, 150);
    DataPyramid pyramid(kRgb, ChannelType_UInt8, size, Vorla::CMM::cProfile::ptr_t());
    PixelPlane plane(kRgb, ChannelType_UInt8, size, Vorla::CMM::cProfile::ptr_t());
    const std::vector<uint8_t> full(size_t(size.width) * size.height, 200);
    for (int id = 2; id <= 4; ++id)
        setData(*plane.channelForWrite(ChannelId(id)), size.rect(), full.data(), unsigned(size.width));
    int updates = 0;
    // With no receiver object the lambda runs directly inside the emit, so the count is current as
    // soon as a call returns.
    QObject::connect(&pyramid, &DataPyramid::Updated, [&](int) { ++updates; });

    BasePostFilter filter;
    filter.processRectIfEnabled(IRect(0, 0, 10, 10)); // not attached yet
    EXPECT_EQ(updates, 0);
    filter.attach(&plane, &pyramid);
    EXPECT_EQ(filter.enabled, 1);

    EXPECT_TRUE(filter.processRect(IRect(300, 300, 400, 400)));
    // Left equals right, so the rectangle is empty; like one wholly outside, it counts as success
    // without a signal.
    EXPECT_TRUE(filter.processRect(IRect(5, 5, 5, 50)));
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(level0(pyramid, 3)[0], 0);

    EXPECT_TRUE(filter.processRect(IRect(190, 140, 260, 260))); // clipped to (190, 140)-(200, 150)
    EXPECT_EQ(updates, 1);
    const std::vector<uint8_t> g = level0(pyramid, 3);
    EXPECT_EQ(g[size_t(149 * size.width + 199)], 200);
    // Row 139 lies just above the clipped rectangle and must still be 0.
    EXPECT_EQ(g[size_t(139 * size.width + 199)], 0);

    EXPECT_TRUE(filter.processRectList({}));
    Vorla::Detail::RectList region;
    region.add(IRect(0, 0, 20, 20));
    filter.updateRegion(region);
    EXPECT_EQ(level0(pyramid, 2)[0], 200);
    // Only the region adds to the count; the empty list before it announces nothing.
    EXPECT_EQ(updates, 2);

    filter.detach();
    EXPECT_EQ(filter.plane, nullptr);
    filter.processAll();
    filter.processPlane();
    EXPECT_EQ(updates, 2);
}
