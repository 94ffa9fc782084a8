// Test hooks act only in a process that a private token file vouches for.
#include "kernel/TestHooks.h"
#include "support/LogCapture.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using Vorla::testHooksEnabled;
using Vorla::testHookValue;

namespace {

std::string root() { return TestSupport::testRoot(); }

std::vector<std::string> warnings(const TestSupport::LogCapture& log)
{
    // Only warnings are taken, in the order logged, so other log levels cannot upset the counts.
    std::vector<std::string> lines;
    for (const QString& text : log.texts(QtWarningMsg))
        lines.push_back(text.toStdString());
    return lines;
}

// Saves the runner's two variables and puts them back.
struct HookVariables {
    // Copied into a string because the pointer from getenv may not survive a later setenv. An
    // unset variable is held as empty.
    std::string path = std::getenv("CALMORA_TEST_HOOKS") ? std::getenv("CALMORA_TEST_HOOKS") : "";
    std::string token = std::getenv("CALMORA_TEST_TOKEN") ? std::getenv("CALMORA_TEST_TOKEN") : "";
    ~HookVariables()
    {
        // Done in the destructor so that it also happens when a failed ASSERT leaves the test
        // early.
        setenv("CALMORA_TEST_HOOKS", path.c_str(), 1);
        setenv("CALMORA_TEST_TOKEN", token.c_str(), 1);
    }
};

void writeFile(const std::string& path, const std::string& content, mode_t mode)
{
    ::unlink(path.c_str());
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // the mode changes. Setting the mode last lets a 0400 file be written at all and keeps the
    // umask out of the result; removing the old file first means a read-only one from the previous
    // case is no obstacle.
    std::ofstream(path) << content;
    ::chmod(path.c_str(), mode);
}

} // namespace

TEST(TestHooks, TheRunnerVouchesForThisProcess)
{
    // tests/run-isolated.sh made the file and the token for this case.
    EXPECT_TRUE(testHooksEnabled());
    setenv("CALMORA_SOME_HOOK", "value", 1);
    EXPECT_STREQ(testHookValue("CALMORA_SOME_HOOK"), "value");
    unsetenv("CALMORA_SOME_HOOK");
    // Even with hooks on, an unset variable gives null, not an empty string.
    EXPECT_EQ(testHookValue("CALMORA_SOME_HOOK"), nullptr);
}

TEST(TestHooks, OnlyAPrivateFileHoldingTheTokenVouches)
{
    // Must come before the first setenv below, or the test's own values would be saved.
    HookVariables saved;
    const std::string token = "0123456789abcdef", dir = root() + "/hooks";
    ::mkdir(dir.c_str(), 0700);
    const std::string file = dir + "/token", link = dir + "/link";
    struct Case {
        const char* what;
        std::string content;
        mode_t mode;
        // The words DIR and LINK are swapped in the loop for the directory and the link, whose
        // paths are known only at run time.
        const char* path;   // null: the file
        const char* token;  // null: the token
        bool enabled;
    };
    // Most refused rows differ from the accepted first row in one point, so a failure shows which
    // check is missing. The empty-token row changes both the file and the variable: they agree
    // with each other, and must still be refused.
    const Case cases[] = {
        {"the token", token, 0600, nullptr, nullptr, true},
        {"the token and a line end", token + "\n", 0600, nullptr, nullptr, true},
        {"readable by the group", token, 0640, nullptr, nullptr, false},
        {"readable by all", token, 0644, nullptr, nullptr, false},
        {"read-only", token, 0400, nullptr, nullptr, false},
        {"another token", "fedcba9876543210", 0600, nullptr, nullptr, false},
        {"the token and more", token + "x", 0600, nullptr, nullptr, false},
        {"an empty token", "", 0600, nullptr, "", false},
        {"no such file", token, 0600, "/nonexistent/calmora-hooks", nullptr, false},
        {"a directory", token, 0600, "DIR", nullptr, false},
        {"a link to the file", token, 0600, "LINK", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(file, c.content, c.mode);
        ::unlink(link.c_str());
        // symlink fails if the name exists, hence the unlink before it. The link leads to a valid
        // file, so only its being a link can cause the refusal.
        ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
        const std::string path = !c.path ? file : std::string(c.path) == "DIR" ? dir
                                 : std::string(c.path) == "LINK"              ? link
                                                                              : c.path;
        // Both variables are set anew for each case; the loop relies on testHooksEnabled weighing
        // the current values at every call.
        setenv("CALMORA_TEST_HOOKS", path.c_str(), 1);
        setenv("CALMORA_TEST_TOKEN", c.token ? c.token : token.c_str(), 1);
        EXPECT_EQ(testHooksEnabled(), c.enabled);
    }

    // A file of another user does not vouch, whatever it holds.
    struct passwd* nobody = ::getpwnam("nobody");
    // Only root can give a file away, so other users pass over this part, as does a system without
    // that account.
    if (::geteuid() == 0 && nobody) {
        writeFile(file, token, 0600);
        // Token and mode are right and root can read the file anyway, which leaves the owner as
        // the only ground for refusal.
        ASSERT_EQ(::chown(file.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        setenv("CALMORA_TEST_HOOKS", file.c_str(), 1);
        setenv("CALMORA_TEST_TOKEN", token.c_str(), 1);
        EXPECT_FALSE(testHooksEnabled());
    }
}

// A stray hook variable changes nothing and is named once in the log.
TEST(TestHooks, WithoutVouchingAHookVariableIsIgnoredWithOneLine)
{
    HookVariables saved;
    TestSupport::LogCapture log;
    // The first round has no token file named at all, the second names one that does not exist.
    for (bool set : {false, true}) {
        SCOPED_TRACE(set);
        log.clear();
        if (set) {
            setenv("CALMORA_TEST_HOOKS", (root() + "/no-such-file").c_str(), 1);
        } else {
            unsetenv("CALMORA_TEST_HOOKS");
            unsetenv("CALMORA_TEST_TOKEN");
        }
        // Each round needs its own name: the line is logged once per variable, so a name used
        // before would give no second warning.
        const std::string name = set ? "CALMORA_HOOK_B" : "CALMORA_HOOK_A";
        setenv(name.c_str(), "7", 1);
        // Three reads must together give one line.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(testHookValue(name.c_str()), nullptr);
        unsetenv(name.c_str());
        // The runner's variables may have been refused earlier in this
        // process already: that line comes at most once.
        const std::string ignored = name + " is set but test hooks are off in this process: ignored\n";
        const std::string refused =
            "CALMORA_TEST_HOOKS: no private token file matches CALMORA_TEST_TOKEN; test hooks stay off\n";
        const std::vector<std::string> warned = warnings(log);
        EXPECT_EQ(std::count(warned.begin(), warned.end(), ignored), 1);
        // The two known texts must account for all warnings. With one ignored line and one refused
        // line the size must be 2; a third text of another kind would break the sum.
        EXPECT_EQ(std::count(warned.begin(), warned.end(), ignored) + std::count(warned.begin(), warned.end(), refused),
                  long(warned.size()));
    }
}
