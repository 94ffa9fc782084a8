// The child killed with SIGKILL at each stage of a run without the dialog:
// the host stand-in with the real plug-in and the real program. The program
// stops itself at a named log line (CALMORA_STOP_AT), the test kills it
// there, and then the host call must fail and the run leave nothing behind.

#include "host/ImageFile.h"
#include "host/ImageNoise.h"

#include "support/ChildProcess.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using TestSupport::slurp;

using TestSupport::testRoot;

std::string root() { return testRoot(); }

using TestSupport::childOf;

std::string statField(pid_t pid, int n) { return TestSupport::procStatField(pid, n); }

bool folderEmpty(const std::string& dir)
{
    return !fs::exists(dir) || fs::directory_iterator(dir) == fs::directory_iterator();
}

struct Stage {
    const char* name;
    const char* stopAt;    // the log line the program stops at
    const char* failing;   // the host's line for the call that must fail
};

std::ostream& operator<<(std::ostream& out, const Stage& s) { return out << s.name; }

// The stages of a run without the dialog, in order. The first child call
// of such a run is Prepare.
const Stage kStages[] = {
    {"ProgramStart", "[GlueMain] Start", "selector Prepare (2) -> "},
    {"StartEntered", "EP S", "selector Start (3) -> "},
    {"LoadingBegins", "UI.10", "selector Start (3) -> "},
    {"LoadingFirstPlaneIn", "loadPlane: done", "selector Start (3) -> "},
    {"FilteringBegins", "UI.16", "selector Start (3) -> "},
    {"FilteringInTheWorker", "thread::run(): enter", "selector Start (3) -> "},
    {"WritingBackBegins", "UI.17 - ok = true", "selector Start (3) -> "},
    {"WritingBackFirstPlaneOut", "putChannel: done", "selector Start (3) -> "},
};

// Polls until `done` holds or `seconds` pass.
template <class F>
bool waitFor(F done, int seconds)
{
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Starts the host stand-in with the plug-in and `args` as a process of this
// test, in the folder `cwd`, with its output in `outFile`.
bool startHost(TestSupport::ChildProcess& host, std::vector<std::string> args, const std::string& cwd,
               const std::string& outFile)
{
    args.insert(args.begin(), {HOST_EXE, "--plugin", PLUGIN_BUNDLE});
    TestSupport::ChildOptions options;
    options.cwd = cwd;
    options.in = "/dev/null";
    options.out = options.err = outFile;
    return host.start(args, options);
}

class FilterKill : public ::testing::TestWithParam<Stage> {
protected:
    static void SetUpTestSuite()
    {
        // A child the plug-in fails to reap would go to init once the host
        // ends and vanish from sight; as the subreaper this test sees it.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
    }
};

// Nothing of the host's run is left: no process (running or zombie: a
// leftover would now be this test's), no shared file in the channel folder,
// no named semaphore.
void expectNothingLeftOf(pid_t hostPid)
{
    EXPECT_EQ(TestSupport::leftoversOfHostRun(hostPid), "");
}

} // namespace

TEST_P(FilterKill, TheHostCallFailsAndTheRunLeavesNothing)
{
    const Stage& stage = GetParam();
    // 3 planes of a noisy picture: the loading and writing back lines come
    // once per plane, so the stop lands between planes.
    host::HostImage noisy = host::cleanPicture(160, 120, 8);
    host::addGaussianNoise(noisy, 20.0 / 255.0, 5);
    const std::string in = root() + "/noisy.png", out = root() + "/out.png";
    std::string error;
    ASSERT_TRUE(host::writeImage(in, noisy, &error)) << error;
    const std::string descriptor = root() + "/replay.descriptor";
    std::ofstream(descriptor) << slurp(CLASSIC_DESCRIPTOR);

    setenv("VORLA_LOG_RULES", "default=debug;lib.adobeplugin=debug;qt*=warning", 1);
    setenv("CALMORA_STOP_AT", stage.stopAt, 1);
    const std::string hostOut = root() + "/host.out";
    TestSupport::ChildProcess host;
    ASSERT_TRUE(startHost(host, {"--in", in, "--out", out, "--no-dialog", "--descriptor", descriptor}, root(), hostOut));
    unsetenv("CALMORA_STOP_AT");

    // The child stops itself at the stage's line.
    pid_t child = 0;
    const bool stopped = waitFor(
        [&] {
            if (!child)
                child = childOf(host.pid());
            return !host.running() || (child && statField(child, 3) == "T");
        },
        120);
    ASSERT_TRUE(stopped && host.running() && child) << "the child never stopped at \"" << stage.stopAt << "\"\n"
                                                 << slurp(hostOut);
    ASSERT_EQ(kill(child, SIGKILL), 0);
    ASSERT_TRUE(host.waitFor(std::chrono::seconds(60))) << "the host still waits 60 s after the child was killed\n" << slurp(hostOut);
    const std::string report = slurp(hostOut);

    // The call fails with a non-zero result, and the host stops there.
    ASSERT_TRUE(WIFEXITED(host.status())) << report;
    EXPECT_NE(WEXITSTATUS(host.status()), 0) << report;
    const size_t at = report.find(stage.failing);
    ASSERT_NE(at, std::string::npos) << report;
    EXPECT_NE(std::atoi(report.c_str() + at + std::strlen(stage.failing)), 0) << report;
    EXPECT_EQ(report.find("selector Finish"), std::string::npos) << report;

    EXPECT_FALSE(fs::exists(out)) << report;
    EXPECT_TRUE(kill(child, 0) == -1 && errno == ESRCH) << "the killed child is still there, state "
                                                         << statField(child, 3);
    expectNothingLeftOf(host.pid());
}

INSTANTIATE_TEST_SUITE_P(EachStage, FilterKill, ::testing::ValuesIn(kStages),
                         [](const ::testing::TestParamInfo<Stage>& info) { return std::string(info.param.name); });

// Between calls the child and the channel stay up for the next selector: a
// host that quits after Parameters (say, its user closed the document) ends
// the plug-in with both running. They must go with the host, and nothing may
// be written into the host's working folder on the way out.
TEST_F(FilterKill, AHostThatQuitsBetweenCallsLeavesNothing)
{
    const std::string in = root() + "/small.png", cwd = root() + "/cwd";
    std::string error;
    ASSERT_TRUE(host::writeImage(in, host::cleanPicture(40, 30, 8), &error)) << error;
    fs::create_directory(cwd);
    setenv("VORLA_RPC_LOG", "1", 1); // the channel's lines up to the end
    const std::string hostOut = root() + "/host.out";
    TestSupport::ChildProcess host;
    ASSERT_TRUE(startHost(host, {"--in", in, "--selectors", "parameters"}, cwd, hostOut));
    ASSERT_TRUE(host.waitFor(std::chrono::seconds(120))) << slurp(hostOut);
    const std::string report = slurp(hostOut);
    EXPECT_NE(report.find("selector Parameters (1) -> 0"), std::string::npos) << report;
    expectNothingLeftOf(host.pid());
    EXPECT_TRUE(folderEmpty(cwd)) << "written into the host's working folder";
}
