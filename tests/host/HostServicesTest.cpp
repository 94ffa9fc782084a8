// The stand-in's callbacks called directly, for the answers a plug-in gets
// when it asks for something odd.

#include "HostFixtures.h"
#include "host/HostDescriptors.h"
#include "host/HostHandles.h"
#include "host/HostSession.h"
#include "host/SampleRuns.h"

#include <gtest/gtest.h>

#include <vector>

using host::ColorModel;
using host::Session;

namespace {

// Gives each test a fresh session over a 20 x 10 RGB document with alpha, hence planes 0 to 3.
// Column 0 of the pattern is zero and column 1 is the full value 255 in every plane, which several
// expectations below rely on.
struct SessionFixture : ::testing::Test {
    Session s;
    void SetUp() override
    {
        s.source = hosttest::patternImage(ColorModel::RGB, 8, true, 20, 10);
        // The target starts as a copy of the source, so a sample that no call has written still
        // equals the document.
        s.target = s.source;
        s.title = "doc.tif";
        host::initRecord(s);
        // The callbacks have plain C signatures, and advanceState takes no argument at all, so
        // they find their session through this pointer. It must be set before a test calls one.
        host::setCurrentSession(&s);
    }
    void TearDown() override
    {
        // The services are released while the session is still the current one. The pointer is
        // then cleared, because the session dies with the fixture.
        host::releaseServices(s);
        host::setCurrentSession(nullptr);
    }
};

TEST_F(SessionFixture, AdvanceStateFillsRequestedRectsAndRefusesOutsideOnes)
{
    FilterRecord& r = s.record;
    r.inRect = PIRect{2, 3, 5, 7};   // top, left, bottom, right
    r.inLoPlane = 1;
    r.inHiPlane = 3;
    ASSERT_EQ(r.advanceState(), 0);
    ASSERT_NE(r.inData, nullptr);
    // Columns 3 to 6 make 4 pixels and planes 1 to 3 make 3 bytes for each, so a row takes 12
    // bytes.
    EXPECT_EQ(r.inRowBytes, 4 * 3);
    EXPECT_EQ(r.outData, nullptr) << "an empty rectangle gives a null pointer";
    EXPECT_EQ(r.outRowBytes, 0);
    const uint8* first = static_cast<uint8*>(r.inData);
    EXPECT_EQ(first[0], s.source.sample(3, 2, 1));
    // One row down and two bytes in is the first pixel's third plane: x = 3, y = 3, plane 3, which
    // is the alpha.
    EXPECT_EQ(first[r.inRowBytes + 2], s.source.sample(3, 3, 3));

    // outData starts as the document and is taken in at the next call.
    r.inRect = PIRect{0, 0, 0, 0};
    r.outRect = PIRect{0, 0, 1, 2};
    r.outLoPlane = r.outHiPlane = 0;
    ASSERT_EQ(r.advanceState(), 0);
    // The rectangle is one row of two pixels in one plane, so byte 1 is the sample at x = 1. It
    // held 255, so 77 is a visible change, and the next line shows that it has not reached the
    // target yet.
    static_cast<uint8*>(r.outData)[1] = 77;
    EXPECT_NE(s.target.sample(1, 0, 0), 77u);
    // An empty rectangle asks for nothing new, yet the call still stores the previous buffer. A
    // last call like this is how the final piece of output gets in.
    r.outRect = PIRect{0, 0, 0, 0};
    ASSERT_EQ(r.advanceState(), 0);
    EXPECT_EQ(s.target.sample(1, 0, 0), 77u);
    EXPECT_EQ(s.source.sample(1, 0, 0), 255u) << "inData keeps showing the document as the run found it";

    const struct {
        PIRect rect;
        int lo, hi;
    } refused[] = {
        {{0, 0, 11, 5}, 0, 0},     // below the bottom
        {{-1, 0, 5, 5}, 0, 0},     // above the top
        {{0, 0, 5, 21}, 0, 0},     // past the right edge
        {{0, 0, 5, 5}, 2, 4},      // plane 4 does not exist
        {{0, 0, 5, 5}, 2, 1},      // reversed plane range
    };
    // outRect is still empty from above, so the input rectangle or its planes are the only
    // possible reason for a refusal. The document is 10 rows by 20 columns, so bottom 11 and right
    // 21 are each one too far.
    for (const auto& c : refused) {
        r.inRect = c.rect;
        r.inLoPlane = int16(c.lo);
        r.inHiPlane = int16(c.hi);
        EXPECT_EQ(r.advanceState(), kPIParamErr);
        EXPECT_EQ(r.inData, nullptr);
    }
}

TEST_F(SessionFixture, BigDocumentRectsCountOnlyWhenThePluginSaysSo)
{
    FilterRecord& r = s.record;
    r.inRect = PIRect{0, 0, 1, 1};
    // The two rectangles differ in width, 1 against 4, so inRowBytes tells which one the host
    // used. Filling the 32-bit rectangle is not enough: the flag has to be set as well.
    s.big.inRect32 = VRect{0, 0, 4, 4};
    r.inLoPlane = 0;
    r.inHiPlane = 0;
    ASSERT_EQ(r.advanceState(), 0);
    EXPECT_EQ(r.inRowBytes, 1);
    s.big.PluginUsing32BitCoordinates = 1;
    ASSERT_EQ(r.advanceState(), 0);
    EXPECT_EQ(r.inRowBytes, 4);
}

TEST_F(SessionFixture, ChannelPortsHonourTheMemoryDescription)
{
    ReadChannelDesc* green = s.documentInfo.targetCompositeChannels->next;
    ASSERT_NE(green, nullptr);
    VRect rect{1, 2, 3, 5};
    // 16-bit samples of an 8-bit plane, every other column, one row of slack.
    uint16 buffer[2][8] = {};
    // Row pitch 128 bits, column pitch 32, offset 16, depth 16. Column c of row r therefore lands
    // in buffer[r][1 + 2c], and the last pixel of the 3 x 2 rectangle, x = 4 and y = 2, is
    // buffer[1][5].
    PixelMemoryDesc m{buffer, 8 * 16, 32, 16, 16};
    PSScaling same{rect, rect};
    ASSERT_EQ(s.record.channelPortProcs->readPixelsProc(green->port, &same, &rect, &m, nullptr), 0);
    EXPECT_EQ(buffer[0][0], 0) << "bitOffset skips the first sample";
    // An 8-bit sample is stretched to 0..32768 with rounding. The pattern holds 26 here, and (26 *
    // 32768 + 127) / 255 = 3341.
    EXPECT_EQ(buffer[0][1], (s.source.sample(2, 1, 1) * 32768u + 127u) / 255u);
    EXPECT_EQ(buffer[1][5], (s.source.sample(4, 2, 1) * 32768u + 127u) / 255u);

    // The destination is a single pixel for a source of 3 x 2. Only equal rectangles, or no
    // scaling record at all as in the next call, ask for a plain copy.
    PSScaling half{rect, VRect{1, 2, 2, 3}};
    EXPECT_NE(s.record.channelPortProcs->readPixelsProc(green->port, &half, &rect, &m, nullptr), 0)
        << "scaling is refused";
    VRect outside{0, 0, 11, 1};
    EXPECT_NE(s.record.channelPortProcs->readPixelsProc(green->port, nullptr, &outside, &m, nullptr), 0);
    // The address of the memory description serves as a pointer that was never handed out as a
    // port.
    EXPECT_NE(s.record.channelPortProcs->readPixelsProc(reinterpret_cast<ChannelReadPort>(&m), nullptr, &rect, &m,
                                                        nullptr),
              0)
        << "an unknown port";

    // The same description now works in the other direction: 32768 in the buffer becomes 255 in
    // the 8-bit plane. The write reaches the target at once, with no advanceState call in between.
    buffer[0][1] = 32768;
    ASSERT_EQ(s.record.channelPortProcs->writeBasePixelsProc(green->writePort, &rect, &m), 0);
    EXPECT_EQ(s.target.sample(2, 1, 1), 255u);
    ChannelReadPort readBack = nullptr;
    ASSERT_EQ(s.record.channelPortProcs->readPortForWritePortProc(&readBack, green->writePort), 0);
    EXPECT_EQ(readBack, green->port);
}

// Whole rows at the image's own depth take the stand-in's row copies: every
// plane of a rectangle into one interleaved buffer (the layout the plug-in
// asks for), and back, at both depths; 16-bit samples above the full value
// are stored as the full value, as on the sample-by-sample path.
TEST(ChannelPorts, SameDepthRowsInterleaveEveryPlaneAndComeBack)
{
    for (int depth : {8, 16}) {
        SCOPED_TRACE(depth);
        // The session is made by hand for each depth, because the fixture's document is 8-bit
        // only. It needs the same order of calls: images first, then initRecord, then the current
        // session.
        Session s;
        s.source = hosttest::patternImage(ColorModel::RGB, depth, true, 37, 9);
        s.target = s.source;
        host::initRecord(s);
        host::setCurrentSession(&s);
        const int planes = s.target.planes(), b = depth / 8;
        const VRect rect{2, 3, 8, 34}; // 31 columns: runs of eight and a tail
        const int w = rect.right - rect.left, h = rect.bottom - rect.top;
        // The 0xEE filling makes bytes that no read has written stand out in the comparison below.
        std::vector<uint8_t> buffer(size_t(w * h * planes * b), 0xEE);
        std::vector<ReadChannelDesc*> channels;
        for (ReadChannelDesc* c = s.documentInfo.targetCompositeChannels; c; c = c->next)
            channels.push_back(c);
        // Transparency is not part of the list of composite channels, so it is added last. The
        // index in this vector then equals the plane number: three colours and then alpha.
        channels.push_back(s.documentInfo.targetTransparency);
        ASSERT_EQ(int(channels.size()), planes);
        const auto memory = [&](int p) {
            // Plane p starts p samples into the buffer and steps over a whole pixel. At 8 bits
            // with 4 planes and 31 columns the column pitch is 32 bits and the row pitch 992; at
            // 16 bits both are doubled.
            return PixelMemoryDesc{buffer.data() + p * b, w * planes * b * 8, planes * b * 8, 0, depth};
        };
        PSScaling same{rect, rect};
        for (int p = 0; p < planes; ++p) {
            PixelMemoryDesc m = memory(p);
            VRect wrote{};
            ASSERT_EQ(s.record.channelPortProcs->readPixelsProc(channels[size_t(p)]->port, &same, &rect, &m, &wrote),
                      0);
            EXPECT_EQ(wrote.bottom, rect.bottom);
        }
        const auto at = [&](int x, int y, int p) {
            const uint8_t* q = buffer.data() + ((size_t(y) * w + size_t(x)) * planes + size_t(p)) * size_t(b);
            // Two-byte samples are put together low byte first, which matches the host's native
            // 16-bit layout on a little-endian machine.
            return b == 1 ? uint32_t(*q) : uint32_t(q[0] | q[1] << 8);
        };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int p = 0; p < planes; ++p)
                    ASSERT_EQ(at(x, y, p), s.source.sample(rect.left + x, rect.top + y, p)) << x << "," << y << "," << p;

        // Back: the buffer's samples reversed within the range, one above it.
        const uint32_t max = s.target.maxValue();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int p = 0; p < planes; ++p) {
                    uint8_t* q = buffer.data() + ((size_t(y) * w + size_t(x)) * planes + size_t(p)) * size_t(b);
                    // The old sample is read before its bytes are overwritten below, so the buffer
                    // can be reversed in place.
                    uint32_t v = max - at(x, y, p);
                    if (b == 2 && x == 5 && y == 1) v = 40000;
                    q[0] = uint8_t(v);
                    if (b == 2) q[1] = uint8_t(v >> 8);
                }
        for (int p = 0; p < planes; ++p) {
            PixelMemoryDesc m = memory(p);
            ASSERT_EQ(s.record.channelPortProcs->writeBasePixelsProc(channels[size_t(p)]->writePort, &rect, &m), 0);
        }
        for (int y = 0; y < s.target.height; ++y)
            for (int x = 0; x < s.target.width; ++x)
                for (int p = 0; p < planes; ++p) {
                    // The whole target is checked, not just the rectangle, so a row copy that runs
                    // past either side shows up as a changed neighbour.
                    const bool in = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
                    uint32_t want = s.source.sample(x, y, p);
                    // Inside the rectangle the reversed value is expected. The exception is the
                    // 16-bit sample set to 40000, which must come back as 32768.
                    if (in) want = b == 2 && x == rect.left + 5 && y == rect.top + 1 ? max : max - want;
                    ASSERT_EQ(s.target.sample(x, y, p), want) << x << "," << y << "," << p;
                }
        host::releaseServices(s);
        host::setCurrentSession(nullptr);
    }
}

// The row copies against the plain sample loop: both sample sizes, the
// distances the specialised loops cover and one beyond them, counts around
// the runs of eight.
TEST(SampleRuns, EqualThePlainCopy)
{
    for (int bytes : {1, 2})
        for (int sStep = 1; sStep <= 6; ++sStep)
            for (int dStep = 1; dStep <= 6; ++dStep)
                for (size_t count : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(9), size_t(19)}) {
                    const size_t ss = size_t(sStep * bytes), ds = size_t(dStep * bytes);
                    // Each buffer has one byte to spare, so a copy that writes too far changes the
                    // last 0xEE. Since want starts as a copy of got, the gaps between samples must
                    // keep their 0xEE too.
                    std::vector<uint8_t> src(count * ss + 1), got(count * ds + 1, 0xEE), want(got);
                    // The longest source is 19 * 12 + 1 = 229 bytes. Multiplying by the odd number
                    // 37 gives no repeated byte within 256, so a sample taken from the wrong place
                    // cannot match by chance.
                    for (size_t i = 0; i < src.size(); ++i)
                        src[i] = uint8_t(i * 37 + 11);
                    host::copySampleRun(src.data(), ss, got.data(), ds, count, bytes);
                    for (size_t x = 0; x < count; ++x)
                        for (int k = 0; k < bytes; ++k)
                            want[x * ds + size_t(k)] = src[x * ss + size_t(k)];
                    ASSERT_EQ(got, want) << bytes << " " << sStep << " " << dStep << " " << count;
                }
}

TEST_F(SessionFixture, HandlesResourcesAndProperties)
{
    HandleProcs* h = s.record.handleProcs;
    Handle stale = h->newProc(4);
    h->disposeProc(stale);
    // The handle is used after its disposal on purpose: the size must read as 0, the lock give
    // null and the resize fail.
    EXPECT_EQ(h->getSizeProc(stale), 0);
    EXPECT_EQ(h->lockProc(stale, false), nullptr);
    EXPECT_EQ(h->setSizeProc(stale, 8), kPIParamErr);
    h->disposeProc(stale);   // twice: ignored

    Handle data = host::newHandle("abc");
    ResourceProcs* res = s.record.resourceProcs;
    EXPECT_EQ(res->countProc(piFourCC('A', 'B', 'C', 'D')), 0);
    EXPECT_EQ(res->addProc(piFourCC('A', 'B', 'C', 'D'), data), 0);
    EXPECT_EQ(res->addProc(piFourCC('A', 'B', 'C', 'D'), data), 0);
    EXPECT_EQ(res->countProc(piFourCC('A', 'B', 'C', 'D')), 2);
    // Resource indexes start at 1, so with two entries 2 finds the last one and 3 finds nothing.
    EXPECT_EQ(host::handleBytes(res->getProc(piFourCC('A', 'B', 'C', 'D'), 2)), "abc");
    EXPECT_EQ(res->getProc(piFourCC('A', 'B', 'C', 'D'), 3), nullptr);
    res->deleteProc(piFourCC('A', 'B', 'C', 'D'), 1);
    EXPECT_EQ(res->countProc(piFourCC('A', 'B', 'C', 'D')), 1);
    h->disposeProc(data);

    PropertyProcs* props = s.record.propertyProcs;
    Handle title = nullptr;
    ASSERT_EQ(props->getPropertyProc(kPIHostSig8BIM, kPropertyTitle, 0, nullptr, &title), 0);
    EXPECT_EQ(host::handleBytes(title), "doc.tif");
    // The property call hands over a handle that the caller has to dispose of.
    h->disposeProc(title);
    intptr_t simple = 0;
    // A property nobody has set is an error. Once set, it can be read through the obsolete entry
    // point, so both interfaces share one store.
    EXPECT_EQ(props->getPropertyProc(kPIHostSig8BIM, piFourCC('x', 'y', 'z', 'w'), 0, &simple, nullptr), kPIParamErr);
    EXPECT_EQ(props->setPropertyProc(kPIHostSig8BIM, piFourCC('x', 'y', 'z', 'w'), 0, 42, nullptr), 0);
    EXPECT_EQ(s.record.getPropertyObsolete(kPIHostSig8BIM, piFourCC('x', 'y', 'z', 'w'), 0, &simple, nullptr), 0);
    EXPECT_EQ(simple, 42);
}

TEST_F(SessionFixture, ColorServices)
{
    ColorServicesInfo info{};
    info.infoSize = sizeof info;
    info.selector = kColorServicesConvertColor;
    info.sourceSpace = kColorSpaceRGB;
    info.resultSpace = kColorSpaceCMYK;
    // The other components are zero from the braces, so this is pure red. In CMYK that is no cyan,
    // full magenta, full yellow and no black.
    info.colorComponents[0] = 255;
    ASSERT_EQ(s.record.colorServices(&info), 0);
    EXPECT_EQ(info.colorComponents[0], 0);
    EXPECT_EQ(info.colorComponents[1], 255);
    EXPECT_EQ(info.colorComponents[2], 255);
    EXPECT_EQ(info.colorComponents[3], 0);

    info = ColorServicesInfo{};
    info.infoSize = sizeof info;
    info.selector = kColorServicesGetSpecialColor;
    info.resultSpace = kColorSpaceChosen;
    info.selectorParameter.specialColorID = kSpecialColorBackground;
    ASSERT_EQ(s.record.colorServices(&info), 0);
    // The request left the colour space open, and the host replaces it with the space of the
    // colour it returned.
    EXPECT_EQ(info.resultSpace, kColorSpaceRGB);
    EXPECT_EQ(info.colorComponents[2], 255);

    PIPoint point{3, 1};   // v, h
    info.selector = kColorServicesSamplePoint;
    info.resultSpace = kColorSpaceRGB;
    info.selectorParameter.globalSamplePoint = &point;
    ASSERT_EQ(s.record.colorServices(&info), 0);
    // The point is given as v, h, while sample takes x, y. So {3, 1} is x = 1, y = 3, and
    // component 1 is compared with plane 1.
    EXPECT_EQ(uint32(info.colorComponents[1]), s.target.sample(1, 3, 1));

    // The rest of the block is still the request that has just succeeded, so its size alone causes
    // the refusal. The size is then restored before the unknown selector is tried.
    info.infoSize = 40;
    EXPECT_EQ(s.record.colorServices(&info), kPIParamErr) << "a block smaller than 56 bytes";
    info.infoSize = sizeof info;
    info.selector = 9;
    EXPECT_EQ(s.record.colorServices(&info), kPIParamErr);
}

TEST(HostDescriptors, TextFormRoundTripsAndRefusesDamage)
{
    host::Descriptor d;
    d.recordInfo = 2;
    host::DescriptorEntry text;
    text.key = piFourCC('k', 'T', 'x', 't');
    text.type = kDescTypeText;
    // Assigning from a literal stops at its first NUL, so the text is "two", a line break and
    // "lines ". The next line adds a NUL, which the text form has to carry along with the break.
    text.text = "two\nlines \0with nul";
    text.text.push_back('\0');
    host::DescriptorEntry number;
    number.key = piFourCC('k', 'D', 'b', 'l');
    number.type = kDescTypeFloat;
    // 0.1 has no exact binary form, so the equality below holds only if enough digits are written
    // to restore the same double.
    number.number = 0.1;
    d.entries = {text, number};

    host::Descriptor back;
    std::string error;
    ASSERT_TRUE(host::parseDescriptor(host::formatDescriptor(d, true), back, &error)) << error;
    EXPECT_EQ(back.recordInfo, 2);
    ASSERT_EQ(back.entries.size(), 2u);
    EXPECT_TRUE(back.entries[0] == text);
    EXPECT_TRUE(back.entries[1] == number);

    const char* damaged[] = {
        "",
        "something else\n",
        "calmora-host-descriptor 1\n6B547874 54455854 99 short\n",    // text shorter than its length
        "calmora-host-descriptor 1\n6B547874 54455854 -1 x\n",        // negative length
        "calmora-host-descriptor 1\n6B4C6E67 6C6F6E67 99999999999\n", // integer out of range
        "calmora-host-descriptor 1\nZZZZZZZZ 6C6F6E67 1\n",           // key not hexadecimal
        "calmora-host-descriptor 1\n6B4C6E67 6F626A20 1\n",           // a type the stand-in does not keep
        "calmora-host-descriptor 1\nrecordInfo x\n",
    };
    for (const char* text : damaged) {
        host::Descriptor ignored;
        EXPECT_FALSE(host::parseDescriptor(text, ignored, &error)) << text;
    }
}

}  // namespace
