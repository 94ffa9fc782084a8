/*
 * Checks the logger from outside: each parent test runs the disabled LoggerChild.DISABLED_Emit
 * case through runTestCase and then inspects the exit code, stdout, stderr and the log file it
 * left. Settings travel to the child as environment variables, LOG_PATH for the file and
 * VORLA_LOG_RULES for the rules. The child prints values the parent can't know beforehand, such as
 * its pid, on stdout as key=value lines, and logs a fixed set of messages. A change to one of
 * those messages therefore has to be matched in the parent tests that search for it.
 */
#include "kernel/Logger.h"
#include "kernel/SystemInfo.h"
#include "support/ChildProcess.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLoggingCategory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <ctime>
#include <regex>
#include <thread>

using TestSupport::runTestCase;

namespace {

// A QLoggingCategory is registered when it is constructed and takes on the filter in force at that
// moment, so this shows the rules only when called after Logger::init(). The declared type is the
// lowest level enabled before rules apply: QtWarningMsg starts with debug and info off.
void printLevels(const char* name, QtMsgType declared = QtDebugMsg)
{
    QLoggingCategory category(name, declared);
    std::printf("levels %s:%s%s%s%s\n", name, category.isDebugEnabled() ? " debug" : "",
                category.isInfoEnabled() ? " info" : "", category.isWarningEnabled() ? " warning" : "",
                category.isCriticalEnabled() ? " critical" : "");
}

std::string root() { return TestSupport::testRoot(); }

// Returns the text between "key=" and the next line feed, or an empty string when the key is
// absent. The first match anywhere counts, not just one at a line start. For "pid=12\n" the line
// feed is at 6, so the length is 6 - 0 - 3 - 1 = 2. Without a line feed the length wraps to a huge
// number and substr stops at the end of the text.
std::string field(const std::string& out, const std::string& key)
{
    const size_t p = out.find(key + "=");
    if (p == std::string::npos)
        return {};
    return out.substr(p + key.size() + 1, out.find('\n', p) - p - key.size() - 1);
}

// Advances by one character after a hit, so overlapping matches count too: "aa" is found twice in
// "aaa".
size_t occurrences(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

// A failed ASSERT here leaves only this helper; the calling test is marked as failed but runs on.
void writeFile(const std::string& path, const std::string& text)
{
    // section(0, -2) drops the last component, so "/t/logs/a.log" makes the folder "/t/logs".
    QDir().mkpath(QString::fromStdString(path).section('/', 0, -2));
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

// Sets both access and modification time back: 25 hours means 90000 seconds before now.
void ageFile(const std::string& path, int hours)
{
    const std::time_t then = std::time(nullptr) - hours * 3600;
    utimbuf times{then, then};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
}

using Env = TestSupport::EnvChanges;

} // namespace

// Everything the parent checks is printed or logged by this one child.
TEST(LoggerChild, DISABLED_Emit)
{
    // Without LOG_PATH no path is set, and the logger picks its default file. The path is set
    // before init(), which opens the log.
    if (const char* path = std::getenv("LOG_PATH"))
        Logger::setLogFilePath(path);
    Logger::init();
    Logger::init();   // harmless second start
    std::printf("pid=%d\n", int(getpid()));
    std::fflush(stdout);

    qCWarning(kernelLogCategory, "from main");
    std::thread([] {
        // Printed in hex because log lines from this thread carry the same hex id in the place
        // where the main thread's lines say "main".
        std::printf("worker=%llx\n", (unsigned long long)Vorla::SystemInfo::currentThreadId());
        std::fflush(stdout);
        qCWarning(kernelLogCategory, "from worker");
    }).join();
    // Built by hand so that file, line and function are known values. A null function should give
    // "[some/file.cpp:42]", while the next call should give "[f.cpp:7 void fn()]".
    QMessageLogger("some/file.cpp", 42, nullptr, "lib.kernel").critical("positioned");
    QMessageLogger("f.cpp", 7, "void fn()", "lib.kernel").critical("both named");
    qCWarning(kernelLogCategory, "ends with a line feed\n");
    qCDebug(kernelLogCategory, "a debug line");

    printLevels("lib.kernel");
    printLevels("qt.network");
    printLevels("qt.quiet.painting", QtWarningMsg);   // declared quiet below warning, as Qt's painting trace is
    printLevels("lib.cmm");
    // Asked after init(), so this is the path really in use, which differs from LOG_PATH when
    // another process holds that file.
    std::printf("logfile=%s\n", Logger::logFilePath().toUtf8().constData());
}

TEST(Logger, DefaultRulesAdmitCriticalEverywhereAndQtInfo)
{
    // No rules are passed, so only the built-in "*=critical" and "qt*=info" apply. lib.kernel is
    // thus open for critical alone: its warning "from main" is dropped while the critical
    // "positioned" gets through.
    const auto r = runTestCase("LoggerChild.DISABLED_Emit");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("levels lib.kernel: critical\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("levels qt.network: info warning critical\n"), std::string::npos) << r.out;
    // The built-in rules leave a category that declares itself quiet quiet.
    EXPECT_NE(r.out.find("levels qt.quiet.painting: warning critical\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("from main"), std::string::npos);
    EXPECT_EQ(r.err.find("a debug line"), std::string::npos);
    EXPECT_NE(r.err.find("positioned"), std::string::npos);

    // Without a set path the file is VORLA.log in the user's log folder.
    const std::string expected = std::string(std::getenv("XDG_DATA_HOME")) + "/VORLA/Logs/VORLA.log";
    EXPECT_EQ(field(r.out, "logfile"), expected);
    EXPECT_NE(TestSupport::slurp(expected).find("positioned"), std::string::npos);
}

TEST(Logger, AUserRuleOpensAQuietCategory)
{
    // The category declares itself at warning, and the built-in qt*=info does not lower that. An
    // explicit user rule does, and qt.network shows that the built-in rules stay in force beside
    // it.
    const auto r = runTestCase("LoggerChild.DISABLED_Emit", Env{{"VORLA_LOG_RULES", "qt.quiet*=info"}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("levels qt.quiet.painting: info warning critical\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("levels qt.network: info warning critical\n"), std::string::npos) << r.out;
}

TEST(Logger, LinesReachStandardErrorAndTheFileInTheirFormat)
{
    const std::string log = root() + "/lines.log";
    // lib.kernel=warning is needed here because the default level would drop the two "from ..."
    // lines and the line-feed one.
    const auto r = runTestCase("LoggerChild.DISABLED_Emit",
                                Env{{"LOG_PATH", log}, {"VORLA_LOG_RULES", "lib.kernel=warning"}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string pid = field(r.out, "pid"), worker = field(r.out, "worker");
    ASSERT_FALSE(pid.empty());
    // The common start of a line, "[pid] [hh:mm:ss] ". The pid and the hex worker id hold only
    // digits and letters, so they go into the patterns unescaped.
    const std::string p = "\\[" + pid + "\\] \\[\\d\\d:\\d\\d:\\d\\d\\] ";
    const std::string file = TestSupport::slurp(log);

    // The lookahead (?!\n) in the last pattern rejects a blank line: a message that already ends
    // in a line feed must not get a second one.
    const std::regex lines[] = {
        std::regex(p + "\\[main\\] \\[wrn\\] \\[lib\\.kernel\\] from main\n"),
        std::regex(p + "\\[" + worker + "\\] \\[wrn\\] \\[lib\\.kernel\\] from worker\n"),
        std::regex(p + "\\[main\\] \\[crt\\] \\[lib\\.kernel\\] \\[some/file\\.cpp:42\\] positioned\n"),
        std::regex(p + "\\[main\\] \\[crt\\] \\[lib\\.kernel\\] \\[f\\.cpp:7 void fn\\(\\)\\] both named\n"),
        std::regex(p + "\\[main\\] \\[wrn\\] \\[lib\\.kernel\\] ends with a line feed\n(?!\n)"),
    };
    for (const auto& re : lines) {
        EXPECT_TRUE(std::regex_search(r.err, re)) << r.err;
        EXPECT_TRUE(std::regex_search(file, re)) << file;
    }
    EXPECT_EQ(r.err.find("a debug line"), std::string::npos);

    struct stat st {};
    ASSERT_EQ(stat(log.c_str(), &st), 0);
    // Only the owner may read and write the log; the mask strips the file-type bits from st_mode.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The header block opens the file, and the shutdown line closes it.
    const std::regex header(
        "^\\*{40}\nStarted  : \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\nProcess  : /[^\n]+\n"
        "Version  : 13\\.1\\.3293\\.29222 plugin\nOS       : [^\n]*\nCPU      : [^\n]* code: x86_64\n"
        "PID      : " + pid + "\nThread ID: [0-9a-f]+ - main\n\\*{40}\nActive Log Rules:\n"
        "\\*=critical\nqt\\*=info\nlib\\.kernel=warning\n\\*{40}\n\\[" + pid + "\\] ");
    // The rules are listed in order, the two built-in ones first and then the one from the
    // environment, and the first "[pid]" line follows the header at once.
    EXPECT_TRUE(std::regex_search(file, header)) << file;
    const std::string shutdown = "[" + pid + "] *** Logger shutdown ***\n";
    // Guards the subtraction below, which would wrap for a shorter file and make substr throw.
    ASSERT_GE(file.size(), shutdown.size());
    EXPECT_EQ(file.substr(file.size() - shutdown.size()), shutdown);
}

TEST(Logger, RuleErrorsAreReportedOnceAfterStart)
{
    // Entries are separated by semicolons. Three are malformed, while "lib.cmm = debug" is valid
    // despite its spaces and must still take effect, so a bad entry doesn't discard its
    // neighbours.
    const auto r = runTestCase("LoggerChild.DISABLED_Emit",
                                Env{{"LOG_PATH", root() + "/errors.log"},
                                    {"VORLA_LOG_RULES", "a=*debug;x=Debug;lib.cmm = debug;=debug"}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // One report, although the child calls init() twice.
    EXPECT_EQ(occurrences(r.err, "Errors during Logger initialization:"), 1u) << r.err;
    EXPECT_NE(r.err.find("[crt] [default] Errors during Logger initialization:"), std::string::npos) << r.err;
    for (const char* piece : {"\"a=*debug\"", "\"x=Debug\"", "\"=debug\""})
        EXPECT_NE(r.err.find(std::string("LogRule::parse() failed on ") + piece), std::string::npos) << piece;
    EXPECT_NE(r.out.find("levels lib.cmm: debug info warning critical\n"), std::string::npos) << r.out;
}

// While one process writes a log, a second one started beside it writes
// "<name>-<pid>.log", says so in its first line, and leaves the first one's
// file as it was.
TEST(Logger, ASecondRunningProcessGetsItsOwnLog)
{
    const std::string log = root() + "/shared.log";
    writeFile(log, "FIRST PROCESS\n");
    // An flock belongs to the open file description, so the child's own open() of the same path
    // meets a conflicting lock. O_CLOEXEC keeps this descriptor from being passed on to an exec'd
    // program.
    const int held = open(log.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const auto r = runTestCase("LoggerChild.DISABLED_Emit", Env{{"LOG_PATH", log}});
    // Closing the only descriptor releases the lock. It has to stay open until the child has
    // ended, and be closed before the later run that expects the usual file.
    close(held);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(TestSupport::slurp(log), "FIRST PROCESS\n");
    const std::string pid = field(r.out, "pid");
    const std::string own = root() + "/shared-" + pid + ".log";
    EXPECT_EQ(field(r.out, "logfile"), own);
    const std::string file = TestSupport::slurp(own);
    // rfind with position 0 can match only at the start, which makes it a "starts with" test.
    EXPECT_EQ(file.rfind("This log is shared-" + pid + ".log: shared.log belongs to another running process.\n", 0),
              0u)
        << file;
    EXPECT_NE(file.find("positioned"), std::string::npos);

    // Once the first process has ended, the usual file is used again.
    const auto later = runTestCase("LoggerChild.DISABLED_Emit", Env{{"LOG_PATH", log}});
    ASSERT_EQ(later.exitCode, 0) << later.err;
    EXPECT_EQ(field(later.out, "logfile"), log);
    EXPECT_NE(TestSupport::slurp(log).find("positioned"), std::string::npos);
}

TEST(Logger, RecentFileIsContinuedOldOneStartedAfresh)
{
    struct Case {
        int ageHours;
        bool continued;
    };
    // The two ages lie on either side of the limit. At 23 hours the new header follows the old
    // text after three blank lines; at 25 hours the old text is gone and the header comes first.
    for (const Case c : {Case{23, true}, Case{25, false}}) {
        SCOPED_TRACE(c.ageHours);
        const std::string log = root() + "/aged-" + std::to_string(c.ageHours) + ".log";
        writeFile(log, "OLD CONTENT\n");
        // Must come after writeFile, since writing sets the modification time to now.
        ageFile(log, c.ageHours);
        const auto r = runTestCase("LoggerChild.DISABLED_Emit", Env{{"LOG_PATH", log}});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string file = TestSupport::slurp(log);
        if (c.continued)
            EXPECT_EQ(file.rfind("OLD CONTENT\n\n\n\n" + std::string(40, '*') + "\nStarted  : ", 0), 0u) << file;
        else
            EXPECT_EQ(file.rfind(std::string(40, '*') + "\nStarted  : ", 0), 0u) << file;
    }
}

TEST(Logger, UnopenableFileIsReportedAndLinesStillReachStandardError)
{
    // The missing folders are not created for a path set by the caller, so opening fails. The
    // message may appear once only, despite the second init() and the several lines logged
    // afterwards.
    const std::string log = root() + "/no/such/folder/x.log";
    const auto r = runTestCase("LoggerChild.DISABLED_Emit",
                                Env{{"LOG_PATH", log}, {"VORLA_LOG_RULES", "lib.kernel=warning"}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(occurrences(r.err, "*** initLogFile() FAILED: can't open " + log + "\n"), 1u) << r.err;
    EXPECT_NE(r.err.find("] from main\n"), std::string::npos);
    EXPECT_NE(r.err.find("] from worker\n"), std::string::npos);
}

TEST(Logger, RulesFileSectionsFromTheLogFolder)
{
    const std::string rules = std::string(std::getenv("XDG_DATA_HOME")) + "/VORLA/Logs/LogRules.txt";
    struct Case {
        const char* text;
        const char* kernelLevels;
    };
    // Both cases give the same key in both sections with opposite values, so the result shows that
    // [calmora] wins over [common] whether it raises or lowers the level.
    const Case cases[] = {
        {"[common]\nlib.kernel=debug\n[calmora]\nlib.kernel=warning\n", " warning critical"},
        {"[common]\nlib.kernel=warning\n[calmora]\nlib.kernel=debug\n", " debug info warning critical"},
    };
    for (const Case& c : cases) {
        writeFile(rules, c.text);
        const auto r = runTestCase("LoggerChild.DISABLED_Emit", Env{{"LOG_PATH", root() + "/sections.log"}});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find(std::string("levels lib.kernel:") + c.kernelLevels + "\n"), std::string::npos) << r.out;
    }
    // A rules file that exists but cannot be read is reported.
    std::remove(rules.c_str());
    QDir().mkpath(QString::fromStdString(rules));   // a folder of that name cannot be opened as a file
    const auto r = runTestCase("LoggerChild.DISABLED_Emit", Env{{"LOG_PATH", root() + "/sections.log"}});
    EXPECT_NE(r.err.find("Errors during Logger initialization:Error opening \"" + rules + "\""), std::string::npos)
        << r.err;
}
