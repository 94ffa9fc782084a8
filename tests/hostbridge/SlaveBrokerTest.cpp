// The child's end of the channel inside one process: the plug-in's broker
// answers from a thread, the child's broker runs on the test's thread.

#include "RPC/GlueAPI.h"
#include "RPC/GlueHandles.h"
#include "RPC/GlueRects.h"
#include "RPC/GlueResources.h"
#include "RPC/GlueSuites.h"
#include "RPC/RpcCodes.h"
#include "RPC/RpcLog.h"
#include "RPC/RpcMasterBroker.h"
#include "RPC/RpcSharedPath.h"
#include "RPC/RpcSlaveBroker.h"
#include "hostbridge/SlaveLoop.h"

#include "SlaveBrokerFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <chrono>
#include <functional>
#include <map>
#include <semaphore.h>
#include <sys/wait.h>
#include <sstream>
#include <thread>
#include <vector>

namespace {

TEST_F(SlaveBroker, APayloadOfTheWholeAreaTravels)
{
    auto payload = pattern(RpcMsgPad::MaxDataSize);
    bool same = false;
    runPlugin([&] {
        // The payload is compared in place while the child is still blocked in send_message, so
        // nothing overwrites it. The main thread reads `same` after the join, which makes this
        // write visible there.
        auto* p = master().pad();
        same = master().message_code() == S2M_Progress && p->get_data_size() == payload.size() &&
               std::memcmp(p->data(), payload.data(), payload.size()) == 0;
        master().disconnectFromChild(); // answers with M2S_Stop, waiting for nothing
    });
    ASSERT_TRUE(RpcSlaveBroker::send_message(S2M_Progress, payload.data(), uint32_t(payload.size())));
    EXPECT_EQ(RpcSlaveBroker::message_code(), M2S_Stop);
    plugin.join();
    EXPECT_TRUE(same);
}

TEST_F(SlaveBroker, StreamsSplitIntoBlocksOfFourMebibytes)
{
    // The two sides of the block limit: a stream that fills one block exactly, and one that spills
    // a single byte into a second.
    for (uint64_t size : {uint64_t(RpcMsgPad::MaxDataSize), uint64_t(RpcMsgPad::MaxDataSize) + 1}) {
        auto out = pattern(size);
        std::vector<unsigned char> got(size), back(size);
        bool received = false;
        runPlugin([&] {
            received = master().receive_data_block(got.data(), uint32_t(size));
            // The answer to the last block; then the stream the other way.
            master().send_data_block(out.data(), uint32_t(size));
            master().disconnectFromChild();
        });
        ASSERT_TRUE(RpcSlaveBroker::send_data_block(out.data(), size));
        ASSERT_EQ(RpcSlaveBroker::message_code(), M2S_DataStream); // the plug-in's answer stays in place
        // The first block coming back is already in the pad, so receiving starts from there. A
        // message sent in between would overwrite it.
        ASSERT_TRUE(RpcSlaveBroker::receive_data_block(back.data(), size));
        RpcSlaveBroker::send_message(S2M_Progress, nullptr, 0); // answers the last block
        EXPECT_EQ(RpcSlaveBroker::message_code(), M2S_Stop);
        // The next round assigns a new thread to `plugin`; assigning over one that is still
        // joinable would terminate the process.
        plugin.join();
        EXPECT_TRUE(received);
        EXPECT_EQ(got, out);
        EXPECT_EQ(back, out);
        // A fresh channel for the next size.
        RpcSlaveBroker::doneBroker();
        master().doneBroker();
        // This also runs after the last size, so TearDown finds an open channel to close.
        SetUp();
    }
    std::string log = channelLog();
    // Blocks are numbered from 0, so block 1 with size 1 is the odd last byte of the larger
    // stream.
    EXPECT_NE(log.find("data stream, block # 1, block size 1\n"), std::string::npos);
}

TEST_F(SlaveBroker, ProgressAndAbortProcsAskThePlugin)
{
    int32_t progressCode = 0, abortCode = 0, done = 0, total = 0;
    uint32_t progressSize = 0;
    runPlugin([&] {
        RpcMsgPad* p = master().pad();
        progressCode = master().message_code();
        progressSize = master().data_size();
        // The progress payload is 16 bytes, with the amount done at 8 and the total at 12.
        std::memcpy(&done, p->data() + 8, 4);
        std::memcpy(&total, p->data() + 12, 4);
        master().send_message(M2S_Void, nullptr, 0);
        // send_message returns once the child's next message is in the pad, so this is the code of
        // the first abort question.
        abortCode = master().message_code();
        // A reply begins with its own size, 8, and the value follows. The -7 checks that a nonzero
        // value other than 1 also reads as true.
        int32_t no[2] = {8, 0}, yes[2] = {8, -7};
        master().send_message(M2S_Boolean, no, 8);
        // The last answer cannot go through send_message, which would wait for another message
        // from a child that sends none, and the join would hang.
        answerAndLeave(M2S_Boolean, yes, 8);
    });
    glueProgress(3, 10);
    EXPECT_FALSE(glueTestAbort());
    EXPECT_TRUE(glueTestAbort());
    plugin.join();
    EXPECT_EQ(progressCode, S2M_Progress);
    EXPECT_EQ(progressSize, 16u);
    EXPECT_EQ(done, 3);
    EXPECT_EQ(total, 10);
    EXPECT_EQ(abortCode, S2M_TestAbort);
}

// A host image of 4096 x 4096 served to S2M_GetRectData, taking what
// S2M_SetRectData sends, until the child's S2M_Progress ends the script.
struct ServedImage {
    // A decoded request in wire order, where bottom comes before right. `number` tells the
    // rectangles apart: the cases below see 0 for in, 1 for out and 2 for the mask.
    struct Request {
        int32_t code, left, top, bottom, right;
        int lo, hi, number;
        uint32_t bytes;
    };
    std::vector<Request> requests;
    // Has to agree with the mode given to initFilterRecord, 2 for mode 10, because serve()
    // computes the stream length from it and the child expects that many bytes.
    int bytesPerSample = 1;

    // Both coordinates count with different weights, so swapped axes show: (9, 5) gives 63 + 15 =
    // 78, while (5, 9) gives 35 + 27 = 62.
    static unsigned char sample(int32_t x, int32_t y) { return static_cast<unsigned char>(x * 7 + y * 3); }

    // Runs on the plug-in's thread with a request already in the pad. A pass ends in a call that
    // returns with the next request there, so the loop head needs no wait. A code other than the
    // two rectangle requests ends the loop, and the final answer releases the child without
    // waiting for more.
    void serve()
    {
        RpcMasterBroker& m = RpcMasterBroker::instance();
        for (;;) {
            int32_t code = m.message_code();
            if (code != S2M_GetRectData && code != S2M_SetRectData)
                break;
            unsigned char rec[32];
            // Copied out first, because the answer is written into the same pad.
            std::memcpy(rec, m.pad()->data(), 32);
            Request r{code, 0, 0, 0, 0, rec[24], rec[25], rec[26], 0};
            std::memcpy(&r.left, rec + 8, 4);
            std::memcpy(&r.top, rec + 12, 4);
            std::memcpy(&r.bottom, rec + 16, 4);
            std::memcpy(&r.right, rec + 20, 4);
            // Widened before the multiplication, so the product is not formed in 32 bits. The
            // planes run from lo to hi inclusive: 4096 x 1024 pixels of one plane at one byte make
            // 4194304 bytes.
            uint64_t size = uint64_t(r.right - r.left) * (r.bottom - r.top) * (r.hi - r.lo + 1) * bytesPerSample;
            r.bytes = uint32_t(size);
            requests.push_back(r);
            std::vector<unsigned char> buf(size);
            if (code == S2M_GetRectData) {
                // Samples are interleaved by pixel, and a plane adds its number to the pixel's
                // value. Dividing k by the sample size gives both bytes of a 16-bit sample the
                // same value, so their order does not matter here.
                size_t i = 0;
                for (int32_t y = r.top; y < r.bottom; ++y)
                    for (int32_t x = r.left; x < r.right; ++x)
                        for (int k = 0; k < (r.hi - r.lo + 1) * bytesPerSample; ++k)
                            buf[i++] = static_cast<unsigned char>(sample(x, y) + r.lo + k / bytesPerSample);
                m.send_data_block(buf.data(), uint32_t(size));
            } else {
                // A rectangle sent by the child needs a handshake: ClearToSend lets it start the
                // stream, and M2S_Void answers its last block. Without that final answer the child
                // would stay blocked.
                m.send_message(M2S_ClearToSend, nullptr, 0);
                m.receive_data_block(buf.data(), uint32_t(size));
                m.send_message(M2S_Void, nullptr, 0);
            }
        }
        answerAndLeave(M2S_Void, nullptr, 0);
    }
};

FilterRecordMsg document(int16_t mode)
{
    // Zeroed first, so the plane range and the rectangles other than filterRect start out empty; a
    // case with more than one plane sets `planes` itself.
    FilterRecordMsg m{};
    m.size = sizeof m;
    m.width = m.height = m.wholeSizeH = m.wholeSizeV = 4096;
    m.planes = 1;
    m.imageMode = mode;
    m.filterRect = {0, 0, 4096, 4096};
    return m;
}

TEST_F(SlaveBroker, RectanglesAreFetchedInWholeMessagesAndServedFromTheHolders)
{
    ServedImage image;
    runPlugin([&] { image.serve(); });
    using namespace Vorla::Glue;
    initFilterRecord(document(1));
    FilterRecord* r = filterRecord();
    // Rectangles here are top, left, bottom, right, while the expectations list left, top, right,
    // bottom.
    r->inRect = {0, 0, 64, 64};
    ASSERT_EQ(glueAdvanceState(), 0);
    // Reading the list without a lock works because the plug-in's thread adds a request before it
    // answers; once glueAdvanceState has returned, that thread is waiting for the next message.
    ASSERT_EQ(image.requests.size(), 1u);
    auto q = image.requests[0];
    // The 64 x 64 request grows to what one message holds: rows of 4096 bytes, 1024 of them, make
    // 4 MiB.
    EXPECT_EQ(std::vector<int32_t>({q.left, q.top, q.right, q.bottom}), std::vector<int32_t>({0, 0, 4096, 1024}));
    EXPECT_EQ(q.number, 0);
    EXPECT_EQ(r->inRowBytes, 4096);
    EXPECT_EQ(r->inColumnBytes, 1);
    EXPECT_EQ(r->inPlaneBytes, 1);
    auto* in = static_cast<unsigned char*>(r->inData);
    EXPECT_EQ(in[5 * 4096 + 9], ServedImage::sample(9, 5));

    // Inside the holder: no request, the pointer moves.
    r->inRect = {100, 200, 164, 264};
    ASSERT_EQ(glueAdvanceState(), 0);
    EXPECT_EQ(image.requests.size(), 1u);
    EXPECT_EQ(static_cast<unsigned char*>(r->inData)[0], ServedImage::sample(200, 100));

    // At the bottom-right edge only right and down may grow, within the image.
    r->inRect = {4090, 4000, 4096, 4096};
    ASSERT_EQ(glueAdvanceState(), 0);
    ASSERT_EQ(image.requests.size(), 2u);
    q = image.requests[1];
    // Nothing can grow here, since right and bottom already lie at 4096; the request stays 96 wide
    // and 6 high.
    EXPECT_EQ(std::vector<int32_t>({q.left, q.top, q.right, q.bottom}), std::vector<int32_t>({4000, 4090, 4096, 4096}));

    // The out rectangle: fetched once, not sent again while it stays, sent when forced.
    r->inRect = {0, 0, 0, 0};
    r->outRect = {0, 0, 64, 64};
    ASSERT_EQ(glueAdvanceState(), 0);
    ASSERT_EQ(image.requests.size(), 3u);
    EXPECT_EQ(image.requests[2].number, 1);
    // The changed byte sends nothing by itself: while the rectangle stays the same, it waits in
    // the holder until the forced send.
    static_cast<unsigned char*>(r->outData)[0] = 0xAB;
    ASSERT_EQ(glueAdvanceState(), 0);
    EXPECT_EQ(image.requests.size(), 3u);
    EXPECT_TRUE(saveOutRectData(true));
    ASSERT_EQ(image.requests.size(), 4u);
    EXPECT_EQ(image.requests[3].code, S2M_SetRectData);
    EXPECT_TRUE(rectHolder(RPC_OutRect).rect.empty()) << "emptied after the send";

    // A progress message is not a rectangle request, so it ends serve(); without it the join would
    // not return.
    glueProgress(0, 0);
    plugin.join();
}

// Interleaved planes: the in pointer starts at the first requested plane,
// a column is one sample of each plane; the mask is one byte per pixel.
TEST_F(SlaveBroker, PlaneRangesAndTheMaskPointInsideTheirHolders)
{
    ServedImage image;
    runPlugin([&] { image.serve(); });
    using namespace Vorla::Glue;
    FilterRecordMsg m = document(3);
    m.planes = 3;
    initFilterRecord(m);
    FilterRecord* r = filterRecord();
    r->inRect = {10, 20, 74, 84};
    r->inLoPlane = 1;
    r->inHiPlane = 2;
    r->maskRect = {5, 6, 15, 16};
    ASSERT_EQ(glueAdvanceState(), 0);
    ASSERT_EQ(image.requests.size(), 2u);
    EXPECT_EQ(image.requests[0].number, 2) << "the mask first";
    // The mask has a single plane, so its range is 0 to 0 although the in range is 1 to 2.
    EXPECT_EQ(image.requests[0].hi, 0);
    EXPECT_EQ(image.requests[1].lo, 1);
    EXPECT_EQ(image.requests[1].hi, 2);
    EXPECT_EQ(r->inColumnBytes, 2);
    EXPECT_EQ(r->inPlaneBytes, 1);
    // The request grew right to 4096 but kept its left at 20, so a row is 4076 pixels of two
    // samples, 8152 bytes.
    EXPECT_EQ(r->inRowBytes, (4096 - 20) * 2) << "the holder's left is the request's";
    auto* in = static_cast<unsigned char*>(r->inData);
    EXPECT_EQ(in[0], ServedImage::sample(20, 10) + 1);
    EXPECT_EQ(in[1], ServedImage::sample(20, 10) + 2);
    // One row down, one pixel of two bytes to the right, then the second sample: pixel (21, 11) of
    // plane 2.
    EXPECT_EQ(in[r->inRowBytes + 2 + 1], ServedImage::sample(21, 11) + 2);
    EXPECT_EQ(r->maskRowBytes, 4096 - 6);
    auto* mask = static_cast<unsigned char*>(r->maskData);
    EXPECT_EQ(mask[0], ServedImage::sample(6, 5));
    // The mask pointer starts at (6, 5); three rows down and four bytes on is (10, 8).
    EXPECT_EQ(mask[3 * r->maskRowBytes + 4], ServedImage::sample(10, 8));
    glueProgress(0, 0);
    plugin.join();
}

TEST_F(SlaveBroker, SixteenBitRectanglesAndRequestsWithoutBytes)
{
    ServedImage image;
    image.bytesPerSample = 2;
    runPlugin([&] { image.serve(); });
    using namespace Vorla::Glue;
    initFilterRecord(document(10));
    FilterRecord* r = filterRecord();
    r->inRect = {0, 0, 64, 64};
    ASSERT_EQ(glueAdvanceState(), 0);
    ASSERT_EQ(image.requests.size(), 1u);
    // Two-byte samples halve the rows that fit a message: 8192 bytes a row times 512 rows is again
    // 4 MiB.
    EXPECT_EQ(image.requests[0].bottom, 512);
    EXPECT_EQ(r->inRowBytes, 4096 * 2);
    // A mode without a sample size: nothing is asked, advanceState fails.
    r->imageMode = 0;
    // Row 2000 lies outside the held rows 0 to 511, so the holder cannot serve it and a new
    // request would have to be computed.
    r->inRect = {2000, 0, 2064, 64};
    EXPECT_EQ(glueAdvanceState(), -50);
    EXPECT_EQ(image.requests.size(), 1u);
    glueProgress(0, 0);
    plugin.join();
}

TEST_F(SlaveBroker, PropertyAndColourRequests)
{
    unsigned char propertyRequest[40] = {}, colourRequest[296] = {};
    runPlugin([&] {
        RpcMsgPad* p = master().pad();
        std::memcpy(propertyRequest, p->data(), 40);
        // Sets the first byte and zeroes the rest, which makes a 32-bit size of 40 on a
        // little-endian machine.
        unsigned char reply[40] = {40};
        int32_t simple = -3;
        // Eight different bytes, so a handle cut to 32 bits or shifted would show.
        uint64_t handle = 0x1122334455667788ull;
        int16_t result = -7;
        std::memcpy(reply + 20, &simple, 4);
        std::memcpy(reply + 24, &handle, 8);
        std::memcpy(reply + 32, &result, 2);
        // Returns with the child's next message in the same pad, which is why the property request
        // was copied before and the colour request can be copied after.
        master().send_message(M2S_PropertyReply, reply, 40);
        std::memcpy(colourRequest, p->data(), 296);
        unsigned char colour[296] = {};
        uint32_t size = 296;
        int16_t space = 4, components[4] = {1, 2, 3, 4}, ok = 0;
        std::memcpy(colour, &size, 4);
        std::memcpy(colour + 8, &ok, 2);
        std::memcpy(colour + 14, &space, 2);
        colour[16] = 1;
        colour[17] = 1;
        std::memcpy(colour + 18, components, 8);
        answerAndLeave(M2S_ColorServicesReply, colour, 296);
    });
    intptr_t simple = 0;
    Handle handle = nullptr;
    // The error -7 arrives together with both values: a failing result does not keep the outputs
    // from being filled.
    EXPECT_EQ(Vorla::Glue::PropertyProcs::glueGetProperty(0x3842494D, 0x7469746C, 2, &simple, &handle), -7);
    EXPECT_EQ(simple, -3);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(handle), 0x1122334455667788ull);

    ColorServicesInfo info{};
    info.infoSize = sizeof info;
    info.selector = 4;
    // This call and the null one are refused on the child's side. A request from either would use
    // up the script's single colour reply, and the valid call after them would get no answer.
    EXPECT_EQ(glueColorServices(&info), -50); // no request
    EXPECT_EQ(glueColorServices(nullptr), -50);
    info.selector = 1;
    info.sourceSpace = 2;
    info.colorComponents[0] = 9;
    EXPECT_EQ(glueColorServices(&info), 0);
    plugin.join();
    EXPECT_EQ(info.resultSpace, 4);
    EXPECT_EQ(info.colorComponents[3], 4);
    EXPECT_EQ(info.resultInGamut, 1);

    // Offsets the plug-in relies on: in the property request the signature is at 8 and the index
    // at 16; in the colour request the selector is at 10, the source space at 12 and the first
    // component at 18.
    uint32_t u32;
    std::memcpy(&u32, propertyRequest + 8, 4);
    EXPECT_EQ(u32, 0x3842494Du);
    std::memcpy(&u32, propertyRequest + 16, 4);
    EXPECT_EQ(u32, 2u);
    int16_t s16;
    std::memcpy(&s16, colourRequest + 10, 2);
    EXPECT_EQ(s16, 1);
    std::memcpy(&s16, colourRequest + 12, 2);
    EXPECT_EQ(s16, 2);
    std::memcpy(&s16, colourRequest + 18, 2);
    EXPECT_EQ(s16, 9);
}

// The plug-in's handle server for one handle of `bytes`, counting loads and stores.
TEST_F(SlaveBroker, HandleLocksLoadOnceAndStoreOnce)
{
    // Stands for the host's memory. The thread reads and writes it while serving, and the test
    // looks at it again after the join.
    std::vector<unsigned char> bytes = {1, 2, 3, 4, 5};
    int loads = 0, stores = 0;
    runPlugin([&] {
        RpcMasterBroker& m = master();
        for (;;) {
            int32_t code = m.message_code();
            if (code == S2M_GetPIHandleSize) {
                int32_t reply[2] = {8, int32_t(bytes.size())};
                m.send_message(M2S_Int32, reply, 8);
            } else if (code == S2M_LoadHandleMemory) {
                ++loads;
                m.send_data_block(bytes.data(), uint32_t(bytes.size()));
            } else if (code == S2M_StoreHandleMemory) {
                ++stores;
                // The child waits for ClearToSend before it streams the bytes, and the Void
                // afterwards answers its last block.
                m.send_message(M2S_ClearToSend, nullptr, 0);
                m.receive_data_block(bytes.data(), uint32_t(bytes.size()));
                m.send_message(M2S_Void, nullptr, 0);
            } else {
                break;
            }
        }
        answerAndLeave(M2S_Void, nullptr, 0);
    });
    Handle h = reinterpret_cast<Handle>(0x5000);
    Ptr first = glueLockPIHandle(h, false);
    // A second lock shares the first one's copy, so no further load is asked for and both pointers
    // see the same changes.
    Ptr second = glueLockPIHandle(h, false);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first[4], 5);
    // Changes the child's copy alone; the host's byte follows with the store.
    first[0] = 9;
    glueUnlockPIHandle(h);
    glueUnlockPIHandle(h);
    // Two locks need two unlocks; the pair together leaves no entry and makes one store.
    EXPECT_EQ(lockedHandleCount(), 0);
    glueProgress(0, 0);
    plugin.join();
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(stores, 1);
    EXPECT_EQ(bytes[0], 9) << "the change reached the host";
}

// Empty handles, and locked handles resized or disposed, against a plug-in
// side that keeps each handle's bytes.
TEST_F(SlaveBroker, EmptyResizedAndDisposedLockedHandles)
{
    // The keys are the numbers the child casts to Handle; they are looked up here and not followed
    // as pointers.
    std::map<uint64_t, std::vector<unsigned char>> host = {{0x10, {}}, {0x20, {1, 2, 3, 4}}};
    std::vector<int32_t> codes;
    std::vector<size_t> stored;
    runPlugin([&] {
        RpcMasterBroker& m = master();
        for (;;) {
            int32_t code = m.message_code();
            codes.push_back(code);
            uint64_t h = 0;
            if (m.data_size() >= 16)
                std::memcpy(&h, m.pad()->data() + 8, 8);
            // An unknown handle gets an empty entry. The closing progress message, with two zeros
            // at offset 8, reads as handle 0 and adds one, so the last check counts the key 0x20
            // and not the size of the map.
            auto& bytes = host[h];
            if (code == S2M_GetPIHandleSize) {
                int32_t reply[2] = {8, int32_t(bytes.size())};
                m.send_message(M2S_Int32, reply, 8);
            } else if (code == S2M_LoadHandleMemory) {
                // An empty handle has no block to stream, so a plain Void answers the load.
                if (bytes.empty())
                    m.send_message(M2S_Void, nullptr, 0);
                else
                    m.send_data_block(bytes.data(), uint32_t(bytes.size()));
            } else if (code == S2M_StoreHandleMemory) {
                // Noted before the bytes arrive: the size the host holds at that moment, which
                // shows whether a resize came before the store.
                stored.push_back(bytes.size());
                // For an empty handle the child sends no stream, so waiting for a block here would
                // hang both sides.
                if (!bytes.empty()) {
                    m.send_message(M2S_ClearToSend, nullptr, 0);
                    m.receive_data_block(bytes.data(), uint32_t(bytes.size()));
                }
                m.send_message(M2S_Void, nullptr, 0);
            } else if (code == S2M_SetPIHandleSize) {
                int32_t size;
                std::memcpy(&size, m.pad()->data() + 16, 4);
                bytes.resize(size_t(size), 0);
                int32_t reply[2] = {8, 0};
                m.send_message(M2S_Int32, reply, 8);
            } else if (code == S2M_DisposePIHandle) {
                // `bytes` refers to the erased entry from here on and must not be used again in
                // this pass.
                host.erase(h);
                m.send_message(M2S_Void, nullptr, 0);
            } else {
                break;
            }
        }
        answerAndLeave(M2S_Void, nullptr, 0);
    });
    Handle empty = reinterpret_cast<Handle>(0x10), four = reinterpret_cast<Handle>(0x20);
    // An empty handle still locks to a non-null pointer, so null cannot be taken as the sign of an
    // empty handle.
    EXPECT_NE(glueLockPIHandle(empty, false), nullptr);
    glueUnlockPIHandle(empty);

    Ptr p = glueLockPIHandle(four, false);
    // The resize happens under a lock. The earlier pointer has four bytes behind it, so p is taken
    // again before index 5 is written.
    EXPECT_EQ(glueSetPIHandleSize(four, 6), 0);
    p = glueLockPIHandle(four, false); // the resized copy
    p[5] = 7;
    glueUnlockPIHandle(four);
    glueUnlockPIHandle(four);

    glueLockPIHandle(four, false);
    // Disposing ends the lock as well: no unlock follows, and the count still drops to 0.
    glueDisposePIHandle(four);
    EXPECT_EQ(lockedHandleCount(), 0);
    glueProgress(0, 0);
    plugin.join();
    ASSERT_EQ(stored.size(), 2u) << "the disposed handle was not stored";
    // In order of the unlocks: the empty handle's store, then the six bytes of the resized one.
    EXPECT_EQ(stored[0], 0u);
    EXPECT_EQ(stored[1], 6u);
    EXPECT_EQ(host.count(0x20), 0u);
}

TEST_F(SlaveBroker, HandleSizesFromThePluginAreChecked)
{
    runPlugin([&] {
        int32_t reply[2] = {8, -1};
        // The lock throws on this size and sends nothing more, so the script may not wait for
        // another message.
        answerAndLeave(M2S_Int32, reply, 8);
    });
    try {
        glueLockPIHandle(reinterpret_cast<Handle>(0x5000), false);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("-1"), std::string::npos);
    }
    // The refused lock leaves no entry behind, so it needs no unlock.
    EXPECT_EQ(lockedHandleCount(), 0);
    plugin.join();
}

TEST_F(SlaveBroker, UnlockingAHandleNeverLockedEndsAtOnce)
{
    // EXPECT_EXIT runs the call in a forked process, so the abort ends that copy and this one goes
    // on to read the log from disk. No script is running, so a request to the plug-in would find
    // no answer.
    EXPECT_EXIT(glueUnlockPIHandle(reinterpret_cast<Handle>(0x77)), ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_NE(channelLog().find("glueUnlockPIHandle: lh\n"), std::string::npos);
}

TEST_F(SlaveBroker, SuitesAreHandedOutByExactNameAndVersion)
{
    std::vector<std::vector<unsigned char>> requests;
    runPlugin([&] {
        RpcMasterBroker& m = master();
        // Two acquisitions are answered with 0 and waited on; the string's release is answered
        // with 5 and ends the script, as the child sends nothing after it.
        for (int32_t code = m.message_code(); code == S2M_AcquireOrReleaseSuite || code == S2M_ASZStringSuite_Release;
             code = m.message_code()) {
            requests.emplace_back(m.pad()->data(), m.pad()->data() + m.data_size());
            int32_t reply[2] = {8, code == S2M_ASZStringSuite_Release ? 5 : 0};
            if (code == S2M_ASZStringSuite_Release)
                answerAndLeave(M2S_ASZStringSuite_ReleaseReply, reply, 8);
            else
                m.send_message(M2S_AcquireOrReleaseSuiteReply, reply, 8);
            if (code == S2M_ASZStringSuite_Release)
                return;
        }
    });
    // Neither null nor a real suite, so an untouched pointer can be told from one that was set or
    // cleared.
    const void* suite = reinterpret_cast<const void*>(0x1);
    // The name is known but version 1 is not offered. 0x53214664 spells 'S!Fd' in ASCII, and the
    // caller's pointer keeps its value.
    EXPECT_EQ(glueSPAcquireSuite("Photoshop Handle Suite for Plug-ins", 1, &suite), 0x53214664);
    EXPECT_EQ(suite, reinterpret_cast<const void*>(0x1));
    EXPECT_EQ(glueSPAcquireSuite("Photoshop Handle Suite for Plug-ins", 2, &suite), 0);
    EXPECT_NE(suite, reinterpret_cast<const void*>(0x1));
    EXPECT_EQ(glueSPAcquireSuite("AS ZString Suite", 1, &suite), 0);
    auto* zstring = static_cast<const ASZStringSuite1*>(suite);
    // A slot can be null inside a suite that was handed out, so a caller has to test it before
    // calling.
    EXPECT_EQ(zstring->slots[0], nullptr);
    EXPECT_EQ(zstring->Release(reinterpret_cast<ASZString>(0x99)), 5);
    plugin.join();
    // Four calls made three requests: the wrong version was turned down on the child's side.
    ASSERT_EQ(requests.size(), 3u);
    // Fixed layout whatever the name's length: the acquire flag at 4, the name from 5 with its
    // terminator, the version at 264.
    ASSERT_EQ(requests[0].size(), 268u);
    EXPECT_EQ(requests[0][4], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&requests[0][5])), "Photoshop Handle Suite for Plug-ins");
    int32_t version;
    std::memcpy(&version, &requests[0][264], 4);
    EXPECT_EQ(version, 2);
    ASSERT_EQ(requests[2].size(), 16u);
    uint64_t object;
    std::memcpy(&object, &requests[2][8], 8);
    EXPECT_EQ(object, 0x99u);
}

// Resources and the property setter: one request each, laid out as the
// plug-in reads it, and the reply's value handed back.
TEST_F(SlaveBroker, ResourceAndPropertySetterRequests)
{
    struct Reply {
        int32_t code;
        std::vector<unsigned char> payload;
    };
    // Builds the common 8-byte reply: its own size first, then the value.
    auto int32Reply = [](int32_t v) {
        std::vector<unsigned char> p(8);
        uint32_t size = 8;
        std::memcpy(p.data(), &size, 4);
        std::memcpy(p.data() + 4, &v, 4);
        return Reply{M2S_Int32, p};
    };
    std::vector<unsigned char> handle(16);
    uint32_t sixteen = 16;
    // Needs 40 bits, so a handle passed through a 32-bit field would come back changed.
    uint64_t h = 0xABCDEF0123ull;
    std::memcpy(handle.data(), &sixteen, 4);
    std::memcpy(handle.data() + 8, &h, 8);
    // One reply for one call below, in the same order; a call added or moved there needs its reply
    // added or moved here.
    std::vector<Reply> replies = {int32Reply(0x10007), {M2S_Handle, handle}, {M2S_Void, {}}, int32Reply(-9),
                                  int32Reply(-30)};
    std::vector<std::vector<unsigned char>> requests;
    std::vector<int32_t> codes;
    runPlugin([&] {
        RpcMasterBroker& m = master();
        for (size_t i = 0; i < replies.size(); ++i) {
            codes.push_back(m.message_code());
            requests.emplace_back(m.pad()->data(), m.pad()->data() + m.data_size());
            const Reply& r = replies[i];
            if (i + 1 == replies.size())
                answerAndLeave(r.code, r.payload.data(), uint32_t(r.payload.size()));
            else
                m.send_message(r.code, r.payload.data(), uint32_t(r.payload.size()));
        }
    });
    const ResType type = 0x50695344; // 'PiSD'
    EXPECT_EQ(glueCountPIResources(type), 7) << "the low 16 bits of the count";
    EXPECT_EQ(reinterpret_cast<uintptr_t>(glueGetPIResource(type, -2)), h);
    glueDeletePIResource(type, 3);
    EXPECT_EQ(glueAddPIResource(type, reinterpret_cast<Handle>(0x4455)), -9);
    // The simple value needs 33 bits while its field in the request has 32, so the leading 1 is
    // dropped.
    EXPECT_EQ(glueSetProperty(0x3842494D, 0x7469746C, 5, intptr_t(0x1'8000'0002), reinterpret_cast<Handle>(0x66)),
              -30);
    plugin.join();

    EXPECT_EQ(codes, (std::vector<int32_t>{S2M_CountPIResources, S2M_GetPIResource, S2M_DeletePIResource,
                                           S2M_AddPIResource, S2M_SetProperty}));
    auto u32 = [&](size_t i, size_t at) {
        uint32_t v;
        std::memcpy(&v, requests[i].data() + at, 4);
        return v;
    };
    auto u64 = [&](size_t i, size_t at) {
        uint64_t v;
        std::memcpy(&v, requests[i].data() + at, 8);
        return v;
    };
    std::vector<size_t> sizes;
    for (auto& r : requests)
        sizes.push_back(r.size());
    // Padding counts: the add request's last field ends at 20, but its 64-bit handle rounds the
    // size up to 24.
    EXPECT_EQ(sizes, (std::vector<size_t>{8, 12, 12, 24, 40}));
    EXPECT_EQ(u32(0, 4), type);
    EXPECT_EQ(u32(1, 4), type);
    // The cast keeps the 16 bits of the id and drops the two bytes read beyond it.
    EXPECT_EQ(int16_t(u32(1, 8)), -2);
    EXPECT_EQ(int16_t(u32(2, 8)), 3);
    EXPECT_EQ(u64(3, 8), 0x4455u);
    EXPECT_EQ(u32(3, 16), type);
    EXPECT_EQ(u32(4, 8), 0x3842494Du);
    EXPECT_EQ(u32(4, 12), 0x7469746Cu);
    EXPECT_EQ(u32(4, 16), 5u);
    EXPECT_EQ(u32(4, 20), 0x80000002u) << "the low 32 bits of the simple value";
    EXPECT_EQ(u64(4, 24), 0x66u);
}

// A plug-in of the other byte order: 16-bit samples are swapped, 32-bit
// samples reversed, bytes and masks left alone; the native mark changes nothing.
TEST_F(SlaveBroker, ForeignByteOrderFixesSamplesByMode)
{
    const std::vector<unsigned char> bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        int32_t mark;
        int16_t mode;
        int32_t elementSize;
        std::vector<unsigned char> expected;
    } cases[] = {
        {1234, 10, 0, bytes},
        {4321, 1, 0, bytes},
        {4321, 10, 0, {2, 1, 4, 3, 6, 5, 8, 7}},
        {4321, 13, 0, {2, 1, 4, 3, 6, 5, 8, 7}},
        {4321, 16, 0, {4, 3, 2, 1, 8, 7, 6, 5}},
        {4321, 17, 0, {4, 3, 2, 1, 8, 7, 6, 5}},
        {4321, 16, 1, bytes}, // a mask
    };
    for (const Case& c : cases) {
        // The byte-order mark sits at byte 12 of the shared pad. Writing it here poses as a
        // plug-in of that order, with no thread needed.
        std::memcpy(reinterpret_cast<unsigned char*>(master().pad()) + 12, &c.mark, 4);
        FilterRecordMsg m = document(c.mode);
        // fixBuffer takes the sample size from the current record's mode, so the record is set up
        // again before the call.
        Vorla::Glue::initFilterRecord(m);
        RectHolder h;
        // 1 stands for single bytes whatever the mode, as for a mask; 0 leaves the size to the
        // mode.
        h.elementSize = c.elementSize;
        h.buf = bytes;
        fixBuffer(h);
        EXPECT_EQ(h.buf, c.expected) << c.mark << " mode " << c.mode;
    }
    RectHolder h;
    h.buf = bytes;
    // The mark 4321 of the last case is still in the pad, so the samples count as foreign; mode 0
    // gives them no size, and the call throws instead of guessing one.
    Vorla::Glue::initFilterRecord(document(0));
    try {
        fixBuffer(h);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "fixBuffer() : unexpected bytesPerChannel");
    }
}

// The colour picker waits for the user as long as it takes; every other
// colour request keeps the time limit.
TEST_F(SlaveBroker, ColourPickerWaitsPastTheTimeLimit)
{
    // The answers come after 2.5 seconds, well past this limit, so the same delay shows both the
    // wait without a limit and the timeout.
    RpcSlaveBroker::setTimeLimitSeconds(1);
    runPlugin([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        unsigned char colour[296] = {};
        uint32_t size = 296;
        std::memcpy(colour, &size, 4);
        answerAndLeave(M2S_ColorServicesReply, colour, 296);
    });
    ColorServicesInfo info{};
    info.infoSize = sizeof info;
    info.selector = 0;
    EXPECT_EQ(glueColorServices(&info), 0);
    plugin.join();
    EXPECT_NE(channelLog().find("... ignoring timeout ..."), std::string::npos);

    // A new channel for the second half. The one-second limit set above has to outlast it, since
    // the next call is expected to time out.
    TearDown();
    SetUp();
    runPlugin([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        answerAndLeave(M2S_ColorServicesReply, nullptr, 0);
    });
    info.selector = 1;
    EXPECT_THROW(glueColorServices(&info), std::runtime_error) << "RpcSlaveBroker: Timeout";
    // The late answer still writes to the pad and opens the semaphore, so the thread has to end
    // before the channel is closed.
    plugin.join();
}

TEST_F(SlaveBroker, UIHooksSlotEightAsksForThePluginName)
{
    std::vector<unsigned char> request;
    int32_t code = 0;
    runPlugin([&] {
        RpcMasterBroker& m = master();
        int32_t ok[2] = {8, 0};
        // The script starts with the acquisition in the pad; this reply returns when the name
        // request has replaced it.
        m.send_message(M2S_AcquireOrReleaseSuiteReply, ok, 8);
        code = m.message_code();
        request.assign(m.pad()->data(), m.pad()->data() + m.data_size());
        unsigned char reply[24] = {24};
        uint64_t name = 0x5151;
        int32_t result = -3;
        std::memcpy(reply + 8, &name, 8);
        std::memcpy(reply + 16, &result, 4);
        answerAndLeave(M2S_UIHooksSuite_GetPluginNameReply, reply, 24);
    });
    const void* suite = nullptr;
    ASSERT_EQ(glueSPAcquireSuite("Photoshop UIHooks Suite for Plug-ins", 1, &suite), 0);
    auto* hooks = static_cast<const PSUIHooksSuite1*>(suite);
    // The numbered slots are null, while GetPluginName is a member of its own outside the array.
    for (PISuiteSlot slot : hooks->slots)
        EXPECT_EQ(slot, nullptr);
    ASZString name = reinterpret_cast<ASZString>(0x1);
    // The name is handed over even though the result is an error, -3; the starting value 1 would
    // show an output left untouched.
    EXPECT_EQ(hooks->GetPluginName(reinterpret_cast<SPPluginRef>(0xAB), &name), -3);
    plugin.join();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(name), 0x5151u);
    EXPECT_EQ(code, S2M_UIHooksSuite_GetPluginName);
    ASSERT_EQ(request.size(), 16u);
    uint64_t plugin;
    std::memcpy(&plugin, request.data() + 8, 8);
    EXPECT_EQ(plugin, 0xABu);
}

TEST_F(SlaveBroker, StreamSizeEdges)
{
    unsigned char byte = 0;
    // Zero bytes fail to be received but count as sent. No script is running, so a message in
    // either case would stay unanswered.
    EXPECT_FALSE(RpcSlaveBroker::receive_data_block(&byte, 0));
    int32_t before = RpcSlaveBroker::message_code();
    EXPECT_TRUE(RpcSlaveBroker::send_data_block(&byte, 0));
    EXPECT_EQ(RpcSlaveBroker::message_code(), before);
    try {
        // A single byte is enough behind the pointer, because the size is checked before any data
        // is read from it.
        RpcSlaveBroker::send_data_block(&byte, uint64_t(RpcMsgPad::MaxDataStreamSize) + 1);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "RpcSlaveBroker: data size > RpcMsgPad::MaxDataStreamSize");
    }
    EXPECT_THROW(RpcSlaveBroker::receive_data_block(&byte, uint64_t(RpcMsgPad::MaxDataStreamSize) + 1),
                 std::runtime_error);
}

TEST_F(SlaveBroker, StopInThePadRefusesEverySend)
{
    // With the stop in the pad a send throws instead of overwriting it; otherwise the child would
    // wait for an answer from a plug-in that has already finished.
    master().pad()->set_message_code(M2S_Stop);
    try {
        RpcSlaveBroker::send_message(S2M_Progress, nullptr, 0);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "send_message: M2S_Stop encountered");
    }
}

TEST_F(SlaveBroker, OverlongPayloadIsAnAssertionThatEndsAtOnce)
{
    std::vector<unsigned char> big(RpcMsgPad::MaxDataSize + 1);
    // A message that is too long aborts, unlike a stream that is too long, which throws and can be
    // caught.
    EXPECT_EXIT(RpcSlaveBroker::send_message(S2M_Progress, big.data(), uint32_t(big.size())),
                ::testing::KilledBySignal(SIGABRT), "");
    // The line has to be in the file before the abort, because it is read here after the forked
    // process has ended.
    EXPECT_NE(channelLog().find("ASSERTION FAILED: RpcSlaveBroker.cpp:"), std::string::npos);
    EXPECT_NE(channelLog().find("send_message: buff_len <= RpcMsgPad::MaxDataSize"), std::string::npos);
}

TEST_F(SlaveBroker, SecondInitKeepsTheFirstChannel)
{
    RpcMsgPad* first = RpcSlaveBroker::pad();
    // The path cannot be opened, so success shows that the open channel is kept and the argument
    // is not used.
    EXPECT_TRUE(RpcSlaveBroker::initBroker("/nonexistent/other"));
    EXPECT_EQ(RpcSlaveBroker::pad(), first);
}

TEST(SlaveExceptionHandler, ReportsWakesThePluginAndEndsWith15)
{
    struct Case {
        void (*raise)();
        const char* text;
    } cases[] = {
        {[] { throw std::runtime_error("boom"); }, "std::exception std::runtime_error: boom\n"},
        {[] { throw "plain text"; }, "exception: plain text"},
        {[] { throw 7; }, "Unknown Exception raised"},
    };
    setLogPaths(root() + "/thunk.log", root() + "/app.log");
    RpcMasterBroker::instance().initBroker(false);
    // Opened here to see from outside whether the forked process posted to the plug-in's
    // semaphore.
    sem_t* masterSem = sem_open(masterSemaphoreName(sharedFilePath()).c_str(), 0);
    ASSERT_NE(masterSem, SEM_FAILED);
    for (auto& c : cases) {
        EXPECT_EXIT(
            {
                RpcSlaveBroker::initBroker(sharedFilePath().c_str());
                try {
                    c.raise();
                } catch (...) {
                    // The handler takes no argument, so it depends on the exception being the
                    // current one and has to be called inside a catch.
                    slave_exception_handler();
                }
            },
            ::testing::ExitedWithCode(15), "");
        EXPECT_NE(channelLog().find(c.text), std::string::npos) << c.text;
        // Taking the post off also brings the semaphore back to zero, so the next case cannot pass
        // on an earlier wake-up.
        EXPECT_EQ(sem_trywait(masterSem), 0) << "the plug-in was woken";
    }
    sem_close(masterSem);
    // The child's end was opened in the forked processes alone, so only the plug-in's end is
    // closed here.
    RpcMasterBroker::instance().doneBroker();
}

TEST(SlaveProcess, AliveTellsLivingDeadAndZombies)
{
    EXPECT_TRUE(isProcessAlive(getpid()));
    EXPECT_TRUE(isProcessAlive(1)); // another user's process (EPERM) counts
    // kill() with pid 0 addresses the caller's own process group and would succeed, so 0 needs a
    // refusal of its own.
    EXPECT_FALSE(isProcessAlive(0));
    pid_t p = fork();
    // _exit skips the exit handlers and buffered output that the forked copy shares with the test
    // program.
    if (p == 0)
        _exit(0);
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, p, &info, WEXITED | WNOWAIT), 0); // ended, not reaped
    // A zombie still accepts signal 0, so a check by kill() alone would call it alive.
    EXPECT_FALSE(isProcessAlive(p)); // a zombie
    waitpid(p, nullptr, 0);
    EXPECT_FALSE(isProcessAlive(p));
}

TEST(SlaveText, FourCharCodes)
{
    EXPECT_EQ(fourCharCodeString(0x3842494D), "'8BIM'");
    // The bytes of 1 are not printable characters, so the code is shown as a hex number without
    // leading zeros.
    EXPECT_EQ(fourCharCodeString(0x00000001), "0x1");
    EXPECT_EQ(byteSwap32(0x11223344), 0x44332211u);
}

} // namespace
