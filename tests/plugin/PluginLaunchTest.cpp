/*
 * Drives the broker, the child launcher and their shared channel directly, with the scripted fake
 * program as the other end. A run goes through startRun, which sets up the channel and starts the
 * child, then connectToChild for the handshake, then send_message, which returns once an answer is
 * there or the child has ended. endRun takes it all down. The broker and the child's process id
 * are shared by the whole process, so one run must end before the next begins. The child is
 * steered by environment variables, which have to be set before startRun.
 */
#include "PluginTestSupport.h"
#include "RPC/RpcBrokenSystem.h"
#include "RPC/RpcCodes.h"
#include "RPC/RpcErrors.h"
#include "platform/Alert.h"

#include <boost/interprocess/exceptions.hpp>
#include <chrono>
#include <fstream>

using namespace plugintest;
using namespace Vorla::Thunk;

namespace {

RpcMasterBroker& broker() { return RpcMasterBroker::instance(); }

// Returns what follows "key=" up to the end of the line, so "arg1=/x" gives "/x", or an empty
// string if the key is absent. The first match anywhere in the text counts. On a last line without
// a newline the count becomes huge and substr stops at the end of the text.
std::string lineOf(const std::string& text, const std::string& key)
{
    size_t at = text.find(key + "=");
    if (at == std::string::npos)
        return "";
    at += key.size() + 1;
    return text.substr(at, text.find('\n', at) - at);
}

} // namespace

TEST(PluginLaunch, ChildPathArgumentsAndDescriptors)
{
    setenv("VORLA_RPC_LOG", "1", 1);
    // No log may have been chosen yet, or the paths checked after startRun would not show that the
    // start chose them.
    ASSERT_TRUE(thunkLogPath().empty());
    std::string report = testRoot() + "/report.txt";
    setenv("FAKE_CHILD_REPORT", report.c_str(), 1);
    int leaked = open("/dev/null", O_RDONLY); // not close-on-exec: must still not reach the child
    // Above the three standard streams, so if the child inherited it, the list of descriptors in
    // the report would be longer.
    ASSERT_GE(leaked, 3);

    EXPECT_EQ(childName(), fakeChildPath());
    testing::internal::CaptureStderr();
    startRun();
    testing::internal::GetCapturedStderr();
    std::string logs = std::string(std::getenv("XDG_DATA_HOME")) + "/VORLA/Logs";
    EXPECT_EQ(thunkLogPath(), logs + "/VorlaRPC_1.log") << "a pair is chosen before the start";
    EXPECT_EQ(appLogPath(), logs + "/Vorla_1.log");
    // The report is read only after the handshake, because before it the child may not have run at
    // all.
    ASSERT_TRUE(broker().connectToChild());

    std::string text = slurp(report);
    EXPECT_EQ(lineOf(text, "arg0"), fakeChildPath());
    // The order of the arguments is part of the contract with the child: shared file, channel log,
    // application log. These are the 3 parameters the trace counts, without the program's own
    // name.
    EXPECT_EQ(lineOf(text, "arg1"), sharedFilePath());
    EXPECT_EQ(lineOf(text, "arg2"), thunkLogPath());
    EXPECT_EQ(lineOf(text, "arg3"), appLogPath());
    EXPECT_EQ(lineOf(text, "fds"), "0 1 2 ");
    close(leaked);

    std::string log = channelLog();
    EXPECT_TRUE(contains(log, "[S]: startProcess:" + fakeChildPath() + " with: 3 parameters (NSTask : OK)\n"));
    EXPECT_TRUE(contains(log, "[S]: RpcMasterBroker::connectToChild() ... OK\n"));
    endRun();
    expectNothingLeft();
}

TEST(PluginLaunch, HandshakeTable)
{
    traceOn();
    // The rows differ in what is wrong with the child's first answer: its code, its length, the
    // process id it gives, or that it never comes because the child has ended.
    struct Case {
        const char* handshake;
        bool ok;
        const char* trace;
    } cases[] = {
        {"ok", true, "connectToChild() ... OK\n"},
        {"code=259", false, "*** Received message code: 259 wanted: 257 \n"},
        {"len=16", false, "connectToChild() ... failed\n"},
        {"pid=1", false, "connectToChild() ... failed\n"},
        {"exit=3", false, "RpcMasterBroker: child is not running anymore\n"},
    };
    for (const Case& c : cases) {
        setenv("FAKE_CHILD_HANDSHAKE", c.handshake, 1);
        // Each case starts with an empty log, so a line left by an earlier case cannot satisfy the
        // checks.
        std::remove(thunkLogPath().c_str());
        startRun();
        EXPECT_EQ(broker().connectToChild(), c.ok) << c.handshake;
        std::string log = channelLog();
        EXPECT_TRUE(contains(log, c.trace)) << c.handshake << "\n" << log;
        EXPECT_TRUE(contains(log, "RpcMasterBroker::send_message( 3 [")) << "M2S_Init with its record";
        // The record sent with the first message is 8 bytes long.
        EXPECT_TRUE(contains(log, " size:8] )\n"));
        endRun();
        expectNothingLeft();
    }
}

TEST(PluginLaunch, WaitsForASlowChildAndNoticesADeadOne)
{
    traceOn();
    // A child that answers after 3 seconds is waited for.
    setenv("FAKE_CHILD_STEPS", "delay=3000,echo", 1);
    startRun();
    ASSERT_TRUE(broker().connectToChild());
    uint32_t word = 77;
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(broker().send_message(5, &word, 4));
    // The child sleeps for 3000 ms; 100 ms are allowed for differences in timing.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(2900));
    EXPECT_EQ(broker().message_code(), 261);
    endRun();

    // A child that ends while the plug-in waits: false within a slice, reaped.
    for (const char* death : {"exit=5", "kill", "segv"}) {
        // The temporary string lives until the end of this statement, and setenv keeps a copy of
        // it.
        setenv("FAKE_CHILD_STEPS", (std::string("delay=200,") + death).c_str(), 1);
        std::remove(thunkLogPath().c_str());
        startRun();
        ASSERT_TRUE(broker().connectToChild());
        EXPECT_FALSE(broker().send_message(5, &word, 4)) << death;
        EXPECT_TRUE(contains(channelLog(), "RpcMasterBroker: child is not running anymore\n")) << death;
        EXPECT_TRUE(noChildLeft()) << death << ": reaped";
        endRun();
        // Once a child is reaped, the system may give its process id to an unrelated process, and
        // a late signal would hit that one.
        EXPECT_FALSE(contains(channelLog(), "### doneChild: kill child process")) << "a reaped pid is never signalled";
        expectNothingLeft();
    }
}

TEST(PluginLaunch, AnswersOutsideTheChildRange)
{
    traceOn();
    // 5 is a code for messages to the child, so as an answer it lies in the wrong range.
    setenv("FAKE_CHILD_STEPS", "code=5", 1);
    startRun();
    ASSERT_TRUE(broker().connectToChild());
    try {
        broker().send_message(6, nullptr, 0);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "RpcMasterBroker: Synchronization error");
    }
    // The code and length are traced before the answer is refused, so the log still tells what
    // arrived.
    EXPECT_TRUE(contains(channelLog(), "[S]: slave msg 5 [0]\n")) << channelLog();
    endRun();
    expectNothingLeft();

    // A send outside the plug-in's range fails its check before anything is stored.
    startRun();
    ASSERT_TRUE(broker().connectToChild());
    // Both bounds of the range are exclusive, and S2M_Return belongs to the other direction.
    EXPECT_THROW(broker().send_message(S2M_Return, nullptr, 0), Vorla::Thunk::silent_exception);
    EXPECT_TRUE(contains(channelLog(), "ASSERTION FAILED: RPC/RpcMasterBroker:"));
    EXPECT_TRUE(contains(channelLog(), ", send_message: M2S_First < id && id < M2S_Last\n"));
    endRun();
}

TEST(PluginLaunch, EmptySendCopiesNothing)
{
    setenv("FAKE_CHILD_STEPS", "echo,code=262", 1);
    startRun();
    ASSERT_TRUE(broker().connectToChild());
    uint32_t words[4] = {1, 2, 3, 4};
    ASSERT_TRUE(broker().send_message(5, words, sizeof words));
    EXPECT_EQ(broker().data_size(), 16u);
    // An empty message sets the size to 0 but leaves the bytes of the pad alone. A reader must
    // therefore go by data_size and not by what the pad still holds.
    ASSERT_TRUE(broker().send_message(5, nullptr, 0));
    EXPECT_EQ(broker().message_code(), 262);
    EXPECT_EQ(broker().data_size(), 0u);
    EXPECT_EQ(0, std::memcmp(broker().pad()->data(), words, sizeof words)) << "the earlier payload stays";
    endRun();
}

TEST(PluginLaunch, StreamsThroughTheBroker)
{
    traceOn();
    const uint32_t size = 10u << 20;
    // The first step answers message 7 with a stream, the second answers message 8 with code 263,
    // and the third takes the stream that comes back. 10 << 20 is 10485760 bytes, or 2 * 4194304 +
    // 2097152, so each direction needs three blocks.
    setenv("FAKE_CHILD_STEPS", ("send=" + std::to_string(size) + ",code=263,recv=" + std::to_string(size)).c_str(), 1);
    startRun();
    ASSERT_TRUE(broker().connectToChild());
    // Clears away the handshake, so the counts below see only the stream.
    std::remove(thunkLogPath().c_str());

    // Child to plug-in: 4 MiB, 4 MiB, 2 MiB, two ClearToSend, the last block not answered.
    ASSERT_TRUE(broker().send_message(7, nullptr, 0));
    std::vector<unsigned char> data(size);
    ASSERT_TRUE(broker().receive_data_block(data.data(), size));
    // The loop stops at the first wrong byte, so a broken stream gives one failure and not
    // millions.
    bool same = true;
    for (uint32_t i = 0; i < size && same; ++i)
        same = data[i] == childPattern(i);
    EXPECT_TRUE(same);
    std::string log = channelLog();
    EXPECT_TRUE(contains(log, "slave msg 271 [4194304]\n"));
    EXPECT_TRUE(contains(log, "slave msg 271 [2097152]\n"));
    size_t cts = 0;
    // Moving one character past each match keeps find from returning the same one again.
    for (size_t at = 0; (at = log.find("send_message( 17 )", at)) != std::string::npos; ++at)
        ++cts;
    EXPECT_EQ(cts, 2u);
    EXPECT_EQ(broker().message_code(), S2M_DataStream) << "the last block is not answered";

    // Plug-in to child.
    ASSERT_TRUE(broker().send_message(8, nullptr, 0)); // answered by 263
    ASSERT_EQ(broker().message_code(), 263);
    for (uint32_t i = 0; i < size; ++i)
        data[i] = childPattern(i);
    ASSERT_TRUE(broker().send_data_block(data.data(), size));
    ASSERT_EQ(broker().message_code(), 264);
    uint32_t result[2];
    std::memcpy(result, broker().pad()->data(), sizeof result);
    EXPECT_EQ(result[0], 1u);
    EXPECT_EQ(result[1], 2u) << "two S2M_ClearToSend";
    endRun();
    expectNothingLeft();
}

TEST(PluginLaunch, StreamFailures)
{
    traceOn();
    // The hook replaces the handling of alerts for the whole process, which is why it is taken out
    // again at the end.
    Vorla::Platform::setAlertCaptureHook([](const Vorla::Platform::Alert&) {});
    setenv("FAKE_CHILD_STEPS", "badblock,send=4194304", 1);
    startRun();
    ASSERT_TRUE(broker().connectToChild());
    std::vector<unsigned char> data(4194304);
    ASSERT_TRUE(broker().send_message(7, nullptr, 0));
    EXPECT_THROW(broker().receive_data_block(data.data(), 100), Vorla::Thunk::silent_exception);
    EXPECT_TRUE(contains(channelLog(), "receive_data_block: pad()->get_msg_block() == block_number\n"));

    // The failed transfer did not end the channel, so the same child can go on with its next step.
    ASSERT_TRUE(broker().send_message(7, nullptr, 0));
    testing::internal::CaptureStderr();
    // The block of 4194304 bytes is larger than the 100 asked for, and the check on the block size
    // has to stop it.
    EXPECT_THROW(broker().receive_data_block(data.data(), 100), Vorla::Thunk::silent_exception);
    testing::internal::GetCapturedStderr();
    std::string log = channelLog();
    EXPECT_TRUE(contains(log, "receive_data_block: expected 100 bytes of 100, block_size 4194304\n"));
    EXPECT_TRUE(contains(log, "receive_data_block: block_size <= size\n"));

    std::remove(thunkLogPath().c_str());
    try {
        // The buffer is far smaller than the size given here, so the refusal must come before a
        // byte is copied.
        broker().receive_data_block(data.data(), RpcMsgPad::MaxDataStreamSize + 1);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "RpcMasterBroker: data size > RpcMsgPad::MaxDataStreamSize");
    }
    EXPECT_THROW(broker().send_data_block(data.data(), RpcMsgPad::MaxDataStreamSize + 1), std::runtime_error);
    EXPECT_FALSE(contains(channelLog(), "send_message(")) << "nothing sent";
    endRun();
    Vorla::Platform::setAlertCaptureHook({});
}

TEST(PluginLaunch, StopAndErrorWithAndWithoutChannel)
{
    traceOn();
    // Without a channel the first two calls only leave a trace, while reading a message code
    // throws because no file is mapped.
    broker().disconnectFromChild();
    broker().notify_master_error();
    EXPECT_THROW(broker().message_code(), std::runtime_error);
    std::string log = channelLog();
    EXPECT_TRUE(contains(log, "disconnectFromChild()...finished\n"));
    EXPECT_TRUE(contains(log, "notify_master_error()\n"));
    EXPECT_TRUE(contains(log, "[S]: mfile_ == 0\n"));

    ASSERT_TRUE(broker().initBroker());
    ASSERT_TRUE(broker().initBroker()) << "ready: unchanged";
    RpcMsgPad* pad = broker().pad();
    // An arbitrary size that lets the test see whether the stop message touches the field.
    pad->set_data_size(12);
    broker().disconnectFromChild();
    EXPECT_EQ(pad->get_message_code(), M2S_Stop);
    EXPECT_EQ(pad->get_data_size(), 12u) << "left as it was";
    // Opened by name, as a second process would do it. try_wait succeeds only if the semaphore was
    // posted.
    RpcNamedSemaphore child(RpcNamedSemaphore::Mode::OpenExisting, slaveSemaphoreName(sharedFilePath()));
    EXPECT_TRUE(child.try_wait()) << "the child was woken";
    broker().notify_master_error();
    EXPECT_EQ(pad->get_master_error(), -1);
    broker().doneBroker();
    expectNothingLeft();
}

TEST(PluginLaunch, SpinModeFromTheTemporaryFolder)
{
    std::string tmp = testRoot() + "/sandbox-com.vorla.test.SpinMarker-data";
    mkdir(tmp.c_str(), 0700);
    // The folder's name is what makes isBrokenSystem answer true, and the assertion below stops
    // the test if it does not.
    setenv("TMPDIR", tmp.c_str(), 1);
    traceOn();
    ASSERT_TRUE(isBrokenSystem());
    removeLeftoverNames();
    // As if a dead host that had this process id had left its names behind.
    RpcNamedSemaphore(RpcNamedSemaphore::Mode::CreateExclusive, masterSemaphoreName(sharedFilePath()));
    RpcNamedSemaphore(RpcNamedSemaphore::Mode::CreateExclusive, slaveSemaphoreName(sharedFilePath()));
    ASSERT_EQ(ownSemaphores().size(), 2u);
    startRun();
    EXPECT_TRUE(broker().pad()->get_broken_system());
    EXPECT_TRUE(ownSemaphores().empty()) << "none made, and the leftovers removed";
    ASSERT_TRUE(broker().connectToChild());
    uint32_t word = 9;
    // The exchange must work here with no semaphore in existence.
    ASSERT_TRUE(broker().send_message(5, &word, 4));
    EXPECT_EQ(broker().message_code(), 261);
    std::string log = channelLog();
    EXPECT_TRUE(contains(log, "[S]: ::: Using atomic + spin-lock :::\n"));
    EXPECT_TRUE(contains(log, "(NSTask : Don't use)\n"));
    EXPECT_TRUE(contains(log, "broken_system_ = 1\n"));
    endRun();
    expectNothingLeft();
}

TEST(PluginLaunch, OneChildPerRunAndANewOneAfterItEnded)
{
    traceOn();
    // The child takes this step only when the first message arrives, so it is still running during
    // the second initChild.
    setenv("FAKE_CHILD_STEPS", "exit=0", 1);
    startRun();
    pid_t first = childPid();
    EXPECT_TRUE(initChild()) << "still running";
    EXPECT_EQ(childPid(), first) << "no second child";
    EXPECT_TRUE(contains(channelLog(), "initChild() - already runned\n"));
    ASSERT_TRUE(broker().connectToChild());
    uint32_t word = 1;
    EXPECT_FALSE(broker().send_message(5, &word, 4)) << "the child ended by itself";
    endRun();

    // The new child inherits the environment, so the exit step has to go before it is started.
    unsetenv("FAKE_CHILD_STEPS");
    startRun();
    EXPECT_NE(childPid(), first);
    EXPECT_TRUE(broker().connectToChild());
    endRun();
    expectNothingLeft();
}

TEST(PluginLaunch, DoneChildStopsAndReaps)
{
    traceOn();
    // The first child ends on an ordinary request to stop. The second ignores SIGTERM and must
    // still be gone when doneChild returns.
    for (const char* steps : {"", "ignoreterm"}) {
        setenv("FAKE_CHILD_STEPS", steps, 1);
        std::remove(thunkLogPath().c_str());
        startRun();
        ASSERT_TRUE(broker().connectToChild());
        if (*steps) {
            uint32_t word = 0; // lets the child take its step, then it waits
            ASSERT_TRUE(broker().send_message(5, &word, 4));
        }
        doneChild(); // no stop message: the child still waits
        EXPECT_TRUE(contains(channelLog(), "### doneChild: kill child process\n")) << steps;
        EXPECT_TRUE(noChildLeft()) << steps << ": stopped and reaped";
        EXPECT_EQ(childPid(), 0);
        // doneChild deals only with the process; the shared file and the semaphores are released
        // here.
        broker().doneBroker();
        expectNothingLeft();
    }
}

// ---------------------------------------------------------------- broken trees


TEST(PluginLaunch, MissingProgram)
{
    // Runs the test below in a process of its own, inside a copy of the tree where the program has
    // no file. That process must end with 0, so a failure in there shows up here.
    EXPECT_EQ(runInTree("missing", "Nothing", 0, "PluginLaunchInTree.DISABLED_MissingProgram"), 0)
        << slurp(testRoot() + "/missing.out");
}

// The DISABLED_ prefix keeps gtest from running this in the ordinary tree, where its expectations
// would not hold.
TEST(PluginLaunchInTree, DISABLED_MissingProgram)
{
    // Only the bundle's folder is resolved, because a path to a file that does not exist cannot
    // be.
    std::string expected = realPath(testRoot() + "/missing/Calmora.app") + "/Contents/MacOS/Nothing";
    EXPECT_EQ(childName(), expected);
    try {
        initChild();
        ADD_FAILURE() << "started";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Main module '" + expected + "' not found!");
    }
    EXPECT_EQ(childPid(), 0);
    EXPECT_TRUE(noChildLeft());
}
