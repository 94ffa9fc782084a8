// A host killed while the program's window waits for its user: the program
// ends within a second and removes the channel the host left (the shared
// file, both semaphore names) on its way out, although it waits in its
// window's event loop and not on the channel.

#include "HostDeathSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace HostDeath;

namespace {

std::string root() { return TestSupport::testRoot(); }

// The window's first preview is in: nothing more happens until its user acts.
constexpr char kWindowWaits[] = "previewFinishEvent(): ok = true";

} // namespace

TEST(HostDeath, InTheWindowTheProgramEndsAndRemovesTheChannel)
{
    const std::string in = root() + "/noisy.png", out = root() + "/out.png";
    writeNoisyPicture(in, 320, 240, 3);
    // The window's classic algorithm: it needs no model.
    const fs::path store = fs::path(std::getenv("XDG_CONFIG_HOME")) / "VORLA";
    fs::create_directories(store);
    std::ofstream(store / "Calmora.conf") << "[General]\nOldAlgorithm=true\n";
    TestSupport::ChildProcess hostProcess;
    ASSERT_TRUE(startHost(hostProcess, {"--in", in, "--out", out}, root() + "/host.out"));
    const pid_t host = hostProcess.pid();

    // The window has the document and waits for its user.
    const pid_t program = programAtLine(host, kWindowWaits, std::chrono::seconds(120));
    hostProcess.kill(SIGKILL);
    ASSERT_GT(program, 0) << TestSupport::slurp(root() + "/host.out") << programLogs();
    expectTheProgramEndsAndRemovesTheChannel(host, program);
    EXPECT_FALSE(fs::exists(out));
}
