// The plug-in module as the host sees it: through the host stand-in (a
// separate process) or loaded into the test process, always with the
// scripted fake program as its child.

#include "RPC/ChannelTestSupport.h"
#include "RPC/SelectorMsgs.h"
#include "platform/PIFilter.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>

#include <algorithm>
#include <dirent.h>
#include <dlfcn.h>
#include <functional>
#include <sys/stat.h>

using TestSupport::slurp;
using TestSupport::testRoot;

#include "PluginEntrySupport.h"

// ---------------------------------------------------------------- through the host stand-in

TEST(PluginEntry, ExportsOnlyTheEntries)
{
    // nm prints address, type and name for a dynamic symbol, and awk keeps the name. nm sorts by
    // name, so comparing the whole text is stable, and one more exported symbol is enough to fail
    // it.
    std::string syms = testRoot() + "/syms";
    ASSERT_EQ(std::system(("nm -D --defined-only '" REAL_MODULE "' | awk '{print $3}' > '" + syms + "'").c_str()), 0);
    EXPECT_EQ(slurp(syms), "CFM_ENTRY1\nENTRYPOINT\n");
    // ldd lists the whole dependency tree, so a Qt library pulled in by some other library fails
    // this too.
    ASSERT_EQ(std::system(("ldd '" REAL_MODULE "' > '" + syms + "'").c_str()), 0);
    EXPECT_FALSE(contains(slurp(syms), "Qt")) << slurp(syms);
}

TEST(PluginEntry, CleanRunCarriesTheRecord)
{
    setenv("VORLA_RPC_LOG", "1", 1);
    std::string dir = dumpFolder();
    // Each request takes one step. The second sret answers Prepare, which is why its pad=3 is
    // looked for in the snapshot that follows.
    setenv("FAKE_CHILD_STEPS", "sret,sret:pad=3,sret,sret", 1);
    HostRun r = runHost("--selectors parameters,run");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    for (const char* line : {"selector Parameters (1) -> 0", "selector Prepare (2) -> 0", "selector Start (3) -> 0",
                             "selector Finish (5) -> 0"})
        EXPECT_TRUE(contains(r.out, line)) << line << "\n" << r.out;
    EXPECT_FALSE(contains(r.out, "Continue")) << "the rectangles were cleared after Start";

    auto got = dumps(dir);
    ASSERT_EQ(got.size(), 4u);
    std::vector<int> codes;
    for (auto& g : got) {
        codes.push_back(g.first);
        EXPECT_EQ(g.second.size(), 600u);
    }
    // The codes are the requests in sending order: 6 for Parameters, 7 for Prepare, then 8 and 10,
    // both sent from within the host's Start call. The host's own Finish selector sends nothing,
    // so four selectors and four requests match in number but not one to one.
    EXPECT_EQ(codes, (std::vector<int>{6, 7, 8, 10})) << "Start then Finish, each with a snapshot";
    FilterRecordMsg p = asRecord(got[0].second);
    EXPECT_EQ(p.size, 600u);
    EXPECT_EQ(p.width, 160);
    EXPECT_EQ(p.height, 120);
    EXPECT_EQ(p.planes, 3);
    EXPECT_EQ(p.filterRect.bottom, 120);
    EXPECT_EQ(p.filterRect.right, 160);
    EXPECT_EQ(p.hostSig, 0x3842494Du);
    EXPECT_EQ(p.imageMode, kImageModeRGBColor);
    EXPECT_EQ(p.depth, 8);
    EXPECT_EQ(p.present[FilterRecordMsg::AdvanceState], 1);
    EXPECT_EQ(p.present[FilterRecordMsg::ChannelPortProcs], 1);
    EXPECT_EQ(p.present[FilterRecordMsg::HandleProcs], 1);
    EXPECT_EQ(p.descriptorParameters, 1);
    EXPECT_NE(p.plugInRef, 0u);
    EXPECT_EQ(p.wholeSizeH, 160);
    // The range is half open: offsets 312 to 567, which is 256 bytes.
    EXPECT_TRUE(std::all_of(got[0].second.begin() + 312, got[0].second.begin() + 568, [](char c) { return c == 0; }));
    // What Prepare's return wrote into the host's record shows in Start's snapshot.
    EXPECT_EQ(asRecord(got[2].second).inputPadding, 3);
    EXPECT_EQ(asRecord(got[3].second).inRect.bottom, 0) << "Finish sees the cleared rectangles";
    std::string log = channelLog();
    EXPECT_TRUE(contains(log, "[M]: Vorla::Glue::initFilterRecord():\n  descriptor parameters : 1\n"));
    EXPECT_TRUE(contains(log, "* channels, hostSig: 0x3842494D, 8BIM = 0x3842494D\n"));
}

TEST(PluginEntry, WithheldHostParts)
{
    std::string dir = dumpFolder();
    // The first answer goes to Parameters, and its rectangle is written into the host's record.
    // The second snapshot, taken for Prepare, reads it back and so shows what the host's fields
    // could hold.
    setenv("FAKE_CHILD_STEPS", "sret:inrect=70000/1/2/3,auto", 1);
    HostRun r = runHost("--selectors parameters,run --no-bigdoc --no-docinfo --no-descriptors --no-advancestate");
    auto got = dumps(dir);
    ASSERT_GE(got.size(), 2u) << r.out << r.err;
    FilterRecordMsg p = asRecord(got[0].second), q = asRecord(got[1].second);
    EXPECT_EQ(p.floatCoordH, 0);
    EXPECT_EQ(p.wholeSizeH, 160);
    EXPECT_EQ(p.wholeSizeV, 120);
    EXPECT_EQ(p.descriptorParameters, 0);
    EXPECT_TRUE(std::all_of(got[0].second.begin() + 296, got[0].second.begin() + 312, [](char c) { return c == 0; }));
    // 70000 does not fit in 16 bits: 70000 - 65536 = 4464 is what remains. With the big document
    // structure withheld, only the 16-bit rectangle can carry the value.
    EXPECT_EQ(q.inRect.top, int16_t(70000)) << "truncated to 16 bits on the way back";
}

TEST(PluginEntry, BigDocumentRectangles)
{
    std::string dir = dumpFolder();
    setenv("FAKE_CHILD_STEPS", "sret:inrect=70000/1/2/3,auto", 1);
    runHost("--selectors parameters,run");
    auto got = dumps(dir);
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(asRecord(got[1].second).inRect.top, 70000) << "kept in the 32-bit fields";
}

TEST(PluginEntry, AboutRoundTrip)
{
    setenv("VORLA_RPC_LOG", "1", 1);
    std::string dir = dumpFolder();
    // The two numbers are the data value and the result. The dump holds the request, sent before
    // the answer exists, so its data field is still 0 and not 12.
    setenv("FAKE_CHILD_STEPS", "ret=12/-3", 1);
    HostRun r = runHost("--selectors about");
    EXPECT_TRUE(contains(r.out, "selector About (0) -> -3")) << r.out << r.err;
    auto got = dumps(dir);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, 5);
    ASSERT_EQ(got[0].second.size(), 40u);
    AboutMsg about;
    std::memcpy(&about, got[0].second.data(), 40);
    EXPECT_EQ(about.size, 40u);
    EXPECT_EQ(about.data, 0);
    EXPECT_EQ(about.plugInRef, 0u);
    EXPECT_EQ(about.zero32, 0);
    std::string log = channelLog();
    // Positions in the log stand for the order of events: the machine's clean-up must be traced
    // before the line that reports the result.
    EXPECT_LT(log.find("Master: ~State_Active : exit"), log.find("do_entrypoint(0) : result = -3"))
        << "the child is stopped within the call";
}

TEST(PluginEntry, ErrorTextAndOtherLengths)
{
    setenv("FAKE_CHILD_STEPS", "sret:result=-7:err=bad thing", 1);
    HostRun r = runHost("--selectors parameters");
    EXPECT_TRUE(contains(r.out, "selector Parameters (1) -> -7")) << r.out;
    EXPECT_TRUE(contains(r.out, "error string: bad thing")) << r.out;

    // This answer is 100 bytes long where the record has 600. An answer of another length is
    // passed over as a whole: not even its -7 reaches the host, which sees 0. A wrong size field
    // inside the record is treated differently, and the next test expects -30100 for it.
    setenv("FAKE_CHILD_STEPS", "sret:len=100:result=-7", 1);
    r = runHost("--selectors parameters");
    EXPECT_TRUE(contains(r.out, "selector Parameters (1) -> 0")) << "nothing applied\n" << r.out;
}

TEST(PluginEntry, RefusedRequestsFromALiveChild)
{
    // 271 is the code of a data stream block, which has its place inside a transfer but not as the
    // answer to a selector.
    struct Case {
        const char* steps;
        const char* alert;
    } cases[] = {
        {"code=269", "Vorla::Thunk::processSelector(): Unexpected message ID = 269"},
        {"code=271", "Vorla::Thunk::processSelector(): Unexpected message ID = 271"},
        {"code=258", "Vorla::Thunk::processSelector(): Unexpected message ID = 258"},
        // Outside the child's range the broker itself refuses the answer.
        {"code=320", "std::runtime_error: RpcMasterBroker: Synchronization error"},
        {"code=316", "Internal error. Plugin is not running anymore"},
        {"sret:size=100", "SimpleMsgBase::load failed -- invalid size"},
    };
    // Each run is a fresh host process. Within one process the first -30100 would make the later
    // calls fail as well, as the in-process tests show.
    for (const Case& c : cases) {
        setenv("FAKE_CHILD_STEPS", c.steps, 1);
        HostRun r = runHost("--selectors parameters");
        EXPECT_TRUE(contains(r.out, "selector Parameters (1) -> -30100")) << c.steps << "\n" << r.out;
        EXPECT_TRUE(contains(r.err, c.alert)) << c.steps << "\n" << r.err;
        EXPECT_TRUE(folderEmpty(std::getenv("VORLA_RPC_DIR"))) << c.steps;
    }
}

TEST(PluginEntry, ChildDeathAtEachStage)
{
    // In the fifth row the kill meets the fourth request. That is 10, which the Start call sends
    // after 8, so Start fails and not Finish. In the last row the child ends with status 0, which
    // still counts as a failure because an answer was due.
    struct Case {
        const char* handshake;
        const char* steps;
        const char* selectors;
        const char* failing;
        const char* ended; // the host's error text: how the child ended
    } cases[] = {
        {"exit=1", "", "parameters", "selector Parameters (1) -> -30100", "ended unexpectedly with status 1."},
        {"ok", "kill", "parameters", "selector Parameters (1) -> -30100", "ended unexpectedly: signal 9 (Killed)."},
        {"ok", "segv", "about", "selector About (0) -> -30100", nullptr},
        {"ok", "exit=4", "parameters,run", "selector Parameters (1) -> -30100", "ended unexpectedly with status 4."},
        {"ok", "sret,sret,sret,kill", "parameters,run", "selector Start (3) -> -30100",
         "ended unexpectedly: signal 9 (Killed)."},
        {"ok", "sret,delay=100,exit=0", "parameters,run", "selector Prepare (2) -> -30100",
         "ended unexpectedly with status 0."},
    };
    for (const Case& c : cases) {
        setenv("FAKE_CHILD_HANDSHAKE", c.handshake, 1);
        setenv("FAKE_CHILD_STEPS", c.steps, 1);
        HostRun r = runHost(std::string("--selectors ") + c.selectors);
        EXPECT_TRUE(contains(r.out, c.failing)) << c.steps << "\n" << r.out;
        // The About row leaves ended null, and then the host must print no error string at all.
        if (c.ended)
            EXPECT_TRUE(contains(r.out, std::string("error string: The filter's program (process ")) &&
                        contains(r.out, c.ended))
                << c.steps << "\n" << r.out;
        else
            EXPECT_FALSE(contains(r.out, "error string:")) << c.steps << "\n" << r.out;
        EXPECT_FALSE(contains(r.err, "Unexpected message ID")) << "no server alert\n" << r.err;
        EXPECT_TRUE(folderEmpty(std::getenv("VORLA_RPC_DIR"))) << "no shared file";
    }
}

// A child that stops (SIGSTOP) is waited for as long as the child itself
// would wait for the plug-in (here shortened to 2 s), then ended: the call
// fails and nothing stays behind.
TEST(PluginEntry, AStoppedChildIsEndedAfterTheChildsTimeLimit)
{
    setenv("FAKE_CHILD_HANDSHAKE", "ok", 1);
    setenv("FAKE_CHILD_STEPS", "stop", 1);
    setenv("VORLA_RPC_TIMEOUT", "2", 1);
    const auto started = std::chrono::steady_clock::now();
    HostRun r = runHost("--selectors parameters");
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_TRUE(contains(r.out, "selector Parameters (1) -> -30100")) << r.out;
    // A stopped process does not act on SIGTERM until it is continued, while SIGKILL ends it at
    // once, so signal 9 is the one the report must name.
    EXPECT_TRUE(contains(r.out, "signal 9 (Killed)")) << r.out;
    // The lower bound shows that the limit was waited out. The upper one leaves room for a slow
    // machine but catches a wait with a much longer limit.
    EXPECT_GE(took, std::chrono::seconds(2));
    EXPECT_LT(took, std::chrono::seconds(20));
    EXPECT_TRUE(folderEmpty(std::getenv("VORLA_RPC_DIR")));
}

// ---------------------------------------------------------------- loaded into this process

namespace {

using Entry = void (*)(int16, FilterRecord*, intptr_t*, int16*);

// These callbacks do no work. They give the record non-null pointers and report success with 0.
OSErr advance() { return 0; }
OSErr readPixels(ChannelReadPort, const PSScaling*, const VRect*, const PixelMemoryDesc*, VRect*) { return 0; }
OSErr writePixels(ChannelWritePort, const VRect*, const PixelMemoryDesc*) { return 0; }
OSErr portForPort(ChannelReadPort*, ChannelWritePort) { return 0; }

// A host reduced to its record. The constructor fills in all that the module needs to use the
// channel ports, so a test can take away one part and see the effect. The record points at other
// members of the same object, so a Host must stay where it was built: a copy would still point
// into the first one.
struct Host {
    FilterRecord record{};
    BigDocumentStruct big{};
    ChannelPortProcs ports{};
    ReadImageDocumentDesc doc{};
    ReadChannelDesc channel{};
    // Only its address matters here: it makes the record's version 10 pointer non-null.
    int tenData = 0;
    intptr_t data = 0;
    Entry entry = nullptr;

    Host()
    {
        // The module is not closed again, and opening it a second time gives the same loaded
        // instance. Its fatal flag and its decision on the ports therefore last for the rest of
        // the process, whichever Host makes the calls. RTLD_NOW makes unresolved symbols show here
        // and not in a later call.
        void* module = dlopen(ENTRY_MODULE, RTLD_NOW | RTLD_LOCAL);
        // A fatal assertion returns from its function in a way a constructor does not allow, so a
        // failed load is only recorded and entry stays null.
        EXPECT_TRUE(module) << dlerror();
        entry = module ? reinterpret_cast<Entry>(dlsym(module, "ENTRYPOINT")) : nullptr;
        record.imageSize = {10, 10};
        record.planes = 3;
        record.filterRect = {0, 0, 10, 10};
        record.inRect = {0, 0, 10, 10};
        record.hostSig = 0x3842494D;
        record.advanceState = &advance;
        ports.channelPortProcsVersion = 1;
        ports.numChannelPortProcs = 3;
        ports.readPixelsProc = &readPixels;
        ports.writeBasePixelsProc = &writePixels;
        ports.readPortForWritePortProc = &portForPort;
        record.channelPortProcs = &ports;
        doc.targetCompositeChannels = &channel;
        record.documentInfo = &doc;
        record.hostVersion10Data = &tenData;
    }
    // The record and the data word live on from call to call. The result starts at 0, so a call
    // that stores nothing there reads as success.
    int16 call(int16 selector)
    {
        int16 result = 0;
        entry(selector, &record, &data, &result);
        return result;
    }
};

// Every channel log of this test, in the order of their numbers.
std::string ownLog()
{
    std::string all;
    std::string folder = std::string(std::getenv("XDG_DATA_HOME")) + "/VORLA/Logs";
    for (int n = 1; n < 10; ++n)
        all += slurp(folder + "/VorlaRPC_" + std::to_string(n) + ".log");
    return all;
}

// True only when the process has no child at all, because waitpid then fails with ECHILD. A
// running child gives 0 and an ended, unreaped one gives its pid, and both make this false. The
// second case also reaps the child, so a repeated check would no longer find it.
bool noChildLeft()
{
    int status;
    return waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

} // namespace

TEST(PluginEntryInProcess, UnknownSelectorRaisesTheFatalFlag)
{
    setenv("VORLA_RPC_LOG", "1", 1);
    Host host;
    ASSERT_TRUE(host.entry);
    EXPECT_EQ(host.call(1), 0) << "Parameters first: a log pair and a child";
    testing::internal::CaptureStderr();
    EXPECT_EQ(host.call(6), -30100);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(contains(err, "std::runtime_error: Unknown selector")) << err;
    EXPECT_EQ(host.record.inRect.bottom, 0) << "rectangles zeroed";
    // About is a valid selector. It fails here because the flag raised by the call before is still
    // up.
    EXPECT_EQ(host.call(0), -30100);
    EXPECT_TRUE(contains(ownLog(), "*** fatal error flag raised ***\n"));
    EXPECT_TRUE(noChildLeft());
    EXPECT_TRUE(folderEmpty(std::getenv("VORLA_RPC_DIR")));
}

TEST(PluginEntryInProcess, ContinueAndFinishTouchNoChild)
{
    Host host;
    // inRect begins as 10 by 10, so a bottom of 0 shows that Continue cleared it. The 5 by 5 set
    // next gives Finish something it could have changed.
    EXPECT_EQ(host.call(4), 0);
    EXPECT_EQ(host.record.inRect.bottom, 0);
    host.record.inRect = {0, 0, 5, 5};
    EXPECT_EQ(host.call(5), 0);
    EXPECT_EQ(host.record.inRect.bottom, 5) << "Finish changes nothing";
    EXPECT_TRUE(noChildLeft());
}

TEST(PluginEntryInProcess, PortsPaintShopProWithoutAdvanceState)
{
    setenv("VORLA_RPC_LOG", "1", 1);
    Host host;
    host.call(0); // About: chooses the log pair
    // Changed only after About and still in effect: the decision on the ports is taken at Start.
    host.record.hostSig = 0x50535030;
    host.record.advanceState = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_EQ(host.call(3), -30101);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(contains(err, "Host doesn't support advanceState() callback"));
    EXPECT_TRUE(contains(ownLog(), "* channels: disabled (PaintShopPro)\n"));
    EXPECT_EQ(host.call(0), 0) << "the fatal flag stays down";
}

namespace {

// A host without advanceState whose ports are not used: -30101 and the trace.
void expectPortsDisabled(const std::function<void(Host&)>& change, const char* trace)
{
    setenv("VORLA_RPC_LOG", "1", 1);
    Host host;
    host.call(0); // chooses the log pair
    // The change has to come before Start, which takes the decision, and after the log pair is
    // chosen, so that the trace has a file to go to.
    change(host);
    host.record.advanceState = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_EQ(host.call(3), -30101);
    // The text is not needed, but the capture must be ended before another can begin.
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(contains(ownLog(), trace)) << ownLog();
}

} // namespace

// The decision is made once per process: one case per test.
TEST(PluginEntryInProcess, PortsWithoutVersion10Data)
{
    expectPortsDisabled([](Host& h) { h.record.hostVersion10Data = nullptr; }, "* channels: disabled (PS version < 10)\n");
}

TEST(PluginEntryInProcess, PortsUnknownHost)
{
    expectPortsDisabled([](Host& h) { h.record.channelPortProcs = nullptr; }, "* channels: disabled (unknown host)\n");
}

TEST(PluginEntryInProcess, PortsTooFewProcs)
{
    // All three pointers are still set, so the count alone turns the ports down.
    expectPortsDisabled([](Host& h) { h.ports.numChannelPortProcs = 2; }, "* channels: disabled (unknown host)\n");
}

TEST(PluginEntryInProcess, FirstCallStartUsesPortsOnce)
{
    setenv("VORLA_RPC_LOG", "1", 1);
    Host host;
    testing::internal::CaptureStderr();
    EXPECT_EQ(host.call(3), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(contains(err, "!!! Log file for thunk is not set !!!")) << "the decision's trace had no log yet";
    EXPECT_EQ(host.record.inRect.bottom, 0);
    // A second decision would now find a log to write to, so the missing trace below shows that
    // the first one was kept.
    EXPECT_EQ(host.call(3), 0);
    std::string log = ownLog();
    EXPECT_FALSE(contains(log, "* channels")) << "decided once, before the log pair existed";
    EXPECT_TRUE(contains(log, "processSelector 8 [600]"));
    EXPECT_TRUE(noChildLeft());
}

TEST(PluginEntryInProcess, ChildKilledLeavesNothingAndLaterCallsFail)
{
    Host host;
    setenv("FAKE_CHILD_STEPS", "kill", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(host.call(1), -30100);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(contains(err, "Unexpected message ID")) << "no server alert for a child that died\n" << err;
    EXPECT_TRUE(contains(err, "Selector: call error")) << err;
    EXPECT_TRUE(noChildLeft());
    const std::vector<std::string> shm = shmLeft();
    // Named semaphores appear in /dev/shm with the prefix "sem.", and the name carries the process
    // id as eight hex digits. Counting only this process's names keeps tests that run alongside
    // out of the check.
    EXPECT_TRUE(std::none_of(shm.begin(), shm.end(), [](const std::string& n) {
        char own[32];
        std::snprintf(own, sizeof own, "sem.vorla-%08X", unsigned(getpid()));
        return n.rfind(own, 0) == 0;
    }));
    EXPECT_TRUE(folderEmpty(std::getenv("VORLA_RPC_DIR")));
    // With the kill step gone a new child would behave, so the failure below comes from the fatal
    // flag.
    unsetenv("FAKE_CHILD_STEPS");
    EXPECT_EQ(host.call(0), -30100);
    EXPECT_TRUE(noChildLeft());
}

TEST(PluginEntryInProcess, CfmEntryAborts)
{
    // The entry aborts the process that calls it, so a fork makes the call and the test process
    // looks at how it ended.
    pid_t pid = fork();
    if (pid == 0) {
        void* module = dlopen(ENTRY_MODULE, RTLD_NOW | RTLD_LOCAL);
        auto cfm = module ? reinterpret_cast<void (*)()>(dlsym(module, "CFM_ENTRY1")) : nullptr;
        if (cfm)
            cfm();
        // Reached only if the entry is missing or returns, and such a normal exit fails the
        // WIFSIGNALED check. _exit skips the exit handlers and unflushed buffers that the fork
        // copied from the test process.
        _exit(3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    EXPECT_TRUE(contains(ownLog(), "ERROR AT THIS POINT: CFM_ENTRY1\n"));
}
