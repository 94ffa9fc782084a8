/*
 * Walks the state machine that ties a host call to the child's lifetime. The first event creates
 * the machine, opens the channel and starts the child; the test then sends the request through the
 * broker itself, and postEvReturn takes in the answer. After Parameters, Prepare and Start the
 * machine goes back to idle and keeps its child, while after About or Finish it is deleted and the
 * child stopped. killThunkMachine is the way out when that order is broken. Machine and broker are
 * shared by the process, so each test has to leave neither a machine nor a child behind.
 */
#include "PluginTestSupport.h"
#include "RPC/RpcCodes.h"
#include "plugin/ThunkMachine.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace plugintest;
using namespace Vorla::Thunk;

namespace {

RpcMasterBroker& broker() { return RpcMasterBroker::instance(); }

// The "Master: ..." lines of the channel log, in order.
std::vector<std::string> stateTrace()
{
    // rfind with position 0 tests only the start of the line. The prefix "[S]: Master: " is 13
    // characters long, and substr cuts off just that.
    std::vector<std::string> lines;
    std::istringstream in(channelLog());
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("[S]: Master: ", 0) == 0)
            lines.push_back(line.substr(13));
    return lines;
}

// Turns the outcome of a call into text, so that a missing exception can be compared like any
// message. Anything not derived from std::exception passes through.
std::string errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace

TEST(PluginMachine, AboutStartsAndStopsItsChild)
{
    traceOn();
    // 99 comes back as the data value and -5 as the result.
    setenv("FAKE_CHILD_STEPS", "ret=99/-5", 1);
    postEvAbout();
    ASSERT_TRUE(machineExists());
    pid_t child = childPid();
    EXPECT_GT(child, 0);
    ASSERT_TRUE(broker().send_message(5, nullptr, 0));
    postEvReturn();
    EXPECT_FALSE(machineExists()) << "deleted after About";
    EXPECT_EQ(lastAboutResult().data, 99);
    EXPECT_EQ(lastAboutResult().result, -5);
    expectNothingLeft();
    // State_Active surrounds all the other states, although its exit line follows at once on its
    // enter line. Its real end is the ~State_Active pair, which comes last because it takes the
    // child down.
    std::vector<std::string> expected = {
        "State_Active : enter",  "State_Active : exit", "State_Idle : enter",     "State_Idle : exit",
        "State_Entrypoint : enter", "State_About : enter", "State_About : exit", "State_Entrypoint : exit",
        "~State_Active...",      "~State_Active : exit",
    };
    EXPECT_EQ(stateTrace(), expected);
    EXPECT_TRUE(contains(channelLog(), "killing Thunk machine\n"));
}

TEST(PluginMachine, FilterRunUsesOneChild)
{
    traceOn();
    setenv("FAKE_CHILD_STEPS", "ret,ret,ret,ret", 1);
    postEvParameters();
    // Kept so that the later events can be shown to reuse this process and not start another.
    pid_t child = childPid();
    ASSERT_TRUE(broker().send_message(6, nullptr, 0));
    postEvReturn();
    postEvPrepare();
    ASSERT_TRUE(broker().send_message(7, nullptr, 0));
    postEvReturn();
    postEvStart();
    ASSERT_TRUE(broker().send_message(8, nullptr, 0));
    postEvReturn();
    EXPECT_EQ(childPid(), child);
    // Finish is the last event of a run, so only the return after this one deletes the machine.
    postEvFinish();
    ASSERT_TRUE(broker().send_message(10, nullptr, 0));
    EXPECT_EQ(childPid(), child) << "one child for the whole run";
    postEvReturn();
    EXPECT_FALSE(machineExists());
    expectNothingLeft();
    std::vector<std::string> expected = {
        "State_Active : enter", "State_Active : exit", "State_Idle : enter", "State_Idle : exit",
        "State_Entrypoint : enter", "State_Parameters : enter", "State_Parameters : exit", "State_Entrypoint : exit",
        "State_Idle : enter", "State_Idle : exit", "State_Entrypoint : enter", "State_Prepare : enter",
        "State_Prepare : exit", "State_Entrypoint : exit", "State_Idle : enter", "State_Idle : exit",
        "State_Entrypoint : enter", "State_Start : enter", "State_Start : exit", "State_Entrypoint : exit",
        "State_Idle : enter", "State_Idle : exit", "State_Entrypoint : enter", "State_Finish : enter",
        "State_Finish : exit", "State_Entrypoint : exit", "~State_Active...", "~State_Active : exit",
    };
    EXPECT_EQ(stateTrace(), expected);
}

TEST(PluginMachine, UnconsumedEvent)
{
    traceOn();
    // Creates the machine without starting a call. No call is open, so a return event finds no
    // state that handles it.
    getThunkMachine();
    EXPECT_EQ(errorOf([] { postEvReturn(); }), "Master: Unconsumed event");
    killThunkMachine();
    EXPECT_FALSE(machineExists());
    expectNothingLeft();
}

TEST(PluginMachine, KillPathAfterAboutWithoutReturn)
{
    traceOn();
    // 262 is a code the child may send, but it is not a return, so postEvReturn throws and the
    // call stays open.
    setenv("FAKE_CHILD_STEPS", "code=262", 1);
    postEvAbout();
    ASSERT_TRUE(broker().send_message(5, nullptr, 0));
    EXPECT_EQ(errorOf([] { postEvReturn(); }), "Selector:return error");
    std::string second = errorOf([] { killThunkMachine(); });
    // The clean-up may or may not meet the same bad answer again. Either outcome is accepted, as
    // long as the machine and its child are gone afterwards.
    EXPECT_TRUE(second == "(no error)" || second == "Selector:return error") << second;
    EXPECT_FALSE(machineExists());
    expectNothingLeft();
    EXPECT_TRUE(contains(channelLog(), "Master: ~State_Active : exit\n")) << "clean-up ran";
}

TEST(PluginMachine, KillPathAfterTheChildDied)
{
    traceOn();
    setenv("FAKE_CHILD_STEPS", "kill", 1);
    // Start may also be the first event: it creates the machine just as About and Parameters do.
    postEvStart();
    EXPECT_FALSE(broker().send_message(8, nullptr, 0));
    killThunkMachine();
    EXPECT_FALSE(machineExists());
    expectNothingLeft();
    std::string log = channelLog();
    EXPECT_TRUE(contains(log, "disconnectFromChild()...finished\n")) << "M2S_Stop still sent";
    // The send above has already reaped the child, so no signal may be sent to its old process id.
    EXPECT_FALSE(contains(log, "### doneChild: kill child process"));
}

TEST(PluginMachine, EntryFailuresLeaveNothing)
{
    traceOn();
    removeLeftoverNames(); // a run that cannot open its file never reaches them
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::string error;
    } cases[] = {
        {"child exits at once", [] { setenv("FAKE_CHILD_HANDSHAKE", "exit=1", 1); }, "Error connecting to child"},
        {"child answers wrongly", [] { setenv("FAKE_CHILD_HANDSHAKE", "code=300", 1); }, "Error connecting to child"},
    };
    for (const Case& c : cases) {
        c.prepare();
        EXPECT_EQ(errorOf([] { postEvAbout(); }), c.error) << c.name;
        // Called although the event failed, as a caller would do it, so it must cope with a
        // machine that never got as far as a connected child.
        killThunkMachine();
        EXPECT_TRUE(ownSemaphores().empty()) << c.name;
        EXPECT_TRUE(noChildLeft()) << c.name;
        EXPECT_FALSE(exists(sharedFilePath())) << c.name;
    }
}

// Names someone else took first cost the run nothing: the names of the
// earlier form (process id alone), which another local user could make in
// advance, are not ours any more; another user's file at the channel's path
// or a semaphore name that cannot be made or removed costs a fresh random
// name. What they took stays untouched.
TEST(PluginMachine, TakenChannelNamesGiveWayToNewOnes)
{
    traceOn();
    char oldForm[32];
    std::snprintf(oldForm, sizeof oldForm, "vorla-%08X", unsigned(getpid()));
    // The folder is taken from the current path, so the old names are put exactly where the
    // channel's file would go.
    const std::string folder = sharedFilePath().substr(0, sharedFilePath().find_last_of('/'));
    // Someone else's file; a directory stands for a semaphore name that not
    // even root can remove.
    auto foreignFile = [](const std::string& path) {
        std::ofstream(path) << "theirs";
        // Giving a file to another user needs root. Without that right this returns false and the
        // expectation in the case fails.
        return chown(path.c_str(), 65534, 65534) == 0;
    };
    auto blockingDirectory = [](const std::string& path) { return mkdir(path.c_str(), 0700) == 0; };
    struct Case {
        const char* name;
        // Occupies the names for the given path and returns what it made, so the loop can check
        // and remove it afterwards.
        std::function<std::vector<std::string>(const std::string& path)> take;
        bool renamed; // the run needed a fresh name
    } cases[] = {
        {"earlier form of the names",
         [&](const std::string&) {
             const std::vector<std::string> taken = {folder + "/" + oldForm,
                                                     "/dev/shm/sem." + std::string(oldForm) + "_m",
                                                     "/dev/shm/sem." + std::string(oldForm) + "_s"};
             EXPECT_TRUE(foreignFile(taken[0]) && foreignFile(taken[1]) && blockingDirectory(taken[2]));
             return taken;
         },
         false},
        {"file at the path",
         [&](const std::string& path) {
             EXPECT_TRUE(foreignFile(path));
             return std::vector<std::string>{path};
         },
         true},
        {"master semaphore name",
         [&](const std::string& path) {
             // On Linux a named semaphore is a file in /dev/shm with "sem." before its name, so a
             // directory there blocks the name.
             const std::string name = "/dev/shm/sem." + semaphoreBaseName(path) + "_m";
             EXPECT_TRUE(blockingDirectory(name));
             return std::vector<std::string>{name};
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read anew for each case, because the case before may have moved the channel to another
        // name.
        const std::string path = sharedFilePath();
        const std::vector<std::string> taken = c.take(path);
        const size_t logBefore = channelLog().size();
        setenv("FAKE_CHILD_STEPS", "ret=99/-5", 1);
        postEvAbout();
        ASSERT_TRUE(machineExists());
        EXPECT_EQ(sharedFilePath() != path, c.renamed);
        ASSERT_TRUE(broker().send_message(5, nullptr, 0));
        postEvReturn();
        EXPECT_EQ(lastAboutResult().data, 99);
        expectNothingLeft();
        const std::string log = channelLog();
        // Looks only at what this case added to the log. The minimum is needed because substr
        // throws if its start lies past the end.
        EXPECT_EQ(contains(log.substr(std::min(logBefore, log.size())), "is taken"), c.renamed) << log;
        for (const std::string& name : taken) {
            // lstat looks at the name itself and does not follow a link that might have replaced
            // it.
            struct stat st {};
            EXPECT_EQ(lstat(name.c_str(), &st), 0) << name << " stays";
            if (S_ISDIR(st.st_mode)) {
                rmdir(name.c_str());
            } else {
                EXPECT_EQ(slurp(name), "theirs") << name << " never written through";
                unlink(name.c_str());
            }
        }
    }
}

// Mode 0644 has no execute bit for anyone, which stops even root from running the file.
TEST(PluginMachine, LaunchFailureLeavesNothing)
{
    // Run in a copy of the tree whose program file cannot be executed.
    EXPECT_EQ(runInTree("noexec", "Calmora", 0644, "PluginMachineInTree.DISABLED_LaunchFailure"), 0)
        << slurp(testRoot() + "/noexec.out");
}

TEST(PluginMachineInTree, DISABLED_LaunchFailure)
{
    traceOn();
    // Here the file exists, so the check for a missing program passes and the launch itself is
    // what fails, with its own message.
    std::string program = realPath(testRoot() + "/noexec/Calmora.app") + "/Contents/MacOS/Calmora";
    EXPECT_EQ(errorOf([] { postEvAbout(); }), "Error launching child process: " + program);
    killThunkMachine();
    expectNothingLeft();
}
