// The emulated host record built from the plug-in's snapshot, and the answer
// made from it.

#include "RPC/GlueAPI.h"
#include "RPC/GlueHandles.h"
#include "RPC/GlueResources.h"
#include "RPC/GlueSuites.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>
#include <string>

using namespace Vorla::Glue;

namespace {

// Checks both directions of the record emulation: initFilterRecord turns a message into the
// FilterRecord a filter sees, and fillFilterRecordChanges turns that record into the answer. Tests
// start from this snapshot, change a few fields, initialise, and then look at filterRecord() or at
// answer(). The record is shared by the whole process, so each test that reads it initialises it
// anew. Sample values differ from field to field so that swapped fields are noticed, and one side
// of inRect, outRect and maskRect is too large for 16 bits. The allocator test at the end needs no
// message.
FilterRecordMsg snapshot(int32_t width, int32_t height)
{
    // Zeroed first, so the presence bytes, descriptorParameters and the other fields not set below
    // read as absent.
    FilterRecordMsg m{};
    m.size = sizeof m;
    m.data = -5;
    m.result = 3;
    m.width = width;
    m.height = height;
    m.wholeSizeH = width;
    m.wholeSizeV = height;
    // Wider than 16 bits on purpose: the record is expected to show the low half, 3.
    m.planes = 0x10003;
    m.parameters = 0x1234;
    m.filterRect = {1, 2, 3, 4};
    // The order is top, left, bottom, right, so 70000 is the bottom here and 70001 is the right
    // side of outRect.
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
    // Index 0 is expected to arrive in inLayerPlanes.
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
    // The 0xEE fill keeps a byte that fillFilterRecordChanges forgets from passing as a zero.
    std::memset(&a, 0xEE, sizeof a);
    fillFilterRecordChanges(a);
    return a;
}

} // namespace

TEST(GlueRecord, OrdinaryDocumentFillsTheShortFields)
{
    // 30000 is the largest side that still counts as ordinary, hence the null bigDocumentData
    // below.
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
    // 70000 - 65536 leaves 4464 in the short field.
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
    // Each pass enlarges one of the four sizes and leaves the other three at 100, so each must
    // trigger the big document by itself.
    for (int which = 0; which < 4; ++which) {
        FilterRecordMsg m = snapshot(100, 100);
        // The pointers refer to this pass's own m, so the array is built again each time.
        int32_t* sides[] = {&m.width, &m.height, &m.wholeSizeH, &m.wholeSizeV};
        *sides[which] = 30001;
        initFilterRecord(m);
        ASSERT_NE(bigDocumentRecord(), nullptr) << which;
        SelectorReturnMsg a = answer();
        // The full 70000 comes back because a big document answers from its 32-bit rectangles; the
        // 16-bit one would give 4464.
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
    // Edits the record the way a filter would between two messages. The answer must carry these
    // edits along with the fields nobody touched, such as dummyPlaneValue.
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
    // 16 descriptor bytes and 256 error bytes make the 272 bytes from 120 up to 391.
    for (int i = 120; i < 392; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
}

TEST(GlueRecord, ErrorStringIsCopiedAsALengthPrefixedString)
{
    // 255 is the largest length one byte can state and fills all 256 bytes; 10 leaves a tail that
    // has to be zero.
    for (int length : {255, 10}) {
        initFilterRecord(snapshot(100, 100));
        unsigned char text[256];
        // With x everywhere, copying past the stated length would leave an x where the tail check
        // expects 0.
        std::memset(text, 'x', sizeof text);
        text[0] = static_cast<unsigned char>(length);
        // The record keeps a pointer to this local array, so answer() has to run before the array
        // goes out of scope.
        filterRecord()->errorString = text;
        SelectorReturnMsg a = answer();
        EXPECT_EQ(a.errorText[0], length);
        EXPECT_EQ(a.errorText[length], 'x');
        // At length 255 the next index would be 256, outside the text.
        if (length < 255) {
            EXPECT_EQ(a.errorText[length + 1], 0);
        }
    }
}

TEST(GlueRecord, DescriptorParametersShowThePseudoHandle)
{
    FilterRecordMsg m = snapshot(100, 100);
    m.descriptorParameters = 1;
    // The filter never sees this token: its descriptor field shows SPD_ReadedList, while the
    // answer returns 0x7777.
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
    const FilterRecordMsg all = [] {
        FilterRecordMsg m = snapshot(100, 100);
        // Marks every table as present, since the calls below go through the tables' pointers.
        std::memset(m.present, 1, sizeof m.present);
        return m;
    }();
    initFilterRecord(all);
    const FilterRecord* r = filterRecord();
    ImageServicesProcs* images = r->imageServicesProcs;
    ChannelPortProcs* ports = r->channelPortProcs;
    ASSERT_TRUE(images && ports);
    // The name must equal the text of the exception, so a failure tells which proc was called.
    struct Case {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"glueProcessEvent", [] { glueProcessEvent(nullptr); }},
        {"glueDisplayPixels", [] { glueDisplayPixels(nullptr, nullptr, 0, 0, nullptr); }},
        {"glueInterpolate1D", [&] { images->interpolate1DProc(nullptr, nullptr, nullptr, nullptr, 0); }},
        {"glueInterpolate2D", [&] { images->interpolate2DProc(nullptr, nullptr, nullptr, nullptr, 0); }},
        {"glueInterpolate1DMulti", [&] { images->interpolate1DMultiProc(nullptr, nullptr, nullptr, nullptr, 0); }},
        {"glueInterpolate2DMulti", [&] { images->interpolate2DMultiProc(nullptr, nullptr, nullptr, nullptr, 0); }},
        {"glueInterpolate1DMulti32",
         [&] { images->interpolate1DMulti32Proc(nullptr, nullptr, nullptr, nullptr, 0); }},
        {"glueInterpolate2DMulti32",
         [&] { images->interpolate2DMulti32Proc(nullptr, nullptr, nullptr, nullptr, 0); }},
        {"glueReadPixels", [&] { ports->readPixelsProc(nullptr, nullptr, nullptr, nullptr, nullptr); }},
        {"glueWriteBasePixels", [&] { ports->writeBasePixelsProc(nullptr, nullptr, nullptr); }},
        {"glueReadPortForWritePort", [&] { ports->readPortForWritePortProc(nullptr, nullptr); }},
        {"glueReserveSpaceProc", [&] { r->bufferProcs->reserveProc(1); }},
        {"glueSPUndefined", [&] { r->sSPBasic->Undefined(); }},
    };
    for (const Case& c : cases) {
        // A call that returns at all is a failure. An exception of another type is not caught here
        // and fails the test too.
        try {
            c.call();
            ADD_FAILURE() << c.name;
        } catch (const Vorla::RPC::not_implemented& e) {
            EXPECT_STREQ(e.what(), c.name);
        }
    }
    AboutRecord about;
    // Prefilled so that a null plugInRef can only come from initAboutRecord.
    std::memset(&about, 0x55, sizeof about);
    initAboutRecord(&about);
    EXPECT_EQ(about.plugInRef, nullptr);
    EXPECT_NE(about.platformData, nullptr);
}

// Each table is installed exactly when the host has it; the buffer procs always.
TEST(GlueRecord, PresenceBytesDecideTheTables)
{
    // The order has to match the presence indexes, because the expected vector is indexed by them.
    // descriptorParameters has its own field in place of a presence byte and so comes last.
    auto installed = [](const FilterRecord& r) {
        return std::vector<bool>{r.resourceProcs != nullptr,      r.handleProcs != nullptr,
                                 r.advanceState != nullptr,       r.colorServices != nullptr,
                                 r.imageServicesProcs != nullptr, r.propertyProcs != nullptr,
                                 r.channelPortProcs != nullptr,   r.sSPBasic != nullptr,
                                 r.descriptorParameters != nullptr};
    };
    // Starts with -1 for no table at all, then sets one presence byte per pass; the extra pass
    // after SPBasic sets descriptorParameters.
    for (int which = -1; which <= FilterRecordMsg::SPBasic + 1; ++which) {
        FilterRecordMsg m = snapshot(100, 100);
        if (which > FilterRecordMsg::SPBasic)
            m.descriptorParameters = 1;
        else if (which >= 0)
            m.present[which] = 1;
        initFilterRecord(m);
        std::vector<bool> want(9, false);
        want[FilterRecordMsg::AdvanceState] = true; // always served
        if (which >= 0)
            want[size_t(which)] = true;
        EXPECT_EQ(installed(*filterRecord()), want) << which;
        EXPECT_NE(filterRecord()->bufferProcs, nullptr);
    }
    // With everything present, the tables must also state the right versions and proc counts.
    FilterRecordMsg m = snapshot(100, 100);
    std::memset(m.present, 1, sizeof m.present);
    m.descriptorParameters = 1;
    initFilterRecord(m);
    const FilterRecord& r = *filterRecord();
    EXPECT_EQ(r.bufferProcs->bufferProcsVersion, 2);
    EXPECT_EQ(r.bufferProcs->numBufferProcs, 5);
    EXPECT_NE(r.bufferProcs->spaceProc64, nullptr);
    EXPECT_EQ(r.resourceProcs->resourceProcsVersion, 3);
    EXPECT_EQ(r.resourceProcs->numResourceProcs, 4);
    EXPECT_EQ(r.handleProcs->numHandleProcs, 8);
    EXPECT_EQ(r.imageServicesProcs->numImageServicesProcs, 6);
    EXPECT_EQ(r.channelPortProcs->numChannelPortProcs, 3);
    EXPECT_EQ(r.propertyProcs->setPropertyProc, &glueSetProperty);
    EXPECT_EQ(r.descriptorParameters->readDescriptorProcs->numReadDescriptorProcs, 18);
    EXPECT_EQ(r.descriptorParameters->writeDescriptorProcs->numWriteDescriptorProcs, 16);
}

TEST(GlueRecord, LocalAllocatorsReportExhaustion)
{
    BufferProcs* buffers = emulatedBufferProcs();
    // A recognisable value that shows whether a failed allocation wrote to its destination.
    BufferID id = reinterpret_cast<BufferID>(0x1);
    SPBasicSuite* basic = emulatedBasicSuite();
    void* block = reinterpret_cast<void*>(0x1);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) // their allocators end the process instead
    // No allocator can supply 2^62 bytes. The buffer procs report this as -108, the basic suite as
    // -148.
    EXPECT_EQ(buffers->allocateProc64(int64(1) << 62, &id), -108);
    EXPECT_EQ(id, reinterpret_cast<BufferID>(0x1)) << "destination unchanged";
    EXPECT_EQ(basic->AllocateBlock(size_t(1) << 62, &block), -148);
    // Asserted, as the next two calls work on this block.
    ASSERT_EQ(basic->AllocateBlock(8, &block), 0);
    EXPECT_EQ(basic->ReallocateBlock(block, size_t(1) << 62, &block), -148);
    EXPECT_EQ(basic->FreeBlock(block), 0);
#endif
    ASSERT_EQ(buffers->allocateProc(16, &id), 0);
    // A buffer's ID is the address of its memory, so locking returns the same value.
    EXPECT_EQ(buffers->lockProc(id, false), reinterpret_cast<Ptr>(id));
    buffers->freeProc(id);
    EXPECT_EQ(buffers->spaceProc(), 0x10000000);
    EXPECT_TRUE(basic->IsEqual("AS ZString Suite", "AS ZString Suite"));
    // One letter shorter, so a comparison that accepts a common prefix would fail here.
    EXPECT_FALSE(basic->IsEqual("AS ZString Suite", "AS ZString Suit"));
}
