// The coverage stroke: accumulation, dab spacing and carry, splitting of
// long segments, the enabled test, and the 64-aligned dirty regions.
#include "dataview/CoverageStroke.h"

#include "datastorage/ChannelTransfer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Vorla;
using Vorla::DataStorage::DataChannel;
using Vorla::Detail::RectList;

namespace {

// A brush of size (diameter), inner size in percent and aspect, as the
// brush builds it when a stroke starts.
struct Brush {
    // Keeps together what a stamping call needs. The batch gathers regions over successive calls
    // until the test clears it.
    BrushMask mask;
    StrokeParameters parameters;
    RectList batch;

    Brush(float size, float inner, float aspect = 1.0f)
    {
        parameters = {size, inner, aspect};
        mask.aspect = aspect;
        // build takes radii while size is a diameter. Brush(40, 50) gives an inner radius of 40 *
        // 0.5 * 50 * 0.01 = 10 and an outer one of 20. The aspect is not an argument, so it is set
        // on the mask beforehand.
        mask.build(size * 0.5f * inner * 0.01f, size * 0.5f);
    }
};

// A hand-made even mask whose 2 x 2 centre cells hold value; an integer
// placement samples the cells unchanged.
BrushMask flatMask(uint16_t value)
{
    // Only cells 2 and 3 of each axis are filled, and the extent is 2 x 2. Stamped at (10, 10),
    // the mask covers pixels 9 and 10 on both axes and leaves 11 untouched.
    BrushMask m;
    m.width = m.height = 6;
    m.cells.assign(36, 0);
    for (int i = 2; i < 4; ++i)
        for (int j = 2; j < 4; ++j)
            m.cells[size_t(i * 6 + j)] = value;
    m.extent[0] = m.extent[1] = 2;
    return m;
}

std::vector<uint16_t> contents(const DataChannel& c)
{
    std::vector<uint16_t> v(size_t(c.size.width) * size_t(c.size.height));
    // The stride is in bytes, two for each 16-bit sample.
    DataStorage::getData(c, c.size.rect(), v.data(), unsigned(c.size.width) * 2u);
    return v;
}

uint16_t at(const DataChannel& c, int x, int y)
{
    uint16_t v = 0;
    DataStorage::getData(c, IRect(x, y, x + 1, y + 1), &v, 2);
    return v;
}

BrushJob job(int kind, double x, double y)
{
    // Only the kind and the position are set. The other fields keep the defaults of BrushJob.
    BrushJob j;
    j.kind = kind;
    j.x = x;
    j.y = y;
    return j;
}

const CoverageStroke::EnabledTest always = [] { return true; };

} // namespace

TEST(CoverageStroke, AccumulatesLikeStackedFilters)
{
    struct Case {
        uint16_t first, second, result;
    };
    // A dab covers its share of what is still uncovered: first + second * (65535 - first) / 65535,
    // rounded. For 32767 twice, 32767 * 32768 / 65535 is about 16383.75, which rounds to 16384 and
    // gives 49151; cutting it off would give 49150. The sum cannot pass 65535, and a zero first
    // dab leaves the second unchanged.
    const Case cases[] = {
        {65535, 65535, 65535}, {32767, 32767, 49151}, {65534, 65535, 65535}, {65535, 1, 65535}, {0, 1000, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
        CoverageStroke stroke;
        stroke.reset(ISize(20, 20));
        RectList batch;
        BrushMask a = flatMask(c.first);
        BrushMask b = flatMask(c.second);
        stroke.stampDab(10.0f, 10.0f, a, batch);
        stroke.stampDab(10.0f, 10.0f, b, batch);
        EXPECT_EQ(at(*stroke.coverage, 10, 10), c.result);
        EXPECT_EQ(at(*stroke.coverage, 9, 9), c.result);
        EXPECT_EQ(at(*stroke.coverage, 11, 11), 0);
    }
}

TEST(CoverageStroke, FullCoverageRegistersAndWritesNothing)
{
    CoverageStroke stroke;
    stroke.reset(ISize(200, 150));
    const uint16_t full = 65535;
    stroke.coverage->fillRect(IRect(0, 0, 200, 150), &full);
    // Kept for the comparison tile by tile below, which is to show that the stamp replaced no
    // tile, not merely that the values stayed equal.
    const DataChannel before(*stroke.coverage);
    Brush brush(40, 50);
    // The dab lies wholly inside the image, so false here means that no pixel could rise any
    // further.
    EXPECT_FALSE(stroke.stampDab(100.0f, 70.0f, brush.mask, brush.batch));
    EXPECT_TRUE(brush.batch.isEmpty());
    EXPECT_TRUE(stroke.dirtyRegion.isEmpty());
    for (int n = 0; n < before.tileCount(); ++n)
        EXPECT_EQ(stroke.coverage->tileAt(n), before.tileAt(n)) << n;

    // Outside the image nothing is read.
    int reads = 0;
    stroke.onReadForTesting = [&reads](const IRect&) { ++reads; };
    // With a radius of 20 this dab ends near x -80. The next one has no position at all, and must
    // be turned away before it is used to work out a rectangle.
    EXPECT_FALSE(stroke.stampDab(-100.0f, 70.0f, brush.mask, brush.batch));
    EXPECT_FALSE(stroke.stampDab(std::nanf(""), 70.0f, brush.mask, brush.batch));
    EXPECT_EQ(reads, 0);
}

TEST(CoverageStroke, SpacingAndCarry)
{
    // Inner 100 % gives a spacing of 0.1 x size: 10 px for a 100-px brush.
    {
        CoverageStroke stroke;
        stroke.reset(ISize(600, 400));
        Brush brush(100, 100);
        std::vector<float> xs;
        stroke.onDabForTesting = [&xs](float x, float) { xs.push_back(x); };
        // A Start job stamps one dab at its own point, here x 100. The segment that follows does
        // not stamp its starting point again.
        EXPECT_TRUE(stroke.ApplyPoint(job(BrushJob::Start, 100, 200), brush.mask, brush.batch));
        EXPECT_TRUE(stroke.ApplySegment(job(BrushJob::Start, 100, 200), job(BrushJob::Continue, 400, 200),
                                        brush.mask, brush.parameters, brush.batch, always));
        // The 300-px segment holds 300 / 10 = 30 dabs, from x 110 to 400. With the one from
        // ApplyPoint that makes 31.
        ASSERT_EQ(xs.size(), 31u);
        for (size_t k = 0; k < xs.size(); ++k)
            EXPECT_FLOAT_EQ(xs[k], 100.0f + 10.0f * float(k));
        EXPECT_EQ(stroke.carry, 0.0f);
        // A Continue point stamps nothing by itself, since its dabs come from the segment leading
        // to it.
        EXPECT_FALSE(stroke.ApplyPoint(job(BrushJob::Continue, 5, 5), brush.mask, brush.batch));
        EXPECT_EQ(xs.size(), 31u);

        // 5-px moves: a dab every second move, through the carry.
        xs.clear();
        std::vector<int> dabsPerMove;
        for (int k = 0; k < 10; ++k) {
            const size_t before = xs.size();
            // The first move covers 5 px, short of the 10-px spacing, and leaves a carry of 5. The
            // second fills it up and stamps at 410. This repeats up to 450, so slow and fast
            // movements space their dabs alike.
            stroke.stampSegment(400.0f + 5.0f * float(k), 200.0f, 405.0f + 5.0f * float(k), 200.0f, brush.mask,
                                brush.parameters, brush.batch, always);
            dabsPerMove.push_back(int(xs.size() - before));
        }
        EXPECT_EQ(dabsPerMove, (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1, 0, 1}));
        EXPECT_FLOAT_EQ(xs.back(), 450.0f);
    }
    // The default inner size of 50 spaces dabs 0.15 x size apart.
    {
        CoverageStroke stroke;
        stroke.reset(ISize(600, 400));
        Brush brush(100, 50);
        int dabs = 0;
        stroke.onDabForTesting = [&dabs](float, float) { ++dabs; };
        stroke.stampSegment(100.0f, 200.0f, 401.0f, 200.0f, brush.mask, brush.parameters, brush.batch, always);
        // At a spacing of 15 px the 301-px segment holds 20 dabs, the last at x 400. The 1 px left
        // over becomes the carry.
        EXPECT_EQ(dabs, 20);
        EXPECT_NEAR(stroke.carry, 1.0f, 1e-3f);
    }
    // Vertical and horizontal segments both place dabs along themselves.
    {
        CoverageStroke stroke;
        stroke.reset(ISize(300, 300));
        Brush brush(20, 100);
        std::vector<std::pair<float, float>> points;
        stroke.onDabForTesting = [&points](float x, float y) { points.emplace_back(x, y); };
        EXPECT_TRUE(stroke.stampSegment(50.0f, 50.0f, 50.0f, 150.0f, brush.mask, brush.parameters, brush.batch,
                                        always));
        // The spacing is 0.1 * 20 = 2 px, so 100 px give 50 dabs, the first at y 52 and the last
        // at 150.
        ASSERT_EQ(points.size(), 50u);
        EXPECT_NEAR(points.back().first, 50.0f, 1e-4f);
        EXPECT_NEAR(points.back().second, 150.0f, 1e-3f);
        EXPECT_GT(at(*stroke.coverage, 50, 100), 60000);
        // y 170 is 20 px below the last dab, and the brush's radius is only 10.
        EXPECT_EQ(at(*stroke.coverage, 50, 170), 0);
        // A segment without length stamps nothing, and its zero length must not end up as a
        // divisor.
        EXPECT_FALSE(stroke.stampSegment(50.0f, 150.0f, 50.0f, 150.0f, brush.mask, brush.parameters, brush.batch,
                                         always));
    }
}

TEST(CoverageStroke, LongDiagonalsAreSplitBeforeReading)
{
    Brush brush(10, 50);
    const int ew = brush.mask.extent[0], eh = brush.mask.extent[1];
    CoverageStroke whole;
    whole.reset(ISize(1100, 1100));
    std::vector<IRect> reads;
    whole.onReadForTesting = [&reads](const IRect& r) { reads.push_back(r); };
    EXPECT_TRUE(whole.stampSegment(0.0f, 0.0f, 1000.0f, 1000.0f, brush.mask, brush.parameters, brush.batch, always));
    EXPECT_GT(reads.size(), 8u);
    for (const IRect& r : reads) {
        const int64_t area = int64_t(r.width()) * r.height();
        // A read may be small (up to 16384 pixels), or larger if the box without the brush's
        // extent is at most half of it. With an extent of 10, a 210 x 210 read breaks both rules:
        // 44100 > 16384 and 2 * 200 * 200 = 80000 > 44100. A 1000 x 20 read passes, as 2 * 990 *
        // 10 = 19800 <= 20000.
        EXPECT_TRUE(area <= 16384 || 2 * int64_t(r.width() - ew) * (r.height() - eh) <= area)
            << r.x0 << "," << r.y0 << " " << r.width() << "x" << r.height();
    }

    CoverageStroke halves;
    halves.reset(ISize(1100, 1100));
    RectList batch;
    // The same line in two calls, joined at its midpoint. Half the line is about 707.1 px, no
    // multiple of the 1.5-px spacing, so the dabs match only if the carry passes from one part to
    // the next.
    halves.stampSegment(0.0f, 0.0f, 500.0f, 500.0f, brush.mask, brush.parameters, batch, always);
    halves.stampSegment(500.0f, 500.0f, 1000.0f, 1000.0f, brush.mask, brush.parameters, batch, always);
    EXPECT_EQ(contents(*whole.coverage), contents(*halves.coverage));
    EXPECT_EQ(whole.carry, halves.carry);
    // Rules out that the two strokes agree only because both are empty.
    EXPECT_GT(at(*whole.coverage, 700, 700), 0);
}

TEST(CoverageStroke, DisablingMidSegmentDropsItsChanges)
{
    CoverageStroke stroke;
    stroke.reset(ISize(400, 200));
    Brush brush(30, 50);
    stroke.ApplyPoint(job(BrushJob::Start, 20, 100), brush.mask, brush.batch);
    const std::vector<uint16_t> before = contents(*stroke.coverage);
    // A carry other than zero, so that the check below can tell a reset from a value that was
    // never touched.
    stroke.carry = 2.0f;
    int asked = 0;
    // Answers true three times and then false. The count of 4 below shows that the segment stops
    // asking at the first refusal.
    const CoverageStroke::EnabledTest stopAfterThree = [&asked] { return ++asked <= 3; };
    EXPECT_FALSE(stroke.stampSegment(20.0f, 100.0f, 300.0f, 100.0f, brush.mask, brush.parameters, brush.batch,
                                     stopAfterThree));
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(stroke.carry, 0.0f);
    // The start dab survives, but nothing from the abandoned segment reaches the coverage, not
    // even work done before the refusal.
    EXPECT_EQ(contents(*stroke.coverage), before);
}

TEST(CoverageStroke, DirtyRegionsAreTileAligned)
{
    CoverageStroke stroke;
    stroke.reset(ISize(150, 100));
    stroke.dirtyRegion.add(IRect(70, 10, 130, 20));
    // x 70 goes down to 64 and x 130 up to 192, which the image's edge cuts to 150. y 10 to 20
    // widens to 0 to 64.
    EXPECT_EQ(stroke.dirtyBounds(), IRect(64, 0, 150, 64));
    stroke.dirtyRegion.clear();
    EXPECT_TRUE(stroke.dirtyBounds().isEmpty());

    Brush brush(30, 50);
    // With a radius of 15 this dab crosses the line at y 64 and runs past the right edge at 150,
    // so both the alignment and the clipping are put to use.
    EXPECT_TRUE(stroke.stampDab(140.0f, 60.0f, brush.mask, brush.batch));
    EXPECT_TRUE(stroke.stampSegment(140.0f, 60.0f, 10.0f, 90.0f, brush.mask, brush.parameters, brush.batch, always));
    ASSERT_FALSE(stroke.dirtyRegion.isEmpty());
    for (const RectList* list : {&stroke.dirtyRegion, &brush.batch})
        for (const IRect& r : *list) {
            EXPECT_EQ(r.x0 % 64, 0);
            EXPECT_EQ(r.y0 % 64, 0);
            // An edge that is no multiple of 64 is allowed only where the image itself ends.
            EXPECT_TRUE(r.x1 % 64 == 0 || r.x1 == 150) << r.x1;
            EXPECT_TRUE(r.y1 % 64 == 0 || r.y1 == 100) << r.y1;
            EXPECT_EQ(r.intersected(IRect(0, 0, 150, 100)), r);
        }
    EXPECT_EQ(stroke.dirtyBounds(), IRect(0, 0, 150, 100));
}

TEST(CoverageStroke, ResetAndRelease)
{
    CoverageStroke stroke;
    stroke.reset(ISize(100, 80));
    Brush brush(20, 50);
    stroke.stampDab(50.0f, 40.0f, brush.mask, brush.batch);
    const DataChannel* channel = stroke.coverage.get();
    stroke.reset(ISize(100, 80));
    // A reset to the same size clears the channel object in place, so a pointer to it stays valid.
    // After a change of size, fetch the pointer again.
    EXPECT_EQ(stroke.coverage.get(), channel);
    // Starts at 1 so that the 0 checked below must have been written by isUniform.
    uint16_t value = 1;
    EXPECT_TRUE(stroke.coverage->isUniform(&value));
    EXPECT_EQ(value, 0);

    stroke.reset(ISize(120, 80));
    EXPECT_EQ(stroke.coverage->size, ISize(120, 80));
    EXPECT_EQ(stroke.coverage->type, DataStorage::ChannelType_UInt16);

    stroke.release();
    // After release the coverage pointer can still be followed, but the channel is empty.
    EXPECT_EQ(stroke.coverage->size, ISize(0, 0));
    // The capacity, not just the size, must be zero: the buffer's memory is given back.
    EXPECT_EQ(stroke.buffer.capacity(), 0u);
}
