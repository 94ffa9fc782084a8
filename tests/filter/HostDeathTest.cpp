// A host killed while the program filters: the program ends within a second
// and removes the channel the host left (the shared file, both semaphore
// names) on its way out; the next run works as usual. The window's case is
// in HostDeathWindowTest.cpp (it needs an X server).

#include "HostDeathSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace HostDeath;

namespace {

std::string root() { return TestSupport::testRoot(); }

} // namespace

TEST(HostDeath, WhileFilteringTheProgramEndsAndRemovesTheChannel)
{
    const std::string in = root() + "/big.png";
    writeNoisyPicture(in, 800, 600, 9);
    // The widest search window: the filtering takes many seconds.
    std::string descriptor = TestSupport::slurp(CLASSIC_DESCRIPTOR);
    const std::string key = "6B414842 6C6F6E67 ";
    const size_t at = descriptor.find(key);
    ASSERT_NE(at, std::string::npos);
    descriptor.replace(at + key.size(), descriptor.find('\n', at) - at - key.size(), "20");
    std::ofstream(root() + "/replay.descriptor") << descriptor;

    TestSupport::ChildProcess hostProcess;
    ASSERT_TRUE(startHost(hostProcess,
                          {"--in", in, "--out", root() + "/out.png", "--no-dialog", "--descriptor",
                           root() + "/replay.descriptor"},
                          root() + "/host.out"));
    const pid_t host = hostProcess.pid();

    const pid_t program = programAtLine(host, "thread::run(): enter", std::chrono::seconds(60));
    hostProcess.kill(SIGKILL);
    ASSERT_GT(program, 0) << TestSupport::slurp(root() + "/host.out") << programLogs();
    // The orphan is ours now: it ends at once and takes the channel with it.
    expectTheProgramEndsAndRemovesTheChannel(host, program);

    // The next run works and leaves nothing either.
    const std::string small = root() + "/small.png";
    std::string error;
    ASSERT_TRUE(host::writeImage(small, host::cleanPicture(40, 30, 8), &error)) << error;
    TestSupport::ChildOptions options;
    options.in = "/dev/null";
    options.out = options.err = root() + "/next.out";
    const TestSupport::RunResult next =
        TestSupport::run({HOST_EXE, "--plugin", PLUGIN_BUNDLE, "--in", small, "--out", root() + "/small-out.png",
                          "--no-dialog", "--descriptor", root() + "/replay.descriptor"},
                         options);
    EXPECT_EQ(next.status, 0) << next.out;
    const std::string channels = std::getenv("VORLA_RPC_DIR");
    EXPECT_TRUE(fs::is_empty(channels)) << fs::directory_iterator(channels)->path();
}
