// The stand-in's callbacks called directly, for the answers a plug-in gets
// when it asks for something odd.

#include "HostFixtures.h"
#include "host/HostDescriptors.h"
#include "host/HostHandles.h"
#include "host/HostSession.h"

#include <gtest/gtest.h>

using host::ColorModel;
using host::Session;

namespace {

struct SessionFixture : ::testing::Test {
    Session s;
    void SetUp() override
    {
        s.source = hosttest::patternImage(ColorModel::RGB, 8, true, 20, 10);
        s.target = s.source;
        s.title = "doc.tif";
        host::initRecord(s);
        host::setCurrentSession(&s);
    }
    void TearDown() override
    {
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
    EXPECT_EQ(r.inRowBytes, 4 * 3);
    EXPECT_EQ(r.outData, nullptr) << "an empty rectangle gives a null pointer";
    EXPECT_EQ(r.outRowBytes, 0);
    const uint8* first = static_cast<uint8*>(r.inData);
    EXPECT_EQ(first[0], s.source.sample(3, 2, 1));
    EXPECT_EQ(first[r.inRowBytes + 2], s.source.sample(3, 3, 3));

    // outData starts as the document and is taken in at the next call.
    r.inRect = PIRect{0, 0, 0, 0};
    r.outRect = PIRect{0, 0, 1, 2};
    r.outLoPlane = r.outHiPlane = 0;
    ASSERT_EQ(r.advanceState(), 0);
    static_cast<uint8*>(r.outData)[1] = 77;
    EXPECT_NE(s.target.sample(1, 0, 0), 77u);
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
    PixelMemoryDesc m{buffer, 8 * 16, 32, 16, 16};
    PSScaling same{rect, rect};
    ASSERT_EQ(s.record.channelPortProcs->readPixelsProc(green->port, &same, &rect, &m, nullptr), 0);
    EXPECT_EQ(buffer[0][0], 0) << "bitOffset skips the first sample";
    EXPECT_EQ(buffer[0][1], (s.source.sample(2, 1, 1) * 32768u + 127u) / 255u);
    EXPECT_EQ(buffer[1][5], (s.source.sample(4, 2, 1) * 32768u + 127u) / 255u);

    PSScaling half{rect, VRect{1, 2, 2, 3}};
    EXPECT_NE(s.record.channelPortProcs->readPixelsProc(green->port, &half, &rect, &m, nullptr), 0)
        << "scaling is refused";
    VRect outside{0, 0, 11, 1};
    EXPECT_NE(s.record.channelPortProcs->readPixelsProc(green->port, nullptr, &outside, &m, nullptr), 0);
    EXPECT_NE(s.record.channelPortProcs->readPixelsProc(reinterpret_cast<ChannelReadPort>(&m), nullptr, &rect, &m,
                                                        nullptr),
              0)
        << "an unknown port";

    buffer[0][1] = 32768;
    ASSERT_EQ(s.record.channelPortProcs->writeBasePixelsProc(green->writePort, &rect, &m), 0);
    EXPECT_EQ(s.target.sample(2, 1, 1), 255u);
    ChannelReadPort readBack = nullptr;
    ASSERT_EQ(s.record.channelPortProcs->readPortForWritePortProc(&readBack, green->writePort), 0);
    EXPECT_EQ(readBack, green->port);
}

TEST_F(SessionFixture, HandlesResourcesAndProperties)
{
    HandleProcs* h = s.record.handleProcs;
    Handle stale = h->newProc(4);
    h->disposeProc(stale);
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
    EXPECT_EQ(host::handleBytes(res->getProc(piFourCC('A', 'B', 'C', 'D'), 2)), "abc");
    EXPECT_EQ(res->getProc(piFourCC('A', 'B', 'C', 'D'), 3), nullptr);
    res->deleteProc(piFourCC('A', 'B', 'C', 'D'), 1);
    EXPECT_EQ(res->countProc(piFourCC('A', 'B', 'C', 'D')), 1);
    h->disposeProc(data);

    PropertyProcs* props = s.record.propertyProcs;
    Handle title = nullptr;
    ASSERT_EQ(props->getPropertyProc(kPIHostSig8BIM, kPropertyTitle, 0, nullptr, &title), 0);
    EXPECT_EQ(host::handleBytes(title), "doc.tif");
    h->disposeProc(title);
    intptr_t simple = 0;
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
    EXPECT_EQ(info.resultSpace, kColorSpaceRGB);
    EXPECT_EQ(info.colorComponents[2], 255);

    PIPoint point{3, 1};   // v, h
    info.selector = kColorServicesSamplePoint;
    info.resultSpace = kColorSpaceRGB;
    info.selectorParameter.globalSamplePoint = &point;
    ASSERT_EQ(s.record.colorServices(&info), 0);
    EXPECT_EQ(uint32(info.colorComponents[1]), s.target.sample(1, 3, 1));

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
    text.text = "two\nlines \0with nul";
    text.text.push_back('\0');
    host::DescriptorEntry number;
    number.key = piFourCC('k', 'D', 'b', 'l');
    number.type = kDescTypeFloat;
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
