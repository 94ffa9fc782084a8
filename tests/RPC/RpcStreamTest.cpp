/*
 * Checks how a buffer travels through the message pad as numbered blocks, where the receiver asks
 * for each further block with ClearToSend. One test moves data both ways between this process and
 * a child, over a pad file and semaphores, with a recording wrapper around the port. The others
 * use a pad in memory and a scripted function as the peer, which makes it possible to feed in bad
 * blocks and wrong answers. In both setups send_message returns with the peer's answer lying in
 * the pad, so code, size and block number are read from there after the call. A failed check shows
 * up as a silent_exception plus a line in the channel log.
 */
#include "ChannelTestSupport.h"
#include "RPC/RpcErrors.h"
#include "RPC/RpcLog.h"
#include "platform/Alert.h"
#include "support/ChildProcess.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

using namespace channeltest;

namespace {

// Gives the byte expected at position i; with seed 1 the first bytes are 1, 8, 15. Both sides must
// use the same formula. A new seed shifts every byte, so data left over from the transfer before
// can't pass as the new data.
unsigned char pattern(uint64_t i, unsigned seed) { return static_cast<unsigned char>((i * 7 + seed) & 0xFF); }

// Records what goes out and the size of every block that comes in.
class RecordingPort : public RpcStreamPort {
public:
    // Keeps only a reference, so the inner port must outlive this one.
    explicit RecordingPort(RpcStreamPort& inner) : inner_(inner) {}
    RpcMsgPad* streamPad() override { return inner_.streamPad(); }
    bool send_message(int32_t code, const void* payload, uint32_t length) override
    {
        sentCodes.push_back(code);
        bool ok = inner_.send_message(code, payload, length);
        // By now the pad holds the peer's answer instead of the message sent, so these two reads
        // must come after the inner call.
        answerCodes.push_back(streamPad()->get_message_code());
        answerSizes.push_back(streamPad()->get_data_size());
        return ok;
    }
    std::vector<int32_t> sentCodes, answerCodes;
    std::vector<uint32_t> answerSizes;

private:
    RpcStreamPort& inner_;
};

int count(const std::vector<int32_t>& v, int32_t code) { return int(std::count(v.begin(), v.end(), code)); }

constexpr uint32_t MiB4 = 4194304;

} // namespace

// Each size is sent from child to plug-in and then back, on the same channel. 10 MiB, or
// 10,485,760 bytes, splits into two blocks of 4,194,304 and one of 2,097,152, while MiB4 + 1
// leaves a last block of a single byte.
TEST(RpcStreams, BlocksBetweenTwoProcesses)
{
    std::string dir = TestSupport::testRoot() + "/streams";
    mkdir(dir.c_str(), 0700);
    std::string path = dir + "/vorla-5" + std::to_string(getpid());
    TestPort port(RpcChannelEnd::Role::Master);
    port.end.createFile(path);
    port.end.pad()->init(getpid(), false);
    port.end.createSemaphores();
    // The child is told only the path, so the pad and semaphores are set up before it starts.
    TestSupport::ChildProcess child({RPC_TEST_PEER, "streams", path}, TestSupport::captured());

    struct Case {
        uint64_t size;
        std::vector<uint32_t> blocks;
    } cases[] = {
        {MiB4, {MiB4}},
        {MiB4 + 1, {MiB4, 1}},
        {10u << 20, {MiB4, MiB4, 2097152}},
        {1000, {1000}},
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        // Child to plug-in.
        uint64_t args[2] = {c.size, seed};
        // Message 5 asks the child for a stream of this size and seed. Its answer is already block
        // 0, which waits in the pad when the call returns.
        ASSERT_TRUE(port.send_message(5, args, sizeof args));
        RecordingPort rec(port);
        // The recorder sees only answers to messages sent through it, so the size of block 0 has
        // to be taken from the pad by hand. Three blocks then give one size here and two from the
        // recorder.
        std::vector<uint32_t> blocks = {port.end.pad()->get_data_size()};
        std::vector<unsigned char> data(c.size);
        ASSERT_TRUE(rpcReceiveStream(rec, MasterStreamRules, data.data(), data.size())) << c.size;
        for (uint32_t s : rec.answerSizes)
            blocks.push_back(s);
        EXPECT_EQ(blocks, c.blocks) << c.size;
        EXPECT_EQ(count(rec.sentCodes, M2S_ClearToSend), int(c.blocks.size()) - 1) << "the last block is not answered";
        // Nothing was sent after the last block, so its code is still in the pad.
        EXPECT_EQ(port.end.pad()->get_message_code(), S2M_DataStream);
        bool same = true;
        for (uint64_t i = 0; i < data.size() && same; ++i)
            same = data[i] == pattern(i, seed);
        EXPECT_TRUE(same) << c.size;

        // Plug-in to child.
        ++seed;
        uint64_t args2[2] = {c.size, seed};
        // Message 7 announces a stream to the child, which must answer 263 before the first block
        // goes out.
        ASSERT_TRUE(port.send_message(7, args2, sizeof args2));
        ASSERT_EQ(port.end.pad()->get_message_code(), 263);
        for (uint64_t i = 0; i < data.size(); ++i)
            data[i] = pattern(i, seed);
        RecordingPort rec2(port);
        ASSERT_TRUE(rpcSendStream(rec2, MasterStreamRules, data.data(), data.size()));
        // Each block but the last is answered with ClearToSend, so 10 MiB gives two and 1,000
        // bytes give none. The answer to the last block is message 264, which carries the child's
        // own verdict and count.
        EXPECT_EQ(count(rec2.answerCodes, S2M_ClearToSend), int(c.blocks.size()) - 1);
        ASSERT_EQ(port.end.pad()->get_message_code(), 264) << "the child's next message answers the last block";
        uint32_t result[2];
        std::memcpy(result, port.end.pad()->data(), sizeof result);
        EXPECT_EQ(result[0], 1u) << "child received the bytes intact";
        EXPECT_EQ(result[1], c.blocks.size() - 1) << "child's ClearToSend count";
        ++seed;
    }
    // Stop is stored and the child woken without send_message, because the child exits here
    // instead of answering.
    port.end.store(M2S_Stop, nullptr, 0);
    port.end.wakePeer();
    const int status = child.wait();
    EXPECT_EQ(status, 0) << child.err();
    port.end.closeSemaphores();
    port.end.removeSemaphoreNames();
}

// ---------------------------------------------------------------- scripted peer

namespace {

// A pad in memory and a peer played by a function that writes its answer.
class ScriptedPort : public RpcStreamPort {
public:
    // The byte vector stands in for the shared mapping. Creating a port also redirects the log of
    // the whole process to scripted.log, without emptying it, so ports made in turn add to one
    // file.
    ScriptedPort() : bytes_(RpcMsgPad::MappedSize)
    {
        pad()->init(1, false);
        std::string log = TestSupport::testRoot() + "/scripted.log";
        setLogPaths(log, "");
        logPath = log;
    }
    RpcMsgPad* pad() { return reinterpret_cast<RpcMsgPad*>(bytes_.data()); }
    RpcMsgPad* streamPad() override { return pad(); }
    bool send_message(int32_t code, const void* payload, uint32_t length) override
    {
        // The payload is copied before the peer runs, since the peer may overwrite the pad it lies
        // in. Only code and size are put in the pad here; neither the payload nor a block number
        // is.
        sent.emplace_back(static_cast<const unsigned char*>(payload), static_cast<const unsigned char*>(payload) + length);
        sentCodes.push_back(code);
        pad()->set_message_code(code);
        pad()->set_data_size(length);
        // Without a peer the pad keeps the code just sent, which is enough for a stream of one
        // block.
        if (peer)
            peer(*this);
        return true;
    }
    // Puts a block in the pad as if the peer had sent it. The header values are taken as given, so
    // a test can pass a wrong code, number or size; the size must still fit the pad, because that
    // many bytes are filled.
    void block(int32_t code, uint32_t size, uint32_t number, unsigned char fill = 0)
    {
        std::memset(pad()->data(), fill, size);
        pad()->set_message_code(code);
        pad()->set_data_size(size);
        pad()->set_msg_block(number);
    }
    std::function<void(ScriptedPort&)> peer;
    std::vector<std::vector<unsigned char>> sent;
    std::vector<int32_t> sentCodes;
    std::string logPath;

private:
    std::vector<unsigned char> bytes_;
};

// Runs `f`, expects a silent_exception, and returns the channel log.
std::string expectCheckFailure(ScriptedPort& port, const std::function<void()>& f)
{
    // A missing exception marks the test as failed but doesn't stop it, so the log is still
    // returned for the caller's checks.
    EXPECT_THROW(f(), Vorla::Thunk::silent_exception);
    return TestSupport::slurp(port.logPath);
}

} // namespace

// Here `first` is in the pad before the receive starts and `next` plays the answer to the first
// ClearToSend. The transfer is one full block plus 100 bytes, so a good second block would be
// number 1 with 100 bytes. The second block numbered 0 is also too large, yet the number is what
// gets reported, which fixes the order of those two checks.
TEST(RpcStreamChecks, ReceiverRefusesBadBlocks)
{
    std::vector<unsigned char> dst(3 * MiB4);
    struct Case {
        const char* name;
        std::function<void(ScriptedPort&)> first, next;
        const char* condition;
    } cases[] = {
        {"not a data stream", [](ScriptedPort& p) { p.block(261, 16, 0); }, nullptr,
         "message_code() == S2M_DataStream"},
        {"empty block", [](ScriptedPort& p) { p.block(S2M_DataStream, 0, 0); }, nullptr, "block_size > 0"},
        {"first block numbered 1", [](ScriptedPort& p) { p.block(S2M_DataStream, MiB4, 1); }, nullptr,
         "pad()->get_msg_block() == block_number"},
        {"second block with a wrong number", [](ScriptedPort& p) { p.block(S2M_DataStream, MiB4, 0); },
         [](ScriptedPort& p) { p.block(S2M_DataStream, MiB4, 0); }, "pad()->get_msg_block() == block_number"},
        {"larger than the rest", [](ScriptedPort& p) { p.block(S2M_DataStream, MiB4, 0); },
         [](ScriptedPort& p) { p.block(S2M_DataStream, MiB4, 1); }, "block_size <= size"},
    };
    for (const Case& c : cases) {
        ScriptedPort port;
        // Clears the lines of the case before, which could otherwise satisfy this one's searches.
        std::remove(port.logPath.c_str());
        c.first(port);
        port.peer = c.next;
        std::vector<Vorla::Platform::Alert> alerts;
        Vorla::Platform::setAlertCaptureHook([&](const Vorla::Platform::Alert& a) { alerts.push_back(a); });
        testing::internal::CaptureStderr();
        std::string log = expectCheckFailure(port, [&] {
            rpcReceiveStream(port, MasterStreamRules, dst.data(), MiB4 + 100);
        });
        testing::internal::GetCapturedStderr();
        Vorla::Platform::setAlertCaptureHook({});
        EXPECT_NE(log.find(std::string("[S]: ASSERTION FAILED: RPC/RpcMasterBroker:")), std::string::npos) << c.name;
        EXPECT_NE(log.find(std::string(", receive_data_block: ") + c.condition + "\n"), std::string::npos)
            << c.name << "\n" << log;
        // After block 0 only 100 of the 4,194,404 bytes are left, but block 1 claims 4,194,304. Of
        // these cases it is the one that also raises an alert with the sizes.
        if (std::string(c.condition) == "block_size <= size") {
            EXPECT_NE(log.find("receive_data_block: expected 100 bytes of 4194404, block_size 4194304\n"),
                      std::string::npos) << log;
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_NE(alerts[0].text.find("receive_data_block: expected 100 bytes"), std::string::npos);
            EXPECT_LT(log.find("receive_data_block: expected"), log.find("ASSERTION FAILED"))
                << "the report comes before the failed check";
        } else {
            EXPECT_TRUE(alerts.empty()) << c.name;
        }
    }
}

// Ten bytes beyond a full block force a second pass. Block 0 needs no permission, so the wrong
// answer is noticed only when block 1 is due.
TEST(RpcStreamChecks, SenderRequiresClearToSend)
{
    ScriptedPort port;
    std::vector<unsigned char> src(MiB4 + 10, 1);
    port.peer = [](ScriptedPort& p) { p.block(261, 0, 0); }; // answers, but not ClearToSend
    std::string log = expectCheckFailure(port, [&] { rpcSendStream(port, MasterStreamRules, src.data(), src.size()); });
    EXPECT_NE(log.find(", send_data_block: first_pass || message_code() == S2M_ClearToSend\n"), std::string::npos)
        << log;
    EXPECT_EQ(port.sentCodes, std::vector<int32_t>{M2S_DataStream}) << "only block 0 went out";
}

TEST(RpcStreamChecks, SizesAndEmptyBuffers)
{
    ScriptedPort port;
    unsigned char byte = 0;
    EXPECT_TRUE(rpcSendStream(port, MasterStreamRules, &byte, 0)) << "an empty buffer sends nothing";
    EXPECT_TRUE(port.sentCodes.empty());
    // Zero size is treated differently in the two directions: sending succeeds with nothing to do,
    // while receiving reports false.
    EXPECT_FALSE(rpcReceiveStream(port, MasterStreamRules, &byte, 0));
    EXPECT_FALSE(rpcSendStream(port, MasterStreamRules, nullptr, 10));
    EXPECT_FALSE(rpcReceiveStream(port, MasterStreamRules, nullptr, 10));
    for (auto* rules : {&MasterStreamRules, &SlaveStreamRules}) {
        try {
            // The sum is made in 64 bits so that it can't wrap. The buffer is a single byte, so
            // the size has to be refused before any data is touched.
            rpcSendStream(port, *rules, &byte, uint64_t(RpcMsgPad::MaxDataStreamSize) + 1);
            ADD_FAILURE();
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), rules->sizeError);
        }
        EXPECT_THROW(rpcReceiveStream(port, *rules, &byte, uint64_t(RpcMsgPad::MaxDataStreamSize) + 1),
                     std::runtime_error);
    }
    EXPECT_STREQ(MasterStreamRules.sizeError, "RpcMasterBroker: data size > RpcMsgPad::MaxDataStreamSize");
    EXPECT_TRUE(port.sentCodes.empty()) << "refused before any block";
}

TEST(RpcStreamChecks, FilledStreamsWriteEachBlockInPlace)
{
    // 10 bytes in blocks of 4: the fill writes each block straight into the
    // pad, told its offset in the stream; the last block is shorter.
    ScriptedPort port;
    // The pad data is left alone, and every block gets ClearToSend, including the last, whose
    // answer the sender doesn't check.
    port.peer = [](ScriptedPort& p) { p.pad()->set_message_code(S2M_ClearToSend); };
    std::vector<std::pair<uint64_t, uint32_t>> asked;
    const RpcStreamFill fill = [&](unsigned char* out, uint64_t offset, uint32_t length) {
        EXPECT_EQ(out, port.pad()->data());
        asked.emplace_back(offset, length);
        for (uint32_t i = 0; i < length; ++i)
            out[i] = static_cast<unsigned char>(offset + i);
    };
    ASSERT_TRUE(rpcSendStreamFilled(port, MasterStreamRules, 10, 4, fill));
    EXPECT_EQ(asked, (std::vector<std::pair<uint64_t, uint32_t>>{{0, 4}, {4, 4}, {8, 2}}));
    ASSERT_EQ(port.sent.size(), 3u);
    EXPECT_EQ(port.sent[2], (std::vector<unsigned char>{8, 9}));
    EXPECT_EQ(port.sent[1], (std::vector<unsigned char>{4, 5, 6, 7}));
    // The scripted port doesn't set a number when sending, so this 2 was written by the stream
    // code, which counts blocks from 0.
    EXPECT_EQ(port.pad()->get_msg_block(), 2u);

    // Block sizes out of range are refused before anything is sent.
    ScriptedPort idle;
    for (uint32_t block : {0u, RpcMsgPad::MaxDataSize + 1})
        EXPECT_THROW(rpcSendStreamFilled(idle, MasterStreamRules, 10, block, fill), std::invalid_argument);
    EXPECT_TRUE(idle.sentCodes.empty());
}

// The three numbers passed are the bytes per row, the row count and the distance between row
// starts. When the first and last are equal there are no gaps, and all 18 bytes go out.
TEST(RpcStreamChecks, RowForms)
{
    // Send: 3 rows of 4 bytes, 6 apart; only the row bytes travel.
    {
        ScriptedPort port;
        const unsigned char src[18] = {1, 2, 3, 4, 99, 99, 5, 6, 7, 8, 99, 99, 9, 10, 11, 12, 99, 99};
        ASSERT_TRUE(rpcSendStreamRows(port, MasterStreamRules, src, 4, 3, 6));
        ASSERT_EQ(port.sent.size(), 1u);
        EXPECT_EQ(port.sent[0], (std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
        ASSERT_TRUE(rpcSendStreamRows(port, MasterStreamRules, src, 6, 3, 6)) << "contiguous rows";
        EXPECT_EQ(port.sent[1], std::vector<unsigned char>(src, src + 18));
    }
    // Receive: the gaps between rows stay as they were.
    {
        ScriptedPort port;
        port.block(S2M_DataStream, 6, 0);
        const unsigned char in[6] = {1, 2, 3, 4, 5, 6};
        std::memcpy(port.pad()->data(), in, 6);
        unsigned char dst[8];
        std::memset(dst, 0xEE, sizeof dst);
        ASSERT_TRUE(rpcReceiveStreamRows(port, MasterStreamRules, dst, 3, 2, 4));
        // Six bytes fill two rows of three, and the 0xEE at offsets 3 and 7 shows that the gaps
        // weren't written.
        EXPECT_EQ(std::vector<unsigned char>(dst, dst + 8), (std::vector<unsigned char>{1, 2, 3, 0xEE, 4, 5, 6, 0xEE}));
    }
    // Checks.
    ScriptedPort port;
    unsigned char b[4];
    // 65,536 rows of 65,536 bytes make 2^32, one more than 32 bits can hold. The buffer has only
    // four bytes, so the check must fail before rows are copied.
    expectCheckFailure(port, [&] { rpcSendStreamRows(port, MasterStreamRules, b, 65536, 65536, 65536); });
    // Rows of 4 bytes set 3 apart would overlap, so the call is refused.
    std::string log =
        expectCheckFailure(port, [&] { rpcReceiveStreamRows(port, MasterStreamRules, b, 4, 1, 3); });
    EXPECT_NE(log.find(", receive_data_block: rowbytes >= rowsize\n"), std::string::npos) << log;
}
