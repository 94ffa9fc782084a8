/*
 * Tests the RPC channel from the bottom up: choosing and cleaning up the shared file's path, the
 * mapped file and its pad, semaphores and spin counters, and last whole exchanges with a child
 * process run from RPC_TEST_PEER. The cases work on real files, mostly below
 * TestSupport::testRoot(), and look for semaphores under /dev/shm. Several give files to another
 * user, which needs the right to chown. The path tests leave environment variables changed, while
 * ChosenOnceAndReusedByRuns needs VORLA_RPC_DIR to name a usable folder when it starts.
 */
#include "ChannelTestSupport.h"
#include "RPC/MappedFileImpl.h"
#include "RPC/RpcSharedPath.h"
#include "RPC/SimpleMsg.h"
#include "support/ChildProcess.h"
#include "support/TestFiles.h"

#include <boost/interprocess/exceptions.hpp>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>

using namespace channeltest;

namespace {

// Stands for a different user. It only has to differ from the user who runs the tests.
constexpr uid_t Nobody = 65534;

// A folder that already exists is reused with its contents, since the result of mkdir is ignored.
// Tests that pass the same name share the folder, so their file names must differ.
std::string dirOf(const std::string& name)
{
    std::string d = TestSupport::testRoot() + "/" + name;
    mkdir(d.c_str(), 0700);
    return d;
}

// Turns the outcome into text, so that failure and success can both be compared with EXPECT_EQ.
// Exceptions of other types pass through to the test.
std::string expectRuntimeError(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no error)";
}

// The ASSERT macros leave only this helper when they fail; the calling test is marked as failed
// but runs on.
void writeFile(const std::string& path, const std::string& content, mode_t mode = 0600)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, content.data(), content.size()), ssize_t(content.size()));
    // The mode given to open is cut by the umask and ignored for a file that already exists.
    // Setting it again makes it exact, which the test with mode 0640 depends on.
    fchmod(fd, mode);
    close(fd);
}

// lstat describes a link itself and not its target. If the call fails, the zeroed struct comes
// back.
struct stat statOf(const std::string& path)
{
    struct stat st{};
    lstat(path.c_str(), &st);
    return st;
}

// A link counts as existing even when its target is missing, because lstat doesn't follow it.
bool exists(const std::string& path)
{
    struct stat st{};
    return lstat(path.c_str(), &st) == 0;
}

} // namespace

// ---------------------------------------------------------------- shared path

TEST(RpcSharedPath, CandidatesInOrder)
{
    // Fixed values make the whole file name predictable: the process id as eight hex digits, the
    // token as sixteen.
    const int pid = 0x1A2B;
    const uint64_t token = 0x0123456789ABCDEFull;
    std::string rpc = dirOf("rpcdir"), tmp = dirOf("tmpdir");
    setenv("VORLA_RPC_DIR", rpc.c_str(), 1);
    setenv("TMPDIR", tmp.c_str(), 1);
    EXPECT_EQ(chooseSharedPath(pid, token), rpc + "/vorla-00001A2B-0123456789ABCDEF");
    EXPECT_FALSE(exists(rpc + "/vorla-00001A2B-0123456789ABCDEF")) << "the test file is removed at once";

    setenv("VORLA_RPC_DIR", "", 1); // empty: skipped
    EXPECT_EQ(chooseSharedPath(pid, token), tmp + "/vorla-00001A2B-0123456789ABCDEF");
    unsetenv("VORLA_RPC_DIR");
    EXPECT_EQ(chooseSharedPath(pid, token), tmp + "/vorla-00001A2B-0123456789ABCDEF");

    setenv("VORLA_RPC_DIR", (rpc + "/missing").c_str(), 1); // unusable: falls through
    EXPECT_EQ(chooseSharedPath(pid, token), tmp + "/vorla-00001A2B-0123456789ABCDEF");

    // A name held by a link or by another user's file makes a candidate unusable.
    setenv("VORLA_RPC_DIR", rpc.c_str(), 1);
    // The link stays in place, so rpc remains unusable for this name and the next answers have to
    // come from later candidates.
    ASSERT_EQ(symlink("/nonexistent", (rpc + "/vorla-00001A2B-0123456789ABCDEF").c_str()), 0);
    EXPECT_EQ(chooseSharedPath(pid, token), tmp + "/vorla-00001A2B-0123456789ABCDEF");
    writeFile(tmp + "/vorla-00001A2B-0123456789ABCDEF", "theirs");
    ASSERT_EQ(chown((tmp + "/vorla-00001A2B-0123456789ABCDEF").c_str(), Nobody, Nobody), 0);
    std::string chosen = chooseSharedPath(pid, token);
    // With both folders blocked, the system's temporary folders are next. Which of the two is
    // usable depends on the machine, so either is accepted.
    EXPECT_TRUE(chosen == "/var/tmp/vorla-00001A2B-0123456789ABCDEF" || chosen == "/tmp/vorla-00001A2B-0123456789ABCDEF")
        << chosen;
    EXPECT_EQ(TestSupport::slurp(tmp + "/vorla-00001A2B-0123456789ABCDEF"), "theirs");

    // The first set of TMPDIR, TEMPDIR, TMP, TEMP.
    unsetenv("TMPDIR");
    // TEMP is set before TMP and TMP still wins, so the order of the names decides. TEMPDIR must
    // not be set from outside, as it would come first.
    setenv("TEMP", "/temp-d", 1);
    setenv("TMP", "/tmp-c", 1);
    EXPECT_EQ(temporaryDirectory(), "/tmp-c");
    unsetenv("TMP");
    unsetenv("TEMP");
    EXPECT_EQ(temporaryDirectory(), "/tmp");

    // Too long for 1,023 bytes: unusable.
    std::string deep = rpc;
    // Each level is really created, so the folder exists and only the length of its path can rule
    // it out.
    while (deep.size() < 1100) {
        deep += "/dddddddddddddddddddddddddddddddddddddddddddddddddd";
        mkdir(deep.c_str(), 0700);
    }
    setenv("VORLA_RPC_DIR", deep.c_str(), 1);
    setenv("TMPDIR", tmp.c_str(), 1);
    // Removing the other user's file makes tmp usable again; otherwise the fallback expected next
    // could not be chosen.
    unlink((tmp + "/vorla-00001A2B-0123456789ABCDEF").c_str());
    EXPECT_EQ(chooseSharedPath(pid, token), tmp + "/vorla-00001A2B-0123456789ABCDEF");
}

// With every folder before it unusable, the file goes into the user's home
// folder, never into a folder named "~" under the working directory.
TEST(RpcSharedPath, TheLastFallbackIsTheUsersHome)
{
    // The value lies far above Linux's process id limit, so no running program's channel has this
    // name. The low 16 bits keep parallel test runs apart in the shared folders: process 0x1234
    // gives 0x7E501234.
    const int pid = 0x7E500000 | (getpid() & 0xFFFF);
    const uint64_t token = 0xFEDCBA9876543210ull;
    const std::string name = "/" + channelFileName(pid, token);
    setenv("VORLA_RPC_DIR", (dirOf("nohome") + "/missing").c_str(), 1);
    setenv("TMPDIR", (dirOf("nohome") + "/missing").c_str(), 1);
    // These two folders can't be switched off through the environment, so another user's file
    // under the same name blocks each of them.
    for (const char* dir : {"/var/tmp", "/tmp"}) {
        writeFile(std::string(dir) + name, "theirs");
        ASSERT_EQ(chown((std::string(dir) + name).c_str(), Nobody, Nobody), 0);
    }
    const std::string home = dirOf("home");
    setenv("HOME", home.c_str(), 1);
    EXPECT_EQ(chooseSharedPath(pid, token), home + name);
    // A HOME that is no absolute path gives way to the password database.
    setenv("HOME", "~", 1);
    EXPECT_EQ(homeDirectory().front(), '/');
    const std::string chosen = chooseSharedPath(pid, token);
    EXPECT_EQ(chosen, homeDirectory() + name);
    // These files lie outside the test root, so they have to be removed by hand.
    for (const char* dir : {"/var/tmp", "/tmp"})
        unlink((std::string(dir) + name).c_str());
}

// A host killed during a run leaves its file and semaphores; the next
// channel removes them, but only names of ours, this user's, whose process
// has ended.
TEST(RpcSharedPath, LeftoversOfEndedHostsAreRemoved)
{
    // The child ends at once and is reaped by waitpid. Without the reaping it would stay a zombie,
    // whose process id still counts as existing.
    pid_t dead = fork();
    if (dead == 0)
        _exit(0);
    waitpid(dead, nullptr, 0);
    // This child sleeps until it is killed at the end of the test, so its process id stays in use
    // while the clean-up runs.
    pid_t alive = fork();
    if (alive == 0) {
        pause();
        _exit(0);
    }
    const std::string dir = dirOf("leftovers");
    auto name = [](pid_t pid) { return channelFileName(pid, 0x00C0FFEE00C0FFEEull); };
    // Each semaphore object is a temporary that is destroyed at once. The name stays behind in the
    // system, as after a host that was killed.
    auto semaphores = [&](pid_t pid) {
        for (const char* side : {"_m", "_s"})
            RpcNamedSemaphore(RpcNamedSemaphore::Mode::CreateExclusive, "/" + name(pid) + side);
    };
    auto semaphoreExists = [&](pid_t pid, const char* side) { return exists("/dev/shm/sem." + name(pid) + side); };
    // Exclusive creation fails on a name that exists, so remains of an earlier run with the same
    // process id are cleared first.
    RpcNamedSemaphore::remove("/" + name(dead) + "_m");
    RpcNamedSemaphore::remove("/" + name(dead) + "_s");
    writeFile(dir + "/" + name(dead), "left");
    semaphores(dead);
    writeFile(dir + "/" + name(alive), "running");
    writeFile(dir + "/" + name(dead) + ".png", "not a channel");
    writeFile(dir + "/vorla-1234", "not a channel");
    writeFile(dir + "/" + name(dead) + "-1", "not a channel");
    writeFile(dir + "/" + name(dead + 1), "another user's");
    ASSERT_EQ(chown((dir + "/" + name(dead + 1)).c_str(), Nobody, Nobody), 0);
    // Names without the random part, as earlier versions made them.
    char older[32];
    std::snprintf(older, sizeof older, "vorla-%08X", unsigned(dead));
    writeFile(dir + "/" + older, "left by an earlier version");

    // The four are the ended process's file, its two semaphores and the file with the older,
    // shorter name.
    EXPECT_EQ(removeDeadChannels(dir), 4);
    EXPECT_FALSE(exists(dir + "/" + older));
    EXPECT_FALSE(exists(dir + "/" + name(dead)));
    EXPECT_FALSE(semaphoreExists(dead, "_m"));
    EXPECT_FALSE(semaphoreExists(dead, "_s"));
    for (const std::string& kept : {name(alive), name(dead) + ".png", std::string("vorla-1234"), name(dead) + "-1", name(dead + 1)})
        EXPECT_TRUE(exists(dir + "/" + kept)) << kept;

    // The sleeping child would never end by itself; waitpid then reaps it.
    kill(alive, SIGKILL);
    waitpid(alive, nullptr, 0);
}

TEST(RpcSharedPath, ChosenOnceAndReusedByRuns)
{
    // The first call fixes the path for this process, which the changed variable further down
    // checks.
    std::string path = sharedFilePath();
    char head[32];
    std::snprintf(head, sizeof head, "/vorla-%08X-", unsigned(getpid()));
    const std::string folder = std::getenv("VORLA_RPC_DIR");
    // rfind with position 0 looks only at the start of the string, so this tests for a prefix.
    EXPECT_EQ(path.rfind(folder + head, 0), 0u) << path;
    // One for the slash and 31 for the name: "vorla-" has 6 characters, the process id 8, the dash
    // 1 and the token 16.
    EXPECT_EQ(path.size(), folder.size() + 1 + 31) << path;
    EXPECT_EQ(channelProcessId(semaphoreBaseName(path)), getpid());
    setenv("VORLA_RPC_DIR", "/elsewhere", 1);
    EXPECT_EQ(sharedFilePath(), path);
    // Given a size, MappedFileImpl acts as the owner: it creates the file and removes it when
    // destroyed. The second round shows that the same path can be used again.
    for (int run = 0; run < 2; ++run) {
        {
            MappedFileImpl file(path.c_str(), RpcMsgPad::MappedSize);
            EXPECT_TRUE(exists(path));
        }
        EXPECT_FALSE(exists(path)) << "removed at the end of run " << run;
    }
    // Random parts differ from run to run of the program, and a renewed
    // name is kept from then on.
    setenv("VORLA_RPC_DIR", folder.c_str(), 1);
    const std::string renewed = renewSharedFilePath();
    EXPECT_NE(renewed, path);
    EXPECT_EQ(renewed.rfind(folder + head, 0), 0u) << renewed;
    EXPECT_EQ(sharedFilePath(), renewed);
}

TEST(RpcSharedPath, ChannelNamesAndTheirProcessIds)
{
    EXPECT_EQ(channelFileName(0x1A2B, 0x0123456789ABCDEFull), "vorla-00001A2B-0123456789ABCDEF");
    // An expected id of 0 means "no channel name". The refused names have a token of 15 digits,
    // lower-case digits, a wrong separator, an unknown ending, process id zero, too short an id or
    // another prefix. The token and the ending _m or _s may be missing.
    struct Case {
        const char* name;
        int pid;
    } cases[] = {
        {"vorla-00001A2B-0123456789ABCDEF", 0x1A2B}, {"vorla-00001A2B-0123456789ABCDEF_m", 0x1A2B},
        {"vorla-00001A2B-0123456789ABCDEF_s", 0x1A2B}, {"vorla-00001A2B", 0x1A2B},
        {"vorla-00001A2B_m", 0x1A2B},                  {"vorla-00001A2B-0123456789ABCDE", 0},
        {"vorla-00001A2B-0123456789abcdef", 0},        {"vorla-00001A2B+0123456789ABCDEF", 0},
        {"vorla-00001A2B-0123456789ABCDEF_x", 0},      {"vorla-00000000-0123456789ABCDEF", 0},
        {"vorla-1234", 0},                             {"other-00001A2B-0123456789ABCDEF", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(channelProcessId(c.name), c.pid) << c.name;
    EXPECT_NE(channelToken(), channelToken());
}

// The base name starts after the last slash or backslash, whichever comes later. The two semaphore
// names put a single slash in front, the form POSIX asks for, and add _m or _s.
TEST(RpcSharedPath, SemaphoreNames)
{
    EXPECT_EQ(semaphoreBaseName("/a/b/vorla-0000ABCD"), "vorla-0000ABCD");
    EXPECT_EQ(semaphoreBaseName("C:\\x\\vorla-1"), "vorla-1");
    EXPECT_EQ(semaphoreBaseName("/a\\b/c\\vorla-2"), "vorla-2");
    EXPECT_EQ(masterSemaphoreName("/t/vorla-0000ABCD"), "/vorla-0000ABCD_m");
    EXPECT_EQ(slaveSemaphoreName("/t/vorla-0000ABCD"), "/vorla-0000ABCD_s");
}

// ---------------------------------------------------------------- shared file

TEST(RpcMappedFile, MasterCreatesFreshFileAndPad)
{
    std::string path = dirOf("master") + "/vorla-00000042";
    // The leftover differs from a proper file in both size and mode, so the checks below show that
    // neither survives.
    writeFile(path, std::string(100, 'z'), 0644); // our own leftover: replaced
    {
        RpcChannelEnd end(RpcChannelEnd::Role::Master);
        end.createFile(path);
        struct stat st = statOf(path);
        // This is the pad's largest data size, 0x400000 or 4194304 bytes, plus 45 bytes.
        EXPECT_EQ(st.st_size, 4194349);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        RpcMsgPad* pad = end.pad();
        pad->init(4321, false);
        EXPECT_EQ(pad->get_version(), 5u);
        EXPECT_EQ(pad->get_max_data_size(), 0x400000u);
        EXPECT_EQ(pad->get_master_pid(), 4321);
        EXPECT_EQ(pad->get_bo_mark(), 1234);
        EXPECT_EQ(pad->get_message_code(), M2S_Idle);
        EXPECT_EQ(pad->flag_master, 0);
        EXPECT_EQ(pad->flag_slave, 0);
        EXPECT_EQ(pad->get_data_size(), 0u);
        EXPECT_EQ(pad->get_msg_block(), 0u);
        EXPECT_EQ(pad->get_master_error(), 0);
        EXPECT_FALSE(pad->get_broken_system());
        pad->raise_master_error();
        EXPECT_EQ(pad->get_master_error(), -1);

        // The child maps the whole file and sees the same bytes.
        MappedFileImpl child(path.c_str());
        EXPECT_EQ(child.length(), 4194349u);
        EXPECT_FALSE(child.owner());
        EXPECT_EQ(static_cast<RpcMsgPad*>(child.address())->get_master_pid(), 4321);
    }
    EXPECT_FALSE(exists(path));
}

TEST(RpcMappedFile, PadInitTrace)
{
    std::string log = TestSupport::testRoot() + "/padinit.log";
    std::string path = dirOf("padinit") + "/vorla-00000043";
    for (int broken : {0, 1}) {
        // Removing the log before each round makes sure the line found was written in that round.
        std::remove(log.c_str());
        TestSupport::ChildProcess child({RPC_TEST_PEER, "padinit", log, path, std::to_string(broken)}, TestSupport::captured({{"VORLA_RPC_LOG", "1"}}));
        pid_t pid = child.pid();
        const int status = child.wait();
        ASSERT_EQ(status, 0) << child.err();
        // The process id expected here is the child's, since the peer program initialises the pad
        // itself.
        std::string line = "[S]: RpcMsgPad::init() version = 5 max_data_size = 4194304 master_pid = " +
                           std::to_string(pid) + " bo_mark_ = 1234 broken_system_ = " + std::to_string(broken) + "\n";
        EXPECT_NE(TestSupport::slurp(log).find(line), std::string::npos) << TestSupport::slurp(log);
    }
}

TEST(RpcMappedFile, MasterNeverWritesThroughForeignEntries)
{
    // In every case the creation must fail with the same error, and whatever held the name must be
    // left as it was.
    std::string dir = dirOf("planted");
    std::string target = dir + "/target";
    writeFile(target, "keep me");

    std::string link = dir + "/vorla-00000001";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(expectRuntimeError([&] { MappedFileImpl f(link.c_str(), RpcMsgPad::MappedSize); }),
              "master open failed");
    EXPECT_EQ(TestSupport::slurp(target), "keep me");
    EXPECT_TRUE(exists(link)) << "left untouched";

    std::string foreign = dir + "/vorla-00000002";
    writeFile(foreign, "theirs");
    ASSERT_EQ(chown(foreign.c_str(), Nobody, Nobody), 0);
    EXPECT_EQ(expectRuntimeError([&] { MappedFileImpl f(foreign.c_str(), RpcMsgPad::MappedSize); }),
              "master open failed");
    EXPECT_EQ(TestSupport::slurp(foreign), "theirs");

    std::string folder = dir + "/vorla-00000003";
    mkdir(folder.c_str(), 0700);
    EXPECT_EQ(expectRuntimeError([&] { MappedFileImpl f(folder.c_str(), RpcMsgPad::MappedSize); }),
              "master open failed");

    EXPECT_EQ(expectRuntimeError([&] { MappedFileImpl f((dir + "/missing/vorla").c_str(), 64); }),
              "master open failed");
}

TEST(RpcMappedFile, ChildRefusesWrongFiles)
{
    std::string dir = dirOf("child");
    // With a file of full size and proper mode as the starting point, each case is wrong in one
    // respect only.
    std::string full(RpcMsgPad::FileSize, '\0');
    struct Case {
        const char* name;
        std::function<std::string()> make;
        const char* error;
    } cases[] = {
        {"missing", [&] { return dir + "/none"; }, "slave open failed"},
        {"other owner",
         [&] {
             std::string p = dir + "/owner";
             writeFile(p, full);
             chown(p.c_str(), Nobody, Nobody);
             return p;
         },
         "slave open failed"},
        {"group readable",
         [&] {
             std::string p = dir + "/mode";
             writeFile(p, full, 0640);
             return p;
         },
         "slave open failed"},
        {"a link",
         [&] {
             std::string p = dir + "/good", l = dir + "/link";
             writeFile(p, full);
             symlink(p.c_str(), l.c_str());
             return l;
         },
         "slave open failed"},
        {"a folder",
         [&] {
             std::string p = dir + "/folder";
             mkdir(p.c_str(), 0700);
             return p;
         },
         "slave open failed"},
        {"too short",
         [&] {
             std::string p = dir + "/short";
             // One byte short of the mapped size: the file opens, and the refusal comes from the
             // mapping step with its own error.
             writeFile(p, std::string(RpcMsgPad::MappedSize - 1, '\0'));
             return p;
         },
         "slave mmap failed"},
    };
    for (const Case& c : cases) {
        std::string path = c.make();
        EXPECT_EQ(expectRuntimeError([&] { MappedFileImpl f(path.c_str()); }), c.error) << c.name;
    }
    // The file was made by the link case above. Opening it directly works, which shows that the
    // link alone caused the refusal there.
    std::string good = dir + "/good";
    EXPECT_EQ(expectRuntimeError([&] { MappedFileImpl f(good.c_str()); }), "(no error)");
    EXPECT_TRUE(exists(good)) << "the child never removes the file";
}

// ---------------------------------------------------------------- semaphores

TEST(RpcSemaphores, CreatedPrivateRemovedAndLeftoversReplaced)
{
    // The process id in the name keeps parallel runs apart, as semaphore names are shared by the
    // whole system.
    std::string path = dirOf("sem") + "/vorla-7E57" + std::to_string(getpid());
    std::string base = semaphoreBaseName(path);
    std::string m = "/dev/shm/sem." + base + "_m", s = "/dev/shm/sem." + base + "_s";

    // A leftover of a crashed run, with a count.
    {
        // The name is removed with a leading slash and created without one; both forms reach the
        // same semaphore, as the check after this block shows.
        RpcNamedSemaphore::remove("/" + base + "_m");
        RpcNamedSemaphore old(RpcNamedSemaphore::Mode::CreateExclusive, base + "_m");
        old.post();
    }
    ASSERT_TRUE(exists(m));

    RpcChannelEnd master(RpcChannelEnd::Role::Master), slave(RpcChannelEnd::Role::Slave);
    master.createFile(path);
    master.pad()->init(getpid(), false);
    slave.openFile(path);
    // At this point only the leftover _m exists. Opening must fail on the missing _s without
    // creating it.
    EXPECT_THROW(slave.openSemaphores(), boost::interprocess::interprocess_exception) << "the child never creates";
    EXPECT_FALSE(exists(s));

    master.createSemaphores();
    EXPECT_EQ(statOf(m).st_mode & 0777, 0600u);
    EXPECT_EQ(statOf(s).st_mode & 0777, 0600u);
    // If the old semaphore had been reused, its count of one would let this succeed.
    EXPECT_FALSE(master.tryOwn()) << "the leftover's count is gone";

    slave.openSemaphores();
    // Waking the peer posts the other side's semaphore, so one post can be taken exactly once.
    slave.wakePeer();
    EXPECT_TRUE(master.tryOwn());
    EXPECT_FALSE(master.tryOwn());
    master.wakePeer();
    EXPECT_TRUE(slave.waitOwn(1000));
    EXPECT_FALSE(slave.waitOwn(20));

    slave.closeSemaphores();
    master.closeSemaphores();
    // Closing ends only the use of the semaphores; their names go away with this separate step.
    master.removeSemaphoreNames();
    EXPECT_FALSE(exists(m));
    EXPECT_FALSE(exists(s));
}

TEST(RpcSpinCounters, PostTryAndTimedWait)
{
    // The spin counters live in the pad itself, so ordinary memory is enough and neither a file
    // nor a semaphore is needed.
    std::vector<unsigned char> bytes(RpcMsgPad::MappedSize);
    auto* pad = reinterpret_cast<RpcMsgPad*>(bytes.data());
    pad->init(1, true);
    EXPECT_FALSE(try_flag_master(pad));
    // Posts add up and are not merged: two posts give 2, the try takes it to 1 and the timed wait
    // to 0. With a timeout of 0 the wait still takes a count that is there, while the next one
    // runs out after 5 ms.
    post_flag_master(pad);
    post_flag_master(pad);
    EXPECT_EQ(pad->flag_master, 2);
    EXPECT_TRUE(try_flag_master(pad));
    EXPECT_TRUE(timed_flag_master(pad, 0));
    EXPECT_FALSE(timed_flag_master(pad, 5));
    EXPECT_EQ(pad->flag_master, 0);
    pad->flag_slave = -3; // never taken below zero
    EXPECT_FALSE(try_flag_slave(pad));
    EXPECT_EQ(pad->flag_slave, -3);

    // Posts from another thread while a timed wait sleeps.
    pad->flag_slave = 0;
    // The post comes after about 20 ms, well within the limit of 5000 ms, so the wait has to
    // notice a change made while it runs.
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        post_flag_slave(pad);
    });
    EXPECT_TRUE(timed_flag_slave(pad, 5000));
    poster.join();
}

// ---------------------------------------------------------------- ping-pong

namespace {

// Plays the master against the peer program for `count` messages and then checks that the wake-ups
// came out even.
void pingPong(bool spin, int count)
{
    std::string path = dirOf(spin ? "spin" : "sem") + "/vorla-" + std::to_string(getpid());
    TestPort port(RpcChannelEnd::Role::Master);
    // File, pad and semaphores must be ready before the child starts, because the child only opens
    // them and never creates them.
    port.end.createFile(path);
    port.end.pad()->init(getpid(), spin);
    if (!spin)
        port.end.createSemaphores();
    TestSupport::ChildProcess child({RPC_TEST_PEER, "pingpong", path, std::to_string(count)}, TestSupport::captured());
    for (uint32_t i = 0; i < uint32_t(count); ++i) {
        // The payload is the running number, and the answer must be that number XORed with
        // 0xA5A5A5A5: 0 gives 0xA5A5A5A5, 1 gives 0xA5A5A5A4. An answer left over from the message
        // before would not match.
        ASSERT_TRUE(port.send_message(5, &i, 4))
            << "message " << i << " lost " << port.lostWakeups << " doubled " << port.doubledWakeups;
        uint32_t answer = 0;
        std::memcpy(&answer, port.end.pad()->data(), 4);
        ASSERT_EQ(port.end.pad()->get_message_code(), 261);
        ASSERT_EQ(answer, i ^ 0xA5A5A5A5u);
    }
    // The stop goes out by hand, since send_message would wait for an answer and count its absence
    // as a lost wake-up.
    port.end.store(M2S_Stop, nullptr, 0);
    port.end.wakePeer();
    const int status = child.wait();
    EXPECT_EQ(status, 0) << child.err();
    // The child has ended and can't post any more, so a count found here would be a wake-up that
    // no message accounts for.
    EXPECT_FALSE(port.end.tryOwn()) << "a wake-up too many";
    if (!spin) {
        port.end.closeSemaphores();
        port.end.removeSemaphoreNames();
    }
}

} // namespace

TEST(RpcPingPong, SemaphoreMode) { pingPong(false, 10000); }
TEST(RpcPingPong, SpinMode) { pingPong(true, 10000); }

TEST(RpcPingPong, SpinTraces)
{
    std::string path = dirOf("spintrace") + "/vorla-1";
    std::string log = TestSupport::testRoot() + "/spintrace.log";
    TestPort port(RpcChannelEnd::Role::Master);
    port.end.createFile(path);
    port.end.pad()->init(getpid(), true);
    // The peer gets its trace switched on and a log file of its own, which is read only after it
    // has ended.
    TestSupport::ChildProcess child({RPC_TEST_PEER, "pingpong", path, "1"}, TestSupport::captured({{"VORLA_RPC_LOG", "1"}, {"RPC_TEST_LOG", log}}));
    uint32_t zero = 0;
    // One complete exchange produces the "ok" wait and the post with count 1 that are looked for
    // below.
    ASSERT_TRUE(port.send_message(5, &zero, 4));
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the child's waits time out meanwhile
    port.end.store(M2S_Stop, nullptr, 0);
    port.end.wakePeer();
    const int status = child.wait();
    EXPECT_EQ(status, 0) << child.err();
    std::string content = TestSupport::slurp(log);
    // The lines are looked for singly, so their order and any other output between them don't
    // matter.
    for (const char* line : {"[S]: timed_flag_slave() : ok\n", "[S]: post_flag_master(), 1\n",
                             "[S]: timed_flag_slave() : false\n", "[S]: try_flag_slave() : false\n"})
        EXPECT_NE(content.find(line), std::string::npos) << line << "\n" << content;
}
