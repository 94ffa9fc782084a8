/*
 * Checks how PixelFormat lays out the channels of one pixel. Formats are built from masks,
 * terminated lists or arrays, changed with append, remove and clear, and then compared through
 * their entries, offsets, pixel size and position table. These fields have to agree after a
 * change: an entry's offset is the sum of the sizes before it. The last test pins the colour space
 * masks and the element sizes.
 */
#include "datastorage/PixelFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Vorla::DataStorage;
using Vorla::colorSpaceMask;

namespace {

std::vector<std::pair<int, int>> entriesOf(const PixelFormat& f)
{
    std::vector<std::pair<int, int>> v;
    for (int k = 0; k < f.count; ++k)
        v.emplace_back(f.entries[k].id, f.entries[k].type);
    return v;
}

std::vector<int> offsetsOf(const PixelFormat& f) { return std::vector<int>(f.offsets, f.offsets + f.count); }

} // namespace

TEST(PixelFormat, MaskConstructor)
{
    // The mask's set bits become entries in ascending order: 0x1C is binary 11100, so ids 2, 3 and
    // 4 take one byte each at offsets 0, 1 and 2.
    const PixelFormat f(0x1Cu, -1);
    EXPECT_EQ(entriesOf(f), (std::vector<std::pair<int, int>>{{2, -1}, {3, -1}, {4, -1}}));
    EXPECT_EQ(offsetsOf(f), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(f.pixelSize, 3);
    EXPECT_EQ(f.commonType, -1);
    EXPECT_EQ(f.positionOfId[2], 0);
    EXPECT_EQ(f.positionOfId[4], 2);
    EXPECT_EQ(f.positionOfId[1], -1);

    const PixelFormat withPlaceholder(0x2003u, -3);
    EXPECT_EQ(entriesOf(withPlaceholder), (std::vector<std::pair<int, int>>{{0, -3}, {1, -3}, {13, -3}}));
    EXPECT_EQ(withPlaceholder.positionOfId[0], 0);
    EXPECT_EQ(withPlaceholder.pixelSize, 12);
}

TEST(PixelFormat, PlaceholdersAndCompact)
{
    const PixelFormat p = PixelFormat::withPlaceholders(PixelFormat::bgra8(), 0x2000);
    EXPECT_EQ(p.pixelSize, 4);
    // Channel 13 becomes id 0 but keeps its byte, so the other offsets hold; channelMask then
    // reports bit 0 in place of bit 13, which gives 0x1D.
    EXPECT_EQ(p.entries[3].id, 0);
    EXPECT_EQ(p.offsets[3], 3);
    EXPECT_EQ(p.channelMask(), 0x1Du);
    EXPECT_EQ(p.positionOfId[13], -1);
    EXPECT_EQ(p.positionOfId[0], 3);

    const PixelFormat c = PixelFormat::compact(p);
    EXPECT_EQ(entriesOf(c), (std::vector<std::pair<int, int>>{{4, -1}, {3, -1}, {2, -1}}));
    EXPECT_EQ(offsetsOf(c), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(c.pixelSize, 3);
}

TEST(PixelFormat, MixedTypesListsAndLimits)
{
    const PixelFormat::Entry pairs[] = {{2, -1}, {3, -2}, {-1, 0}};
    const PixelFormat mixed(pairs);
    EXPECT_EQ(mixed.commonType, 0);
    EXPECT_EQ(mixed.pixelSize, 3);
    EXPECT_EQ(offsetsOf(mixed), (std::vector<int>{0, 1}));

    std::vector<ChannelId> ids;
    for (int i = 1; i <= 17; ++i)
        ids.push_back(i);
    ids.push_back(-1);
    const PixelFormat list(ids.data(), -2);
    // A format holds at most 16 entries: id 17 is dropped, which leaves 16 * 2 = 32 bytes.
    EXPECT_EQ(list.count, 16);
    EXPECT_EQ(list.entries[15].id, 16);
    EXPECT_EQ(list.pixelSize, 32);
    EXPECT_EQ(list.positionOfId[17], -1);

    EXPECT_EQ(PixelFormat(static_cast<const ChannelId*>(nullptr), -1).count, 0);
    EXPECT_EQ(PixelFormat(static_cast<const PixelFormat::Entry*>(nullptr)).count, 0);

    const ChannelId bgr[] = {4, 3, 2};
    const PixelFormat arr(bgr, 3, -3);
    EXPECT_EQ(arr.pixelSize, 12);
    EXPECT_EQ(offsetsOf(arr), (std::vector<int>{0, 4, 8}));
}

TEST(PixelFormat, AppendRemoveClearEquality)
{
    PixelFormat f;
    f.append(2, -1);
    f.append(0, -2);
    EXPECT_EQ(f.commonType, -1) << "a placeholder changes neither commonType";
    EXPECT_EQ(f.positionOfId[0], -1) << "nor positionOfId";
    f.append(2, -1);
    EXPECT_EQ(f.positionOfId[2], 2) << "append overwrites the position";
    // Sizes 1, 2 and 1 give offsets 0, 1 and 3: the placeholder still takes up its two bytes.
    EXPECT_EQ(offsetsOf(f), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(f.pixelSize, 4);

    PixelFormat g(0x4u, -3);
    const PixelFormat before = g;
    g.remove(7);
    // Comparing the raw bytes shows that removing an absent id changes no field.
    EXPECT_EQ(std::memcmp(&g, &before, sizeof g), 0);
    g.remove(2);
    EXPECT_EQ(g.count, 0);
    EXPECT_EQ(g.pixelSize, 0);

    PixelFormat h(0x1Cu, -1);
    h.remove(3);
    EXPECT_EQ(entriesOf(h), (std::vector<std::pair<int, int>>{{2, -1}, {4, -1}}));
    // Id 4 moves down into the gap, from offset 2 to 1, and its position follows.
    EXPECT_EQ(offsetsOf(h), (std::vector<int>{0, 1}));
    EXPECT_EQ(h.positionOfId[4], 1);
    h.clear();
    EXPECT_EQ(h.count, 0);
    EXPECT_EQ(h.commonType, 0);
    EXPECT_EQ(h.positionOfId[2], -1);

    PixelFormat a, b;
    a.append(2, -1);
    a.append(3, -1);
    b.append(3, -1);
    b.append(2, -1);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a == PixelFormat(0xCu, -1));
}

TEST(PixelFormat, ColorSpaceMasks)
{
    // Both tables are indexed by the enum's value. Spaces 1 to 4 gain bit 13 when alpha is asked
    // for, as in 0x1C | 0x2000 = 0x201C, while 0 and 5 stay the same.
    const uint32_t without[] = {0x0, 0x2, 0x1C, 0x1E0, 0xE00, 0x1000};
    const uint32_t with[] = {0x0, 0x2002, 0x201C, 0x21E0, 0x2E00, 0x1000};
    for (int s = 0; s < Vorla::ColorSpace_Count; ++s) {
        EXPECT_EQ(colorSpaceMask(Vorla::ColorSpace(s), false), without[s]) << s;
        EXPECT_EQ(colorSpaceMask(Vorla::ColorSpace(s), true), with[s]) << s;
    }
    EXPECT_EQ(Vorla::colorSpaceChannelMasks[1][2], 0x201C);
    EXPECT_EQ(elementSizeOf(-1), 1);
    EXPECT_EQ(elementSizeOf(-4), 8);
    EXPECT_EQ(elementSizeOf(3), 3);
    EXPECT_EQ(elementSizeOf(0), 0);
}
