// The blur against a reference written here: three fractional-box passes
// per axis with edge replication, in double precision.

#include "filter/BlurBuffers.h"
#include "filter/GaussianBlur.h"

#include "datastorage/ChannelTransfer.h"
#include "datastorage/CpuFeatures.h"
#include "kernel/JobsPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

using Vorla::BlurBuffers;
using Vorla::GaussianBlur;
using Vorla::IPoint;
using Vorla::IRect;
using Vorla::ISize;
using Vorla::DataStorage::ChannelType_Float;
using Vorla::DataStorage::DataChannel;
using Vorla::DataStorage::PixelPlane;
using Vorla::DataStorage::ProgressData;

namespace {

using Image = std::vector<float>; // row-major, width x height

// Copies the whole channel into a dense array. The row step handed to getData is in bytes, width *
// 4, so sample (x, y) sits at y * width + x, the index the comparisons below use.
Image readChannel(const DataChannel& c)
{
    Image out(size_t(c.size.width) * c.size.height);
    Vorla::DataStorage::getData(c, c.size.rect(), out.data(), unsigned(c.size.width * sizeof(float)));
    return out;
}

void writeChannel(DataChannel& c, const Image& img)
{
    Vorla::DataStorage::setData(c, c.size.rect(), img.data(), unsigned(c.size.width * sizeof(float)));
}

// Fills a channel from f(x, y). The calls run along each row before the next row starts, and that
// order matters: fixtures that draw from a seeded generator get the same image on each run only as
// long as it stays.
DataChannel::ptr_t makeChannel(ISize size, const std::function<float(int, int)>& f)
{
    DataChannel::ptr_t c(new DataChannel(size, ChannelType_Float));
    Image img(size_t(size.width) * size.height);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            img[size_t(y) * size.width + x] = f(x, y);
    writeChannel(*c, img);
    return c;
}

// One fractional box pass along one axis, edges repeated.
std::vector<double> refPass(const std::vector<double>& in, const GaussianBlur::Axis& a)
{
    const int n = int(in.size());
    std::vector<double> out(in.size());
    // Indices past either end are clamped to it, so with n = 5, at(-2) reads in[0] and at(7) reads
    // in[4]; a radius larger than the line works as well.
    auto at = [&](int k) { return in[size_t(std::clamp(k, 0, n - 1))]; };
    for (int i = 0; i < n; ++i) {
        // The two end taps carry outerWeight alone, the 2r - 1 taps between them summedWeight.
        // With radius 1 the loop runs just for k = 0. Each output is summed afresh, without a
        // running sum, so rounding errors cannot build up along the line.
        double s = a.outerWeight * (at(i - a.radius) + at(i + a.radius));
        for (int k = -(a.radius - 1); k <= a.radius - 1; ++k)
            s += double(a.summedWeight) * at(i + k);
        out[size_t(i)] = s;
    }
    return out;
}

// The blur of the whole image with passes box passes per axis.
Image reference(const Image& img, ISize size, float sx, float sy, int passes = 3)
{
    // The object supplies just radii and weights; the passes are computed here. The comparisons
    // therefore cover how the passes run, not the choice of the weights, which both sides share.
    const GaussianBlur b(passes, sx, sy);
    std::vector<double> d(img.begin(), img.end());
    for (int x = 0; x < size.width; ++x) {
        std::vector<double> col(size_t(size.height));
        for (int y = 0; y < size.height; ++y)
            col[size_t(y)] = d[size_t(y) * size.width + x];
        // The passes cannot be folded into one wider kernel: each pass repeats the ends of its own
        // input, and after the first pass these differ from the ends of the source.
        for (int p = 0; p < passes; ++p)
            col = refPass(col, b.y);
        for (int y = 0; y < size.height; ++y)
            d[size_t(y) * size.width + x] = col[size_t(y)];
    }
    for (int y = 0; y < size.height; ++y) {
        std::vector<double> row(d.begin() + ptrdiff_t(y) * size.width, d.begin() + ptrdiff_t(y + 1) * size.width);
        for (int p = 0; p < passes; ++p)
            row = refPass(row, b.x);
        std::copy(row.begin(), row.end(), d.begin() + ptrdiff_t(y) * size.width);
    }
    return Image(d.begin(), d.end());
}

double maxDiffIn(const Image& a, const Image& b, ISize size, const IRect& r)
{
    double m = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
            const size_t i = size_t(y) * size.width + x;
            m = std::max(m, double(std::fabs(a[i] - b[i])));
        }
    return m;
}

// Forces the plain line pass for its lifetime when asked.
struct PlainPasses {
    // The destructor also runs when an ASSERT leaves the test early, so the setting does not leak
    // into later tests. It turns the switch off rather than restoring an earlier state, so two of
    // these must not be nested.
    explicit PlainPasses(bool on) { Vorla::forceScalarPathsForTesting(on); }
    ~PlainPasses() { Vorla::forceScalarPathsForTesting(false); }
};

// Cancels the record at a given increment (the strips of a sweep report
// from several threads).
class CancelAt : public ProgressData {
public:
    // A negative value is never reached, which turns the record into a plain counter of
    // increments.
    explicit CancelAt(int at) : m_at(at) {}
    void increment() override
    {
        ProgressData::increment();
        // The atomic increment hands each value to one thread only, so the cancel is requested
        // once. Strips already under way may still report afterwards, and the count then runs past
        // m_at.
        if (++m_count == m_at)
            setCancel();
    }
    int count() const { return m_count.load(); }

private:
    int m_at;
    std::atomic<int> m_count{0};
};

} // namespace

// ---------------------------------------------------------------------------
// Line passes

TEST(GaussianBlurLines, VectorAndPlainPassesAgreeBitForBit)
{
    if (!GaussianBlur::cpuHasSse())
        GTEST_SKIP() << "no SSE";
    // Counts above 64 need several blocks: 130 positions make two full blocks and one of 2. The
    // widths 37, 3 and 61 are not multiples of 4, so the vector pass must also handle a rest
    // narrower than the four floats of an SSE register.
    struct Case {
        int count, width;
        float sigma;
        bool transposed;
    } cases[] = {
        {130, 64, 2.0f, false}, {130, 64, 2.0f, true}, {67, 37, 5.0f, true},
        {5, 3, 1.0f, true},     {201, 61, 20.0f, false}, {201, 61, 20.0f, true},
    };
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-1.0f, 2.0f);
    for (const Case& c : cases) {
        const GaussianBlur::Axis axis = GaussianBlur::setupAxis(3, c.sigma);
        // Rounds the count up to a multiple of 4: 130 gives (129 / 4) * 4 + 4 = 132, 5 gives 8.
        // Whole groups of four positions then fit inside the buffers.
        const int stride = ((c.count - 1) / 4) * 4 + 4;
        std::vector<float> src(size_t(64) * stride, 0.0f);
        for (int i = 0; i < c.count; ++i)
            for (int j = 0; j < c.width; ++j)
                src[size_t(i) * 64 + j] = dist(rng);
        // The blurred values stay between -1 and 2, as the input does, so a sample left at -7 by
        // one pass alone shows as a mismatch.
        std::vector<float> outPlain(size_t(64) * stride, -7.0f), outSse(outPlain);
        std::vector<float> sumsPlain(64), sumsSse(64);
        const int dstStride = c.transposed ? stride : 64;
        // The sums are seeded once, for position 0, and then carried from block to block. Each
        // pass therefore needs its own copy, and the blocks have to be taken in rising order.
        GaussianBlur::startSums(src.data(), sumsPlain.data(), axis, 0, c.count, 64, 64);
        sumsSse = sumsPlain;
        for (int block = 0; block * 64 < c.count; ++block) {
            GaussianBlur::blurLinesPlain(src.data(), outPlain.data(), sumsPlain.data(), axis, block, c.count,
                                         c.width, 64, dstStride, c.transposed);
            GaussianBlur::blurLinesSse(src.data(), outSse.data(), sumsSse.data(), axis, block, c.count, c.width,
                                       64, dstStride, c.transposed);
        }
        for (int i = 0; i < c.count; ++i)
            for (int j = 0; j < c.width; ++j) {
                const size_t at = c.transposed ? size_t(j) * stride + i : size_t(i) * 64 + j;
                ASSERT_EQ(outPlain[at], outSse[at]) << c.count << "x" << c.width << " at " << i << "," << j;
            }
    }
}

TEST(GaussianBlurLines, SigmaOnePassHasTapsOfOneSixthTwoThirdsOneSixth)
{
    // At sigma 1 the inner weight is 1/2 and the outer 1/6, so the centre tap is 1/2 + 1/6 = 2/3
    // and the three taps add to 1.
    const GaussianBlur::Axis axis = GaussianBlur::setupAxis(3, 1.0f);
    ASSERT_EQ(axis.radius, 1);
    const int count = 9;
    std::vector<float> src(size_t(64) * 12, 0.0f), dst(size_t(64) * 12, 0.0f), sums(64);
    src[4 * 64] = 1.0f; // impulse at position 4 of line 0
    GaussianBlur::startSums(src.data(), sums.data(), axis, 0, count, 1, 64);
    GaussianBlur::blurLinesPlain(src.data(), dst.data(), sums.data(), axis, 0, count, 1, 64, 64, false);
    const float expected[9] = {0, 0, 0, 1.0f / 6, 2.0f / 3, 1.0f / 6, 0, 0, 0};
    for (int i = 0; i < count; ++i)
        EXPECT_NEAR(dst[size_t(i) * 64], expected[i], 1e-6) << i;
}

TEST(GaussianBlurLines, TransposeBlockAndTileMarkErosion)
{
    std::vector<float> src(size_t(70) * 64), dst(size_t(3) * 72, 0.0f);
    for (int i = 0; i < 70; ++i)
        for (int j = 0; j < 3; ++j)
            src[size_t(i) * 64 + j] = float(i * 10 + j);
    GaussianBlur::transposeBlock(src.data(), dst.data(), 1, 70, 3, 64, 72);
    EXPECT_EQ(dst[size_t(2) * 72 + 69], 692.0f);
    EXPECT_EQ(dst[size_t(0) * 72 + 64], 640.0f);
    EXPECT_EQ(dst[size_t(1) * 72 + 63], 0.0f); // block 0 untouched

    // A mark survives when all entries up to n places away on both sides are marked. The single 0
    // at index 3 clears 2 to 4 with n = 1 and 1 to 5 with n = 2.
    struct Case {
        std::vector<uint8_t> in;
        int n;
        std::vector<uint8_t> out;
    } cases[] = {
        {{1, 1, 1, 0, 1, 1, 1, 1, 1}, 1, {1, 1, 0, 0, 0, 1, 1, 1, 1}},
        {{1, 1, 1, 0, 1, 1, 1, 1, 1}, 2, {1, 0, 0, 0, 0, 0, 1, 1, 1}},
        {{1, 1, 1, 1}, 3, {1, 1, 1, 1}}, // outside counts as marked
        {{0, 1, 1, 1, 0}, 1, {0, 0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out(c.in.size(), 9);
        GaussianBlur::erodeTileMarks(out.data(), c.in.data(), int(c.in.size()), c.n);
        EXPECT_EQ(out, c.out) << c.n;
    }
}

TEST(GaussianBlurLines, BlurBuffersSizes)
{
    // A strip is 64 samples wide and as long as the longer side rounded up to a multiple of 4: 101
    // becomes 104. The seven marks and values match the longer side of the 2 by 7 tile rectangle.
    const BlurBuffers b(ISize(101, 37), IRect(0, 0, 2, 7));
    EXPECT_EQ(b.a.size(), size_t(64) * 104);
    EXPECT_EQ(b.b.size(), b.a.size());
    EXPECT_EQ(b.sums.size(), size_t(64)); // one running sum per strip column
    EXPECT_EQ(b.uniformMarks.size(), 7u);
    EXPECT_EQ(b.values.size(), 7u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.a.data()) % 16, 0u);
    EXPECT_EQ(BlurBuffers::lineLength(ISize(64, 100)), 100);
}

// ---------------------------------------------------------------------------
// Channel blurs against the reference

TEST(GaussianBlurChannel, MatchesThreeBoxPassReference)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> noise(0.0f, 1.0f);
    // Mixed fixture: noise, a uniform block of tiles, a bright left column.
    const ISize size(300, 200);
    // The flat block covers tile columns 2 and 3 of tile rows 1 and 2, four whole tiles, so
    // uniform tiles meet computed ones in both directions. The column of ones at x = 0 makes the
    // repeated left edge stand out.
    const auto img = makeChannel(size, [&](int x, int y) {
        if (x == 0)
            return 1.0f;
        if (x >= 128 && x < 256 && y >= 64 && y < 192)
            return 0.3f;
        return noise(rng);
    });
    const Image source = readChannel(*img);
    // The smaller rectangles start and end inside tiles, a sigma of 0 switches one axis off, and
    // the plain flag sends two cases through the scalar pass.
    struct Case {
        float sx, sy;
        IRect rect;
        bool plain;
    } cases[] = {
        {2.0f, 2.0f, size.rect(), false},       {2.0f, 2.0f, size.rect(), true},
        {0.5f, 0.5f, IRect(10, 20, 150, 90), false}, {5.0f, 1.5f, IRect(70, 3, 299, 199), false},
        {20.0f, 20.0f, size.rect(), false},     {20.0f, 20.0f, IRect(100, 100, 180, 140), true},
        {0.0f, 3.0f, size.rect(), false},       {3.0f, 0.0f, size.rect(), false},
        {80.0f, 60.0f, size.rect(), false}, // radii beyond a tile: the passes lag further apart
    };
    for (const Case& c : cases) {
        PlainPasses plain(c.plain);
        // The reference blurs the whole image even for a smaller rectangle, because samples just
        // outside the rectangle still feed the ones inside. Edge samples are repeated at the image
        // border, not at the rectangle's.
        const Image ref = reference(source, size, c.sx, c.sy);
        // Starts as a copy of the source, which is what the samples outside the rectangle are
        // compared with below.
        DataChannel::ptr_t out(new DataChannel(*img));
        GaussianBlur::blurPlaneSingle(*img, *out, {c.sx, c.sy}, c.rect, size.rect(), nullptr, false);
        const Image got = readChannel(*out);
        EXPECT_LE(maxDiffIn(got, ref, size, c.rect), 5e-5) << c.sx << "," << c.sy << " plain " << c.plain;
        // Outside the rectangle nothing changes.
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                if (x < c.rect.x0 || x >= c.rect.x1 || y < c.rect.y0 || y >= c.rect.y1) {
                    ASSERT_EQ(got[size_t(y) * size.width + x], source[size_t(y) * size.width + x]);
                }
    }
}

// Three passes run side by side along a strip; other counts one after the
// other, with the strip buffers swapped after an even count.
TEST(GaussianBlurChannel, OtherPassCountsMatchTheirReference)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> noise(0.0f, 1.0f);
    const ISize size(200, 150);
    const auto img = makeChannel(size, [&](int x, int y) {
        return (x >= 64 && x < 128 && y < 128) ? 0.6f : noise(rng);
    });
    const Image source = readChannel(*img);
    for (int passes : {1, 2, 4}) {
        // blurPlaneSingle takes no pass count, so apply is called directly; the region, the
        // transposed channel and the strip buffers then have to be set up by hand.
        const GaussianBlur blur(passes, 4.0f, 2.5f);
        IRect aligned;
        blur.blurRegions(size.rect(), size.rect(), nullptr, &aligned);
        // Height and width are swapped because the first sweep stores its result transposed.
        DataChannel temp(ISize(aligned.height(), aligned.width()), ChannelType_Float);
        BlurBuffers buffers(size, IRect(0, 0, 4, 3));
        DataChannel out(size, ChannelType_Float);
        ASSERT_TRUE(GaussianBlur::apply(*img, out, nullptr, nullptr, temp, blur, buffers, size.rect(), size.rect(),
                                        nullptr, false));
        EXPECT_LE(maxDiffIn(readChannel(out), reference(source, size, 4.0f, 2.5f, passes), size, size.rect()), 5e-5)
            << passes;
    }
}

TEST(GaussianBlurChannel, BlockwiseStripsMatchWholeStripsBitForBit)
{
    // Unweighted sweeps read and store a strip block by block beside the
    // passes; weighted ones read it whole first and store it whole last.
    // Weights of one change no sample, so the two agree bit for bit, uniform
    // tiles included: radii within one block and across several (the passes'
    // lag 2 to 4 blocks), runs of uniform tiles, one worker and the pool.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> noise(0.0f, 1.0f);
    const ISize size(333, 1100);
    // Of six tile rows the first three are 0.3 throughout; in the other three each third tile
    // column is 0.7 and the rest noise. Flat runs thus start and stop along both axes.
    const auto img = makeChannel(size, [&](int x, int y) {
        if ((y / 64) % 6 < 3)
            return 0.3f;
        return (x / 64) % 3 == 0 ? 0.7f : noise(rng);
    });
    const auto ones = makeChannel(size, [](int, int) { return 1.0f; });
    const IRect rect(40, 30, 300, 1000);
    for (unsigned workers : {1u, 0u}) {
        if (workers)
            JobsPool::overrideMaxThreads(workers);
        for (float sigma : {1.0f, 6.0f, 40.0f, 100.0f, 150.0f}) {
            SCOPED_TRACE(testing::Message() << "sigma " << sigma << " workers " << workers);
            const GaussianBlur blur(3, sigma, sigma * 0.7f);
            IRect aligned;
            blur.blurRegions(rect, size.rect(), nullptr, &aligned);
            DataChannel temp(ISize(aligned.height(), aligned.width()), ChannelType_Float);
            BlurBuffers buffers(size, IRect(0, 0, 6, 18));
            // Both destinations start alike, so comparing whole images also covers the samples
            // that lie outside the rectangle.
            DataChannel blockwise(size, ChannelType_Float), whole(size, ChannelType_Float);
            ASSERT_TRUE(GaussianBlur::apply(*img, blockwise, nullptr, nullptr, temp, blur, buffers, rect, size.rect(),
                                            nullptr, true));
            ASSERT_TRUE(GaussianBlur::apply(*img, whole, ones.get(), ones.get(), temp, blur, buffers, rect,
                                            size.rect(), nullptr, true));
            const Image a = readChannel(blockwise), b = readChannel(whole);
            ASSERT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float)));
            // Equal samples could still hide a tile stored in full in one run and as a single
            // value in the other.
            for (int n = 0; n < blockwise.tileCount(); ++n)
                ASSERT_EQ(blockwise.isTileUniform(n), whole.isTileUniform(n)) << n;
        }
        JobsPool::clearMaxThreadsOverride();
    }
}

TEST(GaussianBlurChannel, LargeSweepsStreamingWholeTilesMatchTheOrdinaryStores)
{
    // From 32 MB of destination a sweep writes whole unweighted tiles with
    // streaming stores (clamped on the way); weighted sweeps never do. Both
    // sweeps here are that large: they agree with the weighted run of weights
    // one bit for bit, edge tiles, uniform tiles and the clamp included.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> wide(-0.5f, 1.5f);
    // 3001 * 2900 samples of 4 bytes are 34,811,600 bytes, just over 32 MB (33,554,432). A smaller
    // size could drop below the threshold and compare the ordinary stores with themselves. Neither
    // side is a multiple of 64, so the last tile column and row are only partly filled.
    const ISize size(3001, 2900);
    const auto img = makeChannel(size, [&](int x, int y) {
        if (y < 700 && x < 1400)
            return 0.25f;
        return y < 2000 ? wide(rng) : 1.0f + wide(rng) * 0.5f;   // rows the clamp must cut
    });
    const auto ones = makeChannel(size, [](int, int) { return 1.0f; });
    const GaussianBlur blur(3, 2.0f, 2.0f);
    IRect aligned;
    blur.blurRegions(size.rect(), size.rect(), nullptr, &aligned);
    DataChannel temp(ISize(aligned.height(), aligned.width()), ChannelType_Float);
    BlurBuffers buffers(size, IRect(0, 0, 47, 46));
    for (bool clamp : {true, false}) {
        SCOPED_TRACE(clamp);
        DataChannel streamed(size, ChannelType_Float), ordinary(size, ChannelType_Float);
        ASSERT_TRUE(GaussianBlur::apply(*img, streamed, nullptr, nullptr, temp, blur, buffers, size.rect(),
                                        size.rect(), nullptr, clamp));
        ASSERT_TRUE(GaussianBlur::apply(*img, ordinary, ones.get(), ones.get(), temp, blur, buffers, size.rect(),
                                        size.rect(), nullptr, clamp));
        const Image a = readChannel(streamed), b = readChannel(ordinary);
        ASSERT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float)));
        // Tile (3, 3) covers samples 192 to 255 both ways, deep inside the flat area and beyond
        // the 6 samples that three passes of radius 2 reach.
        EXPECT_TRUE(streamed.isTileUniform(3 * streamed.tilesX + 3));
        // The maximum exceeds 1 exactly when the clamp is off, so the clamped run really had
        // something to cut.
        EXPECT_EQ(*std::max_element(a.begin(), a.end()) > 1.0f, !clamp);
    }
}

TEST(GaussianBlurChannel, OneZeroSigmaLeavesThatDirectionUnchanged)
{
    // A single bright column blurred along y only stays a single column.
    const ISize size(80, 90);
    const auto img = makeChannel(size, [](int x, int y) { return x == 40 ? float(y % 7) / 7.0f : 0.0f; });
    DataChannel::ptr_t out(new DataChannel(size, ChannelType_Float));
    GaussianBlur::blurPlaneSingle(*img, *out, {0.0f, 3.0f}, size.rect(), size.rect(), nullptr, false);
    const Image got = readChannel(*out);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            if (x != 40) {
                ASSERT_NEAR(got[size_t(y) * size.width + x], 0.0f, 1e-7) << x << "," << y;
            }
}

TEST(GaussianBlurChannel, ImpulseResponseIsNormalisedCentredWithVarianceSigmaSquared)
{
    const ISize size(256, 256);
    // 128 is the first sample of a tile in both directions, so the response spreads across tile
    // borders.
    const int c = 128;
    const auto img = makeChannel(size, [&](int x, int y) { return x == c && y == c ? 1.0f : 0.0f; });
    for (float sigma : {0.5f, 1.0f, 2.0f, 5.0f, 10.0f}) {
        DataChannel::ptr_t out(new DataChannel(size, ChannelType_Float));
        GaussianBlur::blurPlaneSingle(*img, *out, {sigma, sigma}, size.rect(), size.rect(), nullptr, false);
        const Image got = readChannel(*out);
        // Moments over the kernel's support; running sums leave rounding
        // residue of about 1e-8 along the lines beyond it.
        const int reach = 3 * GaussianBlur::setupAxis(3, sigma).radius;
        // First moments show a shift, second ones the width. Variances of successive blurs add, so
        // three passes of sigma squared / 3 give sigma squared. The largest sigma, 10, has radius
        // 10 and a reach of 30, well inside the distance to the border.
        double sum = 0, mx = 0, my = 0, vx = 0, vy = 0;
        for (int y = c - reach; y <= c + reach; ++y)
            for (int x = c - reach; x <= c + reach; ++x) {
                const double w = got[size_t(y) * size.width + x];
                sum += w;
                mx += w * (x - c);
                my += w * (y - c);
                vx += w * (x - c) * (x - c);
                vy += w * (y - c) * (y - c);
            }
        const double s2 = double(sigma) * sigma;
        EXPECT_NEAR(sum, 1.0, 1e-5) << sigma;
        EXPECT_NEAR(mx, 0.0, 1e-5) << sigma;
        EXPECT_NEAR(my, 0.0, 1e-5) << sigma;
        EXPECT_NEAR(vx / sum, s2, 1e-3 * s2) << sigma;
        EXPECT_NEAR(vy / sum, s2, 1e-3 * s2) << sigma;
    }
}

TEST(GaussianBlurChannel, UniformRunsStayUniformTiles)
{
    // One value everywhere: exactly that value, every tile uniform.
    {
        const ISize size(300, 260);
        const auto img = makeChannel(size, [](int, int) { return 0.37f; });
        DataChannel::ptr_t out(new DataChannel(size, ChannelType_Float));
        GaussianBlur::blurPlaneSingle(*img, *out, {6.0f, 6.0f}, size.rect(), size.rect(), nullptr, false);
        for (int n = 0; n < out->tileCount(); ++n) {
            ASSERT_TRUE(out->isTileUniform(n)) << n;
            float v = 0;
            out->tileUniformValue(n, &v);
            // Exact equality is meant: a weighted sum of 0.37 could be off in the last bits, a
            // copied value is not.
            ASSERT_EQ(v, 0.37f);
        }
    }
    // Tile rows 0-9 at 0.2, 10-19 at 0.8: a smooth step at row 640, and
    // uniform tiles beyond the reach of all passes from it.
    const ISize size(130, 1280);
    const auto img = makeChannel(size, [](int, int y) { return y < 640 ? 0.2f : 0.8f; });
    const float sigma = 8.0f;
    DataChannel::ptr_t out(new DataChannel(size, ChannelType_Float));
    GaussianBlur::blurPlaneSingle(*img, *out, {sigma, sigma}, size.rect(), size.rect(), nullptr, false);
    const Image got = readChannel(*out);
    const Image ref = reference(readChannel(*img), size, sigma, sigma);
    EXPECT_LE(maxDiffIn(got, ref, size, size.rect()), 5e-5);
    for (int y = 1; y < size.height; ++y)
        ASSERT_GE(got[size_t(y) * size.width + 5], got[size_t(y - 1) * size.width + 5] - 1e-6f) << y;
    EXPECT_GT(got[size_t(639) * size.width], 0.3f);
    EXPECT_LT(got[size_t(640) * size.width], 0.7f);
    // Sigma 8 gives radius 8, so three passes reach 24 samples and allPassReach is 24 / 64 + 1 =
    // 1. Tile rows 9 to 11 are left out below; the others must still be uniform.
    const int reach = GaussianBlur::setupAxis(3, sigma).allPassReach;
    for (int ty = 0; ty < 20; ++ty)
        for (int tx = 0; tx < out->tilesX; ++tx) {
            // Tile row 10 heads a run of another value and is computed.
            if (ty >= 10 - reach && ty <= 10 + reach)
                continue;
            const int n = ty * out->tilesX + tx;
            ASSERT_TRUE(out->isTileUniform(n)) << tx << "," << ty;
            float v = 0;
            out->tileUniformValue(n, &v);
            EXPECT_EQ(v, ty < 10 ? 0.2f : 0.8f);
        }
}

TEST(GaussianBlurChannel, ClampLimitsTheResult)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> wide(-1.0f, 2.0f);
    const ISize size(100, 70);
    const auto img = makeChannel(size, [&](int, int) { return wide(rng); });
    for (bool clamp : {false, true}) {
        DataChannel::ptr_t out(new DataChannel(size, ChannelType_Float));
        // Sigma 0.5 keeps 0.9166667 of the centre sample in each pass, so values well below 0 and
        // above 1 survive the blur.
        GaussianBlur::blurPlaneSingle(*img, *out, {0.5f, 0.5f}, size.rect(), size.rect(), nullptr, clamp);
        const Image got = readChannel(*out);
        const auto [lo, hi] = std::minmax_element(got.begin(), got.end());
        // The unclamped branch shows that the blurred image has values to cut; without it the
        // clamped check could pass on input that never left the range.
        if (clamp) {
            EXPECT_GE(*lo, 0.0f);
            EXPECT_LE(*hi, 1.0f);
        } else {
            EXPECT_LT(*lo, 0.0f);
            EXPECT_GT(*hi, 1.0f);
        }
    }
}

// ---------------------------------------------------------------------------
// Planes

namespace {

// Bit n of a mask selects channel id n: ids 2, 3 and 4 here, and id 13 for alpha.
constexpr uint32_t kRgb = (1u << 2) | (1u << 3) | (1u << 4);
constexpr uint32_t kAlpha = 1u << 13;

// Builds a plane with the channels in mask and fills each from f, which also gets the channel id,
// so that a fixture can give each channel its own content. The ids tried are 1 to 30.
PixelPlane::ptr_t makePlane(ISize size, uint32_t mask, const std::function<float(int id, int x, int y)>& f)
{
    PixelPlane::ptr_t p(new PixelPlane(mask, ChannelType_Float, size, nullptr));
    for (int id = 1; id < 31; ++id)
        if (mask & (1u << id))
            writeChannel(*p->channelForWrite(Vorla::DataStorage::ChannelId(id)),
                         readChannel(*makeChannel(size, [&](int x, int y) { return f(id, x, y); })));
    return p;
}

Image channelOf(const PixelPlane& p, int id) { return readChannel(*p.channel(Vorla::DataStorage::ChannelId(id))); }

} // namespace

TEST(GaussianBlurPlane, ZeroSigmasCopyWithoutTemporaryChannel)
{
    const ISize size(90, 70);
    const auto src = makePlane(size, kRgb, [](int id, int x, int y) { return float(id * 100 + x + y) / 1000.0f; });
    const auto dst = makePlane(size, kRgb, [](int, int, int) { return 0.5f; });
    const IRect rect(10, 10, 40, 30);
    // Object tags come from one counter: nothing tagged is made in between.
    const int before = DataChannel(ISize(1, 1), ChannelType_Float).tag;
    // A negative sigma counts as no blur here, although setupAxis ignores the sign.
    GaussianBlur::blurPlane(*src, *dst, {0.0f, -1.0f}, rect, kRgb, size.rect(), nullptr, true, true);
    const int after = DataChannel(ISize(1, 1), ChannelType_Float).tag;
    // The two probes take neighbouring tags; a temporary channel made by the blur would have taken
    // one in between.
    EXPECT_EQ(after, before + 1);
    for (int id = 2; id <= 4; ++id) {
        const Image s = channelOf(*src, id), d = channelOf(*dst, id);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
                const size_t i = size_t(y) * size.width + x;
                const bool inside = x >= rect.x0 && x < rect.x1 && y >= rect.y0 && y < rect.y1;
                ASSERT_EQ(d[i], inside ? s[i] : 0.5f);
            }
    }
}

TEST(GaussianBlurPlane, EmptyRectangleAndWrongTypes)
{
    const ISize size(90, 70);
    const auto src = makePlane(size, kRgb, [](int, int x, int) { return float(x % 2); });
    const auto dst = makePlane(size, kRgb, [](int, int, int) { return 0.5f; });
    // The rectangle starts at x = 100 and the plane ends at 90, so their overlap is empty and
    // nothing may be written.
    GaussianBlur::blurPlane(*src, *dst, {2.0f, 2.0f}, IRect(100, 0, 200, 50), kRgb, size.rect(), nullptr, true, true);
    for (int id = 2; id <= 4; ++id)
        for (float v : channelOf(*dst, id))
            ASSERT_EQ(v, 0.5f);

    // An 8-bit channel among the selected ones: refused before any write.
    const auto mixed = makePlane(size, kRgb, [](int, int x, int) { return float(x % 2); });
    // Channel 4 is the last of the selected ones. If types were checked channel by channel,
    // channel 2 would already be blurred when the exception comes.
    mixed->addChannel(Vorla::DataStorage::ChannelId(4), Vorla::DataStorage::ChannelType_UInt8);
    EXPECT_THROW(GaussianBlur::blurPlane(*mixed, *dst, {2.0f, 2.0f}, size.rect(), kRgb, size.rect(), nullptr, true,
                                         false),
                 std::invalid_argument);
    for (float v : channelOf(*dst, 2))
        ASSERT_EQ(v, 0.5f);
}

TEST(GaussianBlurPlane, AlphaWeightingDividesByTheBlurredAlpha)
{
    // Left part transparent with a colour that must not bleed, right part
    // opaque at 0.5.
    const ISize size(200, 130);
    const auto src = makePlane(size, kRgb | kAlpha, [](int id, int x, int) {
        if (id == 13)
            return x < 100 ? 0.0f : 1.0f;
        return x < 100 ? 0.9f : 0.5f;
    });
    const auto dst = makePlane(size, kRgb | kAlpha, [](int, int, int) { return 0.0f; });
    const float sigma = 3.0f;
    GaussianBlur::blurPlane(*src, *dst, {sigma, sigma}, size.rect(), kRgb | kAlpha, size.rect(), nullptr, true, true);

    DataChannel::ptr_t alpha(new DataChannel(*src->channel(Vorla::DataStorage::ChannelId(13))));
    GaussianBlur::blurPlaneSingle(*alpha, *alpha, {sigma, sigma}, size.rect(), size.rect(), nullptr, true);
    const Image blurredAlpha = readChannel(*alpha);
    EXPECT_EQ(channelOf(*dst, 13), blurredAlpha);
    // Colour is multiplied by alpha, blurred and divided by the blurred alpha. Where that is 0.4,
    // the blurred product is 0.4 * 0.5 = 0.2, and 0.2 / 0.4 gives 0.5 again. Above 0 and up to
    // 1e-3 the quotient is not checked, as rounding weighs more there.
    const Image red = channelOf(*dst, 2);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const size_t i = size_t(y) * size.width + x;
            if (blurredAlpha[i] == 0.0f) {
                ASSERT_EQ(red[i], 0.0f) << x; // premultiplied 0, never divided
            } else if (blurredAlpha[i] > 1e-3f) {
                ASSERT_NEAR(red[i], 0.5f, 1e-4) << x;
            }
        }
    // x = 10 is 90 samples from the opaque part, and three passes of radius 3 reach just 9.
    EXPECT_EQ(red[10], 0.0f);

    // A uniform alpha is copied and colour is blurred as without weighting.
    const auto flat = makePlane(size, kRgb | kAlpha,
                                [](int id, int x, int y) { return id == 13 ? 0.5f : float((x * 7 + y * 3) % 11) / 10.0f; });
    const auto weighted = makePlane(size, kRgb | kAlpha, [](int, int, int) { return 0.0f; });
    const auto plain = makePlane(size, kRgb | kAlpha, [](int, int, int) { return 0.0f; });
    // The mask leaves alpha out, yet the weighted run still delivers it to the destination, as the
    // loop below checks.
    GaussianBlur::blurPlane(*flat, *weighted, {sigma, sigma}, size.rect(), kRgb, size.rect(), nullptr, true, true);
    GaussianBlur::blurPlane(*flat, *plain, {sigma, sigma}, size.rect(), kRgb, size.rect(), nullptr, true, false);
    EXPECT_EQ(channelOf(*weighted, 3), channelOf(*plain, 3));
    for (float v : channelOf(*weighted, 13))
        ASSERT_EQ(v, 0.5f);
}

TEST(GaussianBlurPlane, CancelDuringSecondChannel)
{
    const ISize size(256, 192);
    auto f = [](int id, int x, int y) { return float((x * id + y * 5) % 13) / 12.0f; };
    const auto src = makePlane(size, kRgb, f);
    const auto full = makePlane(size, kRgb, [](int, int, int) { return 0.0f; });
    CancelAt never(-1);
    GaussianBlur::blurPlane(*src, *full, {4.0f, 4.0f}, size.rect(), kRgb, size.rect(), &never, false, false);
    // The three channels have the same size, so each accounts for a third of the increments.
    const int perChannel = never.count() / 3;
    const Image fullGreen = channelOf(*full, 3);

    // Cancelled part-way through the second channel's second sweep: the
    // first channel is complete, the third untouched, and the second holds
    // whole stored strips (transposed: tile rows) and the old content
    // elsewhere. Returns how many rows of the second channel were stored.
    auto cancelledRun = [&]() {
        const auto dst = makePlane(size, kRgb, [](int, int, int) { return 0.25f; });
        // Falls three quarters into the second channel: with 8 increments per channel it would be
        // 8 + 8 * 3 / 4 = 14.
        CancelAt cancel(perChannel + perChannel * 3 / 4);
        GaussianBlur::blurPlane(*src, *dst, {4.0f, 4.0f}, size.rect(), kRgb, size.rect(), &cancel, false, false);
        // EXPECT and not ASSERT, which returns without a value and so does not compile in a lambda
        // that returns a number.
        EXPECT_TRUE(cancel.isCancelled());
        EXPECT_EQ(channelOf(*dst, 2), channelOf(*full, 2));
        for (float v : channelOf(*dst, 4))
            EXPECT_EQ(v, 0.25f);
        const Image green = channelOf(*dst, 3);
        int blurredRows = 0;
        for (int y = 0; y < size.height; ++y) {
            // A row must be old or new over its whole width; a mix of the two would mean that a
            // strip had been stored in part.
            const bool isOld = std::all_of(green.begin() + y * size.width, green.begin() + (y + 1) * size.width,
                                           [](float v) { return v == 0.25f; });
            const bool isNew = std::equal(green.begin() + y * size.width, green.begin() + (y + 1) * size.width,
                                          fullGreen.begin() + y * size.width);
            EXPECT_TRUE(isOld || isNew) << y;
            blurredRows += isNew ? 1 : 0;
        }
        return blurredRows;
    };

    // Strips spread over the pool: how many finished before the cancel
    // depends on the threads' pace, but no strip is ever stored in part.
    for (int run = 0; run < 20; ++run)
        cancelledRun();

    // One worker takes the strips in turn, so the cancel falls after some
    // strips and before others.
    JobsPool::overrideMaxThreads(1);
    const int blurredRows = cancelledRun();
    JobsPool::clearMaxThreadsOverride();
    // Strictly between none and all rows: the cancel stopped the sweep but kept the finished
    // strips.
    EXPECT_GT(blurredRows, 0);
    EXPECT_LT(blurredRows, size.height);
}

// ---------------------------------------------------------------------------
// 8-bit buffers

TEST(GaussianBlurInterleaved, MatchesTheReferenceRounded)
{
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> noise(0, 255);
    // Wider and taller than one block of 64 lines, rows with padding.
    const ISize size(150, 131);
    const int stride = 160;
    std::vector<uint8_t> buffer(size_t(stride) * size.height, 0xEE);
    Image source(size_t(size.width) * size.height);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            // Squares of 20 samples, some noise and the others 0 or 255, so hard edges reach both
            // ends of the 8-bit range.
            const int v = (x / 20 + y / 20) % 3 == 0 ? noise(rng) : (x > 100 ? 255 : 0);
            buffer[size_t(y) * stride + x] = uint8_t(v);
            source[size_t(y) * size.width + x] = float(v);
        }
    // blurInterleaved takes no sigma; it is expected to blur with 1.5.
    const Image ref = reference(source, size, 1.5f, 1.5f);
    for (bool plain : {false, true}) {
        SCOPED_TRACE(plain ? "plain" : "vector");
        PlainPasses scalar(plain);
        std::vector<uint8_t> b = buffer;
        GaussianBlur::blurInterleaved(b.data(), size.width, size.height, stride);
        int worst = 0;
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
                const int want = int(std::floor(ref[size_t(y) * size.width + x] + 0.5));
                worst = std::max(worst, std::abs(int(b[size_t(y) * stride + x]) - want));
            }
        // Float against double, and the axes in the other order.
        EXPECT_LE(worst, 1);
        for (int y = 0; y < size.height; ++y)
            for (int x = size.width; x < stride; ++x)
                ASSERT_EQ(b[size_t(y) * stride + x], 0xEE) << "padding at " << x << ", " << y;
    }
}

TEST(GaussianBlurInterleaved, SpotSpreadsSymmetricallyAndFlatStaysFlat)
{
    // An odd side gives a centre sample, 10, with 10 samples on each side; the mirror checks
    // depend on it.
    const int n = 21;
    std::vector<uint8_t> spot(size_t(n) * n, 0);
    spot[size_t(10) * n + 10] = 255;
    GaussianBlur::blurInterleaved(spot.data(), n, n, n);
    auto at = [&](int x, int y) { return int(spot[size_t(y) * n + x]); };
    int sum = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            sum += at(x, y);
            EXPECT_EQ(at(x, y), at(n - 1 - x, y)) << x << ", " << y;
            EXPECT_EQ(at(x, y), at(x, n - 1 - y)) << x << ", " << y;
            EXPECT_EQ(at(x, y), at(y, x)) << x << ", " << y;
            EXPECT_LE(at(x, y), at(10, 10));
        }
    // Sigma 1.5: the peak keeps about 1 / (2 pi 2.25) of the spot and the
    // neighbours two pixels away still get some.
    EXPECT_NEAR(at(10, 10), 18, 2);
    EXPECT_GT(at(12, 10), 0);
    // Radius 2 and three passes reach 6 samples, and the corner is 10 away along each axis.
    EXPECT_EQ(at(0, 0), 0);
    EXPECT_NEAR(sum, 255, 12);

    // 70 samples exceed one block of 64, while the 3 rows are fewer than the passes reach, so edge
    // samples are repeated on both sides at once.
    std::vector<uint8_t> flat(size_t(70) * 3, 77);
    GaussianBlur::blurInterleaved(flat.data(), 70, 3, 70);
    EXPECT_TRUE(std::all_of(flat.begin(), flat.end(), [](uint8_t v) { return v == 77; }));
    // One sample and nothing at all.
    uint8_t one = 200;
    // Both neighbours of a single sample are that sample repeated, so it keeps its value.
    GaussianBlur::blurInterleaved(&one, 1, 1, 1);
    EXPECT_EQ(one, 200);
    // With no samples the null pointer must not be read; returning at all is the check.
    GaussianBlur::blurInterleaved(nullptr, 0, 0, 0);
}
