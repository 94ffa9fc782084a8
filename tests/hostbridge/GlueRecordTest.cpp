// The emulated host record built from the plug-in's snapshot, and the answer
// made from it.

#include "RPC/GlueAPI.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Vorla::Glue;

namespace {

FilterRecordMsg snapshot(int32_t width, int32_t height)
{
    FilterRecordMsg m{};
    m.size = sizeof m;
    m.data = -5;
    m.result = 3;
    m.width = width;
    m.height = height;
    m.wholeSizeH = width;
    m.wholeSizeV = height;
    m.planes = 0x10003;
    m.parameters = 0x1234;
    m.filterRect = {1, 2, 3, 4};
    m.inRect = {10, 20, 70000, 40};
    m.outRect = {11, 21, 31, 70001};
    m.maskRect = {12, 22, 70002, 42};
    m.floatCoordH = 7;
    m.floatCoordV = 8;
    m.inLoPlane = 0;
    m.inHiPlane = 2;
    m.imageMode = 3;
    m.hostSig = 0x3842494D;
    m.wantLayout = 1;
    m.dummyPlaneValue = -1;
    m.wantsAbsolute = 1;
    m.inputPadding = -2;
    m.inputRate = 0x10000;
    m.planeCounts[0] = 3;
    m.planeCounts[18] = 9; // outPostDummyPlanes
    m.plugInRef = 0xABCD;
    m.depth = 8;
    m.canUseICCProfiles = 0xFF;
    return m;
}

SelectorReturnMsg answer()
{
    SelectorReturnMsg a;
    std::memset(&a, 0xEE, sizeof a);
    fillFilterRecordChanges(a);
    return a;
}

} // namespace

TEST(GlueRecord, OrdinaryDocumentFillsTheShortFields)
{
    initFilterRecord(snapshot(30000, 200));
    FilterRecord* r = filterRecord();
    EXPECT_EQ(dataWord(), -5);
    EXPECT_EQ(resultWord(), 3);
    EXPECT_EQ(r->bigDocumentData, nullptr);
    EXPECT_EQ(r->imageSize.h, 30000);
    EXPECT_EQ(r->imageSize.v, 200);
    EXPECT_EQ(r->planes, 3);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(r->parameters), 0x1234u);
    EXPECT_EQ(r->filterRect.left, 2);
    EXPECT_EQ(r->inRect.bottom, int16(70000 & 0xFFFF)) << "truncated to 16 bits";
    EXPECT_EQ(r->floatCoord.h, 7);
    EXPECT_EQ(r->floatCoord.v, 8);
    EXPECT_EQ(r->inHiPlane, 2);
    EXPECT_EQ(r->hostSig, 0x3842494Du);
    EXPECT_EQ(r->inLayerPlanes, 3);
    EXPECT_EQ(r->outPostDummyPlanes, 9);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(r->plugInRef), 0xABCDu);
    EXPECT_EQ(r->canUseICCProfiles, -1) << "widened with its sign";
    EXPECT_EQ(r->supportsPadding, 0);
    EXPECT_NE(r->platformData, nullptr);
    EXPECT_NE(r->abortProc, nullptr);
    EXPECT_NE(r->progressProc, nullptr);
    EXPECT_EQ(r->descriptorParameters, nullptr);
}

TEST(GlueRecord, ASideOrWholeSizeFrom30001MakesABigDocument)
{
    for (int which = 0; which < 4; ++which) {
        FilterRecordMsg m = snapshot(100, 100);
        int32_t* sides[] = {&m.width, &m.height, &m.wholeSizeH, &m.wholeSizeV};
        *sides[which] = 30001;
        initFilterRecord(m);
        ASSERT_NE(bigDocumentRecord(), nullptr) << which;
        SelectorReturnMsg a = answer();
        EXPECT_EQ(a.inRect.bottom, 70000);
        EXPECT_EQ(a.outRect.right, 70001);
        EXPECT_EQ(a.maskRect.bottom, 70002) << "the mask's 32-bit rectangle too";
        EXPECT_EQ(bigDocumentRecord()->wholeSize32.h, m.wholeSizeH);
        EXPECT_EQ(bigDocumentRecord()->floatCoord32.v, 8);
    }
}

TEST(GlueRecord, AnswerCarriesTheRecordsChanges)
{
    initFilterRecord(snapshot(100, 100));
    FilterRecord* r = filterRecord();
    r->inRect = {1, 2, 3, 4};
    r->outLoPlane = 1;
    r->wantLayout = 0;
    SelectorReturnMsg a = answer();
    EXPECT_EQ(a.parameters, 0x1234u);
    EXPECT_EQ(a.inRect.top, 1);
    EXPECT_EQ(a.inRect.right, 4);
    EXPECT_EQ(a.outLoPlane, 1);
    EXPECT_EQ(a.wantLayout, 0);
    EXPECT_EQ(a.dummyPlaneValue, -1);
    EXPECT_EQ(a.inputPadding, -2);
    EXPECT_EQ(a.outPostDummyPlanes, 9);
    // No descriptor parameters: bytes 120-135 are zero; no error string: 256 zeros.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&a);
    for (int i = 120; i < 392; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
}

TEST(GlueRecord, ErrorStringIsCopiedAsALengthPrefixedString)
{
    for (int length : {255, 10}) {
        initFilterRecord(snapshot(100, 100));
        unsigned char text[256];
        std::memset(text, 'x', sizeof text);
        text[0] = static_cast<unsigned char>(length);
        filterRecord()->errorString = text;
        SelectorReturnMsg a = answer();
        EXPECT_EQ(a.errorText[0], length);
        EXPECT_EQ(a.errorText[length], 'x');
        if (length < 255) {
            EXPECT_EQ(a.errorText[length + 1], 0);
        }
    }
}

TEST(GlueRecord, DescriptorParametersShowThePseudoHandle)
{
    FilterRecordMsg m = snapshot(100, 100);
    m.descriptorParameters = 1;
    m.descriptor = 0x7777;
    m.playInfo = 1;
    m.recordInfo = 2;
    initFilterRecord(m);
    ASSERT_NE(filterRecord()->descriptorParameters, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(filterRecord()->descriptorParameters->descriptor), SPD_ReadedList);
    SelectorReturnMsg a = answer();
    EXPECT_EQ(a.playInfo, 1);
    EXPECT_EQ(a.recordInfo, 2);
    EXPECT_EQ(a.descriptorToken, 0x7777u);
}

TEST(GlueRecord, UnservedProcsReportAndThrow)
{
    try {
        glueProcessEvent(nullptr);
        FAIL();
    } catch (const Vorla::RPC::not_implemented& e) {
        EXPECT_STREQ(e.what(), "glueProcessEvent");
    }
    AboutRecord about;
    std::memset(&about, 0x55, sizeof about);
    initAboutRecord(&about);
    EXPECT_EQ(about.plugInRef, nullptr);
    EXPECT_NE(about.platformData, nullptr);
}
