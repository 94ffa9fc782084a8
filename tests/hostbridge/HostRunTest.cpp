// The real plug-in in the host stand-in, with the real program as its child.

#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

using TestSupport::slurp;

struct HostRun {
    int status = -1;
    std::string out, log;
};

HostRun runHost(const std::string& selectors)
{
    static int n = 0;
    std::string root = TestSupport::testRoot();
    std::string out = root + "/host" + std::to_string(n++) + ".out";
    std::string cmd = std::string(HOST_EXE) + " --plugin '" PLUGIN_BUNDLE "' --in '" SAMPLE_IMAGE "' --selectors " +
                      selectors + " > '" + out + "' 2>&1 < /dev/null";
    int status = std::system(cmd.c_str());
    HostRun r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(out);
    // Each run gets the next numbered channel log.
    r.log = slurp(std::string(std::getenv("XDG_DATA_HOME")) + "/VORLA/Logs/VorlaRPC_" + std::to_string(n) + ".log");
    return r;
}

} // namespace

TEST(HostRun, AboutSucceedsAndADialogRunEndsCancelledWithTheRealChild)
{
    setenv("VORLA_RPC_LOG", "1", 1);
    HostRun about = runHost("about");
    EXPECT_NE(about.out.find("selector About (0) -> 0"), std::string::npos) << about.out;
    // A dialog run: the filter window closes without applying, so Start
    // ends cancelled and the host stops there.
    HostRun run = runHost("parameters,run");
    EXPECT_EQ(run.status, 1) << run.out;
    for (const char* name : {"Parameters (1) -> 0", "Prepare (2) -> 0", "Start (3) -> -128"})
        EXPECT_NE(run.out.find(std::string("selector ") + name), std::string::npos) << name << run.out;
    // The plug-in stops the child right after the stop message: still a clean end.
    EXPECT_NE(run.log.find("exited with status 0"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("exited with status 1"), std::string::npos);
}
