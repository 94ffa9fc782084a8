// The brush history: the position rule and its signal, exact undo and redo
// over a stroke's region on planes of every sample type, and regions with
// gaps or stale bounds.
#include "dataview/BrushUndoRedo.h"

#include "datastorage/PlaneSamples.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Vorla;
using Vorla::DataStorage::ChannelType;
using Vorla::DataStorage::PixelFormat;
using Vorla::DataStorage::PixelPlane;
using Vorla::Detail::RectList;

namespace {

// Both left and right lie wholly inside this size, while the region of the last test reaches x 256
// and y 192, past the edge.
const ISize imageSize(200, 150);

// Every sample of every channel, channel by channel.
std::vector<std::vector<uint8_t>> contents(const PixelPlane& plane)
{
    // Values are kept as raw bytes, so float samples are compared bit for bit and not within a
    // tolerance. Two results can be compared only if their planes have the same format, since the
    // channels follow the order of the format's entries.
    std::vector<std::vector<uint8_t>> all;
    const PixelFormat f = plane.pixelFormat();
    for (int i = 0; i < f.count; ++i) {
        const DataStorage::DataChannel* c = plane.channel(f.entries[i].id);
        std::vector<uint8_t> v(size_t(c->size.width) * size_t(c->size.height) * size_t(c->elementSize));
        // The row stride is the width times the sample size in bytes, so the rows lie in v without
        // padding.
        DataStorage::getData(*c, c->size.rect(), v.data(), unsigned(c->size.width * c->elementSize));
        all.push_back(std::move(v));
    }
    return all;
}

// Pixel (x, y) of every channel.
std::vector<std::vector<uint8_t>> pixel(const PixelPlane& plane, int x, int y)
{
    // x and y count from the plane's own corner. For a step's plane the caller must first subtract
    // the corner of the region's bounds.
    std::vector<std::vector<uint8_t>> all;
    const PixelFormat f = plane.pixelFormat();
    for (int i = 0; i < f.count; ++i)
        all.push_back(PlaneSamples::sampleAt(*plane.channel(f.entries[i].id), x, y));
    return all;
}

bool allZero(const std::vector<std::vector<uint8_t>>& samples)
{
    for (const auto& s : samples)
        for (uint8_t b : s)
            if (b)
                return false;
    return true;
}

// A stroke: new random pixels over region.
void paint(PixelPlane& image, const RectList& region, uint32_t seed)
{
    // The stroke plane is as large as the image and is copied with a zero offset, so region means
    // the same pixels in both. Call history.add first: the step has to take the pixels that this
    // overwrites.
    PixelPlane stroke(image.pixelFormat(), image.planeSize(), CMM::cProfile::ptr_t());
    PlaneSamples::randomise(stroke, seed);
    image.copyChannels(stroke, image.channelMask(), region, IPoint());
}

RectList regionOf(std::initializer_list<IRect> rects)
{
    RectList r;
    for (const IRect& rect : rects)
        r.add(rect);
    return r;
}

// The connected lambda holds this, so a Counter must stay at its address for as long as the
// history can signal.
struct Counter {
    int changes = 0;
    explicit Counter(BrushUndoRedo& h)
    {
        QObject::connect(&h, &BrushUndoRedo::UndoRedoChanged, [this] { ++changes; });
    }
};

// Two distant rectangles: the gap between them lies inside the bounds.
const IRect left(10, 10, 40, 30), right(150, 100, 190, 140);
// x 100 lies between 40 and 150 and y 60 between 30 and 100, so neither rectangle holds this
// point. In a step whose bounds start at (10, 10) it is pixel (90, 50).
const IPoint gap(100, 60);

struct Format {
    const char* name;
    ChannelType type;
    bool alpha;
};

// The fixture has no state of its own. Each case builds its plane from the Format parameter.
class BrushUndoRedoFormats : public ::testing::TestWithParam<Format> {};

TEST_P(BrushUndoRedoFormats, UndoAndRedoSwapTheStrokeExactlyOverItsRegionOnly)
{
    const Format fmt = GetParam();
    const uint32_t mask = DataStorage::channelBit(DataStorage::ChannelId_Red) |
                          DataStorage::channelBit(DataStorage::ChannelId_Green) |
                          DataStorage::channelBit(DataStorage::ChannelId_Blue) |
                          (fmt.alpha ? DataStorage::channelBit(DataStorage::ChannelId_Alpha) : 0u);
    PixelPlane image(mask, fmt.type, imageSize, CMM::cProfile::ptr_t());
    PlaneSamples::randomise(image, 1);
    const auto before = contents(image);
    const PixelPlane original(image); // shares the channels until the stroke

    BrushUndoRedo history;
    Counter counter(history);
    const RectList region = regionOf({left, right});
    // Without a copy taken here, the pre-stroke pixels would be lost to the paint that follows.
    history.add(image, region);
    paint(image, region, 2);
    const auto after = contents(image);
    // If the stroke changed nothing, the undo and redo checks below would pass without proving
    // anything.
    ASSERT_NE(after, before);

    // This reference is read again after undo and redo, which exchange pixels within the step. The
    // test makes no further add or clear while it is in use.
    const BrushUndoRedo::Step& step = history.steps().front();
    // The step's plane covers the bounds of both rectangles: 190 - 10 = 180 wide and 140 - 10 =
    // 130 high.
    EXPECT_EQ(step.pixels.planeSize(), ISize(180, 130));
    EXPECT_EQ(step.pixels.channelMask(), mask);
    EXPECT_EQ(step.pixels.profile(), CMM::cProfile::ptr_t());
    // The gap was never read: the step's pixels there are still zero.
    EXPECT_TRUE(allZero(pixel(step.pixels, gap.x - 10, gap.y - 10)));
    EXPECT_EQ(pixel(step.pixels, 0, 0), pixel(original, 10, 10));
    // The right and bottom edges of a rectangle are exclusive, so the last pixel of right is (189,
    // 139). Less the corner (10, 10), that is (179, 129), the last pixel of the step.
    EXPECT_EQ(pixel(step.pixels, 179, 129), pixel(original, 189, 139));

    RectList out;
    EXPECT_TRUE(history.undo(image, out));
    EXPECT_EQ(contents(image), before); // the gap was not written either
    EXPECT_EQ(out.rects(), region.rects());
    EXPECT_EQ(out.bounds(), IRect(10, 10, 190, 140));
    // The exchange must follow the rectangles and not their bounds. Otherwise the image's gap
    // pixels would now be in the step.
    EXPECT_TRUE(allZero(pixel(step.pixels, gap.x - 10, gap.y - 10)));

    // Emptied so that the checks below see only what redo reports.
    out.clear();
    EXPECT_TRUE(history.redo(image, out));
    EXPECT_EQ(contents(image), after);
    EXPECT_EQ(out.rects(), region.rects());
    // The step again holds the pre-stroke pixels.
    image.copyChannels(step.pixels, mask, regionOf({left.translated(-10, -10), right.translated(-10, -10)}),
                       IPoint(10, 10));
    EXPECT_EQ(contents(image), before);
    // One signal each for add, undo and redo. The direct copy out of the step bypasses the history
    // and counts for nothing.
    EXPECT_EQ(counter.changes, 3);
}

// The last argument turns each Format's name into the test's suffix, so the names must be unique
// and hold only characters that GoogleTest allows there.
INSTANTIATE_TEST_SUITE_P(Planes, BrushUndoRedoFormats,
                         ::testing::Values(Format{"U8", DataStorage::ChannelType_UInt8, false},
                                           Format{"U8Alpha", DataStorage::ChannelType_UInt8, true},
                                           Format{"U16", DataStorage::ChannelType_UInt16, false},
                                           Format{"U16Alpha", DataStorage::ChannelType_UInt16, true},
                                           Format{"Float", DataStorage::ChannelType_Float, false},
                                           Format{"FloatAlpha", DataStorage::ChannelType_Float, true}),
                         [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });

TEST(BrushUndoRedo, NothingToUndoOrRedoChangesNothingAndSaysNothing)
{
    PixelPlane image(DataStorage::channelBit(DataStorage::ChannelId_Gray), DataStorage::ChannelType_UInt8, imageSize,
                     CMM::cProfile::ptr_t());
    PlaneSamples::randomise(image, 3);
    BrushUndoRedo history;
    Counter counter(history);
    // An arbitrary region that a refused undo or redo must leave in out as it is.
    const RectList sentinel(IRect(1, 2, 3, 4));
    RectList out = sentinel;

    EXPECT_FALSE(history.undo(image, out));
    EXPECT_FALSE(history.redo(image, out));
    // Clearing an empty history and adding an empty region are both silent, and the latter stores
    // no step.
    history.clear();
    history.add(image, RectList());
    EXPECT_EQ(counter.changes, 0);
    EXPECT_TRUE(history.steps().empty());

    // No stroke follows, so this undo exchanges equal pixels. The test is about the position and
    // the signal, not about the image.
    history.add(image, RectList(left));
    EXPECT_TRUE(history.undo(image, out));
    const auto undone = contents(image);
    out = sentinel;
    EXPECT_FALSE(history.undo(image, out)); // all undone
    EXPECT_EQ(out.rects(), sentinel.rects());
    EXPECT_EQ(contents(image), undone);
    EXPECT_TRUE(history.canRedo());
    EXPECT_FALSE(history.canUndo());
    // The add and the one successful undo. The refused undo adds nothing.
    EXPECT_EQ(counter.changes, 2);
}

// Add, add, undo, add: the undone second step is gone, so redo does nothing
// and undoing twice takes the image back to before the first stroke.
TEST(BrushUndoRedo, ANewStepDropsTheRedoTail)
{
    PixelPlane image(DataStorage::channelBit(DataStorage::ChannelId_Gray), DataStorage::ChannelType_UInt16, imageSize,
                     CMM::cProfile::ptr_t());
    PlaneSamples::randomise(image, 4);
    const auto original = contents(image);
    BrushUndoRedo history;
    Counter counter(history);
    RectList out;

    // a and b share the square from 60 to 70, and b and c share x 120 to 130, y 60 to 90. With
    // such overlaps the image comes back only if each step holds the pixels as they were just
    // before its own stroke.
    const RectList a(IRect(0, 0, 70, 70)), b(IRect(60, 60, 130, 130)), c(IRect(120, 20, 200, 90));
    history.add(image, a);
    paint(image, a, 5);
    history.add(image, b);
    paint(image, b, 6);
    EXPECT_TRUE(history.undo(image, out));
    // The position is now after a, so this add discards b's step before storing c. The steps are
    // then a and c, which is why the size below is 2.
    history.add(image, c);
    paint(image, c, 7);
    EXPECT_EQ(history.steps().size(), 2u);
    EXPECT_EQ(history.steps().back().region.rects(), c.rects());
    EXPECT_FALSE(history.canRedo());
    out.clear();
    EXPECT_FALSE(history.redo(image, out));
    EXPECT_TRUE(out.isEmpty());

    // The first undo takes back c and the second takes back a.
    EXPECT_TRUE(history.undo(image, out));
    EXPECT_TRUE(history.undo(image, out));
    EXPECT_EQ(contents(image), original);
    // Three adds and three successful undos make 6. The refused redo did not signal.
    EXPECT_EQ(counter.changes, 6);

    // Both steps are undone by now, yet clearing them still signals once because steps were there
    // to remove. The second clear finds none and stays silent.
    history.clear();
    EXPECT_EQ(counter.changes, 7);
    EXPECT_TRUE(history.steps().empty());
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.canRedo());
    history.clear();
    EXPECT_EQ(counter.changes, 7);
}

TEST(BrushUndoRedo, StaleBoundsAreRecomputedInTheStepAndInTheCallersRegion)
{
    PixelPlane image(DataStorage::channelBit(DataStorage::ChannelId_Gray), DataStorage::ChannelType_UInt8, imageSize,
                     CMM::cProfile::ptr_t());
    RectList region;
    // pushBack leaves the cached bounds out of date, which the assertion below makes sure of
    // before add is tried.
    region.pushBack(IRect(30, 40, 50, 60));
    region.pushBack(IRect(5, 100, 20, 120));
    ASSERT_TRUE(region.isStale());

    BrushUndoRedo history;
    history.add(image, region);
    EXPECT_FALSE(region.isStale());
    // The union of the two rectangles: x from min(30, 5) = 5 to max(50, 20) = 50, and y from
    // min(40, 100) = 40 to max(60, 120) = 120. The step's plane is therefore 45 x 80.
    EXPECT_EQ(region.cachedBounds(), IRect(5, 40, 50, 120));
    const RectList& stepRegion = history.steps().front().region;
    EXPECT_FALSE(stepRegion.isStale());
    EXPECT_EQ(stepRegion.cachedBounds(), IRect(5, 40, 50, 120));
    EXPECT_EQ(history.steps().front().pixels.planeSize(), ISize(45, 80));
}

// Channels of different sample types (or a plane without a plane-wide
// type) keep each channel's own type in the step, so undo stays exact.
// A region reaching past the image edge is clipped by the copies.
TEST(BrushUndoRedo, MixedChannelTypesAndRegionsPastTheEdgeUndoExactly)
{
    // An 8-bit and a float channel leave no single sample type for the plane. A step built with
    // one type for both could not give back the float alpha exactly.
    PixelFormat format;
    format.append(DataStorage::ChannelId_Gray, DataStorage::ChannelType_UInt8);
    format.append(DataStorage::ChannelId_Alpha, DataStorage::ChannelType_Float);
    PixelPlane image(format, imageSize, CMM::cProfile::ptr_t());
    PlaneSamples::randomise(image, 8);
    const auto before = contents(image);

    BrushUndoRedo history;
    // Inside the 200 x 150 image only (150, 100) to (200, 150) and (0, 0) to (10, 10) remain. The
    // negative corner also makes the bounds start outside the image, so the offset between step
    // and image is negative.
    const RectList region = regionOf({IRect(150, 100, 256, 192), IRect(-20, -20, 10, 10)});
    history.add(image, region);
    EXPECT_EQ(history.steps().front().pixels.channelType(DataStorage::ChannelId_Alpha),
              DataStorage::ChannelType_Float);
    paint(image, region, 9);
    const auto after = contents(image);
    RectList out;
    history.undo(image, out);
    EXPECT_EQ(contents(image), before);
    history.redo(image, out);
    EXPECT_EQ(contents(image), after);
}

} // namespace
