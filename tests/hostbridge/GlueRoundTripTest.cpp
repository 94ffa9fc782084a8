// The emulated host against the real one: the probe child uses the
// descriptor procs, the handle procs and the action suites during Start,
// the real plug-in serves them from the host stand-in.

#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

// Each test runs the host as a shell command and compares the lines the probe child left in its
// own file. The probe is chosen through environment variables, which the host and its child
// inherit, so runProbe sets them before starting the command. Each test first asserts that Start
// returned 0, as the probe's lines mean little otherwise.
std::string root() { return TestSupport::testRoot(); }

using TestSupport::slurp;

// A status of -1 means the command did not exit normally. out holds the host's output and errors
// together, probe the child's lines.
struct ProbeRun {
    int status = -1;
    std::string out, probe;
};

// One host run with the probe doing `what` in Start.
ProbeRun runProbe(const std::string& what, const std::string& args)
{
    // Gives each run its own files; the probe appends, so a shared file would mix the lines of two
    // runs.
    static int n = 0;
    const std::string base = root() + "/probe" + std::to_string(n++);
    setenv("GLUE_PROBE", what.c_str(), 1);
    setenv("GLUE_PROBE_OUT", (base + ".probe").c_str(), 1);
    const std::string cmd = std::string(HOST_EXE) + " --plugin '" PROBE_PLUGIN "' --in '" SAMPLE_IMAGE "' " + args +
                            " > '" + base + ".out' 2>&1 < /dev/null";
    const int status = std::system(cmd.c_str());
    ProbeRun r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(base + ".out");
    r.probe = slurp(base + ".probe");
    return r;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(GlueRoundTrip, ParametersWrittenInStartComeBackInAReplay)
{
    // Both runs name this file: the first saves the parameters there and the second, without a
    // dialog, replays them.
    const std::string descriptor = root() + "/probe.desc";
    ProbeRun record = runProbe("write", "--selectors parameters,run --descriptor '" + descriptor + "'");
    ASSERT_TRUE(contains(record.out, "selector Start (3) -> 0")) << record.out;
    ProbeRun replay = runProbe("read", "--selectors run --no-dialog --descriptor '" + descriptor + "'");
    ASSERT_TRUE(contains(replay.out, "selector Start (3) -> 0")) << replay.out;
    EXPECT_EQ(replay.probe, "Thrs long 42\n"
                            "Name TEXT hello world\n"
                            "Mode enum 1097690740\n"
                            "Flag bool 1\n"
                            "Amnt doub 0.250000\n");
}

TEST(GlueRoundTrip, AHandleChangedInTheChildHoldsTheChangeInTheHost)
{
    ProbeRun r = runProbe("handle", "--selectors run");
    ASSERT_TRUE(contains(r.out, "selector Start (3) -> 0")) << r.out;
    // Size 7 after the growth, the five letters kept, and both added bytes zero.
    EXPECT_EQ(r.probe, "handle 7 abcde 0 0\n");
}

TEST(GlueRoundTrip, ActionSuitesReachTheHostsSuites)
{
    ProbeRun r = runProbe("actions", "--selectors run");
    ASSERT_TRUE(contains(r.out, "selector Start (3) -> 0")) << r.out;
    // In order: Make succeeded, the integer 7, length 3 without a terminator, GetString succeeded,
    // the text, the key present, the other key absent, and an error for the absent one.
    EXPECT_TRUE(contains(r.probe, "descriptor 0 7 3 0 abc 1 0 1\n")) << r.probe;
    EXPECT_TRUE(contains(r.probe, "control Thrs 0 1\n")) << r.probe;
}

} // namespace
