/*
 * Checks the halving of a channel, either by the mean of each 2 x 2 block or by picking one of its
 * samples. Sample vectors are loaded into a DataChannel, reduced into a channel of half the size
 * rounded up, and read back as a vector. A second mean, computed on plain vectors with no tiles,
 * gives the expected result for whole-image and tile-by-tile runs, and the match must be exact
 * even for floating point. Further tests use blocks worked by hand, uniform tiles, and rectangle
 * pairs that must be refused with the destination left as it was.
 */
#include "datastorage/ChannelTransfer.h"
#include "ChannelSamples.h"
#include "datastorage/Downsample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <type_traits>
#include <vector>

using namespace Vorla::DataStorage;
using Vorla::IRect;
using Vorla::ISize;

namespace {

// Declared without a body, so using a sample type that has no specialisation below fails to build
// instead of choosing a wrong channel type.
template <typename T>
constexpr ChannelType typeOf();
template <>
constexpr ChannelType typeOf<uint8_t>() { return ChannelType_UInt8; }
template <>
constexpr ChannelType typeOf<uint16_t>() { return ChannelType_UInt16; }
template <>
constexpr ChannelType typeOf<float>() { return ChannelType_Float; }
template <>
constexpr ChannelType typeOf<double>() { return ChannelType_Double; }

// Builds a w x h channel from rows packed without padding, hence the stride of w * sizeof(T)
// bytes. The vector must hold at least w * h samples, as only its pointer is passed on.
template <typename T>
DataChannel channelOf(int w, int h, const std::vector<T>& samples)
{
    DataChannel c(ISize(w, h), typeOf<T>());
    setData(c, c.size.rect(), samples.data(), unsigned(w * sizeof(T)));
    return c;
}

// The start is halved and the end is rounded up, so an odd last column or row keeps a destination
// sample: 0..5 becomes 0..3. The result matches the source blocks only when the start is even.
IRect half(const IRect& r) { return IRect(r.x0 / 2, r.y0 / 2, (r.x1 + 1) / 2, (r.y1 + 1) / 2); }
// Rounds up just as the rectangle version does, so the halved full rectangle covers the halved
// channel exactly: 130 x 129 gives 65 x 65.
ISize half(ISize s) { return ISize((s.width + 1) / 2, (s.height + 1) / 2); }

using Reduce = bool (*)(DataChannel&, const DataChannel&, const IRect&, const IRect&);

// Reduces a whole w x h source of the given samples and returns the result.
template <typename T>
std::vector<T> reduceAll(Reduce fn, int w, int h, const std::vector<T>& samples)
{
    const DataChannel src = channelOf(w, h, samples);
    DataChannel dst(half(src.size), typeOf<T>());
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // After a refusal the samples are still returned and compared.
    EXPECT_TRUE(fn(dst, src, half(src.size.rect()), src.size.rect()));
    return samplesOf<T>(dst);
}

// The plain block mean the reduction must match, written from the rules:
// blocks, then right-edge vertical pairs, bottom-edge horizontal pairs and
// the copied corner.
template <typename T>
std::vector<T> modelAverage(int w, int h, const std::vector<T>& s)
{
    const int hw = (w + 1) / 2, hh = (h + 1) / 2;
    std::vector<T> out(size_t(hw) * size_t(hh));
    auto px = [&](int x, int y) { return s[size_t(y) * size_t(w) + size_t(x)]; };
    for (int y = 0; y < hh; ++y)
        for (int x = 0; x < hw; ++x) {
            const int sx = 2 * x, sy = 2 * y;
            // False only for the last column or row of an odd size. With w = 5 and x = 2, sx is 4
            // and 5 < 5 fails, so that column has no right neighbour.
            const bool right = sx + 1 < w, below = sy + 1 < h;
            T v;
            if (right && below) {
                // Integers are widened to 32 bits because four 65535s sum to 262140, and the + 2
                // rounds halves up: 1, 2, 3, 4 gives 12 >> 2 = 3. Floating-point samples are added
                // strictly left to right, since another order could change the last bit and the
                // tests compare exactly.
                if constexpr (std::is_integral<T>::value)
                    v = T((uint32_t(px(sx, sy)) + px(sx + 1, sy) + px(sx, sy + 1) + px(sx + 1, sy + 1) + 2) >> 2);
                else
                    v = T((((px(sx, sy) + px(sx + 1, sy)) + px(sx, sy + 1)) + px(sx + 1, sy + 1)) * T(0.25));
            } else if (below || right) {
                // Exactly one neighbour exists here, so testing right alone is enough to choose
                // between the row pair and the column pair.
                const T a = px(sx, sy), b = right ? px(sx + 1, sy) : px(sx, sy + 1);
                // Pairs also round halves up: 1 and 2 give (3 + 1) >> 1 = 2.
                if constexpr (std::is_integral<T>::value)
                    v = T((uint32_t(a) + b + 1) >> 1);
                else
                    v = T((a + b) * T(0.5));
            } else {
                v = px(sx, sy);
            }
            out[size_t(y) * size_t(hw) + size_t(x)] = v;
        }
    return out;
}

// Integers keep the low bits of the generator and so span their whole range; floating-point
// samples are drawn between 0 and 1.
template <typename T>
std::vector<T> randomSamples(size_t n, std::mt19937& rng)
{
    std::vector<T> v(n);
    for (T& x : v) {
        if (std::is_integral<T>::value)
            x = T(rng());
        else
            x = T(std::uniform_real_distribution<double>(0.0, 1.0)(rng));
    }
    return v;
}

// The whole reduction and the tile-by-tile reduction the pyramid performs
// (one destination tile at a time) both equal the model.
template <typename T>
void checkAgainstModel(int w, int h, uint32_t seed)
{
    // A fixed seed makes a failure repeatable.
    std::mt19937 rng(seed);
    const std::vector<T> s = randomSamples<T>(size_t(w) * size_t(h), rng);
    const std::vector<T> model = modelAverage(w, h, s);
    EXPECT_EQ(reduceAll<T>(downsampleAverage, w, h, s), model) << w << "x" << h;

    const DataChannel src = channelOf(w, h, s);
    DataChannel dst(half(src.size), typeOf<T>());
    for (int ty = 0; ty < dst.tilesY; ++ty)
        for (int tx = 0; tx < dst.tilesX; ++tx) {
            // Destination tiles are 64 samples square, and those on the right and bottom edges are
            // clipped. A width of 200 halves to 100, so tile 1 covers 64..100.
            const IRect d = IRect(tx * 64, ty * 64, tx * 64 + 64, ty * 64 + 64).intersected(dst.size.rect());
            // Doubling can overshoot an odd source by one, so the result is clipped: with 131
            // rows, destination rows 64..66 map to 128..132, cut to 131.
            const IRect r = IRect(d.x0 * 2, d.y0 * 2, d.x1 * 2, d.y1 * 2).intersected(src.size.rect());
            // A failed ASSERT returns from this helper, so the comparison below is skipped when a
            // tile is refused.
            ASSERT_TRUE(downsampleAverage(dst, src, d, r));
        }
    EXPECT_EQ(samplesOf<T>(dst), model) << "per tile " << w << "x" << h;
}

} // namespace

TEST(Downsample, AverageRoundingTable)
{
    struct Block {
        uint8_t tl, tr, bl, br, expect;
    };
    // The sums 10, 1, 3, 1020 and 1019 plus 2, shifted right by 2, give 3, 0, 1, 255 and 255. They
    // cover a half, a quarter, three quarters and the top of the range.
    for (const Block& b : {Block{1, 2, 3, 4, 3}, Block{0, 0, 0, 1, 0}, Block{0, 1, 1, 1, 1}, Block{255, 255, 255, 255, 255},
                           Block{255, 255, 255, 254, 255}}) {
        EXPECT_EQ(reduceAll<uint8_t>(downsampleAverage, 2, 2, {b.tl, b.tr, b.bl, b.br})[0], b.expect)
            << int(b.tl) << " " << int(b.tr) << " " << int(b.bl) << " " << int(b.br);
    }
    // Pairs: a right-edge column (1 x 2) and a bottom-edge row (2 x 1).
    EXPECT_EQ(reduceAll<uint8_t>(downsampleAverage, 1, 2, {1, 2})[0], 2);
    EXPECT_EQ(reduceAll<uint8_t>(downsampleAverage, 2, 1, {0, 1})[0], 1);
    // The sum is 262139, which needs more than 16 bits; (262139 + 2) >> 2 is 65535.
    EXPECT_EQ(reduceAll<uint16_t>(downsampleAverage, 2, 2, {65535, 65535, 65535, 65534})[0], 65535);
    EXPECT_EQ(reduceAll<uint16_t>(downsampleAverage, 2, 1, {65535, 65534})[0], 65535);
    // The expected value repeats the left-to-right order of addition, because EXPECT_EQ allows no
    // rounding difference.
    EXPECT_EQ(reduceAll<float>(downsampleAverage, 2, 2, {0.1f, 0.2f, 0.3f, 0.4f})[0],
              (((0.1f + 0.2f) + 0.3f) + 0.4f) * 0.25f);
    EXPECT_EQ(reduceAll<double>(downsampleAverage, 1, 2, {0.1, 0.7})[0], (0.1 + 0.7) * 0.5);
}

TEST(Downsample, OddSizesReduceEdgesByPairsAndCopyTheCorner)
{
    // Sample i holds i * 10, so the last one, 240, still fits in a byte and each expected value
    // shows which positions were read.
    std::vector<uint8_t> s(25);
    for (int i = 0; i < 25; ++i)
        s[size_t(i)] = uint8_t(i * 10);
    const std::vector<uint8_t> out = reduceAll<uint8_t>(downsampleAverage, 5, 5, s);
    ASSERT_EQ(out.size(), 9u);
    EXPECT_EQ(out, modelAverage(5, 5, s));
    EXPECT_EQ(out[8], 240);                      // corner (4, 4) copied
    EXPECT_EQ(out[2], (40 + 90 + 1) / 2);        // column 4, rows 0-1: a vertical pair
    EXPECT_EQ(out[6], (200 + 210 + 1) / 2);      // row 4, columns 0-1: a horizontal pair
    EXPECT_EQ(out[0], (0 + 10 + 50 + 60 + 2) / 4);
}

TEST(Downsample, AverageEqualsTheBlockModelAcrossTileSeams)
{
    // The sizes put odd edges and tile seams together: 129 x 257 halves to 65 x 129, one sample
    // past a 64-sample seam in both directions. The 1 x 1 case is nothing but a copied corner.
    checkAgainstModel<uint8_t>(200, 131, 1);
    checkAgainstModel<uint16_t>(129, 257, 2);
    checkAgainstModel<float>(255, 70, 3);
    checkAgainstModel<double>(130, 129, 4);
    checkAgainstModel<uint8_t>(1, 1, 5);
}

TEST(Downsample, SampleChoosesBySelectorBits)
{
    // Values below 0x10000 have bits 16-17 clear, and the pick is then the second sample: top
    // right in a block, the other one in a pair.
    EXPECT_EQ(reduceAll<uint8_t>(downsampleSample, 2, 2, {10, 20, 30, 40})[0], 20);
    EXPECT_EQ(reduceAll<uint8_t>(downsampleSample, 1, 2, {10, 30})[0], 30); // right-edge pair: bottom
    EXPECT_EQ(reduceAll<uint8_t>(downsampleSample, 2, 1, {10, 20})[0], 20); // bottom-edge pair: right
    // The block 1, 2, 4, 5 gives 2, the right-edge pair 3, 6 gives 6, the bottom pair 7, 8 gives
    // 8, and the corner 9 is copied.
    EXPECT_EQ(reduceAll<uint16_t>(downsampleSample, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}),
              (std::vector<uint16_t>{2, 6, 8, 9}));
    // 70000 is 0x11170, so bits 16-17 are 1 and the top-left sample is taken.
    EXPECT_EQ(reduceAll<float>(downsampleSample, 2, 2, {70000.0f, 0.0f, 0.0f, 0.0f})[0], 70000.0f);
    // 0x30000 gives bits 16-17 = 3 and k = 2: bottom-left.
    EXPECT_EQ(reduceAll<double>(downsampleSample, 2, 2, {196608.0, 0.0, 5.0, 0.0})[0], 5.0);
    // 0x10000 on a pair gives the first.
    EXPECT_EQ(reduceAll<float>(downsampleSample, 1, 2, {65536.0f, 1.0f})[0], 65536.0f);

    // Negative, NaN, infinite and huge values choose some sample of the
    // block (the conversion is defined for every input).
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> odd = {-3.5f, nan, 1e30f, -inf};
    const float got = reduceAll<float>(downsampleSample, 2, 2, odd)[0];
    bool found = false;
    // Compared as bytes because NaN is not equal to itself, so == would miss it if it were the
    // sample chosen.
    for (float v : odd)
        found = found || std::memcmp(&v, &got, sizeof v) == 0;
    EXPECT_TRUE(found);
    // Both values are far outside any built-in integer type. Either may be chosen, but the result
    // must be one of them.
    const double dgot = reduceAll<double>(downsampleSample, 2, 1, {-1e300, 1e300})[0];
    EXPECT_TRUE(dgot == -1e300 || dgot == 1e300);
}

TEST(Downsample, UniformSourceTileFillsItsQuarter)
{
    for (Reduce fn : {downsampleAverage, downsampleSample}) {
        std::mt19937 rng(7);
        // 128 x 128 samples make 2 x 2 tiles, and tile 1 is the top right one. It reduces to
        // columns 32..64 and rows 0..32 of the single destination tile.
        std::vector<uint16_t> s = randomSamples<uint16_t>(128 * 128, rng);
        DataChannel src = channelOf(128, 128, s);
        const uint16_t seven = 7;
        src.fillRect(IRect(64, 0, 128, 64), &seven); // tile 1 uniform
        ASSERT_TRUE(src.isTileUniform(1));
        DataChannel dst(ISize(64, 64), ChannelType_UInt16);
        ASSERT_TRUE(fn(dst, src, IRect(0, 0, 64, 64), IRect(0, 0, 128, 128)));
        EXPECT_TRUE(dst.isUniform(IRect(32, 0, 64, 32), nullptr));
        uint16_t v = 0;
        // Destination sample (40, 10) comes from the source block at (80, 20), inside the uniform
        // tile. The last argument is the row stride in bytes.
        getData(dst, IRect(40, 10, 41, 11), &v, 2);
        EXPECT_EQ(v, 7);
        // The top left quarter comes from random samples, so a fill that spread beyond its own
        // quarter would be caught here.
        EXPECT_FALSE(dst.isUniform(IRect(0, 0, 32, 32), nullptr));
    }
    // A wholly uniform source leaves a wholly uniform destination.
    DataChannel src(ISize(200, 200), ChannelType_Float);
    const float f = 0.5f;
    src.fillRect(src.size.rect(), &f);
    DataChannel dst(ISize(100, 100), ChannelType_Float);
    ASSERT_TRUE(downsampleAverage(dst, src, IRect(0, 0, 100, 100), IRect(0, 0, 200, 200)));
    float v = 0;
    // The mean of four 0.5 samples is exact, so the result can be uniform to the bit, including
    // the edge tiles that the size of 200 only partly fills.
    EXPECT_TRUE(dst.isUniform(&v));
    EXPECT_EQ(v, 0.5f);
}

TEST(Downsample, RefusesRectanglesThatDoNotCorrespond)
{
    std::mt19937 rng(9);
    const DataChannel src = channelOf(130, 130, randomSamples<uint8_t>(130 * 130, rng));
    const uint8_t nine = 9;
    struct Case {
        IRect dst, src;
    };
    // In the last case 1 / 2 is 0, so halving the source with integer division yields just the
    // destination given. The odd start therefore has to be refused on its own account.
    const Case cases[] = {
        {IRect(0, 0, 64, 64), IRect(0, 0, 130, 130)},    // not the half
        {IRect(0, 0, 66, 64), IRect(0, 0, 130, 128)},    // one column too many
        {IRect(1, 0, 33, 32), IRect(2, 0, 64, 64)},      // x0 off by one
        {IRect(0, 0, 66, 66), IRect(0, 0, 132, 132)},    // source outside the channel
        {IRect(0, 0, 33, 33), IRect(1, 1, 66, 66)},      // odd start would need x0 / 2
    };
    for (const Case& c : cases) {
        DataChannel dst(ISize(65, 65), ChannelType_UInt8);
        // The destination starts uniformly 9, and both functions are tried on it in turn. Finding
        // it still uniform afterwards shows that a refused call wrote nothing.
        dst.fillRect(dst.size.rect(), &nine);
        EXPECT_FALSE(downsampleAverage(dst, src, c.dst, c.src)) << c.dst.x1 << " " << c.src.x0;
        EXPECT_FALSE(downsampleSample(dst, src, c.dst, c.src)) << c.dst.x1 << " " << c.src.x0;
        uint8_t v = 0;
        EXPECT_TRUE(dst.isUniform(&v));
        EXPECT_EQ(v, 9);
    }
    // Differing types and raw types.
    DataChannel dst16(ISize(65, 65), ChannelType_UInt16);
    // The rectangles correspond here, so the refusal can come only from the differing sample
    // types.
    EXPECT_FALSE(downsampleAverage(dst16, src, IRect(0, 0, 65, 65), IRect(0, 0, 130, 130)));
    DataChannel raw(ISize(4, 4), 3), rawDst(ISize(2, 2), 3);
    EXPECT_FALSE(downsampleSample(rawDst, raw, IRect(0, 0, 2, 2), IRect(0, 0, 4, 4)));
}
