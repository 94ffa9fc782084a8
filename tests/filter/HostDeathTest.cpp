// A host killed while the program filters: the program ends within a second,
// and the channel the host left (the shared file, both semaphore names) goes
// when the next run starts its channel. The test kills only the host stand-in it started, and collects
// the orphaned program as the subreaper of its own processes.

#include "host/ImageFile.h"
#include "host/ImageNoise.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
using testfiles::slurp;

std::string root() { return std::getenv("CALMORA_TEST_ROOT"); }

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

    std::vector<std::string> args = {HOST_EXE, "--plugin", PLUGIN_BUNDLE, "--in", in, "--out", root() + "/out.png",
                                     "--no-dialog", "--descriptor", root() + "/replay.descriptor"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, (root() + "/host.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    pid_t host = 0;
    ASSERT_EQ(posix_spawn(&host, HOST_EXE, &files, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&files);

    pid_t program = 0;
    const bool filtering = waitFor(
        [&] {
            const std::vector<pid_t> children = childrenOf(host);
            if (!children.empty())
                program = children.front();
            return program > 0 && programLogs().find("thread::run(): enter") != std::string::npos;
        },
        std::chrono::seconds(60));
    kill(host, SIGKILL);
    int status = 0;
    waitpid(host, &status, 0);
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
    const std::string cmd = std::string(HOST_EXE) + " --plugin '" PLUGIN_BUNDLE "' --in '" + small + "' --out '" +
                            root() + "/small-out.png' --no-dialog --descriptor '" + root() +
                            "/replay.descriptor' > '" + root() + "/next.out' 2>&1 < /dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << slurp(root() + "/next.out");
    const std::string channels = std::getenv("VORLA_RPC_DIR");
    EXPECT_TRUE(fs::is_empty(channels)) << fs::directory_iterator(channels)->path();
    EXPECT_FALSE(semaphoreLeft(host, "m"));
    EXPECT_FALSE(semaphoreLeft(host, "s"));
}
