/*
 * Checks how log file pairs are numbered and pruned, how a traced line is written, and how an
 * error reaches both the log and an alert. The numbering tests point XDG_DATA_HOME at folders of
 * their own, fill them and read back the paths that initLogs chose. Tests that depend on the trace
 * switch run a child process with its own environment and compare what it leaves. The direct error
 * test works in this process, so it puts back the side letter and alert hook it changes.
 */
#include "ChannelTestSupport.h"
#include "RPC/RpcLog.h"
#include "platform/Alert.h"
#include "support/ChildProcess.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <set>
#include <sys/stat.h>

using namespace channeltest;

namespace {

// Skips names that start with a dot, which also drops the . and .. entries, and gives an empty set
// when the folder can't be opened.
std::set<std::string> listFolder(const std::string& dir)
{
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

void touch(const std::string& path) { std::fclose(std::fopen(path.c_str(), "w")); }

} // namespace

// The next pair takes the largest counted number plus one, whichever of the two names carried it:
// 3, 41 and 9 give 42. With nothing counted the number is 1.
TEST(RpcLogPair, NumberingTable)
{
    struct Case {
        const char* name;
        std::vector<std::string> files;
        int expected;
    } cases[] = {
        {"empty", {}, 1},
        {"pair 7", {"VorlaRPC_7.log", "Vorla_7.log"}, 8},
        {"any four-character ending", {"Vorla_12.txt"}, 13},
        {"not counted", {"Vorla_12.log.bak", "Vorla_x.log", "Other_99.log", "Vorla_.log"}, 1},
        {"eleven characters", {"Vorla_5.log"}, 6},
        {"largest wins", {"Vorla_3.log", "VorlaRPC_41.log", "Vorla_9.log"}, 42},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A folder per case keeps one case's files from raising the number the next one gets.
        std::string data = TestSupport::testRoot() + "/numbering" + std::to_string(n++);
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        std::string logs = data + "/VORLA/Logs";
        ASSERT_EQ(logsFolder(), logs);
        initLogs(); // creates the folder
        for (auto& f : c.files)
            touch(logs + "/" + f);
        testing::internal::CaptureStderr();
        // This second call sees the files just made and picks the number under test.
        initLogs();
        std::string err = testing::internal::GetCapturedStderr();
        std::string thunk = logs + "/VorlaRPC_" + std::to_string(c.expected) + ".log";
        std::string app = logs + "/Vorla_" + std::to_string(c.expected) + ".log";
        EXPECT_EQ(thunkLogPath(), thunk) << c.name;
        EXPECT_EQ(appLogPath(), app) << c.name;
        EXPECT_EQ(err, "\n* * *\nThunk log: " + thunk + "\nAppLog: " + app + "\n* * *\n") << c.name;
    }
}

// The 25 pairs make 50 counted files, so one must go: 49 stay, and notes.txt brings the total back
// to 50. That total also shows that initLogs picks the new names without creating the files. The
// new number follows the largest, 25, and gives 26.
TEST(RpcLogPair, RotationKeepsFortyNine)
{
    std::string data = TestSupport::testRoot() + "/rotation";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    initLogs();
    std::string logs = logsFolder();
    for (int i = 1; i <= 25; ++i) {
        touch(logs + "/Vorla_" + std::to_string(i) + ".log");
        touch(logs + "/VorlaRPC_" + std::to_string(i) + ".log");
    }
    touch(logs + "/notes.txt"); // not counted, never deleted
    initLogs();
    auto left = listFolder(logs);
    EXPECT_EQ(left.size(), 50u);
    EXPECT_EQ(left.count("VorlaRPC_1.log"), 0u) << "VorlaRPC_ sorts before Vorla_ on a tie";
    EXPECT_EQ(left.count("Vorla_1.log"), 1u);
    EXPECT_EQ(left.count("notes.txt"), 1u);
    EXPECT_EQ(thunkLogPath(), logs + "/VorlaRPC_26.log");
}

// With a plain file in the folder's place there is nothing to list, so the number becomes -1, and
// both paths are still built with it.
TEST(RpcLogPair, UnopenableFolderGivesMinusOne)
{
    std::string data = TestSupport::testRoot() + "/blocked";
    mkdir(data.c_str(), 0700);
    mkdir((data + "/VORLA").c_str(), 0700);
    touch(data + "/VORLA/Logs"); // a file where the folder should be
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    testing::internal::CaptureStderr();
    initLogs();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(thunkLogPath(), data + "/VORLA/Logs/VorlaRPC_-1.log");
    EXPECT_EQ(appLogPath(), data + "/VORLA/Logs/Vorla_-1.log");
}

// An empty value counts as on, unlike an unset one, and "of" is off while a lone "O" is on.
TEST(RpcLogLines, TraceSwitchPerProcess)
{
    struct Case {
        const char* value; // nullptr: unset
        bool on;
    } cases[] = {
        {nullptr, false}, {"0", false}, {"No", false}, {"no", false}, {"off", false}, {"OFF", false},
        {"of", false},    {"1", true},  {"yes", true}, {"on", true},  {"", true},     {"O", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string log = TestSupport::testRoot() + "/switch" + std::to_string(n++) + ".log";
        const TestSupport::EnvChanges env = {
            {"VORLA_RPC_LOG", c.value ? std::optional<std::string>(c.value) : std::nullopt}};
        auto r = TestSupport::run({RPC_TEST_PEER, "trace", log, "M", "10"}, TestSupport::captured(env));
        ASSERT_EQ(r.status, 0) << r.err;
        // The peer writes one line that obeys the switch and one that doesn't. The %s and %n in
        // the second must arrive as plain text, not act as format codes.
        std::string expected = std::string(c.on ? "[M]: xxxxxxxxxx\n" : "") + "[M]: always %s %n\n";
        EXPECT_EQ(TestSupport::slurp(log), expected) << (c.value ? c.value : "(unset)");
    }
}

TEST(RpcLogLines, LineCutAt4095)
{
    std::string log = TestSupport::testRoot() + "/long.log";
    auto r = TestSupport::run({RPC_TEST_PEER, "trace", log, "S", "5000"}, TestSupport::captured({{"VORLA_RPC_LOG", "1"}}));
    ASSERT_EQ(r.status, 0) << r.err;
    std::string content = TestSupport::slurp(log);
    // The prefix takes 5 characters, so 4,090 of the 5,000 x's fit into 4,095.
    std::string first = "[S]: " + std::string(4090, 'x');
    ASSERT_EQ(content.size(), 4095u + std::string("[S]: always %s %n\n").size());
    EXPECT_EQ(content.substr(0, 4095), first) << "cut, no line feed added";
    EXPECT_EQ(content.substr(4095), "[S]: always %s %n\n");
}

TEST(RpcLogLines, NoLogPathGoesToStandardError)
{
    auto r = TestSupport::run({RPC_TEST_PEER, "trace", "-", "M", "3"}, TestSupport::captured({{"VORLA_RPC_LOG", "1"}}));
    ASSERT_EQ(r.status, 0) << r.err;
    // One notice appears for each of the two lines tried, the switched one and the plain one.
    EXPECT_EQ(r.err, "!!! Log file for thunk is not set !!!\n!!! Log file for thunk is not set !!!\n");
}

TEST(RpcLogError, PrefixLogAndAlert)
{
    std::string log = TestSupport::testRoot() + "/error.log";
    setLogPaths(log, "");
    std::vector<Vorla::Platform::Alert> alerts;
    Vorla::Platform::setAlertCaptureHook([&](const Vorla::Platform::Alert& a) { alerts.push_back(a); });
    setLogSideLetter('M');
    testing::internal::CaptureStderr();
    log_error("%s %d", "broken", 42);
    std::string err = testing::internal::GetCapturedStderr();
    // The second half expects the [S] prefix.
    setLogSideLetter('S');

    // The test program is not inside a plug-in bundle.
    std::string text = "[M] Product: \t[no bundle]\nVersion: \t\t[no bundle]\n\nbroken 42";
    EXPECT_EQ(TestSupport::slurp(log), text + "\n");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "RPC Error");
    EXPECT_EQ(alerts[0].text, text);
    EXPECT_EQ(alerts[0].button, "Ok");
    EXPECT_NE(err.find("RPC Error"), std::string::npos) << "the sink writes to standard error";
    EXPECT_NE(err.find("broken 42"), std::string::npos);

    // Cut to 4,094 characters with the final line feed.
    std::remove(log.c_str());
    alerts.clear();
    testing::internal::CaptureStderr();
    log_error("%s", std::string(6000, 'y').c_str());
    testing::internal::GetCapturedStderr();
    std::string content = TestSupport::slurp(log);
    ASSERT_EQ(content.size(), 4094u);
    EXPECT_EQ(content.back(), '\n');
    EXPECT_EQ(content.rfind("[S] Product: \t", 0), 0u);
    ASSERT_EQ(alerts.size(), 1u);
    // The alert gets the same cut text without the line feed, hence 4,093 characters.
    EXPECT_EQ(alerts[0].text, content.substr(0, 4093));
    // The hook refers to the local alerts vector and must not outlive it.
    Vorla::Platform::setAlertCaptureHook({});
}

TEST(RpcLogError, TracesBeforeTheAlert)
{
    std::string log = TestSupport::testRoot() + "/error-trace.log";
    auto r = TestSupport::run({RPC_TEST_PEER, "error", log, "M"}, TestSupport::captured({{"VORLA_RPC_LOG", "1"}}));
    ASSERT_EQ(r.status, 0) << r.err;
    std::string content = TestSupport::slurp(log);
    EXPECT_EQ(content, "[M] Product: \t[no bundle]\nVersion: \t\t[no bundle]\n\nsomething broke\n"
                       "[M]: __Show string to user__");
    EXPECT_NE(r.err.find("something broke"), std::string::npos);
}
