// The program started as the plug-in's child: command line, handshake,
// selector sequences, the ends of a run and the channel's refusals.

#include "GlueTestSupport.h"
#include "RPC/SelectorMsgs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <thread>

using namespace gluetest;

namespace {

// Builds a zeroed 600-byte filter request: its own size at offset 0, a 64-bit value at 8 and a
// 16-bit result at 16. Callers pass the literal 600 to send(), so a change of length here must
// reach them too.
std::vector<unsigned char> filterRecord(int64_t data, int16_t result)
{
    std::vector<unsigned char> r(600, 0);
    uint32_t size = 600;
    std::memcpy(r.data(), &size, 4);
    std::memcpy(r.data() + 8, &data, 8);
    std::memcpy(r.data() + 16, &result, 2);
    return r;
}

// Same head layout as filterRecord, in the 40-byte form that M2S_About takes.
std::vector<unsigned char> aboutRecord(int64_t data, int16_t result)
{
    std::vector<unsigned char> r(40, 0);
    uint32_t size = 40;
    std::memcpy(r.data(), &size, 4);
    std::memcpy(r.data() + 8, &data, 8);
    std::memcpy(r.data() + 16, &result, 2);
    return r;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A forked host that ended without its clean-up leaves its semaphore names
// behind, in /dev/shm beyond the test's folder: remove them.
void removeNamesOf(pid_t host)
{
    for (const auto& e : std::filesystem::directory_iterator("/dev/shm")) {
        const std::string name = e.path().filename().string();
        // A POSIX semaphore "/x" shows up in /dev/shm as "sem.x", so four characters are cut off
        // for the lookup and a slash is put back for sem_unlink. The process id in the name keeps
        // the semaphores of other hosts untouched.
        if (name.rfind("sem.", 0) == 0 && channelProcessId(name.substr(4)) == host)
            sem_unlink(("/" + name.substr(4)).c_str());
    }
}

} // namespace

// Covers zero, one, two and four arguments. Three arguments mean child mode and are tested
// separately below.
TEST(SlaveCommandLine, ArgumentsDecideBetweenNoticeSwitchAndChildMode)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        bool notice;
    } cases[] = {
        {{}, 255, true},
        {{"--console"}, 255, true},
        {{"a", "b"}, 255, true},
        {{"--version", "x", "y", "z"}, 0, false},
    };
    for (auto& c : cases) {
        std::vector<std::string> args{programPath()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // Logging is switched on deliberately: the check for absent files at the end would prove
        // little if the switch were off.
        TestSupport::ChildProcess p(args, TestSupport::captured({{"VORLA_RPC_LOG", "1"}}));
        EXPECT_EQ(p.wait(), c.status) << args.size();
        EXPECT_EQ(contains(p.err(), "Please drag this file into the Plugins folder of Photoshop or Photoshop Elements."),
                  c.notice);
    }
    // Nothing was logged: the run's data and home folders hold no file.
    for (const char* folder : {"/data", "/home", "/rpc"})
        for (auto& e : std::filesystem::recursive_directory_iterator(root() + folder))
            EXPECT_FALSE(e.is_regular_file()) << e.path();
}

TEST(SlaveCommandLine, ThreeArgumentsRunInChildModeEvenWhenEmptyOrConsole)
{
    // Child mode with a channel that cannot open: the refusal proves child mode.
    for (auto args : {std::vector<std::string>{"", "", ""}, std::vector<std::string>{"/nonexistent/a", root() + "/c.log", "--console"}}) {
        // The loop variable is a copy, because elements of an initializer list are const and could
        // not take the program path in front.
        args.insert(args.begin(), programPath());
        TestSupport::ChildProcess p(args, TestSupport::captured());
        EXPECT_EQ(p.wait(), 15);
        EXPECT_TRUE(contains(p.err(), "slave open failed")) << p.err();
    }
}

TEST(SlaveHandshake, InitIsAnsweredByInitedWithThePid)
{
    Master m;
    m.start();
    // The payload is two 32-bit words: its size in bytes, 8, and the index of the entry to use, 0,
    // which the log line below confirms. The temporary vector lives until the full expression
    // ends, so its pointer stays valid during send().
    ASSERT_TRUE(m.send(M2S_Init, std::vector<uint32_t>{8, 0}.data(), 8));
    EXPECT_EQ(m.code(), S2M_Inited);
    EXPECT_EQ(m.size(), 24u);
    EXPECT_EQ(m.at<uint32_t>(0), 24u);
    EXPECT_EQ(m.at<int32_t>(16), m.child->pid());
    // The child waits for its next message after the handshake; without the stop, wait() would not
    // see a prompt end with status 0.
    m.stop();
    EXPECT_EQ(m.wait(), 0);
    EXPECT_TRUE(contains(m.log(), "[S]: selected EP # 0\n"));
}

TEST(SlaveHandshake, RefusedWithoutInitOrWithAnotherFirstMessageOrEntry)
{
    {
        Master m;
        m.start(); // nothing sent: 5000 ms pass
        EXPECT_EQ(m.wait(), 15);
        EXPECT_TRUE(contains(m.log(), "Error connecting to master")) << m.log();
    }
    // Variant 0 sends a well-formed message that is not Init; variant 1 sends Init with entry
    // index 2. Both leave send() without an answer and end the child with 15, as silence does.
    for (int variant = 0; variant < 2; ++variant) {
        Master m;
        m.start();
        bool answered = variant == 0 ? m.send(M2S_About, aboutRecord(0, 0).data(), 40)
                                     : m.send(M2S_Init, std::vector<uint32_t>{8, 2}.data(), 8);
        EXPECT_FALSE(answered);
        EXPECT_EQ(m.wait(), 15);
        EXPECT_TRUE(contains(m.log(), "Error connecting to master"));
    }
}

// Index 1 of the entry table has no filter behind it, nor has index 0 in a
// program that registered no entry: the first call aborts the process.
TEST(SlaveHandshake, EntriesWithoutAFilterAbortAtTheFirstCall)
{
    struct Case {
        int32_t entry;
        bool registered;
    } cases[] = {{1, true}, {0, false}};
    for (const Case& c : cases) {
        TestSupport::EnvChanges env{{"VORLA_RPC_LOG", "1"}};
        // Entry 0 normally works, so its case needs a program that registers nothing; entry 1
        // fails with the usual registration.
        if (!c.registered)
            env["STUB_CHILD_NO_ENTRY"] = "1";
        Master m(false, env);
        m.start();
        // The handshake succeeds even for an entry without a filter. The failure shows only when
        // the first selector is dispatched.
        ASSERT_TRUE(m.handshake(c.entry)) << c.entry;
        EXPECT_FALSE(m.send(M2S_Start, filterRecord(0, 0).data(), 600));
        // Death by a signal is reported by wait() as 1000 plus the signal number, which keeps it
        // apart from exit statuses, 0 to 255. With SIGABRT as 6 this expects 1006.
        EXPECT_EQ(m.wait(), 1000 + SIGABRT) << c.entry;
        const std::string log = m.log();
        EXPECT_TRUE(contains(log, "[S]: selected EP # " + std::to_string(c.entry) + "\n")) << log;
        EXPECT_TRUE(contains(log, "[S]: Error at this point: ")) << log;
    }
}

TEST(SlaveLoop, WorkSelectorsAreAnsweredUntilFinishEndsTheRun)
{
    Master m;
    m.start();
    ASSERT_TRUE(m.handshake());
    int64_t data = 0x1122334455667788;
    for (int32_t code : {M2S_Parameters, M2S_Prepare, M2S_Start, M2S_Finish}) {
        // Adding the code gives each round its own 64-bit value, so an answer left over from the
        // round before would not match. The result goes in as 7 and must come back as 0, which
        // shows that it is set by the call and not echoed.
        auto rec = filterRecord(data + code, 7);
        ASSERT_TRUE(m.send(code, rec.data(), 600)) << code;
        EXPECT_EQ(m.code(), S2M_Return);
        ASSERT_EQ(m.size(), 392u);
        EXPECT_EQ(m.at<uint32_t>(0), 392u);
        EXPECT_EQ(m.at<int64_t>(8), data + code);
        EXPECT_EQ(m.at<int16_t>(16), 0); // the entry's result
    }
    // The child ends without dispatching the stop.
    m.stop();
    EXPECT_EQ(m.wait(), 0);
    std::string log = m.log();
    for (const char* line : {"[S]: Slave: Ev_Parameters\n", "[S]: Slave: Ev_Finish\n", "[S]: Slave: Ev_Return\n",
                             "[S]: work_as_slave: machine terminated\n", "[S]: [GlueMain] Start\n",
                             "[S]: [GlueMain] Finish\n", "[S]: glueProcessSelector(5), reply.result = 0"})
        EXPECT_TRUE(contains(log, line)) << line;
    size_t info = log.find("[S]: System info:\n\tMacOS X ");
    ASSERT_NE(info, std::string::npos);
    // The header's own line break is at offset 17 from info, so a search from offset 20 finds the
    // end of the system version line. The character before that break must be the closing bracket.
    EXPECT_EQ(log.substr(log.find('\n', info + 20) - 1, 1), ")");
}

TEST(SlaveLoop, EndsOfARunByCode)
{
    struct Case {
        int32_t code;
        std::vector<unsigned char> payload;
        bool answered;
        int32_t answer;
        uint32_t answerSize;
        int status;
        const char* logText;
    };
    std::vector<unsigned char> automation(176, 0);
    // 176 fits in one byte, so setting the first byte of the zeroed record is enough for a
    // little-endian size field.
    automation[0] = 176;
    Case cases[] = {
        {M2S_About, aboutRecord(42, 3), true, S2M_Return, 24, 0, "Slave: Ev_About"},
        {M2S_Stop, {}, false, 0, 0, 0, "Slave: ~State_Active - 1"},
        {M2S_Void, {}, false, 0, 0, 15, "Unexpected message id = 11"},
        {M2S_AlienCall, {}, false, 0, 0, 0, "Slave: Ev_AlienCall"},
        {M2S_Automation, automation, true, S2M_AutomationFinish, 48, -1, "glueProcessAutmation"},
    };
    for (auto& c : cases) {
        Master m;
        m.start();
        ASSERT_TRUE(m.handshake());
        bool answered = false;
        // The stop expects no answer and has its own call; the other codes go through send(),
        // which reports whether an answer came.
        if (c.code == M2S_Stop)
            m.stop();
        else
            answered = m.send(c.code, c.payload.data(), uint32_t(c.payload.size()));
        EXPECT_EQ(answered, c.answered) << c.code;
        // Without an answer the channel holds no reply to judge, so code and size are compared
        // only for answered cases.
        if (c.answered) {
            EXPECT_EQ(m.code(), c.answer);
            EXPECT_EQ(m.size(), c.answerSize);
        }
        if (c.code == M2S_About) {
            EXPECT_EQ(m.at<int64_t>(8), 42);
            EXPECT_EQ(m.at<int16_t>(16), 0);
        }
        if (c.status < 0) // automation leaves the machine in Start
            c.status = 0;
        // An answered About or Automation leaves the child waiting for more, so it is stopped
        // here. The unanswered cases end by themselves.
        if (c.answered)
            m.stop();
        EXPECT_EQ(m.wait(), c.status) << c.code;
        EXPECT_TRUE(contains(m.log(), c.logText)) << c.code << "\n" << m.log();
        // A run that ends in an error must also tell it on standard error, not just in the log
        // file.
        if (c.status == 15) {
            EXPECT_TRUE(contains(m.child->err(), c.logText));
        }
    }
}

TEST(SlaveLoop, SpinModeRunsWithoutSemaphores)
{
    // The true argument selects the mode without semaphores; the two log lines at the end confirm
    // that the child really ran in it.
    Master m(true);
    m.start();
    ASSERT_TRUE(m.handshake());
    for (int32_t code : {M2S_Parameters, M2S_Prepare, M2S_Start, M2S_Finish}) {
        ASSERT_TRUE(m.send(code, filterRecord(code, 0).data(), 600));
        EXPECT_EQ(m.code(), S2M_Return);
    }
    m.stop();
    EXPECT_EQ(m.wait(), 0);
    std::string log = m.log();
    EXPECT_TRUE(contains(log, "[S]: timed_flag_slave() : ok\n"));
    EXPECT_TRUE(contains(log, "broken_system = 1"));
}

TEST(SlaveLoop, TracesOnlyWithTheSwitchWhileErrorsAreAlwaysWritten)
{
    // An empty optional removes the variable from the child's environment, so tracing is off even
    // if the test process has it set.
    Master m(false, {{"VORLA_RPC_LOG", std::nullopt}});
    m.start();
    ASSERT_TRUE(m.handshake());
    // An unexpected message is used because it ends the run with an error: the log must then hold
    // the error text but none of the traces.
    EXPECT_FALSE(m.send(M2S_Void));
    EXPECT_EQ(m.wait(), 15);
    std::string log = m.log();
    EXPECT_FALSE(contains(log, "System info"));
    EXPECT_FALSE(contains(log, "[GlueMain] Start"));
    EXPECT_FALSE(contains(log, "Slave: "));
    EXPECT_TRUE(contains(log, "std::exception std::runtime_error: Unexpected message id = 11")) << log;
}

TEST(SlaveWait, FatalMarkAndTimeLimitEndWithStatus15)
{
    {
        Master m;
        m.start();
        ASSERT_TRUE(m.handshake());
        // No message is sent here. The mark in the shared header alone has to end the child's
        // wait.
        m.pad()->raise_master_error();
        EXPECT_EQ(m.wait(), 15);
        EXPECT_TRUE(contains(m.log(), "Fatal error in host process\nCan't continue"));
    }
    {
        // After the handshake nothing more is sent, so the shortened time limit is what ends this
        // run.
        Master m(false, {{"VORLA_RPC_LOG", "1"}, {"VORLA_RPC_TIMEOUT", "1"}});
        m.start();
        ASSERT_TRUE(m.handshake());
        EXPECT_EQ(m.wait(), 15);
        EXPECT_TRUE(contains(m.log(), "RpcSlaveBroker: Timeout"));
    }
}

TEST(SlaveWait, AWakeUpShowingTheChildsOwnCodeKeepsWaiting)
{
    Master m;
    m.start();
    ASSERT_TRUE(m.handshake());
    // Answer the Inited with a wake-up first and the message later.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The channel still shows the child's own Inited code, so the post below wakes the child
    // although no new message is there.
    ASSERT_EQ(m.code(), S2M_Inited);
    // The child's semaphore is posted by hand.
    sem_t* s = sem_open(slaveSemaphoreName(sharedFilePath()).c_str(), 0);
    ASSERT_NE(s, SEM_FAILED);
    sem_post(s);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // A child that took the bare wake-up for a message or an error would have ended during the
    // pause. The log line checked at the end shows that it did wake and went back to waiting.
    EXPECT_TRUE(m.child->running());
    EXPECT_TRUE(m.send(M2S_About, aboutRecord(1, 0).data(), 40));
    EXPECT_EQ(m.code(), S2M_Return);
    sem_close(s);
    m.stop();
    EXPECT_EQ(m.wait(), 0);
    EXPECT_TRUE(contains(m.log(), "___ slave sync: yield ___"));
}

// The host (a forked plug-in side) dies while the child waits, or after
// its answer; the child is re-parented to this process.
TEST(SlaveHost, DeathWhileWaitingGivesStatusOneAlsoForAZombie)
{
    // As a subreaper, this process inherits the orphaned child when the host dies. Otherwise the
    // child would go to another ancestor and waitpid() could not collect its status.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    // With true the host is reaped and its process id disappears. With false it stays a zombie
    // whose id still exists, and the child must nevertheless count it as dead.
    for (bool reapHost : {true, false}) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t host = fork();
        if (host == 0) {
            Master m;
            m.start();
            bool ok = m.handshake();
            // A failed handshake sends -1, so the parent fails its check on the id instead of
            // blocking on the pipe.
            pid_t child = ok ? m.child->pid() : -1;
            (void)!write(fds[1], &child, sizeof child);
            m.child->release(); // leave the child running
            pause();
            _exit(0);
        }
        pid_t child = -1;
        ASSERT_EQ(read(fds[0], &child, sizeof child), ssize_t(sizeof child));
        ASSERT_GT(child, 0);
        // SIGKILL lets no destructor run in the host, which is why its semaphore names are removed
        // by hand further down.
        kill(host, SIGKILL);
        if (reapHost)
            waitpid(host, nullptr, 0);
        // The child becomes ours once the host's death has been processed.
        int st = 0;
        pid_t got = -1;
        // Until the child is re-parented, waitpid() fails at once and the loop sleeps 5 ms;
        // afterwards it blocks until the child ends. 1000 rounds limit the first phase to about
        // five seconds.
        for (int i = 0; i < 1000 && got != child; ++i) {
            got = waitpid(child, &st, 0);
            if (got != child)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(got, child);
        EXPECT_TRUE(WIFEXITED(st));
        EXPECT_EQ(WEXITSTATUS(st), 1) << reapHost;
        // The zombie is collected only now, since the child had to meet it in that state.
        if (!reapHost)
            waitpid(host, nullptr, 0);
        removeNamesOf(host);
        EXPECT_TRUE(contains(slurp(root() + "/thunk.log"), "Slave: host is not running anymore"));
        close(fds[0]);
        close(fds[1]);
    }
}

TEST(SlaveChannel, BadHeadersAreRefusedWithStatus15)
{
    struct Case {
        const char* name;
        void (*spoil)(RpcMsgPad*);
        const char* text;
    } cases[] = {
        {"max 0", [](RpcMsgPad* p) { p->max_data_size = 0; }, "invalid max_data_size 0"},
        {"max+1", [](RpcMsgPad* p) { p->max_data_size = 0x400001; }, "invalid max_data_size 4194305"},
        {"version 4", [](RpcMsgPad* p) { p->version = 4; }, "Incompatible RpcDataVersion 4 [expected:5]"},
    };
    for (auto& c : cases) {
        Master m;
        // The header is damaged before the child starts, so the refusal happens while the channel
        // is being opened, before the semaphores are ready.
        c.spoil(m.pad());
        m.start();
        EXPECT_EQ(m.wait(), 15) << c.name;
        EXPECT_TRUE(contains(m.log(), c.text)) << c.name << m.log();
        EXPECT_FALSE(contains(m.log(), "semaphores ready")) << c.name;
    }
    {
        // After the handshake the header shrinks its area: the next message
        // is larger than the area and is refused before it is read.
        Master m;
        m.start();
        ASSERT_TRUE(m.handshake());
        // Only the header field shrinks; the memory behind it still takes the 600 bytes copied
        // below.
        m.pad()->max_data_size = 16;
        auto rec = filterRecord(0, 0);
        std::memcpy(m.pad()->data(), rec.data(), 600);
        m.pad()->set_data_size(600);
        // Data, size and code are all in place before the semaphore is posted, because the child
        // examines them once it wakes.
        m.pad()->set_message_code(M2S_Start);
        sem_t* s = sem_open(slaveSemaphoreName(sharedFilePath()).c_str(), 0);
        sem_post(s);
        sem_close(s);
        EXPECT_EQ(m.wait(), 15);
        EXPECT_TRUE(contains(m.log(), "data size 600 > max_data_size 16")) << m.log();
    }
}

TEST(SlaveChannel, LinksAndForeignModesAreRefused)
{
    // This Master is never started; it supplies a valid shared file and the log paths. The link
    // leads to that same file, so the refusal is due to the link itself.
    Master m;
    std::string link = root() + "/link";
    ASSERT_EQ(symlink(sharedFilePath().c_str(), link.c_str()), 0);
    TestSupport::ChildProcess p({programPath(), link, m.channelLog(), m.programLog()}, TestSupport::captured());
    EXPECT_EQ(p.wait(), 15);
    EXPECT_TRUE(contains(p.err(), "slave open failed"));
    // 0644 adds read access for group and others. The path is now the real file, so the mode is
    // what gets it refused.
    chmod(sharedFilePath().c_str(), 0644);
    TestSupport::ChildProcess q({programPath(), sharedFilePath(), m.channelLog(), m.programLog()}, TestSupport::captured());
    EXPECT_EQ(q.wait(), 15);
    EXPECT_TRUE(contains(q.err(), "slave open failed"));
}

TEST(SlaveHost, DeathAfterItsAnswerEndsTheLoopWithStatusZero)
{
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    // One pipe brings the child's id to the test, the other tells the host when to send its stop.
    int toTest[2], toHost[2];
    ASSERT_EQ(pipe(toTest), 0);
    ASSERT_EQ(pipe(toHost), 0);
    pid_t host = fork();
    if (host == 0) {
        Master m;
        m.start();
        pid_t child = m.handshake() ? m.child->pid() : -1;
        (void)!write(toTest[1], &child, sizeof child);
        char go = 0;
        (void)!read(toHost[0], &go, 1);
        m.stop(); // the answer, then the host is gone
        _exit(0);
    }
    pid_t child = -1;
    ASSERT_EQ(read(toTest[0], &child, sizeof child), ssize_t(sizeof child));
    ASSERT_GT(child, 0);
    // Hold the child inside its wait while the host answers and dies.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // While stopped, the child cannot react to the message before the host is gone. Once resumed
    // it finds both a message and a dead host, and ends with 0 instead of the 1 given for a death
    // during the wait.
    kill(child, SIGSTOP);
    (void)!write(toHost[1], "g", 1);
    waitpid(host, nullptr, 0);
    removeNamesOf(host);
    kill(child, SIGCONT);
    int st = 0;
    pid_t got = -1;
    for (int i = 0; i < 1000 && got != child; ++i) {
        got = waitpid(child, &st, 0);
        if (got != child)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(got, child);
    EXPECT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    EXPECT_TRUE(contains(slurp(root() + "/thunk.log"), "[S]: work_as_slave: host is not running (dead?)\n"));
}

TEST(SlaveLoop, AnOutputThatCannotReachTheHostIsNoSuccess)
{
    // Continue loads the out rectangle first; in a mode without a sample size
    // it holds no bytes, so the save after the entry fails.
    Master m;
    m.start();
    ASSERT_TRUE(m.handshake());
    auto rec = filterRecord(0, 0);
    // The rectangle of 64 by 64 covers 4096 units, the same number that is stored at offsets 48
    // and 52.
    int32_t size = 4096, out[4] = {0, 0, 64, 64};
    std::memcpy(rec.data() + 48, &size, 4);
    std::memcpy(rec.data() + 52, &size, 4);
    std::memcpy(rec.data() + 108, out, 16);
    ASSERT_TRUE(m.send(M2S_Continue, rec.data(), 600));
    // The failed save does not end the run: the child still answers with Return and carries the
    // failure in the result, which went in as 0.
    EXPECT_EQ(m.code(), S2M_Return);
    EXPECT_EQ(m.at<int16_t>(16), -128);
    m.stop();
    m.wait();
    EXPECT_TRUE(contains(m.log(), "syncRectSave failed"));
}
