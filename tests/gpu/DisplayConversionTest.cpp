// The display conversion: texture kinds, transform choice, the three ways
// from level pixels to texels, and the display copy's dirty bookkeeping.
#include "gpu/DisplayConversion.h"

#include "support/LogCapture.h"
#include "datastorage/ConverterTestSupport.h"
#include "datastorage/ChannelTransfer.h"
#include "datastorage/ColorProcessingFactory.h"
#include "datastorage/CompiledConverters.h"
#include "datastorage/FormatCodes.h"
#include "datastorage/PixelPlane.h"
#include "datastorage/ProfileManager.h"
#include "datastorage/XFormManager.h"
#include "kernel/Product.h"
#include "kernel/VorlaApplication.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

using namespace Vorla;
using namespace Vorla::DataStorage;
using Vorla::CMM::cProfile;
using Vorla::CMM::cXForm;
using Vorla::GPU::cTextureGrid;
using Entry = cTextureGrid::sCacheEntry;
namespace FC = Vorla::DataStorage::FormatCode;

namespace {

// An argument list with just the program name, closed by null. It sits at namespace scope so that
// it outlasts the application objects that SetUp creates from it.
int g_argc = 1;
char g_arg0[] = "gpu_display_conversion";
char* g_argv[] = {g_arg0, nullptr};

// Every transform the manager builds in these tests: a copying one that
// inverts the colour (so that a conversion shows) and records each pixel.
std::vector<cXForm::ptr_t>& built()
{
    // Shared by the tests of this program, so TearDown empties it; a test can then count on
    // built()[0] being its own first transform.
    static std::vector<cXForm::ptr_t> list;
    return list;
}

// Looks at the two pixel formats and ignores profiles and the integer arguments. The object
// returned is also the one recorded, which lets tests compare e.transform with built() by pointer.
cXForm::ptr_t copyBuilder(const cProfile::ptr_t&, CMMFormat sourceFormat, const cProfile::ptr_t&,
                          CMMFormat targetFormat, int32_t, int32_t, const cProfile::ptr_t&, int32_t)
{
    cXForm::ptr_t x = ConverterTest::makeCopyXForm(sourceFormat, targetFormat, /*invert=*/true).xform;
    built().push_back(x);
    return x;
}

// The count grows over the whole life of the transform, so tests compare it before and after a
// step. A transform whose content is not the recording kind gives 0; a null pointer is not
// allowed.
size_t convertedPixels(const cXForm::ptr_t& x)
{
    const auto* c = dynamic_cast<const ConverterTest::CopyContent*>(x->content().get());
    return c ? c->calls().size() : 0;
}

// Gives each test a new application, the recording builder and two sRGB profiles that are equal in
// content but distinct as objects. That difference in identity is what makes an Entry ask for a
// transform.
class DisplayConversion : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = std::make_unique<VorlaApplication>(g_argc, g_argv, Vorla::Product::name());
        // setBuilder returns the builder it replaces, which TearDown puts back.
        previous = cManagerCMM_XForm::setBuilder(&copyBuilder);
        monitor = cProfile::createSRGB();
        imageProfile = cProfile::createSRGB(); // equal in content, another object
    }
    void TearDown() override
    {
        // The static list would otherwise keep transforms alive beyond the application, so it is
        // emptied before app is reset.
        built().clear();
        cManagerCMM_XForm::setBuilder(previous);
        app.reset();
    }

    std::unique_ptr<VorlaApplication> app;
    cManagerCMM_XForm::Builder previous = nullptr;
    cProfile::ptr_t monitor;
    cProfile::ptr_t imageProfile;
};

// Writes f(x, y) into rect of a level-0 channel of sample type T.
template <typename T, typename F> void write(DataPyramid& p, ChannelId id, const IRect& r, F f)
{
    // f gets image coordinates, not offsets into the rectangle: for a rectangle starting at (64,
    // 64) the first call is f(64, 64). Results are cast to T, so integers that are too large wrap.
    std::vector<T> v(size_t(r.width()) * size_t(r.height()));
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x)
            v[size_t(y * r.width() + x)] = T(f(r.x0 + x, r.y0 + y));
    setData(*p.channelForWrite(r, id), r, v.data(), unsigned(r.width() * int(sizeof(T))));
}

struct Texels {
    int width, height, pixelSize;
    std::vector<uint8_t> bytes;
    const uint8_t* at(int x, int y) const { return &bytes[size_t((y * width + x) * pixelSize)]; }
};

// Converts rect into a buffer prefilled with 0xA5 (so unwritten bytes show).
Texels convert(Entry& e, const IRect& r, int level = 0, bool* ok = nullptr)
{
    // Kinds from 6 up get four bytes a texel, the others the pixel size of the texture format, but
    // at least one byte so that the buffer is not empty.
    Texels t{r.width(), r.height(), std::max(1, e.kind >= 6 ? 4 : e.textureFormat.pixelSize), {}};
    t.bytes.assign(size_t(t.width * t.height * t.pixelSize), 0xA5);
    const bool done = e.convertTile(level, r, t.bytes.data(), t.width * t.pixelSize);
    if (ok)
        *ok = done;
    return t;
}

// Scales 65535 to 255 with rounding: 30000 gives 30127 / 257 = 117. The sum is done in int and
// cannot overflow 16 bits.
uint8_t to8(uint16_t v) { return uint8_t((v + 127) / 257); }

// For the sizes used here red and green stay in the 16-bit range: at x 199 and y 149 they are
// 59849 and 19057. Blue passes it and is wrapped by the mask, which gives a less regular pattern.
uint16_t red16(int x, int y) { return uint16_t(x * 300 + y); }
uint16_t green16(int x, int y) { return uint16_t(40000 - x * 100 - y * 7); }
uint16_t blue16(int x, int y) { return uint16_t((x * y * 13) & 0xFFFF); }

// A 16-bit RGB image with a gradient in every channel.
std::unique_ptr<DataPyramid> rgb16(ISize size, const cProfile::ptr_t& profile)
{
    auto p = std::make_unique<DataPyramid>(0x1Cu, ChannelType_UInt16, size, profile);
    const IRect all = size.rect();
    write<uint16_t>(*p, ChannelId_Red, all, red16);
    write<uint16_t>(*p, ChannelId_Green, all, green16);
    write<uint16_t>(*p, ChannelId_Blue, all, blue16);
    p->emitUpdated();
    return p;
}

} // namespace

// ---------------------------------------------------------------- kinds

TEST_F(DisplayConversion, KindsOfLevelFormatsAndMasks)
{
    // channels is the set the pyramid stores and mask the colour channels to be shown; kind and
    // texture are what the Entry must make of the two.
    struct Case {
        const char* name;
        uint32_t channels;
        uint32_t mask;
        int kind;
        PixelFormat texture;
    };
    // Both lists describe four-byte texels in the order blue, green, red; in the first the fourth
    // byte belongs to no channel, in the second it is alpha, id 13.
    const ChannelId bgr_[] = {4, 3, 2, 0};
    const ChannelId bgra[] = {4, 3, 2, 13};
    // One colour channel shown gives kind 1, or 2 with alpha; several give 6, or 7 with alpha;
    // none gives 0. For instance 0x201C with mask 0xC shows two channels beside bit 13 and is kind
    // 7. When bit 14 is set as well, as in 0x601C, bit 13 no longer counts as alpha and the kind
    // is 6.
    const Case cases[] = {
        {"grey", 0x2, 0x2, 1, PixelFormat(0x2u, ChannelType_UInt8)},
        {"grey + alpha", 0x2002, 0x2, 2, PixelFormat(0x2002u, ChannelType_UInt8)},
        {"green of RGB", 0x1C, 0x8, 1, PixelFormat(0x8u, ChannelType_UInt8)},
        {"green of RGBA", 0x201C, 0x8, 2, PixelFormat(0x2008u, ChannelType_UInt8)},
        {"red and green of RGB", 0x1C, 0xC, 6, PixelFormat(bgr_, 4, ChannelType_UInt8)},
        {"red and green of RGBA", 0x201C, 0xC, 7, PixelFormat(bgra, 4, ChannelType_UInt8)},
        {"alpha alone", 0x2000, 0x0, 0, PixelFormat(0x2000u, ChannelType_UInt8)},
        {"channel 14 alone", 0x4000, 0x0, 0, PixelFormat(0x4000u, ChannelType_UInt8)},
        {"RGB with two extras", 0x601C, 0x1C, 6, PixelFormat(bgr_, 4, ChannelType_UInt8)},
        {"RGB with a spot channel", 0x801C, 0x1C, 6, PixelFormat(bgr_, 4, ChannelType_UInt8)},
        {"L* of Lab", 0xE00, 0x200, 1, PixelFormat(0x200u, ChannelType_UInt8)},
        {"CMYK", 0x1E0, 0x1E0, 6, PixelFormat(bgr_, 4, ChannelType_UInt8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataPyramid p(c.channels, ChannelType_UInt16, ISize(100, 70), cProfile::ptr_t());
        Entry e(&p, c.mask, monitor);
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.textureFormat, c.texture);
        // State 0 goes with having no converter. The pyramids here have no profile, so even the
        // many-channel kinds stay there; later tests expect 1 with a display copy and 2 with a
        // converted palette.
        EXPECT_EQ(e.state, 0);
        EXPECT_FALSE(e.converter);
        // Kinds 0, 1 and 2 never get a transform.
        if (c.kind <= 2) {
            EXPECT_EQ(e.sourceCode | e.displayCode, 0u);
        }
    }
    // The spot channel is left out of the source code, which stays three-byte RGB.
    DataPyramid spot(0x401Cu, ChannelType_UInt16, ISize(10, 10), cProfile::ptr_t());
    EXPECT_EQ(Entry(&spot, 0x1C, monitor).sourceCode, FC::RGB16);
}

TEST_F(DisplayConversion, UnsupportedSetIsKindEightWithItsMessage)
{
    TestSupport::LogCapture log("lib.dv");
    DataPyramid p(0xCu, ChannelType_UInt8, ISize(64, 64), imageProfile); // red and green only
    Entry e(&p, 0xC, monitor);
    EXPECT_EQ(e.kind, 8);
    EXPECT_EQ(log.criticals(), QStringList{QStringLiteral("Unsupported channel set format\n")});
    // The fill value shows whether a refused conversion touched the caller's memory: the result
    // must be false and each byte still 0xA5.
    std::vector<uint8_t> buffer(64 * 64 * 4, 0xA5);
    EXPECT_FALSE(e.convertTile(0, IRect(0, 0, 64, 64), buffer.data(), 256));
    EXPECT_EQ(buffer, std::vector<uint8_t>(64 * 64 * 4, 0xA5));
}

// ---------------------------------------------------------------- direct

TEST_F(DisplayConversion, DirectReadsWithoutTransform)
{
    // Neither side is a multiple of the 64-pixel storage tile, so the conversion also has to deal
    // with cut tiles at the right and lower edges.
    const ISize size(150, 90);
    const IRect all = size.rect();

    // Red and green of RGB, no profile: per-channel copy with blue 0.
    {
        auto p = rgb16(size, cProfile::ptr_t());
        Entry e(p.get(), 0xC, monitor);
        ASSERT_EQ(e.kind, 6);
        EXPECT_EQ(e.channelSubset, 1);
        const Texels t = convert(e, all);
        for (int y = 0; y < size.height; y += 7)
            for (int x = 0; x < size.width; x += 5) {
                const uint8_t* px = t.at(x, y);
                ASSERT_EQ(px[0], 0) << x << "," << y;
                ASSERT_EQ(px[1], to8(green16(x, y))) << x << "," << y;
                ASSERT_EQ(px[2], to8(red16(x, y))) << x << "," << y;
                ASSERT_EQ(px[3], 0xA5) << "the fourth byte stays unwritten";
            }
    }
    // RGB with a spot channel, the image's profile is the monitor's: B, G, R.
    {
        // The pyramid holds the monitor profile object itself, so no transform is made although a
        // profile is present.
        auto p = std::make_unique<DataPyramid>(0x401Cu, ChannelType_UInt8, size, monitor);
        write<uint8_t>(*p, ChannelId_Red, all, [](int x, int) { return x; });
        write<uint8_t>(*p, ChannelId_Green, all, [](int, int y) { return y; });
        write<uint8_t>(*p, ChannelId_Blue, all, [](int x, int y) { return (x + y) & 255; });
        write<uint8_t>(*p, ChannelId_Extra1, all, [](int, int) { return 200; });
        Entry e(p.get(), 0x1C, monitor);
        EXPECT_FALSE(e.transform);
        const Texels t = convert(e, all);
        // At (33, 44) blue is 33 + 44 = 77, green 44 and red 33. A spot value of 200 in one of
        // these bytes would mean that the extra channel had leaked in.
        const uint8_t* px = t.at(33, 44);
        EXPECT_EQ(px[0], 77);
        EXPECT_EQ(px[1], 44);
        EXPECT_EQ(px[2], 33);
    }
    // All four inks without a transform: B, G and R are 0.
    {
        DataPyramid p(0x1E0u, ChannelType_UInt8, size, cProfile::ptr_t());
        for (ChannelId id = 5; id <= 8; ++id)
            write<uint8_t>(p, id, all, [](int x, int y) { return x ^ y; });
        Entry e(&p, 0x1E0, monitor);
        const Texels t = convert(e, all);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                ASSERT_TRUE(t.at(x, y)[0] == 0 && t.at(x, y)[1] == 0 && t.at(x, y)[2] == 0) << x << "," << y;
    }
}

TEST_F(DisplayConversion, SingleInkShowsItsInverse)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        ChannelType type;
        std::vector<double> inks;
        std::vector<uint8_t> shown;
    };
    // Inks count up from paper white, so the shown value is the inverse: ink 100 gives 155, and
    // 32768 leaves 32767, which scales to 127. Floats are limited to 0 to 1, so -0.5 shows as 255
    // and 1.5 as 0; NaN is expected to show as 0, like full ink.
    const Case cases[] = {
        {ChannelType_UInt8, {0, 255, 100}, {255, 0, 155}},
        {ChannelType_UInt16, {0, 32768, 65535}, {255, 127, 0}},
        {ChannelType_Float, {-0.5, 1.5, nan, 0.0, 1.0}, {255, 0, 0, 255, 0}},
    };
    for (const Case& c : cases)
        for (ChannelId ink = 5; ink <= 8; ++ink) {
            SCOPED_TRACE(testing::Message() << "type " << c.type << " ink " << ink);
            // With 70 columns the row runs past the first 64-pixel storage tile, so the inversion
            // is also checked in a second, partly filled one.
            DataPyramid p(0x1E0u, c.type, ISize(70, 3), cProfile::ptr_t());
            const IRect row(0, 0, 70, 3);
            auto value = [&c](int x, int) { return c.inks[size_t(x) % c.inks.size()]; };
            // The branch picks the sample type for write, which must agree with the type the
            // pyramid was created with.
            if (c.type == ChannelType_UInt8)
                write<uint8_t>(p, ink, row, value);
            else if (c.type == ChannelType_UInt16)
                write<uint16_t>(p, ink, row, value);
            else
                write<float>(p, ink, row, value);
            Entry e(&p, channelBit(ink), monitor);
            ASSERT_EQ(e.kind, 1);
            const Texels t = convert(e, row);
            for (int x = 0; x < 70; ++x)
                ASSERT_EQ(*t.at(x, 2), c.shown[size_t(x) % c.shown.size()]) << x;
        }

    // A uniform storage tile is inverted as one value.
    DataPyramid p(0x1E0u, ChannelType_UInt8, ISize(64, 64), cProfile::ptr_t());
    // Filling exactly one storage tile with one value keeps it uniform; the expected texel is 255
    // - 40 = 215.
    const uint8_t forty = 40;
    p.channelForWrite(ChannelId_Black)->fillRect(IRect(0, 0, 64, 64), &forty);
    Entry e(&p, channelBit(ChannelId_Black), monitor);
    const Texels t = convert(e, IRect(0, 0, 64, 64));
    EXPECT_EQ(t.bytes, std::vector<uint8_t>(64 * 64, 215));
}

// ---------------------------------------------------------------- transform

TEST_F(DisplayConversion, TransformOnlyBetweenDifferentProfileObjects)
{
    const ISize size(80, 80);
    // No profile, or the monitor profile itself: direct.
    for (const cProfile::ptr_t& profile : {cProfile::ptr_t(), monitor}) {
        // A null profile and the monitor object take the same path; the check after the loop
        // proves that the builder was not called for either.
        auto p = rgb16(size, profile);
        Entry e(p.get(), 0x1C, monitor);
        EXPECT_EQ(e.state, 0);
        EXPECT_FALSE(e.transform);
    }
    EXPECT_TRUE(built().empty());

    // Equal content, another object: the manager hands out a transform.
    auto p = rgb16(size, imageProfile);
    Entry e(p.get(), 0x1C, monitor);
    ASSERT_EQ(built().size(), 1u);
    EXPECT_EQ(e.transform, built()[0]);
    EXPECT_EQ(e.transform->inputFormat(), FC::RGB16);
    EXPECT_EQ(e.transform->outputFormat(), FC::BGR8);
    ASSERT_TRUE(e.converter);
    EXPECT_EQ(e.state, 1);

    // The same monitor again keeps the converter; another monitor object
    // gives a new transform and a new converter.
    const CMM::cProcessing* first = e.converter.get();
    e.setSource(5, 0x1C, monitor);
    EXPECT_EQ(e.converter.get(), first);
    const cProfile::ptr_t otherMonitor = cProfile::createSRGB();
    e.setSource(6, 0x1C, otherMonitor);
    ASSERT_EQ(built().size(), 2u);
    EXPECT_EQ(e.transform, built()[1]);
    EXPECT_NE(e.converter.get(), first);
    EXPECT_EQ(e.converter->xform(), built()[1].get());
}

TEST_F(DisplayConversion, CreateDisplayConverterBySourceCode)
{
    struct Case {
        CMMFormat code;
        CMMFormat pairSource; // 0: none
    };
    const Case cases[] = {
        {FC::RGB16, FC::RGB16},     {FC::RGBA8, FC::RGBA8},   {FC::BGRA8, FC::BGRA8},
        {0x60C19, FC::RGB8},       {FC::LabAF, FC::LabAF},   {FC::Gray8, FC::Gray8},
        {FC::CMYKA16, FC::CMYKA16}, {0x30019, 0},              {0x4019, 0},
        // Other byte counts take the float source.
        {0x6001B, FC::RGBF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        // Bits 7 to 9 of the source code decide the target: if one is set the texel has four
        // bytes, otherwise three. In 0x60C19 they are clear, so the converter is made for BGR8.
        const CMMFormat destination = ((c.code >> 7) & 7) ? FC::BGRA8 : FC::BGR8;
        const cXForm::ptr_t x = ConverterTest::makeCopyXForm(c.code, destination).xform;
        const CMM::cProcessing::ptr_t made = cTextureGrid::createDisplayConverter(x);
        if (!c.pairSource) {
            EXPECT_FALSE(made);
            continue;
        }
        ASSERT_TRUE(made);
        EXPECT_EQ(made->xform(), x.get());
        // The pair is told by what it does: compare with the table's own converter.
        const CMM::cProcessing::ptr_t reference = displayConverter(c.pairSource, destination)(x);
        // The bytes run 11, 48, 85 and so on without a repeat, so a converter that swaps or skips
        // channels gives another result. Both outputs start as zeros, so bytes that neither
        // converter writes compare equal.
        std::vector<uint8_t> pixel(32);
        for (size_t i = 0; i < pixel.size(); ++i)
            pixel[i] = uint8_t(37 * i + 11);
        std::vector<uint8_t> a(8, 0), b(8, 0);
        made->process(pixel.data(), a.data(), 1);
        reference->process(pixel.data(), b.data(), 1);
        EXPECT_EQ(a, b);
    }
    // A null transform must give a null converter, not a crash.
    EXPECT_FALSE(cTextureGrid::createDisplayConverter(cXForm::ptr_t()));
}

// ---------------------------------------------------------------- display copy

TEST_F(DisplayConversion, DisplayCopyConvertsOnlyDirtyTiles)
{
    const ISize size(200, 150);
    auto p = rgb16(size, imageProfile);
    // A uniform storage tile at (0, 64).
    const uint16_t grey = 30000;
    for (ChannelId id = 2; id <= 4; ++id)
        p->channelForWrite(ChannelId(id))->fillRect(IRect(0, 64, 64, 128), &grey);
    p->emitUpdated();

    Entry e(p.get(), 0x1C, monitor);
    ASSERT_EQ(e.state, 1);
    // From here on, emitUpdated on the pyramid reaches the Entry as a new transaction, which is
    // how the later write gets noticed.
    QObject::connect(p.get(), &DataPyramid::Updated, [&e](int t) { e.setTransaction(t); });

    // The converter's own result for the same pixels.
    const CMM::cProcessing::ptr_t reference = displayConverter(FC::RGB16, FC::BGR8)(e.transform);
    auto expected = [&](int x, int y) {
        const uint16_t rgb[3] = {red16(x, y), green16(x, y), blue16(x, y)};
        std::vector<uint8_t> out(3);
        reference->process(rgb, out.data(), 1);
        return out;
    };

    const IRect tile(0, 0, 128, 128);
    // The 128 x 128 area covers four storage tiles of 4096 pixels. Three are converted in full and
    // the uniform one as a single pixel, 12289 in all.
    const Texels t = convert(e, tile);
    // The uniform tile went through the converter as one pixel.
    EXPECT_EQ(convertedPixels(e.transform), size_t(3 * 4096 + 1));
    for (int y = 0; y < 128; y += 3)
        for (int x = 0; x < 128; x += 3) {
            // This quarter was filled with grey, so the formulas behind expected() do not hold in
            // it.
            if (x < 64 && y >= 64)
                continue;
            const std::vector<uint8_t> want = expected(x, y);
            ASSERT_EQ(std::vector<uint8_t>(t.at(x, y), t.at(x, y) + 3), want) << x << "," << y;
        }
    // ... and stays uniform in the display copy.
    const DataChannel* copyRed = e.dirtyRegions.levels[0].plane.channel(ChannelId_Red);
    // Storage tiles are numbered row by row; row 1, column 0 is the one that starts at (0, 64).
    const int uniformTile = 1 * copyRed->tilesX + 0;
    EXPECT_TRUE(copyRed->isTileUniform(uniformTile));
    // 30000 scales to 117 and the copying transform inverts it to 138. Red is the third byte.
    EXPECT_EQ(t.at(10, 100)[2], 255 - to8(grey));
    // Converting an area must also take it out of the dirty region, or the next call would do the
    // work again.
    EXPECT_FALSE(e.dirtyRegions.levels[0].colourRegion.intersects(tile));

    // Nothing dirty: a second conversion reads the copy only.
    const size_t counted = convertedPixels(e.transform);
    convert(e, tile);
    EXPECT_EQ(convertedPixels(e.transform), counted);

    // A change of one 64 x 64 area reconverts that area alone.
    const Tile* untouched = copyRed->tileAt(0);
    // Red alone changes, yet whole pixels have to be converted, so the cost is one tile of 4096
    // pixels and not a count per channel. At (100, 100) the new red is 10000, which scales to 39
    // and shows as 216.
    write<uint16_t>(*p, ChannelId_Red, IRect(64, 64, 128, 128), [](int x, int y) { return x * y; });
    p->emitUpdated();
    const Texels after = convert(e, tile);
    EXPECT_EQ(convertedPixels(e.transform), counted + 4096);
    EXPECT_EQ(e.dirtyRegions.levels[0].plane.channel(ChannelId_Red)->tileAt(0), untouched);
    EXPECT_EQ(after.at(100, 100)[2], uint8_t(255 - to8(uint16_t(100 * 100))));
    EXPECT_EQ(after.at(10, 10)[2], t.at(10, 10)[2]);

    // Level 1 is brought up to date before it is read.
    const IRect levelRect(0, 0, 100, 75);
    const Texels half = convert(e, levelRect, 1);
    std::vector<uint16_t> pixels(size_t(100 * 75 * 3));
    // The expected texels come from the pyramid's own level 1 pixels, put through the reference in
    // one run. Rows are packed without gaps, as the index (y * 100 + x) * 3 below assumes.
    p->levels()[1].getPixels(levelRect, pixels.data(), 0, PixelFormat(0x1Cu, ChannelType_UInt16));
    std::vector<uint8_t> want(size_t(100 * 75 * 3));
    reference->process(pixels.data(), want.data(), 100 * 75);
    for (int y = 0; y < 75; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(std::vector<uint8_t>(half.at(x, y), half.at(x, y) + 3),
                      std::vector<uint8_t>(&want[size_t((y * 100 + x) * 3)], &want[size_t((y * 100 + x) * 3)] + 3))
                << x << "," << y;
}

TEST_F(DisplayConversion, SpotChannelConvertsAsThreeByteRGB)
{
    const ISize size(64, 64);
    DataPyramid p(0x401Cu, ChannelType_UInt8, size, imageProfile);
    // The factors keep the values within 8 bits, at most 252 and 126, and each channel has its own
    // course, so a source read with the wrong pixel size would show at once.
    write<uint8_t>(p, ChannelId_Red, size.rect(), [](int x, int) { return 4 * x; });
    write<uint8_t>(p, ChannelId_Green, size.rect(), [](int, int y) { return 2 * y; });
    write<uint8_t>(p, ChannelId_Blue, size.rect(), [](int, int) { return 9; });
    write<uint8_t>(p, ChannelId_Extra1, size.rect(), [](int, int) { return 200; });
    Entry e(&p, 0x1C, monitor);
    ASSERT_EQ(e.state, 1);
    const Texels t = convert(e, size.rect());
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint8_t* px = t.at(x, y);
            ASSERT_TRUE(px[0] == 255 - 9 && px[1] == 255 - 2 * y && px[2] == 255 - 4 * x) << x << "," << y;
        }

    // Red and green alone through the transform: blue enters as 0.
    e.setSource(2, 0xC, monitor);
    ASSERT_EQ(e.state, 1);
    const Texels rg = convert(e, size.rect());
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint8_t* px = rg.at(x, y);
            ASSERT_TRUE(px[0] == 255 && px[1] == 255 - 2 * y && px[2] == 255 - 4 * x) << x << "," << y;
        }
}

TEST_F(DisplayConversion, LabWithChannelsOffConvertsANeutralRemainder)
{
    const ISize size(64, 64);
    const cProfile::ptr_t lab = cManagerCMM_Profile::instance()->profile(QStringLiteral("*LabD65"));
    ASSERT_TRUE(lab);
    DataPyramid p(0xE00u, ChannelType_UInt16, size, lab);
    // The highest values, 63000 and 56700, fit into 16 bits. The constant 5 in b* must not show in
    // the result, as that channel is switched off.
    write<uint16_t>(p, ChannelId_L, size.rect(), [](int x, int) { return 1000 * x; });
    write<uint16_t>(p, ChannelId_A, size.rect(), [](int, int y) { return 900 * y; });
    write<uint16_t>(p, ChannelId_B, size.rect(), [](int, int) { return 5; });

    Entry e(&p, 0x600, monitor); // L* and a*; b* off
    ASSERT_EQ(e.kind, 6);
    ASSERT_EQ(e.state, 1);
    // The channel that is off is filled from neutral Lab (50, 0, 0) in the pyramid's encoding. The
    // check that its b* is not 0 makes sure this test can tell the neutral value from plain zero
    // filling.
    uint16_t neutral[3] = {};
    convertColorToPixel(normalizeLab(CMM::sCIELab{50.f, 0.f, 0.f}), PixelFormat(0xE00u, ChannelType_UInt16), lab,
                        neutral);
    EXPECT_NE(neutral[2], 0);
    const CMM::cProcessing::ptr_t reference = displayConverter(FC::Lab16, FC::BGR8)(e.transform);
    const Texels t = convert(e, size.rect());
    for (int y = 0; y < 64; y += 5)
        for (int x = 0; x < 64; x += 5) {
            const uint16_t px[3] = {uint16_t(1000 * x), uint16_t(900 * y), neutral[2]};
            uint8_t want[3];
            reference->process(px, want, 1);
            ASSERT_EQ(std::vector<uint8_t>(t.at(x, y), t.at(x, y) + 3), std::vector<uint8_t>(want, want + 3))
                << x << "," << y;
        }

    // L* alone is a grey texture of L*, without a transform.
    e.setSource(2, 0x200, monitor);
    EXPECT_EQ(e.kind, 1);
    EXPECT_EQ(e.textureFormat, PixelFormat(0x200u, ChannelType_UInt8));
    EXPECT_FALSE(e.transform);
    EXPECT_EQ(e.state, 0);
    // L* at x 10 is 10000 and shows as 39, not inverted, because no transform takes part.
    EXPECT_EQ(*convert(e, size.rect()).at(10, 0), to8(10000));
}

TEST_F(DisplayConversion, PaletteConvertedOncePerChange)
{
    // Entry i is opaque with i * 0x100F01 as its colour; the largest, 0xF0E10F, still fits the 24
    // colour bits and leaves alpha alone.
    std::vector<uint32_t> colours(16);
    for (size_t i = 0; i < colours.size(); ++i)
        colours[i] = 0xFF000000u | uint32_t(i * 0x100F01);
    const DataPalette::ptr_t palette(new DataPalette(colours.data(), colours.size()));
    const ISize size(100, 100);
    DataPyramid p(palette, size, imageProfile);
    write<uint8_t>(p, ChannelId_Index, size.rect(), [](int x, int y) { return (x + y) % 16; });

    Entry e(&p, 0x1000, monitor);
    ASSERT_EQ(e.kind, 7);
    ASSERT_EQ(e.state, 2);
    EXPECT_EQ(e.sourceCode, FC::BGRA8);
    // Alpha stays and the 24 colour bits flip: entry 7 is 0xFF706907 and becomes 0xFF8F96F8.
    auto inverted = [](uint32_t c) { return (c & 0xFF000000u) | (~c & 0xFFFFFFu); };
    uint32_t texel;
    Texels t = convert(e, IRect(0, 0, 50, 50));
    // The texel is copied out with memcpy because the byte buffer promises no alignment for a
    // 32-bit read. Pixel (3, 4) has index 7.
    std::memcpy(&texel, t.at(3, 4), 4);
    EXPECT_EQ(texel, inverted(colours[7]));
    // Sixteen palette entries were converted, not the 2500 pixels of the area; texels are then
    // looked up in the result.
    EXPECT_EQ(convertedPixels(e.transform), 16u);
    t = convert(e, IRect(50, 50, 100, 100));
    // Texel (0, 1) of this area is image pixel (50, 51), so its index is 101 % 16 = 5.
    std::memcpy(&texel, t.at(0, 1), 4);
    EXPECT_EQ(texel, inverted(colours[(50 + 51) % 16]));
    EXPECT_EQ(convertedPixels(e.transform), 16u);
    // Setting the source again makes the palette due for conversion even though nothing else has
    // changed; the next tile pays for another 16 entries, 32 together.
    e.setSource(9, 0x1000, monitor);
    convert(e, IRect(0, 0, 50, 50));
    EXPECT_EQ(convertedPixels(e.transform), 32u);

    // Without a transform the pyramid's own palette is used.
    e.setSource(10, 0x1000, cProfile::ptr_t());
    EXPECT_EQ(e.state, 0);
    EXPECT_EQ(e.paletteDirty, 1);
    t = convert(e, IRect(0, 0, 50, 50));
    std::memcpy(&texel, t.at(3, 4), 4);
    // The colour arrives as stored, without the inversion a transform would have left.
    EXPECT_EQ(texel, colours[7]);
}

TEST_F(DisplayConversion, SetUpKeepsOrRebuildsTheDisplayCopy)
{
    auto p = rgb16(ISize(200, 150), imageProfile);
    Entry e(p.get(), 0x1C, monitor);
    ASSERT_EQ(e.state, 1);
    convert(e, IRect(0, 0, 128, 128));
    // The address of the channel tells later whether the copy was kept or built anew.
    const DataChannel* before = e.dirtyRegions.levels[0].plane.channel(ChannelId_Red);
    ASSERT_EQ(e.dirtyRegions.levels.size(), size_t(p->levelCount()));

    // Same size and channels: the copy stays and is wholly dirty again.
    e.setSource(3, 0x1C, monitor);
    EXPECT_EQ(e.dirtyRegions.levels[0].plane.channel(ChannelId_Red), before);
    for (const DirtyRegions::Level& l : e.dirtyRegions.levels) {
        EXPECT_EQ(l.dirtyMask, channelBit(ChannelId_Red)); // the colour group
        // Although (0, 0, 128, 128) was converted before, each level must again be dirty as one
        // rectangle of its full size, because the old texels belong to the earlier set-up.
        EXPECT_EQ(l.colourRegion.rects(), std::vector<IRect>{l.rect()});
    }

    // Another size rebuilds it.
    p->resize(ISize(300, 90));
    // The pyramid is the same object with a new size, so the Entry has to compare sizes to notice
    // that its copy no longer fits.
    e.setSource(4, 0x1C, monitor);
    EXPECT_EQ(e.dirtyRegions.levels[0].plane.planeSize(), ISize(300, 90));

    // Red and green only: kind 8, nothing kept.
    *p = PixelPlane(0xCu, ChannelType_UInt16, ISize(300, 90), imageProfile);
    TestSupport::LogCapture log("lib.dv");
    e.setSource(5, 0x1C, monitor);
    // A set that cannot be shown must also drop what the earlier set-up left: converter, transform
    // and the levels of the display copy.
    EXPECT_EQ(e.kind, 8);
    EXPECT_FALSE(e.converter);
    EXPECT_FALSE(e.transform);
    EXPECT_TRUE(e.dirtyRegions.levels.empty());
    EXPECT_EQ(e.state, 0);
}

// A colour chart through the engine's own transform between two equal
// profile objects comes out as it went in (within rounding); with
// CALMORA_SCREENSHOT_DIR set, the chart, its green channel alone and a
// magenta ramp are written there as display-conversion.png for a look.
TEST_F(DisplayConversion, ColourChartThroughARealTransform)
{
    // Null takes the recording builder out for this test; TearDown restores the earlier one in any
    // case.
    cManagerCMM_XForm::setBuilder(nullptr);
    const ISize size(256, 96);
    DataPyramid p(0x1Cu, ChannelType_UInt8, size, imageProfile);
    write<uint8_t>(p, ChannelId_Red, size.rect(), [](int x, int) { return x; });
    // The sum can reach 318, so the mask wraps it and green gets a sharp step inside the chart.
    // Blue stays between 80 and 255 and needs no mask.
    write<uint8_t>(p, ChannelId_Green, size.rect(), [](int x, int y) { return (y * 255 / 95 + x / 4) & 255; });
    write<uint8_t>(p, ChannelId_Blue, size.rect(), [](int x, int y) { return 255 - (x + y) / 2; });
    Entry chart(&p, 0x1C, monitor);
    ASSERT_EQ(chart.state, 1);
    ASSERT_TRUE(chart.transform && chart.transform->isValid());
    const Texels colours = convert(chart, size.rect());
    std::vector<uint8_t> source(size_t(size.width * size.height * 3));
    p.levels()[0].getPixels(size.rect(), source.data(), 0, PixelFormat(0x1Cu, ChannelType_UInt8));
    int worst = 0;
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int(colours.at(x, y)[2 - c]) - int(source[size_t((y * size.width + x) * 3 + c)])));
    EXPECT_LE(worst, 1);

    Entry green(&p, 0x8, monitor);
    const Texels greens = convert(green, size.rect());
    DataPyramid inks(0x1E0u, ChannelType_UInt16, size, cProfile::ptr_t());
    // A factor of 257 spreads the 256 columns over the full 16-bit range, from 0 to 65535, so the
    // inverted ramp must run from 255 to 0.
    write<uint16_t>(inks, ChannelId_Magenta, size.rect(), [](int x, int) { return x * 257; });
    Entry magenta(&inks, channelBit(ChannelId_Magenta), monitor);
    const Texels ramp = convert(magenta, size.rect());
    EXPECT_EQ(*ramp.at(0, 0), 255);
    EXPECT_EQ(*ramp.at(255, 0), 0);

    if (const char* dir = std::getenv("CALMORA_SCREENSHOT_DIR")) {
        // Three pictures of 256 x 96 are stacked: the chart on top, then green alone, then the
        // ramp. The last two have one byte a texel, which is repeated to give grey.
        QImage image(size.width, 3 * size.height, QImage::Format_RGB32);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
                const uint8_t* c = colours.at(x, y);
                image.setPixel(x, y, qRgb(c[2], c[1], c[0]));
                image.setPixel(x, size.height + y, qRgb(*greens.at(x, y), *greens.at(x, y), *greens.at(x, y)));
                image.setPixel(x, 2 * size.height + y, qRgb(*ramp.at(x, y), *ramp.at(x, y), *ramp.at(x, y)));
            }
        EXPECT_TRUE(image.save(QString::fromLocal8Bit(dir) + QStringLiteral("/display-conversion.png")));
    }
}
