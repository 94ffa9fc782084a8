// A host killed while the program filters: the program ends within a second,
// and the channel the host left (the shared file, both semaphore names) goes
// when the next run starts its channel. The test kills only the host stand-in it started, and collects
// the orphaned program as the subreaper of its own processes.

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
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
using TestSupport::slurp;

std::string root() { return TestSupport::testRoot(); }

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

// The children of the main thread of `pid` (the host calls the plug-in on it).
std::vector<pid_t> childrenOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::vector<pid_t> found;
    for (pid_t c; in >> c;)
        found.push_back(c);
    return found;
}

std::string programLogs()
{
    std::string all;
    const fs::path logs = fs::path(std::getenv("XDG_DATA_HOME")) / "VORLA" / "Logs";
    if (fs::exists(logs))
        for (const auto& e : fs::directory_iterator(logs))
            if (e.path().filename().string().rfind("Vorla_", 0) == 0)
                all += slurp(e.path());
    return all;
}

// Whether a semaphore of a channel of process `host` is left in /dev/shm
// (its names carry the process id and a random part).
bool semaphoreLeft(pid_t host, const char* side)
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

} // namespace

TEST(HostDeath, TheProgramEndsAndTheNextRunRemovesTheChannel)
{
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    setenv("VORLA_LOG_RULES", "default=warning", 1);
    host::HostImage noisy = host::cleanPicture(800, 600, 8);
    host::addGaussianNoise(noisy, 20.0 / 255.0, 9);
    const std::string in = root() + "/big.png";
    std::string error;
    ASSERT_TRUE(host::writeImage(in, noisy, &error)) << error;
    // The widest search window: the filtering takes many seconds.
    std::string descriptor = slurp(CLASSIC_DESCRIPTOR);
    const std::string key = "6B414842 6C6F6E67 ";
    const size_t at = descriptor.find(key);
    ASSERT_NE(at, std::string::npos);
    descriptor.replace(at + key.size(), descriptor.find('\n', at) - at - key.size(), "20");
    std::ofstream(root() + "/replay.descriptor") << descriptor;

    TestSupport::ChildOptions options;
    options.in = "/dev/null";
    options.out = options.err = root() + "/host.out";
    TestSupport::ChildProcess hostProcess;
    ASSERT_TRUE(hostProcess.start({HOST_EXE, "--plugin", PLUGIN_BUNDLE, "--in", in, "--out", root() + "/out.png",
                                   "--no-dialog", "--descriptor", root() + "/replay.descriptor"},
                                  options));
    const pid_t host = hostProcess.pid();

    pid_t program = 0;
    const bool filtering = waitFor(
        [&] {
            const std::vector<pid_t> children = childrenOf(host);
            if (!children.empty())
                program = children.front();
            return program > 0 && programLogs().find("thread::run(): enter") != std::string::npos;
        },
        std::chrono::seconds(60));
    hostProcess.kill(SIGKILL);
    int status = 0;
    ASSERT_TRUE(filtering) << slurp(root() + "/host.out") << programLogs();

    // The orphan is ours now; it must end at once.
    const auto killed = Clock::now();
    pid_t got = 0;
    const bool ended = waitFor([&] { return (got = waitpid(program, &status, WNOHANG)) == program; },
                               std::chrono::milliseconds(1500));
    if (!ended) {
        kill(program, SIGKILL);
        waitpid(program, nullptr, 0);
    }
    ASSERT_TRUE(ended) << "the program computed on after its host was killed";
    EXPECT_LT(Clock::now() - killed, std::chrono::seconds(1));
    // On its way out the program removed what it could of the channel.
    const bool programCleanedUp = fs::is_empty(std::getenv("VORLA_RPC_DIR")) && !semaphoreLeft(host, "m") &&
                                  !semaphoreLeft(host, "s");
    EXPECT_TRUE(programCleanedUp) << programLogs();

    // The next run's channel removes what the killed host left.
    const std::string small = root() + "/small.png";
    ASSERT_TRUE(host::writeImage(small, host::cleanPicture(40, 30, 8), &error)) << error;
    options.out = options.err = root() + "/next.out";
    const TestSupport::RunResult next =
        TestSupport::run({HOST_EXE, "--plugin", PLUGIN_BUNDLE, "--in", small, "--out", root() + "/small-out.png",
                          "--no-dialog", "--descriptor", root() + "/replay.descriptor"},
                         options);
    EXPECT_EQ(next.status, 0) << next.out;
    const std::string channels = std::getenv("VORLA_RPC_DIR");
    EXPECT_TRUE(fs::is_empty(channels)) << fs::directory_iterator(channels)->path();
    EXPECT_FALSE(semaphoreLeft(host, "m"));
    EXPECT_FALSE(semaphoreLeft(host, "s"));
}
