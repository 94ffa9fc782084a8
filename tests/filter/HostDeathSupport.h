#pragma once
// Helpers of the tests that kill the host stand-in while the program works
// for it: the program found as the host's child, its log lines, and what the
// host's channel left in the channel folder and among the named semaphores.
// The tests kill only the host they started; as the subreaper of their own
// processes they collect the orphaned program.

#include "host/ImageFile.h"
#include "host/ImageNoise.h"

#include "support/ChildProcess.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace HostDeath {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

template <class F>
bool waitFor(F done, std::chrono::milliseconds limit)
{
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Writes a noisy 8-bit picture of w x h to `path`.
inline void writeNoisyPicture(const std::string& path, int w, int h, unsigned seed)
{
    host::HostImage noisy = host::cleanPicture(w, h, 8);
    host::addGaussianNoise(noisy, 20.0 / 255.0, seed);
    std::string error;
    ASSERT_TRUE(host::writeImage(path, noisy, &error)) << error;
}

// Starts the host stand-in with the plug-in and `args`, its output in
// `outFile`, as a process of this test, which becomes the subreaper of its
// descendants (an orphaned program becomes its child). The program logs its
// window's and its filter's progress lines.
inline bool startHost(TestSupport::ChildProcess& host, std::vector<std::string> args, const std::string& outFile)
{
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
        return false;
    setenv("VORLA_LOG_RULES", "default=warning", 1);
    args.insert(args.begin(), {HOST_EXE, "--plugin", PLUGIN_BUNDLE});
    TestSupport::ChildOptions options;
    options.in = "/dev/null";
    options.out = options.err = outFile;
    return host.start(args, options);
}

// The children of the main thread of `pid` (the host calls the plug-in on it).
inline std::vector<pid_t> childrenOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::vector<pid_t> found;
    for (pid_t c; in >> c;)
        found.push_back(c);
    return found;
}

// Everything the program wrote into its numbered logs so far.
inline std::string programLogs()
{
    std::string all;
    const fs::path logs = fs::path(std::getenv("XDG_DATA_HOME")) / "VORLA" / "Logs";
    if (fs::exists(logs))
        for (const auto& e : fs::directory_iterator(logs))
            if (e.path().filename().string().rfind("Vorla_", 0) == 0)
                all += TestSupport::slurp(e.path());
    return all;
}

// Whether a semaphore of a channel of process `host` is left in /dev/shm
// (its names carry the process id and a random part).
inline bool semaphoreLeft(pid_t host, const char* side)
{
    char head[32];
    std::snprintf(head, sizeof head, "sem.vorla-%08X", unsigned(host));
    const std::string tail = std::string("_") + side;
    for (const auto& e : fs::directory_iterator("/dev/shm")) {
        const std::string name = e.path().filename().string();
        if (name.rfind(head, 0) == 0 && name.size() >= tail.size() &&
            name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
            return true;
    }
    return false;
}

// Nothing of the channel of `host` is left: the channel folder is empty and
// neither semaphore name exists.
inline bool channelGone(pid_t host)
{
    return fs::is_empty(std::getenv("VORLA_RPC_DIR")) && !semaphoreLeft(host, "m") && !semaphoreLeft(host, "s");
}

// Waits for the host's child to write `line` into its log, up to `limit`.
// Returns the child's process id, 0 when it never did.
inline pid_t programAtLine(pid_t host, const std::string& line, std::chrono::milliseconds limit)
{
    pid_t program = 0;
    const bool reached = waitFor(
        [&] {
            const std::vector<pid_t> children = childrenOf(host);
            if (!children.empty())
                program = children.front();
            return program > 0 && programLogs().find(line) != std::string::npos;
        },
        limit);
    return reached ? program : 0;
}

// After its host was killed: the orphaned `program` (now this process's
// child) must end within a second, having removed the channel itself, with
// status 1. A program still running after 1.5 s is killed.
inline void expectTheProgramEndsAndRemovesTheChannel(pid_t host, pid_t program)
{
    const auto killed = Clock::now();
    int status = 0;
    const bool ended =
        waitFor([&] { return waitpid(program, &status, WNOHANG) == program; }, std::chrono::milliseconds(1500));
    const auto took = Clock::now() - killed;
    if (!ended) {
        kill(program, SIGKILL);
        waitpid(program, nullptr, 0);
    }
    ASSERT_TRUE(ended) << "the program went on after its host was killed\n" << programLogs();
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "wait status " << status;
    // Checked before any other run could have removed it.
    EXPECT_TRUE(channelGone(host)) << programLogs();
}

} // namespace HostDeath
